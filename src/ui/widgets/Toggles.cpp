/*
 * Switch-like controls that share one pill painter. RToggle mirrors a bool parameter, and
 * optionally a master, through a listener whose values are posted and applied on the message
 * thread. RToggleNimbral is a momentary button that a 100 ms timer lights and then unlights.
 * RSimpleToggle is a labelled button, and RSimpleToggleGroup lays a row of them out evenly and
 * keeps just one marked as selected.
 */
#include "ui/widgets/Toggles.h"

#include <algorithm>

void paintSwitch (juce::Graphics& g, const SourceInfo& sourceInfo, int w, int h, bool trackOn, bool thumbOn)
{
    g.setColour (sourceInfo.colour (trackOn ? 2 : 42));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, (float) h / 2.0f);

    // The thumb sits 2 px inside the track on each side. For w 40 and h 20 the thumb is 16 and
    // innerWidth is 36; on, x is 22, so the thumb spans 22..38.
    const auto thumbSize = (float) std::max (0, h - 4);
    const auto innerWidth = (float) std::max (0, w - 4);
    // The gradient runs from the thumb's top at 2 to its bottom at thumbSize + 2.
    g.setGradientFill (juce::ColourGradient (sourceInfo.colour (27), 0.0f, 2.0f, sourceInfo.colour (28), 0.0f, thumbSize + 2.0f, false));
    const auto x = thumbOn ? (float) (int) (innerWidth + 2.0f - thumbSize) : 2.0f;
    g.fillEllipse (x, 2.0f, thumbSize, thumbSize);
}

//==============================================================================
RToggle::RToggle (SourceInfo& s, juce::AudioParameterBool* p, juce::AudioParameterBool* master)
    : isOn (static_cast<juce::AudioProcessorParameter*> (p)->getValue() >= 0.5f),
      masterOn (master == nullptr || static_cast<juce::AudioProcessorParameter*> (master)->getValue() >= 0.5f),
      parameter (p),
      masterParameter (master),
      sourceInfo (s)
{
    // The callback tells the two apart by index alone.
    jassert (master == nullptr || master->getParameterIndex() != p->getParameterIndex());

    // Listening starts only after isOn and masterOn hold the current values. With no master,
    // masterOn stays true.
    parameter->addListener (this);
    if (masterParameter != nullptr)
        masterParameter->addListener (this);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

RToggle::~RToggle()
{
    // First of all: once both are off the lists, no callback is running or can start.
    parameter->removeListener (this);
    if (masterParameter != nullptr)
        masterParameter->removeListener (this);
    // Drops an update still queued from an earlier callback.
    cancelPendingUpdate();
}

void RToggle::mouseDown (const juce::MouseEvent&)
{
    isOn = ! isOn;
    // The parameter's listener callback comes back with this same value and sets isOn to what it
    // already is.
    parameter->setValueNotifyingHost (isOn ? 1.0f : 0.0f);
    repaint();
}

void RToggle::paint (juce::Graphics& g)
{
    // The thumb follows the switch alone. An on switch under an off master shows its thumb at the
    // right on the off-coloured track.
    paintSwitch (g, sourceInfo, getWidth(), getHeight(), isOn && masterOn, isOn);
}

void RToggle::parameterValueChanged (int parameterIndex, float newValue)
{
    if (parameterIndex == parameter->getParameterIndex())
        postedValue.post (newValue);
    else if (masterParameter != nullptr && parameterIndex == masterParameter->getParameterIndex())
        postedMasterValue.post (newValue);

    // Several calls before the message thread runs collapse into one update, which reads only the
    // latest posted values.
    triggerAsyncUpdate();
}

void RToggle::handleAsyncUpdate()
{
    // Either value may be absent when only the other parameter moved.
    if (const auto value = postedValue.take())
        isOn = *value != 0.0f;
    if (const auto value = postedMasterValue.take())
        masterOn = *value != 0.0f;
    repaint();
}

//==============================================================================
RToggleNimbral::RToggleNimbral (SourceInfo& s) : sourceInfo (s)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

RToggleNimbral::~RToggleNimbral()
{
    stopTimer();
}

void RToggleNimbral::mouseDown (const juce::MouseEvent&)
{
    pressed = true;
    // A press while lit restarts the count and the timer, so the light lasts 700 ms from the last
    // press.
    ticks = 0;
    if (onClick)
        onClick();
    startTimer (100);
    repaint();
}

void RToggleNimbral::paint (juce::Graphics& g)
{
    paintSwitch (g, sourceInfo, getWidth(), getHeight(), pressed, pressed);
}

void RToggleNimbral::timerCallback()
{
    // Ticks 0 to 5 pass. On the seventh tick, 700 ms after the press, the switch goes dark and the
    // timer stops.
    if (ticks++ >= 6)
    {
        ticks = 0;
        pressed = false;
        stopTimer();
    }
    repaint();
}

//==============================================================================
RSimpleToggle::RSimpleToggle (SourceInfo& s, const juce::String& label, std::function<void()> click)
    : sourceInfo (s), name (label), onClick (std::move (click))
{
}

void RSimpleToggle::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void RSimpleToggle::paint (juce::Graphics& g)
{
    const auto w = std::max (0, getWidth()), h = std::max (0, getHeight());
    if (selected)
    {
        g.setColour (sourceInfo.colour (38));
        g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 3.0f);
    }
    else
    {
        g.setColour (sourceInfo.colour (44));
        g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 3.0f);
        g.setColour (sourceInfo.colour (39));
        // A 1 px inset fill over the colour-44 fill leaves a one-pixel border. The max keeps the
        // inner size from going negative.
        g.fillRoundedRectangle (1.0f, 1.0f, (float) (std::max (2, w) - 2), (float) (std::max (2, h) - 2), 2.0f);
    }

    g.setColour (sourceInfo.colour (36));
    TextFitting::draw (g, name, namePlacement(), juce::Justification::centred);
}

