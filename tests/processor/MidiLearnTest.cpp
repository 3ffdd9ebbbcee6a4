/*
 * Tests MIDI learn on a standalone processor: with learning switched on, the start of a change
 * gesture on a learnable parameter puts its position in learnSlot, and the next controller message
 * binds that controller in ccForParam and clears the slot. The table is written to midi.json in
 * the settings folder only after the message thread's timers run, and it is read back when a
 * processor starts. With the CC switch on, bound controllers set their parameters to value / 127.
 * A plug-in processor has an empty table and does none of this, and driving controllers must not
 * allocate during processBlock.
 */
#include "processor/ProcessorTestSupport.h"

#include "files/HostileFiles.h"
#include "library/LibraryTestSupport.h"
#include "support/AllocationCounter.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace quenloft_test
{
namespace
{
// The number of learnable parameters; the first test asserts that ccTableSize matches it.
constexpr int tableSize = 143;

juce::File midiFileIn (const librarytest::TempHome& home)
{
    return home.settings().getChildFile ("midi.json");
}

// Copies the atomic entries into plain ints so a whole table compares in one expectation, with -1
// meaning unbound.
std::vector<int> table (DravikAudioProcessor& p)
{
    std::vector<int> entries;
    for (int i = 0; i < p.ccTableSize; ++i)
        entries.push_back (p.ccForParam[(size_t) i].load());
    return entries;
}

std::vector<int> unbound()
{
    return std::vector<int> (tableSize, -1);
}

void setSwitch (DravikAudioProcessor& p, const char* id, bool on)
{
    // Switches are host parameters, so 1.0 or 0.0 turns them on or off as a host would.
    p.settingsTree.getSwitch (id)->setValueNotifyingHost (on ? 1.0f : 0.0f);
}

// What the editor does when a control is touched.
void touch (DravikAudioProcessor& p, int position)
{
    auto* parameter = p.learnableParameters[position];
    // Only the beginning of the gesture arms; an end gesture leaves learnSlot unchanged, as
    // OnlyAStartingGestureWithLearningOnArms checks.
    parameter->beginChangeGesture();
    parameter->endChangeGesture();
}

void block (DravikAudioProcessor& p, std::initializer_list<juce::MidiMessage> messages)
{
    // One processBlock of 64 samples, matching the block size passed to prepareToPlay.
    juce::AudioBuffer<float> audio (2, 64);
    auto midi = midiOf (messages);
    p.processBlock (audio, midi);
}

juce::MidiMessage cc (int controller, int value, int channel = 1)
{
    return juce::MidiMessage::controllerEvent (channel, controller, value);
}

// Lets the learned-controller poll tick and what it posts arrive.
void pumpMessages()
{
    // ASSERT makes the calling test fail if runTimersDueWithin (200) returns false; midi.json only
    // appears after this.
    ASSERT_TRUE (quenloft_test::runTimersDueWithin (200));
}

// A standalone processor in its own home folder, prepared to play.
struct Learning
{
    explicit Learning (const juce::String& storedTable = {})
    {
        // The table is written before the processor exists so that its construction reads it; an
        // empty string leaves no file.
        if (storedTable.isNotEmpty())
            librarytest::writeText (midiFileIn (home), storedTable);
        p = makeStandaloneProcessor();
        p->prepareToPlay (44100.0, 64);
    }

    librarytest::TempHome home;
    std::unique_ptr<DravikAudioProcessor> p;
};
} // namespace

TEST (MidiLearn, ATouchedControlTakesTheNextControllerAndTheTableIsSaved)
{
    Learning l;
    auto& p = *l.p;
    ASSERT_EQ (p.ccTableSize, tableSize);
    // Positions 0 and 19 pin the parameter order that the saved indices refer to.
    EXPECT_EQ (p.learnableParameters[0]->getName (100), "modamount 1");
    EXPECT_EQ (p.learnableParameters[19]->getName (100), "rate");
    EXPECT_EQ (table (p), unbound());
    EXPECT_EQ (p.presetBrowserModel.midiFile, midiFileIn (l.home));

    setSwitch (p, SettingsTree::midiLearnId, true);
    touch (p, 5);
    EXPECT_EQ (p.learnSlot.load(), 5);

    // Any channel, any value: the first controller message is taken, the next one is not.
    block (p, { cc (74, 0, 16), cc (75, 9) });
    auto expected = unbound();
    // Controller 74 arrived on channel 16 with value 0 and still binds position 5; 75 binds
    // nothing because the slot is already back to -1.
    expected[5] = 74;
    EXPECT_EQ (table (p), expected);
    EXPECT_EQ (p.learnSlot.load(), -1);

    // Nothing is written during processBlock; the save waits for the message thread.
    EXPECT_FALSE (midiFileIn (l.home).exists());
    pumpMessages();
    const auto text = midiFileIn (l.home).loadFileAsString();
    // One line, version 1, then all 143 entries in position order.
    EXPECT_TRUE (text.startsWith (R"({"version": 1, "ccForParam": [-1, -1, -1, -1, -1, 74, -1, )")) << text;
    EXPECT_TRUE (text.endsWith ("-1]}")) << text;
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    const auto parsed = juce::JSON::parse (text);
    EXPECT_EQ (parsed.getProperty ("version", {}), juce::var (1));
    const auto* saved = parsed.getProperty ("ccForParam", {}).getArray();
    ASSERT_NE (saved, nullptr);
    std::vector<int> savedEntries;
    for (const auto& v : *saved)
        savedEntries.push_back ((int) v);
    EXPECT_EQ (savedEntries, expected);

    // The next start reads the binding back.
    const auto restarted = makeStandaloneProcessor();
    EXPECT_EQ (table (*restarted), expected);
}

TEST (MidiLearn, OnlyAStartingGestureWithLearningOnArms)
{
    Learning l;
    auto& p = *l.p;

    // Learning off: a touch arms nothing, and controllers bind nothing.
    touch (p, 7);
    // With learning off the touch arms nothing.
    EXPECT_EQ (p.learnSlot.load(), -1);
    setSwitch (p, SettingsTree::midiLearnId, true);
    // Learning on but nothing armed: both controllers pass without binding.
    block (p, { cc (74, 0), cc (1, 64) });
    EXPECT_EQ (table (p), unbound());

    // An ending gesture leaves the armed parameter; a later touch replaces it.
    touch (p, 7);
    // An end gesture on another parameter leaves position 7 armed.
    p.learnableParameters[9]->endChangeGesture();
    EXPECT_EQ (p.learnSlot.load(), 7);
    touch (p, 8);
    EXPECT_EQ (p.learnSlot.load(), 8);

    // Armed but learning switched off before the controller comes: the slot waits.
    setSwitch (p, SettingsTree::midiLearnId, false);
    block (p, { cc (74, 0) });
    EXPECT_EQ (table (p), unbound());
    // Turning learning off stops binding but keeps position 8 armed for later.
    EXPECT_EQ (p.learnSlot.load(), 8);

    pumpMessages();
    // The table never changed, so no file is written.
    EXPECT_FALSE (midiFileIn (l.home).exists());
}

TEST (MidiLearn, BoundControllersDriveEveryParameterBoundToThem)
{
    Learning l;
    auto& p = *l.p;
    auto& first = *p.learnableParameters[0];
    auto& second = *p.learnableParameters[1];
    auto& other = *p.learnableParameters[2];
    // Bindings stored directly skip the learn path: positions 0 and 1 share controller 1, and 2
    // uses controller 2.
    p.ccForParam[0].store (1);
    p.ccForParam[1].store (1);
    p.ccForParam[2].store (2);
    const float otherBefore = other.getValue();

    // Mapping off: nothing moves.
    block (p, { cc (1, 127) });
    // Mapping is off, so the first parameter keeps 0.5.
    EXPECT_EQ (first.getValue(), 0.5f);

    setSwitch (p, SettingsTree::midiCCId, true);
    struct Case
    {
        int value;
        float expected;
    };
    // Value 64 maps to 64 / 127, about 0.504, not 0.5; channel 3 drives like any other.
    for (const auto& c : { Case { 127, 1.0f }, Case { 0, 0.0f }, Case { 64, 64.0f / 127.0f } })
    {
        SCOPED_TRACE (c.value);
        block (p, { cc (1, c.value, 3) });
        EXPECT_EQ (first.getValue(), c.expected);
        EXPECT_EQ (second.getValue(), c.expected);
        EXPECT_EQ (other.getValue(), otherBefore);
    }

    // The message that binds a controller already drives what it binds.
    setSwitch (p, SettingsTree::midiLearnId, true);
    touch (p, 2);
    block (p, { cc (1, 127) });
    // Position 2 moves from controller 2 to controller 1, and the same message sets it to 127 /
    // 127 = 1.0.
    EXPECT_EQ (p.ccForParam[2].load(), 1);
    EXPECT_EQ (other.getValue(), 1.0f);
}

TEST (MidiLearn, DrivingBoundParametersDoesNotArmThem)
{
    Learning l;
    auto& p = *l.p;
    setSwitch (p, SettingsTree::midiLearnId, true);
    setSwitch (p, SettingsTree::midiCCId, true);
    p.ccForParam[3].store (7);
    p.ccForParam[4].store (7);
    auto expected = unbound();
    expected[3] = expected[4] = 7;

    // Moving the bound controller, then the modulation wheel: no binding changes.
    block (p, { cc (7, 100), cc (1, 30) });
    block (p, { cc (1, 40) });
    // Controller 7 sets positions 3 and 4 to 100 / 127 with no gesture, so nothing is armed;
    // controller 1 is unbound and binds nothing.
    EXPECT_EQ (p.learnableParameters[3]->getValue(), 100.0f / 127.0f);
    EXPECT_EQ (p.learnSlot.load(), -1);
    EXPECT_EQ (table (p), expected);
    pumpMessages();
    // No binding changed, so nothing is saved.
    EXPECT_FALSE (midiFileIn (l.home).exists());

    // A touch of the editor still arms.
    touch (p, 6);
    block (p, { cc (20, 1) });
    expected[6] = 20;
    EXPECT_EQ (table (p), expected);
}

TEST (MidiLearn, TheStoredTableFillsWhatItHas)
{
    const auto withStart = [] (std::initializer_list<int> start)
    {
        auto entries = unbound();
        int i = 0;
        for (int v : start)
            entries[(size_t) i++] = v;
        return entries;
    };

    // 200 entries of i % 128; only the first 143 are taken.
    juce::String longArray ("[");
    for (int i = 0; i < 200; ++i)
        longArray << (i == 0 ? "" : ", ") << (i % 128);
    longArray << "]";
    std::vector<int> firstOfLong;
    for (int i = 0; i < tableSize; ++i)
        firstOfLong.push_back (i % 128);

    struct Case
    {
        juce::String text;
        std::vector<int> expected;
    };
    const std::vector<Case> cases {
        { R"({"version": 1, "ccForParam": [74, -1, 3]})", withStart ({ 74, -1, 3 }) },
        { R"({"ccForParam": )" + longArray + "}", firstOfLong },
        // Integer conversion: a fraction is truncated; a number beyond int binds nothing.
        { R"({"ccForParam": [74.9, "12", 1e300, -2.5]})", withStart ({ 74, 12, -1, -2 }) },
        { R"({"ccForParam": {"0": 5}})", unbound() },
        { R"([[1, 2, 3]])", unbound() },
        { R"({"ccForParam": [1, 2)", unbound() },
        { " ", unbound() },
        // Refused whole: nothing of it is taken.
        { R"({"ccForParam": [74, 3], "x": )" + hostile::nestedJson(), unbound() },
        { R"({"ccForParam": [74, 3, 123456789012345678901234]})", unbound() },
        { R"({"ccForParam": [74, 3, 1e99999999999]})", unbound() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        Learning l (c.text);
        EXPECT_EQ (table (*l.p), c.expected);
    }
}

TEST (MidiLearn, APlugInNeitherReadsNorWritesNorLearns)
{
    librarytest::TempHome home;
    const juce::String stored (R"({"version": 1, "ccForParam": [5, 5, 5]})");
    librarytest::writeText (midiFileIn (home), stored);

    // Built directly, not through makeStandaloneProcessor, so this is a plug-in processor.
    DravikAudioProcessor p;
    p.prepareToPlay (44100.0, 64);
    EXPECT_EQ (p.ccTableSize, 0);
    EXPECT_TRUE (p.learnableParameters.isEmpty());

    setSwitch (p, SettingsTree::midiLearnId, true);
    setSwitch (p, SettingsTree::midiCCId, true);
    // With no learnable parameters, a gesture on the first parameter arms nothing.
    auto& parameter = *p.getParameters()[0];
    parameter.beginChangeGesture();
    parameter.endChangeGesture();
    EXPECT_EQ (p.learnSlot.load(), -1);

    block (p, { cc (5, 127) });
    // The stored file binds controller 5, but it is not read, so the parameter keeps 0.5.
    EXPECT_EQ (parameter.getValue(), 0.5f);
    p.handleAsyncUpdate();
    pumpMessages();
    // Even a direct handleAsyncUpdate and a timer pump leave the stored file byte for byte as it
    // was.
    EXPECT_EQ (midiFileIn (home).loadFileAsString(), stored);
}

TEST (MidiLearn, DrivingControllersAllocatesNothing)
{
    if (! ScopedAllocationCounter::available())
        GTEST_SKIP() << "allocations cannot be counted here";

    Learning l;
    auto& p = *l.p;
    setSwitch (p, SettingsTree::midiLearnId, true);
    setSwitch (p, SettingsTree::midiCCId, true);
    p.ccForParam[0].store (1);
    juce::AudioBuffer<float> audio (2, 64);
    auto midi = midiOf ({ cc (1, 90), cc (2, 3) });
    auto none = midiOf ({});
    // One block runs before the counter exists, so only later blocks are counted.
    block (p, { cc (1, 10) });

    ScopedAllocationCounter allocations;
    // Controller 1 is bound and controller 2 is not, with learning on and nothing armed; the
    // second block is empty.
    p.processBlock (audio, midi);
    p.processBlock (audio, none);
    EXPECT_EQ (allocations.count(), 0);
    // Of 10 and then 90, the later value is the one left.
    EXPECT_EQ (p.learnableParameters[0]->getValue(), 90.0f / 127.0f);
}
} // namespace quenloft_test
