/*
 * Checks how RSimpleComboBox lays out, draws and explains its face, and how it joins and leaves
 * its theme source, using a ThemeRig as that source. The helpers fill a box with eight fixed
 * items, select one by its text without sending a notification, and copy the chevron and text
 * rectangles out of faceLayout. Layout expectations come from tables keyed by layoutMode and
 * width. The centred mode works out its expected rectangles from the measured width of the face
 * font. Drawing checks render at four times the size and look for the expected colour inside the
 * scaled face rectangles.
 */
#include "support/UiTestSupport.h"
#include "ui/widgets/RSimpleComboBox.h"
#include "ui/widgets/SimpleControlsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using quenloft_test::fractionOfPixelsNear;
using quenloft_test::mouseEventAt;
using quenloft_test::ThemeRig;

namespace
{
// Holds only the two rectangles that the colour check compares, leaving out the justification that
// faceLayout also reports.
struct Face
{
    juce::Rectangle<int> chevron, text;
};

Face faceOf (RSimpleComboBox& box)
{
    const auto layout = box.faceLayout();
    return { layout.chevron, layout.text };
}

RSimpleComboBox& withItems (RSimpleComboBox& box)
{
    // Item ids count up from 1; the later checks find these items by this exact text, so renaming
    // one breaks select silently.
    box.addItemList ({ "LP", "HP", "BPM", "HZ", "WOBBLE", "GRAIN SYNC", "MONO", "LEGATO" }, 1);
    return box;
}

// Selects every index whose text matches, so an unknown text leaves the selection as it was
// instead of failing.
void select (RSimpleComboBox& box, const juce::String& text)
{
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemText (i) == text)
            box.setSelectedItemIndex (i, juce::dontSendNotification);
}
} // namespace

TEST (RSimpleComboBoxTest, ChevronAndTextAreasFollowTheLayout)
{
    ThemeRig rig;
    RSimpleComboBox box (rig.source);
    withItems (box);
    select (box, "LP");

    struct Row
    {
        int layout, w;
        juce::Rectangle<int> chevron, text;
        juce::Justification justification;
    };
    // At width 100, the 88 px between the 6 px side margins split into 16 px of chevron, a 4 px
    // gap and 68 px of text, with the chevron on the right in layout 0 and on the left in layout
    // 1. At width 20 only an 8 px chevron fits, and at width 12 nothing does.
    const Row rows[] = {
        { 0, 100, { 78, 2, 16, 20 }, { 6, 2, 68, 20 }, juce::Justification::centredRight },
        { 1, 100, { 6, 2, 16, 20 }, { 26, 2, 68, 20 }, juce::Justification::centredLeft },
        { 0, 20, { 6, 2, 8, 20 }, { 6, 2, 0, 20 }, juce::Justification::centredRight },
        { 0, 12, { 6, 2, 0, 20 }, { 6, 2, 0, 20 }, juce::Justification::centredRight },
        { 1, 12, { 6, 2, 0, 20 }, { 6, 2, 0, 20 }, juce::Justification::centredLeft },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.layout) + " at " + juce::String (row.w));
        box.layoutMode = row.layout;
        box.setSize (row.w, 24);
        const auto layout = box.faceLayout();
        EXPECT_EQ (layout.chevron, row.chevron);
        EXPECT_EQ (layout.text, row.text);
        EXPECT_EQ (layout.justification, row.justification);
    }

    // Centred: the block of text and chevron is measured with the face font.
    box.layoutMode = 2;
    for (const auto& [text, w] : { std::pair<const char*, int> { "HZ", 100 }, { "GRAIN SYNC", 160 }, { "GRAIN SYNC", 40 } })
    {
        SCOPED_TRACE (juce::String (text) + " at " + juce::String (w));
        select (box, text);
        box.setSize (w, 24);
        // t is the text width in the face font at size 16 with 0.1 extra kerning, rounded up to
        // whole pixels.
        const auto t = (int) std::ceil (rig.source.interfaceFont (16.0f).withExtraKerningFactor (0.1f).getStringWidthFloat (text));
        // Example with a 20 px text at width 100: 1.15 * 20 + 8 = 31, m = (100 - 31 - 18) / 2
        // truncated to 25, k = 100 - 12 - 50 = 38 and a = 14. That puts the chevron at 55, 14
        // wide, and the text at 31, 38 - 14 - 4 = 20 wide.
        const auto m = (int) ((w - (1.15 * t + 8) - 18) / 2);
        const int k = std::max (0, w - 12 - 2 * m);
        const int a = std::min (14, k);
        const auto face = faceOf (box);
        EXPECT_EQ (face.chevron, juce::Rectangle<int> (6 + m + k - a, 2, a, 20));
        EXPECT_EQ (face.text, juce::Rectangle<int> (6 + m, 2, k - a - std::min (4, k - a), 20));
        // When k is not clamped, text x plus chevron right is 12 + 2m + k, which equals w; in the
        // example above, 31 + 69 = 100.
        EXPECT_EQ (face.text.getX() + face.chevron.getRight(), w) << "centred on the box";
        if (w == 40)
        {
            // At width 40 the measured block is wider than the box, so m turns negative and the
            // text starts left of 0.
            EXPECT_LT (face.text.getX(), 0) << "a text wider than the box overflows both sides";
        }
    }
}

