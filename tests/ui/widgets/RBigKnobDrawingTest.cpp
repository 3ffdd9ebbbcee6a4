#include "engine/SampleTestSupport.h"
#include "processor/ProcessorTestSupport.h"
#include "support/ProcessorHarness.h"
#include "support/UiTestSupport.h"
#include "ui/widgets/RBigKnob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

using quenloft_test::ColourProbe;
using quenloft_test::coloursAt;
using quenloft_test::renderComponent;

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
constexpr float startAngle = 1.2f * pi;
constexpr float endAngle = 2.8f * pi;
constexpr float travel = endAngle - startAngle;
constexpr int lfo2 = 2;
constexpr float scale = 4.0f; // snapshots are taken at four times the size, so thin strokes cover whole pixels

using Pick = QuenloftCore::MPF* (*) (const Parameters::ParameterSet&);

// A 104 x 144 big knob on a parameter of a real processor, as the editor builds it.
struct KnobRig
{
    // A prepared processor renders notes; an unprepared one is enough for the model.
    KnobRig (Pick pick, const juce::String& name, int design, bool hideShadow = false, bool prepared = false)
        : harness (prepared ? std::make_unique<quenloft_test::ProcessorHarness> (44100.0, 512)
                            : std::make_unique<quenloft_test::ProcessorHarness>()),
          parameter (*pick (processor().host.set))
    {
        knob = std::make_unique<RBigKnob> (&model(), theme.source, timer, parameter.knobId, parameter, name, 0.5f, nullptr);
        knob->knobDesign = design;
        knob->knobSlider.activeLook = design == 2;
        knob->setSize (104, 144);
        knob->shadow.setVisible (! hideShadow);
    }

    DravikAudioProcessor& processor() { return **harness; }
    Parameters& model() { return processor().parameters; }
    void setValue (float v) { parameter.setValueNotifyingHost (v); }

    juce::Image render() { return renderComponent (*knob, background, scale); }
    // The same knob without its decoration: what the decoration is drawn over.
    juce::Image renderUndecorated()
    {
        const auto design = knob->knobDesign;
        knob->knobDesign = 2;
        auto image = render();
        knob->knobDesign = design;
        return image;
    }

    // An image pixel under a point of the knob.
    static juce::Point<int> pixelAt (juce::Point<float> p) { return { (int) std::floor (p.x * scale), (int) std::floor (p.y * scale) }; }
    juce::Point<int> ringPixel (float fractionOfTravel) const
    {
        const auto ring = knob->ringGeometry();
        return pixelAt (ring.centre.getPointOnCircumference (ring.radius, startAngle + fractionOfTravel * travel));
    }

    std::unique_ptr<quenloft_test::ProcessorHarness> harness;
    quenloft_test::ThemeRig theme;
    TimerService timer;
    QuenloftCore::MPF& parameter;
    std::unique_ptr<RBigKnob> knob;
    juce::Colour background = theme.source.colour (41);
};

QuenloftCore::MPF* rate (const Parameters::ParameterSet& s) { return s.rate; }
QuenloftCore::MPF* size (const Parameters::ParameterSet& s) { return s.sizeRatio; }
QuenloftCore::MPF* scatter (const Parameters::ParameterSet& s) { return s.scatter; }
QuenloftCore::MPF* scan (const Parameters::ParameterSet& s) { return s.scan; }
QuenloftCore::MPF* macro1 (const Parameters::ParameterSet& s) { return s.macros[0]; }
QuenloftCore::MPF* gain (const Parameters::ParameterSet& s) { return s.gain; }
QuenloftCore::MPF* pan (const Parameters::ParameterSet& s) { return s.pan; }

juce::Colour over (juce::Colour below, juce::Colour above) { return below.overlaidWith (above); }
} // namespace

