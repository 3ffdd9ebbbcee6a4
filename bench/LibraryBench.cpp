// A pack's rename beside the putting back of the same rename: by the start after a crash at its
// end, and by the rename itself when its last write fails. Putting back is to cost about what the
// change cost. The library lives in a temporary folder on the disk the temporary files go to.
#include "library/LibraryJournal.h"
#include "library/PresetBrowserModel.h"
#include "support/TwoSlotHost.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace
{
// A library with one pack "Pads" of the given number of presets, each naming a sample of the pack,
// with their records, a star and a thumbnail.
struct PackOnDisk
{
    explicit PackOnDisk (int presets)
    {
        const auto pads = root.getChildFile ("Pads");
        pads.getChildFile ("sampleDependencies").createDirectory();
        pads.getChildFile ("sampleDependencies/kick.wav").replaceWithText ("RIFF kick");
        pads.getChildFile ("metadataPack.json").replaceWithText (R"([{"author": "Zoe"} ,  {"plugin":"grain"}])");
        juce::String records = "[";
        for (int i = 0; i < presets; ++i)
        {
            const auto name = "Preset " + juce::String (i);
            pads.getChildFile (name + ".orrin").replaceWithText (R"({"file1": "Pads/sampleDependencies/kick.wav", "genericSampleRoot": true, "gain": 0.5})");
            records << (i == 0 ? "" : ", ") << R"({"name": ")" << name << R"(", "pack": "Pads"})";
        }
        pads.getChildFile ("metadata.json").replaceWithText (records + "]");
        root.getChildFile ("favsCache.json").replaceWithText (R"(["Pads/Preset 0"])");
        settings.getChildFile ("thumbs").createDirectory();
        settings.getChildFile ("thumbs/Pads.png").replaceWithText ("pads image");
    }

    ~PackOnDisk() { LibraryFolders::removeTree (dir); }

    PresetBrowserModel& open()
    {
        model.reset();
        model = std::make_unique<PresetBrowserModel> (host, PresetBrowserModel::presetCategoryNames(), root, settings);
        return *model;
    }

    bool rename()
    {
        PackMetadata from, to;
        from.name = "Pads";
        to.name = "Pads Two";
        from.author = to.author = "Zoe";
        return open().editPack (from, to, {});
    }

    const juce::File dir { juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("ql-bench-library", {}, false) };
    const juce::File root { dir.getChildFile ("presets") }, settings { dir.getChildFile ("settings") };
    quenloft_test::TwoSlotHost host { root, settings };
    std::unique_ptr<PresetBrowserModel> model;
};

// The points where the rename could die, counted once per size: the third from the last is just
// before its commit line, when every preset has been rewritten (the last two come after that line
// and after its copies have gone).
int stopPointsOfRename (int presets)
{
    int points = 0;
    PackOnDisk pack (presets);
    const juce::ScopedValueSetter<std::function<bool()>> counting (LibraryJournal::stopDead, [&] { ++points; return false; });
    pack.rename();
    return points;
}

// Seconds of wall time the work takes: each iteration sets up a library of its own, which is not
// counted.
double secondsOf (const std::function<void()>& work)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    work();
    return (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
}

void renamePack (benchmark::State& state)
{
    for (auto _ : state)
    {
        PackOnDisk pack ((int) state.range (0));
        pack.open();
        state.SetIterationTime (secondsOf ([&] {
            if (! pack.rename())
                state.SkipWithError ("the rename failed");
        }));
    }
}

// The start after a crash just before the rename's commit: the model's recovery puts it all back.
// The commit's last three points come after its line is written, its record renamed, its copies
// gone.
void startAfterACrashedRename (benchmark::State& state)
{
    const auto stopAt = stopPointsOfRename ((int) state.range (0)) - 3;
    for (auto _ : state)
    {
        PackOnDisk pack ((int) state.range (0));
        {
            int counted = 0;
            const juce::ScopedValueSetter<std::function<bool()>> dies (LibraryJournal::stopDead, [&] { return ++counted == stopAt; });
            try
            {
                pack.rename();
            }
            catch (const LibraryJournal::StoppedDead&)
            {
            }
        }
        if (! LibraryJournal::recordLeft (pack.root))
            state.SkipWithError ("the rename left no record");
        state.SetIterationTime (secondsOf ([&] {
            if (pack.open().recoveryHeading != LibraryJournal::Recovery::restoredHeading)
                state.SkipWithError ("the start did not put the rename back");
        }));
    }
}

// The rename whose last write (the pack's records) is refused: it puts everything back and fails.
void renameWhoseLastWriteFails (benchmark::State& state)
{
    for (auto _ : state)
    {
        PackOnDisk pack ((int) state.range (0));
        pack.open();
        const juce::ScopedValueSetter<std::function<bool (const juce::File&)>> refused (
            LibraryJournal::refuseChange, [] (const juce::File& file) { return file.getFileName() == "metadata.json"; });
        state.SetIterationTime (secondsOf ([&] {
            if (pack.rename() || ! pack.root.getChildFile ("Pads").isDirectory())
                state.SkipWithError ("the rename was not put back");
        }));
    }
}
} // namespace

BENCHMARK (renamePack)->Arg (2000)->Arg (10000)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (3);
BENCHMARK (startAfterACrashedRename)->Arg (2000)->Arg (10000)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (3);
BENCHMARK (renameWhoseLastWriteFails)->Arg (2000)->Arg (10000)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (3);
