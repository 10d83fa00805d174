/*
 * Drives the real main window against archive files on disk and checks the bytes left there as
 * well as what the window shows. A test prepares the archive through the window or writes it
 * directly, queues the answers that its questions will get, acts by keys, clicks, menu actions or
 * calls on the form, and then looks at the questions asked. Where that list is compared whole, a
 * question too many fails just like a missing one. Answers must be queued before the action that
 * asks. Some tests close the window and start it again to see what a later run restores.
 */
#include "dialogs/archive_list_model.h"
#include "dialogs/open_invoice_form.h"
#include "storage/json_config.h"
#include "support/test_environment.h"
#include "window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableView>

using namespace tally;
using tally::test::ReadFileBytes;
using tally::test::WriteFileBytes;

// Lets the choice travel through a test table's column; the macro has to stand outside the
// namespaces.
Q_DECLARE_METATYPE(tally::SaveChoice)

// Everyday work with the archive through the real window: the guard on typed work, new
// invoices, the list of invoices, the CSV export and the backups.
class ArchiveWorkTest : public QObject, public test::WindowFixture
{
    Q_OBJECT

    QString archive() const { return folder + "Projects.json"; }

    // Saves the window's invoice under number, with a date that tells it apart.
    void saveAs(int number, const QString &date)
    {
        // The number goes first: changing it loads whatever the archive holds under it, which
        // would replace a date set before.
        form->setInvoiceNumber(number);
        form->setDateText(date);
        form->SaveBtnClick();
    }

    // Steps the number box with its arrow keys, as a user does.
    void stepNumber(Qt::Key key)
    {
        auto *spin = control<QSpinBox>("InvoiceNumberSpin");
        spin->setFocus();
        QTest::keyClick(spin, key);
    }

    void typeCustomer(const QString &text)
    {
        // The text goes in at the memo's cursor, so a test that wants it at the end moves the
        // cursor there first.
        auto *memo = control<QPlainTextEdit>("CustomerInfoMemo");
        memo->setFocus();
        QTest::keyClicks(memo, text);
    }

    // An archive written as a user's program would have left it.
    void writeArchive(const QList<QPair<int, QString>> &invoices)
    {
        TJSONConfig store;
        store.setFilename(archive());
        store.setFormatted(true);
        for (const auto &[number, customer] : invoices) {
            const QString n = QString::number(number);
            // The number doubles as the day and as the dollars of the total, so rows can be told
            // apart by any column: 9 gives "March 9, 2021" and "$9.05".
            store.WriteText(n + "/date", QStringLiteral("March %1, 2021").arg(number));
            store.WriteText(n + "/customer_info", customer);
            store.WriteTextList(n + "/totals", {"$1.00", "$0.05", "$2.00", QStringLiteral("$%1.05").arg(number)});
        }
        store.Flush();
    }

    // Opens the list by its keyboard shortcut. Null means that no list came up, as with a damaged
    // archive, or that it did not become the active window in time.
    OpenInvoiceForm *openList()
    {
        QTest::keySequence(form.get(), QKeySequence::Open);
        // The list does not block: control is back here while it is open, and it is found as a
        // child of the main window.
        auto *list = form->findChild<OpenInvoiceForm *>();
        if (list && !QTest::qWaitForWindowActive(list))
            return nullptr;
        return list;
    }

    // Gives the numbers in the order of the shown rows, so one comparison checks both filter and
    // sorting.
    static QList<int> listedNumbers(OpenInvoiceForm *list)
    {
        QList<int> numbers;
        for (int row = 0; row < list->model().rowCount(); ++row)
            numbers << list->model().numberAt(row);
        return numbers;
    }

    QStringList backups() const
    {
        // A folder that does not exist gives an empty list, so "no backup yet" needs no case of
        // its own.
        return QDir(folder + "Backups").entryList({"Projects-*.json"}, QDir::Files, QDir::Name);
    }

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    // Restarts inside a test pass false instead and find the files of the earlier run still in
    // place.
    void init() { startWindow(true); }

    void cleanup() { closeWindow(); }

    // ---- no typed work lost ----

