/*
 * Fits Qt's table view to an invoice grid: when a click opens an editor, where Tab leaves the
 * table, which column takes up a new width, and tool tips for cut-off text. Editors open through
 * edit(), which puts this view's filter on them; that filter and keyPressEvent() both ask
 * leavesGrid() whether a Tab goes on to the next control. The number of fixed columns comes from
 * GridModel and is 0 for another kind of model. The delegate at the end draws and toggles centred
 * tick boxes.
 */
#include "app/grid_view.h"

#include "invoice/grid_model.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace tally {

void GridView::commitOpenEditor()
{
    if (state() != EditingState)
        return;
    QWidget *editor = QApplication::focusWidget();
    // The focus may be in a widget inside the editor, so the climb goes up to the direct child of
    // the viewport, which is what commitData() expects. With the focus outside the grid it ends at
    // null and nothing is committed.
    while (editor && editor->parentWidget() != viewport())
        editor = editor->parentWidget();
    if (editor)
        commitData(editor);
}

bool GridView::leavesGrid(const QKeyEvent *event) const
{
    // Shift+Tab can arrive as Key_Backtab or as Key_Tab with Shift held; both count as backward.
    const bool forward = event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier);
    const bool backward
        = event->key() == Qt::Key_Backtab || (event->key() == Qt::Key_Tab && (event->modifiers() & Qt::ShiftModifier));
    if (!forward && !backward)
        return false;
    // Tab with Ctrl leaves from any cell, as does any Tab when there are no cells to step through.
    if (event->modifiers() & Qt::ControlModifier || !tabKeyNavigation() || !model())
        return true;
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return true;
    // With 5 rows and 4 columns, the first of them fixed, forward leaves from row 4, column 3 and
    // backward from row 0, column 1, because fixed columns are no stops.
    if (forward)
        return current.row() == model()->rowCount() - 1 && current.column() == model()->columnCount() - 1;
    return current.row() == 0 && current.column() == fixedColumns();
}

void GridView::leaveGrid(bool forward)
{
    // QAbstractItemView's own version would move between cells; the plain widget's one
    // moves along the window's focus chain.
    QAbstractScrollArea::focusNextPrevChild(forward);
}

void GridView::keyPressEvent(QKeyEvent *event)
{
    // Plain Tab arrives here too: the item view turns its focus-chain step into a key press.
    if (leavesGrid(event)) {
        leaveGrid(event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void GridView::focusInEvent(QFocusEvent *event)
{
    // Moves the current cell out of the fixed columns but keeps its row. This comes before the
    // base class, which picks a current cell of its own when there is none.
    const QModelIndex current = currentIndex();
    const int fixed = fixedColumns();
    if (fixed > 0 && model() && model()->rowCount() > 0 && (!current.isValid() || current.column() < fixed))
        setCurrentIndex(model()->index(current.isValid() ? current.row() : 0, fixed));
    QTableView::focusInEvent(event);
}

void GridView::setStretchColumn(int column)
{
    m_stretchColumn = column;
    // The width now is the starting point: only later changes go to the column.
    m_stretchFromWidth = width();
}

void GridView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    if (m_stretchColumn < 0 || width() == m_stretchFromWidth)
        return;
    // Just the difference since the last resize is added, so a column width set in between is
    // kept. From 500 to 560 a column of 200 becomes 260; when the view narrows the difference is
    // negative, and the header's minimum section size is the floor.
    const int grown = width() - m_stretchFromWidth;
    m_stretchFromWidth = width();
    const int wanted = columnWidth(m_stretchColumn) + grown;
    setColumnWidth(m_stretchColumn, qMax(horizontalHeader()->minimumSectionSize(), wanted));
}

bool GridView::textCutOff(const QModelIndex &index) const
{
    if (!index.isValid() || index.data(Qt::DisplayRole).toString().isEmpty())
        return false;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    // Asks the cell's own delegate how much width it wants, so columns with different delegates
    // are judged rightly.
    return itemDelegateForIndex(index)->sizeHint(option, index).width() > option.rect.width();
}

bool GridView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        if (textCutOff(index)) {
            // The cell's rectangle makes the tip go away once the mouse leaves the cell.
            QToolTip::showText(help->globalPos(), index.data(Qt::DisplayRole).toString(), viewport(),
                               visualRect(index));
            return true;
        }
    }
    return QTableView::viewportEvent(event);
}

