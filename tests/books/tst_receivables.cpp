/*
 * Checks how invoices stand against their recorded payments: status, balance, due date, days
 * overdue, and the totals by age and customer. The first tests build entries and a payment book in
 * memory and fix the as-of date at December 16, 2026, so the results do not depend on the day they
 * run. The later ones write archive and payments files into a temporary directory and load them
 * back. Two tests hold no expected figures of their own: they get the same answer by a simpler
 * route and compare the two as lines of text.
 */
#include "books/cents.h"
#include "books/receivables.h"
#include "storage/json_config.h"
#include "storage/store_error.h"
#include "support/test_files.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tally;

namespace {

ArchiveEntry Entry(int number, const QString &date, const QString &customer, const QString &total)
{
    return ArchiveEntry {number, date, customer, total};
}

// Amounts are texts such as "$20.00". An empty list still gives a record, which is not the same as
// having none: the record's own terms then apply, so terms of 0 make the invoice due on its own
// date.
PaymentRecord Record(int terms, std::vector<QString> amounts, bool isVoid = false)
{
    PaymentRecord record;
    record.terms = terms;
    record.isVoid = isVoid;
    for (const QString &amount : amounts)
        record.payments.push_back(Payment {QStringLiteral("2026-11-01"), amount, QStringLiteral("Cash"), QString()});
    return record;
}

} // namespace

class TestReceivables : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs the private slots as tests and pairs a slot with the one of the same name ending
    // in _data, which supplies its rows. Renaming one of a pair means renaming the other.
    void statusOfOneInvoice_data();
    void statusOfOneInvoice();
    void agesOpenBalancesIntoBuckets();
    void findsRecordsInAnyOrder_data();
    void findsRecordsInAnyOrder();
    void loadsAsTheListIsRead();
    void loadingNamesADamagedFile_data();
    void loadingNamesADamagedFile();
};

void TestReceivables::statusOfOneInvoice_data()
{
    // The values streamed into a row must follow the order and the types of these columns; the
    // test fetches them by these names.
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("total");
    QTest::addColumn<bool>("hasRecord");
    QTest::addColumn<int>("terms");
    QTest::addColumn<QStringList>("payments");
    QTest::addColumn<bool>("isVoid");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("balance");
    QTest::addColumn<QDate>("due");
    QTest::addColumn<int>("daysOverdue");

    // As of December 16, 2026; the default terms are 30 days.
    const QStringList none;
    QTest::addRow("no record, not yet due") << "December 1, 2026"
                                            << "$100.00" << false << 0 << none << false << "Unpaid"
                                            << "$100.00" << QDate(2026, 12, 31) << 0;
    // The boundary: November 16 plus 30 days is December 16, the as-of date itself, so 0 days
    // overdue. The next row starts a day earlier and is 1 day late.
    QTest::addRow("due today is not overdue") << "November 16, 2026"
                                              << "$100.00" << false << 0 << none << false << "Unpaid"
                                              << "$100.00" << QDate(2026, 12, 16) << 0;
    QTest::addRow("a day past due") << "November 15, 2026"
                                    << "$100.00" << false << 0 << none << false << "Overdue"
                                    << "$100.00" << QDate(2026, 12, 15) << 1;
    // A record with terms of 0 is due on the invoice date and does not fall back to the default 30
    // days. December 10 to December 16 makes 6 days.
    QTest::addRow("due on receipt") << "2026-12-10"
                                    << "$100.00" << true << 0 << none << false << "Overdue"
                                    << "$100.00" << QDate(2026, 12, 10) << 6;
    QTest::addRow("part-paid, not due") << "December 10, 2026"
                                        << "$100.00" << true << 30 << QStringList {"$40.00"} << false << "Part-paid"
                                        << "$60.00" << QDate(2027, 1, 9) << 0;
    // Being late outranks being part-paid in the status, while the balance still counts the
    // payment: $100.00 less $40.00 leaves $60.00. October 31 to December 16 is 46 days.
    QTest::addRow("part-paid and overdue") << "October 1, 2026"
                                           << "$100.00" << true << 30 << QStringList {"$40.00"} << false << "Overdue"
                                           << "$60.00" << QDate(2026, 10, 31) << 46;
    // 10 + 20 cents is exactly 30, so nothing is left. Sums in binary floating point would miss
    // this, as 0.1 + 0.2 is not exactly 0.3 there. Once paid, the invoice has 0 days overdue
    // although its due date has passed.
    QTest::addRow("paid in cents that add up")
        << "October 1, 2026"
        << "$0.30" << true << 30 << QStringList {"$0.10", "$0.20"} << false << "Paid"
        << "$0.00" << QDate(2026, 10, 31) << 0;
    // The balance may go below zero: 1000 - 1200 cents is -200, written with the sign after the
    // dollar.
    QTest::addRow("overpaid") << "October 1, 2026"
                              << "$10.00" << true << 30 << QStringList {"$12.00"} << false << "Paid"
                              << "$-2.00" << QDate(2026, 10, 31) << 0;
    // A void invoice keeps its balance and due date but is never counted as late, here 46 days
    // after it fell due.
    QTest::addRow("void wins") << "October 1, 2026"
                               << "$10.00" << true << 30 << none << true << "Void"
                               << "$10.00" << QDate(2026, 10, 31) << 0;
    QTest::addRow("no readable date is never overdue") << "sometime"
                                                       << "$10.00" << false << 0 << none << false << "Unpaid"
                                                       << "$10.00" << QDate() << 0;
}

