/*
 * Turns the invoice on screen into printed pages, a preview or a PDF, and writes the archive as
 * CSV. Print, preview and PDF each build a fresh snapshot through buildSnapshot() and stop without
 * output when it returns false; the CSV export works from the archive file instead. The form,
 * prompts, printer, edited flag and font are held by reference, so they must outlive this object.
 */
#include "app/output_commands.h"

#include "app/pdf_export_command.h"
#include "dialogs/prompts.h"
#include "invoice/user_error.h"
#include "printing/page_renderer.h"
#include "printing/print_job.h"
#include "printing/printer_service.h"
#include "storage/archive_csv.h"
#include "storage/settings.h"
#include "storage/store_error.h"

#include <QDir>

namespace tally {

InvoiceOutput::InvoiceOutput(InvoiceForm &form, Prompts &prompts, PrinterService &printer, bool &invoiceEdited,
                             const PrinterFont &font, SnapshotHooks hooks)
    : m_form(form), m_prompts(prompts), m_printer(printer), m_invoiceEdited(invoiceEdited), m_font(font),
      m_hooks(std::move(hooks))
{
}

bool InvoiceOutput::buildSnapshot(TInvoiceDate &snapshot)
{
    // The font is read through its reference at each call, so a changed font applies from the next
    // command on.
    return BuildInvoiceSnapshot(snapshot, m_form, m_invoiceEdited, m_font.name, m_font.size, m_hooks);
}

void InvoiceOutput::print()
{
    TInvoiceDate snapshot;
    if (buildSnapshot(snapshot))
        PrintInvoice(snapshot, m_printer);
}

void InvoiceOutput::preview(int width, int height)
{
    TInvoiceDate snapshot;
    if (!buildSnapshot(snapshot))
        return;
    m_prompts.showPreview(width, height, LayOutInvoicePages(snapshot, GeometryOf(m_printer)));
}

void InvoiceOutput::exportPdf()
{
    TInvoiceDate snapshot;
    // m_exportFolder goes in by reference: ExportInvoicePdf updates it after a successful write,
    // and the next export starts there.
    if (buildSnapshot(snapshot))
        ExportInvoicePdf(snapshot, m_printer, m_prompts, m_exportFolder);
}

void InvoiceOutput::exportArchiveCsv(const QString &archiveFile)
{
    const std::optional<QString> path = m_prompts.saveFile(
        QStringLiteral("Export Archive as CSV"), QDir(DefaultExportFolder()).filePath(QStringLiteral("Invoices.csv")),
        QStringLiteral("CSV files (*.csv)"));
    // A cancelled dialog gives no path, and nothing is written.
    if (path)
        OnFile(archiveFile, [&] { ExportArchiveCsv(archiveFile, *path); });
}

void InvoiceOutput::selectKeptPrinter(const QString &printerName)
{
    // An empty name or a printer that is gone is skipped without a message.
    if (printerName.isEmpty() || !m_printer.installedPrinters().contains(printerName))
        return;
    try {
        m_printer.selectPrinter(printerName);
    } catch (const UserError &error) {
        m_prompts.showMessage(
            QStringLiteral("The printer \"%1\" cannot be selected: %2").arg(printerName, error.message()));
    }
}

} // namespace tally
