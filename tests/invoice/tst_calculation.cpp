/*
 * Runs CalculateInvoice on small invoices held in plain grids and checks what it writes back: item
 * rows, the four totals, the shipping text and the error lines. The Invoice helper carries the
 * state: a test fills rows, calls calculate() and then reads the results. Entries begin at row 1
 * of the item and tax grids, since row 0 is the heading. Input that cannot be read gives an error
 * line, while the rest of the invoice is still worked out.
 */
#include "invoice/calculation.h"
#include "support/plain_invoice_form.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QLocale>
#include <QTest>

using namespace tally;

namespace {

// One invoice with the outcome of its last calculation. The cell helpers take the row first, while
// setCell takes the column first.
struct Invoice
{
    PlainInvoiceForm form;
    QString errors;

    // Starts with a readable shipping text, so tests that are not about shipping get no error line
    // from it.
    Invoice() { form.setShippingText(QStringLiteral("0")); }
    void item(int row, const QString &desc, const QString &qty, const QString &amount, const QString &total = {})
    {
        form.items.setCell(0, row, desc);
        form.items.setCell(1, row, qty);
        form.items.setCell(2, row, amount);
        form.items.setCell(3, row, total);
    }
    void tax(int row, const QString &name, const QString &percent, const QString &tick)
    {
        form.taxes.setCell(0, row, name);
        form.taxes.setCell(1, row, percent);
        form.taxes.setCell(2, row, tick);
    }
    void calculate()
    {
        // The text goes in as a variable because the calculation may replace it, as it does when
        // an empty text becomes "0". Copying it back lets a test see that change. The errors are
        // those of this call and replace the earlier ones.
        QString shipping = form.shippingText();
        errors = CalculateInvoice(form.items, form.taxes, form.totals, shipping);
        form.setShippingText(shipping);
    }
    // The amounts from top to bottom: subtotal, tax, shipping, total. Column 0 of that grid is
    // left out.
    QStringList totals() const { return form.totals.column(1); }
    QStringList row(int r) const
    {
        return {form.items.cell(0, r), form.items.cell(1, r), form.items.cell(2, r), form.items.cell(3, r)};
    }
};

} // namespace

class CalculationTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Makes sure that a run meant for a decimal comma really has one. Otherwise the tests
        // would pass without showing that the calculation ignores the locale.
        if (qEnvironmentVariableIsSet("TV_EXPECT_DECIMAL_COMMA"))
            QCOMPARE(QLocale::system().decimalPoint(), QString(","));
    }

    void emptyInvoiceGivesZeroTotals()
    {
        Invoice inv;
        inv.calculate();
        // Rows without an amount are passed over, so their empty quantities cause no error lines.
        QCOMPARE(inv.errors, QString());
        QCOMPARE(inv.totals(), QStringList({"$0.00", "$0.00", "$0.00", "$0.00"}));
    }

    void itemLines_data()
    {
        QTest::addColumn<QStringList>("input"); // description, qty, amount, total
        QTest::addColumn<QStringList>("output");
        QTest::addColumn<QString>("subtotal");
        QTest::addColumn<QString>("errors");
        QTest::newRow("empty quantity becomes 1")
            << QStringList {"Pen", "", "10", ""} << QStringList {"Pen", "1", "$10.00", "$10.00"} << "$10.00"
            << "";
        QTest::newRow("three times ten cents")
            << QStringList {"Clip", "3", "$0.10", ""} << QStringList {"Clip", "3", "$0.10", "$0.30"} << "$0.30"
            << "";
        // 0.5 * 0.25 = 0.125, exactly half a cent over, goes up to 0.13. The amount gets its "$"
        // and two decimals, the quantity does not.
        QTest::newRow("product rounded half away from zero")
            << QStringList {"Tape", "0.5", "0.25", ""} << QStringList {"Tape", "0.5", "$0.25", "$0.13"} << "$0.13"
            << "";
        QTest::newRow("quantity normalised")
            << QStringList {"Box", "007", "2.50", ""} << QStringList {"Box", "7", "$2.50", "$17.50"} << "$17.50"
            << "";
        QTest::newRow("quantity trailing zeros")
            << QStringList {"Box", "2.50", "1", ""} << QStringList {"Box", "2.5", "$1.00", "$2.50"} << "$2.50"
            << "";
        // An empty amount takes the row out of the calculation altogether. The unreadable quantity
        // is not reported, the old total stays in its cell, and its $9.00 is not added to the
        // subtotal.
        QTest::newRow("no amount: row untouched")
            << QStringList {"Note", "abc", "", "$9.00"} << QStringList {"Note", "abc", "", "$9.00"} << "$0.00"
            << "";
        QTest::newRow("no description still counts")
            << QStringList {"", "2", "5", ""} << QStringList {"", "2", "$5.00", "$10.00"} << "$10.00"
            << "";
        // An unreadable amount stays as typed, so the user can correct it, while the row's total
        // is set to $0.00.
        QTest::newRow("bad amount") << QStringList {"Widget", "1", "abc", ""}
                                    << QStringList {"Widget", "1", "abc", "$0.00"} << "$0.00"
                                    << "Error in Amount for item \"Widget\"\r\n";
        // A bad quantity, in contrast, is overwritten with 0. The amount is still formatted, and
        // the row adds 0 * 4 = 0.
        QTest::newRow("bad quantity counts as 0")
            << QStringList {"Nut", "x", "4", ""} << QStringList {"Nut", "0", "$4.00", "$0.00"} << "$0.00"
            << "Error in Qty for item \"Nut\"\r\n";
        QTest::newRow("negative pasted amount")
            << QStringList {"Refund", "1", "-5", ""} << QStringList {"Refund", "1", "$-5.00", "$-5.00"} << "$-5.00"
            << "";
        QTest::newRow("grouping is not a number")
            << QStringList {"Car", "1", "1,000", ""} << QStringList {"Car", "1", "1,000", "$0.00"} << "$0.00"
            << "Error in Amount for item \"Car\"\r\n";
        // Both numbers can be read, but their product 1e400 lies beyond a double, whose limit is
        // near 1.8e308. The total cell says so, and the row is left out of the subtotal, which
        // would otherwise be lost as well.
        QTest::newRow("overflowing product is an error of its row")
            << QStringList {"Big", "1e200", "1e200", ""}
            << QStringList {"Big", "1E200", "$1" + QString(200, '0') + ".00", "Overflow"} << "$0.00"
            << "Error in Total for item \"Big\"\r\n";
        // Here the amount itself is too large to read, so the error names Amount and not Total,
        // and the text stays.
        QTest::newRow("overflowing amount")
            << QStringList {"Huge", "1", "$1e999", ""} << QStringList {"Huge", "1", "$1e999", "$0.00"} << "$0.00"
            << "Error in Amount for item \"Huge\"\r\n";
    }

    void itemLines()
    {
        QFETCH(QStringList, input);
        QFETCH(QStringList, output);
        QFETCH(QString, subtotal);
        QFETCH(QString, errors);
        Invoice inv;
        // Row 0 holds the headings, so the first item goes into row 1.
        inv.item(1, input[0], input[1], input[2], input[3]);
        inv.calculate();
        QCOMPARE(inv.row(1), output);
        QCOMPARE(inv.totals().at(0), subtotal);
        QCOMPARE(inv.errors, errors);
    }

    void eachTaxRoundedOnItsOwn()
    {
        Invoice inv;
        inv.item(1, "Item", "1", "10.10");
        inv.tax(1, "GST", "6", "1");
        inv.tax(2, "PST", "6", "1");
        inv.calculate();
        // 6 % of 10.10 is 0.606, which rounds to 0.61 for each tax and makes 1.22. Adding first
        // would give 1.212 and so $1.21.
        QCOMPARE(inv.totals(), QStringList({"$10.10", "$1.22", "$0.00", "$11.32"}));
        QCOMPARE(inv.errors, QString());
    }

    void taxesThatDoNotCount()
    {
        Invoice inv;
        inv.item(1, "Item", "", "100");
        inv.tax(1, "", "5", "1"); // no name: ignored
        inv.tax(2, "Old", "abc", "0"); // unticked: ignored, even with a bad percentage
        inv.tax(3, "Odd", "5", "yes"); // only "1" ticks
        inv.tax(4, "Empty", "", "1"); // no percentage
        inv.tax(5, "Bad", "abc", "1"); // ticked, named and bad: an error line, adds nothing
        inv.tax(6, "GST", "5", "1");
        inv.calculate();
        // GST alone counts: 5 % of 100. The empty quantity of the item was taken as 1. Of the five
        // other rows only "Bad" is reported, because it has a name, a tick and a percentage that
        // cannot be read.
        QCOMPARE(inv.totals().at(1), QString("$5.00"));
        QCOMPARE(inv.errors, QString("Error in tax % for \"Bad\".\r\n"));
        // The tax grid itself is never written.
        QCOMPARE(inv.form.taxes.cell(2, 3), QString("yes"));
        QCOMPARE(inv.form.taxes.cell(1, 5), QString("abc"));
    }

    void shipping_data()
    {
        // The typed text, the text left in the edit, the shipping line of the totals, the grand
        // total and the error lines.
        QTest::addColumn<QString>("shipping");
        QTest::addColumn<QString>("shippingAfter");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("errors");
        // The edit keeps what the user typed, "$" included; the two decimals appear in the totals
        // only.
        QTest::newRow("dollar kept in the edit") << "$5"
                                                 << "$5"
                                                 << "$5.00"
                                                 << "$15.00"
                                                 << "";
        QTest::newRow("empty becomes 0") << ""
                                         << "0"
                                         << "$0.00"
                                         << "$10.00"
                                         << "";
        QTest::newRow("used unrounded") << "1.004"
                                        << "1.004"
                                        << "$1.00"
                                        << "$11.00"
                                        << "";
        // The shipping line rounds 0.005 to $0.01, and the total rounds 10 + 0.005 = 10.005 to
        // $10.01.
        QTest::newRow("half cent tips the total") << "0.005"
                                                  << "0.005"
                                                  << "$0.01"
                                                  << "$10.01"
                                                  << "";
        // Unreadable shipping counts as 0 and stays in the edit, so the total is that of the item
        // alone.
        QTest::newRow("bad") << "free"
                             << "free"
                             << "$0.00"
                             << "$10.00"
                             << "Error in Shipping.\r\n";
    }

    void shipping()
    {
        QFETCH(QString, shipping);
        QFETCH(QString, shippingAfter);
        QFETCH(QString, shown);
        QFETCH(QString, total);
        QFETCH(QString, errors);
        Invoice inv;
        inv.item(1, "Item", "1", "10");
        inv.form.setShippingText(shipping);
        inv.calculate();
        QCOMPARE(inv.form.shippingText(), shippingAfter);
        QCOMPARE(inv.totals().at(2), shown);
        QCOMPARE(inv.totals().at(3), total);
        QCOMPARE(inv.errors, errors);
    }

    void errorsInOrderAndEverythingWritten()
    {
        Invoice inv;
        inv.item(1, "A", "q", "a", "");
        inv.item(2, "B", "2", "3");
        inv.item(3, "C", "1", "z");
        inv.tax(1, "T1", "x", "1");
        inv.tax(2, "T2", "10", "1");
        inv.tax(3, "T3", "y", "1");
        inv.form.setShippingText("?");
        inv.calculate();
        // The order is fixed: items from the top with Qty before Amount, then taxes from the top,
        // then shipping. Row A shows that one row can give two lines.
        QCOMPARE(inv.errors,
                 QString("Error in Qty for item \"A\"\r\n"
                         "Error in Amount for item \"A\"\r\n"
                         "Error in Amount for item \"C\"\r\n"
                         "Error in tax % for \"T1\".\r\n"
                         "Error in tax % for \"T3\".\r\n"
                         "Error in Shipping.\r\n"));
        // The good entries between the bad ones still count: 2 * 3 = 6.00, 10 % of it is 0.60, and
        // together they make 6.60.
        QCOMPARE(inv.row(2), QStringList({"B", "2", "$3.00", "$6.00"}));
        QCOMPARE(inv.totals(), QStringList({"$6.00", "$0.60", "$0.00", "$6.60"}));
    }

    void loopsFollowTheGridSize()
    {
        Invoice inv;
        // The count includes the heading, so 3 leaves the rows 1 and 2. The item sits in the last
        // one to show that the loop reaches it and goes no further. The tax grid of 2 has one
        // usable row.
        inv.form.items.setGridRowCount(3);
        inv.item(2, "Last", "2", "1");
        inv.form.taxes.setGridRowCount(2);
        inv.tax(1, "GST", "10", "1");
        inv.calculate();
        QCOMPARE(inv.totals(), QStringList({"$2.00", "$0.20", "$0.00", "$2.20"}));
    }

    void hostileTextNeverStopsTheCalculation()
    {
        Invoice inv;
        // The NUL text needs its length given, or it would end before its first character. The
        // euro sign and the "5" are separate literals because a hex escape would take the digit as
        // part of itself.
        const QStringList texts {QString(10000, QLatin1Char('9')),
                                 QString::fromUtf16(u"\u0000", 1),
                                 QString::fromUtf8("\xe2\x82\xac"
                                                   "5"),
                                 "$$",
                                 "-3",
                                 "1,000",
                                 "e",
                                 "1e308"};
        // Each text serves once as a quantity and once as an amount, as the amounts run through
        // the list backwards: the first row pairs the long run of nines with "1e308".
        for (int i = 0; i < texts.size(); ++i)
            inv.item(i + 1, QStringLiteral("r%1").arg(i), texts[i], texts[texts.size() - 1 - i]);
        inv.calculate();
        // The word "Overflow" may appear in a total, but the bare text of an infinite or undefined
        // number may not.
        for (const QString &t : inv.totals())
            QVERIFY2(!t.contains("inf") && !t.contains("nan"), qPrintable(t));
        QCOMPARE(inv.totals().at(3).isEmpty(), false);
    }
};

TV_TEST_MAIN(CalculationTest)
#include "tst_calculation.moc"
