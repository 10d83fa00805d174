/*
 * Checks how an invoice form becomes the snapshot that a print command works from. Each test fills
 * a plain form and calls the build helper, which passes in hooks that take scripted answers and
 * record what they were called with. The tests pin down an order: the question about edits comes
 * first, a recalculation happens before the totals are read, and the logo is read only once the
 * tax summary has succeeded. A cancelled question or a tax error makes the build return false,
 * while a logo that cannot be read throws.
 */
#include "invoice/snapshot_builder.h"
#include "support/plain_invoice_form.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <functional>
#include <stdexcept>

using namespace tally;

namespace {

// Compared character by character with the text passed to the ask hook, so any change of wording
// there has to be made here too.
const QString Question = QStringLiteral("Something has been edited. Do you wish to recalculate?");
// Starts the single error message. Its CRLF line ends and exact spelling are part of the
// comparison, and the error lines follow directly after it.
const QString Heading
    = QStringLiteral("Unable to print.\r\nThe following errors occurred while calculating the tax summery:\r\n");

// One print command's view of the window: the form, the flag and what the hooks saw.
struct Command
{
    PlainInvoiceForm form;
    // Goes into the build and is checked afterwards: Yes and No are expected to clear it, Cancel
    // to leave it set.
    bool edited = false;
    // Used up from the front, one for each question asked.
    std::vector<Answer> answers;
    QStringList asked;
    int recalculations = 0;
    QStringList shownErrors;
    std::function<QImage()> keptLogo; // none when empty
    int logoReads = 0;
    // Kept between builds on the same command, so a second build writes into the object the first
    // one left behind.
    TInvoiceDate snapshot;

    // The hooks capture this and write their records into the fields above, which therefore add up
    // when a test builds more than once.
    bool build(const QString &fontName = QStringLiteral("Sans"), int fontSize = 12)
    {
        SnapshotHooks hooks;
        hooks.ask = [this](const QString &text) {
            asked << text;
            if (answers.empty()) {
                // qFail records the failure but does not leave the lambda. Returning Cancel then
                // ends the build without calling front() on an empty vector.
                QTest::qFail("unexpected question", __FILE__, __LINE__);
                return Answer::Cancel;
            }
            const Answer answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        };
        hooks.recalculate = [this] {
            ++recalculations;
            // Cells are addressed as column, row, and row 3 of the totals holds the Total. Seeing
            // $99.00 in the snapshot shows that the recalculation ran before the totals were
            // copied.
            form.totals.setCell(1, 3, QStringLiteral("$99.00"));
        };
        hooks.showErrors = [this](const QString &text) { shownErrors << text; };
        hooks.keptLogo = [this] {
            ++logoReads;
            // Calling an empty std::function would throw, so a test that sets no logo gets a null
            // image instead.
            return keptLogo ? keptLogo() : QImage();
        };
        return BuildInvoiceSnapshot(snapshot, form, edited, fontName, fontSize, hooks);
    }
    // Fills one row of the tax table. The tick is text as well: "1" for a ticked row, "0" for an
    // unticked one.
    void tax(int row, const QString &name, const QString &percent, const QString &tick)
    {
        form.taxes.setCell(0, row, name);
        form.taxes.setCell(1, row, percent);
        form.taxes.setCell(2, row, tick);
    }
};

} // namespace

