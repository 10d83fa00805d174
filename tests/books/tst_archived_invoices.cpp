/*
 * Writes small invoice archives into temporary directories and compares what reading them passes
 * on with expected values written out in the tests. ReadArchivedInvoices takes a file in one go,
 * while CutArchivedInvoices cuts it into runs that an ArchivedRunReader then reads one after
 * another; both hand invoices to a callback. The free helpers turn an invoice into plain text, so
 * that whole invoices and both ways of reading can be compared with QCOMPARE. A mask of parts
 * chooses what is decoded, and optional filters on date and number choose which invoices reach the
 * callback. The last two tests fill runs by hand, without an archive on disk.
 */
#include "books/archived_invoices.h"
#include "books/reuse_index.h"
#include "invoice/invoice_design.h"
#include "storage/archive_list.h"
#include "storage/json_config.h"
#include "storage/shared_texts.h"
#include "storage/store_error.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tally;

// QTest runs the private slots as tests, except those ending in _data, which supply the rows for
// the test of the same name. A test with such rows runs once for each of them and picks up its
// values with QFETCH under the column names.
class TestArchivedInvoices : public QObject
{
    Q_OBJECT

private slots:
    void readsWhatLoadingWouldShow();
    void readsListsInEveryForm();
    void decodesOnlyThePartsAskedFor();
    void passesOnOnlyTheDatesWanted();
    void passesOnOnlyTheNumbersWanted();
    void customerLineAlone_data();
    void customerLineAlone();
    void missingAndDamagedArchives();
    void runsReadAsTheArchive_data();
    void runsReadAsTheArchive();
    void runsOfADamagedArchive();
    void runReusedAfterAFailedTake();
    void columnsAtOneOffsetInTwoRuns();
};

namespace {

// True only if the file opens and the whole text is accepted. The QFile closes as it goes out of
// scope, so the bytes are out before a test reads the file by name.
bool WriteText(const QString &file, const QByteArray &text)
{
    QFile out(file);
    return out.open(QIODevice::WriteOnly) && out.write(text) == text.size();
}

// One text per item, its four cells joined by bars with empty cells kept: a row holding only a
// description reads "Café|||", so a value that slips into a neighbouring column shows up in a
// comparison.
QStringList ItemRows(const ArchivedInvoice &invoice)
{
    QStringList rows;
    for (const ArchivedItem &item : invoice.items)
        rows << QStringList {item.description, item.quantity, item.amount, item.total}.join('|');
    return rows;
}

// Name and percentage with a blank between, such as "GST 5". Only the taxes the reader passed on
// are here, so an unticked one is missing rather than marked.
QStringList Taxes(const ArchivedInvoice &invoice)
{
    QStringList taxes;
    for (const ArchivedTax &tax : invoice.taxes)
        taxes << tax.name + ' ' + tax.percent;
    return taxes;
}

// Copies each invoice so that it outlives the callback. The tests that look at itemCells don't go
// through here; they turn the cells into text inside the callback.
std::vector<ArchivedInvoice> ReadAll(const QString &file, unsigned parts)
{
    std::vector<ArchivedInvoice> invoices;
    ReadArchivedInvoices(file, parts, [&](const ArchivedInvoice &invoice) { invoices.push_back(invoice); });
    return invoices;
}

// Everything a reader may ask of an invoice, as one text.
QString Described(const ArchivedInvoice &invoice)
{
    // The cells go last, as field 8 counting from 0, and the run tests below pick them out with
    // section('#', 8). A field added before them shifts that index.
    QStringList cells;
    for (const ArchivedItemCells &item : invoice.itemCells)
        cells << FromUtf8(item.description) + '|' + FromUtf8(item.quantity) + '|' + FromUtf8(item.amount) + '|'
                + FromUtf8(item.total);
    return QStringList {QString::number(invoice.number),
                        invoice.date,
                        invoice.customerInfo,
                        invoice.shippingInfo,
                        invoice.shipping,
                        invoice.totals.join('/'),
                        Taxes(invoice).join('/'),
                        ItemRows(invoice).join('/'),
                        cells.join('/')}
        .join('#');
}

// The archive cut in runs of runSize bytes, each run read by one reader in turn.
QStringList ReadInRuns(const QString &file, unsigned parts, std::size_t runSize, int *runs = nullptr)
{
    // Filled by the reader's callback while the cutting is still going on, so its order is the
    // order of the runs and of the invoices within them. A missing archive leaves it empty.
    QStringList described;
    // One reader serves all the runs, so anything it kept from one run would show in the text of
    // the next.
    ArchivedRunReader reader(file, parts, [&](const ArchivedInvoice &invoice) { described << Described(invoice); });
    CutArchivedInvoices(file, runSize, [&](ArchivedRun &run) {
        // The counter is optional; callers that only want the invoices leave it null.
        if (runs)
            ++*runs;
        reader.read(run);
    });
    return described;
}

const QByteArray HandWritten = "// by hand\n{\n"
                               "  'settings' : { 'date' : 'not an invoice' },\n"
                               "  '1' : { 'date' : 'May 1, 2026', 'items' : { 'item_column' : ['Items', 'Bolts', null, "
                               "\"Caf\\u00e9\"], /* c */\n"
                               "    \"quantity_column\" : \"Qty\\r\\n2\\n3\", \"amount_column\" : ['A', '$1'] },\n"
                               "    \"taxes\" : { \"name\" : [\"Tax\", \"GST\"], \"percent\" : \"%\\n5\","
                               " \"check\" : [\"\", 1] },\n"
                               "    \"customer_info\" : \"Acme\\r\\nEmail: a@acme.test\", \"shipping\" : \"$2\","
                               " \"totals\" : [ \"$1\", \"$0.05\", \"$2\", \"$3.05\" ] } ,\n"
                               "  \"\\u0032\" : { \"date\" : \"2026-01-02\" }, \"9\" : 5, \"4\" : [],\n"
                               "  \"3\" : { \"item\\u0073\" : { \"item_column\" : [\"Items\", \"A\"] }, "
                               "\"tot\\u0061ls\" : \"$1\\n$2\" } // last\n"
                               "}\n";

} // namespace

