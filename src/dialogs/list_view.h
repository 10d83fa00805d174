#pragma once

#include <QString>

class QAbstractItemModel;
class QTableView;
class QWidget;

namespace tally {

// A read-only table of whole rows, one selected at a time, sortable by its headings, as the
// lists of invoices, receivables and customers show their rows. stretchColumn takes the width
// the window gives; the rows sort by sortColumn, ascending, until a heading is clicked.
QTableView *MakeListView(QWidget *parent, QAbstractItemModel *model, const QString &name, const QString &accessibleName,
                         const QString &accessibleDescription, int stretchColumn, int sortColumn);

} // namespace tally
