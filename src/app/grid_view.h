#pragma once

#include <QStyledItemDelegate>
#include <QTableView>

namespace tally {

// The table view of the invoice grids.
class GridView : public QTableView
{
    Q_OBJECT
public:
    using QTableView::QTableView;

    // Writes the text of an open cell editor into the model, leaving the editor open, so a
    // command started by a shortcut sees what the user typed.
    void commitOpenEditor();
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
