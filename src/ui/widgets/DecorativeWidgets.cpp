/*
 * Paints the theme-coloured decorations of the panels: backgrounds, corner frames, knob shadows,
 * separators, modulation dots and icon controls. Each widget reads its colours from SourceInfo
 * when it paints. The palette listeners repaint, or rebuild their image or icon colour, when
 * manageColors is called. The icon toggles take their icon, tooltip words and help text from one
 * static table indexed by toggleId, so a toggle's look and texts follow from that id alone.
 */
#include "ui/widgets/DecorativeWidgets.h"

#include <BinaryData.h>

#include <algorithm>

namespace
{
// Shrinks the rectangle by the amount on every side and clamps width and height at zero, so a
// component too small for the inset gives an empty area instead of a negative one. For example, a
// 3 px wide box inset by 2 gets width 0 at x + 2.
juce::Rectangle<float> insetNonNegative (juce::Rectangle<float> r, float by)
{
    return { r.getX() + by, r.getY() + by, std::max (0.0f, r.getWidth() - 2.0f * by), std::max (0.0f, r.getHeight() - 2.0f * by) };
}

// One row of the toggle table: the tooltip name, the words for the two states, the SVG data and
// its size for each state, and the help text.
struct ToggleArt
{
    const char* name;
    const char* onWord;  // null: the tooltip is the name alone
    const char* offWord;
    const char* onIcon;
    int onIconSize;
    const char* offIcon;
    int offIconSize;
    const char* help;
};

// Rows are in toggleId order. An id outside the table trips the assertion in debug builds and is
// clamped to the nearest row otherwise, so 12 shows the last row and -1 the first.
const ToggleArt& toggleArt (int id)
{
    using namespace BinaryData;
    // Rows with no state words are plain buttons whose tooltip is the name alone. Most rows use
    // the same SVG for both states.
    static const ToggleArt table[] = {
        { "Normalization", "ON", "OFF", normalize_svg, normalize_svgSize, normalize_svg, normalize_svgSize,
          "Normalize the sample to full scale before processing" },
        { "Auto Pitch", "ON", "OFF", lockpitchcorrect_svg, lockpitchcorrect_svgSize, lockpitchcorrect_svg, lockpitchcorrect_svgSize,
          "Auto-detect the sample's pitch and remap to nearest C before processing (monophonic only)" },
        { "Sample Lock", "ON", "OFF", locked_svg, locked_svgSize, lockunlocked_svg, lockunlocked_svgSize,
          "Lock the selected sample in place while changing presets" },
        { "Amp Env", "GRAIN", "VOICE", envmethod_svg, envmethod_svgSize, envmethod_svg, envmethod_svgSize,
          "Set the behavior of Quenloft's main envelope. Select Voice for traditional ADSR behavior" },
        { "Sample browser", nullptr, nullptr, openbrowser_svg, openbrowser_svgSize, openbrowser_svg, openbrowser_svgSize,
          "Displays the sample file path. Click to load new sample" },
        { "Previous Sample", nullptr, nullptr, iconleft_svg, iconleft_svgSize, iconleft_svg, iconleft_svgSize, "Load the previous sample" },
        { "Next Sample", nullptr, nullptr, iconright_svg, iconright_svgSize, iconright_svg, iconright_svgSize, "Load the next sample" },
        { "Remove Sample", nullptr, nullptr, iconx_svg, iconx_svgSize, iconx_svg, iconx_svgSize, "Remove the second sample" },
        { "Add Sample", nullptr, nullptr, plus_svg, plus_svgSize, plus_svg, plus_svgSize, "Add the second sample" },
    };
    jassert (juce::isPositiveAndBelow (id, (int) std::size (table)));
    return table[juce::jlimit (0, (int) std::size (table) - 1, id)];
}
} // namespace

//==============================================================================
RUnderlay::RUnderlay (SourceInfo& s) : sourceInfo (s)
{
    // The panel is cached as an image, so paint runs again only after a repaint, which
    // manageColors triggers on a theme change.
    setBufferedToImage (true);
}

void RUnderlay::paint (juce::Graphics& g)
{
    g.fillAll (sourceInfo.colour (37));

    const auto w = (float) getWidth(), h = (float) getHeight();
    // Each edge is 1 px when its thin flag is set and 2 px otherwise. The edges are clamped so
    // they never add up to more than the component: with a width of 3 and both sides thick, left
    // is 2 and right 1, leaving an inner panel 0 wide.
    const auto left = std::min (w, thinLeft ? 1.0f : 2.0f);
    const auto right = std::min (w - left, thinRight ? 1.0f : 2.0f);
    const auto top = std::min (h, thinTop ? 1.0f : 2.0f);
    const auto bottom = std::min (h - top, thinBottom ? 1.0f : 2.0f);

    g.setColour (sourceInfo.colour (39));
    g.fillRoundedRectangle (left, top, w - left - right, h - top - bottom, cornerSize);
}

