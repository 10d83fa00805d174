/*
 * Writes small invoice archives and payment books into temporary folders, exports them for Xero,
 * QuickBooks or the program's own register, and compares the CSV with figures worked out
 * beforehand. WriteInvoice builds the archives, and WriteBooks adds the payments for the
 * six-invoice case that several tests rebuild for themselves. Python's csv module reads most
 * results back, so quoting is judged by a reader outside the program. The export takes file paths,
 * not open stores, so each test flushes its stores first. Other tests cover the pieces around the
 * export: contact blocks, date texts, remembered mappings and failures.
 */
#include "books/accountant_export.h"
#include "books/cents.h"
#include "books/csv_text.h"
#include "books/payment_book.h"
#include "invoice/money_text.h"
#include "storage/json_config.h"
#include "storage/store_error.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <random>

using namespace tally;

namespace {

// One invoice line as the texts stored in the archive, dollar sign included. Blank texts are
// allowed: WriteBooks uses them for a note without an amount and for a line without a quantity.
struct Item
{
    QString description, quantity, amount, total;
};

// A ticked tax of an invoice; percent is the bare number as text, such as "9.975", without a
// percent sign.
struct Tax
{
    QString name, percent;
};

// Adds one invoice to the store but does not flush it, so a caller can add thousands and write the
// file once. totals holds four texts in a fixed order: subtotal, tax, shipping, total. Nothing is
// worked out or checked here, so a test may pass totals that do not agree with the lines or the
// taxes.
void WriteInvoice(TJSONConfig &store, int number, const QString &date, const QString &customer, const QList<Tax> &taxes,
                  const QList<Item> &items, const QStringList &totals)
{
    // The number is the first step of each path, so "1/taxes/name" lies inside the object of
    // invoice 1.
    const QString n = QString::number(number) + "/";
    store.WriteText(n + "date", date);
    store.WriteText(n + "customer_info", customer);
    // Entry 0 of each list is the grid's heading, not a tax. The three lists are parallel, so the
    // name, percentage and tick of one tax must keep the same index; GST of invoice 1 stands at
    // index 1 in all of them.
    QStringList names {"Tax"}, percents {"%"}, checks {""};
    for (const Tax &tax : taxes) {
        names << tax.name;
        percents << tax.percent;
        checks << "1";
    }
    // A tax that is not ticked never counts.
    names << "Luxury";
    percents << "10";
    // If this tax counted, registerFile would find a Luxury column and the combined name of
    // invoice 1 would no longer be "GST + PST".
    checks << "0";
    store.WriteTextList(n + "taxes/name", names);
    store.WriteTextList(n + "taxes/percent", percents);
    store.WriteTextList(n + "taxes/check", checks);
    // The item columns follow the same pattern as the taxes: a heading at index 0, then one entry
    // per line. With no items the lists hold their headings alone, which registerTaxesAsCalculate
    // makes use of.
    QStringList descriptions {"Items"}, quantities {"Qty"}, amounts {"Amount"}, lineTotals {"Total"};
    for (const Item &item : items) {
        descriptions << item.description;
        quantities << item.quantity;
        amounts << item.amount;
        lineTotals << item.total;
    }
    store.WriteTextList(n + "items/item_column", descriptions);
    store.WriteTextList(n + "items/quantity_column", quantities);
    store.WriteTextList(n + "items/amount_column", amounts);
    store.WriteTextList(n + "items/total_column", lineTotals);
    store.WriteTextList(n + "totals", totals);
}

// A small archive of the first quarter of 2026 and its Payments.json:
//   1  in the quarter, GST and PST, two item lines (and one without an amount), shipping,
//      part-paid with terms of 15 days; its customer block holds Phone, Fax: and Email lines
//   2  in the quarter, void
//   3  the last day of 2025, outside the quarter
//   4  in the quarter, the calendar's date text, paid in full, the default terms
//   5  no readable date
//   6  in the quarter, no tax, its line typed by hand ("1.50", "100")
struct Books
{
    // The paths of the two files; they stay usable only as long as the QTemporaryDir given to
    // WriteBooks lives.
    QString archive, payments;
};

// Writes both files into dir and returns their paths. The expected values in several tests are
// worked out from these numbers, so a change to one invoice here has to be followed through the
// Xero, QuickBooks, register and tax name tests.
Books WriteBooks(const QTemporaryDir &dir)
{
    const Books books {dir.filePath("Projects.json"), dir.filePath("Payments.json")};
    TJSONConfig store;
    store.setFormatted(true);
    store.setFilename(books.archive);
    WriteInvoice(
        store, 1, "2026-03-05",
        "Acme Ltd\r\nPhone: 555-0101\r\nFax:\r\nEmail: ap@acme.test\r\n12 Harbour Road\r\nSpringfield",
        {{"GST", "5"}, {"PST", "7"}},
        {{"Bolts, steel", "2", "$1.50", "$3.00"}, {"Note only", "", "", ""}, {"Nuts \"hex\"", "", "$4.00", "$4.00"}},
        {"$7.00", "$0.84", "$2.00", "$9.84"});
    WriteInvoice(store, 2, "2026-02-01", "Bolt & Co\r\nAddress: 1 Main St", {{"GST", "5"}},
                 {{"Sent twice", "1", "$10.00", "$10.00"}}, {"$10.00", "$0.50", "$0.00", "$10.50"});
    WriteInvoice(store, 3, "2025-12-31", "Zenith", {{"HST", "13"}}, {{"Old work", "1", "$1.00", "$1.00"}},
                 {"$1.00", "$0.13", "$0.00", "$1.13"});
    WriteInvoice(store, 4, "March 10, 2026", "Café Éclair\r\nMobile: 555 0199", {{"GST", "5"}},
                 {{"Croissants", "12", "$2.25", "$27.00"}}, {"$27.00", "$1.35", "$0.00", "$28.35"});
    WriteInvoice(store, 5, "soon", "Nobody", {}, {{"Anything", "1", "$1.00", "$1.00"}},
                 {"$1.00", "$0.00", "$0.00", "$1.00"});
    WriteInvoice(store, 6, "2026-01-15", "Plain Co", {}, {{"Advice", "1.50", "100", "$150.00"}},
                 {"$150.00", "$0.00", "$0.00", "$150.00"});
    // The callers open the archive by its path, so it has to be on disk before this function
    // returns.
    store.Flush();

    PaymentsStore payments(books.payments);
    // With terms of 15 days invoice 1 is due on 2026-03-20, and $5.00 paid of $9.84 leaves 4.84.
    PaymentRecord first;
    first.terms = 15;
    first.payments.push_back({"2026-03-10", "$5.00", "Cash", ""});
    payments.put(1, first);
    // No terms are set on this record; the register still expects the invoice due 30 days after
    // 2026-02-01, on 2026-03-03. Invoice 6 gets no record at all and is expected to be unpaid with
    // the same 30 days.
    PaymentRecord voided;
    voided.isVoid = true;
    voided.voidReason = "Sent twice";
    payments.put(2, voided);
    PaymentRecord paid;
    paid.terms = DefaultPaymentTerms;
    paid.payments.push_back({"2026-03-20", "$28.35", "Card", ""});
    payments.put(4, paid);
    payments.flush();
    return books;
}

// Invoice 3 is dated one day before this period starts, so a start taken a day too early would let
// it in.
const ReportPeriod FirstQuarter {QDate(2026, 1, 1), QDate(2026, 3, 31)};
// The day on which an invoice counts as overdue or not. It is fixed so that the expected statuses
// hold whenever the tests run: invoice 1, due on 20 March, is overdue, while invoice 4, due on 9
// April, would not be even if it were unpaid.
const QDate AsOf(2026, 4, 1);
// Passed explicitly so that the dates in the import files do not depend on the settings of the
// machine that runs the tests.
const QLocale UnitedStates(QLocale::English, QLocale::UnitedStates);

// The file as Python's csv module reads it: the heading and the rows, or a failure.
struct ReadBack
{
    QStringList heading;
    QList<QStringList> rows;

