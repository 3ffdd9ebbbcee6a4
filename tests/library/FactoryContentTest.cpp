/*
 * Tests the factory pack that FactoryContent::installIfMissing writes into a temporary home. Each
 * test starts from an empty home and installs first. The tests check the files the install writes
 * and that a later install leaves a user's changes to an existing pack alone while restoring a
 * removed pack or thumbnail. They also check that a standalone processor starts on the installed
 * init preset, loads each template through its fade, and gets sound from every factory preset.
 */
#include "library/FactoryContent.h"
#include "library/LibraryTestSupport.h"
#include "library/PresetMetadata.h"
#include "processor/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

#include <juce_graphics/juce_graphics.h>

using namespace librarytest;

namespace
{
const juce::StringArray templateNames { "Template Grain", "Template Stretch", "Template Slice",
                                        "Template Chaos", "Template Tonal", "Template Rhythmic" };

juce::StringArray factoryPresetNames()
{
    // Copies the shared list, then puts "init" first, so callers may change the result freely.
    auto names = templateNames;
    names.insert (0, "init");
    return names;
}
} // namespace

TEST (FactoryContent, InstallsAWorkingFactoryPackAndTheGenericThumbnail)
{
    TempHome home;
    ASSERT_TRUE (FactoryContent::installIfMissing());

    const auto pack = home.presets().getChildFile ("factory");
    EXPECT_EQ (readBytes (pack.getChildFile ("metadataPack.json")), LibraryFiles::defaultPackRecordText);

    const auto thumbnail = home.settings().getChildFile ("thumbs/_generic.png");
    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (thumbnail).isValid());

    // One record per preset, each listed (tagged) and naming the pack it lies in.
    juce::StringArray recorded;
    for (const auto& record : PresetMetadata::readAll (pack.getChildFile ("metadata.json")))
    {
        recorded.add (record.name);
        EXPECT_EQ (record.pack, "factory") << record.name;
        EXPECT_FALSE (record.tags.isEmpty()) << record.name;
        EXPECT_TRUE (record.description.isNotEmpty()) << record.name;
    }
    // Both lists are sorted the same way so the comparison ignores the order records appear in the
    // metadata file.
    recorded.sort (false);
    auto expected = factoryPresetNames();
    expected.sort (false);
    EXPECT_EQ (recorded, expected);

    // Every preset is a state whose samples travel with the pack, stored relative to the root.
    for (const auto& name : factoryPresetNames())
    {
        const auto state = juce::JSON::parse (pack.getChildFile (name + ".orrin").loadFileAsString());
        // A state that fails to parse is no object; ASSERT stops the test before the lookups below
        // read it.
        ASSERT_NE (state.getDynamicObject(), nullptr) << name;
        EXPECT_EQ (state["presetName"].toString(), name);

        const auto file1 = state["file1"].toString();
        EXPECT_TRUE (file1.startsWith ("factory/sampleDependencies/")) << name << ": " << file1;
        EXPECT_TRUE ((bool) state["genericSampleRoot"]) << name;
        // The stored path is relative, so it resolves against the presets root, not the pack
        // folder.
        EXPECT_TRUE (home.presets().getChildFile (file1).existsAsFile()) << name << ": " << file1;

        // The second sample is optional: its file is checked only when a path is given and it is
        // marked as under the generic root.
        if (const auto file2 = state["file2"].toString(); file2.isNotEmpty() && (bool) state["genericSampleRoot2"])
        {
            EXPECT_TRUE (home.presets().getChildFile (file2).existsAsFile()) << name << ": " << file2;
        }
    }
}

TEST (FactoryContent, AnExistingPackIsTheUsersAndOnlyAMissingOneComesBackWhole)
{
    TempHome home;
    const auto pack = home.presets().getChildFile ("factory");
    const auto thumbnail = home.settings().getChildFile ("thumbs/_generic.png");
    ASSERT_TRUE (FactoryContent::installIfMissing());

    // The user deletes a factory preset through the browser, edits another and draws a
    // thumbnail of their own.
    {
        // The browser model exists only inside this block, so it is gone before the next install
        // runs.
        FakeHost host;
        PresetBrowserModel model (host, PresetBrowserModel::presetCategoryNames());
        ASSERT_TRUE (model.deletePreset ("Template Chaos", "factory"));
    }
    const auto init = pack.getChildFile ("init.orrin");
    writeText (init, "{\"mine\": 1}");
    writeText (thumbnail, "my picture");
    // Taken after the delete, so the comparison below shows the second install did not rewrite the
    // records.
    const auto records = readBytes (pack.getChildFile ("metadata.json"));

    // The next start.
    EXPECT_TRUE (FactoryContent::installIfMissing());
    EXPECT_FALSE (pack.getChildFile ("Template Chaos.orrin").exists());
    EXPECT_EQ (readBytes (pack.getChildFile ("metadata.json")), records);
    EXPECT_EQ (readBytes (init), "{\"mine\": 1}");
    EXPECT_EQ (readBytes (thumbnail), "my picture");

    // A removed pack comes back whole; a removed thumbnail too.
    ASSERT_TRUE (LibraryFolders::removeTree (pack));
    ASSERT_TRUE (thumbnail.deleteFile());
    EXPECT_TRUE (FactoryContent::installIfMissing());
    EXPECT_TRUE (pack.getChildFile ("Template Chaos.orrin").existsAsFile());
    // Seven records: init plus the six templates, the deleted one included again.
    EXPECT_EQ (PresetMetadata::readAll (pack.getChildFile ("metadata.json")).size(), 7);
    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (thumbnail).isValid());
}

