/*
 * Builds and wires the big knob. The constructor binds a rotary slider to the parameter through an
 * attachment, then swaps in a stepped range for the selected scaling option, hooks slider
 * callbacks that keep a value label current, and registers with the mod matrix, the switch
 * parameter and a scaling connection. Calls that can arrive off the message thread post their
 * latest value into a slot and trigger one async update, which handleAsyncUpdate drains on the
 * message thread. The knob joins the shared timer at most once and leaves it in the destructor.
 */
#include "ui/widgets/RBigKnob.h"

#include "ui/widgets/ModulatableControl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
bool onMessageThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}

// Copies the float's 32 bits unchanged into the low word and sets bit 32 for bipolar, so one
// 64-bit store carries both: 0.5f bipolar packs to 0x13F000000.
std::uint64_t packScaling (float interval, bool bipolar)
{
    std::uint32_t bits = 0;
    std::memcpy (&bits, &interval, sizeof bits);
    return (std::uint64_t) bits | (bipolar ? (std::uint64_t (1) << 32) : 0);
}

// Inverse of packScaling: the low word goes back into a float bit for bit, and any set bit above
// it reads as bipolar.
std::pair<float, bool> unpackScaling (std::uint64_t packed)
{
    const auto bits = (std::uint32_t) (packed & 0xffffffffu);
    float interval = 0.0f;
    std::memcpy (&interval, &bits, sizeof interval);
    return { interval, (packed >> 32) != 0 };
}
} // namespace

RBigKnob::RBigKnob (Parameters* parametersToUse, SourceInfo& source, TimerService& timer, int knobIdToUse,
                    QuenloftCore::MPF& parameter, juce::String nameToShow, float initialValueToShow,
                    juce::AudioParameterBool* switchParameterToUse)
    : mpf (parameter),
      modulationDot (source),
      switchParameter (switchParameterToUse),
      sourceInfo (source),
      parameters (parametersToUse),
      knobId (knobIdToUse),
      name (std::move (nameToShow)),
      modulationsButton (parametersToUse->modMatrix, source, knobIdToUse),
      initialValue (initialValueToShow),
      modMatrix (parametersToUse->modMatrix),
      knobSlider (source, this),
      depthSlider (source),
      shadow (source),
      scalingChooser (source),
      timerService (timer),
      dropMark (source)
{
    // The selected option's index picks the bipolar flag here and the step interval once the
    // slider is attached.
    const auto option = (size_t) mpf.getSelectedScalingOption();

    knobSlider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knobSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 90, 0);
    knobSlider.setPopupDisplayEnabled (false, false, this, 2000);
    // A sweep of 1.6π radians, from 1.2π to 2.8π. With stopAtEnd true, a drag past either end
    // stops there instead of wrapping. ringGeometry reads these angles back for the rings.
    knobSlider.setRotaryParameters (1.2f * juce::MathConstants<float>::pi, 2.8f * juce::MathConstants<float>::pi, true);
    bipolarDisplay = mpf.scalingBipolar[option];

    // The initial value is overtaken at once by the parameter's own: the parameter is what shows.
    knobSlider.setValue (initialValue, juce::sendNotificationAsync);
    attachment = std::make_unique<juce::SliderParameterAttachment> (mpf, knobSlider, nullptr);
    // After the attachment, which installs the parameter's own range; the mapping stays.
    knobSlider.setNormalisableRange (ModulatableControl::steppedRange (knobSlider, mpf.scalingIntervals[option]));

    valueLabel.setFont (sourceInfo.interfaceFont (15.0f).withExtraKerningFactor (0.1f));
    valueLabel.setJustificationType (juce::Justification::centred);
    valueLabel.setInterceptsMouseClicks (false, false);

    // Each value change rewrites the label through the selected option's text function and
    // repaints the rings. Calling it once right away fills the label for the starting value.
    knobSlider.onValueChange = [this]
    {
        showValueText();
        repaint();
    };
    knobSlider.onValueChange();
    knobSlider.onDragStart = [this]
    {
        knobSlider.onValueChange();
        valueLabel.setColour (juce::Label::textColourId, valueTextColour.withAlpha ((juce::uint8) 0xff));
    };
    knobSlider.onDragEnd = [this] { valueLabel.setColour (juce::Label::textColourId, valueTextColour.withAlpha ((juce::uint8) 0xf0)); };
    addAndMakeVisible (knobSlider);

    // The depth value v, in 0 to 1, goes to the mod matrix as this knob's amount and shows as 2v −
    // 1 with two decimals: v 0.75 shows 0.50.
    depthSlider.onValueChange = [this]
    {
        const auto v = (float) depthSlider.getValue();
        modMatrix.editModAmountFromKnob (knobId, v);
        valueLabel.setText (depthPrefix + ":\n" + juce::String (2.0f * v - 1.0f, 2), juce::dontSendNotification);
        depthSlider.tooltipText = valueLabel.getText();
        repaint();
    };
    depthSlider.onDragStart = [this]
    {
        editingDepth = true;
        valueLabel.setColour (juce::Label::textColourId, valueTextColour);
        depthSlider.onValueChange();
    };
    // Ending a depth drag hands the label back to the value text by replaying the knob's value
    // callback.
    depthSlider.onDragEnd = [this]
    {
        editingDepth = false;
        valueLabel.setColour (juce::Label::textColourId, valueTextColour.withAlpha ((juce::uint8) 0xf0));
        knobSlider.onValueChange();
    };
    addChildComponent (depthSlider);

    nameLabel.setText (name.toUpperCase(), juce::dontSendNotification);
    nameLabel.setJustificationType (juce::Justification::centred);
    nameLabel.setFont (sourceInfo.interfaceFont (16.0f).withExtraKerningFactor (0.1f));
    addAndMakeVisible (nameLabel);

    modMatrix.addKnobListener (knobId, this);

    addChildComponent (modulationDot);
    manageColors();
    updateModifications();

    addAndMakeVisible (shadow);
    // With fewer than two options the chooser stays an unseen child, and resized reads its
    // visibility to decide the name's free width.
    if (mpf.getNumScalingOptions() >= 2)
        addAndMakeVisible (scalingChooser);
    addChildComponent (dropMark);

    // Built once the slider is attached and configured: it tells the knob the selected option.
    scalingConnection = std::make_unique<ScalingOptionConnection> (mpf, scalingChooser, *this);

    lastFrameTimeMs = clockMs();

    // A null switch leaves switchOn true, so only groupOn sets the alpha.
    if (switchParameter != nullptr)
    {
        switchParameter->addListener (this);
        switchOn = switchParameter->get();
        setGlobalAplha();
    }

    if (! mpf.getModulations().empty())
        joinTimer();
}

