/*
 * Lays out finished Receivables as text, once as CSV and once as HTML, without working out any
 * amounts itself. Both forms build their rows from the same helpers, which return plain lists of
 * cells; CsvLine or HtmlRow then turns a list into a line. A column added to a header function
 * therefore needs its cell at the same place in the matching fields function, and shows up in both
 * forms.
 */
#include "books/receivables_report.h"

#include "books/cents.h"
#include "books/csv_text.h"

#include <QStringList>

namespace tally {

namespace {

QStringList InvoiceFields(const InvoiceStanding &standing)
{
    // The order is that of InvoiceHeader. Without a due date the Due cell is empty and the days
    // overdue read 0.
    return {QString::number(standing.number),
            standing.date,
            standing.customer,
            standing.due.isValid() ? standing.due.toString(Qt::ISODate) : QString(),
            QString::number(standing.daysOverdue),
            CentsText(standing.total),
            CentsText(standing.paid),
            CentsText(standing.balance)};
}

QStringList InvoiceHeader()
{
    return {QStringLiteral("Number"), QStringLiteral("Date"),         QStringLiteral("Customer"),
            QStringLiteral("Due"),    QStringLiteral("Days overdue"), QStringLiteral("Total"),
            QStringLiteral("Paid"),   QStringLiteral("Balance")};
}

QStringList BucketHeader()
{
    QStringList header {QStringLiteral("Customer")};
    // Runs through the buckets in enum order, the order BucketFields finds them in the array. With
    // six buckets, a row has eight cells.
    for (int bucket = 0; bucket < BucketCount; ++bucket)
        header.append(BucketText(bucket));
    header.append(QStringLiteral("Total"));
    return header;
}

QStringList BucketFields(const QString &name, const AgingTotals &totals)
{
    QStringList fields {name};
    for (const qint64 cents : totals.buckets)
        fields.append(CentsText(cents));
    fields.append(CentsText(totals.total));
    return fields;
}

QString HtmlRow(const QStringList &cells, bool header)
{
    QString row = QStringLiteral("<tr>");
    // Each cell is escaped here, so callers pass raw text; a customer's "<" or "&" would otherwise
    // be read as markup. The cell is the only argument filled in, so a "%1" within it stays as it
    // is.
    for (const QString &cell : cells)
        row += (header ? QStringLiteral("<th>%1</th>") : QStringLiteral("<td>%1</td>")).arg(cell.toHtmlEscaped());
    return row + QStringLiteral("</tr>");
}

} // namespace

QString ReceivablesCsv(const Receivables &receivables)
{
    QString csv = CsvLine({QStringLiteral("Receivables as of %1").arg(receivables.asOf.toString(Qt::ISODate))});
    csv += CsvLine(InvoiceHeader());
    for (const InvoiceStanding &standing : receivables.open)
        csv += CsvLine(InvoiceFields(standing));
    // These rows follow the open invoices without a heading of their own; their empty Due cell
    // tells them apart.
    for (const InvoiceStanding &standing : receivables.noReadableDate)
        csv += CsvLine(InvoiceFields(standing));
    // An empty line parts the invoices from the bucket totals, which have their own header.
    csv += QStringLiteral("\r\n");
    csv += CsvLine(BucketHeader());
    csv += CsvLine(BucketFields(QStringLiteral("All customers"), receivables.overall));
    // The map yields customers in QString order, which goes by character code: "Zed" comes before
    // "adam".
    for (const auto &[customer, totals] : receivables.byCustomer)
        csv += CsvLine(BucketFields(customer, totals));
    return csv;
}

QString ReceivablesHtml(const Receivables &receivables)
{
    QString html = QStringLiteral("<html><body><h2>Receivables as of %1</h2>")
                       .arg(receivables.asOf.toString(Qt::ISODate).toHtmlEscaped());
    html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">");
    html += HtmlRow(BucketHeader(), true);
    html += HtmlRow(BucketFields(QStringLiteral("All customers"), receivables.overall), false);
    for (const auto &[customer, totals] : receivables.byCustomer)
        html += HtmlRow(BucketFields(customer, totals), false);
    html += QStringLiteral("</table><h3>Open invoices</h3>");
    html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">");
    html += HtmlRow(InvoiceHeader(), true);
    for (const InvoiceStanding &standing : receivables.open)
        html += HtmlRow(InvoiceFields(standing), false);
    html += QStringLiteral("</table>");
    // Left out when there is nothing to mend, whereas the table of open invoices keeps its header
    // even when empty.
    if (!receivables.noReadableDate.empty()) {
        html += QStringLiteral("<h3>No readable date: mend the Date box of these invoices</h3>");
        html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">");
        html += HtmlRow(InvoiceHeader(), true);
        for (const InvoiceStanding &standing : receivables.noReadableDate)
            html += HtmlRow(InvoiceFields(standing), false);
        html += QStringLiteral("</table>");
    }
    return html + QStringLiteral("</body></html>");
}

} // namespace tally
