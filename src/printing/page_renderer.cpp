#include "printing/page_renderer.h"

#include "printing/page_drawing.h"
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

// Halves rounding down, also below zero: the page number is centred in the free width, which
// turns negative on a page too narrow for it, and C++ division would round that toward zero.
int FloorDiv2(int value)
{
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}

// A page with a side of 0 or less has no pixels at all: the layout then works on a 0 x 0 page.
QSize PageBitmapSize(QSize printable)
{
    return printable.width() > 0 && printable.height() > 0 ? printable : QSize(0, 0);
}

// Measures a text as a cell draws it: after the cell's leading space.
class CellText : public TextCanvas
{
public:
    explicit CellText(const TextCanvas &canvas) : m_canvas(canvas) { }
    int TextWidth(const QString &text) const override { return m_canvas.TextWidth(QLatin1Char(' ') + text); }
    int TextHeight(const QString &text) const override { return m_canvas.TextHeight(text); }

private:
    const TextCanvas &m_canvas;
};

// Lays the invoice out page by page, taking down what each page draws. The fixed quantities
// of the layout are kept in the layout record only; the renderer's own state is the current
// page, the pitch of the font set last and where the table begins on the current page.
class Renderer
{
public:
    Renderer(const TInvoiceDate &snapshot, const PageGeometry &geometry, PageLayout &layout)
        : m_snapshot(snapshot), m_resolution(geometry.resolution), m_pageSize(PageBitmapSize(geometry.size)),
          m_layout(layout)
    {
    }

    std::vector<PageDrawing> run();

private:
    int margin() const { return m_layout.Edges.Margin; }
    int rightEdge() const { return m_layout.Edges.RightEdge; }
    int bottomEdge() const { return m_layout.Edges.BottomEdge; }
    int tableTop() const { return m_layout.Pages.back().TableTop; }
    int finalHeight() const { return m_layout.TailHeight - m_layout.BlockHeight; }

    void startPage();
    // The pitch of a run of lines belongs to the font set last: the heading's larger bold
    // font has its own, so each font change is followed by measuring it again before lines
    // are placed, never by reusing a pitch kept from another font.
    void measureLineHeight() { m_lineHeight = LineHeightFor(m_canvas->TextHeight(QStringLiteral("I"))); }
    void bodyFont() { m_canvas->setFont(m_snapshot.FontName, m_layout.PageFontSize, false); }
    void headingBlock();
    void firstPageBlocks();
    void wrapDescriptions();
    int itemLines(int k) const { return static_cast<int>(m_descriptions[size_t(k)].size()); }
    void measureTail();
    void frame();
    void headerRow();
    void columnLines(int bottom);
    // Lines from to to (exclusive) of item k, the first of them at y; the numbers go beside its first line.
    void itemRow(int k, int from, int to, int y);
    // Whether a text line at y stays inside the table on any page.
    bool lineFits(int y) const { return y + m_layout.CharHeight + m_layout.Scale <= m_layout.TableBottom; }
    // How many lines fit on a continuation page, at least one.
    int continuationRoom() const;
    void tail();
    void continuationPage(bool withRows, qint64 remainingLines);
    void onePageLayout();
    void severalPageLayout();
    void footers();

    const TInvoiceDate &m_snapshot;
    const int m_resolution;
    const QSize m_pageSize;
    PageLayout &m_layout;

    std::vector<PageDrawing> m_pages;
    std::unique_ptr<PageRecorder> m_canvas; // on the last page
    int m_lineHeight = 0;
    std::vector<TArrayOfString> m_descriptions; // every item's description as the lines it is drawn in
};

