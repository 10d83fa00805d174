/*
 * Checks how money text and doubles become whole cents, and how a payments file is written, edited
 * by hand and read back. The same file goes through three readers that have to agree:
 * LoadPaymentBook gives the whole book, PaymentsStore gives single records and saves changes on
 * flush(), and ReadPaidRecords hands records to a callback in the order of the file. The
 * Described() overloads turn what was read into short texts, so a table row can state its expected
 * result as one string. Tests that need a file each make their own temporary folder, so none
 * depends on another having run.
 */
#include "books/cents.h"
#include "books/payment_book.h"
#include "books/report_period.h"
#include "invoice/money_text.h"
#include "storage/store_error.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

using namespace tally;

namespace {

// A file that does not open gives "(missing)" and not empty bytes, so a failed comparison shows
// whether the file was absent or just empty.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Has to return void, because QVERIFY leaves the function it stands in with a plain return. That
// return ends this helper only: the failure is recorded, but the calling test goes on. The bytes
// are on disk when it returns, as the QFile closes on leaving the scope.
void WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

Payment Paid(const QString &date, const QString &amount, const QString &method, const QString &reference = {})
{
    return Payment {date, amount, method, reference};
}

// The whole book as one text, a line for the defaults and one for each record in number order:
// "7: terms 14 void (reason) [date|amount|method|reference; ...]".
QString Described(const PaymentBook &book)
{
    QStringList lines {QStringLiteral("defaults %1").arg(book.defaultTerms)};
    for (const auto &[number, record] : book.records) {
        QStringList payments;
        // The four fields are always joined, so one that was absent shows as nothing between its
        // bars: a payment with only an amount of $1.00 reads "|$1.00||".
        for (const Payment &payment : record.payments)
            payments.append(QStringList {payment.date, payment.amount, payment.method, payment.reference}.join('|'));
        QString line = QStringLiteral("%1: terms %2").arg(number).arg(record.terms);
        if (record.isVoid)
            line += QStringLiteral(" void");
        // The reason is printed apart from the void mark, so a reason kept on a record that is not
        // void still shows, as in "4: terms 30 (kept) []".
        if (!record.voidReason.isEmpty())
            line += QStringLiteral(" (%1)").arg(record.voidReason);
        lines.append(line + QStringLiteral(" [%1]").arg(payments.join(QStringLiteral("; "))));
    }
    return lines.join('\n');
}

// "7 void: 2026-12-01 10000, - 0": a record as a report reads it, "-" for a day that does not read.
QString Described(int number, bool isVoid, const std::vector<std::pair<QDate, qint64>> &payments)
{
    QStringList paid;
    for (const auto &[day, cents] : payments)
        paid << (day.isValid() ? day.toString(Qt::ISODate) : QStringLiteral("-")) + ' ' + QString::number(cents);
    // The blank after the colon belongs to the payments, so a record without any ends at the
    // colon: "12:" or "3 void:".
    return QStringLiteral("%1%2:%3")
        .arg(number)
        .arg(isVoid ? QStringLiteral(" void") : QString())
        .arg(paid.isEmpty() ? QString() : ' ' + paid.join(QStringLiteral(", ")));
}

// Brings a record of the book into the form the report's reader gives, with dates through
// ReadIsoDate and amounts as cents, so both can be compared as text. Payments keep their order in
// the record.
QString Described(int number, const PaymentRecord &record)
{
    std::vector<std::pair<QDate, qint64>> payments;
    for (const Payment &payment : record.payments)
        payments.emplace_back(ReadIsoDate(payment.date), payment.cents());
    return Described(number, record.isVoid, payments);
}

} // namespace

// Qt Test runs these slots in the order declared. One ending in _data is not a test itself but
// fills the table for the slot of the same name without the ending, which then runs once for each
// row, so both have to be renamed together.
class TestPaymentBook : public QObject
{
    Q_OBJECT

private slots:
    void cents_data();
    void cents();
    void roundMoneyCents_data();
    void roundMoneyCents();
    void roundMoneyCentsAsMoneyTextRounds();
    void writesTheFileLayout();
    void keepsWhatItDoesNotChange();
    void readsBackWhatItWrote();
    void readsHandEditedFiles_data();
    void readsHandEditedFiles();
    void damagedFileNamesItselfAndStaysWhole();
    void paidRecordsAsTheBookReadsThem_data();
    void paidRecordsAsTheBookReadsThem();
};

