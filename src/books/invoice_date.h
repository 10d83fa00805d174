#pragma once

#include <QDate>
#include <QHash>
#include <QLocale>
#include <QString>

namespace tally {

// The day an invoice's date text names, or an invalid date ("no readable date") for anything
// else. It reads what the date box is filled with: the calendar's "December 16, 2026" in the
// locale's month names or in English, ISO "2026-12-16", and the locale's short format
// ("16.12.26", "12/16/26"; also with a four-digit year). A two-digit year is taken in
// 2000-2099, since an invoice is never a century old.
QDate ReadInvoiceDate(const QString &text, const QLocale &locale = QLocale());

// ReadInvoiceDate over many invoices: an archive holds few distinct dates (many invoices a
// day), and reading one text is costly, so each distinct text is read once.
class InvoiceDateReader
{
public:
    explicit InvoiceDateReader(const QLocale &locale = QLocale()) : m_locale(locale) { }
    QDate read(const QString &text);

private:
    QLocale m_locale;
    QHash<QString, QDate> m_read;
};

} // namespace tally
