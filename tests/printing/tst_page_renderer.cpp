#include "printing/page_canvas.h"
#include "printing/page_drawing.h"
#include "printing/page_layout.h"
#include "printing/page_renderer.h"
#include "printing/text_metrics.h"
#include "support/fake_printer.h"
#include "support/sample_invoice.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <limits>

using namespace tally;

namespace {

const QString Family = QStringLiteral("Sans");

// The font as pages see it: points at 96 pixels per inch.
QFontMetrics Metrics(int points, bool bold = false)
{
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(3780);
    device.setDotsPerMeterY(3780);
    QFont font(Family);
    font.setPointSize(points);
    font.setBold(bold);
    return QFontMetrics(QFont(font, &device), &device);
}

int LineHeight(const QFontMetrics &metrics)
{
    return LineHeightFor(metrics.height());
}

bool Ink(const QImage &page, const QRect &area)
{
    const QRect r = area.intersected(page.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if (qGray(page.pixel(x, y)) < 128)
                return true;
        }
    }
    return false;
}

// A line drawn through (x, y), give or take the pen's rounding.
bool Dark(const QImage &page, int x, int y)
{
    return Ink(page, QRect(x - 1, y - 1, 3, 3));
}

// The sample invoice with the texts the layout below is measured from: a company block no
// taller than the logo, amounts and quantities narrower than their headings, tax and comment
// lines of one printed line each, and these totals.
TInvoiceDate Invoice(int items, int taxes = 1, int finalLines = 2)
{
    TInvoiceDate s = test::SampleSnapshot(0);
    s.FontName = Family;
    s.CompanyInfo = {QStringLiteral("Acme Ltd"), QStringLiteral("1 Road")};
    for (int i = 0; i < items; ++i)
        s.Items.push_back({QStringLiteral("Item %1").arg(i + 1), QString::number(i % 9 + 1), QStringLiteral("$12.50"),
                           QStringLiteral("$%1.50").arg(12 * (i % 9 + 1))});
    s.TaxesSummary.clear();
    for (int i = 0; i < taxes; ++i)
        s.TaxesSummary.push_back({QStringLiteral("Tax%1").arg(i), QStringLiteral("5%"), QStringLiteral("$1.00")});
    s.FinalText.clear();
    for (int i = 0; i < finalLines; ++i)
        s.FinalText << QStringLiteral("Comment line %1").arg(i + 1);
    s.Subtotal = QStringLiteral("$100.00");
    s.TaxTotal = QStringLiteral("$5.00");
    s.Shipping = QStringLiteral("$7.00");
    s.Total = QStringLiteral("$112.00");
    return s;
}

// The texts a page draws at x, in drawing order.
std::vector<draw::Text> TextsAt(const PageDrawing &page, int x)
{
    std::vector<draw::Text> texts;
    for (const draw::Step &step : page.steps) {
        const auto *text = std::get_if<draw::Text>(&step);
        if (text && text->x == x)
            texts.push_back(*text);
    }
    return texts;
}

FakePrinter A4(int dpi)
{
    FakePrinter printer;
    printer.dpi = dpi;
    printer.width = qRound(210.0 / 25.4 * dpi);
    printer.height = qRound(297.0 / 25.4 * dpi);
    return printer;
}

} // namespace