//==============================================================================
ROverlay::ROverlay (SourceInfo& s) : sourceInfo (s)
{
    setBufferedToImage (true);
    // Clicks pass through, so the children under the frame keep them.
    setInterceptsMouseClicks (false, false);
}

void ROverlay::paintOverChildren (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto left = thinLeft ? 1.0f : 2.0f, right = thinRight ? 1.0f : 2.0f;
    const auto top = thinTop ? 1.0f : 2.0f, bottom = thinBottom ? 1.0f : 2.0f;

    // The path holds the whole bounds and the rounded inner rectangle. With even-odd filling only
    // the area between them is painted, which covers the children's square corners outside the 5
    // px inner rounding.
    juce::Path frame;
    frame.addRectangle (bounds);
    frame.addRoundedRectangle (left, top, bounds.getWidth() - left - right, bounds.getHeight() - top - bottom, 5.0f);
    frame.setUsingNonZeroWinding (false);

    g.setColour (sourceInfo.colour (37));
    g.fillPath (frame);
    // A 2 px outline rounded by 4 px over the outer edge, in the same colour.
    g.drawRoundedRectangle (bounds, 4.0f, 2.0f);
}

//==============================================================================
RDropShadow::RDropShadow (SourceInfo& s) : sourceInfo (s)
{
    manageColors();
}

void RDropShadow::manageColors()
{
    // The image is reloaded from the embedded PNG at every theme change. The alpha scaling then
    // starts from the original each time instead of compounding on the last theme's result.
    shadowImage = juce::ImageFileFormat::loadFrom (BinaryData::knobshadow_png, (size_t) BinaryData::knobshadow_pngSize);
    if (shadowImage.isValid())
    {
        // Our own copy: the loader may hand out a cached image shared with others.
        shadowImage = shadowImage.createCopy();
        // Scales every pixel's alpha by the theme colour's alpha: an alpha of 128 leaves the
        // shadow at about half strength.
        shadowImage.multiplyAllAlphas ((float) sourceInfo.colour (58).getAlpha() / 255.0f);
    }
    repaint();
}

void RDropShadow::paint (juce::Graphics& g)
{
    // Nothing is drawn without an image, or when no part of the component is being repainted.
    if (! shadowImage.isValid() || g.getClipBounds().isEmpty())
        return;

    const auto iw = shadowImage.getWidth(), ih = shadowImage.getHeight();
    if (iw <= 0 || ih <= 0)
    {
        g.drawImageTransformed (shadowImage, {});
        return;
    }

    // The image is stretched to the component less an 8 px margin on each side. A 116 px wide
    // component and a 50 px wide image give sx = 100 / 50 = 2, and the translation puts the left
    // edge at x = 8. Components narrower than 16 px get a scale of 0.
    const auto sx = (float) std::max (0, getWidth() - 16) / (float) iw;
    const auto sy = (float) std::max (0, getHeight() - 16) / (float) ih;
    const auto placement = juce::AffineTransform::scale (sx, sy).translated (8.0f, 8.0f);

    // The full shadow is kept in the dark theme, and whenever the clear height is at or below the
    // component's bottom, which the largest-int default always is.
    if (! sourceInfo.isLight() || clearBelow >= getHeight())
    {
        g.drawImageTransformed (shadowImage, placement);
        return;
    }

    // On the light ground the shadow's lower rim would lie as a grey smear under the name: it is
    // drawn shorter, so that its soft edge ends where the name begins.
    const auto shortened = (float) std::max (0, clearBelow - 8) / (float) ih;
    // The vertical scale is the smaller of the normal and the shortened one, so the shadow is
    // never taller than usual. With clearBelow 60 and a 50 px high image, the scale is 52 / 50,
    // and after the 8 px offset the bottom lands at y = 60.
    g.drawImageTransformed (shadowImage, juce::AffineTransform::scale (sx, std::min (sy, shortened)).translated (8.0f, 8.0f));
}

void RDropShadow::setClearBelow (int y)
{
    // An unchanged height skips the repaint.
    if (y == clearBelow)
        return;
    clearBelow = y;
    repaint();
}

//==============================================================================
void RLine::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto band = horizontal ? juce::Rectangle<float> (0.0f, (h - 1.0f) / 2.0f, w, 1.0f)
                                 : juce::Rectangle<float> ((w - 1.0f) / 2.0f, 0.0f, 1.0f, h);
    g.setColour (sourceInfo.colour (35));
    g.fillRoundedRectangle (band, 1.0f);
}

//==============================================================================
void RHasKnobsCircle::paint (juce::Graphics& g)
{
    // Greyed out takes precedence over the theme colour. The alpha is then set outright, 87 when
    // dimmed and fully opaque otherwise, replacing whatever alpha the colour had.
    auto colour = greyedOut ? juce::Colours::grey : sourceInfo.colour (31);
    colour = dimmed ? colour.withAlpha ((juce::uint8) 87) : colour.withAlpha ((juce::uint8) 255);

    g.setColour (colour);
    // The dot is computed in parent coordinates and moved into the component's own by subtracting
    // its position.
    g.fillEllipse (dotInParent() - getPosition().toFloat());
}

