#include "library/JournalTestSupport.h"
#include "library/ReadOnlyFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <vector>

// Two copies of the program on one library, each with its own instrument and model: one dies in
// the middle of a change, and the other's next change settles what it left. That change says what
// the settling did, once, under its own heading, checks what it does against the library as the
// settling left it, and goes ahead unless the record still holds the library.
using namespace journaltest;

namespace
{
// The other copy: an instrument and a model of its own on the scene's folders.
struct OtherCopy
{
    explicit OtherCopy (Scene& scene) : host (scene.lib.home) {}

    librarytest::SavingHost host;
    PresetBrowserModel model { host, PresetBrowserModel::presetCategoryNames() };
};

// The other copy renames "Pads" to "Pads Two" and dies as soon as the pack's folder has moved and
// its record holds at least that many lines; atMove runs at that moment, while the dying copy
// still holds the library.
void renameDiesAfterItsMove (Scene& scene, PresetBrowserModel& other, const std::function<void()>& atMove = {}, size_t lines = 0)
{
    const auto moved = scene.lib.presets().getChildFile ("Pads Two");
    const auto record = scene.lib.presets().getChildFile (".journal/record");
    {
        const StopDead dies ([&]
                             {
                                 if (! moved.isDirectory() || linesOf (readBytes (record)).size() < lines)
                                     return false;
                                 if (atMove)
                                     atMove();
                                 return true;
                             });
        EXPECT_THROW (other.editPack (packNamed ("Pads", "A"), packNamed ("Pads Two", "A")), LibraryJournal::StoppedDead);
    }
    ASSERT_TRUE (scene.recordLeft());
    ASSERT_TRUE (moved.isDirectory());
}

std::vector<std::pair<juce::String, juce::String>> waiting (const PresetBrowserModel& model)
{
    std::vector<std::pair<juce::String, juce::String>> notices;
    for (const auto& given : model.noticesWaiting)
        notices.emplace_back (given.heading, given.notice);
    return notices;
}

const juce::String putBack ("Quenloft stopped while renaming the pack \"Pads\" to \"Pads Two\". "
                            "The preset library has been put back as it was before.");
} // namespace

// The other copy saved a preset into "Keys", which this copy never listed, then died in a rename.
// This copy's first change, the deletion of that preset, settles the rename: the notice waits
// once, under its heading, and the deletion finds the preset in the lists read again after the
// settling (the lists of before know nothing of it). The next change and the next start say
// nothing more.
TEST (LibraryOperation, AChangeThatSettlesAnotherCopysCrashSaysSoOnceAndReadsTheLibraryAgainFirst)
{
    Scene scene;
    auto& first = *scene.lib.model;
    OtherCopy other (scene);
    ASSERT_TRUE (other.model.savePresetWithMetadata (makeRecord ("Cold", "Keys"))) << other.model.lastFailure;
    renameDiesAfterItsMove (scene, other.model);
    ASSERT_EQ (first.findListed ("Cold", "Keys"), -1);

    EXPECT_TRUE (first.deletePreset ("Cold", "Keys")) << first.lastFailure;
    EXPECT_FALSE (scene.lib.presets().getChildFile ("Keys/Cold.orrin").exists());
    EXPECT_EQ (waiting (first), (std::vector<std::pair<juce::String, juce::String>> { { LibraryJournal::Recovery::restoredHeading, putBack } }));
    EXPECT_EQ (first.getPacksStrings(), (juce::StringArray { "Keys", "Pads" }));
    EXPECT_FALSE (scene.recordLeft());
    EXPECT_TRUE (scene.lib.presets().getChildFile ("Pads/Warm.orrin").existsAsFile());

    EXPECT_TRUE (first.setFavourite ("Still", "Pads", true)) << first.lastFailure;
    EXPECT_EQ (first.noticesWaiting.size(), 1u);
    EXPECT_EQ (scene.lib.open().recoveryNotice, "");
}

