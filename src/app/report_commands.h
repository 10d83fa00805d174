#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace tally {

class InvoiceSession;
class PrinterService;
class Prompts;
struct TaxReport;

// The Reports menu's commands: the tax and sales report and the export for an accountant. They
// read the archive and Payments.json as they stand; only the export's tax codes are written,
// to Export.json, under the archive's lock.
class ReportCommands
{
public:
    using Guard = std::function<void(const std::function<void()> &command)>;

    // guard runs a command and shows the error it raises; openInvoice opens an archived invoice
    // through the guard question, true when it was opened.
    ReportCommands(QWidget &window, InvoiceSession &session, Prompts &prompts, PrinterService &printer, Guard guard,
                   std::function<bool(int number)> openInvoice);

    void taxReport();
    void exportForAccountant();

private:
    QString paymentsFile() const;
    void exportCsv(const TaxReport &shown);
    void exportPdf(const TaxReport &shown);

    QWidget &m_window;
    InvoiceSession &m_session;
    Prompts &m_prompts;
    PrinterService &m_printer;
    Guard m_guard;
    std::function<bool(int number)> m_openInvoice;
    QString m_exportFolder; // where the last report or export was written
};

} // namespace tally
