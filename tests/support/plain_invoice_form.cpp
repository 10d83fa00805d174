/*
 * Builds a form with the default texts and a shipping value of "0", then lets SetUpInvoiceGrids
 * prepare its three grids.
 */
#include "support/plain_invoice_form.h"

namespace tally {

PlainInvoiceForm::PlainInvoiceForm()
    : items(ItemColumnCount, ItemGridRows, 1), taxes(TaxColumnCount, TaxGridRows, 1),
      totals(TotalColumnCount, TotalRowCount, 0), company(DefaultCompanyInfo), customer(DefaultCustomerInfo),
      shippingAddress(DefaultShippingInfo), comment(DefaultFinalText), shipping(QStringLiteral("0"))
{
    SetUpInvoiceGrids(items, taxes, totals);
}

} // namespace tally
