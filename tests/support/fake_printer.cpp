/*
 * Stands in for a real printer: its public fields decide what it reports and when it fails, and
 * calls leave their trace in log and sheets. A document runs from beginDocument through drawImage
 * and newPage to endDocument or abortDocument.
 */
#include "support/fake_printer.h"

#include "invoice/user_error.h"

namespace tally {

void FakePrinter::selectPrinter(const QString &printer)
{
    // Both refusals come before the assignment, so a failed selection keeps the previous name.
    if (!installed.contains(printer))
        throw UserError(QStringLiteral("no such printer"));
    if (!selectRefusal.isEmpty())
        throw UserError(selectRefusal);
    name = printer;
}

bool FakePrinter::runPrintDialog(int copiesPreset)
{
    dialogCopiesSeen = copiesPreset;
    log << QStringLiteral("dialog");
    if (dialogAnswer) {
        if (dialogResolution > 0)
            dpi = dialogResolution;
        if (dialogWidth > 0)
            width = dialogWidth;
        if (dialogHeight > 0)
            height = dialogHeight;
    }
    return dialogAnswer;
}

void FakePrinter::beginDocument()
{
    if (documentOpen)
        throw UserError(QStringLiteral("a document is already open"));
    // Sheets and the aborted state start afresh with each document, but log keeps growing across
    // documents.
    documentOpen = true;
    isAborted = false;
    sheets.clear();
    log << QStringLiteral("begin");
}

void FakePrinter::newPage()
{
    log << QStringLiteral("newpage");
}

void FakePrinter::drawImage(const QRect &target, const QImage &page)
{
    // Thrown before logging, so a failed page appears neither in log nor in sheets.
    if (failOnDraw)
        throw UserError(QStringLiteral("printer failure"));
    log << QStringLiteral("draw %1x%2@%3,%4,%5,%6")
               .arg(page.width())
               .arg(page.height())
               .arg(target.x())
               .arg(target.y())
               .arg(target.width())
               .arg(target.height());
    sheets.push_back(page);
    if (abortOnDraw)
        isAborted = true;
}

void FakePrinter::endDocument()
{
    documentOpen = false;
    log << QStringLiteral("end");
}

void FakePrinter::abortDocument()
{
    documentOpen = false;
    isAborted = true;
    log << QStringLiteral("abort");
}

} // namespace tally
