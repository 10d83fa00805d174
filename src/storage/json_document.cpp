/*
 * Keeps a JSON document as a flat list of nodes, linked by index, whose names and values are
 * offsets into the loaded text or into m_side, which gathers text added later. Loading links the
 * top object's members; a deeper container can stay plain text until expand() parses it. Name
 * lookups use a hash index built per object on first use. Edits store new offsets and clear the
 * flags that let the writer copy old text, so a caller must mark the objects on its way down.
 * Writing copies spans already in the writer's form and builds the rest anew.
 */
#include "storage/json_document.h"

#include <cstring>
#include <functional>

namespace tally {

using namespace json;

std::uint32_t MemberIndex::hash(std::string_view name)
{
    return static_cast<std::uint32_t>(std::hash<std::string_view>()(name));
}

// Does not look for an equal name, so a name that occurs twice gets two slots. The fifth insert
// into 8 slots finds 2 * 5 > 8 and grows the table first; the free half also guarantees that a
// probe ends at an Empty slot.
void MemberIndex::insert(std::uint32_t hash, int node)
{
    // At most half the slots in use keeps the probes short.
    if (2 * (m_used + 1) > m_slots.size())
        grow();
    // The mask stands in for a modulo, which works because grow() makes sizes that are powers of
    // two.
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = hash & mask;
    while (m_slots[i].node != Empty)
        i = (i + 1) & mask;
    m_slots[i] = Slot {hash, node};
    ++m_used;
}

// Needs the hash the node was inserted with. The slot becomes Removed rather than Empty, since an
// Empty slot would end the probe for nodes that were pushed past it. m_used stays as it is:
// Removed slots lengthen probes too and count towards the next grow().
void MemberIndex::erase(std::uint32_t hash, int node)
{
    if (m_slots.empty())
        return;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask; m_slots[i].node != Empty; i = (i + 1) & mask) {
        if (m_slots[i].node == node) {
            m_slots[i].node = Removed;
            return;
        }
    }
}

// Rebuilds the table from its live slots, dropping the Removed ones. With 4 live nodes the size
// goes 8, 16, 32, the first to reach 4 * 5. That is roomy enough that the insert() calls below
// cannot call grow() again.
void MemberIndex::grow()
{
    std::size_t live = 0;
    for (const Slot &slot : m_slots)
        live += slot.node >= 0;
    std::size_t size = 8;
    while (size < 4 * (live + 1))
        size *= 2;
    std::vector<Slot> old(size, Slot {0, Empty});
    old.swap(m_slots);
    m_used = 0;
    for (const Slot &slot : old) {
        if (slot.node >= 0)
            insert(slot.hash, slot.node);
    }
}

JsonDocument::JsonDocument()
{
    Node root;
    root.kind = Kind::Object;
    // Marked Expanded because an empty document has no text from which expand() could parse
    // members.
    root.flags = Expanded;
    m_nodes.push_back(root);
}

// Empties the document and hands its text buffer to the caller. Nodes, indexes and added text go
// with it, as their offsets mean nothing without that text.
ByteBuffer JsonDocument::takeBytes()
{
    m_nodes.resize(1);
    m_nodes[0] = Node();
    m_nodes[0].kind = Kind::Object;
    m_nodes[0].flags = Expanded;
    m_indexes.clear();
    m_side.clear();
    m_source = nullptr;
    m_sourceSize = 0;
    return std::move(m_sourceBuffer);
}

// Expects a document that holds only its root. The buffer is taken over on success alone: after a
// syntax error the caller still owns the text and can work out the line and column from it.
bool JsonDocument::load(ByteBuffer &bytes, std::size_t size, LoadWatcher *watcher)
{
    // A watcher reads the members it is told of from the text while it is still being parsed.
    m_source = bytes.data();
    m_sourceSize = size;
    // The nodes parsed so far point into a buffer that stays with the caller, so they are dropped
    // together with m_source.
    const auto forget = [this] {
        m_nodes.resize(1);
        m_source = nullptr;
        m_sourceSize = 0;
    };
    Node top;
    bool isObject = false;
    try {
        isObject = parseText(bytes.data(), size, top, m_nodes, watcher) && top.kind == Kind::Object;
    } catch (...) {
        forget();
        throw;
    }
    if (!isObject) {
        forget();
        return false;
    }
    // m_source was set before this move, so the buffer has to hand over its memory at the same
    // address.
    m_sourceBuffer = std::move(bytes);
    Node &root = node(Root);
    root.valOff = top.valOff;
    root.valLen = top.valLen;
    // With its span and ValueCanonical taken over, an unchanged root already in the writer's form
    // can be written formatted as a single copy.
    root.flags = static_cast<std::uint8_t>(Expanded | (top.flags & ValueCanonical));
    linkRange(Root, 1);
    return true;
}

