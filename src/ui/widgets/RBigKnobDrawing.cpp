/*
 * Paints over the knob's children. Each paint refreshes the design area and its mapping functions,
 * then draws the decoration chosen by knobDesign, then the rings on top. Decorations read the
 * parameter, mostly through its selected scaling option, and place shapes with mapX and mapY,
 * which map unit coordinates into designArea with y running upward. The ring-angle helpers all
 * derive from the slider's bounds and rotary angles, and drawnStateNow packs their results with
 * the stripe state into an RBigKnobPicture. Only design 4 keeps time state, storing designPhase
 * and lastFrameTimeMs as it draws.
 */
#include "ui/widgets/RBigKnob.h"

#include "ui/widgets/ModulatableControl.h"

#include <algorithm>
#include <cmath>

namespace
{
// The colour with its alpha replaced: none at or below 0 (a NaN included), full at or above 1.
juce::Colour withAlphaOf (juce::Colour colour, float alpha)
{
    // An alpha of 0.5 gives 128, and a NaN fails both comparisons and lands on 0.
    const auto a = alpha >= 1.0f ? 255 : (alpha > 0.0f ? juce::roundToInt (255.0f * alpha) : 0);
    return colour.withAlpha ((juce::uint8) a);
}

juce::ColourGradient linearGradient (juce::Colour from, juce::Point<float> p1, juce::Colour to, juce::Point<float> p2)
{
    return juce::ColourGradient (from, p1, to, p2, false);
}

// 0 below 0, 1 above 1, and an S-curve between.
float smoothStep (float p)
{
    p = juce::jlimit (0.0f, 1.0f, p);
    // The curve 3p² − 2p³: p 0.25 gives 0.15625, and p 0.5 gives 0.5.
    return p * p * (3.0f - 2.0f * p);
}

juce::Rectangle<float> insetOnEverySide (juce::Rectangle<float> r, float k)
{
    // Width and height never go negative: width 40 inset by 15 leaves 10, and inset by 25 leaves
    // 0.
    return { r.getX() + k, r.getY() + k, std::max (0.0f, r.getWidth() - 2.0f * k), std::max (0.0f, r.getHeight() - 2.0f * k) };
}
} // namespace

void RBigKnob::paintOverChildren (juce::Graphics& g)
{
    // prepareDrawing must come first, since it fills designArea, mapX and mapY. Rings come last,
    // so they sit over any decoration.
    prepareDrawing();
    drawKnobDesign (g);
    drawRings (g);
}

void RBigKnob::placeInEffectPanel()
{
    inEffectPanel = true;

    // The effects' "rate sync" and "rate free" knobs set a time, not a rate. Renamed here, the
    // name has its effect-panel form from the first frame.
    const auto text = nameLabel.getText();
    // contains is case-sensitive, matching the upper-cased name set in the constructor. replace
    // changes each occurrence of RATE.
    if (text.contains ("RATE SYNC") || text.contains ("RATE FREE"))
        nameLabel.setText (text.replace ("RATE", "TIME"), juce::dontSendNotification);
}

void RBigKnob::prepareDrawing()
{
    if (inEffectPanel)
    {
        // Each paint in a panel overrides whatever flag the scaling option last set.
        bipolarDisplay = mpf.bipolarDisplay;
    }
    else if (knobDesign == 2)
    {
        // No decoration below the body: the tooltip sits lower.
        knobSlider.tooltipLower = true;
    }

    if (knobDesign == 2)
        return;

    // The design area is the slider inset 21 px left and right and 25 px top and bottom. Slider
    // (12, 12, 76, 70) gives (33, 37, 34, 20), with mapX(0.5) at 50 and mapY running from 57 at 0
    // up to 37 at 1.
    const auto slider = knobSlider.getBounds();
    const int dx = slider.getX() + 21;
    const int dy = slider.getY() + 25;
    const int dw = std::max (0, slider.getWidth() - 42);
    const int dh = std::max (0, slider.getHeight() - 50);
    designArea = juce::Rectangle<int> (dx, dy, dw, dh).toFloat();
    mapX = [x = (float) dx, w = (float) dw] (float t) { return x + w * t; };
    mapY = [y = (double) dy, h = (double) dh] (float t) { return (float) (y + h * (1.0 - (double) t)); };
}

