/*
 * Builds the table view shared by several list windows, with the selection, keyboard and sorting
 * set alike. The parent owns the view; the model is attached but not taken over.
 */
#include "dialogs/list_view.h"

#include <QHeaderView>
#include <QTableView>

namespace tally {

QTableView *MakeListView(QWidget *parent, QAbstractItemModel *model, const QString &name, const QString &accessibleName,
                         const QString &accessibleDescription, int stretchColumn, int sortColumn)
{
    auto *list = new QTableView(parent);
    list->setObjectName(name);
    list->setAccessibleName(accessibleName);
    list->setAccessibleDescription(accessibleDescription);
    // The model goes in before the header calls below, because the stretch setting needs its
    // columns to exist.
    list->setModel(model);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the list for the next control instead of walking its cells.
    list->setTabKeyNavigation(false);
    list->setWordWrap(false);
    list->verticalHeader()->hide();
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list->horizontalHeader()->setSectionResizeMode(stretchColumn, QHeaderView::Stretch);
    // Set before sorting is enabled, because enabling it sorts the model at once by the column the
    // indicator names.
    list->horizontalHeader()->setSortIndicator(sortColumn, Qt::AscendingOrder);
    list->setSortingEnabled(true);
    return list;
}

} // namespace tally
