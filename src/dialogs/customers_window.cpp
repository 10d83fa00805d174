/*
 * Shows customers in a table under a find box and passes the chosen one to the caller's callbacks.
 * Typing filters the model, the model resets, and the reset handler selects the first row again,
 * so Enter has a target whenever a row is listed. Enter, a double click and the New Invoice button
 * all meet in startInvoice. The event filter on the box and the list lets the keyboard drive both
 * without moving the focus.
 */
#include "dialogs/customers_window.h"

#include "dialogs/customer_list_model.h"
#include "dialogs/list_view.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tally {

CustomersWindow::CustomersWindow(std::vector<CustomerSummary> customers, QWidget *parent)
    : QDialog(parent), m_model(new CustomerListModel(std::move(customers), this))
{
    setWindowTitle(QStringLiteral("Customers"));
    setObjectName(QStringLiteral("CustomersWindow"));
    resize(720, 440);

    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("CustomerFilterEdit"));
    m_filter->setPlaceholderText(QStringLiteral("Type to find a customer"));
    m_filter->setClearButtonEnabled(true);
    auto *filterLabel = new QLabel(QStringLiteral("&Find:"), this);
    filterLabel->setBuddy(m_filter);

    m_list = MakeListView(this, m_model, QStringLiteral("CustomerList"), QStringLiteral("Customers"),
                          QStringLiteral("Enter starts a new invoice for the selected customer."),
                          CustomerListModel::NameCol, CustomerListModel::NameCol);
    m_list->installEventFilter(this);
    m_filter->installEventFilter(this);
    connect(m_list, &QTableView::doubleClicked, this, [this] { startInvoice(); });
    connect(m_filter, &QLineEdit::textChanged, m_model, &CustomerListModel::setFilter);
    // A reset clears the view's selection and current row, so each filter change or sort ends on
    // the first match. With no match nothing is selected and selected() gives null.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        if (m_model->rowCount() > 0)
            m_list->selectRow(0);
    });

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *newInvoice = buttons->addButton(QStringLiteral("&New Invoice"), QDialogButtonBox::AcceptRole);
    newInvoice->setObjectName(QStringLiteral("NewInvoiceBtn"));
    newInvoice->setDefault(true);
    QPushButton *show = buttons->addButton(QStringLiteral("&Show Invoices"), QDialogButtonBox::ActionRole);
    show->setObjectName(QStringLiteral("ShowInvoicesBtn"));
    // Without this a focused Show Invoices button would become the default in place of New
    // Invoice.
    show->setAutoDefault(false);
    QPushButton *close = buttons->addButton(QDialogButtonBox::Close);
    close->setAutoDefault(false);
    connect(newInvoice, &QPushButton::clicked, this, [this] { startInvoice(); });
    connect(show, &QPushButton::clicked, this, [this] {
        if (const CustomerSummary *customer = selected(); customer && showInvoicesOf)
            showInvoicesOf(*customer);
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto *findRow = new QHBoxLayout;
    findRow->addWidget(filterLabel);
    findRow->addWidget(m_filter);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(findRow);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    // The sort made while MakeListView built the table ran before the reset handler was connected,
    // so the first selection is made by hand.
    if (m_model->rowCount() > 0)
        m_list->selectRow(0);
    m_filter->setFocus();
}

// The pointer belongs to the model and holds until its rows are next sorted; use it at once.
const CustomerSummary *CustomersWindow::selected() const
{
    const QModelIndex current = m_list->currentIndex();
    return current.isValid() ? m_model->customerAt(current.row()) : nullptr;
}

void CustomersWindow::startInvoice()
{
    // The tests run left to right: a row is selected, the callback is set, and the callback
    // reports success. When it returns false the window stays open for another choice.
    if (const CustomerSummary *customer = selected(); customer && newInvoiceFor && newInvoiceFor(*customer))
        accept();
}

bool CustomersWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            startInvoice();
            // Consuming the key matters: passed on, Enter could reach the dialog and press the
            // default button, starting a second invoice from one key press.
            return true;
        }
        // The list's keys work from the filter box, as in Open Invoice.
        if (watched == m_filter && (key == Qt::Key_Down || key == Qt::Key_Up)) {
            // The list has this filter too, so the forwarded arrow comes through here again. It is
            // not the box then, and falls through to the list's normal handling.
            QCoreApplication::sendEvent(m_list, event);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tally
