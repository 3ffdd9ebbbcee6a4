/*
 * Checks, with the panels showing in a real desktop window, that dragging or dropping a modulator
 * onto a control routes it to that control's own parameter. Strip builds the three LFO panels, the
 * three envelope panels, both tab containers and the macros strip on one processor, all sharing
 * one drag manager. Tests broadcast drops at screen points, and routings() reads the resulting
 * (modulator id, knob id) pairs straight from the processor's mod matrix. The expected knob ids
 * come from knobIdOf rather than from the knobs. A screenshot test also samples frame and curve
 * colours in the rendered image.
 */
#include "support/ProcessorHarness.h"
#include "support/UiTestSupport.h"
#include "ui/modulation/MacrosComponent.h"
#include "ui/modulation/REnvelopeWKnobs.h"
#include "ui/modulation/RLFOWKnobs.h"
#include "ui/modulation/RMetaLFO.h"
#include "ui/modulation/RRemapWKnobs.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <utility>
#include <vector>

// Drops need controls that are showing, so these put the panels in a window.
namespace
{
using Routing = std::pair<int, int>;   // modulator id, knob id

// The LFO and envelope containers and the macros strip of the editor, on one processor.
struct Strip : juce::Component
{
    // Each page gets its own shape, envelope and parameter set entries. Only envelope 1 is handed
    // grainTiedToAmpEnv; the others get nullptr. Every panel shares the strip's drag manager and
    // timer service, so one broadcast drop reaches all of them.
    explicit Strip (quenloft_test::ProcessorHarness& h, SourceInfo& source) : harness (h), sourceInfo (source)
    {
        auto& set = harness->host.set;
        auto& model = harness->parameters;
        Formula* shapes[] = { &model.lfoShape1, &model.lfoShape2, &model.lfoShape3 };
        Envelope* envelopes[] = { &model.envelope1, &model.envelope2, &model.envelope3 };
        for (size_t i = 0; i < 3; ++i)
        {
            lfos.push_back (std::make_unique<RLFOWKnobs> (shapes[i], source, *set.lfoRate[i], *set.lfoGain[i], *set.lfoPhase[i],
                                                          *set.lfoModulus[i], &model, drags, timers));
            envs.push_back (std::make_unique<REnvelopeWKnobs> (source, *set.envelopeAttack[i], *set.envelopeDecay[i],
                                                               *set.envelopeSustain[i], *set.envelopeRelease[i], *set.attackTension[i],
                                                               *set.decayTension[i], *set.releaseTension[i], *envelopes[i], &model,
                                                               drags, timers, i == 0 ? harness->grainTiedToAmpEnv : nullptr));
        }
        const juce::String help = "Click and drag to assign modulation sources to parameters";
        // The LFO tabs carry 1, 2, 3 and the envelope tabs 4, 5, 6, page by page. The drag test
        // relies on this when it expects envelope tab 1 to route as modulator 5.
        lfoTabs = std::make_unique<RMetaLFO> (source, std::vector<juce::Component*> { lfos[0].get(), lfos[1].get(), lfos[2].get() },
                                              std::vector<int> { 1, 2, 3 }, std::vector<juce::String> { "lfo1", "lfo2", "lfo3" },
                                              std::vector<juce::String> { help, help, help }, drags);
        envTabs = std::make_unique<RMetaLFO> (source, std::vector<juce::Component*> { envs[0].get(), envs[1].get(), envs[2].get() },
                                              std::vector<int> { 4, 5, 6 }, std::vector<juce::String> { "env1", "env2", "env3" },
                                              std::vector<juce::String> { help, help, help }, drags);
        macros = std::make_unique<MacrosComponent> (source, &model, drags);
        addAndMakeVisible (*lfoTabs);
        addAndMakeVisible (*envTabs);
        addAndMakeVisible (*macros);
        // These bounds put the LFO frame at x 0, the envelope frame from x 310 and the macros
        // frame from y 170 to 200. The screenshot test samples its frame colours at those spots,
        // and the 570 by 210 window holds all three.
        lfoTabs->setBounds (0, 0, 304, 160);
        envTabs->setBounds (310, 0, 252, 167);
        macros->setBounds (0, 170, 260, 30);
    }
    // The editor's background, which the macros strip lets show through.
    void paint (juce::Graphics& g) override { g.fillAll (sourceInfo.colour (41)); }