// Rows that do not read expect 0 cents, so ReadCents has to set its result even when it returns
// false. The last column marks the texts that the stricter ReadPlainCents takes as well.
void TestPaymentBook::cents_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("formatted");
    QTest::addColumn<bool>("plain"); // as the program writes amounts, read without a double

    QTest::addRow("money text") << "$112.00" << true << qint64(11200) << "$112.00" << true;
    QTest::addRow("plain number") << "12.5" << true << qint64(1250) << "$12.50" << true;
    // 0.125 dollars is 12.5 cents, which goes up to 13. ReadPlainCents refuses a third decimal, so
    // it never has to round one.
    QTest::addRow("half cent up") << "$0.125" << true << qint64(13) << "$0.13" << false;
    QTest::addRow("1.005 as read") << "1.005" << true << qint64(101) << "$1.01" << false;
    QTest::addRow("negative") << "$-0.05" << true << qint64(-5) << "$-0.05" << true;
    // 1234567890123456 cents is still below 2^53, 9007199254740992, up to which a double holds
    // every whole number.
    QTest::addRow("large") << "$12345678901234.56" << true << qint64(1234567890123456) << "$12345678901234.56" << true;
    QTest::addRow("comma") << "12,50" << false << qint64(0) << "$0.00" << false;
    QTest::addRow("empty") << "" << false << qint64(0) << "$0.00" << false;
    QTest::addRow("too large for cents") << "1e300" << false << qint64(0) << "$0.00" << false;
    QTest::addRow("a point without decimals") << "5." << true << qint64(500) << "$5.00" << true;
    // ReadCents puts up with the blank here and the second dollar sign in the next row, while
    // ReadPlainCents refuses both.
    QTest::addRow("leading blank") << " $5" << true << qint64(500) << "$5.00" << false;
    QTest::addRow("two dollar signs") << "$$5" << true << qint64(500) << "$5.00" << false;
    QTest::addRow("digits of another script") << QString::fromUtf8("٥") << false << qint64(0) << "$0.00" << false;
    // This would be 123456789012345600 cents, well past 2^53, where neighbouring cents can no
    // longer be told apart in a double. It is refused rather than read inexactly.
    QTest::addRow("sixteen digits, beyond a double's cents")
        << "$1234567890123456" << false << qint64(0) << "$0.00" << false;
}

void TestPaymentBook::cents()
{
    QFETCH(QString, text);
    QFETCH(bool, reads);
    QFETCH(qint64, cents);
    QFETCH(QString, formatted);
    QFETCH(bool, plain);
    // Starts at a value that no row expects, so a ReadCents that left its result unset would fail
    // the comparison with 0.
    qint64 read = -1;
    QCOMPARE(ReadCents(text, read), reads);
    QCOMPARE(read, cents);
    QCOMPARE(CentsText(read), formatted);
    // Compared only where the text is plain; what ReadPlainCents leaves here after a refusal is
    // not laid down.
    qint64 plainRead = -1;
    QCOMPARE(ReadPlainCents(text, plainRead), plain);
    if (plain)
        QCOMPARE(plainRead, cents);
}

