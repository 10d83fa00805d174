#pragma once

#include "invoice/snapshot_builder.h"

#include <QString>

namespace tally {

class InvoiceForm;
class PrinterService;
class Prompts;
struct PrinterFont;

// The commands that turn the invoice on screen into pages or files: Print, Preview, Export PDF
// and the archive's CSV. Each first takes a print snapshot, which may ask to recalculate.
class InvoiceOutput
{
public:
    // invoiceEdited and font are the window's, read and cleared as each command runs; hooks
    // reach the window's Calculate, its error list and the kept logo.
    InvoiceOutput(InvoiceForm &form, Prompts &prompts, PrinterService &printer, bool &invoiceEdited,
                  const PrinterFont &font, SnapshotHooks hooks);

    void print();
    // width × height: the preview window's size.
    void preview(int width, int height);
    void exportPdf();
    void exportArchiveCsv(const QString &archiveFile);
    // Selects the printer kept from the last run when it is still installed; one that is
    // installed but refuses is reported, and the current printer stays.
    void selectKeptPrinter(const QString &printerName);

private:
    bool buildSnapshot(TInvoiceDate &snapshot);

    InvoiceForm &m_form;
    Prompts &m_prompts;
    PrinterService &m_printer;
    bool &m_invoiceEdited;
    const PrinterFont &m_font;
    SnapshotHooks m_hooks;
    QString m_exportFolder; // where the last PDF went, for this run; empty before the first
};

} // namespace tally
