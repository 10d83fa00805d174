#include "printing/page_renderer.h"

#include "printing/page_canvas.h"
#include "printing/page_layout.h"
#include "printing/text_metrics.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace tally {

PageEdges ComputePageEdges(int pageWidth, int pageHeight)
{
    PageEdges edges;
    if (pageWidth <= 0) {
        edges.BottomEdge = pageHeight;
        return edges;
    }
    edges.Margin = pageWidth / 20;
    edges.RightEdge = pageWidth - edges.Margin - 1;
    edges.BottomEdge = pageHeight - edges.Margin - 1;
    return edges;
}

int LogoBoxFor(int pageWidth, int pageHeight)
{
    return std::max(0, std::min(pageWidth, pageHeight)) / 5;
}

QSize LogoExtent(int logoWidth, int logoHeight, int logoBox)
{
    const int longer = std::max(logoWidth, logoHeight);
    if (longer <= 0)
        return QSize();
    const double factor = static_cast<double>(static_cast<long double>(logoBox) / longer);
    const auto scaled = [factor](int side) {
        return static_cast<int>(std::floor(static_cast<long double>(side) * static_cast<long double>(factor)));
    };
    return QSize(scaled(logoWidth), scaled(logoHeight));
}

namespace {

// Far beyond any real font, small enough for every product of the layout.
constexpr qint64 MaxPoints = 10000;

int FloorDiv2(int value)
{
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}

class Renderer
{
public:
    Renderer(const TInvoiceDate &snapshot, const PrinterService &printer, PageLayout &layout)
        : s(snapshot), printer(printer), L(layout)
    {
    }

    PageList run();

private:
    void startPage();
    int measureLineHeight() const { return LineHeightFor(canvas->TextHeight(QStringLiteral("I"))); }
    void bodyFont() { canvas->setFont(s.FontName, L.PageFontSize, false); }
    void headingBlock();
    void firstPageBlocks();
    void measureTail();
    void frame(int tableTop);
    void headerRow(int tableTop);
    void columnLines(int top, int bottom);
    void itemRow(const TInvoiceItem &item, int y);
    void tail();
    void continuationPage(bool withRows, int remainingRows);
    void onePageLayout();
    void severalPageLayout();
    void footers();

    const TInvoiceDate &s;
    const PrinterService &printer;
    PageLayout &L;

    PageList pages;
    GlyphCache glyphs;
    std::unique_ptr<PageCanvas> canvas; // on the last page

