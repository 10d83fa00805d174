#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

namespace tally {

// The day an invoice's date text names, or an invalid date ("no readable date") for anything
// else. It reads what the date box is filled with: the calendar's "December 16, 2026" in the
// locale's month names or in English, ISO "2026-12-16", and the locale's short format
// ("16.12.26", "12/16/26"; also with a four-digit year). A two-digit year is taken in
// 2000-2099, since an invoice is never a century old.
QDate ReadInvoiceDate(const QString &text, const QLocale &locale = QLocale());

} // namespace tally