TextFitting::Placement RSimpleToggle::namePlacement() const
{
    // "FX" sits beside the power switch its owner lays over the toggle's left part.
    const auto x0 = name == "FX" ? 8.0f : 0.0f;
    const auto w = (float) std::max (0, getWidth()), h = (float) std::max (0, getHeight());
    return TextFitting::place (sourceInfo.interfaceFont (16.0f).withExtraKerningFactor (0.1f), name, { x0, 0.0f, w, h },
                               juce::Justification::centred, { x0, w });
}

juce::String RSimpleToggle::getEducationalTooltipText()
{
    if (name == "PLAY")
        return "Macro control mode for quick access";
    if (name == "DESIGN")
        return "Detailed control scheme for deep editing";
    if (name == "FX")
        return "Open effects editor panel (power button toggles FX on/off)";
    // Any other name gets no educational text.
    return {};
}

//==============================================================================
RSimpleToggleGroup::RSimpleToggleGroup (SourceInfo& s, const juce::StringArray& names, int initialIndex)
    : sourceInfo (s), selectedIndex (initialIndex)
{
    jassert (juce::isPositiveAndBelow (initialIndex, names.size()));

    for (int i = 0; i < names.size(); ++i)
    {
        // Each lambda holds its own index i, so every toggle selects itself.
        auto toggle = std::make_unique<RSimpleToggle> (sourceInfo, names[i], [this, i] { select (i); });
        toggle->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        addAndMakeVisible (*toggle);
        toggles.push_back (std::move (toggle));
    }

    // If the assertion is compiled out, an out-of-range index leaves no toggle marked.
    if (juce::isPositiveAndBelow (initialIndex, (int) toggles.size()))
    {
        toggles[(size_t) initialIndex]->selected = true;
        toggles[(size_t) initialIndex]->repaint();
    }
}

RSimpleToggleGroup::~RSimpleToggleGroup()
{
    toggles.clear();
    onSelect = nullptr;
}

void RSimpleToggleGroup::select (int index)
{
    if (onSelect)
        onSelect (index);

    selectedIndex = index;
    for (size_t i = 0; i < toggles.size(); ++i)
    {
        toggles[i]->selected = (int) i == index;
        toggles[i]->repaint();
    }
}

void RSimpleToggleGroup::resized()
{
    const auto n = (int) toggles.size();
    if (n == 0)
        return;

    const auto w = getWidth();
    // Integer division. For w 200 and n 3, tw is 64, and the toggles sit at 0, 68 and 136, ending
    // at 200. Any remainder pixels are left unused at the right.
    const auto tw = (w - 4 * (n - 1)) / n;
    auto x = 0;
    for (int i = 0; i < n; ++i)
    {
        // The clamps keep every width and gap inside the group when it is too narrow. For w 6 and
        // n 3, tw is 0 and every toggle is 0 wide.
        const auto width = std::max (0, std::min (tw, w - x));
        toggles[(size_t) i]->setBounds (x, 0, width, getHeight());
        x += width;
        if (i < n - 1)
            x += std::max (0, std::min (4, w - x));
    }
}
