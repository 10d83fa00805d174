#pragma once

#include "invoice/answer.h"
#include "invoice/invoice_form.h"
#include "invoice/snapshot.h"

#include <QImage>
#include <QString>
#include <functional>

namespace tally {

// What the snapshot builder needs from the window besides the invoice itself.
struct SnapshotHooks
{
    // The recalculation question (Yes/No/Cancel message box).
    std::function<Answer(const QString &question)> ask;
    // Runs the window's Calculate command.
    std::function<void()> recalculate;
    // Shows an error text in the error list window.
    std::function<void(const QString &errorText)> showErrors;
    // The kept company logo, decoded; a null image when there is none. It may throw when the
    // logo cannot be read, which ends the command.
    std::function<QImage()> keptLogo;
};

// Fills the print snapshot from the form. Returns false when the command must stop: the user
// cancelled the recalculation question, or the tax summary had errors (already shown).
bool BuildInvoiceSnapshot(TInvoiceDate &snapshot, InvoiceForm &form, bool &invoiceEdited, const QString &fontName,
                          int fontSize, const SnapshotHooks &hooks);

// Empties target, then appends every line of the CR LF text that is not empty.
void CopyNonEmptyLines(TArrayOfString &target, const QString &memoText);

} // namespace tally
