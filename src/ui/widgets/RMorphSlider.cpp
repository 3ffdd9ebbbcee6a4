/*
 * A vertical morph slider bound to one MPF parameter through its attachment, with a caption, a
 * track image, a thumb and a scaling combo. The caption, track and thumb are drawn in
 * paintOverChildren. It works with or without Parameters: with none it owns an empty matrix and
 * takes no drops. From construction to destruction it listens to its knob in the matrix and to the
 * drag manager. updateModifications, called by the matrix, also moves it onto or off the timer
 * service and queues a rebuild of the routings button. The pop-up drives the preview bar and the
 * focus callback.
 */
#include "ui/widgets/RMorphSlider.h"

#include "params/Parameters.h"
#include "ui/widgets/ModulatableControl.h"

#include <BinaryData.h>

#include <algorithm>
#include <cmath>

namespace
{
float stepOfSelectedOption (const QuenloftCore::MPF& parameter)
{
    const auto option = (size_t) parameter.getSelectedScalingOption();
    // An option past the end of the intervals gives 0, a range with no step.
    return option < parameter.scalingIntervals.size() ? parameter.scalingIntervals[option] : 0.0f;
}

juce::Image loadTrackImage()
{
    auto image = juce::ImageCache::getFromMemory (BinaryData::morphtrack_png, BinaryData::morphtrack_pngSize);
    // A missing or unreadable image gives an empty one, which paint then skips.
    if (! image.isValid())
        return {};
    // A private copy: the alpha change must not reach the cached original.
    auto region = image.getClippedImage (juce::Rectangle<int> (872, 180, 1100, 2400).getIntersection (image.getBounds()))
                      .createCopy();
    // The crop window was clipped to the image bounds, and the copy is dimmed to 60 % opacity.
    region.multiplyAllAlphas (0.6f);
    return region;
}
} // namespace

RMorphSlider::RMorphSlider (Parameters* parametersToUse, SourceInfo& source, TimerService& timer,
                            DragAndDropManager& manager, int knobIdToUse, QuenloftCore::MPF& parameterToUse,
                            juce::String nameToUse, float initial)
    : sourceInfo (&source),
      parameter (&parameterToUse),
      parameters (parametersToUse),
      knobId (knobIdToUse),
      unroutedMatrix (parametersToUse == nullptr ? std::make_unique<ModMatrix>() : nullptr),
      modMatrix (parametersToUse != nullptr ? &parametersToUse->modMatrix : unroutedMatrix.get()),
      attachment (parameterToUse, *this),
      timerService (&timer),
      initialValue (initial),
      name (std::move (nameToUse)),
      dragAndDropManager (manager)
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    // The step comes from the scaling option selected at construction; setNewScalingOptionInfo
    // renews it.
    setRange (0.0, 1.0, (double) stepOfSelectedOption (*parameter));
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setPopupDisplayEnabled (false, false, nullptr);
    attachment.sendInitialUpdate();

    setMouseCursor (juce::MouseCursor::PointingHandCursor);

    modulationDot.setInterceptsMouseClicks (false, false);
    modMatrix->addKnobListener (knobId, this);
    manageColors();
    updateModifications();

    scalingCombo.layoutMode = 2;
    addAndMakeVisible (scalingCombo);
    cornerOverlay.thinLeft = cornerOverlay.thinRight = cornerOverlay.thinTop = cornerOverlay.thinBottom = true;
    cornerOverlay.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (cornerOverlay);
    trackImage = loadTrackImage();
    thumbImage = juce::ImageCache::getFromMemory (BinaryData::morphthumb_png, BinaryData::morphthumb_pngSize);
    addChildComponent (modulationDot);
    addChildComponent (modulationsButton);
    // Sets the routings button from the matrix now; later changes reach it through
    // updateModifications.
    refreshModulationsButton();
    popupOffset = true;

    dragAndDropManager.addDestinationListener (this);
}

RMorphSlider::~RMorphSlider()
{
    dragAndDropManager.removeDestinationListener (this);
    if (onRepaintTimer)
        timerService->removeComponent (this);
    modMatrix->freeKnobListener (knobId, this);
}

