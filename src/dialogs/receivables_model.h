#pragma once

#include "books/receivables.h"

#include <QAbstractTableModel>
#include <vector>

namespace tally {

// Open invoices as the Receivables window lists them, sortable by any column by value.
class ReceivablesModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // This is also the order on screen. data right-aligns everything from DaysOverdueCol on, and
    // ColumnCount must stay last.
    enum Column { NumberCol, DateCol, CustomerCol, DueCol, DaysOverdueCol, TotalCol, PaidCol, BalanceCol, ColumnCount };

    explicit ReceivablesModel(QObject *parent = nullptr);
    // Lists these rows, sorted as the list was sorted last. They stay the caller's, which keeps
    // them in place and unchanged until it lists others, or none (nullptr), or the model goes:
    // the window has them already, and a copy of a hundred thousand rows costs as much as the
    // rest of its refresh.
    void setStandings(const std::vector<InvoiceStanding> *standings);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

    int numberAt(int row) const;

private:
    // Sorts m_order by m_sortColumn and m_sortOrder, the rows that compare equal in the order
    // they were listed in.
    void sortOrder();
    const InvoiceStanding &row(int row) const
    {
        return (*m_rows)[static_cast<std::size_t>(m_order[static_cast<std::size_t>(row)])];
    }

    const std::vector<InvoiceStanding> *m_rows = nullptr;
    // The rows as listed: indexes into m_rows. Sorting moves these rather than the rows.
    std::vector<int> m_order;
    // Remembered so that setStandings can sort new rows the same way.
    int m_sortColumn = NumberCol;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

} // namespace tally