    ~Strip() override
    {
        // The containers and the macros strip are reset first, before lfos and envs, whose panels
        // the tab containers were given as raw pointers.
        macros.reset();
        envTabs.reset();
        lfoTabs.reset();
    }

    // Pairs come in the order the matrix lists them, and the tests compare the whole vector
    // against drop order.
    std::vector<Routing> routings() const
    {
        std::vector<Routing> result;
        for (const auto& m : harness->parameters.modMatrix.modifications)
            result.emplace_back (m.modifierId, m.knobId);
        return result;
    }
    static juce::Point<int> centreOnScreen (juce::Component& c) { return c.getScreenBounds().getCentre(); }
    // A mouse down at (5, 5) on a tab is what switches its container's page; no mouse up follows.
    void select (RMetaLFO& tabs, int index)
    {
        auto& tab = *tabs.tabs[static_cast<size_t> (index)];
        tab.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, {}, 1.0f, 0.0f, 0.0f,
                                         0.0f, 0.0f, &tab, &tab, juce::Time::getCurrentTime(), { 5.0f, 5.0f },
                                         juce::Time::getCurrentTime(), 1, false));
    }
    // Drags a source from its component to a screen point and releases it there.
    static void dragTo (juce::Component& source, juce::Point<int> screenTarget)
    {
        // Both events share a down position of (5, 5) and carry the dragged flag. The first moves
        // 10 pixels right; the second is at the target, converted from screen to source-local
        // coordinates, and the mouse up is sent with it.
        const auto now = juce::Time::getCurrentTime();
        const juce::Point<float> start (5.0f, 5.0f);
        const auto end = source.getLocalPoint (nullptr, screenTarget).toFloat();
        for (auto at : { start + juce::Point<float> (10.0f, 0.0f), end })
        {
            juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &source, &source, now, start, now, 1, true);
            source.mouseDrag (e);
            if (at == end)
                source.mouseUp (e);
        }
    }

    quenloft_test::ProcessorHarness& harness;
    SourceInfo& sourceInfo;
    DragAndDropManager drags;
    TimerService timers;
    std::vector<std::unique_ptr<RLFOWKnobs>> lfos;
    std::vector<std::unique_ptr<REnvelopeWKnobs>> envs;
    std::unique_ptr<RMetaLFO> lfoTabs, envTabs;
    std::unique_ptr<MacrosComponent> macros;
};

class ModulatorPanelsDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QUENLOFT_REQUIRE_DISPLAY();
        harness = std::make_unique<quenloft_test::ProcessorHarness>();
        theme = std::make_unique<quenloft_test::ThemeRig>();
        strip = std::make_unique<Strip> (*harness, theme->source);
        // The strip goes into a desktop window, and the message loop runs until it reports
        // showing, so every test starts with the panels on screen.
        window = std::make_unique<quenloft_test::ScopedDesktopWindow> (*strip, juce::Rectangle<int> (100, 100, 570, 210));
        ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([this] { return strip->isShowing(); }));
    }
    void TearDown() override
    {
        // Teardown runs in reverse: the window goes before the strip it holds, and the strip
        // before the theme source and harness it references.
        window.reset();
        strip.reset();
        theme.reset();
        harness.reset();
    }

    // The knob id of the parameter with this ID, found on its own rather than through a knob, so
    // that a knob built on the wrong parameter does not set what the test expects.
    int knobIdOf (const juce::String& parameterId) const
    {
        // Scans the processor's modulatable parameters by parameter ID. When nothing matches, it
        // records a test failure and returns -1.
        for (auto* parameter : (*harness)->host.modulatable)
            if (parameter->getParameterID() == parameterId)
                return parameter->knobId;
        ADD_FAILURE() << "no parameter " << parameterId;
        return -1;
    }

    std::unique_ptr<quenloft_test::ProcessorHarness> harness;
    std::unique_ptr<quenloft_test::ThemeRig> theme;
    std::unique_ptr<Strip> strip;
    std::unique_ptr<quenloft_test::ScopedDesktopWindow> window;
};
} // namespace