// Source and added text share one range of offsets: with 100 bytes of source, offset 130 is
// m_side[30]. A pointer into m_side holds only until more text is added, which is why nodes keep
// offsets.
const char *JsonDocument::bytes(std::uint64_t off) const
{
    if (off < m_sourceSize)
        return m_source + off;
    return m_side.data() + (off - m_sourceSize);
}

void JsonDocument::link(int parent, int child)
{
    Node &p = node(parent);
    if (p.last >= 0)
        node(p.last).next = child;
    else
        p.first = child;
    p.last = child;
    ++p.count;
}

// Makes the nodes from index from on, just appended by the reader, the children of parent.
void JsonDocument::linkRange(int parent, std::size_t from)
{
    const std::size_t end = m_nodes.size();
    if (from >= end)
        return;
    // Chains the new nodes as siblings, so the reader must have appended direct children only.
    // Nodes 5 to 7 become 5 -> 6 -> 7, and 7 becomes the parent's last.
    for (std::size_t i = from; i + 1 < end; ++i)
        m_nodes[i].next = static_cast<int>(i + 1);
    Node &p = node(parent);
    if (p.last >= 0)
        node(p.last).next = static_cast<int>(from);
    else
        p.first = static_cast<int>(from);
    p.last = static_cast<int>(end - 1);
    p.count += static_cast<std::uint32_t>(end - from);
}

// Does nothing for a scalar or a container already parsed. It reads from m_source directly,
// because containers made by edits are marked Expanded from the start.
void JsonDocument::expand(int container)
{
    if (!isContainer(node(container).kind) || (node(container).flags & Expanded))
        return;
    const std::size_t from = m_nodes.size();
    // A copy, since the reader appends to m_nodes and may move the node a reference would point
    // to.
    const Node c = node(container);
    parseChildren(m_source, c.valOff, c.valLen, c.depth, m_nodes);
    node(container).flags |= Expanded;
    linkRange(container, from);
}

bool JsonDocument::nameIs(int child, std::string_view name) const
{
    const Node &c = node(child);
    // The stored name includes its quotes: "ab" has nameLen 4 and is compared from its second byte
    // over 2 bytes.
    if (!(c.nameFlags & HasEscape))
        return c.nameLen - 2 == name.size() && std::memcmp(bytes(c.nameOff) + 1, name.data(), name.size()) == 0;
    std::string decoded;
    decodeString(bytes(c.nameOff), c.nameLen, decoded);
    return decoded == name;
}

// Hashes the decoded name, so a name spelled with an escape lands where a lookup by its plain
// spelling starts.
std::uint32_t JsonDocument::nameHashOf(int child) const
{
    std::string_view plain;
    if (plainName(child, plain))
        return MemberIndex::hash(plain);
    return MemberIndex::hash(name(child));
}

// The first call parses the object if needed and indexes its children; later calls reuse that
// index. appendMember() and remove() must therefore keep an existing index in step with the child
// list.
MemberIndex &JsonDocument::indexOf(int object)
{
    if (node(object).index < 0) {
        expand(object);
        node(object).index = static_cast<std::int32_t>(m_indexes.size());
        m_indexes.emplace_back();
        MemberIndex &index = m_indexes.back();
        for (int c = node(object).first; c >= 0; c = node(c).next)
            index.insert(nameHashOf(c), c);
    }
    return m_indexes[static_cast<std::size_t>(node(object).index)];
}

std::string JsonDocument::name(const Node &c) const
{
    if (c.nameLen < 2)
        return std::string();
    std::string out;
    decodeString(bytes(c.nameOff), c.nameLen, out);
    return out;
}

