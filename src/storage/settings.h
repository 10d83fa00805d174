#pragma once

#include "invoice/invoice_form.h"

#include <QString>

namespace tally {

// The printer font as the settings keep it. Style bits: bold 1, italic 2, strikeout 4, underline 8.
struct PrinterFont
{
    QString name = QStringLiteral("Sans");
    int size = 12;
    int style = 0;
};

// Writes the window's state into configFolder + "Settings.json"; does nothing when the
// folder does not exist. selectedPrinter is written only when not empty.
void SaveSettings(const QString &configFolder, InvoiceForm &form, const PrinterFont &font,
                  const QString &selectedPrinter);

// Restores the window's state from configFolder + "Settings.json". Returns false, changing
// nothing, when the folder does not exist. printerName receives the stored printer (or empty);
// the caller selects it when it is installed.
bool LoadSettings(const QString &configFolder, InvoiceForm &form, PrinterFont &font, QString &printerName);

} // namespace tally