    void numberChangeAsksAboutUnsavedWork_data()
    {
        QTest::addColumn<SaveChoice>("choice");
        QTest::addColumn<int>("numberAfter");
        QTest::addColumn<QString>("customerStored");
        // Only this choice puts the typed "Someone" into the archive. With the other two the
        // stored customer stays the form's starting text, and only Cancel stays on invoice 1.
        QTest::addRow("save") << SaveChoice::Save << 2
                              << "Customer Name\r\nPhone:\r\nFax:\r\nEmail:\r\nAddress:Someone";
        QTest::addRow("discard") << SaveChoice::Discard << 2 << "Customer Name\r\nPhone:\r\nFax:\r\nEmail:\r\nAddress:";
        QTest::addRow("cancel") << SaveChoice::Cancel << 1 << "Customer Name\r\nPhone:\r\nFax:\r\nEmail:\r\nAddress:";
    }

    void numberChangeAsksAboutUnsavedWork()
    {
        QFETCH(SaveChoice, choice);
        QFETCH(int, numberAfter);
        QFETCH(QString, customerStored);
        saveAs(1, "first");
        auto *memo = control<QPlainTextEdit>("CustomerInfoMemo");
        // Puts "Someone" after "Address:", where the expected text has it.
        memo->moveCursor(QTextCursor::End);
        typeCustomer("Someone");
        prompts->saveChoices = {choice};

        stepNumber(Qt::Key_Up);

        QCOMPARE(prompts->asked, QStringList {"save/discard/cancel: Save changes to invoice 1?"});
        QCOMPARE(form->invoiceNumber(), numberAfter);
        // The box is checked beside the form: it had already stepped to 2, and Cancel has to bring
        // it back to 1.
        QCOMPARE(control<QSpinBox>("InvoiceNumberSpin")->value(), numberAfter);
        // Line ends are written as escapes in the JSON text. The closing quote matters: without
        // it, "Address:" would also be found at the start of "Address:Someone".
        const QString stored = '"' + customerStored.replace("\r\n", "\\r\\n") + '"';
        QVERIFY(ReadFileBytes(archive()).contains(stored.toUtf8()));
        if (choice == SaveChoice::Cancel) {
            // Nothing changed: the typed work is still there, and still unsaved.
            QVERIFY(form->customerInfo().endsWith("Someone"));
            QVERIFY(form->hasUnsavedWork());
        } else {
            // Nothing is archived under 2, so the date is empty there; going back down to 1 brings
            // "first" again.
            QCOMPARE(form->dateText(), QString());
            QVERIFY(!form->hasUnsavedWork());
            // Moving away from the untouched number asks nothing.
            stepNumber(Qt::Key_Down);
            QCOMPARE(prompts->asked.size(), 1);
            QCOMPARE(form->dateText(), QStringLiteral("first"));
        }
    }

    void everyKindOfEditIsUnsavedWork_data()
    {
        QTest::addColumn<QString>("what");
        for (const char *what : {"date", "customer", "shipping address", "comment", "item", "tax name", "tick",
                                 "shipping", "switch", "total"})
            QTest::addRow("%s", what) << QString::fromLatin1(what);
    }

    void everyKindOfEditIsUnsavedWork()
    {
        QFETCH(QString, what);
        // A fresh save gives a state without unsaved work, so the single edit that follows is the
        // only thing that can make the last check true.
        saveAs(4, "April 1, 2020");
        QVERIFY(!form->hasUnsavedWork());
        // The names must match those in the data table. A name without a branch here would change
        // nothing and fail at the last check.
        if (what == "date")
            form->setDateText("April 2, 2020");
        else if (what == "customer")
            form->setCustomerInfo("Someone else");
        else if (what == "shipping address")
            form->setShippingInfo("Elsewhere");
        else if (what == "comment")
            form->setFinalText("Thanks");
        else if (what == "item")
            form->itemsGrid().setCell(ItemQuantityCol, 7, "2");
        else if (what == "tax name")
            form->taxGrid().setCell(TaxNameCol, 1, "GST");
        else if (what == "tick")
            form->taxGrid().setCell(TaxCheckCol, 3, GridModel::ValueChecked);
        else if (what == "shipping")
            form->setShippingText("5");
        else if (what == "switch")
            form->setShowTaxSummary(!form->showTaxSummary());
        else if (what == "total")
            form->totalGrid().setCell(TotalValueCol, TotalRow, "$1.00");
        QVERIFY(form->hasUnsavedWork());
    }

