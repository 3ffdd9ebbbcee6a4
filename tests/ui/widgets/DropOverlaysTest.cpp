/*
 * Checks two drop overlays: the layout the sample drop window computes from its size alone, that
 * its paint and fitted fonts follow that layout and the current theme, and that the drop target
 * ring lands on whole pixels in both its sizes. Themes are switched through a ThemeRig with no
 * notification to the components, so each paint has to read its colours itself. The painting tests
 * drain the message queue before their overlays and rig go out of scope.
 */
#include "support/UiTestSupport.h"
#include "ui/widgets/DropTargetOverlay.h"
#include "ui/widgets/RSampleDragAndDropWindow.h"

#include <gtest/gtest.h>

#include <tuple>

using quenloft_test::coloursAt;
using quenloft_test::fractionOfPixelsNear;
using quenloft_test::renderComponent;
using quenloft_test::ThemeRig;

TEST (DropOverlaysTest, SampleDropOverlayLayout)
{
    using R = juce::Rectangle<float>;
    // One expected layout: the overlay size, the height of the top band and the icon and text
    // rectangles of the upper and lower lines.
    struct Row
    {
        int w, h, top;
        R icon1, text1, icon2, text2;
    };
    // Between the first two rows the width drops by 90 px and every x moves 45 px left, so the
    // strips stay centred; in the first two rows the top band is 220 of 294 px and the lower line
    // gets the remaining 74.
    const Row rows[] = {
        { 793, 294, 220, { 306, 0, 40, 220 }, { 356, 0, 181, 220 }, { 352, 220, 20, 74 }, { 379, 220, 121, 74 } },
        // With a second sample loaded the overlay is narrower.
        { 703, 294, 220, { 261, 0, 40, 220 }, { 311, 0, 181, 220 }, { 307, 220, 20, 74 }, { 334, 220, 121, 74 } },
        // Narrower than 180 px: the strip starts left of the overlay.
        { 100, 40, 30, { -40, 0, 40, 30 }, { 10, 0, 180, 30 }, { 6, 30, 20, 10 }, { 33, 30, 120, 10 } },
    };
    for (const auto& row : rows)
    {
        // layoutFor is static, so no overlay, theme or paint is needed to check the geometry.
        const auto l = RSampleDragAndDropWindow::layoutFor (row.w, row.h);
        // The size streamed after each check tells which row failed.
        EXPECT_EQ (l.topHeight, row.top) << row.w << " x " << row.h;
        EXPECT_EQ (l.icon1, row.icon1) << row.w << " x " << row.h;
        EXPECT_EQ (l.text1, row.text1) << row.w << " x " << row.h;
        EXPECT_EQ (l.icon2, row.icon2) << row.w << " x " << row.h;
        EXPECT_EQ (l.text2, row.text2) << row.w << " x " << row.h;
    }
}

TEST (DropOverlaysTest, SampleDropOverlayPaintsTheCurrentTheme)
{
    ThemeRig rig;
    auto& s = rig.source;
    RSampleDragAndDropWindow overlay (s);
    // The same size as the first layout row, so the probe rectangles below are that row's icon and
    // text areas.
    overlay.setSize (793, 294);

    for (int theme : { 0, 1 })
    {
        // No notification reaches the overlay: the next paint reads the theme.
        rig.setTheme (theme);
        // Read after the theme switch, so the expected fill is the one the overlay should now
        // paint.
        const auto fill = s.colour (41);
        const auto image = renderComponent (overlay);
        quenloft_test::saveSnapshot (image, "sample-drop-overlay-" + juce::String (theme));
        // Row 220 equals the top band height: only that pixel row shows the divider, colour 47
        // over the fill, while rows 219 and 221 stay plain fill.
        EXPECT_TRUE (coloursAt (image, {
                                           { { 5, 5 }, fill },
                                           { { 10, 219 }, fill },
                                           { { 10, 220 }, fill.overlaidWith (s.colour (47)), "line" },
                                           { { 780, 220 }, fill.overlaidWith (s.colour (47)), "line" },
                                           { { 10, 221 }, fill },
                                       }))
            << "theme " << theme;
        // Icon and text only where the layout puts them.
        EXPECT_LT (fractionOfPixelsNear (image, { 306, 80, 40, 60 }, fill), 0.97) << "icon 1";
        // Below 0.97 means at least 3% of the area differs from the fill, so something was drawn
        // there.
        EXPECT_LT (fractionOfPixelsNear (image, { 356, 90, 181, 40 }, fill), 0.97) << "text 1";
        EXPECT_LT (fractionOfPixelsNear (image, { 352, 225, 20, 64 }, fill), 0.97) << "icon 2";
        EXPECT_LT (fractionOfPixelsNear (image, { 379, 225, 121, 64 }, fill), 0.97) << "text 2";
        // These areas stop short of the icons (x 306 and 352) and skip the divider row, so they
        // must be pure fill.
        EXPECT_EQ (fractionOfPixelsNear (image, { 0, 0, 300, 219 }, fill), 1.0);
        EXPECT_EQ (fractionOfPixelsNear (image, { 0, 221, 340, 73 }, fill), 1.0);
    }
    quenloft_test::drainMessages();
}

