/*
 * Presents customer summaries as a sortable, filterable table. Two vectors share the work: m_rows
 * holds each customer in sort order, and m_visible holds the positions in m_rows that pass the
 * filter. View rows are translated through m_visible in customerAt, which data uses too. Sorting
 * and filtering both rebuild m_visible inside a model reset, so views drop their selection and
 * indexes each time.
 */
#include "dialogs/customer_list_model.h"

#include "books/cents.h"
#include "books/invoice_date.h"

#include <algorithm>

namespace tally {

CustomerListModel::CustomerListModel(std::vector<CustomerSummary> customers, QObject *parent)
    : QAbstractTableModel(parent), m_rows(std::move(customers))
{
    applyFilter();
}

int CustomerListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_visible.size());
}

int CustomerListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Takes a row as the view counts it, after filtering, and gives null when it is out of range. The
// pointer goes into m_rows: a filter change leaves it valid, but a sort moves other customers
// under it, so don't keep it across one.
const CustomerSummary *CustomerListModel::customerAt(int row) const
{
    return row >= 0 && row < rowCount() ? &m_rows[m_visible[static_cast<std::size_t>(row)]] : nullptr;
}

QVariant CustomerListModel::data(const QModelIndex &index, int role) const
{
    const CustomerSummary *customer = index.isValid() ? customerAt(index.row()) : nullptr;
    if (!customer)
        return QVariant();
    if (role == Qt::TextAlignmentRole) {
        const bool figure
            = index.column() == InvoicesCol || index.column() == InvoicedCol || index.column() == BalanceCol;
        return QVariant::fromValue(Qt::AlignVCenter | (figure ? Qt::AlignRight : Qt::AlignLeft));
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case NameCol:
        return customer->name;
    case InvoicesCol:
        return QString::number(customer->invoices);
    case InvoicedCol:
        return CentsText(customer->invoiced);
    case BalanceCol:
        return CentsText(customer->balance);
    case LastDateCol:
        return customer->lastDate;
    default:
        return QVariant();
    }
}

QVariant CustomerListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case NameCol:
        return QStringLiteral("Customer");
    case InvoicesCol:
        return QStringLiteral("Invoices");
    case InvoicedCol:
        return QStringLiteral("Invoiced");
    case BalanceCol:
        return QStringLiteral("Balance");
    case LastDateCol:
        return QStringLiteral("Last invoice");
    default:
        return QVariant();
    }
}

// Sorts all customers, hidden ones included, so that clearing the filter later shows them in the
// same order.
void CustomerListModel::sort(int column, Qt::SortOrder order)
{
    // One reader serves all the comparisons of this sort. Last dates are text and are compared by
    // what the reader makes of them, not by their letters.
    InvoiceDateReader dates;
    auto key = [&](const CustomerSummary &a, const CustomerSummary &b) {
        switch (column) {
        case InvoicesCol:
            return a.invoices < b.invoices;
        case InvoicedCol:
            return a.invoiced < b.invoiced;
        case BalanceCol:
            return a.balance < b.balance;
        case LastDateCol:
            return dates.read(a.lastDate) < dates.read(b.lastDate);
        default:
            return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
        }
    };
    beginResetModel();
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const CustomerSummary &a, const CustomerSummary &b) {
        // Descending swaps the arguments instead of negating the result. Negation would call equal
        // rows smaller than each other, which std::stable_sort does not allow; this way ties keep
        // their former order in both directions.
        return order == Qt::AscendingOrder ? key(a, b) : key(b, a);
    });
    // The positions in m_visible refer to the old order, so they must be rebuilt before the reset
    // ends and views read rows again.
    applyFilter();
    endResetModel();
}

void CustomerListModel::setFilter(const QString &text)
{
    beginResetModel();
    // Spaces around the text are dropped, so a filter of blanks counts as empty and keeps
    // everyone.
    m_filter = text.trimmed();
    applyFilter();
    endResetModel();
}

void CustomerListModel::applyFilter()
{
    m_visible.clear();
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_filter.isEmpty() || m_rows[i].name.contains(m_filter, Qt::CaseInsensitive))
            m_visible.push_back(i);
}

} // namespace tally
