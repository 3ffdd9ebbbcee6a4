#include "ui/editor/BypassComponent.h"

#include "support/UiTestSupport.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
using quenloft_test::fractionOfPixelsNear;

juce::MouseEvent mouseUpAt (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods, 0.0f, 0.0f, 0.0f, 0.0f,
                             0.0f, &component, &component, now, position, now, 1, false);
}

// The columns of an image region holding a colour, as [first, last]; {-1, -1} when none does.
std::pair<int, int> columnsHolding (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    std::pair<int, int> span { -1, -1 };
    for (int x = area.getX(); x < area.getRight(); ++x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            if (quenloft_test::coloursClose (image.getPixelAt (x, y), colour, tolerance))
            {
                if (span.first < 0)
                    span.first = x;
                span.second = x;
                break;
            }
    return span;
}
} // namespace

TEST (BypassComponent, VersionBoxSitsEightyPixelsBelowTheMiddle)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<int> box;
    };
    const Case cases[] = {
        { 1045, 716, { 482, 428, 80, 20 } }, // the editor's base size
        { 1358, 931, { 639, 535, 80, 20 } },
        { 81, 21, { 0, 80, 80, 20 } },       // odd remainders drop
        { 1, 1, { -39, 71, 80, 20 } },       // halves of negatives round toward zero
    };
    for (const auto& c : cases)
        EXPECT_EQ (BypassComponent::versionBox (c.w, c.h), c.box) << c.w << " x " << c.h;
}

// The picture: view box 1734 x 956, words as outlines, its parts in their colours and places.
TEST (BypassComponent, PictureHoldsItsPartsInTheirColours)
{
    const juce::String svg (BinaryData::bypassoverlay_svg, (size_t) BinaryData::bypassoverlay_svgSize);
    EXPECT_TRUE (svg.contains ("viewBox=\"0 0 1734 956\""));
    EXPECT_FALSE (svg.contains ("<text"));

    BypassComponent overlay ("1.0");
    ASSERT_NE (overlay.image, nullptr);
    EXPECT_EQ (overlay.image->getDrawableBounds(), juce::Rectangle<float> (0.0f, 0.0f, 1734.0f, 956.0f));

    // Drawn at its own size over white: the black veil at 0.9 lets a tenth of the white through.
    juce::Image image (juce::Image::ARGB, 1734, 956, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        overlay.image->drawWithin (g, image.getBounds().toFloat(), juce::RectanglePlacement::fillDestination, 1.0f);
    }

    const juce::Colour veil (0xff1a1a1a), title (0xffe6e6e6), grey (0xff666666), green (0xff52fea3);
    EXPECT_TRUE (quenloft_test::coloursAt (image, { { { 3, 3 }, veil, "top left" }, { { 1730, 950 }, veil, "bottom right" },
                                                    { { 867, 300 }, veil, "above the words" },
                                                    { { 430, 473 }, grey, "left line" }, { { 1300, 473 }, grey, "right line" } }));
    // Each part has ink in its own band and none outside it.
    struct Part
    {
        const char* what;
        juce::Colour colour;
        juce::Rectangle<int> inside;
    };
    const Part parts[] = {
        { "title", title, { 600, 452, 511, 48 } },
        { "pointer", green, { 640, 510, 60, 36 } },
        { "hint", grey, { 680, 510, 420, 36 } },
        { "logo", grey, { 700, 412, 330, 28 } },
    };
    for (const auto& p : parts)
    {
        EXPECT_GT (fractionOfPixelsNear (image, p.inside, p.colour, 24), 0.02) << p.what;
    }
    EXPECT_EQ (fractionOfPixelsNear (image, { 0, 0, 1734, 410 }, title, 24), 0.0);
    EXPECT_EQ (fractionOfPixelsNear (image, { 0, 500, 1734, 456 }, title, 24), 0.0);
    EXPECT_EQ (fractionOfPixelsNear (image, { 0, 0, 1734, 505 }, green, 24), 0.0);
    EXPECT_EQ (fractionOfPixelsNear (image, { 0, 550, 1734, 406 }, grey, 24), 0.0);

    // The title lies between the lines, centred on the view box.
    const auto titleColumns = columnsHolding (image, { 0, 452, 1734, 48 }, title, 24);
    EXPECT_GE (titleColumns.first, 540);
    EXPECT_LE (titleColumns.second, 1190);
    EXPECT_NEAR ((titleColumns.first + titleColumns.second) / 2.0, 867.0, 3.0);
}

TEST (BypassComponent, PaintsThePictureCoveringItAndTheVersionInItsBox)
{
    BypassComponent overlay ("1.0");
    overlay.setBounds (0, 0, 1045, 716);
    const auto image = quenloft_test::renderComponent (overlay, juce::Colours::white);
    quenloft_test::saveSnapshot (image, "bypass-overlay");

    // Covered to every edge: the picture is cut at the sides, not letterboxed.
    const juce::Colour veil (0xff1a1a1a);
    EXPECT_TRUE (quenloft_test::coloursAt (image, { { { 0, 0 }, veil }, { { 1044, 0 }, veil }, { { 0, 715 }, veil }, { { 1044, 715 }, veil } }));

    // At 716 / 956 with about 127 px cut at each side, the title sits round the middle.
    const float s = 716.0f / 956.0f, cut = (1734.0f * s - 1045.0f) / 2.0f;
    const auto titleArea = juce::Rectangle<float> (610.0f * s - cut, 457.0f * s, 491.0f * s, 39.0f * s).toNearestInt();
    EXPECT_GT (fractionOfPixelsNear (image, titleArea, juce::Colour (0xffe6e6e6), 24), 0.05);

    // The version: white at 0xa6 over the veil, inside its box and centred on the overlay.
    const auto text = juce::Colour (0xffaeaeae);
    const auto box = BypassComponent::versionBox (1045, 716);
    const auto columns = columnsHolding (image, box, text, 40);
    ASSERT_GE (columns.first, 0);
    EXPECT_NEAR ((columns.first + columns.second + 1) / 2.0, 1045 / 2.0, 2.0);
    EXPECT_EQ (fractionOfPixelsNear (image, { 0, box.getBottom(), 1045, 716 - box.getBottom() }, text, 40), 0.0);
    EXPECT_EQ (fractionOfPixelsNear (image, { 0, box.getY() - 40, 1045, 40 }, text, 40), 0.0);
}

// A mouse-up with any button hides the overlay; every change of visibility is reported once the
// callback is set, and without it the overlay still hides.
TEST (BypassComponent, AnyClickHidesItAndVisibilityIsReported)
{
    BypassComponent overlay ("1.0");
    overlay.setBounds (0, 0, 1045, 716);
    std::vector<bool> reported;

    overlay.setVisible (false);
    overlay.onVisibilityChanged = [&reported] (bool shown) { reported.push_back (shown); };

    const juce::ModifierKeys buttons[] = { juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::rightButtonModifier,
                                           juce::ModifierKeys::middleButtonModifier };
    for (const auto button : buttons)
    {
        reported.clear();
        overlay.setVisible (true);
        overlay.mouseUp (mouseUpAt (overlay, { 900.0f, 40.0f }, button));
        EXPECT_FALSE (overlay.isVisible());
        EXPECT_EQ (reported, (std::vector<bool> { true, false }));
    }

    overlay.onVisibilityChanged = nullptr;
    overlay.setVisible (true);
    overlay.mouseUp (mouseUpAt (overlay, { 1.0f, 1.0f }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (overlay.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}
