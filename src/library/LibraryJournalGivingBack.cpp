#include "library/LibraryJournal.h"

#include "files/JsonReader.h"
#include "files/Utf8Text.h"
#include "library/JournalRecord.h"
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

// What goes back into the library from a record that a start cannot settle whole: a pack the
// change had set aside, a copy whose place stands empty, the stars and records of what went back,
// and only what the change left shows as its own.

using namespace JournalRecord;

namespace JournalStart
{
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

juce::String starsAsTheyWere (const juce::String& pack)
{
    return "the stars of the pack \"" + pack + "\" as they were";
}
} // namespace JournalStart

using namespace JournalStart;

namespace
{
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
                                   const juce::File& settingsFolder, juce::StringArray& starsLost)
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
                {
                    packsLosing.insert (packOfStar (entry));
                    starsLost.add (entry.toString());
                }
            }
            for (const auto& losing : packsLosing)
                said.addIfNotAlreadyThere (starsAsTheyWere (losing));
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

// Nothing that stands for a pack or a file of before goes with a record that could not be settled
// whole: a pack the change had set aside goes back into the library where no pack of its name
// stands, and so does each copy whose place stands empty, and the stars and records of what went
// back with them. None overwrites anything, and each gives back what the library had before the
// change. Only what the change left shows as its own goes back: a pack in the scratch folder that
// nothing shows the change set aside, and a copy that no line names and whose place nothing shows
// was the library's, stay with the record, named. Then, what the library had before the change
// and only the copies still hold, for the notice.
LibraryJournal::GivenBack LibraryJournal::giveBackAside (const Record& read, const std::vector<Step>& packsOut,
                                                         const std::vector<std::pair<juce::String, juce::String>>& movedBack,
                                                         const juce::File& presetsRoot, const juce::File& settingsFolder)
{
    GivenBack given;
    const auto folder = journalFolderIn (presetsRoot);
    const auto scratch = presetsRoot.getChildFile (PackFiles::tempFolderName);
    const auto within = [&] (const juce::File& file) { return reachedWithoutLinks (file, presetsRoot, settingsFolder); };
    const auto inScratch = [&scratch] (const juce::File& file) { return file == scratch || file.isAChildOf (scratch); };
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
            given.packsFound.emplace_back (name, aside);
            continue;
        }
        const auto place = PackFiles::isUsablePackName (name) ? LibraryFolders::childInside (presetsRoot, name) : juce::File();
        recoveryStopPoint();
        if (place != juce::File() && ! standsThere (place) && ! refusedHere (place) && renameOver (aside, place))
            given.packsBack.emplace_back (name, place);
        else
            given.packsAside.emplace_back (name, aside);
    }
    for (const auto& copy : copiesIn (folder))
    {
        const auto target = copyTargetAsLeft (copy, folder, movedBack, presetsRoot, settingsFolder);
        if (target == juce::File() || standsThere (target))
            continue;
        if (copiesNamed.count (copy) == 0 && ! belongedToTheLibrary (target, folder, presetsRoot, settingsFolder))
        {
            given.passedBy.add (copy);
            given.passedByPlaces.add (copy.getRelativePathFrom (folder).replaceCharacter ('\\', '/'));
            continue;
        }
        recoveryStopPoint();
        if (! LibraryFolders::isRealFolder (target.getParentDirectory()) || ! within (target) || refusedHere (target)
            || ! renameOver (copy, target))
            ++given.emptyPlaces;
    }
    if (! given.packsBack.empty())
        PresetWrites::syncToDisk (presetsRoot);
    giveBackStarsAndRecords (folder, presetsRoot);
    given.onlyKept = onlyInTheCopies (folder, given.passedBy,
                                      [&] (const juce::File& copy) { return copyTargetAsLeft (copy, folder, movedBack, presetsRoot, settingsFolder); },
                                      presetsRoot, settingsFolder, given.starsLost);
    return given;
}
