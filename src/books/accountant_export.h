#pragma once

#include "books/archived_invoices.h"
#include "books/export_settings.h"
#include "books/report_period.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <vector>

namespace tally {

// The headings of Xero's sales-invoice import template, as Xero publishes them ("*" marks the
// ones Xero requires).
QStringList XeroHeadings();
// The headings of QuickBooks Online's invoice import sample file.
QStringList QuickBooksHeadings();
// The register's headings: Number, Date, Due date, Customer, Subtotal, one per tax name in
// taxNames' order, Shipping, Total, Paid, Balance, Status.
QStringList RegisterHeadings(const QStringList &taxNames);

// What an accounting program takes from a customer block: its first line is the contact; of
// the other lines, "Email: ..." gives the e-mail address, lines of other contact labels
// ("Phone: 555", "Fax: 556", "Mobile: ..." and the like) and lines that are only a label
// ("Fax:", "Address:") are left out, "Address: 1 Main St" gives "1 Main St", and every other
// non-blank line is a line of the address, as typed.
struct ExportContact
{
    QString name;
    QString email;
    QStringList address;
};
ExportContact ContactOf(const QString &customerInfo);

// The name under which an invoice's ticked taxes are mapped to one tax code: "GST", or
// "GST + PST" for several, in the order the invoice lists them; empty for none.
QString ExportTaxName(const std::vector<ArchivedTax> &taxes);

// A day as the accounting programs' imports read it: four-digit year, with day and month in the
// order of the locale's short date, since both programs read dates in the order of the
// organisation's region ("03/14/2026" for the United States, "14/03/2026" for the United
// Kingdom or Australia; "2026-03-14" where the year comes first).
QString ImportDateText(const QDate &day, const QLocale &locale);

struct ExportSummary
{
    int invoices = 0; // invoices written
    int rows = 0; // rows below the heading
    int noReadableDate = 0; // invoices whose date cannot be read, in no period: mend and export again
    int withoutLines = 0; // Xero and QuickBooks: in the period, but with no line to import
    QStringList unmappedTaxNames; // tax names written as they are for want of a code, sorted
    bool noTaxCodeMissing = false; // lines without tax were written with no tax code
};

// Writes the invoices dated in period as the accounting program's import or as our register:
// Xero and QuickBooks get one row per item line (the rows with an amount, quantity 1 when blank)
// and one for shipping when there is any, the invoice's number and heading repeated, and
// leave void invoices out; the register gets one row per invoice, void ones with their status.
// Amounts are plain decimals with two places; the register's dates are yyyy-MM-dd, the
// imports' ImportDateText. The due date is the invoice's day plus its payment terms; paid,
// balance and status are its standing on asOf. UTF-8, CR LF, RFC 4180 quoting.
// The archive is read in one pass, Payments.json beside it on a second thread. The file is
// written whole or not at all; a failure raises the store's error naming the file it is about.
ExportSummary WriteAccountantExport(ExportFormat format, const QString &archiveFile, const QString &paymentsFile,
                                    const ReportPeriod &period, const ExportMapping &mapping, const QString &outFile,
                                    const QDate &asOf, const QLocale &locale = QLocale());

// The tax names (ExportTaxName) of the invoices dated in period, distinct and sorted, for the
// dialog that asks for their codes.
QStringList ExportTaxNames(const QString &archiveFile, const ReportPeriod &period, const QLocale &locale = QLocale());

} // namespace tally