// Refused values expect -1, the value the test starts with: RoundMoneyCents leaves its result
// untouched on failure, unlike ReadCents, which sets it to 0.
void TestPaymentBook::roundMoneyCents_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<qint64>("cents");

    // 0.125 is an eighth, which a double holds exactly, so 12.5 cents is a true half. It goes to
    // 13, and the same amount below zero to -13.
    QTest::addRow("a half cent, away from zero") << 0.125 << true << qint64(13);
    QTest::addRow("below zero") << -0.125 << true << qint64(-13);
    // The double below 1.005 is 1.00499999999999989…; its 15 digits read 1.005.
    QTest::addRow("1.005 as a person reads it") << 1.005 << true << qint64(101);
    QTest::addRow("2.675 likewise") << 2.675 << true << qint64(268);
    // The product falls just short of 3.015, so rounding the bare double would give 301. Read to
    // 15 digits it is 3.015, and 302 is expected.
    QTest::addRow("1.005 × 3 = 3.0149999999999997") << 1.005 * 3 << true << qint64(302);
    // addRow() takes a printf format, so the percent sign has to be doubled to show once.
    QTest::addRow("5 %% of 20.10") << 5.0 / 100 * 20.1 << true << qint64(101);
    QTest::addRow("just below a half cent") << 1.0049 << true << qint64(100);
    QTest::addRow("a half cent of ten billions") << 12345678901.235 << true << qint64(1234567890124);
    QTest::addRow("beyond 10^11") << 123456789012.345 << true << qint64(12345678901235);
    // 9000000000000000 cents lies just under 2^53. The next row's 1e17 dollars would be 1e19
    // cents, more than a qint64 holds, and has to be refused.
    QTest::addRow("every cent a double holds") << 90000000000000.0 << true << qint64(9000000000000000);
    QTest::addRow("too large for cents") << 1e17 << false << qint64(-1);
    QTest::addRow("zero") << 0.0 << true << qint64(0);
    QTest::addRow("zero below") << -0.0 << true << qint64(0);
    QTest::addRow("infinite") << std::numeric_limits<double>::infinity() << false << qint64(-1);
    QTest::addRow("no number") << std::numeric_limits<double>::quiet_NaN() << false << qint64(-1);
}

void TestPaymentBook::roundMoneyCents()
{
    QFETCH(double, value);
    QFETCH(bool, reads);
    QFETCH(qint64, cents);
    qint64 rounded = -1;
    QCOMPARE(RoundMoneyCents(value, rounded), reads);
    QCOMPARE(rounded, cents);
}

// Taxes at the rates people type on amounts of every size, and values of every size near a half
// cent and far from one, round to the cents MoneyText writes.
void TestPaymentBook::roundMoneyCentsAsMoneyTextRounds()
{
    // Differences are counted and only the first is described, so a broken rounding gives one
    // message and not one for each of several hundred thousand values.
    int differing = 0;
    QString first;
    // The yardstick is the long way round: MoneyText writes the value and ReadPlainCents reads
    // that text back as cents. RoundMoneyCents has to reach the same number directly, and a
    // refusal counts as a difference.
    const auto check = [&](double value) {
        qint64 written = 0, rounded = 0;
        QVERIFY(ReadPlainCents(MoneyText(value), written));
        if (!RoundMoneyCents(value, rounded) || rounded != written) {
            // Seventeen significant digits are enough to tell any double from its neighbours, so
            // the value in the message can be typed back in to repeat the case.
            if (differing++ == 0)
                first = QStringLiteral("%1: %2, MoneyText %3").arg(value, 0, 'g', 17).arg(rounded).arg(written);
        }
    };
    // Ten rates on each amount from -$50.00 to $300.00 in steps of a cent, 35001 amounts a rate.
    for (const double percent : {5.0, 7.0, 9.975, 13.0, 14.975, 0.5, 8.25, 12.5, 19.6, 33.333}) {
        for (qint64 cents = -5000; cents <= 30000; ++cents)
            check(percent / 100 * (static_cast<double>(cents) / 100));
    }
    // The seed is fixed, so the engine gives the same sequence on every run and a failure can be
    // repeated.
    std::mt19937_64 random(20260101);
    // Drawing the exponent evenly gives small and large amounts alike, where drawing the value
    // itself would give almost only large ones. The second factor lies between -1 and 1, so it
    // sets the sign and also shrinks the amount. Values stay below 10^12.9 dollars, under 10^15
    // cents and so within what a double counts exactly.
    std::uniform_real_distribution<double> exponent(-4, 12.9), sign(-1, 1);
    for (int i = 0; i < 100000; ++i) {
        const double value = sign(random) * std::pow(10.0, exponent(random));
        check(value);
        check(std::round(value * 1000) / 1000); // a third decimal: many halves
        // Puts each value on a half cent, as near as a double can: 12.34 becomes 12.345, and
        // -12.34 becomes -12.335.
        check(std::round(value * 100) / 100 + 0.005);
    }
    QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 differ, the first %2").arg(differing).arg(first)));
}

