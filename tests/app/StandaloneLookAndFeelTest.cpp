/*
 * Checks that Standalone_LNF recolours the window, popup menu, buttons and lists while other
 * colours stay LookAndFeel_V4's. It also checks that the close button is a white cross, that no
 * minimise or maximise button is made, that the title bar is plain black, that the resizable frame
 * paints nothing, and that popup menus are black with a translucent white highlight. Each drawing
 * test paints into a software image that is either cleared or filled red, then inspects its
 * pixels.
 */
#include "app/StandaloneLookAndFeel.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// A cleared ARGB image starts fully transparent, so any pixel with non-zero alpha afterwards was
// painted by the code under test.
juce::Image blankImage (int w, int h)
{
    return juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
}
} // namespace

TEST (StandaloneLookAndFeel, ColoursOfWindowMenusButtonsAndLists)
{
    Standalone_LNF lnf;

    // Raw colour IDs paired with the exact ARGB value each must resolve to; a failure prints the
    // ID in hex.
    const std::pair<int, juce::uint32> expected[] = {
        { 0x1005700, 0xFF000000 }, // ResizableWindow background
        { 0x1000700, 0xFF000000 }, // PopupMenu background
        { 0x1000600, 0xFFFFFFFF }, // PopupMenu text
        { 0x1000900, 0x40FFFFFF }, // PopupMenu highlight
        { 0x1000100, 0xFF000000 }, // TextButton
        { 0x1000102, 0xFFFFFFFF }, // TextButton text, off
        { 0x1000b00, 0xFF000000 }, // ComboBox background
        { 0x1002800, 0xFF000000 }, // ListBox background
        { 0x1000400, 0xFFFFFFFF }, // ScrollBar thumb
    };

    for (const auto& [id, argb] : expected)
        EXPECT_EQ (lnf.findColour (id).getARGB(), argb) << std::hex << id;

    // Everything else stays the base look-and-feel's.
    juce::LookAndFeel_V4 base;
    // One unrelated ID, compared with a fresh LookAndFeel_V4, samples that colours not set here
    // fall through to the base defaults.
    EXPECT_EQ (lnf.findColour (juce::Slider::thumbColourId), base.findColour (juce::Slider::thumbColourId));
}