    // A row past the end and a column that is not in the heading (index -1) both give an empty
    // string through value(), so an expected empty field does not prove by itself that the column
    // exists. The tests compare the heading or other columns for that.
    QString at(int row, const QString &column) const { return rows.value(row).value(heading.indexOf(column)); }
    // One value per row in the file's order, so comparing the list checks the number and order of
    // the rows as well as the texts.
    QStringList column(const QString &name) const
    {
        QStringList values;
        for (const QStringList &row : rows)
            values << row.value(heading.indexOf(name));
        return values;
    }
};

// Runs the reading script on the file and takes the JSON it prints, an object with "heading" and
// "rows". The fields are appended to read, so it must be passed in empty.
bool ReadWithPython(const QString &file, ReadBack &read)
{
    QProcess python;
    python.start(TALLYVANE_PYTHON3, {TALLYVANE_READ_CSV, file});
    // The order matters: the exit code means something only after the process has finished and has
    // not crashed. A Python that cannot be started also ends here, as waitForFinished then returns
    // false.
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        qWarning("%s", python.readAllStandardError().constData());
        return false;
    }
    // Output that is not a JSON object gives an empty heading and no rows rather than a failure
    // here; the callers' comparisons then fail.
    const QJsonObject json = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    for (const QJsonValue &value : json.value("heading").toArray())
        read.heading << value.toString();
    for (const QJsonValue &row : json.value("rows").toArray()) {
        QStringList fields;
        for (const QJsonValue &value : row.toArray())
            fields << value.toString();
        read.rows << fields;
    }
    return true;
}

// The register of the archive's first quarter, with no payments recorded, read back.
bool ReadRegister(const QTemporaryDir &dir, const QString &archive, ReadBack &read, ExportSummary *summary = nullptr)
{
    // The callers of this helper never create Payments.json, so these exports also check that an
    // absent book counts as no payments.
    const QString out = dir.filePath("register.csv");
    const ExportSummary written = WriteAccountantExport(ExportFormat::Register, archive, dir.filePath("Payments.json"),
                                                        FirstQuarter, ExportMapping(), out, AsOf, UnitedStates);
    if (summary)
        *summary = written;
    return ReadWithPython(out, read);
}

} // namespace

// Qt Test runs the private slots in the order they are declared and calls a slot once for each row
// of its _data function. Tests that write files each use a temporary folder of their own, so they
// can be run singly or in another order.
class TestAccountantExport : public QObject
{
    Q_OBJECT

private slots:
    void publishedHeadings();
    void formatsByName();
    void contactOfCustomerBlock_data();
    void contactOfCustomerBlock();
    void importDates_data();
    void importDates();
    void xeroFile();
    void quickBooksFile();
    void registerFile();
    void registerTaxOfPercentages_data();
    void registerTaxOfPercentages();
    void registerTaxesAsCalculate();
    void importsOfInvoicesReadBeforeThePayments_data();
    void importsOfInvoicesReadBeforeThePayments();
    void registerTaxesMetFarApart();
    void customerBlocksThatComeBack_data();
    void customerBlocksThatComeBack();
    void taxNamesOfThePeriod();
    void settingsRoundTrip();
    void damagedSettings();
    void failuresLeaveNoFile_data();
    void failuresLeaveNoFile();
};

// The literal headings are pinned here alone; the file tests compare with XeroHeadings() and
// QuickBooksHeadings() themselves and would not notice a change in them. Joining the names makes a
// moved, renamed, added or dropped column fail, with the asterisks and spaces counted as part of
// the name.
void TestAccountantExport::publishedHeadings()
{
    QCOMPARE(XeroHeadings().join(','),
             QString("*ContactName,EmailAddress,POAddressLine1,POAddressLine2,POAddressLine3,POAddressLine4,POCity,"
                     "PORegion,POPostalCode,POCountry,*InvoiceNumber,Reference,*InvoiceDate,*DueDate,Total,"
                     "InventoryItemCode,*Description,*Quantity,*UnitAmount,Discount,*AccountCode,*TaxType,TaxAmount,"
                     "TrackingName1,TrackingOption1,TrackingName2,TrackingOption2,Currency,BrandingTheme"));
    QCOMPARE(QuickBooksHeadings().join(','),
             QString("InvoiceNo,Customer,InvoiceDate,DueDate,Terms,Location,Memo,Item(Product/Service),"
                     "ItemDescription,ItemQuantity,ItemRate,ItemAmount,ItemTaxCode,ItemTaxAmount,Currency,"
                     "Service Date"));
}

