#include "ui/lookandfeel/FittedText.h"

#include <algorithm>

namespace TextFitting
{
float widthOf (const juce::Font& font, const juce::String& text)
{
    // Drawing trims the text; so does the measure.
    return font.getStringWidthFloat (text.trim());
}

juce::Font fitFont (const juce::Font& font, const juce::String& text, float width)
{
    return fitFont (font, text, width, font.getHeight() * minimumHeightRatio);
}

juce::Font fitFont (const juce::Font& font, const juce::String& text, float width, float minimumHeight)
{
    const auto given = font.getHeight();
    const auto needed = widthOf (font, text);
    if (needed <= width || minimumHeight >= given)
        return font;

    // Widths follow the height closely but not exactly (glyph advances are rounded), so the first
    // guess is checked and nudged down until the text fits.
    auto height = std::max (minimumHeight, given * width / needed);
    auto fitted = font.withHeight (height);
    for (int i = 0; i < 16 && height > minimumHeight && widthOf (fitted, text) > width; ++i)
    {
        height = std::max (minimumHeight, height * 0.99f);
        fitted = font.withHeight (height);
    }

    // At the floor the letters close up: the extra kerning goes before the text is narrowed. Each
    // character carries the same kerning, a share of the height, so the share to keep is direct.
    const auto excess = widthOf (fitted, text) - width;
    const auto characters = (float) text.trim().length();
    if (excess > 0.0f && fitted.getExtraKerningFactor() > 0.0f && characters > 0.0f)
    {
        auto kerning = std::max (0.0f, fitted.getExtraKerningFactor() - excess / (characters * height));
        fitted.setExtraKerningFactor (kerning);
        for (int i = 0; i < 8 && kerning > 0.0f && widthOf (fitted, text) > width; ++i)
        {
            kerning = std::max (0.0f, kerning - 0.005f);
            fitted.setExtraKerningFactor (kerning);
        }
    }

    // A text that will be cut anyway keeps its given size: a smaller one would only make the part
    // that is shown harder to read.
    if (widthOf (fitted, text) * minimumHorizontalScale > width)
        return font;
    return fitted;
}

Placement place (const juce::Font& font, const juce::String& text, juce::Rectangle<float> box,
                 juce::Justification justification, juce::Range<float> free)
{
    free = free.getIntersectionWith ({ box.getX(), box.getRight() });
    const auto fitted = fitFont (font, text, free.getLength());
    const auto width = std::min (widthOf (fitted, text), free.getLength());

    auto x = box.getX();
    if (justification.testFlags (juce::Justification::right))
        x = box.getRight() - width;
    else if (justification.testFlags (juce::Justification::horizontallyCentred))
        x = box.getCentreX() - 0.5f * width;
    // Not std::clamp: with the text as wide as the free part, rounding may put its bounds a hair
    // the wrong way round.
    x = std::max (free.getStart(), std::min (x, free.getEnd() - width));

    return { fitted, { x, box.getY(), width, box.getHeight() } };
}

Placement place (const juce::Font& font, const juce::String& text, juce::Rectangle<float> box, juce::Justification justification)
{
    return place (font, text, box, justification, { box.getX(), box.getRight() });
}

void draw (juce::Graphics& g, const juce::String& text, const Placement& placement, juce::Justification justification)
{
    const auto& a = placement.area;
    if (widthOf (placement.font, text) * minimumHorizontalScale > a.getWidth())
    {
        // Cut in any case: at its full width, up to the ellipsis.
        g.setFont (placement.font);
        g.drawText (text, a, justification, true);
        return;
    }
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (placement.font, text, a.getX(), a.getY(), a.getWidth(), a.getHeight(), justification, 1,
                          minimumHorizontalScale);
    glyphs.draw (g);
}
} // namespace TextFitting
