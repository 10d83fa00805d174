#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <vector>

namespace tally {

// The string table behind every grid of the invoice window. Cells are addressed as
// (col, row) with row 0 the heading when the grid has a fixed row, exactly like the
// cells that calculation, archive and printing read and write. A view sees the rows
// below the fixed ones as its rows and the fixed row as its horizontal header.
class GridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The texts of a tick-box cell: "1" shows a ticked box, "0" (or anything else) an empty one.
    static inline const QString ValueChecked = QStringLiteral("1");
    static inline const QString ValueUnchecked = QStringLiteral("0");

    GridModel(int colCount, int rowCount, int fixedRows, QObject *parent = nullptr);

    int colCount() const { return m_colCount; }
    int gridRowCount() const { return static_cast<int>(m_cells.size()); }
    int fixedRows() const { return m_fixedRows; }
    int fixedCols() const { return m_fixedCols; }

    // Shrinking drops the rows below the new count; growing appends empty rows.
    void setGridRowCount(int rowCount);
    void setFixedCols(int fixedCols);

    // Marks a column as a tick-box column; views then show a check box instead of the text.
    void setCheckColumn(int col);
    int checkColumn() const { return m_checkColumn; }

    // A column's name for assistive tools where its visible heading is empty (a tick column);
    // the heading that the view shows stays as it is.
    void setAccessibleHeading(int col, const QString &heading);
    // Where a cell is, as a screen reader says it: its column's heading and its row, or the
    // caption of its row beside a fixed caption column. (Qty, row 3) -> "Qty, row 3";
    // the totals' value beside "Subtotal" -> "Subtotal".
    QString placeName(const QModelIndex &index) const;

    QString cell(int col, int row) const;
    void setCell(int col, int row, const QString &text);

    // The column's texts from row 0 down, one per row.
    QStringList column(int col) const;
    // Empties the whole column (heading included) and fills it from row 0; texts beyond
    // the last row are dropped.
    void setColumn(int col, const QStringList &texts);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    bool validCell(int col, int row) const;
    void notifyCell(int col, int row);

    int m_colCount;
    int m_fixedRows;
    int m_fixedCols = 0;
    int m_checkColumn = -1;
    QStringList m_accessibleHeadings; // one per column, mostly empty
    std::vector<QStringList> m_cells; // one entry per grid row, m_colCount texts each
};

} // namespace tally