void TestAccountantExport::formatsByName()
{
    // The first read asks for another format than this one, so a ReadExportFormat that returned
    // true without setting its result would be caught.
    ExportFormat format = ExportFormat::Register;
    QVERIFY(ReadExportFormat("xero", format));
    QCOMPARE(format, ExportFormat::Xero);
    QVERIFY(ReadExportFormat("QuickBooks", format));
    QCOMPARE(format, ExportFormat::QuickBooks);
    QVERIFY(ReadExportFormat("register", format));
    QCOMPARE(format, ExportFormat::Register);
    // An unknown or empty name returns false and leaves format as the last successful read set it,
    // which the comparison below checks.
    QVERIFY(!ReadExportFormat("sage", format));
    QVERIFY(!ReadExportFormat("", format));
    QCOMPARE(format, ExportFormat::Register);
    QCOMPARE(ExportFormatText(ExportFormat::Register), QString("Tallyvane register"));
    QCOMPARE(ExportFormatText(ExportFormat::Xero), QString("Xero"));
    QCOMPARE(ExportFormatText(ExportFormat::QuickBooks), QString("QuickBooks Online"));
}

// Each row gives a customer block and what is to be read from it: the first line is the name,
// known contact labels are taken out, and the remaining lines form the address.
void TestAccountantExport::contactOfCustomerBlock_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QStringList>("address");

    // Labels with nothing after them leave no trace: "Address:" must not add an empty address
    // line.
    QTest::addRow("a fresh invoice's block") << "Customer Name\r\nPhone:\r\nFax:\r\nEmail:\r\nAddress:"
                                             << "Customer Name"
                                             << "" << QStringList {};
    // The text after "Address:" becomes one address line without its label, and its comma does not
    // split it.
    QTest::addRow("filled labels") << "Acme\r\nPhone: 555-0101\r\nFax: 555-0102\r\nEmail: ap@acme.test\r\n"
                                      "Address: 12 Harbour Road, Springfield"
                                   << "Acme"
                                   << "ap@acme.test" << QStringList {"12 Harbour Road, Springfield"};
    QTest::addRow("address lines as typed, blank ones dropped")
        << "  Acme Ltd  \r\n12 Harbour Road\r\n\r\n  Springfield 12345 \r\nUSA"
        << "Acme Ltd"
        << "" << QStringList {"12 Harbour Road", "Springfield 12345", "USA"};
    QTest::addRow("labels in any case, other contact labels")
        << "Acme\nEMAIL:a@b.test\nTel: 1\nTelephone: 2\nMobile: 3\nCell: 4\nWebsite: acme.test\nE-mail: c@d.test"
        << "Acme"
        << "a@b.test" << QStringList {};
    // A colon alone does not make a line a contact label: "Attn: Accounts" stays whole, label
    // included. "VAT no.:" is dropped because nothing follows its colon.
    QTest::addRow("unknown labels and colons inside stay address")
        << "Acme\r\nAttn: Accounts\r\nUnit 4: 12 Dock Road\r\nOpen 9:00-17:00\r\nVAT no.:"
        << "Acme"
        << "" << QStringList {"Attn: Accounts", "Unit 4: 12 Dock Road", "Open 9:00-17:00"};
    QTest::addRow("only a name") << "Acme"
                                 << "Acme"
                                 << "" << QStringList {};
    // An empty block gives an empty contact, not an error.
    QTest::addRow("empty") << ""
                           << ""
                           << "" << QStringList {};
}

void TestAccountantExport::contactOfCustomerBlock()
{
    QFETCH(QString, block);
    QFETCH(QString, name);
    QFETCH(QString, email);
    QFETCH(QStringList, address);

    const ExportContact contact = ContactOf(block);
    QCOMPARE(contact.name, name);
    QCOMPARE(contact.email, email);
    QCOMPARE(contact.address, address);
}

// The test writes 5 March 2026, where day and month differ and both are below 13, so swapping them
// gives another valid date that only the comparison can tell apart. Both are padded to two digits
// and the year has four in each locale.
void TestAccountantExport::importDates_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");

    QTest::addRow("United States") << QLocale(QLocale::English, QLocale::UnitedStates) << "03/05/2026";
    QTest::addRow("United Kingdom") << QLocale(QLocale::English, QLocale::UnitedKingdom) << "05/03/2026";
    QTest::addRow("Australia") << QLocale(QLocale::English, QLocale::Australia) << "05/03/2026";
    QTest::addRow("Germany") << QLocale(QLocale::German, QLocale::Germany) << "05/03/2026";
    QTest::addRow("Sweden") << QLocale(QLocale::Swedish, QLocale::Sweden) << "2026-03-05";
}

void TestAccountantExport::importDates()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QCOMPARE(ImportDateText(QDate(2026, 3, 5), locale), text);
    // An invalid date gives an empty field instead of some default day.
    QCOMPARE(ImportDateText(QDate(), locale), QString());
}

