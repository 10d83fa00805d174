#pragma once

#include "books/receivables.h"
#include "storage/archive_list.h"

#include <QAbstractTableModel>
#include <vector>

namespace tally {

// The archived invoices as the Open Invoice window lists them: number, date, customer and
// total, sortable by any column, narrowed by a filter text.
class ArchiveListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { NumberCol, DateCol, CustomerCol, TotalCol, DueCol, PaidCol, BalanceCol, StatusCol, ColumnCount };
    // Which rows the status filter keeps: Unpaid keeps every invoice with a balance left
    // (unpaid, part-paid or overdue).
    enum StatusFilter { AllStatuses, UnpaidStatuses, OverdueStatus, PaidStatus, VoidStatus };

    explicit ArchiveListModel(std::vector<ArchiveEntry> entries, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Numbers and totals sort by their value, dates written like "January 30, 2020" by the day.
    void sort(int column, Qt::SortOrder order) override;

    // Keeps the rows that contain text in any column, ignoring case; an empty text keeps all.
    void setFilter(const QString &text);
    // Fills the payment columns from the book, on the day given; without a book they stay
    // empty and the status filter keeps every row.
    void setPayments(const PaymentBook &book, const QDate &asOf);
    void setStatusFilter(StatusFilter filter);
    int numberAt(int row) const;
    // The row showing number, or -1.
    int rowOf(int number) const;
    void removeNumber(int number);

private:
    struct Row
    {
        ArchiveEntry entry;
        QString folded; // the four columns, case-folded, for the filter
        double total; // the total's amount, for sorting; NaN when it is no amount
        int day; // yyyymmdd of the date, for sorting; -1 when it is no calendar date
        InvoiceStanding standing; // valid when m_hasPayments
    };
    bool passesStatus(const Row &row) const;

    const Row &visibleRow(int row) const { return m_rows[m_visible[static_cast<std::size_t>(row)]]; }
    void applyFilter();

    std::vector<Row> m_rows; // in sort order
    std::vector<std::size_t> m_visible; // the rows that pass the filter, into m_rows
    QString m_filter; // case-folded
    bool m_hasPayments = false;
    StatusFilter m_statusFilter = AllStatuses;
};

} // namespace tally
