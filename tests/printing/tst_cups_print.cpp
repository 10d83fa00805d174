// Prints through the real print system: a CUPS queue that turns jobs into PDF files
// (scripts/start-cups sets it up), then reads the PDF back.

#include "poppler_tools.h"
#include "printing/page_renderer.h"
#include "printing/print_job.h"
#include "printing/qt_printer.h"
#include "sheet_compare.h"
#include "support/sample_invoice.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLinearGradient>
#include <QPageLayout>
#include <QPainter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <cmath>

using namespace tally;
using test::InCi;

namespace {

// The default applies only when the variable is unset. The queue and the folder below belong
// together: the folder must be where this queue writes its PDF files.
const QString Queue = qEnvironmentVariable("TALLYVANE_PDF_QUEUE", QStringLiteral("TallyvanePDF"));
const QString OutputDir = qEnvironmentVariable("TALLYVANE_PDF_DIR", QStringLiteral("/var/spool/cups-pdf/tallyvane"));
// A Letter sheet at 600 dpi has 5100 × 6600 pixels, over 33 MB at one byte each, so a sheet within
// 256,000 bytes must be stored in a far more compact form.
constexpr qint64 MaxTextSheetBytes = 250 * 1024;

// The user confirms the print dialog without changing anything.
class ConfirmingPrinter : public QtPrinterService
{
protected:
    bool execPrintDialog() override { return true; }
};

TInvoiceDate Invoice(int items)
{
    TInvoiceDate s = test::SampleSnapshot(items);
    // A smooth colour logo: the print system may resample it, never turn it grey.
    QImage logo(400, 300, QImage::Format_RGB32);
    QPainter painter(&logo);
    // Runs from corner to corner, so the middle of the logo is about (125, 50, 115), a colour with
    // clearly unequal channels.
    QLinearGradient colours(0, 0, 400, 300);
    colours.setColorAt(0, QColor(220, 40, 30));
    colours.setColorAt(1, QColor(30, 60, 200));
    painter.fillRect(logo.rect(), colours);
    // Painting must be finished before the image is assigned, because an image with an active
    // painter is copied in full instead of being shared.
    painter.end();
    s.Logo = logo;
    return s;
}

} // namespace

class CupsPrintTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before the other slots, and a failure or skip here keeps them from
    // running.
    void initTestCase()
    {
        const auto unavailable = [](const QString &why) {
            if (InCi())
                QFAIL(qPrintable(why + QStringLiteral(" (CI must print for real: .ci/run starts it)")));
            QSKIP(qPrintable(why + QStringLiteral("; run scripts/start-cups as root to test real printing")));
        };
        if (!QPrinterInfo::availablePrinterNames().contains(Queue))
            unavailable(QStringLiteral("no CUPS queue %1 can be reached").arg(Queue));
        if (!QFileInfo(OutputDir).isDir() || !QFileInfo(OutputDir).isReadable())
            unavailable(QStringLiteral("the queue's output folder %1 cannot be read").arg(OutputDir));
        for (const char *tool : {"pdfinfo", "pdftoppm", "pdfseparate"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                unavailable(QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool)));
        }
        // The limit is in megabytes. A Letter sheet at 1200 dpi has 10200 × 13200 pixels, which
        // takes over 500 MB at four bytes each.
        QImageReader::setAllocationLimit(1024); // whole sheets read back at printer resolution
    }

    void threePageInvoiceComesOutAsThreeMatchingSheets()
    {
        ConfirmingPrinter printer;
        printer.selectPrinter(Queue);
        const int dpi = printer.resolution();
        // The same resolution is used later to turn the PDF back into pixels, so that one rendered
        // pixel matches one sheet pixel.
        QCOMPARE(dpi, RenderResolution(QPrinterInfo::printerInfo(Queue).supportedResolutions()));

        TInvoiceDate snapshot;
        PageList expected;
        // How many items fill three pages depends on the queue's paper and resolution, so several
        // counts are tried. The loop leaves the matching snapshot and its pages in place; if none
        // fits, the check below fails.
        for (int items : {150, 120, 180, 90, 210, 60, 240}) {
            snapshot = Invoice(items);
            expected = RenderInvoicePages(snapshot, printer);
            if (expected.size() == 3)
                break;
        }
        QCOMPARE(expected.size(), size_t(3));

        // The job's title is how the PDF is found among others; the program itself sets none.
        const QString title = QStringLiteral("tallyvane-") + QUuid::createUuid().toString(QUuid::Id128);
        // Must be set before printing starts. The Id128 form is plain hexadecimal digits, so
        // nothing in it acts as a wildcard in the file search below.
        printer.printer().setDocName(title);
        PrintInvoice(snapshot, printer);

        QString pdf;
        QDeadlineTimer deadline(120000);
        while (!deadline.hasExpired()) {
            const QStringList found = QDir(OutputDir).entryList({QStringLiteral("*%1*.pdf").arg(title)}, QDir::Files);
            if (!found.isEmpty()) {
                const QString candidate = QDir(OutputDir).filePath(found.first());
                // The file can appear before it is completely written. Until pdfinfo can read it
                // there is no "Pages:" line, and the loop waits and tries again.
                if (test::RunTool(QStringLiteral("pdfinfo"), {candidate}).contains(QStringLiteral("Pages:"))) {
                    pdf = candidate;
                    break;
                }
            }
            QTest::qWait(250);
        }
        QVERIFY2(!pdf.isEmpty(), qPrintable(QStringLiteral("no PDF for job %1 in %2").arg(title, OutputDir)));

        const QString info = test::RunTool(QStringLiteral("pdfinfo"), {pdf});
        QCOMPARE(QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1), QString("3"));
        const QRegularExpressionMatch size
            = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
        QVERIFY(size.hasMatch());
        const QRectF paper = printer.printer().pageLayout().fullRect(QPageLayout::Point);
        // Width and height are compared in order, so a sheet turned on its side fails. The 1.5
        // points leave room for rounded paper sizes.
        QVERIFY2(std::abs(size.captured(1).toDouble() - paper.width()) < 1.5
                     && std::abs(size.captured(2).toDouble() - paper.height()) < 1.5,
                 qPrintable(info));

        QTemporaryDir work;
        const QPointF marginsPt = printer.printer().pageLayout().paintRect(QPageLayout::Point).topLeft();
        // The rendered page covers only the printable area, but the sheet read back is the whole
        // paper. A margin of 18 points at 600 dpi shifts the page by 18 × 600 / 72 = 150 pixels.
        const QPoint offset(qRound(marginsPt.x() * dpi / 72.0), qRound(marginsPt.y() * dpi / 72.0));
        // A square near the top left corner: on a page of 4800 × 6400 pixels it starts at (240,
        // 240) and has sides of 960.
        const QRect logoArea(expected.front().width() / 20, expected.front().width() / 20,
                             std::min(expected.front().width(), expected.front().height()) / 5,
                             std::min(expected.front().width(), expected.front().height()) / 5);
        for (int page = 1; page <= 3; ++page) {
            const QString raster = work.filePath(QStringLiteral("sheet%1").arg(page));
            // With -singlefile no page number is added to the name, so the result is exactly the
            // given path plus .ppm.
            test::RunTool(QStringLiteral("pdftoppm"),
                          {"-r", QString::number(dpi), "-f", QString::number(page), "-l", QString::number(page),
                           "-singlefile", pdf, raster});
            const QImage sheet(raster + QStringLiteral(".ppm"));
            QVERIFY2(!sheet.isNull(), "pdftoppm gave no sheet");
            const QImage &rendered = expected[size_t(page - 1)];
            // A resampled logo can cross the black-or-white threshold in many places, so its area
            // is left out here and its colour is checked separately.
            const QRect skip = page == 1 ? logoArea : QRect();
            const qint64 mismatches = test::InkMismatches(rendered, sheet, offset, skip);
            qInfo("sheet %d: %lld of %lld pixels differ", page, mismatches,
                  qint64(rendered.width()) * rendered.height());
            // Multiplying keeps the check in whole numbers: 30,000,000 pixels allow 3,000
            // mismatches, counted in both directions together.
            QVERIFY(mismatches * 10000 <= qint64(rendered.width()) * rendered.height()); // 0.01 %

            if (page == 1) {
                // The logo keeps its colours (the print system may resample it).
                const QPoint middle = logoArea.topLeft() + QPoint(logoArea.width() / 2, logoArea.width() * 3 / 8);
                // A 400 × 300 picture as wide as the area is three quarters as tall, so its middle
                // lies 3/8 of the width down. A grey print would fail: no single value is within
                // 24 of both 125 and 50.
                const QColor want = rendered.pixelColor(middle);
                const QColor got = sheet.pixelColor(middle + offset);
                QVERIFY2(qAbs(want.red() - got.red()) <= 24 && qAbs(want.green() - got.green()) <= 24
                             && qAbs(want.blue() - got.blue()) <= 24,
                         qPrintable(QStringLiteral("logo %1 printed as %2").arg(want.name(), got.name())));
            }

            const QString single = work.filePath(QStringLiteral("page%1.pdf").arg(page));
            test::RunTool(QStringLiteral("pdfseparate"),
                          {"-f", QString::number(page), "-l", QString::number(page), pdf, single});
            // The size is 0 when the file does not exist, so the check for more than 0 bytes also
            // catches a pdfseparate run that produced nothing.
            const qint64 bytes = QFileInfo(single).size();
            qInfo("sheet %d at %d dpi: %lld bytes as a PDF of its own", page, dpi, bytes);
            QVERIFY(bytes > 0);
            if (page > 1) // text only
                QVERIFY(bytes <= MaxTextSheetBytes);
        }
        // Reached only when every check has passed, since a failed one returns early. The PDF of a
        // failed run stays in the output folder.
        QFile::remove(pdf);
    }
};

TV_TEST_MAIN(CupsPrintTest)
#include "tst_cups_print.moc"
