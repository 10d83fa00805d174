/*
 * Reads JSON text in one forward pass, validates it, and either records where the outermost
 * value's direct children lie or writes the tokens out again in the writer's layout. The parser
 * walks the text and hands tokens to a sink chosen as a template parameter; both share one
 * ParseState, whose nesting level tells the sink where a token belongs and whose departure count
 * tells it whether a stretch already looks as written. Deeper containers are checked but not
 * recorded: a caller passes a child's offset and length back in to get the next layer. Offsets are
 * counted from the start of the whole text, also when only a range of it is parsed. The string
 * decoder relies on this validation and reads escapes without checking them again.
 */
#include "storage/json_reader.h"

#include "storage/json_writer.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tally::json {

namespace {

// Requests from this size up are mapped directly on Linux. Allocation and release both test
// against it, so the two must stay in step.
constexpr std::size_t LargeBlock = 1024 * 1024;
constexpr std::size_t HugePage = 2 * 1024 * 1024;

// Rounds up to a multiple of to. The sum can wrap for an n near the top of the range and then
// gives a small result, which allocateLarge detects.
std::size_t roundUp(std::size_t n, std::size_t to)
{
    return (n + to - 1) / to * to;
}

} // namespace

// Returns nullptr on failure and does not throw. The block must go back through freeLarge with the
// same byte count, because that count decides how it is released.
void *allocateLarge(std::size_t bytes) noexcept
{
#if defined(__linux__)
    if (bytes >= LargeBlock) {
        const std::size_t size = roundUp(bytes, HugePage);
        // A rounded size below the request means the addition in roundUp wrapped.
        if (size < bytes)
            return nullptr;
        // mmap promises only ordinary page alignment, so one extra huge page is mapped to leave
        // room for an aligned block. A request of 3 MiB becomes a size of 4 MiB and a mapping of 6
        // MiB.
        void *raw = mmap(nullptr, size + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            return nullptr;
        auto *start = static_cast<char *>(raw);
        // Moves up to the next 2 MiB boundary, less than one huge page past start, so the aligned
        // block still fits in the mapping.
        auto *aligned = reinterpret_cast<char *>(roundUp(reinterpret_cast<std::uintptr_t>(start), HugePage));
        if (aligned > start)
            munmap(start, static_cast<std::size_t>(aligned - start));
        // Gives back the tail. Together with the head this returns exactly the extra huge page,
        // leaving a mapping of size bytes, which is what freeLarge unmaps.
        if (aligned + size < start + size + HugePage)
            munmap(aligned + size, static_cast<std::size_t>(start + size + HugePage - (aligned + size)));
        // Only a hint: the result is ignored because the memory is usable with ordinary pages too.
        madvise(aligned, size, MADV_HUGEPAGE);
        return aligned;
    }
#endif
    // malloc(0) may return a null pointer, which callers could not tell from failure, so at least
    // one byte is requested.
    return std::malloc(bytes > 0 ? bytes : 1);
}

// bytes must be the count given to allocateLarge, not the rounded size. A count on the other side
// of LargeBlock would send mapped memory to free, or heap memory to munmap.
void freeLarge(void *p, std::size_t bytes) noexcept
{
    if (!p)
        return;
#if defined(__linux__)
    if (bytes >= LargeBlock) {
        munmap(p, roundUp(bytes, HugePage));
        return;
    }
#endif
    std::free(p);
}

namespace {

// Parser::open keeps base depth plus level within MaxDepth, so the longest indentation compared is
// 2 * MaxDepth spaces and stays inside this buffer.
constexpr int MaxIndent = 2 * (MaxDepth + 2);

// A ready-made run of blanks, so that indentation can be checked with one memcmp.
struct Spaces
{
    Spaces() { std::memset(text, ' ', sizeof text); }
    char text[MaxIndent];
};
const Spaces spaces;

// Returns -1 for a character that is not a hexadecimal digit; both letter cases are accepted.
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

// Reads four digits, which the caller must know to be readable, and returns -1 if one is not
// hexadecimal. "00e9" runs through 0, 0, 14 and 14 * 16 + 9 = 233.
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
    // Reads p[0] without a check, so the range must not be empty. An ASCII byte falls through to
    // the final 0, so callers handle ASCII themselves.
    const unsigned char c = p[0];
    const std::size_t avail = static_cast<std::size_t>(end - p);
    // C0 and C1 are left out because they could only start overlong forms of ASCII characters.
    if (c >= 0xC2 && c <= 0xDF)
        return avail >= 2 && (p[1] & 0xC0) == 0x80 ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (avail < 3 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80)
            return 0;
        // After E0 a second byte below A0 would encode a value under 0x800, which fits in two
        // bytes.
        if (c == 0xE0 && p[1] < 0xA0)
            return 0;
        // ED followed by A0 or higher would encode D800 to DFFF, the surrogate range.
        if (c == 0xED && p[1] >= 0xA0)
            return 0;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (avail < 4 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80 || (p[3] & 0xC0) != 0x80)
            return 0;
        // After F0 a second byte below 90 would encode a value under 0x10000, which fits in three
        // bytes.
        if (c == 0xF0 && p[1] < 0x90)
            return 0;
        // F4 90 80 80 would be 0x110000, the first value past the Unicode range.
        if (c == 0xF4 && p[1] >= 0x90)
            return 0;
        return 4;
    }
    return 0;
}