std::vector<PageDrawing> Renderer::run()
{
    // The layout counts in units of a 150 dpi sheet: Scale is the pen width and the padding of
    // the text in the table, and it grows the font sizes, because points become pixels at the
    // bitmap's 96 per inch and not at the printer's resolution. Below 150 dpi it is 0: hairlines
    // and text at its own size.
    m_layout.Scale = std::max(0, m_resolution) / 150;
    // The font size comes from the settings file: a damaged one must not overflow the products.
    const auto points = [](qint64 size) { return static_cast<int>(std::clamp<qint64>(size, -MaxPoints, MaxPoints)); };
    m_layout.PageFontSize = points(qint64(m_snapshot.FontSize) * (m_layout.Scale + 1));
    m_layout.HeadingFontSize = points(qint64(m_layout.Scale) * 10 + m_layout.PageFontSize);

    startPage();
    m_layout.Edges = ComputePageEdges(m_pageSize.width(), m_pageSize.height());

    firstPageBlocks();
    if (m_layout.TableBottom - tableTop() > m_layout.NeededHeight)
        onePageLayout();
    else
        severalPageLayout();
    m_canvas.reset();
    footers();
    return std::move(m_pages);
}

void Renderer::startPage()
{
    // The recorder must be done with the last page before the list may move it.
    m_canvas.reset();
    m_pages.push_back({m_pageSize, {}});
    m_canvas = std::make_unique<PageRecorder>(m_pages.back());
    m_canvas->setPenWidth(m_layout.Scale);
    bodyFont();
    m_layout.CharWidth = m_canvas->TextWidth(QStringLiteral("W"));
    measureLineHeight();
    m_layout.Pages.push_back({});
}

void Renderer::headingBlock()
{
    m_canvas->setFont(m_snapshot.FontName, m_layout.HeadingFontSize, true);
    measureLineHeight();
    m_layout.HeadingLineHeight = m_lineHeight;
    m_layout.HeadingX = rightEdge() - m_canvas->TextWidth(QStringLiteral("Invoice "));
    m_canvas->textOut(m_layout.HeadingX, margin(), QStringLiteral("Invoice"));
    const int headingBottom = margin() + m_lineHeight;

    bodyFont();
    measureLineHeight();
    const QString date = QStringLiteral("Date: ") + m_snapshot.InvoiceDateText;
    const QString number = QStringLiteral("Invoice#: ") + m_snapshot.InvoiceNumber;
    const int dateWidth = std::max(m_canvas->TextWidth(date), m_canvas->TextWidth(number));
    m_layout.DateX = rightEdge() - dateWidth;
    m_canvas->textOut(m_layout.DateX, headingBottom, date);
    m_canvas->textOut(m_layout.DateX, headingBottom + m_lineHeight, number);
    m_layout.DateBlockBottom = headingBottom + 2 * m_lineHeight;
}