    void typedNumberLoadsOnlyAtEnter()
    {
        // Invoice 1 is archived on purpose: typing "12" passes through "1", and a load on the
        // first digit would show as the date "one".
        saveAs(1, "one");
        saveAs(12, "twelve");
        form->setInvoiceNumber(5);
        form->setDateText("work on five");
        auto *spin = control<QSpinBox>("InvoiceNumberSpin");
        spin->setFocus();
        spin->selectAll();
        QTest::keyClicks(spin, "12");
        // Typing digits loads nothing and asks nothing.
        QVERIFY(prompts->asked.isEmpty());
        QCOMPARE(form->dateText(), QStringLiteral("work on five"));
        // Queued only now, since the typing before must not ask anything.
        prompts->saveChoices = {SaveChoice::Discard};
        QTest::keyClick(spin, Qt::Key_Return);
        QCOMPARE(prompts->asked, QStringList {"save/discard/cancel: Save changes to invoice 5?"});
        QCOMPARE(form->invoiceNumber(), 12);
        QCOMPARE(form->dateText(), QStringLiteral("twelve"));
        // The discarded work on 5 must not have reached the archive.
        QVERIFY(!ReadFileBytes(archive()).contains("\"5\" : {"));
    }

    void tabbingThroughTheDateBoxStoresNothingUntouched()
    {
        saveAs(1, "one");
        const QByteArray before = ReadFileBytes(archive());
        auto *date = control<QLineEdit>("DateEdit");
        // Number 1 is archived and 2 is not. Leaving the untouched date box by Tab or Return must
        // neither rewrite the one nor create the other.
        for (int number : {1, 2}) {
            form->setInvoiceNumber(number);
            date->setFocus();
            QTest::keyClick(date, Qt::Key_Tab);
            QTest::keyClick(date, Qt::Key_Return);
        }
        // Compared byte by byte, so even a rewrite that only changed the layout would be noticed.
        QCOMPARE(ReadFileBytes(archive()), before);
        // Typed in, the date is saved on leaving as before.
        date->setFocus();
        QTest::keyClicks(date, "May 2, 2020");
        QTest::keyClick(date, Qt::Key_Tab);
        // The loop left the window on 2. Matching the key together with the line below it shows
        // that the date was stored under that invoice.
        QVERIFY(ReadFileBytes(archive()).contains("\"2\" : {\r\n    \"date\" : \"May 2, 2020\""));
        QVERIFY(prompts->asked.isEmpty());
    }

    // A second window on the same archive, as a second copy of the program: each save keeps
    // what the other saved, and saving a number the other has just taken asks first.
    void twoWindowsOnOneArchive()
    {
        // The second window has its own prompts and printer, so its questions are counted apart
        // from those of the first.
        test::ScriptedPrompts otherPrompts;
        FakePrinter otherPrinter;
        TMainForm other(otherPrompts, otherPrinter);
        // Without a shared folder the rest of the test would prove nothing.
        QCOMPARE(other.configFolder(), folder);
        // The windows save in turn, the first 1, 3, 5 and the second 2, 4, 6. A window that wrote
        // back only what it had read earlier would lose the other's invoices.
        for (int n = 1; n <= 3; ++n) {
            saveAs(2 * n - 1, "first window");
            other.setInvoiceNumber(2 * n);
            other.setDateText("second window");
            other.SaveBtnClick();
        }
        // A new store reads the file as it is now on disk, apart from what either window holds.
        TJSONConfig store;
        store.setFilename(archive());
        QStringList names;
        store.ObjectMemberNames("/", names);
        QCOMPARE(names, QStringList({"1", "2", "3", "4", "5", "6"}));

        // Both windows move to 7 while it is still free, so the second has no sign of the first
        // one's save until it saves itself.
        form->setInvoiceNumber(7);
        other.setInvoiceNumber(7);
        form->setDateText("first window");
        form->SaveBtnClick();
        other.setDateText("second window");
        otherPrompts.confirmations = {false};
        other.SaveBtnClick();
        QCOMPARE(otherPrompts.asked, QStringList {"replace/cancel: Invoice 7 is already saved. Replace it?"});
        // A further store is needed, because the one above read the file before 7 was saved.
        TJSONConfig reread;
        reread.setFilename(archive());
        QCOMPARE(reread.ReadText("7/date", QString()), QString("first window"));
        QVERIFY(other.hasUnsavedWork());
    }