// Writes one to four bytes by the size of cp. 0x20AC takes the three-byte branch and gives E2 82
// AC. Surrogates are not filtered here; decodeString replaces them before calling.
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

// 32-bit FNV-1a with the lowest bit forced on. Different names can share a hash, so an equal hash
// only selects candidates and NameChecker::close still compares the bytes.
std::uint32_t hashBytes(const char *p, std::size_t n)
{
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < n; ++i)
        h = (h ^ static_cast<unsigned char>(p[i])) * 16777619u;
    return h | 1;
}

// Member names of the open objects, to refuse a name given twice in one object. Small
// objects are compared name by name; large ones collect hashes and are checked by sorting
// when they close, which touches memory in order instead of at random.
class NameChecker
{
public:
    // Returns false when the object at the innermost level already has this name.
    bool add(const char *token, std::size_t len, std::uint8_t flags)
    {
        // Strips the quotes. Without escapes the name is compared in place, so the stored pointers
        // refer to the parsed text and need it to stay alive.
        const char *p = token + 1;
        std::size_t n = len - 2;
        if (flags & HasEscape) {
            m_decoded.emplace_back();
            decodeString(token, len, m_decoded.back());
            p = m_decoded.back().data();
            n = m_decoded.back().size();
        }
        // Nested objects share m_names. An inner object removes its names when it closes, so the
        // entries from level.first to the end belong to the innermost open object.
        Level &level = m_levels.back();
        const std::size_t count = m_names.size() - level.first;
        if (count < SmallObject) {
            for (std::size_t i = level.first; i < m_names.size(); ++i) {
                const Name &other = m_names[i];
                if (other.n == n && std::memcmp(other.p, p, n) == 0)
                    return false;
            }
        } else {
            // The 17th name switches the object to hashing. The 16 names before it get their keys
            // first, so that close sees the whole object. From here on add reports no duplicates
            // for this object.
            if (count == SmallObject) {
                for (std::size_t i = level.first; i < m_names.size(); ++i)
                    level.keys.push_back(key(m_names[i], i - level.first));
            }
            level.keys.push_back(key(Name {p, token, n}, count));
        }
        m_names.push_back(Name {p, token, n});
        return true;
    }
    void open() { m_levels.push_back(Level {m_names.size(), {}}); }
    // Returns the token of a repeated name of the closing object, or nullptr.
    const char *close()
    {
        Level &level = m_levels.back();
        const char *repeated = nullptr;
        if (!level.keys.empty()) {
            // The hash fills the upper half of a key, so equal hashes become neighbours, and
            // within such a run the names stay in the order they were given.
            std::sort(level.keys.begin(), level.keys.end());
            for (std::size_t i = 1; i < level.keys.size() && !repeated; ++i) {
                const std::uint64_t hash = level.keys[i] >> 32;
                if (hash != level.keys[i - 1] >> 32)
                    continue;
                // Names with this hash: report the later of any two equal ones.
                for (std::size_t j = i - 1; j < level.keys.size() && (level.keys[j] >> 32) == hash && !repeated; ++j) {
                    for (std::size_t k = j + 1; k < level.keys.size() && (level.keys[k] >> 32) == hash; ++k) {
                        // The lower 32 bits are the index within the object, so adding level.first
                        // finds the name in the shared array. As j comes before k, b is the later
                        // of the two in the text.
                        const Name &a = m_names[level.first + (level.keys[j] & 0xFFFFFFFFu)];
                        const Name &b = m_names[level.first + (level.keys[k] & 0xFFFFFFFFu)];
                        if (a.n == b.n && std::memcmp(a.p, b.p, a.n) == 0) {
                            repeated = b.token;
                            break;
                        }
                    }
                }
            }
        }
        // Drops the names of the closing object, leaving the enclosing object's names at the end
        // again for its next add.
        m_names.truncate(level.first);
        m_levels.pop_back();
        // Decoded names of enclosing objects may still be in use, so the storage is emptied only
        // when the outermost object closes.
        if (m_levels.empty())
            m_decoded.clear();
        return repeated;
    }

private:
    static constexpr std::size_t SmallObject = 16;
    struct Name
    {
        const char *p;
        const char *token;
        std::size_t n;
    };
    struct Level
    {
        std::size_t first;
        LargeVector<std::uint64_t> keys; // hash << 32 | index within the object
    };
    static std::uint64_t key(const Name &name, std::size_t index)
    {
        return static_cast<std::uint64_t>(hashBytes(name.p, name.n)) << 32 | (index & 0xFFFFFFFFu);
    }