void TestAccountantExport::xeroFile()
{
    QTemporaryDir dir;
    const Books books = WriteBooks(dir);
    const QString out = dir.filePath("xero.csv");
    // The mapping holds the account code, the codes by tax name, and the code for lines without
    // tax. Only "GST" is mapped, so invoice 1, whose two taxes go by the single name "GST + PST",
    // shows what happens to a name without a code.
    const ExportMapping mapping {"200", {{"GST", "OUTPUT"}}, "NONE"};
    const ExportSummary summary = WriteAccountantExport(ExportFormat::Xero, books.archive, books.payments, FirstQuarter,
                                                        mapping, out, AsOf, UnitedStates);

    ReadBack read;
    QVERIFY(ReadWithPython(out, read));
    QCOMPARE(read.heading, XeroHeadings());
    // Invoice 1's two lines with an amount and its shipping, 4's and 6's one line each; the void
    // invoice 2, 3 of last year and 5 without a readable date are left out.
    QCOMPARE(read.column("*InvoiceNumber"), QStringList({"1", "1", "1", "4", "6"}));
    // The line "Note only" has no amount and gives no row, while the shipping of $2.00 becomes a
    // row of its own after the item lines. Invoices without shipping get no such row. The comma
    // and the quotes check the CSV quoting.
    QCOMPARE(read.column("*Description"),
             QStringList({"Bolts, steel", "Nuts \"hex\"", "Shipping", "Croissants", "Advice"}));
    // A blank quantity counts as one: the nuts have no quantity and an amount of $4.00, so they
    // come out as 1 at 4.00. Quantities lose trailing zeros ("1.50" becomes 1.5), while unit
    // amounts have two decimals and no dollar sign ("100" becomes 100.00).
    QCOMPARE(read.column("*Quantity"), QStringList({"2", "1", "1", "12", "1.5"}));
    QCOMPARE(read.column("*UnitAmount"), QStringList({"1.50", "4.00", "2.00", "2.25", "100.00"}));
    QCOMPARE(read.column("*AccountCode"), QStringList({"200", "200", "200", "200", "200"}));
    // GST is mapped; GST + PST is not and stands as it is; lines without tax take the code for none.
    QCOMPARE(read.column("*TaxType"), QStringList({"GST + PST", "GST + PST", "NONE", "OUTPUT", "NONE"}));
    // Invoice 4 stores its date as "March 10, 2026"; it must be read as the same kind of date as
    // the others and written in the import form.
    QCOMPARE(read.column("*InvoiceDate"),
             QStringList({"03/05/2026", "03/05/2026", "03/05/2026", "03/10/2026", "01/15/2026"}));
    // Terms of 15 days for invoice 1, the default 30 for the others.
    QCOMPARE(read.column("*DueDate"),
             QStringList({"03/20/2026", "03/20/2026", "03/20/2026", "04/09/2026", "02/14/2026"}));
    // The contact is repeated on each row of the invoice, the shipping row included. Phone, Fax
    // and Email lines are gone from the address, so the street moves up to its first line.
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(read.at(row, "*ContactName"), QString("Acme Ltd"));
        QCOMPARE(read.at(row, "EmailAddress"), QString("ap@acme.test"));
        QCOMPARE(read.at(row, "POAddressLine1"), QString("12 Harbour Road"));
        QCOMPARE(read.at(row, "POAddressLine2"), QString("Springfield"));
        QCOMPARE(read.at(row, "POAddressLine3"), QString());
    }
    QCOMPARE(read.at(3, "*ContactName"), QString("Café Éclair"));
    // The block of invoice 4 has only a Mobile line after the name, which is a contact label and
    // must not turn up as an address.
    QCOMPARE(read.at(3, "POAddressLine1"), QString());

    // Invoices 1, 4 and 6 with 3 + 1 + 1 rows. Only invoice 5 is counted as having no readable
    // date; the void one and the one outside the period are left out without being counted there.
    QCOMPARE(summary.invoices, 3);
    QCOMPARE(summary.rows, 5);
    QCOMPARE(summary.noReadableDate, 1);
    QCOMPARE(summary.withoutLines, 0);
    // A name without a code is listed once, although two rows carry it.
    QCOMPARE(summary.unmappedTaxNames, QStringList({"GST + PST"}));
    // Shipping and invoice 6 have no tax, but the mapping has a code for that case, so nothing is
    // reported as missing.
    QVERIFY(!summary.noTaxCodeMissing);
}

void TestAccountantExport::quickBooksFile()
{
    QTemporaryDir dir;
    const Books books = WriteBooks(dir);
    const QString out = dir.filePath("quickbooks.csv");
    // Nothing remembered: the tax names stand as they are, and lines without tax get no code.
    const ExportSummary summary = WriteAccountantExport(ExportFormat::QuickBooks, books.archive, books.payments,
                                                        FirstQuarter, ExportMapping(), out, AsOf, UnitedStates);

    ReadBack read;
    QVERIFY(ReadWithPython(out, read));
    QCOMPARE(read.heading, QuickBooksHeadings());
    QCOMPARE(read.column("InvoiceNo"), QStringList({"1", "1", "1", "4", "6"}));
    QCOMPARE(read.column("Customer"), QStringList({"Acme Ltd", "Acme Ltd", "Acme Ltd", "Café Éclair", "Plain Co"}));
    QCOMPARE(read.column("ItemDescription"),
             QStringList({"Bolts, steel", "Nuts \"hex\"", "Shipping", "Croissants", "Advice"}));
    QCOMPARE(read.column("ItemQuantity"), QStringList({"2", "1", "1", "12", "1.5"}));
    QCOMPARE(read.column("ItemRate"), QStringList({"1.50", "4.00", "2.00", "2.25", "100.00"}));
    // Each amount is quantity times rate: 2 at 1.50 is 3.00, and 1.5 at 100.00 is 150.00.
    QCOMPARE(read.column("ItemAmount"), QStringList({"3.00", "4.00", "2.00", "27.00", "150.00"}));
    // Shipping stays without a tax code even though the other lines of invoice 1 are taxed.
    QCOMPARE(read.column("ItemTaxCode"), QStringList({"GST + PST", "GST + PST", "", "GST", ""}));
    QCOMPARE(read.column("InvoiceDate"),
             QStringList({"03/05/2026", "03/05/2026", "03/05/2026", "03/10/2026", "01/15/2026"}));
    QCOMPARE(read.column("DueDate"),
             QStringList({"03/20/2026", "03/20/2026", "03/20/2026", "04/09/2026", "02/14/2026"}));

    QCOMPARE(summary.invoices, 3);
    QCOMPARE(summary.rows, 5);
    QCOMPARE(summary.noReadableDate, 1);
    QCOMPARE(summary.unmappedTaxNames, QStringList({"GST", "GST + PST"}));
    // Set because lines without tax occur (shipping and invoice 6) and the empty mapping has no
    // code for them.
    QVERIFY(summary.noTaxCodeMissing);
}

void TestAccountantExport::registerFile()
{
    QTemporaryDir dir;
    const Books books = WriteBooks(dir);
    const QString out = dir.filePath("register.csv");
    const ExportSummary summary = WriteAccountantExport(ExportFormat::Register, books.archive, books.payments,
                                                        FirstQuarter, ExportMapping(), out, AsOf, UnitedStates);

    ReadBack read;
    QVERIFY(ReadWithPython(out, read));
    // The tax columns come from the ticked taxes of the invoices in the period. HST occurs only on
    // invoice 3, outside the quarter, and Luxury is never ticked, so neither gets a column.
    QCOMPARE(read.heading, RegisterHeadings({"GST", "PST"}));
    // One row per invoice in the archive's order, not by date: invoice 6 of January comes last.
    QCOMPARE(read.rows.size(), 4);
    // The stored tax of $0.84 is split into 5% and 7% of 7.00, that is 0.35 and 0.49. With 2.00
    // for shipping the total is 9.84, and the payment of 5.00 leaves 4.84. The due date lies
    // before AsOf, hence Overdue.
    QCOMPARE(read.rows.at(0),
             QStringList({"1", "2026-03-05", "2026-03-20", "Acme Ltd", "7.00", "0.35", "0.49", "2.00", "9.84", "5.00",
                          "4.84", "Overdue"}));
    // Unlike the two import files, the register keeps a void invoice with its amounts. Its status
    // is Void although its due date has passed. It has no PST, which is written as 0.00 and not
    // left blank.
    QCOMPARE(read.rows.at(1),
             QStringList({"2", "2026-02-01", "2026-03-03", "Bolt & Co", "10.00", "0.50", "0.00", "0.00", "10.50",
                          "0.00", "10.50", "Void"}));
    QCOMPARE(read.rows.at(2),
             QStringList({"4", "2026-03-10", "2026-04-09", "Café Éclair", "27.00", "1.35", "0.00", "0.00", "28.35",
                          "28.35", "0.00", "Paid"}));
    QCOMPARE(read.rows.at(3),
             QStringList({"6", "2026-01-15", "2026-02-14", "Plain Co", "150.00", "0.00", "0.00", "0.00", "150.00",
                          "0.00", "150.00", "Overdue"}));
    QCOMPARE(summary.invoices, 4);
    QCOMPARE(summary.rows, 4);
    QCOMPARE(summary.noReadableDate, 1);
    // The register writes no tax codes, so an empty mapping is nothing to report here.
    QVERIFY(summary.unmappedTaxNames.isEmpty());

    // A period without an invoice gives the heading alone.
    const ExportSummary none
        = WriteAccountantExport(ExportFormat::Register, books.archive, books.payments,
                                {QDate(2030, 1, 1), QDate(2030, 12, 31)}, ExportMapping(), out, AsOf, UnitedStates);
    // The period is empty but the export still succeeds and replaces the longer register written
    // above. The bytes are compared directly, so a leftover row or an extra line end would show.
    QCOMPARE(none.invoices, 0);
    QCOMPARE(test::ReadFileBytes(out), CsvLine(RegisterHeadings({})).toUtf8());
}

