/*
 * Checks by pixel probes what ModAmountLookAndFeel paints for a macro's amount bar, its pop-up
 * menu rows and its combo box, with colours read from a ThemeRig's source. Each test builds the
 * look-and-feel over rig.source. It then either attaches it to a framework component or calls its
 * draw methods through paintImage, and compares chosen pixels with expected colours. The bar
 * probes depend on AmountSlider's fixed 401 x 12 size, so their positions move if that size
 * changes.
 */
#include "ui/lookandfeel/ModAmountLookAndFeel.h"

#include "ui/lookandfeel/LookAndFeelProbes.h"

#include <gtest/gtest.h>

using namespace quenloft_test;

namespace
{
const juce::Colour palette1 (0xffb623a0), palette2 (0xff6b4c65), palette3 (0xffffdbf7);
// The bar is expected in palette1 at alpha 0xAB, while the centre mark and frame use palette2 and
// palette3 fully opaque.
const juce::Colour bar = palette1.withAlpha ((juce::uint8) 0xAB);
const auto none = juce::Colours::transparentBlack;

// A macro's value slider: a bar on 0..1 without text box. At 401 x 12 the framework hands the
// look-and-feel x = y = 1 and 399 x 10, so the full length is 400 and the middle 200. Its own
// outline, round the whole box, covers column 0.
struct AmountSlider
{
    explicit AmountSlider (ModAmountLookAndFeel& laf)
    {
        slider.setSliderStyle (juce::Slider::LinearBar);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setRange (0.0, 1.0);
        slider.setLookAndFeel (&laf);
        slider.setSize (401, 12);
    }

    // Detaching before the slider is destroyed leaves no component referring to a look-and-feel
    // owned by the caller.
    ~AmountSlider() { slider.setLookAndFeel (nullptr); }

    juce::Image at (double value)
    {
        // The value is set without notifications and rendered at once, so each image shows only
        // that value.
        slider.setValue (value, juce::dontSendNotification);
        return renderComponent (slider);
    }

    juce::Slider slider;
};
} // namespace

TEST (ModAmountLookAndFeelTest, BarGrowsFromTheMiddleTowardsTheValue)
{
    ThemeRig rig;
    ModAmountLookAndFeel laf (rig.source);
    AmountSlider amount (laf);

    struct Case
    {
        double value;
        std::vector<ColourProbe> probes;
    };
    // Worked from a full length of 400 and a middle of 200: at 0.49 the bar ends near 0.49 x 400 =
    // 196, so column 197 is bar and 195 is not. At 0.51 it ends near 204, so 202 is bar and 205 is
    // not. At 0.5 there is no bar, only the mark on columns 199 and 200.
    const std::vector<Case> cases {
        { 0.5, { { { 100, 6 }, none, "no bar left" }, { { 300, 6 }, none, "no bar right" },
                 { { 199, 6 }, palette2, "centre mark" }, { { 200, 6 }, palette2, "centre mark" },
                 { { 198, 6 }, none, "left of the mark" }, { { 202, 6 }, none, "right of the mark" },
                 { { 100, 1 }, palette3, "frame top" }, { { 1, 6 }, palette3, "frame left" } } },
        { 0.49, { { { 195, 6 }, none, "before the bar" }, { { 197, 6 }, bar, "short bar" }, { { 202, 6 }, none, "right" } } },
        { 0.51, { { { 198, 6 }, none, "left" }, { { 202, 6 }, bar, "short bar" }, { { 205, 6 }, none, "after the bar" } } },
        { 0.0, { { { 2, 6 }, bar, "from the start" }, { { 100, 6 }, bar, "left half" }, { { 300, 6 }, none, "right half" } } },
        { 1.0, { { { 100, 6 }, none, "left half" }, { { 300, 6 }, bar, "right half" }, { { 398, 6 }, bar, "to the full length" } } },
    };

    for (const auto& c : cases)
        EXPECT_TRUE (coloursAt (amount.at (c.value), c.probes)) << "value " << c.value;
}

TEST (ModAmountLookAndFeelTest, PaletteChangeShowsAtTheNextPaint)
{
    ThemeRig rig;
    ModAmountLookAndFeel laf (rig.source);
    AmountSlider amount (laf);

    // The index changes after laf and the slider exist, so these probes pass only if the colours
    // are read from the source at paint time.
    rig.source.paletteIndex = 2;
    const auto image = amount.at (0.0);
    EXPECT_TRUE (coloursAt (image, { { { 100, 6 }, SourceInfo::palettes[2][1].withAlpha ((juce::uint8) 0xAB), "bar" },
                                     { { 200, 6 }, SourceInfo::palettes[2][2], "centre mark" } }));
}