    ChunkedArray<Name> m_names;
    std::vector<Level> m_levels;
    // A deque, because adding at the end leaves existing strings where they are. Name::p points
    // into them, and a vector would move short strings when it grew.
    std::deque<std::string> m_decoded;
};

// Shared by the parser, which changes it, and the sink, which reads it. dirty only grows: taking
// its value before a token and comparing later tells whether that stretch followed the written
// layout.
struct ParseState
{
    std::uint64_t dirty = 0; // counts every departure from the written layout
    int level = 0; // open containers
};

// Names the offending character in an error message: a whole UTF-8 sequence, a printable ASCII
// character as it is, or another byte as hex, so that byte 01 becomes #$01. p must be before end.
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

// The reader: an iterative parser (no recursion, so no input can exhaust the stack)
// that validates everything and reports tokens to a sink, while checking each stretch
// of white space against the writer's layout.
template<class Sink> class Parser
{
public:
    Parser(ParseState &state, const char *base, const char *begin, const char *end, int baseDepth, Sink &sink)
        : m_state(state), dirty(state.dirty), level(state.level), m_base(base), p(begin), m_end(end),
          m_baseDepth(baseDepth), m_sink(sink)
    {
    }

    // Parses the one value that fills the range.
    void parseSpan()
    {
        // White space around the value is not skipped, so the range must start at its first byte
        // and end just past its last.
        parseValue();
        if (p != m_end)
            unexpected();
    }

    // Parses a whole file: white space and comments around one value. False when there is no value.
    bool parseFile()
    {
        // A UTF-8 byte order mark is skipped without counting as a departure from the layout.
        if (m_end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
            p += 3;
        skipWs();
        if (p == m_end)
            return false;
        parseValue();
        skipWs();
        if (p != m_end)
            unexpected();
        return true;
    }

private:
    [[noreturn]] void fail(const char *at, const std::string &description)
    {
        // The offset is taken from the whole text, not from the start of the parsed range, so it
        // can go straight to lineAndColumn.
        throw SyntaxError(static_cast<std::size_t>(at - m_base), description);
    }
    [[noreturn]] void failRepeated(const char *token)
    {
        // Finds the closing quote again to show the name with its quotes. Stepping over the
        // character after a backslash keeps an escaped quote from ending the search.
        const char *end = token + 1;
        while (end < m_end && *end != *token) {
            if (*end == '\\')
                ++end;
            ++end;
        }
        fail(token,
             "Duplicate member name (" + std::string(token, static_cast<std::size_t>(end + 1 - token))
                 + ") encountered.");
    }
    [[noreturn]] void unexpected()
    {
        if (p >= m_end)
            fail(m_end, "Unexpected EOF encountered.");
        fail(p, "Unexpected token (" + tokenText(p, m_end) + ") encountered.");
    }

    // Moves p past white space and comments and returns where it began, so the caller can judge
    // the gap with an expect function. Comments count as departures here; plain white space counts
    // only if the caller checks it. A slash that starts no comment stays in place for the caller
    // to refuse.
    const char *skipWs()
    {
        const char *start = p;
        while (p < m_end) {
            const char c = *p;
            if (c == ' ' || c == '\r' || c == '\n' || c == '\t') {
                ++p;
            } else if (c == '/' && m_end - p >= 2 && p[1] == '/') {
                ++dirty;
                p += 2;
                while (p < m_end && *p != '\n' && *p != '\r')
                    ++p;
            } else if (c == '/' && m_end - p >= 2 && p[1] == '*') {
                ++dirty;
                const char *close = nullptr;
                for (const char *q = p + 2; m_end - q >= 2; ++q) {
                    if (q[0] == '*' && q[1] == '/') {
                        close = q;
                        break;
                    }
                }
                if (!close)
                    fail(m_end, "Unexpected EOF encountered.");
                p = close + 2;
            } else {
                break;
            }
        }
        return start;
    }
    void expectNone(const char *start)
    {
        if (p != start)
            ++dirty;
    }
    void expectSpace(const char *start)
    {
        if (p - start != 1 || *start != ' ')
            ++dirty;
    }
    // A line break and the indentation of a level of the container being parsed.
    void expectIndent(const char *start, int level)
    {
        // At base depth 0 and level 1 the gap must be CR, LF and two spaces, 4 bytes. The length
        // is tested first, so the later reads stay inside the gap. A lone LF counts as a
        // departure.
        const std::size_t n = 2 * static_cast<std::size_t>(m_baseDepth + level);
        if (static_cast<std::size_t>(p - start) != n + 2 || start[0] != '\r' || start[1] != '\n'
            || std::memcmp(start + 2, spaces.text, n) != 0)
            ++dirty;
    }

    static bool isWsOrSlash(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '/'; }

    // Skips the text when it is exactly a line break and the indentation of a level, with
    // no further white space: the layout of every file this program writes.
    bool skipExactIndent(int level)
    {
        // n + 3 covers CR, LF, the spaces and one byte after them, which is examined below. On
        // failure neither p nor dirty changes, so the caller can take the general way from the
        // same place.
        const std::size_t n = 2 * static_cast<std::size_t>(m_baseDepth + level);
        if (static_cast<std::size_t>(m_end - p) < n + 3 || p[0] != '\r' || p[1] != '\n')
            return false;
#if defined(__SSE2__)
        // One 16-byte comparison covers depths up to 6, where break and indentation take at most
        // 14 bytes and the byte after them is still inside the block.
        if (n + 2 < 16 && m_end - p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i layout
                = _mm_setr_epi8('\r', '\n', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ');
            const unsigned equal = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, layout)));
            // Only the first n + 2 positions matter. At depth 1 that is 4 bytes and a mask of 0xF.
            const unsigned want = (1u << (n + 2)) - 1;
            if ((equal & want) != want || isWsOrSlash(p[n + 2]))
                return false;
            p += n + 2;
            return true;
        }
#endif
        // More white space or a comment after the indentation is left to skipWs, which can count
        // it.
        if (std::memcmp(p + 2, spaces.text, n) != 0 || isWsOrSlash(p[n + 2]))
            return false;
        p += n + 2;
        return true;
    }

    // Raises the level before telling the sink, so a sink sees level 1 for the outermost
    // container. p is still on the bracket at that moment. The depth check also bounds the index
    // into m_stack.
    void open(Kind kind, std::uint64_t dirtyBefore)
    {
        if (m_baseDepth + level >= MaxDepth)
            fail(p, "Nesting deeper than " + std::to_string(MaxDepth) + " levels.");
        ++level;
        m_stack[level] = kind == Kind::Object ? '{' : '[';
        if (kind == Kind::Object)
            m_names.open();
        m_sink.begin(kind, p, dirtyBefore);
        ++p;
    }
    // Runs with p on the closing bracket. The sink is told before the level drops, so begin and
    // end of one container see the same level. Duplicates in large objects surface here, after
    // their members have gone to the sink.
    void close()
    {
        if (m_stack[level] == '{') {
            if (const char *repeated = m_names.close())
                failRepeated(repeated);
        }
        ++p;
        m_sink.end(p);
        --level;
    }

    // Checks one escape at p and moves past it. Nothing is decoded and surrogate pairs are not
    // matched; decodeString does both.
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
            // Accepted, but counted as a departure from the written form.
            ++dirty;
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
        const bool written = v < 0x20 && v != 8 && v != 9 && v != 10 && v != 12 && v != 13
            && hexValue(static_cast<unsigned char>(p[5])) >= 0 && !(p[5] >= 'a' && p[5] <= 'f');
        if (!written)
            ++dirty;
        p += 6;
    }

    // Starts on the opening quote and leaves p just past the closing one. The returned flags tell
    // whether decoding is needed and which quote was used. Only the same quote ends the string, so
    // a double quote may stand bare between single ones.
    __attribute__((always_inline)) std::uint8_t scanString()
    {
        const char quote = *p;
        std::uint8_t flags = 0;
        if (quote == '\'') {
            flags |= SingleQuoted;
            ++dirty;
        }
        ++p;
        for (;;) {
#if defined(__SSE2__)
            const __m128i vq = _mm_set1_epi8(quote);
            const __m128i vbs = _mm_set1_epi8('\\');
            const __m128i vsl = _mm_set1_epi8('/');
            const __m128i v20 = _mm_set1_epi8(0x20);
            while (m_end - p >= 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
                // Signed compare: bytes below 0x20 and all non-ASCII bytes are "less than 0x20".
                const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, vq), _mm_cmpeq_epi8(v, vbs)),
                                                     _mm_or_si128(_mm_cmpeq_epi8(v, vsl), _mm_cmplt_epi8(v, v20)));
                const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(special));
                if (mask) {
                    // The lowest set bit of the mask is the first byte needing attention; the
                    // bytes before it are plain.
                    p += __builtin_ctz(mask);
                    goto special;
                }
                p += 16;
            }