void TestAccountantExport::registerTaxOfPercentages_data()
{
    QTest::addColumn<QString>("subtotal");
    QTest::addColumn<QString>("percent");
    QTest::addColumn<QString>("tax");
    // Half a cent goes up, as Calculate rounds.
    QTest::addRow("half a cent") << "$10.10"
                                 << "5"
                                 << "0.51";
    QTest::addRow("half a cent of a fraction") << "$1.00"
                                               << "2.5"
                                               << "0.03";
    QTest::addRow("a cent's half") << "$0.10"
                                   << "5"
                                   << "0.01";
    // 5% of 0.09 is 0.0045, just under half a cent, so it goes down where the row above, with
    // 0.005, goes up.
    QTest::addRow("under half a cent") << "$0.09"
                                       << "5"
                                       << "0.00";
    QTest::addRow("three places") << "$100.00"
                                  << "9.975"
                                  << "9.98";
    QTest::addRow("rounded up") << "$19.99"
                                << "7.5"
                                << "1.50";
    QTest::addRow("whole percent") << "$1234.56"
                                   << "13"
                                   << "160.49";
    // 15% of 99999999.99 is 14999999.9985; rounding carries through the cents into the dollars and
    // makes a number one step longer at the front.
    QTest::addRow("carried into the dollars") << "$99999999.99"
                                              << "15"
                                              << "15000000.00";
    QTest::addRow("nothing") << "$0.00"
                             << "5"
                             << "0.00";
    // 5% of 123456789012.34 is 6172839450.617. The amount in cents times the percentage no longer
    // fits in 32 bits, so narrow arithmetic would fail here.
    QTest::addRow("hundreds of billions") << "$123456789012.34"
                                          << "5"
                                          << "6172839450.62";
    QTest::addRow("point without decimals") << "$20.00"
                                            << "15."
                                            << "3.00";
    QTest::addRow("point first") << "$20.00"
                                 << ".5"
                                 << "0.10";
    // Texts that are not as Calculate writes them, read as Calculate reads them.
    QTest::addRow("blank before the percent") << "$12.00"
                                              << " 5"
                                              << "0.60";
    QTest::addRow("exponent") << "$12.00"
                              << "1e1"
                              << "1.20";
    QTest::addRow("negative percent") << "$50.00"
                                      << "-3"
                                      << "-1.50";
    // A percentage with a sign after it is not a number to Calculate, so the tax is zero; "5" must
    // not be picked out of it.
    QTest::addRow("percent sign") << "$12.00"
                                  << "5%"
                                  << "0.00";
    QTest::addRow("subtotal without dollar") << "12"
                                             << "10"
                                             << "1.20";
    QTest::addRow("subtotal with one decimal") << "$12.5"
                                               << "10"
                                               << "1.25";
    // A subtotal with a thousands separator cannot be read either and gives no tax, rather than
    // the tax of $1 or of $1000.
    QTest::addRow("subtotal of thousands") << "$1,000.00"
                                           << "10"
                                           << "0.00";
    // The minus sign stands after the dollar sign: -40.00 at 7.5% gives -3.00.
    QTest::addRow("negative subtotal") << "$-40.00"
                                       << "7.5"
                                       << "-3.00";
    // More decimals than usual must not upset the sum: 1.000000001% of 10.00 is 0.1000000001,
    // which rounds to 0.10.
    QTest::addRow("ten digits of percent") << "$10.00"
                                           << "1.000000001"
                                           << "0.10";
}

// The register's tax column is each tax as Calculate works it out: its percentage of the
// subtotal, rounded to cents.
void TestAccountantExport::registerTaxOfPercentages()
{
    QFETCH(QString, subtotal);
    QFETCH(QString, percent);
    QFETCH(QString, tax);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString archive = dir.filePath("Projects.json");
    TJSONConfig store;
    store.setFilename(archive);
    // The stored tax total is left blank, so the register has to work out the expected figure from
    // the percentage and the subtotal.
    WriteInvoice(store, 1, "2026-02-01", "Acme", {{"VAT", percent}}, {{"Work", "1", subtotal, subtotal}},
                 {subtotal, "", "$0.00", subtotal});
    store.Flush();
    ReadBack read;
    QVERIFY(ReadRegister(dir, archive, read));
    QCOMPARE(read.rows.size(), 1);
    QCOMPARE(read.at(0, "VAT"), tax);
}

