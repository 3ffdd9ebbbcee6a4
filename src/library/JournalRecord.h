#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

// The record's names and lines, which the journal of a running operation writes (LibraryJournal.cpp)
// and the next start reads back (LibraryJournalRecovery.cpp).
namespace JournalRecord
{
inline const juce::String recordName { "record" };
// The record's name once its change is committed: given before anything is cleared up, so that
// the name itself says the change stands, whatever becomes of the record's last lines.
inline const juce::String committedRecordName { "record-committed" };
// Earlier versions kept a file's old bytes under a number ("backup-12"), a copy with a second name
// ("backup-12-copy") until its line was noted; a record of theirs is still read.
inline const juce::String backupPrefix { "backup-" };
inline const juce::String copyNameSuffix { "-copy" };
// What a change makes where nothing stood (a file, a folder) is marked in the journal's folder once
// its line is on the disk, before it is made: an empty file named by the line's number. A mark no
// line names is the sign of a line lost after its step was made, which nothing else may show (a
// new file that nothing names, a folder nothing else needs), and the start reads it as damage.
// A move is marked the same way: nothing else in the journal's folder would show that it was made.
inline const juce::String madeMarkPrefix { "made-" };
// What a start that keeps a record aside has to tell of it, written whole beside the record before
// anything goes aside, then kept in the folder it goes into until the notice has been shown: a start
// that dies first leaves it for the next one to tell. Only a start writes it: beside a record, or
// in the folder it sets aside into what the journal never makes in its folder.
inline const juce::String noticeName { "notice" };

// The names a record gives the two folders its paths are relative to. A file's old bytes are kept
// in the journal's folder under the same path ("presets/Pads/P3.orrin", "settings/thumbs/Pads.png"):
// a copy carries its own place, whatever becomes of the record's lines, and a folder kept aside
// for the user holds each copy where it belongs.
inline const juce::String presetsTag { "presets" }, settingsTag { "settings" };

// The folder inside the root that holds the record and the backups of the operation that runs,
// while one runs; never listed as a pack.
juce::File journalFolderIn (const juce::File& presetsRoot);
juce::File recordIn (const juce::File& presetsRoot);
juce::File committedRecordIn (const juce::File& presetsRoot);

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
juce::String numberedLine (int number, const juce::Array<juce::var>& items);

// A numbered line read back, without its newline: its JSON text and number when its checksum
// holds, else nothing.
struct ProvenLine
{
    int number = 0;
    juce::String json;
};
std::optional<ProvenLine> provenLine (const char* text, size_t size);

juce::String notPutBackText (const juce::StringArray& files);

// A file of the library as a record notes it: a pair of the folder's tag and the path in there.
juce::var recordPath (const juce::File& file, const juce::File& presetsRoot, const juce::File& settingsFolder);

// The names of a path below one of the library's folders, each a plain name; nothing for a path
// that names the folder itself or climbs out of it.
std::optional<juce::StringArray> plainNames (const juce::String& path);
// The file those names reach from the folder, or an empty File.
juce::File below (juce::File folder, const juce::StringArray& names);
// Whether the file is reached from the library folder it lies in without passing through a link.
bool reachedWithoutLinks (const juce::File& file, const juce::File& presetsRoot, const juce::File& settingsFolder);

// Where a path of a record lies, through the library's folders as this process spells them, and
// only where nothing on the way is a link. Older records hold absolute paths: those are compared in
// their canonical form. They also name the folders an operation made above the library's own (the
// presets root of a new home and its parents), which stay.
struct Place
{
    juce::File file;
    bool aboveLibrary = false;
};

Place placeOf (const juce::var& item, const juce::File& presetsRoot, const juce::File& settingsFolder);

// The kind of a line as the journal writes it ("operation", "backup", "move", ...), checked with
// every item it holds; empty for a line of another shape.
juce::String kindOf (const juce::var& line);
// Whether the name is one earlier versions gave their backups ("backup-12").
bool isBackupName (const juce::String& name);
// Where the journal keeps the old bytes of the file a record path names (see recordPath): the
// path's tag and its path, below the journal's folder; empty for a path in neither folder.
juce::String copyPlace (const juce::var& path);
// Whether what stands at the top of the journal's folder under this name is of a kind the journal
// makes there: its record, its marks, the trees of its copies, the scratch folder it takes along
// when a record is kept aside and the notice of that (and the numbered backups of earlier
// versions). The last two are the journal's only beside a record.
bool isJournalEntry (const juce::String& name, bool isFolder);
// The folder and every folder inside it that holds nothing else, removed; links are never followed.
void removeEmptyFolders (const juce::File& folder);
// Whether anything stands at the path, a link included, not followed; a place the system cannot
// look at counts as taken.
bool standsThere (const juce::File& file);
// Whether the file lies below the folder with nothing on the way from it being a link.
bool reachedWithoutLinksFrom (const juce::File& folder, const juce::File& file);
// The mark of the step on the given line, in the journal's folder.
juce::File madeMarkIn (const juce::File& journalFolder, int lineNumber);
// The line's number a mark's name gives; 0 for any other name.
int madeMarkNumber (const juce::String& name);

// What tells one record from every other: its size and a checksum of its bytes, with the token its
// first line carries (or, where no whole first line is left, the file's own identity on its disk),
// written into the note a start leaves beside a record it keeps aside, so that the note is believed
// only beside the record it was written for. Empty when the record cannot be read.
juce::String recordIdentity (const juce::File& record);

// A record's lines read back. Each line carries its number and a checksum: a line that proves
// itself is the one that was written, and is read whatever else is damaged. Only the end of the
// record, after its last newline, may be a line cut short by a crash (its end missing or zeroed):
// its change was never made, as a step is made only once its whole line is on the disk. Any other
// line that does not prove itself, a number missing, repeated or out of place, is damage. A record
// of an earlier version, without numbers, is read whole, line by line, each as a JSON array.
struct Lines
{
    // False when the record cannot be read at all (too large for one the program writes, or not
    // read from the disk).
    bool readable = true;
    // Whether any line has the numbered form, proven or not: a record of this version.
    bool numbered = false;
    // A numbered line that does not prove itself, or is out of its place.
    bool damaged = false;
    // Numbered lines: the number the next line appended takes.
    std::optional<int> nextLine;
    // The bytes of the record that are kept when a line is appended (a torn end after them goes),
    // and whether they end in a line without its newline.
    juce::int64 keepBytes = 0;
    bool lineOpen = false;
    // The lines read, in the order they were written, with their numbers (a record of an earlier
    // version: their places); each is what JSON made of its text. Empty for a record with no
    // whole line.
    std::vector<std::pair<int, juce::var>> entries;
};
Lines readLines (const juce::File& record);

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
    // The record closed by close() opened again to append to, its lines numbered on.
    bool openAgain (const juce::File& record);
    // A record left by an interrupted operation, kept up to keep bytes (what follows is a line cut
    // short, whose change was never made); a last line kept without its newline gets one. Lines
    // are numbered from nextLine on, or not at all (a record of an earlier version).
    void reopen (const juce::File& record, juce::int64 keep, bool lineOpen, std::optional<int> nextLine);
    bool isOpen() const { return fd >= 0; }
    void close();

    // A line to write with the next ones: its number.
    int add (std::initializer_list<juce::var> items);
    // The lines added, written and on the disk. False when they are not, errno telling why (a
    // write cut short: ENOSPC); none of them then stays in the record, and the lines added next
    // take their numbers.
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
