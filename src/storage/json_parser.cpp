#include "storage/json_parser.h"

#include "storage/json_writer.h"

#include <algorithm>
#include <cstring>
#include <forward_list>
#include <functional>
#include <string_view>

namespace tally::json {

namespace {

int hexValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

int hex4(const char *p)
{
    int v = 0;
    for (int i = 0; i < 4; ++i) {
        const int h = hexValue(static_cast<unsigned char>(p[i]));
        if (h < 0)
            return -1;
        v = v * 16 + h;
    }
    return v;
}

// Length of the well-formed UTF-8 sequence at p, or 0 (overlong forms, surrogates and
// code points above U+10FFFF are not well formed).
std::size_t utf8Length(const unsigned char *p, const unsigned char *end)
{
    const unsigned char c = p[0];
    const std::size_t avail = static_cast<std::size_t>(end - p);
    if (c >= 0xC2 && c <= 0xDF)
        return avail >= 2 && (p[1] & 0xC0) == 0x80 ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (avail < 3 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80)
            return 0;
        if (c == 0xE0 && p[1] < 0xA0)
            return 0;
        if (c == 0xED && p[1] >= 0xA0)
            return 0;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (avail < 4 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80 || (p[3] & 0xC0) != 0x80)
            return 0;
        if (c == 0xF0 && p[1] < 0x90)
            return 0;
        if (c == 0xF4 && p[1] >= 0x90)
            return 0;
        return 4;
    }
    return 0;
}

void appendUtf8(std::string &out, unsigned cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// The character at p as an error message shows it.
std::string tokenText(const char *p, const char *end)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    const std::size_t n = utf8Length(u, reinterpret_cast<const unsigned char *>(end));
    if (n > 0)
        return std::string(p, n);
    if (*u >= 0x20 && *u < 0x7F)
        return std::string(1, *p);
    static const char digits[] = "0123456789ABCDEF";
    return std::string("#$") + digits[*u >> 4] + digits[*u & 15];
}

// The member names of the open objects, to refuse a name given twice in one object.
// Small objects compare each new name with the ones before. A large one (the archive's
// top level) keeps a hash of each name and sorts them when it closes, which touches
// memory in order rather than at random.
class OpenObjects
{
public:
    void open() { m_levels.push_back(Level {m_names.size(), m_keys.size()}); }

    // False when the innermost object is small and already has a member of this name.
    bool add(const char *token, std::size_t len, std::uint8_t flags)
    {
        std::string_view text(token + 1, len - 2);
        if (flags & HasEscape) {
            m_decoded.emplace_front();
            decodeString(token, len, m_decoded.front());
            text = m_decoded.front();
        }
        const Level &level = m_levels.back();
        const std::size_t count = m_names.size() - level.firstName;
        if (count < SmallObject) {
            for (std::size_t i = level.firstName; i < m_names.size(); ++i) {
                if (m_names[i].text == text)
                    return false;
            }
        } else {
            if (count == SmallObject) {
                for (std::size_t i = 0; i < count; ++i)
                    m_keys.push_back(key(m_names[level.firstName + i].text, i));
            }
            m_keys.push_back(key(text, count));
        }
        m_names.push_back(Name {text, token});
        return true;
    }

