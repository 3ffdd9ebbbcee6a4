/*
 * Tests the ThemeSelector look-and-feel by painting a combo box, a linear slider and pop-up menu
 * items into images and probing pixel colours against a five-colour palette. The fixture owns a
 * ThemeRig whose theme source is handed to the look, and its render helpers attach the look, paint
 * and detach it again. The last test paints everything before and after a theme switch and
 * requires every pixel to match, so the selector's output must not depend on which theme is
 * current.
 */
#include "ui/lookandfeel/ThemeSelector.h"

#include "ui/lookandfeel/LookAndFeelProbes.h"

#include <gtest/gtest.h>

using namespace quenloft_test;

namespace
{
// The palette the probes expect: index 1 is the text and bar colour, index 2 the outline and mark,
// index 3 the menu background and slider outline.
const juce::Colour pink[] = { juce::Colour (0xffff9ce7), juce::Colour (0xffb623a0), juce::Colour (0xff6b4c65),
                              juce::Colour (0xffffdbf7), juce::Colour (0xffc2cacd) };

// Swatches are palette colours at alpha 0x80, so a probe compares against the half-transparent
// colour and not the opaque one.
juce::Colour swatch (int k) { return pink[k].withAlpha ((juce::uint8) 0x80); }

class ThemeSelectorTest : public ::testing::Test
{
protected:
    ThemeRig rig;
    // Declared after rig because members initialise in declaration order and the look needs
    // rig.source.
    ThemeSelector laf { rig.source };

    juce::Image renderCombo (int width, int height)
    {
        juce::ComboBox box;
        box.setLookAndFeel (&laf);
        box.addItem ("dark", 1);
        // Selecting item 1 gives the box the text "dark", which the first test checks is never
        // drawn.
        box.setSelectedId (1, juce::dontSendNotification);
        box.setSize (width, height);
        auto image = renderComponent (box);
        // The box stops using the fixture's look before it is destroyed at the end of the helper.
        box.setLookAndFeel (nullptr);
        return image;
    }

    // A 100-px track whose positions span 0 to 1, so that the centre is at 50.
    juce::Image renderSlider (double value)
    {
        juce::Slider slider;
        slider.setRange (0.0, 1.0);
        slider.setValue (value, juce::dontSendNotification);
        return paintImage (100, 10, [&] (juce::Graphics& g) {
            // Position, minimum and maximum are fixed at 0, 0 and 1, so any difference between
            // values must come from the slider's own value.
            laf.drawLinearSlider (g, 0, 0, 100, 10, 0.0f, 0.0f, 1.0f, juce::Slider::LinearHorizontal, slider);
        });
    }

    // Everything the look draws, side by side, for comparing the themes.
    juce::Image renderAll()
    {
        // Combo at x 0 to 49, slider at 50 to 150 and menu at 160 to 220, so the three never
        // overlap in the 220-wide image.
        auto combo = renderCombo (49, 24);
        auto slider = renderSlider (0.3);
        auto items = paintImage (60, 80, [&] (juce::Graphics& g) {
            laf.drawPopupMenuBackgroundWithOptions (g, 60, 80, juce::PopupMenu::Options());
            // The first item is active, highlighted and ticked and the second is inactive with a
            // submenu, which covers both the highlight outline and the mark.
            laf.drawPopupMenuItem (g, { 0, 0, 60, 20 }, false, true, true, true, false, "dark", {}, nullptr, nullptr);
            laf.drawPopupMenuItem (g, { 0, 20, 60, 20 }, false, false, false, false, true, "light", {}, nullptr, nullptr);
        });

        // The true argument clears the image to transparent, so unpainted gaps compare equal
        // across themes.
        juce::Image all (juce::Image::ARGB, 220, 80, true);
        juce::Graphics g (all);
        g.drawImageAt (combo, 0, 0);
        g.drawImageAt (slider, 50, 0);
        g.drawImageAt (items, 160, 0);
        return all;
    }
};
} // namespace

