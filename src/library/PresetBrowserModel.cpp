/*
 * Builds the preset browser's lists: categories, packs (the folders under the preset root) and
 * siblings, the sorted preset files that pass the current pack and category choice. The
 * constructor first replays an unfinished library journal if the lock is free, then fills
 * categories, packs and siblings in that order, because updateSiblings reads both selections.
 * Entry 0 of each list works as the pass-everything choice; the toggles keep at least one entry
 * selected and end in updateSiblings. Notices wait in a queue until a shower is attached, and the
 * newest shower shows them.
 */
#include "library/PresetBrowserModel.h"

#include "files/JsonReader.h"
#include "library/LibraryJournal.h"
#include "library/PackFiles.h"
#include "library/PresetWrites.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace
{
bool startsWithDigit (const juce::String& name)
{
    // Only the ASCII digits 0 to 9 count, and an empty name never does.
    return name.isNotEmpty() && name[0] >= '0' && name[0] <= '9';
}

// Character by character on upper-cased code points; a prefix sorts first.
bool upperCaseLess (const juce::String& a, const juce::String& b)
{
    auto pa = a.getCharPointer();
    auto pb = b.getCharPointer();

    for (;;)
    {
        // Both sides are upper-cased, so "pad" and "PAD" compare as equal; "Pad" against "Pad2"
        // meets the terminating 0 against '2', so the shorter name sorts first.
        const auto ca = juce::CharacterFunctions::toUpperCase (pa.getAndAdvance());
        const auto cb = juce::CharacterFunctions::toUpperCase (pb.getAndAdvance());

        if (ca != cb)
            return ca < cb;

        // Both reached their end together, so the names are equal ignoring case and neither is
        // less; this keeps the order strict, as std::stable_sort needs.
        if (ca == 0)
            return false;
    }
}

// Shared tail of both orders: names starting with a digit first, then case-insensitive.
bool digitsThenName (const juce::String& a, const juce::String& b)
{
    // For example, "808 Bass" sorts before "Acid" because only the first starts with a digit; two
    // digit names then compare like any others.
    const bool digitA = startsWithDigit (a);
    const bool digitB = startsWithDigit (b);

    if (digitA != digitB)
        return digitA;

    return upperCaseLess (a, b);
}

int packRank (const juce::String& name)
{
    // Case-insensitive: "all" also ranks 0, which is why initializePacks sorts from index 1 and
    // leaves the real "All" entry at the front.
    if (name.equalsIgnoreCase ("All"))
        return 0;
    if (name.equalsIgnoreCase ("Factory"))
        return 1;
    return 2;
}

bool packLess (const PresetBrowserModel::Info& a, const PresetBrowserModel::Info& b)
{
    // Names are trimmed first, so a leading space does not move a pack out of its alphabetical
    // place.
    const auto nameA = a.name.trim();
    const auto nameB = b.name.trim();
    const int rankA = packRank (nameA);
    const int rankB = packRank (nameB);

    if (rankA != rankB)
        return rankA < rankB;

    return digitsThenName (nameA, nameB);
}

bool siblingLess (const juce::File& a, const juce::File& b)
{
    const auto nameA = a.getFileNameWithoutExtension().trim();
    const auto nameB = b.getFileNameWithoutExtension().trim();
    // A preset named "init", in any case, comes first, before even "808".
    const bool initA = nameA.equalsIgnoreCase ("init");
    const bool initB = nameB.equalsIgnoreCase ("init");

    if (initA != initB)
        return initA;

    return digitsThenName (nameA, nameB);
}

void selectOnly (std::vector<PresetBrowserModel::Info>& entries, size_t index)
{
    // Clears every other entry; an index past the end leaves nothing selected.
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i].selected = (i == index);
}

bool noneSelected (const std::vector<PresetBrowserModel::Info>& entries)
{
    return std::none_of (entries.begin(), entries.end(), [] (const auto& entry) { return entry.selected; });
}

juce::File defaultIfEmpty (const juce::File& given, juce::File (*fallback)())
{
    // The fallback is only called when the given file has an empty path.
    return given.getFullPathName().isEmpty() ? fallback() : given;
}
} // namespace

