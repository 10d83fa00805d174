/*
 * Describes each invoice field once, in a table that other code walks instead of naming fields
 * itself. Small builders fill in the members that a kind of field needs and leave the rest at
 * their defaults, so a reader must look at the kind before using the others. A fresh invoice is
 * shown by walking the same table.
 */
#include "invoice/invoice_fields.h"

namespace tally {

namespace {

// How a row stands beside the plain field of an archived invoice.
enum Placement {
    // The values are separate bits, so one row can combine several with "|".
    Plain = 0,
    SettingsOnly = 1,
    KeptWhenNotArchived = 2,
    RestoredBeforeNumber = 4,
};

// Turns the bits into the field's switches. The company block passes 1 | 4 = 5, which makes it not
// archived and restored before the number, but not kept when a number has no archived invoice.
InvoiceField Placed(InvoiceField f, int placement)
{
    f.archived = !(placement & SettingsOnly);
    f.keptWhenNotArchived = placement & KeptWhenNotArchived;
    f.restoredBeforeNumber = placement & RestoredBeforeNumber;
    return f;
}

InvoiceField TextRow(TextField which, const QString &member, const QString &inArchive, const QString &inSettings,
                     const QString &onFreshScreen, int placement = Plain)
{
    InvoiceField f;
    f.kind = FieldKind::Text;
    f.text = which;
    f.members = {member};
    f.archiveText = inArchive;
    f.settingsText = inSettings;
    f.freshText = onFreshScreen;
    return Placed(f, placement);
}

// Takes no placement, so a switch keeps the defaults: archived, not kept, and not restored early.
InvoiceField FlagRow(FlagField which, const QString &member, bool inArchive, bool inSettings, bool onFreshScreen)
{
    InvoiceField f;
    f.kind = FieldKind::Flag;
    f.flag = which;
    f.members = {member};
    f.archiveFlag = inArchive;
    f.settingsFlag = inSettings;
    f.freshFlag = onFreshScreen;
    return f;
}

InvoiceField GridRow(GridField which, const QStringList &members, const QStringList &headings, int rows,
                     int placement = Plain)
{
    InvoiceField f;
    f.kind = FieldKind::Grid;
    f.grid = which;
    f.members = members;
    // The headings double as the defaults, so they must stand in the same order as the members,
    // one for each stored column.
    f.columnDefaults = headings;
    f.rows = rows;
    return Placed(f, placement);
}

InvoiceField ColumnRow(GridField which, int column, const QString &member)
{
    InvoiceField f;
    f.kind = FieldKind::Column;
    f.grid = which;
    f.column = column;
    f.members = {member};
    // There is one stored column and so one default, an empty text. The row count stays 0, as it
    // is meant for whole grids only.
    f.columnDefaults = {QString()};
    return f;
}

} // namespace

// The table is built on the first call and then shared, so the reference stays valid while the
// program runs. The order of the rows is the order of the files; moving one changes more than the
// layout here.
const std::vector<InvoiceField> &InvoiceFields()
{
    // Tax names and rates stay on a number never saved; only the ticks go (loading clears them).
    // clang-format off
    static const std::vector<InvoiceField> fields {
        //      field                    member                archive              settings             fresh screen
        TextRow(TextField::Date,         member::Date,         QString(),           QString(),           QString(),
                RestoredBeforeNumber),
        TextRow(TextField::CompanyInfo,  member::CompanyInfo,  DefaultCompanyInfo,  DefaultCompanyInfo,  DefaultCompanyInfo,
                SettingsOnly | RestoredBeforeNumber),
        TextRow(TextField::CustomerInfo, member::CustomerInfo, DefaultCustomerInfo, DefaultCustomerInfo, DefaultCustomerInfo,
                KeptWhenNotArchived | RestoredBeforeNumber),
        TextRow(TextField::ShippingInfo, member::ShippingInfo, DefaultShippingInfo, DefaultShippingInfo, DefaultShippingInfo,
                KeptWhenNotArchived | RestoredBeforeNumber),
        GridRow(GridField::Items,        member::ItemColumns,  ItemHeadings, ItemGridRows),
        GridRow(GridField::Taxes,        member::TaxColumns,   TaxHeadings,  TaxGridRows, KeptWhenNotArchived),
        FlagRow(FlagField::ShowTaxSummary, member::ShowTaxSummary, false,              true,                true),
        TextRow(TextField::Shipping,     member::Shipping,     QString(),           QStringLiteral("$0.00"), QStringLiteral("0")),
        ColumnRow(GridField::Totals, TotalValueCol, member::Totals),
        TextRow(TextField::FinalText,    member::FinalText,    DefaultFinalText,    DefaultFinalText,    DefaultFinalText,
                KeptWhenNotArchived),
    };
    // clang-format on
    return fields;
}

void ShowFreshInvoice(InvoiceForm &form)
{
    for (const InvoiceField &f : InvoiceFields()) {
        // Grid and column rows are passed over, so a caller that wants empty grids must clear them
        // itself.
        if (f.kind == FieldKind::Text)
            form.setText(f.text, f.freshText);
        else if (f.kind == FieldKind::Flag)
            form.setFlag(f.flag, f.freshFlag);
    }
}

} // namespace tally
