#pragma once

#include "ui/theme/SourceInfo.h"
#include "ui/widgets/TextFitting.h"
#include "ui/widgets/TooltipClients.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <limits>
#include <memory>

// The panel background: a rounded panel in the panel colour over the frame colour.
class RUnderlay : public juce::Component, public PaletteListener
{
public:
    explicit RUnderlay (SourceInfo& sourceInfo);
    ~RUnderlay() override = default;

    void paint (juce::Graphics& g) override;
    void manageColors() override { repaint(); }

    float cornerSize = 5.0f;
    bool thinLeft = false, thinRight = false, thinTop = false, thinBottom = false;
    SourceInfo& sourceInfo;

private:
    PaletteListenerRegistration registration { sourceInfo, this };
};

// A frame with rounded inner corners laid over a panel's children; clicks pass through.
class ROverlay : public juce::Component, public PaletteListener
{
public:
    explicit ROverlay (SourceInfo& sourceInfo);
    ~ROverlay() override = default;

    void paint (juce::Graphics&) override {}
    void paintOverChildren (juce::Graphics& g) override;
    void manageColors() override { repaint(); }

    bool thinLeft = false, thinRight = false, thinTop = false, thinBottom = false;
    SourceInfo& sourceInfo;

private:
    PaletteListenerRegistration registration { sourceInfo, this };
};

// The soft shadow under a big knob, faded by the theme's shadow colour.
class RDropShadow : public juce::Component, public PaletteListener
{
public:
    explicit RDropShadow (SourceInfo& sourceInfo);
    ~RDropShadow() override = default;

    void paint (juce::Graphics& g) override;
    void manageColors() override;

    // In the light theme the shadow ends above this height of the component and leaves what lies
    // below (the knob's name) on clear ground; in the dark theme it is not seen there.
    void setClearBelow (int y);

    SourceInfo& sourceInfo;
    juce::Image shadowImage;
    int clearBelow = std::numeric_limits<int>::max();

private:
    PaletteListenerRegistration registration { sourceInfo, this };
};

// A 1 px separator across the middle of the component.
class RLine : public juce::Component
{
public:
    explicit RLine (SourceInfo& s) : sourceInfo (s) {}
    ~RLine() override = default;

    void paint (juce::Graphics& g) override;

    bool horizontal = true;
    SourceInfo& sourceInfo;
};

// The dot a knob shows while it has modulation routings.
class RHasKnobsCircle : public juce::Component
{
public:
    explicit RHasKnobsCircle (SourceInfo& s) : sourceInfo (s) {}
    ~RHasKnobsCircle() override = default;

    void paint (juce::Graphics& g) override;
    // The dot itself, 6 px across at the centre, in the parent's coordinates.
    juce::Rectangle<float> dotInParent() const;

    bool dimmed = false;    // the modulation pop-up has the owner in focus
    bool greyedOut = false; // none of the owner's routings is active
    SourceInfo& sourceInfo;
};

// A plain icon, inset 2 px. It takes no clicks: a control laid over it or under it keeps them.
class RDrawableComponent : public juce::Component
{
public:
    RDrawableComponent();
    ~RDrawableComponent() override = default;

    void paint (juce::Graphics& g) override;

    std::unique_ptr<juce::Drawable> drawable;
};

// An icon switch of the sample slot headers and envelope panels; toggleId (0 to 8) picks the
// icon and the texts.
class RDrawableToggle : public juce::ToggleButton, public PluginTooltipClient, public EducationalTooltipClient
{
public:
    explicit RDrawableToggle (SourceInfo& sourceInfo);
    ~RDrawableToggle() override = default;

    void paint (juce::Graphics& g) override;
    juce::String getTooltipText() override;
    juce::String getEducationalTooltipText() override;

    // The colour the icon is drawn in for the current toggle state.
    juce::Colour iconColour() const;

    int toggleId = 0;
    SourceInfo& sourceInfo;
};

// A title with an icon beside it (the panic button).
class RDrawableAndTitleButton : public juce::Component, public PaletteListener, public EducationalTooltipClient
{
public:
    explicit RDrawableAndTitleButton (SourceInfo& sourceInfo);
    ~RDrawableAndTitleButton() override = default;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;
    void manageColors() override;
    juce::String getEducationalTooltipText() override { return educationalText; }
    // The title's font and area: the title box is the left three quarters, the icon's the rest.
    TextFitting::Placement titlePlacement() const;

    std::function<void()> onClick;
    juce::String educationalText;
    // The icon's current stroke colour; the next theme change replaces this one.
    juce::Colour iconColour { 0x66ffffff };
    SourceInfo& sourceInfo;
    std::unique_ptr<juce::Drawable> icon;
    juce::String title;
    int colourIndex = 47;

private:
    PaletteListenerRegistration registration { sourceInfo, this };
};
