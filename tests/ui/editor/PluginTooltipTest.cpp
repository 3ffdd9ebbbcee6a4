/*
 * Tests PluginTooltip, the box that shows a client's short text beside it inside the editor. Each
 * test builds an Editor rig of the base size with the tooltip added hidden, sets a
 * FakeTooltipClient's text and placement flags, calls poll with the component under the pointer,
 * and then checks visibility, text and bounds. Expected bounds are written as functions of the box
 * width W that tooltipBoxWidth gives for the text, so only the height 24 and the offsets are
 * fixed. Other tests cover staying inside the editor, transformed parents, text changes and
 * repaints, filtered texts, empty texts, reused addresses, painting and hit-testing.
 */
#include "ui/editor/PluginTooltip.h"

#include "support/UiTestSupport.h"
#include "ui/editor/TooltipTestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <new>

using quenloft_test::FakeTooltipClient;
using quenloft_test::tooltipBoxWidth;

namespace
{
using Rect = juce::Rectangle<int>;

// The editor content at its base size, with the tooltip as its owner sets it up.
struct Editor
{
    // The parent is 1045 x 710, the area the edge tests measure against; the tooltip goes in
    // hidden and always on top, so it stays in front of clients added after it.
    Editor()
    {
        parent.setSize (1045, 710);
        parent.addChildComponent (tooltip);
        tooltip.setAlwaysOnTop (true);
    }

    // Bounds are in the parent's coordinates, the same space the expected boxes are written in.
    FakeTooltipClient& add (FakeTooltipClient& client, Rect bounds)
    {
        parent.addAndMakeVisible (client);
        client.setBounds (bounds);
        return client;
    }