TEST_F (ModulatorPanelsDisplayTest, DropRoutesOnlyTheVisibleControlAfterOtherPagesWereShown)
{
    auto& s = *strip;
    // Visiting pages 1 and 2 and then returning to 0 leaves the hidden pages lying over page 0. A
    // drop at the rate knob's centre is then over three rate knobs, and only the showing one may
    // take it.
    s.select (*s.lfoTabs, 1);
    s.select (*s.lfoTabs, 2);
    s.select (*s.lfoTabs, 0);
    // The hidden pages keep the bounds they had: right under the visible knobs.
    ASSERT_EQ (s.lfos[1]->rateKnob.getBounds(), s.lfos[0]->rateKnob.getBounds());

    s.drags.broadcastDropped (8, Strip::centreOnScreen (s.lfos[0]->rateKnob));
    EXPECT_EQ (s.routings(), (std::vector<Routing> { { 8, knobIdOf ("lfo1rate") } }));
}

TEST_F (ModulatorPanelsDisplayTest, EveryLfoAndEnvelopeKnobRoutesADropToItsOwnParameterButTheModulusTakesNone)
{
    auto& s = *strip;
    // The modulus knob is not a drop target, so a drop at its centre must leave the matrix empty.
    s.drags.broadcastDropped (7, Strip::centreOnScreen (s.lfos[0]->modulusKnob));
    EXPECT_TRUE (s.routings().empty());

    struct LfoPage
    {
        const char *rate, *gain, *phase;
    };
    const LfoPage lfoPages[] = { { "lfo1rate", "lfo1Gain", "lfo1Phase" },
                                 { "lfo2rate", "lfo2Gain", "lfo2Phase" },
                                 { "lfo3speed", "lfo3Gain", "lfo3Phase" } };
    struct EnvelopePage
    {
        const char *attack, *decay, *sustain, *release;
    };
    const EnvelopePage envelopePages[] = { { "envelope1attack", "envelope1decay", "envelope1sustain", "envelope1release" },
                                           { "envelope2attack", "envelope2decay", "envelope2sustain", "envelope2release" },
                                           { "envelope3attack", "envelope3decay", "envelope3sustain", "envelope3release" } };

    std::vector<Routing> expected;
    const auto drop = [&] (RModulableSimpleKnob& knob, const char* parameterId)
    {
        s.drags.broadcastDropped (7, Strip::centreOnScreen (knob));
        expected.emplace_back (7, knobIdOf (parameterId));
    };
    // Selecting page i on both containers shows that page's knobs. The drops accumulate, so after
    // page i the matrix must hold 7 × (i + 1) routings, in drop order.
    for (size_t i = 0; i < 3; ++i)
    {
        s.select (*s.lfoTabs, (int) i);
        s.select (*s.envTabs, (int) i);
        auto& lfo = *s.lfos[i];
        auto& envelope = *s.envs[i];
        drop (lfo.rateKnob, lfoPages[i].rate);
        drop (lfo.gainKnob, lfoPages[i].gain);
        drop (lfo.phaseKnob, lfoPages[i].phase);
        drop (envelope.attackKnob, envelopePages[i].attack);
        drop (envelope.decayKnob, envelopePages[i].decay);
        drop (envelope.sustainKnob, envelopePages[i].sustain);
        drop (envelope.releaseKnob, envelopePages[i].release);
        SCOPED_TRACE (i);
        EXPECT_EQ (s.routings(), expected);
    }
}

