/*
 * Moves the fields of an invoice form to and from a JSON store, one field per call, under a prefix
 * joined to the field's member names. A text or flag uses the first name; a grid uses one name per
 * column, so its cells lie in the file as parallel text lists. The field's description also
 * supplies the defaults for missing values.
 */
#include "storage/field_store.h"

#include "storage/archive.h"
#include "storage/json_config.h"

namespace tally {

void WriteField(TJSONConfig &store, const QString &prefix, const InvoiceField &field, InvoiceForm &form)
{
    switch (field.kind) {
    case FieldKind::Text:
        store.WriteText(prefix + field.members.first(), form.text(field.text));
        break;
    case FieldKind::Flag:
        store.WriteBoolean(prefix + field.members.first(), form.flag(field.flag));
        break;
    case FieldKind::Grid: {
        GridModel &grid = form.grid(field.grid);
        // The trim has to come before the loop: with 3 filled rows, each column's list gets 3
        // texts.
        grid.setGridRowCount(FilledRowCount(grid));
        for (int col = 0; col < field.members.size(); ++col)
            store.WriteTextList(prefix + field.members.at(col), grid.column(col));
        grid.setGridRowCount(field.rows);
        break;
    }
    case FieldKind::Column:
        store.WriteTextList(prefix + field.members.first(), form.grid(field.grid).column(field.column));
        break;
    }
}

void ReadField(const TJSONConfig &store, const QString &prefix, const InvoiceField &field, InvoiceForm &form,
               FieldPlace place)
{
    const bool inArchive = place == FieldPlace::Archive;
    switch (field.kind) {
    case FieldKind::Text:
        form.setText(
            field.text,
            store.ReadText(prefix + field.members.first(), inArchive ? field.archiveText : field.settingsText));
        break;
    case FieldKind::Flag:
        form.setFlag(
            field.flag,
            store.ReadBoolean(prefix + field.members.first(), inArchive ? field.archiveFlag : field.settingsFlag));
        break;
    case FieldKind::Grid:
    case FieldKind::Column: {
        GridModel &grid = form.grid(field.grid);
        // A Column field with column 2 fills grid column 2; a Grid field starts at 0.
        // columnDefaults needs an entry for each member.
        const int firstColumn = field.kind == FieldKind::Column ? field.column : 0;
        for (int i = 0; i < field.members.size(); ++i) {
            // Entries past the grid's last row are never shown: they are not even read.
            QStringList texts;
            store.ReadTextList(prefix + field.members.at(i), texts, field.columnDefaults.at(i), grid.gridRowCount());
            grid.setColumn(firstColumn + i, texts);
        }
        // Runs after the loop, once the grid holds the texts just read.
        if (grid.checkColumn() >= 0)
            NormalizeTaxChecks(grid);
        break;
    }
    }
}

} // namespace tally
