/*
 * Tests SettingsTree, which keeps four on/off switches owned by a do-nothing processor,
 * settingsHost, and exposes them through an AudioProcessorValueTreeState, settings, whose state
 * has the type "HPARAMS". Each switch is found with getSwitch and read with isOn. Changes made
 * through setValueNotifyingHost, or written into the tree's values, reach both the switch and the
 * listeners added to the tree. The last test checks that orrin::DummyProcessor refuses every bus
 * layout and reports no editor, name, programs or state.
 */
#include "processor/SettingsTree.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Stores each parameterChanged call as an id and value pair in arrival order, so a test can
// compare the whole sequence at once.
struct RecordingListener : juce::AudioProcessorValueTreeState::Listener
{
    void parameterChanged (const juce::String& id, float value) override { heard.push_back ({ id, value }); }
    std::vector<std::pair<juce::String, float>> heard;
};

void set (juce::AudioParameterBool& s, bool on)
{
    // Writes a normalised 1 or 0 through the host-notifying path, which is the path the tree's
    // listeners hear.
    s.setValueNotifyingHost (on ? 1.0f : 0.0f);
}
} // namespace

TEST (SettingsTreeTest, FourSwitchesWithTheirDefaultsInTheirOwnTree)
{
    SettingsTree tree;
    EXPECT_EQ (tree.settings.state.getType().toString(), "HPARAMS");
    EXPECT_EQ (tree.settingsTreeType.toString(), "HPARAMS");

    struct Row
    {
        const char* id;
        const char* name;
        bool on;
    };
    // Listed in creation order, so row i must match entry i of settingsHost.getParameters().
    const std::vector<Row> rows { { "OpenGLOnOff", "OpenGL", true }, { "tooltipsOnOff", "Tooltips", true },
                                  { "midiCCOnOff", "Midi CC", false }, { "midiLearnOnOff", "Midi Learn", false } };

    // They belong to the do-nothing processor, in creation order, and to nothing else.
    const auto& owned = tree.settingsHost.getParameters();
    ASSERT_EQ (owned.size(), (int) rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& r = rows[i];
        SCOPED_TRACE (r.id);
        auto* s = tree.getSwitch (r.id);
        ASSERT_NE (s, nullptr);
        EXPECT_EQ (owned[(int) i], s);
        EXPECT_EQ (s->paramID, r.id);
        EXPECT_EQ (s->getVersionHint(), 1);
        EXPECT_EQ (s->getName (100), r.name);
        EXPECT_EQ (s->get(), r.on);
        // The default is read through the AudioProcessorParameter base, where it is normalised:
        // 1.0 for on and 0.0 for off.
        EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (s)->getDefaultValue(), r.on ? 1.0f : 0.0f);
        EXPECT_EQ (tree.isOn (r.id), r.on);
        EXPECT_EQ (tree.settings.getParameter (r.id), s);
    }
    // Unknown ids do not fail: getSwitch gives nullptr and isOn gives false.
    EXPECT_EQ (tree.getSwitch ("palettePicker"), nullptr);
    EXPECT_FALSE (tree.isOn ("nonexistent"));
}

TEST (SettingsTreeTest, SwitchesReachTheTreeAndItsListeners)
{
    SettingsTree tree;
    RecordingListener listener;
    tree.addListener (&listener);

    set (*tree.getSwitch (SettingsTree::openGLId), false);
    set (*tree.getSwitch (SettingsTree::midiLearnId), true);
    EXPECT_FALSE (tree.isOn (SettingsTree::openGLId));
    EXPECT_TRUE (tree.isOn (SettingsTree::midiLearnId));
    const std::vector<std::pair<juce::String, float>> expected { { "OpenGLOnOff", 0.0f }, { "midiLearnOnOff", 1.0f } };
    // Two changes are heard, in call order, with normalised values.
    EXPECT_EQ (listener.heard, expected);

    // "on" starts at half of the travel.
    static_cast<juce::AudioProcessorParameter*> (tree.getSwitch (SettingsTree::tooltipsId))->setValue (0.49f);
    // A value of 0.49 is just below the half-way point, so the switch reads off.
    EXPECT_FALSE (tree.isOn (SettingsTree::tooltipsId));

    // The switches are bound to the tree: a value written there reaches the switch.
    tree.settings.getParameterAsValue (SettingsTree::midiCCId) = 1.0f;
    EXPECT_TRUE (tree.isOn (SettingsTree::midiCCId));

    tree.removeListener (&listener);
    set (*tree.getSwitch (SettingsTree::openGLId), true);
    // The count stays at three, so the write made after removeListener is not heard.
    EXPECT_EQ (listener.heard.size(), 3u);
}

TEST (SettingsTreeTest, TheDummyProcessorRefusesEveryLayoutAndHasNothing)
{
    orrin::DummyProcessor dummy;
    // The processor has one input bus and one output bus. Both default to stereo and both start
    // disabled.
    ASSERT_EQ (dummy.getBusCount (true), 1);
    ASSERT_EQ (dummy.getBusCount (false), 1);
    for (const bool isInput : { true, false })
    {
        const auto* bus = dummy.getBus (isInput, 0);
        EXPECT_EQ (bus->getName(), isInput ? "Input" : "Output");
        EXPECT_EQ (bus->getDefaultLayout(), juce::AudioChannelSet::stereo());
        EXPECT_FALSE (bus->isEnabled());
    }

    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    // Even a plain stereo-in, stereo-out layout is refused.
    EXPECT_FALSE (dummy.checkBusesLayoutSupported (stereo));
    EXPECT_FALSE (dummy.hasEditor());
    EXPECT_EQ (dummy.createEditor(), nullptr);
    EXPECT_EQ (dummy.getName(), "");
    EXPECT_EQ (dummy.getNumPrograms(), 0);

    juce::MemoryBlock block ("abc", 3);
    dummy.getStateInformation (block);
    // The block still reads "abc", so getStateInformation neither clears it nor appends to it.
    EXPECT_EQ (block.toString(), "abc");
}