// Gives the name without a copy when it has no escapes. The view points into the document's text,
// so it must not be kept across an edit.
bool JsonDocument::plainName(const Node &c, std::string_view &name) const
{
    if ((c.nameFlags & HasEscape) || c.nameLen < 2)
        return false;
    name = std::string_view(bytes(c.nameOff) + 1, c.nameLen - 2);
    return true;
}

std::string_view JsonDocument::valueToken(const Node &c) const
{
    return std::string_view(bytes(c.valOff), c.valLen);
}

// Returns -1 for a missing name and for a node that is no object. Not const, because a first
// lookup may parse and index the object.
int JsonDocument::member(int object, std::string_view name)
{
    if (kind(object) != Kind::Object)
        return -1;
    return indexOf(object).find(MemberIndex::hash(name), [&](int c) { return nameIs(c, name); });
}

int JsonDocument::firstChild(int container)
{
    expand(container);
    return node(container).first;
}

void JsonDocument::visitChildren(int container, const std::function<bool(const Node &)> &visit)
{
    visitChildren(node(container), visit);
}

// An unexpanded container is parsed on the fly and its children are not added to m_nodes, so a
// long list can be walked without growing the document. The walk stops once visit returns false.
void JsonDocument::visitChildren(const Node &c, const std::function<bool(const Node &)> &visit) const
{
    if (!isContainer(c.kind))
        return;
    if (!(c.flags & Expanded)) {
        json::visitChildren(m_source, c.valOff, c.valLen, c.depth, visit);
        return;
    }
    for (int child = c.first; child >= 0 && visit(node(child)); child = node(child).next) { }
}

std::string_view JsonDocument::token(int n) const
{
    const Node &c = node(n);
    return std::string_view(bytes(c.valOff), c.valLen);
}

// A number comes out as it was written, so 1e3 stays "1e3". Null and containers return false and
// leave out untouched.
bool JsonDocument::scalarText(const Node &c, std::string &out) const
{
    switch (c.kind) {
    case Kind::String:
        decodeString(bytes(c.valOff), c.valLen, out);
        return true;
    case Kind::Number:
        out.assign(bytes(c.valOff), c.valLen);
        return true;
    case Kind::True:
        out = "true";
        return true;
    case Kind::False:
        out = "false";
        return true;
    default:
        return false;
    }
}

// Stops the writer from copying this node's old text. Nodes have no link to their parent, so the
// callers must mark the enclosing objects too; an ancestor left canonical would be copied whole,
// without the edit. The name keeps its own flag.
void JsonDocument::markChanged(int n)
{
    node(n).flags &= static_cast<std::uint8_t>(~(ValueCanonical | MemberCanonical));
}

// child must be a child of parent, as the count drops regardless. The list runs one way, so the
// predecessor is found by walking from the first child. The node stays in m_nodes, unlinked, which
// keeps the other indexes valid.
void JsonDocument::remove(int parent, int child)
{
    if (node(parent).index >= 0)
        m_indexes[static_cast<std::size_t>(node(parent).index)].erase(nameHashOf(child), child);
    Node &p = node(parent);
    int before = -1;
    for (int c = p.first; c >= 0 && c != child; c = node(c).next)
        before = c;
    if (before >= 0)
        node(before).next = node(child).next;
    else
        p.first = node(child).next;
    if (p.last == child)
        p.last = before;
    --p.count;
    node(child).next = -1;
}

// Text is only appended, so replacing a value leaves the old bytes in m_side and the offsets of
// other nodes stay right.
std::uint64_t JsonDocument::addToken(std::string_view token)
{
    const std::uint64_t off = m_sourceSize + m_side.size();
    m_side.append(token.data(), token.size());
    return off;
}

std::uint64_t JsonDocument::addStringToken(std::string_view utf8)
{
    const std::uint64_t off = m_sourceSize + m_side.size();
    appendStringToken(m_side, utf8);
    return off;
}

int JsonDocument::newNode(const Node &n)
{
    m_nodes.push_back(n);
    return static_cast<int>(m_nodes.size() - 1);
}

