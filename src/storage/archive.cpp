/*
 * Moves an invoice between the form and a JSON archive, and compares two forms by what a save
 * would store. Saving, loading and comparing walk the same InvoiceFields table and take only the
 * entries marked archived, so the table decides what belongs to an invoice. Tick columns are
 * brought to plain checked or unchecked values around these steps.
 */
#include "storage/archive.h"

#include "invoice/invoice_fields.h"
#include "storage/field_store.h"
#include "storage/json_config.h"

namespace tally {

namespace {

// The tick columns of the form's grids; the other grids have none.
template<typename Action> void ForEachTickGrid(InvoiceForm &form, Action action)
{
    for (const InvoiceField &f : InvoiceFields()) {
        if (f.kind == FieldKind::Grid && form.grid(f.grid).checkColumn() >= 0)
            action(form.grid(f.grid));
    }
}

// The path in front of an invoice's fields: number 12 gives "12/", so each field is stored inside
// the object named "12".
QString InvoicePrefix(int number)
{
    return QString::number(number) + QLatin1Char('/');
}

} // namespace

int FilledRowCount(const GridModel &grid)
{
    // Searches upwards and stops at the first filled row; fixed columns do not count. With one
    // heading row and row 3 the last filled, the result is 4. An unticked "0" does not keep a row.
    for (int row = grid.gridRowCount() - 1; row >= grid.fixedRows(); --row) {
        for (int col = grid.fixedCols(); col < grid.colCount(); ++col) {
            const QString text = grid.cell(col, row);
            if (!text.isEmpty() && text != QLatin1String("0"))
                return row + 1;
        }
    }
    // Nothing is filled in: only the heading row remains.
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
    for (const InvoiceField &f : InvoiceFields()) {
        if (f.archived)
            WriteField(store, InvoicePrefix(n), f, form);
    }
    store.Flush();
    // Done after the write, so the grids on the form end up with explicit tick values too.
    ForEachTickGrid(form, NormalizeTaxChecks);
}

bool LoadInvoice(const QString &archiveFile, InvoiceForm &form)
{
    // Clears the ticks of the invoice shown before, ahead of any reading.
    ForEachTickGrid(form, ClearTaxChecks);
    TJSONConfig store;
    store.setFilename(archiveFile);
    store.setFormatted(true);
    const int n = form.invoiceNumber();
    const bool found = store.HasObject(QString::number(n));
    for (const InvoiceField &f : InvoiceFields()) {
        // When the number is not archived, fields marked keptWhenNotArchived are skipped and keep
        // what the form shows; the others are still read, which resets them.
        if (f.archived && (found || !f.keptWhenNotArchived))
            ReadField(store, InvoicePrefix(n), f, form, FieldPlace::Archive);
    }
    return found;
}

namespace {

// The first rows cells of a column, with every tick cell other than "1" turned into "0", so an
// empty tick and a "0" compare equal.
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
    // Both grids must trim to the same length, so one count serves for the columns of both.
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
    for (const InvoiceField &f : InvoiceFields()) {
        if (!f.archived)
            continue;
        switch (f.kind) {
        case FieldKind::Text:
            if (a.text(f.text) != b.text(f.text))
                return false;
            break;
        case FieldKind::Flag:
            if (a.flag(f.flag) != b.flag(f.flag))
                return false;
            break;
        case FieldKind::Grid:
            if (!SameStoredGrid(a.grid(f.grid), b.grid(f.grid)))
                return false;
            break;
        // A single column is compared at full length, without trimming or tick rules.
        case FieldKind::Column:
            if (a.grid(f.grid).column(f.column) != b.grid(f.grid).column(f.column))
                return false;
            break;
        }
    }
    return true;
}

} // namespace tally
