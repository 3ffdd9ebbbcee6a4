#pragma once

#include "library/LibraryFolders.h"
#include "library/PresetMetadata.h"
#include "library/PresetModelHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class LibraryJournal;
class LibraryLock;

// Told the name of a preset that was just loaded or saved.
class PresetBrowserModelListener
{
public:
    virtual ~PresetBrowserModelListener() = default;
    virtual void updateName (juce::String name) = 0;
};

// The preset library in memory: the category and pack filters, the presets they let through (the
// sibling list the browser shows and the arrows step through), the current preset and what the
// save dialog offers again. Message thread only; every filter change rescans the disk.
class PresetBrowserModel
{
public:
    // One entry of the category list or of the pack list.
    struct Info
    {
        juce::String name;
        bool selected = false;
        juce::String thumbnail;
        // The pack folder of a preset entry; empty in pack and category entries.
        juce::String pack;
    };

    // root and settings replace the presets root and the settings folder when not empty: the
    // second model passes its own root, tests pass both.
    // What a crash left of an operation is finished first (see LibraryJournal::recover).
    PresetBrowserModel (PresetModelHost& owner,
                        const juce::StringArray& categoryNames,
                        const juce::File& root = {},
                        const juce::File& settings = {});
    ~PresetBrowserModel();

    // Choosing presets (PresetChoosing.cpp): init loads factory/init.orrin without moving the
    // current preset; choosePreset loads a listed preset by name and pack folder.
    void init();
    // Only a preset that loads moves the current preset. What went wrong is left in
    // lastLoadProblem, and onPresetChosen is told after each choice made through the preset fade.
    void choosePreset (const juce::String& name, const juce::String& pack);
    // One line saying why the last chosen preset did not load, or loaded without a sample it
    // names; empty when it loaded whole.
    juce::String lastLoadProblem;
    // The heading it is told under: "Preset Not Loaded", "Sample Missing" or "Sample Not Loaded".
    juce::String lastLoadProblemTitle;
    bool lastChoiceLoaded = true;
    // Called on the message thread once a preset asked for through the fade has been chosen.
    std::function<void()> onPresetChosen;
    // The listed preset's description and author from its pack's records.
    std::pair<juce::String, juce::String> getPresetDecriptionFromMetadata (const juce::String& name, const juce::String& pack) const;
    // A stored sample path as an existing file, also for presets made on another machine; an
    // empty File when none is found.
    juce::File resolveSamplePath (juce::String path) const;

    // Saving, editing and deleting presets: false for a refused name or a failed write, and then
    // the library and the instrument are as they were (see LibraryJournal).
    bool savePresetWithMetadata (PresetMetadata record);
    bool saveExistingPresetWithMetadata (PresetMetadata record, juce::String stateText);
    void ensureSampleFolderCorrectness (PresetMetadata record);
    bool handlePresetMetadata (PresetMetadata record);
    void cacheAuthorName (juce::String author);
    void restoreCurrentIndex (juce::String fileName, juce::String pack);
    bool editPreset (PresetMetadata oldRecord, PresetMetadata newRecord);
    // The edit onto a preset that is already there, which the user agreed to replace: that
    // preset is first rewritten from replacedText (its own text) with the new record, then the
    // edit runs. One operation: when any part fails, the replaced preset is as it was.
    bool replacePreset (PresetMetadata oldRecord, PresetMetadata newRecord, const juce::String& replacedText);
    bool deletePreset (const juce::String& name, const juce::String& pack);
    // Stars or unstars "pack/name" in the favourites file (made when missing); false, with why
    // kept, when it cannot be written.
    bool setFavourite (const juce::String& name, const juce::String& pack, bool favourite);
    // Removes the pack folder with everything in it, the pack's thumbnail and the favourites of
    // its presets, then rescans the packs. False, leaving all of it as it was, when the pack is
    // not there, is the factory pack or anything of it cannot be removed.
    bool deletePack (const juce::String& name);
    PresetMetadata retrieveMetadata (const juce::String& name, const juce::String& pack) const;
    // {presets root}/{pack}/{name}.orrin, or an empty File when either name is unsafe.
    juce::File getPresetFile (const juce::String& name, const juce::String& pack) const;
    // The position in siblings of the first listed preset of that name in that pack, or -1. Only
    // files that still lie in a pack folder directly inside the presets root count: a crafted name
    // never reaches further.
    int findListed (const juce::String& name, const juce::String& pack) const;
    // The new-pack dialog's file work: the folder, its records, the thumbnail converted from
    // picture (when given) and a rescan. The name is trimmed. False, leaving the library as it
    // was, when the name is blank or refused, the picture is refused or a write fails.
    bool createPack (const PackMetadata& record, const juce::File& picture = {});
    // Why the last save, edit, deletion, pack creation, pack edit or pack install that returned
    // false failed, in one line for the dialog or alert that tells the user.
    juce::String lastFailure;
    // What the user is to be told once about an operation that a crash interrupted and that was
    // put back (or finished) before the library was read; empty when there was none. Whoever
    // shows it clears it.
    juce::String recoveryNotice;
    // The notice's title: what became of that operation (see LibraryJournal::Recovery).
    juce::String recoveryHeading;
    // What keeps the notice on the disk for the next start until it has been shown (see
    // LibraryJournal::Recovery::notes).
    juce::Array<juce::File> recoveryNotes;
    // Whoever shows recoveryNotice calls this once it is shown: no later start tells it again.
    void recoveryNoticeShown();

