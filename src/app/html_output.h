#pragma once

#include <QByteArray>
#include <QString>

namespace tally {

class PrinterService;

// A report's HTML as an A4 PDF document with this title, made in memory so that a failed export
// never leaves half a file.
QByteArray HtmlPdf(const QString &title, const QString &html);

// Prints a report's HTML on the printer the print dialog chooses: nothing when the dialog is
// cancelled. The pages reach the printer in bands, as an invoice's do.
void PrintHtml(PrinterService &printer, const QString &html);

} // namespace tally