    // The token of the earliest name that repeats one before it in the closing object, or nullptr.
    const char *close()
    {
        const Level level = m_levels.back();
        m_levels.pop_back();
        const char *repeated = nullptr;
        const auto keys = m_keys.begin() + static_cast<std::ptrdiff_t>(level.firstKey);
        std::sort(keys, m_keys.end());
        // Within one hash the keys are in member order.
        for (auto later = keys; later != m_keys.end(); ++later) {
            for (auto earlier = later; earlier != keys && (*(earlier - 1) >> 32) == (*later >> 32);) {
                --earlier;
                const Name &a = name(level, *earlier);
                const Name &b = name(level, *later);
                if (a.text == b.text && (!repeated || b.token < repeated)) {
                    repeated = b.token;
                    break;
                }
            }
        }
        m_keys.resize(level.firstKey);
        m_names.resize(level.firstName);
        if (m_levels.empty())
            m_decoded.clear();
        return repeated;
    }

private:
    static constexpr std::size_t SmallObject = 16;
    struct Name
    {
        std::string_view text;
        const char *token;
    };
    struct Level
    {
        std::size_t firstName;
        std::size_t firstKey;
    };
    // The name's hash above its place in the object.
    static std::uint64_t key(std::string_view text, std::size_t index)
    {
        const auto hash = static_cast<std::uint32_t>(std::hash<std::string_view>()(text));
        return static_cast<std::uint64_t>(hash) << 32 | (index & 0xFFFFFFFFu);
    }
    const Name &name(const Level &level, std::uint64_t key) const
    {
        return m_names[level.firstName + static_cast<std::size_t>(key & 0xFFFFFFFFu)];
    }