// Stores an archive through TJSONConfig and checks the parts of it field by field, including the
// defaults that stand in for members an invoice lacks.
void TestArchivedInvoices::readsWhatLoadingWouldShow()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("Projects.json");
    {
        // The store lives in its own block and is flushed before it ends, so the archive is
        // complete on disk when it is read below.
        TJSONConfig store;
        store.setFilename(file);
        store.WriteText("7/date", "May 1, 2026");
        store.WriteText("7/customer_info", "Acme\r\nEmail: a@acme.test");
        // The first entry of a column is its heading and gives no item. The empty entry in the
        // middle stays as a blank row, so four entries make three items and "Nuts" is items[2],
        // not items[1].
        store.WriteTextList("7/items/item_column", {"Items", "Bolts", "", "Nuts"});
        store.WriteTextList("7/items/quantity_column", {"Qty", "2", "", "1"});
        store.WriteTextList("7/items/amount_column", {"Amount", "$1.50", "", "$4.00"});
        store.WriteTextList("7/items/total_column", {"Total", "$3.00", "", "$4.00"});
        // GST counts; PST is not ticked; the third is ticked without a percentage, the fourth
        // ticked without a name: neither counts, as Calculate counts them.
        store.WriteTextList("7/taxes/name", {"Tax", "GST", "PST", "HST", ""});
        store.WriteTextList("7/taxes/percent", {"%", "5", "7", "", "3"});
        store.WriteTextList("7/taxes/check", {"", "1", "0", "1", "1"});
        store.WriteText("7/shipping", "$2.00");
        store.WriteTextList("7/totals", {"$7.00", "$0.35", "$2.00", "$9.35"});
        store.WriteText("notes/date", "no invoice");
        store.WriteText("3/date", "2026-01-02"); // nothing else: the defaults of a load
        store.Flush();
    }
    const std::vector<ArchivedInvoice> invoices
        = ReadAll(file, ArchivedBlocks | ArchivedTaxes | ArchivedItems | ArchivedShipping);
    // Two, not three: "notes" has a date too, but its name is no number. The invoices come in the
    // order they were written, 7 before 3, not sorted.
    QCOMPARE(invoices.size(), std::size_t(2));

    const ArchivedInvoice &seven = invoices[0];
    QCOMPARE(seven.number, 7);
    QCOMPARE(seven.date, QString("May 1, 2026"));
    QCOMPARE(seven.customerInfo, QString("Acme\r\nEmail: a@acme.test"));
    QCOMPARE(seven.shippingInfo, DefaultShippingInfo);
    QCOMPARE(seven.shipping, QString("$2.00"));
    QCOMPARE(seven.totals, QStringList({"$7.00", "$0.35", "$2.00", "$9.35"}));
    // Only GST has a tick, a name and a percentage together; the other three rows each lack one of
    // them.
    QCOMPARE(seven.taxes.size(), std::size_t(1));
    QCOMPARE(seven.taxes[0].name, QString("GST"));
    QCOMPARE(seven.taxes[0].percent, QString("5"));
    QCOMPARE(seven.items.size(), std::size_t(3));
    QCOMPARE(seven.items[0].description, QString("Bolts"));
    QCOMPARE(seven.items[0].quantity, QString("2"));
    QCOMPARE(seven.items[2].amount, QString("$4.00"));
    QVERIFY(seven.items[1].description.isEmpty());

    const ArchivedInvoice &three = invoices[1];
    QCOMPARE(three.number, 3);
    QCOMPARE(three.customerInfo, DefaultCustomerInfo);
    QVERIFY(three.taxes.empty());
    QVERIFY(three.items.empty());
    // An invoice stored without totals gives an empty text for a row, so callers need no check of
    // the list's size first.
    QCOMPARE(three.total(TotalRow), QString());
}

