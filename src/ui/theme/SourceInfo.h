#pragma once

#include "ui/theme/PaletteListener.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <vector>

// The five colours of an accent palette.
struct ColorPalette
{
    std::array<juce::Colour, 5> colours;

    juce::Colour operator[] (int k) const noexcept { return colours[(size_t) k]; }
};

// The one place every control of the editor takes its colours and font from. It follows the
// colour-theme parameter "palettePicker" ("dark", "light") and, after each change, calls
// manageColors() on the registered listeners on the message thread, then onChange.
//
// The parameter may move on any thread (a learned MIDI controller moves it inside the audio
// callback). The new theme is stored at once, so that every read from then on sees it; the
// listeners are told later, on the message thread. A change made on the message thread posts one
// broadcast of its own; changes made elsewhere set off a single coalescing update that builds
// nothing on the calling thread.
class SourceInfo : public juce::AudioProcessorParameter::Listener,
                   private juce::AsyncUpdater
{
public:
    static constexpr int numThemeColours = 62;
    using Theme = std::array<juce::Colour, numThemeColours>;

    // palettePicker must not be null and must outlive this object.
    SourceInfo (juce::AudioParameterChoice* palettePicker, std::function<void()> onChange);
    ~SourceInfo() override;

    // Theme colour n (0 to 61) of the current theme.
    juce::Colour colour (int n) const noexcept { return colour (currentTheme(), n); }
    // Colour n of the given theme (0 dark, 1 light).
    juce::Colour colour (int themeIndex, int n) const noexcept
    {
        jassert (juce::isPositiveAndBelow (themeIndex, 2) && juce::isPositiveAndBelow (n, numThemeColours));
        return themes[(size_t) themeIndex][(size_t) n];
    }
    // Palette colour k (0 to 4) of the accent palette.
    juce::Colour paletteColour (int k) const noexcept
    {
        jassert (juce::isPositiveAndBelow (k, 5));
        return palettes[(size_t) paletteIndex][k];
    }
    // The interface font: a copy of `font`, optionally with a height of the reader's choice.
    juce::Font interfaceFont() const { return font; }
    juce::Font interfaceFont (float height) const { return font.withHeight (height); }
    // Short display name of a modulation source (ids 1 to 19); empty for any other id.
    juce::String sourceName (int modulatorId) const;
    // 0 dark, 1 light.
    int currentTheme() const noexcept { return theme.load (std::memory_order_relaxed); }
    bool isLight() const noexcept { return currentTheme() == 1; }

    // Appends a listener; a null one or one already on the list is ignored. Registration does not
    // call the listener. Message thread only.
    void addListener (PaletteListener* listener);
    // Removes every entry equal to the listener. Message thread only.
    void removeListener (PaletteListener* listener);

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    static const ColorPalette pink, cute, bluey, purp, salmon, bluey2, black, darkPink;
    static const std::array<ColorPalette, 8> palettes;

    juce::AudioParameterChoice* const palettePicker;
    std::map<int, juce::String> sourceNames;
    int paletteIndex = 0;
    // Registered listeners in registration order, each at most once. Message thread only.
    std::vector<PaletteListener*> listeners;
    // Position 0 the dark theme, position 1 the light one.
    std::array<Theme, 2> themes;
    // The current theme: 0 dark, 1 light. Written on whichever thread moves the parameter.
    std::atomic<int> theme { 0 };
    std::function<void()> onChange;
    juce::Typeface::Ptr typeface;
    juce::Font font;

private:
    void handleAsyncUpdate() override;
    // Calls manageColors() on each listener of the snapshot that is still registered, then onChange.
    void deliver (const std::vector<PaletteListener*>& snapshot);

    JUCE_DECLARE_WEAK_REFERENCEABLE (SourceInfo)
    JUCE_DECLARE_NON_COPYABLE (SourceInfo)
};
