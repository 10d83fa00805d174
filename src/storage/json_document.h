#pragma once

#include "storage/json_nodes.h"
#include "storage/json_parser.h"
#include "storage/json_writer.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tally {

namespace json {

// The members of one object by name: their node numbers in an open-addressing table, each
// placed by a hash of its name. The hash is kept beside the node, so that growing the table
// reads no name again and a probe reads a name only when the hashes agree.
class MemberIndex
{
public:
    static std::uint32_t hash(std::string_view name);

    // The node for which sameName(node) holds among those filed under hash, or -1.
    template<class SameName> int find(std::uint32_t hash, const SameName &sameName) const
    {
        if (m_slots.empty())
            return -1;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot &slot = m_slots[i];
            if (slot.node == Empty)
                return -1;
            if (slot.node != Removed && slot.hash == hash && sameName(slot.node))
                return slot.node;
        }
    }
    // Files a node whose name the index does not hold yet.
    void insert(std::uint32_t hash, int node);
    void erase(std::uint32_t hash, int node);

private:
    static constexpr std::int32_t Empty = -1;
    static constexpr std::int32_t Removed = -2; // keeps the probe chains that ran through it
    struct Slot
    {
        std::uint32_t hash;
        std::int32_t node;
    };
    void grow();

    std::vector<Slot> m_slots;
    std::size_t m_used = 0; // slots not empty, removed ones included
};

} // namespace json

// An ordered JSON document that keeps the loaded file's bytes and refers to them.
// Containers are taken apart only when a lookup reaches them; values are decoded only
// when read; a value or member that nothing changed is written back as the file's own
// bytes whenever they already are in the written layout.
class JsonDocument
{
public:
    using Kind = json::Kind;
    using Node = json::Node;
    using ByteSink = json::ByteSink;
    using ByteOutput = json::ByteOutput;

    static constexpr int Root = 0;

    JsonDocument();
    JsonDocument(const JsonDocument &) = delete;
    JsonDocument &operator=(const JsonDocument &) = delete;

    // Loads the text into a new document, taking the bytes only on success. Throws SyntaxError;
    // returns false when the text holds no value or its value is not an object. The document
    // stays empty after a failure. With a watcher the document keeps no members: the watcher is
    // told of them instead and may read each through this document, by its node, at once.
    bool load(json::ByteBuffer &bytes, std::size_t size, json::LoadWatcher *watcher = nullptr);

    // Hands back the bytes the last load took and empties the document, so that a reader of
    // many small texts in turn keeps one buffer for them all.
    json::ByteBuffer takeBytes();

    // Why loading failed, so that a document that could not be read is never written.
    const std::string &loadFailure() const { return m_loadFailure; }
    void setLoadFailure(const std::string &message) { m_loadFailure = message; }

    Kind kind(int node) const { return m_nodes[static_cast<std::size_t>(node)].kind; }
    const Node &nodeAt(int n) const { return node(n); }
    // The member of an object with this (UTF-8) name, or -1.
    int member(int object, std::string_view name);
    // Children of a container in order: firstChild, then next until -1.
    int firstChild(int container);
    // Passes the children of a container to visit, in order, until visit returns false. A
    // container not taken apart yet is read only as far as the visits go and keeps no nodes,
    // so a list far longer than its reader wants costs no memory.
    void visitChildren(int container, const std::function<bool(const Node &)> &visit);
    // The same for a container that a visit passed on, which has no number of its own.
    void visitChildren(const Node &container, const std::function<bool(const Node &)> &visit) const;
    int next(int node) const { return m_nodes[static_cast<std::size_t>(node)].next; }
    std::uint32_t childCount(int container) const { return m_nodes[static_cast<std::size_t>(container)].count; }
    std::string name(int n) const { return name(node(n)); }
    std::string name(const Node &node) const;
    // The name's text as it stands in the file when it has no escapes (the usual case).
    bool plainName(int n, std::string_view &name) const { return plainName(node(n), name); }
    bool plainName(const Node &node, std::string_view &name) const;
    // A value's text as it stands in the file: a string with its quotes and escapes.
    std::string_view valueToken(const Node &node) const;
    // The text of a string, the digits of a number, "true" or "false"; false for other kinds.
    bool scalarText(int n, std::string &out) const { return scalarText(node(n), out); }
    bool scalarText(const Node &node, std::string &out) const;
    std::string_view token(int node) const;
    // Where a member's text lies: its name's opening quote, its value's first byte and the
    // byte just past the value. For a node not changed since loading these are offsets into
    // source(), so a caller can cut the file's text without writing the document again.
    std::uint64_t memberStart(int n) const { return node(n).nameOff; }
    std::uint64_t valueEnd(int n) const { return node(n).valOff + node(n).valLen; }
    std::uint64_t valueStart(int n) const { return node(n).valOff; }
    // The loaded file's text; offsets of members not changed since point into it.
    std::string_view source() const { return std::string_view(m_source, m_sourceSize); }

    // The object member of object with this name, made an empty object at the end when it
    // is missing or holds something else. Marks it changed.
    int objectForWrite(int object, std::string_view name);
    void markChanged(int node);
    void setString(int object, std::string_view name, std::string_view utf8);
    void setInteger(int object, std::string_view name, long long value);
    void setBoolean(int object, std::string_view name, bool value);
    void setStringList(int object, std::string_view name, const std::vector<std::string> &values);
    // The array member of object with this name, emptied (or made at the end), for a list of
    // objects written with appendObject.
    int emptyArrayForWrite(int object, std::string_view name);
    // A new empty object at the end of an array that emptyArrayForWrite gave.
    int appendObject(int array);
    // Takes the member with this name out of object; false when it has none.
    bool removeMember(int object, std::string_view name);

    void write(ByteSink &sink, bool formatted) const;

private:
    Node &node(int n) { return m_nodes[static_cast<std::size_t>(n)]; }
    const Node &node(int n) const { return m_nodes[static_cast<std::size_t>(n)]; }
    const char *bytes(std::uint64_t off) const;
    void expand(int container);
    void linkRange(int parent, std::size_t from);
    int newNode(const Node &n);
    int appendMember(int object, std::string_view name, Kind kind);
    int appendElement(int array, Kind kind);
    void link(int parent, int child);
    void remove(int parent, int child);
    bool nameIs(int child, std::string_view name) const;
    std::uint32_t nameHashOf(int child) const;
    json::MemberIndex &indexOf(int object);
    // Replaces a member's value by a token appended to the side buffer, or adds the member.
    int prepareScalar(int object, std::string_view name, Kind kind, bool sameKind);
    std::uint64_t addToken(std::string_view token);
    std::uint64_t addStringToken(std::string_view utf8);

    void putBytes(ByteOutput &out, std::uint64_t off, std::uint64_t len) const;
    void writeValue(ByteOutput &out, int n, bool formatted) const;
    void writeMember(ByteOutput &out, int n, bool formatted) const;

    json::ByteBuffer m_sourceBuffer;
    const char *m_source = nullptr;
    std::size_t m_sourceSize = 0;
    std::string m_side; // texts written since loading; offsets past the source point here
    json::NodeArray m_nodes;
    std::vector<json::MemberIndex> m_indexes; // built for an object on its first lookup
    std::string m_loadFailure;
};

// The name of a member a LoadWatcher was shown, decoded into decoded only when it has escapes.
// Inline: the readers of a watched load ask it of every member of every invoice.
inline std::string_view NameOf(const JsonDocument &doc, const json::Node &member, std::string &decoded)
{
    std::string_view name;
    if (doc.plainName(member, name))
        return name;
    decoded = doc.name(member);
    return decoded;
}

} // namespace tally