RBigKnob::~RBigKnob()
{
    // First: the switch parameter's thread may be calling in right now.
    if (switchParameter != nullptr)
        switchParameter->removeListener (this);
    // Drops an update already asked for, so handleAsyncUpdate cannot run against a knob being
    // destroyed.
    cancelPendingUpdate();

    modMatrix.freeKnobListener (knobId, this);
    timerService.removeComponent (this);
}

void RBigKnob::joinTimer()
{
    // paint calls this on every frame of a modulated knob, and the flag keeps the timer from
    // receiving the knob twice. The flag is never cleared, since only the destructor removes the
    // knob.
    if (registeredWithTimer)
        return;
    timerService.addComponent (this);
    registeredWithTimer = true;
}

void RBigKnob::showValueText()
{
    const auto option = (size_t) mpf.getSelectedScalingOption();
    if (option < mpf.textFunctions.size() && mpf.textFunctions[option])
        valueLabel.setText (mpf.textFunctions[option](mpf.get(), 0), juce::dontSendNotification);
}

// Draws nothing underneath: rings and decorations are painted in paintOverChildren.
void RBigKnob::paint (juce::Graphics&)
{
    // A routing added since the last paint: from now on the live ring moves with every tick.
    if (! mpf.getModulations().empty())
        joinTimer();
}

void RBigKnob::resized()
{
    const int W = getWidth();
    const int H = getHeight();
    // L is the dial's share of the height, 79% rounded down, and m is a tenth of the height as
    // margin. With W 100, H 120 and padding 0, this gives L 94, m 12 and the slider at (12, 12)
    // sized 76 by 70. The max calls keep sizes from going negative.
    const int L = std::min (H, (int) std::floor (0.79 * H));
    const int m = (int) std::floor ((double) H / 10.0);
    const int p = (int) std::floor (knobPadding);

    const auto sliderBounds = juce::Rectangle<int> (m + p, m + p, std::max (0, std::max (0, W - 2 * m) - 2 * p),
                                                    std::max (0, std::max (0, L - 2 * m) - 2 * p));
    knobSlider.setBounds (sliderBounds);

    // innerWidth drops a thirtieth of the height, giving 96 in the example. The value label gets 6
    // px per name character, centred on it: a six-letter name gives x 30 and width 36.
    const int innerWidth = W - std::min (W, H / 30);
    const int n = name.length();
    valueLabel.setBounds (innerWidth / 2 - 3 * n, 0, 6 * n, L);

    // The name row starts 7 px above the dial's end, 3 px lower outside an effect panel. In the
    // example that is y 90, with height min(H − L, 12% of H) = 14.
    const int nameY = L - 7 + (inEffectPanel ? 0 : 3);
    const int nameHeight = std::min (H - L, (int) std::floor (0.12 * H));
    nameLabel.setBounds (0, nameY, W, nameHeight);

    shadow.setBounds (-16, 4, innerWidth + 32, L + 32);
    shadow.toBack();
    // The shadow grounds the dial and stops short of the name.
    shadow.setClearBelow (nameY - shadow.getY());

    // The chooser's left edge is the value label's right edge, and its 20 px box is centred on the
    // name row: x 66, y 88 in the example.
    scalingChooser.setBounds (innerWidth / 2 - 3 * n + 6 * n, nameY + nameHeight / 2 - 9, 20, 20);
    // The chooser sits where a narrow face would end the name: the name stays left of it.
    if (scalingChooser.isVisible())
        nameLabel.setFreeRight ((float) (scalingChooser.getX() - nameLabel.getX()) - TextFitting::neighbourGap);
    else
        nameLabel.clearFreeRight();

    dropMark.setBounds (sliderBounds);
    dropMark.toFront (false);

    // The dot sits in the top-right corner, at most 24 px square.
    modulationDot.setBounds (W - std::min (W, 24), 0, std::min (W, 24), std::min (H, 24));
}

