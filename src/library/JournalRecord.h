#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <optional>

// The record's names and lines, which the journal of a running operation writes and the next
// start reads back (LibraryJournal.cpp and LibraryJournalRecovery.cpp).
namespace JournalRecord
{
inline const juce::String recordName { "record" };
inline const juce::String backupPrefix { "backup-" };
// A copy kept as a backup has a second name, its own followed by this, until its line is noted.
inline const juce::String copyNameSuffix { "-copy" };

// The names a record gives the two folders its paths are relative to.
inline const juce::String presetsTag { "presets" }, settingsTag { "settings" };

// The folder inside the root that holds the record and the backups of the operation that runs,
// while one runs; never listed as a pack.
juce::File journalFolderIn (const juce::File& presetsRoot);
juce::File recordIn (const juce::File& presetsRoot);

// Why what stands at the journal's folder or at its record cannot be used, for the user, with what
// to do about it; empty when each is missing or is what the journal makes (a folder itself, a
// plain file of one name). Neither is followed: a link there may point anywhere, and the record
// would be read, written and swept through it.
juce::String unusableJournal (const juce::File& presetsRoot);

// One rename, atomic over a file in the way; across file systems, JUCE's copy and delete.
bool renameOver (const juce::File& from, const juce::File& to);

// The file as the user knows it: its path in the presets root or the settings folder.
juce::String describe (const juce::File& file, const juce::File& presetsRoot, const juce::File& settingsFolder);

// The path with every symbolic link resolved, as far as it exists.
juce::File canonical (const juce::File& file);

// One line of a record as earlier versions wrote it: a JSON array.
juce::String recordLine (std::initializer_list<juce::var> items);

// One line of the record: the JSON array, then its number in the record and a checksum of both,
// so that the start can tell the line that was written, in its place, from one the disk damaged.
juce::String numberedLine (int number, std::initializer_list<juce::var> items);

// A numbered line read back, without its newline: its JSON text and number when its checksum
// holds, else nothing.
struct ProvenLine
{
    int number = 0;
    juce::String json;
};
std::optional<ProvenLine> provenLine (const char* text, size_t size);

juce::String notPutBackText (const juce::StringArray& files);

// The record opened to append to, by the journal of a running operation and by the start that
// notes what it puts back. Lines are added, then written together and synced: a write cut short (a
// full disk) is taken back, so that the record still ends on a whole line, and its numbers are
// given again; where it cannot be, the next write starts a line of its own, and the start after
// reads the torn one as damage.
class Appender
{
public:
    Appender() = default;
    ~Appender() { close(); }

    // A record made anew, its lines numbered from 0. False when it cannot be made.
    bool create (const juce::File& record);
    // A record left by an interrupted operation, kept up to keep bytes (what follows is a line cut
    // short, whose change was never made); a last line kept without its newline gets one. Lines
    // are numbered from nextLine on, or not at all (a record of an earlier version).
    void reopen (const juce::File& record, juce::int64 keep, bool lineOpen, std::optional<int> nextLine);
    bool isOpen() const { return fd >= 0; }
    void close();

    // A line to write with the next ones: its number.
    int add (std::initializer_list<juce::var> items);
    // The lines added, written and on the disk.
    bool write();

    Appender (const Appender&) = delete;
    Appender& operator= (const Appender&) = delete;

private:
    int fd = -1;
    bool torn = false;
    std::optional<int> next;
    juce::MemoryOutputStream lines;
    int added = 0;
   #if JUCE_WINDOWS
    juce::File file;
   #endif
};
} // namespace JournalRecord
