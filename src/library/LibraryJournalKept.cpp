#include "library/LibraryJournal.h"

#include "files/JsonReader.h"
#include "files/Utf8Text.h"
#include "library/JournalRecord.h"
#include "library/LibraryJournalNotices.h"
#include "library/LibraryJournalStart.h"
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

// What a start keeps aside of a record it cannot settle whole, and what it says of it: the kept
// folder, the note of the notice it owes until the notice has been given, the copies placed where
// they would go back, the presets that lost their sample.

using namespace JournalRecord;
using namespace JournalNotices;

namespace JournalStart
{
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

juce::File newKeptFolder (const juce::File& presetsRoot)
{
    return presetsRoot.getNonexistentChildFile (
        PackFiles::keptFolderPrefix + juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H.%M.%S"), {}, false);
}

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
    // The folders of copies that were put back hold nothing to look at, nor does a scratch folder
    // whose packs went back into the library.
    for (const auto& tag : { presetsTag, settingsTag })
        removeEmptyFolders (kept.getChildFile (tag));
    if (const auto scratch = kept.getChildFile (PackFiles::tempFolderName); LibraryFolders::isRealFolder (scratch))
    {
        if (const auto archives = scratch.getChildFile (PackFiles::extractedFolderName); LibraryFolders::isRealFolder (archives))
            archives.deleteFile(); // only when empty
        scratch.deleteFile();
    }
}

// ---- the notice a record kept aside owes ---------------------------------------------------

// What a start that keeps a record aside tells (see JournalRecord::noticeName). On the disk as one
// line of the record's own form, numbered and checksummed, so that a note the disk damaged is told
// from one written whole: ["notice", heading, notice, the kept folder's path as the notice spells
// it, [the files not put back], [[a numbered copy's name, its place], ...], [[a pack's place among
// the copies, the place the start gave it back], ...], the record's identity].
struct Note
{
    juce::String heading, notice;
    // Replaced, wherever the notice names it, by the folder the note is found in: a start through
    // another spelling of the home, or a folder moved aside under another name, is named as it is.
    juce::String keptAs;
    juce::StringArray notPutBack;
    std::vector<std::pair<juce::String, juce::String>> olderCopies;
    PlacesMovedBack movedBack;
    // The record it was written for (see recordIdentity): beside any other, it is not this one's.
    juce::String forRecord;
};

// Far more than any notice holds, even naming every file of a pack of thousands.
constexpr juce::int64 maxNoteBytes = juce::int64 (16) << 20;

// A note's one line, written whole into the folder and on the disk, with the folder's entry,
// before anything goes aside. It is written under a hidden name and then renamed: a note stands
// under its name only whole, and a start stopped on the way leaves a hidden file that is no note
// (see isInterruptedNote).
bool writeNoteLine (const juce::File& folder, const juce::Array<juce::var>& items)
{
    const auto file = folder.getChildFile (noticeName);
    const auto line = numberedLine (0, items);
    const auto written = PresetWrites::writeBeside (file, line.toRawUTF8(), line.getNumBytesAsUTF8(), true);
    if (written == juce::File())
        return false;
    recoveryStopPoint();
    return PresetWrites::putInPlace (written, file);
}

bool isInterruptedNote (const juce::File& file)
{
    return file.getFileName().startsWith ("." + noticeName + "_temp") && PresetWrites::isInterruptedWrite (file);
}

// A note's line read back: nothing where what stands under its name is not a plain file (a link is
// not followed), is larger than a note is, or does not prove itself whole, as the one line of an
// array that begins with its kind.
std::optional<juce::var> readNoteLine (const juce::File& file)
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
    auto items = juce::JSON::parse (line->json);
    if (! items.isArray() || items.size() == 0 || ! items[0].isString())
        return std::nullopt;
    return items;
}

bool writeNote (const juce::File& folder, const Note& note)
{
    juce::Array<juce::var> files, copies, packs;
    for (const auto& file : note.notPutBack)
        files.add (file);
    for (const auto& [name, place] : note.olderCopies)
        copies.add (juce::Array<juce::var> { name, place });
    for (const auto& [from, to] : note.movedBack)
        packs.add (juce::Array<juce::var> { from, to });
    return writeNoteLine (folder, juce::Array<juce::var> { "notice", note.heading, note.notice, note.keptAs, files, copies, packs, note.forRecord });
}