float RBigKnob::scaledValue() const
{
    const auto option = (size_t) mpf.getSelectedScalingOption();
    if (option >= mpf.scalings.size() || mpf.scalings[option] == nullptr)
        return mpf.get();
    return mpf.scalings[option]->inRange (mpf.get());
}

void RBigKnob::drawKnobDesign (juce::Graphics& g)
{
    // The mappings stay empty until a design other than 2 has been prepared once.
    if (! mapX || ! mapY)
        return;

    switch (knobDesign)
    {
        case 1: drawSizeDesign (g); break;
        case 3: drawScatterDesign (g); break;
        case 4: drawKnobDesign_Spacing (g); break;
        case 5: drawScanDesign (g); break;
        case 6: drawMacroDesign (g); break;
        default: break;
    }
}

// Rows of bars that widen with the grain size.
void RBigKnob::drawSizeDesign (juce::Graphics& g)
{
    const auto s = scaledValue();
    // a is the outer margin in unit width. s 0 gives a 0.05, with columns spread over 0.9. s 25
    // gives a 0.2 over 0.6, with bars 0.8·s px wide, so 20 px. The gradient direction swaps on
    // each row.
    const auto a = 0.05f + 0.15f * (s / 25.0f);
    const auto b = 1.0f - 2.0f * a;
    const auto w = 0.8f * s;
    const auto left = designArea.getX();
    const auto right = left + designArea.getWidth();
    const auto c18 = sourceInfo.colour (18);
    const auto c19 = sourceInfo.colour (19);

    for (int row = 0; row < 4; ++row)
    {
        const auto y = mapY (0.1f + 0.8f * (float) row / 3.0f);
        const bool even = row % 2 == 0;
        g.setGradientFill (linearGradient (even ? c18 : c19, { left, 0.0f }, even ? c19 : c18, { right, 0.0f }));
        for (int column = 0; column < 4; ++column)
        {
            const auto x = mapX (a + b * (float) column / 3.0f);
            g.fillRoundedRectangle (x - w / 2.0f, y - 1.0f, w, 2.0f, 2.0f);
        }
    }
}

// Bars that spread out from the centre line as scatter grows.
void RBigKnob::drawScatterDesign (juce::Graphics& g)
{
    const auto s = scaledValue();
    const auto A = std::max (0.0f, designArea.getWidth() + 8.0f);
    const auto B = std::max (0.0f, designArea.getHeight() + 10.0f);
    const auto xc = mapX (0.5f);
    const auto yc = mapY (0.5f);
    const auto c22 = sourceInfo.colour (22);
    const auto c23 = sourceInfo.colour (23);

    const auto lineStart = designArea.getX() - 4.0f;
    g.setGradientFill (linearGradient (c22, { lineStart, 0.0f }, c23, { lineStart + A, 0.0f }));
    g.fillRoundedRectangle (xc - A / 2.0f, yc - 0.75f, A, 1.5f, 2.0f);

    // c caps the spread at 1, and k is q beyond that, guarded to 1 at zero. s 0.25 gives q 4, c 1
    // and k 4, so pairs sit 1/8 apart with heights and alpha 2^(−i/4): 1, 0.84, 0.71 and so on. s
    // 0 stacks every bar on the centre.
    const auto q = 16.0f * s;
    const auto c = juce::jlimit (0.0f, 1.0f, q);
    const auto k = c != 0.0f ? q / c : 1.0f;

    for (int i = 0; i < 5; ++i)
    {
        const auto d = (float) i * c / 8.0f;
        const auto e = std::pow (2.0f, -(float) i / k);
        const auto hb = B * e;
        const auto top = yc - hb / 2.0f;
        const bool even = i % 2 == 0;
        g.setGradientFill (linearGradient (withAlphaOf (even ? c23 : c22, e), { 0.0f, top },
                                           withAlphaOf (even ? c22 : c23, e), { 0.0f, top + hb }));
        g.fillRoundedRectangle (mapX (0.5f - d) - 0.75f, top, 1.5f, hb, 2.0f);
        g.fillRoundedRectangle (mapX (0.5f + d) - 0.75f, top, 1.5f, hb, 2.0f);
    }
}

