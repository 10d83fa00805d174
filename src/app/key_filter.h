#pragma once

class QLineEdit;
class QMenuBar;
class QTableView;
class QWidget;

namespace tally {

// The three key filters of the invoice window. Each drops the keys its control's rule refuses,
// with a short tool tip at the cell that says why, and sets invoiceEdited for every key it lets
// through. Where the user's locale writes decimals with another character (",", also from the
// keypad's decimal key), that key in a number cell enters "." while the text holds none yet.
// The flag must outlive the control.
void InstallItemsGridKeyFilter(QTableView *grid, bool &invoiceEdited);
void InstallTaxGridKeyFilter(QTableView *grid, bool &invoiceEdited);
void InstallShippingEditKeyFilter(QLineEdit *edit, bool &invoiceEdited);

// Lets the shortcuts of the window's menus win over the same keys in every control of the
// window: a line edit or a memo would otherwise keep Ctrl+E (end of line) for itself and the
// menu command would never run.
void GiveMenuShortcutsPriority(QWidget *window, QMenuBar *menus);

} // namespace tally