// Columns and totals written by hand as lists with other kinds in them, as one text, as objects
// or as null, under escaped names, read as loading the invoice fills its grids.
void TestArchivedInvoices::readsListsInEveryForm()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("Projects.json");
    // Heading plus two names more than the tax grid has rows, so the reader has to stop at the
    // grid's end by itself.
    QByteArray longNames = "[\"Tax\"";
    for (int n = 1; n <= MaxTaxes + 2; ++n)
        longNames += ", \"T" + QByteArray::number(n) + '"';
    // The same overrun for the item grid: the quantities run from 1 to MaxItems + 2 below the
    // heading.
    QByteArray longQuantities = "[\"Qty\"";
    for (int n = 1; n <= MaxItems + 2; ++n)
        longQuantities += ", " + QByteArray::number(n);
    // The three invoices give the same members in different shapes. A text is split at its line
    // ends, an object gives "name=value" entries, and null, a list or an object inside a list
    // gives no entry at all, not an empty one.
    QVERIFY(WriteText(file,
                      "// by hand\n{\n"
                      "  '1' : { 'items' : { 'item_column' : ['Items', 'Bolts', null, 7, true, {'x' : 1}, "
                      "\"Caf\\u00e9\"],\n"
                      "    \"quantity_column\" : \"Qty\\r\\n2\\n3\", \"amount_column\" : null, /* c */\n"
                      "    \"total_column\" : { \"h\" : \"Total\", \"a\" : \"$1.00\" }, \"other\" : [\"x\"] },\n"
                      "    \"taxes\" : { \"name\" : [\"Tax\", \"GST\", \"PST\"], \"percent\" : \"%\\n5\\n7\","
                      " \"check\" : [\"\", 1, \"1\"] },\n"
                      "    \"totals\" : { \"sub\" : \"$1\", \"tax\" : null, \"ship\" : 2, \"total\" : \"$3\" } },\n"
                      "  \"2\" : { \"items\" : [\"not\", \"an object\"], \"taxes\" : \"none\", "
                      "\"totals\" : \"$1\\n$2\\n$3\\n$4\\n$5\" },\n"
                      "  \"3\" : { \"item\\u0073\" : { \"item_column\" : [\"Items\", \"A\"], \"quantity_column\" : "
                          + longQuantities
                          + "] }, "
                            "\"tot\\u0061ls\" : [null, \"$1\", [], \"$2\", \"$3\", \"$4\", \"$5\"],\n"
                            "    \"taxes\" : { \"name\" : "
                          + longNames + "]"
                          + ", \"percent\" : { \"h\" : \"%\", \"a\" : \"1\" }, \"check\" : [\"\", \"1\", \"1\"] } }\n"
                            "}"));
    const std::vector<ArchivedInvoice> invoices = ReadAll(file, ArchivedTaxes | ArchivedItems);
    QCOMPARE(invoices.size(), std::size_t(3));

    // Entries that are no text are passed over; the grids are filled from the top.
    QCOMPARE(ItemRows(invoices[0]), (QStringList {"Bolts|2||a=$1.00", "7|3||", "true|||", "Café|||"}));
    // The tick of GST is the number 1 and that of PST the text "1"; both count. The percentages
    // come from the single text "%\n5\n7", whose first line is the heading.
    QCOMPARE(Taxes(invoices[0]), (QStringList {"GST 5", "PST 7"}));
    // Totals have no heading row, so the first entry is kept. The null "tax" drops out and "ship"
    // moves up to second place.
    QCOMPARE(invoices[0].totals, (QStringList {"sub=$1", "ship=2", "total=$3"}));

    // Items given as a list and taxes given as a text have no columns to read, so they leave both
    // empty instead of failing the invoice.
    QVERIFY(invoices[1].items.empty());
    QVERIFY(invoices[1].taxes.empty());
    // Five lines are stored and four are kept. In the third invoice null and [] are passed over
    // first, and the limit then applies to the texts that remain.
    QCOMPARE(invoices[1].totals, (QStringList {"$1", "$2", "$3", "$4"}));

    // Only the rows the grids have.
    QCOMPARE(invoices[2].items.size(), std::size_t(MaxItems));
    QCOMPARE(ItemRows(invoices[2]).first(), QStringLiteral("A|1||"));
    // Only the quantity column is this long, so the last row has an empty description; its
    // quantity is MaxItems itself, because counting starts at 1 just below the heading.
    QCOMPARE(ItemRows(invoices[2]).last(), QStringLiteral("|%1||").arg(MaxItems));
    QCOMPARE(invoices[2].totals, (QStringList {"$1", "$2", "$3", "$4"}));
    // The percentage "h=%" stands in the heading row.
    QCOMPARE(Taxes(invoices[2]), QStringList {"T1 a=1"});

    // Asked for as cells, the items are the same rows, seen while each invoice is taken.
    std::vector<QStringList> cellRows;
    ReadArchivedInvoices(file, ArchivedItemsAsCells, [&](const ArchivedInvoice &invoice) {
        // The items come in one form or the other: asked for as cells only, the decoded list stays
        // empty.
        QVERIFY(invoice.items.empty());
        QStringList rows;
        for (const ArchivedItemCells &cells : invoice.itemCells) {
            rows << QStringList {FromUtf8(cells.description), FromUtf8(cells.quantity), FromUtf8(cells.amount),
                                 FromUtf8(cells.total)}
                        .join('|');
        }
        cellRows.push_back(rows);
    });
    // Compared first so that the loop below can index cellRows by the positions in invoices.
    QCOMPARE(cellRows.size(), invoices.size());
    for (std::size_t i = 0; i < invoices.size(); ++i)
        QCOMPARE(cellRows[i], ItemRows(invoices[i]));
}