int JsonDocument::appendMember(int object, std::string_view name, Kind kind)
{
    Node n;
    n.nameOff = addStringToken(name);
    // addStringToken() returns just the start, so the length is measured to the end of m_side
    // before anything else is added.
    n.nameLen = m_sourceSize + m_side.size() - n.nameOff;
    n.nameFlags = std::memchr(bytes(n.nameOff), '\\', n.nameLen) ? HasEscape : 0;
    n.kind = kind;
    n.depth = static_cast<std::uint16_t>(node(object).depth + 1);
    // A new container counts as Expanded, having no source text to parse. The name was just
    // encoded by appendStringToken(), so the writer can copy it as it is.
    n.flags = NameCanonical | (isContainer(kind) ? Expanded : 0);
    const int index = newNode(n);
    link(object, index);
    if (node(object).index >= 0)
        m_indexes[static_cast<std::size_t>(node(object).index)].insert(MemberIndex::hash(name), index);
    return index;
}

int JsonDocument::appendElement(int array, Kind kind)
{
    Node n;
    n.kind = kind;
    n.depth = static_cast<std::uint16_t>(node(array).depth + 1);
    const int index = newNode(n);
    link(array, index);
    return index;
}

// Anything but an object under this name is dropped and a new object is added at the end. An
// existing object is expanded, as the writer must walk its children to pick up the coming edit.
// The caller marks the outer object.
int JsonDocument::objectForWrite(int object, std::string_view name)
{
    int c = member(object, name);
    if (c >= 0 && kind(c) == Kind::Object) {
        expand(c);
    } else {
        if (c >= 0)
            remove(object, c);
        c = appendMember(object, name, Kind::Object);
    }
    markChanged(c);
    return c;
}

// A member of the same kind keeps its place among its siblings; one of another kind is removed and
// added again at the end. The caller must then set the value's offset and length, or for an array
// clear ValueCanonical.
int JsonDocument::prepareScalar(int object, std::string_view name, Kind kind, bool sameKind)
{
    markChanged(object);
    int c = member(object, name);
    if (c >= 0 && !sameKind) {
        remove(object, c);
        c = -1;
    }
    if (c < 0)
        c = appendMember(object, name, kind);
    Node &n = node(c);
    n.kind = kind;
    // Serves arrays too: the former elements are unlinked here, so a list is replaced and not
    // added to.
    n.first = n.last = -1;
    n.count = 0;
    // MemberCanonical is dropped because the name and the new value need no longer lie side by
    // side in one text.
    n.flags = static_cast<std::uint8_t>((n.flags & NameCanonical) | ValueCanonical | Expanded);
    n.valueFlags = 0;
    return c;
}

void JsonDocument::setString(int object, std::string_view name, std::string_view utf8)
{
    const int existing = member(object, name);
    const int c = prepareScalar(object, name, Kind::String, existing >= 0 && kind(existing) == Kind::String);
    // Comes after prepareScalar(), which may add the member's name to m_side; the other way round,
    // the length measured below would take in that name.
    const std::uint64_t off = addStringToken(utf8);
    Node &n = node(c);
    n.valOff = off;
    n.valLen = m_sourceSize + m_side.size() - off;
}

void JsonDocument::setInteger(int object, std::string_view name, long long value)
{
    const int existing = member(object, name);
    const int c = prepareScalar(object, name, Kind::Number, existing >= 0 && kind(existing) == Kind::Number);
    const std::string text = std::to_string(value);
    const std::uint64_t off = addToken(text);
    node(c).valOff = off;
    node(c).valLen = text.size();
}

void JsonDocument::setBoolean(int object, std::string_view name, bool value)
{
    const int existing = member(object, name);
    // True and false count as one kind, so switching a flag keeps the member's place.
    const bool same = existing >= 0 && (kind(existing) == Kind::True || kind(existing) == Kind::False);
    const int c = prepareScalar(object, name, value ? Kind::True : Kind::False, same);
    const std::uint64_t off = addToken(value ? "true" : "false");
    node(c).valOff = off;
    node(c).valLen = value ? 4 : 5;
}

void JsonDocument::setStringList(int object, std::string_view name, const std::vector<std::string> &values)
{
    const int existing = member(object, name);
    const int c = prepareScalar(object, name, Kind::Array, existing >= 0 && kind(existing) == Kind::Array);
    // The elements' tokens lie in m_side without brackets or commas, so the array has no text of
    // its own to copy and is written from its children.
    node(c).flags &= static_cast<std::uint8_t>(~ValueCanonical);
    for (const std::string &value : values) {
        const std::uint64_t off = addStringToken(value);
        const int e = appendElement(c, Kind::String);
        node(e).valOff = off;
        node(e).valLen = m_sourceSize + m_side.size() - off;
        node(e).flags = ValueCanonical;
    }
}

