/*
 * Wires one envelope's curve editor and four stage knobs to the envelope parameters. The
 * attachments write into the panel's own curve object and repaint the curve whenever they change
 * it. The constructor registers that curve with the broadcaster so the audio side can report a
 * position, and the destructor undoes this first of all. resized stacks the curve over a row of
 * four knobs and pins the optional switch in the curve's top-right corner.
 */
#include "ui/modulation/REnvelopeWKnobs.h"

#include <algorithm>

// The curve gets this panel's own formula, which is declared before it and so already exists when
// the curve is built; it also keeps the arrow cursor.
REnvelopeWKnobs::REnvelopeWKnobs (SourceInfo& source, QuenloftCore::MPF& attack, QuenloftCore::MPF& decay,
                                  QuenloftCore::MPF& sustain, QuenloftCore::MPF& release,
                                  QuenloftCore::MPF& attackTension, QuenloftCore::MPF& decayTension,
                                  QuenloftCore::MPF& releaseTension, EnvelopeBroadcaster& envelope,
                                  Parameters* parameters, DragAndDropManager& drags, TimerService& timers,
                                  juce::AudioParameterBool* ampSwitch)
    : broadcaster (envelope),
      curve (source, &formula, timers, false),
      attackKnob (parameters, source, "atk", drags, attack, timers),
      decayKnob (parameters, source, "dec", drags, decay, timers),
      sustainKnob (parameters, source, "sus", drags, sustain, timers),
      releaseKnob (parameters, source, "rel", drags, release, timers),
      attackAttachment (attack, attackKnob, formula, 0),
      decayAttachment (decay, decayKnob, formula, 1),
      sustainAttachment (sustain, sustainKnob, formula, 2),
      releaseAttachment (release, releaseKnob, formula, 3),
      // The curve's slope drags find these by position: attack, decay, release.
      attackTensionAttachment (attackTension, formula, 0),
      decayTensionAttachment (decayTension, formula, 1),
      releaseTensionAttachment (releaseTension, formula, 2),
      sourceInfo (source),
      ampToggle (source)
{
    // The attachments' first updates are posted, so these are in place before any of them runs.
    const juce::Component::SafePointer<RDrawableLFO> safeCurve (&curve);
    // Because the curve is reached through a SafePointer, a posted update that arrives after the
    // curve is gone repaints nothing.
    const auto repaintCurve = [safeCurve]
    {
        if (auto* c = safeCurve.getComponent())
            c->repaint();
    };
    for (auto* a : { &attackAttachment, &decayAttachment, &sustainAttachment, &releaseAttachment })
        a->onCurveChanged = repaintCurve;
    for (auto* a : { &attackTensionAttachment, &decayTensionAttachment, &releaseTensionAttachment })
        a->onCurveChanged = repaintCurve;

    // Whether the broadcaster took the curve is kept, and it decides if a moving position is
    // shown.
    showsPlayhead = broadcaster.addFormula (&formula);

    for (juce::Component* child : std::initializer_list<juce::Component*> { &attackKnob, &decayKnob, &sustainKnob, &releaseKnob, &curve })
        addAndMakeVisible (child);

    if (ampSwitch != nullptr)
    {
        addAndMakeVisible (ampToggle);
        ampToggle.toggleId = 3;
        // A null undo manager means switch changes are not recorded for undo.
        ampToggleAttachment = std::make_unique<juce::ButtonParameterAttachment> (*ampSwitch, ampToggle, nullptr);
        ampToggle.tooltipAbove = false;
    }

    setMouseCursor (juce::MouseCursor::PointingHandCursor);

    for (auto* knob : { &attackKnob, &decayKnob, &sustainKnob, &releaseKnob })
        knob->tooltipAbove = false;
}

REnvelopeWKnobs::~REnvelopeWKnobs()
{
    // First of all: the audio thread must stop writing into the curve before anything goes.
    broadcaster.removeFormula (&formula);
}

void REnvelopeWKnobs::paint (juce::Graphics& g)
{
    g.fillAll (sourceInfo.colour (41));
}

void REnvelopeWKnobs::resized()
{
    const auto w = getWidth(), h = getHeight();
    auto area = getLocalBounds();

    curve.setBounds (area.removeFromTop (103));

    // The switch takes a square of at most 30 px in the top-right corner, inset 4 px: with w = 200
    // it sits at x = 174 and is 22 px wide and high, and a tiny panel gives it zero size rather
    // than a negative one.
    const auto corner = std::min (w, 30);
    ampToggle.setBounds (w - corner + 4, 4, std::max (corner - 8, 0), std::max (std::min (h, 30) - 8, 0));
    // The switch overlaps the curve, so it is raised above it.
    ampToggle.setAlwaysOnTop (true);
    ampToggle.toFront (true);

    area.removeFromTop (6);
    auto row = area.removeFromTop (18);
    // The release knob takes what the first three quarters leave: with w = 203, q = 50 and release
    // gets 53.
    const auto q = w / 4;
    attackKnob.setBounds (row.removeFromLeft (q));
    decayKnob.setBounds (row.removeFromLeft (q));
    sustainKnob.setBounds (row.removeFromLeft (q));
    releaseKnob.setBounds (row);
}
