/*
 * Checks how the index of past customers and items is read from an invoice archive and how it
 * answers typed text. One test fills an index in memory and compares the matches; the others write
 * an archive into a temporary folder, through the program's own store or as raw JSON text, and
 * read it back with ReuseIndex::Read. WriteInvoice lays out one invoice in the form the reader
 * takes, and FirstLines turns the positions that matching returns into names that can be compared.
 * The tests share no state, so they can run in any order.
 */
#include "books/reuse_index.h"
#include "invoice/invoice_design.h"
#include "storage/archive_list.h"
#include "storage/json_config.h"
#include "storage/store_error.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tally;

namespace {

// Customers whose first lines are the given names, numbered from the newest down.
ReuseIndex CustomersNamed(const QStringList &names)
{
    std::vector<KnownCustomer> customers;
    // The names are taken as newest first, so the numbers count down from the length of the list:
    // of six names the first gets 6 and the last gets 1.
    int number = static_cast<int>(names.size());
    for (const QString &name : names)
        customers.push_back({number--, name + "\r\nPhone:", QString()});
    return ReuseIndex(std::move(customers), {});
}

// Matching returns positions in customers(), not invoice numbers. They are followed in the order
// given, so a comparison of the names also checks the order of the matches.
QStringList FirstLines(const ReuseIndex &index, const std::vector<int> &positions)
{
    QStringList lines;
    for (int at : positions)
        lines << FirstLineOf(index.customers().at(static_cast<std::size_t>(at)).customerInfo);
    return lines;
}

// One row of an invoice's item grid. An empty amount stands for a row whose amount was not filled
// in.
struct Line
{
    QString description;
    QString amount;
};

void WriteInvoice(TJSONConfig &store, int number, const QString &customer, const QString &shipping,
                  const QList<Line> &lines)
{
    const QString n = QString::number(number);
    // A null customer leaves the key out of the archive, while an empty text that is not null
    // would still be written. Invoice 4 below depends on this difference.
    if (!customer.isNull())
        store.WriteText(n + "/customer_info", customer);
    store.WriteText(n + "/shipping_info", shipping);
    // Both columns open with their grid heading, which must not come back as an item. A
    // description and its amount belong together by having the same place in the two lists, so
    // every row adds one entry to each.
    QStringList descriptions {ItemHeadings.at(ItemDescriptionCol)};
    QStringList amounts {ItemHeadings.at(ItemAmountCol)};
    for (const Line &line : lines) {
        descriptions << line.description;
        amounts << line.amount;
    }
    store.WriteTextList(n + "/items/item_column", descriptions);
    store.WriteTextList(n + "/items/amount_column", amounts);
}

} // namespace

class TestReuseIndex : public QObject
{
    Q_OBJECT

private slots:
    void matchingOrder_data();
    void matchingOrder();
    void readsDistinctCustomersAndItems();
    void readsColumnsInEveryForm();
    void manyCustomersKeepTheirNewestShipping();
    void missingAndDamagedArchives();
};

void TestReuseIndex::matchingOrder_data()
{
    // matchingOrder fetches these columns by name when it runs, so a name or type changed here has
    // to change in its QFETCH line too.
    QTest::addColumn<QStringList>("newestFirst");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("offered");

    const QStringList names {"Bolt & Acme", "acme west", "Zenith", "Acme", "The ACME Co", "Acme East"};
    QTest::addRow("starting before containing, each newest first")
        << names << "ac" << 10 << QStringList {"acme west", "Acme", "Acme East", "Bolt & Acme", "The ACME Co"};
    QTest::addRow("case of the typed text is ignored") << names << "ACME E" << 10 << QStringList {"Acme East"};
    QTest::addRow("containing only") << names << "nit" << 10 << QStringList {"Zenith"};
    QTest::addRow("the limit keeps the starting ones") << names << "acme" << 2 << QStringList {"acme west", "Acme"};
    // Three names start with the text, so a limit of 4 leaves room for one that only contains it.
    // "Bolt & Acme" gets the place because it is newer than "The ACME Co".
    QTest::addRow("the limit cuts the containing ones")
        << names << "acme" << 4 << QStringList {"acme west", "Acme", "Acme East", "Bolt & Acme"};
    QTest::addRow("nothing matches") << names << "xyz" << 10 << QStringList {};
    // Every name contains the empty text, so a plain search would offer the whole list; the
    // expected answer is nothing.
    QTest::addRow("nothing typed") << names << "" << 10 << QStringList {};
    QTest::addRow("typed text longer than every name") << names << "acme west and more" << 10 << QStringList {};
    QTest::addRow("letters beyond ASCII fold too")
        << QStringList {"Ölfabrik Süd", "Café Éclair"} << "éCL" << 10 << QStringList {"Café Éclair"};
    QTest::addRow("a space is matched as typed")
        << QStringList {"Acme West", "Acmewest"} << "acme " << 10 << QStringList {"Acme West"};
}

