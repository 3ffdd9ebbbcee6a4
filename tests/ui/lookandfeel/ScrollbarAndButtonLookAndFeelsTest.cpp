/*
 * Tests the scroll bar, callout box and button looks by rendering small components or calling
 * their draw methods directly with chosen geometry, then probing pixels. RecordingCustomScrollbar
 * stores the thumb start and size that the framework passes to drawScrollbar, so probes can be
 * placed relative to the real thumb. ScrollingList builds a 100 x 400 viewport over 800-pixel-high
 * content, which forces a vertical bar drawn with the given look. The remaining tests cover
 * SimpleScrollbar's frame, NoScrollbarLookAndFeel drawing nothing, a frameless CalloutBoxLAF, and
 * SimpleButtonLookAndFeel's background and font.
 */
#include "ui/lookandfeel/CustomScrollbar.h"
#include "ui/lookandfeel/SimpleLookAndFeels.h"

#include "ui/lookandfeel/LookAndFeelProbes.h"

#include <gtest/gtest.h>

using namespace quenloft_test;

namespace
{
// Expected colour wherever nothing may be drawn.
const auto none = juce::Colours::transparentBlack;

// Keeps the thumb the framework computed, so that the probes can find it.
class RecordingCustomScrollbar : public CustomScrollbar
{
public:
    using CustomScrollbar::CustomScrollbar;

    // Records the thumb geometry before delegating, so the stored values always belong to the
    // latest paint.
    void drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height, bool vertical,
                        int thumbStartPosition, int size, bool over, bool down) override
    {
        thumbStart = thumbStartPosition;
        thumbSize = size;
        CustomScrollbar::drawScrollbar (g, bar, x, y, width, height, vertical, thumbStartPosition, size, over, down);
    }

    // Stays at -1 until the first paint. The size check in the test therefore also fails if the
    // bar was never drawn.
    int thumbStart = -1, thumbSize = -1;
};

// A list as the preset browser has it: a viewport showing only its vertical bar.
struct ScrollingList
{
    // Content twice the viewport's height forces the vertical bar. The horizontal bar is turned
    // off.
    explicit ScrollingList (juce::LookAndFeel& laf)
    {
        content.setSize (50, 800);
        viewport.setLookAndFeel (&laf);
        viewport.setViewedComponent (&content, false);
        viewport.setScrollBarsShown (true, false);
        viewport.setSize (100, 400);
    }

    ~ScrollingList() { viewport.setLookAndFeel (nullptr); }

    juce::Component content;
    juce::Viewport viewport;
};
} // namespace

TEST (CustomScrollbarTest, ThumbIsThinRoundedAndTwoPercentShorterInTheThemeTextColour)
{
    ThemeRig rig;
    RecordingCustomScrollbar laf (rig.source);
    laf.showThumb = true;
    ScrollingList list (laf);

    EXPECT_EQ (list.viewport.getScrollBarThickness(), 6);
    const auto bar = list.viewport.getVerticalScrollBar().getBounds();
    // The bar sits on the right edge at x 94 = 100 - 6 and spans the full 400-pixel height.
    EXPECT_EQ (bar, juce::Rectangle<int> (94, 0, 6, 400));

    for (const auto& [theme, thumb] : { std::pair { 0, juce::Colour (0xb2ffffff) }, std::pair { 1, juce::Colour (0xff7e8da2) } })
    {
        rig.setTheme (theme);
        const auto image = renderComponent (list.viewport);
        saveSnapshotOn (image, rig.source.colour (37), "custom_scrollbar_theme_" + juce::String (theme));
        // Guards the probes below: with 400 of 800 pixels visible, the thumb should be large
        // enough that the centre and end probes fall on different rows.
        ASSERT_GT (laf.thumbSize, 150);

        const int top = laf.thumbStart;
        // Earliest row the shortened thumb must not reach. For example, a thumb of 200 at top 0
        // gives ceil(196) = 196.
        const int shortEnd = top + (int) std::ceil ((float) laf.thumbSize * 0.98f);
        // The centre, left and right columns all at mid-thumb show that the thumb spans the whole
        // 6-pixel width. The last probe shows there is no track at the bottom.
        EXPECT_TRUE (coloursAt (image, { { { bar.getX() + 3, top + laf.thumbSize / 2 }, thumb, "thumb" },
                                         { { bar.getX(), top + laf.thumbSize / 2 }, thumb, "thumb left edge" },
                                         { { bar.getRight() - 1, top + laf.thumbSize / 2 }, thumb, "thumb right edge" },
                                         { { bar.getX() + 3, shortEnd }, none, "past 0.98 of the thumb" },
                                         { { bar.getX() + 3, top + laf.thumbSize - 1 }, none, "the framework's thumb end" },
                                         { { bar.getX() + 3, 399 }, none, "no track" } }))
            << "theme " << theme;
    }
}

TEST (CustomScrollbarTest, HiddenThumbReservesOnePixelAndDrawsNothing)
{
    ThemeRig rig;
    CustomScrollbar laf (rig.source);
    // showThumb starts false, which is the state this test relies on.
    ASSERT_FALSE (laf.showThumb);
    ScrollingList list (laf);

    // With the thumb hidden, the bar still takes 1 pixel of width. The empty content component
    // lets the whole viewport be checked for blankness.
    EXPECT_EQ (list.viewport.getScrollBarThickness(), 1);
    EXPECT_EQ (list.viewport.getVerticalScrollBar().getWidth(), 1);
    EXPECT_TRUE (blank (renderComponent (list.viewport), { 0, 0, 100, 400 }));
}