    void saveAsksBeforeReplacingAnotherInvoice()
    {
        saveAs(1, "kept");
        // Clearing leaves the number at 1, so the next save would put the emptied form over the
        // stored invoice.
        QTest::mouseClick(control<QPushButton>("ClearBtn"), Qt::LeftButton);
        form->setDateText("after clear");
        prompts->confirmations = {false};
        QTest::mouseClick(control<QPushButton>("SaveBtn"), Qt::LeftButton);
        QCOMPARE(prompts->asked, QStringList {"replace/cancel: Invoice 1 is already saved. Replace it?"});
        QVERIFY(ReadFileBytes(archive()).contains("\"kept\""));
        // A refused save writes nothing and the work still counts as unsaved.
        QVERIFY(form->hasUnsavedWork());

        prompts->confirmations = {true};
        QTest::mouseClick(control<QPushButton>("SaveBtn"), Qt::LeftButton);
        QCOMPARE(prompts->asked.size(), 2);
        QVERIFY(ReadFileBytes(archive()).contains("\"after clear\""));
        QVERIFY(!form->hasUnsavedWork());

        // Saving over the invoice saved or loaded here asks nothing.
        form->setDateText("edited");
        form->SaveBtnClick();
        // Going away and back loads invoice 1 afresh, which makes it this window's own again, so
        // the save below asks nothing.
        form->setInvoiceNumber(2);
        form->setInvoiceNumber(1);
        form->setDateText("edited again");
        form->SaveBtnClick();
        // Still the two questions from before: none of the later saves added one.
        QCOMPARE(prompts->asked.size(), 2);
        QVERIFY(ReadFileBytes(archive()).contains("\"edited again\""));
    }

    void restoredStateThatDiffersFromTheArchiveIsUnsavedWork()
    {
        saveAs(3, "stored");
        // Changed after the save and never stored in the archive, so only the settings written at
        // closing can bring it back.
        form->setShippingText("12.50");
        form->close();
        startWindow(false);
        QCOMPARE(form->invoiceNumber(), 3);
        QCOMPARE(form->shippingText(), QStringLiteral("12.50"));
        QVERIFY(form->hasUnsavedWork());
        // The restored form differs from invoice 3 in the archive, so saving counts as replacing
        // another invoice and asks first.
        prompts->confirmations = {false};
        form->SaveBtnClick();
        QCOMPARE(prompts->asked, QStringList {"replace/cancel: Invoice 3 is already saved. Replace it?"});

        // Restored as stored: nothing to ask, and saving over it asks nothing either.
        form->setInvoiceNumber(1);
        // Loads 3 as the archive has it, which drops the shipping amount typed earlier; this time
        // settings and archive agree.
        form->setInvoiceNumber(3);
        form->close();
        startWindow(false);
        QCOMPARE(form->dateText(), QStringLiteral("stored"));
        QVERIFY(!form->hasUnsavedWork());
        form->setDateText("changed");
        form->SaveBtnClick();
        QVERIFY(prompts->asked.isEmpty());
    }

    // ---- open invoice ----

    // A typed number that is an archived invoice selects that invoice, ahead of rows that
    // merely hold its digits, so that Delete reaches the invoice the user named.
    void typedNumberSelectsThatInvoice()
    {
        // Each row holds a 3 in its own way: 1 in the customer's address, 3 as its number and 13
        // as a digit of its number.
        writeArchive({{1, "Unit 3, Dock Road"}, {3, "Acme"}, {13, "Beta"}});
        OpenInvoiceForm *list = openList();
        QVERIFY(list);
        auto *filter = list->findChild<QLineEdit *>("FilterEdit");
        QTest::keyClicks(filter, "3");
        QCOMPARE(listedNumbers(list), (QList<int> {1, 3, 13}));
        QCOMPARE(list->selectedNumber(), 3);
        // Anything else still selects the first row.
        QTest::keyClicks(filter, ",");
        // The same rows match "3,": the address "Unit 3," and the dates "March 3," and "March
        // 13,". The text is no longer a number, though, so the first row is selected.
        QCOMPARE(listedNumbers(list), (QList<int> {1, 3, 13}));
        QCOMPARE(list->selectedNumber(), 1);
    }

