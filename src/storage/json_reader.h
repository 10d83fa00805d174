#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace tally::json {

// Memory for large files and arrays. Big blocks come from the system in 2 MB-aligned
// stretches marked for huge pages: a 150 MB archive then costs some 75 page faults
// instead of 37,000, which on virtual machines is most of the time of a load.
// Returns nullptr when there is no memory.
void *allocateLarge(std::size_t bytes) noexcept;
void freeLarge(void *p, std::size_t bytes) noexcept;

template<class T> struct LargeAllocator
{
    using value_type = T;
    LargeAllocator() = default;
    template<class U> LargeAllocator(const LargeAllocator<U> &) { }
    T *allocate(std::size_t n)
    {
        void *p = allocateLarge(n * sizeof(T));
        if (!p)
            throw std::bad_alloc();
        return static_cast<T *>(p);
    }
    void deallocate(T *p, std::size_t n) noexcept { freeLarge(p, n * sizeof(T)); }
    template<class U> bool operator==(const LargeAllocator<U> &) const { return true; }
    template<class U> bool operator!=(const LargeAllocator<U> &) const { return false; }
};

template<class T> using LargeVector = std::vector<T, LargeAllocator<T>>;

// An owned block of bytes (a file's text).
class ByteBuffer
{
public:
    ByteBuffer() = default;
    // An empty buffer (valid() false) when there is no memory.
    explicit ByteBuffer(std::size_t capacity)
        : m_data(static_cast<char *>(allocateLarge(capacity))), m_capacity(capacity)
    {
    }
    ~ByteBuffer() { freeLarge(m_data, m_capacity); }
    ByteBuffer(ByteBuffer &&other) noexcept { swap(other); }
    ByteBuffer &operator=(ByteBuffer &&other) noexcept
    {
        swap(other);
        return *this;
    }
    ByteBuffer(const ByteBuffer &) = delete;
    ByteBuffer &operator=(const ByteBuffer &) = delete;

    bool valid() const { return m_data != nullptr; }
    char *data() const { return m_data; }
    std::size_t capacity() const { return m_capacity; }

private:
    void swap(ByteBuffer &other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_capacity, other.m_capacity);
    }
    char *m_data = nullptr;
    std::size_t m_capacity = 0;
};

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

// Grows without ever moving its elements once it passes one block: elements live in
// blocks of at most 2 MB, so a large array costs no copies and no second page faults.
template<class T> class ChunkedArray
{
    static_assert(std::is_trivially_copyable_v<T>);
    static constexpr std::size_t shiftFor(std::size_t perBlock)
    {
        std::size_t s = 0;
        while ((std::size_t(2) << s) <= perBlock)
            ++s;
        return s;
    }

public:
    static constexpr std::size_t Shift = shiftFor(2 * 1024 * 1024 / sizeof(T));
    static constexpr std::size_t BlockSize = std::size_t(1) << Shift;

    ChunkedArray() = default;
    ChunkedArray(const ChunkedArray &) = delete;
    ChunkedArray &operator=(const ChunkedArray &) = delete;
    ~ChunkedArray()
    {
        for (std::size_t b = 0; b < m_blocks.size(); ++b)
            freeLarge(m_blocks[b], (b == 0 ? m_firstCapacity : BlockSize) * sizeof(T));
    }

    std::size_t size() const { return m_size; }
    T &operator[](std::size_t i) { return m_blocks[i >> Shift][i & (BlockSize - 1)]; }
    const T &operator[](std::size_t i) const { return m_blocks[i >> Shift][i & (BlockSize - 1)]; }
    std::size_t push_back(const T &value)
    {
        if (m_size < BlockSize) {
            if (m_size == m_firstCapacity)
                growFirst();
        } else if ((m_size >> Shift) == m_blocks.size()) {
            void *block = allocateLarge(BlockSize * sizeof(T));
            if (!block)
                throw std::bad_alloc();
            m_blocks.push_back(static_cast<T *>(block));
        }
        (*this)[m_size] = value;
        return m_size++;
    }
    // Forgets the elements from n on (their memory is kept for reuse).
    void truncate(std::size_t n)
    {
        if (n < m_size)
            m_size = n;
    }

private:
    void growFirst()
    {
        const std::size_t capacity = m_firstCapacity == 0 ? 16 : std::min(BlockSize, m_firstCapacity * 2);
        void *block = allocateLarge(capacity * sizeof(T));
        if (!block)
            throw std::bad_alloc();
        if (m_blocks.empty()) {
            m_blocks.push_back(static_cast<T *>(block));
        } else {
            std::memcpy(block, m_blocks[0], m_size * sizeof(T));
            freeLarge(m_blocks[0], m_firstCapacity * sizeof(T));
            m_blocks[0] = static_cast<T *>(block);
        }
        m_firstCapacity = capacity;
    }

    std::vector<T *> m_blocks;
    std::size_t m_firstCapacity = 0;
    std::size_t m_size = 0;
};

enum NodeFlags : std::uint8_t {
    Expanded = 1, // a container whose children are listed
    NameCanonical = 2, // the name's text is exactly what the writer would produce
    ValueCanonical = 4, // so is the value's text, at the node's depth
    MemberCanonical = 8, // so is the member's whole text: name, " : ", value
};

// One value of a document. The reader fills in where its text lies (names and strings
// with their quotes, containers from bracket to bracket); the document links the tree.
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
    std::uint16_t depth = 0;
    Kind kind = Kind::Null;
    std::uint8_t nameFlags = 0;
    std::uint8_t valueFlags = 0;
    std::uint8_t flags = 0;
};

using NodeArray = ChunkedArray<Node>;

// Validates the whole text, describes its top-level value in top and appends the value's
// direct children to nodes. Returns false when the text holds no value at all.
// Throws SyntaxError.
bool parseText(const char *data, std::size_t size, Node &top, NodeArray &nodes);

// Appends the direct children of a container inside text that parseText accepted.
// depth is the container's nesting depth (0 for the top-level value).
void parseChildren(const char *data, std::uint64_t off, std::uint64_t len, int depth, NodeArray &nodes);

class ByteOutput;

// Writes an already validated value in the writer's layout, at the given depth.
void reformat(const char *data, std::uint64_t off, std::uint64_t len, int depth, bool formatted, ByteOutput &out);

// Unescapes a string token (quotes included) into UTF-8. Lone surrogates become U+FFFD.
void decodeString(const char *token, std::size_t len, std::string &out);

} // namespace tally::json