TEST (CustomScrollbarTest, ThumbLooksTheSameHoveredOrDragged)
{
    ThemeRig rig;
    CustomScrollbar laf (rig.source);
    laf.showThumb = true;
    juce::ScrollBar bar (true);

    // Paints a 6 x 100 bar directly with a thumb from row 20 of length 50, so row 40 lies inside
    // it.
    auto draw = [&] (bool over, bool down) {
        return paintImage (6, 100, [&] (juce::Graphics& g) { laf.drawScrollbar (g, bar, 0, 0, 6, 100, true, 20, 50, over, down); });
    };

    const auto resting = draw (false, false);
    EXPECT_TRUE (coloursAt (resting, { { { 3, 40 }, juce::Colour (0xb2ffffff), "thumb" } }));

    for (const auto& [over, down] : { std::pair { true, false }, std::pair { true, true }, std::pair { false, true } })
    {
        const auto image = draw (over, down);
        // Each hovered or pressed combination must match the resting image pixel for pixel.
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 6; ++x)
                ASSERT_EQ (image.getPixelAt (x, y), resting.getPixelAt (x, y)) << over << down << " at " << x << ", " << y;
    }
}

TEST (SimpleScrollbarTest, BarsAreAOnePixelFrameOrNothing)
{
    juce::ScrollBar bar (true);
    SimpleScrollbar simple;
    NoScrollbarLookAndFeel noBars;
    const juce::Colour frame (0xfffafafa);

    // Frame rectangle (5, 10, 8, 40): columns 5 and 12 and rows 10 and 49 are its edges. The thumb
    // arguments passed in leave the interior empty.
    const auto framed = paintImage (20, 60, [&] (juce::Graphics& g) {
        simple.drawScrollbar (g, bar, 5, 10, 8, 40, true, 12, 20, true, true);
    });
    saveSnapshotOn (framed, juce::Colour (0xff18181b), "simple_scrollbar");
    EXPECT_TRUE (coloursAt (framed, { { { 5, 30 }, frame, "left" },
                                      { { 12, 30 }, frame, "right" },
                                      { { 8, 10 }, frame, "top" },
                                      { { 8, 49 }, frame, "bottom" },
                                      { { 8, 30 }, none, "no thumb" },
                                      { { 4, 30 }, none, "outside" },
                                      { { 8, 50 }, none, "outside" } }));

    // NoScrollbarLookAndFeel must leave the image blank for both orientations.
    for (const bool vertical : { true, false })
        EXPECT_TRUE (blank (paintImage (20, 60, [&] (juce::Graphics& g) {
                                noBars.drawScrollbar (g, bar, 0, 0, 20, 60, vertical, 10, 30, true, false);
                            }),
                            { 0, 0, 20, 60 }));
}

TEST (CalloutBoxLAFTest, CallOutBoxShowsOnlyItsContent)
{
    CalloutBoxLAF laf;
    juce::Component parent;
    parent.setSize (400, 300);
    parent.setLookAndFeel (&laf);

    PaintedBy content (60, 40, [] (juce::Graphics& g) { g.fillAll (juce::Colours::red); });
    // The box points at (150, 100) inside a 400 x 300 parent that carries the look.
    juce::CallOutBox box (content, { 150, 100, 20, 20 }, &parent);

    EXPECT_EQ (laf.getCallOutBoxBorderSize (box), 0);
    EXPECT_EQ (laf.getCallOutBoxCornerSize (box), 0.0f);

    const auto image = renderComponent (box);
    saveSnapshotOn (image, juce::Colour (0xff18181b), "callout_box");
    // The content keeps its full 60 x 40 size, so a zero border eats none of it, and every pixel
    // of it is red.
    const auto inner = content.getBoundsInParent();
    EXPECT_EQ (inner.getWidth() * inner.getHeight(), 60 * 40);
    EXPECT_EQ (fractionOfPixelsNear (image, inner, juce::Colours::red), 1.0);

    // Nothing but the content: no frame, background or arrow.
    int drawnOutside = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (! inner.contains (x, y) && image.getPixelAt (x, y).getAlpha() != 0)
                ++drawnOutside;
    EXPECT_EQ (drawnOutside, 0);

    // Takes the box off the parent and the look off the parent before the locals are destroyed.
    parent.removeChildComponent (&box);
    parent.setLookAndFeel (nullptr);
}

TEST (SimpleButtonLookAndFeelTest, TextButtonsHaveNoBackgroundAndATwelvePixelFont)
{
    SimpleButtonLookAndFeel laf;
    juce::TextButton button;
    button.setLookAndFeel (&laf);
    // Red is set on both button colour ids so that an empty render proves the look ignores them,
    // rather than that the colour was transparent.
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::red);
    button.setSize (80, 30);

    EXPECT_TRUE (blank (renderComponent (button), { 0, 0, 80, 30 })) << "no background, no outline";
    button.setToggleState (true, juce::dontSendNotification);
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colours::red);
    EXPECT_TRUE (blank (renderComponent (button), { 0, 0, 80, 30 })) << "nor when on";

    button.setButtonText ("save");
    EXPECT_FALSE (blank (renderComponent (button), { 0, 0, 80, 30 })) << "the text is drawn";

    // The font is 12 pixels, plain, default sans serif, whatever height the button passes in.
    for (const int height : { 10, 30, 100 })
    {
        const auto font = laf.getTextButtonFont (button, height);
        EXPECT_FLOAT_EQ (font.getHeight(), 12.0f) << height;
        EXPECT_EQ (font.getStyleFlags(), juce::Font::plain);
        EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    }
    button.setLookAndFeel (nullptr);
}
