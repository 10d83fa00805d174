#pragma once

#include "books/customers.h"

#include <QDialog>
#include <functional>

class QLineEdit;
class QTableView;

namespace tally {

class CustomerListModel;

// Customers: one row per customer of the archive with their figures. Enter starts a new
// invoice for the selected customer; Show Invoices lists their invoices. What those mean is
// the caller's.
class CustomersWindow : public QDialog
{
    Q_OBJECT
public:
    explicit CustomersWindow(std::vector<CustomerSummary> customers, QWidget *parent = nullptr);

    // Starts a new invoice for the customer of that invoice; true closes the window.
    std::function<bool(const CustomerSummary &customer)> newInvoiceFor;
    std::function<void(const CustomerSummary &customer)> showInvoicesOf;

    CustomerListModel &model() { return *m_model; }
    const CustomerSummary *selected() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startInvoice();

    CustomerListModel *m_model;
    QLineEdit *m_filter;
    QTableView *m_list;
};

} // namespace tally
