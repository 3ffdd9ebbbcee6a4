#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The overlay that covers the whole editor while the instrument is switched off: a dark picture
// saying so, and the version below the middle. A mouse-up anywhere on it, with any button, hides
// it; every change of its visibility is reported, so that its owner can switch the instrument.
// Message thread only.
class BypassComponent : public juce::Component
{
public:
    explicit BypassComponent (juce::String version);
    ~BypassComponent() override;

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void visibilityChanged() override;
    void resized() override {}

    // The box the version text is centred in, for an overlay of the given size: 80 x 20, its left
    // edge centred, its top 80 pixels below the centred position (integer halves, toward zero).
    static juce::Rectangle<int> versionBox (int width, int height);

    // Called with the new visibility; set by the owner once the overlay has been hidden at start.
    std::function<void (bool)> onVisibilityChanged;
    juce::String versionText;
    // The embedded picture, drawn to fill the overlay (view box 1734 x 956).
    std::unique_ptr<juce::Drawable> image;

    JUCE_DECLARE_NON_COPYABLE (BypassComponent)
};
