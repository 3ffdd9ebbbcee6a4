#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// A pack archive (".zorrin", a zip) is somebody else's file: what it may put on the disk is
// weighed from its directory alone, before any of it is written, so that a hostile or broken one
// cannot fill the disk, its inodes or the time of the import. Real packs stay far below every
// bound here.
namespace PackArchive
{
// Files and folders alike: every folder a file's path passes through counts, as it is made.
inline constexpr int maxEntries = 10000;
// What a pack may take on the disk.
inline constexpr juce::int64 maxBytes = juce::int64 (4) << 30;
// The least a file or a folder takes on the disk: a file system gives out whole blocks, and an
// empty folder still holds one for its entries.
inline constexpr juce::int64 blockBytes = 4096;
// Levels of a path inside the pack, its file included. A pack holds its presets and records at
// its root and its samples a few folders down.
inline constexpr int maxDepth = 32;
// A name in a path, in bytes: what Linux's file systems take (NAME_MAX).
inline constexpr int maxNameBytes = 255;
// A whole path inside the pack, in bytes: with the presets root and the pack's name in front it
// stays well inside what the system takes for a path (PATH_MAX, 4096).
inline constexpr int maxPathBytes = 1024;
// Deflate packs audio by about a half, and a preset's JSON text five to twenty times; only data
// made for it (zeros, one byte over and over) packs hundreds of times. So the files may take at
// most this many times the archive's own size once unpacked, plus expansionAllowance, under which
// a small pack of silent samples or repetitive presets is never refused.
inline constexpr juce::int64 maxExpansion = 200;
inline constexpr juce::int64 expansionAllowance = juce::int64 (32) << 20;
// What an import leaves free on the presets' disk: a disk filled to its last bytes fails every
// write on it, the library's own records and those of every other program.
inline constexpr juce::int64 keptFreeBytes = juce::int64 (512) << 20;
// A file of a kind the program never reads (a pack's notes, licence or manual) is only carried
// along; this leaves room for any such document while keeping one entry from taking gigabytes.
inline constexpr juce::int64 largestOtherFile = juce::int64 (64) << 20;
// A WAV or AIFF file holds its samples as they are, at most 4 bytes each (the widest its readers
// convert), and no file may hold more than CheckedAudioFile::mostSamples: so the longest sample
// the program loads takes 921.6 MB, with this much more for its header and the chunks of markers,
// text and pictures that travel beside the audio.
inline constexpr juce::int64 wavHeaderAllowance = juce::int64 (16) << 20;

// How an archive's unpacking ended.
struct Outcome
{
    enum class Kind
    {
        unpacked,
        invalid,     // no pack this program takes: a link, a name out of the folder, a broken entry
        refused,     // over a bound above; reason says which, in a full sentence
        noRoom,      // the presets' disk has not the room the pack takes and keptFreeBytes besides;
                     // reason says how much it needs and has, as the end of a sentence
        notWritten   // the disk failed a write; reason says why, as the end of a sentence
    } kind = Kind::invalid;
    juce::String reason;
};

// Whether the archive may be unpacked, from its directory alone: refused or noRoom with the reason
// in a user's words, or unpacked (nothing is written here) when it may. archiveBytes is the
// archive file's size; freeBytes what the presets' disk has free.
Outcome weigh (juce::ZipFile& zip, juce::int64 archiveBytes, juce::int64 freeBytes);

// Unpacks every entry into folder (made here) once the archive has passed weigh. Unlike
// ZipFile::uncompressTo, symbolic-link entries are refused (JUCE would create the link), and so
// are names that are not UTF-8 or lead out of the folder; only folders and regular files are
// made. Every file is written whole, its length checked (a stream that runs on past the size its
// entry declares is stopped there, before any more is written), and all of them are then put on
// the disk together: one wait for the disk, not one per file. Ends at the first entry that fails;
// what was written before stays for the caller to discard.
Outcome unpack (juce::ZipFile& zip, juce::int64 archiveBytes, const juce::File& folder, juce::int64 freeBytes);

// Consulted before each write of an entry's bytes, with the number of bytes about to be written: a
// non-zero answer fails that write with it as the system's error number, as a full disk would.
// Tests plant failures and count what is written here; nothing else sets it.
extern std::function<int (const juce::File& target, size_t bytes)> failWrite;
} // namespace PackArchive
