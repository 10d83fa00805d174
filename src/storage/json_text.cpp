/*
 * Walks the text of a JSON-like document in place and hands out positions and single values.
 * Positions are byte offsets into the viewed text, with -1 for a failed step. The skip methods
 * move over the raw text, nextMember builds on them, and the value readers cut out one token and
 * decode only that. nextMember leaves valueEnd at -1, so a caller has to set it from skipValue
 * before asking for the text of that value. The text is only viewed, so its bytes have to outlive
 * the walk.
 */
#include "storage/json_text.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace tally {

namespace {

// Reads four characters with no bound check, so the caller must know they are there. "00e9" gives
// 0x00E9, or 233. A character that is no hex digit counts as 0 and is not reported.
int Hex4(const char *p)
{
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = p[i];
        value <<= 4;
        if (c >= '0' && c <= '9')
            value |= c - '0';
        else if (c >= 'a' && c <= 'f')
            value |= c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            value |= c - 'A' + 10;
    }
    return value;
}

// A string token, quotes included, as the text it stands for; with firstLine, only up to
// its first line break.
QString DecodeString(QByteArrayView token, bool firstLine = false)
{
    const char *p = token.data() + 1;
    const char *const end = token.data() + token.size() - 1;
    // Without a backslash the token is already its own text and is converted in one go. A raw line
    // break stays in even with firstLine set; JsonText::firstLine cuts it afterwards.
    if (!std::memchr(p, '\\', static_cast<std::size_t>(end - p)))
        return QString::fromUtf8(p, end - p);
    QString out;
    while (p < end) {
        const char *bs = static_cast<const char *>(std::memchr(p, '\\', static_cast<std::size_t>(end - p)));
        if (!bs) {
            out += QString::fromUtf8(p, end - p);
            break;
        }
        out += QString::fromUtf8(p, bs - p);
        p = bs + 2;
        if (firstLine && (bs[1] == 'r' || bs[1] == 'n'))
            return out;
        switch (bs[1]) {
        case 'b':
            out += QChar(u'\b');
            break;
        case 'f':
            out += QChar(u'\f');
            break;
        case 'n':
            out += QChar(u'\n');
            break;
        case 'r':
            out += QChar(u'\r');
            break;
        case 't':
            out += QChar(u'\t');
            break;
        case 'u': {
            char32_t cp = static_cast<char32_t>(Hex4(p));
            p += 4;
            if (cp >= 0xD800 && cp <= 0xDBFF && end - p >= 6 && p[0] == '\\' && p[1] == 'u') {
                const int low = Hex4(p + 2);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
                    p += 6;
                }
            }
            // A surrogate still unpaired here is no character by itself, so U+FFFD replaces it. An
            // escape after it has not been consumed and is decoded in the next round.
            if (cp >= 0xD800 && cp <= 0xDFFF)
                cp = 0xFFFD;
            out += QString::fromUcs4(&cp, 1);
            break;
        }
        default: // quotes, backslash, slash
            out += QLatin1Char(bs[1]);
        }
    }
    return out;
}

// Lines split at CR LF, LF or CR; a final line break adds no empty line.
QStringList Lines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            // CR LF is one break: without this step "a\r\nb" would give an empty line between "a"
            // and "b".
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            start = i + 1;
        }
    }
    // Text after the last break is a line of its own. "a\n\nb\n" gives "a", "" and "b", and an
    // empty text gives no lines.
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

// Eight space characters; as all bytes are equal, the comparison works in either byte order.
constexpr std::uint64_t AllSpaces = 0x2020202020202020ULL;

} // namespace

qsizetype JsonText::start() const
{
    const qsizetype p = skipSpace(0);
    return p < m_text.size() ? p : -1;
}

