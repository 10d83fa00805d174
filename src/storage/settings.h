#pragma once

#include "invoice/invoice_form.h"

#include <QFont>
#include <QString>

namespace tally {

// The printer font as the settings keep it. Style bits: bold 1, italic 2, strikeout 4, underline 8.
struct PrinterFont
{
    enum StyleBit { Bold = 1, Italic = 2, StrikeOut = 4, Underline = 8 };
    static constexpr int AllStyleBits = Bold | Italic | StrikeOut | Underline;

    QString name = QStringLiteral("Sans");
    int size = 12;
    int style = 0;

    QFont toFont() const;
    // Takes family, point size (when the font has one) and style from font.
    void setFont(const QFont &font);
};

// Writes the window's state into configFolder + "Settings.json"; does nothing when the
// folder does not exist. selectedPrinter is written only when not empty.
void SaveSettings(const QString &configFolder, InvoiceForm &form, const PrinterFont &font,
                  const QString &selectedPrinter);

// Restores the window's state from configFolder + "Settings.json". Returns false, changing
// nothing, when the folder does not exist. printerName receives the stored printer (or empty);
// the caller selects it when it is installed.
bool LoadSettings(const QString &configFolder, InvoiceForm &form, PrinterFont &font, QString &printerName);

// Reads configFolder + "Settings.json" and throws the store's error when the file is damaged.
// Changes nothing, not even a damaged file.
void CheckSettingsFile(const QString &configFolder);

// What the window does at start-up, once the terms are accepted: unticks every tax, gives
// the item grid its full size and loads the settings (see LoadSettings).
bool RestoreLastState(const QString &configFolder, InvoiceForm &form, PrinterFont &font, QString &printerName);

} // namespace tally
