#pragma once

// Counts the calls this process makes that wait for the disk (fsync, fdatasync, syncfs), from
// whatever code makes them, JUCE's streams included: SyncCounter.cpp stands in for the system's
// functions, counts, and hands each call on.
namespace synccount
{
// The calls made so far.
int calls();
} // namespace synccount
