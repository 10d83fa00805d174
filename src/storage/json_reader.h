#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tally::json {

enum class Kind : std::uint8_t { Null, False, True, Number, String, Array, Object };

inline bool isContainer(Kind k)
{
    return k == Kind::Array || k == Kind::Object;
}

// Deeper nesting is refused as a syntax error: no real file comes near it, and every
// recursion over a document stays far inside a small thread stack.
constexpr int MaxDepth = 512;

// Flags of a string token.
enum StringFlags : std::uint8_t { HasEscape = 1, SingleQuoted = 2 };

class SyntaxError : public std::runtime_error
{
public:
    SyntaxError(std::size_t offset, const std::string &description)
        : std::runtime_error(description), offset(offset) { }
    std::size_t offset;
};

// 1-based line and column (in characters) of a byte offset, as an editor shows them.
void lineAndColumn(const char *data, std::size_t size, std::size_t offset, std::int64_t &line, std::int64_t &column);

// One direct child of a container, as byte ranges of the text. String and name ranges
// include their quotes; a container's range is its whole text from bracket to bracket.
// "Canonical" means the range is exactly what the writer would produce at that depth.
struct RawChild
{
    std::uint64_t nameOff = 0;
    std::uint64_t nameLen = 0;
    std::uint64_t valOff = 0;
    std::uint64_t valLen = 0;
    Kind kind = Kind::Null;
    std::uint8_t nameFlags = 0;
    std::uint8_t valueFlags = 0;
    bool nameCanonical = false;
    bool valueCanonical = false;
    bool memberCanonical = false; // name, " : " and value together
};

// Validates the whole text and lists the direct children of its top-level value.
// Returns false when the text holds no value at all. Throws SyntaxError.
bool parseText(const char *data, std::size_t size, RawChild &top, std::vector<RawChild> &children);

// Lists the direct children of a container inside text that parseText accepted.
// depth is the container's nesting depth (0 for the top-level value).
void parseChildren(const char *data, std::uint64_t off, std::uint64_t len, int depth, std::vector<RawChild> &children);

class ByteOutput;

// Writes an already validated value in the writer's layout, at the given depth.
void reformat(const char *data, std::uint64_t off, std::uint64_t len, int depth, bool formatted, ByteOutput &out);

// Unescapes a string token (quotes included) into UTF-8. Lone surrogates become U+FFFD.
void decodeString(const char *token, std::size_t len, std::string &out);

} // namespace tally::json