TEST_F (ModulatorPanelsDisplayTest, EveryRemapKnobRoutesADropToItsOwnParameter)
{
    // The remap panels as the editor builds them, side by side so that every one shows; the MIDI
    // inputs have no smoothing knob to drop on.
    auto& h = *harness;
    // This test uses its own drag manager, so only these remap panels hear its drops. The routings
    // still land on the harness's matrix, which strip->routings() reads.
    auto& set = h->host.set;
    auto& t = h->transporter;
    auto& model = h->parameters;
    DragAndDropManager drags;
    TimerService timers;
    struct Remap
    {
        Formula* curve;
        QuenloftCore::MPF *amount, *smoothing;
        const char *amountId, *smoothingId;
    };
    const Remap remaps[] = {
        { t.random1Curve, set.rand1Amount, set.rand1Smoothing, "rand1amount", "rand1smoothing" },
        { t.random2Curve, set.rand2Amount, set.rand2Smoothing, "rand2amount", "rand2smoothing" },
        { t.cachedRandomCurve, set.cachedRandomAmount, set.cachedRandomSmoothing, "cachedrandomamount", "cachedrandomsmoothing" },
        { t.envelopeFollowerCurve, set.envFAmount, set.envFSmoothing, "envFAmount", "envFSmoothing" },
        { t.noteNumberCurve, set.noteNumberAmount, set.noteNumberAmount, "notenumberamount", nullptr },
        { t.velocityCurve, set.noteVelocityAmount, set.noteVelocityAmount, "notevelocityamount", nullptr },
        { t.modWheelCurve, set.modKnobAmount, set.modKnobAmount, "modknobamount", nullptr },
        { t.pitchWheelCurve, set.pitchKnobAmount, set.pitchKnobAmount, "pitchknobamount", nullptr },
    };
    juce::Component row;
    std::vector<std::unique_ptr<RRemapWKnobs>> panels;
    for (const auto& r : remaps)
    {
        panels.push_back (std::make_unique<RRemapWKnobs> (theme->source, r.curve, r.amount, r.smoothing, timers, &model, drags,
                                                          r.smoothingId != nullptr));
        // Panel n sits at x = 150 n and is 140 wide, so the eighth ends at 1190, inside the
        // 1200-wide window.
        panels.back()->setBounds (150 * ((int) panels.size() - 1), 0, 140, 80);
        row.addAndMakeVisible (*panels.back());
    }
    quenloft_test::ScopedDesktopWindow rowWindow { row, { 50, 400, 1200, 80 } };
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&row] { return row.isShowing(); }));

    std::vector<Routing> expected;
    for (size_t i = 0; i < std::size (remaps); ++i)
    {
        drags.broadcastDropped (4, Strip::centreOnScreen (panels[i]->amountKnob));
        expected.emplace_back (4, knobIdOf (remaps[i].amountId));
        // Four remaps have smoothing, so 4 × 2 + 4 = 12 routings are expected in all.
        if (remaps[i].smoothingId != nullptr)
        {
            drags.broadcastDropped (4, Strip::centreOnScreen (panels[i]->smoothingKnob));
            expected.emplace_back (4, knobIdOf (remaps[i].smoothingId));
        }
    }
    EXPECT_EQ (strip->routings(), expected);
}

TEST_F (ModulatorPanelsDisplayTest, TabsAndMacroHandlesDragTheirModulatorsOntoControls)
{
    auto& s = *strip;
    // Envelope tab 1 carries id 5, and the macros handle must route as 18. The sustain knob
    // targeted is envs[0]'s, on the envelope page the strip starts on.
    Strip::dragTo (*s.envTabs->tabs[1], Strip::centreOnScreen (s.lfos[0]->gainKnob));
    Strip::dragTo (*s.macros->handles[2], Strip::centreOnScreen (s.envs[0]->sustainKnob));
    EXPECT_EQ (s.routings(), (std::vector<Routing> { { 5, knobIdOf ("lfo1Gain") }, { 18, knobIdOf ("envelope1sustain") } }));
}

