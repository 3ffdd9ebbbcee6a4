#include "processor/PluginProcessor.h"

#include "files/JsonReader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

// A state text comes from the settings file or from a preset, which may have been downloaded or
// hand-edited: every value in it is checked before it reaches a structure the audio thread reads.

namespace
{
// The library's conversion, except that values beyond int's range (undefined to convert) are
// limited to it and non-finite ones read 0.
int intOf (const juce::var& v)
{
    if (v.isInt() || v.isBool())
        return (int) v;
    const auto d = (double) v;
    if (! std::isfinite (d))
        return 0;
    return (int) std::clamp (d, (double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max());
}

float unitOf (double v)
{
    return (float) std::clamp (v, 0.0, 1.0);
}

using LibraryFolders::isRegularFile;

// An absolute stored path as its file; a relative one has nothing to be relative to here.
juce::File absoluteFile (const juce::String& stored)
{
    return juce::File::isAbsolutePath (stored) ? juce::File (stored) : juce::File();
}

// A stored path marked relative: tried under the presets root, then under the sample library, each
// as it stands and then through the model's resolver. Only a regular file counts, and a relative
// path must end up inside one of the two roots however it is spelt ("..", backslashes). A path
// that is absolute after all names its own file.
juce::File resolveLibraryPath (const PresetBrowserModel& model, const juce::String& stored)
{
    const auto presets = model.presetFolder;
    const auto library = absoluteFile (model.getGenericSampleRootSamples());
    const bool absolute = juce::File::isAbsolutePath (stored);

    const auto acceptable = [&] (const juce::File& f)
    {
        return isRegularFile (f) && (absolute || f.isAChildOf (presets) || f.isAChildOf (library));
    };

    for (const auto& root : { presets, library })
    {
        if (! absolute && root == juce::File())
            continue;

        const auto candidate = absolute ? juce::File (stored) : root.getChildFile (stored);
        if (acceptable (candidate))
            return candidate;

        const auto resolved = model.resolveSamplePath (candidate.getFullPathName());
        if (acceptable (resolved))
            return resolved;
    }
    return {};
}
} // namespace

DravikAudioProcessor::ShownTexts DravikAudioProcessor::copyShownTexts() const
{
    const juce::ScopedLock lock (shownTextsLock);
    return { presetName, macroTexts };
}

void DravikAudioProcessor::setPresetNameShown (const juce::String& name)
{
    const juce::ScopedLock lock (shownTextsLock);
    presetName = name;
}

void DravikAudioProcessor::setMacroText (size_t index, const juce::String& text)
{
    const juce::ScopedLock lock (shownTextsLock);
    if (index < macroTexts.size())
        macroTexts[index] = text;
}

void DravikAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A host may hand a zero-terminated text without its size.
    const auto size = sizeInBytes >= 0 || data == nullptr
                          ? (size_t) std::max (sizeInBytes, 0)
                          : ::strnlen (static_cast<const char*> (data), JsonReader::maxBytes + 1);

    const auto parsed = JsonReader::parse (data, size);
    const auto* state = parsed.getDynamicObject();
    if (state == nullptr)
        return;

    // The whole restore runs with audio suspended, whatever the sample loads inside it do with
    // their own suspensions.
    const ScopedProcessingSuspension suspension (*this);

    restoreRoutings (*state);
    restoreSamples (*state);
    restoreScalingChoices (*state);
    restoreSound (*state);
    restoreBrowserPosition (*state);
    restoreEffectOrder (*state);
    restoreInterface (*state);

    const auto texts = copyShownTexts();
    restoreListeners.call ([&texts] (StateRestoreListener& l) { l.stateRestored (texts); });

    parameters.setPitchWheel (0.0f, 0);
    parameters.setModWheel (0.0f, 0);
    parameters.rest();
    synth.grainCache.markNoGrain();
    killVisualGrains();
}

// Routings. restoreModification refuses unknown or refused ends, pairs routed already and records
// beyond the matrix's capacity, and renumbers ids that are not positive or taken.
void DravikAudioProcessor::restoreRoutings (const juce::DynamicObject& state)
{
    auto& matrix = parameters.modMatrix;
    std::vector<int> ids;
    for (const auto& mod : matrix.modifications)
        ids.push_back (mod.id);
    for (const int id : ids)
        matrix.removeModification (id);

    const auto* records = state.getProperty ("modifications").getArray();
    if (records == nullptr)
        return;

    for (const auto& element : *records)
    {
        if ((int) matrix.modifications.size() >= matrix.maxModifications)
            break;

        const auto* record = element.getDynamicObject();
        if (record == nullptr)
            continue;

        // Limited before it narrows to float, where a large value would become infinite.
        const auto amount = (double) record->getProperty ("amount");
        if (! std::isfinite (amount))
            continue;

        parameters.restoreModification (intOf (record->getProperty ("index")),
                                        intOf (record->getProperty ("source")),
                                        intOf (record->getProperty ("destination")),
                                        (float) std::clamp (amount, -1.0, 1.0),
                                        (bool) record->getProperty ("bipolar"),
                                        (bool) record->getProperty ("activeState"));
    }
}

