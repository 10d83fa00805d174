/*
 * Saves a few invoices through the form, then starts new ones from them in two ways and checks
 * what is carried over. One test copies the invoice on screen with a shortcut; the other opens the
 * customer list, sorts and filters it, and presses Enter on a row. Both read the results back from
 * the form, and their expected numbers follow from the invoices saved earlier in the same test.
 */
#include "app/invoice_session.h"
#include "dialogs/archive_list_model.h"
#include "dialogs/customer_list_model.h"
#include "dialogs/customers_window.h"
#include "dialogs/open_invoice_form.h"
#include "invoice/grid_model.h"
#include "invoice/invoice_design.h"
#include "support/test_environment.h"
#include "window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTableView>

using namespace tally;
using tally::test::FindControl;
using tally::test::ReadFileBytes;

// Starting invoices from earlier ones: New Invoice from This, and the Customers window.
class CustomersTest : public QObject, public test::WindowFixture
{
    Q_OBJECT

    QString archive() const { return folder + "Projects.json"; }

    // Saves the window's invoice under number for this customer, with one item line.
    void saveFor(int number, const QString &date, const QString &customer, const QString &amount)
    {
        // The fields are set on the form and not written to the file, so saving takes the same
        // path as the button. Calculating comes first so that the totals are worked out before the
        // invoice is stored.
        form->setInvoiceNumber(number);
        form->setDateText(date);
        form->setCustomerInfo(customer + "\n1 Main Street");
        form->setShippingInfo(customer + " depot\nDock 4");
        form->itemsGrid().setCell(ItemDescriptionCol, 1, "Widget");
        form->itemsGrid().setCell(ItemQuantityCol, 1, "1");
        form->itemsGrid().setCell(ItemAmountCol, 1, amount);
        form->CalculateBtnClick();
        form->SaveBtnClick();
    }

    void trigger(const char *name)
    {
        // A failed check leaves this helper but not the test that called it, so the caller still
        // has to check what the action should have produced.
        auto *action = form->findChild<QAction *>(name);
        QVERIFY2(action, name);
        action->trigger();
    }

private slots:
    void init() { startWindow(); }
    void cleanup() { closeWindow(); }

    void newInvoiceFromThisKeepsTheWork();
    void customersFiguresAndNewInvoiceForOne();
};

