/*
 * Draws the preset-pack chooser's combo box, its pop-up list of pack rows and its call-out, and
 * the sample browser's lists and scroll bars. Pack rows are matched by their text. The two fixed
 * entries get the plus icon and no cover. Names found in coverImages get their cover image, dimmed
 * through a transparency layer unless the row is highlighted or ticked.
 * getOptionsForComboBoxPopupMenu puts the menu inside the editor's top-level component with 46 px
 * rows. getIdealPopupMenuItemSizeWithOptions then sets each row's height. Theme-dependent colours
 * are read at each paint.
 */
#include "ui/lookandfeel/PackLookAndFeel.h"

#include "ui/lookandfeel/LookAndFeelColours.h"
#include "ui/lookandfeel/PopupClickShield.h"
#include "ui/theme/SourceInfo.h"

#include <BinaryData.h>

namespace
{
const juce::Colour rowText (0xe6ffffff);
const juce::Colour darkHeaderText (0x80ffffff);
const juce::Colour shortcutText (0x66ffffff);
// The plus icon's own stroke, white at 0.4.
const juce::Colour iconStroke (0x66ffffff);
// The icon is placed by its 16 x 16 view box; the drawable's own bounds are those of its strokes.
constexpr int newPackIconSize = 16;
} // namespace

PackLookAndFeel::PackLookAndFeel (SourceInfo& source)
    : sourceInfo (source),
      newPackIcon (juce::Drawable::createFromImageData (BinaryData::newpackplus_svg, (size_t) BinaryData::newpackplus_svgSize))
{
    // These colour ids are fixed when the look is built. Paint-time theme changes are handled in
    // the drawing methods instead.
    setColour (juce::ComboBox::textColourId, rowText);
    setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff22252b));
    setColour (juce::ComboBox::outlineColourId, juce::Colour (0x00000000));
    setColour (juce::ComboBox::arrowColourId, rowText);
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0x00000000));
    // The zero alpha makes the list background fully transparent, whatever the darkened colour is.
    setColour (juce::ListBox::backgroundColourId, sourceInfo.colour (46).darker (0.12f).withAlpha ((juce::uint8) 0));
}

PackLookAndFeel::~PackLookAndFeel() = default;

juce::Colour PackLookAndFeel::scrollbarColour() const
{
    return ThemeColours::darker (sourceInfo.colour (36), 3);
}

void PackLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                     bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                                     bool isMouseOver, bool isMouseDown)
{
    // A zero or negative thumb draws nothing at all, not even a track.
    if (thumbSize <= 0)
        return;

    const auto thumb = (isScrollbarVertical ? juce::Rectangle<int> (x, thumbStartPosition, width, thumbSize)
                                            : juce::Rectangle<int> (thumbStartPosition, y, thumbSize, height))
                           .reduced (2);
    // The thumb is most opaque while pressed (0xe6), then under the mouse (0xbf), and least when
    // idle (0x99).
    const juce::uint8 alpha = isMouseDown ? 0xe6 : (isMouseOver ? 0xbf : 0x99);
    g.setColour (scrollbarColour().withAlpha (alpha));
    g.fillRoundedRectangle (thumb.toFloat(), 4.0f);
}

int PackLookAndFeel::getDefaultScrollbarWidth() { return hideScrollbars ? 0 : 10; }

juce::MouseCursor PackLookAndFeel::getMouseCursorFor (juce::Component& component)
{
    // While handCursor is set, every component with this look gets the pointing hand, whatever the
    // base class would choose.
    if (handCursor)
        return juce::MouseCursor::PointingHandCursor;

    return juce::LookAndFeel_V4::getMouseCursorFor (component);
}

void PackLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto area = juce::Rectangle<int> (width, height).toFloat();
    g.setColour (sourceInfo.colour (37));
    g.fillRoundedRectangle (area, 4.0f);

    // A second rounded fill over the first: colour 46 in theme 1, otherwise colour 46 darkened by
    // 0.22.
    g.setColour (sourceInfo.currentTheme() == 1 ? sourceInfo.colour (46) : sourceInfo.colour (46).darker (0.22f));
    g.fillRoundedRectangle (area, 4.0f);

    g.setColour (LookAndFeelColours::accent (sourceInfo));
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (0, width - 1), (float) juce::jmax (0, height - 1), 4.0f, 1.0f);
}

void PackLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                         bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                         const juce::String& text, const juce::String& shortcutKeyText,
                                         const juce::Drawable* icon, const juce::Colour* textColour)
{
    if (isSeparator)
        return;

    // The cover's clip and opacity hold for the rest of the row and end with it.
    juce::Graphics::ScopedSaveState rowState (g);
    bool inCoverLayer = false;

    const auto r = area.reduced (6, 2);
    const bool light = sourceInfo.currentTheme() == 1;
    const auto accent = LookAndFeelColours::accent (sourceInfo);

    if (isActive && isHighlighted)
    {
        g.setColour (accent.withAlpha ((juce::uint8) 0x40));
        g.fillRoundedRectangle (r.toFloat(), 6.0f);
    }

    g.setColour (accent);

    // The two fixed entries match in any case and skip the cover path. Only the exact upper-case
    // "NEW PACK" gets the icon.
    if (text.equalsIgnoreCase ("NEW PACK") || text.equalsIgnoreCase ("MY PRESET PACKS"))
    {
        if (text == "NEW PACK" && newPackIcon != nullptr)
        {
            const auto lightText = sourceInfo.colour (1, 36);
            // The recolouring toggles the drawable in place: in the light theme the white stroke
            // becomes colour 36 of theme 1, and in the dark theme that colour goes back to the
            // stroke. It only runs while this row paints.
            if (light)
                newPackIcon->replaceColour (iconStroke, lightText);
            else
                newPackIcon->replaceColour (lightText, iconStroke);

            // The icon sits 25 px from the row's right end and is centred vertically by its 16 px
            // view box. A 200 x 42 row puts it at (175, 13).
            newPackIcon->drawAt (g, (float) (r.getWidth() - 25), (float) ((r.getHeight() - newPackIconSize) / 2), 1.0f);
        }
    }
    else if (coverImages.contains (text))
    {
        // The whole row, outline and name included, shares the cover's opacity, so a layer is
        // used rather than the fill opacity, which the next colour would reset.
        if (! (isHighlighted || isTicked))
        {
            // A layer at 0.66 dims the cover, outline and text together. A highlighted or ticked
            // row shows at full strength.
            g.beginTransparencyLayer (0.66f);
            inCoverLayer = true;
        }

        juce::Path clip;
        clip.addRoundedRectangle ((float) r.getX(), (float) r.getY(), (float) (r.getWidth() - 1), (float) (r.getHeight() - 1), 4.0f);
        // The clip rounds the cover's corners to the same 4 px radius as the outline drawn below.
        g.reduceClipRegion (clip);
        // The opacity is reset to 1 because the cover's dimming comes from the layer alone.
        g.setOpacity (1.0f);
        g.drawImage (coverImages[text], r.toFloat(), juce::RectanglePlacement::stretchToFit);
    }

    g.setColour (accent);
    g.drawRoundedRectangle ((float) r.getX(), (float) r.getY(), (float) (r.getWidth() - 1), (float) (r.getHeight() - 1), 4.0f, 1.0f);

    auto colour = textColour != nullptr ? *textColour : rowText;
    if (light && text == "NEW PACK")
        colour = sourceInfo.colour (36);
    if (! isActive)
        colour = colour.withMultipliedAlpha (0.4f);

    g.setColour (colour);
    g.setFont (getPopupMenuFont());

    // The text leaves 26 px on the left with an icon, or 10 px without, and 80 px on the right. A
    // 200 px row without an icon gives a 110 px text area.
    auto textArea = r.withTrimmedLeft (juce::jmin (icon != nullptr ? 26 : 10, r.getWidth()));
    textArea = textArea.withTrimmedRight (juce::jmin (80, textArea.getWidth()));
    g.drawFittedText (text.toUpperCase(), textArea, juce::Justification::centredLeft, 1);

    if (icon != nullptr)
        icon->drawWithin (g, juce::Rectangle<int> (r.getX() + 6, r.getY(), 16, r.getHeight()).toFloat(),
                          juce::RectanglePlacement::centred, 1.0f);

    int widthLeft = r.getWidth();

    if (shortcutKeyText.isNotEmpty())
    {
        // The shortcut takes a right-hand strip of up to 70 px. widthLeft then ends before that
        // strip so that a submenu arrow does not cover it.
        const int stripWidth = juce::jmin (70, r.getWidth());
        g.setColour (shortcutText);
        g.setFont (getPopupMenuFont());
        g.drawFittedText (shortcutKeyText.toUpperCase(), r.withTrimmedLeft (r.getWidth() - stripWidth),
                          juce::Justification::centredRight, 1);
        widthLeft = r.getWidth() - stripWidth;
    }

    if (hasSubMenu)
    {
        const int columnWidth = juce::jmin (12, widthLeft);
        // The arrow is centred in a column of up to 12 px at the right end of the width left. With
        // no shortcut and r at x 0 and 200 px wide, cx is 194.
        const float cx = (float) (r.getX() + widthLeft - columnWidth) + (float) columnWidth / 2.0f;
        const float cy = (float) r.getY() + (float) r.getHeight() / 2.0f;
        juce::Path arrow;
        arrow.addTriangle (cx - 2.0f, cy - 3.0f, cx - 2.0f, cy + 3.0f, cx + 2.0f, cy);
        g.setColour (colour);
        g.fillPath (arrow);
    }

    if (inCoverLayer)
        g.endTransparencyLayer();
}

void PackLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                  const juce::String& sectionName)
{
    // The header text is inset 10 px at the sides and 3 px at the top and bottom. It is white at
    // half alpha in theme 0, otherwise colour 36 brightened.
    const auto r = area.reduced (10, 3);
    g.setColour (sourceInfo.currentTheme() == 0 ? darkHeaderText : ThemeColours::brighter (sourceInfo.colour (36), 2));
    g.setFont (getPopupMenuFont());
    g.drawFittedText (sectionName.toUpperCase(), r, juce::Justification::centredLeft, 1);
}

juce::Font PackLookAndFeel::getPopupMenuFont() { return sourceInfo.interfaceFont (16.0f); }

void PackLookAndFeel::getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator,
                                                            int standardMenuItemHeight, int& idealWidth, int& idealHeight,
                                                            const juce::PopupMenu::Options&)
{
    // The base class gives the width. Only the height is replaced below.
    juce::LookAndFeel_V4::getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);

    if (isSeparator)
        idealHeight = 4;
    else if (text.isEmpty())
        idealHeight = 46;
    else
        idealHeight = (float) idealHeight > 1.3f * (float) standardMenuItemHeight ? 26 : 46;
}

void PackLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool,
                                    int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    // Set at every paint, so that the box's text follows the theme.
    box.setColour (juce::ComboBox::textColourId, sourceInfo.currentTheme() == 0 ? rowText : sourceInfo.colour (36));

    g.setColour (LookAndFeelColours::accent (sourceInfo));
    g.drawRoundedRectangle (0.5f, 0.5f, (float) (width - 1), (float) (height - 1), 4.0f, 0.8f);

    drawComboArrow (g, buttonX, buttonY, buttonW, buttonH, box.isEnabled());
}

void PackLookAndFeel::drawComboArrow (juce::Graphics& g, int x, int y, int width, int height, bool) const
{
    // The chevron is 8 px wide, and its centre is fixed 14 px from the button area's right edge
    // whatever the width.
    const float cx = (float) (x + width - 14);
    const float cy = (float) y + (float) height / 2.0f;

    juce::Path chevron;
    chevron.startNewSubPath (cx - 4.0f, cy - 2.0f);
    chevron.lineTo (cx, cy + 2.0f);
    chevron.lineTo (cx + 4.0f, cy - 2.0f);

    g.setColour (LookAndFeelColours::accent (sourceInfo));
    g.strokePath (chevron, juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Font PackLookAndFeel::getComboBoxFont (juce::ComboBox&) { return getPopupMenuFont(); }

juce::PopupMenu::Options PackLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    const auto screen = box.getScreenBounds();
    auto options = juce::LookAndFeel_V4::getOptionsForComboBoxPopupMenu (box, label)
                       .withTargetComponent (&box)
                       .withTargetScreenArea ({ screen.getX(), screen.getBottom(), box.getWidth(), 1 })
                       .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::downwards)
                       .withMinimumWidth (box.getWidth())
                       .withMaximumNumColumns (1)
                       .withStandardItemHeight (46);

    // An id of 0 means nothing is selected, so the menu is only scrolled to an item when one is
    // chosen.
    if (box.getSelectedId() != 0)
        options = options.withItemThatMustBeVisible (box.getSelectedId());

    // Inside the editor's window rather than in a desktop window of its own.
    return options.withParentComponent (box.getTopLevelComponent());
}

void PackLookAndFeel::preparePopupMenuWindow (juce::Component& window)
{
    PopupClickShield::guardMenuWindow (window);
}

// Paints no background or arrow for the call-out box.
void PackLookAndFeel::drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&) {}
