/*
 * Runs two report jobs over the invoice archive and the payments file: an on-screen tax report
 * that can be exported or printed, and a CSV export for an accountant. Each job gives its dialog a
 * set of callbacks that do the loading and writing. Work that can fail goes through m_guard, which
 * returns nothing, so results come back in captured variables that keep their starting value when
 * a command throws. Both jobs share m_exportFolder, so a folder used in one is suggested in the
 * other.
 */
#include "app/report_commands.h"

#include "app/html_output.h"
#include "app/invoice_session.h"
#include "app/pdf_export_command.h"
#include "books/accountant_export.h"
#include "books/export_settings.h"
#include "books/payment_book.h"
#include "books/tax_report.h"
#include "dialogs/accountant_export_dialog.h"
#include "dialogs/prompts.h"
#include "dialogs/tax_report_window.h"
#include "storage/archive_lock.h"
#include "storage/durable_file.h"
#include "storage/store_error.h"

#include <QDir>
#include <QFileInfo>

namespace tally {

namespace {

// January to March 2024 reads "2024-01-01 to 2024-03-31".
QString PeriodName(const ReportPeriod &period)
{
    return QStringLiteral("%1 to %2").arg(period.from.toString(Qt::ISODate), period.to.toString(Qt::ISODate));
}

// The same quarter gives "20240101-20240331", and so a suggested name such as "Tax report
// 20240101-20240331.csv".
QString FileSuffix(const ReportPeriod &period)
{
    return QStringLiteral("%1-%2").arg(period.from.toString(QStringLiteral("yyyyMMdd")),
                                       period.to.toString(QStringLiteral("yyyyMMdd")));
}

} // namespace

ReportCommands::ReportCommands(QWidget &window, InvoiceSession &session, Prompts &prompts, PrinterService &printer,
                               Guard guard, std::function<bool(int number)> openInvoice)
    : m_window(window), m_session(session), m_prompts(prompts), m_printer(printer), m_guard(std::move(guard)),
      m_openInvoice(std::move(openInvoice))
{
}

QString ReportCommands::paymentsFile() const
{
    return PaymentsFile(m_session.configFolder());
}

void ReportCommands::taxReport()
{
    // On the heap, because the window outlives this call; closing it frees it. Its callbacks hold
    // this, so the ReportCommands object must outlive the window.
    auto *window = new TaxReportWindow(&m_window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->build = [this](const ReportPeriod &period, ReportBasis basis) {
        std::optional<TaxReport> report;
        // If the load throws, report stays empty, and that is how the window learns of the
        // failure.
        m_guard([&] { report = LoadTaxReport(m_session.archiveFile(), paymentsFile(), period, basis); });
        return report;
    };
    window->openInvoice = m_openInvoice;
    window->exportCsv = [this](const TaxReport &shown) { m_guard([&] { exportCsv(shown); }); };
    window->exportPdf = [this](const TaxReport &shown) { m_guard([&] { exportPdf(shown); }); };
    window->print = [this](const TaxReport &shown) { m_guard([&] { PrintHtml(m_printer, TaxReportHtml(shown)); }); };
    // Closing, not merely returning, lets WA_DeleteOnClose free a window that was never opened.
    if (!window->refresh()) {
        window->close();
        return;
    }
    window->open();
}

void ReportCommands::exportCsv(const TaxReport &shown)
{
    const QString folder = m_exportFolder.isEmpty() ? DefaultExportFolder() : m_exportFolder;
    const std::optional<QString> path
        = m_prompts.saveFile(QStringLiteral("Export Tax and Sales Report as CSV"),
                             QDir(folder).filePath(QStringLiteral("Tax report %1.csv").arg(FileSuffix(shown.period))),
                             QStringLiteral("CSV files (*.csv)"));
    if (!path)
        return;
    WriteFileDurably(*path, TaxReportCsv(shown).toUtf8());
    // Set only after the write, so an export that throws leaves the remembered folder as it was.
    m_exportFolder = QFileInfo(*path).absolutePath();
}

void ReportCommands::exportPdf(const TaxReport &shown)
{
    const QString folder = m_exportFolder.isEmpty() ? DefaultExportFolder() : m_exportFolder;
    const std::optional<QString> path
        = m_prompts.saveFile(QStringLiteral("Export Tax and Sales Report as PDF"),
                             QDir(folder).filePath(QStringLiteral("Tax report %1.pdf").arg(FileSuffix(shown.period))),
                             QStringLiteral("PDF files (*.pdf)"));
    if (!path)
        return;
    // The pages come from the same HTML that printing uses.
    WriteFileDurably(
        *path, HtmlPdf(QStringLiteral("Tax and Sales Report, %1").arg(PeriodName(shown.period)), TaxReportHtml(shown)));
    m_exportFolder = QFileInfo(*path).absolutePath();
}

void ReportCommands::exportForAccountant()
{
    const QString settingsFile = ExportSettingsFile(m_session.configFolder());
    ExportSettings settings;
    // Stays false when loading throws. The dialog is then not offered, so no mapping is saved over
    // settings that could not be read.
    bool readable = false;
    m_guard([&] {
        settings = OnFile(settingsFile, [&] { return LoadExportSettings(settingsFile); });
        readable = true;
    });
    if (!readable)
        return;

    AccountantExportDialog dialog(&m_window);
    dialog.taxNames = [this](const ReportPeriod &period) {
        QStringList names;
        m_guard([&] { names = ExportTaxNames(m_session.archiveFile(), period); });
        return names;
    };
    // Reads settings by reference, so a mapping saved by exportTo while the dialog is open is
    // found here too.
    dialog.remembered = [&settings](ExportFormat format) -> std::optional<ExportMapping> {
        if (!settings.has(format))
            return std::nullopt;
        return settings.mappings.at(format);
    };
    dialog.exportTo = [&](ExportFormat format, const ReportPeriod &period, const ExportMapping &mapping) {
        // Stays false when the user cancels, the archive is not taken or a step throws.
        bool written = false;
        m_guard([&] {
            const QString folder = m_exportFolder.isEmpty() ? DefaultExportFolder() : m_exportFolder;
            const QString name = QStringLiteral("%1 %2.csv").arg(ExportFormatText(format), FileSuffix(period));
            const std::optional<QString> path
                = m_prompts.saveFile(QStringLiteral("Export for Accountant"), QDir(folder).filePath(name),
                                     QStringLiteral("CSV files (*.csv)"));
            if (!path)
                return;
            // Register rows carry no account or tax codes, so that format has nothing to remember.
            if (format != ExportFormat::Register) {
                const bool changed = !settings.has(format)
                    || settings.mappings.at(format).accountCode != mapping.accountCode
                    || settings.mappings.at(format).taxCodes != mapping.taxCodes;
                if (changed) {
                    // Held only while the settings are saved; it is released before the export
                    // itself is written.
                    ArchiveLock lock(m_session.configFolder());
                    if (!m_session.takeArchive(lock))
                        return;
                    OnFile(settingsFile, [&] { SaveExportMapping(settingsFile, format, mapping); });
                    // Follows the save, so a save that throws leaves the copy in memory unchanged
                    // too.
                    settings.mappings[format] = mapping;
                }
            }
            // Payment standing is worked out as of today, not as of the period's end.
            const ExportSummary summary = WriteAccountantExport(format, m_session.archiveFile(), paymentsFile(), period,
                                                                mapping, *path, QDate::currentDate());
            m_exportFolder = QFileInfo(*path).absolutePath();
            written = true;
            QString message = QStringLiteral("%1 invoice(s) written to \"%2\" in %3 row(s).")
                                  .arg(summary.invoices)
                                  .arg(QDir::toNativeSeparators(*path))
                                  .arg(summary.rows);
            // Counted across the whole archive, since an invoice whose date does not read cannot
            // be placed inside or outside the period.
            if (summary.noReadableDate > 0)
                message += QStringLiteral("\n%1 invoice(s) without a readable date were left out: mend their Date box.")
                               .arg(summary.noReadableDate);
            m_prompts.showMessage(message);
        });
        return written;
    };
    dialog.refresh();
    // Blocks until the dialog closes, which keeps the locals captured by reference alive for the
    // callbacks.
    dialog.exec();
}

} // namespace tally
