#include "support/ProcessorHarness.h"
#include "support/UiTestSupport.h"
#include "ui/fx/RFilterVisualization.h"
#include "ui/widgets/DragAndDropManager.h"
#include "ui/widgets/HorizontalModulableSlider.h"
#include "ui/widgets/RBigKnob.h"
#include "ui/widgets/RModulableSimpleKnob.h"
#include "ui/widgets/RMorphSlider.h"
#include "ui/widgets/TimerService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

// Every control that the shared timer animates, one of each kind, driven tick by tick as the
// audio thread moves its parameter's live modulation: it repaints on the ticks where what it draws
// changed, and on no other.

namespace
{
constexpr int lfo2 = 2;
constexpr int ticks = 20;

struct Rig
{
    Parameters& model() { return host->parameters; }
    Parameters::ParameterSet& set() { return host->host.set; }

    quenloft_test::ProcessorHarness host;
    quenloft_test::ThemeRig theme;
    TimerService timer;
    DragAndDropManager manager;
    // The clock a big knob's stripes drift by, in milliseconds.
    double clockMs = 1000.0;
};

struct Kind
{
    const char* name;
    // The parameter whose live modulation the control shows.
    std::function<QuenloftCore::MPF& (Rig&)> parameter;
    // Built as its panel builds it, after the parameter got its routing.
    std::function<std::unique_ptr<juce::Component> (Rig&)> make;
    // Whether the picture moves with time alone while notes play.
    bool movesWithTime = false;
};

std::unique_ptr<juce::Component> bigKnob (Rig& rig, QuenloftCore::MPF& parameter, int design)
{
    auto knob = std::make_unique<RBigKnob> (&rig.model(), rig.theme.source, rig.timer, parameter.knobId, parameter,
                                            "knob", 0.5f, nullptr);
    knob->knobDesign = design;
    knob->clockMs = [&rig] { return rig.clockMs; };
    knob->lastFrameTimeMs = rig.clockMs;
    knob->setBounds (0, 0, 104, 144);
    return knob;
}

const Kind kinds[] = {
    { "big knob (gain)", [] (Rig& r) -> QuenloftCore::MPF& { return *r.set().gain; },
      [] (Rig& r) { return bigKnob (r, *r.set().gain, 2); } },
    { "big knob with drifting stripes (rate)", [] (Rig& r) -> QuenloftCore::MPF& { return *r.set().rate; },
      [] (Rig& r) { return bigKnob (r, *r.set().rate, 4); }, true },
    { "simple knob (lfo1 rate)", [] (Rig& r) -> QuenloftCore::MPF& { return *r.set().lfoRate[0]; },
      [] (Rig& r) -> std::unique_ptr<juce::Component>
      {
          auto knob = std::make_unique<RModulableSimpleKnob> (&r.model(), r.theme.source, "rate", r.manager,
                                                              *r.set().lfoRate[0], r.timer);
          knob->setBounds (0, 0, 100, 20);
          return knob;
      } },
    { "horizontal slider (warp)", [] (Rig& r) -> QuenloftCore::MPF& { return *r.model().blurWarp; },
      [] (Rig& r) -> std::unique_ptr<juce::Component>
      {
          auto slider = std::make_unique<HorizontalModulableSlider> (*r.model().blurWarp, &r.model(), r.theme.source,
                                                                     r.manager, r.timer);
          slider->setBounds (0, 0, 200, 20);
          return slider;
      } },
    { "morph slider", [] (Rig& r) -> QuenloftCore::MPF& { return *r.set().morph; },
      [] (Rig& r) -> std::unique_ptr<juce::Component>
      {
          auto slider = std::make_unique<RMorphSlider> (&r.model(), r.theme.source, r.timer, r.manager, 17,
                                                        *r.set().morph, "morph", 0.5f);
          slider->setBounds (0, 0, 90, 294);
          return slider;
      } },
    { "filter display (cutoff)", [] (Rig& r) -> QuenloftCore::MPF& { return *r.model().filterCutoff; },
      [] (Rig& r) -> std::unique_ptr<juce::Component>
      {
          auto display = std::make_unique<RFilterVisualization> (r.theme.source, r.model().filterCutoff,
                                                                 r.model().filterResonance, r.model().filterType, r.timer);
          display->setBounds (0, 0, 200, 54);
          return display;
      } },
};
} // namespace

// While notes play, a held modulated value repaints nothing and a moving one repaints every tick;
// time alone moves only the drifting stripes; when the notes stop and the modulators rest, the
// control repaints once to take the live modulation away, then never again.
TEST (AnimatedControlsTest, RepaintExactlyWhenWhatTheyDrawChanges)
{
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE (kind.name);
        Rig rig;
        auto& parameter = kind.parameter (rig);
        rig.model().addModification (lfo2, parameter.knobId);
        ASSERT_TRUE (parameter.hasActiveRouting());
        auto control = kind.make (rig);
        control->setVisible (true);
        quenloft_test::drainMessages();
        ASSERT_EQ (std::count (rig.timer.components.begin(), rig.timer.components.end(), control.get()), 1)
            << "on the shared timer once";
        auto& repaints = quenloft_test::RepaintCounter::attachTo (*control);

        // A voice starts: the live modulation shows from the next tick.
        parameter.displayValue = 0.3f;
        parameter.resting = false;
        rig.timer.timerCallback();
        ASSERT_EQ (repaints.count, 1) << "the live modulation appears";

        struct Phase
        {
            const char* what;
            std::function<void (int)> beforeTick;
            int repaints;
        };
        const Phase phases[] = {
            { "held value", [] (int) {}, 0 },
            { "moving value", [&] (int i) { parameter.displayValue = 0.3f + 0.01f * (float) (i + 1); }, ticks },
            { "held again", [] (int) {}, 0 },
            { "time passes", [&] (int) { rig.clockMs += 16.0; }, kind.movesWithTime ? ticks : 0 },
            { "notes stopped, modulators at rest", [&] (int) { parameter.resting = true; rig.clockMs += 16.0; }, 1 },
            { "at rest", [&] (int) { rig.clockMs += 16.0; }, 0 },
        };
        for (const auto& phase : phases)
        {
            repaints.count = repaints.partial = 0;
            for (int i = 0; i < ticks; ++i)
            {
                phase.beforeTick (i);
                rig.timer.timerCallback();
            }
            EXPECT_EQ (repaints.count, phase.repaints) << phase.what;
            EXPECT_EQ (repaints.partial, 0) << phase.what;
        }
        control.reset();
    }
}