void TestReceivables::statusOfOneInvoice()
{
    QFETCH(QString, date);
    QFETCH(QString, total);
    QFETCH(bool, hasRecord);
    QFETCH(int, terms);
    QFETCH(QStringList, payments);
    QFETCH(bool, isVoid);
    PaymentBook book;
    // Without a record the book stays empty, the row's terms go unused and the default terms
    // decide the due date. The key 4 must match the number given to the entry below.
    if (hasRecord)
        book.records[4] = Record(terms, std::vector<QString>(payments.begin(), payments.end()), isVoid);
    const InvoiceStanding standing
        = StandingOf(Entry(4, date, "Acme", total), book, QDate(2026, 12, 16), QLocale(QLocale::English));
    QTEST(StatusText(standing.status), "status");
    QTEST(CentsText(standing.balance), "balance");
    QTEST(standing.due, "due");
    QTEST(standing.daysOverdue, "daysOverdue");
}

// The entries sit on both sides of the bucket edges: 0 and 1 days, 30 and 31, 60 and 61, and 90
// days. An invoice moved by one day changes a figure below.
void TestReceivables::agesOpenBalancesIntoBuckets()
{
    PaymentBook book;
    book.records[2] = Record(30, {"$20.00"});
    book.records[7] = Record(30, {}, true);
    book.records[8] = Record(30, {"$40.00"});
    book.records[10] = Record(0, {});
    const std::vector<ArchiveEntry> entries = {
        Entry(1, "November 16, 2026", "Acme", "$100.00"), // due today: current
        Entry(2, "November 15, 2026", "Acme", "$50.25"), // 1 day, $20.00 paid
        Entry(3, "October 16, 2026", "Beta", "$200.00"), // 31 days
        Entry(4, "September 16, 2026", "Beta", "$0.10"), // 61 days
        Entry(5, "July 1, 2026", "Beta", "$1000.00"), // 138 days
        Entry(6, "sometime", "Acme", "$7.77"), // no readable date
        Entry(7, "July 1, 2026", "Acme", "$500.00"), // void
        Entry(8, "July 1, 2026", "Beta", "$40.00"), // paid
        Entry(9, "July 1, 2026", "Gamma", ""), // never calculated
        Entry(10, "2026-11-16", "Gamma", "$0.20"), // due on receipt: 30 days
        Entry(11, "September 17, 2026", "Gamma", "$5.00"), // 60 days
        Entry(12, "August 18, 2026", "Gamma", "$3.00"), // 90 days
    };
    const Receivables receivables = AgeReceivables(entries, book, QDate(2026, 12, 16), QLocale(QLocale::English));

    auto numbers = [](const std::vector<InvoiceStanding> &list) {
        QList<int> result;
        for (const InvoiceStanding &standing : list)
            result.append(standing.number);
        return result;
    };
    // Open invoices keep the order of the list. The void 7 and the paid 8 are in none of the three
    // lists, and an undated or uncalculated invoice goes to its own list instead of the open one.
    QCOMPARE(numbers(receivables.open), QList<int>({1, 2, 3, 4, 5, 10, 11, 12}));
    QCOMPARE(numbers(receivables.noReadableDate), QList<int>({6}));
    QCOMPARE(numbers(receivables.noTotal), QList<int>({9}));

    // The stored total is appended after the buckets, so a total that drifts from their sum shows
    // up. The undated balance is part of it: 100.00 + 30.45 + 205.00 + 3.10 + 1000.00 + 7.77 =
    // 1346.32.
    auto texts = [](const AgingTotals &totals) {
        QStringList result;
        for (const qint64 cents : totals.buckets)
            result.append(CentsText(cents));
        result.append(CentsText(totals.total));
        return result;
    };
    // Current, 1-30, 31-60, 61-90, over 90, no readable date; total.
    QCOMPARE(texts(receivables.overall),
             QStringList({"$100.00", "$30.45", "$205.00", "$3.10", "$1000.00", "$7.77", "$1346.32"}));
    QCOMPARE(receivables.byCustomer.size(), std::size_t(3));
    QCOMPARE(texts(receivables.byCustomer.at("Acme")),
             QStringList({"$100.00", "$30.25", "$0.00", "$0.00", "$0.00", "$7.77", "$138.02"}));
    QCOMPARE(texts(receivables.byCustomer.at("Beta")),
             QStringList({"$0.00", "$0.00", "$200.00", "$0.10", "$1000.00", "$0.00", "$1200.10"}));
    // Invoice 9 has no total and adds nothing here: $8.20 is invoices 10, 11 and 12 alone.
    QCOMPARE(texts(receivables.byCustomer.at("Gamma")),
             QStringList({"$0.00", "$0.20", "$5.00", "$3.00", "$0.00", "$0.00", "$8.20"}));
}