// The samples and their switches, each slot unless it is locked.
void DravikAudioProcessor::restoreSamples (const juce::DynamicObject& state)
{
    const auto has = [&state] (const juce::Identifier& key) { return state.hasProperty (key); };
    const auto get = [&state] (const juce::Identifier& key) { return state.getProperty (key); };

    missingSamples.clear();
    // Called before the slot's rule runs: what the slot holds now is what it keeps. A file that
    // is there but did not load comes with why.
    const auto noteMissing = [this] (const juce::String& stored, int slot, bool emptied, const juce::String& why)
    {
        using Slot = MissingSample::Slot;
        const bool hadSample = sampleSlotFiles[(size_t) slot].file != juce::File();
        missingSamples.push_back ({ stored.replaceCharacter ('\\', '/').fromLastOccurrenceOf ("/", false, false), slot,
                                    emptied && hadSample ? Slot::emptied : (hadSample ? Slot::keptItsSample : Slot::stayedEmpty), why });
    };

    // The kept "sample N repitch" value stands instead of a new detection. False when the file did
    // not load, with why in `why`: giveFile's reason (it opens only a regular file, never a FIFO or
    // a device), left empty for a file that is not there at all.
    const auto loadKeepingPitch = [this] (const juce::File& file, int slot, juce::String& why)
    {
        why.clear();
        if (! file.exists())
            return false;
        auto& sample = slot == 0 ? sample1 : sample2;
        sample.skipRepitchOnce = true;
        why = giveFile (file, slot);
        // A file that did not load must not pass the flag on to the next one.
        sample.skipRepitchOnce = false;
        return why.isEmpty();
    };

    // Slot 1; its lock also keeps slot 2's switches.
    if (! sample1Locked)
    {
        if (has ("sample1DoesRepitching"))
        {
            sample1.doesRepitching = (bool) get ("sample1DoesRepitching");
            sample2.doesRepitching = (bool) get ("sample2DoesRepitching");
            sample1.doesNormalization = (bool) get ("sample1DoesNormalization");
            sample2.doesNormalization = (bool) get ("sample2DoesNormalization");
        }
        updateSampleManagementToggles();

        const auto stored = get ("file1").toString();
        bool found = true;
        juce::String why;
        if ((bool) get ("genericSampleRoot"))
            found = loadKeepingPitch (resolveLibraryPath (presetBrowserModel, stored), 0, why);
        else if (stored.isNotEmpty())
            found = loadKeepingPitch (absoluteFile (stored), 0, why);
        if (! found && stored.isNotEmpty())
            noteMissing (stored, 0, false, why);
    }

    if (! sample2Locked)
    {
        const auto stored = get ("file2").toString();
        bool emptySlot = false;
        juce::String why;

        // A template brings no second sample of its own: it plays over the one loaded.
        const bool keepsSecondSample = has ("presetName") && get ("presetName").toString().contains ("Template ");

        if (stored.isEmpty())
            emptySlot = true;
        else if ((bool) get ("genericSampleRoot2"))
        {
            emptySlot = ! loadKeepingPitch (resolveLibraryPath (presetBrowserModel, stored), 1, why);
            if (emptySlot)
                noteMissing (stored, 1, ! keepsSecondSample, why);
        }
        // A missing or unreadable file leaves slot 2 as it is.
        else if (! loadKeepingPitch (absoluteFile (stored), 1, why))
            noteMissing (stored, 1, false, why);

        if (emptySlot && ! keepsSecondSample)
            removeSecondSample();
    }
}

// Scaling choices. The parameters clamp an index beyond their options.
void DravikAudioProcessor::restoreScalingChoices (const juce::DynamicObject& state)
{
    const auto choosable = scalingChoiceParameters();
    const auto setChoice = [&] (QuenloftCore::MPF* parameter)
    {
        parameter->setSelectedScalingOption (intOf (state.getProperty (parameter->name + "scaling")));
        parameter->notifyScalingOptionListeners();
    };

    // Written order: rate, pitch, size ratio, scan, pan, scatter, the six LFO choices, morph.
    // "pan" has a single option and is never read.
    if (state.hasProperty ("ratescaling"))
        for (const size_t i : std::array<size_t, 5> { 0, 1, 2, 3, 5 })
            setChoice (choosable[i]);
    if (state.hasProperty ("lfo1Phasescaling"))
        for (size_t i = 6; i < 12; ++i)
            setChoice (choosable[i]);
    setChoice (choosable[12]);
}