int JsonDocument::emptyArrayForWrite(int object, std::string_view name)
{
    const int existing = member(object, name);
    const int c = prepareScalar(object, name, Kind::Array, existing >= 0 && kind(existing) == Kind::Array);
    // Its elements are written one by one, never as a text it holds.
    node(c).flags &= static_cast<std::uint8_t>(~ValueCanonical);
    return c;
}

int JsonDocument::appendObject(int array)
{
    // Marks the array alone; the objects above it must have been marked on the way down.
    markChanged(array);
    const int element = appendElement(array, Kind::Object);
    node(element).flags = Expanded;
    return element;
}

bool JsonDocument::removeMember(int object, std::string_view name)
{
    const int existing = member(object, name);
    if (existing < 0)
        return false;
    markChanged(object);
    remove(object, existing);
    return true;
}

// The start decides which text is read, so the range must lie wholly within one of the two.
void JsonDocument::putBytes(ByteOutput &out, std::uint64_t off, std::uint64_t len) const
{
    if (off < m_sourceSize)
        out.source(off, len);
    else
        out.text(bytes(off), len);
}

// The order of the tests matters: a canonical span is copied first, an unparsed container is then
// reformatted straight from the source, and only an expanded one is walked child by child.
void JsonDocument::writeValue(ByteOutput &out, int n, bool formatted) const
{
    const Node &c = node(n);
    if (!isContainer(c.kind)) {
        if (c.kind == Kind::String && !(c.flags & ValueCanonical)) {
            std::string decoded;
            std::string encoded;
            decodeString(bytes(c.valOff), c.valLen, decoded);
            appendStringToken(encoded, decoded);
            out.text(encoded);
        } else {
            putBytes(out, c.valOff, c.valLen);
        }
        return;
    }
    // Canonical text includes the line breaks and indents of formatted output, so compact output
    // cannot use it.
    if (formatted && (c.flags & ValueCanonical)) {
        putBytes(out, c.valOff, c.valLen);
        return;
    }
    if (!(c.flags & Expanded)) {
        reformat(m_source, c.valOff, c.valLen, c.depth, formatted, out);
        return;
    }
    const bool object = c.kind == Kind::Object;
    // An empty object is written as {}, while an empty array in formatted output has a line break
    // between its brackets.
    if (c.first < 0) {
        if (object) {
            out.text("{}");
        } else {
            out.text("[");
            out.newline(c.depth, formatted);
            out.text("]");
        }
        return;
    }
    out.text(object ? "{" : "[");
    for (int child = c.first; child >= 0; child = node(child).next) {
        if (child != c.first)
            out.text(",");
        // Children are indented one level deeper than the brackets: in {"a":[1]} the member is at
        // depth 1, the 1 at depth 2 and the closing bracket back at depth 1.
        out.newline(c.depth + 1, formatted);
        if (object)
            writeMember(out, child, formatted);
        else
            writeValue(out, child, formatted);
    }
    out.newline(c.depth, formatted);
    out.text(object ? "}" : "]");
}

void JsonDocument::writeMember(ByteOutput &out, int n, bool formatted) const
{
    const Node &c = node(n);
    if (formatted && (c.flags & MemberCanonical)) {
        // One copy from the start of the name to the end of the value, with the separator between
        // them; both must lie in the same text.
        putBytes(out, c.nameOff, c.valOff + c.valLen - c.nameOff);
        return;
    }
    if (c.flags & NameCanonical) {
        putBytes(out, c.nameOff, c.nameLen);
    } else {
        std::string decoded;
        std::string encoded;
        decodeString(bytes(c.nameOff), c.nameLen, decoded);
        appendStringToken(encoded, decoded);
        out.text(encoded);
    }
    out.text(formatted ? " : " : ":");
    writeValue(out, n, formatted);
}

// Returns no result: a sink that can fail has to remember it, as FileSink does for Flush() to ask
// afterwards.
void JsonDocument::write(ByteSink &sink, bool formatted) const
{
    ByteOutput out(m_source, m_sourceSize, sink);
    writeValue(out, Root, formatted);
    out.finish();
}

} // namespace tally
