/*
 * Draws the themed combo boxes and their pop-up menus. The menu window is transparent and a
 * rounded, inset panel is painted on it. Each row's parts are placed by itemGeometry, and the
 * ideal row width is measured with the same font the row is drawn in, using the same insets. Menus
 * are parented inside the editor, with the click shield's host as fallback. A combo box's text box
 * is a label that returns the help sentence for the item it shows.
 */
#include "ui/lookandfeel/DropdownLAF.h"

#include <BinaryData.h>
#include <cmath>

namespace
{
// Returns null when the data cannot be parsed, and callers then skip the icon; otherwise one fixed
// colour of the icon is swapped for the given ink so the icon follows the theme.
std::unique_ptr<juce::Drawable> recolouredIcon (const char* data, int size, juce::Colour colour)
{
    auto icon = juce::Drawable::createFromImageData (data, (size_t) size);
    if (icon != nullptr)
        icon->replaceColour (juce::Colour (0xb2ffffff), colour);
    return icon;
}
} // namespace

DropdownLAF::DropdownLAF (SourceInfo& source) : sourceInfo (source)
{
    // A transparent menu background, together with the non-opaque window from
    // preparePopupMenuWindow, leaves the area outside the rounded panel unpainted.
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0x00000000));
}

juce::String DropdownLAF::helpTextForItem (const juce::String& itemText)
{
    // The first exact match wins; the four filter types share one sentence, and MONO and LEGATO
    // share another under separate keys.
    static const std::pair<const char*, const char*> table[] = {
        { "LP", "Select the per-grain filter type" },
        { "HP", "Select the per-grain filter type" },
        { "BP", "Select the per-grain filter type" },
        { "BR", "Select the per-grain filter type" },
        { "RAD", "Compress the grain dynamics using a radical function" },
        { "THRESH", "Compress the grain dynamics using threshold detection" },
        { "INV", "Invert the dynamics detection polarity, making loud sounds quiet and vice versa" },
        { "NORMAL", "Blend in some of the previous grain's signal at the point of generation" },
        { "VIOLENT", "Add ring modulation to the feedback path for aggressive results" },
        { "MONO", "Play one note at a time without retriggering the envelope for overlapping notes" },
        { "POLY", "Enable multiple voices up to a maximum of 10" },
        { "LEGATO", "Play one note at a time without retriggering the envelope for overlapping notes" },
        { "RETRIG", "Restart the LFO on key press" },
        { "FREE", "Let the LFO run continuously" },
        { "BPM", "Set the LFO rate in divisions of the host tempo" },
        { "HZ", "Set the LFO rate freely in Hz" },
        { "GRAIN SYNC", "Set the LFO in multiples of the grain generation rate" },
    };

    for (const auto& [item, help] : table)
        if (itemText == item)
            return help;
    return {};
}

DropdownLAF::ItemGeometry DropdownLAF::itemGeometry (juce::Rectangle<int> area)
{
    ItemGeometry geometry;
    // Example with area {0, 0, 120, 32}: inner {1, 1, 118, 30}, highlight {5, 2, 110, 28}, text
    // {11, 11, 98, 10}, tick {95, 1, 12, 30}, sub-menu {99, 5, 4, 22}. The text starts 11 px in
    // and the tick 25 px from the right, as getIdealPopupMenuItemSize assumes.
    const juce::Rectangle<int> r (area.getX() + 1, area.getY() + 1, juce::jmax (0, area.getWidth() - 2), juce::jmax (0, area.getHeight() - 2));
    geometry.inner = r;
    geometry.highlight = { r.getX() + 4, r.getY() + 1, juce::jmax (0, r.getWidth() - 8), juce::jmax (0, r.getHeight() - 2) };
    geometry.text = { r.getX() + 10, r.getY() + 10, juce::jmax (0, r.getWidth() - 20), juce::jmax (0, r.getHeight() - 20) };

    auto strip = r;
    strip.removeFromRight (12);
    geometry.tick = strip.removeFromRight (12);
    geometry.subMenu = geometry.tick.reduced (4);
    return geometry;
}

juce::Rectangle<float> DropdownLAF::panelBounds (int width, int height)
{
    // The panel is inset 2 px on the left, top and right but only 1 px at the bottom (height - 3).
    return { 2.0f, 2.0f, (float) (width - 4), (float) (height - 3) };
}

juce::Colour DropdownLAF::outlineColour() const
{
    // Translucent black on light themes and translucent white on dark ones, so the outline and the
    // highlight tint whatever panel colour lies under them.
    return sourceInfo.isLight() ? juce::Colour (0x33000000) : juce::Colour (0x33ffffff);
}

juce::Colour DropdownLAF::highlightColour() const
{
    return sourceInfo.isLight() ? juce::Colour (0x1a000000) : juce::Colour (0x0dffffff);
}

juce::MouseCursor DropdownLAF::getMouseCursorFor (juce::Component& component)
{
    // Walks up from the component through its parents; if any name contains "popup" or "menu" in
    // any case, it gets a pointing hand, and every other component gets the default cursor.
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
    {
        const auto name = c->getName();
        if (name.containsIgnoreCase ("popup") || name.containsIgnoreCase ("menu"))
            return juce::MouseCursor::PointingHandCursor;
    }
    return juce::LookAndFeel_V4::getMouseCursorFor (component);
}