void RMorphSlider::resized()
{
    const auto w = getWidth();
    cornerOverlay.setBounds (getLocalBounds());

    const auto innerWidth = std::max (0, w - 16);
    auto remaining = getHeight();
    const auto take = [&remaining] (int amount)
    {
        // Each take is cut to the height left, so a short slider squeezes the lower rows to 0
        // instead of going negative. Height 300 gives a caption at 16..28, a track at 38..250 and
        // a combo at 258..278. Height 200 leaves the track 162 px and the combo 0.
        const auto taken = std::clamp (amount, 0, std::max (0, remaining));
        remaining -= taken;
        return taken;
    };

    auto y = take (16);
    captionArea = { 8, y, innerWidth, take (12) };
    y += captionArea.getHeight();
    y += take (10);
    const auto trackHeight = take (212);
    // d centres a 72 px track: an inner width of 100 gives d 14, so the track starts at x 22 and
    // is 72 wide.
    const auto d = (int) ((float) (innerWidth - 72) / 2.0f);
    trackArea = { 8 + d, y, innerWidth - 2 * d, trackHeight };
    y += trackHeight;
    y += take (8);
    const auto comboHeight = take (20);

    // The dot takes the rightmost 20 px of the caption row.
    modulationDot.setBounds (captionArea.withTrimmedLeft (std::max (0, captionArea.getWidth() - 20)));
    // In the top margin at the left, clear of the caption and of the dot at its right.
    modulationsButton.setBounds (juce::Rectangle<int> (6, 0, 14, 16).getIntersection (getLocalBounds()));
    scalingCombo.setBounds (4, y, w - 8, comboHeight);
}

TextFitting::Placement RMorphSlider::captionPlacement() const
{
    const auto box = captionArea.toFloat();
    // The dot's place is kept for it even while it is hidden, so the caption does not jump.
    const auto freeRight = std::min (box.getRight(), modulationDot.dotInParent().getX() - TextFitting::neighbourGap);
    return TextFitting::place (sourceInfo->interfaceFont (16.0f).withExtraKerningFactor (0.1f), "MORPH", box,
                               juce::Justification::centred, { box.getX(), std::max (box.getX(), freeRight) });
}

juce::Range<float> RMorphSlider::relativeAmountEnds() const noexcept
{
    const auto p = 1.0f - (float) getValue();
    // p is the value flipped, as yOf takes it, and m maps the amount 0..1 onto -1..1. Value 0.4
    // and amount 0.75 give p 0.6 and m 0.5. Bipolar, that is 0.1..1.1, clamped to 0.1..1;
    // unipolar, it is 0.1..0.6.
    const auto m = 2.0f * (relativeAmount - 0.5f);
    auto a = relativeAmountBipolar ? p - m : p;
    auto b = relativeAmountBipolar ? p + m : p - m;
    a = std::clamp (a, 0.0f, 1.0f);
    b = std::clamp (b, 0.0f, 1.0f);
    return { std::min (a, b), std::max (a, b) };
}

bool RMorphSlider::liveModulationShown() const
{
    return ModulatableControl::liveModulationShown (*parameter);
}

std::tuple<bool, float, double> RMorphSlider::drawnStateNow()
{
    const bool live = liveModulationShown();
    const auto shown = live ? ModulatableControl::liveModulationValue (*parameter) : 0.0f;
    return { live, shown, getValue() };
}

void RMorphSlider::paintOverChildren (juce::Graphics& g)
{
    auto& theme = *sourceInfo;

    g.setColour (theme.colour (36));
    // This is drawn after the children, so the caption, track and thumb lie over the combo and the
    // corner overlay where they meet.
    TextFitting::draw (g, "MORPH", captionPlacement(), juce::Justification::centred);

    const auto track = trackArea.toFloat();
    g.setColour (theme.colour (41));
    g.fillRoundedRectangle (track, 36.0f);
    if (trackImage.isValid())
        g.drawImage (trackImage, track);
    g.setColour (theme.colour (35));
    g.drawRoundedRectangle (track, 36.0f, 1.0f);

    const auto cx = axisX();
    const auto p = 1.0f - (float) getValue();

    if (showRelativeAmount)
    {
        const auto ends = relativeAmountEnds();
        g.setColour (theme.colour (0));
        // The height is kept above 0 for an empty range.
        g.fillRoundedRectangle (cx - 2.5f, yOf (ends.getStart()), 5.0f, std::max (0.001f, 140.0f * ends.getLength()), 2.5f);
    }

    if (liveModulationShown())
    {
        // The live bar runs between the flipped live value and the flipped set value, both clamped
        // to 0..1, whichever of the two is higher.
        const auto q = std::clamp (1.0f - ModulatableControl::liveModulationValue (*parameter), 0.0f, 1.0f);
        const auto pc = std::clamp (p, 0.0f, 1.0f);
        g.setColour (theme.colour (31));
        g.fillRoundedRectangle (cx - 2.5f, yOf (std::min (pc, q)), 5.0f, 140.0f * std::abs (q - pc), 2.5f);
    }

    const auto thumbY = yOf (p);
    // The thumb is a 52 px disc centred on the axis at the flipped value.
    const juce::Rectangle<float> thumb (cx - 26.0f, thumbY - 26.0f, 52.0f, 52.0f);
    g.setColour (theme.colour (27));
    g.fillEllipse (thumb);
    g.setColour (theme.colour (24));
    g.drawEllipse (thumb, 1.0f);

    // While a source is dragged, a small ring replaces the thumb image.
    if (dropRing)
    {
        g.setColour (theme.colour (31));
        g.drawEllipse (cx - 10.0f, thumbY - 10.0f, 20.0f, 20.0f, 2.0f);
    }
    else if (thumbImage.isValid())
    {
        g.setColour (juce::Colours::white);
        // The image's origin is cut to whole pixels before drawing.
        const juce::Rectangle<float> square ((float) (int) (cx - 30.0f), (float) (int) (thumbY - 30.0f), 60.0f, 60.0f);
        g.drawImage (thumbImage, square, juce::RectanglePlacement::centred);
    }
}

