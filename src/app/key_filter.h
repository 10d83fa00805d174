#pragma once

class QTableView;
class QLineEdit;

namespace tally {

// The three key filters of the invoice window. Each drops the keys its control's rule refuses
// and sets invoiceEdited for every key it lets through. The flag must outlive the control.
void InstallItemsGridKeyFilter(QTableView *grid, bool &invoiceEdited);
void InstallTaxGridKeyFilter(QTableView *grid, bool &invoiceEdited);
void InstallShippingEditKeyFilter(QLineEdit *edit, bool &invoiceEdited);

} // namespace tally
