/*
 * Drives one themed component, shown in a desktop window, through the message loop. It waits for a
 * first paint, registers the component with a TimerService and counts the extra paints, then
 * changes the rig's theme. Finally it checks the recolour count and one sampled pixel of a
 * snapshot. SetUp requires a display before each test.
 */
#include "support/UiTestSupport.h"
#include "ui/theme/SourceInfo.h"
#include "ui/widgets/TimerService.h"

#include <gtest/gtest.h>

// The shared services with a real window: the repaints the timer asks for become paints, and a
// theme change reaches a control that shows itself.
namespace
{
// Counts paints and palette callbacks so the test can wait on them; registration is declared after
// source, so it is built once the reference is bound.
struct ThemedBox : juce::Component, PaletteListener
{
    explicit ThemedBox (SourceInfo& s) : source (s) {}

    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (source.colour (37));
    }

    void manageColors() override
    {
        ++recolours;
        // Repainting here is what carries the new palette colour into the later snapshot.
        repaint();
    }

    SourceInfo& source;
    int paints = 0;
    int recolours = 0;
    PaletteListenerRegistration registration { source, this };
};

class WidgetServicesDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override { QUENLOFT_REQUIRE_DISPLAY(); }
};
} // namespace

TEST_F (WidgetServicesDisplayTest, TimerTicksRepaintAWindowAndAThemeChangeRecoloursIt)
{
    quenloft_test::ThemeRig rig;
    ThemedBox box (rig.source);
    quenloft_test::ScopedDesktopWindow window (box, { 200, 200, 120, 80 });
    ASSERT_TRUE (box.isShowing());
    // Waiting for the first paint keeps it out of the baseline taken below.
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return box.paints > 0; }));

    TimerService timer;
    timer.addComponent (&box);
    const auto before = box.paints;
    // At least five extra paints within 5000 ms are taken as the timer's repaints.
    EXPECT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return box.paints - before >= 5; }, 5000));
    // The box leaves the timer before the theme step, so only the recolour is checked next.
    timer.removeComponent (&box);

    rig.setTheme (1);
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return box.recolours == 1; }));
    const auto snapshot = box.createComponentSnapshot (box.getLocalBounds());
    quenloft_test::saveSnapshot (snapshot, "widget-services-light");
    // (60, 40) is the centre of the 120 by 80 box, so the sample stays clear of its edges.
    EXPECT_TRUE (quenloft_test::coloursAt (snapshot, { { { 60, 40 }, juce::Colour (0xffcad5e2), "light background" } }));
}
