/*
 * Keeps one process-wide lookup function that current() calls afresh each time, so the owner it
 * returns is not cached.
 */
#include "filetasks/filetaskowner.h"

namespace crv {
namespace {

FileTaskOwner* (*currentLookup)() = nullptr;

}  // namespace

FileTaskOwner::~FileTaskOwner() = default;

FileTaskOwner* FileTaskOwner::current()
{
    return currentLookup ? currentLookup() : nullptr;
}

void FileTaskOwner::setCurrentLookup(FileTaskOwner* (*lookup)())
{
    currentLookup = lookup;
}

}  // namespace crv