void TestArchivedInvoices::decodesOnlyThePartsAskedFor()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("Projects.json");
    {
        TJSONConfig store;
        store.setFilename(file);
        store.WriteText("1/customer_info", "Acme");
        store.WriteTextList("1/taxes/name", {"Tax", "GST"});
        store.WriteTextList("1/taxes/percent", {"%", "5"});
        store.WriteTextList("1/taxes/check", {"", "1"});
        store.WriteTextList("1/items/item_column", {"Items", "Bolts"});
        store.Flush();
    }
    // The invoice is copied out because the vector it comes from is gone at the end of the
    // statement. at(0) throws if nothing was read, where an index would go past the end.
    const ArchivedInvoice bare = ReadAll(file, 0).at(0);
    // A part not asked for is left empty. It does not get its default text either, so empty here
    // differs from an invoice that lacks the member.
    QVERIFY(bare.customerInfo.isEmpty());
    QVERIFY(bare.taxes.empty());
    QVERIFY(bare.items.empty());
    const ArchivedInvoice taxes = ReadAll(file, ArchivedTaxes).at(0);
    QCOMPARE(taxes.taxes.size(), std::size_t(1));
    QVERIFY(taxes.items.empty());
}

// A date filter keeps an invoice whatever the order of its members; one without a date is judged
// by the empty text, as it reads.
void TestArchivedInvoices::passesOnOnlyTheDatesWanted()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("Projects.json");
    QFile text(file);
    QVERIFY(text.open(QIODevice::WriteOnly));
    // In "2" the totals stand before the date, so they may have been taken by the time the date
    // refuses the invoice. "3" has no totals of its own, which makes any left over from "2"
    // visible.
    text.write(R"({ "1" : { "date" : "2026-01-05", "totals" : ["$1.00"] },
                    "2" : { "totals" : ["$2.00"], "date" : "2026-02-05" },
                    "3" : { "date" : "2026-03-05", "taxes" : { "name" : ["Tax", "GST"], "percent" : ["%", "5"],
                                                                 "check" : ["", "1"] } },
                    "4" : { "totals" : ["$4.00"] } })");
    text.close();
    // Returns the numbers passed on and the first total of each, place by place. An empty function
    // given as the filter means that every invoice is wanted.
    const auto numbersWanted = [&](const std::function<bool(const QString &)> &wanted) {
        QList<int> numbers;
        QStringList firstTotals;
        ReadArchivedInvoices(
            file, ArchivedTaxes,
            [&](const ArchivedInvoice &invoice) {
                numbers << invoice.number;
                firstTotals << invoice.total(0);
            },
            wanted);
        return std::make_pair(numbers, firstTotals);
    };
    QCOMPARE(numbersWanted({}).first, QList<int>({1, 2, 3, 4}));
    const auto notFebruary = numbersWanted([](const QString &date) { return !date.startsWith("2026-02"); });
    QCOMPARE(notFebruary.first, QList<int>({1, 3, 4}));
    // The empty text in the middle belongs to invoice 3; "$2.00" there would mean that the refused
    // invoice 2 had left its totals behind.
    QCOMPARE(notFebruary.second, QStringList({"$1.00", QString(), "$4.00"}));
    // Invoice 4 has no date, so the filter gets the empty text and refuses it, while the February
    // filter above let the same empty text through.
    const auto dated = numbersWanted([](const QString &date) { return !date.isEmpty(); });
    QCOMPARE(dated.first, QList<int>({1, 2, 3}));
    QCOMPARE(dated.second, QStringList({"$1.00", "$2.00", QString()}));
}