TEST_F (ThemeSelectorTest, ComboShowsFiveHalfTransparentSwatchesInAnOutlineAndNoText)
{
    // 49 px: w 45, swatches of 9 from x 2 to 47.
    auto image = renderCombo (49, 24);
    saveSnapshot (image, "theme_selector_combo_49");

    // A probe at 6 + 9k falls inside the k-th 9-px swatch; for k = 4 that is x 42.
    std::vector<ColourProbe> probes;
    for (int k = 0; k < 5; ++k)
        probes.push_back ({ { 6 + 9 * k, 12 }, swatch (k), "swatch" });
    probes.push_back ({ { 2, 12 }, pink[2], "outline left" });
    probes.push_back ({ { 46, 12 }, pink[2], "outline right" });
    probes.push_back ({ { 20, 2 }, pink[2], "outline top" });
    probes.push_back ({ { 20, 21 }, pink[2], "outline bottom" });
    probes.push_back ({ { 47, 12 }, juce::Colours::transparentBlack, "right of the outline" });
    probes.push_back ({ { 1, 12 }, juce::Colours::transparentBlack, "left of the outline" });
    EXPECT_TRUE (coloursAt (image, probes));

    // The selected item's text is not drawn: the swatches are uniform apart from their outline.
    EXPECT_EQ (fractionOfPixelsNear (image, { 12, 4, 6, 16 }, swatch (1)), 1.0);

    // 52 px: w 48, s 9; the three pixels the truncation leaves stay empty inside the outline.
    image = renderCombo (52, 24);
    // With w 48, 48 / 5 truncates to 9 and 5 × 9 = 45, so x 47 and 48 stay transparent before the
    // outline at 49.
    EXPECT_TRUE (coloursAt (image, { { { 42, 12 }, swatch (4), "last swatch" },
                                     { { 47, 12 }, juce::Colours::transparentBlack, "left over" },
                                     { { 48, 12 }, juce::Colours::transparentBlack, "left over" },
                                     { { 49, 12 }, pink[2], "outline right" } }));
}

TEST_F (ThemeSelectorTest, ComboOfFourPixelsOrLessShowsNothing)
{
    // Width 4 or less must leave the image empty, and so must a height of 4 at the next check.
    for (const int width : { 1, 3, 4 })
        EXPECT_TRUE (blank (renderCombo (width, 20), { 0, 0, width, 20 })) << width;

    EXPECT_TRUE (blank (renderCombo (40, 4), { 0, 0, 40, 4 }));
}

TEST_F (ThemeSelectorTest, MenuItemsAreSixtyByTwentyWithoutBorderAndTheTextBoxCoversTheCombo)
{
    for (const bool separator : { false, true })
    {
        int w = 0, h = 0;
        // Neither the text nor the separator flag changes the result: every item is 60 × 20,
        // whatever standard height is passed.
        laf.getIdealPopupMenuItemSize ("a rather long item text", separator, 46, w, h);
        EXPECT_EQ (w, 60);
        EXPECT_EQ (h, 20);
    }
    EXPECT_EQ (laf.getPopupMenuBorderSize(), 0);

    juce::ComboBox box;
    box.setLookAndFeel (&laf);
    box.setSize (49, 24);
    // The combo's single child, its text box, must fill the whole 49 × 24 box.
    ASSERT_EQ (box.getNumChildComponents(), 1);
    EXPECT_EQ (box.getChildComponent (0)->getBounds(), juce::Rectangle<int> (0, 0, 49, 24));
    box.setLookAndFeel (nullptr);
}