PresetBrowserModel::PresetBrowserModel (PresetModelHost& owner,
                                        const juce::StringArray& categoryNames,
                                        const juce::File& root,
                                        const juce::File& settings)
    : protectedKeys { "OpenGLOnOff", "tooltipsOnOff", "palettePicker", "Safety Limiter", "uimode", "uiscale",
                      "lastPresetName", "lastPresetPackNName", "lastPresetName2", "lastPresetDesc", "lastTags",
                      "midiCCOnOff" },
      presetFolder (defaultIfEmpty (root, &presetConst::PRESET_FOLDER)),
      settingsFolder (defaultIfEmpty (settings, &presetConst::SETTING_FOLDER)),
      colorCacheFile (presetFolder.getChildFile (LibraryFiles::colorCacheFileName)),
      midiFile (settingsFolder.getChildFile (LibraryFiles::midiFileName)),
      globalCacheFile (presetFolder.getChildFile (LibraryFiles::globalCacheFileName)),
      authorCacheFile (presetFolder.getChildFile (LibraryFiles::authorCacheFileName)),
      favouritesFile (presetFolder.getChildFile (LibraryFiles::favouritesFileName)),
      processor (owner)
{
    // Before anything is read: a half-done operation would list a pack twice, or a preset whose
    // sample is gone. A start with nothing left behind does not touch the folder. Another
    // instance that holds the lock is running: the record is its own, not a crash, and it
    // finishes it itself, so the start reads the library as it is rather than wait.
    if (LibraryJournal::needsRecovery (presetFolder, settingsFolder))
        if (const LibraryLock lock (presetFolder, LibraryLock::Wait::never); lock.held())
        {
            // The heading and notice are kept for the editor to show; the notes go back to the
            // journal only through recoveryNoticeShown.
            const auto recovery = LibraryJournal::recover (presetFolder, settingsFolder);
            recoveryHeading = recovery.heading;
            recoveryNotice = recovery.notice;
            recoveryNotes = recovery.notes;
        }

    // Categories and packs must exist before updateSiblings, which reads their selection flags.
    initializeCategories (categoryNames);
    initializePacks (presetFolder);
    updateSiblings();
}

PresetBrowserModel::~PresetBrowserModel() = default;

void PresetBrowserModel::recoveryNoticeShown()
{
    // std::exchange empties the notes, so a second call reports nothing again.
    LibraryJournal::noticeGiven (std::exchange (recoveryNotes, {}));
}

void PresetBrowserModel::giveNotice (const juce::String& heading, const juce::String& notice, const juce::Array<juce::File>& notes)
{
    // A blank notice is dropped entirely, and its notes are never passed to noticeGiven.
    if (notice.trim().isEmpty())
        return;
    noticesWaiting.push_back ({ heading, notice, notes });
    showWaitingNotices();
}

void PresetBrowserModel::attachNoticeShower (const void* owner, NoticeShower show)
{
    // Removing first means an owner has at most one shower, and reattaching moves it to the back,
    // where showWaitingNotices looks.
    detachNoticeShower (owner);
    noticeShowers.emplace_back (owner, std::move (show));
    showWaitingNotices();
}

void PresetBrowserModel::detachNoticeShower (const void* owner)
{
    // Every entry registered by this owner is removed; an unknown owner changes nothing.
    noticeShowers.erase (std::remove_if (noticeShowers.begin(), noticeShowers.end(), [owner] (const auto& entry) { return entry.first == owner; }),
                         noticeShowers.end());
}

void PresetBrowserModel::showWaitingNotices()
{
    // Each taken off the queue before it is shown: a notice given while one is shown waits its
    // turn, and none is shown twice.
    while (! noticesWaiting.empty() && ! noticeShowers.empty() && noticeShowers.back().second != nullptr)
    {
        const auto given = noticesWaiting.front();
        noticesWaiting.erase (noticesWaiting.begin());
        const auto show = noticeShowers.back().second;
        show (given.heading, given.notice);
        // The notes are reported only after the shower has returned.
        LibraryJournal::noticeGiven (given.notes);
    }
}

juce::StringArray PresetBrowserModel::presetCategoryNames()
{
    // Order matters: entry 0 acts as the pass-everything filter, "Favourite" is handled apart by
    // toggleCategory, and getCategoriesStrings skips these first two.
    return { "All", "Favourite", "Bass", "Chaos", "Drone", "Evolving", "Glitch", "Lead", "Misc",
             "Noise", "Pad", "Pluck", "Rhythmic", "SFX", "Sequence", "Texture", "Tonal" };
}

juce::StringArray PresetBrowserModel::sampleCategoryNames()
{
    return { "vocal", "texture", "drum loop", "drum one-shot", "instrument loop", "instrument one-shot" };
}

juce::File PresetBrowserModel::SAMPLES_FOLDER()
{
    return presetConst::SETTING_FOLDER().getChildFile (LibraryFiles::samplesFolderName);
}