bool JsonText::nextMember(qsizetype &p, Member &member) const
{
    // Commas are passed over without being counted, so the first member, a later one and a comma
    // before the "}" all take the same path.
    for (;;) {
        p = skipSpace(p);
        if (p >= m_text.size()) {
            p = -1;
            return false;
        }
        if (m_text[p] == '}')
            return false;
        if (m_text[p] != ',')
            break;
        ++p;
    }
    member.nameStart = p;
    p = skipString(p);
    if (p < 0)
        return false;
    // Cuts off both quotes: for "ab" at 4, p is now 8 and the length is 8 - 4 - 2 = 2. Escapes in
    // the name stay undecoded, so a comparison is with the raw spelling.
    member.name = m_text.sliced(member.nameStart + 1, p - member.nameStart - 2);
    p = skipSpace(p);
    if (p >= m_text.size() || m_text[p] != ':') {
        p = -1;
        return false;
    }
    p = skipSpace(p + 1);
    if (p >= m_text.size()) {
        p = -1;
        return false;
    }
    member.valueStart = p;
    // The end is not searched for here, so a caller that wants only the position or kind of a
    // value is spared the walk over it.
    member.valueEnd = -1;
    member.first = m_text[p];
    return true;
}

qsizetype JsonText::skipSpace(qsizetype p) const
{
    const char *const begin = m_text.data();
    const char *const end = begin + m_text.size();
    const char *s = begin + p;
    while (s < end) {
        // Indentation comes in runs of spaces: eight at a time where it can.
        std::uint64_t word;
        // The length is checked before the copy so that no byte past the text is read, and memcpy
        // is used because s need not be aligned for a 64-bit read.
        while (end - s >= 8 && (std::memcpy(&word, s, 8), word == AllSpaces))
            s += 8;
        if (s == end)
            break;
        const char c = *s;
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            ++s;
        } else if (c == '/' && end - s >= 2 && s[1] == '/') {
            // A line comment ends just past its LF, or at the end of the text when no LF follows.
            const void *eol = std::memchr(s, '\n', static_cast<std::size_t>(end - s));
            s = eol ? static_cast<const char *>(eol) + 1 : end;
        } else if (c == '/' && end - s >= 2 && s[1] == '*') {
            const qsizetype close = m_text.indexOf(QByteArrayView("*/"), s + 2 - begin);
            s = close < 0 ? end : begin + close + 2;
        } else {
            break;
        }
    }
    return s - begin;
}

qsizetype JsonText::skipString(qsizetype p) const
{
    if (p >= m_text.size() || (m_text[p] != '"' && m_text[p] != '\''))
        return -1;
    const char quote = m_text[p];
    const char *const begin = m_text.data();
    const char *q = begin + p + 1;
    const char *const end = begin + m_text.size();
    for (;;) {
        const char *found = static_cast<const char *>(std::memchr(q, quote, static_cast<std::size_t>(end - q)));
        if (!found)
            return -1;
        // Escaped when an odd number of backslashes stands right before it.
        const char *b = found;
        // Counting stops at q, so it never runs back over the opening quote or a quote already
        // found to be escaped. In "a\\" the two backslashes escape each other and the quote closes
        // the string; in "a\" a single one escapes it and the search goes on.
        while (b > q && b[-1] == '\\')
            --b;
        if ((found - b) % 2 == 0)
            return found + 1 - begin;
        q = found + 1;
    }
}