void Renderer::firstPageBlocks()
{
    const TInvoiceDate &invoice = m_snapshot;

    // Logo; one with no pixels at all counts as none.
    QRect logoRect(margin(), margin(), 0, 0);
    if (!invoice.Logo.isNull() && (invoice.Logo.width() > 0 || invoice.Logo.height() > 0)) {
        m_layout.LogoBox = LogoBoxFor(m_pageSize.width(), m_pageSize.height());
        logoRect.setSize(LogoExtent(invoice.Logo.width(), invoice.Logo.height(), m_layout.LogoBox));
        m_canvas->stretchDraw(logoRect, invoice.Logo);
    }
    m_layout.LogoRect = logoRect;
    const int logoRight = logoRect.x() + logoRect.width();
    const int logoBottom = logoRect.y() + logoRect.height();

    // Company block.
    m_layout.CompanyX = logoRight + 2 * m_layout.CharWidth;
    for (int i = 0; i < invoice.CompanyInfo.size(); ++i)
        m_canvas->textOut(m_layout.CompanyX, margin() + i * m_lineHeight, invoice.CompanyInfo.at(i));
    const int companyBottom = margin() + std::max<int>(invoice.CompanyInfo.size(), 1) * m_lineHeight;

    headingBlock();

    measureLineHeight();
    const int addressTop = std::max({logoBottom, companyBottom, m_layout.DateBlockBottom}) + m_lineHeight;
    m_layout.AddressTop = addressTop;

    const TextMetrics metrics = MeasureTextMetrics(*m_canvas);
    m_layout.CharWidth = metrics.CharWidth;
    m_layout.CharHeight = metrics.CharHeight;
    m_layout.LineHeight = metrics.LineHeight;
    m_lineHeight = metrics.LineHeight;

    // Customer block.
    const QString customerLabel = QStringLiteral("Customer:");
    m_canvas->textOut(margin(), addressTop, customerLabel);
    int customerWidth = m_canvas->TextWidth(customerLabel);
    for (int i = 0; i < invoice.CustomerInfo.size(); ++i) {
        m_canvas->textOut(margin(), addressTop + (i + 1) * m_lineHeight, invoice.CustomerInfo.at(i));
        customerWidth = std::max(customerWidth, m_canvas->TextWidth(invoice.CustomerInfo.at(i)));
    }
    const int customerBottom = addressTop + (std::max<int>(invoice.CustomerInfo.size(), 1) + 1) * m_lineHeight;

    // Shipping block, the free width split evenly on both of its sides.
    measureLineHeight();
    const QString shippingLabel = QStringLiteral("Shipping:");
    int shippingWidth = m_canvas->TextWidth(shippingLabel);
    for (const QString &line : invoice.ShippingInfo)
        shippingWidth = std::max(shippingWidth, m_canvas->TextWidth(line));
    const int gap = ((rightEdge() - margin()) - (shippingWidth + customerWidth)) / 2;
    const int shippingX = margin() + customerWidth + gap;
    m_layout.ShippingX = shippingX;
    m_canvas->textOut(shippingX, addressTop, shippingLabel);
    for (int i = 0; i < invoice.ShippingInfo.size(); ++i)
        m_canvas->textOut(shippingX, addressTop + (i + 1) * m_lineHeight, invoice.ShippingInfo.at(i));
    const int shippingBottom = addressTop + (std::max<int>(invoice.ShippingInfo.size(), 1) + 1) * m_lineHeight;

    measureLineHeight();
    m_layout.Pages.back().TableTop = std::max(customerBottom, shippingBottom) + m_lineHeight;
    m_layout.TableBottom = bottomEdge() - 3 * m_lineHeight;

    // Column widths over the whole invoice; an empty column collapses to nothing.
    const auto columnWidth = [this](QString TInvoiceItem::*field, const QString &label) {
        int width = 0;
        for (const TInvoiceItem &item : m_snapshot.Items)
            width = std::max(width, m_canvas->TextWidth(item.*field));
        if (width > 0)
            width = std::max(width, m_canvas->TextWidth(label)) + m_layout.CharWidth;
        return width;
    };
    m_layout.QtyWidth = columnWidth(&TInvoiceItem::Quantity, QStringLiteral("Qty"));
    m_layout.AmountWidth = columnWidth(&TInvoiceItem::Amount, QStringLiteral("Amount"));
    m_layout.TotalWidth = columnWidth(&TInvoiceItem::LineTotal, QStringLiteral("Total"));
    m_layout.QtyX = rightEdge() - (m_layout.QtyWidth + m_layout.AmountWidth + m_layout.TotalWidth);
    m_layout.AmountX = rightEdge() - (m_layout.AmountWidth + m_layout.TotalWidth);
    m_layout.TotalX = rightEdge() - m_layout.TotalWidth;

    wrapDescriptions();
    measureTail();
    frame();
}

// A description wider than its column goes on in further lines inside it, so that it never runs
// into the quantity; one that fits stays as it is.
void Renderer::wrapDescriptions()
{
    // The text runs from a Scale right of the frame to a Scale left of the quantity column's line.
    const int width = m_layout.QtyX - margin() - 2 * m_layout.Scale;
    // A column narrower than one letter holds no wrapped text (a page of no size, or numbers
    // wider than the page): each description is then drawn whole, on one line.
    m_layout.DescriptionWidth = width >= m_layout.CharWidth ? width : 0;
    const CellText cell(*m_canvas);
    m_descriptions.clear();
    m_descriptions.reserve(m_snapshot.Items.size());
    for (const TInvoiceItem &item : m_snapshot.Items) {
        TArrayOfString lines;
        if (m_layout.DescriptionWidth > 0)
            WrapStrings(cell, QStringList {item.Description}, m_layout.DescriptionWidth, lines);
        else
            lines = QStringList {item.Description};
        m_layout.RowLines.push_back(static_cast<int>(lines.size()));
        m_descriptions.push_back(std::move(lines));
    }
}

