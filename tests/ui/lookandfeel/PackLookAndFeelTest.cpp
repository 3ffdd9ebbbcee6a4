/*
 * Checks, without a display, what PackLookAndFeel draws for the pack chooser: fixed colour ids,
 * scrollbars, row heights, list background and section header, pack rows with and without covers,
 * the new-pack plus icon, shortcuts, and the combo box with its menu options. Rows are painted by
 * calling drawPopupMenuItem into a 200 x 46 image through paintImage, at scale 4 where
 * anti-aliased edges must be resolved. The fixture builds one look-and-feel over rig.source. Tests
 * switch the theme with rig.setTheme afterwards, so whatever follows the theme is read at paint
 * time, while the colour ids stay those of construction.
 */
#include "ui/lookandfeel/PackLookAndFeel.h"

#include "ui/lookandfeel/LookAndFeelProbes.h"

#include <gtest/gtest.h>

using namespace quenloft_test;

namespace
{
const auto none = juce::Colours::transparentBlack;
// Outline, arrow and highlight accents expected in the dark and light themes.
const juce::Colour darkAccent (0xb25c5c5c), lightAccent (0xffaeb7c5);
const juce::Colour rowText (0xe6ffffff);
const juce::Colour lightText (0xff62748e); // light theme colour 36
// The plus icon's stroke colour in the dark theme; rowText is the name colour of pack rows in both
// themes.
const juce::Colour plusStroke (0x66ffffff);

// A list row as the pack chooser paints it: 200 x 46, so r = (6, 2, 188, 42).
constexpr int rowW = 200, rowH = 46;
// With these numbers nameArea is (16, 6, 98, 34) and plusArea is (163, 13, 16, 16).
const juce::Rectangle<int> r (6, 2, 188, 42);
// Where the name goes: r less 10 px on the left and 80 on the right, away from the outline.
const juce::Rectangle<int> nameArea (r.getX() + 10, r.getY() + 4, r.getWidth() - 90, r.getHeight() - 8);
// The plus icon: 16 x 16 at (width of r - 25, (height of r - 16) / 2) in the row's coordinates.
const juce::Rectangle<int> plusArea (r.getWidth() - 25, (r.getHeight() - 16) / 2, 16, 16);

// A 10 x 10 cover whose left five columns are red and right five blue, so a stretched copy shows
// left from right and its opacity is easy to read.
juce::Image twoColourCover()
{
    juce::Image cover (juce::Image::ARGB, 10, 10, true);
    juce::Graphics g (cover);
    g.fillAll (juce::Colours::red);
    g.setColour (juce::Colours::blue);
    g.fillRect (5, 0, 5, 10);
    return cover;
}

class PackLookAndFeelTest : public ::testing::Test
{
protected:
    // rig is declared before laf so that rig.source exists when laf is constructed from it.
    ThemeRig rig;
    PackLookAndFeel laf { rig.source };

    struct Row
    {
        juce::String text;
        bool active = true, highlighted = false, ticked = false;
        juce::String shortcut {};
        bool subMenu = false;
    };

    // The separator flag is always false. Row's defaults give an active, plain row, and a scale
    // above 1 enlarges the image so edges can be measured.
    juce::Image renderRow (const Row& row, float scale = 1.0f)
    {
        return paintImage (rowW, rowH, [&] (juce::Graphics& g) {
            laf.drawPopupMenuItem (g, { 0, 0, rowW, rowH }, false, row.active, row.highlighted, row.ticked, row.subMenu,
                                   row.text, row.shortcut, nullptr, nullptr);
        }, scale);
    }

    juce::Image renderHeader()
    {
        return paintImage (rowW, rowH, [&] (juce::Graphics& g) {
            laf.drawPopupMenuSectionHeader (g, { 0, 0, rowW, rowH }, "My preset packs");
        });
    }

    // The plus icon still uses the colour: replacing it with itself finds it.
    bool plusUses (juce::Colour colour) const
    {
        // replaceColour reports whether the colour was found; working on a copy leaves laf's own
        // icon unchanged.
        return laf.newPackIcon->createCopy()->replaceColour (colour, colour);
    }
};
} // namespace

