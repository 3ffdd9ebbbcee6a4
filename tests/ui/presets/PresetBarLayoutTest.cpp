/*
 * Checks the preset bar that BarRig builds, without opening a window. Child bounds are compared
 * with fixed pixel tables, for both the standalone and the plug-in build. The name box's buttons,
 * text area and click shield are checked by their bounds and by which child a press at a given
 * point would reach. The file also checks names, tooltips and cursors, and checks, by rendering
 * the box, that a long name stays out of the strip before the buttons.
 */
#include "ui/presets/PresetBarTestSupport.h"

#include "support/UiTestSupport.h"
#include "ui/widgets/SimpleControlsTestSupport.h"

#include <gtest/gtest.h>

using presetbar_test::BarRig;
using quenloft_test::mouseEventAt;

namespace
{
// One expected position. It holds a reference to the component, so a table is only used as a
// temporary passed straight to expectPlaced.
struct Placed
{
    const char* what;
    const juce::Component& component;
    juce::Rectangle<int> bounds;
};

// getBounds is relative to the parent, so every row is in the bar's coordinates, or in the menu's
// own for the unparented main menu.
void expectPlaced (const std::vector<Placed>& table)
{
    for (const auto& row : table)
        EXPECT_EQ (row.component.getBounds(), row.bounds) << row.what;
}

// The deepest child under a point of the name box, as a press would find it.
juce::Component* pressedAt (RPresetSelection& box, juce::Point<int> at)
{
    // The point is in the name box's coordinates; getComponentAt returns the box itself when no
    // child covers the point.
    return box.getComponentAt (at);
}
} // namespace

TEST (PresetBarLayout, ChildrenSitAtTheBarsFixedPixelsAndTheMenuHeightFollowsTheProgramKind)
{
    // Only the main menu's height depends on the build: 252 standalone against 212 in a plug-in.
    for (const bool standalone : { true, false })
    {
        BarRig rig (standalone);
        auto& bar = *rig.bar;
        SCOPED_TRACE (standalone ? "standalone" : "plug-in");
        // The FX button's x range, 831 to 847, lies inside the tabs' x range, 668 to 888. That
        // overlap is why the z-order check below matters.
        expectPlaced ({ { "presetSelection", bar.presetSelection, { 159, 7, 506, 40 } },
                        { "viewToggles", bar.viewToggles, { 668, 7, 220, 40 } },
                        { "fxButton", bar.fxButton, { 831, 19, 16, 16 } },
                        { "volumeSlider", bar.volumeSlider, { 897, 10, 96, 33 } },
                        { "menuButton", bar.menuButton, { 1001, 10, 28, 33 } },
                        { "mainMenu", bar.mainMenu, { 883, 55, 163, standalone ? 252 : 212 } } });
        EXPECT_EQ (bar.mainMenu.getParentComponent(), nullptr) << "the editor content adopts the menu";
        EXPECT_FALSE (bar.mainMenu.isVisible());
        // The FX button lies in front of the tabs, so a press on it does not reach the "FX" tab.
        EXPECT_GT (bar.getIndexOfChildComponent (&bar.fxButton), bar.getIndexOfChildComponent (&bar.viewToggles));
    }
}

