#include "library/LibraryJournal.h"

#include "files/JsonReader.h"
#include "files/Utf8Text.h"
#include "library/JournalRecord.h"
#include "library/PackFiles.h"
#include "library/PresetWrites.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <utility>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

// The start after a crash: the record an operation left is read back and put back, or finished.

using namespace JournalRecord;

namespace
{
// The hidden files of writes that never reached their rename, in every place the library writes:
// the presets root, each pack folder and the thumbnails' folder. A folder that is a link may be
// anyone's: what is in it is left alone.
juce::Array<juce::File> interruptedWrites (const juce::File& presetsRoot, const juce::File& settingsFolder)
{
    auto places = LibraryFolders::childrenOf (presetsRoot, juce::File::findDirectories);
    places.add (presetsRoot);
    places.add (settingsFolder.getChildFile (LibraryFiles::thumbsFolderName));

    juce::Array<juce::File> found;
    for (const auto& place : places)
        for (const auto& file : place.isSymbolicLink() ? juce::Array<juce::File>() : LibraryFolders::childrenOf (place, juce::File::findFiles))
            if (PresetWrites::isInterruptedWrite (file))
                found.add (file);
    return found;
}

// What could not be put back, each named once in the order found: looked up in a set, as a record
// may hold thousands of steps.
class NameList
{
public:
    void addIfNotAlreadyThere (const juce::String& name)
    {
        if (known.insert (name).second)
            names.add (name);
    }
    void remove (const std::set<juce::String>& gone)
    {
        juce::StringArray kept;
        for (const auto& name : names)
            if (gone.count (name) == 0)
                kept.add (name);
        names.swapWith (kept);
        for (const auto& name : gone)
            known.erase (name);
    }
    bool isEmpty() const { return names.isEmpty(); }
    const juce::StringArray& list() const { return names; }

private:
    juce::StringArray names;
    std::set<juce::String> known;
};

// A process dying inside a recovery, for the tests: what a killed process leaves.
void recoveryStopPoint()
{
    if (LibraryJournal::stopDead != nullptr && LibraryJournal::stopDead())
        throw LibraryJournal::StoppedDead {};
}

// Items as a sentence lists them: "a", "a and b", "a, b and c" (with a comma before the "and" of
// items that hold one of their own).
juce::String listed (const juce::StringArray& items, bool serialComma = false)
{
    if (items.size() < 2)
        return items.joinIntoString ({});
    return items.joinIntoString (", ", 0, items.size() - 1) + (serialComma && items.size() > 2 ? ", and " : " and ")
         + items[items.size() - 1];
}

// A count as the user reads it: "1,787".
juce::String countOf (int number)
{
    auto digits = juce::String (number);
    for (auto at = digits.length() - 3; at > 0; at -= 3)
        digits = digits.substring (0, at) + "," + digits.substring (at);
    return digits;
}

// A few files by name and the rest by their number ("Pads/Warm.orrin", "Pads/metadata.json" and
// 1,787 other files); only a number where none is named.
juce::String someFiles (const juce::StringArray& names, int unnamed)
{
    constexpr int shown = 3;
    const auto total = names.size() + unnamed;
    juce::StringArray items;
    for (const auto& name : names)
        if (items.size() < (total > shown ? shown - 1 : shown))
            items.add ("\"" + name + "\"");
    if (const auto rest = total - items.size(); rest > 0)
        items.add (countOf (rest) + (items.isEmpty() ? "" : " other") + (rest == 1 ? " file" : " files"));
    return listed (items);
}

// What a folder a record was kept aside in holds, and when it may go, for the user: the folder
// is the user's to delete, and nothing in it is needed once the library is as it should be.
juce::String keptFolderText (const juce::StringArray& contents, const juce::File& kept, bool holdsPack)
{
    const auto what = listed (contents, true);
    return " " + what.substring (0, 1).toUpperCase() + what.substring (1) + (what.endsWithChar (')') ? "," : "")
         + (contents.size() == 1 ? " is" : " are") + " in \""
         + kept.getFullPathName() + "\". That folder may be deleted once the library looks right"
         + (holdsPack ? " and the pack in it is no longer wanted." : ".");
}


// The copies of old bytes below a journal's folder (or a folder it was kept aside as), each at its
// place: every plain file of its two trees, but the hidden files of copies cut short. A link is
// never followed.
juce::Array<juce::File> copiesIn (const juce::File& journalFolder)
{
    juce::Array<juce::File> found;
    const std::function<void (const juce::File&)> walk = [&] (const juce::File& folder)
    {
        for (const auto& item : LibraryFolders::childrenOf (folder, juce::File::findFilesAndDirectories))
        {
            if (LibraryFolders::isRealFolder (item))
                walk (item);
            else if (LibraryFolders::isRegularFile (item) && ! item.isSymbolicLink() && ! PresetWrites::isInterruptedWrite (item))
                found.add (item);
        }
    };
    for (const auto& tag : { presetsTag, settingsTag })
        if (LibraryFolders::isRealFolder (journalFolder.getChildFile (tag)))
            walk (journalFolder.getChildFile (tag));
    return found;
}

// The file of the library whose old bytes a copy holds: its path below the journal's folder is its
// place. Empty for a copy of no place.
juce::File targetOf (const juce::File& copy, const juce::File& journalFolder, const juce::File& presetsRoot, const juce::File& settingsFolder)
{
    const auto names = plainNames (copy.getRelativePathFrom (journalFolder).replaceCharacter ('\\', '/'));
    if (! names || names->size() < 2)
        return {};
    const auto root = (*names)[0] == presetsTag ? presetsRoot : (*names)[0] == settingsTag ? settingsFolder : juce::File();
    auto rest = *names;
    rest.remove (0);
    return root == juce::File() ? juce::File() : below (root, rest);
}

// Everything of the journal's own kinds in its folder but its records: the copies' trees, the marks
// and the numbered backups of earlier versions.
void clearJournalKinds (const juce::File& folder)
{
    for (const auto& file : LibraryFolders::childrenOf (folder, juce::File::findFiles))
        if (file.getFileName() != recordName && file.getFileName() != committedRecordName && isJournalEntry (file.getFileName(), false))
            file.deleteFile();
    for (const auto& tag : { presetsTag, settingsTag })
        if (LibraryFolders::isRealFolder (folder.getChildFile (tag)))
            LibraryFolders::removeTree (folder.getChildFile (tag));
}

// What stands in the journal's folder that is not of a kind the journal makes there: a folder or a
// link under the name of a copy or a mark, a file of another name, a link in a copies' tree; and
// the scratch folder or a start's notice with no record beside them, which a start only ever
// moves in beside a record it keeps aside (a pack in that scratch folder would otherwise stand in
// the way of every change, and never be named). Never read, written through or swept: the start
// sets it aside for the user. Paths as the system gives them: a name need not be text.
std::vector<std::filesystem::path> notTheJournals (const juce::File& folder)
{
    std::vector<std::filesystem::path> found;
    std::error_code error;
    const std::filesystem::path top (folder.getFullPathName().toStdString());
    const bool recordThere = standsThere (folder.getChildFile (recordName)) || standsThere (folder.getChildFile (committedRecordName));
    for (std::filesystem::directory_iterator entry (top, error), end; ! error && entry != end; entry.increment (error))
    {
        const auto status = entry->symlink_status (error);
        const auto name = Utf8Text::from (entry->path().filename().string());
        const bool isFolder = std::filesystem::is_directory (status), isFile = std::filesystem::is_regular_file (status);
        if ((! isFolder && ! isFile) || ! name || ! isJournalEntry (*name, isFolder)
            || (! recordThere && (*name == PackFiles::tempFolderName || *name == noticeName)))
        {
            found.push_back (entry->path());
            continue;
        }
        if (! isFolder || *name == PackFiles::tempFolderName)
            continue;
        for (std::filesystem::recursive_directory_iterator inside (entry->path(), error), last; ! error && inside != last; inside.increment (error))
        {
            const auto kind = inside->symlink_status (error);
            if ((! std::filesystem::is_directory (kind) && ! std::filesystem::is_regular_file (kind))
                || ! Utf8Text::isValid (inside->path().filename().string()))
            {
                found.push_back (inside->path());
                inside.disable_recursion_pending();
            }
        }
    }
    return found;
}

juce::File newKeptFolder (const juce::File& presetsRoot)
{
    return presetsRoot.getNonexistentChildFile (
        PackFiles::keptFolderPrefix + juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H.%M.%S"), {}, false);
}

// The pack folders the start gave back the names they had before a rename, by their places among
// the copies: "presets/Big Again" as "presets/Big Pack". What stands in such a folder now stands
// under its old name, and so does a copy of it.
using PlacesMovedBack = std::vector<std::pair<juce::String, juce::String>>;

// A copy's place as the library stands after the start ("presets/Big Again/Preset 0051.orrin" as
// "presets/Big Pack/Preset 0051.orrin"): where it would go back.
juce::String placeAsLeft (const juce::String& place, const PlacesMovedBack& movedBack)
{
    for (const auto& [from, to] : movedBack)
        if (from.isNotEmpty() && to.isNotEmpty() && place.startsWith (from + "/"))
            return to + place.substring (from.length());
    return place;
}

// Each copy of a kept folder under the place where it would go back in the library as the start
// left it, never over another copy; what cannot move stays where it is.
void placeCopiesAsLeft (const juce::File& kept, const PlacesMovedBack& movedBack)
{
    for (const auto& [from, to] : movedBack)
    {
        const auto fromNames = plainNames (from), toNames = plainNames (to);
        const auto source = fromNames ? below (kept, *fromNames) : juce::File();
        const auto destination = toNames ? below (kept, *toNames) : juce::File();
        if (source == juce::File() || destination == juce::File() || ! LibraryFolders::isRealFolder (source))
            continue;
        for (const auto& copy : source.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
            if (const auto place = destination.getChildFile (copy.getRelativePathFrom (source));
                ! standsThere (place) && place.getParentDirectory().createDirectory().wasOk())
                renameOver (copy, place);
        removeEmptyFolders (source);
    }
}

// Moves the record, its copies and the import's scratch folder (which may hold a pack a deletion
// had moved aside) into kept, a new folder of the presets root, which the library never reads;
// false when they cannot be moved. The scratch folder goes into the journal's folder first, so
// that nothing of it is swept away if the process dies in between.
bool keepAside (const juce::File& presetsRoot, const juce::File& kept)
{
    const auto journalFolder = journalFolderIn (presetsRoot);
    const auto scratch = presetsRoot.getChildFile (PackFiles::tempFolderName);
    if (scratch.exists() && ! renameOver (scratch, journalFolder.getChildFile (PackFiles::tempFolderName)))
        return false;
    recoveryStopPoint();

    if (! renameOver (journalFolder, kept))
        return false;
    PresetWrites::syncToDisk (presetsRoot);
    recoveryStopPoint();
    return true;
}

// A kept folder as the user is to find it: each copy under its place in the library (the numbered
// copies of a record of an earlier version, each given as its name and the place its line names),
// and the marks, which mean nothing to the user, gone. Made again by each start that tells of the
// folder, so that one stopped on the way leaves the rest to the next: nothing of it moves out of
// the folder, or over what stands.
void tidyKept (const juce::File& kept, const std::vector<std::pair<juce::String, juce::String>>& olderCopies, const PlacesMovedBack& movedBack)
{
    for (const auto& [name, place] : olderCopies)
    {
        const auto names = plainNames (place);
        const auto from = isBackupName (name) ? kept.getChildFile (name) : juce::File();
        const auto to = names && names->size() > 1 && ((*names)[0] == presetsTag || (*names)[0] == settingsTag) ? below (kept, *names) : juce::File();
        if (from != juce::File() && to != juce::File() && from.existsAsFile() && ! to.exists() && to.getParentDirectory().createDirectory().wasOk())
            renameOver (from, to);
    }
    recoveryStopPoint();
    for (const auto& file : LibraryFolders::childrenOf (kept, juce::File::findFiles))
        if (madeMarkNumber (file.getFileName()) > 0 || file.getFileName().endsWith (copyNameSuffix))
            file.deleteFile();
    recoveryStopPoint();
    placeCopiesAsLeft (kept, movedBack);
    // The folders of copies that were put back hold nothing to look at.
    for (const auto& tag : { presetsTag, settingsTag })
        removeEmptyFolders (kept.getChildFile (tag));
}

// ---- the notice a record kept aside owes ---------------------------------------------------

// What a start that keeps a record aside tells (see JournalRecord::noticeName). On the disk as one
// line of the record's own form, numbered and checksummed, so that a note the disk damaged is told
// from one written whole: ["notice", heading, notice, the kept folder's path as the notice spells
// it, [the files not put back], [[a numbered copy's name, its place], ...], [[a pack's place among
// the copies, the place the start gave it back], ...]].
struct Note
{
    juce::String heading, notice;
    // Replaced, wherever the notice names it, by the folder the note is found in: a start through
    // another spelling of the home, or a folder moved aside under another name, is named as it is.
    juce::String keptAs;
    juce::StringArray notPutBack;
    std::vector<std::pair<juce::String, juce::String>> olderCopies;
    PlacesMovedBack movedBack;
};

// Far more than any notice holds, even naming every file of a pack of thousands.
constexpr juce::int64 maxNoteBytes = juce::int64 (16) << 20;

// Written whole into the folder and on the disk, with the folder's entry, before anything goes
// aside.
bool writeNote (const juce::File& folder, const Note& note)
{
    juce::Array<juce::var> files, copies, packs;
    for (const auto& file : note.notPutBack)
        files.add (file);
    for (const auto& [name, place] : note.olderCopies)
        copies.add (juce::Array<juce::var> { name, place });
    for (const auto& [from, to] : note.movedBack)
        packs.add (juce::Array<juce::var> { from, to });

    const auto file = folder.getChildFile (noticeName);
    Appender out;
    if (out.create (file))
    {
        out.add ({ "notice", note.heading, note.notice, note.keptAs, files, copies, packs });
        if (out.write() && PresetWrites::syncToDisk (folder))
            return true;
    }
    out.close();
    file.deleteFile();
    return false;
}

// A note read back: nothing where what stands under its name is not a plain file (a link is not
// followed), is larger than a note is, or does not prove itself whole, in its one line of its one
// form.
std::optional<Note> readNote (const juce::File& file)
{
    std::error_code error;
    const std::filesystem::path path (file.getFullPathName().toStdString());
    if (! std::filesystem::is_regular_file (std::filesystem::symlink_status (path, error)) || error)
        return std::nullopt;
    const auto size = std::filesystem::file_size (path, error);
    juce::MemoryBlock bytes;
    if (error || size < 2 || size > (std::uintmax_t) maxNoteBytes || ! file.loadFileAsData (bytes) || bytes.getSize() != size)
        return std::nullopt;

    const auto* text = static_cast<const char*> (bytes.getData());
    if (text[size - 1] != '\n' || std::find (text, text + size - 1, '\n') != text + size - 1)
        return std::nullopt;
    const auto line = provenLine (text, size - 1);
    if (! line || line->number != 0)
        return std::nullopt;

    const auto items = juce::JSON::parse (line->json);
    const auto* all = items.getArray();
    if (all == nullptr || all->size() != 7 || items[0].toString() != "notice" || ! items[1].isString() || ! items[2].isString()
        || ! items[3].isString() || ! items[4].isArray() || ! items[5].isArray() || ! items[6].isArray())
        return std::nullopt;
    Note note { items[1].toString(), items[2].toString(), items[3].toString(), {}, {}, {} };
    for (const auto& named : *items[4].getArray())
    {
        if (! named.isString())
            return std::nullopt;
        note.notPutBack.add (named.toString());
    }
    for (const auto& pair : *items[5].getArray())
    {
        if (! pair.isArray() || pair.size() != 2 || ! pair[0].isString() || ! pair[1].isString())
            return std::nullopt;
        note.olderCopies.emplace_back (pair[0].toString(), pair[1].toString());
    }
    for (const auto& pair : *items[6].getArray())
    {
        if (! pair.isArray() || pair.size() != 2 || ! pair[0].isString() || ! pair[1].isString())
            return std::nullopt;
        note.movedBack.emplace_back (pair[0].toString(), pair[1].toString());
    }
    if (note.heading.isEmpty() || note.notice.isEmpty() || note.keptAs.isEmpty())
        return std::nullopt;
    return note;
}

// The record kept aside into the folder the notice names (result.keptIn), its notice on the disk
// before anything goes: a start that dies on the way leaves it to the next one, which goes on and
// gives this notice whole (see goOnKeepingAside and tellOwed), rather than leave a folder that no
// notice names. Where the note cannot be written (a full disk), the record goes aside all the same:
// only then does the library take changes again. Where the record cannot go aside, the notice says
// where what it names stands (keptTextAt: where the sentence on the folder begins), and that
// Quenloft will try again: the next start goes on from the note.
void keepRecordAside (LibraryJournal::Recovery& result, int keptTextAt, const std::vector<std::pair<juce::String, juce::String>>& olderCopies,
                      const PlacesMovedBack& movedBack, const juce::File& presetsRoot)
{
    const auto journalFolder = journalFolderIn (presetsRoot);
    const auto kept = result.keptIn;
    const bool noted = writeNote (journalFolder, { result.heading, result.notice, kept.getFullPathName(), result.notPutBack, olderCopies, movedBack });
    recoveryStopPoint();
    if (keepAside (presetsRoot, kept))
    {
        tidyKept (kept, olderCopies, movedBack);
        if (noted)
            result.notes.add (kept.getChildFile (noticeName));
        return;
    }

    const auto scratchIn = journalFolder.getChildFile (PackFiles::tempFolderName);
    const auto scratchNow = scratchIn.isDirectory() ? scratchIn : presetsRoot.getChildFile (PackFiles::tempFolderName);
    result.notice = result.notice.substring (0, keptTextAt)
                        .replace (kept.getChildFile (PackFiles::tempFolderName).getFullPathName(), scratchNow.getFullPathName())
                  + " Quenloft will try again at its next start.";
    result.keptIn = juce::File();
}

// A start that began to keep a record aside and died: what it began goes on, so that this start
// gives the notice that one was to give, naming the folder it is in. A note that does not prove
// itself, with the scratch folder not yet moved in beside it, was cut short as it was written:
// nothing had gone aside, and the record is settled again, as it was. Without a note (a disk too
// full to write one), a scratch folder moved in beside the record goes back out, where the start
// looks for what the record's change set aside. Answers why the record still cannot go aside; empty
// when it went, or had not begun to.
juce::String goOnKeepingAside (const juce::File& presetsRoot)
{
    const auto journalFolder = journalFolderIn (presetsRoot);
    const auto note = journalFolder.getChildFile (noticeName);
    const auto scratchIn = journalFolder.getChildFile (PackFiles::tempFolderName), scratch = presetsRoot.getChildFile (PackFiles::tempFolderName);
    if (! LibraryJournal::recordLeft (presetsRoot))
        return {};
    std::error_code error;
    if (! std::filesystem::is_regular_file (std::filesystem::symlink_status (std::filesystem::path (note.getFullPathName().toStdString()), error)))
    {
        if (! standsThere (note) && LibraryFolders::isRealFolder (scratchIn) && ! standsThere (scratch))
            renameOver (scratchIn, scratch);
        return {};
    }
    if (! readNote (note) && ! standsThere (scratchIn))
    {
        note.deleteFile();
        return {};
    }
    const auto kept = newKeptFolder (presetsRoot);
    if (keepAside (presetsRoot, kept))
        return {};
    const auto cause = PresetWrites::systemCause (errno, "the presets folder");
    return "Quenloft had begun to keep aside the record of an earlier change to the preset library that it could not settle, and it "
           "cannot be moved out of \"" + journalFolder.getFullPathName() + "\" into \"" + kept.getFullPathName() + "\""
         + (cause.isEmpty() ? juce::String() : " (" + cause + ")")
         + ". The library takes no change until it is: Quenloft will try again at its next start.";
}

// What a notice's title says, from the least to the most the user is to look at.
int headingRank (const juce::String& heading)
{
    using Recovery = LibraryJournal::Recovery;
    return heading == Recovery::notRestoredHeading ? 3 : heading == Recovery::restoredHeading ? 2 : heading.isNotEmpty() ? 1 : 0;
}

// What the starts that kept records aside owe the user and have not yet told (their notes stand
// in the kept folders, until the notice has been shown), before what this start did. A note that
// does not read whole is itself told, plainly, with what the folder holds, and moves nothing.
void tellOwed (LibraryJournal::Recovery& result, const juce::File& presetsRoot)
{
    auto folders = LibraryFolders::childrenOf (presetsRoot, juce::File::findDirectories);
    folders.sort();
    juce::String owed;
    for (const auto& kept : folders)
    {
        const auto note = kept.getChildFile (noticeName);
        if (! kept.getFileName().startsWith (PackFiles::keptFolderPrefix) || ! LibraryFolders::isRealFolder (kept) || ! standsThere (note)
            || LibraryFolders::isRealFolder (note) || result.notes.contains (note))
            continue;
        auto heading = LibraryJournal::Recovery::notRestoredHeading;
        juce::String notice;
        if (const auto read = readNote (note))
        {
            tidyKept (kept, read->olderCopies, read->movedBack);
            heading = read->heading;
            notice = read->notice.replace (read->keptAs, kept.getFullPathName());
            result.notPutBack.addArray (read->notPutBack);
        }
        else
        {
            juce::StringArray packs;
            for (const auto& pack : LibraryFolders::childrenOf (kept.getChildFile (PackFiles::tempFolderName), juce::File::findDirectories))
                if (pack.getFileName() != PackFiles::extractedFolderName)
                    packs.add ("\"" + pack.getFileName() + "\"");
            packs.sort (false);
            notice = "Quenloft found \"" + kept.getFullPathName() + "\", where a start kept aside what a change to the preset library "
                     "left that it could not settle, and the notice of it cannot be read. That folder holds the record of the change, "
                     "the old files of the change, each under its place in the library"
                   + (packs.isEmpty() ? juce::String() : ", and what the change had set aside in \"" + PackFiles::tempFolderName + "\" (" + listed (packs) + ")")
                   + ": take back from there what you miss, and delete it once the library looks right.";
            result.notPutBack.add (kept.getFileName() + "/" + recordName);
        }
        owed = (owed + " " + notice).trim();
        if (headingRank (heading) > headingRank (result.heading))
            result.heading = heading;
        result.notes.add (note);
        if (result.keptIn == juce::File())
            result.keptIn = kept;
    }
    result.notice = (owed + " " + result.notice).trim();
}

// A record settled whole that cannot be removed. The start that settles it tells what it did, and
// that the record stays, and notes in the record that it has told it; each start after it says
// only that the record stays, with its cause, as each change refused beside it does. Where the
// note cannot be written, what was done is told again, rather than not at all.
void tellRecordStays (LibraryJournal::Recovery& result, const juce::File& record, bool toldBefore, const juce::String& cause)
{
    const auto because = cause.isEmpty() ? juce::String() : " (" + cause + ")";
    if (toldBefore)
    {
        result.heading = LibraryJournal::Recovery::journalUnusableHeading;
        result.notice = "The record of an earlier change to the preset library, \"" + record.getFullPathName() + "\", cannot be removed"
                      + because + ", and the library takes no change until it is: Quenloft will try again.";
        return;
    }
    result.notice << " Its record cannot be removed" << because << ", and the library takes no change until it is: Quenloft will try again.";
    // Read again for where the next line goes: the start may have noted steps put back since.
    const auto lines = readLines (record);
    if (! lines.readable)
        return;
    Appender told;
    told.reopen (record, lines.keepBytes, lines.lineOpen, lines.nextLine);
    told.add ({ "told" });
    told.write();
}

// The name of the pack a change set aside in the scratch folder, as the folder's name carries it
// ("Keys replaced", "Keys deleted", perhaps with a number after it); empty where it does not (a
// deletion of an earlier version, "deleted pack").
juce::String packSetAside (const juce::String& folderName)
{
    auto name = folderName.trimCharactersAtEnd ("0123456789");
    for (const auto& suffix : { PackFiles::replacedPackAside, PackFiles::deletedPackSuffix })
        if (name.endsWith (suffix) && name.length() > suffix.length())
            return name.dropLastCharacters (suffix.length());
    return {};
}

// Whether a folder of the scratch folder is a pack a change set aside there.
bool isPackSetAside (const juce::File& folder)
{
    const auto name = folder.getFileName();
    return LibraryFolders::isRealFolder (folder)
        && (packSetAside (name).isNotEmpty() || name.startsWith (PackFiles::deletedPackAside));
}

// The name of a pack the library no longer has that a preset of this pack names its sample under,
// while this pack holds a file of that name: what a rename stopped part way leaves ("Pads/kick.wav"
// named in the pack now called "Pads Two", which holds "kick.wav"). Answered with whether the pack
// holds the file; empty where the path names no such pack.
std::pair<juce::String, bool> packNameLeftBehind (const juce::String& stored, bool fromPresetsRoot, const juce::File& pack,
                                                  const juce::File& presetsRoot)
{
    auto inRoot = stored;
    if (juce::File::isAbsolutePath (stored))
    {
        if (! juce::File (stored).isAChildOf (presetsRoot))
            return {};
        inRoot = juce::File (stored).getRelativePathFrom (presetsRoot).replaceCharacter ('\\', '/');
    }
    else if (! fromPresetsRoot)
        return {};
    auto names = plainNames (inRoot);
    if (! names || names->size() < 2)
        return {};
    const auto oldName = (*names)[0];
    const auto oldFolder = PackFiles::isUsablePackName (oldName) ? LibraryFolders::childInside (presetsRoot, oldName) : juce::File();
    if (oldFolder == juce::File() || oldFolder == pack || standsThere (oldFolder))
        return {};
    names->remove (0);
    return { oldName, LibraryFolders::isRegularFile (below (pack, *names)) };
}

// What tells of a pack renamed part way: the old name its presets name their samples under, where
// renaming the pack back to it finds every one of them. EDIT PACK is the pack menu's action that
// renames a pack.
juce::String packsRenamedPartWay (const std::map<juce::String, std::map<juce::String, bool>>& leftBehind)
{
    juce::String text;
    for (const auto& [packName, oldNames] : leftBehind)
        for (const auto& [oldName, mends] : oldNames)
            if (mends)
                text << " The pack \"" << packName << "\" seems to have been renamed part way from \"" << oldName << "\": renaming it back to \""
                     << oldName << "\" with EDIT PACK mends its presets.";
    return text;
}

// The presets of the packs that name a sample that is not there, as the user reads them: the first
// few, then how many more; and a pack that seems renamed part way, with how to mend it.
juce::String presetsMissingSamples (const std::set<juce::String>& packs, const juce::File& presetsRoot, const juce::File& settingsFolder)
{
    constexpr int shown = 3;
    juce::StringArray named;
    int count = 0;
    std::map<juce::String, std::map<juce::String, bool>> leftBehind;
    const auto sampleLibrary = settingsFolder.getChildFile ("samples");
    for (const auto& packName : packs)
    {
        const auto pack = LibraryFolders::childInside (presetsRoot, packName);
        if (pack == juce::File() || ! LibraryFolders::isRealFolder (pack) || ! PackFiles::isPackPlace (pack, presetsRoot))
            continue;
        auto presets = LibraryFolders::childrenOf (pack, juce::File::findFiles);
        presets.sort();
        for (const auto& preset : presets)
        {
            if (! preset.hasFileExtension (LibraryFiles::presetExtension) || preset.isSymbolicLink() || PresetWrites::isInterruptedWrite (preset))
                continue;
            const auto state = JsonReader::readFile (preset);
            bool missing = false;
            for (const auto& [pathKey, flagKey] : { std::pair { "file1", "genericSampleRoot" }, std::pair { "file2", "genericSampleRoot2" } })
            {
                const auto stored = state[pathKey].toString().replaceCharacter ('\\', '/');
                if (stored.isEmpty())
                    continue;
                const bool there = juce::File::isAbsolutePath (stored)
                                     ? LibraryFolders::isRegularFile (juce::File (stored))
                                     : (bool) state[flagKey] && (LibraryFolders::isRegularFile (presetsRoot.getChildFile (stored))
                                                                  || LibraryFolders::isRegularFile (sampleLibrary.getChildFile (stored)));
                missing = missing || ! there;
                if (const auto [oldName, held] = packNameLeftBehind (stored, state[flagKey], pack, presetsRoot); ! there && oldName.isNotEmpty())
                {
                    const auto found = leftBehind[packName].emplace (oldName, held).first;
                    found->second = found->second && held;
                }
            }
            if (! missing)
                continue;
            if (++count <= shown)
                named.add ("the preset \"" + preset.getFileNameWithoutExtension() + "\" of the pack \"" + packName + "\"");
        }
    }
    if (count == 0)
        return {};
    if (count > shown)
        named.set (shown - 1, countOf (count - shown + 1) + " other presets");
    const auto what = listed (named);
    return " " + what.substring (0, 1).toUpperCase() + what.substring (1) + (count == 1 ? " names a sample that is not there." : " name samples that are not there.")
         + packsRenamedPartWay (leftBehind);
}

// What names a pack follows it to the folder it stands in now, as a rename makes it: the samples
// its presets keep in the pack, its records, the stars of its presets and its thumbnail. Without a
// folder the pack has left the library, and its stars go. Each file is written whole, and doing it
// again changes nothing: a start stopped on the way does it over. Answers the files it could not
// write.
juce::Array<juce::File> followPack (const juce::String& oldName, const juce::File& folder, const juce::File& presetsRoot,
                                    const juce::File& settingsFolder)
{
    juce::Array<juce::File> failed;
    // A second try, for an error that passes, as for every step put back.
    const auto twice = [] (const juce::File& file, const std::function<bool()>& change)
    {
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            recoveryStopPoint();
            if ((LibraryJournal::refuseRestore == nullptr || ! LibraryJournal::refuseRestore (file)) && change())
                return true;
        }
        return false;
    };
    const auto write = [&] (const juce::File& file, const juce::String& text)
    {
        const auto bytes = PresetWrites::crLfText (text);
        if (! twice (file, [&] { return PresetWrites::replaceWholeFile (file, bytes.getData(), bytes.getSize()); }))
            failed.add (file);
    };
    const auto newName = folder.getFileName();

    if (folder != juce::File())
    {
        const auto oldFolder = presetsRoot.getChildFile (oldName);
        for (const auto& preset : LibraryFolders::childrenOf (folder, juce::File::findFiles))
        {
            // A link is left as it is, whatever it points to.
            if (! preset.hasFileExtension (LibraryFiles::presetExtension) || preset.isSymbolicLink())
                continue;
            auto state = JsonReader::readFile (preset);
            auto* object = state.getDynamicObject();
            if (object == nullptr)
                continue;

            bool changed = false;
            for (const auto& [pathKey, flagKey] : { std::pair { "file1", "genericSampleRoot" }, std::pair { "file2", "genericSampleRoot2" } })
            {
                const auto stored = object->getProperty (pathKey).toString().replaceCharacter ('\\', '/');
                juce::String rest;
                if (juce::File::isAbsolutePath (stored) && juce::File (stored).isAChildOf (oldFolder))
                    rest = juce::File (stored).getRelativePathFrom (oldFolder).replaceCharacter ('\\', '/');
                else if (! juce::File::isAbsolutePath (stored) && PresetWrites::isInsidePack (stored, oldName))
                    rest = stored.substring (oldName.length() + 1);
                // Only a sample the pack holds: the same text may name one of the sample library.
                if (const auto names = plainNames (rest); ! names || ! below (folder, *names).existsAsFile())
                    continue;
                object->setProperty (pathKey, newName + "/" + rest);
                object->setProperty (flagKey, true);
                changed = true;
            }
            if (changed)
                write (preset, juce::JSON::toString (state, false, 15));
        }

        const auto recordsFile = folder.getChildFile (LibraryFiles::metadataFileName);
        auto records = LibraryFiles::readJson (recordsFile);
        if (auto* elements = records.getArray())
        {
            bool changed = false;
            for (auto& element : *elements)
                if (auto* record = element.getDynamicObject(); record != nullptr && record->getProperty ("pack") != juce::var (newName))
                {
                    record->setProperty ("pack", newName);
                    changed = true;
                }
            if (changed)
                write (recordsFile, juce::JSON::toString (records, true));
        }

        const auto thumbs = settingsFolder.getChildFile (LibraryFiles::thumbsFolderName);
        const auto oldThumbnail = LibraryFolders::childInside (thumbs, oldName + ".png");
        const auto newThumbnail = LibraryFolders::childInside (thumbs, newName + ".png");
        if (oldThumbnail != juce::File() && newThumbnail != juce::File() && reachedWithoutLinks (newThumbnail, presetsRoot, settingsFolder)
            && oldThumbnail.getFileName() != LibraryFiles::genericThumbnailName
            && newThumbnail.getFileName() != LibraryFiles::genericThumbnailName && oldThumbnail.existsAsFile() && ! newThumbnail.exists())
        {
            if (! twice (oldThumbnail, [&] { return renameOver (oldThumbnail, newThumbnail); }))
                failed.add (oldThumbnail);
        }
    }

    const auto favouritesFile = presetsRoot.getChildFile (LibraryFiles::favouritesFileName);
    if (const auto favourites = PresetWrites::renameFavouritePack (favouritesFile, oldName, newName); ! favourites.isVoid())
        write (favouritesFile, juce::JSON::toString (favourites, true));
    return failed;
}

// ---- what goes back with a record that cannot be settled whole --------------------------------

// The copy the journal's folder holds of a file of the presets root, or of a pack ("favsCache.json",
// "Pads/metadata.json"): that file as it was before the change. An empty File where the names do
// not make a place.
juce::File keptCopyOf (const juce::File& journalFolder, const juce::String& pack, const juce::String& name)
{
    juce::StringArray place;
    if (pack.isNotEmpty())
        place.add (pack);
    place.add (name);
    return below (journalFolder.getChildFile (presetsTag), place);
}

// The entries of a list the library keeps (the stars, a pack's records); nothing where the file is
// not a list (missing, or damaged): such a file is never written over.
std::optional<juce::Array<juce::var>> listIn (const juce::File& file)
{
    if (file == juce::File() || file.isSymbolicLink())
        return std::nullopt;
    const auto parsed = LibraryFiles::readJson (file);
    if (const auto* entries = parsed.getArray())
        return *entries;
    return std::nullopt;
}

// Where a pack's records list the preset, or -1.
int recordOf (const juce::Array<juce::var>& records, const juce::String& preset)
{
    for (int i = 0; i < records.size(); ++i)
        if (records.getReference (i)["name"].toString() == preset)
            return i;
    return -1;
}

// The pack an entry of the stars names ("Pads" of "Pads/Warm"); empty for any other entry.
juce::String packOfStar (const juce::var& entry)
{
    return entry.isString() && entry.toString().containsChar ('/') ? entry.toString().upToFirstOccurrenceOf ("/", false, false)
                                                                   : juce::String();
}

// A preset file that stands in a pack folder of the library, not through a link.
bool presetStands (const juce::File& presetsRoot, const juce::String& pack, const juce::String& preset)
{
    const auto folder = LibraryFolders::childInside (presetsRoot, pack);
    if (folder == juce::File() || ! LibraryFolders::isRealFolder (folder))
        return false;
    const auto file = LibraryFolders::childInside (folder, preset + "." + LibraryFiles::presetExtension);
    return file != juce::File() && ! file.isSymbolicLink() && LibraryFolders::isRegularFile (file);
}

// A list of the library written whole by the start (a second try, for an error that passes, as
// for every step put back); false where the disk refuses.
bool writeListWhole (const juce::File& file, const juce::Array<juce::var>& entries)
{
    const auto bytes = PresetWrites::crLfText (juce::JSON::toString (juce::var (entries), true));
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        recoveryStopPoint();
        if ((LibraryJournal::refuseRestore == nullptr || ! LibraryJournal::refuseRestore (file))
            && PresetWrites::replaceWholeFile (file, bytes.getData(), bytes.getSize()))
            return true;
    }
    return false;
}

// A preset that stands again (a pack or a preset the start put back, or a preset the change never
// got to remove) gets back from the copies the change kept its stars and its place in its pack's
// records, which the change took away before it stopped. Each entry missing from what stands is
// added where it was among the others, and the file written whole: nothing that stands is
// dropped, and a file that does not read as a list is left as it is. What cannot be given back
// stays in the kept copy, which the notice then names.
void giveBackStarsAndRecords (const juce::File& journalFolder, const juce::File& presetsRoot)
{
    const auto merged = [&] (const juce::File& copy, const juce::File& file, const std::function<bool (const juce::var&, const juce::Array<juce::var>&)>& missing)
    {
        const auto kept = listIn (copy);
        auto now = listIn (file);
        if (! kept || ! now || ! reachedWithoutLinksFrom (presetsRoot, file))
            return;
        bool changed = false;
        for (int i = 0; i < kept->size(); ++i)
            if (const auto& entry = kept->getReference (i); missing (entry, *now))
            {
                now->insert (std::min (i, now->size()), entry);
                changed = true;
            }
        if (changed)
            writeListWhole (file, *now);
    };

    merged (keptCopyOf (journalFolder, {}, LibraryFiles::favouritesFileName), presetsRoot.getChildFile (LibraryFiles::favouritesFileName),
            [&] (const juce::var& entry, const juce::Array<juce::var>& now)
            {
                const auto pack = packOfStar (entry);
                return pack.isNotEmpty() && ! now.contains (entry)
                    && presetStands (presetsRoot, pack, entry.toString().fromFirstOccurrenceOf ("/", false, false));
            });

    for (const auto& pack : LibraryFolders::childrenOf (journalFolder.getChildFile (presetsTag), juce::File::findDirectories))
    {
        const auto folder = LibraryFolders::childInside (presetsRoot, pack.getFileName());
        if (folder == juce::File() || ! LibraryFolders::isRealFolder (folder))
            continue;
        merged (pack.getChildFile (LibraryFiles::metadataFileName), folder.getChildFile (LibraryFiles::metadataFileName),
                [&] (const juce::var& record, const juce::Array<juce::var>& now)
                {
                    const auto preset = record["name"].toString();
                    return preset.isNotEmpty() && recordOf (now, preset) < 0 && presetStands (presetsRoot, pack.getFileName(), preset);
                });
    }
}

// Whether a copy that no line of the record names held a file of the library: its line was lost,
// and what the change kept, or what stands around its place, shows that the place was the
// library's: a preset its pack's records or the stars name, a sample a preset of its pack names,
// a pack's own files in a pack that stands and its thumbnail, the library's own lists. Anything
// else may be anyone's, and is never added to the library.
bool belongedToTheLibrary (const juce::File& target, const juce::File& journalFolder, const juce::File& presetsRoot,
                           const juce::File& settingsFolder)
{
    const auto thumbs = settingsFolder.getChildFile (LibraryFiles::thumbsFolderName);
    if (target.getParentDirectory() == thumbs)
    {
        const auto pack = LibraryFolders::childInside (presetsRoot, target.getFileNameWithoutExtension());
        return target.hasFileExtension ("png") && pack != juce::File() && LibraryFolders::isRealFolder (pack);
    }
    if (! target.isAChildOf (presetsRoot))
        return false;
    const auto names = juce::StringArray::fromTokens (target.getRelativePathFrom (presetsRoot).replaceCharacter ('\\', '/'), "/", {});
    if (names.size() == 1)
        return names[0] == LibraryFiles::favouritesFileName || names[0] == LibraryFiles::authorCacheFileName
            || names[0] == LibraryFiles::globalCacheFileName || names[0] == LibraryFiles::colorCacheFileName
            || names[0] == LibraryFiles::midiFileName;

    const auto pack = LibraryFolders::childInside (presetsRoot, names[0]);
    if (pack == juce::File() || ! LibraryFolders::isRealFolder (pack) || ! PackFiles::isPackPlace (pack, presetsRoot))
        return false;
    if (names.size() == 2 && (names[1] == LibraryFiles::metadataFileName || names[1] == LibraryFiles::packMetadataFileName))
        return true;
    if (names.size() == 2 && target.hasFileExtension (LibraryFiles::presetExtension))
    {
        const auto preset = target.getFileNameWithoutExtension();
        for (const auto& records : { keptCopyOf (journalFolder, names[0], LibraryFiles::metadataFileName), pack.getChildFile (LibraryFiles::metadataFileName) })
            if (const auto list = listIn (records); list && recordOf (*list, preset) >= 0)
                return true;
        const juce::var star (names[0] + "/" + preset);
        for (const auto& stars : { keptCopyOf (journalFolder, {}, LibraryFiles::favouritesFileName), presetsRoot.getChildFile (LibraryFiles::favouritesFileName) })
            if (const auto list = listIn (stars); list && list->contains (star))
                return true;
        return false;
    }
    // A sample the pack carries: named by one of its presets.
    const auto stored = names.joinIntoString ("/");
    for (const auto& preset : LibraryFolders::childrenOf (pack, juce::File::findFiles))
        if (preset.hasFileExtension (LibraryFiles::presetExtension) && ! preset.isSymbolicLink())
            if (const auto state = JsonReader::readFile (preset);
                state["file1"].toString().replaceCharacter ('\\', '/') == stored || state["file2"].toString().replaceCharacter ('\\', '/') == stored)
                return true;
    return false;
}

// The folders of the scratch folder that what the change left shows it set aside there: a line
// that names its move there; else the change's first line naming the pack ("deleting the pack
// "Keys"") or a copy the change kept of the pack's files, of its thumbnail, or of stars of it. Of those shown by their name alone, only the last of each name (the one
// the change chose, beside those that stood there). Any other may be an earlier change's (a
// deletion that answered as done, and could not clear its pack away), and is not the change's to
// put back. The marks say nothing of what they mark, so they show nothing here.
std::set<juce::File> setAsideByTheChange (const std::set<juce::File>& movedThere, const juce::String& operation, const juce::File& journalFolder,
                                          const juce::File& presetsRoot, const juce::File& settingsFolder)
{
    std::set<juce::String> touched;
    const auto thumbs = settingsFolder.getChildFile (LibraryFiles::thumbsFolderName);
    for (const auto& copy : copiesIn (journalFolder))
    {
        const auto target = targetOf (copy, journalFolder, presetsRoot, settingsFolder);
        if (target.isAChildOf (presetsRoot) && target.getParentDirectory() != presetsRoot)
            touched.insert (target.getRelativePathFrom (presetsRoot).replaceCharacter ('\\', '/').upToFirstOccurrenceOf ("/", false, false));
        else if (target.getParentDirectory() == thumbs && target.hasFileExtension ("png"))
            touched.insert (target.getFileNameWithoutExtension());
    }
    // Stars the change took away; and stars of a pack that does not stand, as a change that stands
    // has taken every star of a pack it deleted.
    if (const auto kept = listIn (keptCopyOf (journalFolder, {}, LibraryFiles::favouritesFileName)))
    {
        const auto now = listIn (presetsRoot.getChildFile (LibraryFiles::favouritesFileName));
        for (const auto& entry : *kept)
            if (const auto place = LibraryFolders::childInside (presetsRoot, packOfStar (entry));
                place != juce::File() && (! standsThere (place) || ! now || ! now->contains (entry)))
                touched.insert (place.getFileName());
    }

    std::set<juce::File> own;
    std::map<juce::String, juce::File> lastOfName;
    for (const auto& aside : LibraryFolders::childrenOf (presetsRoot.getChildFile (PackFiles::tempFolderName), juce::File::findDirectories))
    {
        if (movedThere.count (aside) != 0)
        {
            own.insert (aside);
            continue;
        }
        const auto name = packSetAside (aside.getFileName());
        const auto unnumbered = aside.getFileName().trimCharactersAtEnd ("0123456789");
        const auto change = unnumbered.endsWith (PackFiles::deletedPackSuffix) ? "deleting the pack \"" : "importing the pack \"";
        if (name.isEmpty() || (operation != change + name + "\"" && touched.count (name) == 0))
            continue;
        auto& last = lastOfName[unnumbered];
        if (last == juce::File() || aside.getFileName().getTrailingIntValue() > last.getFileName().getTrailingIntValue())
            last = aside;
    }
    for (const auto& [name, aside] : lastOfName)
        own.insert (aside);
    return own;
}

// What of the library before the change only the copies it kept still hold, in the user's words
// ("the preset "Warm" of the pack "Pads" as it was"): each copy whose place stands empty or holds
// other bytes; of a list (the stars, a pack's records), only what is gone from it, as a list that
// gained entries lost nothing. The copies passed by are told of apart.
juce::StringArray onlyInTheCopies (const juce::File& journalFolder, const juce::Array<juce::File>& passedBy,
                                   const std::function<juce::File (const juce::File&)>& targetOfCopy, const juce::File& presetsRoot,
                                   const juce::File& settingsFolder)
{
    juce::StringArray said;
    const auto thumbs = settingsFolder.getChildFile (LibraryFiles::thumbsFolderName);
    for (const auto& copy : copiesIn (journalFolder))
    {
        const auto target = targetOfCopy (copy);
        if (target == juce::File() || passedBy.contains (copy))
            continue;
        const auto inPresets = target.isAChildOf (presetsRoot);
        const auto names = juce::StringArray::fromTokens (describe (target, presetsRoot, settingsFolder), "/", {});
        const auto pack = inPresets && names.size() > 1 ? names[0] : juce::String();

        const auto kept = target.hasFileExtension ("json") ? listIn (copy) : std::nullopt;
        if (const auto now = kept ? listIn (target) : std::nullopt; kept && now && reachedWithoutLinks (target, presetsRoot, settingsFolder))
        {
            std::set<juce::String> packsLosing;
            bool lost = false;
            for (const auto& entry : *kept)
            {
                const auto text = juce::JSON::toString (entry, true);
                if (std::any_of (now->begin(), now->end(), [&] (const juce::var& there) { return juce::JSON::toString (there, true) == text; }))
                    continue;
                lost = true;
                if (names.size() == 1 && names[0] == LibraryFiles::favouritesFileName && packOfStar (entry).isNotEmpty())
                    packsLosing.insert (packOfStar (entry));
            }
            for (const auto& losing : packsLosing)
                said.addIfNotAlreadyThere ("the stars of the pack \"" + losing + "\" as they were");
            if (lost && packsLosing.empty())
                said.add (names.size() == 1 && names[0] == LibraryFiles::favouritesFileName ? juce::String ("the stars as they were")
                          : names.size() == 2 && names[1] == LibraryFiles::metadataFileName
                              ? "the list of the presets of the pack \"" + pack + "\" with their tags, as it was"
                          : names.size() == 2 && names[1] == LibraryFiles::packMetadataFileName ? "the details of the pack \"" + pack + "\" as they were"
                                                                                                 : "the file \"" + names.joinIntoString ("/") + "\" as it was");
            continue;
        }
        if (LibraryFolders::isRegularFile (target) && ! target.isSymbolicLink() && reachedWithoutLinks (target, presetsRoot, settingsFolder)
            && target.hasIdenticalContentTo (copy))
            continue;
        if (names.size() == 2 && target.hasFileExtension (LibraryFiles::presetExtension))
            said.add ("the preset \"" + target.getFileNameWithoutExtension() + "\" of the pack \"" + pack + "\" as it was");
        else if (pack.isNotEmpty() && names[1] == "sampleDependencies")
            said.add ("the sample \"" + target.getFileName() + "\" of the pack \"" + pack + "\" as it was");
        else if (target.getParentDirectory() == thumbs)
            said.add ("the picture of the pack \"" + target.getFileNameWithoutExtension() + "\" as it was");
        else
            said.add ("the file \"" + names.joinIntoString ("/") + "\" as it was");
    }
    return said;
}
} // namespace

