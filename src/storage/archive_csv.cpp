#include "storage/archive_csv.h"

#include "invoice/invoice_design.h"
#include "storage/archive_list.h"
#include "storage/durable_file.h"
#include "storage/json_config.h"

#include <QStringList>

namespace tally {

namespace {

// A field is quoted when it holds a comma, a quote or a line break; quotes inside are doubled.
void AppendField(QByteArray &csv, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    const bool quoted = utf8.contains(',') || utf8.contains('"') || utf8.contains('\r') || utf8.contains('\n');
    if (!quoted) {
        csv += utf8;
        return;
    }
    csv += '"';
    for (const char c : utf8) {
        if (c == '"')
            csv += '"';
        csv += c;
    }
    csv += '"';
}

void AppendRow(QByteArray &csv, const QStringList &fields)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            csv += ',';
        AppendField(csv, fields.at(i));
    }
    csv += "\r\n";
}

} // namespace

QByteArray ArchiveCsv(const QString &archiveFile)
{
    TJSONConfig store;
    store.setFilename(archiveFile);
    const QStringList numbers = ArchivedNames(store);
    QByteArray csv;
    AppendRow(csv,
              {QStringLiteral("Number"), QStringLiteral("Date"), QStringLiteral("Customer"), TotalCaptions.at(0),
               TotalCaptions.at(1), TotalCaptions.at(2), TotalCaptions.at(3)});
    QStringList totals;
    for (const QString &number : numbers) {
        const QString prefix = number + QLatin1Char('/');
        store.ReadTextList(prefix + member::Totals, totals, QString());
        QStringList row {number, store.ReadText(prefix + member::Date, QString()),
                         store.ReadText(prefix + member::CustomerInfo, DefaultCustomerInfo)};
        for (int i = 0; i < TotalRowCount; ++i)
            row << totals.value(i);
        AppendRow(csv, row);
    }
    return csv;
}

void ExportArchiveCsv(const QString &archiveFile, const QString &csvFile)
{
    WriteFileDurably(csvFile, ArchiveCsv(archiveFile));
}

} // namespace tally
