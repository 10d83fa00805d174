/*
 * Turns the invoice on the form into texts and a logo ready for printing. An edited invoice first
 * raises the question whether to recalculate, because the later steps copy the cells as they
 * stand. Then come the addresses and items, the tax summary if wanted, and last the totals and the
 * logo. A cancelled question or a tax summary error ends the run with false.
 */
#include "invoice/snapshot_builder.h"

#include "invoice/calculation.h"
#include "invoice/invoice_design.h"
#include "invoice/money_text.h"

#include <QPainter>

namespace tally {

namespace {

void CopyItems(TInvoiceItems &items, const GridModel &grid)
{
    items.clear();
    for (int row = grid.fixedRows(); row < grid.gridRowCount(); ++row) {
        // A row counts as an item only if it has a description; a quantity or amount without one
        // is left out, and gaps between rows close up.
        if (grid.cell(ItemDescriptionCol, row).isEmpty())
            continue;
        items.push_back({grid.cell(ItemDescriptionCol, row), grid.cell(ItemQuantityCol, row),
                         grid.cell(ItemAmountCol, row), grid.cell(ItemTotalCol, row)});
    }
}

// Appends the error lines it finds to errorText.
void BuildTaxSummary(TInvoiceTaxesSummary &summary, const GridModel &taxes, const QString &subtotalText,
                     QString &errorText)
{
    double subtotal = 0;
    // The cell holds money text such as "$200.00", and ReadNumber takes no "$". A subtotal of
    // "Overflow" fails here too.
    if (!ReadNumber(StripDollar(subtotalText), subtotal)) {
        AppendLine(errorText, QStringLiteral("Error in Subtotal."));
        subtotal = 0;
    }
    summary.clear();
    for (int row = taxes.fixedRows(); row < taxes.gridRowCount(); ++row) {
        if (!TaxApplies(taxes, row))
            continue;
        const QString name = taxes.cell(TaxNameCol, row);
        const QString percentText = taxes.cell(TaxPercentCol, row);
        double percent = 0;
        if (!ReadNumber(percentText, percent)) {
            AppendLine(errorText, TaxPercentError(name));
            // The row is still added, with a tax of $0.00, so the loop goes on and one run gathers
            // the errors of later rows too.
            percent = 0;
        }
        // Percent "5" on a subtotal of 200 gives "5%" and 5 / 100 * 200 = "$10.00".
        summary.push_back({name, percentText + QLatin1Char('%'), MoneyText(percent / 100 * subtotal)});
    }
}

// The logo on white at its own size: transparent parts come out white.
QImage LogoOnWhite(const QImage &picture)
{
    QImage logo(picture.width(), picture.height(), QImage::Format_RGB32);
    logo.fill(Qt::white);
    QPainter painter(&logo);
    painter.drawImage(QRect(0, 0, picture.width(), picture.height()), picture);
    return logo;
}

} // namespace

void CopyNonEmptyLines(TArrayOfString &target, const QString &memoText)
{
    target.clear();
    if (memoText.isEmpty())
        return;
    // Two line breaks in a row yield an empty piece, which is dropped below; a line of blanks is
    // kept.
    const QStringList lines = memoText.split(QStringLiteral("\r\n"));
    for (const QString &line : lines) {
        if (!line.isEmpty())
            target.append(line);
    }
}

bool BuildInvoiceSnapshot(TInvoiceDate &snapshot, InvoiceForm &form, bool &invoiceEdited, const QString &fontName,
                          int fontSize, const SnapshotHooks &hooks)
{
    QString errorText;
    if (invoiceEdited) {
        switch (hooks.ask(QStringLiteral("Something has been edited. Do you wish to recalculate?"))) {
        case Answer::Yes:
            hooks.recalculate();
            break;
        case Answer::No:
            break;
        case Answer::Cancel:
            // The snapshot is still untouched and the edited flag stays set, so the next run asks
            // again.
            return false;
        }
    }
    invoiceEdited = false;

    CopyNonEmptyLines(snapshot.CompanyInfo, form.companyInfo());
    snapshot.InvoiceNumber = QString::number(form.invoiceNumber());
    snapshot.InvoiceDateText = form.dateText();
    CopyNonEmptyLines(snapshot.CustomerInfo, form.customerInfo());
    CopyNonEmptyLines(snapshot.ShippingInfo, form.shippingInfo());
    CopyNonEmptyLines(snapshot.FinalText, form.finalText());
    CopyItems(snapshot.Items, form.itemsGrid());

    GridModel &totals = form.totalGrid();
    const QString subtotalText = totals.cell(TotalValueCol, SubtotalRow);
    // An empty subtotal cell skips the summary instead of being reported as an error.
    if (form.showTaxSummary() && !subtotalText.isEmpty()) {
        BuildTaxSummary(snapshot.TaxesSummary, form.taxGrid(), subtotalText, errorText);
        if (!errorText.isEmpty()) {
            errorText.prepend(QStringLiteral("Unable to print.\r\nThe following errors occurred while calculating the "
                                             "tax summery:\r\n"));
            hooks.showErrors(errorText);
            return false;
        }
    }

    snapshot.FontName = fontName;
    snapshot.FontSize = fontSize;
    snapshot.TaxTotal = EnsureDollar(totals.cell(TotalValueCol, TaxTotalRow));
    snapshot.Shipping = EnsureDollar(totals.cell(TotalValueCol, ShippingRow));
    snapshot.Subtotal = EnsureDollar(totals.cell(TotalValueCol, SubtotalRow));
    snapshot.Total = EnsureDollar(totals.cell(TotalValueCol, TotalRow));

    // This hook may be left unset; the others are called without a check.
    const QImage picture = hooks.keptLogo ? hooks.keptLogo() : QImage();
    snapshot.Logo = picture.isNull() ? QImage() : LogoOnWhite(picture);
    return true;
}

} // namespace tally
