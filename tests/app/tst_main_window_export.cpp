// File > Export PDF… driven from the invoice window: where it offers to save, what it writes,
// and when it writes nothing.

#include "support/test_environment.h"
#include "window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>

using namespace tally;
using tally::test::ReadFileBytes;
using tally::test::WriteFileBytes;

// Each test starts with an A4 page at 300 dpi, invoice number 7 and an empty target directory.
// Exports go there, so listing it shows everything a test left behind.
class MainWindowExportTest : public QObject, public test::WindowFixture
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> target;

    void exportByShortcut() { QTest::keySequence(form.get(), QKeySequence(QStringLiteral("Ctrl+E"))); }

    // Looks at both ends of the file: the header must come first and the end marker last, apart
    // from trailing white space. A cut-off file fails, and so does one with older content left
    // after the new.
    static bool IsPdf(const QByteArray &bytes)
    {
        return bytes.startsWith("%PDF-") && bytes.trimmed().endsWith("%%EOF");
    }

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void init()
    {
        // Set up before startWindow, so the window finds the printer and its page size in place
        // from the start.
        printer = std::make_unique<FakePrinter>();
        printer->dpi = 300;
        printer->width = 2480;
        printer->height = 3508;
        startWindow();
        QVERIFY(prompts->asked.isEmpty());
        // The number goes into the suggested file name, "Invoice 7.pdf".
        form->setInvoiceNumber(7);
        target = std::make_unique<QTemporaryDir>();
        QVERIFY(target->isValid());
    }

    void cleanup()
    {
        closeWindow();
        target.reset();
        // Removed so that the row without a Documents folder really finds none, whatever ran
        // before. This deletes the folder below the current home directory, so the tests need a
        // home of their own.
        QDir(QDir::home().filePath(QStringLiteral("Documents"))).removeRecursively();
    }

    void menuItem()
    {
        auto *item = control<QAction>("MenuExportPdf");
        QVERIFY(item);
        // The title ends in the single ellipsis character, not in three dots.
        QCOMPARE(item->text(), QStringLiteral("Export PDF\u2026"));
        QCOMPARE(item->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));
        const QList<QAction *> file = control<QMenu>("MenuFile")->actions();
        QVERIFY(file.contains(item));
    }

    // The first offer is the Documents folder, or home without one; after that, the folder
    // used last. A file already there is replaced whole.
    void writesWhereTheUserChooses_data()
    {
        QTest::addColumn<bool>("documents");
        QTest::addRow("home has a Documents folder") << true;
        QTest::addRow("home has none") << false;
    }
    // Exports twice. The first suggestion depends on whether Documents exists; the second must
    // point to the target directory, where the first file was saved.
    void writesWhereTheUserChooses()
    {
        QFETCH(bool, documents);
        const QString documentsFolder = QDir::home().filePath(QStringLiteral("Documents"));
        if (documents)
            QVERIFY(QDir().mkpath(documentsFolder));
        const QString first = target->filePath(QStringLiteral("first.pdf"));
        prompts->savePaths = {first};
        exportByShortcut();
        QCOMPARE(prompts->asked, QStringList {"save file: Export PDF"});
        QCOMPARE(prompts->lastSaveTitle, QStringLiteral("Export PDF"));
        QCOMPARE(prompts->lastSuggestedPath,
                 QDir(documents ? documentsFolder : QDir::homePath()).filePath(QStringLiteral("Invoice 7.pdf")));
        QVERIFY(IsPdf(ReadFileBytes(first)));

        const QString second = target->filePath(QStringLiteral("Invoice 7.pdf"));
        QVERIFY(WriteFileBytes(second, "an older file"));
        prompts->savePaths = {second};
        // The suggestion now has to say 8, while the user still picks the file named 7, so the
        // chosen path is what counts.
        form->setInvoiceNumber(8);
        exportByShortcut();
        QCOMPARE(prompts->lastSuggestedPath, target->filePath(QStringLiteral("Invoice 8.pdf")));
        QVERIFY(IsPdf(ReadFileBytes(second)));
        // Hidden files are listed too, so a temporary file left behind would show. QDir sorts
        // without regard to case, which puts "first.pdf" before "Invoice 7.pdf".
        QCOMPARE(QDir(target->path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList {"first.pdf", "Invoice 7.pdf"}));
    }

    void cancelWritesNothing()
    {
        // An empty path stands for a cancelled save dialog.
        prompts->savePaths = {QString()};
        exportByShortcut();
        QCOMPARE(prompts->asked, QStringList {"save file: Export PDF"});
        QVERIFY(QDir(target->path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }

    // As Print: the recalculation question, the tax summary's errors and a damaged kept logo
    // end the command before the save dialog.
    void endsAsPrintDoes_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("said");
        QTest::addRow("recalculation cancelled") << "cancel"
                                                 << "ask: Something has been edited. Do you wish to recalculate?";
        QTest::addRow("bad tax cell") << "tax"
                                      << "errors 596x512: Unable to print.\r\nThe following errors occurred while "
                                         "calculating the tax summery:\r\n";
        QTest::addRow("damaged logo") << "logo"
                                      << "message: The company logo \"%1Logo\" cannot be loaded: ";
    }
    // Sets up one cause for each row, exports and expects a single request, the one that ended the
    // command.
    void endsAsPrintDoes()
    {
        QFETCH(QString, cause);
        QFETCH(QString, said);
        if (cause == "cancel") {
            QTest::keyClicks(control<QLineEdit>("ShippingEdit"), "5");
            prompts->answers = {Answer::Cancel};
        } else if (cause == "tax") {
            // The rate is looked at only with the summary switched on and the tax ticked, and
            // "twenty" is not a number.
            form->setShowTaxSummary(true);
            form->totalGrid().setCell(1, 0, "$10.00");
            form->taxGrid().setCell(0, 1, "VAT");
            form->taxGrid().setCell(1, 1, "twenty");
            form->taxGrid().setCell(2, 1, "1");
        } else {
            QVERIFY(WriteFileBytes(folder + "Logo", "not a picture"));
            // Only this row's text has a %1, filled in here because the folder is known only once
            // the test runs.
            said = said.arg(folder);
        }
        prompts->savePaths = {target->filePath(QStringLiteral("never.pdf"))};
        exportByShortcut();
        QCOMPARE(prompts->asked.size(), 1);
        QVERIFY2(prompts->asked.front().startsWith(said), qPrintable(prompts->asked.front()));
        // The queued path is still there, so nothing has taken it.
        QCOMPARE(prompts->savePaths.size(), size_t(1)); // the save dialog never opened
        QVERIFY(QDir(target->path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }

    // A place that cannot take the file: the message names it, and nothing is left behind,
    // not even a temporary file.
    void unwritablePlace_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addRow("missing folder") << "missing/Invoice 7.pdf";
        QTest::addRow("a folder of that name") << "taken.pdf";
    }
    // Either the parent folder is missing, and must not be created, or the path is already a
    // directory and cannot be replaced by a file.
    void unwritablePlace()
    {
        QFETCH(QString, name);
        // Made for both rows, so the listing at the end is the same for each.
        QVERIFY(QDir(target->path()).mkdir(QStringLiteral("taken.pdf")));
        const QString path = target->filePath(name);
        prompts->savePaths = {path};
        exportByShortcut();
        QCOMPARE(
            prompts->asked,
            (QStringList {"save file: Export PDF", QStringLiteral("message: Unable to create file \"%1\"").arg(path)}));
        QCOMPARE(QDir(target->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList {"taken.pdf"});
        // The directory must also be empty inside, in case the export was written into it.
        QVERIFY(QDir(target->filePath(QStringLiteral("taken.pdf"))).isEmpty());
    }
};

TV_TEST_MAIN(MainWindowExportTest)
#include "tst_main_window_export.moc"
