#include "storage/json_nodes.h"

#include <sys/mman.h>

namespace tally::json {

ByteBuffer ByteBuffer::mapFile(int fd, std::size_t size)
{
    ByteBuffer buffer;
    if (size == 0)
        return buffer;
    // A private read-only mapping shares the file's cached pages instead of copying them into
    // fresh memory, which on some virtual machines costs more than parsing the whole text.
    // The parser reads every byte, so the pages are asked for at once.
    void *p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (p == MAP_FAILED)
        return buffer;
    buffer.m_data = std::unique_ptr<char, Release>(static_cast<char *>(p), Release {size});
    buffer.m_capacity = size;
    return buffer;
}

void ByteBuffer::Release::operator()(char *p) const
{
    if (mappedSize > 0)
        ::munmap(p, mappedSize);
    else
        std::free(p);
}

} // namespace tally::json