// A refused number passes on nothing of its invoice, and nothing of it is left over for the next
// one; the numbers are asked in archive order, as each invoice starts, and only invoices' numbers.
void TestArchivedInvoices::passesOnOnlyTheNumbersWanted()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("Projects.json");
    // In a raw string \r\n stays as JSON escapes, so the reader decodes the line end and
    // FirstLineOf then cuts "Five\r\nx" down to "Five". The numbers are deliberately out of order,
    // to tell archive order from sorted order.
    QVERIFY(WriteText(file, R"({ "5" : { "date" : "2026-01-05", "customer_info" : "Five\r\nx",
                                "taxes" : { "name" : ["Tax", "GST"], "percent" : ["%", "5"], "check" : ["", "1"] },
                                "totals" : ["$5.00", "$0.25", "$0.00", "$5.25"] },
                         "notes" : { "date" : "2026-01-01" },
                         "2" : { "date" : "2026-01-02", "totals" : ["$2.00"] },
                         "9" : { "customer_info" : "Nine", "date" : "2026-03-09",
                                 "taxes" : { "name" : ["Tax", "PST"], "percent" : ["%", "7"], "check" : ["", "1"] },
                                 "totals" : ["$9.00", "$0.63", "$0.00", "$9.63"] },
                         "4" : { "date" : "2026-02-04" } })"));
    // Reads the archive with the given filters, each invoice as one text. The texts have no
    // shipping block in them, though ArchivedBlocks asks for it.
    const auto read
        = [&](const std::function<bool(const QString &)> &wantedDate, const std::function<bool(int)> &wantedNumber) {
              QStringList invoices;
              ReadArchivedInvoices(
                  file, ArchivedTaxes | ArchivedBlocks,
                  [&](const ArchivedInvoice &invoice) {
                      invoices << QStringList {QString::number(invoice.number), invoice.date,
                                               FirstLineOf(invoice.customerInfo), invoice.totals.join(' '),
                                               Taxes(invoice).join(' ')}
                                      .join('|');
                  },
                  wantedDate, wantedNumber);
              return invoices;
          };
    // The unfiltered reading is the yardstick for the rest: positions 0 to 3 stand for the
    // invoices 5, 2, 9 and 4.
    const QStringList all = read({}, {});
    QCOMPARE(all.size(), 4);
    QCOMPARE(all[0], QString("5|2026-01-05|Five|$5.00 $0.25 $0.00 $5.25|GST 5"));

    QList<int> asked;
    const QStringList odd = read({}, [&](int number) {
        asked << number;
        return number % 2 == 1;
    });
    // "notes" never reaches the filter, and each invoice's number is asked exactly once, so a
    // filter may count its calls, as the next one does.
    QCOMPARE(asked, QList<int>({5, 2, 9, 4}));
    QCOMPARE(odd, QStringList({all[0], all[2]}));

    // The answer may change as the archive is read: here from the third invoice on.
    int seen = 0;
    const QStringList firstTwo = read({}, [&](int) { return ++seen <= 2; });
    QCOMPARE(firstTwo, QStringList({all[0], all[1]}));
    // A refusal does not end the reading: the third and fourth invoices are still asked about
    // after the answer has turned to no.
    QCOMPARE(seen, 4);

    // Both filters: a number refused is not judged by its date.
    QStringList datesAsked;
    // Each invoice kept here follows a refused one: 2 comes after 5, refused by date, and 4 after
    // 9, refused by number. Neither 2 nor 4 has a customer or taxes of its own, so a remnant of
    // the one before would change its text.
    const QStringList both = read(
        [&](const QString &date) {
            datesAsked << date;
            return date != "2026-01-05";
        },
        [](int number) { return number != 9; });
    // The date of invoice 9, "2026-03-09", is absent, since its number was refused first.
    QCOMPARE(datesAsked, QStringList({"2026-01-05", "2026-01-02", "2026-02-04"}));
    QCOMPARE(both, QStringList({all[1], all[3]}));
}