// This copy read the library while the other held it in the middle of its rename, and so lists
// the pack under the name it was moving to. A save into that pack settles the rename, says so,
// and is then refused as a save into a pack that is gone (which the user was shown), never as
// one this copy never listed; the lists now show the pack under its name again.
TEST (LibraryOperation, ASaveIntoAPackTheSettlingTookAwayIsRefusedAsGoneAfterTheNotice)
{
    Scene scene;
    OtherCopy other (scene);
    std::unique_ptr<PresetBrowserModel> reading;
    renameDiesAfterItsMove (scene, other.model,
                            [&] { reading = std::make_unique<PresetBrowserModel> (scene.lib.host, PresetBrowserModel::presetCategoryNames()); });
    ASSERT_NE (reading, nullptr);
    auto& first = *reading;
    EXPECT_EQ (first.recoveryNotice, "") << "the start left the other copy's live change to it";
    ASSERT_EQ (first.getPacksStrings(), (juce::StringArray { "Keys", "Pads Two" }));

    EXPECT_FALSE (first.savePresetWithMetadata (makeRecord ("New", "Pads Two")));
    EXPECT_EQ (first.lastFailure, PresetWrites::packPutBackText ("Pads Two"));
    EXPECT_EQ (waiting (first), (std::vector<std::pair<juce::String, juce::String>> { { LibraryJournal::Recovery::restoredHeading, putBack } }));
    EXPECT_EQ (first.getPacksStrings(), (juce::StringArray { "Keys", "Pads" }));

    EXPECT_TRUE (first.savePresetWithMetadata (makeRecord ("New", "Pads"))) << first.lastFailure;
    EXPECT_EQ (first.noticesWaiting.size(), 1u);
}

// The other copy's record damaged on the disk: the settling keeps it aside, and its notice (under
// its own heading, naming the kept folder) waits; the star goes ahead all the same. The notice's
// note stays on the disk until it has been shown: a start before tells it again, and once an
// interface has shown it, no start does.
TEST (LibraryOperation, ARecordKeptAsideIsToldUnderItsHeadingAndTheChangeGoesAhead)
{
    for (const bool shown : { true, false })
    {
        SCOPED_TRACE (shown ? "shown" : "never shown");
        Scene scene;
        auto& first = *scene.lib.model;
        OtherCopy other (scene);
        // A step after the move damaged: the move is put back, and the record kept aside.
        renameDiesAfterItsMove (scene, other.model, {}, 3);
        const auto record = scene.lib.presets().getChildFile (".journal/record");
        auto lines = linesOf (readBytes (record));
        ASSERT_GE (lines.size(), 3u);
        lines[2][lines[2].size() / 2] ^= 0x04;
        const auto damaged = joined (lines);
        ASSERT_TRUE (record.replaceWithData (damaged.data(), damaged.size()));

        EXPECT_TRUE (first.setFavourite ("Still", "Pads", true)) << first.lastFailure;
        EXPECT_EQ (first.lastFailure, "");
        EXPECT_TRUE (LibraryFiles::readFavourites (first.favouritesFile).contains ("Pads/Still"));
        ASSERT_EQ (scene.keptAside().size(), 1);
        ASSERT_EQ (first.noticesWaiting.size(), 1u);
        const auto notice = first.noticesWaiting.front();
        EXPECT_EQ (notice.heading, LibraryJournal::Recovery::notRestoredHeading);
        EXPECT_TRUE (notice.notice.contains (scene.keptAside()[0].getFullPathName())) << notice.notice;
        EXPECT_TRUE (notice.notice.contains ("cannot be read")) << notice.notice;
        EXPECT_EQ (first.getPacksStrings(), (juce::StringArray { "Keys", "Pads" }));

        if (shown)
        {
            juce::StringArray told;
            first.attachNoticeShower (&told, [&told] (const juce::String& heading, const juce::String& text) { told.add (heading + ": " + text); });
            EXPECT_EQ (told, juce::StringArray (notice.heading + ": " + notice.notice));
            EXPECT_TRUE (first.noticesWaiting.empty());
            first.detachNoticeShower (&told);
            EXPECT_EQ (scene.lib.open().recoveryNotice, "");
        }
        else
        {
            auto& started = scene.lib.open (false);
            EXPECT_EQ (started.recoveryHeading, notice.heading);
            EXPECT_EQ (started.recoveryNotice, notice.notice);
        }
    }
}