void RMorphSlider::stoppedDragging()
{
    if (focusCallback)
        focusCallback();
}

juce::String RMorphSlider::getEducationalTooltipText()
{
    return "Vary between sample 1 and 2 according to the morph type";
}

void RMorphSlider::updateModifications()
{
    // A selected modulator id of 0 means none for this knob.
    const auto selected = modMatrix->selectedModForKnob[knobId] != 0;
    modulationDot.setVisible (selected);

    modulationDot.greyedOut = ! parameter->hasActiveRouting();
    modulationDot.repaint();

    // The service keeps duplicates and repaints once per entry: join once, and leave while
    // nothing is routed so that an idle slider costs nothing.
    if (selected && ! onRepaintTimer)
    {
        timerService->addComponent (this);
        onRepaintTimer = true;
    }
    else if (! selected && onRepaintTimer)
    {
        timerService->removeComponent (this);
        onRepaintTimer = false;
    }

    // The notice may come from a row of the button's own list, inside that row's action: the
    // rows are rebuilt once the action has returned.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<RMorphSlider> (this)]
                                     {
                                         // The slider may be deleted before the queued call runs;
                                         // the SafePointer then reads null and the call does
                                         // nothing.
                                         if (safe != nullptr)
                                             safe->refreshModulationsButton();
                                     });
}

void RMorphSlider::refreshModulationsButton()
{
    auto routings = modMatrix->getModListForKnob (knobId);
    const auto any = ! routings.empty();
    // The button hides when the knob has no routings.
    modulationsButton.setState (std::move (routings), modMatrix->getSelectedModForKnob (knobId).id);
    modulationsButton.setVisible (any);
}

void RMorphSlider::dragging (int, juce::Point<int>)
{
    if (dragActive)
        return;
    dragActive = true;
    dropRing = true;
    // The ring is painted rather than a child, so the slider repaints itself.
    repaint();
}

void RMorphSlider::dropped (int modIndex, juce::Point<int> screenPos)
{
    // A slider on a hidden view (or laid out under another panel while no second sample is
    // loaded) keeps its bounds: only a slider the user can see takes the routing.
    if (isShowing() && getScreenBounds().contains (screenPos) && parameters != nullptr)
        parameters->addModification (modIndex, knobId);

    dragActive = false;
    dropRing = false;
    // The drag state is cleared on every drop, taken or not.
    repaint();
}

void RMorphSlider::manageColors()
{
    // Colours are read from the theme at paint time, so a repaint is all a colour change needs.
    repaint();
}

int RMorphSlider::getKnobID()
{
    // The id is read from the parameter, not from the knobId given to the constructor.
    return parameter->knobId;
}

void RMorphSlider::showRelativeArcValue (float value, bool bipolar)
{
    relativeAmount = value;
    relativeAmountBipolar = bipolar;
    showRelativeAmount = true;
    repaint();
}

void RMorphSlider::clearRelativeArc()
{
    showRelativeAmount = false;
    repaint();
}

void RMorphSlider::mpc_focus (std::function<void()> callback)
{
    // stoppedDragging runs this callback at the end of each drag until mpc_unfocus clears it.
    focusCallback = std::move (callback);
    modulationDot.dimmed = true;
    modulationDot.repaint();
}

void RMorphSlider::mpc_unfocus()
{
    focusCallback = {};
    modulationDot.dimmed = false;
    modulationDot.repaint();
}

void RMorphSlider::setNewScalingOptionInfo (float, bool)
{
    // The parameter already holds the new option; its step is the one that counts. setRange
    // keeps the skew and leaves the stored value alone.
    setRange (0.0, 1.0, (double) stepOfSelectedOption (*parameter));
    repaint();
}
