#include "ui/widgets/RSampleDragAndDropWindow.h"

#include "ui/widgets/TextFitting.h"

#include <BinaryData.h>

#include <algorithm>

RSampleDragAndDropWindow::RSampleDragAndDropWindow (SourceInfo& s) : sourceInfo (s)
{
}

RSampleDragAndDropWindow::Layout RSampleDragAndDropWindow::layoutFor (int w, int h)
{
    Layout l;
    // The painted split; the drop itself splits at a quarter of the height from the bottom,
    // which can differ by one row.
    l.topHeight = std::min (h, (int) (0.75 * h));
    const auto top = (float) l.topHeight;
    const auto bottom = (float) (h - l.topHeight);

    const auto m1 = (w - 180) / 2;
    const auto strip1 = std::max (0, w - 2 * m1);
    const auto iw1 = std::min (40, strip1);
    const auto gap1 = std::min (10, strip1 - iw1);
    l.icon1 = { (float) m1, 0.0f, (float) iw1, top };
    l.text1 = { (float) (m1 + iw1 + gap1), 0.0f, (float) (strip1 - iw1 - gap1 + 50), top };

    const auto m2 = (w - 72) / 2;
    const auto strip2 = std::max (0, w - 2 * m2);
    const auto iw2 = std::min (20, strip2);
    const auto gap2 = std::min (7, strip2 - iw2);
    l.icon2 = { (float) (m2 - 8), top, (float) iw2, bottom };
    l.text2 = { (float) (m2 - 8 + iw2 + gap2), top, (float) (strip2 - iw2 - gap2 + 75), bottom };
    return l;
}

void RSampleDragAndDropWindow::paint (juce::Graphics& g)
{
    const auto l = layoutFor (getWidth(), getHeight());
    const auto ink = sourceInfo.colour (47);

    g.fillAll (sourceInfo.colour (41));

    // The file icon keeps its own colour.
    if (auto icon = juce::Drawable::createFromImageData (BinaryData::samplefile_svg, (size_t) BinaryData::samplefile_svgSize))
    {
        icon->drawWithin (g, l.icon1, juce::RectanglePlacement::centred, 1.0f);
        icon->drawWithin (g, l.icon2, juce::RectanglePlacement::centred, 1.0f);
    }

    g.setColour (ink);
    const auto invite = [&] (const char* text, float height, juce::Rectangle<float> area)
    {
        TextFitting::draw (g, text, { fontFitting (text, height, area.getWidth()), area }, juce::Justification::centred);
    };
    invite ("DROP SAMPLE #1 HERE", 20.0f, l.text1);

    g.fillRect (0.0f, (float) l.topHeight, (float) getWidth(), 1.0f);

    invite ("DROP SAMPLE #2 HERE", 14.0f, l.text2);
}

juce::Font RSampleDragAndDropWindow::fontFitting (const juce::String& text, float height, float width) const
{
    // The invitation must be read whole: a font wider than the text area gets smaller rather than
    // losing the slot number to the ellipsis, down to a size still legible.
    return TextFitting::fitFont (sourceInfo.interfaceFont (height).withExtraKerningFactor (0.1f), text, width, minimumTextHeight);
}