    void openListFindsAndOpensWithEnter()
    {
        // Written out of order, so the sorted list below cannot come from the order in the file.
        writeArchive({{10, "Zeta Works\r\nPhone: 1"}, {2, "Acme Ltd.\r\nPhone: 2"}, {9, "Beta\r\nacme street"}});
        OpenInvoiceForm *list = openList();
        QVERIFY(list);
        QCOMPARE(list->windowTitle(), QStringLiteral("Open Invoice"));
        auto *filter = list->findChild<QLineEdit *>("FilterEdit");
        // The focus arrives through the event loop, hence the repeated try.
        QTRY_COMPARE(QApplication::focusWidget(), filter);
        // Numbers in number order; the customer column shows the block's first line.
        QCOMPARE(listedNumbers(list), (QList<int> {2, 9, 10}));
        QCOMPARE(list->model().index(0, ArchiveListModel::CustomerCol).data().toString(), QStringLiteral("Acme Ltd."));
        QCOMPARE(list->model().index(2, ArchiveListModel::TotalCol).data().toString(), QStringLiteral("$10.05"));

        // The filter looks in every shown column, ignoring case; only the first line of the
        // customer is shown, so "acme street" on the second line of 9 does not match.
        QTest::keyClicks(filter, "aCmE");
        QCOMPARE(listedNumbers(list), QList<int> {2});
        filter->clear();
        // Matches the total "$10.05" only; the other two are "$2.05" and "$9.05".
        QTest::keyClicks(filter, "10.05");
        QCOMPARE(listedNumbers(list), QList<int> {10});
        filter->clear();
        // Matches the date "March 9, 2021", ignoring case.
        QTest::keyClicks(filter, "march 9");
        QCOMPARE(list->selectedNumber(), 9);

        // Return is pressed in the filter box itself: the selected row opens without a move into
        // the list.
        QTest::keyClick(filter, Qt::Key_Return);
        QCOMPARE(form->invoiceNumber(), 9);
        // The list showed the first line only, but the form receives the whole block.
        QCOMPARE(form->customerInfo(), QStringLiteral("Beta\r\nacme street"));
        QVERIFY(prompts->asked.isEmpty());
        // The list goes away through the event loop, so its absence is waited for.
        QTRY_VERIFY(!form->findChild<OpenInvoiceForm *>());
    }

    void openListSortsNumbersAsNumbers()
    {
        // Chosen so that sorting as text would show: "100" comes before "25" and "9" there, and a
        // capital "C" before a small "b".
        writeArchive({{100, "A"}, {9, "b"}, {25, "C"}});
        OpenInvoiceForm *list = openList();
        QVERIFY(list);
        auto *view = list->findChild<QTableView *>("InvoiceList");
        view->sortByColumn(ArchiveListModel::NumberCol, Qt::DescendingOrder);
        QCOMPARE(listedNumbers(list), (QList<int> {100, 25, 9}));
        // Totals sort by amount: $9.05, $25.05, $100.05. As text, "$100.05" would come first.
        view->sortByColumn(ArchiveListModel::TotalCol, Qt::AscendingOrder);
        QCOMPARE(listedNumbers(list), (QList<int> {9, 25, 100}));
        // Downwards without regard to case this is C, b, A; with regard to case "b" would lead.
        view->sortByColumn(ArchiveListModel::CustomerCol, Qt::DescendingOrder);
        QCOMPARE(listedNumbers(list), (QList<int> {25, 9, 100}));
        QTest::keyClick(list, Qt::Key_Escape);
        QTRY_VERIFY(!form->findChild<OpenInvoiceForm *>());
        QCOMPARE(form->invoiceNumber(), 1);
    }