#endif
            // Handles the last bytes, fewer than 16, or the whole string without SSE2. It must
            // stop at the same bytes as the vector loop.
            while (p < m_end) {
                const auto c = static_cast<unsigned char>(*p);
                if (c == static_cast<unsigned char>(quote) || c == '\\' || c == '/' || c < 0x20 || c >= 0x80)
                    goto special;
                ++p;
            }
            fail(m_end, "Unexpected EOF encountered.");
        special:
            const auto c = static_cast<unsigned char>(*p);
            if (c == static_cast<unsigned char>(quote)) {
                ++p;
                return flags;
            }
            if (c == '\\') {
                flags |= HasEscape;
                scanEscape();
            } else if (c == '/') {
                // A bare slash is accepted but counted, because the written form has it as \/,
                // which scanEscape leaves uncounted.
                ++dirty;
                ++p;
            } else if (c >= 0x80) {
                const std::size_t n = utf8Length(reinterpret_cast<const unsigned char *>(p),
                                                 reinterpret_cast<const unsigned char *>(m_end));
                if (n == 0)
                    fail(p, "Invalid UTF-8 sequence encountered.");
                // Steps over the whole sequence, since its continuation bytes would be refused as
                // starting bytes.
                p += n;
            } else if (c == '\n' || c == '\r') {
                fail(p, "Unterminated string encountered.");
            } else {
                // Other control characters are tolerated in raw form but counted, as the written
                // form escapes them.
                ++dirty;
                ++p;
            }
        }
    }

    // Requires at least one digit, which is what refuses "-", "1." and "1e".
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
        // A leading zero stands alone. For "012" the number ends after 0, and the 1 is then
        // refused by whoever looks for the next token.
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

    // Compares only the letters of the word; in "truex" the x is refused afterwards as an
    // unexpected token.
    void literal(const char *word, std::size_t n, Kind kind)
    {
        const std::uint64_t d = dirty;
        if (static_cast<std::size_t>(m_end - p) < n || std::memcmp(p, word, n) != 0)
            unexpected();
        m_sink.scalar(kind, p, n, 0, d);
        p += n;
    }

    // A state machine built on goto with three states: value expects a value, member a name, and
    // afterValue a comma or a closing bracket. m_stack says which kind of container to return to,
    // in place of recursion.
    void parseValue()
    {
        const char *ws;
    value:
        if (p >= m_end)
            unexpected();
        {
            // Taken before the token is read, so that departures inside the value count against it
            // and those before it do not.
            const std::uint64_t d = dirty;
            switch (*p) {
            case '{':
                open(Kind::Object, d);
                if (skipExactIndent(level))
                    goto member;
                ws = skipWs();
                if (p < m_end && *p == '}') {
                    expectNone(ws);
                    close();
                    goto afterValue;
                }
                expectIndent(ws, level);
                goto member;
            case '[':
                open(Kind::Array, d);
                if (skipExactIndent(level))
                    goto value;
                ws = skipWs();
                if (p < m_end && *p == ']') {
                    // An empty array is written with a line break and the indentation of its own
                    // bracket between the brackets, unlike an empty object, which is written as
                    // {}.
                    expectIndent(ws, level - 1);
                    close();
                    goto afterValue;
                }
                expectIndent(ws, level);
                goto value;
            case '"':
            case '\'': {
                const char *t = p;
                const std::uint8_t flags = scanString();
                m_sink.scalar(Kind::String, t, static_cast<std::size_t>(p - t), flags, d);
                goto afterValue;
            }
            case 't':
                literal("true", 4, Kind::True);
                goto afterValue;
            case 'f':
                literal("false", 5, Kind::False);
                goto afterValue;
            case 'n':
                literal("null", 4, Kind::Null);
                goto afterValue;
            default:
                if (*p == '-' || (*p >= '0' && *p <= '9')) {
                    const char *t = p;
                    scanNumber();
                    m_sink.scalar(Kind::Number, t, static_cast<std::size_t>(p - t), 0, d);
                    goto afterValue;
                }
                unexpected();
            }
        }
    member:
        // After a comma this state also refuses a closing brace, so an object cannot end in a
        // comma. An array is held to the same rule in the value state.
        if (p >= m_end || (*p != '"' && *p != '\''))
            unexpected();
        {
            const std::uint64_t d = dirty;
            const char *t = p;
            const std::uint8_t flags = scanString();
            const std::size_t len = static_cast<std::size_t>(p - t);
            if (!m_names.add(t, len, flags))
                failRepeated(t);
            m_sink.name(t, len, flags, d);
        }
        // The written separator, taken in one step. The byte after it must not be white space or a
        // slash, so that a longer gap reaches the counting code below.
        if (m_end - p >= 4 && p[0] == ' ' && p[1] == ':' && p[2] == ' ' && !isWsOrSlash(p[3])) {
            p += 3;
            goto value;
        }
        ws = skipWs();
        if (p >= m_end || *p != ':')
            unexpected();
        expectSpace(ws);
        ++p;
        ws = skipWs();
        expectSpace(ws);
        goto value;
    afterValue:
        // The outermost value is complete, and p is just past it for the caller to check what
        // follows.
        if (level == 0)
            return;
        {
            // The written layout first; anything else goes the general way from the same place.
            const char *mark = p;
            if (p < m_end && *p == ',') {
                ++p;
                if (skipExactIndent(level)) {
                    if (m_stack[level] == '{')
                        goto member;
                    goto value;
                }
            } else if (skipExactIndent(level - 1) && p < m_end && *p == (m_stack[level] == '{' ? '}' : ']')) {
                close();
                goto afterValue;
            }
            // skipExactIndent may have moved p before the bracket failed to match. Restoring p is
            // enough, because the attempt leaves dirty alone.
            p = mark;
        }
        ws = skipWs();
        if (p >= m_end)
            unexpected();
        if (*p == ',') {
            expectNone(ws);
            ++p;
            ws = skipWs();
            expectIndent(ws, level);
            if (m_stack[level] == '{')
                goto member;
            goto value;
        }
        if (*p == (m_stack[level] == '{' ? '}' : ']')) {
            expectIndent(ws, level - 1);
            close();
            goto afterValue;
        }
        unexpected();
    }

    ParseState &m_state;
    std::uint64_t &dirty;
    int &level;
    const char *m_base;
    const char *p;
    const char *m_end;
    int m_baseDepth;
    Sink &m_sink;
    char m_stack[MaxDepth + 1] = {}; // the open containers, level 1 first at index 1
    NameChecker m_names;
};