void TestReceivables::findsRecordsInAnyOrder_data()
{
    QTest::addColumn<QList<int>>("numbers");

    QList<int> upwards;
    for (int number = 1; number <= 300; ++number)
        upwards.append(number);
    QList<int> downwards(upwards.rbegin(), upwards.rend());
    // Every 37th number, round and round: far ahead of the last, then behind it.
    QList<int> leaps;
    // 37 and 300 share no factor, so the 300 steps visit each number from 1 to 300 once: 1, 38, 75
    // and so on to 297, then back to 34.
    for (int i = 0; i < 300; ++i)
        leaps.append(1 + (i * 37) % 300);
    QTest::addRow("by number") << upwards;
    QTest::addRow("backwards") << downwards;
    QTest::addRow("leaping") << leaps;
    QTest::addRow("mostly by number") << QList<int> {1, 2, 3, 250, 251, 4, 5, 100, 99, 101, 299, 300, 6};
    // Invoices 290, 400 and 1000 lie past the last record, 240, and each is followed by a smaller
    // number.
    QTest::addRow("beyond the last record") << QList<int> {290, 400, 5, 1000, 2};
}

void TestReceivables::findsRecordsInAnyOrder()
{
    QFETCH(QList<int>, numbers);
    // Records for every third invoice up to 240; some paid in full, some void.
    PaymentBook book;
    book.defaultTerms = 20;
    // Neighbouring invoices get different results, so a record matched to the wrong one shows. Due
    // dates are October 1 for odd records, November 15 for even ones and October 21 without a
    // record. Invoice 9 owes $1.80 and has paid $0.90 + $1.00, so it is paid; 12 owes $2.40 and
    // has paid $1.21. Multiples of 21 are void.
    for (int number = 3; number <= 240; number += 3)
        book.records[number]
            = Record(number % 2 ? 0 : 45, {CentsText(number * 10), number % 4 ? "$1.00" : "$0.01"}, number % 21 == 0);
    std::vector<ArchiveEntry> entries;
    for (const int number : numbers)
        entries.push_back(Entry(number, "October 1, 2026", "Acme", CentsText(number * 20)));
    const QDate asOf(2026, 12, 16);
    const QLocale locale(QLocale::English);
    // Each invoice stands as it does when it is looked up alone.
    auto describe = [](const InvoiceStanding &standing) {
        // Status, paid sum and due date are what a record can change through its void flag,
        // payments and terms, so these are compared along with the number.
        return QStringLiteral("%1 %2 paid %3 due %4")
            .arg(standing.number)
            .arg(StatusText(standing.status), CentsText(standing.paid), standing.due.toString(Qt::ISODate));
    };
    QStringList alone;
    QStringList open;
    for (const ArchiveEntry &entry : entries) {
        const InvoiceStanding standing = StandingOf(entry, book, asOf, locale);
        alone.append(describe(standing));
        // Every entry here has a readable date and a total, so the open invoices belong in the
        // open list of the aged result and not in the undated or uncalculated ones.
        if (standing.isOpen())
            open.append(describe(standing));
    }
    QStringList listed;
    for (const InvoiceStanding &standing : Standings(entries, book, asOf, locale))
        listed.append(describe(standing));
    QCOMPARE(listed, alone);
    QStringList aged;
    for (const InvoiceStanding &standing : AgeReceivables(entries, book, asOf, locale).open)
        aged.append(describe(standing));
    QCOMPARE(aged, open);
}