TEST_F (PackLookAndFeelTest, ColourIdsKeepTheThemeOfConstruction)
{
    const std::pair<int, juce::Colour> fixed[] = {
        { juce::ComboBox::textColourId, juce::Colour (0xe6ffffff) },     { juce::ComboBox::backgroundColourId, juce::Colour (0xff22252b) },
        { juce::ComboBox::outlineColourId, juce::Colour (0x00000000) },  { juce::ComboBox::arrowColourId, juce::Colour (0xe6ffffff) },
        { juce::PopupMenu::backgroundColourId, juce::Colour (0x00000000) },
    };

    // laf was built in theme 0 and lightLaf is built in theme 1. Both must give the same fixed
    // ids, and switching the theme must not alter laf's.
    rig.setTheme (1);
    PackLookAndFeel lightLaf (rig.source);

    for (const auto& [id, colour] : fixed)
    {
        EXPECT_EQ (laf.findColour (id), colour) << id;
        EXPECT_EQ (lightLaf.findColour (id), colour) << id;
    }
    // Theme colour 46 darker by 0.12 with alpha 0: no background of its own.
    EXPECT_EQ (laf.findColour (juce::ListBox::backgroundColourId), juce::Colour (0x002a2b30));
    EXPECT_EQ (lightLaf.findColour (juce::ListBox::backgroundColourId), juce::Colour (0x00c9cfd6));

    // Defaults after construction: no hand cursor, hidden scrollbars, no covers, and a plus icon
    // drawn in plusStroke.
    EXPECT_FALSE (laf.handCursor);
    EXPECT_TRUE (laf.hideScrollbars);
    EXPECT_TRUE (laf.coverImages.size() == 0);
    ASSERT_NE (laf.newPackIcon, nullptr);
    EXPECT_TRUE (plusUses (plusStroke));
}

TEST_F (PackLookAndFeelTest, ScrollBarThumbIsShrunkRoundedAndFollowsTheMouse)
{
    // Hidden scrollbars take no width; shown, they are 10 px.
    EXPECT_EQ (laf.getDefaultScrollbarWidth(), 0);
    laf.hideScrollbars = false;
    EXPECT_EQ (laf.getDefaultScrollbarWidth(), 10);

    juce::ScrollBar bar (true);
    auto draw = [&] (bool vertical, int thumbSize, bool over, bool down) {
        return paintImage (100, 100, [&] (juce::Graphics& g) {
            if (vertical)
                laf.drawScrollbar (g, bar, 0, 0, 10, 100, true, 20, thumbSize, over, down);
            else
                laf.drawScrollbar (g, bar, 0, 0, 100, 10, false, 20, thumbSize, over, down);
        });
    };

    // A thumb size of zero or less draws nothing at all, whatever the mouse state.
    EXPECT_TRUE (blank (draw (true, 0, true, true), { 0, 0, 100, 100 }));
    EXPECT_TRUE (blank (draw (true, -3, false, false), { 0, 0, 100, 100 }));

    struct Case
    {
        int theme;
        bool over, down;
        juce::Colour thumb;
    };
    // The thumb's alpha rises from idle to hover to pressed. Pressed without hover gives the same
    // as pressed with hover, so down outranks over. Only the RGB differs between themes.
    const Case cases[] = {
        { 0, false, false, juce::Colour (0x995c5c5c) }, { 0, true, false, juce::Colour (0xbf5c5c5c) },
        { 0, true, true, juce::Colour (0xe65c5c5c) },   { 0, false, true, juce::Colour (0xe65c5c5c) },
        { 1, false, false, juce::Colour (0x99232933) }, { 1, true, true, juce::Colour (0xe6232933) },
    };

    for (const auto& c : cases)
    {
        rig.setTheme (c.theme);
        // The thumb (0, 20, 10, 40) shrunk by 2 px: (2, 22, 6, 36).
        EXPECT_TRUE (coloursAt (draw (true, 40, c.over, c.down), { { { 5, 40 }, c.thumb, "thumb" },
                                                                    { { 2, 40 }, c.thumb, "thumb left" },
                                                                    { { 7, 40 }, c.thumb, "thumb right" },
                                                                    { { 1, 40 }, none, "shrunk left" },
                                                                    { { 8, 40 }, none, "shrunk right" },
                                                                    { { 5, 21 }, none, "shrunk top" },
                                                                    { { 5, 58 }, none, "shrunk bottom" },
                                                                    { { 5, 90 }, none, "no track" } }))
            << c.theme << c.over << c.down;
        // Horizontally the thumb (20, 0, 40, 10) is shrunk to (22, 2, 36, 6), so column 21 and row
        // 1 stay empty.
        EXPECT_TRUE (coloursAt (draw (false, 40, c.over, c.down), { { { 40, 5 }, c.thumb, "horizontal thumb" },
                                                                     { { 21, 5 }, none, "shrunk left" },
                                                                     { { 40, 1 }, none, "shrunk top" } }));
    }
}

