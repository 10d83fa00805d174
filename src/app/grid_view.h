#pragma once

#include <QBasicTimer>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QTableView>

namespace tally {

// The table view of the invoice grids.
//
// Tab moves between cells, but the grid never traps the focus: Tab on the last cell,
// Shift+Tab on the first, and Ctrl+Tab or Ctrl+Shift+Tab from any cell move on to the
// window's next or previous control, after an open cell editor has handed in its text.
// The focus never lands on a fixed caption column.
//
// A click on a selected cell opens its editor after the double-click interval, as Qt's views
// do, but a key typed in that interval opens it at once and goes into it: fast typing after a
// click keeps every key. A cell whose text does not fit shows the whole text as its tool tip.
class GridView : public QTableView
{
    Q_OBJECT
public:
    using QTableView::QTableView;

    // Writes the text of an open cell editor into the model, leaving the editor open, so a
    // command started by a shortcut sees what the user typed.
    void commitOpenEditor();

    // The column that takes the width the grid gains (or gives back) from now on, as its
    // window is resized; the other columns keep theirs.
    void setStretchColumn(int column);

    // Whether the cell's text is wider than the cell, so the grid shows it cut off.
    bool textCutOff(const QModelIndex &index) const;

signals:
    // A cell's editor opened, after the grid's own filters on it: a filter installed now sees the
    // editor's keys first.
    void editorOpened(QWidget *editor, const QModelIndex &index);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool leavesGrid(const QKeyEvent *event) const;
    void leaveGrid(bool forward);
    int fixedColumns() const;
    bool editAfterClick(const QModelIndex &index, QEvent *event);

    QBasicTimer m_clickEdit;
    QPersistentModelIndex m_clickedCell;
    int m_stretchColumn = -1;
    int m_stretchFromWidth = 0;
};

// Paints the cells of a tick-box column as a centred check box that a click anywhere in the
// cell, or the space bar, toggles.
class TickBoxDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};

} // namespace tally