namespace {

// Everything the receivables hold, a line each, in their order.
QStringList Described(const Receivables &receivables)
{
    QStringList lines;
    const auto standing = [](const InvoiceStanding &s) {
        // Each arg call fills the lowest placeholders still left, so the calls must stay in the
        // order of the numbers.
        return QStringLiteral("%1 %2 %3 %4 due %5 +%6 %7 paid %8 left %9")
            .arg(s.number)
            .arg(s.date, s.customer, StatusText(s.status), s.due.toString(Qt::ISODate))
            .arg(s.daysOverdue)
            .arg(CentsText(s.total), CentsText(s.paid), CentsText(s.balance));
    };
    const auto totals = [](const AgingTotals &t) {
        QStringList figures;
        for (const qint64 bucket : t.buckets)
            figures << CentsText(bucket);
        return figures.join(' ') + " = " + CentsText(t.total);
    };
    for (const InvoiceStanding &s : receivables.open)
        lines << "open " + standing(s);
    for (const InvoiceStanding &s : receivables.noReadableDate)
        lines << "undated " + standing(s);
    for (const InvoiceStanding &s : receivables.noTotal)
        lines << "no total " + standing(s);
    lines << "overall " + totals(receivables.overall);
    for (const auto &[customer, t] : receivables.byCustomer)
        lines << customer + ": " + totals(t);
    return lines;
}

} // namespace

