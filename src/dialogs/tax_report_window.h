#pragma once

#include "books/tax_report.h"

#include <QDialog>
#include <functional>
#include <optional>

class QChartView;
class QComboBox;
class QLabel;
class QTableView;
class QTableWidget;

namespace tally {

class PeriodPicker;
class ReportedInvoicesModel;

// Tax and Sales Report: the taxable amount and the tax per tax name and rate in a period, the
// totals, a chart of sales per month, the invoices counted and those listed apart. Enter or a
// double click opens the selected invoice; where the figures come from is the caller's.
class TaxReportWindow : public QDialog
{
    Q_OBJECT
public:
    explicit TaxReportWindow(QWidget *parent = nullptr);
    ~TaxReportWindow() override;

    // The report of a period; nothing when it could not be read (the caller said why), which
    // leaves the window as it was.
    std::function<std::optional<TaxReport>(const ReportPeriod &period, ReportBasis basis)> build;
    // Opens the invoice; true closes the window.
    std::function<bool(int number)> openInvoice;
    // Export CSV..., Export PDF... and Print...; each asks for its file or printer.
    std::function<void(const TaxReport &shown)> exportCsv;
    std::function<void(const TaxReport &shown)> exportPdf;
    std::function<void(const TaxReport &shown)> print;

    // Builds the report of the period and basis shown and fills the window; false when it could
    // not be read.
    bool refresh();
    void setPeriod(const ReportPeriod &period);
    void setBasis(ReportBasis basis);
    const TaxReport &shown() const { return m_shown; }
    ReportedInvoicesModel &counted() { return *m_counted; }
    ReportedInvoicesModel &apart() { return *m_apart; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showFigures();
    void showChart();
    void openSelected(QTableView *list);

    TaxReport m_shown;
    PeriodPicker *m_period;
    QComboBox *m_basis;
    QTableWidget *m_taxes;
    QTableWidget *m_totals;
    QChartView *m_chart;
    ReportedInvoicesModel *m_counted;
    ReportedInvoicesModel *m_apart;
    QTableView *m_countedList;
    QTableView *m_apartList;
    QLabel *m_apartHint;
};

} // namespace tally