    int Margin = 0;
    int RightEdge = 0;
    int BottomEdge = 0;
    int CharWidth = 0;
    int CharHeight = 0;
    int LineHeight = 0;
    int TableTop = 0;
    int FinalHeight = 0;
};

PageList Renderer::run()
{
    L.Scale = std::max(0, printer.resolution()) / 150;
    // The font size comes from the settings file: a damaged one must not overflow the products.
    const auto points = [](qint64 size) { return static_cast<int>(std::clamp<qint64>(size, -MaxPoints, MaxPoints)); };
    L.PageFontSize = points(qint64(s.FontSize) * (L.Scale + 1));
    L.HeadingFontSize = points(qint64(L.Scale) * 10 + L.PageFontSize);

    startPage();
    const PageEdges edges = ComputePageEdges(pages.front().width(), pages.front().height());
    Margin = edges.Margin;
    RightEdge = edges.RightEdge;
    BottomEdge = edges.BottomEdge;
    L.Edges = edges;

    firstPageBlocks();
    if (L.TableBottom - TableTop > L.NeededHeight)
        onePageLayout();
    else
        severalPageLayout();
    canvas.reset();
    footers();
    return std::move(pages);
}

void Renderer::startPage()
{
    // The painter must be done with the last page before the list may move its images.
    canvas.reset();
    pages.push_back(NewPageImage(printer.pageWidth(), printer.pageHeight()));
    canvas = std::make_unique<PageCanvas>(pages.back(), glyphs);
    canvas->setPenWidth(L.Scale);
    bodyFont();
    CharWidth = canvas->TextWidth(QStringLiteral("W"));
    LineHeight = measureLineHeight();
    L.Pages.push_back({});
}

void Renderer::headingBlock()
{
    canvas->setFont(s.FontName, L.HeadingFontSize, true);
    LineHeight = measureLineHeight();
    L.HeadingLineHeight = LineHeight;
    L.HeadingX = RightEdge - canvas->TextWidth(QStringLiteral("Invoice "));
    canvas->textOut(L.HeadingX, Margin, QStringLiteral("Invoice"));
    const int headingBottom = Margin + LineHeight;

    bodyFont();
    LineHeight = measureLineHeight();
    const QString date = QStringLiteral("Date: ") + s.InvoiceDateText;
    const QString number = QStringLiteral("Invoice#: ") + s.InvoiceNumber;
    const int dateWidth = std::max(canvas->TextWidth(date), canvas->TextWidth(number));
    L.DateX = RightEdge - dateWidth;
    canvas->textOut(L.DateX, headingBottom, date);
    canvas->textOut(L.DateX, headingBottom + LineHeight, number);
    L.DateBlockBottom = headingBottom + 2 * LineHeight;
}

void Renderer::firstPageBlocks()
{
    // Logo; one with no pixels at all counts as none.
    QRect logoRect(Margin, Margin, 0, 0);
    if (!s.Logo.isNull() && (s.Logo.width() > 0 || s.Logo.height() > 0)) {
        L.LogoBox = LogoBoxFor(pages.front().width(), pages.front().height());
        logoRect.setSize(LogoExtent(s.Logo.width(), s.Logo.height(), L.LogoBox));
        canvas->stretchDraw(logoRect, s.Logo);
    }
    L.LogoRect = logoRect;
    const int logoRight = logoRect.x() + logoRect.width();
    const int logoBottom = logoRect.y() + logoRect.height();

    // Company block.
    L.CompanyX = logoRight + 2 * CharWidth;
    for (int i = 0; i < s.CompanyInfo.size(); ++i)
        canvas->textOut(L.CompanyX, Margin + i * LineHeight, s.CompanyInfo.at(i));
    const int companyBottom = Margin + std::max<int>(s.CompanyInfo.size(), 1) * LineHeight;

    headingBlock();

    LineHeight = measureLineHeight();
    const int addressTop = std::max({logoBottom, companyBottom, L.DateBlockBottom}) + LineHeight;
    L.AddressTop = addressTop;

    const TextMetrics metrics = MeasureTextMetrics(*canvas);
    CharWidth = metrics.CharWidth;
    CharHeight = metrics.CharHeight;
    LineHeight = metrics.LineHeight;
    L.CharWidth = CharWidth;
    L.CharHeight = CharHeight;
    L.LineHeight = LineHeight;

    // Customer block.
    const QString customerLabel = QStringLiteral("Customer:");
    canvas->textOut(Margin, addressTop, customerLabel);
    int customerWidth = canvas->TextWidth(customerLabel);
    for (int i = 0; i < s.CustomerInfo.size(); ++i) {
        canvas->textOut(Margin, addressTop + (i + 1) * LineHeight, s.CustomerInfo.at(i));
        customerWidth = std::max(customerWidth, canvas->TextWidth(s.CustomerInfo.at(i)));
    }
    const int customerBottom = addressTop + (std::max<int>(s.CustomerInfo.size(), 1) + 1) * LineHeight;

    // Shipping block, the free width split evenly on both of its sides.
    LineHeight = measureLineHeight();
    const QString shippingLabel = QStringLiteral("Shipping:");
    int shippingWidth = canvas->TextWidth(shippingLabel);
    for (const QString &line : s.ShippingInfo)
        shippingWidth = std::max(shippingWidth, canvas->TextWidth(line));
    const int gap = ((RightEdge - Margin) - (shippingWidth + customerWidth)) / 2;
    const int shippingX = Margin + customerWidth + gap;
    L.ShippingX = shippingX;
    canvas->textOut(shippingX, addressTop, shippingLabel);
    for (int i = 0; i < s.ShippingInfo.size(); ++i)
        canvas->textOut(shippingX, addressTop + (i + 1) * LineHeight, s.ShippingInfo.at(i));
    const int shippingBottom = addressTop + (std::max<int>(s.ShippingInfo.size(), 1) + 1) * LineHeight;

    LineHeight = measureLineHeight();
    TableTop = std::max(customerBottom, shippingBottom) + LineHeight;
    L.TableBottom = BottomEdge - 3 * LineHeight;
    L.Pages.back().TableTop = TableTop;

    // Column widths over the whole invoice; an empty column collapses to nothing.
    const auto columnWidth = [this](QString TInvoiceItem::*field, const QString &label) {
        int width = 0;
        for (const TInvoiceItem &item : s.Items)
            width = std::max(width, canvas->TextWidth(item.*field));
        if (width > 0)
            width = std::max(width, canvas->TextWidth(label)) + CharWidth;
        return width;
    };
    L.QtyWidth = columnWidth(&TInvoiceItem::Quantity, QStringLiteral("Qty"));
    L.AmountWidth = columnWidth(&TInvoiceItem::Amount, QStringLiteral("Amount"));
    L.TotalWidth = columnWidth(&TInvoiceItem::LineTotal, QStringLiteral("Total"));
    L.QtyX = RightEdge - (L.QtyWidth + L.AmountWidth + L.TotalWidth);
    L.AmountX = RightEdge - (L.AmountWidth + L.TotalWidth);
    L.TotalX = RightEdge - L.TotalWidth;

    measureTail();
    frame(TableTop);
}

void Renderer::measureTail()
{
    WrapArrayOfString(*canvas, RightEdge - Margin - 2 * CharWidth, s.FinalText, L.FinalLines);
    const int itemsHeight = LineHeight * static_cast<int>(s.Items.size());
    const int taxHeight = LineHeight * (static_cast<int>(s.TaxesSummary.size()) + 1);
    const int totalsHeight = 4 * LineHeight;
    FinalHeight = LineHeight * static_cast<int>(L.FinalLines.size());
    L.BlockHeight = std::max(taxHeight, totalsHeight);
    L.TailHeight = L.BlockHeight + FinalHeight;
    L.NeededHeight = LineHeight + itemsHeight + L.BlockHeight + FinalHeight;
    L.TotalsWidth = std::max({canvas->TextWidth(QStringLiteral("Subtotal: ") + s.Subtotal),
                              canvas->TextWidth(QStringLiteral("Tax Total: ") + s.TaxTotal),
                              canvas->TextWidth(QStringLiteral("Shipping: ") + s.Shipping),
                              canvas->TextWidth(QStringLiteral("Total: ") + s.Total)})
        + 2 * CharWidth;

    L.AvailableHeight = L.TableBottom - TableTop;
}

void Renderer::frame(int tableTop)
{
    canvas->line(Margin, tableTop, RightEdge, tableTop);
    canvas->line(Margin, L.TableBottom, RightEdge, L.TableBottom);
    canvas->line(Margin, tableTop, Margin, L.TableBottom);
    canvas->line(RightEdge, tableTop, RightEdge, L.TableBottom);
}

void Renderer::headerRow(int tableTop)
{
    canvas->line(Margin, tableTop + LineHeight, RightEdge, tableTop + LineHeight);
    const int y = tableTop + L.Scale;
    canvas->textOut(Margin + L.Scale, y, QStringLiteral(" Items"));
    if (L.QtyWidth > 0)
        canvas->textOut(L.QtyX + L.Scale, y, QStringLiteral(" Qty"));
    if (L.AmountWidth > 0)
        canvas->textOut(L.AmountX + L.Scale, y, QStringLiteral(" Amount"));
    if (L.TotalWidth > 0)
        canvas->textOut(L.TotalX + L.Scale, y, QStringLiteral(" Total"));
    L.Pages.back().HeaderRow = true;
}

void Renderer::columnLines(int top, int bottom)
{
    canvas->line(L.QtyX, top, L.QtyX, bottom);
    canvas->line(L.AmountX, top, L.AmountX, bottom);
    canvas->line(L.TotalX, top, L.TotalX, bottom);
    L.Pages.back().LinesBottom = bottom;
}

void Renderer::itemRow(const TInvoiceItem &item, int y)
{
    const QString space = QStringLiteral(" ");
    canvas->textOut(Margin + L.Scale, y, space + item.Description);
    canvas->textOut(L.QtyX + L.Scale, y, space + item.Quantity);
    canvas->textOut(L.AmountX + L.Scale, y, space + item.Amount);
    canvas->textOut(L.TotalX + L.Scale, y, space + item.LineTotal);
    L.RowY.push_back(y);
    ++L.Pages.back().Rows;
}

void Renderer::tail()
{
    const int finalTop = L.TableBottom - FinalHeight;
    canvas->line(Margin, finalTop, RightEdge, finalTop);
    for (int i = 0; i < L.FinalLines.size(); ++i)
        canvas->textOut(Margin + L.Scale, finalTop + L.Scale + i * LineHeight,
                        QStringLiteral(" ") + L.FinalLines.at(i));

    const int totalsTop = finalTop - L.BlockHeight;
    const int totalsLeft = RightEdge - L.TotalsWidth;
    canvas->line(Margin, totalsTop, RightEdge, totalsTop);
    for (int k = 1; k <= 3; ++k)
        canvas->line(totalsLeft, totalsTop + k * LineHeight, RightEdge, totalsTop + k * LineHeight);
    canvas->line(totalsLeft, totalsTop, totalsLeft, finalTop);

    const int x = totalsLeft + L.Scale;
    canvas->textOut(x, totalsTop + L.Scale, QStringLiteral(" Subtotal: ") + s.Subtotal);
    canvas->textOut(x, totalsTop + LineHeight + L.Scale, QStringLiteral(" Tax Total: ") + s.TaxTotal);
    canvas->textOut(x, totalsTop + 2 * LineHeight + L.Scale, QStringLiteral(" Shipping: ") + s.Shipping);
    canvas->textOut(x, totalsTop + 3 * LineHeight + L.Scale, QStringLiteral(" Total: ") + s.Total);

    if (!s.TaxesSummary.empty()) {
        canvas->textOut(Margin + L.Scale, totalsTop + L.Scale, QStringLiteral(" Tax summary: "));
        for (int k = 0; k < static_cast<int>(s.TaxesSummary.size()); ++k) {
            const TInvoiceTaxSummary &tax = s.TaxesSummary[k];
            canvas->textOut(Margin + L.Scale, totalsTop + L.Scale + (k + 1) * LineHeight,
                            QStringLiteral(" ") + tax.TaxName + QStringLiteral(" ") + tax.Percent + QStringLiteral(" ")
                                + tax.TaxAmount);
        }
    }

    L.TailPage = static_cast<int>(pages.size()) - 1;
    L.FinalTop = finalTop;
    L.TotalsTop = totalsTop;
    L.TotalsLeft = totalsLeft;
}

void Renderer::onePageLayout()
{
    headerRow(TableTop);
    for (int k = 0; k < static_cast<int>(s.Items.size()); ++k)
        itemRow(s.Items[k], TableTop + L.Scale + (k + 1) * LineHeight);
    tail();
    columnLines(TableTop, L.TotalsTop);
}

// A page after the first: heading and date lines, the table frame, and, when rows follow,
// the column lines and the header row. Rows come first, then the tail at the table's foot.
void Renderer::continuationPage(bool withRows, int remainingRows)
{
    startPage();
    headingBlock();
    TableTop = L.DateBlockBottom + LineHeight;
    L.Pages.back().TableTop = TableTop;
    frame(TableTop);
    if (!withRows)
        return;
    const bool restFits = TableTop + LineHeight + remainingRows * LineHeight <= L.TableBottom - L.TailHeight;
    columnLines(TableTop, restFits ? L.TableBottom - L.TailHeight : L.TableBottom);
    headerRow(TableTop);
}

void Renderer::severalPageLayout()
{
    L.SeveralPages = true;
    columnLines(TableTop, L.TableBottom);
    headerRow(TableTop);

    const int count = static_cast<int>(s.Items.size());
    // Without items the header row's lower line takes the place of the last row's bottom.
    int lastRowBottom = TableTop + LineHeight;
    int rowOnPage = 0;
    int rowBase = TableTop + 2 * L.Scale + LineHeight;
    for (int k = 0; k < count; ++k) {
        const int rowY = rowOnPage * LineHeight + rowBase;
        ++rowOnPage;
        itemRow(s.Items[k], rowY);
        lastRowBottom = rowY + LineHeight;
        if (k < count - 1 && rowY + LineHeight + CharHeight + L.Scale > L.TableBottom) {
            continuationPage(true, count - k - 1);
            rowOnPage = 0;
            rowBase = TableTop + L.Scale + LineHeight;
        }
    }
    if (L.TableBottom - L.TailHeight < lastRowBottom)
        continuationPage(false, 0);
    tail();
}

void Renderer::footers()
{
    const int pageCount = static_cast<int>(pages.size());
    const QString count = QString::number(pageCount);
    for (int p = 1; p <= pageCount; ++p) {
        PageCanvas page(pages[p - 1], glyphs);
        page.setPenWidth(L.Scale);
        page.setFont(s.FontName, L.PageFontSize, false);
        const int lineHeight = LineHeightFor(page.TextHeight(QStringLiteral("I")));
        // Every page is centred with the width of page 1's text.
        const int numberWidth = page.TextWidth(QStringLiteral("Page 1 of ") + count);
        const int x = Margin + FloorDiv2(RightEdge - Margin - numberWidth);
        page.textOut(x, BottomEdge - lineHeight, QStringLiteral("Page %1 of %2").arg(p).arg(count));
        page.textOut(Margin, BottomEdge - 2 * lineHeight,
                     QStringLiteral("Signature: ") + QString(45, QLatin1Char('_')));
        L.FooterX = x;
    }
}

} // namespace

PageList RenderInvoicePagesWithLayout(const TInvoiceDate &snapshot, const PrinterService &printer, PageLayout &layout)
{
    layout = PageLayout();
    Renderer renderer(snapshot, printer, layout);
    return renderer.run();
}

PageList RenderInvoicePages(TInvoiceDate snapshot, const PrinterService &printer)
{
    PageLayout layout;
    return RenderInvoicePagesWithLayout(snapshot, printer, layout);
}

} // namespace tally
