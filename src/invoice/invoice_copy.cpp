/*
 * Holds an invoice in plain members behind the same interface as other invoice forms, and copies
 * one form to another. Both the copy and the fresh state follow the field table, so a field added
 * there is carried along here.
 */
#include "invoice/invoice_copy.h"

#include "invoice/invoice_fields.h"

namespace tally {

InvoiceCopy::InvoiceCopy()
    : items(ItemColumnCount, ItemGridRows, 1), taxes(TaxColumnCount, TaxGridRows, 1),
      totals(TotalColumnCount, TotalRowCount, 0)
{
    SetUpInvoiceGrids(items, taxes, totals);
    ShowFreshInvoice(*this);
}

GridModel &InvoiceCopy::grid(GridField which)
{
    switch (which) {
    case GridField::Items:
        return items;
    case GridField::Taxes:
        return taxes;
    case GridField::Totals:
        break;
    }
    return totals;
}

void CopyInvoice(InvoiceForm &from, InvoiceForm &to)
{
    for (const InvoiceField &f : InvoiceFields()) {
        switch (f.kind) {
        case FieldKind::Text:
            to.setText(f.text, from.text(f.text));
            break;
        case FieldKind::Flag:
            to.setFlag(f.flag, from.flag(f.flag));
            break;
        case FieldKind::Grid: {
            GridModel &source = from.grid(f.grid);
            GridModel &target = to.grid(f.grid);
            // Rows must be matched first, because setColumn drops texts beyond the target's last
            // row.
            target.setGridRowCount(source.gridRowCount());
            for (int col = 0; col < source.colCount(); ++col)
                target.setColumn(col, source.column(col));
            break;
        }
        case FieldKind::Column:
            // Only this one column is copied; for the totals that is the values, and the target
            // keeps its own captions.
            to.grid(f.grid).setColumn(f.column, from.grid(f.grid).column(f.column));
            break;
        }
    }
}

} // namespace tally
