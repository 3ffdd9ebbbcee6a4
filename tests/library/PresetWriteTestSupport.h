#pragma once

#include "library/LibraryJournal.h"
#include "library/LibraryTestSupport.h"
#include "library/PresetBrowserModel.h"
#include "support/TwoSlotHost.h"

#include <juce_core/juce_core.h>

#include <cerrno>
#include <functional>
#include <memory>

namespace librarytest
{
// The two-slot instrument over the home's presets root and sample library, whose state also holds
// a description that is not ASCII, and which can refuse to give a state and counts those it gives.
struct SavingHost : quenloft_test::TwoSlotHost
{
    explicit SavingHost (const TempHome& home)
        : TwoSlotHost (home.presets(), home.settings())
    {
        presetName = "before";
        description = juce::String (juce::CharPointer_UTF8 ("d\xc3\xa9j\xc3\xa0"));
    }

    void getStateInformation (juce::MemoryBlock& destData) override
    {
        destData.reset();
        if (emptyState)
            return;

        TwoSlotHost::getStateInformation (destData);
        ++statesTaken;
    }

    bool isSecondSampleLoaded() override { return secondLoaded; }

    // What giveFile does: an absolute path with the flag clear, and the audio files of its folder
    // for previous and next.
    void load (int slot, const juce::File& file)
    {
        paths[slot] = file.getFullPathName();
        relative[slot] = false;
        folders[slot] = file.getParentDirectory();
        siblings[slot] = folders[slot].findChildFiles (juce::File::findFiles, false, "*.wav");
        siblings[slot].sort();
        siblingIndex[slot] = siblings[slot].indexOf (file);
        if (slot == 1)
            secondLoaded = true;
    }

    bool secondLoaded = false;
    bool emptyState = false;
    int statesTaken = 0;
};

struct NameLog : PresetBrowserModelListener
{
    void updateName (juce::String name) override { names.add (name); }
    juce::StringArray names;
};

// A temporary home with a model over its presets root and a listener registered.
struct WriteLibrary
{
    // A start whose notice, if any, is shown, as the preset bar does, unless told otherwise: a
    // notice not shown is told again by the next start.
    PresetBrowserModel& open (bool noticeShown = true)
    {
        model = std::make_unique<PresetBrowserModel> (host, PresetBrowserModel::presetCategoryNames());
        model->listeners.push_back (&log);
        if (noticeShown)
            model->recoveryNoticeShown();
        return *model;
    }

    juce::File presets() const { return home.presets(); }
    // A pack folder in the presets root, made when missing: a save only goes into a pack that is there.
    juce::File pack (const juce::String& name) const
    {
        const auto folder = home.presets().getChildFile (name);
        folder.createDirectory();
        return folder;
    }
    juce::File library() const { return home.settings().getChildFile ("samples"); }

    // A file with the given bytes under the home folder, parents made.
    juce::File file (const juce::String& relativePath, const juce::String& content) const
    {
        const auto f = home.dir.getChildFile (relativePath);
        writeText (f, content);
        return f;
    }

    TempHome home;
    SavingHost host { home };
    NameLog log;
    std::unique_ptr<PresetBrowserModel> model;
};

inline PresetMetadata makeRecord (const juce::String& name, const juce::String& pack, const juce::StringArray& tags = { "Pad" },
                                  const juce::String& author = "Ann", const juce::String& description = {})
{
    PresetMetadata record;
    record.name = name;
    record.pack = pack;
    record.tags = tags;
    record.author = author;
    record.description = description;
    return record;
}

// "name" of each element of a pack's "metadata.json", in file order.
inline juce::StringArray recordNames (const juce::File& packFolder)
{
    juce::StringArray names;
    for (const auto& r : PresetMetadata::readAll (packFolder.getChildFile ("metadata.json")))
        names.add (r.name);
    return names;
}

// Relative paths of every file under the folder, sorted; the library's lock file, which stays
// once made, is left out.
inline juce::StringArray treeOf (const juce::File& folder)
{
    juce::StringArray paths;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
        if (f.getFileName() != LibraryLock::fileName)
            paths.add (f.getRelativePathFrom (folder));
    paths.sort (false);
    return paths;
}

// A failure planted in the library's writes for the object's lifetime: every change the journal
// would make to a file or folder the test picks fails before anything of it is written.
class PlantedFault
{
public:
    explicit PlantedFault (std::function<bool (const juce::File&)> failsAt) { LibraryJournal::refuseChange = std::move (failsAt); }

    // The change fails as the system fails a call, leaving its error number (ENOSPC, EIO...) in
    // errno.
    PlantedFault (std::function<bool (const juce::File&)> failsAt, int error)
        : PlantedFault ([failsAt = std::move (failsAt), error] (const juce::File& file)
                        {
                            if (! failsAt (file))
                                return false;
                            errno = error;
                            return true;
                        })
    {
    }
    ~PlantedFault() { LibraryJournal::refuseChange = nullptr; }

    // The change numbered n (from 1) fails; every change is counted in changes.
    static PlantedFault atChange (int n, int& changes)
    {
        changes = 0;
        return PlantedFault ([n, &changes] (const juce::File&) { return ++changes == n; });
    }

    PlantedFault (const PlantedFault&) = delete;
    PlantedFault& operator= (const PlantedFault&) = delete;
};

// Writes bytes through a plain stream: the names the failure tests use are too long for the
// hidden temporary file that a replacing write needs.
inline void writeDirect (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    juce::FileOutputStream out (file);
    out.writeText (text, false, false, nullptr);
}
} // namespace librarytest