// The receivables are aged while the list is read, several thousand invoices in batches: they
// come out as aging the whole list after it was read gives them.
void TestReceivables::loadsAsTheListIsRead()
{
    QTemporaryDir dir;
    const QString archive = dir.filePath("Projects.json");
    const QString payments = dir.filePath("Payments.json");
    {
        // Both files are flushed and their stores closed at the end of these blocks, before
        // anything below reads them.
        TJSONConfig store;
        store.setFilename(archive);
        const QStringList customers {"Acme\r\nMain St", "Bolt & Co", "Cole"};
        // Every 97th date and every 113th total is unreadable. No number up to 3500 is a multiple
        // of both, since the first would be 10961, so no invoice lacks both. Readable dates run
        // from January 1 to December 6, 2026, which leaves some invoices not yet due.
        for (int number = 1; number <= 3500; ++number) {
            const QString n = QString::number(number);
            const QString date = number % 97 == 0 ? QStringLiteral("soon")
                                                  : QDate(2026, 1, 1).addDays(number % 340).toString(Qt::ISODate);
            store.WriteText(n + "/date", date);
            store.WriteText(n + "/customer_info", customers.at(number % 3));
            const QString total = number % 113 == 0 ? QStringLiteral("ask") : CentsText(1000 + number * 7);
            store.WriteTextList(n + "/totals", {"$1.00", "$0.00", "$0.00", total});
        }
        store.Flush();
    }
    {
        PaymentsStore store(payments);
        store.setDefaultTerms(15);
        // Every fifth invoice has a record, and every 55th is void. The payment never covers the
        // total, as 4 cents times the number is less than 1000 plus 7 times it: invoice 10 owes
        // $10.70 and has paid $0.40.
        for (int number = 5; number <= 3500; number += 5) {
            PaymentRecord record;
            record.terms = number % 2 ? 0 : 60;
            record.isVoid = number % 55 == 0;
            record.payments.push_back(Payment {"2026-06-01", CentsText(number * 4), "Cash", QString()});
            store.put(number, record);
        }
        store.flush();
    }
    const QDate asOf(2026, 12, 16);
    const QLocale locale(QLocale::English);
    const QStringList expected
        = Described(AgeReceivables(ListArchive(archive), LoadPaymentBook(payments), asOf, locale));
    // Checking the count first keeps two equally empty results from passing. 3500 / 55 gives 63
    // void invoices; the rest have a line each, as none is paid in full, followed by one overall
    // line and three customer lines.
    QCOMPARE(expected.size(), 3500 - 63 + 1 + 3); // the void ones left out; the totals after
    QCOMPARE(Described(LoadReceivables(archive, payments, asOf, locale)), expected);
}

void TestReceivables::loadingNamesADamagedFile_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<QByteArray>("payments");
    QTest::addColumn<QString>("named");
    // The object is left open after a trailing comma, so that each row can end it in its own way.
    QByteArray many = "{";
    for (int number = 1; number <= 3000; ++number)
        many += "\"" + QByteArray::number(number) + "\" : { \"date\" : \"2026-01-01\" }, ";
    // The text stops after the colon, where a value is due, so the damage comes after 3000
    // well-formed invoices.
    QTest::addRow("an archive damaged after many invoices") << many + "\"x\" : " << QByteArray("{}") << "Projects.json";
    // This object is closed and would parse, but the name 7 was already used near its start. The
    // repeat is itself an error.
    QTest::addRow("a name given twice after many invoices")
        << many + "\"7\" : {} }" << QByteArray("{}") << "Projects.json";
    QTest::addRow("a damaged Payments.json")
        << QByteArray("{ \"1\" : {} }") << QByteArray("{ \"1\" : ") << "Payments.json";
}

void TestReceivables::loadingNamesADamagedFile()
{
    QFETCH(QByteArray, archive);
    QFETCH(QByteArray, payments);
    QFETCH(QString, named);
    QTemporaryDir dir;
    // QVERIFY leaves the test when a write fails, so a missing file is not mistaken for a damaged
    // one.
    QVERIFY(test::WriteFileBytes(dir.filePath("Projects.json"), archive));
    QVERIFY(test::WriteFileBytes(dir.filePath("Payments.json"), payments));
    try {
        LoadReceivables(dir.filePath("Projects.json"), dir.filePath("Payments.json"), QDate(2026, 12, 16));
        // Reached only when loading did not throw. Exceptions other than StoreError are not caught
        // here.
        QFAIL("no error");
    } catch (const StoreError &error) {
        // The message must name the damaged one of the two files; the whole message is printed if
        // it does not.
        QVERIFY2(error.message().contains(named), qPrintable(error.message()));
    }
}

// Supplies main without a GUI application, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestReceivables)
#include "tst_receivables.moc"