TEST (ModAmountLookAndFeelTest, MenuRowsAreFixedSizeWithTextAndAMarkerOnSpecialRows)
{
    ThemeRig rig;
    ModAmountLookAndFeel laf (rig.source);

    for (const bool separator : { false, true })
    {
        int w = 0, h = 0;
        // A long text and both separator states still give 60 x 20, so the size ignores text,
        // separator and the standard height of 30.
        laf.getIdealPopupMenuItemSize ("a much longer item text than sixty pixels", separator, 30, w, h);
        EXPECT_EQ (juce::Point<int> (w, h), juce::Point<int> (60, 20));
    }
    EXPECT_EQ (laf.getPopupMenuBorderSize(), 0);

    // The background covers both opposite corners of the 60 x 20 area in palette3.
    EXPECT_TRUE (coloursAt (paintImage (60, 20, [&] (juce::Graphics& g) { laf.drawPopupMenuBackgroundWithOptions (g, 60, 20, {}); }),
                            { { { 0, 0 }, palette3 }, { { 59, 19 }, palette3 } }));

    struct Row
    {
        bool separator, active, highlighted, ticked, subMenu;
        bool dot, outline, text;
    };
    // Columns follow Row: separator, active, highlighted, ticked, subMenu, then the expected dot,
    // outline and text. The dot marks disabled, ticked and sub-menu rows, and only the highlighted
    // row has an outline.
    const Row rows[] {
        { true, true, true, true, true, false, false, false },    // a separator is blank
        { false, true, false, false, false, false, false, true }, // plain enabled row
        { false, false, false, false, false, true, false, true }, // disabled
        { false, true, false, true, false, true, false, true },   // ticked
        { false, true, false, false, true, true, false, true },   // sub-menu
        { false, true, true, false, false, false, true, true },   // highlighted
    };
    const juce::Rectangle<int> area (0, 0, 60, 20);

    for (const auto& r : rows)
    {
        const auto image = paintImage (60, 20, [&] (juce::Graphics& g) {
            laf.drawPopupMenuItem (g, area, r.separator, r.active, r.highlighted, r.ticked, r.subMenu, "Ab", {}, nullptr, nullptr);
        });
        SCOPED_TRACE (juce::String ("row sep ") + (r.separator ? "1" : "0") + " act " + (r.active ? "1" : "0") + " hi "
                      + (r.highlighted ? "1" : "0") + " tick " + (r.ticked ? "1" : "0") + " sub " + (r.subMenu ? "1" : "0"));

        if (r.separator)
        {
            EXPECT_TRUE (blank (image, area));
            continue;
        }
        // The 6 x 6 dot's box starts at (51, 7).
        EXPECT_TRUE (coloursAt (image, { { { 54, 10 }, r.dot ? palette2 : none, "dot" } }));
        // The outline is probed at the middle of the top edge, column 30, row 0.
        EXPECT_TRUE (coloursAt (image, { { { 30, 0 }, r.outline ? juce::Colour (0xff282828) : none, "outline" } }));
        // Text starts 10 px in, at the top of the row.
        EXPECT_TRUE (blank (image, { 1, 1, 9, 18 }));
        EXPECT_TRUE (inkMatches (image, { 10, 1, 30, 18 }, juce::Colour (0xff99498a)));
    }
}

TEST (ModAmountLookAndFeelTest, ComboBoxShowsNothingAndItsLabelCoversTheBox)
{
    ThemeRig rig;
    ModAmountLookAndFeel laf (rig.source);
    juce::ComboBox box;
    box.addItem ("Selected item", 1);
    box.setSelectedId (1, juce::dontSendNotification);
    box.setLookAndFeel (&laf);
    box.setSize (120, 24);

    // Even with an item selected the box paints nothing itself, and its label is placed over the
    // whole box.
    EXPECT_TRUE (blank (renderComponent (box), box.getLocalBounds()));
    juce::Label label;
    laf.positionComboBoxText (box, label);
    EXPECT_EQ (label.getBounds(), box.getLocalBounds());

    box.setLookAndFeel (nullptr);
}