void TestReuseIndex::matchingOrder()
{
    QFETCH(QStringList, newestFirst);
    QFETCH(QString, typed);
    QFETCH(int, limit);
    QFETCH(QStringList, offered);

    const ReuseIndex index = CustomersNamed(newestFirst);
    QCOMPARE(FirstLines(index, index.customersMatching(typed, limit)), offered);

    // Items are matched by the same rule, on their descriptions.
    std::vector<KnownItem> items;
    int number = static_cast<int>(newestFirst.size());
    for (const QString &name : newestFirst)
        items.push_back({number--, name, QString()});
    const ReuseIndex itemIndex({}, std::move(items));
    QStringList descriptions;
    for (int at : itemIndex.itemsMatching(typed, limit))
        descriptions << itemIndex.items().at(static_cast<std::size_t>(at)).description;
    QCOMPARE(descriptions, offered);
}

void TestReuseIndex::readsDistinctCustomersAndItems()
{
    QTemporaryDir dir;
    const QString archive = dir.filePath("Projects.json");
    {
        // The store lives only in this inner block, so it has been flushed and destroyed before
        // the index opens the file.
        TJSONConfig store;
        store.setFilename(archive);
        store.setFormatted(true);
        // Saved out of number order, as an archive grows when old numbers are filled in.
        WriteInvoice(store, 7, "Acme\r\n1 Main St", "Dock 7", {{"Bolts", "$2.00"}, {"Nuts", "$1.00"}});
        // The same customer block as invoice 7, written later but with a lower number: "Dock 7"
        // has to win, because the number decides and not the place in the file.
        WriteInvoice(store, 3, "Acme\r\n1 Main St", "Dock 3", {{"Bolts", "$1.50"}, {"Washers", ""}});
        // The empty amount of "Nuts" falls back to the $1.00 of invoice 7 while the item keeps
        // number 9. The blank description drops out together with its $5.00.
        WriteInvoice(store, 9, "Acme\r\n2 Side St", "Dock 9", {{"Nuts", ""}, {"  ", "$5.00"}, {"bolts", "$9.00"}});
        WriteInvoice(store, 5, DefaultCustomerInfo, "Dock 5", {{"Bolts", "$3.00"}});
        WriteInvoice(store, 4, QString(), "Dock 4", {});
        WriteInvoice(store, 6, "\r\nno first line", "Dock 6", {});
        // A top-level member whose name is not a number has to be passed over rather than read as
        // an invoice.
        store.WriteText("notes", "kept by hand, no invoice");
        store.Flush();
    }
    const ReuseIndex index = ReuseIndex::Read(archive);

    // Distinct blocks, each with the shipping of its newest invoice; a fresh invoice's block,
    // a missing one (which shows as that block) and one without a first line are no customers.
    QCOMPARE(index.customers().size(), std::size_t(2));
    QCOMPARE(index.customers().at(0).number, 9);
    QCOMPARE(index.customers().at(0).customerInfo, "Acme\r\n2 Side St");
    QCOMPARE(index.customers().at(0).shippingInfo, "Dock 9");
    QCOMPARE(index.customers().at(1).number, 7);
    QCOMPARE(index.customers().at(1).customerInfo, "Acme\r\n1 Main St");
    QCOMPARE(index.customers().at(1).shippingInfo, "Dock 7");

    // Descriptions as typed (case kept apart), blank ones left out; the amount is the newest
    // one given, also when a newer invoice left the amount empty.
    QStringList items;
    for (const KnownItem &item : index.items())
        items << QStringLiteral("%1 %2 %3").arg(item.number).arg(item.description, item.amount);
    // "Washers" ends in a blank because no invoice gives it an amount. The $3.00 for "Bolts" on
    // invoice 5 loses to the $2.00 on invoice 7, which is newer.
    QCOMPARE(items, (QStringList {"9 Nuts $1.00", "9 bolts $9.00", "7 Bolts $2.00", "3 Washers "}));
}

