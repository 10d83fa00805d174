#include "storage/archive.h"

#include "storage/json_config.h"

namespace tally {

namespace {

const QString DefaultCustomerInfo = QStringLiteral("Customer Name\r\nPhone:\r\nFax:\r\nEmail:\r\nAddress:");
const QString DefaultShippingInfo = QStringLiteral("Shipping Info.");
const QString DefaultFinalText = QStringLiteral("Please make checks payable to Company Name.");
const QStringList ItemLists {"/items/item_column", "/items/quantity_column", "/items/amount_column",
                             "/items/total_column"};
const QStringList ItemHeadings {"Items", "Qty", "Amount", "Total"};
const QStringList TaxLists {"/taxes/name", "/taxes/percent", "/taxes/check"};
const QStringList TaxHeadings {"Tax", "%", ""};
constexpr int TickColumn = 2;
constexpr int TaxRows = 21;

void readColumn(const TJSONConfig &store, const QString &path, GridModel &grid, int col, const QString &defaultValue)
{
    QStringList texts;
    store.ReadTextList(path, texts, defaultValue);
    grid.setColumn(col, texts);
}

} // namespace

int FilledRowCount(const GridModel &grid)
{
    for (int row = grid.gridRowCount() - 1; row >= grid.fixedRows(); --row) {
        for (int col = grid.fixedCols(); col < grid.colCount(); ++col) {
            const QString text = grid.cell(col, row);
            if (!text.isEmpty() && text != QLatin1String("0"))
                return row + 1;
        }
    }
    return 1;
}

void ClearTaxChecks(GridModel &taxes)
{
    for (int row = taxes.fixedRows(); row < taxes.gridRowCount(); ++row)
        taxes.setCell(TickColumn, row, GridModel::ValueUnchecked);
}

void NormalizeTaxChecks(GridModel &taxes)
{
    for (int row = taxes.fixedRows(); row < taxes.gridRowCount(); ++row) {
        if (taxes.cell(TickColumn, row) != GridModel::ValueChecked)
            taxes.setCell(TickColumn, row, GridModel::ValueUnchecked);
    }
}

void SaveInvoice(const QString &archiveFile, InvoiceForm &form)
{
    TJSONConfig store;
    store.setFilename(archiveFile);
    store.setFormatted(true);
    const QString n = QString::number(form.invoiceNumber());
    store.WriteText(n + "/date", form.dateText());
    store.WriteText(n + "/customer_info", form.customerInfo());
    store.WriteText(n + "/shipping_info", form.shippingInfo());

    GridModel &items = form.itemsGrid();
    items.setGridRowCount(FilledRowCount(items));
    for (int col = 0; col < ItemLists.size(); ++col)
        store.WriteTextList(n + ItemLists.at(col), items.column(col));
    items.setGridRowCount(MaxItems + 1);

    GridModel &taxes = form.taxGrid();
    taxes.setGridRowCount(FilledRowCount(taxes));
    for (int col = 0; col < TaxLists.size(); ++col)
        store.WriteTextList(n + TaxLists.at(col), taxes.column(col));
    taxes.setGridRowCount(TaxRows);

    store.WriteBoolean(n + "/show_tax_summary", form.showTaxSummary());
    store.WriteText(n + "/shipping", form.shippingText());
    store.WriteTextList(n + "/totals", form.totalGrid().column(1));
    store.WriteText(n + "/final_text", form.finalText());
    store.Flush();
    NormalizeTaxChecks(taxes);
}

void LoadInvoice(const QString &archiveFile, InvoiceForm &form)
{
    GridModel &taxes = form.taxGrid();
    ClearTaxChecks(taxes);
    TJSONConfig store;
    store.setFilename(archiveFile);
    store.setFormatted(true);
    const QString n = QString::number(form.invoiceNumber());
    QStringList archived;
    store.ObjectMemberNames("/", archived);
    if (archived.contains(n)) {
        for (int col = 0; col < TaxLists.size(); ++col)
            readColumn(store, n + TaxLists.at(col), taxes, col, TaxHeadings.at(col));
        NormalizeTaxChecks(taxes);
        form.setCustomerInfo(store.ReadText(n + "/customer_info", DefaultCustomerInfo));
        form.setShippingInfo(store.ReadText(n + "/shipping_info", DefaultShippingInfo));
        form.setFinalText(store.ReadText(n + "/final_text", DefaultFinalText));
    }
    form.setDateText(store.ReadText(n + "/date", QString()));
    form.setShowTaxSummary(store.ReadBoolean(n + "/show_tax_summary", false));
    GridModel &items = form.itemsGrid();
    for (int col = 0; col < ItemLists.size(); ++col)
        readColumn(store, n + ItemLists.at(col), items, col, ItemHeadings.at(col));
    form.setShippingText(store.ReadText(n + "/shipping", QString()));
    readColumn(store, n + "/totals", form.totalGrid(), 1, QString());
}

} // namespace tally
