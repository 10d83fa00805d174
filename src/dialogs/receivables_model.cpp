#include "dialogs/receivables_model.h"

#include "books/cents.h"

#include <algorithm>
#include <numeric>

namespace tally {

ReceivablesModel::ReceivablesModel(QObject *parent) : QAbstractTableModel(parent) { }

void ReceivablesModel::setStandings(const std::vector<InvoiceStanding> *standings)
{
    beginResetModel();
    m_rows = standings;
    m_order.resize(standings ? standings->size() : 0);
    std::iota(m_order.begin(), m_order.end(), 0);
    sortOrder();
    endResetModel();
}

int ReceivablesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_order.size());
}

int ReceivablesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ReceivablesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    const InvoiceStanding &row = this->row(index.row());
    if (role == Qt::TextAlignmentRole) {
        const bool figure = index.column() == NumberCol || index.column() >= DaysOverdueCol;
        return QVariant::fromValue(Qt::AlignVCenter | (figure ? Qt::AlignRight : Qt::AlignLeft));
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return QVariant();
    switch (index.column()) {
    case NumberCol:
        return QString::number(row.number);
    case DateCol:
        return row.date;
    case CustomerCol:
        return row.customer;
    case DueCol:
        return row.due.isValid() ? row.due.toString(Qt::ISODate) : QString();
    case DaysOverdueCol:
        return row.daysOverdue > 0 ? QString::number(row.daysOverdue) : QString();
    case TotalCol:
        return CentsText(row.total);
    case PaidCol:
        return CentsText(row.paid);
    case BalanceCol:
        return CentsText(row.balance);
    default:
        return QVariant();
    }
}

QVariant ReceivablesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case NumberCol:
        return QStringLiteral("Number");
    case DateCol:
        return QStringLiteral("Date");
    case CustomerCol:
        return QStringLiteral("Customer");
    case DueCol:
        return QStringLiteral("Due");
    case DaysOverdueCol:
        return QStringLiteral("Days overdue");
    case TotalCol:
        return QStringLiteral("Total");
    case PaidCol:
        return QStringLiteral("Paid");
    case BalanceCol:
        return QStringLiteral("Balance");
    default:
        return QVariant();
    }
}

void ReceivablesModel::sort(int column, Qt::SortOrder order)
{
    beginResetModel();
    m_sortColumn = column;
    m_sortOrder = order;
    sortOrder();
    endResetModel();
}

void ReceivablesModel::sortOrder()
{
    const int column = m_sortColumn;
    const Qt::SortOrder order = m_sortOrder;
    auto less = [column](const InvoiceStanding &a, const InvoiceStanding &b) {
        switch (column) {
        case DateCol:
            return a.day < b.day;
        case CustomerCol:
            return QString::localeAwareCompare(a.customer, b.customer) < 0;
        case DueCol:
            return a.due < b.due;
        case DaysOverdueCol:
            return a.daysOverdue < b.daysOverdue;
        case TotalCol:
            return a.total < b.total;
        case PaidCol:
            return a.paid < b.paid;
        case BalanceCol:
            return a.balance < b.balance;
        default:
            return a.number < b.number;
        }
    };
    auto before = [&](int a, int b) {
        const InvoiceStanding &rowA = (*m_rows)[static_cast<std::size_t>(a)];
        const InvoiceStanding &rowB = (*m_rows)[static_cast<std::size_t>(b)];
        return order == Qt::AscendingOrder ? less(rowA, rowB) : less(rowB, rowA);
    };
    // The rows usually come in the order asked for already (by number, as the archive keeps
    // them), which a stable sort would keep as it is.
    if (!std::is_sorted(m_order.begin(), m_order.end(), before))
        std::stable_sort(m_order.begin(), m_order.end(), before);
}

int ReceivablesModel::numberAt(int row) const
{
    return row >= 0 && row < rowCount() ? this->row(row).number : 0;
}

} // namespace tally