    // Tells the user now, under heading, what the library owes them beside a change's own answer
    // (what its settling of an earlier change did, say): once, before the change's own answer (its
    // failure alert or dialog line). notes keep the notice on the disk for a later start until it
    // has been shown (see LibraryJournal::Recovery::notes); they are given up once it has been
    // (LibraryJournal::noticeGiven). With no interface to show it, it waits in noticesWaiting, its
    // notes on the disk, until one attaches. An empty notice says nothing.
    void giveNotice (const juce::String& heading, const juce::String& notice, const juce::Array<juce::File>& notes = {});
    struct Notice
    {
        juce::String heading, notice;
        juce::Array<juce::File> notes;
    };
    // The notices given that nothing has shown yet, the oldest first.
    std::vector<Notice> noticesWaiting;
    // What shows a notice to the user: an alert of the preset bar or of the browser, a line of the
    // probe. The one attached last shows every notice from then on, the waiting ones at once, in
    // order; once it is detached, the one attached before it does again. owner only identifies it.
    using NoticeShower = std::function<void (const juce::String& heading, const juce::String& notice)>;
    void attachNoticeShower (const void* owner, NoticeShower show);
    void detachNoticeShower (const void* owner);
    // The lock on the presets root while an operation runs, and how many nested operations hold
    // it (see LibraryOperation).
    std::unique_ptr<LibraryLock> libraryLock;
    int libraryHolds = 0;
    // The packs the lists held before the running operation's settling of an earlier change read
    // the library again (see LibraryOperation): a pack the user was shown that the settling took
    // away is said to be gone, not unknown. Empty when it settled nothing.
    juce::StringArray packsListedBeforeSettling;
    // The packs that stood in the library before that settling and not after it: what it put back
    // had made them, and a change to one is refused saying so.
    juce::StringArray packsTakenBySettling;

    // The categories of the preset library: "All", "Favourite", then the fifteen tags.
    static juce::StringArray presetCategoryNames();
    // The categories of the second model, rooted in the shared sample folder.
    static juce::StringArray sampleCategoryNames();

    // The sample library: the settings folder with "samples" appended.
    static juce::File SAMPLES_FOLDER();

    // The pack list, the folder list and the sibling list read again from the disk, the packs that
    // were chosen still chosen where they are there, then onPacksChanged told: the browser shows
    // what is there, not what another copy renamed or deleted since the last read.
    void rereadLibrary();
    // rereadLibrary when the pack's folder is no longer on the disk; true when it was not. A name
    // that cannot be a pack folder is left to the caller.
    bool rereadIfPackGone (const juce::String& pack);

    void initializeCategories (const juce::StringArray& names);
    void initializePacks (const juce::File& root);
    void updateSiblings();
    void toggleCategory (const juce::String& name);
    // A pack whose folder has gone meanwhile is not chosen: the library is read again first.
    void togglePack (const juce::String& name);

    juce::StringArray getPacksStrings() const;
    juce::StringArray getPacksWithoutStockStrings() const;
    juce::StringArray getCategoriesStrings() const;
    // For each sibling: its preset name and the name of its pack folder.
    std::vector<std::pair<juce::String, juce::String>> getPresetsWithPack() const;

    juce::String getCachedAuthorName() const;
    juce::String getGenericSampleRootSamples() const;

