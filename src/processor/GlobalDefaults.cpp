/*
 * Applies the global defaults stored in the preset browser's global cache file: the tooltips,
 * limiter and OpenGL switches, the MIDI CC switch in the standalone application only, the palette
 * colour and the UI scale. A key is acted on only when the parsed JSON is an object that holds it.
 * A missing or unreadable file, or an absent key, leaves the current setting as it was.
 */
#include "processor/PluginProcessor.h"

#include "files/JsonReader.h"

#include <cmath>

namespace
{
// Sets a switch inside one change gesture, so the host sees a complete edit. A switch that was not
// found is skipped.
void applySwitch (juce::AudioParameterBool* parameter, const juce::var& value)
{
    if (parameter == nullptr)
        return;
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost ((bool) value ? 1.0f : 0.0f);
    parameter->endChangeGesture();
}
} // namespace

void DravikAudioProcessor::applyGlobalDefaults()
{
    auto* tooltips = settingsTree.getSwitch (SettingsTree::tooltipsId);
    auto* openGL = settingsTree.getSwitch (SettingsTree::openGLId);
    auto* midiCC = settingsTree.getSwitch (SettingsTree::midiCCId);

    const auto parsed = JsonReader::readFile (presetBrowserModel.globalCacheFile);
    const auto* defaults = parsed.getDynamicObject();
    if (defaults == nullptr)
        return;

    const auto apply = [defaults] (const char* key, auto&& action)
    {
        const juce::Identifier id (key);
        if (defaults->hasProperty (id))
            action (defaults->getProperty (id));
    };

    apply ("tooltips", [tooltips] (const juce::var& v) { applySwitch (tooltips, v); });
    apply ("limiter", [this] (const juce::var& v) { applySwitch (limiterOnOff, v); });
    apply ("opengl", [openGL] (const juce::var& v) { applySwitch (openGL, v); });
    // In the standalone wrapper only.
    if (wrapperType == wrapperType_Standalone)
        apply ("midiCC", [midiCC] (const juce::var& v) { applySwitch (midiCC, v); });

    // The framework asserts on a normalised value outside 0..1, so the range is enforced here.
    apply ("color",
           [this] (const juce::var& v)
           {
               const double colour = v;
               if (host.palettePicker != nullptr && ! std::isnan (colour))
                   host.palettePicker->setValueNotifyingHost ((float) juce::jlimit (0.0, 1.0, colour));
           });

    apply ("uiScale",
           [this] (const juce::var& v)
           {
               // isUsableUiScale decides which scales are accepted; any other value leaves uiScale
               // unchanged.
               const auto scale = (double) v;
               if (isUsableUiScale (scale))
                   uiScale = (float) scale;
           });
}
