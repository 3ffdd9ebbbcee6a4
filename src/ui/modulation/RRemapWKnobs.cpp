/*
 * Lays out a remap source's panel: the curve fills the top, and a bottom strip of up to 38 pixels
 * holds the amount knob on the left half and, only when hasSmoothing is set, the smoothing knob on
 * the right half.
 */
#include "ui/modulation/RRemapWKnobs.h"

#include <algorithm>

RRemapWKnobs::RRemapWKnobs (SourceInfo& source, Formula* formula, QuenloftCore::MPF* amount,
                            QuenloftCore::MPF* smoothing, TimerService& timers, Parameters* parameters,
                            DragAndDropManager& drags, bool withSmoothing)
    : curve (source, formula, timers),
      amountKnob (parameters, source, "amount", drags, *amount, timers),
      smoothingKnob (parameters, source, "smoothing", drags, *smoothing, timers),
      amountAttachment (*amount, amountKnob, nullptr),
      smoothingAttachment (*smoothing, smoothingKnob, nullptr),
      sourceInfo (&source),
      hasSmoothing (withSmoothing)
{
    addAndMakeVisible (curve);
    addAndMakeVisible (amountKnob);
    addAndMakeVisible (smoothingKnob);

    amountKnob.tooltipAbove = false;
    smoothingKnob.tooltipAbove = false;
}

void RRemapWKnobs::paint (juce::Graphics& g)
{
    g.fillAll (sourceInfo->colour (41));
}

void RRemapWKnobs::resized()
{
    const auto w = getWidth(), h = getHeight();
    // For h = 100: strip 38, curve height 62, gap 6, and the knob row at y 68 with height 18.
    const auto strip = std::min (h, 38);
    curve.setBounds (0, 0, w, h - strip);

    const auto gap = std::min (strip, 6);
    const juce::Rectangle<int> row (0, h - strip + gap, w, std::min (strip - gap, 18));
    amountKnob.setBounds (row.withWidth (w / 2));
    if (hasSmoothing)
        smoothingKnob.setBounds (row.withTrimmedLeft (w / 2));
}
