/*
 * Decodes the column texts that can't be viewed in place into the strings of m_decoded, then
 * records a view of each for at().
 */
#include "books/stored_columns.h"

#include "storage/json_config.h"

#include <QStringList>

namespace tally {

using Kind = JsonDocument::Kind;
using Node = JsonDocument::Node;

void ColumnTexts::addDecoded(const JsonDocument &doc, const Node &column, const Node &entry)
{
    // In range: addEntry returns early once m_used reaches the row count, and m_decodedUsed never
    // exceeds m_used.
    std::string &text = m_decoded[m_decodedUsed];
    if (!doc.scalarText(entry, text))
        return;
    if (column.kind == Kind::Object) // written by hand as name=text pairs: rare, read the store's way
        text = (FromUtf8(doc.name(entry)) + QLatin1Char('=') + FromUtf8(text)).toStdString();
    // Claimed only now, so an entry that scalarText refuses leaves its string to the next one.
    ++m_decodedUsed;
    add(text);
}

void ColumnTexts::readText(const JsonDocument &doc, const Node &value, const QString &heading)
{
    QStringList texts;
    TextListOf(doc, value, texts, heading, static_cast<int>(m_decoded.size()));
    clear();
    for (const QString &text : texts) {
        m_decoded[m_decodedUsed] = text.toStdString();
        add(m_decoded[m_decodedUsed++]);
    }
}

} // namespace tally
