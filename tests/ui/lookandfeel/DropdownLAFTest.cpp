/*
 * Tests the dropdown look-and-feel used by combo boxes and their pop-up menus, across two themes
 * drawn from a shared source. Pure geometry helpers give item rows, ideal item sizes and the menu
 * panel bounds, and the drawing calls are checked pixel by pixel against theme colours. The combo
 * box's text label is the look-and-feel's own tooltip label, which maps exact item texts to help
 * strings. Pop-up options pick their parent from the component hierarchy and open voice-mode menus
 * upwards, and menu-like components get the hand cursor.
 */
#include "support/UiTestSupport.h"
#include "ui/widgets/SimpleControlsTestSupport.h"
#include "ui/lookandfeel/DropdownLAF.h"

#include <gtest/gtest.h>

using quenloft_test::coloursAt;
using quenloft_test::fractionOfPixelsNear;
using quenloft_test::ThemeRig;

namespace
{
const juce::String filterHelp = "Select the per-grain filter type";
const juce::String oneNoteHelp = "Play one note at a time without retriggering the envelope for overlapping notes";

// A combo box with items, dressed in a DropdownLAF.
struct DressedBox
{
    // Items get ids from 1, and the box is placed at (30, 200) with size 90x24, which later checks
    // rely on for the label bounds and the minimum menu width.
    explicit DressedBox (SourceInfo& source) : laf (source)
    {
        box.addItemList ({ "MONO", "LEGATO", "POLY" }, 1);
        box.setLookAndFeel (&laf);
        box.setBounds (30, 200, 90, 24);
    }
    // The look-and-feel is detached before the members are destroyed, so the box keeps no pointer
    // to it.
    ~DressedBox() { box.setLookAndFeel (nullptr); }

    // The box's first child is its text label; the cast result is dereferenced, so that child must
    // be a Label.
    juce::Label& label() { return *dynamic_cast<juce::Label*> (box.getChildComponent (0)); }

    DropdownLAF laf;
    juce::ComboBox box;
};

// Returns the most opaque pixel in the area, or a fully transparent colour if every pixel is
// transparent; ties keep the first one met, scanning row by row.
juce::Colour strongestPixel (const juce::Image& image, juce::Rectangle<int> area)
{
    juce::Colour strongest;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > strongest.getAlpha())
                strongest = image.getPixelAt (x, y);
    return strongest;
}

juce::Image drawItem (DropdownLAF& laf, bool highlighted, bool ticked, bool subMenu)
{
    juce::Image image (juce::Image::ARGB, 120, 32, true);
    juce::Graphics g (image);
    // Draws one enabled, active row titled FREE into a 120x32 transparent image, with no shortcut,
    // icon or colour.
    laf.drawPopupMenuItem (g, { 0, 0, 120, 32 }, false, true, highlighted, ticked, subMenu, "FREE", {}, nullptr, nullptr);
    return image;
}
} // namespace

TEST (DropdownLAFTest, IdealItemSizesHoldTheTextWholeAndClearOfTheTick)
{
    ThemeRig rig;
    DropdownLAF laf (rig.source);
    for (const char* text : { "FREE", "GRAIN SYNC", "LP", "", "BPM", "4 SIXTEENTH TRIPLETS" })
    {
        for (bool separator : { false, true })
        {
            int w = -1, h = -1;
            // The standard height passed in is 20, yet every row is expected to come out 32 high.
            laf.getIdealPopupMenuItemSize (text, separator, 20, w, h);
            EXPECT_EQ (h, 32) << text;
            const auto geometry = DropdownLAF::itemGeometry ({ 0, 0, w, h });
            const auto textWidth = laf.itemFont().getStringWidthFloat (text);
            EXPECT_GE ((float) geometry.text.getWidth(), textWidth) << text;
            // The text must fit its area and end no later than the tick's left edge, so a ticked
            // row never overlaps its text; the empty string and a separator are included.
            EXPECT_LE ((float) geometry.text.getX() + textWidth, (float) geometry.tick.getX()) << text;
        }
    }
}

