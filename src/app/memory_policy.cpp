#include "app/memory_policy.h"

#include <malloc.h>

namespace tally {

void SetMemoryThresholds()
{
    // Blocks of 4 MB and more (the files' bytes) go straight back to the system when freed;
    // a heap keeps at most 256 kB free at its top.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 10);
}

} // namespace tally
