#include "library/LibraryJournalNotices.h"

#include "files/JsonReader.h"
#include "files/Utf8Text.h"
#include "library/JournalRecord.h"
#include "library/LibraryJournalStart.h"
#include "library/PackFiles.h"
#include "library/PresetWrites.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <utility>

// What the journal says: the notices a start gives of what it settled, kept aside and gave back, and
// the texts of a change's failures. Nothing here decides what is done; the sentences are composed
// from what the journal's other files found, so that a notice reads the same whichever of them
// gives it.

using namespace JournalRecord;

namespace JournalNotices
{
// Items as a sentence lists them: "a", "a and b", "a, b and c" (with a comma before the "and" of
// items that hold one of their own).
juce::String listed (const juce::StringArray& items, bool serialComma)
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

// A kept folder as a notice names it: its name begins with a dot, and a file manager shows it only
// when asked to show hidden files.
juce::String keptFolderNamed (const juce::File& kept)
{
    return "\"" + kept.getFullPathName() + "\" (a hidden folder in the presets folder)";
}

// ---- a change's failures --------------------------------------------------------------------

juce::String failureText (const juce::String& why, const juce::StringArray& notPutBack)
{
    if (notPutBack.isEmpty())
        return why;
    return (why.endsWithChar ('.') ? why.dropLastCharacters (1) : why) + "; " + notPutBackText (notPutBack) + ".";
}

juce::String earlierRecordLeftText()
{
    return "an earlier change left its record in Quenloft's journal folder, and Quenloft settles it first: try again";
}

juce::String notTheJournalsText (const juce::File& what)
{
    return "\"" + what.getFullPathName() + "\" stands in Quenloft's journal folder and is not Quenloft's; "
           "Quenloft sets it aside at its next start";
}

// The change stands all the same: the notice says it was made, and what it could not clear away.
juce::String notClearedText (const juce::String& operation, const juce::Array<juce::File>& trees, const juce::String& cause)
{
    juce::StringArray places;
    for (const auto& tree : trees)
        places.add ("\"" + tree.getFullPathName() + "\"");
    return "The change to the preset library (" + operation + ") was made, but some of what it had set aside could not be "
           "removed" + (cause.isEmpty() ? juce::String() : " (" + cause + ")") + ": it is still in "
         + listed (places) + ". Quenloft will try again at its next start.";
}

// ---- the start's notices --------------------------------------------------------------------

juce::String openingOf (const juce::String& operation, bool unfinished, bool committed)
{
    // A crash, or a change whose own process could not put it back or finish it, and left its
    // record for the start.
    if (! unfinished)
        return "Quenloft stopped while " + (operation.isNotEmpty() ? operation : juce::String ("changing the preset library"));
    return "A change to the preset library" + (operation.isNotEmpty() ? " (" + operation + ")" : juce::String()) + " could not be "
         + (committed ? "finished" : "put back") + " at the time";
}

juce::String unreadableRecordText()
{
    return "Quenloft found the record of a change to the preset library, and the record cannot be read, so the library may not be as it "
           "was before that change.";
}

juce::String putBackNotice (const juce::String& operation, const juce::String& opening, bool unfinished, bool atTheTime)
{
    if (atTheTime)
        return "A change to the preset library" + (operation.isNotEmpty() ? " (" + operation + ")" : juce::String())
             + " was put back as it was before at the time; its record has now been cleared.";
    return opening + (unfinished ? "; it has now been put back as it was before." : ". The preset library has been put back as it was before.");
}

juce::String finishedNotice (const Finished& finished)
{
    // A damaged record goes aside with its copies and the scratch folder: only what its lines set
    // aside to be removed has gone. What went aside was not cleared away, whenever it went.
    const bool wentAside = finished.wentAside != juce::File();
    juce::String cleared;
    if (! finished.notCleared.isEmpty())
        cleared = "what it left behind could not all be cleared away: " + finished.notCleared.joinIntoString (", ");
    else if (finished.leftovers.isNotEmpty() || wentAside)
        cleared = "what it left behind could not all be cleared away";
    else if (! finished.damaged)
        cleared = "what it left behind has been cleared away";
    else if (finished.anyNamed)
        cleared = "what it had set aside to be removed has been cleared away";
    // A change that answered as done, whose process only could not remove its record.
    const bool onlyItsRecordWasLeft = finished.unfinished && ! finished.anyToClear && ! finished.damaged && ! finished.partUnreadable && ! wentAside;
    juce::String notice;
    if (finished.operation.isEmpty())
        notice = "Quenloft found the record of a change to the preset library that had been made, and the record cannot be read; the "
                 "change has been finished" + (cleared.isEmpty() ? juce::String() : ", and " + cleared) + ".";
    else if (onlyItsRecordWasLeft)
        notice = "A change to the preset library (" + finished.operation + ") was made at the time; its record has now been cleared.";
    else if (! finished.unfinished)
        notice = finished.opening + ". The change had been made" + (cleared.isEmpty() ? juce::String() : "; " + cleared) + ".";
    else if (finished.notCleared.isEmpty() && finished.leftovers.isEmpty() && ! wentAside && ! finished.damaged)
        notice = finished.opening + "; it has now been finished.";
    else
        notice = finished.opening + "; the change had been made" + (cleared.isEmpty() ? juce::String() : "; " + cleared) + ".";
    if (finished.leftovers.isNotEmpty())
        notice << " " << finished.leftovers;
    // Its own notice, while owed, says the rest (see tellOwed); once given, this says where.
    if (wentAside && ! finished.wentAsideOwed)
        notice << " What would not go is in " << keptFolderNamed (finished.wentAside)
               << ", and is no longer part of the library: that folder may be deleted once you no longer need what is in it.";
    if (finished.partUnreadable && finished.operation.isNotEmpty())
        notice << " Part of the record of the change cannot be read.";
    return notice;
}

void recordSetAsideNotice (LibraryJournal::Recovery& result, bool toldBefore, const juce::String& aside)
{
    if (toldBefore)
    {
        result.heading = LibraryJournal::Recovery::setAsideHeading;
        result.notice = aside;
        return;
    }
    // Not cleared, but set aside, as the next sentence says.
    if (const juce::String cleared ("; its record has now been cleared."); result.notice.endsWith (cleared))
        result.notice = result.notice.dropLastCharacters (cleared.length()) + ".";
    result.notice << " " << aside;
}

juce::String journalStuckText (const juce::File& journalFolder, const juce::String& cause)
{
    return "Quenloft's journal folder \"" + journalFolder.getFullPathName() + "\" holds what an earlier change could not clear away"
         + (cause.isEmpty() ? juce::String() : " (" + cause + ")") + ", and it cannot be moved aside";
}

juce::String journalStuckNotice (const juce::String& why)
{
    return "The preset library cannot be changed: " + why + ". Once what is in that folder is moved out of the presets folder, changes go "
           "through again.";
}


namespace
{
// What a folder a record was kept aside in holds, and when it may go, for the user: the folder
// is the user's to delete, and nothing in it is needed once the library is as it should be.
juce::String keptFolderText (const juce::StringArray& contents, const juce::File& kept, bool holdsPack)
{
    const auto what = listed (contents, true);
    return " " + what.substring (0, 1).toUpperCase() + what.substring (1) + (what.endsWithChar (')') ? "," : "")
         + (contents.size() == 1 ? " is" : " are") + " in " + keptFolderNamed (kept) + ". That folder may be deleted once the library looks right"
         + (holdsPack ? " and the pack in it is no longer wanted." : ".");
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
// renaming the pack back to it finds every one of them, and gives back the stars that followed it.
// EDIT PACK is the pack menu's action that renames a pack.
juce::String packsRenamedPartWay (const std::map<juce::String, std::map<juce::String, bool>>& leftBehind, const std::set<juce::String>& starsComeBack)
{
    juce::String text;
    for (const auto& [packName, oldNames] : leftBehind)
        for (const auto& [oldName, mends] : oldNames)
            if (mends)
                text << " The pack \"" << packName << "\" seems to have been renamed part way from \"" << oldName << "\": renaming it back to \""
                     << oldName << "\" with EDIT PACK mends its presets" << (starsComeBack.count (oldName) != 0 ? " and gives back their stars." : ".");
    return text;
}
} // namespace

// The presets of the packs that name a sample that is not there, as the user reads them: the first
// few, then how many more; and a pack that seems renamed part way, with how to mend it. The stars
// of its old name that only the kept copies hold (starsLost) come back with that mend where each
// stands under the pack's new name: those are no longer named as only kept (taken out of onlyKept).
juce::String presetsMissingSamples (const std::set<juce::String>& packs, const juce::File& presetsRoot, const juce::File& settingsFolder,
                                    const juce::StringArray& starsLost, juce::StringArray& onlyKept)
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