void RBigKnob::setKnobPadding (float padding)
{
    if (padding == knobPadding)
        return;
    knobPadding = padding;
    resized();
}

void RBigKnob::updateModifications()
{
    // The dot shows while the mod matrix holds a selected routing with a non-zero id for this
    // knob. It is greyed while the parameter has no active routing.
    modulationDot.setVisible (modMatrix.getSelectedModForKnob (knobId).id != 0);
    modulationDot.greyedOut = ! mpf.hasActiveRouting();
}

bool RBigKnob::hidesDropMark (int id) noexcept
{
    return id == 10010 || id == 10011 || id == 10031 || id == 10056 || id == 10096;
}

void RBigKnob::dragging (int, juce::Point<int>)
{
    // The mark is raised once per drag: dragHighlighted blocks repeats until dropped clears it.
    // The id checked is the parameter's mpf.knobId.
    if (hidesDropMark (mpf.knobId) || dragHighlighted)
        return;
    dragHighlighted = true;
    dropMark.setVisible (true);
}

void RBigKnob::dropped (int sourceId, juce::Point<int> screenPosition)
{
    // A knob on a hidden page keeps bounds that overlap the visible one's.
    if (isShowing() && getScreenBounds().contains (screenPosition))
        parameters->addModification (sourceId, knobId);

    // Every knob that hears the drop clears its mark, whether or not the drop landed on it.
    dragHighlighted = false;
    dropMark.setVisible (false);
}

void RBigKnob::manageColors()
{
    // valueTextColour is kept because the drag callbacks derive the label's alpha variants from
    // it.
    const auto accent = sourceInfo.paletteColour (1);
    knobSlider.setColour (juce::Slider::thumbColourId, accent);
    knobSlider.setColour (juce::Slider::trackColourId, accent);
    valueTextColour = sourceInfo.colour (36);
    valueLabel.setColour (juce::Label::textColourId, valueTextColour);
    nameLabel.setColour (juce::Label::textColourId, valueTextColour);
    repaint();
}

void RBigKnob::setGlobalAplha()
{
    if (! onMessageThread())
    {
        // The posted bool is a bare flag: only its presence is read.
        pendingAlpha.post (true);
        triggerAsyncUpdate();
        return;
    }
    applyGlobalAlpha();
}

void RBigKnob::applyGlobalAlpha()
{
    // For example, switchOn true with groupOn false gives 0.5, and that same value is set on the
    // knob and on each direct child.
    const auto alpha = switchOn && groupOn ? 1.0f : 0.5f;
    setAlpha (alpha);
    for (auto* child : getChildren())
        child->setAlpha (alpha);
}

void RBigKnob::parameterValueChanged (int parameterIndex, float value)
{
    if (switchParameter == nullptr || parameterIndex != switchParameter->getParameterIndex())
        return;
    // Always handed over, even on the message thread: the host may be inside its own call chain.
    pendingSwitchValue.post (value);
    triggerAsyncUpdate();
}

void RBigKnob::setNewScalingOptionInfo (float interval, bool bipolar)
{
    if (! onMessageThread())
    {
        pendingScaling.post (packScaling (interval, bipolar));
        triggerAsyncUpdate();
        return;
    }
    // This call is newer than anything still waiting from another thread.
    pendingScaling.discard();
    applyScalingOption (interval, bipolar);
}

void RBigKnob::applyScalingOption (float interval, bool bipolar)
{
    // bipolarDisplay moves the value ring's start to the middle of the sweep in valueRingAngles.
    ModulatableControl::applyStep (knobSlider, interval);
    bipolarDisplay = bipolar;
    repaint();
}

void RBigKnob::handleAsyncUpdate()
{
    // take empties each slot, so a posted value is applied once; scaling is applied before the
    // switch and alpha.
    if (const auto scaling = pendingScaling.take())
    {
        const auto [interval, bipolar] = unpackScaling (*scaling);
        applyScalingOption (interval, bipolar);
    }

    const auto switchValue = pendingSwitchValue.take();
    const auto alphaAsked = pendingAlpha.take().has_value();

    if (switchValue.has_value())
    {
        // On from the middle up, as the switch's effect reads it; not a number counts as on.
        switchOn = ! (*switchValue < 0.5f);
        repaint();
    }
    // One recomputation covers both a switch change and an alpha request.
    if (switchValue.has_value() || alphaAsked)
        applyGlobalAlpha();
}