// Over many subtotals and percentages, plain and not, the register's taxes are Calculate's.
void TestAccountantExport::registerTaxesAsCalculate()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString archive = dir.filePath("Projects.json");
    // The fixed seed gives the same sequence on each run, so a failing pair can be met again.
    std::mt19937 random(20260316);
    // The last entry is empty and cannot be read as a number, so its invoices are expected to have
    // a tax of zero.
    const QStringList percents {"5", "7", "7.5", "9.975", "13", "0.001", "12.3456789", "100", "250", "8.25", ""};
    // The texts given to the invoice, kept for the failure message, and the tax expected from them
    // in whole cents.
    struct Expected
    {
        QString subtotal, percent;
        qint64 cents = 0;
    };
    QList<Expected> expected;
    TJSONConfig store;
    store.setFilename(archive);
    for (int number = 1; number <= 3000; ++number) {
        // Subtotals from cents to hundreds of billions, so that some products pass 10^15.
        const qint64 scale = static_cast<qint64>(std::pow(10.0, static_cast<double>(number % 14)));
        const qint64 cents = static_cast<qint64>(random() % 1000000007u) % scale;
        const QString subtotal = CentsText(cents);
        QString percent = percents.at(number % percents.size());
        if (number % 3 == 0) // and percentages of any few digits
            percent = QString::number(random() % 100000) + "." + QString::number(random() % 1000);
        // The invoice has no item lines and a blank tax total, so the register can take its
        // figures only from the stored subtotal and the percentage.
        WriteInvoice(store, number, "2026-02-01", "Acme", {{"VAT", percent}}, {}, {subtotal, "", "$0.00", subtotal});
        double subtotalValue = 0, percentValue = 0;
        // Each subtotal must be readable; otherwise an expected zero could hide a fault in making
        // the text.
        QVERIFY(ReadNumber(StripDollar(subtotal), subtotalValue));
        const bool readable = ReadNumber(percent, percentValue);
        // The expected tax is worked out in double with RoundMoney. Dividing first and then
        // multiplying can give a slightly different double from the other order, and near half a
        // cent that can change the result, so the order of the operations should stay.
        const double tax = RoundMoney(percentValue / 100 * subtotalValue);
        // Unreadable percentages and results that are not finite count as zero. llround is needed
        // because a rounded amount times 100 may fall just short of the whole number: 0.29 * 100
        // is 28.999999999999996 in double, and a plain cast would give 28.
        expected.append({subtotal, percent, readable && std::isfinite(tax) ? std::llround(tax * 100) : 0});
    }
    store.Flush();
    ReadBack read;
    QVERIFY(ReadRegister(dir, archive, read));
    QCOMPARE(read.rows.size(), expected.size());
    // Rows and expectations can be paired by index because the register keeps the archive's order
    // and each invoice gives one row.
    for (int row = 0; row < expected.size(); ++row) {
        const Expected &e = expected.at(row);
        QVERIFY2(read.at(row, "VAT") == DecimalText(e.cents),
                 qPrintable(QString("%1 of %2: %3").arg(e.percent, e.subtotal, read.at(row, "VAT"))));
    }
}

void TestAccountantExport::importsOfInvoicesReadBeforeThePayments_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("numberColumn");
    QTest::addColumn<QString>("dueColumn");
    QTest::addRow("Xero") << int(ExportFormat::Xero) << "*InvoiceNumber"
                          << "*DueDate";
    QTest::addRow("QuickBooks") << int(ExportFormat::QuickBooks) << "InvoiceNo"
                                << "DueDate";
}

// Payments.json is read beside the archive: the invoices read before it wait for it, the later
// ones do not. Either way they come out in the archive's order, the void ones left out, each
// due after its own terms. (On this archive and book about the first tenth waits.)
void TestAccountantExport::importsOfInvoicesReadBeforeThePayments()
{
    QFETCH(int, format);
    QFETCH(QString, numberColumn);
    QFETCH(QString, dueColumn);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString archive = dir.filePath("Projects.json");
    const QString payments = dir.filePath("Payments.json");
    // Far more invoices than records in the book, so both kinds occur: invoices read before the
    // book is complete and invoices read after it.
    constexpr int Invoices = 2000;
    constexpr int Recorded = 400;
    TJSONConfig store;
    store.setFilename(archive);
    for (int number = 1; number <= Invoices; ++number)
        WriteInvoice(store, number, "2026-02-01", "Acme", {}, {{"Work", "1", "$1.00", "$1.00"}},
                     {"$1.00", "$0.00", "$0.00", "$1.00"});
    store.Flush();
    // The first invoices' records: every seventh void, terms of 10 days on even numbers, the
    // default 30 on the others and on the invoices without a record.
    QByteArray book = "{\r\n  \"defaults\" : { \"terms\" : 30 }";
    for (int number = 1; number <= Recorded; ++number) {
        book += ",\r\n  \"" + QByteArray::number(number) + "\" : { ";
        // Odd numbers get no terms of their own and fall back to the 30 days under "defaults".
        if (number % 2 == 0)
            book += "\"terms\" : 10, ";
        book += number % 7 == 0 ? "\"void\" : true, " : "\"void\" : false, ";
        // Each recorded invoice is part-paid, which must not change an import file: its rows
        // depend on the terms and the void mark alone.
        book += "\"payments\" : [ { \"date\" : \"2026-02-02\", \"amount\" : \"$0.50\", \"method\" : \"Cash\" } ] }";
    }
    book += "\r\n}\r\n";
    QVERIFY(test::WriteFileBytes(payments, book));
    const QString out = dir.filePath("import.csv");
    const ExportSummary summary = WriteAccountantExport(ExportFormat(format), archive, payments, FirstQuarter,
                                                        {"200", {}, "NONE"}, out, AsOf, UnitedStates);

    QStringList numbers, dues;
    for (int number = 1; number <= Invoices; ++number) {
        const bool recorded = number <= Recorded;
        // Of the 400 records 57 are void (7 to 399), so 1943 of the 2000 invoices are expected.
        if (recorded && number % 7 == 0)
            continue;
        numbers << QString::number(number);
        // Ten days after 1 February is 11 February, and 30 days after it is 3 March. Even numbers
        // above 400 have no record and so take the 30 days too.
        dues << (recorded && number % 2 == 0 ? "02/11/2026" : "03/03/2026");
    }
    ReadBack read;
    QVERIFY(ReadWithPython(out, read));
    QCOMPARE(read.column(numberColumn), numbers);
    QCOMPARE(read.column(dueColumn), dues);
    QCOMPARE(summary.invoices, numbers.size());
    // With one item line and no shipping an invoice gives exactly one row, so both counts agree.
    QCOMPARE(summary.rows, numbers.size());
}

