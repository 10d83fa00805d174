/*
 * Checks the tax report against figures worked out by hand, counted by invoice date and by payment
 * date. Invoices go to a temporary Projects.json, and payments to a Payments.json where the loader
 * is tested. The report is made in two ways: BuildFrom feeds the archived invoices to a
 * TaxReportBuilder that was given a PaymentBook, while LoadTaxReport reads both files; several
 * tests require the two to agree. CheckAddsUp holds the parts of a report to its totals in whole
 * cents. The period helpers and the reading of ISO dates are tested from tables, without files.
 */
#include "books/cents.h"
#include "books/payment_book.h"
#include "books/report_period.h"
#include "books/tax_report.h"
#include "invoice/money_text.h"
#include "storage/json_config.h"
#include "storage/store_error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tally;

namespace {

// The rate stays text because the archive stores text: "5", "5.0" and "five" have to reach the
// report as they were typed.
struct Tax
{
    QString name, percent;
    bool ticked = true;
};

// The date is free text as well, since invoices may hold a written date or one that cannot be
// read. The totals are stored as given and need not fit the taxes, which is how a stale invoice is
// made.
struct Invoice
{
    int number = 0;
    QString date;
    QString customer;
    QList<Tax> taxes;
    QStringList totals; // Subtotal, Tax Total, Shipping, Total
};

void WriteInvoice(TJSONConfig &store, const Invoice &invoice)
{
    const QString n = QString::number(invoice.number);
    store.WriteText(n + "/date", invoice.date);
    // Reports show only the first line of this block as the customer; the labels after it are
    // there to be cut off.
    store.WriteText(n + "/customer_info", invoice.customer + "\r\nPhone:\r\nFax:\r\nEmail:\r\nAddress:");
    // Each column starts with its heading, which is empty for the check column. Place 1 is then
    // the first tax in all three lists, and they have to stay equally long.
    QStringList names {"Tax"}, percents {"%"}, checks {""};
    for (const Tax &tax : invoice.taxes) {
        names << tax.name;
        percents << tax.percent;
        checks << (tax.ticked ? "1" : "0");
    }
    store.WriteTextList(n + "/taxes/name", names);
    store.WriteTextList(n + "/taxes/percent", percents);
    store.WriteTextList(n + "/taxes/check", checks);
    // Shipping is the third of the totals and is stored a second time under its own key. value()
    // gives an empty text when the list is shorter.
    store.WriteText(n + "/shipping", invoice.totals.value(2));
    store.WriteTextList(n + "/totals", invoice.totals);
}

void WriteArchive(const QString &file, const QList<Invoice> &invoices)
{
    TJSONConfig store;
    store.setFilename(file);
    for (const Invoice &invoice : invoices)
        WriteInvoice(store, invoice);
    store.Flush();
}

// These stand before the invoices that copy them, because namespace objects of one source file are
// initialized in the order they are written.
const Tax Gst {"GST", "5"};
const Tax Pst {"PST", "7"};
const Tax PstUnticked {"PST", "7", false};
const Tax GstUnticked {"GST", "5", false};

// About ten invoices in three tax setups: GST alone, GST and PST on the same subtotal, and a tax
// left unticked. Q1 2026 is the period of the hand-computed figures below.
const QList<Invoice> Invoices {
    {1, "January 5, 2026", "Acme Ltd", {Gst}, {"$100.00", "$5.00", "$10.00", "$115.00"}},
    {2, "2026-01-20", "Bolt & Nut <Co>", {Gst, Pst}, {"$200.00", "$24.00", "$0.00", "$224.00"}},
    {3, "2026-02-03", "Acme Ltd", {Gst, PstUnticked}, {"$50.00", "$2.50", "$5.00", "$57.50"}},
    {4, "February 14, 2026", "Café Olé", {GstUnticked, PstUnticked}, {"$80.00", "$0.00", "$0.00", "$80.00"}},
    // "5.0" is the rate "5": GST 1.6665 → 1.67 and PST 2.3331 → 2.33, each rounded on its own.
    {5, "2026-02-28", "Bolt & Nut <Co>", {{"GST", "5.0"}, Pst}, {"$33.33", "$4.00", "$0.00", "$37.33"}},
    // Stale: its Tax Total was computed at 6 %; it counts at the 5 % it shows now.
    {6, "2026-03-10", "Acme Ltd", {Gst}, {"$120.00", "$7.20", "$0.00", "$127.20"}},
    {7, "2026-03-15", "Acme Ltd", {Gst}, {"$1000.00", "$50.00", "$0.00", "$1050.00"}}, // void
    {8, "Next Tuesday", "Bolt & Nut <Co>", {Gst}, {"$40.00", "$2.00", "$0.00", "$42.00"}},
    {9, "2026-04-02", "Acme Ltd", {Gst}, {"$500.00", "$25.00", "$0.00", "$525.00"}},
    {10, "December 31, 2025", "Café Olé", {Gst, Pst}, {"$70.00", "$8.40", "$0.00", "$78.40"}},
    {11, "2026-03-20", "Acme Ltd", {Gst}, {"Overflow", "$0.00", "$0.00", "Overflow"}},
    {12, "2026-03-25", "Café Olé", {{"GST", "five"}}, {"$10.00", "$0.00", "$0.00", "$10.00"}},
};

// The tests vary only the day and the amount of a payment, so the other fields are the same for
// all.
Payment Paid(const QString &date, const QString &amount)
{
    return Payment {date, amount, QStringLiteral("Cash"), QString()};
}

// The payments that go with Invoices, keyed by invoice number. Invoice 12 has no record, so on the
// payment date it neither counts nor is listed for recalculating, though it does both on the
// invoice date.
PaymentBook Book()
{
    PaymentBook book;
    book.records[1].payments = {Paid("2026-01-10", "$115.00")};
    // Only the first payment falls in the first quarter, so invoice 2 counts in part: $100.00 of
    // $224.00.
    book.records[2].payments = {Paid("2026-02-01", "$100.00"), Paid("2026-04-05", "$124.00")};
    // The later payment is stored first. Taken by date, the $20.00 of February brings 17.39 of
    // sales and March the remaining 32.61, together the Subtotal of 50.00.
    book.records[3].payments = {Paid("2026-03-01", "$37.50"), Paid("2026-02-10", "$20.00")};
    book.records[4].payments = {Paid("2026-03-31", "$30.00")};
    // A date with slashes is not in the form payments are read in, so on the payment date invoice
    // 5 is set apart under no readable date instead of being counted.
    book.records[5].payments = {Paid("03/02/2026", "$10.00")};
    book.records[6].payments = {Paid("2026-03-20", "$127.20")};
    book.records[7].isVoid = true;
    // The payment lies in the period, yet a void invoice must count on neither basis; its 1000.00
    // would stand out in every figure.
    book.records[7].payments = {Paid("2026-01-15", "$1050.00")};
    book.records[8].payments = {Paid("2026-01-31", "$42.00")};
    book.records[9].payments = {Paid("2026-04-10", "$525.00")};
    book.records[10].payments = {Paid("2026-01-02", "$78.40")};
    book.records[11].payments = {Paid("2026-02-02", "$10.00")};
    return book;
}

void WritePayments(const QString &file, const PaymentBook &book)
{
    PaymentsStore store(file);
    for (const auto &[number, record] : book.records)
        store.put(number, record);
    store.flush();
}

const ReportPeriod FirstQuarter {QDate(2026, 1, 1), QDate(2026, 3, 31)};

// Makes the report from a book already in memory, the counterpart to LoadTaxReport. finish() comes
// after the whole archive has been read, so the report covers all its invoices.
TaxReport BuildFrom(const QString &archive, const ReportPeriod &period, ReportBasis basis, const PaymentBook &book)
{
    TaxReportBuilder builder(period, basis, book);
    ReadArchivedInvoices(archive, ArchivedTaxes | ArchivedBlocks, [&](const ArchivedInvoice &i) { builder.add(i); });
    return builder.finish();
}

QStringList TaxRows(const TaxReport &report)
{
    QStringList rows;
    // The first arg() call fills the four texts at once and leaves %5 for the number of invoices.
    // The rows keep the order of the report, so a comparison checks that order as well.
    for (const TaxLine &line : report.taxes)
        rows << QStringLiteral("%1|%2|%3|%4|%5")
                    .arg(line.name, line.rate, DecimalText(line.taxable), DecimalText(line.tax))
                    .arg(line.invoices);
    return rows;
}

QList<int> Numbers(const std::vector<ReportedInvoice> &invoices)
{
    QList<int> numbers;
    for (const ReportedInvoice &invoice : invoices)
        numbers << invoice.number;
    return numbers;
}

QString Amounts(const ReportedInvoice &invoice)
{
    return QStringList {DecimalText(invoice.subtotal), DecimalText(invoice.tax), DecimalText(invoice.shipping),
                        DecimalText(invoice.total)}
        .join('|');
}

// All of a report, for comparing two.
QStringList ReportText(const TaxReport &report)
{
    QStringList text = TaxRows(report);
    text << QStringList {DecimalText(report.salesExcludingTax), DecimalText(report.zeroRated),
                         DecimalText(report.shipping),          DecimalText(report.tax),
                         DecimalText(report.totalInvoiced),     QString::number(report.invoiceCount)}
                .join('|');
    // The lists are visited through pointers, which avoids copying them. The "--" before each
    // marks where it starts; without it an invoice moved from the end of one list to the start of
    // the next could give the same text.
    for (const auto *list : {&report.counted, &report.needsRecalculating, &report.noReadableDate}) {
        text << QStringLiteral("--");
        for (const ReportedInvoice &invoice : *list)
            text << QStringList {QString::number(invoice.number),
                                 invoice.date,
                                 invoice.day.toString(Qt::ISODate),
                                 invoice.customer,
                                 Amounts(invoice),
                                 DecimalText(invoice.storedTax),
                                 invoice.reason}
                        .join('|');
    }
    for (const auto &[month, cents] : report.salesByMonth)
        text << month.toString(Qt::ISODate) + ' ' + DecimalText(cents);
    return text;
}

// What every report holds to, whatever its invoices: its parts add up to its totals.
void CheckAddsUp(const TaxReport &report)
{
    QCOMPARE(report.salesExcludingTax + report.shipping + report.tax, report.totalInvoiced);
    // The sums are whole cents in 64-bit integers, so nothing is rounded on the way and the
    // comparisons below can demand exact equality.
    qint64 subtotal = 0, tax = 0, shipping = 0, total = 0, months = 0, lineTax = 0;
    for (const ReportedInvoice &invoice : report.counted) {
        subtotal += invoice.subtotal;
        tax += invoice.tax;
        shipping += invoice.shipping;
        total += invoice.total;
    }
    // A month without sales is in the list with zero, so the months have to add up to the sales
    // whether or not each had an invoice.
    for (const auto &month : report.salesByMonth)
        months += month.second;
    // The tax of a line is the sum of amounts already rounded for each invoice. That is why the
    // lines can match the total tax to the cent.
    for (const TaxLine &line : report.taxes)
        lineTax += line.tax;
    QCOMPARE(subtotal, report.salesExcludingTax);
    QCOMPARE(tax, report.tax);
    QCOMPARE(shipping, report.shipping);
    QCOMPARE(total, report.totalInvoiced);
    QCOMPARE(months, report.salesExcludingTax);
    QCOMPARE(lineTax, report.tax);
    QCOMPARE(static_cast<int>(report.counted.size()), report.invoiceCount);
}

} // namespace

