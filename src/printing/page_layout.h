#pragma once

#include "invoice/snapshot.h"
#include "printing/page_renderer.h"
#include "printing/printer_service.h"

#include <QRect>
#include <QSize>
#include <vector>

namespace tally {

struct PageEdges
{
    int Margin = 0; // left and top
    int RightEdge = 0;
    int BottomEdge = 0;
};

// Margins follow the page width only: a twentieth of it on the left and at the top, and one
// pixel more on the right and at the bottom. A page 0 wide has no margins at all.
PageEdges ComputePageEdges(int pageWidth, int pageHeight);

// A fifth of the shorter page side.
int LogoBoxFor(int pageWidth, int pageHeight);

// The logo's size scaled so its longer side fills the box. The factor is formed in extended
// precision and kept as a double, so a side may come out one pixel short of the box
// (400 x 100 into 992 gives 991 x 247). An empty logo gives an empty size.
QSize LogoExtent(int logoWidth, int logoHeight, int logoBox);

// Where the renderer placed things: the layout's fixed quantities, kept here and nowhere else
// while the layout is made, and read by checks that need no pixel hunting.
struct PageLayout
{
    int Scale = 0;
    int PageFontSize = 0;
    int HeadingFontSize = 0;
    PageEdges Edges;
    int LogoBox = 0;
    QRect LogoRect; // empty at (Margin, Margin) without a logo
    int CharWidth = 0;
    int CharHeight = 0;
    int LineHeight = 0; // body font
    int HeadingLineHeight = 0;
    int HeadingX = 0; // of "Invoice"
    int DateX = 0;
    int DateBlockBottom = 0;
    int CompanyX = 0;
    int AddressTop = 0;
    int ShippingX = 0;
    int TableBottom = 0;
    int QtyWidth = 0;
    int AmountWidth = 0;
    int TotalWidth = 0;
    int QtyX = 0; // the separator lines
    int AmountX = 0;
    int TotalX = 0;
    // The widest a description line may be, its leading space included; 0 when the column is
    // too narrow to wrap in and descriptions are drawn whole.
    int DescriptionWidth = 0;
    TArrayOfString FinalLines;
    int AvailableHeight = 0;
    int NeededHeight = 0;
    int BlockHeight = 0;
    int TailHeight = 0;
    int TotalsWidth = 0;
    bool SeveralPages = false;

    struct Page
    {
        int TableTop = 0;
        int Rows = 0; // item rows that start on it
        int ItemLines = 0; // lines of item text on it, those of a row continued from the page before included
        bool HeaderRow = false;
        int LinesBottom = -1; // lower end of the column lines; -1 without them
    };
    std::vector<Page> Pages;
    std::vector<int> RowY; // of every item's first line, on its page
    std::vector<int> RowLines; // lines of every item: its description's lines
    int TailPage = 0; // 0-based
    int FinalTop = 0;
    int TotalsTop = 0;
    int TotalsLeft = 0;
    int FooterX = 0; // of "Page p of M"
};

// LayOutInvoicePages and RenderInvoicePages, also telling where they put things.
std::vector<PageDrawing> LayOutInvoicePages(const TInvoiceDate &snapshot, const PageGeometry &geometry,
                                            PageLayout &layout);
PageList RenderInvoicePagesWithLayout(const TInvoiceDate &snapshot, const PrinterService &printer, PageLayout &layout);

} // namespace tally