void Renderer::measureTail()
{
    const TInvoiceDate &invoice = m_snapshot;
    const int charWidth = m_layout.CharWidth;
    WrapArrayOfString(*m_canvas, rightEdge() - margin() - 2 * charWidth, invoice.FinalText, m_layout.FinalLines);
    qint64 lines = 0;
    for (const int count : m_layout.RowLines)
        lines += count;
    // A page holds far fewer lines than this; more only need to count as too many.
    const int itemsHeight = static_cast<int>(std::min<qint64>(qint64(m_lineHeight) * lines, 1 << 30));
    const int taxHeight = m_lineHeight * (static_cast<int>(invoice.TaxesSummary.size()) + 1);
    const int totalsHeight = 4 * m_lineHeight;
    const int finalHeight = m_lineHeight * static_cast<int>(m_layout.FinalLines.size());
    m_layout.BlockHeight = std::max(taxHeight, totalsHeight);
    m_layout.TailHeight = m_layout.BlockHeight + finalHeight;
    m_layout.NeededHeight = m_lineHeight + itemsHeight + m_layout.BlockHeight + finalHeight;
    m_layout.TotalsWidth = std::max({m_canvas->TextWidth(QStringLiteral("Subtotal: ") + invoice.Subtotal),
                                     m_canvas->TextWidth(QStringLiteral("Tax Total: ") + invoice.TaxTotal),
                                     m_canvas->TextWidth(QStringLiteral("Shipping: ") + invoice.Shipping),
                                     m_canvas->TextWidth(QStringLiteral("Total: ") + invoice.Total)})
        + 2 * charWidth;

    m_layout.AvailableHeight = m_layout.TableBottom - tableTop();
}

void Renderer::frame()
{
    const int top = tableTop();
    const int bottom = m_layout.TableBottom;
    m_canvas->line(margin(), top, rightEdge(), top);
    m_canvas->line(margin(), bottom, rightEdge(), bottom);
    m_canvas->line(margin(), top, margin(), bottom);
    m_canvas->line(rightEdge(), top, rightEdge(), bottom);
}

void Renderer::headerRow()
{
    const int top = tableTop();
    m_canvas->line(margin(), top + m_lineHeight, rightEdge(), top + m_lineHeight);
    const int scale = m_layout.Scale;
    const int y = top + scale;
    m_canvas->textOut(margin() + scale, y, QStringLiteral(" Items"));
    if (m_layout.QtyWidth > 0)
        m_canvas->textOut(m_layout.QtyX + scale, y, QStringLiteral(" Qty"));
    if (m_layout.AmountWidth > 0)
        m_canvas->textOut(m_layout.AmountX + scale, y, QStringLiteral(" Amount"));
    if (m_layout.TotalWidth > 0)
        m_canvas->textOut(m_layout.TotalX + scale, y, QStringLiteral(" Total"));
    m_layout.Pages.back().HeaderRow = true;
}

void Renderer::columnLines(int bottom)
{
    const int top = tableTop();
    m_canvas->line(m_layout.QtyX, top, m_layout.QtyX, bottom);
    m_canvas->line(m_layout.AmountX, top, m_layout.AmountX, bottom);
    m_canvas->line(m_layout.TotalX, top, m_layout.TotalX, bottom);
    m_layout.Pages.back().LinesBottom = bottom;
}

void Renderer::itemRow(int k, int from, int to, int y)
{
    const TInvoiceItem &item = m_snapshot.Items[size_t(k)];
    const TArrayOfString &description = m_descriptions[size_t(k)];
    const QString space = QStringLiteral(" ");
    const int scale = m_layout.Scale;
    for (int i = from; i < to; ++i)
        m_canvas->textOut(margin() + scale, y + (i - from) * m_lineHeight, space + description.at(i));
    if (from == 0) {
        m_canvas->textOut(m_layout.QtyX + scale, y, space + item.Quantity);
        m_canvas->textOut(m_layout.AmountX + scale, y, space + item.Amount);
        m_canvas->textOut(m_layout.TotalX + scale, y, space + item.LineTotal);
        m_layout.RowY.push_back(y);
        ++m_layout.Pages.back().Rows;
    }
    m_layout.Pages.back().ItemLines += to - from;
}

