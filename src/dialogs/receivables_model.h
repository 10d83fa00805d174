/*
 * A table model that keeps its own sorted rows: setStandings fills it, sort reorders it and
 * remembers how, and numberAt turns a row back into an invoice number.
 */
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
    void setStandings(std::vector<InvoiceStanding> standings);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

    int numberAt(int row) const;

private:
    std::vector<InvoiceStanding> m_rows;
    // Remembered so that setStandings can sort new rows the same way.
    int m_sortColumn = NumberCol;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

} // namespace tally
