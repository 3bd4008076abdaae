// libXext's records of the generic event extension, kept for the process.
#pragma once

namespace crv::voxalin {

// libXext frees those records, without a lock, when the last display that
// uses them closes; another thread opening a display at that moment reads
// them freed or null. The capturers and the source listing open and close
// displays of their own on different threads, so one display that uses the
// records is opened here for the process's life: they are then never freed.
// Once; later calls do nothing. Without a display, nothing.
void holdXExtensionRecords();

}  // namespace crv::voxalin