TEST (RSimpleComboBoxTest, FaceDrawsTextAndChevronInTheHoverColour)
{
    struct Row
    {
        int theme;
        int layout;
        bool hover;
        const char* text;
        juce::uint32 expected;
    };
    // The normal colour is 2 and the hover colour 31 so that the two are easy to tell apart.
    const Row rows[] = {
        { 0, 0, false, "LP", 0xffa86eff },
        { 0, 0, true, "LP", 0xff0fff97 },
        { 1, 1, false, "HZ", 0xff8b51ff },
        { 1, 1, true, "HZ", 0xff02cc60 },
        { 0, 0, false, nullptr, 0xffa86eff },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.theme) + "/" + juce::String (row.layout) + (row.hover ? " hovered" : ""));
        // A new rig and box for each row keep one row's theme and hover state out of the next.
        ThemeRig rig (row.theme);
        RSimpleComboBox box (rig.source);
        withItems (box);
        if (row.text != nullptr)
            select (box, row.text);
        box.setBounds (0, 0, 100, 24);
        box.layoutMode = row.layout;
        box.colourIndex = 2;
        box.hoverColourIndex = 31;
        // Hover comes from calling mouseEnter directly with an event at the box's middle, (50,
        // 12).
        if (row.hover)
            box.mouseEnter (mouseEventAt (box, { 50, 12 }));

        // Four times the size: the thin strokes have solid pixels there.
        const auto image = quenloft_test::renderComponent (box, juce::Colours::transparentBlack, 4.0f);
        quenloft_test::saveSnapshot (image, "simple-combo-" + juce::String (row.theme) + juce::String (row.layout) + (row.hover ? "h" : ""));
        const auto face = faceOf (box);
        // Face rectangles are in component pixels, so they are multiplied by the render scale of 4
        // to address the image.
        const auto scaled = [] (juce::Rectangle<int> r) { return r * 4; };
        const juce::Colour expected (row.expected);
        // One close pixel is enough for the thin chevron, but the text must cover more than 1% of
        // its area.
        EXPECT_GT (fractionOfPixelsNear (image, scaled (face.chevron), expected, 8), 0.0) << "chevron";
        if (row.text != nullptr)
        {
            EXPECT_GT (fractionOfPixelsNear (image, scaled (face.text), expected, 8), 0.01) << "text";
        }
        else
        {
            // With nothing selected, the text area must hold no pixel near the colour even at the
            // looser tolerance of 60.
            EXPECT_EQ (fractionOfPixelsNear (image, scaled (face.text), expected, 60), 0.0) << "no text";
        }
        // In image pixels, 24 by 96 is the box's 6 px left margin over its full 24 px height, and
        // 400 by 6 is the top 1.5 px across its 100 px width, both outside a face that starts at
        // (6, 2).
        EXPECT_EQ (fractionOfPixelsNear (image, { 0, 0, 24, 96 }, expected, 60), 0.0) << "left margin";
        EXPECT_EQ (fractionOfPixelsNear (image, { 0, 0, 400, 6 }, expected, 60), 0.0) << "top margin";
    }
}

TEST (RSimpleComboBoxTest, HelpTextIsStickyAcrossUnlistedItems)
{
    ThemeRig rig;
    RSimpleComboBox box (rig.source);
    withItems (box);
    EXPECT_EQ (box.getEducationalTooltipText(), "") << "nothing chosen yet";

    // WOBBLE has no help of its own: at first it gives an empty text, and after HZ it keeps HZ's
    // help. LEGATO shows the same text as MONO before it.
    const std::pair<const char*, juce::String> steps[] = {
        { "WOBBLE", "" },
        { "BPM", "Set the LFO rate in divisions of the host tempo" },
        { "HZ", "Set the LFO rate freely in Hz" },
        { "WOBBLE", "Set the LFO rate freely in Hz" },
        { "MONO", "Play one note at a time without retriggering the envelope for overlapping notes" },
        { "LEGATO", "Play one note at a time without retriggering the envelope for overlapping notes" },
        { "LP", "Select the per-grain filter type" },
    };
    // Child 0 is the box's text label; the test stops here unless the box's look-and-feel created
    // it as a LabelWTooltips.
    auto* label = dynamic_cast<DropdownLAF::LabelWTooltips*> (box.getChildComponent (0));
    ASSERT_NE (label, nullptr) << "the text box comes from the box's own DropdownLAF";
    for (const auto& [text, help] : steps)
    {
        select (box, text);
        EXPECT_EQ (box.getEducationalTooltipText(), help) << text;
        if (juce::String (text) == "WOBBLE")
        {
            // The kept help lives in the box, not in its label, which still reports empty help for
            // WOBBLE.
            EXPECT_EQ (label->getEducationalTooltipText(), "") << "the text box does not keep the last help";
        }
    }
}

TEST (RSimpleComboBoxTest, ThemeChangeRepaintsAndTheFrameworkTextStaysHidden)
{
    ThemeRig rig;
    auto box = std::make_unique<RSimpleComboBox> (rig.source);
    // The framework draws its own text in a transparent colour, so only the face painting is
    // visible.
    EXPECT_EQ (box->findColour (juce::ComboBox::textColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (&box->getLookAndFeel(), &box->dropdownLookAndFeel);
    EXPECT_EQ (box->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_EQ (rig.source.listeners.size(), 1u);

    // Destroying the box must remove its one listener, so the later theme change is processed with
    // no box left to reach.
    box.reset();
    EXPECT_TRUE (rig.source.listeners.empty());
    rig.setTheme (1);
    EXPECT_TRUE (quenloft_test::drainMessages()) << "a theme change after the box is gone reaches nothing";
}