TEST (FactoryContent, ProcessorStartsOnTheInstalledPack)
{
    TempHome home;
    ASSERT_TRUE (FactoryContent::installIfMissing());
    auto processor = quenloft_test::makeStandaloneProcessor();
    auto& model = processor->presetBrowserModel;

    // The init preset, sample included, is what the instrument starts with.
    EXPECT_EQ (processor->getSampleFilePath (0), home.presets().getChildFile ("factory/sampleDependencies/Glass Pad.wav"));

    // Asserted first so that indexing siblings[0] below is valid.
    ASSERT_FALSE (model.siblings.isEmpty());
    EXPECT_EQ (model.siblings[0], home.presets().getChildFile ("factory/init.orrin"));
    for (const auto& name : factoryPresetNames())
        EXPECT_TRUE (model.siblings.contains (home.presets().getChildFile ("factory/" + name + ".orrin"))) << name;

    // A template loads once its fade has silenced the output.
    processor->prepareToPlay (44100.0, 256);
    // Renders up to 400 blocks of 256 samples (about 2.3 seconds at 44.1 kHz) until no load is
    // pending and no fade is running. The short dispatch loop after each block lets message-thread
    // work run between blocks.
    const auto loadTemplate = [&] (const juce::String& name)
    {
        processor->loadTemplate (name);
        auto& fade = processor->presetsFadeProcessor;
        for (int i = 0; i < 400 && (fade.loadPending.load() != 0 || fade.fading.load()); ++i)
        {
            quenloft_test::render (*processor, 256);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        }
    };

    for (const auto& name : templateNames)
    {
        loadTemplate (name);
        EXPECT_EQ (processor->presetName, name);
        // The model records the loaded preset as a path relative to the presets root.
        EXPECT_EQ (model.lastPresetPackNName, "factory/" + name + ".orrin");
    }

    // The init template names the factory sample; the user's own sample stays all the same.
    quenloft_test::TemporaryWav own (44100.0, 4410, 330.0);
    processor->giveFile (own.file, 0);
    // Twenty rendered blocks, with the message loop run between them, give the new sample time to
    // arrive before its path is asserted.
    for (int i = 0; i < 20; ++i)
    {
        quenloft_test::render (*processor, 256);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }
    ASSERT_EQ (processor->getSampleFilePath (0), own.file);
    // "Template Init" loads the preset named "init". The user's sample must survive it and neither
    // slot may be left locked.
    loadTemplate ("Template Init");
    EXPECT_EQ (processor->presetName, "init");
    EXPECT_EQ (processor->getSampleFilePath (0), own.file);
    EXPECT_FALSE (processor->sample1Locked);
    EXPECT_FALSE (processor->sample2Locked);
}

TEST (FactoryContent, EveryFactoryPresetPlaysANote)
{
    TempHome home;
    ASSERT_TRUE (FactoryContent::installIfMissing());
    auto processor = quenloft_test::makeStandaloneProcessor();
    auto& p = *processor;
    p.prepareToPlay (44100.0, 256);

    for (const auto& name : factoryPresetNames())
    {
        p.loadPresetFromFile (home.presets().getChildFile ("factory/" + name + ".orrin"));
        // Lets the sample swap and its fade-in finish.
        for (int i = 0; i < 40; ++i)
        {
            quenloft_test::render (p, 256);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }

        // Half a second (22050 samples at 44.1 kHz) with the note held. Only this buffer is
        // measured. The following render releases the note so it does not sound into the next
        // preset.
        const auto out = quenloft_test::render (p, 22050, quenloft_test::midiOf ({ quenloft_test::on (57) }));
        quenloft_test::render (p, 22050, quenloft_test::midiOf ({ quenloft_test::off (57) }));

        float sumOfSquares = 0.0f;
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            for (int i = 0; i < out.getNumSamples(); ++i)
                sumOfSquares += out.getSample (ch, i) * out.getSample (ch, i);
        // Mean square over every channel and sample. A NaN or infinite sample makes the result
        // non-finite, which the first check catches.
        const float rms = std::sqrt (sumOfSquares / (float) (out.getNumChannels() * out.getNumSamples()));

        EXPECT_TRUE (std::isfinite (rms)) << name;
        EXPECT_GT (rms, 0.01f) << name;
    }
}