TEST_F (PackLookAndFeelTest, RowHeights)
{
    struct Case
    {
        const char* text;
        bool separator;
        int standardHeight;
        int expected;
    };
    // Separators are 4 high in every case, and other rows are 46 whenever standardHeight is
    // nonzero. With a standard height of 0, an empty text still gets 46 while "factory" gets 26
    // from its font.
    const Case cases[] = {
        { "factory", false, 46, 46 }, // the combo's standard menu
        { "factory", false, 24, 46 },
        { "factory", false, 0, 26 },  // no standard height: the font's row is taller than 1.3 x 0
        { "", false, 0, 46 },
        { "", false, 46, 46 },
        { "", true, 46, 4 },
        { "factory", true, 0, 4 },
    };

    for (const auto& c : cases)
    {
        int width = -1, height = -1;
        laf.getIdealPopupMenuItemSizeWithOptions (c.text, c.separator, c.standardHeight, width, height, juce::PopupMenu::Options());
        EXPECT_EQ (height, c.expected) << "'" << c.text << "' separator " << c.separator << " standard " << c.standardHeight;
        EXPECT_GT (width, 0);
    }

    // The width is the framework's, measured in the interface font at 16 px.
    int width = 0, height = 0;
    laf.getIdealPopupMenuItemSizeWithOptions ("factory", false, 46, width, height, juce::PopupMenu::Options());
    // Worked: with a standard height of 46 the width is the text's width in the 16 px interface
    // font plus 92.
    EXPECT_EQ (width, rig.source.interfaceFont (16.0f).getStringWidth ("factory") + 2 * 46);
    EXPECT_FLOAT_EQ (laf.getPopupMenuFont().getHeight(), 16.0f);
    EXPECT_EQ (laf.getPopupMenuFont().getTypefaceName(), rig.source.font.getTypefaceName());
}

TEST_F (PackLookAndFeelTest, ListBackgroundAndHeaderFollowTheTheme)
{
    struct Case
    {
        int theme;
        juce::Colour fill, accent, header;
    };
    // The dark header has its own ink colour, while the light header takes the light accent.
    const Case cases[] = { { 0, juce::Colour (0xff27282c), darkAccent, juce::Colour (0x80ffffff) },
                           { 1, juce::Colour (0xffe2e8f0), lightAccent, lightAccent } };

    for (const auto& c : cases)
    {
        rig.setTheme (c.theme);
        const auto background = paintImage (100, 60, [&] (juce::Graphics& g) { laf.drawPopupMenuBackground (g, 100, 60); });
        saveSnapshotOn (background, rig.source.colour (37), "pack_list_background_" + juce::String (c.theme));
        // Outline pixels are expected as the accent composited over the fill, within 3 per
        // channel.
        EXPECT_TRUE (coloursAt (background, { { { 50, 30 }, c.fill, "fill" },
                                              { { 50, 0 }, c.fill.overlaidWith (c.accent), "outline top" },
                                              { { 0, 30 }, c.fill.overlaidWith (c.accent), "outline left" } },
                                3))
            << c.theme;

        const auto header = renderHeader();
        EXPECT_TRUE (inkMatches (header, { 10, 3, 180, 40 }, c.header)) << c.theme;
        EXPECT_TRUE (blank (header, { 0, 0, 10, rowH })) << "inset 10 px";
    }
}