juce::Rectangle<float> RHasKnobsCircle::dotInParent() const
{
    // The centre uses integer halves of the size, so an odd width of 7 centres the dot at x + 3,
    // not 3.5. HMSWName uses this rectangle to keep the name's text clear of the dot.
    return { (float) (getX() + getWidth() / 2) - 3.0f, (float) (getY() + getHeight() / 2) - 3.0f, 6.0f, 6.0f };
}

//==============================================================================
RDrawableComponent::RDrawableComponent()
{
    setInterceptsMouseClicks (false, false);
}

void RDrawableComponent::paint (juce::Graphics& g)
{
    // Without a drawable nothing is painted. The icon is fitted centred, keeping its proportions,
    // inside a 2 px inset.
    if (drawable != nullptr)
        drawable->drawWithin (g, insetNonNegative (getLocalBounds().toFloat(), 2.0f), juce::RectanglePlacement::centred, 1.0f);
}

//==============================================================================
RDrawableToggle::RDrawableToggle (SourceInfo& s) : sourceInfo (s)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

juce::Colour RDrawableToggle::iconColour() const
{
    const auto on = getToggleState();
    // Toggle 3 swaps the two colours, so its on state is drawn in the colour the other toggles use
    // when off, and the reverse.
    const auto litIndex = toggleId == 3 ? 47 : 2;
    const auto darkIndex = toggleId == 3 ? 2 : 47;
    return sourceInfo.colour (on ? litIndex : darkIndex);
}

void RDrawableToggle::paint (juce::Graphics& g)
{
    const auto& art = toggleArt (toggleId);
    const auto on = getToggleState();
    // The icon is parsed anew from the embedded SVG at each paint, so the recolouring below always
    // starts from the SVG's own colours.
    auto icon = on ? juce::Drawable::createFromImageData (art.onIcon, (size_t) art.onIconSize)
                   : juce::Drawable::createFromImageData (art.offIcon, (size_t) art.offIconSize);
    // Data that does not parse leaves the toggle unpainted.
    if (icon == nullptr)
        return;

    // Recolours whatever the SVG draws in this colour with the state colour, then fits the icon
    // inside a 5 px inset.
    icon->replaceColour (juce::Colour (0xb2ffffff), iconColour());
    icon->drawWithin (g, insetNonNegative (getLocalBounds().toFloat(), 5.0f), juce::RectanglePlacement::centred, 1.0f);
}

juce::String RDrawableToggle::getTooltipText()
{
    const auto& art = toggleArt (toggleId);
    // Rows without state words give the bare name. The others read, for example, "Sample Lock: ON"
    // while toggled on.
    if (art.onWord == nullptr)
        return art.name;
    return juce::String (art.name) + ": " + (getToggleState() ? art.onWord : art.offWord);
}

juce::String RDrawableToggle::getEducationalTooltipText()
{
    return toggleArt (toggleId).help;
}

//==============================================================================
RDrawableAndTitleButton::RDrawableAndTitleButton (SourceInfo& s) : sourceInfo (s)
{
    manageColors();
}

void RDrawableAndTitleButton::mouseDown (const juce::MouseEvent&)
{
    // The action runs on the press rather than the release, and only when a callback is set.
    if (onClick)
        onClick();
}

void RDrawableAndTitleButton::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    // The title gets the left three quarters of the width, truncated to whole pixels. At 100 px
    // wide, tw is 75 and the icon area starts at x 76 and is 23 px wide, inset 1 px on each side.
    const auto tw = std::min (w, (int) (0.75 * w));

    g.setColour (sourceInfo.colour (47));
    // Painting uses titlePlacement, so the drawn title and any caller that measures it share the
    // same font and box.
    TextFitting::draw (g, title, titlePlacement(), juce::Justification::centredLeft);

    if (icon != nullptr)
        icon->drawWithin (g, { (float) tw + 1.0f, 1.0f, (float) std::max (0, w - tw - 2), (float) std::max (0, h - 2) },
                          juce::RectanglePlacement::centred, 1.0f);
}

TextFitting::Placement RDrawableAndTitleButton::titlePlacement() const
{
    const auto w = getWidth();
    const auto tw = std::min (w, (int) (0.75 * w));
    return TextFitting::place (sourceInfo.interfaceFont (17.0f).withExtraKerningFactor (0.1f), title,
                               juce::Rectangle<int> (0, 0, tw, getHeight()).toFloat(), juce::Justification::centredLeft);
}

void RDrawableAndTitleButton::manageColors()
{
    // The recolouring swaps the last colour applied for the new one, so it finds the icon's
    // strokes only while iconColour matches them. With no icon set, nothing changes and iconColour
    // keeps its value.
    if (icon != nullptr)
    {
        const auto newColour = sourceInfo.colour (colourIndex);
        icon->replaceColour (iconColour, newColour);
        iconColour = newColour;
    }
    repaint();
}