class TestTaxReport : public QObject
{
    Q_OBJECT

private slots:
    void figures_data();
    void figures();
    void cashShares_data();
    void cashShares();
    void taxesAsCalculateComputesThem();
    void countedByDayThenNumber_data();
    void countedByDayThenNumber();
    void loaderReadsTheBookAsTheBuilder();
    void csvText();
    void csvForSpreadsheets();
    void htmlShowsWhatIsSetApart();
    void missingAndDamagedFiles();
    void periods_data();
    void periods();
    void isoDates_data();
    void isoDates();
};

void TestTaxReport::figures_data()
{
    QTest::addColumn<ReportBasis>("basis");
    QTest::addColumn<QStringList>("taxes"); // name|rate|taxable|tax|invoices
    // sales excl. tax, zero-rated, shipping, tax, total invoiced
    QTest::addColumn<QStringList>("totals");
    QTest::addColumn<QList<int>>("counted");
    QTest::addColumn<QList<int>>("needsRecalculating");
    QTest::addColumn<QList<int>>("noReadableDate");
    QTest::addColumn<QStringList>("months");
    QTest::addColumn<QString>("invoiceTwo"); // what is counted of invoice 2: subtotal|tax|shipping|total

    // GST is charged on 100.00 + 200.00 + 50.00 + 33.33 + 120.00 = 503.33. Sales add the 80.00 of
    // invoice 4 and the 10.00 of invoice 12, giving 593.33. Only invoice 4 is zero-rated: the rate
    // "five" on invoice 12 cannot be read, so it is listed for recalculating.
    QTest::addRow("invoice date") << ReportBasis::InvoiceDate
                                  << QStringList {"GST|5|503.33|25.17|5", "PST|7|233.33|16.33|2"}
                                  << QStringList {"593.33", "80.00", "15.00", "41.50", "649.83"}
                                  << QList<int> {1, 2, 3, 4, 5, 6, 12} << QList<int> {6, 11, 12} << QList<int> {8}
                                  << QStringList {"300.00", "163.33", "130.00"} << "200.00|24.00|0.00|224.00";
    // Invoice 2 is part-paid in the period: $100.00 of $224.00 counts GST 10 × 100/224 = 4.46,
    // PST 14 × 100/224 = 6.25, and the rest of the payment, 89.29, as sales. Invoice 3 is paid in
    // two parts, both in the period, and counts whole; invoice 6 is overpaid up to the Total it
    // showed and counts its computed figures; 8 and 10 count by their payments' days.
    QTest::addRow("payment date") << ReportBasis::PaymentDate
                                  << QStringList {"GST|5|469.29|23.46|6", "PST|7|159.29|11.15|2"}
                                  << QStringList {"499.29", "30.00", "15.00", "34.61", "548.90"}
                                  << QList<int> {8, 10, 1, 2, 3, 4, 6} << QList<int> {6, 11} << QList<int> {5}
                                  << QStringList {"210.00", "106.68", "182.61"} << "89.29|10.71|0.00|100.00";
}

