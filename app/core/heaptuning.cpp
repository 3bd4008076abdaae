#include "app/core/heaptuning.h"

// Any C library header tells which library this is.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace crv {

namespace {

// Blocks below this come from the heap, so a large list's storage is reused
// and not mapped anew each time. Fixing it also stops the allocator from
// raising the trim threshold on its own.
constexpr int kMmapThreshold = 32 * 1024 * 1024;
// Free memory at the heap's top kept before any is handed back: room for a
// decoded tree of a few hundred thousand objects.
constexpr int kTrimThreshold = 128 * 1024 * 1024;

}  // namespace

bool tuneHeapForLargeTrees()
{
#if defined(__GLIBC__)
    bool ok = mallopt(M_MMAP_THRESHOLD, kMmapThreshold) == 1;
    ok = mallopt(M_TRIM_THRESHOLD, kTrimThreshold) == 1 && ok;
    // No fast bins: their chunks are merged only in a sweep whose cost grows
    // with everything freed since the last one.
    ok = mallopt(M_MXFAST, 0) == 1 && ok;
    return ok;
#else
    return false;
#endif
}

}  // namespace crv
