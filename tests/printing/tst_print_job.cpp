/*
 * Checks how PrintInvoice drives a printer, using FakePrinter, whose log and collected sheets
 * record what was asked of it. The expected order is portrait, dialog, begin, the drawn sheets
 * with newpage between them, then end. The pixels are compared with what RenderInvoicePages gives
 * for the same printer settings. The failing cases check that a job stopped by the dialog, an
 * exception or an abort logs no end and leaves no document open.
 */
#include "printing/page_drawing.h"
#include "printing/page_renderer.h"
#include "printing/print_job.h"
#include "support/fake_printer.h"
#include "support/sample_invoice.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QPainter>
#include <QRegularExpression>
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

// Builds the drawing part of the expected log for pages that go out whole. A newpage stands
// between sheets but not before the first, so three sheets give five entries, each draw reading
// like "draw 1240x1754@0,0,1240,1754".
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
        // How many items fill three pages depends on the layout, so the count is searched for
        // instead of fixed. If none fits, the failure here keeps the other tests from running with
        // the wrong invoice.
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
        // The dialog is offered the printer's 2 copies, yet the log above holds a single draw:
        // PrintInvoice does not repeat the pages for the copies.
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

    // A page too large for one band goes out in bands, top to bottom, that together are the
    // page: each on its own rows of the sheet, each starting on a tile's row.
    void largePagesGoOutInBandsThatMakeThePage()
    {
        FakePrinter printer;
        printer.dpi = 300;
        printer.width = 2480;
        printer.height = 3508; // 33 MB a page
        // A copy takes the logo, so the invoice shared with the other tests stays as it was.
        TInvoiceDate invoice = threePages;
        invoice.Logo = QImage(400, 100, QImage::Format_RGB32);
        invoice.Logo.fill(QColor(20, 90, 200));
        const PageList expected = RenderInvoicePages(invoice, printer);
        PrintInvoice(invoice, printer);

        QCOMPARE(printer.log.mid(0, 3), QStringList({"portrait", "dialog", "begin"}));
        QCOMPARE(printer.log.last(), QString("end"));
        const QRegularExpression draw(QStringLiteral("^draw (\\d+)x(\\d+)@(\\d+),(\\d+),(\\d+),(\\d+)$"));
        size_t page = 0;
        size_t sheet = 0;
        int nextRow = 0;
        QImage joined;
        // Closes a page: its bands must have reached the last row, and the picture joined from
        // them must equal the rendered page. It runs at each newpage and once more after the loop,
        // because no newpage follows the last page.
        const auto pageDone = [&] {
            QCOMPARE(nextRow, 3508);
            QVERIFY2(joined == expected[page], qPrintable(QStringLiteral("page %1").arg(page + 1)));
            ++page;
            nextRow = 0;
        };
        // Skips the three opening entries and the final end, four in all, and leaves the draw and
        // newpage entries.
        for (const QString &entry : printer.log.mid(3, printer.log.size() - 4)) {
            if (entry == QLatin1String("newpage")) {
                pageDone();
                continue;
            }
            const QRegularExpressionMatch band = draw.match(entry);
            QVERIFY2(band.hasMatch(), qPrintable(entry));
            const QRect target(band.captured(3).toInt(), band.captured(4).toInt(), band.captured(5).toInt(),
                               band.captured(6).toInt());
            // A band must span the full width and begin on the row where the one before it ended.
            // Its height is taken from the band itself, so that alone is free here; the limits
            // below bound it.
            QCOMPARE(target, QRect(0, nextRow, 2480, target.height()));
            QCOMPARE(QSize(band.captured(1).toInt(), band.captured(2).toInt()), target.size());
            QCOMPARE(target.top() % SheetTileRows, 0);
            QVERIFY(qint64(target.width()) * target.height() * 4 <= MaxBandBytes);
            // The new image starts with undefined pixels. That does no harm, because the row
            // checks require the bands to cover the page without a gap before it is compared.
            if (nextRow == 0)
                joined = QImage(2480, 3508, QImage::Format_RGB32);
            // The temporary painter ends with this statement, so the image is not being painted on
            // when it is compared. The sheet index runs on across pages, while nextRow starts
            // again at 0.
            QPainter(&joined).drawImage(target.topLeft(), printer.sheets[sheet++]);
            nextRow += target.height();
        }
        pageDone();
        QCOMPARE(page, expected.size());
        QVERIFY(page > 1);
        // More bands than pages means that at least one page was really split; otherwise the test
        // would show nothing about bands.
        QVERIFY(sheet > page);
    }

    void cancelPrintsNothing()
    {
        FakePrinter printer;
        SetUp(printer);
        printer.dialogAnswer = false;
        PrintInvoice(threePages, printer);
        // Without a begin there is nothing to end or abort, so the log stops at the dialog.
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
        // The exception reaches the caller, but only after the open document was aborted. The
        // failed draw leaves no entry of its own.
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
        // Unlike a failed draw, this must return normally, with no exception, and still must not
        // end the document.
        PrintInvoice(SampleSnapshot(1), printer);
        QVERIFY(!printer.log.contains("end"));
        QVERIFY(!printer.documentOpen);
    }

    void pagesFollowThePrinterChosenInTheDialog()
    {
        FakePrinter printer;
        SetUp(printer);
        // The dialog changes resolution and page size, so the pages have to be rendered after it
        // closes. Rendering earlier would give 1240 × 1754 sheets instead of 2400 × 3300.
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