void PresetBrowserModel::initializeCategories (const juce::StringArray& names)
{
    for (const auto& name : names)
        categories.push_back ({ name, false, {}, {} });

    if (! categories.empty())
        categories.front().selected = true;
}

void PresetBrowserModel::initializePacks (const juce::File& root)
{
    // "All" goes in first and selected, so a fresh list shows every pack.
    packs.push_back ({ "All", true, {}, {} });

    auto found = LibraryFolders::childrenOf (root, juce::File::findDirectories);
    // The library's own folders are not packs and never get a row.
    found.removeIf ([] (const juce::File& folder) { return PackFiles::isLibraryOwnFolder (folder.getFileName()); });
    packFolders.addArray (found);

    for (const auto& folder : found)
    {
        Info entry { folder.getFileName(), false, LibraryFiles::thumbnailFor (settingsFolder, folder), {} };

        const auto packRecord = folder.getChildFile (LibraryFiles::packMetadataFileName);
        // A pack folder without its record gets the default one written on this scan.
        if (! packRecord.existsAsFile())
            packRecord.replaceWithText (LibraryFiles::defaultPackRecordText, false, false, "\r\n");

        packs.push_back (std::move (entry));
    }

    // The "All" filter keeps the first place even beside a folder called "all": the filters
    // and togglePack rely on it being entry 0.
    std::stable_sort (packs.begin() + 1, packs.end(), packLess);
}

void PresetBrowserModel::updateSiblings()
{
    siblings.clear();

    const bool allPacks = ! packs.empty() && packs.front().selected;
    const bool allCategories = ! categories.empty() && categories.front().selected;

    auto passesPackFilter = [this, allPacks] (const juce::String& folderName)
    {
        // Pack rows are compared with the folder name exactly, from index 1, so the "All" row
        // never matches a folder.
        return allPacks
            || std::any_of (packs.begin() + (packs.empty() ? 0 : 1), packs.end(),
                            [&] (const Info& entry) { return entry.selected && entry.name == folderName; });
    };

    auto matchesTags = [this, allCategories] (const juce::StringArray& tags)
    {
        // The loop runs per tag, so a record with no tags never matches here, not even under
        // "All".
        for (const auto& tag : tags)
        {
            if (allCategories)
                return true;

            for (size_t i = 1; i < categories.size(); ++i)
                if (categories[i].selected && categories[i].name == tag)
                    return true;
        }
        return false;
    };

    // Read at most once per scan, and only when favourites take part.
    std::optional<juce::StringArray> favourites;

    for (const auto& folder : LibraryFolders::childrenOf (presetFolder, juce::File::findDirectories))
    {
        const auto folderName = folder.getFileName();
        if (PackFiles::isLibraryOwnFolder (folderName) || ! passesPackFilter (folderName))
            continue;

        const auto metadataFile = folder.getChildFile (LibraryFiles::metadataFileName);
        if (! metadataFile.existsAsFile())
            continue;

        for (const auto& record : PresetMetadata::readAll (metadataFile))
        {
            // Record names come from files that travel between machines: one that is not a plain
            // name would make the browser load or later delete a file outside the pack.
            if (! LibraryFolders::isSafeName (record.name))
                continue;

            // childInside gives an empty File for a name that would lead outside the folder, so
            // such a record is skipped.
            const auto presetFile = LibraryFolders::childInside (folder, record.name + "." + presetExtension);
            if (presetFile == juce::File())
                continue;

            if (matchesTags (record.tags))
                siblings.add (presetFile);

            if (favouritesOnly)
            {
                // Favourites are keyed as "folder/name"; the contains check keeps a preset already
                // added by its tags from being added twice.
                if (! favourites)
                    favourites = LibraryFiles::readFavourites (favouritesFile);

                if (favourites->contains (folderName + "/" + record.name) && ! siblings.contains (presetFile))
                    siblings.add (presetFile);
            }
        }
    }

    // Stable, so presets of the same name in different packs keep their scan order.
    std::stable_sort (siblings.begin(), siblings.end(), siblingLess);
}