// Item columns written by hand as lists with other kinds in them, as objects, as one text or
// as null, under escaped names, read as loading the invoice fills its grid.
void TestReuseIndex::readsColumnsInEveryForm()
{
    QTemporaryDir dir;
    const QString archive = dir.filePath("Projects.json");
    QFile file(archive);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Each doubled backslash reaches the file as a single one, so the JSON reader has to decode
    // those escapes itself; a plain \n here is a real line break between members.
    file.write(
        "// by hand\n{\n"
        "  \"1\" : { \"customer_info\" : 'Acme\\nMain St', \"items\" : { \"item_column\" : "
        "[\"Items\", \"Bolts\", null, [\"x\"], \"Nuts\"], \"amount_column\" : \"Amount\\n$1.00\\n$2.00\" } },\n"
        "  \"2\" : { \"customer_info\" : null, \"shipping_info\" : 5, 'it\\u0065ms' : { 'item_column' : "
        "{ \"h\" : \"Items\", \"a\" : \"Washers\" }, /* c */ \"amount_column\" : [ \"Amount\", 3 ] } },\n"
        "  \"3\" : { \"customer_info\" : \"Bolt Co\", \"items\" : { \"item_column\" : \"Items\\r\\nScrews\\r\\n\", "
        "\"amount_column\" : null } },\n"
        "  \"4\" : { \"customer_info\" : \"Bolt Co\", \"shipping_info\" : \"Dock\", \"items\" : [\"no grid\"] },\n"
        // Escaped and single-quoted entries: "Nuts" again, and a new item.
        "  \"5\" : { \"customer_info\" : \"Cole\", \"items\" : { \"item_column\" : "
        "[\"Items\", \"N\\u0075ts\", \"Caf\\u00e9 \\\"oak\\\"\"], \"amount_column\" : [\"Amount\", '$9.00'] } }\n"
        "}");
    file.close();
    const ReuseIndex index = ReuseIndex::Read(archive);

    QStringList customers;
    for (const KnownCustomer &customer : index.customers())
        customers
            << QStringLiteral("%1 %2 | %3").arg(customer.number).arg(customer.customerInfo, customer.shippingInfo);
    // Invoice 2 has a null block and gives no customer. "Bolt Co" is on invoices 3 and 4 and takes
    // number and shipping from 4; where no shipping is stored the default text shows.
    QCOMPARE(customers,
             (QStringList {"5 Cole | " + DefaultShippingInfo, "4 Bolt Co | Dock",
                           "1 Acme\nMain St | " + DefaultShippingInfo}));

    QStringList items;
    for (const KnownItem &item : index.items())
        items << QStringLiteral("%1 %2 %3").arg(item.number).arg(item.description, item.amount);
    // An entry of an object column reads as name and value, "a=Washers", and the number 3 becomes
    // text. "Nuts" of invoice 1 is covered by the newer one on invoice 5.
    QCOMPARE(items, (QStringList {"5 Nuts $9.00", "5 Café \"oak\" ", "3 Screws ", "2 a=Washers 3", "1 Bolts $1.00"}));
}

// Enough customers that the index grows its tables several times while reading, each written
// on three invoices whose rounds come out of number order, with blocks that share their starts.
void TestReuseIndex::manyCustomersKeepTheirNewestShipping()
{
    constexpr int count = 3000;
    QTemporaryDir dir;
    const QString archive = dir.filePath("Projects.json");
    QByteArray text = "{";
    // The rounds take the numbers 3001 to 6000, then 1 to 3000, then 6001 to 9000. Each customer
    // is thus met first, then on an older invoice that must change nothing, then on a newer one
    // that must replace number and shipping.
    for (int round : {1, 0, 2}) {
        for (int i = 0; i < count; ++i) {
            // The text starts as a single brace, so a size above 1 means an entry precedes this
            // one and a comma is due. %3 stands in two places, and one arg() call fills both.
            text += QStringLiteral("%1\"%2\" : { \"customer_info\" : \"Customer %3\\r\\nStreet\", "
                                   "\"shipping_info\" : \"Dock %4-%3\" }\n")
                        .arg(QLatin1String(text.size() > 1 ? "," : ""))
                        .arg(round * count + i + 1)
                        .arg(i)
                        .arg(round)
                        .toUtf8();
        }
    }
    text += "}";
    QFile file(archive);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();

    const ReuseIndex index = ReuseIndex::Read(archive);
    QCOMPARE(index.customers().size(), std::size_t(count));
    // Newest first: customer count-1 of the last round leads.
    for (int at = 0; at < count; ++at) {
        const KnownCustomer &customer = index.customers().at(static_cast<std::size_t>(at));
        const int i = count - 1 - at;
        // The first position holds 2 × 3000 + 2999 + 1 = 9000 and the last holds 6001, so only
        // invoices of round 2 remain.
        QCOMPARE(customer.number, 2 * count + i + 1);
        QCOMPARE(customer.customerInfo, QStringLiteral("Customer %1\r\nStreet").arg(i));
        QCOMPARE(customer.shippingInfo, QStringLiteral("Dock 2-%1").arg(i));
    }
}

void TestReuseIndex::missingAndDamagedArchives()
{
    QTemporaryDir dir;
    const QString archive = dir.filePath("Projects.json");
    // An archive that does not exist yet gives an empty index and no error, unlike one that is cut
    // short.
    const ReuseIndex none = ReuseIndex::Read(archive);
    QVERIFY(none.customers().empty());
    QVERIFY(none.items().empty());
    QVERIFY(!StampOf(archive).exists);

    QFile file(archive);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{ \"1\" : { \"customer_info\" : ");
    file.close();
    const ArchiveStamp damaged = StampOf(archive);
    QVERIFY(damaged.exists);
    QVERIFY_THROWS_EXCEPTION(StoreError, ReuseIndex::Read(archive));

    // A save replaces the file: its stamp changes even at the same size.
    QTest::qWait(20);
    // The new text differs from the old in one digit and has the same length, so the size cannot
    // tell them apart; the wait before it puts time between the two writes.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("{ \"2\" : { \"customer_info\" : ");
    file.close();
    QVERIFY(StampOf(archive) != damaged);
}

// Runs the tests under a core application, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestReuseIndex)
#include "tst_reuse_index.moc"
