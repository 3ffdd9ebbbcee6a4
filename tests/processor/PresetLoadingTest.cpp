/*
 * Tests how the processor loads presets and templates from disk. RecordingProcessor logs every
 * state restore, along with whether processing was suspended and how both sample-slot locks stood
 * at that moment; NameListener logs the names the browser model announces. Rig writes a factory
 * pack and a user pack, each with metadata.json records, into a temporary home and builds a
 * standalone processor on it. Direct file loads finish within the call, but template loads go
 * through the presets fade. Those tests must therefore drive audio blocks and message-loop turns
 * with runUntil before they inspect the result.
 */
#include "files/HostileFiles.h"
#include "library/LibraryTestSupport.h"
#include "processor/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace librarytest;

namespace
{
// Keeps what each state restore was given and the circumstances it ran in.
struct RecordingProcessor : DravikAudioProcessor
{
    // One log entry per restore: the parsed JSON that was handed in, plus the suspension and lock
    // flags at that moment.
    struct Restore
    {
        juce::var state;
        bool suspended;
        bool lock1, lock2;
    };

    void setStateInformation (const void* data, int sizeInBytes) override
    {
        // The raw bytes are parsed as UTF-8 JSON, so the log shows exactly which keys reached the
        // restore after the caller's filtering.
        restores.push_back ({ juce::JSON::parse (juce::String::fromUTF8 (static_cast<const char*> (data), sizeInBytes)),
                              isSuspended(), sample1Locked, sample2Locked });
        // The base restore runs afterwards, so the recorded flags show the state before the
        // restore changes anything.
        DravikAudioProcessor::setStateInformation (data, sizeInBytes);
    }

    std::vector<Restore> restores;
};

// Collects every name the preset browser model reports through updateName, in order.
struct NameListener : PresetBrowserModelListener
{
    void updateName (juce::String name) override { names.add (name); }
    juce::StringArray names;
};

// A temporary home whose presets root holds a factory pack and a user pack, and a standalone
// processor built on it.
struct Rig
{
    // The factory pack holds init and Template Chaos. The user pack holds Mine, tagged Bass, which
    // gives a category distinct from the default Pad.
    Rig()
    {
        addPreset ("factory", "init", "{\"presetName\": \"init\"}");
        addPreset ("factory", "Template Chaos", "{\"presetName\": \"Template Chaos\"}");
        addPreset ("mine", "Mine", "{\"presetName\": \"Mine\"}", "Bass");

        // The wrapper type is set only around construction, so this processor is standalone and
        // processors made later are not.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        processor = std::make_unique<RecordingProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor->presetBrowserModel.listeners.push_back (&listener);
    }

    // Members are destroyed in reverse order, so listener goes before processor; clearing the list
    // first keeps the model from holding a dangling pointer to it.
    ~Rig() { processor->presetBrowserModel.listeners.clear(); }

    // Writes the preset file, then reads the pack's metadata.json and appends one record, so
    // several presets can share a pack's metadata.
    void addPreset (const juce::String& pack, const juce::String& name, const juce::String& text, const juce::String& tag = "Pad")
    {
        const auto folder = home.presets().getChildFile (pack);
        writeText (folder.getChildFile (name + ".orrin"), text);

        auto elements = LibraryFiles::readArray (folder.getChildFile ("metadata.json"));
        PresetMetadata record;
        record.name = name;
        record.pack = pack;
        record.tags = { tag };
        elements.append (record.toVar());
        LibraryFiles::writeSingleLine (folder.getChildFile ("metadata.json"), elements);
    }