TEST (DropdownLAFTest, ItemRowPlacesHighlightTextTickAndSubMenuMark)
{
    const auto geometry = DropdownLAF::itemGeometry ({ 0, 0, 120, 32 });
    // For a 120x32 row the inner box is inset 1 px on each side, the highlight 5 px left and right
    // and 2 px top and bottom, and the text 11 px on all sides, which leaves it 98 wide and 10
    // high.
    EXPECT_EQ (geometry.inner, juce::Rectangle<int> (1, 1, 118, 30));
    EXPECT_EQ (geometry.highlight, juce::Rectangle<int> (5, 2, 110, 28));
    EXPECT_EQ (geometry.text, juce::Rectangle<int> (11, 11, 98, 10));
    // The tick column starts at 95 and ends at 107, inside the highlight, and the 4 px sub-menu
    // mark sits within it from x 99.
    EXPECT_EQ (geometry.tick, juce::Rectangle<int> (95, 1, 12, 30));
    EXPECT_EQ (geometry.subMenu, juce::Rectangle<int> (99, 5, 4, 22));
    // A row too small for its margins collapses instead of turning negative.
    EXPECT_TRUE (DropdownLAF::itemGeometry ({ 0, 0, 10, 8 }).text.isEmpty());

    struct Row
    {
        int theme;
        juce::uint32 highlight, ink;
    };
    for (const auto& row : { Row { 0, 0x0dffffff, 0xb2ffffff }, Row { 1, 0x1a000000, 0xff62748e } })
    {
        ThemeRig rig (row.theme);
        DropdownLAF laf (rig.source);
        SCOPED_TRACE (row.theme);

        // The same row is drawn plain and highlighted, so any difference at the probe points comes
        // from the highlight alone.
        const auto plain = drawItem (laf, false, false, false);
        const auto lit = drawItem (laf, true, false, false);
        EXPECT_TRUE (coloursAt (lit, { { { 112, 16 }, juce::Colour (row.highlight), "highlight" },
                                       { { 20, 28 }, juce::Colour (row.highlight), "highlight, bottom row" },
                                       { { 2, 16 }, juce::Colours::transparentBlack, "left of the highlight" },
                                       { { 117, 16 }, juce::Colours::transparentBlack, "right of the highlight" } }));
        EXPECT_TRUE (coloursAt (plain, { { { 112, 16 }, juce::Colours::transparentBlack, "no highlight" } }));
        // Ink is counted within 40 of the theme's text colour, inside the text area and in the
        // strip above it, which must stay empty.
        EXPECT_GT (fractionOfPixelsNear (plain, { 11, 11, 40, 16 }, juce::Colour (row.ink), 40), 0.0) << "text from the top left";
        EXPECT_EQ (fractionOfPixelsNear (plain, { 11, 0, 40, 10 }, juce::Colour (row.ink), 40), 0.0) << "nothing above the text";

        const auto ticked = drawItem (laf, false, true, false);
        EXPECT_GT (fractionOfPixelsNear (ticked, { 95, 1, 12, 30 }, juce::Colour (row.ink), 60), 0.0) << "tick in colour 36";
        EXPECT_EQ (fractionOfPixelsNear (plain, { 95, 1, 12, 30 }, juce::Colour (row.ink), 60), 0.0);

        const auto withSubMenu = drawItem (laf, false, false, true);
        // The mark is a thin stroke at this size: its strongest pixel carries the ink's hue.
        const auto mark = strongestPixel (withSubMenu, { 99, 5, 4, 22 });
        // The strongest pixel of the mark must be fairly opaque and, at full alpha, within 12 of
        // the ink colour.
        EXPECT_GT (mark.getAlpha(), 40) << "sub-menu mark";
        EXPECT_TRUE (quenloft_test::coloursClose (mark.withAlpha ((juce::uint8) 255), juce::Colour (row.ink).withAlpha ((juce::uint8) 255), 12));
        // No ink may fall in x 95 to 98, the part of the tick column left of the sub-menu mark.
        EXPECT_EQ (fractionOfPixelsNear (withSubMenu, { 95, 1, 3, 30 }, juce::Colour (row.ink), 60), 0.0) << "in the narrower strip";
    }
}