void TestTaxReport::figures()
{
    QFETCH(ReportBasis, basis);
    QFETCH(QStringList, taxes);
    QFETCH(QStringList, totals);
    QFETCH(QList<int>, counted);
    QFETCH(QList<int>, needsRecalculating);
    QFETCH(QList<int>, noReadableDate);
    QFETCH(QStringList, months);
    QFETCH(QString, invoiceTwo);

    QTemporaryDir dir;
    const QString archive = dir.filePath("Projects.json");
    const QString payments = dir.filePath("Payments.json");
    WriteArchive(archive, Invoices);
    WritePayments(payments, Book());

    // The loader, which reads the book beside the archive, and the builder fed one invoice at a
    // time give the same report.
    for (const TaxReport &report :
         {LoadTaxReport(archive, payments, FirstQuarter, basis), BuildFrom(archive, FirstQuarter, basis, Book())}) {
        QCOMPARE(report.basis, basis);
        QCOMPARE(TaxRows(report), taxes);
        QCOMPARE(
            (QStringList {DecimalText(report.salesExcludingTax), DecimalText(report.zeroRated),
                          DecimalText(report.shipping), DecimalText(report.tax), DecimalText(report.totalInvoiced)}),
            totals);
        // The count is taken from the expected list, so an invoice that is listed but not counted,
        // or counted but not listed, shows up here.
        QCOMPARE(report.invoiceCount, static_cast<int>(counted.size()));
        QCOMPARE(Numbers(report.counted), counted);
        QCOMPARE(Numbers(report.needsRecalculating), needsRecalculating);
        QCOMPARE(Numbers(report.noReadableDate), noReadableDate);
        QStringList monthTexts;
        // The expected month moves on by one with each entry, so a gap, a repeat or a wrong order
        // in the months fails before their amounts are compared.
        QDate month(2026, 1, 1);
        for (const auto &[first, cents] : report.salesByMonth) {
            QCOMPARE(first, month);
            month = month.addMonths(1);
            monthTexts << DecimalText(cents);
        }
        QCOMPARE(monthTexts, months);
        // Invoice 2 is looked up by number because its place differs: it is second by invoice date
        // but fourth by payment date, after 8, 10 and 1.
        const auto two = std::find_if(report.counted.begin(), report.counted.end(),
                                      [](const ReportedInvoice &i) { return i.number == 2; });
        QVERIFY(two != report.counted.end());
        QCOMPARE(Amounts(*two), invoiceTwo);
        QCOMPARE(two->customer, QString("Bolt & Nut <Co>"));
        CheckAddsUp(report);

        // The stale invoice is set apart with what is stored beside what the taxes come to.
        const ReportedInvoice &stale = report.needsRecalculating.front();
        QCOMPARE(stale.number, 6);
        // Amounts are in cents: 7.20 is stored, while 5 % of 120.00 is 6.00, so the total comes to
        // 120.00 + 6.00 = 126.00. These are the figures of the whole invoice on both bases.
        QCOMPARE(stale.storedTax, 720);
        QCOMPARE(stale.tax, 600);
        QCOMPARE(stale.total, 12600);
        QVERIFY(!stale.reason.isEmpty());
    }
}

