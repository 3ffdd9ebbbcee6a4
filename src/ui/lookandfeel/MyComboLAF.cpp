/*
 * Draws the effect-type choosers: an outlined box with a fitted label and a small chevron, and a
 * pop-up of rounded, centred rows. positionComboBoxText sets the label's bounds, and drawLabel
 * then paints its text through TextFitting with labelTextPlacement in the same 16 px font. The
 * menu's options aim the pop-up at a thin strip under that label. getParentComponentForMenuOptions
 * and preparePopupMenuWindow hand the pop-up to PopupClickShield. Colours are read from sourceInfo
 * at every paint, except the fixed popup outline.
 */
#include "ui/lookandfeel/MyComboLAF.h"

#include "ui/lookandfeel/PopupClickShield.h"
#include "ui/theme/InterfaceTypeface.h"

#include <cmath>
#include <functional>

MyComboLAF::MyComboLAF (SourceInfo& source)
    : typeface (interfaceTypeface()),
      font (typeface),
      sourceInfo (source)
{
    font.setHeight (16.0f);
    // A transparent menu background, so that only the rounded shape drawn in
    // drawPopupMenuBackground shows.
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0x00000000));
}

juce::Font MyComboLAF::getPopupMenuFont()
{
    return font.withHeight (16.0f);
}

juce::Font MyComboLAF::getComboBoxFont (juce::ComboBox&)
{
    return font.withHeight (16.0f);
}

void MyComboLAF::getIdealPopupMenuItemSize (const juce::String& text, bool, int, int& idealWidth, int& idealHeight)
{
    // As wide as the box, or as the text with the row's insets (14 px) and a pixel to spare for
    // rounding at any scale: a menu row is never cut.
    const auto textWidth = (int) std::ceil (getPopupMenuFont().getStringWidthFloat (text));
    // For example, a text 100.3 px wide rounds up to 101 and asks for 117, wider than the 90 px
    // itemWidth. A 40 px text asks for 56 and gets the 90.
    idealWidth = juce::jmax ((int) itemWidth, textWidth + 14 + 2);
    idealHeight = (int) itemHeight;
}

juce::Component* MyComboLAF::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    // An explicit parent in the options wins; otherwise the host comes from PopupClickShield for
    // the target component.
    if (auto* parent = options.getParentComponent())
        return parent;
    return PopupClickShield::hostFor (options.getTargetComponent());
}

void MyComboLAF::preparePopupMenuWindow (juce::Component& window)
{
    // The rows are made before the window is prepared: the hand shows over all of them.
    std::function<void (juce::Component&)> hand = [&hand] (juce::Component& c)
    {
        c.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        for (auto* child : c.getChildren())
            hand (*child);
    };
    hand (window);
    PopupClickShield::guardMenuWindow (window);
}

juce::Colour MyComboLAF::highlightColour() const
{
    return sourceInfo.colour (36).brighter (0.24f);
}

void MyComboLAF::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (sourceInfo.colour (46));
    // The fill stops 3 px short of the right edge.
    g.fillRoundedRectangle (0.0f, 0.0f, (float) (width - 3), (float) height, 6.0f);
    g.setColour (popupOutline.withAlpha ((juce::uint8) 0x4c));
    // The 0.5 px offset and the one-pixel-smaller size keep the 1 px stroke inside the window.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) (width - 4), (float) (height - 1), 6.0f, 1.0f);
}

juce::Rectangle<float> MyComboLAF::itemContentBounds (juce::Rectangle<int> area)
{
    // The row is inset 5 px left, 9 px right and 3 px top and bottom, clamped at zero. A 90 x 20
    // row gives a 76 x 14 area at (x+5, y+3).
    return juce::Rectangle<int> (area.getX() + 5, area.getY() + 3, juce::jmax (0, area.getWidth() - 14), juce::jmax (0, area.getHeight() - 6))
        .toFloat();
}