// Each row holds a raw JSON value and the line expected from it. A number reads as its text, but
// null, a list and a missing member all fall back to the first line of the default block.
void TestArchivedInvoices::customerLineAlone_data()
{
    QTest::addColumn<QByteArray>("stored"); // the customer_info member's value as written, or nothing
    QTest::addColumn<QString>("line");

    QTest::addRow("as the program writes it") << QByteArray("\"Acme Ltd\\r\\nPhone: 555\\r\\nFax:\"") << "Acme Ltd";
    QTest::addRow("line feeds") << QByteArray("\"Acme\\nPhone\"") << "Acme";
    QTest::addRow("carriage returns") << QByteArray("\"Acme\\rPhone\"") << "Acme";
    QTest::addRow("one line") << QByteArray("\"Acme\"") << "Acme";
    // An empty first line is a real answer: it neither falls back to the default name nor moves on
    // to the next line.
    QTest::addRow("an empty first line") << QByteArray("\"\\r\\nAcme\"") << "";
    QTest::addRow("escaped") << QByteArray("\"\\u00c9lan \\u0026 Co\\r\\nx\"") << QString::fromUtf8("Élan & Co");
    QTest::addRow("written as a number") << QByteArray("42") << "42";
    QTest::addRow("null") << QByteArray("null") << "Customer Name";
    QTest::addRow("a list") << QByteArray("[\"Acme\", \"Phone\"]") << "Customer Name";
    QTest::addRow("missing") << QByteArray() << "Customer Name";
}

// The customer's name as the block would show it first, without the rest of the block or the
// shipping block.
void TestArchivedInvoices::customerLineAlone()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, line);

    QTemporaryDir dir;
    const QString file = dir.filePath("Projects.json");
    // isNull tells the "missing" row, which writes no member at all, from a stored value. The
    // trailing comma belongs to the member, so the object stays well formed without it.
    const QByteArray member = stored.isNull() ? QByteArray() : "\"customer_info\" : " + stored + ", ";
    QVERIFY(WriteText(file,
                      "{ \"1\" : { " + member
                          + "\"shipping_info\" : \"Dock 4\", \"date\" : \"2026-01-01\" },"
                            " \"2\" : { \"customer_info\" : \"Other\\r\\nx\" } }"));
    const std::vector<ArchivedInvoice> lines = ReadAll(file, ArchivedCustomerLine);
    QCOMPARE(lines.size(), std::size_t(2));
    QCOMPARE(lines[0].customerInfo, line);
    // The shipping block is in the file but was not asked for, while the date after it is still
    // read: skipping a member must leave the reader at the start of the next one.
    QVERIFY(lines[0].shippingInfo.isEmpty());
    QCOMPARE(lines[0].date, QString("2026-01-01"));
    QCOMPARE(lines[1].customerInfo, QString("Other"));
    // The first line of the whole block, as a report would take it.
    const std::vector<ArchivedInvoice> blocks = ReadAll(file, ArchivedBlocks);
    // Both ways of getting the name have to agree, so every row is checked a second time by
    // cutting the whole block.
    QCOMPARE(FirstLineOf(blocks.at(0).customerInfo), line);
    QCOMPARE(blocks.at(0).shippingInfo, QString("Dock 4"));
}