// Appends the direct children of the outermost value to a node array.
class ChildSink
{
public:
    // depth is that of the parsed container, so its children are stored with depth + 1.
    ChildSink(const char *base, int depth, const ParseState &state, NodeArray &out)
        : m_base(base), m_depth(static_cast<std::uint16_t>(depth + 1)), m_state(state), m_out(out)
    {
    }
    void begin(Kind kind, const char *at, std::uint64_t dirtyBefore)
    {
        // The level is already raised here: 1 is the parsed container itself and 2 is a child
        // container. Deeper ones leave no node.
        if (m_state.level == 1) {
            top.kind = kind;
            top.valOff = static_cast<std::uint64_t>(at - m_base);
            m_topDirty = dirtyBefore;
        } else if (m_state.level == 2) {
            startValue(kind, at, 0, dirtyBefore);
        }
    }
    void end(const char *after)
    {
        if (m_state.level == 2) {
            finishValue(after);
        } else if (m_state.level == 1) {
            top.valLen = static_cast<std::uint64_t>(after - m_base) - top.valOff;
            if (m_state.dirty == m_topDirty)
                top.flags |= ValueCanonical;
        }
    }
    void name(const char *token, std::size_t len, std::uint8_t flags, std::uint64_t dirtyBefore)
    {
        // Only names of the outermost object start a node; those further down are ignored.
        if (m_state.level != 1)
            return;
        // Starts the node for this member. The value that follows fills in the rest, so a name and
        // its value end up in one node.
        m_cur = Node();
        m_cur.nameOff = static_cast<std::uint64_t>(token - m_base);
        m_cur.nameLen = len;
        m_cur.nameFlags = flags;
        if (m_state.dirty == dirtyBefore)
            m_cur.flags = NameCanonical;
        m_memberDirty = dirtyBefore;
    }
    void scalar(Kind kind, const char *token, std::size_t len, std::uint8_t flags, std::uint64_t dirtyBefore)
    {
        // A scalar does not raise the level, so a direct child arrives at level 1 here but at
        // level 2 in begin.
        if (m_state.level == 1) {
            startValue(kind, token, flags, dirtyBefore);
            finishValue(token + len);
        } else if (m_state.level == 0) {
            top.kind = kind;
            top.valOff = static_cast<std::uint64_t>(token - m_base);
            top.valLen = len;
        }
    }