TEST (StandaloneLookAndFeel, CloseCrossFillsTheShrunkSquareOfTheButtonHeight)
{
    Standalone_LNF lnf;
    // The caller owns the returned button, so unique_ptr deletes it; a null result would mean no
    // close button at all.
    std::unique_ptr<juce::Button> close (lnf.createDocumentWindowButton (juce::DocumentWindow::closeButton));
    ASSERT_NE (close, nullptr);
    EXPECT_EQ (close->getName(), "close");
    EXPECT_EQ (close->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    // Width exceeds height, so the test can tell a square sized from the height from one sized
    // from the width.
    close->setSize (30, 20);

    for (const bool highlighted : { false, true })
    {
        // The normal and the pressed state must both stay white and inside the same square.
        close->setState (highlighted ? juce::Button::buttonDown : juce::Button::buttonNormal);

        auto image = blankImage (30, 20);
        {
            juce::Graphics g (image);
            close->paintEntireComponent (g, false);
        }

        // The square from (11, 6) with side 8: (30 - 20) / 2 + 0.3 * 20 across, 0.3 * 20 down.
        int inside = 0;

        for (int y = 0; y < 20; ++y)
        {
            for (int x = 0; x < 30; ++x)
            {
                const auto c = image.getPixelAt (x, y);

                // Transparent pixels are untouched background; only painted pixels are checked for
                // position and colour.
                if (c.getAlpha() == 0)
                    continue;

                EXPECT_TRUE (x >= 11 && x < 19 && y >= 6 && y < 14) << "pixel at " << x << "," << y;
                // Alpha is forced to full before comparing, so antialiased edge pixels pass as
                // long as their colour is white.
                EXPECT_EQ (c.withAlpha ((juce::uint8) 0xFF), juce::Colours::white) << x << "," << y;
                ++inside;
            }
        }

        // Both diagonals reach the corners of the square, and they cross in its middle.
        EXPECT_GT (image.getPixelAt (11, 6).getAlpha(), 0x80);
        // The 8 px square spans x 11 to 18 and y 6 to 13, hence 18 and 13 rather than 19 and 14.
        EXPECT_GT (image.getPixelAt (18, 6).getAlpha(), 0x80);
        EXPECT_GT (image.getPixelAt (11, 13).getAlpha(), 0x80);
        EXPECT_GT (image.getPixelAt (18, 13).getAlpha(), 0x80);
        // (15, 10) is where both diagonals cross, so it must be fully opaque rather than just
        // antialiased.
        EXPECT_EQ (image.getPixelAt (15, 10).getAlpha(), 0xFF);
        // More than 16 painted pixels rules out a cross drawn as only a few specks.
        EXPECT_GT (inside, 16);
    }
}

TEST (StandaloneLookAndFeel, NoMinimiseOrMaximiseButtons)
{
    Standalone_LNF lnf;
    // Null is expected for both, so close is the only title-bar button this look-and-feel creates.
    EXPECT_EQ (lnf.createDocumentWindowButton (juce::DocumentWindow::minimiseButton), nullptr);
    EXPECT_EQ (lnf.createDocumentWindowButton (juce::DocumentWindow::maximiseButton), nullptr);
}

TEST (StandaloneLookAndFeel, TitleBarIsPlainBlackAndTheFrameIsNotDrawn)
{
    Standalone_LNF lnf;
    juce::DocumentWindow window ("Some title", juce::Colours::red, juce::DocumentWindow::closeButton, false);

    auto image = blankImage (200, 26);
    {
        juce::Graphics g (image);
        // Red goes down first, so any pixel the title-bar drawing skips stays red and fails the
        // all-black check.
        g.fillAll (juce::Colours::red);
        // A title area at 40 with width 120 and an active window would leave room for text; the
        // all-black result shows none is drawn.
        lnf.drawDocumentWindowTitleBar (window, g, 200, 26, 40, 120, nullptr, true);
    }

    // No title text and no icon: every pixel is black.
    for (int y = 0; y < 26; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ (image.getPixelAt (x, y), juce::Colours::black) << x << "," << y;

    auto frame = blankImage (50, 50);
    {
        juce::Graphics g (frame);
        g.fillAll (juce::Colours::red);
        // Every pixel staying red afterwards shows the frame drawing paints nothing, even with a 4
        // px border.
        lnf.drawResizableFrame (g, 50, 50, juce::BorderSize<int> (4));
    }

    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x)
            ASSERT_EQ (frame.getPixelAt (x, y), juce::Colours::red) << x << "," << y;
}

TEST (StandaloneLookAndFeel, PopupMenuIsBlackWithTranslucentWhiteHighlight)
{
    Standalone_LNF lnf;

    auto background = blankImage (120, 60);
    {
        juce::Graphics g (background);
        // Drawn over a transparent image, so an opaque black centre proves the background is
        // filled, not left clear.
        lnf.drawPopupMenuBackground (g, 120, 60);
    }
    EXPECT_EQ (background.getPixelAt (60, 30), juce::Colours::black);

    auto item = blankImage (120, 24);
    {
        juce::Graphics g (item);
        g.fillAll (juce::Colours::black);
        // Arguments: not a separator, active, highlighted, not ticked, no submenu, then no
        // shortcut text, icon or text colour.
        lnf.drawPopupMenuItem (g, { 0, 0, 120, 24 }, false, true, true, false, false, "Audio/MIDI Settings...",
                               {}, nullptr, nullptr);
    }

    // White at alpha 0x40 over black, away from the text.
    const auto highlighted = item.getPixelAt (118, 2);
    // White at alpha 0x40 over black blends to about 0x40 per channel; one step of rounding is
    // allowed.
    EXPECT_NEAR (highlighted.getRed(), 0x40, 1);
    // Equal channels show the highlight is untinted grey.
    EXPECT_EQ (highlighted.getRed(), highlighted.getGreen());
    EXPECT_EQ (highlighted.getRed(), highlighted.getBlue());

    // The text is drawn in white: the brightest pixel of the row is (nearly) pure white.
    int brightest = 0;

    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 120; ++x)
            brightest = juce::jmax (brightest, (int) item.getPixelAt (x, y).getRed());

    // Only the white text can push red above 0xF0, since the highlight stays near 0x40 and the
    // rest is black.
    EXPECT_GT (brightest, 0xF0);
}