void TestArchivedInvoices::missingAndDamagedArchives()
{
    QTemporaryDir dir;
    // No file means no invoices, not an error; only a file that is there but cannot be read as
    // JSON throws.
    QVERIFY(ReadAll(dir.filePath("Projects.json"), ArchivedItems).empty());
    QFile damaged(dir.filePath("Damaged.json"));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("{ \"1\" : { \"date\" : ");
    damaged.close();
    // Thrown even with no parts asked for: leaving parts undecoded does not let damage pass
    // unnoticed.
    QVERIFY_THROWS_EXCEPTION(StoreError, ReadAll(damaged.fileName(), 0));
}

void TestArchivedInvoices::runsReadAsTheArchive_data()
{
    QTest::addColumn<bool>("handWritten");
    QTest::addColumn<unsigned>("parts");
    const unsigned all = ArchivedBlocks | ArchivedTaxes | ArchivedItems | ArchivedShipping | ArchivedItemsAsCells;
    QTest::addRow("by hand, everything") << true << all;
    // The cast gives the value the exact type of the "parts" column, which QTest checks as each
    // row is filled.
    QTest::addRow("by hand, the customer line") << true << unsigned(ArchivedCustomerLine | ArchivedTaxes);
    QTest::addRow("as stored, everything") << false << all;
    QTest::addRow("as stored, the customer block") << false << unsigned(ArchivedCustomer | ArchivedItemsAsCells);
}

// Runs of any size read as the archive does: members that are no invoice, comments, escaped
// names and every form of list stay out of the runs or read the same in them.
void TestArchivedInvoices::runsReadAsTheArchive()
{
    QFETCH(bool, handWritten);
    QFETCH(unsigned, parts);
    QTemporaryDir dir;
    const QString file = dir.filePath("Projects.json");
    constexpr int Stored = 300;
    if (handWritten) {
        QVERIFY(WriteText(file, HandWritten));
    } else {
        TJSONConfig store;
        store.setFilename(file);
        // The values repeat at different rates so that neighbours differ: invoice 29 has the date
        // "2026-02-2", "Customer 1" and, being odd, a ticked tax. The quotes in "Bolts" are
        // escaped in the file, so they must not be taken for the end of a text.
        for (int number = 1; number <= Stored; ++number) {
            const QString n = QString::number(number);
            store.WriteText(n + "/date", "2026-02-" + QString::number(number % 28 + 1));
            store.WriteText(n + "/customer_info", "Customer " + QString::number(number % 7) + "\r\nL1");
            store.WriteTextList(n + "/items/item_column", {"Items", "Bolts \"" + n + '"', "Nuts"});
            store.WriteTextList(n + "/items/amount_column", {"Amount", "$1.00", "$2.00"});
            store.WriteTextList(n + "/taxes/name", {"Tax", "GST"});
            store.WriteTextList(n + "/taxes/percent", {"%", "5"});
            store.WriteTextList(n + "/taxes/check", {"", number % 2 ? "1" : "0"});
            store.WriteTextList(n + "/totals", {"$3.00", "$0.15", "$0.00", "$3.15"});
        }
        store.Flush();
    }
    QStringList whole;
    ReadArchivedInvoices(file, parts, [&](const ArchivedInvoice &invoice) { whole << Described(invoice); });
    // Fixes the number of invoices first; without it, two empty readings would pass as equal
    // below.
    QCOMPARE(whole.size(), handWritten ? 3 : Stored);

    // From the smallest run to one larger than either archive. Every size has to give the same
    // texts in the same order, whichever invoices end up sharing a run.
    for (const std::size_t runSize : {std::size_t(1), std::size_t(1000), std::size_t(1) << 20}) {
        int runs = 0;
        QCOMPARE(ReadInRuns(file, parts, runSize, &runs), whole);
        if (runSize == 1)
            QCOMPARE(runs, whole.size()); // one invoice to a run
        if (runSize == std::size_t(1) << 20)
            QCOMPARE(runs, 1);
    }
}

