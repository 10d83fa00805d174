/*
 * Keeps the window's state between runs in one JSON file: the invoice number, the fields that
 * InvoiceFields() yields, the printer font and the chosen printer. Saving and loading walk the
 * same field table, so both sides agree on what is stored. Loading splits that walk in two around
 * setting the invoice number, because that step can itself fill the form from the archive. Numbers
 * read back are forced into their ranges before use.
 */
#include "storage/settings.h"

#include "storage/archive.h"
#include "storage/field_store.h"
#include "storage/json_config.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>

namespace tally {

namespace {

constexpr int DefaultFontSize = 12;
// Beyond this a single character would not fit on a page.
constexpr int LargestFontSize = 1000;

// The name is appended as it stands, so configFolder must end with a separator: "/a/b" would give
// "/a/bSettings.json".
QString SettingsFile(const QString &configFolder)
{
    return configFolder + QStringLiteral("Settings.json");
}

} // namespace

QFont PrinterFont::toFont() const
{
    QFont font(name);
    // Qt refuses a point size of 0 or less; the font then keeps its default size.
    if (size > 0)
        font.setPointSize(size);
    font.setBold(style & Bold);
    font.setItalic(style & Italic);
    font.setStrikeOut(style & StrikeOut);
    font.setUnderline(style & Underline);
    return font;
}

void PrinterFont::setFont(const QFont &font)
{
    name = font.family();
    // A font sized in pixels reports -1 points; the former size stays then.
    if (font.pointSize() > 0)
        size = font.pointSize();
    // Built anew, so a style the font lacks is dropped: bold with underline gives 1 + 8 = 9.
    style = (font.bold() ? Bold : 0) | (font.italic() ? Italic : 0) | (font.strikeOut() ? StrikeOut : 0)
        | (font.underline() ? Underline : 0);
}

void SaveSettings(const QString &configFolder, InvoiceForm &form, const PrinterFont &font,
                  const QString &selectedPrinter)
{
    if (!QFileInfo(configFolder).isDir())
        return;
    TJSONConfig store;
    store.setFilename(SettingsFile(configFolder));
    store.setFormatted(true);

    store.WriteInteger(member::InvoiceNumber, form.invoiceNumber());
    for (const InvoiceField &f : InvoiceFields())
        WriteField(store, QString(), f, form);
    store.WriteText(member::FontName, font.name);
    store.WriteInteger(member::FontSize, font.size);
    store.WriteInteger(member::FontStyle, font.style);
    // An earlier printer stays on file while none is selected.
    if (!selectedPrinter.isEmpty())
        store.WriteText(member::PrinterName, selectedPrinter);
    store.Flush();
}

bool LoadSettings(const QString &configFolder, InvoiceForm &form, PrinterFont &font, QString &printerName)
{
    if (!QFileInfo(configFolder).isDir())
        return false;
    TJSONConfig store;
    store.setFilename(SettingsFile(configFolder));
    store.setFormatted(true);

    for (const InvoiceField &f : InvoiceFields()) {
        // First pass: fields that must be in place before the number changes.
        if (f.restoredBeforeNumber)
            ReadField(store, QString(), f, form, FieldPlace::Settings);
    }
    // The window loads the invoice archived under a different number right here; the fields
    // read below then replace part of what that load showed.
    form.setInvoiceNumber(std::clamp(store.ReadInteger(member::InvoiceNumber, LowestInvoiceNumber), LowestInvoiceNumber,
                                     HighestInvoiceNumber));
    for (const InvoiceField &f : InvoiceFields()) {
        if (!f.restoredBeforeNumber)
            ReadField(store, QString(), f, form, FieldPlace::Settings);
    }

    font.name = store.ReadText(member::FontName, QStringLiteral("Sans"));
    const int size = store.ReadInteger(member::FontSize, DefaultFontSize);
    // A stored 0 or -3 becomes 12, and 5000 becomes 1000.
    font.size = size > 0 ? std::min(size, LargestFontSize) : DefaultFontSize;
    const int style = store.ReadInteger(member::FontStyle, 0);
    // Unknown bits are dropped: 19 (16 + 2 + 1) gives 3. A negative number means plain, since -1
    // masked would turn on the four styles.
    font.style = style > 0 ? style & PrinterFont::AllStyleBits : 0;
    printerName = store.ReadText(member::PrinterName, QString());
    return true;
}

void CheckSettingsFile(const QString &configFolder)
{
    TJSONConfig store;
    store.setFilename(SettingsFile(configFolder)); // reads the file, throwing when it is damaged
}

bool RestoreLastState(const QString &configFolder, InvoiceForm &form, PrinterFont &font, QString &printerName)
{
    // These two steps come before the load and happen even when it returns false for a missing
    // folder.
    ClearTaxChecks(form.taxGrid());
    form.itemsGrid().setGridRowCount(ItemGridRows);
    return LoadSettings(configFolder, form, font, printerName);
}

} // namespace tally