    std::vector<Name> m_names;
    std::vector<std::uint64_t> m_keys;
    std::vector<Level> m_levels;
    // Names with escapes, decoded. A list keeps each in place, and costs nothing while empty:
    // a parser is made for every small container a reader walks.
    std::forward_list<std::string> m_decoded;
};

// 1 for the bytes that a string holds as they are: not a quote, backslash or slash, not a
// control character and not part of a multi-byte character.
const struct PlainTable
{
    PlainTable()
    {
        for (int c = 0x20; c < 0x80; ++c)
            plain[c] = c != '"' && c != '\'' && c != '\\' && c != '/';
    }
    unsigned char operator[](unsigned char c) const { return plain[c]; }
    unsigned char plain[256] = {};
} PlainInString;

// The deepest indentation the writer makes, to compare a line's start with at once.
const std::string Indentation(2 * MaxDepth, ' ');

// What a sink sees of the parse besides its own calls.
struct ParseState
{
    std::uint64_t departures = 0; // counts every departure from the written layout
    int level = 0; // open containers
};

// The reader: validates everything and reports tokens to a sink, while checking each
// stretch of white space against the writer's layout. Open containers live on an explicit
// stack, so no input can exhaust the call stack.
//
// A Sink has begin(kind, at, departuresBefore) and end(after) for containers (level then
// counts the container), name(token, len, flags, departuresBefore) and scalar(kind, token,
// len, flags, departuresBefore), and stopped(), asked after each child of the outermost
// container: true ends the parse there.
template<class Sink> class Parser
{
public:
    Parser(ParseState &state, const char *base, const char *begin, const char *end, int baseDepth, Sink &sink)
        : m_state(state), m_base(base), p(begin), m_end(end), m_baseDepth(baseDepth), m_sink(sink)
    {
    }

    // Parses the one value that fills the range, or its start up to where the sink stopped.
    void parseSpan()
    {
        if (parseValue() && p != m_end)
            unexpected();
    }

    // Parses a whole file: white space and comments around one value. False when there is no value.
    bool parseFile()
    {
        if (m_end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
            p += 3;
        skipSpace();
        if (p == m_end)
            return false;
        parseValue();
        skipSpace();
        if (p != m_end)
            unexpected();
        return true;
    }

private:
    [[noreturn]] void fail(const char *at, const std::string &description)
    {
        throw SyntaxError(static_cast<std::size_t>(at - m_base), description);
    }
    [[noreturn]] void failRepeated(const char *token)
    {
        const char *end = token + 1;
        while (*end != *token)
            end += *end == '\\' ? 2 : 1;
        fail(token, "Duplicate member name (" + std::string(token, end + 1) + ") encountered.");
    }
    [[noreturn]] void unexpected()
    {
        if (p >= m_end)
            fail(m_end, "Unexpected EOF encountered.");
        fail(p, "Unexpected token (" + tokenText(p, m_end) + ") encountered.");
    }

    // Parses one value and everything inside it. Returns false when the sink stopped it.
    bool parseValue()
    {
        startValue();
        while (m_state.level > 0) {
            const int level = m_state.level;
            if (level == 1 && m_sink.stopped())
                return false;
            const bool object = m_open[level] == Kind::Object;
            const char closer = object ? '}' : ']';
            // The written layout, taken at once: "," after an item, a line break and the
            // indentation of the next one; or the line of the closing bracket.
            const char *next = m_empty[level] ? p : p < m_end && *p == ',' ? p + 1 : nullptr;
            std::size_t indent = next ? indentAt(next, level) : 0;
            if (indent > 0 && next[indent] != closer) {
                p = next + indent;
            } else if (!m_empty[level] && (indent = indentAt(p, level - 1)) > 0 && p[indent] == closer) {
                p += indent;
                close(object);
                continue;
            } else if (!nextItemInOtherLayout(level, object, closer)) {
                continue;
            }
            m_empty[level] = false;
            if (object)
                parseName();
            startValue();
        }
        return true;
    }

    // Takes what comes after an item, or after an opening bracket, in any layout: the
    // closing bracket (returns false), or a comma and the space before the next item.
    bool nextItemInOtherLayout(int level, bool object, char closer)
    {
        const char *space = skipSpace();
        if (p < m_end && *p == closer) {
            // Written as "{}" when empty; "[", a line break and "]" when empty.
            if (object && m_empty[level])
                expectNoSpace(space);
            else
                expectIndent(space, level - 1);
            close(object);
            return false;
        }
        if (!m_empty[level]) {
            if (p >= m_end || *p != ',')
                unexpected();
            expectNoSpace(space);
            ++p;
            space = skipSpace();
        }
        expectIndent(space, level);
        return true;
    }

    // A scalar whole, or a container's opening bracket.
    void startValue()
    {
        if (p >= m_end)
            unexpected();
        const std::uint64_t before = m_state.departures;
        const char *token = p;
        switch (*p) {
        case '{':
            open(Kind::Object, before);
            return;
        case '[':
            open(Kind::Array, before);
            return;
        case '"':
        case '\'': {
            const std::uint8_t flags = scanString();
            m_sink.scalar(Kind::String, token, static_cast<std::size_t>(p - token), flags, before);
            return;
        }
        case 't':
            literal("true", Kind::True);
            return;
        case 'f':
            literal("false", Kind::False);
            return;
        case 'n':
            literal("null", Kind::Null);
            return;
        default:
            if (*p != '-' && (*p < '0' || *p > '9'))
                unexpected();
            scanNumber();
            m_sink.scalar(Kind::Number, token, static_cast<std::size_t>(p - token), 0, before);
        }
    }

    // A member's name and the colon after it, written as "name" : value.
    void parseName()
    {
        if (p >= m_end || (*p != '"' && *p != '\''))
            unexpected();
        const std::uint64_t before = m_state.departures;
        const char *token = p;
        const std::uint8_t flags = scanString();
        const std::size_t len = static_cast<std::size_t>(p - token);
        if (!m_names.add(token, len, flags))
            failRepeated(token);
        m_sink.name(token, len, flags, before);
        if (m_end - p >= 4 && std::memcmp(p, " : ", 3) == 0 && !isSpaceOrSlash(p[3])) {
            p += 3;
            return;
        }
        const char *space = skipSpace();
        if (p >= m_end || *p != ':')
            unexpected();
        expectOneSpace(space);
        ++p;
        space = skipSpace();
        expectOneSpace(space);
    }

    void open(Kind kind, std::uint64_t before)
    {
        if (m_baseDepth + m_state.level >= MaxDepth)
            fail(p, "Nesting deeper than " + std::to_string(MaxDepth) + " levels.");
        ++m_state.level;
        m_open[m_state.level] = kind;
        m_empty[m_state.level] = true;
        if (kind == Kind::Object)
            m_names.open();
        m_sink.begin(kind, p, before);
        ++p;
    }

    void close(bool object)
    {
        if (object) {
            if (const char *repeated = m_names.close())
                failRepeated(repeated);
        }
        ++p;
        m_sink.end(p);
        --m_state.level;
    }

    // Skips white space and comments; returns where they started.
    const char *skipSpace()
    {
        const char *start = p;
        while (p < m_end) {
            const char c = *p;
            if (c == ' ' || c == '\r' || c == '\n' || c == '\t') {
                ++p;
            } else if (c == '/' && m_end - p >= 2 && p[1] == '/') {
                ++m_state.departures;
                p += 2;
                while (p < m_end && *p != '\n' && *p != '\r')
                    ++p;
            } else if (c == '/' && m_end - p >= 2 && p[1] == '*') {
                ++m_state.departures;
                const char *q = p + 2;
                while (m_end - q >= 2 && !(q[0] == '*' && q[1] == '/'))
                    ++q;
                if (m_end - q < 2)
                    fail(m_end, "Unexpected EOF encountered.");
                p = q + 2;
            } else {
                break;
            }
        }
        return start;
    }

    void expectNoSpace(const char *start)
    {
        if (p != start)
            ++m_state.departures;
    }
    void expectOneSpace(const char *start)
    {
        if (p - start != 1 || *start != ' ')
            ++m_state.departures;
    }
    // A line break and the indentation of the items of the container at level.
    void expectIndent(const char *start, int level)
    {
        if (start == p || indentAt(start, level) != static_cast<std::size_t>(p - start))
            ++m_state.departures;
    }

    static bool isSpaceOrSlash(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '/'; }

    // The length of a line break and the indentation of the items of the container at level
    // when the text at `at` starts with exactly that, followed by no more white space or
    // comment; otherwise 0.
    std::size_t indentAt(const char *at, int level) const
    {
        const std::size_t spaces = 2 * static_cast<std::size_t>(m_baseDepth + level);
        if (static_cast<std::size_t>(m_end - at) < spaces + 3 || at[0] != '\r' || at[1] != '\n')
            return 0;
        if (std::memcmp(at + 2, Indentation.data(), spaces) != 0)
            return 0;
        return isSpaceOrSlash(at[spaces + 2]) ? 0 : spaces + 2;
    }

    std::uint8_t scanString()
    {
        const char quote = *p;
        std::uint8_t flags = 0;
        if (quote == '\'') {
            flags |= SingleQuoted;
            ++m_state.departures;
        }
        ++p;
        for (;;) {
            p = skipPlain(p, m_end);
            if (p == m_end)
                fail(m_end, "Unexpected EOF encountered.");
            const auto c = static_cast<unsigned char>(*p);
            if (c == static_cast<unsigned char>(quote)) {
                ++p;
                return flags;
            }
            if (c == '\\') {
                flags |= HasEscape;
                scanEscape();
            } else if (c >= 0x80) {
                const std::size_t n = utf8Length(reinterpret_cast<const unsigned char *>(p),
                                                 reinterpret_cast<const unsigned char *>(m_end));
                if (n == 0)
                    fail(p, "Invalid UTF-8 sequence encountered.");
                p += n;
            } else if (c == '\n' || c == '\r') {
                fail(p, "Unterminated string encountered.");
            } else if (c == '"' || c == '\'') {
                ++p; // the other quote
            } else {
                // The writer escapes a slash and every control character.
                ++m_state.departures;
                ++p;
            }
        }
    }

    // Where the run of plain string bytes from `from` ends. A free function over locals: a
    // loop over the member pointer reloads and stores it for every byte, since the bytes it
    // reads might alias it.
    static const char *skipPlain(const char *from, const char *end)
    {
        while (from < end && PlainInString[static_cast<unsigned char>(*from)])
            ++from;
        return from;
    }

    void scanEscape()
    {
        if (m_end - p < 2)
            fail(m_end, "Unexpected EOF encountered.");
        switch (p[1]) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            p += 2;
            return;
        case '\'':
            ++m_state.departures;
            p += 2;
            return;
        case 'u':
            break;
        default:
            fail(p, "Invalid escape sequence (\\" + tokenText(p + 1, m_end) + ") encountered.");
        }
        if (m_end - p < 6)
            fail(m_end, "Unexpected EOF encountered.");
        const int v = hex4(p + 2);
        if (v < 0)
            fail(p, "Invalid unicode escape sequence encountered.");
        // The writer uses \u00XX, upper case, only for control characters without a short escape.
        const bool written
            = v < 0x20 && v != 8 && v != 9 && v != 10 && v != 12 && v != 13 && !(p[5] >= 'a' && p[5] <= 'f');
        if (!written)
            ++m_state.departures;
        p += 6;
    }

    void scanDigits()
    {
        if (p >= m_end || *p < '0' || *p > '9')
            unexpected();
        while (p < m_end && *p >= '0' && *p <= '9')
            ++p;
    }

    void scanNumber()
    {
        if (*p == '-')
            ++p;
        if (p < m_end && *p == '0')
            ++p;
        else
            scanDigits();
        if (p < m_end && *p == '.') {
            ++p;
            scanDigits();
        }
        if (p < m_end && (*p == 'e' || *p == 'E')) {
            ++p;
            if (p < m_end && (*p == '+' || *p == '-'))
                ++p;
            scanDigits();
        }
    }

    void literal(std::string_view word, Kind kind)
    {
        if (static_cast<std::size_t>(m_end - p) < word.size() || std::memcmp(p, word.data(), word.size()) != 0)
            unexpected();
        m_sink.scalar(kind, p, word.size(), 0, m_state.departures);
        p += word.size();
    }

    ParseState &m_state;
    const char *m_base;
    const char *p;
    const char *m_end;
    int m_baseDepth;
    Sink &m_sink;
    // The open containers, level 1 first at index 1: their kind and whether they have an item yet.
    Kind m_open[MaxDepth + 1] = {};
    bool m_empty[MaxDepth + 1] = {};
    OpenObjects m_names;
};

// Builds the node of one member or element from what the parser reports of it.
class NodeRecorder
{
public:
    NodeRecorder(const char *base, int depth, const ParseState &state)
        : m_base(base), m_depth(static_cast<std::uint16_t>(depth)), m_state(state)
    {
    }
    std::uint64_t offset(const char *at) const { return static_cast<std::uint64_t>(at - m_base); }
    const Node &node() const { return m_node; }
    void name(const char *token, std::size_t len, std::uint8_t flags, std::uint64_t before)
    {
        m_node = Node();
        m_node.nameOff = offset(token);
        m_node.nameLen = len;
        m_node.nameFlags = flags;
        if (m_state.departures == before)
            m_node.flags = NameCanonical;
        m_memberBefore = before;
    }
    // An element has no name: its text starts with its value.
    void element(std::uint64_t before)
    {
        m_node = Node();
        m_memberBefore = before;
    }
    void startValue(Kind kind, const char *at, std::uint8_t flags, std::uint64_t before)
    {
        m_node.kind = kind;
        m_node.valueFlags = flags;
        m_node.valOff = offset(at);
        m_valueBefore = before;
    }
    const Node &finishValue(const char *after)
    {
        m_node.valLen = offset(after) - m_node.valOff;
        m_node.depth = m_depth;
        if (m_state.departures == m_valueBefore)
            m_node.flags |= ValueCanonical;
        if (m_state.departures == m_memberBefore)
            m_node.flags |= MemberCanonical;
        return m_node;
    }

private:
    const char *m_base;
    std::uint16_t m_depth;
    const ParseState &m_state;
    Node m_node;
    std::uint64_t m_memberBefore = 0;
    std::uint64_t m_valueBefore = 0;
};

// Describes the direct children of the outermost value and passes each to a callback.
class ChildSink
{
public:
    ChildSink(const char *base, int depth, const ParseState &state, const std::function<bool(const Node &)> &visit)
        : m_state(state), m_child(base, depth + 1, state), m_visit(visit)
    {
    }
    void begin(Kind kind, const char *at, std::uint64_t before)
    {
        if (m_state.level == 1) {
            top.kind = kind;
            top.valOff = m_child.offset(at);
            m_topBefore = before;
        } else if (m_state.level == 2) {
            startValue(kind, at, 0, before);
        }
    }
    void end(const char *after)
    {
        if (m_state.level == 2) {
            m_stopped = !m_visit(m_child.finishValue(after));
        } else if (m_state.level == 1) {
            top.valLen = m_child.offset(after) - top.valOff;
            if (m_state.departures == m_topBefore)
                top.flags |= ValueCanonical;
        }
    }
    void name(const char *token, std::size_t len, std::uint8_t flags, std::uint64_t before)
    {
        if (m_state.level == 1)
            m_child.name(token, len, flags, before);
    }
    void scalar(Kind kind, const char *token, std::size_t len, std::uint8_t flags, std::uint64_t before)
    {
        if (m_state.level == 1) {
            startValue(kind, token, flags, before);
            m_stopped = !m_visit(m_child.finishValue(token + len));
        } else if (m_state.level == 0) {
            top.kind = kind;
            top.valOff = m_child.offset(token);
            top.valLen = len;
        }
    }
    bool stopped() const { return m_stopped; }
    // The child being read, as far as it has been.
    const Node &current() const { return m_child.node(); }

