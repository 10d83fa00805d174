#include "invoice/invoice_copy.h"

namespace tally {

InvoiceCopy::InvoiceCopy()
    : items(ItemColumnCount, ItemGridRows, 1), taxes(TaxColumnCount, TaxGridRows, 1),
      totals(TotalColumnCount, TotalRowCount, 0), company(DefaultCompanyInfo), customer(DefaultCustomerInfo),
      shippingAddress(DefaultShippingInfo), comment(DefaultFinalText), shipping(QStringLiteral("0"))
{
    SetUpInvoiceGrids(items, taxes, totals);
}

namespace {

void CopyGrid(const GridModel &from, GridModel &to)
{
    to.setGridRowCount(from.gridRowCount());
    for (int col = 0; col < from.colCount(); ++col)
        to.setColumn(col, from.column(col));
}

} // namespace

void CopyInvoice(InvoiceForm &from, InvoiceForm &to)
{
    CopyGrid(from.itemsGrid(), to.itemsGrid());
    CopyGrid(from.taxGrid(), to.taxGrid());
    CopyGrid(from.totalGrid(), to.totalGrid());
    to.setDateText(from.dateText());
    to.setCompanyInfo(from.companyInfo());
    to.setCustomerInfo(from.customerInfo());
    to.setShippingInfo(from.shippingInfo());
    to.setFinalText(from.finalText());
    to.setShowTaxSummary(from.showTaxSummary());
    to.setShippingText(from.shippingText());
}

} // namespace tally