// An archive far larger than one of the pieces it is read in, whose tax names are first met far
// apart, out of their sorted order: every row keeps its own number, customer and taxes, each
// in its name's column.
void TestAccountantExport::registerTaxesMetFarApart()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString archive = dir.filePath("Projects.json");
    constexpr int Invoices = 3000;
    TJSONConfig store;
    store.setFilename(archive);
    for (int number = 1; number <= Invoices; ++number) {
        // PST alone first, then GST alone, then GST and HST.
        const QList<Tax> taxes = number <= 1000 ? QList<Tax> {{"PST", "7"}}
            : number <= 2000                    ? QList<Tax> {{"GST", "5"}}
                                                : QList<Tax> {{"GST", "5"}, {"HST", "13"}};
        // The stored tax total is $0.00 on purpose and the subtotal is 100.00, so each tax column
        // must show the percentage itself, such as 7.00 for PST.
        WriteInvoice(store, number, "2026-02-01", "Customer " + QString::number(number), taxes,
                     {{"Work", "1", "$100.00", "$100.00"}}, {"$100.00", "$0.00", "$0.00", "$100.00"});
    }
    store.Flush();
    ReadBack read;
    ExportSummary summary;
    QVERIFY(ReadRegister(dir, archive, read, &summary));
    QCOMPARE(summary.invoices, Invoices);
    // Position 4 is the first column after the number, the two dates and the customer. The names
    // are sorted although they were met as PST, GST, HST, so values collected early have to end up
    // in a column that moved.
    QCOMPARE(read.heading.mid(4, 5), QStringList({"Subtotal", "GST", "HST", "PST", "Shipping"}));
    QCOMPARE(read.rows.size(), Invoices);
    for (int row = 0; row < Invoices; ++row) {
        const int number = row + 1;
        QCOMPARE(read.at(row, "Number"), QString::number(number));
        QCOMPARE(read.at(row, "Customer"), "Customer " + QString::number(number));
        // A tax that an invoice does not have is 0.00 in its column, also when the name was first
        // met a thousand invoices later.
        QCOMPARE(read.at(row, "PST"), number <= 1000 ? "7.00" : "0.00");
        QCOMPARE(read.at(row, "GST"), number > 1000 ? "5.00" : "0.00");
        QCOMPARE(read.at(row, "HST"), number > 2000 ? "13.00" : "0.00");
    }
}

void TestAccountantExport::customerBlocksThatComeBack_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("nameColumn");
    QTest::addRow("Xero") << int(ExportFormat::Xero) << "*ContactName";
    QTest::addRow("QuickBooks") << int(ExportFormat::QuickBooks) << "Customer";
    QTest::addRow("register") << int(ExportFormat::Register) << "Customer";
}

// Each invoice's row carries its own customer, however the blocks alternate and repeat.
void TestAccountantExport::customerBlocksThatComeBack()
{
    QFETCH(int, format);
    QFETCH(QString, nameColumn);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString archive = dir.filePath("Projects.json");
    // Five address lines for four address columns, and a name with a comma and quotes that the CSV
    // must carry unbroken.
    const QString smith = "Smith, \"Jo\" & Sons\r\nEmail: jo@smith.test\r\nL1\r\nL2\r\nL3\r\nL4\r\nL5";
    // The same block returns after others, and "Plain Co" comes with and without a mail address,
    // so a contact must be chosen by the whole block and not by its name. The last entries vary
    // the blanks around the name and the line ends: "\r" alone and "\n" alone.
    const QStringList blocks {smith,
                              "Plain Co",
                              smith,
                              "Plain Co\r\nEmail: p@plain.test",
                              smith,
                              " \tSpaced Co \r\nL1",
                              "Lone Co\rEmail: l@lone.test\rL1",
                              "Lf Co\nL1"};
    TJSONConfig store;
    store.setFilename(archive);
    // The date is put together with a single digit, which works for up to nine blocks; a tenth
    // would give "2026-02-010".
    for (int i = 0; i < blocks.size(); ++i)
        WriteInvoice(store, i + 1, "2026-02-0" + QString::number(i + 1), blocks.at(i), {},
                     {{"Work", "1", "$1.00", "$1.00"}}, {"$1.00", "$0.00", "$0.00", "$1.00"});
    store.Flush();
    const QString out = dir.filePath("out.csv");
    WriteAccountantExport(ExportFormat(format), archive, dir.filePath("Payments.json"), FirstQuarter,
                          {"200", {}, "NONE"}, out, AsOf, UnitedStates);

    ReadBack read;
    QVERIFY(ReadWithPython(out, read));
    const QString smithName = "Smith, \"Jo\" & Sons";
    QCOMPARE(read.column(nameColumn),
             QStringList({smithName, "Plain Co", smithName, "Plain Co", smithName, "Spaced Co", "Lone Co", "Lf Co"}));
    // Of the three formats only Xero's heading has mail and address columns.
    if (ExportFormat(format) == ExportFormat::Xero) {
        QCOMPARE(read.column("EmailAddress"),
                 QStringList(
                     {"jo@smith.test", "", "jo@smith.test", "p@plain.test", "jo@smith.test", "", "l@lone.test", ""}));
        QCOMPARE(read.column("POAddressLine1"), QStringList({"L1", "", "L1", "", "L1", "L1", "L1", "L1"}));
        // The fourth column takes the rest: the fourth and fifth lines are joined as "L4, L5" so
        // that no part of the address is lost.
        QCOMPARE(read.column("POAddressLine4"), QStringList({"L4, L5", "", "L4, L5", "", "L4, L5", "", "", ""}));
    }
}

void TestAccountantExport::taxNamesOfThePeriod()
{
    QTemporaryDir dir;
    const Books books = WriteBooks(dir);
    // Void invoice 2 still names GST; 3 (HST) is out of the quarter; 6 names none.
    QCOMPARE(ExportTaxNames(books.archive, FirstQuarter, UnitedStates), QStringList({"GST", "GST + PST"}));
    // The year around the given day reaches to its last day, so invoice 3 of 31 December is in it.
    QCOMPARE(ExportTaxNames(books.archive, YearOf(QDate(2025, 6, 1)), UnitedStates), QStringList({"HST"}));
    // An archive that does not exist has no tax names; it is not treated as an error.
    QCOMPARE(ExportTaxNames(dir.filePath("none.json"), FirstQuarter, UnitedStates), QStringList());
}

