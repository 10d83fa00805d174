// The rules of an invoice's life, without a window: a plain form stands for the screen and
// scripted prompts answer the questions.

#include "app/invoice_session.h"
#include "invoice/invoice_copy.h"
#include "storage/archive.h"
#include "storage/archive_list.h"
#include "storage/archive_lock.h"
#include "storage/settings.h"
#include "storage/store_error.h"
#include "support/scripted_prompts.h"
#include "support/test_environment.h"
#include "support/test_files.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace tally;
using namespace tally::test;

namespace {

// The window as a session sees it: the invoice's fields, a number box that changes without
// loading, and a number change by the program (the settings at start-up) that loads.
class PlainScreen : public InvoiceCopy, public InvoiceScreen
{
public:
    // Does not store the value itself: the session loads the invoice and the new number comes back
    // through showNumber(). Without a session, or with the number already shown, nothing happens.
    void setInvoiceNumber(int value) override
    {
        if (value != number && session)
            session->show(value);
    }
    void showNumber(int value) override { number = value; }
    void commitEdits() override { }
    void scrollToTop() override { ++scrolls; }

    // Not owned. Stays null until start() has built the session, which needs the screen to exist
    // first.
    InvoiceSession *session = nullptr;
    int scrolls = 0;
};

} // namespace