    // A rename renames the stars of the pack's presets. Stars that followed the pack show on it
    // already, and go along when it is renamed back: they are not lost. Stars still under the old
    // name show on no pack, and come back with the rename back: only then is that said.
    std::set<juce::String> starsComeBack;
    const auto starsNow = LibraryFiles::readFavourites (presetsRoot.getChildFile (LibraryFiles::favouritesFileName));
    for (const auto& [packName, oldNames] : leftBehind)
        for (const auto& [oldName, mends] : oldNames)
        {
            bool all = mends, any = false;
            for (const auto& star : starsLost)
                if (star.startsWith (oldName + "/"))
                {
                    any = true;
                    all = all && starsNow.contains (packName + star.substring (oldName.length()));
                }
            if (any && all)
                onlyKept.removeString (JournalStart::starsAsTheyWere (oldName));
            if (mends && std::any_of (starsNow.begin(), starsNow.end(), [&] (const juce::String& star) { return star.startsWith (oldName + "/"); }))
                starsComeBack.insert (oldName);
        }

    if (count > shown)
        named.set (shown - 1, countOf (count - shown + 1) + " other presets");
    const auto what = listed (named);
    return " " + what.substring (0, 1).toUpperCase() + what.substring (1) + (count == 1 ? " names a sample that is not there." : " name samples that are not there.")
         + packsRenamedPartWay (leftBehind, starsComeBack);
}

namespace
{
// A pack kept aside while one of its name stands in the library: how to have both, since two packs
// of one name cannot both be in the library. Named in words: a notice told again through another
// spelling of the home renames only the kept folder in it.
juce::String toHaveBoth (const juce::String& name, const juce::File& picture)
{
    return " To have it back, rename the pack \"" + name + "\" of the library with EDIT PACK and move that folder into the presets "
           "folder as \"" + name + "\", or move it there under another name. A pack's picture is the file of its name in the folder \""
         + LibraryFiles::thumbsFolderName + "\" of the settings folder"
         + (picture != juce::File() ? "; this one's is \"" + picture.getFullPathName() + "\"" : juce::String()) + ".";
}
} // namespace

// What went back from the record, what of before only the kept folder holds, the presets that lost
// their sample, and where the rest is kept.
int tellSettled (juce::String& heading, juce::String& notice, const Settled& settled)
{
    if (settled.notRestored)
    {
        juce::StringArray clauses;
        for (const auto& [name, nowNamed] : settled.renamedPacks)
            clauses.add ("the pack \"" + name + "\" could not be given back its name, and is now named \"" + nowNamed + "\"");
        for (const auto& [name, kept] : settled.packsOut)
            clauses.add ("the pack \"" + name + "\" could not be put back into the library, and is in \"" + kept.getFullPathName() + "\"");
        if (settled.damaged)
            clauses.add ("part of the record of the change cannot be read");
        if (! settled.files.isEmpty())
            clauses.add (notPutBackText (settled.files));
        heading = LibraryJournal::Recovery::notRestoredHeading;
        notice = settled.opening + (settled.unfinished ? ", and the preset library still could not be put back as it was: "
                                                       : ", and the preset library could not be put back as it was: ")
               + clauses.joinIntoString ("; ") + ".";
    }
    else if (settled.damaged)
    {
        notice << " Part of the record of the change cannot be read.";
    }

    if (! settled.keptAside)
        return -1;

    // What the user is to look at, and whether anything of before is only in the kept folder.
    for (const auto& name : settled.packsBack)
        notice << " The pack \"" << name << "\" that the change had set aside is back in the library.";
    for (const auto& pack : settled.packsAside)
    {
        if (pack.name.isEmpty())
        {
            notice << " A pack that the change had set aside is in \"" << pack.place.getFullPathName()
                   << "\". Take it back from there before you delete that folder.";
            continue;
        }
        notice << " The pack \"" << pack.name << "\" that the change had set aside could not be put back, as a pack of its name stands in "
                  "the library: it is in \"" << pack.place.getFullPathName() << "\"." << toHaveBoth (pack.name, pack.picture)
               << " Take it back before you delete that folder.";
    }
    for (const auto& pack : settled.packsFound)
        notice << (pack.name.isNotEmpty() ? " The pack \"" + pack.name + "\" stood set aside in \"" : juce::String (" A pack stood set aside in \""))
               << PackFiles::tempFolderName << "\", and nothing the change left shows that it had set it there (an earlier change "
                  "may have left it): it was not put back into the library, and is in \"" << pack.place.getFullPathName() << "\"."
               << (pack.namesakeStands ? toHaveBoth (pack.name, pack.picture) : juce::String()) << " Take it back from there if you miss it.";
    if (settled.passedBy > 0)
        notice << " Among the old files of the change stood " << someFiles (settled.passedByPlaces, 0) << ", which no line of its record names: "
               << (settled.passedBy == 1 ? "it was" : "they were") << " not added to the library, and "
               << (settled.passedBy == 1 ? "stays" : "stay") << " with them.";
    notice << settled.missingSamples;
    if (const auto& onlyKept = settled.onlyKept; ! onlyKept.isEmpty())
    {
        constexpr int shown = 3;
        juce::StringArray items;
        for (int i = 0; i < onlyKept.size() && (i < shown - 1 || onlyKept.size() == shown); ++i)
            items.add (onlyKept[i]);
        if (items.size() < onlyKept.size())
            items.add (countOf (onlyKept.size() - items.size()) + " more");
        notice << " Of the library as it was before the change, only "
               << (settled.keptIn != juce::File() ? "the kept folder (named below)" : "Quenloft's journal folder") << " holds "
               << listed (items, true) << ": take back from there what you miss before you delete that folder.";
    }
    if (settled.nothingRemoved)
        notice << " Nothing of the library was removed.";

    const auto keptTextAt = notice.length();
    if (settled.keptIn == juce::File())
    {
        notice << " Quenloft will try again at its next start.";
        return keptTextAt;
    }
    juce::StringArray keptContents;
    keptContents.add ("the record of the change");
    if (! settled.copyPlaces.isEmpty() || settled.unnamedCopies > 0)
        keptContents.add ("the old files of the change, each under its place in the library ("
                          + someFiles (settled.copyPlaces, settled.unnamedCopies) + ")");
    if (settled.scratchHolds)
        keptContents.add ("what it had set aside in \"" + PackFiles::tempFolderName + "\"");
    notice << keptFolderText (keptContents, settled.keptIn, settled.packKept);
    return keptTextAt;
}

juce::String recordCannotGoText (const juce::File& record, const juce::String& cause)
{
    return "the record of an earlier change, \"" + record.getFullPathName() + "\", cannot be removed"
         + (cause.isEmpty() ? juce::String() : " (" + cause + ")");
}

// Each start after the one that told what it did says only that the record stays, with its cause,
// as each change refused beside it does.
void recordStaysNotice (LibraryJournal::Recovery& result, const juce::File& record, bool toldBefore, const juce::String& cause)
{
    const auto because = cause.isEmpty() ? juce::String() : " (" + cause + ")";
    if (toldBefore)
    {
        result.heading = LibraryJournal::Recovery::journalUnusableHeading;
        result.notice = "The record of an earlier change to the preset library, \"" + record.getFullPathName() + "\", cannot be removed"
                      + because + ", and the library takes no change until it is: Quenloft will try again.";
        return;
    }
    // A change put back at the time is said to have been, without a word of its record cleared.
    if (const juce::String cleared ("; its record has now been cleared."); result.notice.endsWith (cleared))
        result.notice = result.notice.dropLastCharacters (cleared.length()) + ".";
    result.notice << " Its record cannot be removed" << because << ", and the library takes no change until it is: Quenloft will try again.";
}

juce::String cannotKeepAsideText (const juce::File& journalFolder, const juce::File& kept, const juce::String& cause)
{
    return "Quenloft had begun to keep aside the record of an earlier change to the preset library that it could not settle, and it "
           "cannot be moved out of \"" + journalFolder.getFullPathName() + "\" into " + keptFolderNamed (kept)
         + (cause.isEmpty() ? juce::String() : ": " + cause)
         + ". The library takes no change until it is: Quenloft will try again at its next start.";
}

// Told plainly, with what the folder holds: nothing in it is moved on a note that does not read.
juce::String unreadableStraysNoteText (const juce::File& kept)
{
    return "Quenloft found " + keptFolderNamed (kept) + ", where a start set aside what it found in its journal folder, and the "
           "notice of it cannot be read. Take back from there what you miss, and delete that folder once you no longer need what "
           "is in it.";
}

juce::String unreadableRecordNoteText (const juce::File& kept, const juce::StringArray& packs)
{
    return "Quenloft found " + keptFolderNamed (kept) + ", where a start kept aside what a change to the preset library "
           "left that it could not settle, and the notice of it cannot be read. That folder holds the record of the change, "
           "the old files of the change, each under its place in the library"
         + (packs.isEmpty() ? juce::String() : ", and what the change had set aside in \"" + PackFiles::tempFolderName + "\" (" + listed (packs) + ")")
         + ": take back from there what you miss, and delete it once the library looks right.";
}
// ---- what a start sets aside without a record ------------------------------------------------

using JournalStart::copiesIn;
using JournalStart::notText;
using JournalStart::packSetAside;
using JournalStart::settledRecordName;

namespace
{
// The file of the library a copy of the journal's was taken of, by the copy's place ("settings/thumbs/
// Pads.png"), in a musician's words: "the picture of the pack "Pads"".
juce::String copyOfInWords (const juce::String& place)
{
    const auto names = juce::StringArray::fromTokens (place, "/", {});
    if (names.size() == 3 && names[0] == settingsTag && names[1] == LibraryFiles::thumbsFolderName && names[2].endsWithIgnoreCase (".png"))
        return "the picture of the pack \"" + names[2].dropLastCharacters (4) + "\"";
    if (names.size() == 2 && names[0] == presetsTag && names[1] == LibraryFiles::favouritesFileName)
        return "the stars";
    if (names.size() == 3 && names[0] == presetsTag && names[2].endsWith ("." + juce::String (LibraryFiles::presetExtension)))
        return "the preset \"" + names[2].upToLastOccurrenceOf (".", false, false) + "\" of the pack \"" + names[1] + "\"";
    if (names.size() == 3 && names[0] == presetsTag && names[2] == LibraryFiles::metadataFileName)
        return "the list of the presets of the pack \"" + names[1] + "\"";
    return "\"" + names.joinIntoString ("/", 1) + "\"";
}

// Whether anything below the folder has a name that is not text; links are not followed.
bool holdsANameNotText (const juce::File& folder)
{
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator inside (std::filesystem::path (folder.getFullPathName().toStdString()), error), last;
         ! error && inside != last; inside.increment (error))
        if (! Utf8Text::isValid (inside->path().filename().string()))
            return true;
    return false;
}
} // namespace