// The note of a record kept aside, in its one form.
std::optional<Note> readNote (const juce::var& items)
{
    if (items.size() != 8 || items[0].toString() != "notice" || ! items[1].isString() || ! items[2].isString()
        || ! items[3].isString() || ! items[4].isArray() || ! items[5].isArray() || ! items[6].isArray() || ! items[7].isString())
        return std::nullopt;
    Note note { items[1].toString(), items[2].toString(), items[3].toString(), {}, {}, {}, items[7].toString() };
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
    if (note.heading.isEmpty() || note.notice.isEmpty() || note.keptAs.isEmpty() || note.forRecord.isEmpty())
        return std::nullopt;
    return note;
}

// The note of a record kept aside that stands in the folder, whole and written for the record beside
// it there; nothing for a note of another record (a note copied from elsewhere), or one that does not
// read whole.
std::optional<Note> noteOfTheRecordIn (const juce::File& folder)
{
    const auto line = readNoteLine (folder.getChildFile (noticeName));
    auto note = line ? readNote (*line) : std::nullopt;
    if (! note)
        return std::nullopt;
    for (const auto& record : { folder.getChildFile (recordName), folder.getChildFile (committedRecordName) })
        if (LibraryFolders::isRegularFile (record) && recordIdentity (record) == note->forRecord)
            return note;
    return std::nullopt;
}

// Whether a note that reads whole stands in the folder beside a record, and is not that record's (of
// another record, or of another kind, which a start writes only where it keeps no record): no note
// of this folder's, but a stray.
bool isStrayNote (const juce::File& folder)
{
    return readNoteLine (folder.getChildFile (noticeName)) && ! noteOfTheRecordIn (folder);
}