TEST_F (ThemeSelectorTest, MenuItemsDrawTheirOutlineTextAndMark)
{
    // separator defaults to false, so most calls draw an ordinary item.
    auto drawItem = [&] (bool active, bool highlighted, bool ticked, bool subMenu, bool separator = false) {
        return paintImage (60, 20, [&] (juce::Graphics& g) {
            laf.drawPopupMenuItem (g, { 0, 0, 60, 20 }, separator, active, highlighted, ticked, subMenu, "dark", {}, nullptr, nullptr);
        });
    };

    const juce::Point<int> mark { 53, 9 }; // inside the 6-px circle at (51, 7)
    const juce::Colour highlightOutline (0xff282828);

    auto plain = drawItem (true, false, false, false);
    EXPECT_TRUE (coloursAt (plain, { { mark, juce::Colours::transparentBlack, "no mark" },
                                     { { 30, 0 }, juce::Colours::transparentBlack, "no outline" } }));
    // The text is drawn in pink[1] between x 10 and 50, and the first 10 columns stay empty.
    EXPECT_TRUE (inkMatches (plain, { 10, 0, 40, 20 }, pink[1])) << "text";
    EXPECT_TRUE (blank (plain, { 0, 0, 10, 20 })) << "text inset by 10";

    struct Flags
    {
        bool active, ticked, subMenu;
    };
    // Each of ticked, submenu or inactive alone brings up the mark, which the plain active item
    // lacked.
    for (const auto f : { Flags { true, true, false }, Flags { true, false, true }, Flags { false, false, false } })
        EXPECT_TRUE (coloursAt (drawItem (f.active, false, f.ticked, f.subMenu), { { mark, pink[2], "mark" } }));

    EXPECT_TRUE (coloursAt (drawItem (true, true, false, false), { { { 30, 0 }, highlightOutline, "outline top" },
                                                                   { { 0, 10 }, highlightOutline, "outline left" },
                                                                   { { 59, 10 }, highlightOutline, "outline right" } }));

    // With the separator flag set, nothing is drawn even when every other flag is on.
    EXPECT_TRUE (blank (drawItem (true, true, true, true, true), { 0, 0, 60, 20 })) << "separator";

    auto background = paintImage (60, 40, [&] (juce::Graphics& g) {
        laf.drawPopupMenuBackgroundWithOptions (g, 60, 40, juce::PopupMenu::Options());
    });
    // The menu background fills every pixel with pink[3].
    EXPECT_EQ (fractionOfPixelsNear (background, { 0, 0, 60, 40 }, pink[3]), 1.0);
}

TEST_F (ThemeSelectorTest, SliderBarGrowsFromTheCentreMark)
{
    const auto bar = pink[1].withAlpha ((juce::uint8) 0xab);
    const auto none = juce::Colours::transparentBlack;

    struct Case
    {
        double value;
        std::vector<ColourProbe> probes;
    };
    // For 0.25 the bar runs from x 25 to the centre at 50: 27 and 47 are inside it, while 23 and
    // 53 are outside.
    const Case cases[] = {
        { 0.25, { { { 27, 5 }, bar, "bar from 25" }, { { 47, 5 }, bar, "to the centre" }, { { 23, 5 }, none, "left of the bar" },
                  { { 53, 5 }, none, "right of the centre" } } },
        { 0.75, { { { 52, 5 }, bar, "bar from the centre" }, { { 73, 5 }, bar, "to 75" }, { { 77, 5 }, none, "right of the bar" },
                  { { 47, 5 }, none, "left of the centre" } } },
        // a zero-width bar; the centre mark is still drawn
        { 0.5, { { { 47, 5 }, none, "left of the centre" }, { { 52, 5 }, none, "right of the centre" } } },
    };

    for (const auto& c : cases)
    {
        auto image = renderSlider (c.value);
        auto probes = c.probes;
        // Every value also draws the centre mark at columns 49 and 50 and the pink[3] outline at
        // the left edge and the top row.
        probes.push_back ({ { 49, 5 }, pink[2], "centre mark" });
        probes.push_back ({ { 50, 5 }, pink[2], "centre mark" });
        probes.push_back ({ { 0, 5 }, pink[3], "outline" });
        probes.push_back ({ { 30, 0 }, pink[3], "outline" });
        EXPECT_TRUE (coloursAt (image, probes)) << "value " << c.value;
    }
    juce::Slider slider;
    // A radius of 0 means the look draws no thumb.
    EXPECT_EQ (laf.getSliderThumbRadius (slider), 0);
}

TEST_F (ThemeSelectorTest, LooksTheSameInBothThemes)
{
    const auto dark = renderAll();
    rig.setTheme (1);
    // Confirms the switch took effect, so the equality below does not compare two renders of one
    // theme.
    ASSERT_EQ (rig.source.currentTheme(), 1);
    const auto light = renderAll();

    // ASSERT stops at the first differing pixel and reports its coordinates.
    for (int y = 0; y < dark.getHeight(); ++y)
        for (int x = 0; x < dark.getWidth(); ++x)
            ASSERT_EQ (dark.getPixelAt (x, y), light.getPixelAt (x, y)) << x << ", " << y;
}