// A settled record that cannot be removed keeps the library from every change. The change that
// settled it gives the settling's notice (which says so), and is refused with that cause alone;
// the changes after it are refused with the cause and give no notice again. Once the record can
// go, the next change goes ahead without a word.
TEST (LibraryOperation, ARecordThatStaysRefusesTheChangeWithItsCauseAndIsToldOnce)
{
    Scene scene;
    auto& first = *scene.lib.model;
    OtherCopy other (scene);
    renameDiesAfterItsMove (scene, other.model);
    const auto record = scene.lib.presets().getChildFile (".journal/record");
    const auto refusal = "The preset library cannot be changed: the record of an earlier change, \"" + record.getFullPathName()
                       + "\", cannot be removed (the presets folder cannot be written). Nothing was changed.";
    {
        const juce::ScopedValueSetter<std::function<bool (const juce::File&)>> stays (LibraryJournal::refuseRecordRemoval,
                                                                                      [record] (const juce::File& file)
                                                                                      { return file == record && (errno = EACCES, true); });
        for (int click = 0; click < 2; ++click)
        {
            SCOPED_TRACE (click);
            EXPECT_FALSE (first.setFavourite ("Still", "Pads", true));
            EXPECT_EQ (first.lastFailure, refusal);
            ASSERT_EQ (first.noticesWaiting.size(), 1u);
            EXPECT_EQ (first.noticesWaiting[0].heading, LibraryJournal::Recovery::restoredHeading);
            EXPECT_TRUE (first.noticesWaiting[0].notice.startsWith ("Quenloft stopped while renaming the pack \"Pads\" to \"Pads Two\"."))
                << first.noticesWaiting[0].notice;
            EXPECT_TRUE (first.noticesWaiting[0].notice.contains ("Its record cannot be removed")) << first.noticesWaiting[0].notice;
        }
        EXPECT_EQ (first.getPacksStrings(), (juce::StringArray { "Keys", "Pads" }));
    }
    EXPECT_TRUE (first.setFavourite ("Still", "Pads", true)) << first.lastFailure;
    EXPECT_FALSE (scene.recordLeft());
    EXPECT_EQ (first.noticesWaiting.size(), 1u);
}

// One copy dies deleting "Warm", once the file is gone. The other copy's save of a new preset of
// that name (its dialog found none to ask about) settles the deletion, which puts "Warm" back: the
// save is refused rather than write over a preset the user was never asked to replace, and says
// why; saved again, it goes through.
TEST (LibraryOperation, ASaveDoesNotReplaceAPresetThatTheSettlingPutBack)
{
    Scene scene;
    const auto warm = scene.lib.presets().getChildFile ("Pads/Warm.orrin");
    const auto warmBefore = readBytes (warm);
    OtherCopy other (scene);
    {
        const StopDead dies ([&] { return ! warm.exists(); });
        EXPECT_THROW (scene.lib.model->deletePreset ("Warm", "Pads"), LibraryJournal::StoppedDead) << scene.lib.model->lastFailure;
    }
    ASSERT_FALSE (warm.exists());

    auto& saving = other.model;
    EXPECT_FALSE (saving.savePresetWithMetadata (makeRecord ("Warm", "Pads")));
    EXPECT_EQ (saving.lastFailure, "The pack \"Pads\" now holds a preset \"Warm\", which was not there when you chose the name: nothing "
                                   "was saved. Save again to replace it, or choose another name.");
    EXPECT_EQ (readBytes (warm), warmBefore);
    EXPECT_EQ (waiting (saving).size(), 1u);

    EXPECT_TRUE (saving.savePresetWithMetadata (makeRecord ("Warm", "Pads"))) << saving.lastFailure;
    EXPECT_NE (readBytes (warm), warmBefore);
}

// A change that failed and could not put a file back leaves its record; where the settling cannot
// put it back either, nor move the record aside (the presets folder refuses it), the next change
// is refused for that, naming what is not put back, and changes nothing.
TEST (LibraryOperation, AFileNotPutBackWhoseRecordCannotGoAsideRefusesTheChange)
{
    Scene scene;
    const RestoresFail stuck;
    {
        int changes = 0;
        const auto fault = PlantedFault::atChange (2, changes);
        EXPECT_FALSE (scene.lib.model->saveExistingPresetWithMetadata (makeRecord ("Still", "Pads"), R"({"gain": 0.75})"));
    }
    ASSERT_TRUE (scene.recordLeft());

    const librarytest::ReadOnlyFolder root (scene.lib.presets(), scene.lib.home.dir);
    if (! root.refuses())
        GTEST_SKIP() << "the presets folder cannot be made to refuse writes here";
    EXPECT_FALSE (scene.lib.model->savePresetWithMetadata (makeRecord ("Cold", "Keys")));
    EXPECT_TRUE (scene.lib.model->lastFailure.startsWith ("The preset library is not as it was after an earlier failure, and nothing is "
                                                          "changed until it is: "))
        << scene.lib.model->lastFailure;
    EXPECT_TRUE (scene.lib.model->lastFailure.contains ("Still")) << scene.lib.model->lastFailure;
    EXPECT_FALSE (scene.lib.presets().getChildFile ("Keys/Cold.orrin").exists());
    EXPECT_TRUE (scene.keptAside().isEmpty());
}
