#include "storage/settings.h"

#include "storage/archive.h"
#include "storage/json_config.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>

namespace tally {

namespace {

constexpr int DefaultFontSize = 12;
// Beyond this a single character would not fit on a page.
constexpr int LargestFontSize = 1000;

QString SettingsFile(const QString &configFolder)
{
    return configFolder + QStringLiteral("Settings.json");
}

void WriteColumns(TJSONConfig &store, GridModel &grid, const QStringList &paths, int restoredRows)
{
    grid.setGridRowCount(FilledRowCount(grid));
    for (int col = 0; col < paths.size(); ++col)
        store.WriteTextList(paths.at(col), grid.column(col));
    grid.setGridRowCount(restoredRows);
}

void ReadColumns(const TJSONConfig &store, GridModel &grid, const QStringList &paths, const QStringList &defaults)
{
    for (int col = 0; col < paths.size(); ++col) {
        QStringList texts;
        store.ReadTextList(paths.at(col), texts, defaults.at(col), grid.gridRowCount());
        grid.setColumn(col, texts);
    }
}

} // namespace

QFont PrinterFont::toFont() const
{
    QFont font(name);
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
    if (font.pointSize() > 0)
        size = font.pointSize();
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
    store.WriteText(member::Date, form.dateText());
    store.WriteText(member::CompanyInfo, form.companyInfo());
    store.WriteText(member::CustomerInfo, form.customerInfo());
    store.WriteText(member::ShippingInfo, form.shippingInfo());
    WriteColumns(store, form.itemsGrid(), member::ItemColumns, ItemGridRows);
    WriteColumns(store, form.taxGrid(), member::TaxColumns, TaxGridRows);
    store.WriteBoolean(member::ShowTaxSummary, form.showTaxSummary());
    store.WriteText(member::Shipping, form.shippingText());
    store.WriteTextList(member::Totals, form.totalGrid().column(TotalValueCol));
    store.WriteText(member::FinalText, form.finalText());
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

    form.setDateText(store.ReadText(member::Date, QString()));
    form.setCompanyInfo(store.ReadText(member::CompanyInfo, DefaultCompanyInfo));
    form.setCustomerInfo(store.ReadText(member::CustomerInfo, DefaultCustomerInfo));
    form.setShippingInfo(store.ReadText(member::ShippingInfo, DefaultShippingInfo));
    // The window loads the invoice archived under a different number right here; the values
    // read below then replace part of what that load showed.
    form.setInvoiceNumber(std::clamp(store.ReadInteger(member::InvoiceNumber, LowestInvoiceNumber), LowestInvoiceNumber,
                                     HighestInvoiceNumber));
    ReadColumns(store, form.itemsGrid(), member::ItemColumns, ItemHeadings);
    ReadColumns(store, form.taxGrid(), member::TaxColumns, TaxHeadings);
    NormalizeTaxChecks(form.taxGrid());
    form.setShowTaxSummary(store.ReadBoolean(member::ShowTaxSummary, true));
    form.setShippingText(store.ReadText(member::Shipping, QStringLiteral("$0.00")));
    QStringList totals;
    store.ReadTextList(member::Totals, totals, QString(), form.totalGrid().gridRowCount());
    form.totalGrid().setColumn(TotalValueCol, totals);
    form.setFinalText(store.ReadText(member::FinalText, DefaultFinalText));

    font.name = store.ReadText(member::FontName, QStringLiteral("Sans"));
    const int size = store.ReadInteger(member::FontSize, DefaultFontSize);
    font.size = size > 0 ? std::min(size, LargestFontSize) : DefaultFontSize;
    const int style = store.ReadInteger(member::FontStyle, 0);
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
    ClearTaxChecks(form.taxGrid());
    form.itemsGrid().setGridRowCount(ItemGridRows);
    return LoadSettings(configFolder, form, font, printerName);
}

} // namespace tally
