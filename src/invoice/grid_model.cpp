/*
 * Keeps a grid as rows of strings and presents it to Qt views as a table. Callers in the program
 * use grid coordinates, column first and fixed rows included, while Qt's indexes start below the
 * fixed rows, so the code adds or subtracts the fixed row count wherever the two meet. Edits from
 * a view pass through setData into setCell, which signals real changes back to the view. Fixed and
 * tick columns limit what a view may edit but not what setCell may write.
 */
#include "invoice/grid_model.h"

#include <QBrush>
#include <QPalette>

namespace tally {

// Negative sizes count as zero. Each row and the list of accessible headings get one string per
// column, which is why later code may index them by any valid column without checking their
// length.
GridModel::GridModel(int colCount, int rowCount, int fixedRows, QObject *parent)
    : QAbstractTableModel(parent), m_colCount(qMax(0, colCount)), m_fixedRows(qMax(0, fixedRows))
{
    QStringList empty;
    for (int c = 0; c < m_colCount; ++c)
        empty.append(QString());
    m_cells.assign(static_cast<size_t>(qMax(0, rowCount)), empty);
    m_accessibleHeadings = empty;
}

void GridModel::setGridRowCount(int rowCount)
{
    rowCount = qMax(0, rowCount);
    const int old = gridRowCount();
    if (rowCount == old)
        return;
    // Only rows below the fixed ones are view rows; changes inside the fixed rows reach
    // the view as header changes.
    const int oldView = qMax(0, old - m_fixedRows);
    // Counts the rows a view sees: cutting 101 grid rows with one fixed row down to 11 takes the
    // view from 100 rows to 10, so view rows 10 to 99 are announced as removed.
    const int newView = qMax(0, rowCount - m_fixedRows);
    if (rowCount < old) {
        // Qt requires the storage to change between the begin and end calls. When only fixed rows
        // go, the view loses nothing and neither call may be made, as the range would be empty.
        if (newView < oldView)
            beginRemoveRows(QModelIndex(), newView, oldView - 1);
        m_cells.resize(static_cast<size_t>(rowCount));
        if (newView < oldView)
            endRemoveRows();
    } else {
        QStringList empty;
        for (int c = 0; c < m_colCount; ++c)
            empty.append(QString());
        if (newView > oldView)
            beginInsertRows(QModelIndex(), oldView, newView - 1);
        m_cells.resize(static_cast<size_t>(rowCount), empty);
        if (newView > oldView)
            endInsertRows();
    }
    // One of the two counts did not reach past the fixed rows, so a fixed row has come or gone and
    // the headings are read again.
    if (qMin(old, rowCount) < m_fixedRows && m_colCount > 0)
        emit headerDataChanged(Qt::Horizontal, 0, m_colCount - 1);
}

void GridModel::setFixedCols(int fixedCols)
{
    m_fixedCols = qBound(0, fixedCols, m_colCount);
}

// The column's roles and flags change for every row at once, hence a full reset. A number that
// matches no column, such as the initial -1, means the grid has no tick boxes.
void GridModel::setCheckColumn(int col)
{
    beginResetModel();
    m_checkColumn = col;
    endResetModel();
}

void GridModel::setAccessibleHeading(int col, const QString &heading)
{
    if (col < 0 || col >= m_colCount)
        return;
    m_accessibleHeadings[col] = heading;
    if (m_fixedRows > 0)
        emit headerDataChanged(Qt::Horizontal, col, col);
}

QString GridModel::placeName(const QModelIndex &index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QString();
    // The heading comes from grid row 0, or from the accessible heading when that is empty or
    // there is no fixed row. View row 2 of a tick column named "Apply" gives "Apply, row 3",
    // counting from one as the vertical header does.
    const int col = index.column();
    const int row = index.row() + m_fixedRows;
    QStringList parts;
    QString heading = m_fixedRows > 0 ? cell(col, 0) : QString();
    if (heading.isEmpty())
        heading = m_accessibleHeadings.at(col);
    if (!heading.isEmpty())
        parts << heading;
    const QString caption = m_fixedCols > 0 && col >= m_fixedCols ? cell(0, row) : QString();
    parts << (caption.isEmpty() ? QStringLiteral("row %1").arg(index.row() + 1) : caption);
    return parts.join(QStringLiteral(", "));
}

bool GridModel::validCell(int col, int row) const
{
    return col >= 0 && col < m_colCount && row >= 0 && row < gridRowCount();
}

// A cell outside the grid reads as empty, so callers need not check the range first.
QString GridModel::cell(int col, int row) const
{
    if (!validCell(col, row))
        return QString();
    return m_cells[static_cast<size_t>(row)].at(col);
}

void GridModel::setCell(int col, int row, const QString &text)
{
    if (!validCell(col, row))
        return;
    QString &slot = m_cells[static_cast<size_t>(row)][col];
    // Unchanged text sends no signal, so a recalculation that writes the same values again does
    // not disturb the view.
    if (slot == text)
        return;
    slot = text;
    notifyCell(col, row);
}

void GridModel::notifyCell(int col, int row)
{
    // Fixed rows have no model index and are announced as a header change. With one fixed row,
    // grid row 5 is view row 4.
    if (row < m_fixedRows) {
        emit headerDataChanged(Qt::Horizontal, col, col);
    } else {
        const QModelIndex i = index(row - m_fixedRows, col);
        emit dataChanged(i, i);
    }
}

QStringList GridModel::column(int col) const
{
    QStringList out;
    if (col < 0 || col >= m_colCount)
        return out;
    out.reserve(gridRowCount());
    for (const QStringList &row : m_cells)
        out.append(row.at(col));
    return out;
}

void GridModel::setColumn(int col, const QStringList &texts)
{
    if (col < 0 || col >= m_colCount)
        return;
    const int rows = gridRowCount();
    for (int r = 0; r < rows; ++r)
        m_cells[static_cast<size_t>(r)][col] = r < texts.size() ? texts.at(r) : QString();
    if (rows > m_fixedRows) {
        // One signal covers the whole column, changed or not: for 101 rows with one fixed, view
        // rows 0 to 99.
        emit dataChanged(index(0, col), index(rows - m_fixedRows - 1, col));
    }
    if (m_fixedRows > 0)
        emit headerDataChanged(Qt::Horizontal, col, col);
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    // Cells of a table have no children, so a valid parent has no rows. The lower bound of zero
    // matters when the grid holds fewer rows than are fixed.
    return parent.isValid() ? 0 : qMax(0, gridRowCount() - m_fixedRows);
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_colCount;
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const QString &text = m_cells[static_cast<size_t>(index.row() + m_fixedRows)].at(index.column());
    // A tick column answers no display or edit role, otherwise the view would draw the stored "1"
    // or "0" beside the box.
    if (index.column() == m_checkColumn) {
        if (role == Qt::CheckStateRole)
            return text == ValueChecked ? Qt::Checked : Qt::Unchecked;
        // Read as its place; checked or not comes from CheckStateRole.
        if (role == Qt::AccessibleTextRole)
            return placeName(index);
        return QVariant();
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return text;
    // A cell with text is read by its text; an empty one would be read as nothing at all.
    if (role == Qt::AccessibleTextRole && text.isEmpty())
        return placeName(index) + QStringLiteral(", empty");
    // Fixed columns are shaded like a header, in the current palette's button colour.
    if (role == Qt::BackgroundRole && index.column() < m_fixedCols)
        return QPalette().brush(QPalette::Button);
    return QVariant();
}

bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    const int row = index.row() + m_fixedRows;
    if (index.column() == m_checkColumn) {
        if (role != Qt::CheckStateRole)
            return false;
        // Only a full tick is stored as checked; a partial state is stored as unchecked.
        const bool checked = value.toInt() == Qt::Checked;
        setCell(index.column(), row, checked ? ValueChecked : ValueUnchecked);
        return true;
    }
    // Typing cannot change a fixed column, though setCell still can, which is how its captions get
    // there.
    if (role != Qt::EditRole || index.column() < m_fixedCols)
        return false;
    setCell(index.column(), row, value.toString());
    return true;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The accessible heading steps in only where the visible one is empty; otherwise this role
    // gets no value.
    if (role == Qt::AccessibleTextRole && orientation == Qt::Horizontal && m_fixedRows > 0 && section >= 0
        && section < m_colCount && cell(section, 0).isEmpty() && !m_accessibleHeadings.at(section).isEmpty())
        return m_accessibleHeadings.at(section);
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal) {
        if (m_fixedRows > 0 && section >= 0 && section < m_colCount)
            return cell(section, 0);
        return QVariant();
    }
    // Vertical headers number the view's rows from 1, leaving out the fixed ones.
    return section + 1;
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Tested first, so a fixed column is neither selectable nor editable.
    if (index.column() < m_fixedCols)
        return Qt::ItemIsEnabled;
    if (index.column() == m_checkColumn)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

} // namespace tally
