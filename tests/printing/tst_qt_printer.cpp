/*
 * Tests the Qt printer service without a print server, so that jobs end up in PDF files.
 * PdfFilePrinter stands in for the dialog by setting a file name and zero margins; after that a
 * test sets the resolution, reads the page size and goes through begin, draw and end. The files
 * are read back with the pdftoppm and pdfimages tools and compared with the source images. Other
 * tests check RenderResolution, the split of a page into a 1-bit image and colour parts, and the
 * errors for calls made out of order.
 */
#include "poppler_tools.h"
#include "printing/qt_printer.h"
#include "sheet_compare.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QPageLayout>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>

using namespace tally;

namespace {

// Text and ruled lines as an invoice has them, at the given resolution.
QImage TextPage(QSize size, int dpi)
{
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(dpi / 10);
    painter.setFont(font);
    const int line = dpi / 7;
    painter.setPen(QPen(Qt::black, dpi / 150));
    painter.drawRect(size.width() / 20, size.height() / 3, size.width() * 9 / 10, size.height() / 2);
    // The rows fill the frame, whose bottom is at 1/3 + 1/2 = 5/6 of the height. Nothing is drawn
    // above the first third, so tests can put logos and photos there. The row's y goes into the
    // text, which makes the rows differ.
    for (int y = size.height() / 3 + line; y < size.height() * 5 / 6; y += line)
        painter.drawText(size.width() / 20 + 10, y,
                         QStringLiteral("Item %1 with a longer description   2   $12.50   $25.00").arg(y));
    return page;
}

// Prints into a PDF file instead of showing the dialog.
class PdfFilePrinter : public QtPrinterService
{
public:
    QString file;
    int dpi = 0; // 0 keeps the service's own choice

protected:
    // Takes the place of the real dialog. Zero margins make the drawable area the whole sheet, so
    // page sizes must be read after runPrintDialog; returning true counts as pressing Print.
    bool execPrintDialog() override
    {
        printer().setOutputFileName(file);
        printer().setPageMargins(QMarginsF(0, 0, 0, 0));
        return true;
    }
};

QString Tool(const char *name)
{
    // An empty result tells the caller to skip its test. In CI a missing tool ends the run
    // instead, so that the checks cannot drop out unnoticed.
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (path.isEmpty() && test::InCi())
        qFatal("%s is missing in CI", name);
    return path;
}

// Renders one page to a file and loads it. With -singlefile the tool adds no page number to the
// name, so the result is the given name plus .pgm for grey or .ppm for colour. A failed run with
// no file there gives a null image.
QImage Rasterise(const QString &pdf, int page, int dpi, const QString &dir, bool gray)
{
    const QString out = dir + QStringLiteral("/raster%1").arg(page);
    QStringList args {"-r", QString::number(dpi),  "-f",         QString::number(page),
                      "-l", QString::number(page), "-singlefile"};
    if (gray)
        args << "-gray";
    QProcess::execute(Tool("pdftoppm"), args << pdf << out);
    return QImage(out + (gray ? ".pgm" : ".ppm"));
}

} // namespace

class QtPrinterTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // No print server: the service must fall back to PDF output.
        qputenv("CUPS_SERVER", "/nonexistent/tallyvane/cups.sock");
        // The limit is in megabytes. An A4 sheet at 600 dpi is about 4961 × 7016 pixels, which at
        // 4 bytes each takes some 133 of them.
        QImageReader::setAllocationLimit(1024); // 600 dpi sheets read back
    }

    void renderResolution_data()
    {
        // The rule behind the rows: the highest supported value up to 600 wins, whatever the order
        // of the list, and 300 stands in when there is none. So 360 and 720 give 360, while 1200
        // and 2400 give 300.
        QTest::addColumn<QList<int>>("supported");
        QTest::addColumn<int>("dpi");
        QTest::addRow("none reported") << QList<int>() << 300;
        QTest::addRow("only above the cap") << QList<int>({1200, 2400}) << 300;
        QTest::addRow("capped at 600") << QList<int>({150, 300, 600, 1200, 2400}) << 600;
        QTest::addRow("highest below the cap") << QList<int>({300, 150}) << 300;
        QTest::addRow("odd value") << QList<int>({360, 720}) << 360;
    }
    void renderResolution()
    {
        QFETCH(QList<int>, supported);
        QFETCH(int, dpi);
        QCOMPARE(RenderResolution(supported), dpi);
    }

    void textPageBecomesOneBitImage()
    {
        const QImage page = TextPage(QSize(1240, 1754), 150);
        const SheetImages sheet = SplitSheet(page);
        QVERIFY(sheet.colourParts.empty());
        QCOMPARE(sheet.mono.format(), QImage::Format_Mono);
        // Index 0 is black and index 1 white. The order matters, because the next test reads index
        // 1 as blank paper.
        QCOMPARE(sheet.mono.colorTable(), QList<QRgb>({qRgb(0, 0, 0), qRgb(255, 255, 255)}));
        QCOMPARE(sheet.mono.size(), page.size());
        QCOMPARE(test::InkMismatches(page, sheet.mono), 0);
    }

    void colourAndPhotoAreasStayInColour()
    {
        QImage page = TextPage(QSize(1240, 1754), 150);
        QRect logo(62, 62, 200, 150);
        QRect photo(700, 62, 180, 120);
        {
            // The block ends the painter before the page is split. The logo has a white rim of 20
            // pixels around its colour; the photo is pure grey, so it has no hue but has shades
            // that one bit per pixel cannot hold.
            QPainter painter(&page);
            painter.fillRect(logo, Qt::white);
            painter.fillRect(logo.adjusted(20, 20, -20, -20), QColor(200, 30, 40));
            QLinearGradient grey(photo.topLeft(), photo.bottomRight());
            grey.setColorAt(0, QColor(60, 60, 60));
            grey.setColorAt(1, QColor(200, 200, 200));
            painter.fillRect(photo, grey);
        }
        const SheetImages sheet = SplitSheet(page);
        QCOMPARE(sheet.colourParts.size(), size_t(2));
        QRect covered;
        for (const SheetImages::Part &part : sheet.colourParts) {
            // A part must be an exact copy of its area of the page, with no change to the pixels.
            // The union of the areas is gathered to check afterwards that both pictures lie
            // inside.
            QVERIFY(part.image == page.copy(part.area));
            covered |= part.area;
            // Blank underneath in the 1-bit image.
            QCOMPARE(sheet.mono.pixelIndex(part.area.center()), 1);
        }
        QVERIFY(covered.contains(logo.adjusted(20, 20, -20, -20)));
        QVERIFY(covered.contains(photo));
        // The text below is not in colour.
        QVERIFY(covered.bottom() < page.height() / 3);
    }

    void withoutPrinterThePdfFileIsTheOutput()
    {
        QtPrinterService service;
        // The list is empty because initTestCase points CUPS at a socket that does not exist. The
        // values below are what the service falls back to then.
        QCOMPARE(service.installedPrinters(), QStringList());
        QCOMPARE(service.printerName(), QString());
        QCOMPARE(service.resolution(), 300);
        const QRect area = service.printer().pageLayout().paintRectPixels(300);
        // A4 is about 2480 pixels wide at 300 dpi, so this catches an area measured at a lower
        // resolution before it is used as the expected value.
        QVERIFY(area.width() > 2000);
        QCOMPARE(service.pageWidth(), area.width());
        QCOMPARE(service.pageHeight(), area.height());
        QCOMPARE(service.printer().pageLayout().pageSize().id(), QPageSize::A4); // C locale
        QCOMPARE(service.copies(), 1);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, service.selectPrinter(QStringLiteral("Nowhere")));
    }

    void sheetsAreSmallAndLossless()
    {
        QTemporaryDir dir;
        PdfFilePrinter service;
        service.file = dir.filePath(QStringLiteral("sheets.pdf"));
        QVERIFY(service.runPrintDialog(1));
        // The resolution is set before the page size is read, because the size is in pixels at
        // that resolution and the test page must fill the sheet exactly.
        service.printer().setResolution(600);
        const QSize size(service.pageWidth(), service.pageHeight());
        const QImage text = TextPage(size, 600);

        service.beginDocument();
        service.drawImage(QRect(QPoint(), size), text);
        service.endDocument();
        const qint64 textOnly = QFileInfo(service.file).size();
        qInfo("text-only sheet at 600 dpi: %lld bytes", textOnly);
        QVERIFY(textOnly > 0);
        // Stored plainly at one bit per pixel, such a sheet would take about 4.3 MB. The limit of
        // 256,000 bytes therefore holds only if the page goes out as a compressed 1-bit image.
        QVERIFY(textOnly <= 250 * 1024);

        QImage withLogo = text;
        const QRect logo(300, 300, 500, 400);
        {
            QPainter painter(&withLogo);
            QLinearGradient colours(logo.topLeft(), logo.bottomRight());
            colours.setColorAt(0, QColor(220, 40, 30));
            colours.setColorAt(1, QColor(30, 60, 200));
            painter.fillRect(logo, colours);
        }
        // Writes the same file again, now with two pages: plain text first, then the text with the
        // logo. The size of the first version has already been read above.
        service.beginDocument();
        service.drawImage(QRect(QPoint(), size), text);
        service.newPage();
        service.drawImage(QRect(QPoint(), size), withLogo);
        service.endDocument();

        if (Tool("pdftoppm").isEmpty())
            QSKIP("pdftoppm is not installed");
        const QImage first = Rasterise(service.file, 1, 600, dir.path(), true);
        QVERIFY(!first.isNull());
        QCOMPARE(test::InkMismatches(text, first), 0);
        const QImage second = Rasterise(service.file, 2, 600, dir.path(), false);
        // The logo ends at row 700, so comparing from row 1000 down leaves its colours out. The
        // text frame starts at a third of the height, near row 2338, and is compared in full.
        QCOMPARE(test::InkMismatches(text.copy(0, 1000, size.width(), size.height() - 1000),
                                     second.copy(0, 1000, size.width(), size.height() - 1000)),
                 0);
        // Probes both ends and the middle of the gradient, 5 pixels in from the corners to stay
        // clear of the edge. A difference of 2 per channel is allowed for rounding on the way
        // through the PDF.
        for (const QPoint probe : {logo.topLeft() + QPoint(5, 5), logo.center(), logo.bottomRight() - QPoint(5, 5)}) {
            const QColor want = withLogo.pixelColor(probe);
            const QColor got = second.pixelColor(probe);
            QVERIFY2(qAbs(want.red() - got.red()) <= 2 && qAbs(want.green() - got.green()) <= 2
                         && qAbs(want.blue() - got.blue()) <= 2,
                     qPrintable(QStringLiteral("%1 became %2").arg(want.name(), got.name())));
        }
    }

    // A page handed over in bands, one under the other, goes into the document as the one
    // 1-bit image the whole page makes, with its colour part: the document, and so every sheet
    // printed from it, is the same as for the whole page.
    void bandsOfAPageGoOutAsOnePage()
    {
        if (Tool("pdfimages").isEmpty() || Tool("pdftoppm").isEmpty())
            QSKIP("the PDF tools are not installed");
        QTemporaryDir dir;
        // Prints one and the same page with a fresh service and returns the file's path. The list
        // holds the row after the last one of each band, from top to bottom.
        const auto print = [&dir](const QString &name, const std::vector<int> &bottoms) {
            PdfFilePrinter service;
            service.file = dir.filePath(name);
            service.runPrintDialog(1);
            service.printer().setResolution(600);
            const QSize size(service.pageWidth(), service.pageHeight());
            QImage page = TextPage(size, 600);
            {
                QPainter painter(&page);
                QLinearGradient colours(300, 300, 800, 700);
                colours.setColorAt(0, QColor(220, 40, 30));
                colours.setColorAt(1, QColor(30, 60, 200));
                painter.fillRect(QRect(300, 300, 500, 400), colours);
            }
            service.beginDocument();
            int top = 0;
            for (const int bottom : bottoms) {
                // The last entry is far larger than a page and is cut to its height, meaning the
                // rest of the page. At 600 dpi on A4 the bands start at rows 0, 1664 and 3328; the
                // last edge runs through the framed text.
                const int end = std::min(bottom, size.height());
                const QRect rows(0, top, size.width(), end - top);
                service.drawImage(rows, page.copy(rows));
                top = end;
            }
            service.endDocument();
            return service.file;
        };
        const QString whole = print(QStringLiteral("whole.pdf"), {1 << 30});
        const QString banded = print(QStringLiteral("banded.pdf"), {1664, 3328, 1 << 30});

        const QStringList images = test::RunTool(QStringLiteral("pdfimages"), {"-list", banded})
                                       .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(images.size(), 2 + 2); // two heading lines; the 1-bit page and the colour part
        // Comparing the full listings checks the number, size and kind of the images, so a band
        // that went out as an image of its own would show up here.
        QCOMPARE(
            images,
            test::RunTool(QStringLiteral("pdfimages"), {"-list", whole}).split(QLatin1Char('\n'), Qt::SkipEmptyParts));
        // Both calls write the same raster file. That works because the first result is already
        // loaded into memory when the second overwrites it.
        const QImage wholeSheet = Rasterise(whole, 1, 600, dir.path(), false);
        QVERIFY(!wholeSheet.isNull());
        QVERIFY(wholeSheet == Rasterise(banded, 1, 600, dir.path(), false));
    }

    void abortedDocumentWritesNothingAndTheNextOneWorks()
    {
        QTemporaryDir dir;
        PdfFilePrinter service;
        service.file = dir.filePath(QStringLiteral("aborted.pdf"));
        QVERIFY(service.runPrintDialog(1));
        const QImage page = TextPage(QSize(service.pageWidth(), service.pageHeight()), service.resolution());
        service.beginDocument();
        service.drawImage(QRect(0, 0, page.width(), page.height()), page);
        // Starting again while a document is open is an error, and it must leave the open document
        // in a state that can still be aborted.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, service.beginDocument());
        service.abortDocument();
        // The sheet was already drawn, so this shows that an abort discards it and leaves no
        // partial file behind.
        QVERIFY(!QFileInfo::exists(service.file));

        service.beginDocument();
        service.drawImage(QRect(0, 0, page.width(), page.height()), page);
        service.endDocument();
        QVERIFY(QFileInfo(service.file).size() > 0);
    }

    void documentOperationsNeedAnOpenDocument()
    {
        QtPrinterService service;
        // The service is new and no document was begun, so a page change, a draw and an end must
        // each throw.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, service.newPage());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 service.drawImage(QRect(0, 0, 10, 10), QImage(10, 10, QImage::Format_RGB32)));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, service.endDocument());
    }

    void aPdfWithoutFileNameFailsLoudly()
    {
        QtPrinterService service;
        service.beginDocument();
        QImage page(100, 100, QImage::Format_RGB32);
        page.fill(Qt::white);
        service.drawImage(QRect(0, 0, 100, 100), page);
        // Beginning and drawing go through without a file name; the error must come at the latest
        // when the document ends, since otherwise the user would believe the page was saved.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, service.endDocument());
        service.beginDocument(); // the failed job does not block the next
        service.abortDocument();
    }
};

TV_TEST_MAIN(QtPrinterTest)
#include "tst_qt_printer.moc"
