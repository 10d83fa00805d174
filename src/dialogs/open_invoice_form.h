#pragma once

#include "storage/archive_list.h"

#include <QDialog>
#include <functional>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace tally {

class ArchiveListModel;

// The list of archived invoices: a filter box over a sortable table. Enter or a double
// click opens the selected invoice, Delete removes it; what that means is the caller's.
class OpenInvoiceForm : public QDialog
{
    Q_OBJECT
public:
    explicit OpenInvoiceForm(std::vector<ArchiveEntry> entries, QWidget *parent = nullptr);
    ~OpenInvoiceForm() override;

    // Opens the invoice; true when it was opened, which closes the list.
    std::function<bool(int number)> openInvoice;
    // Deletes the invoice; true when it was deleted, which takes it off the list.
    std::function<bool(int number)> deleteInvoice;

    ArchiveListModel &model() { return *m_model; }
    // The number of the selected invoice, or 0.
    int selectedNumber() const;
    // Puts text into the find box, as if typed.
    void setFilterText(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openSelected();
    void deleteSelected();
    void selectRow(int row);

    ArchiveListModel *m_model;
    QLineEdit *m_filter;
    QComboBox *m_status;
    QTableView *m_list;
    QPushButton *m_openButton;
    QPushButton *m_deleteButton;
};

} // namespace tally