    juce::Component parent;
    PluginTooltip tooltip;
};

// Mirrors the five placement fields of FakeTooltipClient; the defaults ask for the plain above
// placement.
struct Flags
{
    bool above = true, left = false, lower = false, lowerWhenBelow = false, nudge = false;
};

constexpr Flags above {};
constexpr Flags below { .above = false };
constexpr Flags left { .left = true };

struct PlacementCase
{
    const char* what;
    Rect client;
    Flags flags;
    juce::String text;
    // The expected box for the box width W that the embedded font gives the text.
    std::function<Rect (int W)> expected;
};

// Client (200, 300, 40, 30): centred x 200 + (40 - W)/2, centred 24-px band at y 303, lift -27.
int cx (int W) { return 200 + (40 - W) / 2; }

// Above, y is the client's centred 24-px band plus a lift from its height. For (200, 300, 40, 30)
// the band starts at 300 + (30 - 24) / 2 = 303 and k = (int) (-30 / 1.1) = -27, so y = 276. For
// height 20 the band is 298 and k = -18 is not below -20, so the lift is -28 and y = 270. A box
// that would leave the top or right flips below to yc + h / 2, then x is clamped. Texts then add
// fixed offsets, some on equality, some on containment, some in any case.
const PlacementCase placementCases[] = {
    { "height 30: lift -27", { 200, 300, 40, 30 }, above, "Cutoff 1.20 kHz", [] (int W) { return Rect (cx (W), 276, W, 24); } },
    { "height 20: lift -28", { 200, 300, 40, 20 }, above, "Gain", [] (int W) { return Rect (cx (W), 298 - 28, W, 24); } },
    // k = (int) (-h / 1.1) reaches -20 at height 22 and stays there at 23: only below -20 is k the lift.
    { "height 22: k -20 lifts by k - 10", { 200, 300, 40, 22 }, above, "Gain", [] (int W) { return Rect (cx (W), 299 - 30, W, 24); } },
    { "height 23: k -20 lifts by k - 10", { 200, 300, 40, 23 }, above, "Gain", [] (int W) { return Rect (cx (W), 300 - 30, W, 24); } },
    { "height 24: k -21 is the lift", { 200, 300, 40, 24 }, above, "Gain", [] (int W) { return Rect (cx (W), 300 - 21, W, 24); } },
    { "leaves the top: flips to yc + h/2", { 200, 10, 40, 30 }, above, "Gain", [] (int W) { return Rect (cx (W), 13 + 15, W, 24); } },
    { "semitones stay above, clamped", { 200, 10, 40, 30 }, above, "+7 semitones", [] (int W) { return Rect (cx (W), 0, W, 24); } },
    { "leaves the right: flips and is clamped", { 1030, 300, 30, 30 }, above, "Level -12.0 dB", [] (int W) { return Rect (1045 - W, 303 + 15, W, 24); } },
    { "Output:", { 200, 300, 40, 30 }, above, "Output: -6.0 dB", [] (int W) { return Rect (cx (W), 276 + 18, W, 24); } },
    { "Bypass", { 200, 300, 40, 30 }, above, "Bypass", [] (int W) { return Rect (cx (W) - 4, 276 + 14, W, 24); } },
    { "equals Save", { 200, 300, 40, 30 }, above, "Save", [] (int W) { return Rect (cx (W), 276 + 12, W, 24); } },
    { "contains Save only", { 200, 300, 40, 30 }, above, "Save As", [] (int W) { return Rect (cx (W), 276, W, 24); } },
    { "Previous sample: -36 and -2", { 200, 300, 40, 30 }, above, "Previous sample", [] (int W) { return Rect (cx (W), 276 - 38, W, 24); } },
    { "Play/Stop Sample: +12 and -50", { 200, 300, 40, 30 }, above, "Play/Stop Sample", [] (int W) { return Rect (cx (W), 276 - 38, W, 24); } },
    { "add sample, any case", { 200, 300, 40, 30 }, above, "add sample", [] (int W) { return Rect (cx (W), 276 - 36, W, 24); } },
    { "Auto Pitch, any case", { 200, 300, 40, 30 }, above, "AUTO PITCH", [] (int W) { return Rect (cx (W), 276 - 10, W, 24); } },
    { "Remove Sample", { 200, 300, 40, 30 }, above, "Remove Sample", [] (int W) { return Rect (cx (W), 276 - 2, W, 24); } },
    { "Sample Lock", { 200, 300, 40, 30 }, above, "Sample Lock", [] (int W) { return Rect (cx (W), 276 - 7, W, 24); } },
    { "Open Sample Browser left of 400", { 200, 300, 40, 30 }, above, "Open Sample Browser", [] (int W) { return Rect (cx (W) - 100, 276, W, 24); } },
    { "Open Sample Browser from 400", { 600, 300, 40, 30 }, above, "Open Sample Browser", [] (int W) { return Rect (600 + (40 - W) / 2 - 280, 276, W, 24); } },
    { "tooltipLower", { 200, 300, 40, 30 }, { .lower = true }, "Mix", [] (int W) { return Rect (cx (W), 276 + 12, W, 24); } },
    { "tooltipLowerWhenBelow ignored above", { 200, 300, 40, 30 }, { .lowerWhenBelow = true }, "Mix", [] (int W) { return Rect (cx (W), 276, W, 24); } },
    { "nudge left of 950", { 200, 300, 40, 30 }, { .nudge = true }, "Mix", [] (int W) { return Rect (cx (W) - 16, 276 - 8, W, 24); } },
    { "nudge from 950", { 980, 300, 40, 30 }, { .nudge = true }, "Mix", [] (int W) { return Rect (980 + (40 - W) / 2 - 4, 276 - 8, W, 24); } },

    { "left of a 20 x 20 client", { 100, 100, 20, 20 }, left, "Pan", [] (int W) { return Rect (100 + (20 - W) / 2 - W / 2 - 10 - 6 - 2, 98, W, 24); } },
    { "left overrides above", { 100, 100, 20, 20 }, { .above = false, .left = true }, "Pan", [] (int W) { return Rect (100 + (20 - W) / 2 - W / 2 - 18, 98, W, 24); } },
    { "left, lower; nudge ignored", { 100, 100, 20, 20 }, { .left = true, .lower = true, .nudge = true }, "Pan", [] (int W) { return Rect (100 + (20 - W) / 2 - W / 2 - 18, 110, W, 24); } },
    { "left, fitted, and kept inside after the 2-px shift", { 10, 100, 20, 20 }, left, "Pan", [] (int W) { return Rect (0, 98, W, 24); } },

    { "below", { 200, 300, 40, 30 }, below, "Rate", [] (int W) { return Rect (cx (W), 303 + 30 + 6, W, 24); } },
    { "below, Amp Env", { 200, 300, 40, 30 }, below, "Amp Env Attack", [] (int W) { return Rect (cx (W) - 32, 339, W, 24); } },
    { "below, only the first row", { 200, 300, 40, 30 }, below, "Add Sample Lock", [] (int W) { return Rect (cx (W) + 24, 339, W, 24); } },
    { "below, Sample Lock", { 200, 300, 40, 30 }, below, "sample lock", [] (int W) { return Rect (cx (W), 339 - 4, W, 24); } },
    { "below, Open Sample Browser from 400", { 600, 300, 40, 30 }, below, "Open Sample Browser", [] (int W) { return Rect (600 + (40 - W) / 2 - 280, 339, W, 24); } },
    { "below, nudge, lower and lower when below", { 200, 300, 40, 30 }, { .above = false, .lower = true, .lowerWhenBelow = true, .nudge = true },
      "Rate", [] (int W) { return Rect (cx (W) - 16, 339 + 7 + 12 + 12, W, 24); } },
    { "below, at the bottom: kept inside", { 200, 690, 40, 20 }, below, "Rate", [] (int W) { return Rect (cx (W), 710 - 24, W, 24); } },
};

// The left rows put x at the centred x minus W / 2 and 18 more (10 + 6 + 2), with y on the band:
// 98 for (100, 100, 20, 20). The below rows put y at band + height + 6, which is 339 for the
// standard client. Where a text matches several rows, as Add Sample Lock does below, only the
// first row's offset shows in the expected box. Each row gets a fresh Editor, so no box from an
// earlier row carries over.
TEST (PluginTooltipTest, PlacementTable)
{
    for (const auto& c : placementCases)
    {
        SCOPED_TRACE (c.what);
        Editor editor;
        FakeTooltipClient client (c.text);
        editor.add (client, c.client);
        client.tooltipAbove = c.flags.above;
        client.tooltipLeft = c.flags.left;
        client.tooltipLower = c.flags.lower;
        client.tooltipLowerWhenBelow = c.flags.lowerWhenBelow;
        client.tooltipNudge = c.flags.nudge;

        editor.tooltip.poll (&client);

        EXPECT_TRUE (editor.tooltip.isVisible());
        EXPECT_EQ (editor.tooltip.getBounds(), c.expected (tooltipBoxWidth (c.text)));
    }
}

// Wherever a client stands and whatever moves its box, the box is whole inside the editor: at
// each edge, in each placement, and for the texts that the placement moves furthest.
TEST (PluginTooltipTest, TheBoxStaysInsideTheEditorAtEveryEdge)
{
    // Each edge client is 24 x 24 and flush with an edge or corner of the 1045 x 710 area, since
    // 1021 = 1045 - 24 and 686 = 710 - 24.
    struct Edge
    {
        const char* what;
        Rect client;
    };
    const Edge edges[] = { { "left", { 0, 340, 24, 24 } },  { "right", { 1021, 340, 24, 24 } },
                           { "top", { 500, 0, 24, 24 } },   { "bottom", { 500, 686, 24, 24 } },
                           { "top left", { 0, 0, 24, 24 } }, { "bottom right", { 1021, 686, 24, 24 } } };
    // The last placement stacks every downward offset that the flags allow.
    const std::pair<const char*, Flags> placements[] = { { "above", above }, { "below", below }, { "left", left },
                                                         { "below, nudged and lowered", { .above = false, .lower = true, .lowerWhenBelow = true, .nudge = true } } };
    // Texts whose table rows move the box furthest, plus one much wider than any value text.
    const juce::String texts[] = { "Rate 1.00 Hz", "Amp Env: VOICE", "Play/Stop Sample", "Open Sample Browser", "Previous sample",
                                   "Output: -6.0 dB", "A text as long as a value text with its unit and a little more" };
    const Rect editorArea (0, 0, 1045, 710);

    // 6 edges x 4 placements x 7 texts = 168 combinations, each with a fresh Editor.
    for (const auto& edge : edges)
        for (const auto& [placement, flags] : placements)
            for (const auto& text : texts)
            {
                SCOPED_TRACE (juce::String (edge.what) + ", " + placement + ", " + text);
                Editor editor;
                FakeTooltipClient client (text);
                editor.add (client, edge.client);
                client.tooltipAbove = flags.above;
                client.tooltipLeft = flags.left;
                client.tooltipLower = flags.lower;
                client.tooltipLowerWhenBelow = flags.lowerWhenBelow;
                client.tooltipNudge = flags.nudge;

                editor.tooltip.poll (&client);

                // ASSERT returns from the whole test at the first hidden box, so the remaining
                // combinations go unchecked.
                ASSERT_TRUE (editor.tooltip.isVisible());
                EXPECT_TRUE (editorArea.contains (editor.tooltip.getBounds())) << editor.tooltip.getBounds().toString();
                // Never squeezed: the whole text still has its width.
                EXPECT_EQ (editor.tooltip.getWidth(), tooltipBoxWidth (text));
            }
}

// The box follows the client's bounds as the editor content sees them, through nested panels
// and their transforms, while the lift comes from the client's own height.
TEST (PluginTooltipTest, PlacementUsesTheClientsBoundsInTheParent)
{
    Editor editor;
    juce::Component panel;
    editor.parent.addAndMakeVisible (panel);
    panel.setBounds (50, 60, 300, 300);
    // Scaling the panel by 2 doubles both the client's position in the parent and its size there,
    // and the box follows both.
    panel.setTransform (juce::AffineTransform::scale (2.0f));
    FakeTooltipClient client ("Gain");
    panel.addAndMakeVisible (client);
    client.setBounds (40, 50, 40, 30);

    editor.tooltip.poll (&client);

    // R = (2 * (50 + 40), 2 * (60 + 50), 80, 60); h = 30 gives the lift -27.
    const int W = tooltipBoxWidth ("Gain");
    // The band starts at 220 + (60 - 24) / 2 = 238 within the 60-px transformed height; the lift
    // -27 comes from the untransformed height 30, giving y = 211.
    EXPECT_EQ (editor.tooltip.getBounds(), Rect (180 + (80 - W) / 2, 220 + 18 - 27, W, 24));
}

TEST (PluginTooltipTest, TextFollowsTheClientAndLeavingHidesTheBox)
{
    Editor editor;
    FakeTooltipClient knob ("Gain"), panelBackground;
    editor.add (knob, { 200, 300, 40, 30 });

    editor.tooltip.poll (&knob);
    ASSERT_TRUE (editor.tooltip.isVisible());
    EXPECT_EQ (editor.tooltip.text, "Gain");
    EXPECT_EQ (editor.tooltip.getWidth(), tooltipBoxWidth ("Gain"));

    // The value changes under the pointer: the box is repainted (here with the same width, so
    // that no resize repaints it) ...
    knob.tooltip = "Gain 12";
    // This first poll takes in the new text, so the next identical poll has nothing to change.
    editor.tooltip.poll (&knob);
    const auto bounds = editor.tooltip.getBounds();
    // Counting starts only after that poll, so repaints caused by the earlier text change are not
    // counted.
    auto& repaints = quenloft_test::RepaintCounter::attachTo (editor.tooltip);
    editor.tooltip.poll (&knob);
    EXPECT_EQ (repaints.count, 0);
    knob.tooltip = "Gain 21";
    // Gain 21 has the same width as Gain 12, as the bounds check confirms, so the one counted
    // repaint comes from the text alone.
    editor.tooltip.poll (&knob);
    EXPECT_EQ (editor.tooltip.text, knob.tooltip);
    ASSERT_EQ (editor.tooltip.getBounds(), bounds);
    EXPECT_EQ (repaints.count, 1);

    // ... and placed for the new text.
    knob.tooltip = "Gain -12.5 dB and more";
    editor.tooltip.poll (&knob);
    EXPECT_EQ (editor.tooltip.text, knob.tooltip);
    // The wider text is still centred on the client with cx and sits at the same y 276; only W
    // changes.
    EXPECT_EQ (editor.tooltip.getBounds(), Rect (cx (tooltipBoxWidth (knob.tooltip)), 276, tooltipBoxWidth (knob.tooltip), 24));

    // Something that is no client, then nothing at all.
    juce::Component plain;
    // Each pass first shows the knob again, so both a plain component and nullptr are checked
    // against a visible box.
    for (auto* under : { &plain, static_cast<juce::Component*> (nullptr) })
    {
        editor.tooltip.poll (&knob);
        editor.tooltip.poll (under);
        EXPECT_FALSE (editor.tooltip.isVisible());
        EXPECT_TRUE (editor.tooltip.text.isEmpty());
        EXPECT_EQ (editor.tooltip.hoveredComponent.getComponent(), nullptr);
    }
}

TEST (PluginTooltipTest, SourceControlsGetNoBoxEvenStraightFromAShownOne)
{
    // Texts for which the tooltip shows no box, whatever client was shown just before.
    for (const juce::String text : { "lfo1 Rate", "env2 Attack", "rand1 Amount", "Depth lfo" })
    {
        SCOPED_TRACE (text);
        Editor editor;
        FakeTooltipClient shown ("Gain"), filtered (text);
        editor.add (shown, { 200, 300, 40, 30 });
        editor.add (filtered, { 300, 300, 40, 30 });

        editor.tooltip.poll (&shown);
        ASSERT_TRUE (editor.tooltip.isVisible());
        editor.tooltip.poll (&filtered);
        EXPECT_FALSE (editor.tooltip.isVisible());

        // Still the same client: its text may change, the box stays hidden.
        filtered.tooltip = "Depth";
        editor.tooltip.poll (&filtered);
        EXPECT_FALSE (editor.tooltip.isVisible());

        // Moving back to the shown client brings the box back, so the hiding belongs to the
        // filtered client only.
        editor.tooltip.poll (&shown);
        EXPECT_TRUE (editor.tooltip.isVisible());
    }

    // The filter is case-sensitive.
    Editor editor;
    FakeTooltipClient upper ("LFO Rate Env");
    editor.add (upper, { 200, 300, 40, 30 });
    editor.tooltip.poll (&upper);
    EXPECT_TRUE (editor.tooltip.isVisible());
}

TEST (PluginTooltipTest, AnEmptyTextHidesTheBoxWhenItPaintsUntilAnotherClient)
{
    Editor editor;
    FakeTooltipClient knob ("Gain"), other ("Mix");
    editor.add (knob, { 200, 300, 40, 30 });
    editor.add (other, { 300, 300, 40, 30 });

    editor.tooltip.poll (&knob);
    knob.tooltip.clear();
    // The emptied text is polled on the same client, and the box is then painted; after that the
    // box is expected hidden.
    editor.tooltip.poll (&knob);
    quenloft_test::renderComponent (editor.tooltip);
    EXPECT_FALSE (editor.tooltip.isVisible());

    knob.tooltip = "Gain";
    // Refilling the text on the same client does not bring the box back; only another client does,
    // as the next poll shows.
    editor.tooltip.poll (&knob);
    EXPECT_FALSE (editor.tooltip.isVisible());

    editor.tooltip.poll (&other);
    EXPECT_TRUE (editor.tooltip.isVisible());
    EXPECT_EQ (editor.tooltip.text, "Mix");
}

// A client deleted under the pointer and a new one built at the same address: the new one is a
// new client (filter and placement run), and a deleted one no longer holds the box.
TEST (PluginTooltipTest, ANewClientAtADeletedClientsAddressIsNew)
{
    Editor editor;
    // Raw storage lets each client be built at the same address with placement new, so the tooltip
    // sees the same pointer for three different clients.
    alignas (FakeTooltipClient) std::byte storage[sizeof (FakeTooltipClient)];

    auto* first = new (storage) FakeTooltipClient ("Gain");
    editor.add (*first, { 200, 300, 40, 30 });
    editor.tooltip.poll (first);
    ASSERT_TRUE (editor.tooltip.isVisible());
    // Destroyed by hand because nothing owns the storage; the Component destructor also takes the
    // client out of the parent before the next one is added.
    first->~FakeTooltipClient();

    auto* second = new (storage) FakeTooltipClient ("lfo1 Rate");
    ASSERT_EQ (static_cast<void*> (first), static_cast<void*> (second));
    editor.add (*second, { 600, 300, 40, 30 });
    // The new client at the old address is filtered on its own text, so the box hides although the
    // pointer is the same; the text is still taken.
    editor.tooltip.poll (second);
    EXPECT_FALSE (editor.tooltip.isVisible());
    EXPECT_EQ (editor.tooltip.text, "lfo1 Rate");
    second->~FakeTooltipClient();

    auto* third = new (storage) FakeTooltipClient ("Mix");
    editor.add (*third, { 600, 300, 40, 30 });
    editor.tooltip.poll (third);
    EXPECT_TRUE (editor.tooltip.isVisible());
    // Placement also runs for the new client: x is centred on its 600 position, not on the first
    // client's 200.
    EXPECT_EQ (editor.tooltip.getX(), 600 + (40 - tooltipBoxWidth ("Mix")) / 2);

    // Deleted while its box shows, with nothing under the pointer afterwards.
    third->~FakeTooltipClient();
    // The deleted client is not polled again; nullptr alone is expected to clear both the box and
    // the text.
    editor.tooltip.poll (nullptr);
    EXPECT_FALSE (editor.tooltip.isVisible());
    EXPECT_TRUE (editor.tooltip.text.isEmpty());
}

TEST (PluginTooltipTest, DrawsADarkBoxWithTheTextCentred)
{
    PluginTooltip tooltip;
    tooltip.text = "Gain";
    const int W = tooltipBoxWidth (tooltip.text);
    // Sized by hand and shown without a client, so only the painting is tested.
    tooltip.setBounds (0, 0, W, 24);
    tooltip.setVisible (true);

    const auto image = quenloft_test::renderComponent (tooltip);

    // The outer columns stay transparent because the box is drawn inset by 2 px; the fill is
    // checked near opposite corners of the inset.
    EXPECT_TRUE (quenloft_test::coloursAt (image, {
                                                      { { 0, 12 }, juce::Colours::transparentBlack, "left of the 2-px inset" },
                                                      { { W - 1, 12 }, juce::Colours::transparentBlack, "right of the inset" },
                                                      { { 5, 4 }, juce::Colour (0xff222326), "fill" },
                                                      { { W - 6, 20 }, juce::Colour (0xff222326), "fill" },
                                                  }));
    // The 1-px outline runs along the box's top edge at y = 1: half of it falls on row 0.
    EXPECT_TRUE (quenloft_test::coloursClose (image.getPixelAt (W / 2, 0), juce::Colour (0xff2c2d30).withAlpha ((juce::uint8) 0x80), 0x10));

    // The text: white at 0xcc over the fill at its strongest, inked symmetrically.
    int brightest = 0, firstColumn = W, lastColumn = -1;
    // Scans inside the fill, away from the outline, and counts a pixel as ink when its red exceeds
    // 0x40, well above the fill's 0x22.
    for (int y = 2; y < 22; ++y)
        for (int x = 3; x < W - 3; ++x)
            if (const int r = image.getPixelAt (x, y).getRed(); r > 0x40)
            {
                brightest = std::max (brightest, r);
                firstColumn = std::min (firstColumn, x);
                lastColumn = std::max (lastColumn, x);
            }

    // The fill's red 0x22 = 34 blended 0xcc / 255 = 0.8 of the way towards white: 34 + 0.8 x 221,
    // about 211.
    const int expectedPeak = juce::Colour (0xff222326).interpolatedWith (juce::Colours::white, 0xcc / 255.0f).getRed();
    EXPECT_NEAR (brightest, expectedPeak, 4);
    // Left and right margins equal within 3 px mean the text is centred; the left margin itself is
    // about 10 px.
    EXPECT_NEAR (firstColumn, W - 1 - lastColumn, 3);
    EXPECT_NEAR (firstColumn, 10, 3);
}

TEST (PluginTooltipTest, TheBoxNeverTakesThePointer)
{
    Editor editor;
    FakeTooltipClient knob ("Gain");
    editor.add (knob, { 200, 300, 40, 30 });
    editor.tooltip.poll (&knob);

    // The centre of the shown box lies above the knob, not on it; hit-testing there must not
    // return the tooltip, so clicks pass through it.
    const auto inBox = editor.tooltip.getBounds().getCentre();
    EXPECT_NE (editor.parent.getComponentAt (inBox), &editor.tooltip);
}
} // namespace