class PageRendererTest : public QObject
{
    Q_OBJECT
private slots:
    void pageEdges_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("margin");
        QTest::addColumn<int>("rightEdge");
        QTest::addColumn<int>("bottomEdge");
        QTest::newRow("A4 600 dpi") << 4961 << 7016 << 248 << 4712 << 6767;
        QTest::newRow("width a multiple of 20") << 4960 << 7016 << 248 << 4711 << 6767;
        QTest::newRow("A4 300 dpi") << 2480 << 3508 << 124 << 2355 << 3383;
        QTest::newRow("one pixel") << 1 << 1 << 0 << 0 << 0;
        QTest::newRow("no page") << 0 << 0 << 0 << 0 << 0;
        QTest::newRow("no width") << 0 << 500 << 0 << 0 << 500;
    }
    void pageEdges()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        const PageEdges edges = ComputePageEdges(width, height);
        QTEST(edges.Margin, "margin");
        QTEST(edges.RightEdge, "rightEdge");
        QTEST(edges.BottomEdge, "bottomEdge");
    }

    void logoExtent_data()
    {
        QTest::addColumn<int>("logoWidth");
        QTest::addColumn<int>("logoHeight");
        QTest::addColumn<int>("box");
        QTest::addColumn<QSize>("extent");
        QTest::newRow("factor just below 2.48") << 400 << 100 << 992 << QSize(991, 247);
        QTest::newRow("portrait") << 100 << 400 << 992 << QSize(247, 991);
        QTest::newRow("640 x 480") << 640 << 480 << 496 << QSize(496, 372);
        QTest::newRow("no page") << 640 << 480 << 0 << QSize(0, 0);
        QTest::newRow("no pixels") << 0 << 0 << 992 << QSize();
    }
    void logoExtent()
    {
        QFETCH(int, logoWidth);
        QFETCH(int, logoHeight);
        QFETCH(int, box);
        QTEST(LogoExtent(logoWidth, logoHeight, box), "extent");
    }

    void scaleAndFonts_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("scale");
        QTest::addColumn<int>("body");
        QTest::addColumn<int>("heading");
        QTest::newRow("72 dpi") << 72 << 0 << 10 << 10;
        QTest::newRow("300 dpi") << 300 << 2 << 30 << 50;
        QTest::newRow("600 dpi") << 600 << 4 << 50 << 90;
    }
    void scaleAndFonts()
    {
        QFETCH(int, dpi);
        QFETCH(int, body);
        QFETCH(int, heading);
        FakePrinter printer;
        printer.dpi = dpi;
        printer.width = 1000;
        printer.height = 1400;
        PageLayout layout;
        RenderInvoicePagesWithLayout(Invoice(2), printer, layout);
        QTEST(layout.Scale, "scale");
        QCOMPARE(layout.PageFontSize, body);
        QCOMPARE(layout.HeadingFontSize, heading);
        // The sizes really reach the page: the metrics are those of these sizes at 96 px/in.
        const QFontMetrics bodyFont = Metrics(body);
        QCOMPARE(layout.CharWidth, bodyFont.horizontalAdvance(QStringLiteral("W")));
        QCOMPARE(layout.CharHeight, bodyFont.height());
        QCOMPARE(layout.LineHeight, LineHeight(bodyFont));
        QCOMPARE(layout.HeadingLineHeight, LineHeight(Metrics(heading, true)));
    }

    // A4 at 600 dpi with a 400 x 100 logo: the large text goes through the glyph masks.
    void firstPageAt600Dpi()
    {
        FakePrinter printer; // 4961 x 7016 at 600 dpi
        TInvoiceDate invoice = Invoice(3);
        invoice.Logo = QImage(400, 100, QImage::Format_RGB32);
        invoice.Logo.fill(QColor(0, 0, 255));
        PageLayout layout;
        const PageList pages = RenderInvoicePagesWithLayout(invoice, printer, layout);
        QCOMPARE(pages.size(), size_t(1));
        const QImage &page = pages.front();
        QCOMPARE(page.size(), QSize(4961, 7016));
        QCOMPARE(layout.Edges.Margin, 248);
        QCOMPARE(layout.Edges.RightEdge, 4712);
        QCOMPARE(layout.Edges.BottomEdge, 6767);
        QCOMPARE(layout.LogoBox, 992);
        QCOMPARE(layout.LogoRect, QRect(248, 248, 991, 247));
        QCOMPARE(page.pixel(248, 248), qRgb(0, 0, 255));
        QCOMPARE(page.pixel(1238, 494), qRgb(0, 0, 255));
        QCOMPARE(page.pixel(1239, 300), qRgb(255, 255, 255));
        QCOMPARE(page.pixel(600, 495), qRgb(255, 255, 255));

        const QFontMetrics body = Metrics(50);
        const QFontMetrics heading = Metrics(90, true);
        const int lineHeight = LineHeight(body);
        QCOMPARE(layout.CompanyX, 1239 + 2 * body.horizontalAdvance(QStringLiteral("W")));
        QCOMPARE(layout.HeadingX, 4712 - heading.horizontalAdvance(QStringLiteral("Invoice ")));
        const int headingBottom = 248 + LineHeight(heading);
        QCOMPARE(layout.DateBlockBottom, headingBottom + 2 * lineHeight);
        QCOMPARE(layout.AddressTop, std::max(layout.DateBlockBottom, 495) + lineHeight);

        // "Invoice" inks about where its own width says, and the company text is there.
        const int invoiceWidth = heading.horizontalAdvance(QStringLiteral("Invoice"));
        QVERIFY(Ink(page, QRect(layout.HeadingX, 248, invoiceWidth / 8, heading.height())));
        QVERIFY(Ink(page, QRect(layout.HeadingX + invoiceWidth * 7 / 8, 248, invoiceWidth / 8, heading.height())));
        QVERIFY(!Ink(page, QRect(layout.HeadingX + invoiceWidth + 8, 248, 40, heading.height())));
        QVERIFY(Ink(page, QRect(layout.CompanyX, 248, body.horizontalAdvance(QStringLiteral("Acme")), body.height())));
        // Pen width 4 at 600 dpi: the frame is four pixels thick.
        const int tableTop = layout.Pages[0].TableTop;
        int thickness = 0;
        for (int y = tableTop - 4; y <= tableTop + 4; ++y)
            thickness += qGray(page.pixel(2000, y)) < 128 ? 1 : 0;
        QCOMPARE(thickness, 4);
    }

    void onePageLayout()
    {
        const FakePrinter printer = A4(150); // Scale 1, body font 20 points
        const TInvoiceDate invoice = Invoice(5);
        PageLayout layout;
        const PageList pages = RenderInvoicePagesWithLayout(invoice, printer, layout);
        QCOMPARE(pages.size(), size_t(1));
        QVERIFY(!layout.SeveralPages);
        const QImage &page = pages.front();
        QCOMPARE(page.size(), QSize(1240, 1754));

        const QFontMetrics body = Metrics(20);
        const int lh = LineHeight(body);
        const int cw = body.horizontalAdvance(QStringLiteral("W"));
        const int margin = 62, right = 1177, bottom = 1691;
        const int tableTop = layout.Pages[0].TableTop;
        const int tableBottom = bottom - 3 * lh;
        QCOMPARE(layout.TableBottom, tableBottom);
        // Two comment lines, one tax: the block is four lines high.
        QCOMPARE(layout.NeededHeight, lh * (1 + 5) + 4 * lh + 2 * lh);
        QVERIFY(layout.AvailableHeight > layout.NeededHeight);

        // Frame.
        QVERIFY(Dark(page, margin, (tableTop + tableBottom) / 2));
        QVERIFY(Dark(page, right, (tableTop + tableBottom) / 2));
        QVERIFY(Dark(page, 600, tableTop));
        QVERIFY(Dark(page, 600, tableBottom));
        QVERIFY(!Dark(page, 600, tableTop - lh / 2));
        QVERIFY(!Dark(page, margin - 3, (tableTop + tableBottom) / 2));

        // Columns packed against the right edge, each as wide as its widest text plus a "W".
        const int qty = body.horizontalAdvance(QStringLiteral("Qty")) + cw;
        const int amount = body.horizontalAdvance(QStringLiteral("Amount")) + cw;
        int total = body.horizontalAdvance(QStringLiteral("Total"));
        for (const TInvoiceItem &item : invoice.Items)
            total = std::max(total, body.horizontalAdvance(item.LineTotal));
        total += cw;
        QCOMPARE(layout.TotalX, right - total);
        QCOMPARE(layout.AmountX, right - total - amount);
        QCOMPARE(layout.QtyX, right - total - amount - qty);

        // Rows from the top, then blank table down to the block; column lines stop at the block.
        QCOMPARE(layout.RowY.size(), size_t(5));
        for (int k = 0; k < 5; ++k)
            QCOMPARE(layout.RowY[k], tableTop + 1 + (k + 1) * lh);
        QVERIFY(Ink(page, QRect(margin + 1, layout.RowY[4], cw * 4, lh)));
        QVERIFY(Dark(page, margin + 300, tableTop + lh)); // under the header row
        const int finalTop = tableBottom - 2 * lh;
        const int totalsTop = finalTop - 4 * lh;
        QCOMPARE(layout.FinalTop, finalTop);
        QCOMPARE(layout.TotalsTop, totalsTop);
        const int blank = totalsTop - lh;
        QVERIFY(!Ink(
            page,
            QRect(margin + 3, layout.RowY[4] + lh + 2, layout.QtyX - margin - 6, blank - layout.RowY[4] - lh - 2)));
        for (int x : {layout.QtyX, layout.AmountX, layout.TotalX}) {
            QVERIFY(Dark(page, x, blank));
            QVERIFY(!Dark(page, x - 5, blank));
        }
        QCOMPARE(layout.Pages[0].LinesBottom, totalsTop);

        // Tail: totals box at the right edge, a line over the block, comments under it.
        const int totalsWidth = std::max({body.horizontalAdvance(QStringLiteral("Subtotal: $100.00")),
                                          body.horizontalAdvance(QStringLiteral("Tax Total: $5.00")),
                                          body.horizontalAdvance(QStringLiteral("Shipping: $7.00")),
                                          body.horizontalAdvance(QStringLiteral("Total: $112.00"))})
            + 2 * cw;
        QCOMPARE(layout.TotalsLeft, right - totalsWidth);
        QVERIFY(Dark(page, margin + 20, totalsTop));
        QVERIFY(Dark(page, margin + 20, finalTop));
        QVERIFY(Dark(page, layout.TotalsLeft, totalsTop + lh / 2));
        QVERIFY(Dark(page, right - 5, totalsTop + 3 * lh));
        QVERIFY(!Dark(page, layout.TotalsLeft - 5, totalsTop + 3 * lh));
        QVERIFY(Ink(page, QRect(layout.TotalsLeft + 1, totalsTop + 1, totalsWidth, lh - 2)));
        QVERIFY(Ink(page, QRect(margin + 1, totalsTop + 1, cw * 4, lh - 2))); // " Tax summary: "
        QVERIFY(Ink(page, QRect(margin + 1, finalTop + 1 + lh, cw * 4, lh - 2)));

        // Footer: signature, then the page number centred between the margins.
        const int numberWidth = body.horizontalAdvance(QStringLiteral("Page 1 of 1"));
        QCOMPARE(layout.FooterX, margin + (right - margin - numberWidth) / 2);
        QVERIFY(Ink(page, QRect(layout.FooterX, bottom - lh, numberWidth / 4, lh)));
        QVERIFY(!Ink(page, QRect(margin, bottom - lh, layout.FooterX - margin - 2, lh)));
        const int signature = body.horizontalAdvance(QStringLiteral("Signature: "));
        const int underscores = body.horizontalAdvance(QString(45, QLatin1Char('_')));
        QVERIFY(Ink(page, QRect(margin, bottom - 2 * lh, signature, lh)));
        QVERIFY(Ink(page, QRect(margin + signature + underscores - 4, bottom - 2 * lh, 3, lh)));
        QVERIFY(!Ink(page, QRect(margin + signature + underscores + 4, bottom - 2 * lh, 30, lh)));
        QVERIFY(!Ink(page, QRect(0, bottom + 2, page.width(), page.height() - bottom - 2)));
    }

    // The table exactly as high as the invoice needs takes the several-page path: the rows
    // fill page 1 and the tail goes alone onto a second page. One pixel more fits one page.
    void onePageBoundary_data()
    {
        QTest::addColumn<int>("extra");
        QTest::addColumn<int>("pageCount");
        QTest::newRow("available = needed") << 0 << 2;
        QTest::newRow("one pixel more") << 1 << 1;
    }
    void onePageBoundary()
    {
        QFETCH(int, extra);
        FakePrinter printer = A4(150);
        const TInvoiceDate invoice = Invoice(12);
        PageLayout probe;
        RenderInvoicePagesWithLayout(invoice, printer, probe);
        printer.height += probe.NeededHeight - probe.AvailableHeight + extra;

        PageLayout layout;
        const PageList pages = RenderInvoicePagesWithLayout(invoice, printer, layout);
        QCOMPARE(layout.AvailableHeight - layout.NeededHeight, extra);
        QTEST(int(pages.size()), "pageCount");
        QCOMPARE(layout.SeveralPages, extra == 0);
        QCOMPARE(layout.Pages[0].Rows, 12);
        QCOMPARE(layout.TailPage, int(pages.size()) - 1);
        if (pages.size() == 2) {
            // Rows one Scale lower than in the one-page layout; column lines over the whole table.
            QCOMPARE(layout.RowY[0], layout.Pages[0].TableTop + 2 + layout.LineHeight);
            QCOMPARE(layout.Pages[0].LinesBottom, layout.TableBottom);
            // The tail page: heading and date lines, an empty frame, the tail, the footer.
            const PageLayout::Page &tail = layout.Pages[1];
            QCOMPARE(tail.Rows, 0);
            QVERIFY(!tail.HeaderRow);
            QCOMPARE(tail.LinesBottom, -1);
            QCOMPARE(tail.TableTop, layout.DateBlockBottom + layout.LineHeight);
            const QImage &page = pages[1];
            QVERIFY(Ink(page, QRect(layout.HeadingX, layout.Edges.Margin, 40, layout.HeadingLineHeight)));
            QVERIFY(Dark(page, 600, tail.TableTop));
            QVERIFY(!Ink(
                page, QRect(layout.Edges.Margin + 3, tail.TableTop + 3, 1000, layout.TotalsTop - tail.TableTop - 6)));
            QVERIFY(Dark(page, 600, layout.TotalsTop));
            QVERIFY(!Ink(pages[1], QRect(0, 0, layout.LogoRect.right() + 200, layout.DateBlockBottom))); // no company
        }
    }

    void continuationPages()
    {
        const FakePrinter printer = A4(150);
        const int items = 95;
        PageLayout layout;
        const PageList pages = RenderInvoicePagesWithLayout(Invoice(items), printer, layout);
        QCOMPARE(pages.size(), size_t(3));
        QVERIFY(layout.SeveralPages);
        const int lh = layout.LineHeight;
        const int scale = 1;
        int rows = 0;
        size_t first = 0;
        for (size_t p = 0; p < pages.size(); ++p) {
            const PageLayout::Page &info = layout.Pages[p];
            const QImage &page = pages[p];
            QVERIFY(info.Rows > 0);
            QVERIFY(info.HeaderRow);
            if (p > 0) {
                QCOMPARE(info.TableTop, layout.DateBlockBottom + lh);
                QCOMPARE(layout.RowY[first], info.TableTop + scale + lh);
            } else {
                QCOMPARE(layout.RowY[0], info.TableTop + 2 * scale + lh);
            }
            // Every page: heading, date lines, frame, header row and the footer of M pages.
            QVERIFY(Ink(page, QRect(layout.HeadingX, layout.Edges.Margin, 40, layout.HeadingLineHeight)));
            QVERIFY(Ink(page, QRect(layout.DateX, layout.DateBlockBottom - 2 * lh, 40, 2 * lh)));
            QVERIFY(Dark(page, 600, info.TableTop));
            QVERIFY(Dark(page, 600, info.TableTop + lh));
            QVERIFY(Dark(page, 600, layout.TableBottom));
            QVERIFY(Ink(page, QRect(layout.FooterX, layout.Edges.BottomEdge - lh, 40, lh)));
            // Only page 1 has the company block.
            QCOMPARE(Ink(page, QRect(layout.CompanyX, layout.Edges.Margin, 60, lh)), p == 0);
            // A row goes to the next page only when it would come too close to the bottom.
            const int last = layout.RowY[first + info.Rows - 1];
            if (p + 1 < pages.size()) {
                QVERIFY(last + lh + layout.CharHeight + scale > layout.TableBottom);
                QVERIFY(last - lh + lh + layout.CharHeight + scale <= layout.TableBottom);
                QCOMPARE(info.LinesBottom, layout.TableBottom);
            }
            QVERIFY(Ink(page, QRect(layout.Edges.Margin + scale, last, 80, lh)));
            rows += info.Rows;
            first += info.Rows;
        }
        QCOMPARE(rows, items);
        // The remaining rows and the tail fit on the last page: its column lines stop at the block.
        QCOMPARE(layout.TailPage, 2);
        QCOMPARE(layout.Pages[2].LinesBottom, layout.TableBottom - layout.TailHeight);
        QCOMPARE(layout.TotalsTop, layout.TableBottom - layout.TailHeight);
        QVERIFY(Dark(pages[2], layout.QtyX, layout.TotalsTop - lh));
        QVERIFY(!Dark(pages[1], layout.QtyX - 5, layout.TotalsTop + lh / 2));
        // "Page p of 3" placed with the width of "Page 1 of 3" on every page.
        QCOMPARE(layout.FooterX,
                 layout.Edges.Margin
                     + (layout.Edges.RightEdge - layout.Edges.Margin
                        - Metrics(20).horizontalAdvance(QStringLiteral("Page 1 of 3")))
                         / 2);
    }

    void blocksAndColumns()
    {
        const FakePrinter printer = A4(150);
        TInvoiceDate invoice = Invoice(4, 6, 0);
        invoice.CompanyInfo.clear();
        invoice.CustomerInfo.clear();
        invoice.ShippingInfo.clear();
        invoice.InvoiceDateText = QStringLiteral("Thursday, 2 May 2024");
        for (TInvoiceItem &item : invoice.Items)
            item.Quantity.clear();
        PageLayout layout;
        const PageList pages = RenderInvoicePagesWithLayout(invoice, printer, layout);
        const QFontMetrics body = Metrics(20);
        const int lh = LineHeight(body);
        const int cw = body.horizontalAdvance(QStringLiteral("W"));
        const int margin = layout.Edges.Margin;
        const int right = layout.Edges.RightEdge;

        // No logo: an empty rectangle at the margins; empty blocks still take their lines.
        QCOMPARE(layout.LogoRect, QRect(margin, margin, 0, 0));
        QCOMPARE(layout.CompanyX, margin + 2 * cw);
        QCOMPARE(layout.AddressTop, std::max(margin + lh, layout.DateBlockBottom) + lh);
        QCOMPARE(layout.Pages[0].TableTop, layout.AddressTop + 3 * lh);
        // The longer date line ends at the right edge; both lines start there.
        QCOMPARE(layout.DateX, right - body.horizontalAdvance(QStringLiteral("Date: Thursday, 2 May 2024")));
        const int customer = body.horizontalAdvance(QStringLiteral("Customer:"));
        const int shipping = body.horizontalAdvance(QStringLiteral("Shipping:"));
        QCOMPARE(layout.ShippingX, margin + customer + ((right - margin) - (customer + shipping)) / 2);

        // Empty quantities: the column collapses onto the amount column, no " Qty" label.
        QCOMPARE(layout.QtyWidth, 0);
        QCOMPARE(layout.QtyX, layout.AmountX);
        QVERIFY(!Ink(pages[0], QRect(layout.AmountX - 3 * cw, layout.Pages[0].TableTop + 2, 3 * cw - 4, lh - 4)));

        // Six taxes: a block seven lines high; the box's last row reaches the comment line,
        // which without comments lies on the frame.
        QCOMPARE(layout.BlockHeight, 7 * lh);
        QCOMPARE(layout.FinalTop, layout.TableBottom);
        QCOMPARE(layout.TotalsTop, layout.TableBottom - 7 * lh);
        QVERIFY(Dark(pages[0], layout.TotalsLeft, layout.FinalTop - lh));
        QVERIFY(!Dark(pages[0], right - 5, layout.TotalsTop + 5 * lh));
        QVERIFY(Ink(pages[0], QRect(margin + 1, layout.TotalsTop + 6 * lh + 1, 4 * cw, lh - 2)));
    }

    // A description that fits its column is drawn as it always was: the page is the one without
    // descriptions with each of them written at its row as one line, to the pixel. The widest
    // description that fits is one of them; one letter more takes a second line.
    void fittingDescriptionsAreDrawnAsBefore_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addRow("150 dpi, the painter's text") << 150;
        QTest::addRow("600 dpi, the glyph masks") << 600;
    }
    void fittingDescriptionsAreDrawnAsBefore()
    {
        QFETCH(int, dpi);
        const FakePrinter printer = A4(dpi);
        TInvoiceDate invoice = Invoice(4);
        PageLayout probe;
        RenderInvoicePagesWithLayout(invoice, printer, probe);
        const QFontMetrics body = Metrics(probe.PageFontSize);
        const int margin = probe.Edges.Margin;
        const int scale = probe.Scale;
        // From a Scale right of the frame to a Scale left of the quantity column's line.
        const int room = probe.QtyX - margin - 2 * scale;
        QString widest;
        while (body.horizontalAdvance(QStringLiteral(" ") + widest + QLatin1Char('m')) <= room)
            widest += QLatin1Char('m');
        invoice.Items[0].Description = widest;
        invoice.Items[1].Description = QStringLiteral("Oak desk, 160 x 80 cm   three spaces  ");
        invoice.Items[2].Description.clear();
        invoice.Items[3].Description = QStringLiteral("Assembly and delivery to the third floor");

        PageLayout layout;
        const PageList pages = RenderInvoicePagesWithLayout(invoice, printer, layout);
        QCOMPARE(pages.size(), size_t(1));
        QCOMPARE(layout.RowLines, std::vector<int>(4, 1));

        TInvoiceDate blank = invoice;
        for (TInvoiceItem &item : blank.Items)
            item.Description.clear();
        PageList expected = RenderInvoicePages(blank, printer);
        {
            GlyphCache glyphs;
            PageCanvas canvas(expected.front(), glyphs);
            canvas.setFont(Family, layout.PageFontSize, false);
            for (int k = 0; k < 4; ++k)
                canvas.textOut(margin + scale, layout.Pages[0].TableTop + scale + (k + 1) * LineHeight(body),
                               QStringLiteral(" ") + invoice.Items[k].Description);
        }
        QVERIFY(pages.front() == expected.front());

        invoice.Items[0].Description += QLatin1Char('m');
        RenderInvoicePagesWithLayout(invoice, printer, layout);
        QCOMPARE(layout.RowLines, std::vector<int>({2, 1, 1, 1}));
    }

    // A description wider than its column goes on in further lines inside it, breaking between
    // words, or inside a word longer than the column; the row grows by those lines, the numbers
    // stay on its first line, and the quantity column stays clear.
    void longDescriptionWrapsInsideItsColumn_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addRow("150 dpi") << 150;
        QTest::addRow("600 dpi") << 600;
    }
    void longDescriptionWrapsInsideItsColumn()
    {
        QFETCH(int, dpi);
        const FakePrinter printer = A4(dpi);
        TInvoiceDate invoice = Invoice(3);
        const QString longWord = QStringLiteral("Pneumonoultramicroscopicsilicovolcanoconiosis").repeated(3);
        const QString description = QStringLiteral("Walnut conference table with integrated cable management, "
                                                   "brushed steel legs and a matching credenza ")
            + longWord + QStringLiteral(" end");
        invoice.Items[1].Description = description;

        PageLayout layout;
        const std::vector<PageDrawing> drawn = LayOutInvoicePages(invoice, GeometryOf(printer), layout);
        QCOMPARE(drawn.size(), size_t(1));
        const QFontMetrics body = Metrics(layout.PageFontSize);
        const int lh = LineHeight(body);
        const int margin = layout.Edges.Margin;
        const int scale = layout.Scale;
        const int room = layout.QtyX - margin - 2 * scale;
        const int lines = layout.RowLines[1];
        QVERIFY2(lines >= 3, qPrintable(QString::number(lines)));
        QCOMPARE(layout.RowLines[0], 1);
        QCOMPARE(layout.RowLines[2], 1);

        // The row's lines, one under the other, each within the column; together the description.
        QString joined;
        bool wordBroken = false;
        int line = 0;
        for (const draw::Text &text : TextsAt(drawn[0], margin + scale)) {
            if (text.y < layout.RowY[1] || text.y >= layout.RowY[1] + lines * lh)
                continue;
            QCOMPARE(text.y, layout.RowY[1] + line * lh);
            QVERIFY(text.text.startsWith(QLatin1Char(' ')));
            QVERIFY2(body.horizontalAdvance(text.text) <= room, qPrintable(text.text));
            const QString piece = text.text.mid(1);
            // A line that holds the start of the long word and not all of it.
            wordBroken |= !piece.isEmpty() && piece.size() < longWord.size() && longWord.startsWith(piece);
            joined += piece;
            ++line;
        }
        QCOMPARE(line, lines);
        QCOMPARE(joined, description);
        QVERIFY(wordBroken);
        // The numbers only beside the first line of each row; the next row after the last line.
        std::vector<int> quantityRows;
        for (const draw::Text &text : TextsAt(drawn[0], layout.QtyX + scale))
            quantityRows.push_back(text.y);
        QCOMPARE(quantityRows,
                 std::vector<int>({layout.Pages[0].TableTop + scale, layout.RowY[0], layout.RowY[1],
                                   layout.RowY[2]})); // the header first
        QCOMPARE(layout.RowY[2], layout.RowY[1] + lines * lh);
        QCOMPARE(layout.NeededHeight, lh * (1 + 2 + lines) + layout.BlockHeight + 2 * lh);

        // On the page: no ink between the quantity's line and the amount's beside the further lines.
        const QImage page = PaintPageBitmaps(drawn).front();
        const QRect quantityColumn(layout.QtyX + scale + 2, layout.RowY[1] + lh,
                                   layout.AmountX - layout.QtyX - 2 * scale - 4, (lines - 1) * lh);
        QVERIFY(!quantityColumn.isEmpty());
        QVERIFY(!Ink(page, quantityColumn));
        QVERIFY(Ink(page, QRect(margin + scale, layout.RowY[1] + (lines - 1) * lh, room, lh))); // " end"
    }

    // Rows of several lines: pages break before a row that would not end inside the table,
    // every line is drawn once and in order, none below the table's bottom (nor into the totals
    // on the last page), and the invoice takes more pages. A row taller than a whole page goes
    // on over the next pages.
    void tallRowsPaginate_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<QString>("description");
        QTest::addColumn<int>("tallRow"); // its description repeated until it is longer than a page; -1 for none
        QTest::addRow("many rows of three lines")
            << 60
            << QStringLiteral("Lot %1: hand-finished oak shelving with adjustable shelves, wall brackets, fixings "
                              "and a second coat of clear lacquer on every visible surface")
            << -1;
        QTest::addRow("a row longer than a page") << 12 << QStringLiteral("Lot %1: oak shelving") << 4;
    }
    void tallRowsPaginate()
    {
        QFETCH(int, items);
        QFETCH(QString, description);
        QFETCH(int, tallRow);
        const FakePrinter printer = A4(150);
        const TInvoiceDate plain = Invoice(items);
        TInvoiceDate invoice = plain;
        QString all;
        for (int k = 0; k < items; ++k) {
            invoice.Items[k].Description = description.arg(k + 1);
            if (k == tallRow)
                invoice.Items[k].Description = (invoice.Items[k].Description + QLatin1Char(' ')).repeated(300);
            all += invoice.Items[k].Description;
        }

        PageLayout plainLayout;
        const size_t plainPages = LayOutInvoicePages(plain, GeometryOf(printer), plainLayout).size();
        PageLayout layout;
        const std::vector<PageDrawing> pages = LayOutInvoicePages(invoice, GeometryOf(printer), layout);
        QVERIFY2(pages.size() > plainPages, qPrintable(QStringLiteral("%1 pages").arg(pages.size())));
        QCOMPARE(int(layout.Pages.size()), int(pages.size()));
        const int lh = layout.LineHeight;
        const int scale = layout.Scale;
        const int x = layout.Edges.Margin + scale;
        int totalLines = 0;
        for (const int lines : layout.RowLines)
            totalLines += lines;
        QVERIFY(totalLines > items);
        if (tallRow >= 0)
            QVERIFY(layout.RowLines[size_t(tallRow)] * lh > layout.TableBottom);

        QString drawn;
        int lines = 0;
        int numbers = 0;
        std::vector<int> firstLineY(pages.size(), -1);
        std::vector<int> lastLineY(pages.size(), -1);
        for (size_t p = 0; p < pages.size(); ++p) {
            const PageLayout::Page &info = layout.Pages[p];
            // Item lines lie below the header row; the tail's texts at the table's foot are not theirs.
            const int itemsEnd = int(p) == layout.TailPage ? layout.TotalsTop : layout.TableBottom;
            int onPage = 0;
            for (const draw::Text &text : TextsAt(pages[p], x)) {
                if (text.y <= info.TableTop + lh || text.y >= itemsEnd)
                    continue;
                QVERIFY2(text.y + layout.CharHeight + scale <= layout.TableBottom,
                         qPrintable(QStringLiteral("page %1, y %2").arg(p + 1).arg(text.y)));
                QVERIFY(text.y + lh <= itemsEnd);
                drawn += text.text.mid(1);
                if (onPage == 0)
                    firstLineY[p] = text.y;
                lastLineY[p] = text.y;
                ++onPage;
            }
            QCOMPARE(onPage, info.ItemLines);
            if (onPage > 0)
                QVERIFY(info.HeaderRow);
            lines += onPage;
            numbers += int(TextsAt(pages[p], layout.QtyX + scale).size()) - (info.HeaderRow ? 1 : 0);
        }
        QCOMPARE(lines, totalLines);
        QCOMPARE(drawn, all);
        QCOMPARE(numbers, items);
        // A page ends only when the row after its last line has no room there: it would not end
        // inside the table, or it is a row longer than a page that has filled this one.
        int firstRow = 0;
        for (size_t p = 0; p + 1 < pages.size(); ++p) {
            firstRow += layout.Pages[p].Rows;
            if (lastLineY[p] < 0 || layout.Pages[p + 1].ItemLines == 0)
                continue;
            const int room = (layout.TableBottom - layout.CharHeight - scale - lastLineY[p]) / lh;
            const bool rowStartsThere
                = layout.Pages[p + 1].Rows > 0 && layout.RowY[size_t(firstRow)] == firstLineY[p + 1];
            if (rowStartsThere) {
                QVERIFY2(layout.RowLines[size_t(firstRow)] > room, qPrintable(QStringLiteral("page %1").arg(p + 1)));
            } else {
                // Only a row that no page could hold is split, and only where this page is full.
                QCOMPARE(room, 0);
                const int pageRoom = (layout.TableBottom - layout.CharHeight - scale - firstLineY[p + 1]) / lh + 1;
                QVERIFY(layout.RowLines[size_t(firstRow) - 1] > pageRoom);
            }
        }
    }

    // Printing paints a page band by band: each band holds exactly its rows of the whole page's
    // bitmap, also where glyphs are drawn as outlines (beyond the glyph masks' sizes), and no band
    // ends beside a picture. The bands start on a tile's row and follow each other to the bottom.
    void bandsHoldThePagesPixels_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("fontSize");
        QTest::addColumn<int>("bandBytes");
        QTest::addRow("A4 at 600 dpi with a logo") << 600 << QSize(4961, 7016) << 10 << (1 << 20);
        // 780 points at 150 dpi: glyphs over a thousand pixels high, on a long page.
        QTest::addRow("glyphs drawn as outlines") << 150 << QSize(1240, 12000) << 390 << (1 << 16);
    }
    void bandsHoldThePagesPixels()
    {
        QFETCH(int, dpi);
        QFETCH(QSize, size);
        QFETCH(int, fontSize);
        QFETCH(int, bandBytes);
        TInvoiceDate invoice = Invoice(3);
        invoice.FontSize = fontSize;
        invoice.Logo = QImage(400, 100, QImage::Format_RGB32);
        invoice.Logo.fill(Qt::white);
        {
            QPainter painter(&invoice.Logo);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(QColor(20, 90, 200));
            painter.drawEllipse(QRect(6, 6, 88, 88));
        }
        PageLayout layout;
        const std::vector<PageDrawing> pages = LayOutInvoicePages(invoice, {dpi, size}, layout);
        const PageDrawing &page = pages.front();
        const QImage whole = PaintPageBitmaps({page}).front();

        GlyphCache glyphs;
        std::vector<QRect> bands;
        std::vector<bool> same;
        PaintPageBands(page, glyphs, bandBytes, [&](const QRect &rows, const QImage &band) {
            bands.push_back(rows);
            same.push_back(band == whole.copy(rows));
        });
        QVERIFY2(bands.size() > 4, qPrintable(QString::number(bands.size())));
        std::vector<int> bottoms;
        int next = 0;
        for (size_t i = 0; i < bands.size(); ++i) {
            const QRect &rows = bands[i];
            QCOMPARE(rows, QRect(0, next, page.size.width(), rows.height()));
            QCOMPARE(rows.top() % SheetTileRows, 0);
            QVERIFY2(same[i], qPrintable(QStringLiteral("rows %1 to %2").arg(rows.top()).arg(rows.bottom())));
            if (rows.top() > 0) {
                QVERIFY(rows.top() <= layout.LogoRect.top() - 2 * SheetTileRows
                        || rows.top() >= layout.LogoRect.bottom() + 1 + 2 * SheetTileRows);
            }
            next += rows.height();
            bottoms.push_back(next);
        }
        QCOMPARE(next, page.size.height());
        QCOMPARE(PageBandBottoms(page, bandBytes), bottoms);
    }

    // No printer: 72 dpi and a 0 x 0 page. Everything is laid out on nothing, without failing;
    // the comments are wrapped to a negative width, one character a piece.
    void noPrinter()
    {
        FakePrinter printer;
        printer.dpi = 72;
        printer.width = 0;
        printer.height = 0;
        TInvoiceDate invoice = Invoice(3, 1, 0);
        invoice.FinalText = {QStringLiteral("ab c")};
        invoice.Logo = QImage(40, 10, QImage::Format_RGB32);
        invoice.Logo.fill(Qt::red);
        PageLayout layout;
        const PageList pages = RenderInvoicePagesWithLayout(invoice, printer, layout);
        QVERIFY(!pages.empty());
        for (const QImage &page : pages)
            QCOMPARE(page.size(), QSize(0, 0));
        QCOMPARE(layout.Scale, 0);
        QCOMPARE(layout.PageFontSize, 10);
        QCOMPARE(layout.HeadingFontSize, 10);
        QCOMPARE(layout.Edges.Margin, 0);
        QCOMPARE(layout.Edges.RightEdge, 0);
        QCOMPARE(layout.Edges.BottomEdge, 0);
        QCOMPARE(layout.LogoRect.size(), QSize(0, 0));
        QCOMPARE(layout.FinalLines, QStringList({"a", "b", " ", "c"}));
        QCOMPARE(layout.RowY.size(), size_t(3));

        // An empty invoice too; on a real page it takes one page.
        const TInvoiceDate empty;
        QVERIFY(!RenderInvoicePages(empty, printer).empty());
        QCOMPARE(RenderInvoicePages(empty, A4(150)).size(), size_t(1));
    }

    // A size from a damaged settings file renders without overflowing anything.
    void absurdFontSize()
    {
        FakePrinter printer;
        printer.width = 0;
        printer.height = 0;
        TInvoiceDate invoice = Invoice(1);
        invoice.FontSize = std::numeric_limits<qint32>::max();
        PageLayout layout;
        QVERIFY(!RenderInvoicePagesWithLayout(invoice, printer, layout).empty());
        QCOMPARE(layout.PageFontSize, 10000);
        QCOMPARE(layout.HeadingFontSize, 10000);
        invoice.FontSize = std::numeric_limits<qint32>::min();
        QVERIFY(!RenderInvoicePagesWithLayout(invoice, printer, layout).empty());
        QCOMPARE(layout.PageFontSize, -10000);
    }

    // A cell's leading space keeps its text one space clear of the frame line on the left,
    // also when the text is written right to left. At 150 dpi the painter draws the text, at
    // 600 dpi the glyph masks do.
    void descriptionKeepsItsGapOnTheLeft_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QString>("description");
        for (int dpi : {150, 600}) {
            QTest::addRow("latin, %d dpi", dpi) << dpi << QStringLiteral("Widget");
            QTest::addRow("hebrew, %d dpi", dpi) << dpi << QStringLiteral("שולחן עבודה");
            QTest::addRow("arabic, %d dpi", dpi) << dpi << QStringLiteral("مكتب خشبي");
            QTest::addRow("hebrew, then latin, %d dpi", dpi) << dpi << QStringLiteral("כיסא Ergo 2");
        }
    }
    void descriptionKeepsItsGapOnTheLeft()
    {
        QFETCH(int, dpi);
        QFETCH(QString, description);
        TInvoiceDate invoice = Invoice(1);
        invoice.Items[0].Description = description;
        PageLayout layout;
        const PageList pages = RenderInvoicePagesWithLayout(invoice, A4(dpi), layout);
        const QImage &page = pages.front();
        const int textX = layout.Edges.Margin + layout.Scale;
        const int top = layout.RowY.front() + 1;
        const int bottom = layout.RowY.front() + layout.LineHeight - 2;
        int firstInk = -1;
        for (int x = textX; x < layout.QtyX && firstInk < 0; ++x) {
            if (Ink(page, QRect(x, top, 1, bottom - top + 1)))
                firstInk = x;
        }
        QVERIFY(firstInk > 0);
        // Less a pixel for the smoothing of the glyph's edge.
        const int space = Metrics(layout.PageFontSize).horizontalAdvance(QLatin1Char(' '));
        QVERIFY2(
            firstInk - textX >= space - 1,
            qPrintable(
                QStringLiteral("ink %1 px after the text's x, a space is %2 px").arg(firstInk - textX).arg(space)));
    }

    // Large text drawn from the masks lands where the painter itself would put it.
    void largeTextMatchesThePainter()
    {
        const QString text = QStringLiteral("Invoice#: 1042 Wg");
        QImage ours(2200, 300, QImage::Format_RGB32);
        ours.setDotsPerMeterX(3780);
        ours.setDotsPerMeterY(3780);
        ours.fill(Qt::white);
        QImage theirs = ours;
        {
            GlyphCache glyphs;
            PageCanvas canvas(ours, glyphs);
            canvas.setFont(Family, 90, true);
            canvas.textOut(40, 30, text);
            canvas.textOut(40, 30, text); // a second time from the cache: same pixels
        }
        const QFontMetrics metrics = Metrics(90, true);
        {
            QPainter painter(&theirs);
            QFont font(Family);
            font.setPointSize(90);
            font.setBold(true);
            painter.setFont(font);
            painter.drawText(QPoint(40, 30 + metrics.ascent()), text);
        }
        const auto inkBox = [](const QImage &image, qsizetype *count) {
            QRect box;
            *count = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qGray(image.pixel(x, y)) < 128) {
                        box |= QRect(x, y, 1, 1);
                        ++*count;
                    }
            return box;
        };
        qsizetype ourInk = 0;
        qsizetype theirInk = 0;
        const QRect ourBox = inkBox(ours, &ourInk);
        const QRect theirBox = inkBox(theirs, &theirInk);
        QVERIFY(theirInk > 10000);
        QVERIFY2(qAbs(ourBox.left() - theirBox.left()) <= 2 && qAbs(ourBox.right() - theirBox.right()) <= 2
                     && qAbs(ourBox.top() - theirBox.top()) <= 2 && qAbs(ourBox.bottom() - theirBox.bottom()) <= 2,
                 qPrintable(QStringLiteral("%1,%2 %3x%4 vs %5,%6 %7x%8")
                                .arg(ourBox.x())
                                .arg(ourBox.y())
                                .arg(ourBox.width())
                                .arg(ourBox.height())
                                .arg(theirBox.x())
                                .arg(theirBox.y())
                                .arg(theirBox.width())
                                .arg(theirBox.height())));
        QVERIFY2(qAbs(ourInk - theirInk) * 100 < theirInk * 3, qPrintable(QString::number(ourInk - theirInk)));
    }
};

TV_TEST_MAIN(PageRendererTest)
#include "tst_page_renderer.moc"
