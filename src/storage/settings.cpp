#include "storage/settings.h"

#include "storage/archive.h"
#include "storage/json_config.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>

namespace tally {

namespace {

const QString DefaultCompanyInfo = QStringLiteral("Company Name\r\nPhone:\r\nFax:\r\nEmail:\r\nWebsite:\r\nAddress:");
const QString DefaultCustomerInfo = QStringLiteral("Customer Name\r\nPhone:\r\nFax:\r\nEmail:\r\nAddress:");
const QString DefaultShippingInfo = QStringLiteral("Shipping Info.");
const QString DefaultFinalText = QStringLiteral("Please make checks payable to Company Name.");

const QStringList ItemPaths {QStringLiteral("items/item_column"), QStringLiteral("items/quantity_column"),
                             QStringLiteral("items/amount_column"), QStringLiteral("items/total_column")};
const QStringList ItemDefaults {QStringLiteral("Items"), QStringLiteral("Qty"), QStringLiteral("Amount"),
                                QStringLiteral("Total")};
const QStringList TaxPaths {QStringLiteral("taxes/name"), QStringLiteral("taxes/percent"),
                            QStringLiteral("taxes/check")};
const QStringList TaxDefaults {QStringLiteral("Tax"), QStringLiteral("%"), QString()};

constexpr int TaxRows = 21;
constexpr int LowestInvoiceNumber = 1;
constexpr int HighestInvoiceNumber = 100000;
constexpr int DefaultFontSize = 12;
// Beyond this a single character would not fit on a page.
constexpr int LargestFontSize = 1000;
constexpr int FontStyleBits = 1 | 2 | 4 | 8;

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
        store.ReadTextList(paths.at(col), texts, defaults.at(col));
        grid.setColumn(col, texts);
    }
}

} // namespace

void SaveSettings(const QString &configFolder, InvoiceForm &form, const PrinterFont &font,
                  const QString &selectedPrinter)
{
    if (!QFileInfo(configFolder).isDir())
        return;
    TJSONConfig store;
    store.setFilename(SettingsFile(configFolder));
    store.setFormatted(true);

    store.WriteInteger(QStringLiteral("invoice_number"), form.invoiceNumber());
    store.WriteText(QStringLiteral("date"), form.dateText());
    store.WriteText(QStringLiteral("company_info"), form.companyInfo());
    store.WriteText(QStringLiteral("customer_info"), form.customerInfo());
    store.WriteText(QStringLiteral("shipping_info"), form.shippingInfo());
    WriteColumns(store, form.itemsGrid(), ItemPaths, MaxItems + 1);
    WriteColumns(store, form.taxGrid(), TaxPaths, TaxRows);
    store.WriteBoolean(QStringLiteral("show_tax_summary"), form.showTaxSummary());
    store.WriteText(QStringLiteral("shipping"), form.shippingText());
    store.WriteTextList(QStringLiteral("totals"), form.totalGrid().column(1));
    store.WriteText(QStringLiteral("final_text"), form.finalText());
    store.WriteText(QStringLiteral("printer/font_name"), font.name);
    store.WriteInteger(QStringLiteral("printer/font_size"), font.size);
    store.WriteInteger(QStringLiteral("printer/font_style"), font.style);
    // An earlier printer stays on file while none is selected.
    if (!selectedPrinter.isEmpty())
        store.WriteText(QStringLiteral("printer/name"), selectedPrinter);
    store.Flush();
}

bool LoadSettings(const QString &configFolder, InvoiceForm &form, PrinterFont &font, QString &printerName)
{
    if (!QFileInfo(configFolder).isDir())
        return false;
    TJSONConfig store;
    store.setFilename(SettingsFile(configFolder));
    store.setFormatted(true);

    form.setDateText(store.ReadText(QStringLiteral("date"), QString()));
    form.setCompanyInfo(store.ReadText(QStringLiteral("company_info"), DefaultCompanyInfo));
    form.setCustomerInfo(store.ReadText(QStringLiteral("customer_info"), DefaultCustomerInfo));
    form.setShippingInfo(store.ReadText(QStringLiteral("shipping_info"), DefaultShippingInfo));
    // The window loads the invoice archived under a different number right here; the values
    // read below then replace part of what that load showed.
    form.setInvoiceNumber(std::clamp(store.ReadInteger(QStringLiteral("invoice_number"), LowestInvoiceNumber),
                                     LowestInvoiceNumber, HighestInvoiceNumber));
    ReadColumns(store, form.itemsGrid(), ItemPaths, ItemDefaults);
    ReadColumns(store, form.taxGrid(), TaxPaths, TaxDefaults);
    NormalizeTaxChecks(form.taxGrid());
    form.setShowTaxSummary(store.ReadBoolean(QStringLiteral("show_tax_summary"), true));
    form.setShippingText(store.ReadText(QStringLiteral("shipping"), QStringLiteral("$0.00")));
    QStringList totals;
    store.ReadTextList(QStringLiteral("totals"), totals, QString());
    form.totalGrid().setColumn(1, totals);
    form.setFinalText(store.ReadText(QStringLiteral("final_text"), DefaultFinalText));

    font.name = store.ReadText(QStringLiteral("printer/font_name"), QStringLiteral("Sans"));
    const int size = store.ReadInteger(QStringLiteral("printer/font_size"), DefaultFontSize);
    font.size = size > 0 ? std::min(size, LargestFontSize) : DefaultFontSize;
    const int style = store.ReadInteger(QStringLiteral("printer/font_style"), 0);
    font.style = style > 0 ? style & FontStyleBits : 0;
    printerName = store.ReadText(QStringLiteral("printer/name"), QString());
    return true;
}

} // namespace tally