void CustomersTest::newInvoiceFromThisKeepsTheWork()
{
    saveFor(1, "May 1, 2026", "Acme", "10");
    form->setInvoiceNumber(7);
    form->setDateText("May 7, 2026");
    form->setCustomerInfo("Bolt & Co\nHarbour Road");
    form->setShippingInfo("Bolt depot");
    form->itemsGrid().setCell(ItemDescriptionCol, 1, "Crate");
    form->itemsGrid().setCell(ItemQuantityCol, 1, "3");
    form->itemsGrid().setCell(ItemAmountCol, 1, "2.50");
    form->taxGrid().setCell(TaxNameCol, 1, "VAT");
    form->taxGrid().setCell(TaxPercentCol, 1, "10");
    form->taxGrid().setCell(TaxCheckCol, 1, GridModel::ValueChecked);
    form->setShippingText("4");
    form->setShowTaxSummary(false);
    form->setFinalText("Thanks");
    form->SaveBtnClick();
    // The archive's bytes are taken after the last save, as the baseline that shows the copy did
    // not touch the file.
    const QByteArray saved = ReadFileBytes(archive());
    // The shipping charge is read back from the form, as its text may differ from the "4" that was
    // set.
    const QString shipping = form->shippingText();

    QTest::keyClick(form.get(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(form->invoiceNumber(), 8); // the next free number
    QCOMPARE(form->dateText(), CalendarDateText(QDate::currentDate()));
    QCOMPARE(form->customerInfo(), QStringLiteral("Bolt & Co\r\nHarbour Road"));
    QCOMPARE(form->shippingInfo(), QStringLiteral("Bolt depot"));
    QCOMPARE(form->itemsGrid().cell(ItemDescriptionCol, 1), QStringLiteral("Crate"));
    QCOMPARE(form->taxGrid().cell(TaxCheckCol, 1), GridModel::ValueChecked);
    QCOMPARE(form->shippingText(), shipping);
    QVERIFY(!form->showTaxSummary());
    QCOMPARE(form->finalText(), QStringLiteral("Thanks"));
    // Calculated: 3 x $2.50, 10 % tax, $4.00 shipping.
    QCOMPARE(form->itemsGrid().cell(ItemTotalCol, 1), QStringLiteral("$7.50"));
    // 7.50 plus 0.75 tax plus 4.00 shipping gives 12.25. The tax is on the items alone; taxing the
    // shipping too would give 12.65.
    QCOMPARE(form->totalGrid().cell(TotalValueCol, TotalRow), QStringLiteral("$12.25"));
    // Nothing was saved, and the copy is work that leaving asks about.
    QCOMPARE(ReadFileBytes(archive()), saved);
    QVERIFY(form->hasUnsavedWork());
    // The answer is queued before the call that asks. Cancel must make newInvoice() return false,
    // and the question must name 8, the number of the copy and not of its source.
    prompts->saveChoices = {SaveChoice::Cancel};
    QVERIFY(!form->session().newInvoice());
    QCOMPARE(prompts->asked.last(), QStringLiteral("save/discard/cancel: Save changes to invoice 8?"));
}

void CustomersTest::customersFiguresAndNewInvoiceForOne()
{
    saveFor(1, "May 1, 2026", "Acme", "10");
    saveFor(2, "May 2, 2026", "Bolt & Co", "20.50");
    saveFor(3, "June 3, 2026", "Acme", "5.25");
    // Invoice 4 adds no customer row but still takes up its number, which is why the new invoice
    // further down gets 5.
    form->setInvoiceNumber(4);
    form->setCustomerInfo("");
    form->SaveBtnClick(); // no customer: no row

    trigger("MenuCustomers");
    auto *window = form->findChild<CustomersWindow *>();
    QVERIFY(window);
    CustomerListModel &model = window->model();
    // Reads the displayed texts from the live model on each call, so the same helper shows the
    // order after sorting.
    auto row = [&model](int r) {
        QStringList texts;
        for (int column = 0; column < CustomerListModel::ColumnCount; ++column)
            texts << model.index(r, column).data().toString();
        return texts;
    };
    QCOMPARE(model.rowCount(), 2);
    // Acme's two invoices add up to 10 + 5.25 = 15.25, and the date is that of the later one.
    QCOMPARE(row(0), QStringList({"Acme", "2", "$15.25", "$15.25", "June 3, 2026"}));
    QCOMPARE(row(1), QStringList({"Bolt & Co", "1", "$20.50", "$20.50", "May 2, 2026"}));
    // Descending by amount puts 20.50 ahead of 15.25, which reverses the order checked above.
    model.sort(CustomerListModel::InvoicedCol, Qt::DescendingOrder);
    QCOMPARE(row(0).first(), QStringLiteral("Bolt & Co"));
    // The filter ignores case and leaves Acme as the one row, so the Enter below can only act on
    // that customer.
    model.setFilter("acm");
    QCOMPARE(model.rowCount(), 1);

    // Enter: a new invoice for Acme, both blocks from its newest invoice.
    QTest::keyClick(FindControl<QTableView>(window, "CustomerList"), Qt::Key_Return);
    QCOMPARE(form->invoiceNumber(), 5);
    QCOMPARE(form->customerInfo(), QStringLiteral("Acme\r\n1 Main Street"));
    QCOMPARE(form->shippingInfo(), QStringLiteral("Acme depot\r\nDock 4"));
    // The item line still held Widget from the earlier saves. Its being empty shows that the
    // customer's blocks are carried over but not the items.
    QCOMPARE(form->itemsGrid().cell(ItemDescriptionCol, 1), QString());
    // The window may be either destroyed or just hidden after the choice, and both count as
    // closed.
    QVERIFY(!form->findChild<CustomersWindow *>() || !form->findChild<CustomersWindow *>()->isVisible());
}

TV_TEST_MAIN(CustomersTest)
#include "tst_customers.moc"
