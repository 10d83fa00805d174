/*
 * Works the payment commands through the open invoice window and checks the results in the lists
 * and in the JSON files. A test writes an archive straight to Projects.json, picks an invoice with
 * session().show(), and sets prompt answers and a dialog handler before it sends the shortcut or
 * action that opens the dialog. The handler works the dialog while the opening call is still
 * running. The outcome lands in Payments.json, a separate file beside the archive, which is read
 * back through LoadPaymentBook() or compared byte for byte.
 */
#include "dialogs/archive_list_model.h"
#include "dialogs/open_invoice_form.h"
#include "dialogs/payment_dialogs.h"
#include "dialogs/receivables_model.h"
#include "dialogs/receivables_window.h"
#include "storage/json_config.h"
#include "support/test_environment.h"
#include "window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>

using namespace tally;
using tally::test::FindControl;
using tally::test::ReadFileBytes;
using tally::test::WriteFileBytes;

// Payments, terms, voids and receivables through the real window, as a user works them.
class PaymentsTest : public QObject, public test::WindowFixture
{
    Q_OBJECT

    QString archive() const { return folder + "Projects.json"; }
    QString payments() const { return folder + "Payments.json"; }

    // Raw text as the archive holds it: date may be something that is no date, such as "someday",
    // and total carries its currency sign.
    struct Invoice
    {
        int number;
        QString date;
        QString customer;
        QString total;
    };

    // An archive as the program saves calculated invoices.
    void writeArchive(const QList<Invoice> &invoices)
    {
        // The window is already open when this runs, since init() starts it first; the invoices
        // are reached afterwards through session().show(). A slash in a key separates levels, so
        // 1/date is the date inside object 1.
        TJSONConfig store;
        store.setFilename(archive());
        store.setFormatted(true);
        for (const Invoice &invoice : invoices) {
            const QString n = QString::number(invoice.number);
            store.WriteText(n + "/date", invoice.date);
            // The first line is the customer's name, under which the receivables are totalled; the
            // address line checks that the rest is left out there.
            store.WriteText(n + "/customer_info", invoice.customer + "\r\n1 Main Street");
            store.WriteTextList(n + "/totals", {invoice.total, "$0.00", "$0.00", invoice.total});
        }
        store.Flush();
    }

    static void typeInto(QWidget *widget, const QString &text) { QTest::keyClicks(widget, text); }
    // A key for the control of the dialog that has the focus, as a user's key reaches it.
    static void press(QWidget &dialog, Qt::Key key) { QTest::keyClick(dialog.focusWidget(), key); }

    void recordPayment()
    {
        // The shortcut needs an active window, and a list or dialog may have had the focus before.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(form.get(), Qt::Key_M, Qt::ControlModifier);
    }

    void trigger(const char *action)
    {
        auto *found = form->findChild<QAction *>(action);
        QVERIFY2(found, action);
        // Triggering a disabled action does nothing, so without this check a test would fail later
        // and far from the cause.
        QVERIFY(found->isEnabled());
        found->trigger();
    }

    // Opens the archive list by shortcut and returns it once it is active, or null when a window
    // did not become active or no list is visible. The caller checks for null and closes the list.
    OpenInvoiceForm *openList()
    {
        form->activateWindow();
        if (!QTest::qWaitForWindowActive(form.get()))
            return nullptr;
        QTest::keySequence(form.get(), QKeySequence::Open);
        // A list closed before is only deleted later: take the one that is showing.
        for (OpenInvoiceForm *list : form->findChildren<OpenInvoiceForm *>())
            if (list->isVisible())
                return QTest::qWaitForWindowActive(list) ? list : nullptr;
        return nullptr;
    }

    // Sorted, so that a comparison depends on which invoices are listed and not on the order in
    // which the model shows them.
    static QList<int> listed(ArchiveListModel &model)
    {
        QList<int> numbers;
        for (int row = 0; row < model.rowCount(); ++row)
            numbers << model.numberAt(row);
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }

private slots:
    void init() { startWindow(); }
    void cleanup() { closeWindow(); }