    void openingGoesThroughTheGuard()
    {
        writeArchive({{4, "Four"}});
        form->setDateText("unsaved");
        OpenInvoiceForm *list = openList();
        QVERIFY(list);
        // Two answers for two attempts: the double click is cancelled, and the Open button later
        // saves.
        prompts->saveChoices = {SaveChoice::Cancel, SaveChoice::Save};
        auto *view = list->findChild<QTableView *>("InvoiceList");
        // visualRect is in the viewport's coordinates, which is why the clicks go to the viewport
        // and not to the view.
        const QPoint first = view->visualRect(list->model().index(0, 0)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, first);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, first);
        QCOMPARE(prompts->asked, QStringList {"save/discard/cancel: Save changes to invoice 1?"});
        QCOMPARE(form->invoiceNumber(), 1);
        QCOMPARE(form->dateText(), QStringLiteral("unsaved"));
        // Cancel leaves the list open, so the user can try again from there.
        QVERIFY(form->findChild<OpenInvoiceForm *>());

        QTest::mouseClick(list->findChild<QPushButton *>("OpenBtn"), Qt::LeftButton);
        QCOMPARE(form->invoiceNumber(), 4);
        // The Save answer stored the typed work under 1 before invoice 4 took its place in the
        // window.
        QVERIFY(ReadFileBytes(archive()).contains("\"unsaved\""));
    }

    void deleteAsksAndKeepsABackup()
    {
        writeArchive({{1, "One"}, {2, "Two"}, {3, "Three"}});
        const QByteArray before = ReadFileBytes(archive());
        OpenInvoiceForm *list = openList();
        QVERIFY(list);
        auto *view = list->findChild<QTableView *>("InvoiceList");
        view->setFocus();
        // Rows count from 0, so this is invoice 2.
        view->selectRow(1);
        prompts->confirmations = {false};
        QTest::mouseClick(list->findChild<QPushButton *>("DeleteBtn"), Qt::LeftButton);
        QCOMPARE(ReadFileBytes(archive()), before);
        // A refused deletion must not even make a backup.
        QVERIFY(backups().isEmpty());

        prompts->confirmations = {true};
        // The focus went elsewhere with the button; the Delete key has to reach the list.
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Delete);
        QCOMPARE(
            prompts->asked,
            (QStringList {"yes/no: Delete invoice 2 from the archive?", "yes/no: Delete invoice 2 from the archive?"}));
        QCOMPARE(listedNumbers(list), (QList<int> {1, 3}));
        // The selection moves to the row that took the deleted one's place.
        QCOMPARE(list->selectedNumber(), 3);
        const QByteArray after = ReadFileBytes(archive());
        QVERIFY(!after.contains("\"Two\""));
        QVERIFY(after.contains("\"Three\""));
        QCOMPARE(backups().size(), 1);
        // The backup is the archive as it was before the deletion, so invoice 2 can still be found
        // there.
        QCOMPARE(ReadFileBytes(folder + "Backups/" + backups().first()), before);
    }

    void damagedArchiveOpensNoList()
    {
        // The text ends inside an object, so reading it is a syntax error.
        QVERIFY(WriteFileBytes(archive(), "{ \"1\" : { "));
        QVERIFY(!openList());
        QCOMPARE(prompts->asked.size(), 1);
        QVERIFY(prompts->asked.first().startsWith("message: " + archive() + "\nError at line 1, Pos "));
        // The CSV export names the damaged file too, and writes nothing.
        prompts->savePaths = {QDir(folder).filePath("out.csv")};
        form->findChild<QAction *>("MenuExportCsv")->trigger();
        // The message from opening the list came first; the request for a path and the export's
        // own message make three.
        QCOMPARE(prompts->asked.size(), 3);
        QVERIFY(prompts->asked.at(2).startsWith("message: " + archive() + "\nError at line 1, Pos "));
        QVERIFY(!QFile::exists(QDir(folder).filePath("out.csv")));
    }

    // ---- CSV ----

    void csvReadsBackWithAnIndependentReader()
    {
        // Holds what a CSV field has to quote or keep: a comma, quotes, line ends inside the field
        // and a letter beyond ASCII.
        const QString awkward = QStringLiteral("Smith, \"Bob\" & Café\r\nPhone: 555\r\n");
        // 7 is written before 3, and the expected rows below keep that order: the export follows
        // the archive and does not sort.
        writeArchive({{7, awkward}, {3, "Plain"}});
        const QString csv = QDir(folder).filePath("out.csv");
        prompts->savePaths = {csv};
        control<QAction>("MenuExportCsv")->trigger();
        QCOMPARE(prompts->lastSaveTitle, QStringLiteral("Export Archive as CSV"));
        QVERIFY(ReadFileBytes(csv).endsWith("\r\n"));

        // Needs python3 on the path; without it the wait below fails. newline='' keeps the line
        // ends inside fields as written, and strict=True turns malformed quoting into an error.
        QProcess python;
        python.start("python3",
                     {"-c",
                      "import csv, json, sys\n"
                      "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                      "    print(json.dumps(list(csv.reader(f, strict=True))))",
                      csv});
        QVERIFY(python.waitForFinished(30000));
        QCOMPARE(python.exitCode(), 0);
        const QByteArray expected
            = QJsonDocument(
                  QJsonArray {QJsonArray {"Number", "Date", "Customer", "Subtotal", "Tax Total", "Shipping", "Total"},
                              QJsonArray {"7", "March 7, 2021", awkward, "$1.00", "$0.05", "$2.00", "$7.05"},
                              QJsonArray {"3", "March 3, 2021", "Plain", "$1.00", "$0.05", "$2.00", "$3.05"}})
                  .toJson(QJsonDocument::Compact);
        // Python's output is parsed and printed again, because its spacing and its escape for "é"
        // differ from Qt's while the data are the same.
        QCOMPARE(QJsonDocument::fromJson(python.readAllStandardOutput()).toJson(QJsonDocument::Compact), expected);
    }

    // ---- backups ----

    void firstReplacingSaveKeepsACopy()
    {
        // Creating the archive replaces nothing, so it keeps no copy.
        saveAs(1, "first");
        QVERIFY(backups().isEmpty());
        const QByteArray former = ReadFileBytes(archive());
        // The first save that finds an archive already there, and so the first to keep a copy.
        saveAs(2, "second");
        QCOMPARE(backups().size(), 1);
        QVERIFY(QRegularExpression("^Projects-\\d{8}-\\d{6}\\.json$").match(backups().first()).hasMatch());
        QCOMPARE(ReadFileBytes(folder + "Backups/" + backups().first()), former);
        saveAs(3, "third");
        // A later save in the same run adds no further copy: the one from before the first change
        // stays.
        QCOMPARE(backups().size(), 1);
    }

    void saveStopsWhenTheCopyCannotBeMade()
    {
        saveAs(1, "first");
        form->close();
        startWindow(false);
        const QByteArray former = ReadFileBytes(archive());
        // A file where the folder should be.
        QVERIFY(WriteFileBytes(folder + "Backups", "not a folder"));
        form->setDateText("changed");
        QTest::mouseClick(control<QPushButton>("SaveBtn"), Qt::LeftButton);
        QCOMPARE(prompts->asked.size(), 1);
        // The folder's path is escaped because it may hold characters with a meaning in a pattern,
        // such as a dot. The copy's time is unknown here, so only its digits are matched.
        const QRegularExpression message(
            QStringLiteral("^message: Unable to create file \"%1Backups/Projects-\\d{8}-\\d{6}\\.json\"$")
                .arg(QRegularExpression::escape(folder)));
        QVERIFY2(message.match(prompts->asked.first()).hasMatch(), qPrintable(prompts->asked.first()));
        // The copy comes before the writing, so its failure leaves the archive as it was.
        QCOMPARE(ReadFileBytes(archive()), former);
        QVERIFY(form->hasUnsavedWork());
    }

    // ---- new invoice ----

    void newInvoiceTakesTheNextFreeNumber_data()
    {
        QTest::addColumn<QList<int>>("archived");
        QTest::addColumn<int>("expected");
        QTest::addRow("empty archive") << QList<int> {} << 1;
        // The next number follows the highest one, 7 + 1 = 8, and does not fill the gap at 1. Only
        // when 100000 is taken does the lowest free number serve: with 1, 2 and 4 in use that is
        // 3.
        QTest::addRow("above the highest") << QList<int> {7, 3} << 8;
        QTest::addRow("highest taken, lowest free") << QList<int> {1, 2, 100000, 4} << 3;
    }

    void newInvoiceTakesTheNextFreeNumber()
    {
        QFETCH(QList<int>, archived);
        QFETCH(int, expected);
        QByteArray json = "{";
        // A size above 1 means that an entry already follows the brace, so a comma is needed: {7,
        // 3} gives { "7" : ..., "3" : ... }.
        for (int n : archived)
            json += (json.size() > 1 ? ", \"" : " \"") + QByteArray::number(n) + "\" : { \"date\" : \"old\" }";
        json += " }";
        QVERIFY(WriteFileBytes(archive(), json));
        // The form is filled with what a new invoice keeps (company, comment, tax name) and what
        // it drops (tick, customer, items, totals, shipping).
        form->setCompanyInfo("Our company");
        form->setFinalText("Thanks");
        form->taxGrid().setCell(TaxNameCol, 1, "GST");
        form->taxGrid().setCell(TaxCheckCol, 1, GridModel::ValueChecked);
        form->setCustomerInfo("Old customer");
        form->itemsGrid().setCell(ItemDescriptionCol, 1, "Old line");
        form->totalGrid().setCell(TotalValueCol, TotalRow, "$9.00");
        form->setShippingText("3");
        prompts->saveChoices = {SaveChoice::Discard};

        QTest::keySequence(form.get(), QKeySequence::New);

        QCOMPARE(form->invoiceNumber(), expected);
        QCOMPARE(form->dateText(), QLocale().toString(QDate::currentDate(), "MMMM d, yyyy"));
        QCOMPARE(form->customerInfo(), QString());
        QCOMPARE(form->shippingText(), QString());
        QCOMPARE(form->itemsGrid().cell(ItemDescriptionCol, 1), QString());
        QCOMPARE(form->totalGrid().cell(TotalValueCol, TotalRow), QString());
        // The tick goes while the name of the same tax stays, so the taxes need not be typed
        // again.
        QCOMPARE(form->taxGrid().cell(TaxCheckCol, 1), GridModel::ValueUnchecked);
        QCOMPARE(form->taxGrid().cell(TaxNameCol, 1), QStringLiteral("GST"));
        QCOMPARE(form->companyInfo(), QStringLiteral("Our company"));
        QCOMPARE(form->finalText(), QStringLiteral("Thanks"));
        // The new invoice is typed from its customer on.
        QTRY_COMPARE(QApplication::focusWidget(), control<QPlainTextEdit>("CustomerInfoMemo"));
        // Nothing is stored until the user saves, and the untouched new invoice is no unsaved work.
        QCOMPARE(ReadFileBytes(archive()), json);
        QVERIFY(!form->hasUnsavedWork());
        QCOMPARE(prompts->asked, QStringList {"save/discard/cancel: Save changes to invoice 1?"});
    }

    void newInvoiceOnAFullArchiveChangesNothing()
    {
        // Uses up the whole range of numbers. An empty object is enough to take a number:
        // {"1":{},"2":{},...}.
        QByteArray json = "{";
        for (int n = 1; n <= HighestInvoiceNumber; ++n)
            json += (n > 1 ? ",\"" : "\"") + QByteArray::number(n) + "\":{}";
        json += "}";
        QVERIFY(WriteFileBytes(archive(), json));
        form->setInvoiceNumber(5);
        form->setDateText("unsaved");
        // The user agrees to lose the typed work, yet it must stay, because no new invoice can
        // take its place.
        prompts->saveChoices = {SaveChoice::Discard};
        control<QAction>("MenuNewInvoice")->trigger();
        // The order counts: the question about unsaved work comes first, and the full archive is
        // reported only after it.
        QCOMPARE(prompts->asked,
                 (QStringList {"save/discard/cancel: Save changes to invoice 5?",
                               "message: Every invoice number from 1 to 100000 is in use."}));
        QCOMPARE(form->invoiceNumber(), 5);
        QCOMPARE(form->dateText(), QStringLiteral("unsaved"));
        QCOMPARE(ReadFileBytes(archive()), json);
    }
};

TV_TEST_MAIN(ArchiveWorkTest)
#include "tst_archive_work.moc"