// The record kept aside into the folder the notice names (result.keptIn), its notice on the disk
// before anything goes: a start that dies on the way leaves it to the next one, which goes on and
// gives this notice whole (see goOnKeepingAside and tellOwed), rather than leave a folder that no
// notice names. Where the note cannot be written (a full disk), the record goes aside all the same:
// only then does the library take changes again. Where the record cannot go aside, the notice says
// where what it names stands (keptTextAt: where the sentence on the folder begins), and that
// Quenloft will try again: the next start goes on from the note.
void keepRecordAside (LibraryJournal::Recovery& result, const juce::File& record, int keptTextAt,
                      const std::vector<std::pair<juce::String, juce::String>>& olderCopies, const PlacesMovedBack& movedBack,
                      const juce::File& presetsRoot)
{
    const auto journalFolder = journalFolderIn (presetsRoot);
    const auto kept = result.keptIn;
    const auto identity = recordIdentity (record);
    const bool noted = identity.isNotEmpty()
                    && writeNote (journalFolder, { result.heading, result.notice, kept.getFullPathName(), result.notPutBack, olderCopies,
                                                   movedBack, identity });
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
// gives the notice that one was to give, naming the folder it is in. Only a note written for the
// record beside it counts: one copied there from elsewhere is a stray (see isStrayNote), set aside
// as such, and the record is settled as if it were not there. A note that does not prove itself,
// with the scratch folder not yet moved in beside it, was damaged before anything had gone aside
// (a note under its name was once whole): the record is settled again, as it was. A note never
// written whole (its hidden file) is none. Without a note (a disk too full to write one), a scratch
// folder moved in beside the record goes back out, where the start looks for what the record's
// change set aside. Answers why the record still cannot go aside; empty when it went, or had not
// begun to.
juce::String goOnKeepingAside (const juce::File& presetsRoot)
{
    const auto journalFolder = journalFolderIn (presetsRoot);
    const auto note = journalFolder.getChildFile (noticeName);
    const auto scratchIn = journalFolder.getChildFile (PackFiles::tempFolderName), scratch = presetsRoot.getChildFile (PackFiles::tempFolderName);
    if (! LibraryJournal::recordLeft (presetsRoot))
        return {};
    for (const auto& file : LibraryFolders::childrenOf (journalFolder, juce::File::findFiles))
        if (isInterruptedNote (file) && ! file.isSymbolicLink())
            file.deleteFile();
    std::error_code error;
    const bool noteIsFile = std::filesystem::is_regular_file (
        std::filesystem::symlink_status (std::filesystem::path (note.getFullPathName().toStdString()), error));
    if (! noteIsFile || isStrayNote (journalFolder))
    {
        if ((! standsThere (note) || noteIsFile) && LibraryFolders::isRealFolder (scratchIn) && ! standsThere (scratch))
            renameOver (scratchIn, scratch);
        return {};
    }
    if (! noteOfTheRecordIn (journalFolder) && ! standsThere (scratchIn))
    {
        note.deleteFile();
        return {};
    }
    const auto kept = newKeptFolder (presetsRoot);
    if (keepAside (presetsRoot, kept))
        return {};
    const auto cause = PresetWrites::systemCause (errno, "the presets folder");
    return cannotKeepAsideText (journalFolder, kept, cause);
}

// What a notice's title says, from the least to the most the user is to look at.
int headingRank (const juce::String& heading)
{
    using Recovery = LibraryJournal::Recovery;
    return heading == Recovery::notRestoredHeading ? 3 : heading == Recovery::restoredHeading ? 2 : heading.isNotEmpty() ? 1 : 0;
}

// A kept folder that holds nothing, or only the hidden file of its note never written, removed.
bool removeIfUnused (const juce::File& kept)
{
    const auto inside = LibraryFolders::childrenOf (kept, juce::File::findFilesAndDirectories);
    if (! std::all_of (inside.begin(), inside.end(), [] (const juce::File& file) { return isInterruptedNote (file) && ! file.isSymbolicLink(); }))
        return false;
    for (const auto& file : inside)
        file.deleteFile();
    return kept.deleteFile(); // only when empty: a name that is not text is not listed
}

void removeUnusedKeptFolders (const juce::File& presetsRoot)
{
    for (const auto& kept : LibraryFolders::childrenOf (presetsRoot, juce::File::findDirectories))
        if (kept.getFileName().startsWith (PackFiles::keptFolderPrefix) && LibraryFolders::isRealFolder (kept))
            removeIfUnused (kept);
}

// What the starts that kept records aside owe the user and have not yet told (their notes stand
// in the kept folders, until the notice has been shown), before what this start did. A note that
// does not read whole, or was written for another record than the one beside it, is itself told,
// plainly, with what the folder holds, and moves nothing.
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
        const auto line = readNoteLine (note);
        // Beside a record, only that record's note is the folder's: one of what a start sets aside
        // without a record cannot be believed there.
        const bool holdsRecord = standsThere (kept.getChildFile (recordName)) || standsThere (kept.getChildFile (committedRecordName));
        const auto strays = line && ! holdsRecord ? setAsideNotice (*line, kept, presetsRoot) : std::nullopt;
        const auto inside = LibraryFolders::childrenOf (kept, juce::File::findFilesAndDirectories);
        if (! strays && ! holdsRecord && inside.size() == 1 && inside[0] == note)
        {
            // A note that cannot be read, with nothing beside it that it could name: nothing to tell.
            note.deleteFile();
            kept.deleteFile();
            continue;
        }
        if (strays)
        {
            // A start that died before anything of it moved: the note was all the folder held.
            if (strays->isEmpty())
            {
                note.deleteFile();
                kept.deleteFile();
                continue;
            }
            heading = LibraryJournal::Recovery::setAsideHeading;
            notice = *strays;
        }
        else if (const auto read = noteOfTheRecordIn (kept))
        {
            tidyKept (kept, read->olderCopies, read->movedBack);
            heading = read->heading;
            notice = read->notice.replace (read->keptAs, kept.getFullPathName());
            result.notPutBack.addArray (read->notPutBack);
        }
        else if (! standsThere (kept.getChildFile (recordName)) && ! standsThere (kept.getChildFile (committedRecordName)))
        {
            heading = LibraryJournal::Recovery::setAsideHeading;
            notice = unreadableStraysNoteText (kept);
        }
        else
        {
            juce::StringArray packs;
            for (const auto& pack : LibraryFolders::childrenOf (kept.getChildFile (PackFiles::tempFolderName), juce::File::findDirectories))
                if (pack.getFileName() != PackFiles::extractedFolderName)
                    packs.add ("\"" + pack.getFileName() + "\"");
            packs.sort (false);
            notice = unreadableRecordNoteText (kept, packs);
            result.notPutBack.add (kept.getFileName() + "/" + recordName);
        }
        owed = (owed + " " + notice).trim();
        if (headingRank (heading) > headingRank (result.heading))
            result.heading = heading;
        result.notes.add (note);
        if (result.keptIn == juce::File() && heading != LibraryJournal::Recovery::setAsideHeading)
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
    recordStaysNotice (result, record, toldBefore, cause);
    if (toldBefore)
        return;
    // Read again for where the next line goes: the start may have noted steps put back since.
    const auto lines = readLines (record);
    if (! lines.readable)
        return;
    Appender told;
    told.reopen (record, lines.keepBytes, lines.lineOpen, lines.nextLine);
    told.add ({ "told" });
    told.write();
}