// The rings' circle: the largest square of the slider, a gap of a twelfth of it (an eleventh with
// a decoration) all round.
TEST (RBigKnobDrawingTest, RingCircleAroundTheSlider)
{
    struct Case
    {
        int width, height;
        float padding;
        int design;
        juce::Point<float> centre;
        float radius;
    };
    // 104 x 144: slider (14, 14, 76, 85); 200 x 100: slider (10, 10, 180, 59), wider than high.
    const Case cases[] = {
        { 104, 144, 0.0f, 2, { 52.0f, 56.5f }, (76.0f + 2.0f * 76.0f / 12.0f) / 2.0f },
        { 104, 144, 0.0f, 4, { 52.0f, 56.5f }, (76.0f + 2.0f * 76.0f / 11.0f) / 2.0f },
        { 104, 144, 4.0f, 2, { 52.0f, 56.5f }, (68.0f + 2.0f * 68.0f / 12.0f) / 2.0f },
        { 200, 100, 0.0f, 6, { 100.0f, 39.5f }, (59.0f + 2.0f * 59.0f / 11.0f) / 2.0f },
        { 40, 0, 0.0f, 2, { 20.0f, 0.0f }, 0.0f },
    };
    KnobRig rig (gain, "gain", 2);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + " design " + juce::String (c.design));
        rig.knob->knobDesign = c.design;
        rig.knob->knobPadding = c.padding;
        rig.knob->setSize (c.width, c.height);
        rig.knob->resized();
        const auto ring = rig.knob->ringGeometry();
        EXPECT_NEAR (ring.centre.x, c.centre.x, 1.0e-4f);
        EXPECT_NEAR (ring.centre.y, c.centre.y, 1.0e-4f);
        EXPECT_NEAR (ring.radius, c.radius, 1.0e-4f);
        EXPECT_FLOAT_EQ (ring.startAngle, startAngle);
        EXPECT_FLOAT_EQ (ring.endAngle, endAngle);
        renderComponent (*rig.knob); // an empty knob paints nothing and does not fail
    }
}