void DropdownLAF::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height, const juce::PopupMenu::Options&)
{
    // This is the menu's only background drawing, since the plain drawPopupMenuBackground is
    // overridden to draw nothing.
    const auto panel = panelBounds (width, height);
    g.setColour (sourceInfo.colour (43));
    g.fillRoundedRectangle (panel, 8.0f);
    g.setColour (outlineColour());
    g.drawRoundedRectangle (panel, 8.0f, 1.0f);
}

void DropdownLAF::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool, bool, bool isHighlighted,
                                     bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String&,
                                     const juce::Drawable*, const juce::Colour*)
{
    // The separator and active flags are ignored, so every row is drawn the same way; long text is
    // cut with an ellipsis inside geometry.text.
    const auto geometry = itemGeometry (area);
    if (isHighlighted)
    {
        g.setColour (highlightColour());
        g.fillRoundedRectangle (geometry.highlight.toFloat(), 6.0f);
    }

    const auto ink = sourceInfo.colour (36);
    g.setColour (ink);
    g.setFont (itemFont());
    g.drawText (text, geometry.text, juce::Justification::topLeft, true);

    // Icons are decoded from the embedded data each time a ticked or sub-menu row is painted.
    if (isTicked)
        if (auto tick = recolouredIcon (BinaryData::checkmark_svg, BinaryData::checkmark_svgSize, ink))
            tick->drawWithin (g, geometry.tick.toFloat(), juce::RectanglePlacement::centred, 1.0f);

    if (hasSubMenu)
        if (auto chevron = recolouredIcon (BinaryData::submenuchevron_svg, BinaryData::submenuchevron_svgSize, ink))
            chevron->drawWithin (g, geometry.subMenu.toFloat(), juce::RectanglePlacement::centred, 1.0f);
}

juce::Font DropdownLAF::itemFont() const
{
    return sourceInfo.interfaceFont (16.0f).withExtraKerningFactor (0.1f);
}

void DropdownLAF::getIdealPopupMenuItemSize (const juce::String& text, bool, int, int& idealWidth, int& idealHeight)
{
    // The text measured in the font it is drawn with, from its 11 px inset on the left up to the
    // tick or sub-menu mark, which start 25 px in from the right, with a pixel to spare for
    // rounding at any scale: no row is cut, nor drawn under its mark.
    idealWidth = (int) std::ceil (itemFont().getStringWidthFloat (text)) + 11 + 25 + 1;
    // A fixed 32 px row, whatever standard height is passed in; with itemGeometry's 10 px insets
    // this leaves a 10 px tall text box.
    idealHeight = 32;
}

void DropdownLAF::preparePopupMenuWindow (juce::Component& window)
{
    // Without this the window would fill the area outside the rounded panel's corners.
    window.setOpaque (false);
    PopupClickShield::guardMenuWindow (window);
}

juce::Component* DropdownLAF::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    // An explicit parent in the options wins; otherwise the shield picks a host from the target
    // component.
    if (auto* parent = options.getParentComponent())
        return parent;
    return PopupClickShield::hostFor (options.getTargetComponent());
}

juce::Label* DropdownLAF::createComboBoxTextBox (juce::ComboBox&)
{
    // The combo box takes ownership of the returned label. Ignoring clicks lets presses reach the
    // box itself and open the menu, and the zero border starts the text at the box's left edge.
    auto* label = new LabelWTooltips();
    label->setJustificationType (juce::Justification::centredLeft);
    label->setBorderSize (juce::BorderSize<int> (0));
    label->setInterceptsMouseClicks (false, false);
    return label;
}

void DropdownLAF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Runs after the base class places the label, so the cursor is set again each time the box
    // lays out its text.
    juce::LookAndFeel_V4::positionComboBoxText (box, label);
    label.setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

juce::PopupMenu::Options DropdownLAF::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    auto options = juce::LookAndFeel_V4::getOptionsForComboBoxPopupMenu (box, label);

    // Inside the editor, the menu scales and clips with it instead of floating on the desktop.
    juce::Component* parent = box.findParentComponentOfClass<juce::AudioProcessorEditor>();
    // Used when the box is not inside an editor.
    if (parent == nullptr)
        parent = box.getTopLevelComponent();
    options = options.withParentComponent (parent);

    // The voice-mode chooser sits at the bottom of the editor: its menu opens upwards.
    const auto shown = label.getText().trim().toLowerCase();
    // Example: a box at screen y 500 targets the area from 432 to 512, which reaches 12 px below
    // the box's top edge, and item index 2 is kept in view. The check uses the trimmed,
    // lower-cased shown text, so "MONO" matches.
    if (shown == "mono" || shown == "legato")
        options = options.withTargetScreenArea ({ box.getScreenX(), box.getScreenY() - 68, box.getWidth(), 80 })
                      .withItemThatMustBeVisible (2)
                      .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::upwards);
    return options;
}
