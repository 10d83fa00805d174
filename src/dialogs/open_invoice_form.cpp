/*
 * Lists archived invoices under a find box and a status filter, and opens or deletes the selected
 * one through the caller's callbacks. Both filters act on the model; its reset then leads back to
 * selectRow, which also keeps the Open and Delete buttons in step with whether a row exists.
 * Actions identify an invoice by its number, not its row, since rows shift as the list is sorted
 * and filtered. A callback that returns false leaves the list as it was.
 */
#include "dialogs/open_invoice_form.h"

#include "dialogs/archive_list_model.h"
#include "dialogs/list_view.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tally {

OpenInvoiceForm::OpenInvoiceForm(std::vector<ArchiveEntry> entries, QWidget *parent)
    : QDialog(parent), m_model(new ArchiveListModel(std::move(entries), this))
{
    setWindowTitle(QStringLiteral("Open Invoice"));
    setObjectName(QStringLiteral("OpenInvoiceForm"));
    resize(860, 440);

    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("FilterEdit"));
    m_filter->setPlaceholderText(QStringLiteral("Type to find an invoice by number, date, customer or total"));
    m_filter->setClearButtonEnabled(true);
    auto *filterLabel = new QLabel(QStringLiteral("&Find:"), this);
    filterLabel->setBuddy(m_filter);

    m_list
        = MakeListView(this, m_model, QStringLiteral("InvoiceList"), QStringLiteral("Saved invoices"),
                       QStringLiteral("Enter or a double click opens the selected invoice; the Delete key deletes it."),
                       ArchiveListModel::CustomerCol, ArchiveListModel::NumberCol);
    m_list->setColumnWidth(ArchiveListModel::NumberCol, 80);
    m_list->setColumnWidth(ArchiveListModel::DateCol, 150);
    m_list->setColumnWidth(ArchiveListModel::TotalCol, 110);
    m_list->installEventFilter(this);
    m_filter->installEventFilter(this);

    auto *buttons = new QDialogButtonBox(this);
    m_openButton = buttons->addButton(QStringLiteral("&Open"), QDialogButtonBox::AcceptRole);
    m_openButton->setObjectName(QStringLiteral("OpenBtn"));
    m_openButton->setDefault(true);
    m_deleteButton = buttons->addButton(QStringLiteral("&Delete"), QDialogButtonBox::ActionRole);
    m_deleteButton->setObjectName(QStringLiteral("DeleteBtn"));
    m_deleteButton->setAutoDefault(false);
    QPushButton *closeButton = buttons->addButton(QDialogButtonBox::Close);
    closeButton->setObjectName(QStringLiteral("CloseBtn"));
    closeButton->setAutoDefault(false);

    m_status = new QComboBox(this);
    m_status->setObjectName(QStringLiteral("StatusFilterBox"));
    m_status->setAccessibleName(QStringLiteral("Status filter"));
    m_status->view()->setAccessibleName(QStringLiteral("Statuses"));
    // The order must match ArchiveListModel::StatusFilter, since the index is cast straight to it
    // below: "Overdue" at index 2 becomes OverdueStatus. A new status has to go into both at the
    // same place.
    m_status->addItems({QStringLiteral("All"), QStringLiteral("Unpaid"), QStringLiteral("Overdue"),
                        QStringLiteral("Paid"), QStringLiteral("Void")});
    auto *statusLabel = new QLabel(QStringLiteral("&Status:"), this);
    statusLabel->setBuddy(m_status);
    // Connected after the items are added, because adding the first one changes the index. Index 0
    // is AllStatuses, the model's starting value, so nothing needs to be sent.
    connect(m_status, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_model->setStatusFilter(static_cast<ArchiveListModel::StatusFilter>(index)); });

    auto *findRow = new QHBoxLayout;
    findRow->addWidget(filterLabel);
    findRow->addWidget(m_filter);
    findRow->addWidget(statusLabel);
    findRow->addWidget(m_status);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(findRow);
    layout->addWidget(m_list);
    layout->addWidget(buttons);

    // Filtering resets the model, and a reset selects the first row, unless what was typed is
    // the number of a listed invoice: that one goes first, ahead of rows that merely hold its
    // digits, so that Enter or Delete reaches the invoice the user named.
    connect(m_filter, &QLineEdit::textChanged, m_model, &ArchiveListModel::setFilter);
    // The handler uses the buttons through selectRow, so it is connected after they exist.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        bool isNumber = false;
        const int typed = m_filter->text().trimmed().toInt(&isNumber);
        // Text that is no number, or a number not among the visible rows, gives -1 and falls back
        // to the first row.
        const int row = isNumber ? m_model->rowOf(typed) : -1;
        selectRow(row >= 0 ? row : 0);
    });
    connect(m_list, &QAbstractItemView::doubleClicked, this, [this] { openSelected(); });
    connect(m_openButton, &QPushButton::clicked, this, [this] { openSelected(); });
    connect(m_deleteButton, &QPushButton::clicked, this, [this] { deleteSelected(); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

    // Makes the first selection and sets both buttons; for an empty archive it disables them.
    selectRow(0);
    m_filter->setFocus();
}

OpenInvoiceForm::~OpenInvoiceForm() = default;

void OpenInvoiceForm::setFilterText(const QString &text)
{
    // Going through the box emits textChanged, so the model filters and the selection follows just
    // as when the user types.
    m_filter->setText(text);
}

int OpenInvoiceForm::selectedNumber() const
{
    // Single selection leaves at most one row here. 0 stands for no selection, and both callers
    // stop on it.
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    return rows.isEmpty() ? 0 : m_model->numberAt(rows.first().row());
}

// Selects a row, or the last one if row lies beyond the end, and sets the buttons to match.
void OpenInvoiceForm::selectRow(int row)
{
    // After the last of 5 rows is deleted, row 4 becomes min(4, 3) = 3, the new last row. In an
    // empty list even row 0 becomes -1, which clears the selection and disables the buttons.
    row = std::min(row, m_model->rowCount() - 1);
    if (row < 0) {
        m_list->clearSelection();
    } else {
        m_list->selectRow(row);
        m_list->scrollTo(m_model->index(row, 0));
    }
    m_openButton->setEnabled(row >= 0);
    m_deleteButton->setEnabled(row >= 0);
}

void OpenInvoiceForm::openSelected()
{
    const int number = selectedNumber();
    if (number != 0 && openInvoice && openInvoice(number))
        accept();
}

void OpenInvoiceForm::deleteSelected()
{
    const int number = selectedNumber();
    // The caller deletes first; the row leaves the list after it reports success, so a refused or
    // failed deletion stays visible.
    if (number == 0 || !deleteInvoice || !deleteInvoice(number))
        return;
    // Must be read before the removal, when the number still has a row. Selecting the same
    // position afterwards lands on the invoice that moved up, so Delete can be pressed repeatedly.
    const int row = m_model->rowOf(number);
    m_model->removeNumber(number);
    selectRow(row);
}

bool OpenInvoiceForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Handled for the list alone: in the find box Delete goes on editing the text. With a
        // modifier held the key is passed on.
        if (watched == m_list && key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            deleteSelected();
            return true;
        }
        // The arrows move through the list while the typing stays in the filter box.
        if (watched == m_filter
            && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || key->key() == Qt::Key_PageUp
                || key->key() == Qt::Key_PageDown)) {
            // The list gets its own event built from the same key, modifiers and text. It passes
            // through this filter again as an event of the list, where the arrow and page keys are
            // not caught.
            QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text());
            QCoreApplication::sendEvent(m_list, &copy);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tally