// A damaged archive is named, as it is read whole; the runs sent before the damage hold only
// invoices read whole, and none is sent after it.
void TestArchivedInvoices::runsOfADamagedArchive()
{
    QTemporaryDir dir;
    // A missing file is cut into no runs at all, just as reading it whole passes on nothing.
    QCOMPARE(ReadInRuns(dir.filePath("missing.json"), ArchivedItems, 1), QStringList());
    const QString damaged = dir.filePath("Damaged.json");
    QVERIFY(WriteText(damaged, "{ \"1\" : { \"date\" : \"a\" }, \"2\" : { \"date\" : \"b\" }, \"3\" : { \"date\" : "));
    QStringList read;
    ArchivedRunReader reader(damaged, 0, [&](const ArchivedInvoice &invoice) { read << invoice.date; });
    try {
        // A run size of 1 sends each invoice as soon as it is complete, so "1" and "2" are already
        // read when the cut reaches the broken third one and throws.
        CutArchivedInvoices(damaged, 1, [&](ArchivedRun &run) { reader.read(run); });
        QFAIL("a damaged archive was cut");
    } catch (const StoreError &error) {
        QVERIFY(error.message().contains("Error at line 1"));
    }
    QCOMPARE(read, QStringList({"a", "b"}));
}

// A reader whose take fails (Payments.json is damaged, say) hands the run's memory back, and
// the run and the reader serve the next invoices as if nothing had happened.
void TestArchivedInvoices::runReusedAfterAFailedTake()
{
    QStringList read;
    ArchivedRunReader reader("Projects.json", ArchivedItemsAsCells, [&](const ArchivedInvoice &invoice) {
        if (invoice.date == "fails")
            throw StoreError("Payments.json is damaged");
        read << invoice.date + ':' + Described(invoice).section('#', 8);
    });
    ArchivedRun run;
    // The failure on the run's last invoice, after the run's text is read, and on its first.
    for (const QByteArray &failing : {QByteArray("\"1\" : { \"date\" : \"a\" }, \"2\" : { \"date\" : \"fails\" }"),
                                      QByteArray("\"1\" : { \"date\" : \"fails\" }, \"2\" : { \"date\" : \"b\" }")}) {
        run.clear();
        // Splitting at commas works only because each of these members has a single entry and so
        // no comma inside; the comma between members is dropped, as add is given them one at a
        // time.
        for (const QByteArray &member : failing.split(','))
            run.add(std::string_view(member.constData(), std::size_t(member.size())));
        QVERIFY_THROWS_EXCEPTION(StoreError, reader.read(run));
    }
    // Drops the "a" taken before the first failure, so that the final comparison holds only what
    // is read after both.
    read.clear();
    run.clear();
    run.add("\"3\" : { \"date\" : \"c\", \"items\" : { \"item_column\" : [\"Items\", \"Bolts\"] } }");
    reader.read(run);
    // The date, then the cells: "Bolts" with three empty cells shows that nothing of the failed
    // invoices is mixed into this one.
    QCOMPARE(read, QStringList({"c:Bolts|||"}));
}

// Offsets start again in each run: a column standing where the run before had another is read
// as the column it is.
void TestArchivedInvoices::columnsAtOneOffsetInTwoRuns()
{
    // The extra blanks after "item_column" make up for its name being two letters shorter, so both
    // lists start at the same offset. Changing either text means padding it again, which the
    // comparison below checks.
    const std::string first = "\"1\" : { \"items\" : { \"item_column\"   : [\"Items\", \"Bolts\"] } }";
    const std::string second = "\"2\" : { \"items\" : { \"amount_column\" : [\"Amount\", \"$1.00\"] } }";
    QCOMPARE(first.find('['), second.find('['));
    QStringList read;
    ArchivedRunReader reader("Projects.json", ArchivedItemsAsCells,
                             [&](const ArchivedInvoice &invoice) { read << Described(invoice).section('#', 8); });
    ArchivedRun run;
    for (const std::string &member : {first, second}) {
        run.clear();
        run.add(member);
        reader.read(run);
    }
    // The second text has its value in the third cell; had the column been remembered by offset
    // from the first run, "$1.00" would stand in the first.
    QCOMPARE(read, QStringList({"Bolts|||", "||$1.00|"}));
}

// Provides main with a QCoreApplication, so the tests run without a display. The moc file has to
// be included after it because the Q_OBJECT class is declared in a source file rather than a
// header.
QTEST_GUILESS_MAIN(TestArchivedInvoices)
#include "tst_archived_invoices.moc"