void TestTaxReport::cashShares_data()
{
    // One invoice of $122.00: subtotal 100.00, GST 5.00, PST 7.00, shipping 10.00; the period is
    // January 2026. Each payment counts its share of each figure; the shares of one payment add
    // up to it, and the whole total counts exactly the invoice's figures.
    QTest::addColumn<QStringList>("payments"); // date|amount
    QTest::addColumn<QString>("counted"); // subtotal|GST|PST|shipping

    QTest::addRow("paid at once") << QStringList {"2026-01-10|$122.00"} << "100.00|5.00|7.00|10.00";
    // 61.00 is half of 122.00, so each figure is halved without any rounding.
    QTest::addRow("half") << QStringList {"2026-01-10|$61.00"} << "50.00|2.50|3.50|5.00";
    QTest::addRow("thirds that do not divide add up to the whole")
        << QStringList {"2026-01-05|$40.67", "2026-01-15|$40.67", "2026-01-25|$40.66"} << "100.00|5.00|7.00|10.00";
    // 40.67 paid before: 4067 → GST 1.67, PST 2.33, shipping 3.33; 8134 → 3.33, 4.67, 6.67.
    QTest::addRow("the middle third, its neighbours in other months")
        << QStringList {"2025-12-30|$40.67", "2026-01-15|$40.67", "2026-02-25|$40.66"} << "33.33|1.66|2.34|3.34";
    // The share of GST is 500 × 1/12200 of a cent, which rounds to 0, as do those of PST and
    // shipping. The subtotal takes whatever the others leave, so the cent lands there.
    QTest::addRow("one cent goes to the sales") << QStringList {"2026-01-10|$0.01"} << "0.01|0.00|0.00|0.00";
    // Rounded each on its own the parts of six cents would come to five (4.92 → 5, the rest → 0).
    QTest::addRow("the parts add up to the payment") << QStringList {"2026-01-10|$0.06"} << "0.06|0.00|0.00|0.00";
    // Payments count only until the total is reached: 122.00 of the 150.00 is shared out and the
    // other 28.00 appears in no figure.
    QTest::addRow("beyond the total sells nothing") << QStringList {"2026-01-10|$150.00"} << "100.00|5.00|7.00|10.00";
    // By date the $50.00 of December comes first, so January's $122.00 pays only the last $72.00.
    QTest::addRow("taken by date, not as stored")
        << QStringList {"2026-01-10|$122.00", "2025-12-20|$50.00"} << "59.02|2.95|4.13|5.90";
    // The sum paid falls from 122.00 to 61.00, and each share is the difference between the two
    // states: GST goes from 5.00 to 2.50 and counts -2.50.
    QTest::addRow("a refund takes back its share")
        << QStringList {"2025-12-20|$122.00", "2026-01-10|$-61.00"} << "-50.00|-2.50|-3.50|-5.00";
    QTest::addRow("none in the period") << QStringList {"2026-02-01|$122.00"} << "";
}

void TestTaxReport::cashShares()
{
    QFETCH(QStringList, payments);
    QFETCH(QString, counted);

    QTemporaryDir dir;
    const QString archive = dir.filePath("Projects.json");
    // The invoice is dated outside January, so whatever is counted can only come from the days of
    // its payments.
    WriteArchive(archive, {{21, "2025-11-30", "Acme Ltd", {Gst, Pst}, {"$100.00", "$12.00", "$10.00", "$122.00"}}});
    PaymentBook book;
    for (const QString &payment : payments)
        book.records[21].payments.push_back(Paid(payment.section('|', 0, 0), payment.section('|', 1, 1)));

    // Both ends belong to the period.
    const ReportPeriod january {QDate(2026, 1, 1), QDate(2026, 1, 31)};
    const TaxReport report = BuildFrom(archive, january, ReportBasis::PaymentDate, book);
    // This runs before the branch below, so a report that counts nothing also has to add up, with
    // zeros.
    CheckAddsUp(report);
    // The loader reads the same payments from the file.
    const QString paymentsFile = dir.filePath("Payments.json");
    WritePayments(paymentsFile, book);
    QCOMPARE(ReportText(LoadTaxReport(archive, paymentsFile, january, ReportBasis::PaymentDate)), ReportText(report));
    // An empty expectation means that no payment falls in the period. There is then no tax line at
    // all, so the access by position further down must not be reached.
    if (counted.isEmpty()) {
        QCOMPARE(report.invoiceCount, 0);
        QVERIFY(report.taxes.empty());
        return;
    }
    QCOMPARE(report.invoiceCount, 1);
    QCOMPARE(report.taxes.size(), std::size_t(2));
    QCOMPARE(QStringList({DecimalText(report.salesExcludingTax), DecimalText(report.taxes[0].tax),
                          DecimalText(report.taxes[1].tax), DecimalText(report.shipping)})
                 .join('|'),
             counted);
    // With a single invoice both taxes rest on the same subtotal, so the taxable amount of a tax
    // has to follow the share of sales, also for part payments and refunds.
    QCOMPARE(report.taxes[0].taxable, report.salesExcludingTax);
}