// Pins the saved file byte for byte, so a change of spacing, member order or line ends shows up
// here.
void TestPaymentBook::writesTheFileLayout()
{
    QTemporaryDir dir;
    const QString file = PaymentsFile(dir.path() + QLatin1Char('/'));
    {
        PaymentsStore store(file);
        PaymentRecord record;
        record.terms = 14;
        record.payments = {Paid("2026-12-01", "$100.00", "Cheque", "No. 1041"),
                           Paid("2026-12-02", "$12.00", "Cash", "a \"quote\"")};
        // Number 7 is put before 3 on purpose: the file keeps the order in which records were
        // added, while a book read from it goes by number.
        store.put(7, record);
        // Terms are left unset here, and the expected text shows what a new record starts with:
        // 30.
        PaymentRecord voided;
        voided.isVoid = true;
        voided.voidReason = QStringLiteral("Sent twice");
        store.put(3, voided);
        store.flush();
    }
    // The lines end in CRLF with none after the last brace, the defaults stand first although they
    // were never set, and an empty payment list still takes two lines.
    const QByteArray expected = "{\r\n"
                                "  \"defaults\" : {\r\n"
                                "    \"terms\" : 30\r\n"
                                "  },\r\n"
                                "  \"7\" : {\r\n"
                                "    \"terms\" : 14,\r\n"
                                "    \"void\" : false,\r\n"
                                "    \"void_reason\" : \"\",\r\n"
                                "    \"payments\" : [\r\n"
                                "      {\r\n"
                                "        \"date\" : \"2026-12-01\",\r\n"
                                "        \"amount\" : \"$100.00\",\r\n"
                                "        \"method\" : \"Cheque\",\r\n"
                                "        \"reference\" : \"No. 1041\"\r\n"
                                "      },\r\n"
                                "      {\r\n"
                                "        \"date\" : \"2026-12-02\",\r\n"
                                "        \"amount\" : \"$12.00\",\r\n"
                                "        \"method\" : \"Cash\",\r\n"
                                "        \"reference\" : \"a \\\"quote\\\"\"\r\n"
                                "      }\r\n"
                                "    ]\r\n"
                                "  },\r\n"
                                "  \"3\" : {\r\n"
                                "    \"terms\" : 30,\r\n"
                                "    \"void\" : true,\r\n"
                                "    \"void_reason\" : \"Sent twice\",\r\n"
                                "    \"payments\" : [\r\n"
                                "    ]\r\n"
                                "  }\r\n"
                                "}";
    QCOMPARE(ReadAll(file), expected);
}

void TestPaymentBook::keepsWhatItDoesNotChange()
{
    QTemporaryDir dir;
    const QString file = PaymentsFile(dir.path() + QLatin1Char('/'));
    // A hand-edited file: a comment, a member of its own, another layout.
    WriteAll(file,
             "{ // kept by hand\n"
             "  'defaults': {'terms': 15},\n"
             "  \"5\": {\"terms\": 7, \"void\": false, \"void_reason\": \"\", \"payments\": [], \"note\": \"mine\"},\n"
             "  \"9\": {\"terms\": 0, \"void\": false, \"void_reason\": \"\", \"payments\": []}\n"
             "}\n");
    {
        PaymentsStore store(file);
        QCOMPARE(store.defaultTerms(), 15);
        // Changing a record means taking a copy, altering it and putting it back. PaymentRecord
        // has no place for "note", so the store has to carry that member over from the file
        // itself.
        PaymentRecord record = store.record(5);
        QCOMPARE(record.terms, 7);
        record.payments.push_back(Paid("2026-12-03", "$1.00", "Card"));
        store.put(5, record);
        QVERIFY(store.remove(9));
        // The second call finds nothing to remove and says so by returning false.
        QVERIFY(!store.remove(9));
        store.flush();
    }
    const PaymentBook book = LoadPaymentBook(file);
    QCOMPARE(book.defaultTerms, 15);
    QCOMPARE(book.records.size(), std::size_t(1));
    QCOMPARE(book.recordFor(5).paidCents(), qint64(100));
    // The hand-edited file has no blank before this colon, so a match shows that the member was
    // kept and also written anew in the program's layout.
    QVERIFY(ReadAll(file).contains("\"note\" : \"mine\""));
    // An invoice with no record takes the default terms.
    QCOMPARE(book.recordFor(9).terms, 15);
}