    // Declared first, so the temporary home exists before the processor is built and outlives it.
    TempHome home;
    std::unique_ptr<RecordingProcessor> processor;
    NameListener listener;
};

// A fade counts as under way while fading is set or a load is still pending.
bool fadeUnderWay (DravikAudioProcessor& p)
{
    return p.presetsFadeProcessor.fading.load() || p.presetsFadeProcessor.loadPending.load() != 0;
}

// Blocks and message-loop turns until done() holds (after a few blocks at least), for at most
// about two seconds of audio.
template <typename Predicate>
void runUntil (DravikAudioProcessor& p, Predicate done)
{
    // At least 4 iterations run even when done() already holds. The cap is 400 blocks of 256
    // frames, which is 102400 frames, about 2.3 s at 44100.
    for (int i = 0; i < 400 && (i < 4 || ! done()); ++i)
    {
        quenloft_test::render (p, 256);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }
}

// Names of the entries marked selected, in list order.
juce::StringArray selectedNames (const std::vector<PresetBrowserModel::Info>& entries)
{
    juce::StringArray result;
    for (const auto& e : entries)
        if (e.selected)
            result.add (e.name);
    return result;
}
} // namespace

TEST (PresetLoading, ProtectedKeysAreDroppedAndTheFileNameBecomesThePresetName)
{
    Rig rig;
    auto& p = *rig.processor;

    // These keys belong to the user or the session rather than to a preset; none may reach the
    // restore.
    const juce::StringArray protectedKeys { "OpenGLOnOff", "tooltipsOnOff", "palettePicker", "Safety Limiter", "uimode", "uiscale",
                                            "lastPresetName", "lastPresetPackNName", "lastPresetName2", "lastPresetDesc",
                                            "lastTags", "midiCCOnOff" };
    auto object = std::make_unique<juce::DynamicObject>();
    for (const auto& key : protectedKeys)
        object->setProperty (key, 1);
    object->setProperty ("presetName", "X");
    // midiLearnOnOff is not in the protected list and must pass through, unlike midiCCOnOff.
    object->setProperty ("midiLearnOnOff", 1);
    object->setProperty ("Grain Size", 0.25);
    // The file is named Y while the stored presetName is X, so the test can tell which name wins.
    const auto file = rig.home.dir.getChildFile ("Y.orrin");
    writeText (file, juce::JSON::toString (juce::var (object.release())));

    p.loadPresetFromFile (file);

    // Loading from a file restores within the call, without waiting for a fade.
    ASSERT_EQ (p.restores.size(), 1u);
    const auto& applied = p.restores[0].state;
    for (const auto& key : protectedKeys)
        EXPECT_FALSE (applied.hasProperty (key)) << key;
    // The name stored inside may be another preset's (a copied file): the file's name wins.
    EXPECT_EQ (applied["presetName"].toString(), "Y");
    EXPECT_TRUE (applied.hasProperty ("midiLearnOnOff"));
    EXPECT_EQ ((double) applied["Grain Size"], 0.25);

    // The listener hears exactly one name, the file's.
    EXPECT_EQ (rig.listener.names, juce::StringArray ("Y"));
    EXPECT_EQ (p.presetName, "Y");
}