    void anInvoicesLifeOfPayments();
    void damagedPaymentsFileStopsOnlyPayments();
    void replacingAnInvoiceKeepsItsPayments();
};

void PaymentsTest::anInvoicesLifeOfPayments()
{
    // Each invoice plays one part: 1 is paid in full, 2 is part-paid and dated far ahead so that
    // it is not overdue, 3 is voided and restored, 4 has no usable date and ends void, 5 is
    // overpaid and later deleted, 6 gets no record and follows the default terms.
    writeArchive({{1, "November 1, 2026", "Acme", "$100.00"},
                  {2, "December 10, 2099", "Beta", "$250.00"},
                  {3, "August 1, 2026", "Acme", "$80.00"},
                  {4, "someday", "Gamma", "$30.00"},
                  {5, "October 1, 2026", "Beta", "$60.00"},
                  {6, "November 20, 2026", "Gamma", "$10.00"}});

    // By keyboard only: Ctrl+M offers the balance, the date comes from the calendar (F4).
    form->session().show(1);
    prompts->dates = {QDate(2026, 12, 1)};
    // The handler is registered first because the call that opens the dialog returns after the
    // dialog has closed. Backtab moves from the amount to the date, F4 takes the queued calendar
    // date, and Return records the offered $100.00.
    onDialog<RecordPaymentDialog>([](RecordPaymentDialog &dialog) {
        auto *amount = FindControl<QLineEdit>(&dialog, "PaymentAmountEdit");
        QCOMPARE(dialog.focusWidget(), amount);
        QCOMPARE(amount->selectedText(), QStringLiteral("100.00"));
        press(dialog, Qt::Key_Backtab);
        press(dialog, Qt::Key_F4);
        press(dialog, Qt::Key_Return);
    });
    recordPayment();
    QVERIFY(!QApplication::activeModalWidget());

    // A part payment.
    form->session().show(2);
    prompts->dates = {QDate(2026, 12, 2)};
    // The balance is offered selected, so typing 40 replaces it; $250.00 less $40.00 leaves the
    // $210.00 checked in the list below.
    onDialog<RecordPaymentDialog>([](RecordPaymentDialog &dialog) {
        typeInto(dialog.focusWidget(), "40");
        press(dialog, Qt::Key_Backtab);
        press(dialog, Qt::Key_F4);
        press(dialog, Qt::Key_Return);
    });
    recordPayment();

    // A refused amount keeps the dialog open; paying more than the balance asks first.
    form->session().show(5);
    prompts->dates = {QDate(2026, 12, 3)};
    // Used in order: the first Return with 75 is declined and leaves the dialog open, the second
    // is accepted. The question is therefore asked twice with the same text.
    prompts->confirmations = {false, true};
    onDialog<RecordPaymentDialog>([this](RecordPaymentDialog &dialog) {
        auto *amount = FindControl<QLineEdit>(&dialog, "PaymentAmountEdit");
        typeInto(amount, "12,50");
        press(dialog, Qt::Key_Return);
        auto *problem = FindControl<QLabel>(&dialog, "PaymentProblem");
        QVERIFY(problem->isVisible());
        QCOMPARE(problem->text(), QStringLiteral("The amount must be a number above 0, such as 112.00."));
        QVERIFY(dialog.isVisible());
        // The refused text is still in the field; without selecting it, the new digits would be
        // added to 12,50.
        amount->selectAll();
        typeInto(amount, "75");
        press(dialog, Qt::Key_Backtab);
        press(dialog, Qt::Key_F4);
        press(dialog, Qt::Key_Return); // declined: still open
        QVERIFY(dialog.isVisible());
        press(dialog, Qt::Key_Return);
    });
    recordPayment();
    const QString overpaid = "yes/no: $75.00 is more than the balance of $60.00 on invoice 5. Record it anyway?";
    QCOMPARE(prompts->asked.filter("yes/no"), QStringList({overpaid, overpaid}));

    // Void and undo, then a void that stays.
    form->session().show(3);
    onDialog<VoidInvoiceDialog>([](VoidInvoiceDialog &dialog) {
        typeInto(dialog.focusWidget(), "Sent twice");
        press(dialog, Qt::Key_Return);
    });
    trigger("MenuVoidInvoice");
    // Read from the file and not from the window, so the void must be saved by the time the action
    // returns.
    QVERIFY(LoadPaymentBook(payments()).recordFor(3).isVoid);
    onDialog<VoidInvoiceDialog>([](VoidInvoiceDialog &dialog) { press(dialog, Qt::Key_Return); });
    trigger("MenuVoidInvoice");
    QVERIFY(!LoadPaymentBook(payments()).recordFor(3).isVoid);
    form->session().show(4);
    onDialog<VoidInvoiceDialog>([](VoidInvoiceDialog &dialog) {
        typeInto(dialog.focusWidget(), "Duplicate");
        press(dialog, Qt::Key_Return);
    });
    trigger("MenuVoidInvoice");

    // Terms: Net 7 for invoice 2, Net 15 for invoices with no terms of their own (invoice 6).
    form->session().show(2);
    // Choice 1 is Net 7 and choice 2 is Net 15. Invoice 2 is then due on December 10 plus 7 days,
    // the 17th, and invoice 6 on November 20 plus 15 days, December 5. Records made earlier keep
    // their 30 days, so invoice 3 stays due on August 31.
    onDialog<PaymentTermsDialog>([](PaymentTermsDialog &dialog) {
        FindControl<TermsPicker>(&dialog, "InvoiceTerms")->choices()->setCurrentIndex(1);
        FindControl<TermsPicker>(&dialog, "DefaultTerms")->choices()->setCurrentIndex(2);
        press(dialog, Qt::Key_Return);
    });
    trigger("MenuPaymentTerms");

    // The list: due dates, payments, statuses and the status filter.
    OpenInvoiceForm *list = openList();
    QVERIFY(list);
    ArchiveListModel &model = list->model();
    const int row2 = model.rowOf(2);
    QCOMPARE(model.index(row2, ArchiveListModel::DueCol).data().toString(), QStringLiteral("2099-12-17"));
    QCOMPARE(model.index(row2, ArchiveListModel::PaidCol).data().toString(), QStringLiteral("$40.00"));
    QCOMPARE(model.index(row2, ArchiveListModel::BalanceCol).data().toString(), QStringLiteral("$210.00"));
    QCOMPARE(model.index(row2, ArchiveListModel::StatusCol).data().toString(), QStringLiteral("Part-paid"));
    QCOMPARE(model.index(model.rowOf(6), ArchiveListModel::DueCol).data().toString(), QStringLiteral("2026-12-05"));
    auto *status = FindControl<QComboBox>(list, "StatusFilterBox");
    // Unpaid includes the part-paid and the overdue invoices, so 3 and 6 are in both lists; the
    // overpaid 5 counts as paid, and the void 4 appears just under Void and All.
    const QList<QPair<QString, QList<int>>> filters
        = {{"Unpaid", {2, 3, 6}}, {"Overdue", {3, 6}}, {"Paid", {1, 5}}, {"Void", {4}}, {"All", {1, 2, 3, 4, 5, 6}}};
    for (const auto &[name, numbers] : filters) {
        status->setCurrentText(name);
        QCOMPARE(listed(model), numbers);
    }
    list->close();

    // Receivables on a fixed day, against figures worked out by hand: 2 is current ($210.00),
    // 6 was due on December 5 ($10.00, 11 days), 3 on August 31 ($80.00, 107 days).
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form.get(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    auto *receivables = form->findChild<ReceivablesWindow *>();
    QVERIFY(receivables);
    // Ages depend on the day they are counted from, so a fixed day keeps these figures the same
    // whenever the test runs.
    receivables->setAsOf(QDate(2026, 12, 16));
    auto *totals = FindControl<QTableWidget>(receivables, "BucketTotals");
    auto rowTexts = [totals](int row) {
        QStringList texts;
        for (int column = 0; column < totals->columnCount(); ++column)
            texts << totals->item(row, column)->text();
        return texts;
    };
    QCOMPARE(totals->rowCount(), 4);
    // The top row sums the customers: $210.00 + $10.00 + $80.00 = $300.00. The $30.00 of the void
    // invoice 4 is missing from Gamma, and the $15.00 overpaid on invoice 5 does not reduce Beta's
    // $210.00.
    QCOMPARE(rowTexts(0),
             QStringList({"All customers", "$210.00", "$10.00", "$0.00", "$0.00", "$80.00", "$0.00", "$300.00"}));
    QCOMPARE(rowTexts(1), QStringList({"Acme", "$0.00", "$0.00", "$0.00", "$0.00", "$80.00", "$0.00", "$80.00"}));
    QCOMPARE(rowTexts(2), QStringList({"Beta", "$210.00", "$0.00", "$0.00", "$0.00", "$0.00", "$0.00", "$210.00"}));
    QCOMPARE(rowTexts(3), QStringList({"Gamma", "$0.00", "$10.00", "$0.00", "$0.00", "$0.00", "$0.00", "$10.00"}));
    QCOMPARE(receivables->model().rowCount(), 3);
    receivables->close();

    // Deleting an invoice with payments says so, and takes its record along; both files are
    // kept in Backups first.
    list = openList();
    QVERIFY(list);
    prompts->confirmations = {true};
    list->deleteInvoice(5);
    QCOMPARE(prompts->asked.last(),
             QStringLiteral("yes/no: Delete invoice 5 from the archive?\r\n\r\nIts payments "
                            "(1 payment, $75.00: $75.00 on 2026-12-03) are deleted with it."));
    list->close();
    // One copy before the run's first change of Payments.json, one before the delete.
    QCOMPARE(QDir(folder + "Backups").entryList({"Payments-*.json"}, QDir::Files).size(), 2);
    // writeArchive() wrote the file without going through the window, so the delete is the first
    // change here that calls for a copy.
    QCOMPARE(QDir(folder + "Backups").entryList({"Projects-*.json"}, QDir::Files).size(), 1);

    // Invoice 5 went with its delete, and 6 has no entry because nothing was recorded for it.
    // Invoice 3 keeps one after the undo, with its reason emptied. Invoices 1, 3 and 4 show 30
    // because their records were made before the default became 15.
    const QByteArray expected = "{\r\n"
                                "  \"defaults\" : {\r\n"
                                "    \"terms\" : 15\r\n"
                                "  },\r\n"
                                "  \"1\" : {\r\n"
                                "    \"terms\" : 30,\r\n"
                                "    \"void\" : false,\r\n"
                                "    \"void_reason\" : \"\",\r\n"
                                "    \"payments\" : [\r\n"
                                "      {\r\n"
                                "        \"date\" : \"2026-12-01\",\r\n"
                                "        \"amount\" : \"$100.00\",\r\n"
                                "        \"method\" : \"Cheque\",\r\n"
                                "        \"reference\" : \"\"\r\n"
                                "      }\r\n"
                                "    ]\r\n"
                                "  },\r\n"
                                "  \"2\" : {\r\n"
                                "    \"terms\" : 7,\r\n"
                                "    \"void\" : false,\r\n"
                                "    \"void_reason\" : \"\",\r\n"
                                "    \"payments\" : [\r\n"
                                "      {\r\n"
                                "        \"date\" : \"2026-12-02\",\r\n"
                                "        \"amount\" : \"$40.00\",\r\n"
                                "        \"method\" : \"Cheque\",\r\n"
                                "        \"reference\" : \"\"\r\n"
                                "      }\r\n"
                                "    ]\r\n"
                                "  },\r\n"
                                "  \"3\" : {\r\n"
                                "    \"terms\" : 30,\r\n"
                                "    \"void\" : false,\r\n"
                                "    \"void_reason\" : \"\",\r\n"
                                "    \"payments\" : [\r\n"
                                "    ]\r\n"
                                "  },\r\n"
                                "  \"4\" : {\r\n"
                                "    \"terms\" : 30,\r\n"
                                "    \"void\" : true,\r\n"
                                "    \"void_reason\" : \"Duplicate\",\r\n"
                                "    \"payments\" : [\r\n"
                                "    ]\r\n"
                                "  }\r\n"
                                "}";
    QCOMPARE(ReadFileBytes(payments()), expected);
}

void PaymentsTest::damagedPaymentsFileStopsOnlyPayments()
{
    // init() has started a window already; it has to go first, so that the next start reads the
    // damaged file.
    closeWindow();
    const QByteArray damaged = "{ \"1\" : { \"terms\" : ";
    QVERIFY(WriteFileBytes(payments(), damaged));
    startWindow(Home::Kept);
    const QStringList messages = prompts->asked.filter("message: ");
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().startsWith("message: " + payments() + "\nError at line"), qPrintable(messages.first()));
    for (const char *name : {"MenuRecordPayment", "MenuPaymentTerms", "MenuVoidInvoice", "MenuReceivables"})
        QVERIFY2(!form->findChild<QAction *>(name)->isEnabled(), name);
    // The archive's work goes on, and the file stays as it is.
    form->setDateText("March 3, 2026");
    form->SaveBtnClick();
    QVERIFY(ReadFileBytes(archive()).contains("March 3, 2026"));
    OpenInvoiceForm *list = openList();
    QVERIFY(list);
    // With no payment data the status is left blank instead of claiming that the invoice is
    // unpaid.
    QCOMPARE(list->model().index(0, ArchiveListModel::StatusCol).data().toString(), QString());
    prompts->confirmations = {true};
    QVERIFY(list->deleteInvoice(1));
    list->close();
    QCOMPARE(ReadFileBytes(payments()), damaged);
}

