#pragma once

namespace crv {

// Sets the C allocator up for large decoded trees, which the client frees and
// builds again often (contact lists, chat lists, update differences): freed
// memory stays with the process instead of going back to the kernel and
// faulting in again on the next tree, and small chunks are merged with their
// neighbours as they are freed instead of in one sweep over all of them at
// the next large request. Called once at start-up, before the threads start.
// False where the allocator refused a setting (or has none of them).
bool tuneHeapForLargeTrees();

}  // namespace crv
