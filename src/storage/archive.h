#pragma once

#include "invoice/grid_model.h"
#include "invoice/invoice_form.h"

#include <QString>

namespace tally {

class TJSONConfig;

// Rows to keep when a grid is stored: the heading and every row up to the last one holding
// a cell that is neither empty nor exactly "0".
int FilledRowCount(const GridModel &grid);
// Sets every tick cell below the heading to "0".
void ClearTaxChecks(GridModel &taxes);
// Sets every tick cell below the heading that is not "1" to "0".
void NormalizeTaxChecks(GridModel &taxes);

// Writes the invoice on the form into the archive file under the form's invoice number.
void SaveInvoice(const QString &archiveFile, InvoiceForm &form);
// The same through a store that has loaded the archive, so that a caller who has looked at
// the archive before saving reads it only once.
void SaveInvoice(TJSONConfig &archive, InvoiceForm &form);
// Shows the invoice archived under the form's number, or the defaults when none is; tells
// whether the archive holds the number.
bool LoadInvoice(const QString &archiveFile, InvoiceForm &form);

// Whether saving either form would write the same invoice: the number and the company
// block are no part of it, trailing empty grid rows are trimmed as a save trims them,
// and a tick cell is ticked only when it holds "1".
bool SameSavedInvoice(InvoiceForm &a, InvoiceForm &b);

} // namespace tally
