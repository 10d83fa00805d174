#include "storage/archive.h"

#include "storage/json_config.h"

namespace tally {

namespace {

// Archive members are kept under the invoice's number: "<n>/date", "<n>/items/item_column", ...
QString InvoiceMember(int number, const QString &member)
{
    return QString::number(number) + QLatin1Char('/') + member;
}

void readColumn(const TJSONConfig &store, const QString &path, GridModel &grid, int col, const QString &defaultValue)
{
    // Entries past the grid's last row are never shown: they are not even read.
    QStringList texts;
    store.ReadTextList(path, texts, defaultValue, grid.gridRowCount());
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
        taxes.setCell(TaxCheckCol, row, GridModel::ValueUnchecked);
}

void NormalizeTaxChecks(GridModel &taxes)
{
    for (int row = taxes.fixedRows(); row < taxes.gridRowCount(); ++row) {
        if (taxes.cell(TaxCheckCol, row) != GridModel::ValueChecked)
            taxes.setCell(TaxCheckCol, row, GridModel::ValueUnchecked);
    }
}

void SaveInvoice(const QString &archiveFile, InvoiceForm &form)
{
    TJSONConfig store;
    store.setFilename(archiveFile);
    SaveInvoice(store, form);
}

void SaveInvoice(TJSONConfig &store, InvoiceForm &form)
{
    store.setFormatted(true);
    const int n = form.invoiceNumber();
    store.WriteText(InvoiceMember(n, member::Date), form.dateText());
    store.WriteText(InvoiceMember(n, member::CustomerInfo), form.customerInfo());
    store.WriteText(InvoiceMember(n, member::ShippingInfo), form.shippingInfo());

    GridModel &items = form.itemsGrid();
    items.setGridRowCount(FilledRowCount(items));
    for (int col = 0; col < ItemColumnCount; ++col)
        store.WriteTextList(InvoiceMember(n, member::ItemColumns.at(col)), items.column(col));
    items.setGridRowCount(ItemGridRows);

    GridModel &taxes = form.taxGrid();
    taxes.setGridRowCount(FilledRowCount(taxes));
    for (int col = 0; col < TaxColumnCount; ++col)
        store.WriteTextList(InvoiceMember(n, member::TaxColumns.at(col)), taxes.column(col));
    taxes.setGridRowCount(TaxGridRows);

    store.WriteBoolean(InvoiceMember(n, member::ShowTaxSummary), form.showTaxSummary());
    store.WriteText(InvoiceMember(n, member::Shipping), form.shippingText());
    store.WriteTextList(InvoiceMember(n, member::Totals), form.totalGrid().column(TotalValueCol));
    store.WriteText(InvoiceMember(n, member::FinalText), form.finalText());
    store.Flush();
    NormalizeTaxChecks(taxes);
}

bool LoadInvoice(const QString &archiveFile, InvoiceForm &form)
{
    GridModel &taxes = form.taxGrid();
    ClearTaxChecks(taxes);
    TJSONConfig store;
    store.setFilename(archiveFile);
    store.setFormatted(true);
    const int n = form.invoiceNumber();
    const bool found = store.HasObject(QString::number(n));
    if (found) {
        for (int col = 0; col < TaxColumnCount; ++col)
            readColumn(store, InvoiceMember(n, member::TaxColumns.at(col)), taxes, col, TaxHeadings.at(col));
        NormalizeTaxChecks(taxes);
        form.setCustomerInfo(store.ReadText(InvoiceMember(n, member::CustomerInfo), DefaultCustomerInfo));
        form.setShippingInfo(store.ReadText(InvoiceMember(n, member::ShippingInfo), DefaultShippingInfo));
        form.setFinalText(store.ReadText(InvoiceMember(n, member::FinalText), DefaultFinalText));
    }
    form.setDateText(store.ReadText(InvoiceMember(n, member::Date), QString()));
    form.setShowTaxSummary(store.ReadBoolean(InvoiceMember(n, member::ShowTaxSummary), false));
    GridModel &items = form.itemsGrid();
    for (int col = 0; col < ItemColumnCount; ++col)
        readColumn(store, InvoiceMember(n, member::ItemColumns.at(col)), items, col, ItemHeadings.at(col));
    form.setShippingText(store.ReadText(InvoiceMember(n, member::Shipping), QString()));
    readColumn(store, InvoiceMember(n, member::Totals), form.totalGrid(), TotalValueCol, QString());
    return found;
}

namespace {

QStringList StoredColumn(const GridModel &grid, int col, int rows)
{
    QStringList texts = grid.column(col).mid(0, rows);
    if (col == grid.checkColumn()) {
        for (qsizetype row = grid.fixedRows(); row < texts.size(); ++row) {
            if (texts.at(row) != GridModel::ValueChecked)
                texts[row] = GridModel::ValueUnchecked;
        }
    }
    return texts;
}

bool SameStoredGrid(const GridModel &a, const GridModel &b)
{
    const int rows = FilledRowCount(a);
    if (rows != FilledRowCount(b) || a.colCount() != b.colCount())
        return false;
    for (int col = 0; col < a.colCount(); ++col) {
        if (StoredColumn(a, col, rows) != StoredColumn(b, col, rows))
            return false;
    }
    return true;
}

} // namespace

bool SameSavedInvoice(InvoiceForm &a, InvoiceForm &b)
{
    return a.dateText() == b.dateText() && a.customerInfo() == b.customerInfo() && a.shippingInfo() == b.shippingInfo()
        && a.finalText() == b.finalText() && a.showTaxSummary() == b.showTaxSummary()
        && a.shippingText() == b.shippingText() && SameStoredGrid(a.itemsGrid(), b.itemsGrid())
        && SameStoredGrid(a.taxGrid(), b.taxGrid())
        && a.totalGrid().column(TotalValueCol) == b.totalGrid().column(TotalValueCol);
}

} // namespace tally
