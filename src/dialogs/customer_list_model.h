#pragma once

#include "books/customers.h"

#include <QAbstractTableModel>
#include <vector>

namespace tally {

// The customers as the Customers window lists them, sortable by any column, narrowed by a
// filter text on the name.
class CustomerListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { NameCol, InvoicesCol, InvoicedCol, BalanceCol, LastDateCol, ColumnCount };

    explicit CustomerListModel(std::vector<CustomerSummary> customers, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

    // Keeps the customers whose name contains text, ignoring case; an empty text keeps all.
    void setFilter(const QString &text);
    const CustomerSummary *customerAt(int row) const;

private:
    void applyFilter();

    std::vector<CustomerSummary> m_rows; // in sort order
    std::vector<std::size_t> m_visible;
    QString m_filter;
};

} // namespace tally