TEST (PresetLoading, FilesThatHoldNoStateObjectChangeNothing)
{
    Rig rig;
    auto& p = *rig.processor;
    p.presetName = "Before";

    // A directory that carries the preset extension: the extension alone must not be enough to
    // load.
    const auto folder = rig.home.dir.getChildFile ("folder.orrin");
    folder.createDirectory();

    struct Case
    {
        const char* what;
        juce::File file;
        const char* text; // written when not null
    };

    const auto nested = hostile::nestedJson();
    // Every case must leave the processor untouched: no readable file, JSON that is not an object,
    // hostile input, or text whose \xe9 byte is not valid UTF-8.
    const Case cases[] = {
        { "no path", juce::File(), nullptr },
        { "missing", rig.home.dir.getChildFile ("missing.orrin"), nullptr },
        { "folder", folder, nullptr },
        { "array", rig.home.dir.getChildFile ("array.orrin"), "[{\"presetName\": \"A\"}]" },
        { "plain text", rig.home.dir.getChildFile ("text.orrin"), "just words" },
        { "string", rig.home.dir.getChildFile ("string.orrin"), "\"{}\"" },
        { "empty", rig.home.dir.getChildFile ("empty.orrin"), "" },
        { "50 KB of nesting", rig.home.dir.getChildFile ("nested.orrin"), nested.c_str() },
        { "overlong number", rig.home.dir.getChildFile ("overlong.orrin"), hostile::overlongNumber.c_str() },
        { "absurd exponent", rig.home.dir.getChildFile ("exponent.orrin"), hostile::absurdExponent.c_str() },
        { "Latin-1 text", rig.home.dir.getChildFile ("latin1.orrin"), "{\"presetName\": \"caf\xe9\"}" },
    };

    for (const auto& c : cases)
    {
        // Only cases with text write a file; the others rely on the path being absent, empty or a
        // directory.
        if (c.text != nullptr)
            c.file.replaceWithData (c.text, std::strlen (c.text));

        p.loadPresetFromFile (c.file);
        // Restores are never cleared between cases, so one stray restore fails this case and every
        // later one.
        EXPECT_TRUE (p.restores.empty()) << c.what;
        EXPECT_TRUE (rig.listener.names.isEmpty()) << c.what;
        EXPECT_EQ (p.presetName, "Before") << c.what;
    }
}

TEST (PresetLoading, TemplateLoadsOnceUnderTheFadeWithBothSlotsLocked)
{
    Rig rig;
    auto& p = *rig.processor;
    p.prepareToPlay (44100.0, 256);
    auto& model = p.presetBrowserModel;
    const auto presets = rig.home.presets();

    struct Case
    {
        const char* name;
        const char* loaded; // empty: nothing is found
        bool lock1, lock2;
    };

    // Template Init resolves to init, Template Chaos to its own file, and init directly.
    // Lower-case template init, a missing template, and Mine from the user pack find nothing. The
    // lock columns vary the user's locks from case to case.
    const Case cases[] = {
        { "Template Init", "factory/init.orrin", false, false },
        { "Template Chaos", "factory/Template Chaos.orrin", true, false },
        { "init", "factory/init.orrin", false, true },
        { "template init", "", true, true },
        { "Template Grain", "", false, true },
        { "Mine", "", true, false },
    };

    for (const auto& c : cases)
    {
        // The browser shows a single user pack and one category: the template is found all the same.
        model.togglePack ("mine");
        model.toggleCategory ("Bass");
        p.restores.clear();
        p.sample1Locked = c.lock1;
        p.sample2Locked = c.lock2;
        // Cleared so that a case finding nothing can be told apart from the previous case's load.
        model.lastPresetPackNName.clear();

        p.loadTemplate (c.name);
        // Nothing loads before the output has faded out.
        EXPECT_TRUE (p.restores.empty()) << c.name;
        // Drives blocks until neither a fade nor a pending load remains.
        runUntil (p, [&p] { return ! fadeUnderWay (p); });

        // The pack and category filters are reset to All whether or not a template was found.
        EXPECT_EQ (selectedNames (model.packs), juce::StringArray ("All")) << c.name;
        EXPECT_EQ (selectedNames (model.categories), juce::StringArray ("All")) << c.name;
        // The user's own locks are back as they were once the load is over.
        EXPECT_EQ (p.sample1Locked, c.lock1) << c.name;
        EXPECT_EQ (p.sample2Locked, c.lock2) << c.name;
        EXPECT_FALSE (p.isSuspended()) << c.name;

        if (juce::String (c.loaded).isEmpty())
        {
            EXPECT_TRUE (p.restores.empty()) << c.name;
            EXPECT_TRUE (model.lastPresetPackNName.isEmpty()) << c.name;
            continue;
        }

        ASSERT_EQ (p.restores.size(), 1u) << c.name;
        // The restore ran with processing suspended and both slots locked, whatever the user's
        // locks were.
        EXPECT_TRUE (p.restores[0].suspended) << c.name;
        EXPECT_TRUE (p.restores[0].lock1 && p.restores[0].lock2) << c.name;
        EXPECT_EQ (model.lastPresetPackNName, c.loaded);
        // The browser's sibling list and current index now point at the loaded file.
        EXPECT_EQ (model.siblings[model.currentIndex], presets.getChildFile (c.loaded));
        EXPECT_EQ (p.presetName, presets.getChildFile (c.loaded).getFileNameWithoutExtension());
    }
}