    Node top;

private:
    void startValue(Kind kind, const char *at, std::uint8_t flags, std::uint64_t before)
    {
        if (top.kind == Kind::Array)
            m_child.element(before);
        m_child.startValue(kind, at, flags, before);
    }

    const ParseState &m_state;
    NodeRecorder m_child;
    const std::function<bool(const Node &)> &m_visit;
    std::uint64_t m_topBefore = 0;
    bool m_stopped = false;
};

// A ChildSink that also tells a watcher of each child as its value starts, of each member
// of an object child once its text has been read, and, where the watcher asks, of the values
// nested two levels inside such a member.
//
// Levels as the parser counts them: 1 the top-level object, 2 a child of it, 3 a member of
// that child, 4 and 5 the containers inside such a member.
class WatchedSink
{
public:
    WatchedSink(const char *base, const ParseState &state, const std::function<bool(const Node &)> &appendChild,
                LoadWatcher &watcher)
        : m_state(state), m_children(base, 0, state, appendChild),
          m_member(base, 2, state), m_inner {NodeRecorder(base, 3, state), NodeRecorder(base, 4, state)},
          m_watcher(watcher)
    {
    }
    void begin(Kind kind, const char *at, std::uint64_t before)
    {
        const int level = m_state.level;
        if (level == 3 && m_inObjectChild) {
            m_member.startValue(kind, at, 0, before);
            m_innerWanted = m_watcher.wantsInnerValues(m_member.node());
            m_innerParent[0] = kind;
        } else if (m_innerWanted && (level == 4 || level == 5)) {
            startInner(level - 4, kind, at, 0, before);
            if (level == 4)
                m_innerParent[1] = kind;
        }
        m_children.begin(kind, at, before);
        if (level == 2 && m_children.top.kind == Kind::Object) {
            m_inObjectChild = kind == Kind::Object;
            m_watcher.memberStarts(m_children.current());
        }
    }
    void end(const char *after)
    {
        const int level = m_state.level;
        if (m_innerWanted && level == 5)
            m_watcher.innerValue(m_inner[1].finishValue(after), &m_inner[0].node());
        else if (m_innerWanted && level == 4)
            m_watcher.innerValue(m_inner[0].finishValue(after), nullptr);
        if (level == 3 && m_inObjectChild) {
            m_innerWanted = false;
            m_watcher.innerMember(m_member.finishValue(after));
        }
        m_children.end(after);
    }
    void name(const char *token, std::size_t len, std::uint8_t flags, std::uint64_t before)
    {
        const int level = m_state.level;
        if (level == 2 && m_inObjectChild)
            m_member.name(token, len, flags, before);
        else if (m_innerWanted && (level == 3 || level == 4))
            m_inner[level - 3].name(token, len, flags, before);
        m_children.name(token, len, flags, before);
    }
    void scalar(Kind kind, const char *token, std::size_t len, std::uint8_t flags, std::uint64_t before)
    {
        const int level = m_state.level;
        if (level == 2 && m_inObjectChild) {
            m_member.startValue(kind, token, flags, before);
            m_watcher.innerMember(m_member.finishValue(token + len));
        } else if (m_innerWanted && (level == 3 || level == 4)) {
            const int at = level - 3;
            startInner(at, kind, token, flags, before);
            m_watcher.innerValue(m_inner[at].finishValue(token + len), at == 0 ? nullptr : &m_inner[0].node());
        }
        m_children.scalar(kind, token, len, flags, before);
        if (level == 1 && m_children.top.kind == Kind::Object) {
            m_inObjectChild = false;
            m_watcher.memberStarts(m_children.current());
        }
    }
    bool stopped() const { return m_children.stopped(); }
    const Node &top() const { return m_children.top; }

private:
    // A value nested in a wanted member: a child of it (at 0) or an entry of such a child (at 1).
    void startInner(int at, Kind kind, const char *token, std::uint8_t flags, std::uint64_t before)
    {
        NodeRecorder &recorder = m_inner[at];
        if (m_innerParent[at] == Kind::Array)
            recorder.element(before);
        recorder.startValue(kind, token, flags, before);
    }