TEST (DropOverlaysTest, SampleDropTextsAreReadWholeInTheirAreas)
{
    ThemeRig rig;
    RSampleDragAndDropWindow overlay (rig.source);
    const auto l = RSampleDragAndDropWindow::layoutFor (793, 294);
    // Each text with its largest allowed height and the width of its area in the 793 x 294 layout,
    // 181 and 121 px.
    const std::tuple<const char*, float, float> rows[] = { { "DROP SAMPLE #1 HERE", 20.0f, l.text1.getWidth() },
                                                           { "DROP SAMPLE #2 HERE", 14.0f, l.text2.getWidth() } };
    for (const auto& [text, height, width] : rows)
    {
        // The fitted font must fit the width, be no taller than asked and never fall below
        // minimumTextHeight.
        const auto font = overlay.fontFitting (text, height, width);
        EXPECT_LE (font.getStringWidthFloat (text), width) << text;
        EXPECT_LE (font.getHeight(), height) << text;
        EXPECT_GE (font.getHeight(), RSampleDragAndDropWindow::minimumTextHeight) << text;
    }
    // A short text already fits at 20 px, so fontFitting leaves the size as asked.
    EXPECT_FLOAT_EQ (overlay.fontFitting ("HERE", 20.0f, 181.0f).getHeight(), 20.0f) << "a text that fits keeps its size";
}

TEST (DropOverlaysTest, DropTargetRingCentredInWholePixels)
{
    ThemeRig rig;
    auto& s = rig.source;
    DropTargetOverlay overlay (s);
    // A new overlay starts hidden and in its full, non-compact mode.
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_FALSE (overlay.compact);

    const auto none = juce::Colours::transparentBlack;
    for (int theme : { 0, 1 })
    {
        rig.setTheme (theme); // read at paint time, no notification needed
        const auto ring = s.colour (31);
        // An even and an odd size: half of 41 x 27 is 20.5, 13.5, and the ring must still centre
        // on pixel (20, 13), the same as for 40 x 26.
        for (auto size : { juce::Point<int> (40, 26), juce::Point<int> (41, 27) })
        {
            // Reset each pass, since the previous pass left the overlay compact.
            overlay.compact = false;
            overlay.setSize (size.x, size.y);
            // Diameter 20 at (20, 13), line 2: the ring covers radii 9 to 11.
            EXPECT_TRUE (coloursAt (renderComponent (overlay), {
                                                                   { { 29, 13 }, ring }, { { 10, 13 }, ring },
                                                                   { { 20, 3 }, ring }, { { 20, 22 }, ring }, { { 20, 13 }, none },
                                                                   { { 31, 13 }, none }, { { 8, 13 }, none }, { { 27, 13 }, none },
                                                               }))
                << size.x << " x " << size.y << ", theme " << theme;

            // The small mark: 6.67 px across, 1 px line, about radius 3.3.
            overlay.compact = true;
            // Same size and centre; pixels 3 to 4 px from the centre lie on the small mark, the
            // centre and 5 px out stay empty.
            const auto small = renderComponent (overlay);
            EXPECT_EQ (small.getPixelAt (20, 13).getAlpha(), 0);
            EXPECT_GT (small.getPixelAt (23, 13).getAlpha(), 100);
            EXPECT_GT (small.getPixelAt (16, 13).getAlpha(), 100);
            EXPECT_EQ (small.getPixelAt (25, 13).getAlpha(), 0);
            EXPECT_EQ (small.getPixelAt (29, 13).getAlpha(), 0);
        }
    }
    quenloft_test::drainMessages();
}