TEST (PresetLoading, InitLoadOutsideTheFadeRunsWithProcessingSuspended)
{
    Rig rig;
    auto& p = *rig.processor;

    // As after a pack deletion, with the device running.
    p.prepareToPlay (44100.0, 256);
    // init() loads the init preset at once, not through the fade, yet the restore still runs with
    // processing suspended and resumes afterwards.
    p.presetBrowserModel.init();

    ASSERT_EQ (p.restores.size(), 1u);
    EXPECT_TRUE (p.restores[0].suspended);
    EXPECT_FALSE (p.isSuspended());
    EXPECT_EQ (rig.listener.names, juce::StringArray ("init"));
    // Loading init leaves lastPresetPackNName empty.
    EXPECT_EQ (p.presetBrowserModel.lastPresetPackNName, "");
}

TEST (PresetLoading, ALoadedPresetLeavesTheUsersSettingsAlone)
{
    Rig rig;
    auto& p = *rig.processor;
    auto& model = p.presetBrowserModel;

    // Each user-owned value is set to something the saved state below will contradict.
    p.uiScale = 1.25f;
    p.uiMode = 2;
    p.host.palettePicker->setValueNotifyingHost (1.0f);
    p.limiterOnOff->setValueNotifyingHost (0.0f);
    for (const char* id : { SettingsTree::openGLId, SettingsTree::tooltipsId, SettingsTree::midiCCId })
        p.settings.getParameter (id)->setValueNotifyingHost (0.0f);
    model.lastPresetPackNName = "mine/Mine.orrin";
    model.lastPresetDesc = "kept";
    quenloft_test::setParameter (*p.host.set.gain, 1.0f);

    // A full state with every protected value different from the ones above.
    p.presetName = "Saved";
    // Starts from a full saved state so the file is realistic, then overwrites each protected key.
    juce::MemoryBlock block;
    p.getStateInformation (block);
    auto state = juce::JSON::parse (block.toString());
    auto* object = state.getDynamicObject();
    ASSERT_NE (object, nullptr);
    object->setProperty ("uiscale", 0.75);
    object->setProperty ("uimode", 0);
    object->setProperty ("palettePicker", 0);
    object->setProperty ("Safety Limiter", 1.0);
    for (const char* id : { SettingsTree::openGLId, SettingsTree::tooltipsId, SettingsTree::midiCCId })
        object->setProperty (id, 1.0);
    object->setProperty ("lastPresetPackNName", "factory/init.orrin");
    object->setProperty ("lastPresetDesc", "replaced");
    // gain is an ordinary parameter: the control case that must change.
    object->setProperty ("gain", 0.25);
    const auto file = rig.home.dir.getChildFile ("Other.orrin");
    writeText (file, juce::JSON::toString (state));

    p.loadPresetFromFile (file);

    // The ordinary parameter follows the file, and the name follows the file name.
    EXPECT_FLOAT_EQ (p.host.set.gain->get(), 0.25f);
    EXPECT_EQ (p.presetName, "Other");
    // Every protected value keeps what the user set before the load.
    EXPECT_FLOAT_EQ (p.uiScale, 1.25f);
    EXPECT_EQ (p.uiMode, 2);
    EXPECT_EQ (p.host.palettePicker->getIndex(), 1);
    EXPECT_FALSE (p.limiterOnOff->get());
    for (const char* id : { SettingsTree::openGLId, SettingsTree::tooltipsId, SettingsTree::midiCCId })
        EXPECT_EQ (p.settings.getParameter (id)->getValue(), 0.0f) << id;
    EXPECT_EQ (model.lastPresetPackNName, "mine/Mine.orrin");
    EXPECT_EQ (model.lastPresetDesc, "kept");
}