TEST_F (ModulatorPanelsDisplayTest, Resting21TicksOnATabOpensItsPage)
{
    auto& s = *strip;
    auto& tab = *s.lfoTabs->tabs[2];
    const auto onTab = Strip::centreOnScreen (tab);

    // Leaving before the 21st tick cancels.
    s.drags.broadcastDragging (4, onTab);
    for (int i = 0; i < 10; ++i)
        tab.timerCallback();
    s.drags.broadcastDragging (4, onTab + juce::Point<int> (0, 100));
    for (int i = 0; i < 30; ++i)
        tab.timerCallback();
    EXPECT_FALSE (tab.getToggleState());
    EXPECT_FALSE (s.lfos[2]->isVisible());

    // Back on the tab, the count starts again. After leaving, twenty ticks do not open the page
    // and the 21st does: it shows LFO 3, hides LFO 1 and untoggles tab 0.
    s.drags.broadcastDragging (4, onTab);
    for (int i = 0; i < 20; ++i)
        tab.timerCallback();
    EXPECT_FALSE (tab.getToggleState()) << "not yet after 20 ticks";
    tab.timerCallback();
    EXPECT_TRUE (tab.getToggleState());
    EXPECT_TRUE (s.lfos[2]->isShowing());
    EXPECT_FALSE (s.lfos[0]->isVisible());
    EXPECT_FALSE (s.lfoTabs->tabs[0]->getToggleState());
    // This drop ends the drag that the dragging broadcasts began.
    s.drags.broadcastDropped (4, onTab);
}

TEST_F (ModulatorPanelsDisplayTest, Screenshot)
{
    auto& s = *strip;
    auto& lfo = *s.lfos[0];
    auto& shape = (*harness)->parameters.lfoShape1;
    const auto& c = theme->source;
    const auto background = c.colour (41);

    // A flat curve at the top: the area fills the whole curve, lighter near the top.
    shape.setToJSON (juce::JSON::parse (R"({"firstY":1,"lastY":1,"lastTension":0.5,"middlePoints":[]})"));
    auto image = quenloft_test::renderComponent (s);
    quenloft_test::saveSnapshot (image, "modulator-panels");
    // Sample points are in strip coordinates. The curve's bounds are offset by the panel's
    // position in its container and by the container's position in the strip.
    const auto curve = lfo.curve.getBounds() + lfo.getPosition() + s.lfoTabs->getPosition();
    // The area colours expected are the background overlaid with colours 32 and 33, so the fill is
    // checked as drawn over the background. The samples sit 60 pixels in, 4 below the curve's top
    // and 3 above its bottom.
    EXPECT_TRUE (quenloft_test::coloursAt (image, {
                                                      { { 0, 80 }, c.colour (37), "LFO container frame" },
                                                      { { 310, 80 }, c.colour (37), "envelope container frame" },
                                                      { { 0, 185 }, c.colour (37), "macros frame" },
                                                      { curve.getPosition() + juce::Point<int> (60, 4),
                                                        background.overlaidWith (c.colour (32)), "area near the top" },
                                                      { curve.getPosition() + juce::Point<int> (60, curve.getHeight() - 3),
                                                        background.overlaidWith (c.colour (33)), "area near the bottom" },
                                                  }, 8));

    // A row across a rising line: the line crosses it once; folded by 8, each of the eight
    // stacked bands crosses it too.
    shape.setToJSON (juce::JSON::parse (R"({"firstY":0,"lastY":1,"lastTension":0.5,"middlePoints":[]})"));
    // Renders only the curve and scans the row 8 pixels below its middle, from x 3 to 3 short of
    // the right edge. Each start of a run of pixels within 60 of colour 31 counts as one stroke.
    const auto strokesAcross = [&]
    {
        const auto picture = quenloft_test::renderComponent (lfo.curve);
        const auto y = lfo.curve.getHeight() / 2 + 8;
        int runs = 0;
        bool inside = false;
        for (int x = 3; x < picture.getWidth() - 3; ++x)
        {
            const auto on = quenloft_test::coloursClose (picture.getPixelAt (x, y), c.colour (31), 60);
            runs += on && ! inside ? 1 : 0;
            inside = on;
        }
        return runs;
    };
    EXPECT_EQ (strokesAcross(), 1);
    // A knob value of 1.0 selects the top step, 4, the same step the modulus tests give multiplier
    // 8.
    lfo.modulusKnob.setValue (1.0, juce::sendNotificationSync);
    EXPECT_EQ (lfo.curve.modulusStep, 4);
    EXPECT_EQ (strokesAcross(), 9);
    quenloft_test::saveSnapshot (quenloft_test::renderComponent (s), "modulator-panels-modulus-8");
}