int Renderer::continuationRoom() const
{
    // Continuation pages all have the same heading, so their rows start at the same place.
    const int first = m_layout.DateBlockBottom + m_lineHeight + m_layout.Scale + m_lineHeight;
    int room = 1;
    if (m_lineHeight > 0 && lineFits(first))
        room = (m_layout.TableBottom - m_layout.CharHeight - m_layout.Scale - first) / m_lineHeight + 1;
    return std::max(room, 1);
}

void Renderer::tail()
{
    const TInvoiceDate &invoice = m_snapshot;
    const int scale = m_layout.Scale;
    const int finalTop = m_layout.TableBottom - finalHeight();
    m_canvas->line(margin(), finalTop, rightEdge(), finalTop);
    for (int i = 0; i < m_layout.FinalLines.size(); ++i)
        m_canvas->textOut(margin() + scale, finalTop + scale + i * m_lineHeight,
                          QStringLiteral(" ") + m_layout.FinalLines.at(i));

    const int totalsTop = finalTop - m_layout.BlockHeight;
    const int totalsLeft = rightEdge() - m_layout.TotalsWidth;
    m_canvas->line(margin(), totalsTop, rightEdge(), totalsTop);
    for (int k = 1; k <= 3; ++k)
        m_canvas->line(totalsLeft, totalsTop + k * m_lineHeight, rightEdge(), totalsTop + k * m_lineHeight);
    m_canvas->line(totalsLeft, totalsTop, totalsLeft, finalTop);

    const int x = totalsLeft + scale;
    m_canvas->textOut(x, totalsTop + scale, QStringLiteral(" Subtotal: ") + invoice.Subtotal);
    m_canvas->textOut(x, totalsTop + m_lineHeight + scale, QStringLiteral(" Tax Total: ") + invoice.TaxTotal);
    m_canvas->textOut(x, totalsTop + 2 * m_lineHeight + scale, QStringLiteral(" Shipping: ") + invoice.Shipping);
    m_canvas->textOut(x, totalsTop + 3 * m_lineHeight + scale, QStringLiteral(" Total: ") + invoice.Total);

    if (!invoice.TaxesSummary.empty()) {
        m_canvas->textOut(margin() + scale, totalsTop + scale, QStringLiteral(" Tax summary: "));
        for (int k = 0; k < static_cast<int>(invoice.TaxesSummary.size()); ++k) {
            const TInvoiceTaxSummary &tax = invoice.TaxesSummary[k];
            m_canvas->textOut(margin() + scale, totalsTop + scale + (k + 1) * m_lineHeight,
                              QStringLiteral(" ") + tax.TaxName + QStringLiteral(" ") + tax.Percent
                                  + QStringLiteral(" ") + tax.TaxAmount);
        }
    }

    m_layout.TailPage = static_cast<int>(m_pages.size()) - 1;
    m_layout.FinalTop = finalTop;
    m_layout.TotalsTop = totalsTop;
    m_layout.TotalsLeft = totalsLeft;
}

void Renderer::onePageLayout()
{
    headerRow();
    int line = 0;
    for (int k = 0; k < static_cast<int>(m_snapshot.Items.size()); ++k) {
        itemRow(k, 0, itemLines(k), tableTop() + m_layout.Scale + (line + 1) * m_lineHeight);
        line += itemLines(k);
    }
    tail();
    columnLines(m_layout.TotalsTop);
}

// A page after the first: heading and date lines, the table frame, and, when rows follow,
// the column lines and the header row. Rows come first, then the tail at the table's foot.
void Renderer::continuationPage(bool withRows, qint64 remainingLines)
{
    startPage();
    headingBlock();
    m_layout.Pages.back().TableTop = m_layout.DateBlockBottom + m_lineHeight;
    frame();
    if (!withRows)
        return;
    const int restBottom = m_layout.TableBottom - m_layout.TailHeight;
    const bool restFits = qint64(tableTop()) + m_lineHeight + remainingLines * m_lineHeight <= restBottom;
    columnLines(restFits ? restBottom : m_layout.TableBottom);
    headerRow();
}