// Each test function creates its own Command, so no form contents, answers or counters pass from
// one test or data row to the next.
class SnapshotBuilderTest : public QObject
{
    Q_OBJECT
private slots:
    void recalculationQuestion_data()
    {
        QTest::addColumn<bool>("edited");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("editedAfter");
        QTest::addColumn<int>("recalculations");
        QTest::addColumn<QString>("total");

        // An answer of -1 means that none is queued, so a question in this row would fail the
        // test. The Total cell is empty, and an empty amount comes out as a lone "$".
        QTest::addRow("not edited: no question") << false << -1 << true << false << 0 << "$";
        QTest::addRow("yes recalculates first") << true << int(Answer::Yes) << true << false << 1 << "$99.00";
        QTest::addRow("no goes on as it is") << true << int(Answer::No) << true << false << 0 << "$";
        // The total is expected to be fully empty here, not "$", because a cancelled build must
        // stop before it copies the totals.
        QTest::addRow("cancel stops") << true << int(Answer::Cancel) << false << true << 0 << "";
    }
    void recalculationQuestion()
    {
        QFETCH(bool, edited);
        QFETCH(int, answer);
        QFETCH(bool, result);
        QFETCH(bool, editedAfter);
        QFETCH(int, recalculations);
        QFETCH(QString, total);

        Command cmd;
        cmd.edited = edited;
        if (answer >= 0)
            cmd.answers.push_back(Answer(answer));
        QCOMPARE(cmd.build(), result);
        QCOMPARE(cmd.asked, edited ? QStringList {Question} : QStringList());
        QCOMPARE(cmd.edited, editedAfter);
        QCOMPARE(cmd.recalculations, recalculations);
        QCOMPARE(cmd.snapshot.Total, total);
        if (!result)
            QVERIFY(cmd.snapshot.CompanyInfo.isEmpty()); // nothing copied

        // The next print asks again only when the user cancelled.
        if (!result)
            cmd.answers.push_back(Answer::No);
        QVERIFY(cmd.build());
        // Counts the questions of both builds together: 0 if nothing was edited, 1 after Yes or No
        // because the flag was cleared, and 2 after Cancel because it was still set.
        QCOMPARE(cmd.asked.size(), edited && !result ? 2 : (edited ? 1 : 0));
    }

    void copyNonEmptyLines_data()
    {
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QStringList>("lines");

        QTest::addRow("empty lines dropped") << "Company Name\r\n\r\nPhone:" << QStringList {"Company Name", "Phone:"};
        // Only lines of length zero are dropped. Three spaces count as content and are not
        // trimmed.
        QTest::addRow("blank line kept") << "a\r\n   \r\nb" << QStringList {"a", "   ", "b"};
        QTest::addRow("empty memo") << "" << QStringList();
        QTest::addRow("trailing line break") << "x\r\n" << QStringList {"x"};
    }
    void copyNonEmptyLines()
    {
        QFETCH(QString, memo);
        QFETCH(QStringList, lines);
        // The old entry shows that the copy replaces the target instead of appending to it. The
        // empty memo row relies on this: its result must be an empty list, not {"old"}.
        TArrayOfString target {"old"};
        CopyNonEmptyLines(target, memo);
        QCOMPARE(target, lines);
    }

    void copiesTextsItemsAndTotals()
    {
        Command cmd;
        cmd.form.number = 42;
        cmd.form.setDateText(QStringLiteral("January 30, 2020"));
        cmd.form.setCompanyInfo(QStringLiteral("Acme\r\n\r\nPhone: 1"));
        cmd.form.setCustomerInfo(QStringLiteral("Bob"));
        cmd.form.setShippingInfo(QString());
        cmd.form.setFinalText(QStringLiteral("Thanks\r\n   "));
        cmd.form.items.setCell(0, 1, QStringLiteral("Widget"));
        cmd.form.items.setCell(1, 1, QStringLiteral("2"));
        cmd.form.items.setCell(2, 1, QStringLiteral("$1.50"));
        cmd.form.items.setCell(3, 1, QStringLiteral("$3.00"));
        // The description decides whether a row becomes an item. Row 2 has none and is skipped, so
        // row 100 ends up as Items[1], directly after row 1.
        cmd.form.items.setCell(2, 2, QStringLiteral("$7.00")); // amount without description: left out
        cmd.form.items.setCell(0, 100, QStringLiteral("Last row only")); // the other cells stay empty
        // Covers the four rows in order: "$12.50" already has its sign and stays as it is, while
        // "12.5", "abc" and "" get one in front and become "$12.5", "$abc" and "$".
        cmd.form.totals.setColumn(1, {"$12.50", "12.5", "abc", ""});

        QVERIFY(cmd.build(QStringLiteral("DejaVu Serif"), 14));
        const TInvoiceDate &s = cmd.snapshot;
        QCOMPARE(s.InvoiceNumber, QString("42"));
        QCOMPARE(s.InvoiceDateText, QString("January 30, 2020"));
        QCOMPARE(s.CompanyInfo, QStringList({"Acme", "Phone: 1"}));
        QCOMPARE(s.CustomerInfo, QStringList({"Bob"}));
        QCOMPARE(s.ShippingInfo, QStringList());
        QCOMPARE(s.FinalText, QStringList({"Thanks", "   "}));
        QCOMPARE(s.FontName, QString("DejaVu Serif"));
        QCOMPARE(s.FontSize, 14);
        QCOMPARE(s.Items.size(), size_t(2));
        QCOMPARE(s.Items[0].Description, QString("Widget"));
        QCOMPARE(s.Items[0].Quantity, QString("2"));
        QCOMPARE(s.Items[0].Amount, QString("$1.50"));
        QCOMPARE(s.Items[0].LineTotal, QString("$3.00"));
        QCOMPARE(s.Items[1].Description, QString("Last row only"));
        QCOMPARE(s.Items[1].Quantity, QString());
        QCOMPARE(s.Items[1].Amount, QString());
        QCOMPARE(s.Items[1].LineTotal, QString());
        // Neither validated nor reformatted.
        QCOMPARE(s.Subtotal, QString("$12.50"));
        QCOMPARE(s.TaxTotal, QString("$12.5"));
        QCOMPARE(s.Shipping, QString("$abc"));
        QCOMPARE(s.Total, QString("$"));
        QVERIFY(s.Logo.isNull());
    }