// Qt's own view waits for the double-click interval before it opens a clicked cell's editor,
// and takes the keys typed meanwhile as a search: typing "Big item" fast after a click stored
// "ig item". The wait is kept here instead, and any other way of editing ends it.
bool GridView::editAfterClick(const QModelIndex &index, QEvent *event)
{
    // The delegate still sees the click (a tick box toggles on it); no editor opens from it.
    if (QTableView::edit(index, NoEditTriggers, event))
        return true;
    // The wait starts only where an editor could open: selected-click editing is on, the cell is
    // editable and enabled, and no editor or other widget is there already.
    const Qt::ItemFlags flags = index.flags();
    if (!(editTriggers() & SelectedClicked) || !(flags & Qt::ItemIsEditable) || !(flags & Qt::ItemIsEnabled)
        || state() == EditingState || indexWidget(index))
        return false;
    m_clickedCell = index;
    m_clickEdit.start(QApplication::doubleClickInterval(), this);
    return true;
}

void GridView::timerEvent(QTimerEvent *event)
{
    // The base class runs timers of its own through this event, and they must still reach it.
    if (event->timerId() != m_clickEdit.timerId()) {
        QTableView::timerEvent(event);
        return;
    }
    m_clickEdit.stop();
    // The user may have gone to another cell during the wait, and then no editor opens. This
    // one-argument edit() calls the overload below, so the editor gets the same preparation as any
    // other.
    if (m_clickedCell.isValid() && m_clickedCell == currentIndex())
        QTableView::edit(m_clickedCell);
}

bool GridView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (trigger == SelectedClicked)
        return editAfterClick(index, event);
    m_clickEdit.stop();
    // True does not mean an editor is open: a delegate that handled the event itself, as a tick
    // box does, gives true as well. So the editor is looked up and may be null.
    if (!QTableView::edit(index, trigger, event))
        return false;
    // Installed after the delegate's own filter, so it sees Tab before the delegate turns it
    // into a step to the next cell.
    if (QWidget *editor = indexWidget(index)) {
        editor->installEventFilter(this);
        // The focus moves into the editor: a screen reader names it, not the cell behind it.
        if (const auto *grid = qobject_cast<const GridModel *>(model()))
            editor->setAccessibleName(grid->placeName(index));
        emit editorOpened(editor, index);
    }
    return true;
}

bool GridView::eventFilter(QObject *watched, QEvent *event)
{
    auto *editor = qobject_cast<QWidget *>(watched);
    // Direct children of the viewport are the cell editors; events of other watched objects go on
    // to the base class.
    if (editor && event->type() == QEvent::KeyPress && editor->parentWidget() == viewport()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (leavesGrid(key)) {
            const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
            // The order matters: the text is stored while the editor still exists, then the editor
            // closes with NoHint so that no neighbouring cell opens, and only then does the focus
            // move on from the grid.
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
            leaveGrid(forward);
            return true;
        }
    }
    return QTableView::eventFilter(watched, event);
}

int GridView::fixedColumns() const
{
    const auto *grid = qobject_cast<const GridModel *>(model());
    return grid ? grid->fixedCols() : 0;
}

namespace {

QRect checkBoxRect(const QStyleOptionViewItem &option)
{
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    QStyleOptionButton box;
    const QRect indicator = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, widget);
    // Only the drawing uses this rectangle; for clicks the whole cell counts.
    return QStyle::alignedRect(option.direction, Qt::AlignCenter, indicator.size(), option.rect);
}

bool toggle(QAbstractItemModel *model, const QModelIndex &index)
{
    // Anything but Checked, a partial state included, becomes Checked. The result is false when
    // the model refuses the change.
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

} // namespace

void TickBoxDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // Without this the style would draw a second tick box at its usual place beside the centred
    // one. The rest of the cell, such as its selection colour, is still drawn by the style.
    background.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    QStyleOptionButton box;
    box.rect = checkBoxRect(option);
    box.state = QStyle::State_Enabled;
    box.state |= index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, widget);
}

bool TickBoxDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    if (!(index.flags() & Qt::ItemIsUserCheckable) || !(index.flags() & Qt::ItemIsEnabled))
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A release outside the cell, after dragging away from it, toggles nothing.
        if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint()))
            return false;
        return toggle(model, index);
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // Swallowed so a double click toggles twice instead of starting an editor.
        return static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
    case QEvent::KeyPress: {
        // Other keys return false and so stay with the view, which moves between cells with them.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select)
            return false;
        return toggle(model, index);
    }
    default:
        return false;
    }
}

} // namespace tally