// ---- after a crash --------------------------------------------------------------------------

LibraryJournal::Recovery LibraryJournal::recover (const juce::File& presetsRoot, const juce::File& settingsFolder)
{
    Recovery result;
    const auto folder = journalFolderIn (presetsRoot);
    const auto scratch = presetsRoot.getChildFile (PackFiles::tempFolderName);

    // Nothing is read, put back or swept through what is not the journal's: it is named, with what
    // to do, at each start and by each change until the user does it.
    if (const auto unusable = unusableJournal (presetsRoot); unusable.isNotEmpty())
    {
        result.heading = Recovery::journalUnusableHeading;
        result.notice = unusable;
        for (const auto& file : interruptedWrites (presetsRoot, settingsFolder))
            file.deleteFile();
        return result;
    }

    // A start that died as it kept a record aside: what it began goes on (see goOnKeepingAside).
    if (const auto stuck = goOnKeepingAside (presetsRoot); stuck.isNotEmpty())
    {
        result.heading = Recovery::notRestoredHeading;
        result.notice = stuck;
        result.notPutBack.add (describe (folder, presetsRoot, settingsFolder));
        return result;
    }

    // What the journal never makes in its folder would stand in the way of every change that
    // needs its name: it goes aside, for the user, before anything is read.
    juce::File strayKept;
    juce::StringArray strays;
    if (const auto found = notTheJournals (folder); ! found.empty())
    {
        const auto kept = newKeptFolder (presetsRoot);
        const std::filesystem::path from (folder.getFullPathName().toStdString()), to (kept.getFullPathName().toStdString());
        std::error_code error;
        if (kept.createDirectory().wasOk())
            for (const auto& item : found)
            {
                const auto relative = item.lexically_relative (from);
                std::filesystem::create_directories ((to / relative).parent_path(), error);
                std::filesystem::rename (item, to / relative, error);
                if (error)
                    continue;
                strayKept = kept;
                strays.add ("\"" + Utf8Text::from (relative.string()).value_or ("a file whose name is not text") + "\"");
            }
        if (strayKept == juce::File())
            kept.deleteFile();
        else
            PresetWrites::syncToDisk (presetsRoot);
    }

    // A committed record is finished first: its name is given only once its change stands. Should
    // a record stand beside it (left by an earlier version), it keeps every copy and mark, which
    // may be that one's.
    const auto committed = committedRecordIn (presetsRoot), plain = recordIn (presetsRoot);
    for (const auto& record : { committed, plain })
    {
        if (! record.existsAsFile())
            continue;
        const auto one = recoverRecord (record, record == committed && plain.existsAsFile(), presetsRoot, settingsFolder);
        if (headingRank (one.heading) > headingRank (result.heading))
            result.heading = one.heading;
        result.notice = (result.notice + " " + one.notice).trim();
        result.notPutBack.addArray (one.notPutBack);
        result.notes.addArray (one.notes);
        if (one.keptIn != juce::File())
            result.keptIn = one.keptIn;
        if (one.recordStays.isNotEmpty())
            result.recordStays = one.recordStays;
        if (one.recordStays.isNotEmpty() || ! one.notPutBack.isEmpty())
            break;
    }

    for (const auto& file : interruptedWrites (presetsRoot, settingsFolder))
        file.deleteFile();

    // While a record stays, its copies and what it moved aside (a deleted pack in the scratch
    // folder) are still needed. Without one, whatever the journal's folder holds was left by a
    // change that is settled.
    if (! recordLeft (presetsRoot))
    {
        clearJournalKinds (folder);
        folder.deleteFile(); // only when empty
        LibraryFolders::removeTree (scratch);
    }

    if (! strays.isEmpty())
    {
        if (result.heading.isEmpty())
            result.heading = Recovery::setAsideHeading;
        result.notice = (result.notice + " Quenloft found in its journal folder \"" + folder.getFullPathName() + "\" what it never makes there ("
                         + listed (strays) + "), which would stand in the way of changes to the library. "
                         + (strays.size() == 1 ? "It is" : "They are") + " now in \"" + strayKept.getFullPathName()
                         + "\". That folder may be deleted once you no longer need what is in it.").trim();
    }
    tellOwed (result, presetsRoot);
    return result;
}

