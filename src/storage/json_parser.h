#pragma once

#include "storage/json_nodes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace tally::json {

class ByteOutput;

class SyntaxError : public std::runtime_error
{
public:
    SyntaxError(std::size_t offset, const std::string &description)
        : std::runtime_error(description), offset(offset) { }
    std::size_t offset;
};

// 1-based line and column (in characters) of a byte offset, as an editor shows them.
void lineAndColumn(const char *data, std::size_t size, std::size_t offset, std::int64_t &line, std::int64_t &column);

// Validates the whole text, describes its top-level value in top and appends the value's
// direct children to nodes. Returns false when the text holds no value at all.
// Throws SyntaxError. With a watcher, the children are shown to it rather than appended.
bool parseText(const char *data, std::size_t size, Node &top, NodeArray &nodes, LoadWatcher *watcher = nullptr);

// Appends the direct children of a container inside text that parseText accepted.
// depth is the container's nesting depth (0 for the top-level value).
void parseChildren(const char *data, std::uint64_t off, std::uint64_t len, int depth, NodeArray &nodes);

// Passes the direct children of such a container to visit, in order, until visit returns
// false; the text after that child is not read.
void visitChildren(const char *data, std::uint64_t off, std::uint64_t len, int depth,
                   const std::function<bool(const Node &)> &visit);

// Writes such a value in the writer's layout, at the given depth.
void reformat(const char *data, std::uint64_t off, std::uint64_t len, int depth, bool formatted, ByteOutput &out);

// Unescapes a string token (quotes included) into UTF-8. Lone surrogates become U+FFFD.
void decodeString(const char *token, std::size_t len, std::string &out);

} // namespace tally::json