// A copy's file in the library as the start leaves it (see placeAsLeft).
juce::File copyTargetAsLeft (const juce::File& copy, const juce::File& journalFolder, const PlacesMovedBack& movedBack,
                             const juce::File& presetsRoot, const juce::File& settingsFolder)
{
    const auto place = placeAsLeft (copy.getRelativePathFrom (journalFolder).replaceCharacter ('\\', '/'), movedBack);
    return targetOf (journalFolder.getChildFile (place), journalFolder, presetsRoot, settingsFolder);
}
} // namespace JournalStart

using namespace JournalStart;

// What the start does with a record it has settled, or keeps aside with the notice it owes, and
// the facts of what it tells of it (composed by JournalNotices::tellSettled): what went back from
// it, what of before only the kept folder holds, the presets that lost their sample.
void LibraryJournal::tellOf (Recovery& result, const Settling& settling, const juce::File& record, bool otherStands,
                             const juce::File& presetsRoot, const juce::File& settingsFolder)
{
    const auto& read = settling.read;
    const auto& renamedPacks = settling.renamedPacks;
    const auto& packsOut = settling.packsOut;
    const bool damaged = settling.damaged;
    const auto folder = journalFolderIn (presetsRoot);
    const auto scratch = presetsRoot.getChildFile (PackFiles::tempFolderName);
    JournalNotices::Settled told;
    told.opening = settling.opening;
    told.unfinished = read.unfinished;
    told.damaged = damaged;
    // The numbered copies of a record of an earlier version, by name, with the places they go to
    // in the kept folder.
    std::vector<std::pair<juce::String, juce::String>> olderCopyPlaces;

    // Nothing that stands for a pack or a file of before goes with a record that could not be
    // settled whole: a pack the change had set aside goes back into the library where no
    // pack of its name stands, and so does each copy whose place stands empty. Neither
    // overwrites anything, and each gives back what the library had before the change.
    // A copy goes back, and is kept, where its file would be in the library as the start leaves it:
    // under the old name of a pack folder the start moved back.
    PlacesMovedBack movedBack;
    if (! read.committed)
        for (const auto& step : read.steps)
            if (step.kind == Step::Kind::move && step.unplaced.isEmpty() && PackFiles::isPackPlace (step.file, presetsRoot)
                && PackFiles::isPackPlace (step.other, presetsRoot) && LibraryFolders::isRealFolder (step.file) && ! standsThere (step.other))
                movedBack.emplace_back (copyPlace (recordPath (step.other, presetsRoot, settingsFolder)),
                                        copyPlace (recordPath (step.file, presetsRoot, settingsFolder)));
    const auto copyTarget = [&] (const juce::File& copy) { return copyTargetAsLeft (copy, folder, movedBack, presetsRoot, settingsFolder); };
    const bool unsettled = ! read.committed && (damaged || ! read.readable);
    const auto given = unsettled && ! result.notPutBack.isEmpty() ? giveBackAside (read, packsOut, movedBack, presetsRoot, settingsFolder)
                                                                  : GivenBack();
    const auto& [packsBack, packsAside, packsFound, passedBy, passedByPlaces, onlyKeptBefore, starsLost, emptyPlaces] = given;
    // What only the kept folder holds, but for the stars that the mend of a pack renamed part way
    // gives back (see presetsMissingSamples).
    told.onlyKept = onlyKeptBefore;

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
        std::error_code notRemoved;
        if (! otherStands)
            notRemoved = clearJournalKinds (folder);
        recoveryStopPoint();
        const bool stuck = refuseRecordRemoval != nullptr && refuseRecordRemoval (record);
        if (stuck || ! removeOwn (record, notRemoved))
        {
            // Settled, the record is the journal's own like its copies: where it will not go, it
            // goes aside with them, told with why, and stands in the way of no change. Only where
            // it cannot even be moved does it stay.
            const auto cause = notRemoved ? PresetWrites::systemCause (notRemoved.value(), "the presets folder")
                                          : PresetWrites::systemCause (errno, "the presets folder");
            const auto aside = stuck || otherStands ? juce::String()
                                                    : keepJournalsOwnAside (presetsRoot, read.operation, cause, result.notes, record);
            if (aside.isNotEmpty())
            {
                recordSetAsideNotice (result, read.told, aside);
            }
            else
            {
                result.recordStays = recordCannotGoText (record, cause);
                tellRecordStays (result, record, read.told, cause);
            }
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
        for (const auto& copy : copiesIn (folder))
        {
            told.copyPlaces.add (placeAsLeft (copy.getRelativePathFrom (folder).replaceCharacter ('\\', '/'), movedBack));
            touch (copyTarget (copy));
        }
        std::vector<std::pair<juce::File, juce::File>> olderCopies;
        std::set<juce::File> namedCopies;
        for (const auto& step : read.steps)
            if (step.kind == Step::Kind::backup && step.unplaced.isEmpty() && isBackupName (step.other.getFileName())
                && namedCopies.insert (step.other).second && step.other.existsAsFile())
            {
                olderCopies.emplace_back (step.file, step.other);
                told.copyPlaces.add (placeAsLeft (copyPlace (recordPath (step.file, presetsRoot, settingsFolder)), movedBack));
                touch (step.file);
            }
        for (const auto& file : LibraryFolders::childrenOf (folder, juce::File::findFiles))
            if (isBackupName (file.getFileName()) && namedCopies.count (file) == 0)
                ++told.unnamedCopies;
        told.copyPlaces.sort (false);
        told.scratchHolds = scratch.isDirectory() && ! LibraryFolders::childrenOf (scratch, juce::File::findFilesAndDirectories).isEmpty();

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
    told.notRestored = read.readable && ! read.committed && (! result.notPutBack.isEmpty() || ! renamedPacks.empty());
    if (told.notRestored)
    {
        for (const auto& step : renamedPacks)
            told.renamedPacks.emplace_back (step.file.getFileName(), step.other.getFileName());
        for (const auto& step : packsOut)
        {
            const auto kept = keptPlace (step.other);
            told.packKept = told.packKept || kept.isAChildOf (result.keptIn);
            told.packsOut.emplace_back (step.file.getFileName(), kept);
        }
        told.files = settling.files;
    }

    told.keptAside = ! result.notPutBack.isEmpty();
    if (told.keptAside)
    {
        told.keptIn = result.keptIn;
        for (const auto& [name, place] : packsBack)
            told.packsBack.add (name);
        // A pack's picture goes aside with the record where the journal's folder holds it.
        const auto keptPicture = [&] (const juce::String& name)
        {
            const auto inJournal = folder.getChildFile (settingsTag).getChildFile (LibraryFiles::thumbsFolderName).getChildFile (name + ".png");
            return result.keptIn != juce::File() && LibraryFolders::isRegularFile (inJournal)
                     ? result.keptIn.getChildFile (settingsTag).getChildFile (LibraryFiles::thumbsFolderName).getChildFile (name + ".png")
                     : juce::File();
        };
        const auto packAside = [&] (const juce::String& name, const juce::File& aside, bool namesakeStands)
        {
            const auto kept = keptPlace (aside);
            told.packKept = told.packKept || (result.keptIn != juce::File() && kept.isAChildOf (result.keptIn));
            return JournalNotices::Settled::PackAside { name, kept, namesakeStands, namesakeStands ? keptPicture (name) : juce::File() };
        };
        for (const auto& [name, aside] : packsAside)
            told.packsAside.push_back (packAside (name, aside, name.isNotEmpty()));
        for (const auto& [name, aside] : packsFound)
        {
            const auto place = PackFiles::isUsablePackName (name) ? LibraryFolders::childInside (presetsRoot, name) : juce::File();
            told.packsFound.push_back (packAside (name, aside, place != juce::File() && LibraryFolders::isRealFolder (place)));
        }
        // A pack renamed part way is mended first: the mend gives back what followed the pack.
        told.missingSamples = presetsMissingSamples (touched, presetsRoot, settingsFolder, starsLost, told.onlyKept);
        told.passedByPlaces = passedByPlaces;
        told.passedBy = passedBy.size();
        told.nothingRemoved = unsettled && packsAside.empty() && packsFound.empty() && passedBy.isEmpty() && emptyPlaces == 0
                           && told.onlyKept.isEmpty();
    }

    const auto keptTextAt = JournalNotices::tellSettled (result.heading, result.notice, told);
    if (told.keptAside && result.keptIn != juce::File())
        keepRecordAside (result, record, keptTextAt, olderCopyPlaces, movedBack, presetsRoot);
}