// The four rings by their pixels: the track, the value (from the middle when bipolar), the amount
// being edited in the modulation pop-up, and the live modulation of a sounding voice.
TEST (RBigKnobDrawingTest, RingsShowValueEditedAmountAndLiveModulation)
{
    enum Look { track, value, editedOverTrack, editedOverValue, live };
    struct Probe
    {
        float at; // fraction of the travel
        Look look;
    };
    struct Case
    {
        const char* what;
        Pick pick;
        float value;
        bool bipolar = false;
        std::optional<std::pair<float, bool>> edited = {}; // amount, bipolar
        bool routed = false, activeRouting = true, resting = true;
        float display = 0.0f;
        std::vector<Probe> probes;
        const char* option = nullptr; // else the first
        int theme = 0;
    };
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        { "unipolar value", gain, 0.3f, false, {}, false, true, true, 0.0f, { { 0.02f, value }, { 0.28f, value }, { 0.32f, track }, { 0.98f, track } } },
        { "bipolar from the middle", pan, 0.8f, true, {}, false, true, true, 0.0f, { { 0.45f, track }, { 0.55f, value }, { 0.78f, value }, { 0.85f, track } } },
        { "bipolar at the middle: zero length", pan, 0.5f, true, {}, false, true, true, 0.0f, { { 0.48f, track }, { 0.5f, track }, { 0.52f, track } } },
        { "edited 1.0 from 0.8: clipped at the end", gain, 0.8f, false, std::make_pair (1.0f, false), false, true, true, 0.0f,
          { { 0.7f, value }, { 0.85f, editedOverTrack }, { 0.97f, editedOverTrack } } },
        { "edited 0.5: zero length", gain, 0.4f, false, std::make_pair (0.5f, false), false, true, true, 0.0f, { { 0.38f, value }, { 0.43f, track } } },
        { "edited 0.75 bipolar round the value", gain, 0.5f, false, std::make_pair (0.75f, true), false, true, true, 0.0f,
          { { 0.2f, value }, { 0.3f, editedOverValue }, { 0.7f, editedOverTrack }, { 0.8f, track } } },
        { "live: step 1/8 puts 0.6 on 0.5", rate, 0.75f, false, {}, true, true, false, 0.6f,
          { { 0.45f, value }, { 0.53f, live }, { 0.7f, live }, { 0.8f, track } }, "bpm sync" },
        { "live below the value", gain, 0.7f, false, {}, true, true, false, 0.2f, { { 0.1f, value }, { 0.3f, live }, { 0.65f, live }, { 0.8f, track } } },
        { "live above the value", gain, 0.2f, false, {}, true, true, false, 0.9f, { { 0.1f, value }, { 0.3f, live }, { 0.85f, live }, { 0.95f, track } } },
        { "live NaN counts as 0", gain, 0.5f, false, {}, true, true, false, nan, { { 0.05f, live }, { 0.45f, live }, { 0.6f, track } } },
        { "no live ring at rest", gain, 0.7f, false, {}, true, true, true, 0.2f, { { 0.3f, value }, { 0.8f, track } } },
        { "no live ring with the routing off", gain, 0.7f, false, {}, true, false, false, 0.2f, { { 0.3f, value }, { 0.8f, track } } },
        { "light theme", gain, 0.7f, false, std::make_pair (0.6f, false), true, true, false, 0.2f,
          { { 0.1f, value }, { 0.3f, live }, { 0.75f, editedOverTrack }, { 0.95f, track } }, nullptr, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        KnobRig rig (c.pick, "knob", 2, true);
        if (c.option != nullptr)
        {
            ASSERT_TRUE (quenloft_test::ProcessorHarness::selectOption (rig.parameter, c.option));
        }
        ASSERT_EQ (rig.knob->bipolarDisplay, c.bipolar);
        rig.setValue (c.value);
        ASSERT_FLOAT_EQ ((float) rig.knob->knobSlider.getValue(), c.value);
        if (c.edited)
            rig.knob->knobSlider.showRelativeArcValue (c.edited->first, c.edited->second);
        if (c.routed)
        {
            rig.model().addModification (lfo2, rig.parameter.knobId);
            ASSERT_EQ (rig.parameter.getModulations().size(), 1u);
            const auto& routing = *rig.parameter.getModulations().front();
            rig.model().modMatrix.editActiveStateFromId (routing.id, c.activeRouting);
        }
        rig.parameter.displayValue = c.display;
        rig.parameter.resting = c.resting;
        rig.theme.setTheme (c.theme);
        rig.background = rig.theme.source.colour (41);

        const auto trackColour = over (rig.background, rig.theme.source.colour (0));
        const auto valueColour = over (trackColour, rig.theme.source.colour (2));
        const auto edited = juce::Colour (0x8cffffffu);
        const juce::Colour looks[] = { trackColour, valueColour, over (trackColour, edited), over (valueColour, edited), rig.theme.source.colour (31) };

        std::vector<ColourProbe> probes;
        for (const auto& p : c.probes)
            probes.push_back ({ rig.ringPixel (p.at), looks[p.look], "" });
        const auto image = rig.render();
        EXPECT_TRUE (coloursAt (image, probes, 10));
        quenloft_test::saveSnapshot (image, "big-knob-rings-" + juce::String (&c - cases));
    }
}