    // A sum too large to hold prints as the line beside it does, without a "$".
    void overflowingTotalsKeepTheirWord()
    {
        Command cmd;
        // With the summary off, the build needs no number from the Subtotal cell, which holds a
        // word in this test.
        cmd.form.setShowTaxSummary(false);
        // setColumn starts at row 0, which holds the heading and is not an item. Three cells
        // therefore give two items.
        cmd.form.items.setColumn(0, {"Items", "Big", "Big"});
        cmd.form.items.setColumn(3, {"Total", "Overflow", "Overflow"});
        cmd.form.totals.setColumn(1, {"Overflow", "$0.00", "5", "Overflow"});
        QVERIFY(cmd.build());
        QCOMPARE(cmd.snapshot.Items.size(), size_t(2));
        QCOMPARE(cmd.snapshot.Items[0].LineTotal, QString("Overflow"));
        QCOMPARE(cmd.snapshot.Subtotal, QString("Overflow"));
        QCOMPARE(cmd.snapshot.TaxTotal, QString("$0.00"));
        QCOMPARE(cmd.snapshot.Shipping, QString("$5"));
        QCOMPARE(cmd.snapshot.Total, QString("Overflow"));
    }

    void taxSummary_data()
    {
        // The percent "abc" in the later rows would be an error if it were read, so those rows
        // also show that the check is skipped, not just that no line is added.
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("subtotal");
        QTest::addColumn<QStringList>("tax"); // name, percent, tick
        QTest::addColumn<QStringList>("line"); // expected TaxName, Percent, TaxAmount; empty for none

        QTest::addRow("simple") << true << "$100.00" << QStringList {"GST", "5", "1"}
                                << QStringList {"GST", "5%", "$5.00"};
        // 10.10 × 7.5 / 100 is 0.7575, which rounds to $0.76.
        QTest::addRow("rounded to cents")
            << true << "$10.10" << QStringList {"PST", "7.5", "1"} << QStringList {"PST", "7.5%", "$0.76"};
        // The subtotal is accepted without a "$", and the percent keeps its own digits with only a
        // "%" added.
        QTest::addRow("percent text kept")
            << true << "100" << QStringList {"VAT", "7.25", "1"} << QStringList {"VAT", "7.25%", "$7.25"};
        QTest::addRow("summary off ignores bad percent")
            << false << "$100.00" << QStringList {"GST", "abc", "1"} << QStringList();
        QTest::addRow("never calculated") << true << "" << QStringList {"GST", "abc", "1"} << QStringList();
        QTest::addRow("unticked") << true << "$100.00" << QStringList {"GST", "abc", "0"} << QStringList();
        QTest::addRow("no name") << true << "$100.00" << QStringList {"", "abc", "1"} << QStringList();
        // A blank percent leaves the tax out quietly, unlike "abc", which is reported for a ticked
        // and named tax.
        QTest::addRow("no percent") << true << "$100.00" << QStringList {"GST", "", "1"} << QStringList();
    }
    void taxSummary()
    {
        QFETCH(bool, shown);
        QFETCH(QString, subtotal);
        QFETCH(QStringList, tax);
        QFETCH(QStringList, line);

        Command cmd;
        cmd.form.setShowTaxSummary(shown);
        cmd.form.totals.setCell(1, 0, subtotal);
        cmd.tax(3, tax[0], tax[1], tax[2]);
        QVERIFY(cmd.build());
        // An empty summary alone could also come from a tax that was rejected. No message together
        // with a successful build means it was left out on purpose.
        QCOMPARE(cmd.shownErrors, QStringList());
        if (line.isEmpty()) {
            QVERIFY(cmd.snapshot.TaxesSummary.empty());
        } else {
            QCOMPARE(cmd.snapshot.TaxesSummary.size(), size_t(1));
            const TInvoiceTaxSummary &got = cmd.snapshot.TaxesSummary.front();
            QCOMPARE(QStringList({got.TaxName, got.Percent, got.TaxAmount}), line);
        }
    }

