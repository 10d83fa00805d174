#pragma once

#include "invoice/grid_model.h"

#include <QString>

namespace tally {

// Calculates the invoice held in the three grids and the shipping text: normalises
// quantities and amounts, writes line totals and the four totals, and returns the error
// text (empty when every cell read as a number). An empty shipping text becomes "0".
// Never stops at a bad cell: every cell is processed and every total is written.
QString CalculateInvoice(GridModel &items, GridModel &taxes, GridModel &totals, QString &shipping);

// A tax row counts when it has a name and a percentage and its box is ticked.
bool TaxApplies(const GridModel &taxes, int row);
// The error line of a counted tax whose percentage is not a number.
QString TaxPercentError(const QString &name);

} // namespace tally