void PresetBrowserModel::toggleCategory (const juce::String& name)
{
    if (categories.empty())
        return;

    if (name != "All")
    {
        // Any named category clears "All" and flips the named one, so several categories can be on
        // together.
        categories.front().selected = false;

        for (auto& entry : categories)
            if (entry.name == name)
                entry.selected = ! entry.selected;
    }
    else
    {
        selectOnly (categories, 0);
    }

    if (name == "Favourite")
    {
        const auto favourite = std::find_if (categories.begin(), categories.end(),
                                             [] (const Info& entry) { return entry.name == "Favourite"; });
        // favouritesOnly follows the Favourite entry's new state, and that entry then stands
        // alone.
        favouritesOnly = favourite != categories.end() && favourite->selected;

        for (auto& entry : categories)
            if (entry.name != "Favourite")
                entry.selected = false;
    }

    if (noneSelected (categories))
        categories.front().selected = true;

    updateSiblings();
}

void PresetBrowserModel::rereadLibrary()
{
    juce::StringArray chosen;
    // The selection is kept by name across the reread; a pack renamed or removed drops out of it.
    for (size_t i = 1; i < packs.size(); ++i)
        if (packs[i].selected)
            chosen.add (packs[i].name);

    packs.clear();
    packFolders.clear();
    initializePacks (presetFolder);

    bool any = false;
    for (size_t i = 1; i < packs.size(); ++i)
        any |= (packs[i].selected = chosen.contains (packs[i].name));
    packs.front().selected = ! any;
    // With no chosen pack left, both the row and selectedPack return to "All".
    if (! any)
        selectedPack = "All";

    updateSiblings();
    PresetWrites::followRememberedPreset (*this);
    if (onPacksChanged)
        onPacksChanged();
}

bool PresetBrowserModel::rereadIfPackGone (const juce::String& pack)
{
    const auto folder = LibraryFolders::childInside (presetFolder, pack);
    // An unsafe name (empty File) or a folder that still exists leaves the lists untouched and
    // returns false.
    if (folder == juce::File() || folder.isDirectory())
        return false;
    rereadLibrary();
    return true;
}

void PresetBrowserModel::togglePack (const juce::String& name)
{
    // A row another copy renamed or deleted: the fresh list has no such pack, so "All" is chosen.
    if (name != "All")
        rereadIfPackGone (name);

    if (! packs.empty())
    {
        if (name != "All")
        {
            packs.front().selected = false;

            for (size_t i = 1; i < packs.size(); ++i)
                packs[i].selected = packs[i].name == name && ! packs[i].selected;
        }
        else
        {
            selectOnly (packs, 0);
        }

        if (noneSelected (packs))
            packs.front().selected = true;
    }

    // Stored as given, even when no row has that name.
    selectedPack = name;
    updateSiblings();
}

juce::StringArray PresetBrowserModel::getPacksStrings() const
{
    juce::StringArray names;
    // Index 0 is the "All" row, not a folder, so it is left out.
    for (size_t i = 1; i < packs.size(); ++i)
        names.add (packs[i].name);
    return names;
}

juce::StringArray PresetBrowserModel::getPacksWithoutStockStrings() const
{
    juce::StringArray names;
    for (const auto& entry : packs)
        if (entry.name != "factory" && entry.name != "All")
            names.add (entry.name);
    return names;
}

juce::StringArray PresetBrowserModel::getCategoriesStrings() const
{
    juce::StringArray names;
    // Starts at 2, leaving out the first two entries, with presetCategoryNames "All" and
    // "Favourite".
    for (size_t i = 2; i < categories.size(); ++i)
        names.add (categories[i].name);
    return names;
}

std::vector<std::pair<juce::String, juce::String>> PresetBrowserModel::getPresetsWithPack() const
{
    std::vector<std::pair<juce::String, juce::String>> result;
    result.reserve (static_cast<size_t> (siblings.size()));

    for (const auto& file : siblings)
        result.emplace_back (file.getFileNameWithoutExtension(), file.getParentDirectory().getFileName());

    return result;
}

juce::String PresetBrowserModel::getCachedAuthorName() const
{
    // An empty path or a missing file gives an empty name instead of reading.
    if (authorCacheFile.getFullPathName().isEmpty() || ! authorCacheFile.exists())
        return {};

    return JsonReader::readFile (authorCacheFile).getProperty (authorCacheKey.toString(), {}).toString();
}

juce::String PresetBrowserModel::getGenericSampleRootSamples() const
{
    return settingsFolder.getChildFile (LibraryFiles::samplesFolderName).getFullPathName();
}

void PresetBrowserModel::notifyNameChanged (const juce::String& name)
{
    // Iterating a copy lets a listener remove itself or others during the call; the find check
    // skips any already removed.
    const auto snapshot = listeners;

    for (auto* listener : snapshot)
        if (std::find (listeners.begin(), listeners.end(), listener) != listeners.end())
            listener->updateName (name);
}