// Each tax is what Calculate makes of the Subtotal as typed: its % of the Subtotal read as a
// number, rounded as money is rounded, whether the Subtotal is written the program's way or not.
void TestTaxReport::taxesAsCalculateComputesThem()
{
    const QStringList subtotals {"$20.10",          "20.1",         "$33.33",  "$0.01", "$0.10",  "$0.30",   "$1.15",
                                 "$2.675",          "$1234567.89",  "$-33.33", "-0.00", "$0.00",  " $20.10", "$1e2",
                                 "$12345678901.23", "$99999999.99", "$0.5",    "7",     "$1.005", "$14.99"};
    const QStringList rates {"5", "7", "9.975", "14.975", "0.5", "13", "8.25", "5.0"};
    // Every subtotal is paired with every rate, one invoice each. The expected cents are kept in
    // the same order, so invoice n has its expectation at place n - 1.
    QList<Invoice> invoices;
    QList<qint64> expected;
    for (const QString &subtotal : subtotals) {
        for (const QString &rate : rates) {
            double amount = 0, percent = 0;
            QVERIFY(ReadNumber(StripDollar(subtotal).trimmed(), amount));
            QVERIFY(ReadNumber(rate, percent));
            // Follows the program's own steps in floating point, so the expectation has the same
            // rounding at the half cent. For $14.99 at 13 % this is 1.9487, rounded to 1.95.
            const double tax = RoundMoney(percent / 100 * amount);
            // An amount such as 0.29 has no exact binary form and gives slightly less than 29 when
            // multiplied by 100. Rounding to the nearest cent is needed here, as a plain cast
            // would drop one.
            expected << static_cast<qint64>(std::llround(tax * 100));
            invoices.push_back({static_cast<int>(invoices.size()) + 1,
                                "2026-01-10",
                                "Acme",
                                {{"T", rate}},
                                {subtotal, MoneyText(tax), "$0.00", MoneyText(amount + tax)}});
        }
    }
    QTemporaryDir dir;
    const QString archive = dir.filePath("Projects.json");
    WriteArchive(archive, invoices);
    const TaxReport report = BuildFrom(archive, FirstQuarter, ReportBasis::InvoiceDate, PaymentBook());
    // Every pair has to be counted; without this check an invoice that was left out would simply
    // miss its comparison in the loop.
    QCOMPARE(report.counted.size(), static_cast<std::size_t>(invoices.size()));
    for (const ReportedInvoice &invoice : report.counted) {
        const qsizetype at = invoice.number - 1;
        // The message carries subtotal and rate, since with this many invoices the two numbers of
        // cents alone would not tell which pair failed.
        QVERIFY2(invoice.tax == expected.at(at),
                 qPrintable(QStringLiteral("%1 at %2: %3, not %4")
                                .arg(invoices.at(at).totals.at(0), invoices.at(at).taxes.at(0).percent)
                                .arg(invoice.tax)
                                .arg(expected.at(at))));
    }
    CheckAddsUp(report);
}

void TestTaxReport::countedByDayThenNumber_data()
{
    QTest::addColumn<QStringList>("archived"); // number|date, in archive order
    QTest::addColumn<QList<int>>("counted");

    QTest::addRow("in order already") << QStringList {"1|2026-01-02", "2|2026-01-02", "3|2026-01-05"}
                                      << QList<int> {1, 2, 3};
    // Invoice 4 is dated first and invoice 1 last; 2 and 3 share a day, so their numbers decide
    // between them.
    QTest::addRow("dated backwards") << QStringList {"1|2026-01-09", "2|2026-01-05", "3|2026-01-05", "4|2026-01-01"}
                                     << QList<int> {4, 2, 3, 1};
    QTest::addRow("one day's invoices out of number order")
        << QStringList {"9|2026-01-05", "3|2026-01-05", "7|2026-01-01", "5|2026-01-05"} << QList<int> {7, 3, 5, 9};
    QTest::addRow("no readable date first")
        << QStringList {"1|2026-01-05", "2|soon", "3|2026-01-01", "4|later"} << QList<int> {2, 4, 3, 1};
    // The dates span a thousand years, so the order has to hold for days far apart as well as for
    // neighbours.
    QTest::addRow("dated centuries apart")
        << QStringList {"1|2026-01-05", "2|1526-03-01", "3|2526-07-01", "4|2026-01-05", "5|1526-03-01"}
        << QList<int> {2, 5, 1, 4, 3};
}