// With a routing on the parameter and a held note rendering, the live ring shows; once the voice
// has fallen silent it goes.
TEST (RBigKnobDrawingTest, LiveRingFollowsARenderingNote)
{
    KnobRig rig (gain, "gain", 2, true, true);
    rig.harness->loadAudio (0, quenloft_test::makeSine (2, 44100, 44100.0, 440.0), 44100);
    rig.setValue (0.5f);
    rig.model().addModification (lfo2, rig.parameter.knobId);
    rig.model().modMatrix.editModAmountFromKnob (rig.parameter.knobId, 1.0f);

    const auto live = rig.theme.source.colour (31);
    // Pixels of the ring (not the dot in the corner) in the live colour.
    const auto liveOnRing = [&] (const juce::Image& image)
    {
        const auto ring = rig.knob->ringGeometry();
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const juce::Point<float> p (((float) x + 0.5f) / scale, ((float) y + 0.5f) / scale);
                if (std::abs (p.getDistanceFrom (ring.centre) - ring.radius) < 0.5f && ! rig.knob->modulationDot.getBounds().toFloat().contains (p)
                    && quenloft_test::coloursClose (image.getPixelAt (x, y), live, 12))
                    ++count;
            }
        return count;
    };
    EXPECT_EQ (liveOnRing (rig.render()), 0) << "at rest";

    rig.harness->render (512, quenloft_test::midiOf ({ quenloft_test::on (60) }));
    for (int block = 0; block < 200 && std::abs (rig.parameter.displayValue.load() - 0.5f) < 0.1f; ++block)
        rig.harness->render (512);
    ASSERT_FALSE (rig.parameter.resting.load());
    const auto m = rig.parameter.displayValue.load();
    ASSERT_GE (std::abs (m - 0.5f), 0.05f) << "the routing moves the display value";
    const auto image = rig.render();
    quenloft_test::saveSnapshot (image, "big-knob-live");
    EXPECT_GT (liveOnRing (image), 20) << "display value " << m;

    rig.harness->render (44100 * 4, quenloft_test::midiOf ({ quenloft_test::off (60) }));
    ASSERT_TRUE (rig.parameter.resting.load());
    EXPECT_EQ (liveOnRing (rig.render()), 0) << "silent again";
}

// Before drawing: effect knobs for a time read TIME, a knob without decoration puts its tooltip
// lower, an effect knob takes its bipolar look from the parameter, and a decorated knob maps its
// decoration area.
TEST (RBigKnobDrawingTest, PreparationOfLabelTooltipAndDecorationArea)
{
    struct Case
    {
        bool inEffectPanel;
        int design;
        const char* name;
        const char* label;
        bool tooltipLower;
        bool bipolar; // the parameter's own flag is set, its option is unipolar
        bool mapped;
    };
    const Case cases[] = {
        { false, 2, "gain", "GAIN", true, false, false },
        { false, 4, "rate free", "RATE FREE", false, false, true },
        { true, 2, "rate free", "TIME FREE", false, true, false },
        { true, 2, "rate sync", "TIME SYNC", false, true, false },
        { true, 2, "rate", "RATE", false, true, false },
        { true, 3, "rate sync rate", "TIME SYNC TIME", false, true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name + juce::String (c.inEffectPanel ? " in an effect panel" : " in the editor"));
        KnobRig rig (gain, c.name, c.design);
        rig.parameter.bipolarDisplay = true;
        if (c.inEffectPanel)
            rig.knob->placeInEffectPanel();
        // Laid out, not yet painted: the first frame must already show the final name.
        rig.knob->setSize (105, 144);
        EXPECT_EQ (rig.knob->nameLabel.getText(), c.label);
        rig.knob->setSize (104, 144);
        rig.render();
        EXPECT_EQ (rig.knob->nameLabel.getText(), c.label);
        EXPECT_EQ (rig.knob->knobSlider.tooltipLower, c.tooltipLower);
        EXPECT_EQ (rig.knob->bipolarDisplay, c.bipolar);
        ASSERT_EQ ((bool) rig.knob->mapX, c.mapped);
        if (! c.mapped)
            continue;
        // The slider is (14, 14, 76, 85): the area is inset 21 across and 25 down.
        EXPECT_EQ (rig.knob->designArea, juce::Rectangle<float> (35.0f, 39.0f, 34.0f, 35.0f));
        EXPECT_FLOAT_EQ (rig.knob->mapX (0.0f), 35.0f);
        EXPECT_FLOAT_EQ (rig.knob->mapX (1.0f), 69.0f);
        EXPECT_FLOAT_EQ (rig.knob->mapY (0.0f), 74.0f);
        EXPECT_FLOAT_EQ (rig.knob->mapY (1.0f), 39.0f);
        EXPECT_FLOAT_EQ (rig.knob->mapY (0.5f), 56.5f);
    }
}

