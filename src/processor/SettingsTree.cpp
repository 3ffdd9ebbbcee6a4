/*
 * Builds the four interface switches as boolean parameters inside a value tree held by a
 * do-nothing processor, and offers listener registration and lookup over them. makeSwitches fixes
 * the parameters at construction. switchIds is the list that addListener and removeListener walk,
 * so a switch added to the layout must also join that list, or listeners miss it. isOn goes
 * through getSwitch, so any lookup failure reads as off.
 */
#include "processor/SettingsTree.h"

#include <memory>

namespace orrin
{
DummyProcessor::DummyProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), false)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), false))
{
}
} // namespace orrin

namespace
{
// JUCE 7 accepts parameters only through the layout given to the tree's constructor (adding
// them afterwards trips its assertion), so the switches are made here, in creation order.
juce::AudioProcessorValueTreeState::ParameterLayout makeSwitches()
{
    // Each switch gets a parameter id with version hint 1 and the given default.
    const auto makeSwitch = [] (const char* id, const char* name, bool defaultValue)
    { return std::make_unique<juce::AudioParameterBool> (juce::ParameterID (id, 1), name, defaultValue); };

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (makeSwitch (SettingsTree::openGLId, "OpenGL", true),
                makeSwitch (SettingsTree::tooltipsId, "Tooltips", true),
                makeSwitch (SettingsTree::midiCCId, "Midi CC", false),
                makeSwitch (SettingsTree::midiLearnId, "Midi Learn", false));
    return layout;
}
} // namespace

const juce::StringArray& SettingsTree::switchIds()
{
    // Built once, on first call; its order matches the layout's.
    static const juce::StringArray ids { openGLId, tooltipsId, midiCCId, midiLearnId };
    return ids;
}

SettingsTree::SettingsTree()
    : settings (settingsHost, nullptr, settingsTreeType, makeSwitches())
{
}

SettingsTree::~SettingsTree() = default;

void SettingsTree::addListener (juce::AudioProcessorValueTreeState::Listener* listener)
{
    for (const auto& id : switchIds())
        settings.addParameterListener (id, listener);
}

void SettingsTree::removeListener (juce::AudioProcessorValueTreeState::Listener* listener)
{
    for (const auto& id : switchIds())
        settings.removeParameterListener (id, listener);
}

juce::AudioParameterBool* SettingsTree::getSwitch (const juce::String& id) const
{
    // Null when the tree has no parameter with this id, and also when the one found is not a bool
    // parameter.
    return dynamic_cast<juce::AudioParameterBool*> (settings.getParameter (id));
}

bool SettingsTree::isOn (const juce::String& id) const
{
    const auto* s = getSwitch (id);
    // The base interface gives the normalised value, 0 or 1 for a switch, so a default of true
    // reads 1.0 and counts as on.
    return s != nullptr && static_cast<const juce::AudioProcessorParameter*> (s)->getValue() >= 0.5f;
}
