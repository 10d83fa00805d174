#pragma once

#include "books/tax_report.h"

#include <QAbstractTableModel>
#include <vector>

namespace tally {

// The invoices behind a tax and sales report, as its lists show them: sortable by any column by
// value, each with a note saying why it is listed apart.
class ReportedInvoicesModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { NumberCol, DateCol, CustomerCol, SubtotalCol, TaxCol, ShippingCol, TotalCol, NoteCol, ColumnCount };

    struct Row
    {
        ReportedInvoice invoice;
        QString note;
    };

    explicit ReportedInvoicesModel(QObject *parent = nullptr);
    void setRows(std::vector<Row> rows);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

    int numberAt(int row) const;

private:
    std::vector<Row> m_rows;
    int m_sortColumn = NumberCol;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

// The rows of each list: the invoices counted; and those listed apart, needing recalculation
// (with the tax stored beside the tax computed) or without a readable date.
std::vector<ReportedInvoicesModel::Row> CountedRows(const TaxReport &report);
std::vector<ReportedInvoicesModel::Row> ApartRows(const TaxReport &report);

} // namespace tally
