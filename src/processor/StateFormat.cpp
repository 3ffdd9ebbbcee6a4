/*
 * Writes the processor's whole state as one JSON text: routing records, sample-slot switches and
 * paths, scaling choices, the normalised value of every named parameter, the curves, browser and
 * preset texts, effect order, macro names, interface switches and theme. The two tables here are
 * shared with setStateInformation, which reads back the same keys. That keeps writing and
 * restoring in step, so a key or table order changed on one side must change on the other.
 * Parameters are keyed by their names, so renaming a parameter changes the key its saved value
 * lives under.
 */
#include "processor/PluginProcessor.h"

#include <limits>

namespace
{
// The normalised value, which the parameter classes hide behind their typed getters.
double normalisedValue (const juce::AudioProcessorParameter& parameter)
{
    return (double) parameter.getValue();
}
} // namespace

// Transporter curves may be null; both writing and restoring skip a null entry.
std::array<std::pair<const char*, Formula*>, 11> DravikAudioProcessor::curvesByStateKey()
{
    return { { { "formula1", &parameters.lfoShape1 },
               { "formula2", &parameters.lfoShape2 },
               { "formula3", &parameters.lfoShape3 },
               { "rand1Formula", transporter.random1Curve },
               { "rand2Formula", transporter.random2Curve },
               { "cRandFormula", transporter.cachedRandomCurve },
               { "envFFormula", transporter.envelopeFollowerCurve },
               { "velocityFormula", transporter.velocityCurve },
               { "noteFormula", transporter.noteNumberCurve },
               { "modFormula", transporter.modWheelCurve },
               { "pitchFormula", transporter.pitchWheelCurve } } };
}

// Order matters: restoreScalingChoices picks entries by position (0 to 3 and 5, then 6 to 11, then
// 12), so moving one would restore a choice onto the wrong parameter.
std::array<QuenloftCore::MPF*, 13> DravikAudioProcessor::scalingChoiceParameters()
{
    const auto& s = host.set;
    return { s.rate, s.pitch, s.sizeRatio, s.scan, s.pan, s.scatter,
             s.lfoPhase[0], s.lfoRate[0], s.lfoPhase[1], s.lfoRate[1], s.lfoPhase[2], s.lfoRate[2],
             s.morph };
}

void DravikAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = std::make_unique<juce::DynamicObject>();
    auto& o = *state;

    juce::Array<juce::var> routings;
    for (const auto& mod : parameters.modMatrix.modifications)
    {
        auto record = std::make_unique<juce::DynamicObject>();
        record->setProperty ("index", mod.id);
        record->setProperty ("source", mod.modifierId);
        record->setProperty ("destination", mod.knobId);
        // Written as 1 or 0; restore reads it back as a bool.
        record->setProperty ("bipolar", mod.bipolar.load() ? 1 : 0);
        // Restore drops a non-finite amount and clamps the rest to between -1 and 1.
        record->setProperty ("amount", (double) mod.amount.load());
        record->setProperty ("activeState", mod.active.load());
        // release hands the object to the var, which keeps it alive inside the array.
        routings.add (juce::var (record.release()));
    }
    o.setProperty ("modifications", routings);

    o.setProperty ("sample1DoesRepitching", sample1.doesRepitching.load());
    o.setProperty ("sample2DoesRepitching", sample2.doesRepitching.load());
    o.setProperty ("sample1DoesNormalization", sample1.doesNormalization.load());
    o.setProperty ("sample2DoesNormalization", sample2.doesNormalization.load());
    // This flag tells restore to resolve "file1" under the presets or sample library roots instead
    // of as an absolute path.
    o.setProperty ("genericSampleRoot", sampleSlotFiles[0].genericSampleRoot);
    o.setProperty ("file1", sampleSlotFiles[0].file.getFullPathName());
    o.setProperty ("genericSampleRoot2", sampleSlotFiles[1].genericSampleRoot);
    o.setProperty ("file2", sampleSlotFiles[1].file.getFullPathName());

    for (auto* parameter : scalingChoiceParameters())
        o.setProperty (parameter->name + "scaling", parameter->getSelectedScalingOption());

    for (auto* parameter : getParameters())
    {
        if (parameter == nullptr)
            continue;
        // The largest length asks for the full, untruncated name; an empty name cannot serve as a
        // key and is skipped.
        const auto name = parameter->getName (std::numeric_limits<int>::max());
        if (name.isNotEmpty())
            o.setProperty (name, normalisedValue (*parameter));
    }

    for (const auto& [key, curve] : curvesByStateKey())
        if (curve != nullptr)
            o.setProperty (key, curve->toJSON());

    // A restore on another thread may be writing the texts.
    const auto texts = copyShownTexts();
    o.setProperty ("presetName", texts.presetName);
    o.setProperty ("lastPresetName", presetBrowserModel.lastPresetName);
    o.setProperty ("lastPresetPackNName", presetBrowserModel.lastPresetPackNName);
    o.setProperty ("lastPresetName2", presetBrowserModel.lastPresetName2);
    o.setProperty ("lastPresetDesc", presetBrowserModel.lastPresetDesc);
    juce::Array<juce::var> tags;
    for (const auto& tag : presetBrowserModel.lastTags)
        tags.add (tag);
    o.setProperty ("lastTags", tags);
    o.setProperty ("pluginName", getName());
    // Restore uses this to apply its old-state corrections for versions below 1 and below 3.
    o.setProperty ("versionID", versionID);
    o.setProperty ("uiscale", (double) uiScale);
    o.setProperty ("uimode", uiMode);

    juce::Array<juce::var> order;
    // Restore accepts this list only if it is a permutation of the same length; otherwise it falls
    // back to the identity order.
    for (const int index : fxModel->getOrder())
        order.add (index);
    o.setProperty ("fxOrder", order);

    for (size_t i = 0; i < texts.macroTexts.size(); ++i)
        o.setProperty ("macro" + juce::String ((int) i + 1) + "Text", texts.macroTexts[i]);

    // These ids are created as bool parameters in SettingsTree's layout, so the lookup finds them
    // here.
    o.setProperty (SettingsTree::openGLId, normalisedValue (*settingsTree.getSwitch (SettingsTree::openGLId)));
    o.setProperty (SettingsTree::tooltipsId, normalisedValue (*settingsTree.getSwitch (SettingsTree::tooltipsId)));
    // Restore likewise reads this switch only in the standalone wrapper.
    if (wrapperType == wrapperType_Standalone)
        o.setProperty (SettingsTree::midiCCId, normalisedValue (*settingsTree.getSwitch (SettingsTree::midiCCId)));
    o.setProperty ("palettePicker", juce::roundToInt (normalisedValue (*host.palettePicker)));

    // Multi-line output with up to 15 decimal places, so doubles keep nearly all their precision.
    const auto text = juce::JSON::toString (juce::var (state.release()), false, 15);
    // No terminator is appended; setStateInformation parses using the size it is given.
    destData.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
}
