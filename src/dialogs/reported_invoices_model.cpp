/*
 * Supplies a tax report's invoices to table views, one row per invoice with an optional note.
 * CountedRows and ApartRows turn a TaxReport into rows, setRows takes them over, and sort reorders
 * the stored vector itself, so a view's row number is directly an index into it. Cells are handed
 * out for display, while sorting compares the stored values. numberAt leads from a view's row back
 * to the invoice.
 */
#include "dialogs/reported_invoices_model.h"

#include "books/cents.h"

#include <algorithm>

namespace tally {

ReportedInvoicesModel::ReportedInvoicesModel(QObject *parent) : QAbstractTableModel(parent) { }

// Sorts the new rows by the column and order last chosen, so a refill keeps the user's order; the
// reset inside sort makes the views read the rows again.
void ReportedInvoicesModel::setRows(std::vector<Row> rows)
{
    m_rows = std::move(rows);
    sort(m_sortColumn, m_sortOrder);
}

int ReportedInvoicesModel::rowCount(const QModelIndex &parent) const
{
    // A flat table has no child rows, so the count under a valid parent must be 0.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ReportedInvoicesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ReportedInvoicesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    const Row &row = m_rows[static_cast<std::size_t>(index.row())];
    const ReportedInvoice &invoice = row.invoice;
    if (role == Qt::TextAlignmentRole) {
        // SubtotalCol to TotalCol are neighbours in Column, so the range test covers the four
        // amounts; a column inserted between them would be right-aligned too.
        const bool figure
            = index.column() == NumberCol || (index.column() >= SubtotalCol && index.column() <= TotalCol);
        return QVariant::fromValue(Qt::AlignVCenter | (figure ? Qt::AlignRight : Qt::AlignLeft));
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return QVariant();
    switch (index.column()) {
    case NumberCol:
        return QString::number(invoice.number);
    case DateCol:
        return invoice.date;
    case CustomerCol:
        return invoice.customer;
    case SubtotalCol:
        return CentsText(invoice.subtotal);
    case TaxCol:
        return CentsText(invoice.tax);
    case ShippingCol:
        return CentsText(invoice.shipping);
    case TotalCol:
        return CentsText(invoice.total);
    case NoteCol:
        return row.note;
    default:
        return QVariant();
    }
}

QVariant ReportedInvoicesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    // Indexed by Column, so the texts must stay in the order of the enum.
    static const char *const headings[ColumnCount]
        = {"Number", "Date", "Customer", "Subtotal", "Tax", "Shipping", "Total", "Note"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(headings[section]) : QVariant();
}

void ReportedInvoicesModel::sort(int column, Qt::SortOrder order)
{
    m_sortColumn = column;
    m_sortOrder = order;
    auto less = [column](const Row &a, const Row &b) {
        switch (column) {
        case DateCol:
            // Orders by day, not by the date field that the cell shows.
            return a.invoice.day < b.invoice.day;
        case CustomerCol:
            return QString::localeAwareCompare(a.invoice.customer, b.invoice.customer) < 0;
        case SubtotalCol:
            return a.invoice.subtotal < b.invoice.subtotal;
        case TaxCol:
            return a.invoice.tax < b.invoice.tax;
        case ShippingCol:
            return a.invoice.shipping < b.invoice.shipping;
        case TotalCol:
            return a.invoice.total < b.invoice.total;
        case NoteCol:
            return QString::localeAwareCompare(a.note, b.note) < 0;
        default:
            return a.invoice.number < b.invoice.number;
        }
    };
    beginResetModel();
    // Descending order swaps the arguments instead of negating less: equal rows then compare false
    // both ways, as stable_sort requires. Two totals of 500 keep their earlier order in either
    // direction.
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [&](const Row &a, const Row &b) { return order == Qt::AscendingOrder ? less(a, b) : less(b, a); });
    endResetModel();
}

// Gives 0 for a row outside the list, which callers take as no invoice.
int ReportedInvoicesModel::numberAt(int row) const
{
    return row >= 0 && row < rowCount() ? m_rows[static_cast<std::size_t>(row)].invoice.number : 0;
}

std::vector<ReportedInvoicesModel::Row> CountedRows(const TaxReport &report)
{
    std::vector<ReportedInvoicesModel::Row> rows;
    rows.reserve(report.counted.size());
    for (const ReportedInvoice &invoice : report.counted)
        rows.push_back({invoice, QString()});
    return rows;
}

std::vector<ReportedInvoicesModel::Row> ApartRows(const TaxReport &report)
{
    std::vector<ReportedInvoicesModel::Row> rows;
    for (const ReportedInvoice &invoice : report.needsRecalculating) {
        // The two-argument arg fills both places in one pass, so nothing in the first text can be
        // taken for a place marker.
        rows.push_back({invoice,
                        QStringLiteral("Needs recalculating: %1 tax stored, %2 computed")
                            .arg(CentsText(invoice.storedTax), CentsText(invoice.tax))});
    }
    for (const ReportedInvoice &invoice : report.noReadableDate)
        rows.push_back({invoice, QStringLiteral("No readable date: mend the Date box")});
    return rows;
}

} // namespace tally