LibraryJournal::Recovery LibraryJournal::recoverRecord (const juce::File& record, bool otherStands, const juce::File& presetsRoot,
                                                        const juce::File& settingsFolder)
{
    Recovery result;
    const auto folder = journalFolderIn (presetsRoot);
    const auto scratch = presetsRoot.getChildFile (PackFiles::tempFolderName);

    if (nothingWasChanged (record, presetsRoot))
        record.deleteFile();

    if (record.existsAsFile())
    {
        const auto read = readRecord (record, presetsRoot, settingsFolder);
        const auto what = read.operation.isNotEmpty() ? read.operation : juce::String ("changing the preset library");
        // A crash, or a change whose own process could not put it back or finish it, and left
        // its record for this start.
        const auto opening = ! read.unfinished
                               ? "Quenloft stopped while " + what
                               : "A change to the preset library" + (read.operation.isNotEmpty() ? " (" + read.operation + ")" : juce::String())
                                     + " could not be " + (read.committed ? "finished" : "put back") + " at the time";
        const auto within = [&] (const juce::File& file) { return reachedWithoutLinks (file, presetsRoot, settingsFolder); };
        const auto inScratch = [&scratch] (const juce::File& file) { return file == scratch || file.isAChildOf (scratch); };

        // What could not be put back: the files, and the pack folders that stay where the change
        // moved them, one of them renamed, the others out of the library.
        NameList files;
        std::vector<Step> renamedPacks, packsOut;
        // What goes aside with the record, when it does, for the user; and the numbered copies
        // of a record of an earlier version, by name, with the places they go to there.
        juce::StringArray keptContents;
        std::vector<std::pair<juce::String, juce::String>> olderCopyPlaces;
        // Damage found as the steps are put back, too.
        bool damaged = read.damaged;
        const auto olderRecordSpares = [&presetsRoot] (const Step& step)
        {
            if (step.kind == Step::Kind::folder)
            {
                const auto inside = LibraryFolders::childrenOf (step.file, juce::File::findFiles);
                return LibraryFolders::isRealFolder (step.file)
                    && std::any_of (inside.begin(), inside.end(),
                                    [] (const juce::File& file) { return file.hasFileExtension (LibraryFiles::presetExtension); });
            }
            if (! step.file.hasFileExtension (LibraryFiles::presetExtension) || ! step.file.existsAsFile())
                return false;
            const auto pack = step.file.getParentDirectory();
            if (pack.getParentDirectory() != presetsRoot)
                return false;
            const auto records = LibraryFiles::readJson (pack.getChildFile (LibraryFiles::metadataFileName));
            if (const auto* elements = records.getArray())
                for (const auto& element : *elements)
                    if (element["name"].toString() == step.file.getFileNameWithoutExtension())
                        return true;
            return false;
        };

        if (! read.readable)
        {
            result.heading = Recovery::notRestoredHeading;
            result.notPutBack.add (describe (record, presetsRoot, settingsFolder));
            result.notice = "Quenloft found the record of a change to the preset library, and the record cannot be read, so "
                            "the library may not be as it was before that change.";
        }
        else if (read.committed)
        {
            // Only removals were left, all of them in the import's scratch folder: finishing
            // them is the one whole state, and what stays of them goes with that folder below.
            juce::StringArray notCleared;
            for (const auto& tree : read.removeOnCommit)
                if (! within (tree) || ! LibraryFolders::removeTree (tree))
                    notCleared.add (describe (tree, presetsRoot, settingsFolder));
            result.heading = Recovery::finishedHeading;
            // A damaged record goes aside with its copies and the scratch folder: only what its
            // lines set aside to be removed has gone.
            juce::String cleared;
            if (! notCleared.isEmpty())
                cleared = "what it left behind could not all be cleared away: " + notCleared.joinIntoString (", ");
            else if (! read.damaged)
                cleared = "what it left behind has been cleared away";
            else if (! read.removeOnCommit.isEmpty())
                cleared = "what it had set aside to be removed has been cleared away";
            if (read.operation.isEmpty())
                result.notice = "Quenloft found the record of a change to the preset library that had been made, and the record cannot "
                                "be read; the change has been finished" + (cleared.isEmpty() ? juce::String() : ", and " + cleared) + ".";
            else if (! read.unfinished)
                result.notice = opening + ". The change had been made" + (cleared.isEmpty() ? juce::String() : "; " + cleared) + ".";
            else if (notCleared.isEmpty() && ! read.damaged)
                result.notice = opening + "; it has now been finished.";
            else
                result.notice = opening + "; the change had been made" + (cleared.isEmpty() ? juce::String() : "; " + cleared) + ".";
            if (read.partUnreadable && read.operation.isNotEmpty())
                result.notice << " Part of the record of the change cannot be read.";
        }
        else
        {
            // Nothing is acted on through a link: a step is put back where the record places it.
            // Past a damaged line, a folder the change made may hold what a step no longer read
            // moved into it (a pack moved aside): it is taken away only when empty.
            const auto putBackHere = [&] (const Step& step)
            {
                if (read.damaged && step.kind == Step::Kind::folder && step.file.isDirectory())
                {
                    std::error_code error;
                    if (! std::filesystem::is_empty (std::filesystem::path (step.file.getFullPathName().toStdString()), error) || error)
                        return false;
                }
                return within (step.file) && (step.other == juce::File() || within (step.other)) && putBack (step);
            };

            // A move onto a file that was there is noted after that file's backup. While the file
            // is still the backup's second name, the move was never made; once the backup is gone,
            // the rollback that put it back had put the move back before it, and a later step of
            // that rollback may have taken the moved file away again (a record whose notes of
            // what was put back could not be written).
            // The backups by target, each target's in the record's order: a record may hold a
            // move for every file it backed up.
            std::map<juce::File, std::vector<const Step*>> backupsOf;
            for (const auto& step : read.steps)
                if (step.kind == Step::Kind::backup && step.unplaced.isEmpty())
                    backupsOf[step.file].push_back (&step);
            const auto destinationUntouched = [&] (const Step& move)
            {
                const auto found = backupsOf.find (move.other);
                if (found == backupsOf.end())
                    return false;
                // The last backup of the destination noted before the move.
                const auto& backups = found->second;
                const auto after = std::lower_bound (backups.begin(), backups.end(), move.number,
                                                     [] (const Step* backup, int number) { return backup->number < number; });
                if (after == backups.begin())
                    return false;
                const auto* backup = *std::prev (after);
               #if ! JUCE_WINDOWS
                struct stat kept {}, there {};
                if (::lstat (backup->other.getFullPathName().toRawUTF8(), &kept) != 0)
                    return errno == ENOENT;
                return ::lstat (move.other.getFullPathName().toRawUTF8(), &there) == 0 && there.st_dev == kept.st_dev
                    && there.st_ino == kept.st_ino;
               #else
                return ! backup->other.exists();
               #endif
            };

            // A folder moved aside into the scratch folder is still there while another stands in
            // its place: that one came by a step the record no longer names (its last line lost),
            // and neither is put back, so that the one aside goes with the record rather than with
            // the scratch folder. Unless a step before it moved something away from the scratch,
            // which a rollback may have put back there.
            std::map<juce::File, int> firstMoveFrom;
            for (const auto& step : read.steps)
                if (step.kind == Step::Kind::move)
                    firstMoveFrom.emplace (step.file, step.number);
            const auto movedAsideStill = [&] (const Step& step)
            {
                if (step.kind != Step::Kind::move || ! step.unplaced.isEmpty() || ! inScratch (step.other) || ! LibraryFolders::isRealFolder (step.file)
                    || ! LibraryFolders::isRealFolder (step.other))
                    return false;
                const auto from = firstMoveFrom.find (step.other);
                return from == firstMoveFrom.end() || from->second > step.number;
            };

            // What the start lets stay, and so notes as staying: a move of a pack folder of the root
            // that is not there, to a folder itself. A note read back is taken only as long as that
            // still holds. One that does not (not the start's, or its pack folder back in place
            // since) is passed over rather than keeping the record aside: the step is put back as
            // any other, which finds the folder in its place, or moves it back, or names it, with
            // every check a step has; whereas a note taken as it is would have the pack's presets,
            // records, stars and thumbnail follow a folder that is no renamed pack of this library
            // (a link to one elsewhere, another pack).
            const auto mayStay = [&] (const Step& step)
            {
               #if ! JUCE_WINDOWS
                struct stat info {};
                const bool packGone = ::lstat (step.file.getFullPathName().toRawUTF8(), &info) != 0 && errno == ENOENT;
               #else
                const bool packGone = ! step.file.exists();
               #endif
                return step.unplaced.isEmpty() && step.kind == Step::Kind::move && PackFiles::isPackPlace (step.file, presetsRoot)
                    && LibraryFolders::isRealFolder (step.other) && packGone;
            };

            // Swept once, before anything moves back: what a write left lies where it was made.
            std::vector<const Step*> toSweep;
            for (const auto& step : read.steps)
                if (read.done.count (step.number) == 0 && read.stays.count (step.number) == 0 && step.unplaced.isEmpty()
                    && within (step.file))
                    toSweep.push_back (&step);
            removeInterruptedWrites (toSweep);

            // The record of the interrupted operation opened again, to note each step put back.
            // Whether a note got there or not, the recovery goes on: a step found undone again is
            // put back again.
            Appender progress;
            progress.reopen (record, read.keepBytes, read.lineOpen, read.nextLine);
            DoneNotes notes;
            const auto writeNotes = [&]
            {
                for (const auto number : notes.take())
                    progress.add ({ "done", number });
                progress.write();
            };
            // The moves that could not be put back, as files: a pack that follows its folder
            // back may take one of them with it (its thumbnail).
            std::vector<Step> failedMoves;
            // Where the pack folders that stay stand: a folder that holds one (the scratch folder
            // holding a deleted pack) is not taken away with it.
            juce::Array<juce::File> stayed;
            const auto stay = [&] (const Step& step)
            {
                (PackFiles::isPackPlace (step.other, presetsRoot) ? renamedPacks : packsOut).push_back (step);
                stayed.add (step.other);
            };

            for (auto step = read.steps.rbegin(); step != read.steps.rend(); ++step)
            {
                if (read.done.count (step->number) != 0)
                    continue;
                if (read.stays.count (step->number) != 0 && mayStay (*step))
                {
                    stay (*step);
                    continue;
                }

                const bool placed = step->unplaced.isEmpty();
                const bool removal = step->kind == Step::Kind::folder || step->kind == Step::Kind::absent;
                if (removal && std::any_of (stayed.begin(), stayed.end(), [&] (const juce::File& pack)
                                            { return pack == step->file || pack.isAChildOf (step->file); }))
                {
                    // The scratch folder goes aside with the record and the pack in it.
                    if (! inScratch (step->file))
                        files.addIfNotAlreadyThere (describeStep (*step, presetsRoot, settingsFolder));
                    continue;
                }

                // A record of an earlier version has no marks: what it says the change made is
                // removed only where nothing shows it is the user's, no preset that a pack's records
                // list and no folder that holds presets. Otherwise the record goes aside.
                if (! read.nextLine && placed && removal && olderRecordSpares (*step))
                {
                    damaged = true;
                    continue;
                }
                // Neither is what stands without the mark the change made before it made it.
                if (step->unproven)
                    continue;

                if (DoneNotes::alone (*step))
                    writeNotes();
                recoveryStopPoint();
                // A second try, for an error that passes.
                bool restored = ! movedAsideStill (*step)
                             && ((step->kind == Step::Kind::move && placed && ! step->file.exists() && destinationUntouched (*step))
                                 || putBackHere (*step) || putBackHere (*step));
                // What a move took out of the import's scratch folder would only be thrown away
                // there: removing it puts it back as well.
                if (! restored && placed && step->kind == Step::Kind::move && inScratch (step->file) && ! step->file.exists()
                    && within (step->other) && (refuseRestore == nullptr || ! refuseRestore (step->other)))
                    restored = step->other.isDirectory() ? LibraryFolders::removeTree (step->other) && ! step->other.exists()
                                                         : (! step->other.exists() || step->other.deleteFile());
                // What changes only the scratch folder (the folder itself that cannot be removed, a
                // file moved inside it) changes nothing the library shows: a leftover, which the
                // next start or import clears away.
                if (! restored && placed && step->kind != Step::Kind::backup && inScratch (step->file)
                    && (step->kind != Step::Kind::move || inScratch (step->other)))
                    restored = true;

                if (! restored)
                {
                    // A pack folder that cannot be moved back stays where it stands, and the
                    // library is made whole around it (below). Noted first, so that a start
                    // stopped on the way does not move it back under what was made around it.
                    if (mayStay (*step))
                    {
                        progress.add ({ "stays", step->number });
                        progress.write();
                        stay (*step);
                    }
                    else
                    {
                        files.addIfNotAlreadyThere (describeStep (*step, presetsRoot, settingsFolder));
                        if (placed && step->kind == Step::Kind::move)
                            failedMoves.push_back (*step);
                    }
                    continue;
                }
                recoveryStopPoint();
                notes.add (*step);
                if (DoneNotes::alone (*step))
                    writeNotes();
            }
            writeNotes();

            // Whatever stays, each pack is whole under the name its folder has: what names it
            // follows the folder (a pack moved back whose files could not all be).
            for (const auto& step : renamedPacks)
                for (const auto& file : followPack (step.file.getFileName(), step.other, presetsRoot, settingsFolder))
                    files.addIfNotAlreadyThere (describe (file, presetsRoot, settingsFolder));
            for (const auto& step : packsOut)
                if (! step.file.exists())
                    for (const auto& file : followPack (step.file.getFileName(), {}, presetsRoot, settingsFolder))
                        files.addIfNotAlreadyThere (describe (file, presetsRoot, settingsFolder));
            if (! files.isEmpty())
                for (const auto& step : read.steps)
                    if (step.kind == Step::Kind::move && step.unplaced.isEmpty() && PackFiles::isPackPlace (step.file, presetsRoot)
                        && PackFiles::isPackPlace (step.other, presetsRoot) && LibraryFolders::isRealFolder (step.file) && ! step.other.exists())
                        for (const auto& file : followPack (step.other.getFileName(), step.file, presetsRoot, settingsFolder))
                            files.addIfNotAlreadyThere (describe (file, presetsRoot, settingsFolder));
            std::set<juce::String> followed;
            for (const auto& step : failedMoves)
                if (step.file.existsAsFile() && ! step.other.exists())
                    followed.insert (describeStep (step, presetsRoot, settingsFolder));
            files.remove (followed);

            // A rollback that put everything back at the time and only could not remove its record
            // noted each step as put back.
            const bool putBackAtTheTime = read.unfinished && files.isEmpty() && packsOut.empty() && renamedPacks.empty()
                                       && std::all_of (read.steps.begin(), read.steps.end(), [&] (const Step& step) { return read.done.count (step.number) != 0; });
            result.heading = Recovery::restoredHeading;
            result.notice = putBackAtTheTime
                              ? "A change to the preset library" + (read.operation.isNotEmpty() ? " (" + read.operation + ")" : juce::String())
                                    + " was put back as it was before at the time; its record has now been cleared."
                              : opening + (read.unfinished ? "; it has now been put back as it was before."
                                                           : ". The preset library has been put back as it was before.");
            result.notPutBack = files.list();
            for (const auto& step : packsOut)
                result.notPutBack.add (describe (step.file, presetsRoot, settingsFolder));
        }

        if (damaged)
            result.notPutBack.add (describe (record, presetsRoot, settingsFolder));

        // Nothing that stands for a pack or a file of before goes with a record that could not be
        // settled whole: a pack the change had set aside goes back into the library where no
        // pack of its name stands, and so does each copy whose place stands empty. Neither
        // overwrites anything, and each gives back what the library had before the change.
        std::vector<std::pair<juce::String, juce::File>> packsBack, packsAside;
        int emptyPlaces = 0;
        // Only what the change left shows as its own goes back: a pack in the scratch folder that
        // nothing shows the change set aside, and a copy that no line names and whose place
        // nothing shows was the library's, stay with the record, named. Then, what the library
        // had before the change and only the copies still hold, for the notice.
        std::vector<std::pair<juce::String, juce::File>> packsFound;
        juce::Array<juce::File> passedBy;
        juce::StringArray passedByPlaces, onlyKept;
        // A copy goes back, and is kept, where its file would be in the library as the start leaves
        // it: under the old name of a pack folder the start moved back.
        PlacesMovedBack movedBack;
        if (! read.committed)
            for (const auto& step : read.steps)
                if (step.kind == Step::Kind::move && step.unplaced.isEmpty() && PackFiles::isPackPlace (step.file, presetsRoot)
                    && PackFiles::isPackPlace (step.other, presetsRoot) && LibraryFolders::isRealFolder (step.file) && ! standsThere (step.other))
                    movedBack.emplace_back (copyPlace (recordPath (step.other, presetsRoot, settingsFolder)),
                                            copyPlace (recordPath (step.file, presetsRoot, settingsFolder)));
        const auto copyTarget = [&] (const juce::File& copy)
        {
            const auto place = placeAsLeft (copy.getRelativePathFrom (folder).replaceCharacter ('\\', '/'), movedBack);
            return targetOf (folder.getChildFile (place), folder, presetsRoot, settingsFolder);
        };
        const bool unsettled = ! read.committed && (damaged || ! read.readable);
        if (unsettled && ! result.notPutBack.isEmpty())
        {
            const auto refusedHere = [] (const juce::File& file) { return refuseRestore != nullptr && refuseRestore (file); };
            std::set<juce::File> movedThere, copiesNamed;
            for (const auto& step : read.steps)
                if (step.unplaced.isEmpty() && step.kind == Step::Kind::move && inScratch (step.other))
                    movedThere.insert (step.other);
                else if (step.unplaced.isEmpty() && step.kind == Step::Kind::backup)
                    copiesNamed.insert (step.other);
            const auto own = setAsideByTheChange (movedThere, read.operation, folder, presetsRoot, settingsFolder);
            for (const auto& aside : LibraryFolders::childrenOf (scratch, juce::File::findDirectories))
            {
                if (! isPackSetAside (aside) || std::any_of (packsOut.begin(), packsOut.end(), [&] (const Step& step) { return step.other == aside; }))
                    continue;
                const auto name = packSetAside (aside.getFileName());
                if (own.count (aside) == 0)
                {
                    packsFound.emplace_back (name, aside);
                    continue;
                }
                const auto place = PackFiles::isUsablePackName (name) ? LibraryFolders::childInside (presetsRoot, name) : juce::File();
                recoveryStopPoint();
                if (place != juce::File() && ! standsThere (place) && ! refusedHere (place) && renameOver (aside, place))
                    packsBack.emplace_back (name, place);
                else
                    packsAside.emplace_back (name, aside);
            }
            for (const auto& copy : copiesIn (folder))
            {
                const auto target = copyTarget (copy);
                if (target == juce::File() || standsThere (target))
                    continue;
                if (copiesNamed.count (copy) == 0 && ! belongedToTheLibrary (target, folder, presetsRoot, settingsFolder))
                {
                    passedBy.add (copy);
                    passedByPlaces.add (copy.getRelativePathFrom (folder).replaceCharacter ('\\', '/'));
                    continue;
                }
                recoveryStopPoint();
                if (! LibraryFolders::isRealFolder (target.getParentDirectory()) || ! within (target) || refusedHere (target)
                    || ! renameOver (copy, target))
                    ++emptyPlaces;
            }
            if (! packsBack.empty())
                PresetWrites::syncToDisk (presetsRoot);
            giveBackStarsAndRecords (folder, presetsRoot);
            onlyKept = onlyInTheCopies (folder, passedBy, copyTarget, presetsRoot, settingsFolder);
        }

        // The packs the change touched, for the presets in them that name a sample that is gone:
        // every pack, where the record names none.
        std::set<juce::String> touched;
        const auto touch = [&] (const juce::File& file)
        {
            if (file.isAChildOf (presetsRoot) && ! file.isAChildOf (scratch))
            {
                auto pack = file;
                while (pack.getParentDirectory() != presetsRoot)
                    pack = pack.getParentDirectory();
                if (PackFiles::isUsablePackName (pack.getFileName()))
                    touched.insert (pack.getFileName());
            }
        };

        if (result.notPutBack.isEmpty())
        {
            // The copies go before the record: a start stopped on the way finds the record again
            // and says what was done (a copy that is gone has been put back, or was not needed).
            // Only this record's own: where another stands, they may be that one's.
            if (! otherStands)
                clearJournalKinds (folder);
            recoveryStopPoint();
            if ((refuseRecordRemoval != nullptr && refuseRecordRemoval (record)) || ! record.deleteFile())
            {
                const auto cause = PresetWrites::systemCause (errno, "the presets folder");
                result.recordStays = "the record of an earlier change, \"" + record.getFullPathName() + "\", cannot be removed"
                                   + (cause.isEmpty() ? juce::String() : " (" + cause + ")");
                tellRecordStays (result, record, read.told, cause);
            }
            else if (read.told)
            {
                // What was done was told when the record first stayed: only the record was left.
                result.heading.clear();
                result.notice.clear();
            }
            recoveryStopPoint();
        }
        else
        {
            for (const auto& step : read.steps)
                if (step.unplaced.isEmpty())
                {
                    touch (step.file);
                    if (step.kind == Step::Kind::move)
                        touch (step.other);
                }
            for (const auto& [name, place] : packsBack)
                touched.insert (name);
            for (const auto& [name, aside] : packsAside)
                if (name.isNotEmpty())
                    touched.insert (name);

            // Named before they move: the copies still in the journal's folder, by their places.
            juce::StringArray places;
            for (const auto& copy : copiesIn (folder))
            {
                places.add (placeAsLeft (copy.getRelativePathFrom (folder).replaceCharacter ('\\', '/'), movedBack));
                touch (copyTarget (copy));
            }
            std::vector<std::pair<juce::File, juce::File>> olderCopies;
            std::set<juce::File> namedCopies;
            for (const auto& step : read.steps)
                if (step.kind == Step::Kind::backup && step.unplaced.isEmpty() && isBackupName (step.other.getFileName())
                    && namedCopies.insert (step.other).second && step.other.existsAsFile())
                {
                    olderCopies.emplace_back (step.file, step.other);
                    places.add (placeAsLeft (copyPlace (recordPath (step.file, presetsRoot, settingsFolder)), movedBack));
                    touch (step.file);
                }
            int unnamedCopies = 0;
            for (const auto& file : LibraryFolders::childrenOf (folder, juce::File::findFiles))
                if (isBackupName (file.getFileName()) && namedCopies.count (file) == 0)
                    ++unnamedCopies;
            places.sort (false);
            keptContents.add ("the record of the change");
            if (! places.isEmpty() || unnamedCopies > 0)
                keptContents.add ("the old files of the change, each under its place in the library (" + someFiles (places, unnamedCopies) + ")");
            if (scratch.isDirectory() && ! LibraryFolders::childrenOf (scratch, juce::File::findFilesAndDirectories).isEmpty())
                keptContents.add ("what it had set aside in \"" + PackFiles::tempFolderName + "\"");

            // Where the record cannot say which packs its change touched, every pack is looked at.
            if (touched.empty() || damaged || ! read.readable)
                for (const auto& pack : LibraryFolders::childrenOf (presetsRoot, juce::File::findDirectories))
                    if (PackFiles::isPackPlace (pack, presetsRoot))
                        touched.insert (pack.getFileName());

            for (const auto& [target, copy] : olderCopies)
                olderCopyPlaces.emplace_back (copy.getFileName(), copyPlace (recordPath (target, presetsRoot, settingsFolder)));
            // Named before anything goes there: the notice that names it is on the disk first
            // (see keepRecordAside).
            result.keptIn = newKeptFolder (presetsRoot);
        }

        const auto keptPlace = [&] (const juce::File& aside)
        {
            return result.keptIn != juce::File() && aside.isAChildOf (scratch)
                     ? result.keptIn.getChildFile (PackFiles::tempFolderName).getChildFile (aside.getRelativePathFrom (scratch))
                     : aside;
        };
        bool packKept = false;
        if (read.readable && ! read.committed && (! result.notPutBack.isEmpty() || ! renamedPacks.empty()))
        {
            juce::StringArray clauses;
            for (const auto& step : renamedPacks)
                clauses.add ("the pack \"" + step.file.getFileName() + "\" could not be given back its name, and is now named \""
                             + step.other.getFileName() + "\"");
            for (const auto& step : packsOut)
            {
                const auto kept = keptPlace (step.other);
                packKept = packKept || kept.isAChildOf (result.keptIn);
                clauses.add ("the pack \"" + step.file.getFileName() + "\" could not be put back into the library, and is in \""
                             + kept.getFullPathName() + "\"");
            }
            if (damaged)
                clauses.add ("part of the record of the change cannot be read");
            if (! files.isEmpty())
                clauses.add (notPutBackText (files.list()));
            result.heading = Recovery::notRestoredHeading;
            result.notice = opening + (read.unfinished ? ", and the preset library still could not be put back as it was: "
                                                       : ", and the preset library could not be put back as it was: ")
                          + clauses.joinIntoString ("; ") + ".";
        }
        else if (damaged)
        {
            result.notice << " Part of the record of the change cannot be read.";
        }

        if (! result.notPutBack.isEmpty())
        {
            // What the user is to look at, and whether anything of before is only in the kept folder.
            for (const auto& [name, place] : packsBack)
                result.notice << " The pack \"" << name << "\" that the change had set aside is back in the library.";
            for (const auto& [name, aside] : packsAside)
            {
                const auto kept = keptPlace (aside);
                packKept = packKept || (result.keptIn != juce::File() && kept.isAChildOf (result.keptIn));
                result.notice << (name.isNotEmpty() ? " The pack \"" + name + "\" that the change had set aside could not be put back, as a pack of "
                                                      "its name stands in the library: it is in \""
                                                    : juce::String (" A pack that the change had set aside is in \""))
                              << kept.getFullPathName() << "\". Take it back from there before you delete that folder.";
            }
            for (const auto& [name, aside] : packsFound)
            {
                const auto kept = keptPlace (aside);
                packKept = packKept || (result.keptIn != juce::File() && kept.isAChildOf (result.keptIn));
                result.notice << (name.isNotEmpty() ? " The pack \"" + name + "\" stood set aside in \"" : juce::String (" A pack stood set aside in \""))
                              << PackFiles::tempFolderName << "\", and nothing the change left shows that it had set it there (an earlier change "
                                 "may have left it): it was not put back into the library, and is in \"" << kept.getFullPathName()
                              << "\". Take it back from there if you miss it.";
            }
            if (! passedBy.isEmpty())
                result.notice << " Among the old files of the change stood " << someFiles (passedByPlaces, 0) << ", which no line of its record names: "
                              << (passedBy.size() == 1 ? "it was" : "they were") << " not added to the library, and "
                              << (passedBy.size() == 1 ? "stays" : "stay") << " with them.";
            if (! onlyKept.isEmpty())
            {
                constexpr int shown = 3;
                juce::StringArray items;
                for (int i = 0; i < onlyKept.size() && (i < shown - 1 || onlyKept.size() == shown); ++i)
                    items.add (onlyKept[i]);
                if (items.size() < onlyKept.size())
                    items.add (countOf (onlyKept.size() - items.size()) + " more");
                result.notice << " Of the library as it was before the change, only "
                              << (result.keptIn != juce::File() ? "the kept folder (named below)" : "Quenloft's journal folder") << " holds "
                              << listed (items, true) << ": take back from there what you miss before you delete that folder.";
            }
            if (unsettled && packsAside.empty() && packsFound.empty() && passedBy.isEmpty() && emptyPlaces == 0 && onlyKept.isEmpty())
                result.notice << " Nothing of the library was removed.";
            result.notice << presetsMissingSamples (touched, presetsRoot, settingsFolder);
            const auto keptTextAt = result.notice.length();
            result.notice << (result.keptIn != juce::File() ? keptFolderText (keptContents, result.keptIn, packKept)
                                                            : juce::String (" Quenloft will try again at its next start."));
            if (result.keptIn != juce::File())
                keepRecordAside (result, keptTextAt, olderCopyPlaces, movedBack, presetsRoot);
        }
    }
    return result;
}

