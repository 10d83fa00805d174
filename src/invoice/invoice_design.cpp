/*
 * Writes the headings and captions into grids that must already have their full size, since
 * setCell ignores cells outside a grid.
 */
#include "invoice/invoice_design.h"

namespace tally {

void SetUpInvoiceGrids(GridModel &items, GridModel &taxes, GridModel &totals)
{
    for (int col = 0; col < ItemColumnCount; ++col)
        items.setCell(col, 0, ItemHeadings.at(col));
    taxes.setCell(TaxNameCol, 0, TaxHeadings.at(TaxNameCol));
    taxes.setCell(TaxPercentCol, 0, TaxHeadings.at(TaxPercentCol));
    taxes.setCheckColumn(TaxCheckCol);
    taxes.setAccessibleHeading(TaxCheckCol, TaxCheckAccessibleHeading);
    // Fixing the caption column also lets placeName use the captions as row names.
    totals.setFixedCols(1);
    for (int row = 0; row < TotalRowCount; ++row)
        totals.setCell(TotalCaptionCol, row, TotalCaptions.at(row));
}

} // namespace tally
