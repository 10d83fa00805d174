#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace tally::json {

// An owned block of memory that a file's text is read into.
class ByteBuffer
{
public:
    ByteBuffer() = default;
    // An empty buffer (valid() false) when there is no memory. An alignment, when given, is a
    // power of two that divides the capacity.
    explicit ByteBuffer(std::size_t capacity, std::size_t alignment = 0)
        : m_data(static_cast<char *>(alignment > 0 ? std::aligned_alloc(alignment, capacity)
                                                   : std::malloc(capacity > 0 ? capacity : 1))),
          m_capacity(m_data ? capacity : 0)
    {
    }

    // A buffer moved from is empty, its capacity with it.
    ByteBuffer(ByteBuffer &&other) noexcept
        : m_data(std::move(other.m_data)), m_capacity(std::exchange(other.m_capacity, 0))
    {
    }
    ByteBuffer &operator=(ByteBuffer &&other) noexcept
    {
        m_data = std::move(other.m_data);
        m_capacity = std::exchange(other.m_capacity, 0);
        return *this;
    }

    bool valid() const { return m_data != nullptr; }
    char *data() const { return m_data.get(); }
    std::size_t capacity() const { return m_capacity; }

private:
    struct Free
    {
        void operator()(char *p) const { std::free(p); }
    };
    std::unique_ptr<char, Free> m_data;
    std::size_t m_capacity = 0;
};

enum class Kind : std::uint8_t { Null, False, True, Number, String, Array, Object };

inline bool isContainer(Kind k)
{
    return k == Kind::Array || k == Kind::Object;
}

// Deeper nesting is refused as a syntax error: no real file comes near it, and writing a
// document back, which recurses, stays far inside a small thread stack.
constexpr int MaxDepth = 512;

// Flags of a string token.
enum StringFlags : std::uint8_t { HasEscape = 1, SingleQuoted = 2 };

enum NodeFlags : std::uint8_t {
    Expanded = 1, // a container whose children are listed
    NameCanonical = 2, // the name's text is exactly what the writer would produce
    ValueCanonical = 4, // so is the value's text, at the node's depth
    MemberCanonical = 8, // so is the member's whole text: name, " : ", value
};

// One value of a document. The parser fills in where its text lies (names and strings
// with their quotes, containers from bracket to bracket); the document links the tree.
// Offsets past the end of the loaded file point into the document's side buffer of
// texts written since.
struct Node
{
    std::uint64_t nameOff = 0;
    std::uint64_t nameLen = 0;
    std::uint64_t valOff = 0;
    std::uint64_t valLen = 0;
    std::int32_t first = -1;
    std::int32_t last = -1;
    std::int32_t next = -1;
    std::uint32_t count = 0;
    std::int32_t index = -1; // an object's member index in its document, once one is built
    std::uint16_t depth = 0;
    Kind kind = Kind::Null;
    std::uint8_t nameFlags = 0;
    std::uint8_t valueFlags = 0;
    std::uint8_t flags = 0;
};

using NodeArray = std::vector<Node>;

// Follows the load of a text whose top-level value is an object: each member of that object
// as its value starts (name and kind known, the value's extent not yet), and each member of
// an object member as soon as its text has been read. A reader that wants these members,
// as the list of invoices does, so gets them in the load's one pass over the text.
//
// A reader that also wants what such a member holds (an invoice's columns and their entries)
// asks for it as the member's container opens, and is then told of the values two levels
// down, each once read, before the member itself. Taking them apart again afterwards would
// parse their text a second time.
class LoadWatcher
{
public:
    virtual ~LoadWatcher() = default;
    virtual void memberStarts(const Node &member) = 0;
    virtual void innerMember(const Node &member) = 0;
    // Each member of the top-level object again once its value has been read, its extent known
    // (for a member that is no object or array, before memberStarts).
    virtual void memberEnds(const Node &member) { static_cast<void>(member); }
    // Asked as a member of an object member opens as an object or array (its name, kind and
    // start known): true to be told of the values inside it through innerValue.
    virtual bool wantsInnerValues(const Node &member)
    {
        static_cast<void>(member);
        return false;
    }
    // A value inside a member the watcher asked for: one of its children (within is null), or
    // an entry of a child that is itself an object or array (within is that child, its name,
    // kind and start known, its length not yet). A child that is a container is passed on
    // after its entries.
    virtual void innerValue(const Node &value, const Node *within)
    {
        static_cast<void>(value);
        static_cast<void>(within);
    }
};

} // namespace tally::json