// On the payment date the invoices counted are listed by their own dates, then numbers, in
// whatever order the archive holds them.
void TestTaxReport::countedByDayThenNumber()
{
    QFETCH(QStringList, archived);
    QFETCH(QList<int>, counted);

    QList<Invoice> invoices;
    PaymentBook book;
    for (const QString &entry : archived) {
        // Each entry gives number and date. The order of the entries becomes the order in which
        // the archive is written.
        const int number = entry.section('|', 0, 0).toInt();
        invoices.push_back({number, entry.section('|', 1, 1), "Acme", {Gst}, {"$10.00", "$0.50", "$0.00", "$10.50"}});
        // Every invoice is paid in full inside the quarter, so each one counts whatever its own
        // date is, even when that cannot be read.
        book.records[number].payments = {Paid("2026-02-01", "$10.50")};
    }
    QTemporaryDir dir;
    const QString archive = dir.filePath("Projects.json");
    WriteArchive(archive, invoices);
    const TaxReport report = BuildFrom(archive, FirstQuarter, ReportBasis::PaymentDate, book);
    QCOMPARE(Numbers(report.counted), counted);
    CheckAddsUp(report);
}

// The loader reads Payments.json itself, beside the archive, and once it is in passes over the
// invoices it cannot count: its report is the builder's from the book, on either basis, however
// the file was edited.
void TestTaxReport::loaderReadsTheBookAsTheBuilder()
{
    QTemporaryDir dir;
    const QString archive = dir.filePath("Projects.json");
    const QString payments = dir.filePath("Payments.json");
    // Enough invoices that the book is in long before the archive is read.
    QList<Invoice> invoices;
    for (int number = 1; number <= 3000; ++number) {
        // The dates run from November 2025 to May 2026, so invoices fall before, within and after
        // the first quarter. Every third one is written out as a month name, the others in ISO
        // form.
        const QDate day = QDate(2025, 11, 1).addDays(number % 200);
        const QString date = number % 3 == 0 ? day.toString("MMMM d, yyyy") : day.toString(Qt::ISODate);
        // Subtotals are in cents, from 10.00 up to 909.99.
        const qint64 subtotal = 1000 + (number * 37) % 90000;
        const QList<Tax> taxes = number % 5 == 0 ? QList<Tax> {}
            : number % 2                         ? QList<Tax> {Gst}
                                                 : QList<Tax> {Gst, Pst};
        qint64 tax = 0;
        // Adding 50 before the division rounds to the nearest cent: 5 % of 1037 gives (5185 + 50)
        // / 100 = 52. Each tax is rounded by itself and then added, as the report does it.
        for (const Tax &t : taxes)
            tax += (subtotal * t.percent.toInt() + 50) / 100;
        const qint64 shipping = number % 4 == 0 ? 1500 : 0;
        invoices.push_back({number,
                            number == 1234 ? QString("soon") : date,
                            QStringLiteral("Customer %1").arg(number % 17),
                            taxes,
                            {CentsText(subtotal), CentsText(number % 11 == 0 ? tax + 1 : tax), CentsText(shipping),
                             CentsText(subtotal + tax + shipping)}});
    }
    WriteArchive(archive, invoices);
    // By hand: records out of order, payments not by day, void ones, dates that do not read,
    // members that are no invoice, and records of numbers the archive does not hold.
    QByteArray book = "{ \"defaults\" : { \"terms\" : 30 },\n";
    // Every seventh number has a record, from 2999 down to 3, so the book runs against the
    // ascending archive and most invoices have no payment.
    for (int number = 2999; number >= 1; number -= 7) {
        // The first payments lie between December 2025 and the end of April 2026, so they too fall
        // on both sides of the quarter.
        const QDate first = QDate(2025, 12, 1).addDays(number % 150);
        book += "  \"" + QByteArray::number(number) + "\" : { \"void\" : " + (number % 97 == 0 ? "true" : "false")
            + ", \"payments\" : [ { \"date\" : \"" + first.toString(Qt::ISODate).toUtf8() + "\", \"amount\" : \"$"
            + QByteArray::number(5 + number % 300) + ".00\" }";
        // The second payment is stored after the first but dated 40 days earlier, so the order in
        // the file and the order by date disagree.
        if (number % 3 == 0)
            book += ", { \"date\" : \"" + first.addDays(-40).toString(Qt::ISODate).toUtf8()
                + "\", \"amount\" : \"$25.50\" }";
        // A day written with slashes cannot be read as a payment date, so these records mix
        // readable and unreadable payments.
        if (number % 50 == 0)
            book += ", { \"date\" : \"01/15/2026\", \"amount\" : \"$1.00\" }";
        book += " ] },\n";
    }
    // Invoice 1234 is the one dated "soon" and is not among the numbers of the loop, so its record
    // appears once. The member "notes" is no number, and the archive ends at 3000, so 9000 has no
    // invoice.
    book += "  \"1234\" : { \"payments\" : [ { \"date\" : \"2026-02-01\", \"amount\" : \"$10\" } ] },\n"
            "  \"notes\" : { \"payments\" : [ { \"date\" : \"2026-02-01\", \"amount\" : \"$10\" } ] },\n"
            "  \"9000\" : { \"payments\" : [ { \"date\" : \"2026-02-01\", \"amount\" : \"$10\" } ] } }\n";
    QFile file(payments);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(book) == book.size());
    file.close();

    const PaymentBook loaded = LoadPaymentBook(payments);
    // These lower bounds keep the comparison from passing on reports that are nearly empty: the
    // book, the counted invoices and both lists set apart must hold something.
    QVERIFY(loaded.records.size() > 400);
    for (const ReportBasis basis : {ReportBasis::InvoiceDate, ReportBasis::PaymentDate}) {
        const TaxReport built = BuildFrom(archive, FirstQuarter, basis, loaded);
        QVERIFY(built.invoiceCount > 100);
        QVERIFY(!built.needsRecalculating.empty());
        QVERIFY(!built.noReadableDate.empty());
        CheckAddsUp(built);
        // Compares the reports as text lists, so a failure points at the first line that differs.
        QCOMPARE(ReportText(LoadTaxReport(archive, payments, FirstQuarter, basis)), ReportText(built));
    }
}