TEST_F (PackLookAndFeelTest, PackRowWithoutCoverShowsOutlineAndUpperCaseNameAtFullOpacity)
{
    const auto row = renderRow ({ "factory" });
    saveSnapshotOn (row, rig.source.colour (37), "pack_row_plain");
    EXPECT_TRUE (inkMatches (row, nameArea, rowText));
    EXPECT_TRUE (blank (row, { r.getRight() - 78, r.getY() + 4, 70, r.getHeight() - 8 })) << "80 px kept free on the right";
    EXPECT_TRUE (blank (row, { 0, 0, 5, rowH }));

    // The outline: the row's rounded rectangle in the accent colour, at full opacity.
    const auto outline = renderRow ({ "" }, 4.0f);
    // At scale 4 the outline is checked on the row's top edge (50, 0, 100, 4) and left edge (3,
    // 15, 5, 16), in darkAccent.
    EXPECT_TRUE (inkMatches (outline, juce::Rectangle<int> (50, 0, 100, 4) * 4, darkAccent));
    EXPECT_TRUE (inkMatches (outline, juce::Rectangle<int> (3, 15, 5, 16) * 4, darkAccent));

    // The name is upper case: the same pixels as an upper-case name.
    const auto upper = renderRow ({ "FACTORY" });
    // Pixel-for-pixel equality with "FACTORY" shows the name is upper-cased before it is drawn.
    for (int y = 0; y < rowH; ++y)
        for (int x = 0; x < rowW; ++x)
            ASSERT_EQ (row.getPixelAt (x, y), upper.getPixelAt (x, y)) << x << ", " << y;

    // Not affected by covers stored under other names.
    laf.coverImages.set ("other", twoColourCover());
    // The area stays blank, so a cover stored under "other" is not drawn on the "factory" row.
    EXPECT_TRUE (blank (renderRow ({ "factory" }), { 100, 20, 20, 6 }));
}

TEST_F (PackLookAndFeelTest, HighlightFillsOnlyActiveRowsAndInactiveTextIsFainter)
{
    const juce::Point<int> free { r.getRight() - 40, rowH / 2 }; // in the 80 px right of the name
    // Worked: free is (154, 23), right of the name and inside r. An active highlighted row shows
    // darkAccent at alpha 0x40 there, and an inactive one shows nothing.
    EXPECT_TRUE (coloursAt (renderRow ({ "factory", true, true }), { { free, darkAccent.withAlpha ((juce::uint8) 0x40), "highlight" } }));
    EXPECT_TRUE (coloursAt (renderRow ({ "factory", false, true }), { { free, none, "no highlight when inactive" } }));

    const auto inactive = renderRow ({ "factory", false });
    EXPECT_TRUE (inkMatches (inactive, nameArea, rowText.withMultipliedAlpha (0.4f)));
    // Worked: rowText's alpha 0xe6 = 230 times 0.4 is 92 = 0x5c, so the inactive ink may exceed
    // that by 2 at most.
    EXPECT_LE (inkIn (inactive, nameArea).getAlpha(), 0x5c + 2);
}

