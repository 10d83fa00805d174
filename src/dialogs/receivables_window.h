#pragma once

#include "books/receivables.h"

#include <QDialog>
#include <functional>
#include <optional>

class QChartView;
class QDateEdit;
class QLabel;
class QTableView;
class QTableWidget;

namespace tally {

class ReceivablesModel;

// Receivables: the open invoices on an as-of date, their totals per aging bucket overall and
// per customer, and a bar chart of the buckets. Enter or a double click opens the selected
// invoice; what that means, and where the figures come from, is the caller's.
class ReceivablesWindow : public QDialog
{
    Q_OBJECT
public:
    explicit ReceivablesWindow(const QDate &asOf, QWidget *parent = nullptr);
    ~ReceivablesWindow() override;

    // The receivables on a day; nothing when they could not be read (the caller said why), which
    // leaves the window as it was.
    std::function<std::optional<Receivables>(const QDate &asOf)> ageOn;
    // Opens the invoice; true closes the window.
    std::function<bool(int number)> openInvoice;
    // Export CSV... and Export PDF...; each asks for its file.
    std::function<void(const Receivables &shown)> exportCsv;
    std::function<void(const Receivables &shown)> exportPdf;

    // Ages the receivables on the as-of date shown and fills the window; false when they could
    // not be read.
    bool refresh();
    void setAsOf(const QDate &asOf);
    const Receivables &shown() const { return m_shown; }
    ReceivablesModel &model() { return *m_model; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showTotals();
    void showChart();
    void openSelected();

    Receivables m_shown;
    QDateEdit *m_asOf;
    ReceivablesModel *m_model;
    QTableView *m_list;
    QTableWidget *m_totals;
    QTableWidget *m_undated;
    QLabel *m_undatedHint;
    QChartView *m_chart;
};

} // namespace tally