void TestPaymentBook::readsBackWhatItWrote()
{
    QTemporaryDir dir;
    const QString file = PaymentsFile(dir.path() + QLatin1Char('/'));
    QCOMPARE(LoadPaymentBook(file).records.size(), std::size_t(0)); // a missing file is an empty book
    int missingRead = 0;
    // A missing file is no error for the report either: the callback is not called and nothing is
    // thrown.
    ReadPaidRecords(file, [&](const PaidRecord &) { ++missingRead; });
    QCOMPARE(missingRead, 0);
    PaymentRecord record;
    // Zero is a real value and not an absent one. With the default set to 45 below, a reader that
    // took 0 for "not given" would return 45.
    record.terms = 0;
    // A line break and a letter outside ASCII have to come through the escaping unchanged.
    record.voidReason = QStringLiteral("Zeile 1\r\nZeile 2 ü");
    record.payments = {Paid("2026-01-31", "$0.10", "Other", "x"), Paid("2026-02-01", "$0.20", "Bank transfer")};
    {
        PaymentsStore store(file);
        store.setDefaultTerms(45);
        // 100000 is the highest number that counts as an invoice; the tables below have 100001
        // passed over.
        store.put(100000, record);
        store.flush();
    }
    const PaymentBook book = LoadPaymentBook(file);
    QCOMPARE(book.defaultTerms, 45);
    const PaymentRecord back = book.recordFor(100000);
    QCOMPARE(back.terms, 0);
    QCOMPARE(back.voidReason, record.voidReason);
    QCOMPARE(back.payments.size(), std::size_t(2));
    QCOMPARE(back.payments[1].method, QStringLiteral("Bank transfer"));
    QCOMPARE(back.paidCents(), qint64(30)); // exact, where 0.1 + 0.2 is not
    QCOMPARE(DescribePayments(back), QStringLiteral("2 payments, $0.30"));
}

