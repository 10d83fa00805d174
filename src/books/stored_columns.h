#pragma once

#include "storage/json_document.h"
#include "storage/shared_texts.h"

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tally {

// What the readers of every archived invoice share: the texts of an invoice's stored columns
// (items, taxes) as loading would read them into the grid.

// The texts of one stored column of the invoice being read, as UTF-8, up to the grid's rows. A
// text written without escapes, as nearly every one is, is seen where it stands in the archive's
// text, which the document keeps until it goes; only the others are decoded, into strings kept
// from one invoice to the next. So reading 100,000 invoices makes and frees no string per cell.
class ColumnTexts
{
public:
    explicit ColumnTexts(int rows) : m_decoded(static_cast<std::size_t>(rows)) { }

    std::size_t size() const { return m_used; }
    // The text at row, empty past the end.
    std::string_view at(std::size_t row) const { return row < m_used ? m_texts[row] : std::string_view(); }
    void clear()
    {
        m_used = 0;
        m_decodedUsed = 0;
    }

    // The column written as a list: one of its entries. Only texts count.
    void addEntry(const JsonDocument &doc, const json::Node &column, const json::Node &entry)
    {
        if (full())
            return;
        if (entry.kind == json::Kind::String && column.kind != json::Kind::Object
            && !(entry.valueFlags & (json::HasEscape | json::SingleQuoted))) {
            const std::string_view token = doc.valueToken(entry);
            add(token.substr(1, token.size() - 2));
        } else {
            addDecoded(doc, column, entry);
        }
    }
    // The column written by hand as one text, one line a row, or left null: heading for row 0.
    void readText(const JsonDocument &doc, const json::Node &value, const QString &heading);

private:
    bool full() const { return m_used >= m_decoded.size(); }
    void add(std::string_view text)
    {
        if (m_used == m_texts.size())
            m_texts.emplace_back();
        m_texts[m_used++] = text;
    }
    void addDecoded(const JsonDocument &doc, const json::Node &column, const json::Node &entry);

    std::vector<std::string_view> m_texts;
    std::size_t m_used = 0;
    std::vector<std::string> m_decoded; // never resized, so that the texts seen in them stay put
    std::size_t m_decodedUsed = 0;
};

} // namespace tally
