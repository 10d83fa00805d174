#pragma once

#include "books/archived_invoices.h"
#include "books/payment_book.h"
#include "books/report_period.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <utility>
#include <vector>

namespace tally {

// Which day places a sale in a period: the invoice's date (accrual) or the days it was paid
// (cash). On the payment date a payment p on an invoice of total T counts p/T of its subtotal, of
// each tax and of its shipping, payments taken by day: each tax and the shipping are rounded to
// the cent on the running sum paid and the subtotal takes the rest, so the parts of one payment
// add up to p, and an invoice paid in full counts exactly its figures whichever periods its
// payments fall in. T is what the figures add up to (Subtotal + the taxes computed + Shipping);
// what is paid beyond it sells nothing, and a refund (a negative payment) takes its share back.
enum class ReportBasis { InvoiceDate, PaymentDate };

// One tax at one rate over the period. Taxes are grouped by their name as typed and their rate
// as read, so "5" and "5.0" are one rate and "GST" and "gst" two taxes.
struct TaxLine
{
    QString name;
    QString rate; // the percentage as read, without trailing zeros: "5", "9.975"
    qint64 taxable = 0; // cents: the subtotals this tax was counted on
    qint64 tax = 0;
    int invoices = 0;
};

// One invoice as the report shows it. Amounts are cents. In TaxReport::counted they are what
// the period counts of the invoice (on the payment-date basis, the parts of its payments made
// in the period); in the lists set apart they are the invoice's own figures.
struct ReportedInvoice
{
    int number = 0;
    QString date; // as typed
    QDate day; // invalid: no readable date
    QString customer; // the customer block's first line
    qint64 subtotal = 0, tax = 0, shipping = 0, total = 0, storedTax = 0;
    QString reason; // why it is set apart; empty for an invoice that is only counted
};

struct TaxReport
{
    ReportPeriod period;
    ReportBasis basis = ReportBasis::InvoiceDate;
    std::vector<TaxLine> taxes; // by name, then rate
    // salesExcludingTax + shipping + tax == totalInvoiced, to the cent. zeroRated is the part
    // of salesExcludingTax on invoices on which no tax counts.
    qint64 salesExcludingTax = 0, shipping = 0, tax = 0, totalInvoiced = 0, zeroRated = 0;
    int invoiceCount = 0; // on the payment-date basis: invoices with a payment in the period
    // counted: by day, then number. needsRecalculating: counted with the taxes computed from
    // the Subtotal when only their stored Tax Total or Total is off; left out when the
    // Subtotal, Shipping or Total is no amount. noReadableDate: on the invoice-date basis,
    // invoices whose date does not read (whatever period they belong to); on the payment-date
    // basis, invoices with a payment whose date does not read. Void invoices are left out.
    std::vector<ReportedInvoice> counted, needsRecalculating, noReadableDate;
    std::vector<std::pair<QDate, qint64>> salesByMonth; // the first day of each month of the period
};

struct TaxReportState;

// Builds a report from invoices shown one at a time, in archive order. The book is read when
// the builder is made and need not outlive it.
class TaxReportBuilder
{
public:
    TaxReportBuilder(const ReportPeriod &period, ReportBasis basis, const PaymentBook &book,
                     const QLocale &locale = QLocale());
    ~TaxReportBuilder();
    TaxReportBuilder(TaxReportBuilder &&) noexcept;
    TaxReportBuilder &operator=(TaxReportBuilder &&) noexcept;

    void add(const ArchivedInvoice &invoice);
    // The report of the invoices added; called once, after the last one.
    TaxReport finish();

private:
    std::unique_ptr<TaxReportState> m_state;
};

// Reads the archive in one pass and Payments.json beside it, on a second thread, and builds the
// report. A file that cannot be read raises the store's error, naming it.
TaxReport LoadTaxReport(const QString &archiveFile, const QString &paymentsFile, const ReportPeriod &period,
                        ReportBasis basis, const QLocale &locale = QLocale());

// "Invoice date", "Payment date".
QString BasisText(ReportBasis basis);

// The tax table, an empty line, then the totals, amounts as plain decimals: UTF-8, CR LF, quoted
// as RFC 4180 says.
QString TaxReportCsv(const TaxReport &report);

// The report as an HTML page for Export PDF and Print.
QString TaxReportHtml(const TaxReport &report);

} // namespace tally