// Design 1: four rows of four bars, as wide as 0.8 times the size, shaded across the area.
TEST (RBigKnobDrawingTest, SizeDesignBarsWidenWithTheSize)
{
    KnobRig rig (size, "size", 1);
    rig.setValue (0.2f); // size 5: bars 4 wide
    const auto plain = rig.renderUndecorated();
    const auto image = rig.render();
    quenloft_test::saveSnapshot (image, "big-knob-design-1");

    const auto c18 = rig.theme.source.colour (18);
    const auto c19 = rig.theme.source.colour (19);
    const float a = 0.05f + 0.15f * 5.0f / 25.0f, b = 1.0f - 2.0f * a, w = 4.0f;
    std::vector<ColourProbe> probes;
    for (int row = 0; row < 4; ++row)
    {
        const auto y = 74.0f - 35.0f * (0.1f + 0.8f * (float) row / 3.0f);
        for (int column = 0; column < 4; ++column)
        {
            const auto x = 35.0f + 34.0f * (a + b * (float) column / 3.0f);
            const auto p = (x - 35.0f) / 34.0f;
            const auto shade = row % 2 == 0 ? c18.interpolatedWith (c19, p) : c19.interpolatedWith (c18, p);
            probes.push_back ({ KnobRig::pixelAt ({ x, y }), shade, "bar centre" });
            probes.push_back ({ KnobRig::pixelAt ({ x - w / 2.0f + 0.3f, y }), shade, "inside the left end" });
            for (auto outside : { KnobRig::pixelAt ({ x - w / 2.0f - 0.5f, y }), KnobRig::pixelAt ({ x + w / 2.0f + 0.5f, y }),
                                  KnobRig::pixelAt ({ x, y - 1.5f }) })
                probes.push_back ({ outside, plain.getPixelAt (outside.x, outside.y), "beside the bar" });
        }
    }
    EXPECT_TRUE (coloursAt (image, probes, 10));
}

// Design 3 with no scatter: five bar pairs on the centre line, B, B/2, B/4, B/8 and B/16 high;
// with full scatter the pairs spread a quarter of the area apart.
TEST (RBigKnobDrawingTest, ScatterDesignBarsSpreadFromTheCentre)
{
    KnobRig rig (scatter, "scatter", 3);
    const auto c22 = rig.theme.source.colour (22);
    const auto c23 = rig.theme.source.colour (23);
    const float xc = 52.0f, yc = 56.5f, B = 35.0f + 10.0f;

    rig.setValue (0.0f);
    const auto plain = rig.renderUndecorated();
    auto image = rig.render();
    quenloft_test::saveSnapshot (image, "big-knob-design-3-none");
    const auto column = (int) (xc * scale) - 1;
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE ("bar " + juce::String (i));
        const auto e = std::pow (2.0f, (float) -i);
        const auto top = yc - B * e / 2.0f;
        const auto above = (int) std::floor (top * scale) - 2;
        const auto below = (int) std::ceil (top * scale) + 1;
        // At its top each bar starts with its first colour at alpha e over the taller ones, twice:
        // both bars of the pair lie there.
        const auto first = (i % 2 == 0 ? c23 : c22).withAlpha (e);
        EXPECT_TRUE (quenloft_test::coloursClose (image.getPixelAt (column, below),
                                                  image.getPixelAt (column, above).overlaidWith (first).overlaidWith (first), 6));
        if (i == 0)
        {
            EXPECT_TRUE (quenloft_test::coloursClose (image.getPixelAt (column, above), plain.getPixelAt (column, above)));
        }
    }
    for (auto x : { xc - 2.0f, xc + 2.0f, xc - 8.5f, xc + 8.5f })
    {
        const auto p = KnobRig::pixelAt ({ x, yc - 5.0f });
        EXPECT_TRUE (quenloft_test::coloursClose (image.getPixelAt (p.x, p.y), plain.getPixelAt (p.x, p.y))) << "nothing beside the centre at " << x;
    }

    // s = 1: q = 16, bar i at 0.5 ± i/8 of the area with alpha 2^(-i/16).
    rig.setValue (1.0f);
    image = rig.render();
    quenloft_test::saveSnapshot (image, "big-knob-design-3-full");
    std::vector<ColourProbe> probes;
    for (int i = 1; i < 5; ++i)
        for (auto side : { -1.0f, 1.0f })
        {
            const auto x = xc + side * 34.0f * (float) i / 8.0f;
            const auto e = std::pow (2.0f, -(float) i / 16.0f);
            const auto top = yc - B * e / 2.0f;
            const auto y = yc - 5.0f;
            const auto shade = i % 2 == 0 ? c23.interpolatedWith (c22, (y - top) / (B * e)) : c22.interpolatedWith (c23, (y - top) / (B * e));
            const auto onBar = KnobRig::pixelAt ({ x, y });
            probes.push_back ({ onBar, plain.getPixelAt (onBar.x, onBar.y).overlaidWith (shade.withAlpha (e)), "bar" });
            const auto between = KnobRig::pixelAt ({ x - side * 2.0f, y });
            probes.push_back ({ between, plain.getPixelAt (between.x, between.y), "between bars" });
        }
    EXPECT_TRUE (coloursAt (image, probes, 10));
}