void Renderer::severalPageLayout()
{
    m_layout.SeveralPages = true;
    columnLines(m_layout.TableBottom);
    headerRow();

    const int scale = m_layout.Scale;
    const int count = static_cast<int>(m_snapshot.Items.size());
    qint64 linesLeft = 0;
    for (int k = 0; k < count; ++k)
        linesLeft += itemLines(k);
    const int room = continuationRoom();
    // Without items the header row's lower line takes the place of the last row's bottom.
    int lastRowBottom = tableTop() + m_lineHeight;
    int lineOnPage = 0;
    int rowBase = tableTop() + 2 * scale + m_lineHeight;
    const auto nextPage = [&] {
        continuationPage(true, linesLeft);
        lineOnPage = 0;
        rowBase = tableTop() + scale + m_lineHeight;
    };
    for (int k = 0; k < count; ++k) {
        const int lines = itemLines(k);
        for (int from = 0; from < lines;) {
            // As many of the row's lines as the page has room for, and always one: the first line
            // of a page is drawn whatever room it has. A row taller than a page goes on over the next.
            const int y = lineOnPage * m_lineHeight + rowBase;
            int to = from + 1;
            while (to < lines && lineFits(y + (to - from) * m_lineHeight))
                ++to;
            itemRow(k, from, to, y);
            lineOnPage += to - from;
            linesLeft -= to - from;
            lastRowBottom = y + (to - from) * m_lineHeight;
            from = to;
            if (from < lines)
                nextPage();
        }
        // The next row starts on a new page when its first line would come too close to the
        // table's bottom, or when the row would not end above it here but would on a new page.
        if (k < count - 1) {
            const int next = itemLines(k + 1);
            const int y = lineOnPage * m_lineHeight + rowBase;
            if (!lineFits(y) || (next <= room && !lineFits(y + (next - 1) * m_lineHeight)))
                nextPage();
        }
    }
    if (m_layout.TableBottom - m_layout.TailHeight < lastRowBottom)
        continuationPage(false, 0);
    tail();
}

void Renderer::footers()
{
    const int pageCount = static_cast<int>(m_pages.size());
    const QString count = QString::number(pageCount);
    for (int p = 1; p <= pageCount; ++p) {
        PageRecorder page(m_pages[p - 1]);
        page.setPenWidth(m_layout.Scale);
        page.setFont(m_snapshot.FontName, m_layout.PageFontSize, false);
        const int lineHeight = LineHeightFor(page.TextHeight(QStringLiteral("I")));
        // Every page is centred with the width of page 1's text.
        const int numberWidth = page.TextWidth(QStringLiteral("Page 1 of ") + count);
        const int x = margin() + FloorDiv2(rightEdge() - margin() - numberWidth);
        page.textOut(x, bottomEdge() - lineHeight, QStringLiteral("Page %1 of %2").arg(p).arg(count));
        page.textOut(margin(), bottomEdge() - 2 * lineHeight,
                     QStringLiteral("Signature: ") + QString(45, QLatin1Char('_')));
        m_layout.FooterX = x;
    }
}

} // namespace

PageGeometry GeometryOf(const PrinterService &printer)
{
    return {printer.resolution(), QSize(printer.pageWidth(), printer.pageHeight())};
}

std::vector<PageDrawing> LayOutInvoicePages(const TInvoiceDate &snapshot, const PageGeometry &geometry,
                                            PageLayout &layout)
{
    layout = PageLayout();
    Renderer renderer(snapshot, geometry, layout);
    return renderer.run();
}

std::vector<PageDrawing> LayOutInvoicePages(const TInvoiceDate &snapshot, const PageGeometry &geometry)
{
    PageLayout layout;
    return LayOutInvoicePages(snapshot, geometry, layout);
}

PageList RenderInvoicePagesWithLayout(const TInvoiceDate &snapshot, const PrinterService &printer, PageLayout &layout)
{
    return PaintPageBitmaps(LayOutInvoicePages(snapshot, GeometryOf(printer), layout));
}

PageList RenderInvoicePages(const TInvoiceDate &snapshot, const PrinterService &printer)
{
    return PaintPageBitmaps(LayOutInvoicePages(snapshot, GeometryOf(printer)));
}

} // namespace tally