void TestAccountantExport::settingsRoundTrip()
{
    QTemporaryDir dir;
    // The folder is passed with its final slash, and the file name is simply expected after it.
    const QString file = ExportSettingsFile(dir.path() + "/");
    QCOMPARE(file, dir.path() + "/Export.json");
    // Before anything is saved the file does not exist, which reads as settings without a mapping
    // and does not throw.
    QVERIFY(!LoadExportSettings(file).has(ExportFormat::Xero));

    // Tax names are any text: a "/" is no step of a path, quotes are kept.
    const ExportMapping xero {"200", {{"GST", "OUTPUT"}, {"GST/HST", "OUTPUT2"}, {"\"Eco\" levy", "ECO"}}, "NONE"};
    // The code for lines without tax is a null string here, and the comparison after loading must
    // still hold.
    const ExportMapping quickBooks {"Sales", {{"GST + PST", "GST/PST BC"}}, QString()};
    SaveExportMapping(file, ExportFormat::Xero, xero);
    SaveExportMapping(file, ExportFormat::QuickBooks, quickBooks);
    ExportSettings settings = LoadExportSettings(file);
    QVERIFY(settings.has(ExportFormat::Xero));
    QVERIFY(settings.has(ExportFormat::QuickBooks));
    QVERIFY(!settings.has(ExportFormat::Register));
    QVERIFY(settings.mappings.at(ExportFormat::Xero) == xero);
    QVERIFY(settings.mappings.at(ExportFormat::QuickBooks) == quickBooks);

    // Saving one format again replaces its mapping whole and leaves the other as it was.
    const ExportMapping fewer {"201", {{"GST", "OUTPUT"}}, "NONE"};
    // Replacing means that codes missing from the new mapping go away: "GST/HST" and the levy must
    // not survive from the first save.
    SaveExportMapping(file, ExportFormat::Xero, fewer);
    settings = LoadExportSettings(file);
    QVERIFY(settings.mappings.at(ExportFormat::Xero) == fewer);
    QVERIFY(settings.mappings.at(ExportFormat::QuickBooks) == quickBooks);

    // The file is the store's own dialect, laid out for reading, one object of codes by name.
    const QByteArray text = test::ReadFileBytes(file);
    QVERIFY(text.contains("\"xero\" : {"));
    // At this point only the QuickBooks mapping holds "GST + PST", so this finds its object; the
    // text also pins the line ends and the indent of six spaces.
    QVERIFY(text.contains("\"tax_codes\" : {\r\n      \"GST + PST\" : "));

    // Members of an unexpected kind are passed over, the rest is read.
    QVERIFY(test::WriteFileBytes(file,
                                 "{ \"xero\" : { \"account\" : 200, \"no_tax\" : \"NONE\","
                                 " \"tax_codes\" : { \"GST\" : \"OUTPUT\", \"PST\" : [] } }, \"other\" : 1 }"));
    // The account is a number and not a text, so it reads as empty. PST has a list instead of a
    // code and is dropped, while GST beside it is kept, and the unknown member "other" does no
    // harm.
    settings = LoadExportSettings(file);
    QVERIFY(settings.mappings.at(ExportFormat::Xero) == (ExportMapping {QString(), {{"GST", "OUTPUT"}}, "NONE"}));
}

void TestAccountantExport::damagedSettings()
{
    QTemporaryDir dir;
    const QString file = ExportSettingsFile(dir.path() + "/");
    const QByteArray damaged = "{ \"xero\" : { \"account\" : ";
    QVERIFY(test::WriteFileBytes(file, damaged));
    try {
        // The file breaks off in the middle of a value. It must raise a StoreError that names the
        // file, unlike a missing file, which reads as empty; QFAIL below is reached only when
        // nothing is thrown.
        LoadExportSettings(file);
        QFAIL("a damaged Export.json was read");
    } catch (const StoreError &error) {
        QVERIFY2(error.message().contains(file), qPrintable(error.message()));
    }
    // Saving over it is refused: what little was read would replace the user's file.
    try {
        SaveExportMapping(file, ExportFormat::Xero, ExportMapping {"200", {}, QString()});
        QFAIL("a damaged Export.json was replaced");
    } catch (const StoreError &error) {
        QVERIFY2(error.message().contains(file), qPrintable(error.message()));
    }
    // Neither the failed read nor the refused save may touch a byte of the file.
    QCOMPARE(test::ReadFileBytes(file), damaged);
}

void TestAccountantExport::failuresLeaveNoFile_data()
{
    QTest::addColumn<int>("format");
    QTest::addRow("Xero") << int(ExportFormat::Xero);
    QTest::addRow("QuickBooks") << int(ExportFormat::QuickBooks);
    QTest::addRow("register") << int(ExportFormat::Register);
}

void TestAccountantExport::failuresLeaveNoFile()
{
    QFETCH(int, format);
    QTemporaryDir dir;
    const Books books = WriteBooks(dir);
    // Gives the message of the StoreError, or an empty string when the export succeeds. An empty
    // string contains no path, so the checks below fail on an unexpected success as well as on a
    // message that does not name the file.
    const auto failure = [&](const QString &archive, const QString &payments, const QString &out) {
        try {
            WriteAccountantExport(ExportFormat(format), archive, payments, FirstQuarter, ExportMapping(), out, AsOf,
                                  UnitedStates);
        } catch (const StoreError &error) {
            return error.message();
        }
        return QString();
    };
    // Taken before the first failure. Hidden files are listed too, so a temporary file with a
    // leading dot would be noticed.
    const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);

    // A folder that does not exist, and a folder in the file's place.
    const QString nowhere = dir.filePath("missing/xero.csv");
    QVERIFY(failure(books.archive, books.payments, nowhere).contains(nowhere));
    QVERIFY(!QFile::exists(nowhere));
    // A folder of this name cannot be replaced by a file. It needs no removal from the list at the
    // end, which holds files only.
    QVERIFY(QDir(dir.path()).mkdir("taken.csv"));
    const QString taken = dir.filePath("taken.csv");
    QVERIFY(failure(books.archive, books.payments, taken).contains(taken));

    // A damaged archive or Payments.json is named, and a former export stays whole.
    const QString out = dir.filePath("xero.csv");
    // The former export is there before the failing runs, so they show that the target is not
    // emptied or replaced until the export has succeeded.
    QVERIFY(test::WriteFileBytes(out, "former export\r\n"));
    const QString damaged = dir.filePath("Damaged.json");
    // The text ends inside the totals of invoice 1, so the fault shows only after part of the
    // archive has been read. The same file serves as the damaged Payments.json below.
    QVERIFY(test::WriteFileBytes(damaged, "{ \"1\" : { \"date\" : \"2026-03-05\", \"totals\" : [ "));
    QVERIFY(failure(damaged, books.payments, out).contains(damaged));
    QVERIFY(failure(books.archive, damaged, out).contains(damaged));
    QCOMPARE(test::ReadFileBytes(out), QByteArray("former export\r\n"));

    // No temporary file is left behind.
    QStringList after = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    // These two files were made by the test itself after the first listing; whatever else is new
    // was left by an export.
    after.removeOne("xero.csv");
    after.removeOne("Damaged.json");
    QCOMPARE(after, before);
}

// A core application is enough, as nothing here opens a window, so the tests need no display.
QTEST_GUILESS_MAIN(TestAccountantExport)
#include "tst_accountant_export.moc"