// Design 5: six chevrons whose tips point right for a positive scan and left for a negative one.
TEST (RBigKnobDrawingTest, ScanDesignChevronsLeanWithTheSign)
{
    KnobRig rig (scan, "scan", 5);
    const auto middle = rig.theme.source.colour (21).interpolatedWith (rig.theme.source.colour (20), 0.5f);
    for (auto u : { 0.6f, 0.4f })
    {
        SCOPED_TRACE ("value " + juce::String (u));
        rig.setValue (u);
        const auto s = 4.0f * u - 2.0f; // the "narrow range" option: -2..2
        const auto h = 0.15f * 1.7f * std::tanh (s / 1.7f);
        const auto plain = rig.renderUndecorated();
        const auto image = rig.render();
        quenloft_test::saveSnapshot (image, "big-knob-design-5-" + juce::String (u));
        std::vector<ColourProbe> probes;
        for (int i = 1; i < 5; ++i)
        {
            const auto tip = KnobRig::pixelAt ({ 35.0f + 34.0f * ((float) i / 5.0f + h), 56.5f });
            probes.push_back ({ tip, middle, "tip" });
            const auto mirrored = KnobRig::pixelAt ({ 35.0f + 34.0f * ((float) i / 5.0f - h), 56.5f });
            probes.push_back ({ mirrored, plain.getPixelAt (mirrored.x, mirrored.y), "no tip on the other side" });
        }
        EXPECT_TRUE (coloursAt (image, probes, 12));
    }
}

