/*
 * Checks how MyComboLAF dresses a combo box: where it puts the label and the chevron, how it
 * outlines the box per theme, how it sizes and paints pop-up items, and which options it gives the
 * pop-up. DressedBox attaches a MyComboLAF to a two-item combo with the second item selected and
 * gives access to the box's first child as its label. Expected colours depend on the ThemeRig
 * theme. Tests switch it either by building the rig with a theme or by calling setTheme on a rig
 * that already exists.
 */
#include "support/UiTestSupport.h"
#include "ui/lookandfeel/MyComboLAF.h"

#include <gtest/gtest.h>

using quenloft_test::coloursAt;
using quenloft_test::fractionOfPixelsNear;
using quenloft_test::ThemeRig;

namespace
{
struct DressedBox
{
    DressedBox (SourceInfo& source, int w, int h) : laf (source)
    {
        box.addItemList ({ "COMP", "OTT" }, 1);
        box.setSelectedId (2, juce::dontSendNotification);
        box.setLookAndFeel (&laf);
        box.setBounds (40, 30, w, h);
    }
    ~DressedBox() { box.setLookAndFeel (nullptr); }

    // The combo's first child is taken to be the label that the look-and-feel positions and
    // styles.
    juce::Label& label() { return *dynamic_cast<juce::Label*> (box.getChildComponent (0)); }

    MyComboLAF laf;
    juce::ComboBox box;
};
} // namespace

