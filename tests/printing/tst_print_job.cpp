#include "printing/page_renderer.h"
#include "printing/print_job.h"
#include "support/fake_printer.h"
#include "support/sample_invoice.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QTest>
#include <stdexcept>

using namespace tally;
using test::SampleSnapshot;

namespace {

// A small page keeps the bitmaps light.
void SetUp(FakePrinter &printer)
{
    printer.dpi = 150;
    printer.width = 1240;
    printer.height = 1754;
    printer.copyCount = 2;
}

QStringList Sheets(int count, int width, int height)
{
    QStringList log;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            log << QStringLiteral("newpage");
        log << QStringLiteral("draw %1x%2@0,0,%1,%2").arg(width).arg(height);
    }
    return log;
}

} // namespace

class PrintJobTest : public QObject
{
    Q_OBJECT

    TInvoiceDate threePages;

private slots:
    void initTestCase()
    {
        FakePrinter printer;
        SetUp(printer);
        for (int items = 10; items <= 400; items += 10) {
            threePages = SampleSnapshot(items);
            if (RenderInvoicePages(threePages, printer).size() == 3)
                return;
        }
        QFAIL("no item count gives three pages");
    }

    void onePageIsOneSheet()
    {
        FakePrinter printer;
        SetUp(printer);
        PrintInvoice(SampleSnapshot(1), printer);
        QCOMPARE(printer.log,
                 QStringList({"portrait", "dialog", "begin"}) + Sheets(1, 1240, 1754) + QStringList {"end"});
        QCOMPARE(printer.dialogCopiesSeen, 2);
        QVERIFY(!printer.documentOpen);
    }

    void everyPageIsASheetInOrder()
    {
        FakePrinter printer;
        SetUp(printer);
        const PageList expected = RenderInvoicePages(threePages, printer);
        PrintInvoice(threePages, printer);
        QCOMPARE(printer.log,
                 QStringList({"portrait", "dialog", "begin"}) + Sheets(3, 1240, 1754) + QStringList {"end"});
        QCOMPARE(printer.sheets.size(), size_t(3));
        for (size_t i = 0; i < 3; ++i)
            QVERIFY2(printer.sheets[i] == expected[i], qPrintable(QStringLiteral("page %1").arg(i + 1)));
    }

    void cancelPrintsNothing()
    {
        FakePrinter printer;
        SetUp(printer);
        printer.dialogAnswer = false;
        PrintInvoice(threePages, printer);
        QCOMPARE(printer.log, QStringList({"portrait", "dialog"}));
        QVERIFY(!printer.documentOpen);

        printer.dialogAnswer = true;
        printer.log.clear();
        PrintInvoice(SampleSnapshot(1), printer);
        QCOMPARE(printer.log.last(), QString("end"));
    }

    void failureAbortsTheJobAndTheNextPrintWorks()
    {
        FakePrinter printer;
        SetUp(printer);
        printer.failOnDraw = true;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, PrintInvoice(threePages, printer));
        QCOMPARE(printer.log, QStringList({"portrait", "dialog", "begin", "abort"}));
        QVERIFY(!printer.documentOpen);

        printer.failOnDraw = false;
        printer.log.clear();
        PrintInvoice(threePages, printer);
        QCOMPARE(printer.log,
                 QStringList({"portrait", "dialog", "begin"}) + Sheets(3, 1240, 1754) + QStringList {"end"});
    }

    void abortedJobIsNotEnded()
    {
        FakePrinter printer;
        SetUp(printer);
        printer.abortOnDraw = true;
        PrintInvoice(SampleSnapshot(1), printer);
        QVERIFY(!printer.log.contains("end"));
        QVERIFY(!printer.documentOpen);
    }

    void pagesFollowThePrinterChosenInTheDialog()
    {
        FakePrinter printer;
        SetUp(printer);
        printer.dialogResolution = 300;
        printer.dialogWidth = 2400;
        printer.dialogHeight = 3300;
        PrintInvoice(SampleSnapshot(1), printer);
        QCOMPARE(printer.log,
                 QStringList({"portrait", "dialog", "begin"}) + Sheets(1, 2400, 3300) + QStringList {"end"});
        // Rendered for 300 dpi, not for the 150 dpi printer selected before.
        FakePrinter at300;
        at300.dpi = 300;
        at300.width = 2400;
        at300.height = 3300;
        QVERIFY(printer.sheets.front() == RenderInvoicePages(SampleSnapshot(1), at300).front());
    }
};

TV_TEST_MAIN(PrintJobTest)
#include "tst_print_job.moc"
