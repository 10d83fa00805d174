/*
 * Asks where to save an invoice's PDF, renders it on the printer's paper and writes it,
 * remembering the folder for the next export.
 */
#include "app/pdf_export_command.h"

#include "dialogs/prompts.h"
#include "printing/pdf_export.h"
#include "storage/durable_file.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tally {

QString DefaultExportFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Qt may return an empty path or one that does not exist, so both are checked before falling
    // back to the home folder.
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void ExportInvoicePdf(const TInvoiceDate &snapshot, const PrinterService &printer, Prompts &prompts,
                      QString &lastFolder)
{
    const QString folder = lastFolder.isEmpty() ? DefaultExportFolder() : lastFolder;
    const QString name = QStringLiteral("Invoice %1.pdf").arg(snapshot.InvoiceNumber);
    const std::optional<QString> path
        = prompts.saveFile(QStringLiteral("Export PDF"), QDir(folder).filePath(name), QStringLiteral("PDF (*.pdf)"));
    if (!path)
        return;
    WriteFileDurably(*path, RenderInvoicePdf(snapshot, ExportPaper(printer)));
    // Set only after the write, so a cancelled or failed export keeps the earlier folder.
    lastFolder = QFileInfo(*path).absolutePath();
}

} // namespace tally
