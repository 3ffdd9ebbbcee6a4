/*
 * Tests RPowerButton and the decorative widgets, mostly by rendering them and reading pixels in
 * each theme. The power button's disc and symbol colours follow its toggle state, and hover and
 * press leave it unchanged. It is bound to the effects switch through
 * juce::ButtonParameterAttachment. The decorative tests cover the underlay's per-side insets, an
 * overlay frame that lets hit tests pass through, the line band, the dot's dimmed and greyed
 * colours, the drop shadow's theme fading and offset, the toggle's icons and tooltips, and the
 * title button. over composites expected colours and sameImages compares renders pixel for pixel.
 */
#include "processor/PluginProcessor.h"
#include "support/ProcessorHarness.h"
#include "support/UiTestSupport.h"
#include "ui/widgets/DecorativeWidgets.h"
#include "ui/widgets/RPowerButton.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

using quenloft_test::coloursAt;
using quenloft_test::coloursClose;
using quenloft_test::drainMessages;
using quenloft_test::fractionOfPixelsNear;
using quenloft_test::renderComponent;
using quenloft_test::ThemeRig;

namespace
{
// Colour of above drawn on below; over a transparent below the result is above itself.
juce::Colour over (juce::Colour below, juce::Colour above)
{
    return below.isTransparent() ? above : below.overlaidWith (above);
}

// True only when both images have the same bounds and every pixel is equal.
bool sameImages (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace

TEST (PowerButtonTest, DiscAndSymbolFollowTheStateInBothThemes)
{
    for (int theme : { 0, 1 })
    {
        ThemeRig rig (theme);
        auto& s = rig.source;
        RPowerButton button (s);
        button.setSize (30, 30);

        for (bool on : { true, false })
        {
            button.setToggleState (on, juce::dontSendNotification);
            // Disc colour 2 when on and 17 when off; symbol colour 45 when on and 36 when off.
            const auto disc = s.colour (on ? 2 : 17);
            const auto symbol = s.colour (on ? 45 : 36);
            // Four times larger, so the thin stroke covers whole pixels. Centre (15, 15); the bar
            // of the symbol runs just above it; the ring lies within 3.5 px of it.
            const auto image = renderComponent (button, juce::Colours::transparentBlack, 4.0f);
            EXPECT_TRUE (coloursAt (image, {
                                               { { 60, 54 }, over (disc, symbol), "bar of the symbol" },
                                               { { 60 - 24, 60 }, disc, "disc left of the ring" },
                                               { { 60 + 30, 60 }, disc, "disc near its right edge" },
                                               { { 60 + 34, 60 }, juce::Colours::transparentBlack, "outside the 16 px disc" },
                                               { { 60, 60 - 34 }, juce::Colours::transparentBlack, "above the disc" },
                                           }, 3))
                << "theme " << theme << (on ? " on" : " off");
        }

        // Hover and press leave the look alone.
        button.setToggleState (true, juce::dontSendNotification);
        // The pressed and hovered renders must match this plain render exactly.
        const auto plain = renderComponent (button);
        button.setState (juce::Button::buttonDown);
        EXPECT_TRUE (sameImages (plain, renderComponent (button)));
        button.setState (juce::Button::buttonOver);
        EXPECT_TRUE (sameImages (plain, renderComponent (button)));
    }
}

TEST (PowerButtonTest, BoundToTheEffectsSwitchThroughTheFrameworkAttachment)
{
    quenloft_test::ProcessorHarness host;
    auto& fxOnOff = *host->fxOnOff;
    ThemeRig rig;
    RPowerButton button (rig.source);
    // The switch is set off before the attachment exists, so the button starts off.
    fxOnOff.setValueNotifyingHost (0.0f);
    juce::ButtonParameterAttachment attachment (fxOnOff, button);
    EXPECT_FALSE (button.getToggleState());

    button.setToggleState (true, juce::sendNotificationSync); // what a click does
    EXPECT_TRUE (fxOnOff.get());
    // A change made on the host side reaches the button through the message queue.
    fxOnOff.setValueNotifyingHost (0.0f);
    ASSERT_TRUE (drainMessages());
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (button.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST (DecorativeWidgetsTest, UnderlayPanelInsetsPerSide)
{
    ThemeRig rig (1);
    const auto frame = rig.source.colour (37), panel = rig.source.colour (39);
    RUnderlay underlay (rig.source);
    underlay.setSize (100, 50);

    // By default each side has a 2 px frame: frame at 1 and 98, panel from 2 to 97, and the same
    // at 1 and 48 vertically.
    EXPECT_TRUE (coloursAt (renderComponent (underlay), {
                                                            { { 1, 25 }, frame }, { { 2, 25 }, panel }, { { 97, 25 }, panel },
                                                            { { 98, 25 }, frame }, { { 50, 1 }, frame }, { { 50, 2 }, panel },
                                                            { { 50, 47 }, panel }, { { 50, 48 }, frame },
                                                        }));

    // Thin sides shrink the left and top insets to 1 px; right and bottom stay at 2.
    underlay.thinLeft = underlay.thinTop = true;
    underlay.repaint();
    EXPECT_TRUE (coloursAt (renderComponent (underlay), {
                                                            { { 0, 25 }, frame }, { { 1, 25 }, panel }, { { 98, 25 }, frame },
                                                            { { 50, 0 }, frame }, { { 50, 1 }, panel }, { { 50, 48 }, frame },
                                                        }));
}

TEST (DecorativeWidgetsTest, OverlayFrameHasRoundedInnerCornersAndLetsClicksThrough)
{
    ThemeRig rig;
    const auto frame = rig.source.colour (37);
    const auto below = juce::Colour (0xff00ff00);

    juce::Component panel;
    juce::Component child;
    ROverlay overlay (rig.source);
    // All four sides thin: a 1 px frame on every edge.
    overlay.thinLeft = overlay.thinRight = overlay.thinTop = overlay.thinBottom = true;
    panel.setSize (200, 100);
    child.setBounds (panel.getLocalBounds());
    overlay.setBounds (panel.getLocalBounds());
    panel.addAndMakeVisible (child);
    // Added after the child, the overlay sits on top of it.
    panel.addAndMakeVisible (overlay);
    panel.setVisible (true);

    EXPECT_TRUE (coloursAt (renderComponent (overlay, below), {
                                                                  { { 0, 50 }, frame, "1 px frame" },
                                                                  { { 1, 50 }, below, "inside along the side" },
                                                                  { { 100, 0 }, frame },
                                                                  { { 100, 99 }, frame },
                                                                  { { 199, 50 }, frame },
                                                                  { { 1, 1 }, frame, "rounded inner corner" },
                                                                  { { 198, 98 }, frame, "rounded inner corner" },
                                                                  { { 4, 4 }, below, "inside the corner's arc" },
                                                                  { { 100, 50 }, below },
                                                              }));

    // Hit tests return the child even on a frame pixel, so the overlay takes no clicks.
    EXPECT_EQ (panel.getComponentAt (100, 50), &child);
    EXPECT_EQ (panel.getComponentAt (0, 0), &child);
}

TEST (DecorativeWidgetsTest, LineBandAcrossTheMiddle)
{
    ThemeRig rig;
    const auto line = rig.source.colour (35);
    const auto none = juce::Colours::transparentBlack;

    RLine vertical (rig.source);
    vertical.horizontal = false;
    vertical.setSize (1, 15);
    // The vertical line fills the middle column from top to bottom.
    EXPECT_TRUE (coloursAt (renderComponent (vertical), { { { 0, 3 }, line }, { { 0, 7 }, line }, { { 0, 11 }, line } }));

    RLine horizontal (rig.source);
    horizontal.setSize (20, 15);
    // The horizontal band at height 15 is the single middle row, y 7.
    EXPECT_TRUE (coloursAt (renderComponent (horizontal), { { { 10, 7 }, line }, { { 10, 6 }, none }, { { 10, 8 }, none } }));

    // 1 x 15 horizontal: a single pixel row at y 7 and nothing else.
    horizontal.setSize (1, 15);
    const auto dot = renderComponent (horizontal);
    EXPECT_GT (dot.getPixelAt (0, 7).getAlpha(), 0);
    EXPECT_EQ (dot.getPixelAt (0, 6).getAlpha(), 0);
    EXPECT_EQ (dot.getPixelAt (0, 8).getAlpha(), 0);
}

TEST (DecorativeWidgetsTest, HasKnobsCircleDotColourAndAlpha)
{
    ThemeRig rig;
    const auto green = rig.source.colour (31);
    struct Row
    {
        bool dimmed, greyedOut;
        juce::Colour expected;
    };
    // Dimming sets the alpha to 87; greying out replaces the colour with opaque grey; both
    // together give grey at 0x57, which is 87.
    const Row rows[] = {
        { false, false, green },
        { true, false, green.withAlpha ((juce::uint8) 87) },
        { false, true, juce::Colour (0xff808080) },
        { true, true, juce::Colour (0x57808080) },
    };
    for (const auto& row : rows)
    {
        RHasKnobsCircle dot (rig.source);
        dot.dimmed = row.dimmed;
        dot.greyedOut = row.greyedOut;
        dot.setSize (41, 40);
        const auto none = juce::Colours::transparentBlack;
        // The centre pixels of the 41 x 40 square are filled and pixels 4 to 5 px away are empty,
        // so the dot is small.
        EXPECT_TRUE (coloursAt (renderComponent (dot), {
                                                           { { 19, 19 }, row.expected },
                                                           { { 20, 20 }, row.expected },
                                                           { { 15, 19 }, none },
                                                           { { 24, 19 }, none },
                                                           { { 19, 15 }, none },
                                                           { { 19, 24 }, none },
                                                       }))
            << "dimmed " << row.dimmed << ", greyed out " << row.greyedOut;
    }
}

TEST (DecorativeWidgetsTest, DropShadowFadedByTheThemeAndDrawnInsetByEight)
{
    const auto raw = juce::ImageFileFormat::loadFrom (BinaryData::knobshadow_png, (size_t) BinaryData::knobshadow_pngSize);
    ASSERT_TRUE (raw.isValid());
    ASSERT_EQ (raw.getBounds(), juce::Rectangle<int> (0, 0, 295, 296));

    // The most opaque pixel of the artwork.
    juce::Point<int> darkest;
    // Scans for the most opaque pixel; the strict comparison keeps the first one found when
    // several tie.
    for (int y = 0; y < raw.getHeight(); ++y)
        for (int x = 0; x < raw.getWidth(); ++x)
            if (raw.getPixelAt (x, y).getAlpha() > raw.getPixelAt (darkest.x, darkest.y).getAlpha())
                darkest = { x, y };
    const auto rawAlpha = (float) raw.getPixelAt (darkest.x, darkest.y).getAlpha();
    ASSERT_GT (rawAlpha, 100.0f);

    ThemeRig rig;
    RDropShadow shadow (rig.source);
    // Theme 0 leaves the artwork's alpha as it is.
    EXPECT_NEAR (shadow.shadowImage.getPixelAt (darkest.x, darkest.y).getAlpha(), rawAlpha, 1.0f);

    rig.setTheme (1);
    ASSERT_TRUE (drainMessages());
    // Theme 1 scales every alpha by 128 / 255.
    EXPECT_NEAR (shadow.shadowImage.getPixelAt (darkest.x, darkest.y).getAlpha(), rawAlpha * 128.0f / 255.0f, 1.5f);

    // At 311 x 312 the image is drawn one to one at (8, 8).
    shadow.setSize (295 + 16, 296 + 16);
    const auto image = renderComponent (shadow);
    EXPECT_NEAR (image.getPixelAt (darkest.x + 8, darkest.y + 8).getAlpha(), rawAlpha * 128.0f / 255.0f, 2.0f);
    // Pixels inside the 8 px border stay empty.
    EXPECT_EQ (image.getPixelAt (3, 3).getAlpha(), 0);
}

TEST (DecorativeWidgetsTest, DrawableToggleTextsIconsAndColoursPerIdAndState)
{
    struct Row
    {
        int id;
        bool on;
        const char* tooltip;
        const char* icon;
        int iconSize;
        int colourIndex;
    };
    using namespace BinaryData;
    // Id 4 has the same tooltip in both states; id 8 is checked only when off.
    const Row rows[] = {
        { 3, true, "Amp Env: GRAIN", envmethod_svg, envmethod_svgSize, 47 },
        { 3, false, "Amp Env: VOICE", envmethod_svg, envmethod_svgSize, 2 },
        { 0, true, "Normalization: ON", normalize_svg, normalize_svgSize, 2 },
        { 0, false, "Normalization: OFF", normalize_svg, normalize_svgSize, 47 },
        { 2, true, "Sample Lock: ON", locked_svg, locked_svgSize, 2 },
        { 2, false, "Sample Lock: OFF", lockunlocked_svg, lockunlocked_svgSize, 47 },
        { 4, true, "Sample browser", openbrowser_svg, openbrowser_svgSize, 2 },
        { 4, false, "Sample browser", openbrowser_svg, openbrowser_svgSize, 47 },
        { 8, false, "Add Sample", plus_svg, plus_svgSize, 47 },
    };

    for (int theme : { 0, 1 })
    {
        ThemeRig rig (theme);
        for (const auto& row : rows)
        {
            RDrawableToggle toggle (rig.source);
            toggle.toggleId = row.id;
            toggle.setToggleState (row.on, juce::dontSendNotification);
            toggle.setSize (30, 26);
            EXPECT_EQ (toggle.getTooltipText(), row.tooltip);

            // The expected image draws the icon with colour 0xb2ffffff replaced by the theme
            // colour for that row, centred in a 20 x 16 box at (5, 5); the toggle must match it
            // exactly.
            juce::Image expected (juce::Image::ARGB, 30, 26, true);
            {
                juce::Graphics g (expected);
                auto icon = juce::Drawable::createFromImageData (row.icon, (size_t) row.iconSize);
                ASSERT_NE (icon, nullptr);
                icon->replaceColour (juce::Colour (0xb2ffffff), rig.source.colour (row.colourIndex));
                icon->drawWithin (g, { 5.0f, 5.0f, 20.0f, 16.0f }, juce::RectanglePlacement::centred, 1.0f);
            }
            EXPECT_TRUE (sameImages (renderComponent (toggle), expected)) << "theme " << theme << ", " << row.tooltip;
        }
    }

    ThemeRig rig;
    RDrawableToggle toggle (rig.source);
    toggle.toggleId = 3;
    // The educational text depends only on the toggle id.
    EXPECT_EQ (toggle.getEducationalTooltipText(), "Set the behavior of Quenloft's main envelope. Select Voice for traditional ADSR behavior");
    toggle.toggleId = 7;
    EXPECT_EQ (toggle.getEducationalTooltipText(), "Remove the second sample");
    EXPECT_EQ (toggle.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST (DecorativeWidgetsTest, TitleButtonLayoutAndIconFollowsEveryThemeChange)
{
    ThemeRig rig (1);
    auto& s = rig.source;
    RDrawableAndTitleButton button (s);
    button.setSize (54, 35);
    button.title = "PANIC PANIC PANIC";

    // A 10 x 10 square stroked in the icon colour: fitted into (41, 1, 12, 33) it fills (41, 11.5, 12, 12).
    auto square = std::make_unique<juce::DrawablePath>();
    juce::Path p;
    p.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
    square->setPath (p);
    square->setFill (juce::Colour (0x66ffffff));
    button.icon = std::move (square);
    button.colourIndex = 2;
    // Recolours the icon from colourIndex; without this call the square keeps the colour it was
    // created with.
    button.manageColors();

    auto image = renderComponent (button);
    // A default Colour is transparent black, so the points above and below the fitted square must
    // be empty.
    EXPECT_TRUE (coloursAt (image, { { { 41, 12 }, s.colour (2) }, { { 52, 22 }, s.colour (2) }, { { 47, 10 }, {} }, { { 47, 24 }, {} } }));
    // The title, light colour 47, stays left of x 40.
    EXPECT_GT (fractionOfPixelsNear (image, { 0, 0, 40, 35 }, s.colour (47), 8), 0.01);
    EXPECT_EQ (fractionOfPixelsNear (image, { 40, 0, 14, 35 }, s.colour (47), 8), 0.0);

    // Theme changes: dark, then light again; the icon follows each, back to colour 2 of light.
    for (int theme : { 0, 1, 0 })
    {
        rig.setTheme (theme);
        ASSERT_TRUE (drainMessages());
        // After each theme change the icon takes colour 2 of the theme now in use.
        EXPECT_TRUE (coloursAt (renderComponent (button), { { { 47, 17 }, s.colour (theme, 2) } })) << "theme " << theme;
    }

    int clicks = 0;
    const auto press = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), juce::Point<float> (47.0f, 17.0f), juce::ModifierKeys(), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                         &button, &button, juce::Time::getCurrentTime(), juce::Point<float> (47.0f, 17.0f), juce::Time::getCurrentTime(), 1, false);
    button.mouseDown (press); // no callback: nothing happens
    button.onClick = [&] { ++clicks; };
    // The callback runs on the press itself, once, without a mouse up.
    button.mouseDown (press);
    EXPECT_EQ (clicks, 1);
    button.educationalText = "Stop every voice";
    EXPECT_EQ (button.getEducationalTooltipText(), "Stop every voice");
}