// The parameters as older versions meant them, then the curves.
void DravikAudioProcessor::restoreSound (const juce::DynamicObject& state)
{
    // The theme comes with the interface.
    for (auto* parameter : getParameters())
    {
        if (parameter == nullptr)
            continue;
        const auto name = parameter->getName (std::numeric_limits<int>::max());
        if (name.isEmpty() || name == "palette picker" || ! state.hasProperty (name))
            continue;

        const auto value = (double) state.getProperty (name);
        if (std::isfinite (value))
            parameter->setValueNotifyingHost (unitOf (value));
    }

    // Older states: the grain stages had other neutral settings before version 1, and before
    // version 3 the morph modes "follow 1", "4-bit" and "8-bit" ran the other way.
    const int version = state.hasProperty ("versionID") ? intOf (state.getProperty ("versionID")) : 0;
    const auto& set = host.set;
    if (version < 1)
    {
        set.filterCutoff->setValueNotifyingHost (1.0f);
        set.filterResonance->setValueNotifyingHost (0.2f);
        set.compressorHorizontal->setValueNotifyingHost (0.0f);
        set.compressorVertical->setValueNotifyingHost (0.7f);
        set.blurFeedback->setValueNotifyingHost (0.5f);
        set.blurWarp->setValueNotifyingHost (0.0f);
    }
    if (version < 3)
    {
        const int morphMode = set.morph->getSelectedScalingOption();
        if (morphMode == 1 || morphMode == 3 || morphMode == 4)
            set.morph->setValueNotifyingHost (unitOf (1.0 - (double) static_cast<juce::AudioProcessorParameter&> (*set.morph).getValue()));
    }

    // A missing curve passes no object, which leaves the curve alone.
    for (const auto& [key, curve] : curvesByStateKey())
        if (curve != nullptr)
            curve->setToJSON (state.getProperty (key));
}

// The preset's names and tags, and where the browser stands.
void DravikAudioProcessor::restoreBrowserPosition (const juce::DynamicObject& state)
{
    const auto has = [&state] (const juce::Identifier& key) { return state.hasProperty (key); };
    const auto get = [&state] (const juce::Identifier& key) { return state.getProperty (key); };

    if (has ("presetName"))
        setPresetNameShown (get ("presetName").toString());

    auto& model = presetBrowserModel;
    if (has ("lastPresetName"))
        model.lastPresetName = get ("lastPresetName").toString();

    // Only the first state after start moves the browser: the one the application saved.
    if (has ("lastPresetPackNName") && browserPositionPending != 0)
    {
        const auto current = get ("lastPresetPackNName").toString();
        model.lastPresetPackNName = current;
        const bool hasPack = current.containsChar ('/');
        model.restoreCurrentIndex (hasPack ? current.fromFirstOccurrenceOf ("/", false, false) : current,
                                   hasPack ? current.upToFirstOccurrenceOf ("/", false, false) : juce::String());
        browserPositionPending = 0;
    }
    if (has ("lastPresetName2"))
        model.lastPresetName2 = get ("lastPresetName2").toString();
    if (has ("lastPresetDesc"))
        model.lastPresetDesc = get ("lastPresetDesc").toString();
    if (const auto* tags = get ("lastTags").getArray())
    {
        juce::StringArray restored;
        for (const auto& tag : *tags)
            restored.add (tag.toString());
        model.lastTags = restored;
    }
}

// An order that is not a permutation of the effects would run one twice or read past them.
void DravikAudioProcessor::restoreEffectOrder (const juce::DynamicObject& state)
{
    std::vector<int> order;
    if (const auto* entries = state.getProperty ("fxOrder").getArray())
        if (entries->size() == (int) fxModel->instances.size())
            for (const auto& entry : *entries)
                order.push_back (intOf (entry));

    if (! fxModel->isValidOrder (order))
    {
        order.resize (fxModel->instances.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = (int) i;
    }
    fxModel->setOrder (order);
}

// The editor's scale and view, the macro names, the interface switches and the theme.
void DravikAudioProcessor::restoreInterface (const juce::DynamicObject& state)
{
    const auto has = [&state] (const juce::Identifier& key) { return state.hasProperty (key); };
    const auto get = [&state] (const juce::Identifier& key) { return state.getProperty (key); };

    // The editor only knows how to draw these scales and views.
    if (has ("uiscale"))
    {
        const auto scale = (double) get ("uiscale");
        if (isUsableUiScale (scale))
            uiScale = (float) scale;
    }
    if (has ("uimode"))
    {
        const auto mode = intOf (get ("uimode"));
        if (mode >= 0 && mode <= 2)
            uiMode = mode;
    }

    for (size_t i = 0; i < macroTexts.size(); ++i)
    {
        const auto key = "macro" + juce::String ((int) i + 1) + "Text";
        setMacroText (i, has ("macro1Text") ? get (key).toString() : "MACRO " + juce::String ((int) i + 1));
    }

    // The interface switches change quietly: nothing listens for a restore.
    juce::StringArray switches { SettingsTree::openGLId, SettingsTree::tooltipsId };
    if (wrapperType == wrapperType_Standalone)
        switches.add (SettingsTree::midiCCId);
    for (const auto& id : switches)
    {
        const auto value = (double) get (id);
        if (has (id) && std::isfinite (value))
            static_cast<juce::AudioProcessorParameter&> (*settingsTree.getSwitch (id)).setValue (unitOf (value));
    }

    if (has ("palettePicker"))
    {
        const auto theme = (double) get ("palettePicker");
        if (std::isfinite (theme))
            host.palettePicker->setValueNotifyingHost (unitOf (theme));
    }
}