void TestTaxReport::csvText()
{
    QTemporaryDir dir;
    const QString archive = dir.filePath("Projects.json");
    WriteArchive(archive, Invoices);
    const TaxReport report = BuildFrom(archive, FirstQuarter, ReportBasis::InvoiceDate, Book());
    // Amounts carry no dollar sign, so a spreadsheet can read them as numbers. An empty line parts
    // the taxes from the totals, and the zero-rated sum is not among them.
    QCOMPARE(TaxReportCsv(report),
             QString("Tax,Rate %,Taxable amount,Tax amount,Invoices\r\n"
                     "GST,5,503.33,25.17,5\r\n"
                     "PST,7,233.33,16.33,2\r\n"
                     "\r\n"
                     "Sales excluding tax,593.33\r\n"
                     "Shipping,15.00\r\n"
                     "Tax,41.50\r\n"
                     "Total invoiced,649.83\r\n"));
}

// Writes the CSV of a report whose tax names need quoting to a file that the check with
// Python's csv module (tax_report_csv.py, run by CTest after this test) reads back.
void TestTaxReport::csvForSpreadsheets()
{
    QTemporaryDir dir;
    const QString archive = dir.filePath("Projects.json");
    // The name holds both quotes and a comma, the characters that force a CSV field into quotes,
    // and a letter beyond ASCII for the encoding.
    const Tax quebec {"TVQ \"Québec\", provinciale", "9.975"};
    WriteArchive(archive,
                 {{1, "2026-05-02", "Acme", {Gst, quebec}, {"$1234.56", "$184.88", "$0.00", "$1419.44"}},
                  {2, "2026-05-03", "Acme", {}, {"$-20.00", "$0.00", "$5.00", "$-15.00"}}});
    const TaxReport report = BuildFrom(archive, MonthOf(QDate(2026, 5, 1)), ReportBasis::InvoiceDate, PaymentBook());
    const QString csv = TaxReportCsv(report);
    // Each quote inside the name is doubled and the whole field is quoted. The tax is 9.975 % of
    // 1234.56 = 123.147, rounded to 123.15; the second invoice carries no tax and adds nothing to
    // this line.
    QVERIFY(csv.contains("\r\n\"TVQ \"\"Québec\"\", provinciale\",9.975,1234.56,123.15,1\r\n"));
    // The second invoice is negative: 1419.44 - 15.00 = 1404.44.
    QVERIFY(csv.endsWith("Total invoiced,1404.44\r\n"));

    // The file goes to the folder named by the environment variable, or to the system's temporary
    // folder, and not into the QTemporaryDir, which is deleted when this function ends.
    const QString out = QDir(qEnvironmentVariable("TV_TEST_TMP", QDir::tempPath())).filePath("tax_report.csv");
    QVERIFY(QDir().mkpath(QFileInfo(out).path()));
    QFile file(out);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(file.write(csv.toUtf8()) > 0);
}

void TestTaxReport::htmlShowsWhatIsSetApart()
{
    QTemporaryDir dir;
    const QString archive = dir.filePath("Projects.json");
    WriteArchive(archive, Invoices);
    const TaxReport report = BuildFrom(archive, FirstQuarter, ReportBasis::InvoiceDate, Book());
    const QString html = TaxReportHtml(report);
    QVERIFY(html.contains("2026-01-01 to 2026-03-31"));
    QVERIFY(html.contains("Invoice date"));
    QVERIFY(html.contains("<tr><td>of which zero-rated (no tax counted)</td><td>$80.00</td></tr>"));
    QVERIFY(html.contains("Needs recalculating"));
    // An invoice without a readable date is shown with the text typed for it, so the user can find
    // and correct it.
    QVERIFY(html.contains("<td>Next Tuesday</td>"));
    QVERIFY(html.contains("Bolt &amp; Nut &lt;Co&gt;"));
    // The escaped form alone would not prove enough, since the name could also stand unescaped
    // elsewhere on the page.
    QVERIFY(!html.contains("<Co>"));
    QVERIFY(html.contains("<tr><td>Total invoiced</td><td>$649.83</td></tr>"));
}