// Each test gets a temporary folder and a session on an empty screen showing invoice 1. Answers
// must be put into the prompts before the call that asks for them; what was asked is collected in
// order as "buttons: question", so the tests can check both the wording and the number of
// questions.
class InvoiceSessionTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Ends in a slash, as file names are simply appended to it.
    QString folder;
    std::unique_ptr<PlainScreen> screen;
    std::unique_ptr<ScriptedPrompts> prompts;
    // Declared last and so destroyed first, while the screen and the prompts it was given still
    // exist.
    std::unique_ptr<InvoiceSession> session;

    // Stands for starting the program anew on the same folder: the archive stays, while the
    // screen, the prompts and what the session knew are gone.
    void start()
    {
        // The old session was built on the old screen and prompts, so it goes before they are
        // replaced.
        session.reset();
        screen = std::make_unique<PlainScreen>();
        prompts = std::make_unique<ScriptedPrompts>();
        // The screen is passed twice, once as the invoice's fields and once as the window around
        // them.
        session = std::make_unique<InvoiceSession>(*screen, *screen, *prompts, folder);
        screen->session = session.get();
    }
    QString archive() const { return folder + "Projects.json"; }
    // Saves an invoice for customer under number, as another run did.
    void archiveInvoice(int number, const QString &customer)
    {
        // A separate copy, not the screen, so the session has no part in this save and does not
        // know of it.
        InvoiceCopy other;
        other.setInvoiceNumber(number);
        other.setCustomerInfo(customer);
        other.setDateText("May 1, 2026");
        // Later tests rely on this ticked tax in row 1: loading must bring the tick back, and a
        // new invoice must keep the name but lose the tick.
        other.taxes.setCell(TaxNameCol, 1, "GST");
        other.taxes.setCell(TaxPercentCol, 1, "5");
        other.taxes.setCell(TaxCheckCol, 1, "1");
        SaveInvoice(archive(), other);
    }
    // Counts only the files directly in Backups, not those in its Deleted subfolder. A folder that
    // does not exist counts as 0.
    int backups() const { return QDir(folder + "Backups").entryList(QDir::Files).size(); }

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        folder = dir->path() + "/";
        start();
    }

    // The first save goes to an archive that does not exist yet, so there is nothing to replace
    // and no question is expected.
    void freshScreenIsNoWorkAndEditsAre()
    {
        QVERIFY(!session->hasUnsavedWork());
        screen->setCustomerInfo("Acme");
        QVERIFY(session->hasUnsavedWork());
        QVERIFY(session->save());
        QVERIFY(!session->hasUnsavedWork());
        QVERIFY(prompts->asked.isEmpty());
        // The company block and the number are no part of an archived invoice.
        screen->setCompanyInfo("Our company");
        QVERIFY(!session->hasUnsavedWork());
    }

    // Each row is one answer to the question and the number, the customer and the archive that
    // must follow from it. Only Cancel stays on invoice 1 with the typed text.
    void leavingAsksAboutUnsavedWork_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<int>("numberAfter");
        QTest::addColumn<QString>("customerAfter");
        QTest::addColumn<bool>("saved");
        QTest::addRow("save") << int(SaveChoice::Save) << 2 << "Second" << true;
        QTest::addRow("discard") << int(SaveChoice::Discard) << 2 << "Second" << false;
        QTest::addRow("cancel") << int(SaveChoice::Cancel) << 1 << "Typed" << false;
    }
    void leavingAsksAboutUnsavedWork()
    {
        QFETCH(int, choice);
        QFETCH(int, numberAfter);
        QFETCH(QString, customerAfter);
        QFETCH(bool, saved);
        archiveInvoice(2, "Second");
        screen->setCustomerInfo("Typed");
        prompts->saveChoices.push_back(SaveChoice(choice));
        // Set directly, because the box already shows the new number when the session hears of it.
        // Calling setInvoiceNumber() would go to show() instead of changeNumber(), the call under
        // test.
        screen->number = 2; // the box was changed
        session->changeNumber(2);
        QCOMPARE(prompts->asked, QStringList {"save/discard/cancel: Save changes to invoice 1?"});
        // After Cancel the box must have been put back from 2 to 1, in step with the session's own
        // number.
        QCOMPARE(screen->invoiceNumber(), numberAfter);
        QCOMPARE(session->shownNumber(), numberAfter);
        QCOMPARE(screen->customerInfo(), customerAfter);
        // Invoice 2 is in the archive beforehand, so a second number there means that invoice 1
        // was saved.
        QCOMPARE(ArchivedNumbers(archive()).size() == 2, saved);
    }

    void showingAnotherInvoiceLoadsIt()
    {
        archiveInvoice(5, "Fifth");
        // Invoice 5 has no tax in row 2. A load that only filled in stored rows would leave this
        // tick standing, and the check below expects "0".
        screen->taxes.setCell(TaxCheckCol, 2, "1");
        session->show(5);
        QCOMPARE(screen->invoiceNumber(), 5);
        QCOMPARE(screen->customerInfo(), QString("Fifth"));
        QCOMPARE(screen->taxes.cell(TaxCheckCol, 1), QString("1"));
        QCOMPARE(screen->taxes.cell(TaxCheckCol, 2), QString("0"));
        QCOMPARE(screen->scrolls, 1);
        QVERIFY(!session->hasUnsavedWork());
        // A number never saved: the customer stays, the date goes, and that is no work to lose.
        session->show(6);
        QCOMPARE(screen->customerInfo(), QString("Fifth"));
        QCOMPARE(screen->dateText(), QString());
        QVERIFY(!session->hasUnsavedWork());
    }

    // The question depends on where the screen's contents come from, not just on the number being
    // taken. It is asked for a screen that was never loaded from or saved to that invoice, and
    // again after clear().
    void savingOverAnotherInvoiceAsksFirst()
    {
        archiveInvoice(1, "Stored");
        const QByteArray before = ReadFileBytes(archive());
        start(); // the screen holds the fresh invoice, not the stored one
        screen->setCustomerInfo("Typed");
        prompts->confirmations.push_back(false);
        QVERIFY(!session->save());
        QCOMPARE(prompts->asked, QStringList {"replace/cancel: Invoice 1 is already saved. Replace it?"});
        QCOMPARE(ReadFileBytes(archive()), before);
        // A refused save must not leave a backup either; the first one comes with the replacement
        // that is confirmed below.
        QCOMPARE(backups(), 0);

        prompts->confirmations.push_back(true);
        QVERIFY(session->save());
        QCOMPARE(backups(), 1);
        // Saved once from this screen, it comes from the stored invoice: no more questions.
        screen->setCustomerInfo("Typed again");
        QVERIFY(session->save());
        // Still the two questions from before, and still one backup: the repeated save added
        // neither.
        QCOMPARE(prompts->asked.size(), 2);
        QCOMPARE(backups(), 1);

        // Clearing cuts the tie to the stored invoice, though the number stays the same, so the
        // next save has to ask a third time.
        session->clear();
        QCOMPARE(screen->customerInfo(), QString());
        prompts->confirmations.push_back(false);
        QVERIFY(!session->save());
        QCOMPARE(prompts->asked.size(), 3);
    }

    // Another copy holding the archive: the save waits, asks, and Cancel writes nothing and keeps
    // the screen; Retry once the other copy is done saves.
    void aHeldArchiveAsksToTryAgain()
    {
        archiveInvoice(1, "Stored");
        const QByteArray before = ReadFileBytes(archive());
        screen->setInvoiceNumber(2);
        screen->setCustomerInfo("Typed");
        {
            // Holds the lock until the end of this block, as another running copy would.
            ArchiveLock other(folder);
            QVERIFY(other.acquire(nullptr));
            // One scripted answer, and it is Cancel, so the save gives up after a single question.
            prompts->retries = {false};
            QVERIFY(!session->save());
            QCOMPARE(prompts->asked.size(), 1);
            // Only the beginning and the end of the message are compared; what stands between the
            // parentheses is left open.
            QVERIFY2(prompts->asked.first().startsWith("retry/cancel: Projects.json is in use by another copy of "
                                                       "Tallyvane ("),
                     qPrintable(prompts->asked.first()));
            QVERIFY(prompts->asked.first().endsWith("). Try again?"));
            QCOMPARE(ReadFileBytes(archive()), before);
            QCOMPARE(screen->customerInfo(), QString("Typed"));
            QVERIFY(session->hasUnsavedWork());
        }
        // The lock went with the block above, so the same screen can now be saved without typing
        // anything again.
        QVERIFY(session->save());
        QCOMPARE(ArchivedNumbers(archive()), (std::vector<int> {1, 2}));
    }

    // The number is one above the highest in use: with 1 and 7 taken it is 8, and the gap from 2
    // to 6 is not filled.
    void newInvoiceTakesTheNextFreeNumber()
    {
        archiveInvoice(1, "First");
        archiveInvoice(7, "Seventh");
        session->show(7);
        screen->setCustomerInfo("Seventh, edited");
        prompts->saveChoices.push_back(SaveChoice::Discard);
        QVERIFY(session->newInvoice(QDate(2026, 12, 16)));
        QCOMPARE(screen->invoiceNumber(), 8);
        QCOMPARE(screen->dateText(), QString("December 16, 2026"));
        QCOMPARE(screen->customerInfo(), QString());
        // The tax rows carry over from the invoice shown before, but unticked, so each new invoice
        // starts without a tax applied.
        QCOMPARE(screen->taxes.cell(TaxNameCol, 1), QString("GST"));
        QCOMPARE(screen->taxes.cell(TaxCheckCol, 1), QString("0"));
        QVERIFY(!session->hasUnsavedWork());
        // The new number is only shown, not reserved: the archive does not change until the first
        // save.
        QCOMPARE(ArchivedNumbers(archive()), (std::vector<int> {1, 7}));
    }

    // With the highest number taken there is none to offer. newInvoice() reports this and returns
    // false, and the screen keeps its number.
    void everyNumberInUseChangesNothing()
    {
        QByteArray json = "{\n";
        // Written as text in one go rather than by 100000 saves. The last entry gets no comma,
        // which JSON does not allow before the closing brace.
        for (int n = 1; n <= HighestInvoiceNumber; ++n)
            json += "  \"" + QByteArray::number(n) + "\" : {}" + (n < HighestInvoiceNumber ? ",\n" : "\n");
        json += "}";
        QVERIFY(WriteFileBytes(archive(), json));
        QVERIFY(!session->newInvoice());
        QCOMPARE(prompts->asked, QStringList {"message: Every invoice number from 1 to 100000 is in use."});
        QCOMPARE(screen->invoiceNumber(), 1);
    }

    // Once deleted, the invoice exists only on the screen, so it has to count as work that leaving
    // would lose.
    void deletingTheShownInvoiceLeavesItAsUnsavedWork()
    {
        archiveInvoice(3, "Third");
        archiveInvoice(4, "Fourth");
        session->show(3);
        prompts->confirmations.push_back(false);
        QVERIFY(!session->remove(3));
        QCOMPARE(ArchivedNumbers(archive()).size(), std::size_t(2));

        prompts->confirmations.push_back(true);
        QVERIFY(session->remove(3));
        QCOMPARE(prompts->asked.last(), QString("yes/no: Delete invoice 3 from the archive?"));
        QCOMPARE(ArchivedNumbers(archive()), (std::vector<int> {4}));
        QCOMPARE(screen->customerInfo(), QString("Third"));
        QVERIFY(session->hasUnsavedWork());
        // The refused delete made no backup, and neither did the two saves that set up the
        // archive; this one is from the confirmed delete.
        QCOMPARE(backups(), 1);
    }

    // A run of deletes keeps the archive as it was before the first of them, and each invoice
    // alone, however many there are.
    void aRunOfDeletesKeepsEveryInvoice()
    {
        // One invoice more than is deleted, so the archive ends with number 26 and not empty.
        for (int n = 1; n <= 26; ++n)
            archiveInvoice(n, QStringLiteral("Customer %1").arg(n));
        // The single whole copy must match these bytes, taken before the first delete; a copy made
        // at any later delete would lack invoices.
        const QByteArray before = ReadFileBytes(archive());
        for (int n = 1; n <= 25; ++n) {
            prompts->confirmations.push_back(true);
            QVERIFY(session->remove(n));
        }
        QCOMPARE(ArchivedNumbers(archive()), (std::vector<int> {26}));
        const QStringList copies = QDir(folder + "Backups").entryList({"Projects-*.json"}, QDir::Files);
        QCOMPARE(copies.size(), 1);
        QCOMPARE(ReadFileBytes(folder + "Backups/" + copies.first()), before);
        const QStringList kept = QDir(folder + "Backups/Deleted").entryList({"invoice-*.json"}, QDir::Files);
        QCOMPARE(kept.size(), 25);
        for (int n = 1; n <= 25; ++n) {
            // The hyphen after the number keeps invoice 1 from also matching the files of 10 to
            // 19.
            const QStringList mine = kept.filter(QRegularExpression(QStringLiteral("^invoice-%1-").arg(n)));
            QCOMPARE(mine.size(), 1);
            InvoiceCopy back;
            // LoadInvoice() takes no number of its own, so the copy has to carry the one to look
            // for.
            back.setInvoiceNumber(n);
            QVERIFY(LoadInvoice(folder + "Backups/Deleted/" + mine.first(), back));
            QCOMPARE(back.customerInfo(), QStringLiteral("Customer %1").arg(n));
        }
    }

    // The typed text, the tick, the box and the session's number must all survive, even though the
    // user had chosen to discard the work: the load fails after that answer.
    void aFailedLoadLeavesTheScreenAsItWas()
    {
        archiveInvoice(2, "Second");
        screen->setCustomerInfo("Typed");
        screen->taxes.setCell(TaxCheckCol, 1, "1");
        QVERIFY(WriteFileBytes(archive(), "{ \"2\" : { \"date\" : "));
        prompts->saveChoices.push_back(SaveChoice::Discard);
        // The box is already on 2, so the failed change also has to bring it back to 1.
        screen->number = 2;
        QVERIFY_THROWS_EXCEPTION(StoreError, session->changeNumber(2));
        QCOMPARE(screen->invoiceNumber(), 1);
        QCOMPARE(session->shownNumber(), 1);
        QCOMPARE(screen->customerInfo(), QString("Typed"));
        QCOMPARE(screen->taxes.cell(TaxCheckCol, 1), QString("1"));
    }

    void errorsNameTheFile()
    {
        QVERIFY(WriteFileBytes(archive(), "{ \"2\" : "));
        try {
            session->show(2);
            // Reached only if show() returned without throwing.
            QFAIL("a damaged archive loaded");
        } catch (const StoreError &error) {
            QVERIFY2(error.message().startsWith(archive() + "\nError at line "), qPrintable(error.message()));
        }
    }

    // The settings keep the last screen's contents apart from the archive, so the invoice can be
    // restored from them although its stored copy cannot be read. The damage is told as a message
    // and not thrown, and restoring still returns true.
    void aDamagedArchiveAtStartUpRestoresTheRest()
    {
        InvoiceCopy last;
        last.setInvoiceNumber(7);
        last.setCompanyInfo("Our company");
        last.setCustomerInfo("Kept customer");
        last.taxes.setCell(TaxNameCol, 1, "GST");
        last.taxes.setCell(TaxPercentCol, 1, "5");
        last.taxes.setCell(TaxCheckCol, 1, "1");
        PrinterFont font;
        font.name = "Serif";
        font.size = 14;
        SaveSettings(folder, last, font, QString());
        // Cut off in the middle of a string. Kept in a variable because the file must hold the
        // same bytes at the end of the test.
        const QByteArray damaged = "{ \"7\" : { \"date\" : \"May";
        QVERIFY(WriteFileBytes(archive(), damaged));

        PrinterFont restored;
        QString printer;
        QVERIFY(session->restoreLastState(restored, printer));
        QCOMPARE(prompts->asked.size(), 1);
        QVERIFY2(prompts->asked.first().startsWith("message: " + archive() + "\nError at line "),
                 qPrintable(prompts->asked.first()));
        QCOMPARE(screen->invoiceNumber(), 7);
        QCOMPARE(session->shownNumber(), 7);
        QCOMPARE(screen->companyInfo(), QString("Our company"));
        QCOMPARE(screen->customerInfo(), QString("Kept customer"));
        QCOMPARE(screen->taxes.cell(TaxCheckCol, 1), QString("1"));
        QCOMPARE(restored.name, QString("Serif"));
        QCOMPARE(restored.size, 14);

        screen->setCompanyInfo("Edited company");
        // Keeping the state writes the settings alone: the edited company must be there on
        // rereading, while the damaged archive is not rewritten.
        session->keepLastState(restored, QString());
        InvoiceCopy reread;
        PrinterFont rereadFont;
        QVERIFY(LoadSettings(folder, reread, rereadFont, printer));
        QCOMPARE(reread.companyInfo(), QString("Edited company"));
        QCOMPARE(reread.invoiceNumber(), 7);
        QCOMPARE(ReadFileBytes(archive()), damaged);
    }
};

TV_TEST_MAIN(InvoiceSessionTest)
#include "tst_invoice_session.moc"