// Looked at without following a link: a record is only one in the journal's own folder, and
// whatever stands at the folder's name is for the start to name.
bool LibraryJournal::recordLeft (const juce::File& presetsRoot)
{
   #if ! JUCE_WINDOWS
    struct stat info {};
    if (::lstat (journalFolderIn (presetsRoot).getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode))
        return false;
    for (const auto& record : { recordIn (presetsRoot), committedRecordIn (presetsRoot) })
        if (::lstat (record.getFullPathName().toRawUTF8(), &info) == 0)
            return true;
    return false;
   #else
    return recordIn (presetsRoot).exists() || committedRecordIn (presetsRoot).exists();
   #endif
}

bool LibraryJournal::journalLeft (const juce::File& presetsRoot)
{
   #if ! JUCE_WINDOWS
    struct stat info {};
    const auto folder = journalFolderIn (presetsRoot);
    if (::lstat (folder.getFullPathName().toRawUTF8(), &info) != 0)
        return false;
    if (! S_ISDIR (info.st_mode))
        return true;
    std::error_code error;
    return ! std::filesystem::is_empty (std::filesystem::path (folder.getFullPathName().toStdString()), error) || error;
   #else
    return journalFolderIn (presetsRoot).exists();
   #endif
}

void LibraryJournal::noticeGiven (const juce::Array<juce::File>& notes)
{
    for (const auto& note : notes)
        if (note.getFileName() == noticeName && note.getParentDirectory().getFileName().startsWith (PackFiles::keptFolderPrefix)
            && ! LibraryFolders::isRealFolder (note) && note.deleteFile())
            PresetWrites::syncToDisk (note.getParentDirectory());
}

// A notice still owed stands in a kept folder of the presets root.
static bool noticeOwed (const juce::File& presetsRoot)
{
    for (const auto& folder : LibraryFolders::childrenOf (presetsRoot, juce::File::findDirectories))
        if (folder.getFileName().startsWith (PackFiles::keptFolderPrefix) && standsThere (folder.getChildFile (noticeName)))
            return true;
    return false;
}

bool LibraryJournal::needsRecovery (const juce::File& presetsRoot, const juce::File& settingsFolder)
{
   #if ! JUCE_WINDOWS
    struct stat info {};
    const bool journalThere = ::lstat (journalFolderIn (presetsRoot).getFullPathName().toRawUTF8(), &info) == 0;
   #else
    const bool journalThere = journalFolderIn (presetsRoot).exists();
   #endif
    return journalThere || presetsRoot.getChildFile (PackFiles::tempFolderName).exists()
        || ! interruptedWrites (presetsRoot, settingsFolder).isEmpty() || noticeOwed (presetsRoot);
}