// Design 6: at 0 four coincident circles 2 thick at alpha 0.25; at 1 they lie 0.2 of the area's
// width from the centre, 1 thick and opaque.
TEST (RBigKnobDrawingTest, MacroDesignCirclesDriftApart)
{
    KnobRig rig (macro1, "macro 1", 6);
    const auto c18 = rig.theme.source.colour (18);
    const auto c19 = rig.theme.source.colour (19);
    const float dw = 34.0f, dh = 35.0f, k = 0.15f * dw, n = dw - 2.0f * k;
    const float x = 35.0f + k, y = 39.0f - (dw - dh) / 2.0f + k;

    rig.setValue (0.0f);
    auto plain = rig.renderUndecorated();
    auto image = rig.render();
    quenloft_test::saveSnapshot (image, "big-knob-design-6-at-0");
    {
        // The left-most point: the four gradients give 18, the middle, 19 and the middle there.
        const auto mid = c18.interpolatedWith (c19, 0.5f);
        const auto fourCircles = [&] (juce::Point<int> p)
        {
            auto expected = plain.getPixelAt (p.x, p.y);
            for (auto c : { c18, mid, c19, c19.interpolatedWith (c18, 0.5f) })
                expected = expected.overlaidWith (c.withAlpha (0.25f));
            return expected;
        };
        const auto onCircle = KnobRig::pixelAt ({ x + 0.1f, y + n / 2.0f });
        const auto inside = KnobRig::pixelAt ({ x + 0.75f, y + n / 2.0f });
        const auto outside = KnobRig::pixelAt ({ x - 1.5f, y + n / 2.0f });
        EXPECT_TRUE (coloursAt (image, { { onCircle, fourCircles (onCircle), "on the circle" },
                                         { inside, fourCircles (inside), "2 thick" },
                                         { outside, plain.getPixelAt (outside.x, outside.y), "outside" } },
                               10));
    }

    rig.setValue (1.0f);
    plain = rig.renderUndecorated();
    image = rig.render();
    quenloft_test::saveSnapshot (image, "big-knob-design-6-at-1");
    const auto o = 0.2f * dw;
    const auto cx = x + n / 2.0f, cy = y + n / 2.0f;
    struct Extreme
    {
        const char* which;
        juce::Point<float> at, outward;
    };
    // Each circle's far point from the centre ends its gradient in colour 19.
    const Extreme extremes[] = {
        { "right circle", { x + o + n, cy }, { 1.0f, 0.0f } },
        { "lower circle", { cx, y + o + n }, { 0.0f, 1.0f } },
        { "left circle", { x - o, cy }, { -1.0f, 0.0f } },
        { "upper circle", { cx, y - o }, { 0.0f, -1.0f } },
    };
    std::vector<ColourProbe> probes;
    for (const auto& e : extremes)
    {
        probes.push_back ({ KnobRig::pixelAt (e.at - e.outward * 0.1f), c19, e.which });
        const auto beyond = KnobRig::pixelAt (e.at + e.outward * 0.9f);
        probes.push_back ({ beyond, plain.getPixelAt (beyond.x, beyond.y), "1 thick" });
    }
    EXPECT_TRUE (coloursAt (image, probes, 10));
}

// Design 4: three bands of stripes. With no voice sounding they take one colour at alphas 0.13,
// 0.25 and 0.29 and still drift, by one stripe period per period of the rate; at audio rates both
// stripe colours become colour 61. A period that is not positive stands still and stays finite.
TEST (RBigKnobDrawingTest, SpacingDesignStripesDriftWithTheRate)
{
    KnobRig rig (rate, "rate", 4);
    const auto c18 = rig.theme.source.colour (18);
    const auto c19 = rig.theme.source.colour (19);
    const auto scaled = [&] { return rig.parameter.scalings[(size_t) rig.parameter.getSelectedScalingOption()]->inRange (rig.parameter.get()); };
    // Points in the outer band only, in the outer two, and in all three (the centre).
    const juce::Point<float> points[] = { { 38.4f, 56.5f }, { 43.9f, 56.5f }, { 52.0f, 56.5f } };
    const auto bandsAt = [&] (const juce::Image& plain, int depth, juce::Colour c, std::initializer_list<float> alphas)
    {
        const auto p = KnobRig::pixelAt (points[depth]);
        auto expected = plain.getPixelAt (p.x, p.y);
        int band = 0;
        for (auto a : alphas)
            if (band++ <= depth)
                expected = expected.overlaidWith (c.withAlpha (a));
        return ColourProbe { p, expected, "band" };
    };

    ASSERT_TRUE (rig.parameter.resting.load());
    auto plain = rig.renderUndecorated();
    auto image = rig.render();
    quenloft_test::saveSnapshot (image, "big-knob-design-4-resting");
    const auto cm = c18.interpolatedWith (c19, 0.5f);
    std::vector<ColourProbe> probes;
    for (int depth = 0; depth < 3; ++depth)
        probes.push_back (bandsAt (plain, depth, cm, { 0.13f, 0.25f, 0.29f }));
    EXPECT_TRUE (coloursAt (image, probes, 6));

    // Moving at rest: the phase advances by the elapsed time over the period.
    for (int frame = 0; frame < 3; ++frame)
    {
        const auto phase = rig.knob->designPhase;
        const auto before = rig.knob->lastFrameTimeMs;
        std::this_thread::sleep_for (std::chrono::milliseconds (30));
        rig.render();
        const auto elapsed = rig.knob->lastFrameTimeMs - before;
        ASSERT_GT (elapsed, 25.0);
        EXPECT_NEAR (rig.knob->designPhase, std::fmod ((double) phase + elapsed / (1000.0 * scaled()), 1.0), 1.0e-4);
        EXPECT_NE (rig.knob->designPhase, phase);
    }

    // 1 ms periods: both stripe colours are colour 61.
    ASSERT_TRUE (quenloft_test::ProcessorHarness::selectOption (rig.parameter, "milliseconds"));
    rig.setValue (1.0f);
    ASSERT_LE (scaled(), 0.01f);
    rig.parameter.resting = false;
    plain = rig.renderUndecorated();
    image = rig.render();
    quenloft_test::saveSnapshot (image, "big-knob-design-4-fast");
    probes.clear();
    for (int depth = 0; depth < 3; ++depth)
        probes.push_back (bandsAt (plain, depth, rig.theme.source.colour (61), { 0.2f, 0.4f, 0.6f }));
    EXPECT_TRUE (coloursAt (image, probes, 6));

    // Periods of 0 and below (a knob given this design on other parameters): still, finite, drawn.
    struct Still
    {
        Pick pick;
        float value, period;
    };
    for (const auto& c : { Still { macro1, 0.0f, 0.0f }, Still { scan, 0.0f, -2.0f } })
    {
        SCOPED_TRACE ("period " + juce::String (c.period));
        KnobRig other (c.pick, "rate", 4);
        other.setValue (c.value);
        other.knob->designPhase = 0.25f;
        const auto otherPlain = other.renderUndecorated();
        for (int frame = 0; frame < 3; ++frame)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
            const auto otherImage = other.render();
            EXPECT_EQ (other.knob->designPhase, 0.25f);
            const auto centre = KnobRig::pixelAt (points[2]);
            EXPECT_NE (otherImage.getPixelAt (centre.x, centre.y), otherPlain.getPixelAt (centre.x, centre.y)) << "the bands are drawn";
        }
    }
}