TEST (DropdownLAFTest, PanelIsARoundedThemedBoxInsetFromThePopUp)
{
    // A 120x100 pop-up gives a panel inset 2 px on the left, top and right but only 1 px at the
    // bottom.
    EXPECT_EQ (DropdownLAF::panelBounds (120, 100), juce::Rectangle<float> (2, 2, 116, 97));

    struct Row
    {
        int theme;
        juce::uint32 panel;
    };
    for (const auto& row : { Row { 0, 0xff3a3a40 }, Row { 1, 0xffe2e8f0 } })
    {
        ThemeRig rig (row.theme);
        DropdownLAF laf (rig.source);
        juce::Image image (juce::Image::ARGB, 120, 100, true);
        {
            juce::Graphics g (image);
            // Only the options variant paints; drawing both confirms that the plain call adds
            // nothing on top.
            laf.drawPopupMenuBackground (g, 120, 100); // draws nothing: the options variant paints
            laf.drawPopupMenuBackgroundWithOptions (g, 120, 100, {});
        }
        EXPECT_TRUE (coloursAt (image, { { { 60, 50 }, juce::Colour (row.panel), "panel" },
                                         { { 4, 50 }, juce::Colour (row.panel), "panel, left edge" },
                                         { { 0, 50 }, juce::Colours::transparentBlack, "margin" },
                                         { { 2, 2 }, juce::Colours::transparentBlack, "rounded corner" } }))
            << "theme " << row.theme;
        // The top edge at (60, 2) must differ from the panel fill, because the outline is stroked
        // over it.
        const auto outline = image.getPixelAt (60, 2);
        EXPECT_NE (outline, juce::Colour (row.panel)) << "outline drawn over the panel's edge";
    }
}

TEST (DropdownLAFTest, HelpTextsMatchTheShownItemExactly)
{
    // Matching is exact: a lower-case or padded item gets no help, and the empty text maps to an
    // empty string.
    const std::pair<const char*, juce::String> rows[] = {
        { "LP", filterHelp },
        { "BR", filterHelp },
        { "lp", "" },
        { "LP ", "" },
        { "MONO", oneNoteHelp },
        { "LEGATO", oneNoteHelp },
        { "POLY", "Enable multiple voices up to a maximum of 10" },
        { "GRAIN SYNC", "Set the LFO in multiples of the grain generation rate" },
        { "HZ", "Set the LFO rate freely in Hz" },
        { "", "" },
    };
    DropdownLAF::LabelWTooltips label;
    for (const auto& [text, help] : rows)
    {
        label.setText (text, juce::dontSendNotification);
        EXPECT_EQ (label.getEducationalTooltipText(), help) << "'" << text << "'";
    }
}

