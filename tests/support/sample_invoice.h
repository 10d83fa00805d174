#pragma once

#include "invoice/snapshot.h"

#include <QString>

namespace tally {
class TJSONConfig;
}

namespace tally::test {

// Whole cents as a money text: 123456 → "$1234.56".
QString CentsText(long cents);

// The print snapshot of a typical invoice with this many item lines: invoice 1042, addresses of
// several lines, ten kinds of goods in turn with amounts whose subtotal, 20 % VAT, shipping and
// total add up, two closing comments, Sans at 10 points and no logo. A test sets afterwards what
// it measures or needs otherwise.
// render_bench --docs draws the README's sample pages from it and the PDF export test reads its
// number back: a change here changes them.
TInvoiceDate SampleSnapshot(int items);

// Saves invoice number holding nothing but this date, typed into a fresh form. The archive
// tests and the second copy of the program (save_child) save through it, so that an archive
// one of them writes holds the very bytes the other expects.
void SaveDatedInvoice(const QString &archive, int number, const QString &date);
void SaveDatedInvoice(TJSONConfig &archive, int number, const QString &date);

} // namespace tally::test
