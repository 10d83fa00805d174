/*
 * Works out an invoice from the text in its grids, rewriting that text in place as it goes. Item
 * lines come first, since each tax is a percentage of their subtotal, then shipping is added to
 * both for the grand total. One error string is handed from step to step and gains a line for each
 * cell that does not read as a number, while the calculation carries on to the end.
 */
#include "invoice/calculation.h"

#include "invoice/invoice_design.h"
#include "invoice/money_text.h"

namespace tally {

namespace {

double CalculateItems(GridModel &items, QString &errors)
{
    double subtotal = 0;
    // Starting at the fixed row count skips the heading row, whose texts are no numbers.
    for (int row = items.fixedRows(); row < items.gridRowCount(); ++row) {
        if (items.cell(ItemAmountCol, row).isEmpty())
            continue; // a row without an amount is neither read nor written
        const QString description = items.cell(ItemDescriptionCol, row);

        // An empty quantity counts as one and is written back, so the invoice then shows the
        // quantity that was used: no quantity and an amount of 5 make a line total of 5.
        double quantity = 1;
        const QString qtyText = items.cell(ItemQuantityCol, row);
        if (!qtyText.isEmpty() && !ReadNumber(qtyText, quantity))
            AppendLine(errors, QStringLiteral("Error in Qty for item \"%1\"").arg(description));
        items.setCell(ItemQuantityCol, row, QuantityText(quantity));

        double amount = 0;
        const QString amountText = items.cell(ItemAmountCol, row);
        if (!ReadNumber(StripDollar(amountText), amount))
            AppendLine(errors, QStringLiteral("Error in Amount for item \"%1\"").arg(description));
        // Formats the text as it stood before this row was changed, not the number parsed from it.
        items.setCell(ItemAmountCol, row, FormatMoneyText(amountText));

        // The total is read back from its own text, so the subtotal adds what the invoice shows.
        items.setCell(ItemTotalCol, row, MoneyText(amount * quantity));
        double lineTotal = 0;
        if (!ReadNumber(StripDollar(items.cell(ItemTotalCol, row)), lineTotal))
            AppendLine(errors, QStringLiteral("Error in Total for item \"%1\"").arg(description));
        subtotal += lineTotal;
    }
    return subtotal;
}

double CalculateTaxes(const GridModel &taxes, double subtotal, QString &errors)
{
    double taxTotal = 0;
    for (int row = taxes.fixedRows(); row < taxes.gridRowCount(); ++row) {
        if (!TaxApplies(taxes, row))
            continue;
        double percent = 0;
        // Taxes do not compound, as each works on the same subtotal: 5 % and 8 % of 200 add 10 and
        // 16, so 26. A percentage that cannot be read adds nothing and leaves an error line.
        if (ReadNumber(taxes.cell(TaxPercentCol, row), percent)) {
            // Each tax is rounded to cents on its own before it is summed.
            taxTotal += RoundMoney(percent / 100 * subtotal);
        } else {
            AppendLine(errors, TaxPercentError(taxes.cell(TaxNameCol, row)));
        }
    }
    return taxTotal;
}

} // namespace

bool TaxApplies(const GridModel &taxes, int row)
{
    // A row outside the grid reads as empty cells and so never counts.
    return !taxes.cell(TaxNameCol, row).isEmpty() && !taxes.cell(TaxPercentCol, row).isEmpty()
        && taxes.cell(TaxCheckCol, row) == GridModel::ValueChecked;
}

QString TaxPercentError(const QString &name)
{
    return QStringLiteral("Error in tax % for \"") + name + QStringLiteral("\".");
}

QString CalculateInvoice(GridModel &items, GridModel &taxes, GridModel &totals, QString &shipping)
{
    QString errors;
    const double subtotal = CalculateItems(items, errors);
    totals.setCell(TotalValueCol, SubtotalRow, MoneyText(subtotal));

    const double taxTotal = CalculateTaxes(taxes, subtotal, errors);
    totals.setCell(TotalValueCol, TaxTotalRow, MoneyText(taxTotal));

    // The caller's own text is changed here, so an empty shipping field comes back filled.
    if (shipping.isEmpty())
        shipping = QStringLiteral("0");
    double shippingValue = 0;
    if (!ReadNumber(StripDollar(shipping), shippingValue))
        AppendLine(errors, QStringLiteral("Error in Shipping."));
    totals.setCell(TotalValueCol, ShippingRow, MoneyText(shippingValue));

    const double total = taxTotal + subtotal + shippingValue;
    totals.setCell(TotalValueCol, TotalRow, MoneyText(total));
    return errors;
}

} // namespace tally