TEST_F (PackLookAndFeelTest, CoverFillsTheRowAtTwoThirdsOpacityUnlessChosenOrHighlighted)
{
    laf.coverImages.set ("factory", twoColourCover());

    // Fields in order are text, active, highlighted and ticked, so chosen is the ticked row.
    const auto chosen = renderRow ({ "factory", true, false, true });
    const auto plain = renderRow ({ "factory" });
    const auto highlighted = renderRow ({ "factory", true, true, false });
    saveSnapshotOn (plain, rig.source.colour (37), "pack_row_cover");
    saveSnapshotOn (chosen, rig.source.colour (37), "pack_row_cover_chosen");

    // Stretched over r: left half red, right half blue, opaque when chosen or highlighted.
    const juce::Point<int> left { r.getX() + r.getWidth() / 4, r.getCentreY() };
    const juce::Point<int> right { r.getX() + 3 * r.getWidth() / 4, r.getCentreY() };
    // The quarter points of r, (53, 23) and (147, 23), fall in the red and the blue halves of the
    // stretched cover.
    for (const auto* image : { &chosen, &highlighted })
        EXPECT_TRUE (coloursAt (*image, { { left, juce::Colours::red, "cover left" },
                                          { right, juce::Colours::blue, "cover right" },
                                          { { 2, rowH / 2 }, none, "outside r" } }));
    // The cover is clipped to the outline's rounded corners.
    EXPECT_EQ (fractionOfPixelsNear (chosen, { r.getX(), r.getY(), 1, 1 }, juce::Colours::red, 80), 0.0);

    // Unchosen: cover, outline and name together at 0.66 of the chosen row's opacity.
    int compared = 0;
    for (int y = 0; y < rowH; ++y)
        for (int x = 0; x < rowW; ++x)
        {
            const auto full = chosen.getPixelAt (x, y);
            const auto faded = plain.getPixelAt (x, y);
            // Every pixel's alpha is 0.66 of the chosen row's within 2, so cover, outline and name
            // fade together as one layer.
            ASSERT_NEAR (faded.getAlpha(), full.getAlpha() * 0.66, 2.0) << x << ", " << y;
            // Colours are compared only where the chosen pixel is mostly opaque, since faint edge
            // pixels carry imprecise colour.
            if (full.getAlpha() > 0x80)
            {
                ASSERT_NEAR (faded.getRed(), full.getRed(), 3) << x << ", " << y;
                ASSERT_NEAR (faded.getBlue(), full.getBlue(), 3) << x << ", " << y;
                ++compared;
            }
        }
    // Worked: r holds 188 x 42 = 7896 pixels, so more than 3948 must have been compared, which
    // only a cover across r supplies.
    EXPECT_GT (compared, r.getWidth() * r.getHeight() / 2);

    // The name is drawn over the cover.
    const auto coverOnly = paintImage (rowW, rowH, [&] (juce::Graphics& g) {
        // coverOnly is the cover alone, clipped to r without rounded corners. Pixels in nameArea
        // that differ from it show the name drawn on top.
        g.reduceClipRegion (r);
        g.drawImage (twoColourCover(), r.toFloat(), juce::RectanglePlacement::stretchToFit);
    });
    int differing = 0;
    for (int y = nameArea.getY(); y < nameArea.getBottom(); ++y)
        for (int x = nameArea.getX(); x < nameArea.getRight(); ++x)
            differing += chosen.getPixelAt (x, y) != coverOnly.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 20);
}

TEST_F (PackLookAndFeelTest, NewPackRowAloneGetsThePlusIconAndNoCover)
{
    // Covers are stored under both new-pack spellings and under the header's upper-case name, to
    // show that none of them is drawn.
    laf.coverImages.set ("NEW PACK", twoColourCover());
    laf.coverImages.set ("new pack", twoColourCover());
    laf.coverImages.set ("MY PRESET PACKS", twoColourCover());

    const auto newPack = renderRow ({ "NEW PACK" }, 4.0f);
    const auto lowerCase = renderRow ({ "new pack" }, 4.0f);
    const auto header = renderRow ({ "My Preset Packs" }, 4.0f);
    saveSnapshotOn (newPack, rig.source.colour (37), "pack_row_new_pack_dark");

    const auto scaled = [] (juce::Rectangle<int> area) { return area * 4; };
    EXPECT_TRUE (inkMatches (newPack, scaled (plusArea), juce::Colours::white.withAlpha ((juce::uint8) 0x66)));
    // Its 16 x 16 view box placed at (width of r - 25, (height of r - 16) / 2) = (163, 13): the plus
    // is centred on (171, 21).
    const auto plus = inkBounds (newPack, scaled ({ r.getWidth() - 40, r.getY() + 3, 40, r.getHeight() - 6 })).toFloat() / 4.0f;
    // The ink is searched in (148, 5, 40, 36) of the row, times 4, and the bounds are divided back
    // by 4 into row coordinates.
    EXPECT_NEAR (plus.getCentreX(), 171.0f, 0.3f);
    EXPECT_NEAR (plus.getCentreY(), 21.0f, 0.3f);
    // The plus spans view-box x 2.343 to 13.657, widened by about one pixel, within 0.6.
    EXPECT_NEAR (plus.getWidth(), 13.657f - 2.343f + 1.0f, 0.6f);
    // Only the exact text "NEW PACK" gets the icon. The lower-case row has none, though its name
    // is shown upper-cased.
    EXPECT_TRUE (blank (lowerCase, scaled (plusArea))) << "no icon";
    EXPECT_TRUE (blank (header, scaled (plusArea)));

    // No cover under any spelling, and the name upper-cased alike.
    for (const auto* image : { &newPack, &lowerCase, &header })
        EXPECT_LT (fractionOfPixelsNear (*image, scaled (r), juce::Colours::red, 40), 0.01);
    EXPECT_TRUE (inkMatches (lowerCase, scaled (nameArea), rowText));
    for (int y = nameArea.getY() * 4; y < nameArea.getBottom() * 4; ++y)
        for (int x = nameArea.getX() * 4; x < nameArea.getRight() * 4; ++x)
            ASSERT_EQ (newPack.getPixelAt (x, y), lowerCase.getPixelAt (x, y)) << x << ", " << y;
}

