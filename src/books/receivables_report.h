#pragma once

#include "books/receivables.h"

#include <QString>

namespace tally {

// The receivables as a CSV text (RFC 4180, CR LF): the open invoices, those without a readable
// date, then the totals per aging bucket, overall and per customer.
QString ReceivablesCsv(const Receivables &receivables);

// The same as an HTML page for a PDF: a title with the as-of date, the tables, the totals.
QString ReceivablesHtml(const Receivables &receivables);

} // namespace tally