    void taxSummaryErrorsStopThePrint()
    {
        Command cmd;
        // Three separate mistakes are set up so that all must arrive in one message, the subtotal
        // first and then the taxes in row order. The valid GST row adds no line of its own.
        cmd.form.totals.setCell(1, 0, QStringLiteral("$1x"));
        cmd.tax(1, QStringLiteral("GST"), QStringLiteral("5"), QStringLiteral("1"));
        cmd.tax(2, QStringLiteral("Eco \"green\""), QStringLiteral("abc"), QStringLiteral("1"));
        // A decimal comma is not accepted as a number, so "1,5" is reported and not read as 1.5.
        cmd.tax(4, QStringLiteral("PST"), QStringLiteral("1,5"), QStringLiteral("1"));
        QVERIFY(!cmd.build());
        QCOMPARE(cmd.shownErrors,
                 QStringList {Heading
                              + QStringLiteral("Error in Subtotal.\r\nError in tax % for \"Eco \"green\"\".\r\n"
                                               "Error in tax % for \"PST\".\r\n")});
        QVERIFY(!cmd.edited);
    }

    void logoDrawnOnWhiteAtItsOwnSize()
    {
        Command cmd;
        // Width and height differ, so a swapped or squared size would show up in the comparison
        // below.
        QImage picture(7, 5, QImage::Format_ARGB32);
        // Transparent pixels here have black as their stored colour. Dropping the alpha channel
        // without painting on white first would turn the background black.
        picture.fill(Qt::transparent);
        picture.setPixelColor(2, 3, Qt::red);
        // At alpha 128, white contributes 255 × 127 / 255 = 127 to red, while blue is 255 in both
        // layers and stays 255. The check allows red to be one off for rounding.
        picture.setPixelColor(4, 1, QColor(0, 0, 255, 128));
        cmd.keptLogo = [picture] { return picture; };
        QVERIFY(cmd.build());
        const QImage &logo = cmd.snapshot.Logo;
        QCOMPARE(logo.size(), QSize(7, 5));
        QCOMPARE(logo.format(), QImage::Format_RGB32);
        QCOMPARE(logo.pixel(2, 3), qRgb(255, 0, 0));
        QCOMPARE(logo.pixel(0, 0), qRgb(255, 255, 255));
        // Half-transparent blue over white.
        QVERIFY(qAbs(qRed(logo.pixel(4, 1)) - 127) <= 1);
        QCOMPARE(qBlue(logo.pixel(4, 1)), 255);
    }

    void logoIsReadOnlyForACompleteSnapshot()
    {
        Command cmd;
        cmd.keptLogo = [] {
            QImage picture(3, 3, QImage::Format_RGB32);
            picture.fill(Qt::green);
            return picture;
        };
        cmd.edited = true;
        cmd.answers = {Answer::Cancel};
        QVERIFY(!cmd.build());
        cmd.form.totals.setCell(1, 0, QStringLiteral("$1x"));
        // The cancelled build left the edited flag set, so the second build asks again and needs
        // an answer of its own.
        cmd.answers = {Answer::No};
        QVERIFY(!cmd.build()); // the tax summary fails first
        // Covers both builds, since the counter is not reset between them.
        QCOMPARE(cmd.logoReads, 0);
        QVERIFY(cmd.snapshot.Logo.isNull());
    }

    void unreadableLogoEndsTheCommand()
    {
        Command cmd;
        // The return type must be written out: a body that only throws would be deduced as void,
        // which does not fit a function returning QImage.
        cmd.keptLogo = []() -> QImage { throw std::runtime_error("The company logo cannot be loaded"); };
        // The exception has to pass through the build to its caller, not turn into a false result.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, cmd.build());
    }
};

TV_TEST_MAIN(SnapshotBuilderTest)
#include "tst_snapshot_builder.moc"