void TestTaxReport::missingAndDamagedFiles()
{
    QTemporaryDir dir;
    const QString archive = dir.filePath("Projects.json");
    const QString payments = dir.filePath("Payments.json");

    // Nothing written yet: an empty report, its months still there for the chart.
    const TaxReport empty = LoadTaxReport(archive, payments, FirstQuarter, ReportBasis::PaymentDate);
    QCOMPARE(empty.invoiceCount, 0);
    QCOMPARE(empty.totalInvoiced, 0);
    // One entry for each month of the quarter, although there is nothing to sum.
    QCOMPARE(empty.salesByMonth.size(), std::size_t(3));
    QCOMPARE(TaxReportCsv(empty),
             QString("Tax,Rate %,Taxable amount,Tax amount,Invoices\r\n\r\n"
                     "Sales excluding tax,0.00\r\nShipping,0.00\r\nTax,0.00\r\n"
                     "Total invoiced,0.00\r\n"));

    // True only if loading throws a StoreError whose message names the given file. Loading without
    // an error gives false, and an exception of another type passes through and fails the test.
    const auto failureNames = [](const QString &file, const auto &load) {
        try {
            load();
        } catch (const StoreError &error) {
            return error.message().contains(file);
        }
        return false;
    };
    for (const ReportBasis basis : {ReportBasis::InvoiceDate, ReportBasis::PaymentDate}) {
        // The round before leaves the archive cut short, so it is removed and written again. Only
        // the payments are damaged at this point, and the error has to name them even on the
        // invoice date.
        QFile::remove(archive);
        WriteArchive(archive, Invoices);
        QFile damaged(payments);
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("{ \"7\": ");
        damaged.close();
        QVERIFY(failureNames(payments, [&] { LoadTaxReport(archive, payments, FirstQuarter, basis); }));

        // Now the other way round: the payments are made whole again and the archive is cut short,
        // so the error has to name the archive.
        QFile::remove(payments);
        WritePayments(payments, Book());
        QFile broken(archive);
        QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write("{ \"1\": { \"date\": ");
        broken.close();
        QVERIFY(failureNames(archive, [&] { LoadTaxReport(archive, payments, FirstQuarter, basis); }));
    }
}

void TestTaxReport::periods_data()
{
    QTest::addColumn<QString>("helper");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");

    QTest::addRow("month") << "month" << QDate(2026, 4, 30) << QDate(2026, 4, 1) << QDate(2026, 4, 30);
    QTest::addRow("month, leap February") << "month" << QDate(2024, 2, 10) << QDate(2024, 2, 1) << QDate(2024, 2, 29);
    QTest::addRow("quarter, its first day")
        << "quarter" << QDate(2026, 4, 1) << QDate(2026, 4, 1) << QDate(2026, 6, 30);
    QTest::addRow("quarter, its last day")
        << "quarter" << QDate(2026, 12, 31) << QDate(2026, 10, 1) << QDate(2026, 12, 31);
    QTest::addRow("year") << "year" << QDate(2026, 7, 4) << QDate(2026, 1, 1) << QDate(2026, 12, 31);
    QTest::addRow("last full quarter across the year end")
        << "last quarter" << QDate(2026, 1, 15) << QDate(2025, 10, 1) << QDate(2025, 12, 31);
    // A quarter counts as full only once its last day is over: on March 31 the answer is still
    // October to December, and on April 1 it moves on to January to March.
    QTest::addRow("last full quarter on a quarter's last day")
        << "last quarter" << QDate(2026, 3, 31) << QDate(2025, 10, 1) << QDate(2025, 12, 31);
    QTest::addRow("last full quarter on a quarter's first day")
        << "last quarter" << QDate(2026, 4, 1) << QDate(2026, 1, 1) << QDate(2026, 3, 31);
}

void TestTaxReport::periods()
{
    QFETCH(QString, helper);
    QFETCH(QDate, day);
    QFETCH(QDate, from);
    QFETCH(QDate, to);

    // Any name other than the first three selects the last full quarter, so a misspelt helper in
    // the table would end up there as well.
    const ReportPeriod period = helper == "month" ? MonthOf(day)
        : helper == "quarter"                     ? QuarterOf(day)
        : helper == "year"                        ? YearOf(day)
                                                  : LastFullQuarter(day);
    QCOMPARE(period.from, from);
    QCOMPARE(period.to, to);
    QVERIFY(period.isValid());
    QVERIFY(period.contains(from) && period.contains(to));
    // The days just outside are refused, which together with the line above fixes both ends as
    // part of the period.
    QVERIFY(!period.contains(from.addDays(-1)) && !period.contains(to.addDays(1)));
}

void TestTaxReport::isoDates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("day");

    // Only four digits, two digits and two digits with hyphens between them are accepted, and the
    // day has to exist. Everything else gives an invalid date, written here as QDate().
    QTest::addRow("a date") << "2026-02-28" << QDate(2026, 2, 28);
    QTest::addRow("leap day") << "2024-02-29" << QDate(2024, 2, 29);
    QTest::addRow("no such day") << "2026-02-29" << QDate();
    QTest::addRow("no such month") << "2026-13-01" << QDate();
    QTest::addRow("one-digit month and day") << "2026-2-3" << QDate();
    QTest::addRow("two-digit year") << "26-02-03" << QDate();
    QTest::addRow("five-digit year") << "20260-02-03" << QDate();
    QTest::addRow("slashes") << "2026/02/03" << QDate();
    QTest::addRow("leading blank") << " 2026-02-03" << QDate();
    QTest::addRow("trailing blank") << "2026-02-03 " << QDate();
    QTest::addRow("trailing line break") << "2026-02-03\n" << QDate();
    // Unicode counts these characters as digits too, so a check by digit class alone would let
    // them through.
    QTest::addRow("digits of another script") << QString::fromUtf8("٢٠٢٦-٠٢-٠٣") << QDate();
    QTest::addRow("a written date") << "February 3, 2026" << QDate();
    QTest::addRow("empty") << "" << QDate();
}

void TestTaxReport::isoDates()
{
    QFETCH(QString, text);
    QFETCH(QDate, day);
    // Two invalid dates compare equal, so the same comparison serves the rows that must be
    // refused.
    QCOMPARE(ReadIsoDate(text), day);
}

// Runs the tests without a display, since the reports are only made as text. The moc include that
// follows belongs to the Q_OBJECT class defined above.
QTEST_GUILESS_MAIN(TestTaxReport)
#include "tst_tax_report.moc"