    const ParseState &m_state;
    ChildSink m_children;
    NodeRecorder m_member;
    NodeRecorder m_inner[2];
    Kind m_innerParent[2] = {Kind::Null, Kind::Null}; // the container each of m_inner sits in
    LoadWatcher &m_watcher;
    bool m_inObjectChild = false;
    bool m_innerWanted = false; // inside a member whose values the watcher asked for
};

// Writes the tokens again in the writer's layout.
class FormatSink
{
public:
    FormatSink(const ParseState &state, int depth, bool formatted, ByteOutput &out)
        : m_state(state), m_depth(depth), m_formatted(formatted), m_out(out)
    {
    }
    void begin(Kind kind, const char *, std::uint64_t)
    {
        beforeValue(m_state.level - 1); // the container is already open
        m_out.text(kind == Kind::Object ? "{" : "[");
        m_counts.push_back(0);
        m_objects.push_back(kind == Kind::Object);
    }
    void end(const char *)
    {
        const int depth = m_depth + m_state.level - 1;
        if (m_objects.back()) {
            if (m_counts.back() > 0)
                m_out.newline(depth, m_formatted);
            m_out.text("}");
        } else {
            m_out.newline(depth, m_formatted);
            m_out.text("]");
        }
        m_counts.pop_back();
        m_objects.pop_back();
    }
    void name(const char *token, std::size_t len, std::uint8_t flags, std::uint64_t before)
    {
        separator(m_state.level);
        string(token, len, flags, before);
        m_out.text(m_formatted ? " : " : ":");
        m_afterName = true;
    }
    void scalar(Kind kind, const char *token, std::size_t len, std::uint8_t flags, std::uint64_t before)
    {
        beforeValue(m_state.level);
        if (kind == Kind::String)
            string(token, len, flags, before);
        else
            m_out.text(token, len);
    }
    bool stopped() const { return false; }

private:
    // Before a member or element of the container at level.
    void separator(int level)
    {
        if (m_counts.empty())
            return;
        if (m_counts.back() > 0)
            m_out.text(",");
        ++m_counts.back();
        m_out.newline(m_depth + level, m_formatted);
    }
    void beforeValue(int level)
    {
        if (m_afterName) {
            m_afterName = false;
            return;
        }
        separator(level);
    }
    void string(const char *token, std::size_t len, std::uint8_t flags, std::uint64_t before)
    {
        if (m_state.departures == before && !(flags & SingleQuoted)) {
            m_out.text(token, len);
            return;
        }
        decodeString(token, len, m_decoded);
        m_encoded.clear();
        appendStringToken(m_encoded, m_decoded);
        m_out.text(m_encoded);
    }

