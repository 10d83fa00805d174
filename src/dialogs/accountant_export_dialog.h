#pragma once

#include "books/accountant_export.h"
#include "books/report_period.h"

#include <QDialog>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace tally {

class PeriodPicker;

// Export for Accountant: which program, which period, and how this program's tax names map
// onto the accounting program's tax codes, with the account code its sales go to. The caller
// reads and remembers the mapping and writes the file.
class AccountantExportDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AccountantExportDialog(QWidget *parent = nullptr);

    // The tax names on the invoices of a period.
    std::function<QStringList(const ReportPeriod &period)> taxNames;
    // The mapping remembered for a program, if any.
    std::function<std::optional<ExportMapping>(ExportFormat format)> remembered;
    // Writes the export (asking for the file); true closes the dialog.
    std::function<bool(ExportFormat format, const ReportPeriod &period, const ExportMapping &mapping)> exportTo;

    // Fills the tax codes for the program and period shown.
    void refresh();
    ExportFormat format() const;
    ReportPeriod period() const;
    void setFormat(ExportFormat format);
    void setPeriod(const ReportPeriod &period);
    // The mapping as the table and the account box show it.
    ExportMapping mapping() const;
    QTableWidget &codes() { return *m_codes; }
    QLineEdit &account() { return *m_account; }
    QLineEdit &noTaxCode() { return *m_noTax; }

private:
    void exportNow();

    QComboBox *m_format;
    PeriodPicker *m_period;
    QLineEdit *m_account;
    QLineEdit *m_noTax;
    QTableWidget *m_codes;
    QLabel *m_hint;
    QStringList m_periodNames; // the tax names of m_namesPeriod's invoices
    ReportPeriod m_namesPeriod;
    bool m_namesRead = false;
};

} // namespace tally
