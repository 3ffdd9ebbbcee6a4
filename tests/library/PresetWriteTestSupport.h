#pragma once

#include "library/LibraryJournal.h"
#include "library/LibraryTestSupport.h"
#include "library/PresetBrowserModel.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace librarytest
{
// A processor stand-in with two sample slots and a preset name, resolving stored paths the way
// the processor does: a relative path against the presets root first, then the sample library.
struct SavingHost : FakeHost
{
    explicit SavingHost (const TempHome& homeToUse)
        : home (homeToUse)
    {
    }

    void getStateInformation (juce::MemoryBlock& destData) override
    {
        destData.reset();
        if (emptyState)
            return;

        const auto text = stateText();
        destData.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
        ++statesTaken;
    }

    juce::String stateText() const
    {
        auto object = std::make_unique<juce::DynamicObject>();
        object->setProperty ("presetName", presetName);
        object->setProperty ("file1", paths[0]);
        object->setProperty ("genericSampleRoot", relative[0]);
        object->setProperty ("file2", paths[1]);
        object->setProperty ("genericSampleRoot2", relative[1]);
        object->setProperty ("lastPresetDesc", juce::String (juce::CharPointer_UTF8 ("d\xc3\xa9j\xc3\xa0")));
        return juce::JSON::toString (juce::var (object.release()), false);
    }

    juce::File resolve (const juce::String& stored, bool isRelative) const
    {
        if (stored.isEmpty())
            return {};

        if (! isRelative)
            return juce::File (stored);

        for (const auto& root : { home.presets(), home.settings().getChildFile ("samples") })
            if (root.getChildFile (stored).existsAsFile())
                return root.getChildFile (stored);

        return {};
    }

    juce::File getSampleFilePath (int slot) override { return resolve (paths[slot], relative[slot]); }
    bool isSecondSampleLoaded() override { return secondLoaded; }

    void setStoredSamplePath (int slot, const juce::String& path, bool isRelative) override
    {
        paths[slot] = path;
        relative[slot] = isRelative;
        ++pathWrites;
    }

    SlotFileRecord getSlotFileRecord (int slot) override
    {
        return { paths[slot], relative[slot], folders[slot], siblings[slot], siblingIndex[slot] };
    }

    void setSlotFileRecord (int slot, const SlotFileRecord& record) override
    {
        paths[slot] = record.path;
        relative[slot] = record.relative;
        folders[slot] = record.folder;
        siblings[slot] = record.siblings;
        siblingIndex[slot] = record.siblingIndex;
    }

    juce::String getCurrentPresetName() override { return presetName; }
    void setCurrentPresetName (const juce::String& name) override { presetName = name; }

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

    const TempHome& home;
    juce::String paths[2];
    bool relative[2] {};
    juce::File folders[2];
    juce::Array<juce::File> siblings[2];
    int siblingIndex[2] {};
    bool secondLoaded = false;
    juce::String presetName { "before" };
    bool emptyState = false;
    int statesTaken = 0;
    int pathWrites = 0;
};

struct NameLog : PresetBrowserModelListener
{
    void updateName (juce::String name) override { names.add (name); }
    juce::StringArray names;
};

// A temporary home with a model over its presets root and a listener registered.
struct WriteLibrary
{
    PresetBrowserModel& open()
    {
        model = std::make_unique<PresetBrowserModel> (host, PresetBrowserModel::presetCategoryNames());
        model->listeners.push_back (&log);
        return *model;
    }

    juce::File presets() const { return home.presets(); }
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

// Relative paths of every file under the folder, sorted.
inline juce::StringArray treeOf (const juce::File& folder)
{
    juce::StringArray paths;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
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