qsizetype JsonText::skipValue(qsizetype p) const
{
    const qsizetype n = m_text.size();
    if (p >= n)
        return -1;
    const char first = m_text[p];
    if (first == '"' || first == '\'')
        return skipString(p);
    if (first != '{' && first != '[') {
        // A number or literal runs on to the next delimiter.
        while (p < n && !QByteArrayView(",:}] \t\r\n/").contains(m_text[p]))
            ++p;
        return p;
    }
    // Inside a container only strings, comments and brackets matter; everything else is
    // passed over a byte at a time without looking closer.
    static const auto special = [] {
        std::array<bool, 256> table {};
        for (const unsigned char c : {'"', '\'', '{', '}', '[', ']', '/'})
            table[c] = true;
        return table;
    }();
    const char *const data = m_text.data();
    // Braces and brackets share one counter and are not matched by kind. For {"a":[1]} it goes 1,
    // 2, 1, 0, and the value ends where it returns to 0.
    int depth = 0;
    while (p < n) {
        const char c = data[p];
        if (!special[static_cast<unsigned char>(c)]) {
            ++p;
            std::uint64_t word;
            while (c == ' ' && n - p >= 8 && (std::memcpy(&word, data + p, 8), word == AllSpaces))
                p += 8;
        } else if (c == '"' || c == '\'') {
            // Strings are skipped whole, because a bracket or "//" inside one must not count.
            p = skipString(p);
            if (p < 0)
                return -1;
        } else if (c == '/') {
            // skipSpace moves past a comment and any space behind it. When the slash opens no
            // comment it does not move, and the single step keeps the loop going.
            const qsizetype after = skipSpace(p);
            p = after > p ? after : p + 1;
        } else if (c == '{' || c == '[') {
            ++depth;
            ++p;
        } else {
            ++p;
            if (--depth == 0)
                return p;
        }
    }
    return -1;
}

// The token must not be empty, since its first character decides the case. On false, out is left
// as it was.
bool JsonText::scalar(qsizetype start, qsizetype end, QString &out) const
{
    const QByteArrayView token = m_text.sliced(start, end - start);
    const char c = token.front();
    if (c == '"' || c == '\'')
        out = DecodeString(token);
    else if (c == '{' || c == '[' || token == QByteArrayView("null"))
        return false;
    else
        out = QString::fromUtf8(token);
    return true;
}

bool JsonText::text(const Member &member, QString &out) const
{
    return scalar(member.valueStart, member.valueEnd, out);
}

bool JsonText::firstLine(const Member &member, QString &out) const
{
    // Numbers and literals go through text(), which also gives the false for null and containers.
    if (member.first != '"' && member.first != '\'')
        return text(member, out);
    out = DecodeString(m_text.sliced(member.valueStart, member.valueEnd - member.valueStart), true);
    // A file written by hand may hold a raw line break inside a string.
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out.at(i) == u'\r' || out.at(i) == u'\n') {
            out.truncate(i);
            break;
        }
    }
    return true;
}

QString JsonText::listEntry(const Member &member, qsizetype index) const
{
    // A single value may still hold several entries, one for each line, so list() splits it;
    // value() gives an empty string for an index out of range.
    if (member.first != '[')
        return list(member).value(index);
    qsizetype p = member.valueStart + 1;
    QString entry;
    for (;;) {
        p = skipSpace(p);
        if (p >= m_text.size() || m_text[p] == ']')
            return QString();
        if (m_text[p] == ',') {
            ++p;
            continue;
        }
        const qsizetype end = skipValue(p);
        if (end < 0)
            return QString();
        const char c = m_text[p];
        // Nulls and containers are no entry.
        if (c != '{' && c != '[' && m_text.sliced(p, end - p) != QByteArrayView("null") && index-- == 0) {
            // The condition has already ruled out what scalar() rejects, so this call succeeds.
            // The index is counted down last in that condition, so skipped nulls and containers
            // use up no index, just as list() leaves them out.
            scalar(p, end, entry);
            return entry;
        }
        p = end;
    }
}

QStringList JsonText::list(const Member &member) const
{
    if (member.first == '{')
        return {};
    QString single;
    // Only a single string is split at its line breaks; a string inside an array stays one entry,
    // breaks included.
    if (member.first != '[')
        return text(member, single) ? Lines(single) : QStringList();
    QStringList entries;
    qsizetype p = member.valueStart + 1;
    for (;;) {
        p = skipSpace(p);
        if (p >= m_text.size() || m_text[p] == ']')
            return entries;
        if (m_text[p] == ',') {
            ++p;
            continue;
        }
        const qsizetype end = skipValue(p);
        // When an entry has no end, the entries read so far are returned.
        if (end < 0)
            return entries;
        QString entry;
        if (scalar(p, end, entry))
            entries.append(entry);
        p = end;
    }
}

} // namespace tally
