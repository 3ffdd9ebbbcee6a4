#include "support/UiTestSupport.h"
#include "ui/sample/SimpleButton.h"
#include "ui/widgets/SimpleControlsTestSupport.h"

#include <gtest/gtest.h>

using quenloft_test::renderComponent;
using quenloft_test::ThemeRig;

namespace
{
juce::MouseEvent pressWith (juce::Component& c, juce::ModifierKeys mods, juce::Point<float> at)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, at, now, 1, false };
}

// Columns that hold any visible pixel.
juce::Range<int> inkColumns (const juce::Image& image)
{
    int first = -1, last = -1;
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getAlpha() > 40)
            {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return { first, last + 1 };
}

// Rows that hold any visible pixel.
int inkRows (const juce::Image& image)
{
    int rows = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 40)
            {
                ++rows;
                break;
            }
    return rows;
}
} // namespace

TEST (SimpleButtonTest, TooltipTextsFollowTheType)
{
    ThemeRig rig;
    SimpleButton button ("ADD SECOND SAMPLE", rig.source);

    struct Case
    {
        int type;
        const char* tooltip;
        const char* educational;
    };
    const Case cases[] = {
        { 0, "", "Remove sample 2" },
        { 1, "", "Add sample" },
        { 2, "Open Sample Browser", "Click to open the internal sample browser" },
        { 3, "", "" },
        { -1, "", "" },
    };
    for (const auto& c : cases)
    {
        button.type = c.type;
        EXPECT_EQ (button.getTooltipText(), juce::String (c.tooltip)) << "type " << c.type;
        EXPECT_EQ (button.getEducationalTooltipText(), juce::String (c.educational)) << "type " << c.type;
    }
}

TEST (SimpleButtonTest, ActsOnThePressOfAnyButtonWhereverItIsReleased)
{
    ThemeRig rig;
    SimpleButton button ("X", rig.source);
    button.setBounds (0, 0, 100, 20);
    EXPECT_EQ (button.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    // No action yet: a press does nothing.
    button.mouseDown (pressWith (button, {}, { 5.0f, 5.0f }));

    int runs = 0;
    button.onClick = [&] { ++runs; };
    button.mouseDown (pressWith (button, juce::ModifierKeys::leftButtonModifier, { 5.0f, 5.0f }));
    EXPECT_EQ (runs, 1);
    button.mouseDown (pressWith (button, juce::ModifierKeys::rightButtonModifier, { 5.0f, 5.0f }));
    EXPECT_EQ (runs, 2);
    // The release, even far off the button, changes nothing.
    button.mouseUp (pressWith (button, juce::ModifierKeys::leftButtonModifier, { 500.0f, 500.0f }));
    EXPECT_EQ (runs, 2);
}

TEST (SimpleButtonTest, DrawsOneLineInTheThemeColourCutWithAnEllipsis)
{
    ThemeRig rig;
    SimpleButton button ("KICK", rig.source);
    button.setBounds (0, 0, 200, 20);
    button.justification = juce::Justification::left;

    for (int theme : { 0, 1 })
    {
        rig.setTheme (theme);
        const auto image = renderComponent (button);
        // The brightest ink pixel carries the theme's colour 47 (its alpha at the glyph cores).
        juce::Colour strongest;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 200; ++x)
                if (image.getPixelAt (x, y).getAlpha() > strongest.getAlpha())
                    strongest = image.getPixelAt (x, y);
        EXPECT_TRUE (quenloft_test::coloursClose (strongest, rig.source.colour (47), 8)) << "theme " << theme;
        // Left-justified: the text starts at the left edge.
        EXPECT_LT (inkColumns (image).getStart(), 4);
    }

    // A long text is cut to the button and ends in an ellipsis, on one line.
    button.text = "A VERY LONG SAMPLE NAME THAT CANNOT FIT INTO THE BUTTON AT ALL";
    button.setBounds (0, 0, 120, 40);
    const auto cut = renderComponent (button);
    EXPECT_LE (inkColumns (cut).getEnd(), 120);
    EXPECT_LT (inkRows (cut), 20) << "a second line was drawn";

    // The cut text still runs to the right end (where the ellipsis stands).
    EXPECT_GE (inkColumns (cut).getEnd(), 105);

    // Centred by default.
    SimpleButton centred ("AB", rig.source);
    centred.setBounds (0, 0, 200, 20);
    const auto ink = inkColumns (renderComponent (centred));
    EXPECT_NEAR ((ink.getStart() + ink.getEnd()) / 2, 100, 3);
}