TEST (MyComboLAFTest, TextLeavesTheArrowItsAreaAndTheChevronShrinksTowardsTheText)
{
    ThemeRig rig;
    struct Row
    {
        int w, h;
        juce::Rectangle<int> label;
    };
    // In both sizes the label starts 10 px in and spans the full height. What is right of it stays
    // free for the arrow: 30 px of the 100 wide box and 40 px of the 200 wide one.
    for (const auto& row : { Row { 100, 24, { 10, 0, 60, 24 } }, Row { 200, 40, { 10, 0, 150, 40 } } })
    {
        DressedBox dressed (rig.source, row.w, row.h);
        EXPECT_EQ (dressed.label().getBounds(), row.label);
        EXPECT_EQ (dressed.label().getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
        EXPECT_EQ (dressed.label().getFont().getHeight(), 16.0f);
    }

    MyComboLAF laf (rig.source);
    // For the arrow area (70, 0, 30, 24) the chevron has three points, from 75.35 down to the tip
    // at (79.25, 14.4) and up to 83.15. That makes it 7.8 wide and 3.9 deep, centred at 79.25,
    // left of the area's centre at 85.
    const auto arrow = laf.comboArrowPath (70, 0, 30, 24);
    const juce::Point<float> expected[] = { { 75.35f, 10.5f }, { 79.25f, 14.4f }, { 83.15f, 10.5f } };
    juce::Path::Iterator it (arrow);
    int n = 0;
    while (it.next())
    {
        // Stops the test before expected is indexed past its three entries if the path has more
        // elements.
        ASSERT_LT (n, 3);
        EXPECT_NEAR (it.x1, expected[n].x, 1e-4);
        EXPECT_NEAR (it.y1, expected[n].y, 1e-4);
        ++n;
    }
    EXPECT_EQ (n, 3);
}

TEST (MyComboLAFTest, BoxIsOutlinedWithoutFillAndLabelsAreInColour36)
{
    for (const auto& [theme, ink] : { std::pair<int, juce::uint32> { 0, 0xb2ffffff }, { 1, 0xff62748e } })
    {
        SCOPED_TRACE (theme);
        ThemeRig rig (theme);
        DressedBox dressed (rig.source, 100, 24);
        // At scale 4 the 100 x 24 box becomes 400 x 96, so probes are box coordinates times 4.
        // (200, 48) is the box's centre, and (300, 40, 34, 20) covers box x 75 to 83.5 and y 10 to
        // 15, where the chevron's points lie.
        const auto image = quenloft_test::renderComponent (dressed.box, juce::Colours::transparentBlack, 4.0f);
        quenloft_test::saveSnapshot (image, "my-combo-" + juce::String (theme));
        // Fractions of matching pixels are used instead of single pixels because outline, text and
        // chevron are anti-aliased.
        EXPECT_GT (fractionOfPixelsNear (image, { 160, 0, 40, 4 }, juce::Colour (ink), 20), 0.2) << "top outline";
        EXPECT_TRUE (coloursAt (image, { { { 200, 48 }, juce::Colours::transparentBlack, "no fill" } }));
        EXPECT_GT (fractionOfPixelsNear (image, { 44, 8, 240, 80 }, juce::Colour (ink), 8), 0.01) << "label text";
        EXPECT_GT (fractionOfPixelsNear (image, { 300, 40, 34, 20 }, juce::Colour (ink), 8), 0.02) << "chevron";
    }
}

TEST (MyComboLAFTest, PopUpPanelItemsAndHighlight)
{
    ThemeRig rig;
    MyComboLAF laf (rig.source);
    int w = 0, h = 0;
    for (const char* text : { "", "COMP" })
    {
        laf.getIdealPopupMenuItemSize (text, false, 32, w, h);
        // With a standard height of 32, an empty and a short text both give 90 x 20, as does the
        // separator below.
        EXPECT_EQ (juce::Point<int> (w, h), juce::Point<int> (90, 20)) << text;
    }
    laf.getIdealPopupMenuItemSize ({}, true, 32, w, h);
    EXPECT_EQ (juce::Point<int> (w, h), juce::Point<int> (90, 20)) << "separator";
    // A text wider than the box widens the row: the text's content area holds it whole.
    for (const char* text : { "SILICON FUZZ", "A MUCH LONGER ITEM TEXT" })
    {
        laf.getIdealPopupMenuItemSize (text, false, 32, w, h);
        EXPECT_EQ (h, 20);
        EXPECT_GE (MyComboLAF::itemContentBounds ({ 0, 0, w, h }).getWidth(), laf.getPopupMenuFont().getStringWidthFloat (text) + 1.0f) << text;
    }
    // Content is inset 5 on the left, 3 at top and bottom and 9 on the right, so 100 x 20 gives
    // (5, 3, 86, 14).
    EXPECT_EQ (MyComboLAF::itemContentBounds ({ 0, 0, 100, 20 }), juce::Rectangle<float> (5, 3, 86, 14));

    struct Row
    {
        int theme;
        juce::uint32 panel, highlight;
    };
    // laf is built once and only the rig's theme changes, so highlightColour and the panel must
    // follow the current theme.
    for (const auto& row : { Row { 0, 0xff303136, 0xb2ffffff }, Row { 1, 0xffe2e8f0, 0xff808ea3 } })
    {
        SCOPED_TRACE (row.theme);
        rig.setTheme (row.theme);
        EXPECT_EQ (laf.highlightColour(), juce::Colour (row.highlight));

        juce::Image panel (juce::Image::ARGB, 100, 60, true);
        {
            juce::Graphics g (panel);
            laf.drawPopupMenuBackground (g, 100, 60);
        }
        // (98, 30) stays transparent, so the panel does not reach the right edge of its 100 px
        // width.
        EXPECT_TRUE (coloursAt (panel, { { { 50, 30 }, juce::Colour (row.panel), "panel" },
                                         { { 98, 30 }, juce::Colours::transparentBlack, "right of the panel" } }));

        juce::Image items (juce::Image::ARGB, 100, 40, true);
        {
            juce::Graphics g (items);
            // The first row is highlighted with every flag set, and the second is a separator at y
            // 20. The highlight is inset, empty at x 93 and at y 1, and the separator is a bar in
            // colour 36 one pixel high at y 20.
            laf.drawPopupMenuItem (g, { 0, 0, 100, 20 }, false, true, true, true, true, "", {}, nullptr, nullptr);
            laf.drawPopupMenuItem (g, { 0, 20, 100, 20 }, true, true, true, false, false, "", {}, nullptr, nullptr);
        }
        EXPECT_TRUE (coloursAt (items, { { { 48, 10 }, juce::Colour (row.highlight), "highlight" },
                                         { { 93, 10 }, juce::Colours::transparentBlack, "right of the highlight" },
                                         { { 48, 1 }, juce::Colours::transparentBlack, "above the highlight" },
                                         { { 50, 20 }, juce::Colour (rig.source.colour (36)), "separator bar" },
                                         { { 50, 21 }, juce::Colours::transparentBlack, "one pixel high" } }));
    }
}

TEST (MyComboLAFTest, PopUpDropsFromTheLabelAsADesktopWindow)
{
    ThemeRig rig;
    juce::Component parent;
    parent.setBounds (100, 200, 300, 200);
    DressedBox dressed (rig.source, 100, 24);
    parent.addAndMakeVisible (dressed.box);

    const auto options = dressed.laf.getOptionsForComboBoxPopupMenu (dressed.box, dressed.label());
    // Worked: the parent is at (100, 200), the box at (40, 30) in it, and the label at (10, 0, 60,
    // 24) in the box, so the label's screen bottom-left is (150, 254). The target is that 60 px
    // wide strip, 2 px high, under the label. No parent component means the menu is its own
    // desktop window, and its minimum width is the box's 100.
    EXPECT_EQ (options.getTargetScreenArea(), juce::Rectangle<int> (150, 254, 60, 2));
    EXPECT_EQ (options.getPreferredPopupDirection(), juce::PopupMenu::Options::PopupDirection::downwards);
    EXPECT_EQ (options.getStandardItemHeight(), 20);
    EXPECT_EQ (options.getItemThatMustBeVisible(), 0);
    EXPECT_EQ (options.getInitiallySelectedItemId(), 0);
    EXPECT_EQ (options.getParentComponent(), nullptr);
    EXPECT_EQ (options.getMinimumWidth(), 100);
}