TEST (DropdownLAFTest, TextBoxIsAPassiveLabelWithTheHandCursor)
{
    ThemeRig rig;
    DressedBox dressed (rig.source);
    auto* label = dynamic_cast<DropdownLAF::LabelWTooltips*> (&dressed.label());
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getJustificationType(), juce::Justification (juce::Justification::centredLeft));
    EXPECT_EQ (label->getBorderSize(), juce::BorderSize<int> (0));
    bool self = true, children = true;
    label->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
    // The label fills the box's height less 1 px top and bottom and is 60 wide, from x 1.
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (1, 1, 60, 22));
    EXPECT_EQ (label->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST (DropdownLAFTest, MenusAndPopUpsGetTheHandWhateverTheCase)
{
    ThemeRig rig;
    DropdownLAF laf (rig.source);
    juce::Component outer ("MAIN MENU"), inner ("row"), popup ("aPopUpWindow"), plain ("plain"), plainChild ("child");
    outer.addChildComponent (inner);
    plain.addChildComponent (plainChild);
    plain.setMouseCursor (juce::MouseCursor::CrosshairCursor);
    plainChild.setMouseCursor (juce::MouseCursor::ParentCursor);

    const juce::MouseCursor hand (juce::MouseCursor::PointingHandCursor);
    // The inner row has no name of its own match; it gets the hand because its parent is called
    // MAIN MENU.
    EXPECT_EQ (laf.getMouseCursorFor (inner), hand) << "a parent's name counts";
    EXPECT_EQ (laf.getMouseCursorFor (popup), hand);
    // Components that are not menus keep their own cursor, and a ParentCursor child resolves to
    // its parent's crosshair.
    EXPECT_EQ (laf.getMouseCursorFor (plain), juce::MouseCursor (juce::MouseCursor::CrosshairCursor)) << "its own cursor";
    EXPECT_EQ (laf.getMouseCursorFor (plainChild), juce::MouseCursor (juce::MouseCursor::CrosshairCursor)) << "inherited";
}

TEST (DropdownLAFTest, MenusOpenInsideTheEditorAndTheVoiceModeOpensUpwards)
{
    ThemeRig rig;
    quenloft_test::StubProcessor processor;
    quenloft_test::PlainEditor editor (processor);
    juce::Component panel;
    panel.setBounds (10, 20, 300, 260);
    editor.addAndMakeVisible (panel);
    DressedBox dressed (rig.source);
    panel.addAndMakeVisible (dressed.box);

    struct Row
    {
        const char* text;
        bool upwards;
    };
    // The voice-mode check trims the text and ignores case, so " Legato " and "mONo" open upwards,
    // while POLY opens downwards.
    for (const auto& row : { Row { " Legato ", true }, Row { "mONo", true }, Row { "POLY", false } })
    {
        SCOPED_TRACE (row.text);
        dressed.label().setText (row.text, juce::dontSendNotification);
        const auto options = dressed.laf.getOptionsForComboBoxPopupMenu (dressed.box, dressed.label());
        // The editor is found above the panel and becomes the menu's parent, and the minimum width
        // is the box's 90 px.
        EXPECT_EQ (options.getParentComponent(), &editor);
        EXPECT_EQ (options.getTargetComponent(), &dressed.box);
        EXPECT_EQ (options.getMinimumWidth(), 90);
        const auto screen = dressed.box.getScreenBounds();
        if (row.upwards)
        {
            // Upwards, the target area starts 68 px above the box and is 80 high, so it ends 12 px
            // into the box's 24 px height.
            EXPECT_EQ (options.getTargetScreenArea(), juce::Rectangle<int> (screen.getX(), screen.getY() - 68, 90, 80));
            // Item id 2 must be kept visible when the menu opens upwards.
            EXPECT_EQ (options.getItemThatMustBeVisible(), 2);
            EXPECT_EQ (options.getPreferredPopupDirection(), juce::PopupMenu::Options::PopupDirection::upwards);
        }
        else
        {
            EXPECT_EQ (options.getTargetScreenArea(), screen);
            EXPECT_EQ (options.getPreferredPopupDirection(), juce::PopupMenu::Options::PopupDirection::downwards);
        }
    }

    // Without an editor the menu goes into the top of the hierarchy; a lone box is its own.
    panel.removeChildComponent (&dressed.box);
    // With no editor in the chain the top-most ancestor is used, even when it is two levels up.
    juce::Component top, middle;
    top.addAndMakeVisible (middle);
    middle.addAndMakeVisible (dressed.box);
    EXPECT_EQ (dressed.laf.getOptionsForComboBoxPopupMenu (dressed.box, dressed.label()).getParentComponent(), &top);
    middle.removeChildComponent (&dressed.box);
    // Once the box has no parent at all, it is its own menu parent.
    EXPECT_EQ (dressed.laf.getOptionsForComboBoxPopupMenu (dressed.box, dressed.label()).getParentComponent(), &dressed.box);
}