TEST_F (PackLookAndFeelTest, PlusIconFollowsTheThemeThereAndBack)
{
    // Each call renders a new row, so the result reflects the theme at the time of the call.
    const auto plusInk = [&] { return inkIn (renderRow ({ "NEW PACK" }, 4.0f), plusArea * 4); };

    EXPECT_TRUE (coloursClose (plusInk(), plusStroke, 3));
    EXPECT_TRUE (plusUses (plusStroke));

    rig.setTheme (1);
    const auto lightRow = renderRow ({ "NEW PACK" }, 4.0f);
    saveSnapshotOn (lightRow, rig.source.colour (37), "pack_row_new_pack_light");
    EXPECT_TRUE (coloursClose (inkIn (lightRow, plusArea * 4), lightText, 3));
    // The icon's colour is replaced, not added to: after the switch the dark stroke is gone, and
    // switching back removes lightText again.
    EXPECT_TRUE (plusUses (lightText));
    EXPECT_FALSE (plusUses (plusStroke));
    // In the light theme the "NEW PACK" text takes colour 36 too; other rows keep their white.
    EXPECT_TRUE (inkMatches (lightRow, nameArea * 4, lightText));
    EXPECT_TRUE (inkMatches (renderRow ({ "factory" }, 4.0f), nameArea * 4, rowText));

    rig.setTheme (0);
    EXPECT_TRUE (coloursClose (plusInk(), plusStroke, 3));
    EXPECT_TRUE (plusUses (plusStroke));
    EXPECT_FALSE (plusUses (lightText));
}

TEST_F (PackLookAndFeelTest, ShortcutTextAndSubMenuArrow)
{
    // Fields in order are text, active, highlighted, ticked, shortcut and subMenu.
    const auto row = renderRow ({ "factory", true, false, false, "ctrl+n", true });
    // The shortcut sits in the rightmost 70 px of r, in white at 0.4.
    EXPECT_TRUE (inkMatches (row, { r.getRight() - 70, r.getY() + 4, 70 - 12, r.getHeight() - 8 }, juce::Colour (0x66ffffff)));
    // The arrow: a small triangle centred in the 12 px left of that strip, in the row text colour.
    const int cx = r.getX() + r.getWidth() - 70 - 6;
    // Worked: cx = 6 + 188 - 70 - 6 = 118, so the arrow probe is (116, 19, 4, 6) around r's centre
    // row 23.
    EXPECT_TRUE (inkMatches (row, { cx - 2, r.getCentreY() - 3, 4, 6 }, rowText));
}

