#include "storage/archive_csv.h"

#include "invoice/invoice_design.h"
#include "storage/archive_list.h"
#include "storage/durable_file.h"
#include "storage/json_config.h"
#include "storage/json_document.h"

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

// Writes a row for each invoice of the archive while it loads, in one pass: looking
// each invoice's values up by path would search the whole top level for every value.
class CsvWriter : public json::LoadWatcher
{
public:
    explicit CsvWriter(const JsonDocument &doc) : m_doc(doc)
    {
        AppendRow(csv,
                  {QStringLiteral("Number"), QStringLiteral("Date"), QStringLiteral("Customer"), TotalCaptions.at(0),
                   TotalCaptions.at(1), TotalCaptions.at(2), TotalCaptions.at(3)});
    }

    void memberStarts(const json::Node &member) override
    {
        finish();
        int number = 0;
        if (!IsInvoiceMember(m_doc, member, number))
            return;
        m_reading = true;
        m_number = QString::number(number);
        m_date.clear();
        m_customer = DefaultCustomerInfo;
        m_totals.clear();
    }
    void innerMember(const json::Node &member) override
    {
        if (!m_reading)
            return;
        const std::string name = m_doc.name(member);
        if (name == m_dateName)
            m_date = TextOf(m_doc, member, QString());
        else if (name == m_customerName)
            m_customer = TextOf(m_doc, member, DefaultCustomerInfo);
        else if (name == m_totalsName)
            TextListOf(m_doc, member, m_totals, QString());
    }
    // Writes the row of the invoice read last.
    void finish()
    {
        if (!m_reading)
            return;
        QStringList row {m_number, m_date, m_customer};
        for (int i = 0; i < TotalRowCount; ++i)
            row << m_totals.value(i);
        AppendRow(csv, row);
        m_reading = false;
    }

    QByteArray csv;

private:
    const JsonDocument &m_doc; // being loaded, the members' text
    const std::string m_dateName = member::Date.toStdString();
    const std::string m_customerName = member::CustomerInfo.toStdString();
    const std::string m_totalsName = member::Totals.toStdString();
    bool m_reading = false;
    QString m_number;
    QString m_date;
    QString m_customer;
    QStringList m_totals;
};

} // namespace

QByteArray ArchiveCsv(const QString &archiveFile)
{
    JsonDocument doc;
    CsvWriter writer(doc);
    LoadJsonFile(archiveFile, doc, &writer);
    writer.finish();
    return writer.csv;
}

void ExportArchiveCsv(const QString &archiveFile, const QString &csvFile)
{
    WriteFileDurably(csvFile, ArchiveCsv(archiveFile));
}

} // namespace tally