std::optional<juce::String> setAsideNotice (const juce::var& note, const juce::File& kept, const juce::File& presetsRoot)
{
    const auto kind = note[0].toString();
    if (! note[1].isArray() || ! ((note.size() == 2 && (kind == "strays" || kind == "packs"))
                                  || (note.size() == 4 && (kind == "leftovers" || kind == "own") && note[2].isString() && note[3].isString())))
        return std::nullopt;
    juce::StringArray standing;
    for (const auto& name : *note[1].getArray())
    {
        if (! name.isString())
            return std::nullopt;
        const auto text = name.toString();
        const auto file = kept.getChildFile (text);
        if (text == notText ? holdsANameNotText (kept) : file.isAChildOf (kept) && file != kept.getChildFile (noticeName) && standsThere (file))
        {
            const auto pack = packSetAside (text);
            standing.addIfNotAlreadyThere (text == notText ? juce::String ("a file whose name is not text")
                                                           : "\"" + (kind == "packs" && pack.isNotEmpty() ? pack : text) + "\"");
        }
    }
    if (standing.isEmpty())
        return juce::String();
    const auto where = " now in " + keptFolderNamed (kept) + ".";
    if (kind == "leftovers")
    {
        // What the change set aside tells what it was: a pack it deleted, or one an import replaced.
        juce::String opening;
        if (note[1].size() == 1)
        {
            const auto aside = note[1][0].toString().trimCharactersAtEnd ("0123456789");
            const auto pack = packSetAside (aside);
            if (pack.isNotEmpty() && aside.endsWith (PackFiles::deletedPackSuffix))
                opening = "The pack \"" + pack + "\" was deleted, but some of its files could not be removed";
            else if (pack.isNotEmpty())
                opening = "The pack \"" + pack + "\" was replaced by the one imported, but some of the old pack's files could not be removed";
        }
        if (opening.isEmpty())
        {
            const auto operation = note[2].toString();
            opening = "A change to the preset library" + (operation.isEmpty() ? juce::String() : " (" + operation + ")")
                    + " was made, but some of what it had set aside could not be removed";
        }
        // Only what would not go is left: named, so that the user knows what to look for.
        juce::StringArray left;
        for (const auto& name : *note[1].getArray())
        {
            const auto item = kept.getChildFile (name.toString());
            if (name.toString() == notText || ! item.isAChildOf (kept) || ! standsThere (item))
                continue;
            juce::StringArray files;
            if (LibraryFolders::isRealFolder (item))
                for (const auto& file : item.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
                    files.add (file.getRelativePathFrom (item).replaceCharacter ('\\', '/'));
            files.sort (false);
            left.add ("\"" + name.toString() + "\"" + (files.isEmpty() ? juce::String() : ", holding " + someFiles (files, 0)));
        }
        if (left.isEmpty())
            left = standing;
        const auto cause = note[3].toString();
        return opening + (cause.isEmpty() ? juce::String() : " (" + cause + ")") + ". What is left of " + (standing.size() == 1 ? "it" : "them")
             + " (" + (left.size() > 1 ? left.joinIntoString ("; ") : left[0]) + ") is" + where
             + " It is no longer part of the library: that folder may be deleted once you no longer need what is in it.";
    }
    if (kind == "own")
    {
        // The copies in a musician's words, by the file of the library each was taken of; a mark
        // means nothing to the user.
        juce::StringArray copies;
        for (const auto& copy : copiesIn (kept))
            copies.add (copyOfInWords (copy.getRelativePathFrom (kept).replaceCharacter ('\\', '/')));
        copies.sort (false);
        const auto operation = note[2].toString(), cause = note[3].toString();
        const bool recordThere = standsThere (kept.getChildFile (settledRecordName));
        juce::StringArray what;
        if (recordThere)
            what.add ("its record");
        constexpr int shown = 3;
        for (int i = 0; i < copies.size() && (i < shown - 1 || copies.size() == shown); ++i)
            what.add ("its copy of " + copies[i]);
        if (what.size() - (int) recordThere < copies.size())
            what.add (countOf (copies.size() - (what.size() - (int) recordThere)) + " other copies of files of the library");
        if (what.isEmpty())
            what.add ("files of its own");
        const bool one = (int) recordThere + copies.size() == 1 || (! recordThere && copies.isEmpty() && standing.size() == 1);
        return (operation.isEmpty() ? juce::String ("An earlier change to the preset library") : "A change to the preset library (" + operation + ")")
             + " left in Quenloft's journal folder " + listed (what) + ", which could not be removed"
             + (cause.isEmpty() ? juce::String() : " (" + cause + ")") + ". " + (one ? "It is" : "They are") + where
             + " " + (one ? "It is" : "They are") + " no part of the library, and stand" + (one ? "s" : "") + " in the way of no change: that "
               "folder may be deleted once you no longer need what is in it.";
    }
    if (kind == "packs")
        return "An earlier change to the preset library had set aside " + juce::String (standing.size() == 1 ? "the pack " : "the packs ")
             + listed (standing) + " in \"" + presetsRoot.getChildFile (PackFiles::tempFolderName).getFullPathName()
             + "\", and no record of it is left to say whether " + (standing.size() == 1 ? "it was" : "they were")
             + " to go or to come back. " + (standing.size() == 1 ? "It is" : "They are") + where
             + " Take back from there what you miss; that folder may be deleted once you no longer need what is in it.";
    return "Quenloft found in its journal folder \"" + journalFolderIn (presetsRoot).getFullPathName() + "\" what it never makes there ("
         + listed (standing) + "), which would stand in the way of changes to the library. " + (standing.size() == 1 ? "It is" : "They are")
         + where + " That folder may be deleted once you no longer need what is in it.";
}
} // namespace JournalNotices