// Stripes drifting left by one stripe period per period of the grain rate; their colours merge as
// the rate rises and turn to the fast-rate colour at audio rates.
void RBigKnob::drawKnobDesign_Spacing (juce::Graphics& g)
{
    if (! mapX || ! mapY)
        return;

    const auto now = clockMs();
    // Phase and frame time are stored together, so the next frame measures its elapsed time from
    // this one.
    designPhase = stripePhaseAt (now);
    lastFrameTimeMs = now;

    const auto s = scaledValue();
    // f is the rate in Hz. s1 ramps from 10 to 100 Hz towards colour 61. s2 ramps from 0.5 to 20
    // Hz, moving each colour up to halfway toward the other. For example, s 0.1 gives f 10, s1 0
    // and s2 about 0.48.
    const auto f = s > 0.0f ? 1.0f / s : 0.0f;
    const auto s1 = smoothStep ((f - 10.0f) / 90.0f);
    const auto s2 = smoothStep ((f - 0.5f) / 19.5f);

    const auto c18 = sourceInfo.colour (18);
    const auto c19 = sourceInfo.colour (19);
    const auto c61 = sourceInfo.colour (61);
    const auto r0 = designArea;
    // The inner bands keep 57.5% and 37.5% of the width.
    const auto r1 = insetOnEverySide (designArea, 0.2125f * designArea.getWidth());
    const auto r2 = insetOnEverySide (designArea, 0.3125f * designArea.getWidth());

    // At rest all three bands use one mid colour at lower alpha, so the drift does not show.
    if (mpf.resting.load())
    {
        const auto cm = c18.interpolatedWith (c19, 0.5f);
        drawSpacingBand (g, r0, 0.13f, cm, cm);
        drawSpacingBand (g, r1, 0.25f, cm, cm);
        drawSpacingBand (g, r2, 0.29f, cm, cm);
        return;
    }

    const auto cA = c18.interpolatedWith (c19, s2 / 2.0f).interpolatedWith (c61, s1);
    const auto cB = c19.interpolatedWith (c18, s2 / 2.0f).interpolatedWith (c61, s1);
    drawSpacingBand (g, r0, 0.2f, cA, cB);
    drawSpacingBand (g, r1, 0.4f, cA, cB);
    drawSpacingBand (g, r2, 0.6f, cA, cB);
}

float RBigKnob::stripePhaseAt (double nowMs) const
{
    // s is a period in seconds. A period that is not positive (or not a number) would turn the
    // phase into a NaN for good: it stands still instead.
    const auto s = scaledValue();
    if (! (s > 0.0f))
        return designPhase;
    // Elapsed milliseconds over the period in milliseconds. Phase 0.9, 250 ms since the last frame
    // and s 0.5 give 0.9 + 0.5 = 1.4, kept as 0.4.
    const auto phase = std::fmod ((double) designPhase + (nowMs - lastFrameTimeMs) / (1000.0 * (double) s), 1.0);
    return std::isfinite (phase) ? (float) phase : designPhase;
}

void RBigKnob::drawSpacingBand (juce::Graphics& g, juce::Rectangle<float> area, float alpha, juce::Colour c1, juce::Colour c2)
{
    const auto first = withAlphaOf (c1, alpha);
    const auto second = withAlphaOf (c2, alpha);
    // The gradient spans two design widths with stops first, second, first, second, first, so the
    // pattern repeats every design width. Shifting its start by phase widths makes phase 1 look
    // like 0, keeping the wrap in stripePhaseAt seamless. The y ends tilt brighter bands more
    // steeply.
    juce::ColourGradient gradient (first, { mapX (-designPhase), mapY (0.5f + 0.2f * alpha) },
                                   first, { mapX (2.0f - designPhase), mapY (0.4f - 0.2f * alpha) }, false);
    gradient.addColour (0.25, second);
    gradient.addColour (0.5, first);
    gradient.addColour (0.75, second);
    g.setGradientFill (gradient);
    // Corner radius 2/alpha: 10 px for the outer band at 0.2, and about 3.3 px for the inner at
    // 0.6.
    g.fillRoundedRectangle (area, 2.0f / alpha);
}

