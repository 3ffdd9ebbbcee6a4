/*
 * Checks the scaling-option chooser's construction, how its three-dot icon is sized and placed,
 * that items and selections never change its face, and that it repaints on a theme change. Renders
 * are made at four times size on transparent black. paintedPixelsOutside and sameImages then
 * compare them pixel by pixel with no tolerance. A chooser puts itself on its source's listener
 * list, which onList checks.
 */
#include "ui/widgets/ScalingOptionsComponent.h"

#include "support/UiTestSupport.h"
#include "ui/widgets/ScalingOptionConnection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace quenloft_test;

namespace
{
constexpr float scale = 4.0f; // the dots are 1.7 px wide at 20 x 20: render larger to find solid pixels

bool onList (SourceInfo& source, PaletteListener* listener)
{
    return std::find (source.listeners.begin(), source.listeners.end(), listener) != source.listeners.end();
}

// Pixels outside `inside` (in the image's own pixels) that are not fully transparent.
int paintedPixelsOutside (const juce::Image& image, juce::Rectangle<int> inside)
{
    // Counts every pixel with any alpha outside the rectangle, so even faint antialiasing beyond
    // the expected icon fails the test.
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (! inside.contains (x, y) && image.getPixelAt (x, y).getAlpha() != 0)
                ++n;
    return n;
}

bool sameImages (const juce::Image& a, const juce::Image& b)
{
    // Images of different sizes never match; otherwise every pixel must be exactly equal.
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// The connection needs a slider, but this one ignores the calls because only the chooser's face is
// tested.
struct RecordingSlider : ScalingOptionCompatibleSlider
{
    void setNewScalingOptionInfo (float, bool) override {}
};
} // namespace

TEST (ScalingOptionsComponentTest, BuiltAsAnIconOnlyComboOnItsOwnLookAndFeel)
{
    ThemeRig rig;
    auto chooser = std::make_unique<ScalingOptionsComponent> (rig.source);

    EXPECT_TRUE (chooser->getName().isEmpty());
    EXPECT_EQ (chooser->getNumItems(), 0);
    EXPECT_FALSE (chooser->isOpaque());
    EXPECT_EQ (chooser->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_EQ (&chooser->getLookAndFeel(), &chooser->lookAndFeel);
    EXPECT_EQ (chooser->findColour (juce::PopupMenu::backgroundColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (chooser->sourceInfo, &rig.source);
    EXPECT_TRUE (onList (rig.source, chooser.get()));

    // The pointer is kept only to check the list after destruction and is never dereferenced.
    auto* gone = chooser.get();
    chooser.reset();
    EXPECT_FALSE (onList (rig.source, gone));
}

// The icon is fitted, proportions kept and centred, into the bounds less 5 px on each side. What
// is fitted is the extent of its strokes (x 5..7, y 1..11 of its 12 x 12 view box), so the dots
// fill the area's height at 20 x 20. With less than 1 px left, nothing at all is drawn.
TEST (ScalingOptionsComponentTest, IconFillsTheCentreSquareInColour47OrNothingWhenTooSmall)
{
    struct Row
    {
        int w, h;
        juce::Rectangle<float> icon; // the drawn strokes' extent; empty: nothing drawn
    };
    // At 20 x 20 the area is 10 x 10 from (5, 5). The 2 x 10 stroke extent scales by min (10 / 2,
    // 10 / 10) = 1 and is centred at x 5 + (10 - 2) / 2 = 9. At 20 x 40 the factor is min (5, 3) =
    // 3, giving 6 x 30 at x 7. At 11 x 11 it is min (0.5, 0.1) = 0.1, giving 0.2 x 1 at x 5.4.
    const Row rows[] = {
        { 20, 20, { 9, 5, 2, 10 } },
        { 40, 20, { 19, 5, 2, 10 } },
        { 20, 40, { 7, 5, 6, 30 } },
        { 30, 30, { 13, 5, 4, 20 } },
        { 11, 11, { 5.4f, 5, 0.2f, 1 } },
        { 10, 10, {} },
        { 8, 8, {} },
        { 20, 10, {} },
        { 10, 20, {} },
    };

    for (const int theme : { 0, 1 })
    {
        ThemeRig rig (theme);
        ScalingOptionsComponent chooser (rig.source);
        const auto c47 = rig.source.colour (47);
        ASSERT_EQ (c47, juce::Colour (theme == 0 ? 0x66ffffffu : 0xff708195u));

        for (const auto& row : rows)
        {
            SCOPED_TRACE (juce::String (theme == 0 ? "dark " : "light ") + juce::String (row.w) + " x " + juce::String (row.h));
            chooser.setSize (row.w, row.h);
            const auto image = renderComponent (chooser, juce::Colours::transparentBlack, scale);
            // The expected extent is scaled to the render and widened to whole pixels, so partly
            // covered edge pixels count as inside.
            const auto icon = (row.icon * scale).getSmallestIntegerContainer();

            // This runs for every row, so an empty row demands a fully transparent image.
            EXPECT_EQ (paintedPixelsOutside (image, icon), 0);
            if (row.icon.isEmpty())
                continue;
            EXPECT_LT (fractionOfPixelsNear (image, icon, juce::Colours::transparentBlack, 0), 1.0);
            // Below 10 px of height the dots are too small to probe one by one, so only some ink
            // inside the extent is required.
            if (row.icon.getHeight() < 10)
                continue;

            // Three dots in a column, with clear gaps between them and clear sides.
            const auto k = row.icon.getWidth() / 2.0f; // pixels per view-box unit
            // Maps a view-box point to image pixels: the offset from the strokes' top-left (5, 1),
            // scaled by k and then by the render scale. At 20 x 20, k is 1, so the middle dot at
            // (6, 6) lands at (10, 10) x 4 = (40, 40).
            const auto at = [&] (float u, float v) {
                return ((row.icon.getPosition() + juce::Point<float> ((u - 5.0f) * k, (v - 1.0f) * k)) * scale).toInt();
            };
            EXPECT_TRUE (coloursAt (image, {
                { at (6.0f, 2.25f), c47, "top dot" },
                { at (6.0f, 6.0f), c47, "middle dot" },
                { at (6.0f, 9.75f), c47, "bottom dot" },
                { at (6.0f, 4.1f), juce::Colours::transparentBlack, "gap above the middle" },
                { at (6.0f, 7.9f), juce::Colours::transparentBlack, "gap below the middle" },
                { at (4.0f, 6.0f), juce::Colours::transparentBlack, "left of the dots" },
                { at (8.0f, 6.0f), juce::Colours::transparentBlack, "right of the dots" },
            }));
        }
    }
}

// Items and a selection change nothing on the face: the text box has no room at 20 x 20.
TEST (ScalingOptionsComponentTest, ItemsAndSelectionLeaveOnlyTheIcon)
{
    ThemeRig rig;
    ScalingOptionsComponent empty (rig.source), plain (rig.source), bound (rig.source);
    for (auto* c : { &empty, &plain, &bound })
        c->setSize (20, 20);

    plain.addItemList ({ "FREE", "SYNC" }, 1);
    plain.setSelectedId (2, juce::dontSendNotification);

    auto unit = [] { return std::make_unique<QuenloftCore::BasicScaling> (1.0f, 0.0f); };
    QuenloftCore::MPF parameter ("rate", 0.5f, unit(), 300, 0, nullptr, "hz", 0.0f, false);
    parameter.addScaling (unit(), nullptr, "/sync/straight", 0.25f, false);
    parameter.addScaling (unit(), nullptr, "/sync/triplet", 0.125f, false);
    parameter.setSelectedScalingOption (2);
    RecordingSlider slider;
    // bound gets its items and selection through a connection: option 2 selects id 3, shown as
    // TRIPLET.
    ScalingOptionConnection connection (parameter, bound, slider);
    drainMessages();
    ASSERT_EQ (bound.getSelectedId(), 3);
    ASSERT_EQ (bound.getText(), "TRIPLET");

    // All three renders must match the empty chooser's render pixel for pixel.
    const auto reference = renderComponent (empty, juce::Colours::transparentBlack, scale);
    EXPECT_TRUE (sameImages (renderComponent (plain, juce::Colours::transparentBlack, scale), reference));
    EXPECT_TRUE (sameImages (renderComponent (bound, juce::Colours::transparentBlack, scale), reference));
}

TEST (ScalingOptionsComponentTest, ThemeChangeRepaintsInTheNewColour47)
{
    ThemeRig rig (0);
    ScalingOptionsComponent chooser (rig.source);
    chooser.setSize (20, 20);
    chooser.setVisible (true);
    auto& repaints = RepaintCounter::attachTo (chooser);
    // The middle dot's centre at 20 x 20, (10, 10), times the render scale of 4.
    const juce::Point<int> middleDot { 40, 40 };

    EXPECT_TRUE (coloursAt (renderComponent (chooser, juce::Colours::transparentBlack, scale), { { middleDot, juce::Colour (0x66ffffffu), "dark" } }));

    // Draining lets the theme change reach the chooser, after which at least one repaint has been
    // asked for and the dot takes the new colour 47.
    rig.setTheme (1);
    ASSERT_TRUE (drainMessages());
    EXPECT_GE (repaints.count, 1);
    EXPECT_TRUE (coloursAt (renderComponent (chooser, juce::Colours::transparentBlack, scale), { { middleDot, juce::Colour (0xff708195u), "light" } }));

    const auto before = repaints.count;
    rig.setTheme (0);
    ASSERT_TRUE (drainMessages());
    // Switching back must ask for a further repaint rather than rely on one left over from the
    // first switch.
    EXPECT_GT (repaints.count, before);
    EXPECT_TRUE (coloursAt (renderComponent (chooser, juce::Colours::transparentBlack, scale), { { middleDot, juce::Colour (0x66ffffffu), "dark again" } }));
}