    const ParseState &m_state;
    int m_depth;
    bool m_formatted;
    ByteOutput &m_out;
    std::vector<int> m_counts;
    std::vector<bool> m_objects;
    bool m_afterName = false;
    std::string m_decoded;
    std::string m_encoded;
};

// Appends children to a node array, which numbers them with 32-bit integers.
std::function<bool(const Node &)> appendTo(NodeArray &nodes)
{
    return [&nodes](const Node &node) {
        if (nodes.size() >= 0x7FFFFFFF)
            throw SyntaxError(node.valOff, "Too many values.");
        nodes.push_back(node);
        return true;
    };
}

} // namespace

void lineAndColumn(const char *data, std::size_t size, std::size_t offset, std::int64_t &line, std::int64_t &column)
{
    if (offset > size)
        offset = size;
    line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (data[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    column = 1;
    for (std::size_t i = lineStart; i < offset; ++i) {
        if ((static_cast<unsigned char>(data[i]) & 0xC0) != 0x80)
            ++column;
    }
}

bool parseText(const char *data, std::size_t size, Node &top, NodeArray &nodes, LoadWatcher *watcher)
{
    ParseState state;
    if (watcher) {
        const std::function<bool(const Node &)> keepNothing = [watcher](const Node &child) {
            watcher->memberEnds(child);
            return true;
        };
        WatchedSink sink(data, state, keepNothing, *watcher);
        Parser<WatchedSink> parser(state, data, data, data + size, 0, sink);
        if (!parser.parseFile())
            return false;
        top = sink.top();
        return true;
    }
    // A sink of its own, so that the watching costs the store's every other load nothing.
    const auto appendChild = appendTo(nodes);
    ChildSink sink(data, 0, state, appendChild);
    Parser<ChildSink> parser(state, data, data, data + size, 0, sink);
    if (!parser.parseFile())
        return false;
    top = sink.top;
    return true;
}

void parseChildren(const char *data, std::uint64_t off, std::uint64_t len, int depth, NodeArray &nodes)
{
    visitChildren(data, off, len, depth, appendTo(nodes));
}

void visitChildren(const char *data, std::uint64_t off, std::uint64_t len, int depth,
                   const std::function<bool(const Node &)> &visit)
{
    ParseState state;
    ChildSink sink(data, depth, state, visit);
    Parser<ChildSink> parser(state, data, data + off, data + off + len, depth, sink);
    parser.parseSpan();
}

void reformat(const char *data, std::uint64_t off, std::uint64_t len, int depth, bool formatted, ByteOutput &out)
{
    ParseState state;
    FormatSink sink(state, depth, formatted, out);
    Parser<FormatSink> parser(state, data, data + off, data + off + len, depth, sink);
    parser.parseSpan();
}

void decodeString(const char *token, std::size_t len, std::string &out)
{
    out.clear();
    const char *p = token + 1;
    const char *const end = token + len - 1;
    while (p < end) {
        const char *bs = static_cast<const char *>(std::memchr(p, '\\', static_cast<std::size_t>(end - p)));
        if (!bs) {
            out.append(p, static_cast<std::size_t>(end - p));
            break;
        }
        out.append(p, static_cast<std::size_t>(bs - p));
        p = bs + 2;
        switch (bs[1]) {
        case 'b':
            out.push_back('\b');
            break;
        case 'f':
            out.push_back('\f');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'u': {
            unsigned cp = static_cast<unsigned>(hex4(p));
            p += 4;
            if (cp >= 0xD800 && cp <= 0xDBFF && end - p >= 6 && p[0] == '\\' && p[1] == 'u') {
                const int low = hex4(p + 2);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<unsigned>(low) - 0xDC00);
                    p += 6;
                }
            }
            if (cp >= 0xD800 && cp <= 0xDFFF)
                cp = 0xFFFD;
            appendUtf8(out, cp);
            break;
        }
        default: // quotes, backslash, slash
            out.push_back(bs[1]);
        }
    }
}

} // namespace tally::json