void TestPaymentBook::readsHandEditedFiles_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("book");

    QTest::addRow("empty") << QByteArray("{}") << "defaults 30";
    // Record 5 has no terms and comes before the defaults, yet it gets 15. The default can
    // therefore be filled in only once the whole file has been read.
    QTest::addRow("defaults after the records they apply to")
        << QByteArray(R"({"5": {"payments": []}, "defaults": {"terms": 15}, "6": {"terms": 2}})")
        << "defaults 15\n5: terms 15 []\n6: terms 2 []";
    QTest::addRow("defaults that are no object or no number")
        << QByteArray(R"({"defaults": 15, "1": {}})") << "defaults 30\n1: terms 30 []";
    QTest::addRow("default terms as text")
        << QByteArray(R"({"defaults": {"terms": "15"}, "1": {}})") << "defaults 30\n1: terms 30 []";
    // Fractions are cut off and not rounded, 7.9 giving 7, and negative terms are kept as they
    // are.
    QTest::addRow("terms as numbers are read")
        << QByteArray(R"({"1": {"terms": 7.9}, "2": {"terms": 1e2}, "3": {"terms": -5}, "4": {"terms": 0}})")
        << "defaults 30\n1: terms 7 []\n2: terms 100 []\n3: terms -5 []\n4: terms 0 []";
    // A number in quotes is not taken as one. 2e9 would fit a 32-bit int but is refused all the
    // same, so the reader's own limit is lower.
    QTest::addRow("terms that cannot be read keep the default")
        << QByteArray(R"({"defaults": {"terms": 20}, "1": {"terms": "7"}, "2": {"terms": 2e9}, "3": {"terms": null}})")
        << "defaults 20\n1: terms 20 []\n2: terms 20 []\n3: terms 20 []";
    QTest::addRow("void only when true")
        << QByteArray(R"({"1": {"void": "yes"}, "2": {"void": 1}, "3": {"void": true, "void_reason": 5},
                          "4": {"void": false, "void_reason": "kept"}})")
        << "defaults 30\n1: terms 30 []\n2: terms 30 []\n3: terms 30 void []\n4: terms 30 (kept) []";
    QTest::addRow("payments that are no list")
        << QByteArray(R"({"1": {"payments": {"date": "2026-01-01"}}})") << "defaults 30\n1: terms 30 []";
    // Entries that are no object are dropped without a trace, and the payment inside the nested
    // list is not lifted out of it. Only the last entry is left.
    QTest::addRow("entries of the payments that are no object")
        << QByteArray(R"({"1": {"payments": [1, "x", [{"date": "2026-01-01"}], null, {"amount": "$2.00"}]}})")
        << "defaults 30\n1: terms 30 [|$2.00||]";
    // Here the entries are objects, so both payments stay and only the unfit fields become empty.
    // The day inside the nested object must not end up as the payment's date.
    QTest::addRow("members of a payment that are no text")
        << QByteArray(R"({"1": {"payments": [{"date": 20260101, "amount": "$1.00", "method": null,
                                              "reference": ["a"], "note": "x"},
                                             {"date": {"day": "2026-01-02"}, "method": "Cash"}]}})")
        << "defaults 30\n1: terms 30 [|$1.00||; ||Cash|]";
    // The payments inside "note" lie a level deeper and are not the record's own: $9.00 must not
    // appear. A reader that goes by member names alone, without minding the depth, would fail
    // here.
    QTest::addRow("members of its own beside a record")
        << QByteArray(R"({"1": {"note": {"payments": [{"amount": "$9.00"}]}, "terms": 3,
                          "payments": [{"amount": "$1.00", "extra": [1, 2]}], "more": [1]}})")
        << "defaults 30\n1: terms 3 [|$1.00||]";
    QTest::addRow("names and texts with escapes")
        << QByteArray(R"({"\u0035": {"\u0074erms": 9, "p\u0061yments": [{"d\u0061te": "2026-01-02",
                          "reference": "a \"quote\" \u00fc\/"}]}, "defaults": {"term\u0073": 12}})")
        << "defaults 12\n5: terms 9 [2026-01-02|||a \"quote\" \u00fc/]";
    // An invoice is a member named 1 to 100000, without leading zeros, whose value is an object.
    // "12" has a fitting name but holds a number, so it is left out too.
    QTest::addRow("members that are no invoice")
        << QByteArray(R"({"0": {}, "007": {}, "100001": {}, "abc": {"payments": [{"amount": "$1.00"}]},
                          "12": 5, "-3": {}, "100000": {"terms": 1}})")
        << "defaults 30\n100000: terms 1 []";
    // Records come out by number, but the payments of each stay in the order of the file. The date
    // "d" is kept as text, since the book does not check dates on loading.
    QTest::addRow("records out of order, several payments")
        << QByteArray(R"({"9": {"payments": [{"amount": "$1.00"}, {"amount": "$2.00", "date": "d"}]},
                          "2": {"payments": [{"method": "Card"}]}})")
        << "defaults 30\n2: terms 30 [||Card|]\n9: terms 30 [|$1.00||; d|$2.00||]";
    QTest::addRow("comments and single quotes")
        << QByteArray("{ // by hand\n 'defaults': {'terms': 10}, /* old */ '3': {'payments': [{'amount': '$3.00'}]}}")
        << "defaults 10\n3: terms 10 [|$3.00||]";
}

