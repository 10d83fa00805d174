// Exports invoices as PDF documents and reads them back with the poppler tools: the pages
// must look like the printed ones, and the text must be text.

#include "poppler_tools.h"
#include "printing/page_layout.h"
#include "printing/page_renderer.h"
#include "printing/pdf_export.h"
#include "sheet_compare.h"
#include "support/fake_printer.h"
#include "support/sample_invoice.h"
#include "support/test_environment.h"
#include "support/test_files.h"

#include <QApplication>
#include <QImageReader>
#include <QPageSize>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <tuple>

using namespace tally;
using test::InCi;
using test::RunTool;

namespace {

// The sample invoice at the program's default size, with blocks, items and totals of its own:
// every description, amount and line total is a text no other cell has, so that finding each as
// a line of the PDF's text shows each cell is there, and pdftotext's reading of the lines
// depends on where they fall on the page. 100 items lay out on three pages of A4.
TInvoiceDate Invoice(int items)
{
    static const char *const goods[] = {"Oak desk", "Office chair", "Monitor arm", "Docking station", "Desk lamp"};
    TInvoiceDate s = test::SampleSnapshot(0);
    s.FontSize = 12; // the program's default
    s.CompanyInfo = {QStringLiteral("Northwind Office Supply"), QStringLiteral("12 Harbour Road")};
    s.CustomerInfo = {QStringLiteral("Blue Heron Architects"), QStringLiteral("4 Quay Street")};
    s.ShippingInfo = {QStringLiteral("Site office, Unit 7")};
    for (int i = 0; i < items; ++i)
        s.Items.push_back({QStringLiteral("%1 number %2").arg(QLatin1String(goods[i % 5])).arg(i + 1),
                           QString::number(i % 9 + 1), QStringLiteral("$%1.25").arg(10 + i),
                           QStringLiteral("$%1.75").arg(100 + 3 * i)});
    s.Subtotal = QStringLiteral("$20613.50");
    s.TaxTotal = QStringLiteral("$4122.70");
    s.Shipping = QStringLiteral("$45.00");
    s.Total = QStringLiteral("$24781.20");
    s.TaxesSummary = {{QStringLiteral("VAT"), QStringLiteral("20%"), QStringLiteral("$4122.70")}};
    s.FinalText = {QStringLiteral("Thank you for your order. Payment is due within 30 days of the invoice date.")};
    return s;
}

// A logo of hard-edged blocks in several colours, so any resampling or lossy coding shows.
QImage BlockLogo(QSize size)
{
    QImage logo(size, QImage::Format_RGB32);
    logo.fill(Qt::white);
    QPainter painter(&logo);
    const QColor colours[] = {QColor(200, 30, 40), QColor(20, 90, 200), QColor(250, 190, 0), QColor(10, 10, 10)};
    const int block = std::max(1, size.width() / 8);
    for (int x = 0, i = 0; x < size.width(); x += block, ++i)
        painter.fillRect(QRect(x, (i % 2) * size.height() / 3, block, size.height() / 2), colours[i % 4]);
    painter.end();
    return logo;
}

QString WritePdf(const QTemporaryDir &dir, const QString &name, const QByteArray &pdf)
{
    const QString path = dir.filePath(name);
    return test::WriteFileBytes(path, pdf) ? path : QString();
}

struct Word
{
    int page; // 1-based
    QRectF box; // in points, from the page's top left
    QString text;
};

// Every word pdftotext finds, with its box, page by page from the top, each line from the left.
std::vector<Word> Words(const QString &pdf)
{
    const QString html = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    const QRegularExpression tag(QStringLiteral("<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" "
                                                "xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    std::vector<Word> words;
    int page = 0;
    for (const QRegularExpressionMatch &match : tag.globalMatch(html)) {
        if (match.captured(0) == QLatin1String("<page ")) {
            ++page;
            continue;
        }
        const QPointF topLeft(match.captured(1).toDouble(), match.captured(2).toDouble());
        const QPointF bottomRight(match.captured(3).toDouble(), match.captured(4).toDouble());
        words.push_back(
            {page, QRectF(topLeft, bottomRight), match.captured(5).normalized(QString::NormalizationForm_KC)});
    }
    std::stable_sort(words.begin(), words.end(), [](const Word &a, const Word &b) {
        return std::make_tuple(a.page, qRound(a.box.top() * 10), a.box.left())
            < std::make_tuple(b.page, qRound(b.box.top() * 10), b.box.left());
    });
    return words;
}

QString InfoField(const QString &info, const QString &field)
{
    return QRegularExpression(QStringLiteral("^%1:\\s+(.*)$").arg(field), QRegularExpression::MultilineOption)
        .match(info)
        .captured(1)
        .trimmed();
}

} // namespace

class PdfExportTest : public QObject
{
    Q_OBJECT

    FakePrinter printer;
    QPageLayout paper;

private slots:
    void initTestCase()
    {
        for (const char *tool : {"pdfinfo", "pdftoppm", "pdftotext", "pdffonts", "pdfimages"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                const QString why = QStringLiteral("%1 is not installed (poppler-utils)").arg(QLatin1String(tool));
                if (InCi())
                    QFAIL(qPrintable(why));
                QSKIP(qPrintable(why));
            }
        }
        QImageReader::setAllocationLimit(1024); // whole pages read back at 600 dpi

        // A4 at 600 dpi; the printed pages are made for the very page the export lays out on.
        printer.dpi = 600;
        printer.width = 4961;
        printer.height = 7016;
        paper = ExportPaper(printer);
        const QRect area = paper.paintRectPixels(ExportResolution);
        printer.width = area.width();
        printer.height = area.height();
    }

    // pdftoppm draws the PDF at 600 dpi; it must show what a print at 600 dpi shows. Both
    // smooth their edges in their own way, so a pixel counts as different only where the other
    // page has no pixel of the same black-or-white reading within one pixel of it.
    void pagesLookLikeThePrintedPages()
    {
        TInvoiceDate invoice = Invoice(100);
        invoice.Logo = BlockLogo(QSize(400, 100));
        PageLayout layout;
        const PageList printed = RenderInvoicePagesWithLayout(invoice, printer, layout);
        QCOMPARE(printed.size(), size_t(3));

        QTemporaryDir dir;
        const QString pdf = WritePdf(dir, QStringLiteral("invoice.pdf"), RenderInvoicePdf(invoice, paper));
        QVERIFY(!pdf.isEmpty());
        for (int page = 1; page <= 3; ++page) {
            const QString raster = dir.filePath(QStringLiteral("page%1").arg(page));
            RunTool(
                QStringLiteral("pdftoppm"),
                {"-r", "600", "-f", QString::number(page), "-l", QString::number(page), "-singlefile", pdf, raster});
            const QImage sheet(raster + QStringLiteral(".ppm"));
            QVERIFY2(!sheet.isNull(), "pdftoppm gave no page");
            const QImage &expected = printed[size_t(page - 1)];
            QVERIFY(sheet.width() >= expected.width() && sheet.height() >= expected.height());

            const qint64 pixels = qint64(expected.width()) * expected.height();
            const qint64 mismatches = test::InkMismatches(expected, sheet);
            qInfo("page %d: %lld of %lld pixels differ (%.4f %%)", page, mismatches, pixels,
                  100.0 * double(mismatches) / double(pixels));
            QVERIFY(mismatches * 100000 <= pixels); // 0.001 %

            // A blank PDF page would pass the count above only if the printed page were blank.
            const QImage sample = expected.copy(0, 0, expected.width(), expected.height() / 4);
            QVERIFY(test::InkMismatches(sample, QImage(sample.size(), QImage::Format_RGB32)) > 0);
        }
    }

    void textFontsAndSize()
    {
        const TInvoiceDate invoice = Invoice(100);
        QTemporaryDir dir;
        const QByteArray bytes = RenderInvoicePdf(invoice, paper);
        const QString pdf = WritePdf(dir, QStringLiteral("invoice.pdf"), bytes);
        QVERIFY(!pdf.isEmpty());

        const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
        QCOMPARE(InfoField(info, QStringLiteral("Pages")), QStringLiteral("3"));
        QCOMPARE(InfoField(info, QStringLiteral("Title")), QStringLiteral("Invoice 1042"));
        QCOMPARE(InfoField(info, QStringLiteral("Creator")), QStringLiteral("Tallyvane"));
        // Written as PDF/A-1b: version 1.4, the part and conformance in the XMP metadata, and
        // the colour space every page is meant for.
        QCOMPARE(InfoField(info, QStringLiteral("PDF version")), QStringLiteral("1.4"));
        QVERIFY(bytes.contains("pdfaid:part=\"1\"") && bytes.contains("pdfaid:conformance=\"B\""));
        QVERIFY(bytes.contains("/S/GTS_PDFA1"));

        // The PDF names a ligature glyph ("ffi" in "Office") by its ligature character, as viewers
        // do when they search: compared in that same folded form.
        const QString text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")})
                                 .normalized(QString::NormalizationForm_KC);
        // Whole lines, so that "number 1" is not found inside "number 11".
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (const TInvoiceItem &item : invoice.Items) {
            for (const QString &cell : {item.Description, item.Amount, item.LineTotal})
                QVERIFY2(lines.contains(cell), qPrintable(cell));
        }
        for (const QString &total : {QStringLiteral("Subtotal: $20613.50"), QStringLiteral("Tax Total: $4122.70"),
                                     QStringLiteral("Shipping: $45.00"), QStringLiteral("Total: $24781.20"),
                                     QStringLiteral("Page 1 of 3"), QStringLiteral("Page 3 of 3"),
                                     QStringLiteral("Invoice#: 1042"), QStringLiteral("Northwind Office Supply")})
            QVERIFY2(text.contains(total), qPrintable(total));

        // Every font embedded, each once for the whole document, and only the glyphs used: the
        // font programs carry a subset tag (poppler reads the tag from another name, which the
        // writer leaves plain, so its "sub" column cannot tell).
        const QStringList fonts
            = RunTool(QStringLiteral("pdffonts"), {pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
        QVERIFY(!fonts.isEmpty());
        QSet<QString> names;
        for (const QString &row : fonts) {
            const QStringList columns = row.simplified().split(QLatin1Char(' '));
            QVERIFY2(columns.size() >= 7, qPrintable(row));
            QVERIFY2(columns.at(columns.size() - 5) == QLatin1String("yes"), qPrintable(row)); // emb
            QVERIFY2(!names.contains(columns.first()), qPrintable(row));
            names.insert(columns.first());
        }
        const QRegularExpression subsetName(QStringLiteral("/FontName /[A-Z]{6}\\+"));
        QCOMPARE(QString::fromLatin1(bytes).count(subsetName), fonts.size());

        const qint64 perPage = bytes.size() / 3;
        qInfo("%lld bytes, %lld per text-only page", qint64(bytes.size()), perPage);
        QVERIFY(perPage <= 40 * 1024);
    }

    // Descriptions wider than their column wrap inside it on the exported pages too: no word of
    // one reaches the quantity column, every word is there once and in order, and the quantities
    // stand alone in their column.
    void longDescriptionsStayLeftOfTheQuantity()
    {
        TInvoiceDate invoice = Invoice(40);
        QString allText;
        for (int i = 0; i < 40; ++i) {
            // Words, then one word longer than the column, each item's own.
            invoice.Items[i].Description
                = QStringLiteral("Lot%1 walnut conference table with integrated cable management, brushed steel legs "
                                 "and a matching credenza Serial%1")
                      .arg(i + 1)
                + QStringLiteral("ABCDEFGHKMNPQRSTUVWXYZ").repeated(6);
            allText += invoice.Items[i].Description;
        }
        allText.remove(QLatin1Char(' '));

        PageLayout layout;
        const std::vector<PageDrawing> pages
            = LayOutInvoicePages(invoice, {ExportResolution, QSize(printer.width, printer.height)}, layout);
        QVERIFY(pages.size() > 1);
        for (const int lines : layout.RowLines)
            QVERIFY(lines >= 3);

        QTemporaryDir dir;
        const QString pdf = WritePdf(dir, QStringLiteral("long.pdf"), RenderInvoicePdf(invoice, paper));
        QVERIFY(!pdf.isEmpty());
        QCOMPARE(InfoField(RunTool(QStringLiteral("pdfinfo"), {pdf}), QStringLiteral("Pages")),
                 QString::number(pages.size()));

        const auto points = [](int pixels) { return pixels * 72.0 / ExportResolution; };
        const double quantityLeft = points(layout.QtyX);
        const double amountLeft = points(layout.AmountX);
        QString described;
        QStringList quantities;
        for (const Word &word : Words(pdf)) {
            const PageLayout::Page &page = layout.Pages[size_t(word.page - 1)];
            // The item rows: under the header row, above the table's foot or the totals.
            const int itemsEnd = word.page - 1 == layout.TailPage ? layout.TotalsTop : layout.TableBottom;
            if (word.box.top() < points(page.TableTop + layout.LineHeight) || word.box.top() >= points(itemsEnd))
                continue;
            if (word.box.left() < quantityLeft) {
                QVERIFY2(word.box.right() <= quantityLeft,
                         qPrintable(QStringLiteral("\"%1\" on page %2 ends at %3 pt, the quantity column starts at %4")
                                        .arg(word.text)
                                        .arg(word.page)
                                        .arg(word.box.right())
                                        .arg(quantityLeft)));
                described += word.text;
            } else if (word.box.left() < amountLeft) {
                QVERIFY(word.box.right() <= amountLeft);
                quantities << word.text;
            }
        }
        QCOMPARE(described, allText);
        QStringList expected;
        for (const TInvoiceItem &item : invoice.Items)
            expected << item.Quantity;
        QCOMPARE(quantities, expected);
    }

    // The logo goes in without loss, at its own pixels when it is smaller than its place on the
    // page and at the place's pixels when it is larger.
    void logoIsLossless_data()
    {
        QTest::addColumn<QSize>("logoSize");
        QTest::addRow("smaller than its place") << QSize(96, 30);
        QTest::addRow("larger than its place") << QSize(4000, 1000);
    }
    void logoIsLossless()
    {
        QFETCH(QSize, logoSize);
        TInvoiceDate invoice = Invoice(3);
        invoice.Logo = BlockLogo(logoSize);
        PageLayout layout;
        LayOutInvoicePages(invoice, {ExportResolution, QSize(printer.width, printer.height)}, layout);
        const QSize place = layout.LogoRect.size();
        const bool ownSize = logoSize.width() <= place.width();
        const QSize embedded = ownSize ? logoSize : place;

        QTemporaryDir dir;
        const QString pdf = WritePdf(dir, QStringLiteral("logo.pdf"), RenderInvoicePdf(invoice, paper));
        const QStringList list
            = RunTool(QStringLiteral("pdfimages"), {"-list", pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(list.size(), 3); // two heading lines, one image
        const QStringList columns = list.at(2).simplified().split(QLatin1Char(' '));
        QCOMPARE(QSize(columns.at(3).toInt(), columns.at(4).toInt()), embedded);
        QCOMPARE(columns.at(8), QStringLiteral("image")); // Flate, not "jpeg"

        RunTool(QStringLiteral("pdfimages"), {"-png", pdf, dir.filePath(QStringLiteral("logo"))});
        const QImage extracted
            = QImage(dir.filePath(QStringLiteral("logo-000.png"))).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(extracted.size(), embedded);
        if (ownSize)
            QCOMPARE(extracted, invoice.Logo);
    }

    // The export lays out on the printer's paper; without one, on the locale's default paper.
    void paperFollowsThePrinter_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QSize>("page");
        QTest::addColumn<int>("paperId");
        QTest::addRow("A4 at 600 dpi") << 600 << QSize(4961, 7016) << int(QPageSize::A4);
        QTest::addRow("Letter at 300 dpi") << 300 << QSize(2550, 3300) << int(QPageSize::Letter);
        QTest::addRow("landscape A4 is turned") << 300 << QSize(3508, 2480) << int(QPageSize::A4);
        QTest::addRow("no printer (C locale: metric)") << 72 << QSize(0, 0) << int(QPageSize::A4);
    }
    void paperFollowsThePrinter()
    {
        QFETCH(int, dpi);
        QFETCH(QSize, page);
        QFETCH(int, paperId);
        FakePrinter device;
        device.dpi = dpi;
        device.width = page.width();
        device.height = page.height();
        const QPageLayout chosen = ExportPaper(device);
        QCOMPARE(int(chosen.pageSize().id()), paperId);
        QCOMPARE(chosen.orientation(), QPageLayout::Portrait);
        const QRect area = chosen.paintRectPixels(ExportResolution);
        QVERIFY(area.width() < area.height());
    }
};

TV_TEST_MAIN(PdfExportTest)
#include "tst_pdf_export.moc"
