/*
 * Writes JSON text to a sink, passing stretches of the loaded source on without rebuilding them.
 * Pending output sits in two places, the buffer and after it one run of source bytes, so the run
 * has to be moved out before anything else is appended. Only source() starts a run; text() may
 * lengthen it when its bytes match. finish() must come last, as nothing else guarantees that the
 * pending bytes reach the sink.
 */
#include "storage/json_writer.h"

#include <cstring>

namespace tally::json {

namespace {

// Below this, a run of file bytes is copied into the buffer rather than written on its own.
constexpr std::size_t DirectRun = 64 * 1024;
constexpr std::size_t BufferSize = 64 * 1024;

// Both branches give the same answer; the plain loop serves short pieces such as punctuation and
// brief tokens.
bool sameBytes(const char *a, const char *b, std::size_t n)
{
    if (n > 16)
        return std::memcmp(a, b, n) == 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

} // namespace

ByteOutput::ByteOutput(const char *source, std::size_t sourceSize, ByteSink &sink)
    : m_source(source), m_sourceSize(sourceSize), m_sink(sink)
{
    m_buffer.reserve(BufferSize);
}

void ByteOutput::text(const char *data, std::size_t len)
{
    if (len == 0)
        return;
    // The subtraction cannot wrap as long as source() was given ranges inside the source, because
    // m_runEnd then never exceeds m_sourceSize.
    if (m_runEnd > m_runStart && m_sourceSize - m_runEnd >= len && sameBytes(m_source + m_runEnd, data, len)) {
        m_runEnd += len;
        return;
    }
    flushRun();
    if (m_buffer.size() + len > BufferSize)
        flushBuffer();
    // The buffer is empty by now: any content plus a piece this long exceeds BufferSize and was
    // flushed above. Writing directly therefore keeps the order.
    if (len >= BufferSize) {
        m_sink.write(data, len);
        return;
    }
    m_buffer.append(data, len);
}

void ByteOutput::source(std::uint64_t off, std::uint64_t len)
{
    if (len == 0)
        return;
    if (m_runEnd > m_runStart && off == m_runEnd) {
        m_runEnd += len;
        return;
    }
    flushRun();
    m_runStart = off;
    m_runEnd = off + len;
}

void ByteOutput::newline(int depth, bool formatted)
{
    if (!formatted)
        return;
    static const std::string spaces(512, ' ');
    char head[2] = {'\r', '\n'};
    std::size_t n = 2 * static_cast<std::size_t>(depth);
    // Depth 3 gives n = 6 and a piece of 8 bytes. Up to depth 255, 510 spaces and the break just
    // fill the 512 bytes; depth 300 goes below as 512 and then 88 spaces.
    if (n <= spaces.size() - 2) {
        // One piece, so that it can match the file's own bytes in one go.
        char line[512];
        std::memcpy(line, head, 2);
        std::memset(line + 2, ' ', n);
        text(line, n + 2);
        return;
    }
    text(head, 2);
    while (n > 0) {
        const std::size_t part = n < spaces.size() ? n : spaces.size();
        text(spaces.data(), part);
        n -= part;
    }
}

void ByteOutput::flushRun()
{
    if (m_runEnd <= m_runStart)
        return;
    const std::size_t len = static_cast<std::size_t>(m_runEnd - m_runStart);
    const char *data = m_source + m_runStart;
    // An empty run also stops text() from comparing with the source until source() starts a new
    // one.
    m_runStart = m_runEnd = 0;
    if (len >= DirectRun) {
        // What the buffer holds comes before the run, so it must reach the sink first.
        flushBuffer();
        m_sink.write(data, len);
        return;
    }
    if (m_buffer.size() + len > BufferSize)
        flushBuffer();
    m_buffer.append(data, len);
}

void ByteOutput::flushBuffer()
{
    if (m_buffer.empty())
        return;
    m_sink.write(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
}

void ByteOutput::finish()
{
    // The run goes first because it may land in the buffer, which the next call then empties.
    flushRun();
    flushBuffer();
}

void appendStringToken(std::string &out, std::string_view s)
{
    static const char hex[] = "0123456789ABCDEF";
    out.push_back('"');
    std::size_t plain = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        const char *escape = nullptr;
        switch (c) {
        case '"':
            escape = "\\\"";
            break;
        case '\\':
            escape = "\\\\";
            break;
        case '/':
            escape = "\\/";
            break;
        case '\b':
            escape = "\\b";
            break;
        case '\t':
            escape = "\\t";
            break;
        case '\n':
            escape = "\\n";
            break;
        case '\f':
            escape = "\\f";
            break;
        case '\r':
            escape = "\\r";
            break;
        default:
            // An ordinary character is not copied yet; it joins the stretch starting at plain,
            // which goes out in one append before the next escape or at the end.
            if (c >= 0x20)
                continue;
        }
        out.append(s.data() + plain, i - plain);
        plain = i + 1;
        if (escape) {
            out.append(escape, 2);
        } else {
            const char u[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
            out.append(u, 6);
        }
    }
    out.append(s.data() + plain, s.size() - plain);
    out.push_back('"');
}

} // namespace tally::json