void MyComboLAF::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                    bool isHighlighted, bool, bool, const juce::String& text, const juce::String&,
                                    const juce::Drawable* icon, const juce::Colour*)
{
    const auto ink = sourceInfo.colour (36);
    if (isSeparator)
    {
        g.setColour (ink);
        // A separator is a 1 px line at the row's top, with no highlight or text.
        g.fillRect (area.getX(), area.getY(), area.getWidth(), 1);
        return;
    }

    auto r = itemContentBounds (area);
    if (isActive && isHighlighted)
    {
        g.setColour (highlightColour());
        g.fillRoundedRectangle (r, 4.0f);
    }

    if (icon != nullptr)
    {
        // The icon takes up to 16 px, and a further 6 px gap follows. The jmin calls keep both
        // cuts within the row's width.
        const auto iconArea = r.removeFromLeft (juce::jmin (16.0f, r.getWidth()));
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid, 1.0f);
        r.removeFromLeft (juce::jmin (6.0f, r.getWidth()));
    }

    g.setColour (ink);
    g.setFont (getPopupMenuFont());
    // The last argument lets drawText shorten a text that does not fit with an ellipsis.
    g.drawText (text, r, juce::Justification::centred, true);
}

juce::Path MyComboLAF::comboArrowPath (int x, int y, int width, int height) const
{
    const auto cx = (float) x + (float) width / 2.0f;
    const auto cy = (float) y + (float) height / 2.0f + 1.0f;
    // The chevron's half-width is a quarter of the button's smaller side.
    const auto s = (float) juce::jmin (width, height) / 4.0f;

    juce::Path arrow;
    arrow.startNewSubPath (cx - s, cy - s / 2.0f);
    arrow.lineTo (cx, cy + s / 2.0f);
    arrow.lineTo (cx + s, cy - s / 2.0f);
    // Smaller than the button area and pulled towards the text.
    arrow.applyTransform (juce::AffineTransform::scale (0.65f).translated (0.8f * (float) width, 4.0f));
    return arrow;
}

void MyComboLAF::drawComboArrow (juce::Graphics& g, int x, int y, int width, int height, bool) const
{
    g.setColour (sourceInfo.colour (36));
    g.strokePath (comboArrowPath (x, y, width, height),
                  juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void MyComboLAF::drawComboBox (juce::Graphics& g, int width, int height, bool, int buttonX, int buttonY, int buttonW,
                               int buttonH, juce::ComboBox& box)
{
    g.setColour (sourceInfo.colour (36));
    // The 0.5 px inset centres the 0.75 px outline on the pixel edge. jmax keeps a zero-sized box
    // from giving a negative size.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (0, width - 1), (float) juce::jmax (0, height - 1), 4.5f, 0.75f);
    drawComboArrow (g, buttonX, buttonY, buttonW, buttonH, box.isEnabled());
}

void MyComboLAF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const int h = box.getHeight();
    // The label starts 10 px in and leaves the larger of the height and 30 px for the arrow. A 120
    // x 24 box gives a label 80 px wide.
    label.setBounds (10, 0, box.getWidth() - 10 - juce::jmax (h, 30), h);
    label.setFont (getComboBoxFont (box));
    label.setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

juce::PopupMenu::Options MyComboLAF::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    const auto labelArea = label.getScreenBounds();
    // The target is a 2 px strip under the label, so the menu drops from the text and not from the
    // whole box.
    return juce::LookAndFeel_V4::getOptionsForComboBoxPopupMenu (box, label)
        .withTargetScreenArea ({ labelArea.getX(), labelArea.getBottom(), labelArea.getWidth(), 2 })
        .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::downwards)
        .withStandardItemHeight ((int) itemHeight)
        .withItemThatMustBeVisible (0)
        .withInitiallySelectedItem (0);
}

void MyComboLAF::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.setColour (sourceInfo.colour (36));
    // The label's text is drawn through TextFitting, not by the base class, so it shrinks or
    // narrows rather than being cut.
    TextFitting::draw (g, label.getText(), labelTextPlacement (label), juce::Justification::centredLeft);
}

TextFitting::Placement MyComboLAF::labelTextPlacement (const juce::Label& label) const
{
    const auto bounds = label.getLocalBounds();
    const juce::Rectangle<int> textArea (bounds.getX() + 1, bounds.getY() + 1, juce::jmax (0, bounds.getWidth() - 2),
                                         juce::jmax (0, bounds.getHeight() - 2));
    // The same 16 px height as getComboBoxFont, so the placement matches the font the label was
    // given.
    return TextFitting::place (font.withHeight (16.0f), label.getText(), textArea.toFloat(), juce::Justification::centredLeft);
}
