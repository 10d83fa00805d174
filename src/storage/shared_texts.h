#pragma once

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace tally {

// A text of the archive's, or of any file the store read, from its UTF-8.
inline QString FromUtf8(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// The texts that many archived invoices repeat (dates, customers' names, tax names and rates)
// made one QString each and shared by every invoice that holds them: a text of its own for each
// invoice costs fresh memory for every one. An archive with a great many distinct texts stops
// sharing more of them, so that the table stays small.
class SharedTexts
{
public:
    QString text(std::string_view utf8)
    {
        // The texts found last are tried first: tax names and rates come again in the same few
        // rows, invoice after invoice.
        for (const Entry *recent : m_recent) {
            if (recent && recent->first == utf8)
                return recent->second;
        }
        m_key.assign(utf8.data(), utf8.size());
        auto found = m_texts.find(m_key);
        if (found == m_texts.end()) {
            QString text = FromUtf8(utf8);
            if (m_texts.size() >= MaxTexts)
                return text;
            found = m_texts.emplace(m_key, text).first;
        }
        m_recent[m_next] = &*found;
        m_next = (m_next + 1) % RecentCount;
        return found->second;
    }

private:
    using Entry = std::pair<const std::string, QString>;
    static constexpr std::size_t MaxTexts = 10000, RecentCount = 4;
    std::unordered_map<std::string, QString> m_texts; // its entries stay where they are
    const Entry *m_recent[RecentCount] = {};
    std::size_t m_next = 0;
    std::string m_key; // the text looked for, kept so that looking makes no string
};

} // namespace tally
