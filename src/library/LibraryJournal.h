#pragma once

#include "library/PresetModelHost.h"
#include "library/PresetWrites.h"

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class PresetBrowserModel;

// The one way a library operation (save, edit, delete, create, rename, import) changes files.
// Each change is recorded before it is made: a file's bytes are backed up before they are
// replaced or removed, a file or folder it creates is noted, a move is noted. Unless the operation
// commits, everything is put back in the reverse order, together with what the operation may have
// changed on the instrument: the slots' stored sample paths and folder lists, the preset name and
// the model's current preset. The model is taken as it is when the journal opens.
class LibraryJournal
{
public:
    explicit LibraryJournal (PresetBrowserModel& model);
    // Puts everything back unless committed.
    ~LibraryJournal();

    // The bytes written whole over the target (see PresetWrites::replaceWholeFile).
    bool replace (const juce::File& target, const void* data, size_t size);
    bool replaceWithCrLfText (const juce::File& target, const juce::String& text);
    bool replaceWithSingleLineJson (const juce::File& target, const juce::var& value);

    // Removes a file; true when it is gone (or was never there).
    bool remove (const juce::File& file);

    // Creates the folder with its missing parents; each one it made is taken away again.
    bool createFolder (const juce::File& folder);

    // Moves a file or folder. A file in the way of a moved file is backed up and replaced; a
    // folder is only moved where nothing stands.
    bool move (const juce::File& from, const juce::File& to);

    // PresetWrites::copyDependency's choice of a copy, made through the journal: the folder and a
    // new copy are taken away again, a reused copy stays. An empty File when the copy fails.
    juce::File copyDependency (const juce::File& sample, const juce::File& dependencyFolder);

    // A folder removed with its content once the operation commits, never before: a removal
    // cannot be undone.
    void removeTreeOnCommit (const juce::File& folder);

    // Puts everything back, keeps why in the model's lastFailure and answers false.
    bool fail (const juce::String& why);

    // The operation is done: nothing will be put back.
    void commit();

    // Every change is refused in this journal when this answers true for the file or folder it
    // would change, before anything of it is written; its backup is kept. Tests plant failures
    // here; nothing else sets it.
    static std::function<bool (const juce::File&)> refuseChange;

private:
    struct Step
    {
        enum class Kind { restoreBackup, removeFolder, moveBack } kind;
        juce::File file, other;
        std::optional<PresetWrites::FileBackup> backup;
    };

    // A backup of the file, once per journal: the first one holds the bytes from before.
    bool backUp (const juce::File& file);
    bool refused (const juce::File& file) const;
    void rollBack();

    PresetBrowserModel& model;
    std::vector<Step> steps;
    juce::Array<juce::File> backedUp, removeOnCommit;
    std::array<PresetModelHost::SlotFileRecord, 2> slotsBefore;
    juce::String presetNameBefore, currentPresetBefore;
    int currentIndexBefore = 0;
    bool done = false;

    JUCE_DECLARE_NON_COPYABLE (LibraryJournal)
};