void TestPaymentBook::readsHandEditedFiles()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, book);
    QTemporaryDir dir;
    const QString file = PaymentsFile(dir.path() + QLatin1Char('/'));
    WriteAll(file, text);
    QCOMPARE(Described(LoadPaymentBook(file)), book);
    // A store that changes nothing reads the default terms and each record as the book does.
    PaymentsStore store(file);
    const PaymentBook read = LoadPaymentBook(file);
    QCOMPARE(store.defaultTerms(), read.defaultTerms);
    for (const auto &[number, record] : read.records) {
        QVERIFY(store.hasRecord(number));
        // Each record is wrapped in a book of its own so that Described() compares all its fields
        // at once, including terms taken from the default.
        PaymentBook one;
        one.defaultTerms = read.defaultTerms;
        one.records[number] = store.record(number);
        PaymentBook expected;
        expected.defaultTerms = read.defaultTerms;
        expected.records[number] = record;
        QCOMPARE(Described(one), Described(expected));
    }
}

void TestPaymentBook::damagedFileNamesItselfAndStaysWhole()
{
    QTemporaryDir dir;
    const QString file = PaymentsFile(dir.path() + QLatin1Char('/'));
    // The text breaks off inside record 7, so a reader has already seen good members before it
    // meets the error.
    const QByteArray damaged = "{\r\n  \"7\" : {\r\n    \"terms\" : 14,";
    WriteAll(file, damaged);
    try {
        LoadPaymentBook(file);
        QFAIL("a damaged file was read");
    } catch (const StoreError &error) {
        // The message opens with the path on a line of its own and then gives the parser's account
        // with the position, so a user can find the place in the file.
        QVERIFY2(error.message().startsWith(file + QLatin1Char('\n')), qPrintable(error.message()));
        QVERIFY(error.message().contains(QLatin1String("Error at line")));
    }
    try {
        ReadPaidRecords(file, [](const PaidRecord &) {});
        QFAIL("a damaged file was read for its payments");
    } catch (const StoreError &error) {
        QVERIFY2(error.message().startsWith(file + QLatin1Char('\n')), qPrintable(error.message()));
        QVERIFY(error.message().contains(QLatin1String("Error at line")));
    }
    // Opening, changing and saving all stand in the one try block: it does not matter which of
    // them throws, as long as the file is not replaced.
    try {
        PaymentsStore store(file);
        store.put(8, PaymentRecord());
        store.flush();
        QFAIL("a damaged file was written over");
    } catch (const StoreError &error) {
        QVERIFY2(error.message().startsWith(file), qPrintable(error.message()));
    }
    QCOMPARE(ReadAll(file), damaged);
}

