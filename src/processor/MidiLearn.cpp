#include "processor/PluginProcessor.h"

#include "files/JsonReader.h"

#include <cmath>
#include <limits>

namespace
{
// True while this thread drives learned parameters. Their gestures come back through
// parameterGestureChanged like a touch of the editor; arming from them would bind every
// controller-driven parameter to whatever controller comes next.
thread_local bool drivingLearnedParameters = false;

struct DrivingLearnedParameters
{
    DrivingLearnedParameters() noexcept { drivingLearnedParameters = true; }
    ~DrivingLearnedParameters() { drivingLearnedParameters = false; }
};

bool isOn (const std::atomic<float>* value) noexcept
{
    return value != nullptr && value->load() >= 0.5f;
}

// A stored controller number. A fraction is truncated toward zero; a number beyond int, which
// only a damaged file holds, binds nothing.
int controllerFrom (const juce::var& element)
{
    if (element.isDouble())
    {
        const double d = element;
        if (! (std::abs (d) < (double) std::numeric_limits<int>::max()))
            return -1;
    }
    return (int) element;
}
} // namespace

void DravikAudioProcessor::setUpMidiLearn()
{
    midiLearnValue = settings.getRawParameterValue (SettingsTree::midiLearnId);
    midiCCValue = settings.getRawParameterValue (SettingsTree::midiCCId);

    if (wrapperType != wrapperType_Standalone)
        return;

    learnableParameters.clearQuick();
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            learnableParameters.add (ranged);

    ccTableSize = learnableParameters.size();
    ccForParam = std::vector<std::atomic<int>> ((size_t) ccTableSize);
    for (auto& entry : ccForParam)
        entry.store (-1);
    learnSlot.store (-1);
    ccLearned.store (false);

    const auto parsed = JsonReader::readFile (presetBrowserModel.midiFile);
    if (parsed.isObject() && ccTableSize > 0)
        if (const auto* stored = parsed.getProperty ("ccForParam", {}).getArray())
            for (int i = 0; i < juce::jmin (ccTableSize, stored->size()); ++i)
                ccForParam[(size_t) i].store (controllerFrom (stored->getReference (i)));

    for (auto* parameter : getParameters())
        parameter->addListener (this);

}

void DravikAudioProcessor::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    if (wrapperType != wrapperType_Standalone || ! gestureIsStarting || drivingLearnedParameters
        || ! isOn (midiLearnValue))
        return;

    auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (getParameters()[parameterIndex]);
    if (ranged == nullptr)
        return;

    const int position = learnableParameters.indexOf (ranged);
    if (position >= 0)
        learnSlot.store (position);
}

void DravikAudioProcessor::learnAndMapControllers (const juce::MidiBuffer& midi)
{
    if (wrapperType != wrapperType_Standalone)
        return;

    const bool learning = isOn (midiLearnValue);
    const bool mapping = isOn (midiCCValue);

    if (ccTableSize > 0 && ! midi.isEmpty())
    {
        const DrivingLearnedParameters driving;
        for (const auto event : midi)
        {
            if (event.numBytes < 3 || (event.data[0] & 0xf0) != 0xb0)
                continue;

            const int controller = event.data[1];
            const int value = event.data[2];

            // The message that binds a controller already drives the parameter it binds.
            if (learning)
            {
                const int slot = learnSlot.exchange (-1);
                if (slot >= 0 && slot < ccTableSize)
                {
                    ccForParam[(size_t) slot].store (controller);
                    ccLearned.store (true);
                    learnedControllerWake.trigger();
                }
            }

            if (mapping)
            {
                const float x = juce::jmin (1.0f, (float) value / 127.0f);
                for (int i = 0; i < ccTableSize; ++i)
                {
                    if (ccForParam[(size_t) i].load() != controller)
                        continue;
                    if (auto* parameter = learnableParameters.getUnchecked (i))
                    {
                        parameter->beginChangeGesture();
                        parameter->setValueNotifyingHost (x);
                        parameter->endChangeGesture();
                    }
                }
            }
        }
    }

    // Bindings made in the blocks before the message thread polls ccLearned are saved by one
    // write.
}

void DravikAudioProcessor::handleAsyncUpdate()
{
    if (wrapperType != wrapperType_Standalone)
        return;

    presetBrowserModel.settingsFolder.createDirectory();

    juce::Array<juce::var> entries;
    entries.ensureStorageAllocated (ccTableSize);
    for (int i = 0; i < ccTableSize; ++i)
        entries.add (ccForParam[(size_t) i].load());

    auto* object = new juce::DynamicObject();
    object->setProperty ("version", 1);
    object->setProperty ("ccForParam", entries);
    const auto text = juce::JSON::toString (juce::var (object), true);

    // A file that cannot be written now is written again at the next binding.
    juce::FileOutputStream out (presetBrowserModel.midiFile, 16384);
    if (! out.openedOk())
        return;
    out.setPosition (0);
    out.truncate();
    out.writeText (text, false, false, nullptr);
    out.flush();
}