    Node top;

private:
    void startValue(Kind kind, const char *at, std::uint8_t flags, std::uint64_t dirtyBefore)
    {
        // An array element has no name callback to reset the node, so it happens here, and the
        // member's stretch is the same as the value's.
        if (top.kind == Kind::Array) {
            m_cur = Node();
            m_memberDirty = dirtyBefore;
        }
        m_cur.kind = kind;
        m_cur.valueFlags = flags;
        m_cur.valOff = static_cast<std::uint64_t>(at - m_base);
        m_valueDirty = dirtyBefore;
    }
    void finishValue(const char *after)
    {
        m_cur.valLen = static_cast<std::uint64_t>(after - m_base) - m_cur.valOff;
        m_cur.depth = m_depth;
        if (m_state.dirty == m_valueDirty)
            m_cur.flags |= ValueCanonical;
        // Measured from the start of the name, so it also covers the gaps around the colon. With a
        // departure only there, name and value each keep their own mark but the member loses this
        // one.
        if (m_state.dirty == m_memberDirty)
            m_cur.flags |= MemberCanonical;
        // Nodes are numbered with 32-bit integers.
        if (m_out.size() >= 0x7FFFFFFF)
            throw SyntaxError(m_cur.valOff, "Too many values.");
        m_out.push_back(m_cur);
    }