TEST (PresetLoading, APresetChosenDuringATemplatesFadeLoadsWithTheUsersLocks)
{
    Rig rig;
    auto& p = *rig.processor;
    p.prepareToPlay (44100.0, 256);
    const auto driveFade = [&p] { runUntil (p, [&p] { return ! fadeUnderWay (p); }); };

    p.sample1Locked = true;
    p.sample2Locked = false;
    // The template load starts the fade; one block later a user preset is requested while that
    // fade is still running.
    p.loadTemplate ("Template Chaos");
    quenloft_test::render (p, 256);
    p.presetsFadeProcessor.requestFade ("Mine", "mine");
    driveFade();

    // Only one restore happens: the preset requested during the fade, not the template.
    ASSERT_EQ (p.restores.size(), 1u);
    EXPECT_TRUE (p.restores[0].suspended);
    // That restore ran with the user's locks (slot 1 on, slot 2 off), not with both slots locked.
    EXPECT_TRUE (p.restores[0].lock1);
    EXPECT_FALSE (p.restores[0].lock2);
    EXPECT_EQ (p.presetName, "Mine");

    // A template that is not there: the output dips and returns, nothing is loaded.
    p.loadTemplate ("Template Grain");
    driveFade();
    EXPECT_EQ (p.restores.size(), 1u);
    EXPECT_FALSE (p.presetsFadeProcessor.fading.load());
    // After the failed template the locks are the user's again.
    EXPECT_TRUE (p.sample1Locked);
    EXPECT_FALSE (p.sample2Locked);
}

TEST (PresetLoading, TemplateKeepsTheUsersSamples)
{
    // Three distinct 4410-frame WAV files at 44100 Hz: two for the user's slots and one named by
    // the template.
    quenloft_test::TemporaryWav first (44100.0, 4410, 220.0), second (44100.0, 4410, 330.0), templateSample (44100.0, 4410, 440.0);
    Rig rig;
    // A template that brings a first sample of its own and no second one.
    rig.addPreset ("factory", "Template Tonal",
                   "{\"presetName\": \"Template Tonal\", \"genericSampleRoot\": false, \"file1\": \""
                       + templateSample.file.getFullPathName() + "\", \"genericSampleRoot2\": false, \"file2\": \"\"}");
    auto& p = *rig.processor;
    p.prepareToPlay (44100.0, 256);

    const auto slotsHold = [&p] (const juce::File& one, const juce::File& two)
    { return p.getSampleFilePath (0) == one && p.getSampleFilePath (1) == two; };

    // The files load asynchronously, hence the wait on the slots below.
    p.giveFile (first.file, 0);
    p.giveFile (second.file, 1);
    runUntil (p, [&] { return slotsHold (first.file, second.file); });
    ASSERT_TRUE (slotsHold (first.file, second.file));

    // Neither slot is locked by the user; the template names a sample of its own all the same.
    p.loadTemplate ("Template Tonal");
    // Waits until the fade is over and the template's name has arrived.
    runUntil (p, [&] { return ! fadeUnderWay (p) && p.presetName == "Template Tonal"; });
    EXPECT_EQ (p.presetName, "Template Tonal");
    // Slot 0 keeps the user's file even though the template's file1 names templateSample, and slot
    // 1 keeps its file even though file2 is empty.
    EXPECT_EQ (p.getSampleFilePath (0), first.file);
    EXPECT_EQ (p.getSampleFilePath (1), second.file);
    EXPECT_FALSE (p.sample1Locked);
    EXPECT_FALSE (p.sample2Locked);
}