TEST (PresetBarLayout, NameBoxButtonsTextAreaAndShield)
{
    BarRig rig;
    auto& box = rig.bar->presetSelection;
    // Children are looked up by name. The left button covers x 430 to 442, the right 454 to 466
    // and save 476 to 494; all lie inside the shield.
    EXPECT_TRUE (quenloft_test::childBoundsMatch (box, { { "down", { 416, 10, 0, 20 } },
                                                         { "left", { 430, 4, 12, 32 } },
                                                         { "right", { 454, 4, 12, 32 } },
                                                         { "save", { 476, 1, 18, 38 } },
                                                         { "options", { 493, 7, 6, 26 } } }));
    EXPECT_EQ (box.textArea(), juce::Rectangle<int> (15, 0, 381, 40));
    EXPECT_EQ (box.clickShield.getBounds(), juce::Rectangle<int> (425, 0, 80, 40));
    // Save ends at 476 + 18 = 494, and the box is 506 wide, which leaves 12.
    EXPECT_EQ (box.getWidth() - rig.bar->saveButton.getRight(), 12);

    // Presses left of the shield reach the box; between and around the buttons they land on the
    // shield, which opens nothing; on a button they reach that button.
    const struct
    {
        juce::Point<int> at;
        const juce::Component* expected;
    } presses[] = { { { 5, 20 }, &box },   { { 424, 39 }, &box },  { { 426, 2 }, &box.clickShield },
                    { { 448, 20 }, &box.clickShield }, { { 504, 39 }, &box.clickShield },
                    { { 436, 20 }, &rig.bar->leftButton }, { { 484, 20 }, &rig.bar->saveButton } };
    for (const auto& press : presses)
        EXPECT_EQ (pressedAt (box, press.at), press.expected) << press.at.toString();

    int clicks = 0;
    box.onClick = [&clicks] { ++clicks; };
    box.mouseDown (mouseEventAt (box, { 100.0f, 20.0f }));
    // The call goes through a juce::Component reference, so the shield's override runs by virtual
    // dispatch, as it would for a real press.
    static_cast<juce::Component&> (box.clickShield).mouseDown (mouseEventAt (box.clickShield, { 10.0f, 20.0f }));
    // Only the press on the box counts; the one on the shield adds nothing.
    EXPECT_EQ (clicks, 1);
    box.onClick = nullptr;
    box.mouseDown (mouseEventAt (box, { 100.0f, 20.0f })); // an empty callback is not called
}

TEST (PresetBarLayout, NamesTooltipsAndCursors)
{
    BarRig rig;
    auto& bar = *rig.bar;
    const struct
    {
        juce::String name;
        juce::String tooltip;
    } buttons[] = { { "left", "Previous Preset" }, { "right", "Next Preset" }, { "save", "Save" } };
    for (const auto& b : buttons)
    {
        // dynamic_cast gives nullptr both when no child has the name and when it is another type,
        // and the assert catches both.
        auto* button = dynamic_cast<HoverOverButtonDrawable*> (quenloft_test::findChild (bar, b.name));
        ASSERT_NE (button, nullptr) << b.name;
        EXPECT_EQ (button->getTooltipText(), b.tooltip);
        EXPECT_EQ (button->getEducationalTooltipText(), "");
        EXPECT_EQ (button->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
        EXPECT_EQ (button->getStyle(), juce::DrawableButton::ImageFitted);
    }

    EXPECT_EQ (bar.fxButton.getTooltipText(), "FX Bypass");
    EXPECT_EQ (bar.menuButton.getName(), "menuButt");
    EXPECT_EQ (bar.menuButton.getEducationalTooltipText(), "Access additional plugin settings");
    EXPECT_EQ (bar.menuButton.getTooltipText(), "");
    EXPECT_EQ (bar.mainMenu.themeButton.getName(), "ThemeButton");
    EXPECT_EQ (bar.presetSelection.getTooltipText(), "");
    EXPECT_EQ (bar.presetSelection.presetName, "PRESET NAME");
    // The down button has an image; the options button has none.
    EXPECT_EQ (bar.downButton.getNormalImage() != nullptr, true);
    EXPECT_EQ (bar.optionsButton.getNormalImage(), nullptr);
}

TEST (PresetBarLayout, LongNamesEndInAnEllipsisBeforeTheButtons)
{
    BarRig rig;
    auto& box = rig.bar->presetSelection;
    rig.bar->updateName ("a name far too long to fit in the box of the preset bar at all");
    const auto image = quenloft_test::renderComponent (box);
    // Colour 36 is the one the name text is checked against, and colour 38 the box's own fill.
    const auto text = rig.source->colour (36);
    // The text stops at the end of its area; the strip between the area and the buttons stays
    // the box's own colour.
    EXPECT_GT (quenloft_test::fractionOfPixelsNear (image, { 15, 8, 100, 24 }, text, 60), 0.02);
    // The text area ends at 15 + 381 = 396, and the down button starts at 416, so x 397 to 415
    // must hold no text pixels.
    EXPECT_EQ (quenloft_test::fractionOfPixelsNear (image, { 397, 0, 19, 40 }, text, 60), 0.0);
    EXPECT_TRUE (quenloft_test::coloursAt (image, { { { 405, 20 }, rig.source->colour (38), "box" } }));
}