    const char *m_base;
    std::uint16_t m_depth;
    const ParseState &m_state;
    NodeArray &m_out;
    Node m_cur;
    std::uint64_t m_memberDirty = 0;
    std::uint64_t m_valueDirty = 0;
    std::uint64_t m_topDirty = 0;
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
        // The separator belongs to the parent, one level up. It must come before the new count is
        // pushed, or it would be charged to this container.
        beforeValue(m_state.level - 1); // the container is already open
        m_out.text(kind == Kind::Object ? "{" : "[");
        m_counts.push_back(0);
        m_objects.push_back(kind == Kind::Object);
    }
    void end(const char *)
    {
        // end runs before the level drops, so subtracting one gives the depth of the container's
        // own bracket.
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
    void name(const char *token, std::size_t len, std::uint8_t flags, std::uint64_t dirtyBefore)
    {
        separator(m_state.level);
        string(token, len, flags, dirtyBefore);
        m_out.text(m_formatted ? " : " : ":");
        // Tells the coming value that its separator was already written ahead of the name.
        m_afterName = true;
    }
    void scalar(Kind kind, const char *token, std::size_t len, std::uint8_t flags, std::uint64_t dirtyBefore)
    {
        beforeValue(m_state.level);
        if (kind == Kind::String)
            string(token, len, flags, dirtyBefore);
        else
            m_out.text(token, len);
    }

private:
    // Before a member or element of the container at level.
    void separator(int level)
    {
        // With no open container this is the outermost value, which gets neither comma nor line
        // break.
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
    void string(const char *token, std::size_t len, std::uint8_t flags, std::uint64_t dirtyBefore)
    {
        // An unchanged count means the token is already in written form and can be copied byte for
        // byte. Otherwise it is decoded and encoded again, so 'a/b' comes out with double quotes
        // and \/.
        if (m_state.dirty == dirtyBefore && !(flags & SingleQuoted)) {
            m_out.text(token, len);
            return;
        }
        decodeString(token, len, m_decoded);
        // appendStringToken adds to its target, so the reused buffer must be emptied first;
        // decodeString empties its own.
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

} // namespace

void lineAndColumn(const char *data, std::size_t size, std::size_t offset, std::int64_t &line, std::int64_t &column)
{
    // An offset past the end is treated as the end of the text.
    if (offset > size)
        offset = size;
    line = 1;
    std::size_t lineStart = 0;
    for (const char *q = data, *stop = data + offset;;) {
        const void *nl = std::memchr(q, '\n', static_cast<std::size_t>(stop - q));
        if (!nl)
            break;
        ++line;
        q = static_cast<const char *>(nl) + 1;
        lineStart = static_cast<std::size_t>(q - data);
    }
    column = 1;
    for (std::size_t i = lineStart; i < offset; ++i) {
        if ((static_cast<unsigned char>(data[i]) & 0xC0) != 0x80)
            ++column;
    }
}

bool parseText(const char *data, std::size_t size, Node &top, NodeArray &nodes)
{
    // The state is declared before the sink and the parser because both keep references to it. The
    // same order is needed in the functions below.
    ParseState state;
    ChildSink sink(data, 0, state, nodes);
    Parser<ChildSink> parser(state, data, data, data + size, 0, sink);
    // top is assigned only on success. When a SyntaxError is thrown, children finished before it
    // are already in nodes.
    if (!parser.parseFile())
        return false;
    top = sink.top;
    return true;
}

void parseChildren(const char *data, std::uint64_t off, std::uint64_t len, int depth, NodeArray &nodes)
{
    ParseState state;
    ChildSink sink(data, depth, state, nodes);
    // The whole text stays the base, so child offsets can be passed back in with data. depth sets
    // the indentation the layout is judged against and counts towards MaxDepth.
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
                    // D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. The second escape is
                    // skipped only when it fits; otherwise the next round decodes it by itself.
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<unsigned>(low) - 0xDC00);
                    p += 6;
                }
            }
            // A joined pair is at least 0x10000, so only an unpaired half is replaced here.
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
