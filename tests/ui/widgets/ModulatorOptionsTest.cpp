/*
 * Tests ModulatorOptions, the button that lists the routings of one knob and removes the selected
 * one on a right press. The tests check the colours the SVG icons must contain, removal of the
 * selected routing, the list order, the dots following the theme, and how RMorphSlider and
 * RModulableSimpleKnob place the button and hide it while nothing is routed.
 */
#include "ui/modulation/ModulationTestSupport.h"
#include "ui/widgets/ModulatorOptions.h"
#include "ui/widgets/RModulableSimpleKnob.h"
#include "ui/widgets/RMorphSlider.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

using namespace quenloft_test;

// Drawable::replaceColour returns true only when the colour occurs in the drawable, so each case
// shows that the icon data still holds the exact colour the widget code swaps out.
TEST (ModulatorOptionsTest, IconsCarryTheColoursTheCodeReplaces)
{
    struct Case
    {
        const char* data;
        int size;
        juce::Colour colour;
    };
    for (const auto& c : { Case { BinaryData::move_svg, BinaryData::move_svgSize, juce::Colours::black },
                           Case { BinaryData::bin_svg, BinaryData::bin_svgSize, juce::Colour (0x66ffffff) },
                           Case { BinaryData::moredots_svg, BinaryData::moredots_svgSize, juce::Colour (0xff994a8a) } })
    {
        auto icon = juce::Drawable::createFromImageData (c.data, (size_t) c.size);
        ASSERT_NE (icon, nullptr);
        EXPECT_TRUE (icon->replaceColour (c.colour, juce::Colours::red)) << c.colour.toString();
    }
}

TEST (ModulatorOptionsTest, RightPressRemovesTheSelectedRoutingOnly)
{
    RoutingRig rig;
    const auto a = rig.route (1);
    const auto b = rig.route (2);
    const auto c = rig.route (4);
    ModulatorOptions options (rig.matrix(), rig.theme.source, rig.morphKnob());
    options.setSize (20, 20);
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

    // With b selected, the right press must remove b and leave a and c.
    rig.matrix().selectNewKnob (b, rig.morphKnob());
    options.mouseDown (pointerEvent (options, { 5, 5 }, right));
    EXPECT_EQ (rig.ids (rig.matrix().getModListForKnob (rig.morphKnob())), (std::vector<int> { a, c }));

    // The matrix selected the oldest routing left: the next press removes that one.
    options.mouseDown (pointerEvent (options, { 5, 5 }, right));
    EXPECT_EQ (rig.ids (rig.matrix().getModListForKnob (rig.morphKnob())), (std::vector<int> { c }));

    // A selection of 0 matches no routing, so the press removes nothing.
    rig.matrix().selectedModForKnob[rig.morphKnob()] = 0;
    options.mouseDown (pointerEvent (options, { 5, 5 }, right));
    EXPECT_EQ (rig.ids (rig.matrix().getModListForKnob (rig.morphKnob())), (std::vector<int> { c }));
}

TEST (ModulatorOptionsTest, ListTakesTheRoutingsSelectedFirstAndDotsFollowTheTheme)
{
    RoutingRig rig;
    const auto a = rig.route (1);
    const auto b = rig.route (2);
    const auto c = rig.route (4);
    ModulatorOptions options (rig.matrix(), rig.theme.source, rig.morphKnob());
    // With b selected, the list order is b, a, c and the height is 3 * 40.
    options.setState (rig.matrix().getModListForKnob (rig.morphKnob()), b);
    EXPECT_EQ (rowIds (options.list), (std::vector<int> { b, a, c }));
    EXPECT_EQ (options.list.getHeight(), 120);

    options.setSize (24, 25);
    for (int theme : { 0, 1 })
    {
        rig.theme.setTheme (theme);
        ASSERT_TRUE (drainMessages());
        const auto image = renderComponent (options);
        // In both themes over 1% of the pixels carry colour 36, and the icon's own colour never
        // shows, so it was replaced.
        EXPECT_GT (fractionOfPixelsNear (image, image.getBounds(), rig.theme.source.colour (36), 8), 0.01) << theme;
        EXPECT_EQ (fractionOfPixelsNear (image, image.getBounds(), juce::Colour (0xff994a8a), 8), 0.0) << theme;
    }
}

TEST (ModulatorOptionsTest, MorphSliderShowsItsButtonWhileRoutedAndKnobHoldsItHidden)
{
    RoutingRig rig;
    TimerService timer;
    DragAndDropManager manager;
    RMorphSlider slider (&rig.model(), rig.theme.source, timer, manager, rig.morphKnob(), rig.morph(), "morph", 0.5f);
    slider.setBounds (0, 0, 90, 294);
    auto& button = slider.modulationsButton;
    EXPECT_EQ (button.getParentComponent(), &slider);
    // The button is a child of the slider, placed at its top left with a size of 14 x 16, and
    // stays hidden while nothing is routed.
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (6, 0, 14, 16));
    EXPECT_FALSE (button.isVisible());

    const auto a = rig.route (1);
    const auto b = rig.route (2);
    // Routing changes reach the button through queued messages.
    ASSERT_TRUE (drainMessages());
    EXPECT_TRUE (button.isVisible());
    // b, routed last and selected, leads the button's list.
    EXPECT_EQ (rowIds (button.list), (std::vector<int> { b, a }));
    saveSnapshot (renderComponent (slider, rig.theme.source.colour (37), 2.0f), "morph-slider-routings-button");

    // A row of the button's own list removes its routing: the list is rebuilt after the action.
    button.list.rows.front()->removeButton.triggerClick();
    ASSERT_TRUE (drainMessages());
    EXPECT_EQ (rowIds (button.list), (std::vector<int> { a }));
    // A right press removes a, the last routing; the list empties and the button hides.
    button.mouseDown (pointerEvent (button, { 5, 5 }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    ASSERT_TRUE (drainMessages());
    EXPECT_TRUE (button.list.rows.empty());
    EXPECT_FALSE (button.isVisible());

    auto& pitch = rig.morph();
    // The knob's button is keyed to the parameter's knobId and stays hidden.
    RModulableSimpleKnob knob (&rig.model(), rig.theme.source, "knob", manager, pitch, timer);
    EXPECT_EQ (knob.modulationsButton.getParentComponent(), &knob);
    EXPECT_FALSE (knob.modulationsButton.isVisible());
    EXPECT_EQ (knob.modulationsButton.knobId, pitch.knobId);
}