void PaymentsTest::replacingAnInvoiceKeepsItsPayments()
{
    writeArchive({{1, "November 1, 2026", "Acme", "$100.00"}});
    form->session().show(1);
    // No calendar is opened here, so the payment gets the date the dialog offers, which the
    // message below expects to be today.
    onDialog<RecordPaymentDialog>([](RecordPaymentDialog &dialog) {
        typeInto(dialog.focusWidget(), "25");
        press(dialog, Qt::Key_Return);
    });
    recordPayment();
    // Taken before the replacement, for comparison after it. The local name hides the method,
    // hence this->payments() in this test.
    const QByteArray payments = ReadFileBytes(this->payments());
    // Clearing keeps number 1 in the window, so the save below meets the archived invoice and asks
    // before replacing it.
    form->ClearBtnClick();
    form->setCustomerInfo("Someone else");
    prompts->confirmations = {true};
    form->SaveBtnClick();
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    QCOMPARE(prompts->asked.last(),
             "replace/cancel: Invoice 1 is already saved. Replace it?\r\n\r\nIts payments (1 "
             "payment, $25.00: $25.00 on "
                 + today + ") stay with number 1.");
    QCOMPARE(ReadFileBytes(this->payments()), payments);
    // Amounts are counted in whole cents: $25.00 is 2500.
    QCOMPARE(LoadPaymentBook(this->payments()).recordFor(1).paidCents(), qint64(2500));
}

TV_TEST_MAIN(PaymentsTest)
#include "tst_payments.moc"
