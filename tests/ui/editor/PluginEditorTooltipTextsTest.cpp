/*
 * Checks that knobs bound to modulator and macro parameters answer their educational help text,
 * and that the help strip shows that text only while the tooltips switch is on. The first test
 * finds each parameter by name in the processor's modulatable list, builds a fresh knob over it
 * and polls a standalone strip. The second does the same through the editor's own macro knobs and
 * strip. After each flip of the switch the message queue is drained before any poll, and each poll
 * of a knob is followed by a poll with nothing.
 */
#include "ui/editor/EducationalTooltips.h"
#include "ui/editor/PluginEditor.h"
#include "ui/widgets/DragAndDropManager.h"
#include "ui/widgets/RModulableSimpleKnob.h"
#include "ui/widgets/TimerService.h"

#include "support/ProcessorHarness.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Exact, case-sensitive match on the name cut to 100 characters; returns the first hit, or nullptr
// when no parameter has that name.
QuenloftCore::MPF* parameterNamed (DravikAudioProcessor& p, const juce::String& name)
{
    for (auto* parameter : p.host.modulatable)
        if (parameter->getName (100) == name)
            return parameter;
    return nullptr;
}
} // namespace

// The modulators' texts reach the help strip through the knobs bound to their parameters; with
// tooltips switched off the strip shows nothing while the knobs still answer.
TEST (ModulatorTooltipTexts, ReachTheStripThroughTheModulatorKnobs)
{
    quenloft_test::ProcessorHarness harness;
    quenloft_test::ThemeRig theme;
    DragAndDropManager dragManager;
    TimerService timer;
    auto* tooltips = harness->settingsTree.getSwitch (SettingsTree::tooltipsId);
    ASSERT_NE (tooltips, nullptr);

    EducationalTooltips strip (theme.source, tooltips);

    const juce::String lfoRate ("Set the duration of one cycle of the LFO ");
    const juce::String smoothing ("Soften the transition between values for all linked destinations");
    // Each case holds a reference to one of the two strings above, so those strings must outlive
    // the array; the three LFO rates share one text and the three smoothings the other.
    const struct
    {
        const char* parameter;
        const juce::String& text;
    } cases[] = {
        { "lfo1 rate", lfoRate }, { "lfo2 rate", lfoRate }, { "lfo3 speed", lfoRate },
        { "rand1 smoothing", smoothing }, { "cached random smoothing", smoothing }, { "envF Smoothing", smoothing },
    };

    // The knob's own text is expected in both passes; only the strip's copy of it depends on the
    // switch.
    for (const bool on : { true, false })
    {
        tooltips->setValueNotifyingHost (on ? 1.0f : 0.0f);
        ASSERT_TRUE (quenloft_test::drainMessages());

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.parameter) + (on ? " on" : " off"));
            auto* parameter = parameterNamed (*harness, c.parameter);
            ASSERT_NE (parameter, nullptr);
            RModulableSimpleKnob knob (&harness->parameters, theme.source, "knob", dragManager, *parameter, timer);

            EXPECT_EQ (knob.getEducationalTooltipText(), c.text);
            strip.poll (&knob);
            EXPECT_EQ (strip.text, on ? c.text : juce::String());
            strip.poll (nullptr);
        }
    }
}

// The Play view's macro knobs in the editor answer the macros' text, and the editor's own strip
// shows it while tooltips are on.
TEST (ModulatorTooltipTexts, MacroKnobsOfThePlayView)
{
    quenloft_test::ProcessorHarness harness;
    auto& p = *harness;
    auto* tooltips = p.settingsTree.getSwitch (SettingsTree::tooltipsId);
    tooltips->setValueNotifyingHost (1.0f);
    DravikAudioProcessorEditor editor (p, p.parameters, 1.0f, 0);
    auto& strip = editor.scalable.educationalTooltips;
    // Polled by hand below, not on the editor's ticks.
    editor.scalable.timerService.removeCustomCallback (&strip.pointerPoll);
    ASSERT_TRUE (quenloft_test::drainMessages());

    const juce::String text ("High level controls linked to multiple parameters within the preset");
    for (auto* knob : editor.scalable.macroKnobs())
    {
        EXPECT_TRUE (knob->isVisible());
        EXPECT_EQ (knob->knobSlider.getEducationalTooltipText(), text);
        strip.poll (&knob->knobSlider);
        EXPECT_EQ (strip.text, text);
        strip.poll (nullptr);
    }

    // Off again: macroKnob1 stands in for the row of macro knobs, with its own text unchanged
    // while the strip stays empty.
    tooltips->setValueNotifyingHost (0.0f);
    ASSERT_TRUE (quenloft_test::drainMessages());
    strip.poll (&editor.scalable.macroKnob1.knobSlider);
    EXPECT_TRUE (strip.text.isEmpty());
    EXPECT_EQ (editor.scalable.macroKnob1.knobSlider.getEducationalTooltipText(), text);
}
