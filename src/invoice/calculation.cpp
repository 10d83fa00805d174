#include "invoice/calculation.h"

#include "invoice/money_text.h"

namespace tally {

namespace {

double CalculateItems(GridModel &items, QString &errors)
{
    double subtotal = 0;
    for (int row = items.fixedRows(); row < items.gridRowCount(); ++row) {
        if (items.cell(2, row).isEmpty())
            continue; // a row without an amount is neither read nor written
        const QString description = items.cell(0, row);

        double quantity = 1;
        const QString qtyText = items.cell(1, row);
        if (!qtyText.isEmpty() && !ReadNumber(qtyText, quantity))
            AppendLine(errors, QStringLiteral("Error in Qty for item \"%1\"").arg(description));
        items.setCell(1, row, QuantityText(quantity));

        double amount = 0;
        const QString amountText = items.cell(2, row);
        if (!ReadNumber(StripDollar(amountText), amount))
            AppendLine(errors, QStringLiteral("Error in Amount for item \"%1\"").arg(description));
        items.setCell(2, row, FormatMoneyText(amountText));

        // The total is read back from its own text, so the subtotal adds what the invoice shows.
        items.setCell(3, row, MoneyText(amount * quantity));
        double lineTotal = 0;
        if (!ReadNumber(StripDollar(items.cell(3, row)), lineTotal))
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
        if (ReadNumber(taxes.cell(1, row), percent)) {
            // Each tax is rounded to cents on its own before it is summed.
            taxTotal += RoundMoney(percent / 100 * subtotal);
        } else {
            AppendLine(errors, TaxPercentError(taxes.cell(0, row)));
        }
    }
    return taxTotal;
}

} // namespace

bool TaxApplies(const GridModel &taxes, int row)
{
    return !taxes.cell(0, row).isEmpty() && !taxes.cell(1, row).isEmpty()
        && taxes.cell(2, row) == GridModel::ValueChecked;
}

QString TaxPercentError(const QString &name)
{
    return QStringLiteral("Error in tax % for \"") + name + QStringLiteral("\".");
}

QString CalculateInvoice(GridModel &items, GridModel &taxes, GridModel &totals, QString &shipping)
{
    QString errors;
    const double subtotal = CalculateItems(items, errors);
    totals.setCell(1, 0, MoneyText(subtotal));

    const double taxTotal = CalculateTaxes(taxes, subtotal, errors);
    totals.setCell(1, 1, MoneyText(taxTotal));

    if (shipping.isEmpty())
        shipping = QStringLiteral("0");
    double shippingValue = 0;
    if (!ReadNumber(StripDollar(shipping), shippingValue))
        AppendLine(errors, QStringLiteral("Error in Shipping."));
    totals.setCell(1, 2, MoneyText(shippingValue));

    const double total = taxTotal + subtotal + shippingValue;
    totals.setCell(1, 3, MoneyText(total));
    return errors;
}

} // namespace tally
