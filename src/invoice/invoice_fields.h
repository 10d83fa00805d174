#pragma once

#include "invoice/invoice_form.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace tally {

enum class FieldKind {
    Text, // one text
    Flag, // a switch, stored as a boolean
    Grid, // every column of a grid, one list each, trimmed to the filled rows
    Column, // one column of a grid, every row
};

// One field of an invoice: where the archive and the settings keep it, and what each place
// gives when it is missing. The three places default differently on purpose (shipping reads
// "" from the archive, "$0.00" from the settings and is "0" on a fresh screen), and each
// default stands in this one row.
struct InvoiceField
{
    FieldKind kind = FieldKind::Text;
    TextField text = TextField::Date; // Text
    FlagField flag = FlagField::ShowTaxSummary; // Flag
    GridField grid = GridField::Items; // Grid, Column
    QStringList members; // the store member of each stored column; one for the other kinds
    int column = 0; // Column: which column of the grid
    int rows = 0; // Grid: the rows on screen, which a save restores after trimming

    bool archived = true; // part of an archived invoice; the company block lives only in the settings
    bool keptWhenNotArchived = false; // showing a number never saved leaves the screen's value
    // The settings restore it before the number, so that an archived invoice under that number wins.
    bool restoredBeforeNumber = false;

    QString archiveText, settingsText, freshText; // Text defaults
    bool archiveFlag = false, settingsFlag = false, freshFlag = false; // Flag defaults
    QStringList columnDefaults; // Grid, Column: one per stored column, the same in both files
};

// Every field in the order the files hold them.
const std::vector<InvoiceField> &InvoiceFields();

// Shows the texts and switches of a fresh invoice; the grids keep what they hold.
void ShowFreshInvoice(InvoiceForm &form);

} // namespace tally