    // Calls updateName on every listener. A listener may remove itself (or another) meanwhile:
    // only those still registered when their turn comes are called.
    void notifyNameChanged (const juce::String& name);

    juce::StringArray protectedKeys;
    juce::String lastPresetName;
    juce::String lastPresetPackNName;
    juce::String lastPresetName2;
    juce::String lastPresetDesc;
    juce::String selectedPack;
    juce::String lastAuthor { "Orrin Audio" };
    juce::StringArray lastTags { "Misc" };
    // The pack the save dialog chose last; it only preselects the next one and stays out of the state.
    juce::String lastSavePack;
    std::function<void (juce::StringArray, std::function<void()>, std::function<void()>)> overwritePrompt;
    std::function<void()> onPacksChanged;
    juce::String pluginName { presetConst::pluginName };
    juce::File presetFolder;
    juce::File settingsFolder;
    juce::File colorCacheFile, midiFile, globalCacheFile;
    std::function<void (juce::File)> loadHook;
    juce::File authorCacheFile, favouritesFile;
    juce::var authorCacheKey { "authorCache" };
    std::vector<Info> categories;
    // The first entry is always the "All" filter, whatever the pack folders are called.
    std::vector<Info> packs;
    juce::Array<juce::File> packFolders;
    juce::String factoryFolderName { "factory" };
    juce::String dependenciesFolderName { "sampleDependencies" };
    juce::String presetExtension { LibraryFiles::presetExtension };
    juce::Array<juce::File> siblings;
    // May point past the end of siblings after a rescan: readers check it.
    int currentIndex = 0;
    PresetModelHost& processor;
    bool favouritesOnly = false;
    std::vector<PresetBrowserModelListener*> listeners;
    std::unique_ptr<juce::FileChooser> fileChooser;

    // Pack archives: import, export and pack edits.
    // Shows a warning with one "OK" button; set by the browser, does nothing until then.
    std::function<void (const juce::String& title, const juce::String& message)> showAlert;
    // The bytes free on the presets root's disk, against which the import weighs each archive;
    // when empty, the disk's own figure. Tests give theirs.
    std::function<juce::int64()> freeSpaceForImport;

    void importPack();
    // What the import chooser does with the chosen archives: imports those that clash with no
    // pack folder, and asks overwritePrompt about the others.
    void importChosenArchives (const juce::Array<juce::File>& chosen);
    // Installs each valid archive as the pack named after its file. With overwrite, a pack of that
    // name is replaced once the new one has been extracted and validated; without, it is kept.
    // An archive that is no pack, and a pack that cannot be written, is told through showAlert.
    void importArchives (const juce::Array<juce::File>& archives, bool overwrite);

    void exportPack (juce::String packName);
    // P/{pack}.zorrin written whole, or an empty File when the pack is unknown or the write failed.
    juce::File buildPackArchive (const juce::String& packName);
    // What the export chooser does with the chosen folder (empty when cancelled); true when the
    // archive ended up there.
    bool completeExport (const juce::File& archive, const juce::File& chosenFolder);
    static void addFolderToZipBuilder (juce::ZipFile::Builder& builder, const juce::File& folder, const juce::File& baseFolder);

    // False, changing nothing, when the old pack is missing, the new name (trimmed) is blank or
    // refused (not a plain folder name, or that of an existing folder), the picture is refused or
    // any move or write fails. A rename carries the pack's favourites, the remembered preset path,
    // the stored sample paths of its presets and the loaded samples' stored paths and folder lists
    // along. picture, when given, becomes the pack's thumbnail.
    bool editPack (PackMetadata oldPack, PackMetadata newPack, const juce::File& picture = {});

private:
    void replaceFileChooser (std::unique_ptr<juce::FileChooser> chooser);
    bool installImportedPack (const juce::File& extracted, bool overwrite);
    bool installThumbnail (LibraryJournal& journal, const juce::File& heldThumbnail, const juce::String& stem);
    // editPreset, after replacing the preset in the way with replacedText when that is given.
    bool editPresetReplacing (const PresetMetadata& oldRecord, const PresetMetadata& newRecord, const juce::String* replacedText);
    // The archive an export left in the presets root while its chooser is open.
    juce::File pendingExportArchive;
    // Whoever attached to show notices, the last one showing them.
    std::vector<std::pair<const void*, NoticeShower>> noticeShowers;
    void showWaitingNotices();

private:
    JUCE_DECLARE_NON_COPYABLE (PresetBrowserModel)
};