// Chevrons that lean right for positive scan and left for negative.
void RBigKnob::drawScanDesign (juce::Graphics& g)
{
    const auto s = scaledValue();
    // tanh bounds the lean to ±0.255 of the width: s 0 gives straight lines, and s 1.7 gives about
    // 0.194.
    const auto lean = 0.15f * (1.7f * std::tanh (s / 1.7f));
    const auto c20 = sourceInfo.colour (20);
    const auto c21 = sourceInfo.colour (21);
    const juce::PathStrokeType stroke (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

    for (int i = 0; i < 6; ++i)
    {
        const auto t = (float) i / 5.0f;
        juce::Path chevron;
        chevron.startNewSubPath (mapX (t - lean), mapY (0.0f));
        chevron.lineTo (mapX (t + lean), mapY (0.5f));
        chevron.lineTo (mapX (t - lean), mapY (1.0f));
        const bool even = i % 2 == 0;
        g.setGradientFill (linearGradient (even ? c21 : c20, { 0.0f, mapY (0.0f) }, even ? c20 : c21, { 0.0f, mapY (1.0f) }));
        g.strokePath (chevron, stroke);
    }
}

// Four circles that drift apart, thin out and brighten as the macro rises.
void RBigKnob::drawMacroDesign (juce::Graphics& g)
{
    const auto dw = designArea.getWidth();
    const auto dh = designArea.getHeight();
    // A square of side dw, centred vertically on the design area whatever its height.
    const juce::Rectangle<float> square (designArea.getX(), designArea.getY() - (dw - dh) / 2.0f, std::max (0.0f, dw), std::max (0.0f, dw));
    const auto k = 0.15f * dw;
    const auto n = std::max (0.0f, dw - 2.0f * k);
    const auto x = square.getX() + k;
    const auto y = square.getY() + k;

    // Uses the raw parameter, not the scaled value. u 0.25 gives offset 0.05·dw, alpha 0.625 and a
    // 1.75 px line. The four circles of diameter 0.7·dw shift by o right, down, left and up.
    const auto u = mpf.get();
    const auto o = 0.2f * dw * u;
    const auto alpha = 0.25f + 0.75f * std::sqrt (u);
    const auto c18 = withAlphaOf (sourceInfo.colour (18), alpha);
    const auto c19 = withAlphaOf (sourceInfo.colour (19), alpha);
    const auto thickness = 2.0f - u;

    g.setGradientFill (linearGradient (c18, { x + o, 0.0f }, c19, { x + o + n, 0.0f }));
    g.drawEllipse (x + o, y, n, n, thickness);
    g.setGradientFill (linearGradient (c18, { 0.0f, y + o }, c19, { 0.0f, y + o + n }));
    g.drawEllipse (x, y + o, n, n, thickness);
    g.setGradientFill (linearGradient (c19, { x - o, 0.0f }, c18, { x - o + n, 0.0f }));
    g.drawEllipse (x - o, y, n, n, thickness);
    g.setGradientFill (linearGradient (c19, { 0.0f, y - o }, c18, { 0.0f, y - o + n }));
    g.drawEllipse (x, y - o, n, n, thickness);
}

RBigKnob::RingGeometry RBigKnob::ringGeometry() const
{
    // The largest square centred in the slider bounds: 76 by 70 trims 3 px from each side, giving
    // (15, 12, 70, 70).
    auto square = knobSlider.getBounds().toFloat();
    if (square.getWidth() > square.getHeight())
        square = square.withTrimmedLeft ((square.getWidth() - square.getHeight()) / 2.0f).withWidth (square.getHeight());
    else if (square.getHeight() > square.getWidth())
        square = square.withTrimmedTop ((square.getHeight() - square.getWidth()) / 2.0f).withHeight (square.getWidth());

    const auto side = square.getWidth();
    // The ring lies a gap outside the square: side/11 with a decoration and side/12 without. Side
    // 70 with design 2 gives radius (70 + 11.67)/2 ≈ 40.8 around (50, 47).
    const auto gap = side / (knobDesign != 2 ? 11.0f : 12.0f);
    const auto rotary = knobSlider.getRotaryParameters();
    return { { square.getX() + side / 2.0f, square.getY() + side / 2.0f },
             std::max (0.0f, side + 2.0f * gap) / 2.0f,
             rotary.startAngleRadians,
             rotary.endAngleRadians };
}

std::pair<float, float> RBigKnob::valueRingAngles() const
{
    const auto ring = ringGeometry();
    const auto d = ring.endAngle - ring.startAngle;
    // The slider value is taken as a fraction of the sweep, and the end is clamped to it. Bipolar
    // starts mid-sweep at 2π, so value 0.25 ends at 1.6π: from > to, and the arc runs backwards.
    const auto av = ring.startAngle + (float) knobSlider.getValue() * d;
    const auto ac = juce::jlimit (ring.startAngle, ring.endAngle, av);
    return { bipolarDisplay ? ring.startAngle + d / 2.0f : ring.startAngle, ac };
}

std::pair<float, float> RBigKnob::editedAmountRingAngles() const
{
    const auto ring = ringGeometry();
    const auto d = ring.endAngle - ring.startAngle;
    const auto av = ring.startAngle + (float) knobSlider.getValue() * d;
    // Amount 0.5 gives zero length, 1 a full sweep forward and 0 a full sweep back. Bipolar splits
    // it evenly around the value, clamping both ends.
    const auto delta = (2.0f * relativeArcAmount - 1.0f) * d;
    const auto clamp = [&] (float angle) { return juce::jlimit (ring.startAngle, ring.endAngle, angle); };
    if (relativeArcBipolar)
        return { clamp (av - delta / 2.0f), clamp (av + delta / 2.0f) };
    return { av, clamp (av + delta) };
}

std::optional<std::pair<float, float>> RBigKnob::liveModulationRingAngles() const
{
    if (! ModulatableControl::liveModulationShown (mpf))
        return std::nullopt;

    auto m = ModulatableControl::liveModulationValue (mpf);
    // A stepped option shows the modulated value on its steps, as the engine uses it.
    const auto option = (size_t) mpf.getSelectedScalingOption();
    const auto interval = option < mpf.scalingIntervals.size() ? mpf.scalingIntervals[option] : 0.0f;
    // m 0.37 with interval 0.1 drops to 0.3, give or take float error.
    if (interval != 0.0f)
        m -= std::fmod (m, interval);
    m = juce::jlimit (0.0f, 1.0f, m);

    const auto ring = ringGeometry();
    const auto d = ring.endAngle - ring.startAngle;
    return std::make_pair (ring.startAngle + m * d, ring.startAngle + (float) knobSlider.getValue() * d);
}

RBigKnobPicture RBigKnob::drawnStateNow()
{
    // At rest the stripes are drawn in one colour, so their phase does not show.
    const bool resting = mpf.resting.load();
    std::optional<float> stripes;
    // Computed without storing, so asking for the state does not move the stripes.
    if (knobDesign == 4 && ! resting)
        stripes = stripePhaseAt (clockMs());
    // A hidden arc reports amount 0, so the tuple stays equal while a hidden amount changes.
    return { liveModulationRingAngles(), valueRingAngles(), relativeArcShown, relativeArcShown ? relativeArcAmount : 0.0f,
             relativeArcBipolar, resting, stripes };
}

void RBigKnob::drawRings (juce::Graphics& g)
{
    const auto ring = ringGeometry();
    const auto value = valueRingAngles();
    // The full track goes first, with the value ring on it using flat ends, then the edited amount
    // and the live ring on top.
    strokeRing (g, ring.startAngle, ring.endAngle, sourceInfo.colour (0), juce::PathStrokeType::rounded);
    strokeRing (g, value.first, value.second, sourceInfo.colour (2), juce::PathStrokeType::butt);

    if (relativeArcShown)
    {
        const auto edited = editedAmountRingAngles();
        strokeRing (g, edited.first, edited.second, juce::Colour (0x8cffffffu), juce::PathStrokeType::rounded);
    }

    if (const auto live = liveModulationRingAngles())
        strokeRing (g, live->first, live->second, sourceInfo.colour (31).withAlpha ((juce::uint8) 255), juce::PathStrokeType::rounded);
}

void RBigKnob::strokeRing (juce::Graphics& g, float fromAngle, float toAngle, juce::Colour colour,
                           juce::PathStrokeType::EndCapStyle ends)
{
    // With nothing to draw into, the path is not built, and an arc that yields no path is not
    // stroked.
    if (g.getClipBounds().isEmpty())
        return;

    const auto ring = ringGeometry();
    juce::Path arc;
    arc.addCentredArc (ring.centre.x, ring.centre.y, ring.radius, ring.radius, 0.0f, fromAngle, toAngle, true);
    if (arc.isEmpty())
        return;

    g.setColour (colour);
    g.strokePath (arc, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, ends));
}