// The shadow under the dial stays a shadow: in the light theme nothing of it reaches the name row
// or below, while it still darkens the ground beside the dial.
TEST (RBigKnobDrawingTest, TheLightThemeShadowStopsAboveTheName)
{
    for (const auto& [size, padding] : { std::pair { juce::Point<int> (104, 144), 0.0f }, std::pair { juce::Point<int> (64, 90), 4.0f } })
    {
        SCOPED_TRACE (size.toString());
        KnobRig rig (rate, "RATE", 1);
        rig.theme.setTheme (1);
        ASSERT_TRUE (quenloft_test::drainMessages());
        rig.knob->knobPadding = padding;
        rig.knob->setSize (size.x, size.y);
        rig.knob->resized();
        rig.background = rig.theme.source.colour (41);
        const auto image = rig.render();
        quenloft_test::saveSnapshot (image, "knob-shadow-light-" + juce::String (size.x));

        const auto& label = rig.knob->nameLabel.getBounds();
        const auto& dial = rig.knob->knobSlider.getBounds();
        const auto bg = rig.background;
        const int rowY = label.getCentreY();
        EXPECT_TRUE (quenloft_test::coloursAt (image, { { KnobRig::pixelAt ({ 1.0f, (float) rowY }), bg, "name row, left end" },
                                                         { KnobRig::pixelAt ({ (float) size.x - 2.0f, (float) rowY }), bg, "name row, right end" },
                                                         { KnobRig::pixelAt ({ 2.0f, (float) label.getY() }), bg, "name row top" },
                                                         { KnobRig::pixelAt ({ (float) size.x / 2.0f, (float) size.y - 1.0f }), bg, "below the name" } }));

        // Beside the dial, half way down, the ground is shaded.
        const auto beside = image.getPixelAt (KnobRig::pixelAt ({ (float) dial.getX() - 1.0f, (float) dial.getCentreY() }).x,
                                              KnobRig::pixelAt ({ (float) dial.getX() - 1.0f, (float) dial.getCentreY() }).y);
        EXPECT_LT (beside.getBrightness(), bg.getBrightness() - 0.01f);
    }
}
