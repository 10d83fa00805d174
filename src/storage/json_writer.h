#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tally::json {

// Where written bytes go (a file, or a string in tests).
class ByteSink
{
public:
    virtual ~ByteSink() = default;
    virtual void write(const char *data, std::size_t len) = 0;
};

class StringSink : public ByteSink
{
public:
    void write(const char *data, std::size_t len) override { text.append(data, len); }
    std::string text;
};

// Collects the written text. Bytes taken unchanged from the loaded file are passed on as
// long runs straight from the file's buffer: any text that equals the file's next bytes
// extends the current run, so an unchanged stretch of the document costs no copying.
class ByteOutput
{
public:
    ByteOutput(const char *source, std::size_t sourceSize, ByteSink &sink);
    ByteOutput(const ByteOutput &) = delete;
    ByteOutput &operator=(const ByteOutput &) = delete;

    void text(const char *data, std::size_t len);
    void text(std::string_view s) { text(s.data(), s.size()); }
    // Bytes [off, off + len) of the source buffer.
    void source(std::uint64_t off, std::uint64_t len);
    // A line break and the indentation of a depth; nothing when not formatted.
    void newline(int depth, bool formatted);
    void finish();

private:
    void flushRun();
    void flushBuffer();

    const char *m_source;
    std::size_t m_sourceSize;
    ByteSink &m_sink;
    std::uint64_t m_runStart = 0;
    std::uint64_t m_runEnd = 0;
    std::string m_buffer;
};

// Appends s (UTF-8) as a JSON string token in the written form: \" \\ \/ \b \t \n \f \r,
// \u00XX (upper case) for other control characters, every other character as its bytes.
void appendStringToken(std::string &out, std::string_view s);

} // namespace tally::json
