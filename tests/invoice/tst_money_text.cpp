/*
 * Checks the text side of the invoice: reading numbers, writing money and quantities, handling "$"
 * signs, and judging single key presses. Most tests are tables, with one function listing the rows
 * and the function of the same name checking one row. Numbers are read and written with a point
 * whatever the system locale is. The locale's decimal sign matters to FilterKey alone, which is
 * told it as a parameter.
 */
#include "invoice/key_rules.h"
#include "invoice/money_text.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QLocale>
#include <QTest>

using namespace tally;

// Lets KeyRefusal be a column type in the key table and be read back with QFETCH.
Q_DECLARE_METATYPE(tally::KeyRefusal)

class MoneyTextTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The second CTest run of this program uses a German locale: reading and writing
        // must not follow it.
        if (qEnvironmentVariableIsSet("TV_EXPECT_DECIMAL_COMMA"))
            QCOMPARE(QLocale::system().decimalPoint(), QString(","));
    }

    void readNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("decimal") << "12.5" << true << 12.5;
        QTest::newRow("leading point") << ".5" << true << 0.5;
        QTest::newRow("trailing point") << "5." << true << 5.0;
        // Blanks are accepted in front of a number but not behind it, as "trailing blank" below
        // shows; a tab is refused even in front.
        QTest::newRow("leading blank") << " 7" << true << 7.0;
        // A point without digits reads as 0 and does not fail. An edit therefore causes no error
        // while the user has typed just the point.
        QTest::newRow("lone point") << "." << true << 0.0;
        QTest::newRow("signs") << "-3" << true << -3.0;
        QTest::newRow("plus") << "+2.25" << true << 2.25;
        QTest::newRow("exponent") << "1e2" << true << 100.0;
        QTest::newRow("exponent sign") << "2.5E-1" << true << 0.25;
        // Too small for a double counts as 0 and succeeds, whereas too large, as in "1e999",
        // fails.
        QTest::newRow("underflow is zero") << "1e-999" << true << 0.0;
        QTest::newRow("trailing blank") << "7 " << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("blanks only") << "   " << false << 0.0;
        QTest::newRow("sign only") << "-" << false << 0.0;
        QTest::newRow("two points") << "1.2.3" << false << 0.0;
        // A comma is refused both as grouping and as decimal sign. Dropping it would turn "1,5"
        // into 15, and stopping at it would give 1.
        QTest::newRow("grouping") << "1,000" << false << 0.0;
        QTest::newRow("decimal comma") << "1,5" << false << 0.0;
        // The reader itself knows no "$"; callers have to strip it first.
        QTest::newRow("dollar") << "$5" << false << 0.0;
        QTest::newRow("two dollars") << "$$" << false << 0.0;
        QTest::newRow("letters") << "abc" << false << 0.0;
        QTest::newRow("exponent without digits") << "1e" << false << 0.0;
        QTest::newRow("overflow") << "1e999" << false << 0.0;
        // No exponent is needed to overflow: 400 nines are close to 1e400, beyond the limit near
        // 1.8e308.
        QTest::newRow("long overflow") << QString(400, QLatin1Char('9')) << false << 0.0;
        QTest::newRow("inf") << "inf" << false << 0.0;
        QTest::newRow("nan") << "nan" << false << 0.0;
        QTest::newRow("hex") << "0x10" << false << 0.0;
        QTest::newRow("non-ASCII digit") << QString::fromUtf8("\xd9\xa3") << false << 0.0;
        // The length of 3 keeps the "2" behind the NUL in the text. Reading must not stop at the
        // NUL and return 1.
        QTest::newRow("NUL inside") << QString::fromUtf16(u"1\u00002", 3) << false << 0.0;
        QTest::newRow("tab before") << "\t1" << false << 0.0;
    }

    void readNumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        // Starts at a value no row expects, so the comparison below also proves that a failed read
        // sets the number to 0 and does not leave it alone.
        double number = 42;
        QCOMPARE(ReadNumber(text, number), ok);
        QCOMPARE(number, value);
    }

    void readNumberOfHugeText()
    {
        double number = 1;
        QVERIFY(!ReadNumber(QString(10000, QLatin1Char('x')), number));
        QCOMPARE(number, 0.0);
        // 10,001 zeros after the point put the value far below the smallest double, so it reads as
        // 0 and still succeeds.
        QVERIFY(ReadNumber(QStringLiteral("0.") + QString(10000, QLatin1Char('0')) + QStringLiteral("1"), number));
        QCOMPARE(number, 0.0);
        // 300 ones are about 1.11e299, long but within range, so length alone is no reason to
        // refuse.
        QVERIFY(ReadNumber(QString(300, QLatin1Char('1')), number));
        QVERIFY(number > 1e299 && number < 1e300);
    }

    void moneyRounding_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("money");
        QTest::newRow("zero") << 0.0 << "$0.00";
        QTest::newRow("no grouping") << 1234.5 << "$1234.50";
        QTest::newRow("half up") << 0.125 << "$0.13";
        QTest::newRow("down") << 2.004 << "$2.00";
        // The nearest double lies just below 1.005, so rounding its exact value would give $1.00.
        // Rounding goes by the number as written to 15 digits, which ends in a full half cent; the
        // same holds for 2.675.
        QTest::newRow("1.005 as written") << 1.005 << "$1.01";
        QTest::newRow("2.675 as written") << 2.675 << "$2.68";
        QTest::newRow("product") << 0.5 * 0.25 << "$0.13";
        QTest::newRow("sum") << 0.1 + 0.2 << "$0.30";
        QTest::newRow("three times 0.10") << 3 * 0.1 << "$0.30";
        // The product 3.015 likewise lies a little low as a double and is rounded as 3.015.
        QTest::newRow("1.005 times 3 as a person reads it") << 1.005 * 3 << "$3.02";
        QTest::newRow("negative") << -5.0 << "$-5.00";
        QTest::newRow("negative half away from zero") << -0.125 << "$-0.13";
        // A value that rounds to zero loses its minus sign, so "$-0.00" never shows.
        QTest::newRow("negative zero") << -0.001 << "$0.00";
        // The half cent carries through all the digits and makes the number longer.
        QTest::newRow("carry") << 9.995 << "$10.00";
        QTest::newRow("tiny") << 1e-20 << "$0.00";
        QTest::newRow("large") << 1e20 << "$100000000000000000000.00";
        // Above 10^12 the cents lie beyond 15 digits: the double's own digits count.
        QTest::newRow("12 digits, half up") << 999999999999.995 << "$1000000000000.00";
        // The fraction .125 is an exact sum of powers of two, so this is a true tie, and it moves
        // away from zero on both sides.
        QTest::newRow("13 digits, exact tie away from zero") << 1234567890123.125 << "$1234567890123.13";
        QTest::newRow("13 digits, exact tie negative") << -1234567890123.375 << "$-1234567890123.38";
        QTest::newRow("13 digits") << 9999999999999.99 << "$9999999999999.99";
        QTest::newRow("10^13") << 1e13 << "$10000000000000.00";
        QTest::newRow("10^13 and 5 cents") << 10000000000000.05 << "$10000000000000.05";
        QTest::newRow("14 digits and cents") << 12345678901234.56 << "$12345678901234.56";
        QTest::newRow("14 digits negative") << -12345678901234.56 << "$-12345678901234.56";
        // Doubles of this size are 1/512 apart. The one nearest to .005 is .005859375, which lies
        // above half a cent and gives .01.
        QTest::newRow("14 digits, half cent") << 10000000000000.005 << "$10000000000000.01";
        QTest::newRow("14 digits, a cent") << 70000000000000.01 << "$70000000000000.01";
        QTest::newRow("15 digits") << 123456789012345.67 << "$123456789012345.67";
        QTest::newRow("15 digits negative") << -123456789012345.67 << "$-123456789012345.67";
        // A cent finer than the double: its nearest value, 99999999999999.984375, is what it holds.
        QTest::newRow("cents finer than the double") << 99999999999999.99 << "$99999999999999.98";
        QTest::newRow("10^15 and a half") << 1000000000000000.5 << "$1000000000000000.50";
        QTest::newRow("sum of large amounts") << 12345678901234.5 + 0.06 << "$12345678901234.56";
        // Neither an infinite nor an undefined number has digits to show, so both give the word
        // without a "$".
        QTest::newRow("overflowed") << std::numeric_limits<double>::infinity() << "Overflow";
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "Overflow";
    }

    void moneyRounding()
    {
        QFETCH(double, value);
        QFETCH(QString, money);
        QCOMPARE(MoneyText(value), money);
        // The written text, read back, must equal RoundMoney exactly. Cells and sums would drift
        // apart if the two rounded differently. "Overflow" holds no number and is left out.
        if (money.startsWith(QLatin1Char('$'))) {
            double back = 0;
            QVERIFY(ReadNumber(money.mid(1), back));
            QCOMPARE(RoundMoney(value), back);
        }
    }

    void quantityText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << 1.0 << "1";
        QTest::newRow("two and a half") << 2.5 << "2.5";
        // Quantities are written with 15 significant digits at most and without trailing zeros.
        // That also hides the noise in 0.1 + 0.2, which a double holds as 0.30000000000000004.
        QTest::newRow("a third") << 1.0 / 3 << "0.333333333333333";
        QTest::newRow("zero") << 0.0 << "0";
        // The sign of a negative zero is dropped.
        QTest::newRow("negative zero") << -0.0 << "0";
        QTest::newRow("seven") << 7.0 << "7";
        QTest::newRow("sum noise") << 0.1 + 0.2 << "0.3";
        QTest::newRow("small") << 0.0001 << "0.0001";
        QTest::newRow("negative") << -1.25 << "-1.25";
        QTest::newRow("fifteen digits") << 123456789012345.0 << "123456789012345";
        // 1e20 would need 21 digits, so it switches to an exponent, written with a capital E and
        // no plus sign.
        QTest::newRow("huge") << 1e20 << "1E20";
        QTest::newRow("tiny") << 1.5e-7 << "1.5E-7";
    }

    void quantityText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(QuantityText(value), text);
    }

    void dollarHelpers_data()
    {
        // One input and the result of each helper: StripDollar, EnsureDollar and FormatMoneyText.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stripped");
        QTest::addColumn<QString>("ensured");
        QTest::addColumn<QString>("formatted");
        QTest::newRow("plain number") << "12.5"
                                      << "12.5"
                                      << "$12.5"
                                      << "$12.50";
        // Stripping removes every "$", wherever it stands. Ensuring adds one only when there is
        // none at all, so "$$3" stays as it is.
        QTest::newRow("two dollars") << "$$3"
                                     << "3"
                                     << "$$3"
                                     << "$3.00";
        QTest::newRow("scattered") << "$1$2"
                                   << "12"
                                   << "$1$2"
                                   << "$12.00";
        // Once stripped, "abc" is not a number, so formatting gives back the original text with
        // its "$" and not the stripped one.
        QTest::newRow("text with dollar") << "abc$"
                                          << "abc"
                                          << "abc$"
                                          << "abc$";
        // An empty text gets a "$" when one is ensured but stays empty when formatted, so an empty
        // cell does not turn into "$0.00".
        QTest::newRow("empty") << ""
                               << ""
                               << "$"
                               << "";
        QTest::newRow("money") << "5.00"
                               << "5.00"
                               << "$5.00"
                               << "$5.00";
        QTest::newRow("dollar after") << "5$"
                                      << "5"
                                      << "5$"
                                      << "$5.00";
        // The word has no "$" of its own, and EnsureDollar leaves it without one.
        QTest::newRow("overflow word") << "Overflow"
                                       << "Overflow"
                                       << "Overflow"
                                       << "Overflow";
        // Too large to read, so formatting leaves it alone, though EnsureDollar, which does not
        // look at the number, still adds the "$".
        QTest::newRow("overflowing amount") << "1e999"
                                            << "1e999"
                                            << "$1e999"
                                            << "1e999";
    }

    void dollarHelpers()
    {
        QFETCH(QString, text);
        QFETCH(QString, stripped);
        QFETCH(QString, ensured);
        QFETCH(QString, formatted);
        QCOMPARE(StripDollar(text), stripped);
        QCOMPARE(EnsureDollar(text), ensured);
        QCOMPARE(FormatMoneyText(text), formatted);
    }

    void appendLine()
    {
        QString errors;
        AppendLine(errors, "A");
        // The line end follows the text even on the first line, so lines can be appended without
        // looking at what is there.
        QCOMPARE(errors, QString("A\r\n"));
        AppendLine(errors, "B");
        QCOMPARE(errors, QString("A\r\nB\r\n"));
    }

    // delivered: the code the control receives, 0 when the key is refused for the reason given.
    void keyRules_data()
    {
        QTest::addColumn<int>("rule");
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("decimalPoint");
        QTest::addColumn<int>("delivered");
        QTest::addColumn<KeyRefusal>("refusal");
        // The rules travel through the table as plain int and are turned back into KeyRule in the
        // test, so the enum needs no meta-type of its own.
        const int qty = int(KeyRule::Quantity);
        const int money = int(KeyRule::Money);
        const int any = int(KeyRule::Any);
        const QString point(".");
        const QString comma(",");
        const KeyRefusal none = KeyRefusal::None;
        struct Row
        {
            const char *tag;
            int rule;
            QString current;
            int code;
            QString decimalPoint;
            int delivered;
            KeyRefusal refusal;
        };
        // Under the number rules backspace (8) and the codes 22 and 23 pass, while 24 and 31 are
        // judged like characters and refused. Under Any they are not judged. With a comma locale a
        // typed "," is first turned into ".", so it is delivered as a point in "12" but refused as
        // a second point in "12.5". A text column keeps its comma as typed.
        const QList<Row> rows {
            {"qty digit", qty, "", '7', point, '7', none},
            {"qty first point", qty, "1", '.', point, '.', none},
            {"qty second point", qty, "1.5", '.', point, 0, KeyRefusal::SecondPoint},
            {"qty dollar", qty, "", '$', point, 0, KeyRefusal::NotAllowed},
            {"qty minus", qty, "", '-', point, 0, KeyRefusal::NotAllowed},
            {"qty letter", qty, "", 'a', point, 0, KeyRefusal::NotAllowed},
            {"qty backspace", qty, "1", 8, point, 8, none},
            {"qty Ctrl+V", qty, "", 22, point, 22, none},
            {"qty code 23", qty, "", 23, point, 23, none},
            {"qty Ctrl+X is judged", qty, "12", 24, point, 0, KeyRefusal::NotAllowed},
            {"qty code 31 is judged", qty, "", 31, point, 0, KeyRefusal::NotAllowed},
            {"money dollar in $12", money, "$12", '$', point, 0, KeyRefusal::SecondDollar},
            {"money point in $12", money, "$12", '.', point, '.', none},
            {"money dollar in 12", money, "12", '$', point, '$', none},
            {"money second point", money, "1.2", '.', point, 0, KeyRefusal::SecondPoint},
            // "12,50" must never become 1250 without a word.
            {"money comma", money, "12", ',', point, 0, KeyRefusal::DecimalComma},
            {"qty comma", qty, "1", ',', point, 0, KeyRefusal::DecimalComma},
            {"money letter", money, "", 'x', point, 0, KeyRefusal::NotAllowed},
            // Where the locale writes decimals with ",", that key enters the "." numbers are read with.
            {"comma locale: money comma", money, "12", ',', comma, '.', none},
            {"comma locale: qty comma", qty, "", ',', comma, '.', none},
            {"comma locale: comma after a point", money, "12.5", ',', comma, 0, KeyRefusal::SecondPoint},
            {"comma locale: point still typed", qty, "3", '.', comma, '.', none},
            {"comma locale: description keeps its comma", any, "Pen", ',', comma, ',', none},
            {"any letter", any, "", 'x', point, 'x', none},
            {"any comma", any, "", ',', point, ',', none},
            {"any non-ASCII", any, "", 0xE9, point, 0xE9, none},
            {"any Ctrl+X", any, "", 24, point, 24, none},
        };
        for (const Row &row : rows)
            QTest::addRow("%s", row.tag) << row.rule << row.current << row.code << row.decimalPoint << row.delivered
                                         << row.refusal;
    }

    void keyRules()
    {
        QFETCH(int, rule);
        QFETCH(QString, current);
        QFETCH(int, code);
        QFETCH(QString, decimalPoint);
        QFETCH(int, delivered);
        QFETCH(KeyRefusal, refusal);
        bool edited = false;
        // The key is judged against the text already in the control, which is how a second "." or
        // "$" is found. The decimal sign is passed in, so both kinds of locale are tested without
        // changing the system's.
        const KeyVerdict verdict = FilterKey(KeyRule(rule), char16_t(code), current, edited, decimalPoint.at(0));
        QCOMPARE(int(verdict.code), delivered);
        QCOMPARE(verdict.refusal, refusal);
        // The flag is set exactly when a key is delivered, whether or not it was changed on the
        // way, as from "," to ".".
        QCOMPARE(edited, delivered != 0);
        // A refused key never clears a flag that is already set.
        edited = true;
        FilterKey(KeyRule(rule), char16_t(code), current, edited, decimalPoint.at(0));
        QVERIFY(edited);
    }

    // Every refusal says why in a few words, and what a cell takes is what its rule takes.
    void refusalTexts()
    {
        QCOMPARE(RefusalText(KeyRule::Money, KeyRefusal::DecimalComma), QString("Use \".\" for decimals"));
        // The hint about the comma is the same for both number rules, while the one for other
        // characters lists what the rule takes: "$" for Money, not for Quantity.
        QCOMPARE(RefusalText(KeyRule::Quantity, KeyRefusal::DecimalComma), QString("Use \".\" for decimals"));
        QCOMPARE(RefusalText(KeyRule::Quantity, KeyRefusal::NotAllowed), QString("Only digits and \".\" here"));
        QCOMPARE(RefusalText(KeyRule::Money, KeyRefusal::NotAllowed), QString("Only digits, \".\" and \"$\" here"));
        QCOMPARE(RefusalText(KeyRule::Money, KeyRefusal::SecondPoint), QString("Only one \".\" in a number"));
        QCOMPARE(RefusalText(KeyRule::Money, KeyRefusal::SecondDollar), QString("Only one \"$\" in an amount"));
        // A key that was accepted has no reason to show, so the text is empty.
        QCOMPARE(RefusalText(KeyRule::Money, KeyRefusal::None), QString());
    }

    void columnsHaveTheirRules()
    {
        // Columns count from 0: description, quantity, amount, total. The total takes any key
        // under these rules, and the tax grid's percentage follows the quantity rule, so no "$"
        // can be typed there.
        QCOMPARE(ItemsGridRule(0), KeyRule::Any);
        QCOMPARE(ItemsGridRule(1), KeyRule::Quantity);
        QCOMPARE(ItemsGridRule(2), KeyRule::Money);
        QCOMPARE(ItemsGridRule(3), KeyRule::Any);
        QCOMPARE(TaxGridRule(0), KeyRule::Any);
        QCOMPARE(TaxGridRule(1), KeyRule::Quantity);
        QCOMPARE(TaxGridRule(2), KeyRule::Any);
        // Shipping follows the amount column, so a "$" may be typed there, as the calculation
        // accepts it.
        QCOMPARE(ShippingEditRule(), KeyRule::Money);
    }
};

TV_TEST_MAIN(MoneyTextTest)
#include "tst_money_text.moc"