TEST_F (PackLookAndFeelTest, ComboBoxIsOutlinedWithAChevronAndItsTextFollowsTheTheme)
{
    juce::ComboBox box;
    box.setLookAndFeel (&laf);
    box.addItem ("factory", 1);
    box.setSelectedId (1, juce::dontSendNotification);
    box.setSize (160, 30);

    struct Case
    {
        int theme;
        juce::Colour text, accent;
    };
    // Dark, light, then dark again, so the third case checks that the text colour comes back after
    // the light theme.
    for (const auto& c : { Case { 0, rowText, darkAccent }, Case { 1, lightText, lightAccent }, Case { 0, rowText, darkAccent } })
    {
        rig.setTheme (c.theme);
        // The first render sets textColourId for the current theme, and the second is the image
        // inspected.
        renderComponent (box); // the paint that sets the text colour
        const auto image = renderComponent (box);
        saveSnapshotOn (image, rig.source.colour (37), "pack_combo_" + juce::String (c.theme));
        EXPECT_EQ (box.findColour (juce::ComboBox::textColourId), c.text);

        // Arrow: around (x + w - 14, h / 2) of the button area, 8 x 4.
        const auto button = juce::Rectangle<int> (box.getChildComponent (0)->getRight(), 0,
                                                  box.getWidth() - box.getChildComponent (0)->getRight(), box.getHeight());
        // Worked: the box is 160 wide, so cx is 146 and the probe (142, 12, 9, 6) covers the
        // chevron around row 15.
        const int cx = button.getRight() - 14;
        EXPECT_TRUE (inkMatches (image, { cx - 4, 12, 9, 6 }, c.accent)) << c.theme;
        EXPECT_TRUE (inkMatches (image, { 60, 0, 40, 2 }, c.accent)) << "outline, theme " << c.theme;
        // An area inside the box away from outline, label and chevron stays empty, so the box has
        // no fill.
        EXPECT_TRUE (blank (image, { 120, 3, 10, 5 })) << "not filled";
        EXPECT_TRUE (inkMatches (image, { 4, 4, 90, 22 }, c.text)) << "label, theme " << c.theme;
    }
    EXPECT_EQ (laf.getComboBoxFont (box).getHeight(), 16.0f);
    box.setLookAndFeel (nullptr);
}

TEST_F (PackLookAndFeelTest, ComboMenuOpensDownwardsInsideTheTopLevelComponentWithRowsOf46)
{
    juce::Component editor, panel;
    juce::ComboBox box;
    editor.setBounds (0, 0, 400, 300);
    panel.setBounds (50, 40, 300, 200);
    box.setBounds (20, 30, 150, 24);
    editor.addAndMakeVisible (panel);
    panel.addAndMakeVisible (box);
    box.setLookAndFeel (&laf);

    juce::Label label;
    auto options = laf.getOptionsForComboBoxPopupMenu (box, label);
    EXPECT_EQ (options.getTargetComponent(), &box);
    EXPECT_EQ (options.getParentComponent(), &editor);
    // Worked: editor at the origin, panel at (50, 40) and box at (20, 30) in it place the box at
    // (70, 70, 150, 24) in editor coordinates, with bottom 94. The target is the box's full width,
    // 1 px high at 94, and the parent is editor, the top-level component, so the menu opens inside
    // it.
    EXPECT_EQ (options.getTargetScreenArea(), juce::Rectangle<int> (70, 94, 150, 1));
    EXPECT_EQ (options.getPreferredPopupDirection(), juce::PopupMenu::Options::PopupDirection::downwards);
    EXPECT_EQ (options.getMinimumWidth(), 150);
    EXPECT_EQ (options.getMaximumNumColumns(), 1);
    EXPECT_EQ (options.getStandardItemHeight(), 46);
    EXPECT_EQ (options.getItemThatMustBeVisible(), 0);

    box.addItem ("factory", 1);
    box.addItem ("mine", 7);
    box.setSelectedId (7, juce::dontSendNotification);
    // With no selection the item to keep visible is 0. After selecting id 7 it is 7, the selected
    // id and not its index.
    EXPECT_EQ (laf.getOptionsForComboBoxPopupMenu (box, label).getItemThatMustBeVisible(), 7);

    box.setLookAndFeel (nullptr);
}
