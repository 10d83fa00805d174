/*
 * Writes the fixed titles and captions into the three invoice grids and gives the plain form its
 * grid sizes and starting texts.
 */
#include "invoice/plain_invoice_form.h"

namespace tally {

void SetUpInvoiceGrids(GridModel &items, GridModel &taxes, GridModel &totals)
{
    const QStringList itemTitles {"Items", "Qty", "Amount", "Total"};
    for (int c = 0; c < itemTitles.size(); ++c)
        items.setCell(c, 0, itemTitles.at(c));
    taxes.setCell(0, 0, QStringLiteral("Tax"));
    taxes.setCell(1, 0, QStringLiteral("%"));
    taxes.setCheckColumn(2);
    totals.setFixedCols(1);
    const QStringList captions {"Subtotal", "Tax Total", "Shipping", "Total"};
    for (int r = 0; r < captions.size(); ++r)
        totals.setCell(0, r, captions.at(r));
}

// Items and taxes keep row 0 for their titles, hence MaxItems + 1 rows for MaxItems lines; the
// totals have no title row, so Subtotal stands in row 0.
PlainInvoiceForm::PlainInvoiceForm()
    : items(4, MaxItems + 1, 1), taxes(3, 21, 1), totals(2, 4, 0),
      company(QStringLiteral("Company Name\r\nPhone:\r\nFax:\r\nEmail:\r\nWebsite:\r\nAddress:")),
      customer(QStringLiteral("Customer Name\r\nPhone:\r\nFax:\r\nEmail:\r\nAddress:")),
      shippingAddress(QStringLiteral("Shipping Info.")),
      comment(QStringLiteral("Please make checks payable to Company Name.")), shipping(QStringLiteral("0"))
{
    SetUpInvoiceGrids(items, taxes, totals);
}

} // namespace tally