// Expected texts give the number, a void mark and then each payment as its day and cents. They
// follow the order of the file, because the callback gets records as they are met.
void TestPaymentBook::paidRecordsAsTheBookReadsThem_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("records"); // in the file's order

    QTest::addRow("as the program writes it") << QByteArray(R"({ "defaults" : { "terms" : 30 },
  "7" : { "terms" : 14, "void" : false, "void_reason" : "",
          "payments" : [ { "date" : "2026-12-01", "amount" : "$100.00", "method" : "Cheque", "reference" : "1041" },
                         { "date" : "2026-12-02", "amount" : "$12.00", "method" : "Cash", "reference" : "" } ] },
  "3" : { "terms" : 30, "void" : true, "void_reason" : "Sent twice", "payments" : [ ] },
  "12" : { "terms" : 30, "void" : false, "void_reason" : "", "payments" : [ ] } })")
                                              << QStringList {"7: 2026-12-01 10000, 2026-12-02 1200", "3 void:", "12:"};
    // In record 5 "void" comes after the payments, so a record can be handed over only when its
    // end is reached. The amount "$-3.50" gives -350 cents.
    QTest::addRow("edited by hand") << QByteArray(R"(// kept by hand
{ '5' : { 'payments' : [ { 'amount' : '$-3.50', 'd\u0061te' : '2026-02-01', 'note' : 'refund' } ],
          "v\u006fid" : true, /* later */ 'terms' : 7 },
  "9" : { "payments" : [ { "date" : "2026-02-03", "amount" : " 12.5" } ] } })")
                                    << QStringList {"5 void: 2026-02-01 -350", "9: 2026-02-03 1250"};
    // Record 1 is left with two payments: one whose amount is a number and not text, and one that
    // is empty. Both count as 0 cents without a day.
    QTest::addRow("kinds that read as nothing") << QByteArray(
        R"({ "1" : { "void" : "true", "payments" : [ 5, null, "x", [ { "date" : "2026-01-01" } ],
                                                { "date" : null, "amount" : 12.5 }, { } ] },
  "2" : { "void" : 1, "payments" : { "0" : { "date" : "2026-01-01", "amount" : "$1.00" } } },
  "3" : { "payments" : [ { "date" : { "day" : "2026-01-01" }, "amount" : [ "$1.00" ],
                           "more" : { "date" : "2027-01-01", "amount" : "$9.00" } } ] } })")
                                                << QStringList {"1: - 0, - 0", "2:", "3: - 0"};
    // An unreadable date or amount does not drop the payment; the day shows as "-" and the amount
    // counts as 0. ISO days need two-digit months and days, and 30 February is no day, while "1e2"
    // does read as 100 dollars.
    QTest::addRow("dates and amounts that do not read")
        << QByteArray(R"({ "4" : { "payments" : [ { "date" : "03/02/2026", "amount" : "12,50" },
                                          { "date" : "2026-2-3", "amount" : "1e2" },
                                          { "amount" : "$1.00" }, { "date" : "2026-02-30", "amount" : "five" },
                                          { "date" : "2026-02-28", "amount" : "$1.005" } ] } })")
        << QStringList {"4: - 0, - 10000, - 100, - 0, 2026-02-28 101"};
    QTest::addRow("members that are no invoice") << QByteArray(
        R"({ "defaults" : { "terms" : 15, "payments" : [ { "date" : "2026-01-01", "amount" : "$1" } ] },
  "notes" : { "payments" : [ { "date" : "2026-01-01", "amount" : "$1.00" } ] },
  "007" : { "payments" : [ { "date" : "2026-01-01", "amount" : "$1.00" } ] },
  "0" : { "void" : true }, "100001" : { "void" : true }, "8" : "not a record", "10" : [ { "void" : true } ],
  "11" : { "payments" : [ { "date" : "2026-01-01", "amount" : "$2.00" } ] } })")
                                                 << QStringList {"11: 2026-01-01 200"};
    QTest::addRow("records out of order, payments not by day")
        << QByteArray(R"({ "30" : { "payments" : [ { "date" : "2026-03-02", "amount" : "$2.00" },
                                           { "date" : "2026-01-02", "amount" : "$1.00" } ] },
  "100000" : { "void" : true }, "1" : { "payments" : [ { "date" : "2026-01-01", "amount" : "$0.01" } ] } })")
        << QStringList {"30: 2026-03-02 200, 2026-01-02 100", "100000 void:", "1: 2026-01-01 1"};
}

// The report's reading of the file gives what the book gives of each record, dates read as ISO
// days and amounts as cents, whatever the file holds.
void TestPaymentBook::paidRecordsAsTheBookReadsThem()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, records);

    QTemporaryDir dir;
    const QString file = PaymentsFile(dir.path() + QLatin1Char('/'));
    WriteAll(file, text);
    QStringList read;
    ReadPaidRecords(
        file, [&](const PaidRecord &record) { read << Described(record.number, record.isVoid, record.payments); });
    QCOMPARE(read, records);

    const PaymentBook book = LoadPaymentBook(file);
    QStringList fromBook;
    for (const auto &[number, record] : book.records)
        fromBook << Described(number, record);
    // The book goes by number and the report by the order of the file, so the report's texts are
    // sorted before the two are compared.
    QStringList sorted = read;
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
        // Takes what stands before the colon, then before the blank, so "3 void:" gives 3.
        // Compared as numbers, since as text "100000" would come before "30".
        return a.section(QLatin1Char(':'), 0, 0).section(' ', 0, 0).toInt()
            < b.section(QLatin1Char(':'), 0, 0).section(' ', 0, 0).toInt();
    });
    QCOMPARE(sorted, fromBook);
}

// Makes a main() with a QCoreApplication, so the tests run without a display. The include after it
// brings in the moc output, which a Q_OBJECT class declared in a .cpp file needs.
QTEST_GUILESS_MAIN(TestPaymentBook)
#include "tst_payment_book.moc"
