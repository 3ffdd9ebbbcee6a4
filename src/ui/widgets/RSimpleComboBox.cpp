/*
 * Paints a combo box face straight from theme colours. faceLayout splits the width into a chevron
 * box and a text box according to layoutMode. paint recolours the chevron artwork, draws its
 * shadow and the chevron, then draws the item text placed by facePlacement. Hover changes and
 * palette changes only trigger repaints, because every colour is read from the theme at paint
 * time.
 */
#include "ui/widgets/RSimpleComboBox.h"

#include <BinaryData.h>

#include <cmath>

RSimpleComboBox::RSimpleComboBox (SourceInfo& source) : juce::ComboBox (juce::String()), sourceInfo (source)
{
    manageColors();
    // The face is painted here; the framework's own text box stays invisible.
    setColour (juce::ComboBox::textColourId, juce::Colours::transparentBlack);
    setLookAndFeel (&dropdownLookAndFeel);
    colourIndex = 36;
    hoverColourIndex = 36;
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

RSimpleComboBox::~RSimpleComboBox()
{
    // An open menu is drawn with the look-and-feel that goes with the box.
    hidePopup();
    // Detaches the member look-and-feel before the members are destroyed, so the box keeps no
    // pointer to it.
    setLookAndFeel (nullptr);
}

void RSimpleComboBox::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void RSimpleComboBox::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

// Colours are looked up on every paint, so a palette change needs nothing more than a repaint.
void RSimpleComboBox::manageColors()
{
    repaint();
}

juce::Font RSimpleComboBox::faceFont() const
{
    return sourceInfo.interfaceFont (fontHeight).withExtraKerningFactor (0.1f);
}

RSimpleComboBox::FaceLayout RSimpleComboBox::faceLayout() const
{
    const int w = getWidth();
    // W and H are the face inside 6 px side margins and 2 px top and bottom margins, clamped at
    // zero so a tiny box gives empty areas rather than negative ones.
    const int W = juce::jmax (0, w - 12);
    const int H = juce::jmax (0, getHeight() - 4);
    FaceLayout layout;

    if (layoutMode == 2)
    {
        const auto t = (int) std::ceil (faceFont().getStringWidthFloat (getText()));
        // The margin m centres the measured text, grown by 1.15 plus 8, together with an 18 px
        // allowance. For w = 120 and t = 40: m = 24 and k = 60, so the chevron sits at x 76 with
        // width 14 and the text at x 30 with width 42. Text wider than the box makes m negative,
        // and the areas then reach past the edges.
        const auto m = (int) (((double) w - (1.15 * t + 8.0) - 18.0) / 2.0);
        const int k = juce::jmax (0, W - 2 * m);
        const int a = juce::jmin (14, k);
        const int g = juce::jmin (4, k - a);
        layout.chevron = { 6 + m + k - a, 2, a, H };
        layout.text = { 6 + m, 2, k - a - g, H };
        layout.justification = juce::Justification::centredRight;
        return layout;
    }

    // The chevron takes up to 16 px and the gap up to 4, each shrinking so the text width W - a -
    // g is never negative. For width 100: W = 88 and the text width is 68.
    const int a = juce::jmin (16, W);
    const int g = juce::jmin (4, W - a);
    if (layoutMode == 1)
    {
        layout.chevron = { 6, 2, a, H };
        layout.text = { 6 + a + g, 2, W - a - g, H };
        layout.justification = juce::Justification::centredLeft;
    }
    else
    {
        layout.chevron = { 6 + W - a, 2, a, H };
        layout.text = { 6, 2, W - a - g, H };
        layout.justification = juce::Justification::centredRight;
    }
    return layout;
}

void RSimpleComboBox::paint (juce::Graphics& g)
{
    const auto colour = sourceInfo.colour (hovered ? hoverColourIndex : colourIndex);
    const auto layout = faceLayout();

    // A 3 px inset on each side; a chevron box 6 px wide or narrower ends up empty and is skipped.
    const auto chevronArea = layout.chevron.reduced (3).toFloat();
    if (! chevronArea.isEmpty())
    {
        if (auto chevron = juce::Drawable::createFromImageData (BinaryData::combochevron_svg, (size_t) BinaryData::combochevron_svgSize))
        {
            // Recolours the artwork's own fill to the face colour.
            chevron->replaceColour (juce::Colour (0xff994a8a), colour);
            const auto toArea = juce::RectanglePlacement (juce::RectanglePlacement::centred)
                                    .getTransformToFit (chevron->getDrawableBounds(), chevronArea);

            // The artwork's soft shadow (4 units down, blur 2, a quarter black), which the SVG
            // reader cannot draw, at the scale the chevron is drawn.
            const auto scale = std::sqrt (std::abs (toArea.getDeterminant()));
            auto outline = chevron->getOutlineAsPath();
            outline.applyTransform (toArea);
            // The square root of the determinant is the fit's uniform scale. Artwork drawn at
            // twice its size gives a determinant of 4, so the shadow has radius 4 and drops 8 px.
            juce::DropShadow (juce::Colours::black.withAlpha (0.25f), juce::jmax (1, juce::roundToInt (2.0f * scale)),
                              { 0, juce::roundToInt (4.0f * scale) })
                .drawForPath (g, outline);

            // The chevron is drawn after its shadow, so it lies on top.
            chevron->draw (g, 1.0f, toArea);
        }
    }

    if (! layout.text.isEmpty())
    {
        g.setColour (colour);
        TextFitting::draw (g, getText(), facePlacement(), layout.justification);
    }
}

TextFitting::Placement RSimpleComboBox::facePlacement() const
{
    const auto layout = faceLayout();
    const auto box = layout.text.toFloat();
    // A centred block wider than the box would reach past its edges: the text stays inside.
    const auto free = juce::Range<float> (box.getX(), box.getRight()).getIntersectionWith ({ 0.0f, (float) getWidth() });
    return TextFitting::place (faceFont(), getText(), box, layout.justification, free);
}

juce::String RSimpleComboBox::getEducationalTooltipText()
{
    // An empty result leaves lastHelpText unchanged, so the tooltip stays empty until some item
    // has help.
    const auto help = DropdownLAF::helpTextForItem (getText());
    if (help.isNotEmpty())
        lastHelpText = help;
    return lastHelpText;
}
