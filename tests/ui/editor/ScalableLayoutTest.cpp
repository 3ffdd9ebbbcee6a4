/*
 * Checks the bounds the scalable content gives its children in each view at the 1045 by 710 base
 * size, using tables of expected rectangles. It also checks label fonts, child order, knob looks,
 * rendered colour probes and the resize grip. stripTable and rightColumnTable hold rows shared by
 * several tests, and placedAt compares each row's component bounds with its rectangle. Some
 * components keep bounds from an earlier layout, and a rig's first layout is a Design layout. So
 * the Play and FX expectations depend on which views were selected before.
 */
#include "ui/editor/ScalableTestSupport.h"

#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

using scalable_test::placedAt;
using scalable_test::ScalableRig;

namespace
{
// Rows for the top bar and the bottom strip. The strip spans y 675 to 710 and the preset bar frame
// spans y 0 to 57, where the middle area of every view begins. The six template buttons are 16
// wide and 22 apart from x 78, so the sixth is at 78 + 5 × 22 = 188. Init moves to 228, past
// stripLine1 at 220.
std::vector<scalable_test::Placed> stripTable (const Scalable& s)
{
    const auto& b = s.templateButtons;
    return { { "bottomStripFrame", s.bottomStripFrame, { 0, 675, 1045, 35 } },
             { "templatesLabel", s.templatesLabel, { 10, 675, 62, 35 } },
             { "Grain", b[0], { 78, 675, 16, 35 } },
             { "Tonal", b[1], { 100, 675, 16, 35 } },
             { "Stretch", b[2], { 122, 675, 16, 35 } },
             { "Slice", b[3], { 144, 675, 16, 35 } },
             { "Chaos", b[4], { 166, 675, 16, 35 } },
             { "Rhythmic", b[5], { 188, 675, 16, 35 } },
             { "Init", b[6], { 228, 675, 16, 35 } },
             { "stripLine1", s.stripLine1, { 220, 685, 1, 15 } },
             { "templatesIcon", s.templatesIcon, { 234, 678, 10, 29 } },
             { "educationalTooltips", s.educationalTooltips, { 247, 675, 548, 35 } },
             { "voiceModeCombo", s.voiceModeCombo, { 773, 675, 86, 35 } },
             { "stripLine3", s.stripLine3, { 867, 685, 1, 15 } },
             { "glideKnob", s.glideKnob, { 876, 675, 24, 35 } },
             { "glideLabel", s.glideLabel, { 900, 675, 44, 35 } },
             { "stripLine2", s.stripLine2, { 952, 685, 1, 15 } },
             { "panicButton", s.panicButton, { 965, 675, 54, 35 } },
             { "presetBarFrame", s.presetBarFrame, { 0, 0, 1045, 57 } },
             { "presetBar", s.presetBar, { 0, 2, 1045, 54 } } };
}

// The right column is 252 wide from x 793, and each panel starts where the one above ends: 57 + 34
// = 91, 91 + 167 = 258, 258 + 167 = 425, 425 + 128 = 553, and 553 + 122 = 675, the top of the
// strip.
std::vector<scalable_test::Placed> rightColumnTable (const Scalable& s)
{
    return { { "macrosPanel", s.macrosPanel, { 793, 57, 252, 34 } },
             { "envelopeTabs", s.envelopeTabs, { 793, 91, 252, 167 } },
             { "lfoTabs", s.lfoTabs, { 793, 258, 252, 167 } },
             { "randomTabs", s.randomTabs, { 793, 425, 252, 128 } },
             { "midiTabs", s.midiTabs, { 793, 553, 252, 122 } } };
}
} // namespace

TEST (ScalableLayoutTest, TheTopBarAndBottomStripAreTheSameInEveryView)
{
    ScalableRig rig;
    // Views are visited in the order 1, 0, 2, 1, so every switch and a return to Design are all
    // checked against the same table.
    for (int view : { 1, 0, 2, 1 })
    {
        SCOPED_TRACE (view);
        rig.content->viewSelection (view);
        EXPECT_TRUE (placedAt (stripTable (*rig.content)));
    }
    // The strip's frame is drawn over its controls.
    auto& s = *rig.content;
    // Both strip labels show their whole text, at 17 px where it fits.
    for (auto* label : { &s.templatesLabel, &s.glideLabel })
    {
        SCOPED_TRACE (label->getText());
        const auto font = label->getFont();
        // The text's measured width must fit inside the label's bounds less its border. The 0.01
        // px allows for float rounding.
        EXPECT_LE (font.getStringWidthFloat (label->getText()),
                   (float) label->getBorderSize().subtractedFrom (label->getLocalBounds()).getWidth() + 0.01f);
        EXPECT_LE (font.getHeight(), 17.0f);
    }
    // Together with the check above, the glide label's font is more than 14 px and at most 17 px
    // high.
    EXPECT_GT (s.glideLabel.getFont().getHeight(), 14.0f);
    // JUCE paints children in index order, so a higher index puts the frame above the combo and
    // the knob.
    EXPECT_GT (s.getIndexOfChildComponent (&s.bottomStripFrame), s.getIndexOfChildComponent (&s.voiceModeCombo));
    EXPECT_GT (s.getIndexOfChildComponent (&s.bottomStripFrame), s.getIndexOfChildComponent (&s.glideKnob));
}

TEST (ScalableLayoutTest, PlayViewPlacesTheSamplePanelOverTheMacroRow)
{
    ScalableRig rig (0);
    const auto& s = *rig.content;
    // The macro knobs are 231 px apart (124, 355, 586, 817), with a play line in each gap. The 416
    // px sample window ends at 473, where playUnderlay begins.
    EXPECT_TRUE (placedAt ({ { "macroKnob1", s.macroKnob1, { 124, 506, 104, 144 } },
                             { "macroKnob2", s.macroKnob2, { 355, 506, 104, 144 } },
                             { "macroKnob3", s.macroKnob3, { 586, 506, 104, 144 } },
                             { "macroKnob4", s.macroKnob4, { 817, 506, 104, 144 } },
                             { "playUnderlay", s.playUnderlay, { 0, 473, 1045, 202 } },
                             { "playLine1", s.playLine1, { 244, 521, 95, 84 } },
                             { "playLine2", s.playLine2, { 475, 521, 95, 84 } },
                             { "playLine3", s.playLine3, { 706, 521, 95, 84 } },
                             { "sampleWindow", s.sampleWindow, { 0, 57, 1045, 416 } },
                             { "sampleFrame", s.sampleFrame, { 0, 57, 1045, 416 } },
                             { "popupHolder", s.popupHolder, { -2, 58, 1047, 415 } },
                             // From the first layout, which is a Design layout.
                             { "dragComponent", s.dragComponent, { 0, 0, 1045, 710 } },
                             { "sampleDropWindow", s.sampleDropWindow, { 0, 57, 793, 294 } } }));
    // dragComponent covers the whole content and is the front-most child in Play.
    EXPECT_EQ (rig.frontMostChild(), &s.dragComponent);
    for (auto* knob : { &s.macroKnob1, &s.macroKnob2, &s.macroKnob3, &s.macroKnob4 })
    {
        EXPECT_EQ (knob->knobDesign, 6);
        EXPECT_FALSE (knob->knobSlider.activeLook);
    }
}

TEST (ScalableLayoutTest, DesignViewWithAndWithoutASecondSample)
{
    struct Case
    {
        bool second;
        int sampleWidth, holderWidth;
    };
    // A second sample narrows the sample area by 90 px, from 793 to 703, leaving room for the 90
    // px morph slider at x 703. popupHolder always starts at x -2 and is 2 px wider than the
    // sample area.
    for (const auto c : { Case { false, 793, 795 }, Case { true, 703, 705 } })
    {
        SCOPED_TRACE (c.second ? "second sample" : "one sample");
        ScalableRig rig;
        rig.setSecondSample (c.second);
        const auto& s = *rig.content;
        EXPECT_TRUE (placedAt (rightColumnTable (s)));
        EXPECT_TRUE (placedAt ({ { "designUnderlayLeft", s.designUnderlayLeft, { 0, 351, 305, 324 } },
                                 { "designUnderlayRight", s.designUnderlayRight, { 305, 351, 305, 324 } },
                                 { "sampleWindow", s.sampleWindow, { 0, 57, c.sampleWidth, 294 } },
                                 { "sampleDropWindow", s.sampleDropWindow, { 0, 57, c.sampleWidth, 294 } },
                                 { "sampleFrame", s.sampleFrame, { 0, 57, c.sampleWidth, 294 } },
                                 { "popupHolder", s.popupHolder, { -2, 56, c.holderWidth, 296 } },
                                 { "designLabel1", s.designLabel1, { 0, 376, 305, 20 } },
                                 { "designLabel2", s.designLabel2, { 305, 376, 305, 20 } },
                                 { "rateKnob", s.rateKnob, { 15, 396, 104, 144 } },
                                 { "sizeKnob", s.sizeKnob, { 186, 396, 104, 144 } },
                                 { "scanKnob", s.scanKnob, { 320, 396, 104, 144 } },
                                 { "scatterKnob", s.scatterKnob, { 491, 396, 104, 144 } },
                                 { "gainKnob", s.gainKnob, { 15, 552, 65, 95 } },
                                 { "panKnob", s.panKnob, { 84, 552, 65, 95 } },
                                 { "shapeKnob", s.shapeKnob, { 156, 552, 65, 95 } },
                                 { "pitchKnob", s.pitchKnob, { 225, 552, 65, 95 } },
                                 { "position1Knob", s.position1Knob, { 335, 552, 85, 95 } },
                                 { "position2Knob", s.position2Knob, { 495, 552, 85, 95 } },
                                 { "designLine1", s.designLine1, { 119, 396, 66, 119 } },
                                 { "designLine2", s.designLine2, { 80, 552, 4, 77 } },
                                 { "designLine3", s.designLine3, { 221, 552, 4, 77 } },
                                 { "designLine4", s.designLine4, { 150, 552, 5, 77 } },
                                 { "designLine5", s.designLine5, { 424, 396, 66, 119 } },
                                 { "designLine6", s.designLine6, { 410, 552, 95, 77 } },
                                 { "secondSampleBlocker", s.secondSampleBlocker, { 495, 552, 85, 95 } },
                                 { "grainFilterPanel", s.grainFilterPanel, { 610, 351, 183, 130 } },
                                 { "grainCompressorPanel", s.grainCompressorPanel, { 610, 481, 183, 97 } },
                                 { "grainBlurPanel", s.grainBlurPanel, { 610, 578, 183, 97 } },
                                 { "grainEffectFrame2", s.grainEffectFrame2, { 610, 351, 183, 130 } },
                                 { "grainEffectFrame1", s.grainEffectFrame1, { 610, 481, 183, 97 } },
                                 { "grainEffectFrame3", s.grainEffectFrame3, { 610, 578, 183, 97 } },
                                 { "dragComponent", s.dragComponent, { 0, 0, 1045, 710 } } }));
        // The dial's own rectangle inside its knob shows that the inset took effect, not only that
        // it was stored: a 65 x 95 knob keeps a 9 px margin plus its 4 px inset around the dial.
        struct Look
        {
            const RBigKnob& knob;
            int design;
            bool active;
            float inset;
            juce::Rectangle<int> dial;
        };
        // The big knobs are 104 wide with no inset, so their dial starts at 14 and is 104 - 28 =
        // 76 wide. The small knobs start at 9 + 4 = 13 and are 65 - 26 = 39 wide. The position
        // knobs start at 9 + 9 = 18 and are 85 - 36 = 49 wide.
        const juce::Rectangle<int> bigDial { 14, 14, 76, 85 }, smallDial { 13, 13, 39, 49 }, positionDial { 18, 18, 49, 39 };
        for (const auto& l : { Look { s.rateKnob, 4, false, 0.0f, bigDial }, Look { s.sizeKnob, 1, false, 0.0f, bigDial },
                               Look { s.scanKnob, 5, false, 0.0f, bigDial }, Look { s.scatterKnob, 3, false, 0.0f, bigDial },
                               Look { s.gainKnob, 2, true, 4.0f, smallDial }, Look { s.panKnob, 2, true, 4.0f, smallDial },
                               Look { s.shapeKnob, 2, true, 4.0f, smallDial }, Look { s.pitchKnob, 2, true, 4.0f, smallDial },
                               Look { s.position1Knob, 2, true, 9.0f, positionDial },
                               Look { s.position2Knob, 2, true, 9.0f, positionDial } })
        {
            SCOPED_TRACE (l.knob.name);
            EXPECT_EQ (l.knob.knobDesign, l.design);
            EXPECT_EQ (l.knob.knobSlider.activeLook, l.active);
            EXPECT_FLOAT_EQ (l.knob.knobPadding, l.inset);
            EXPECT_EQ (l.knob.knobSlider.getBounds(), l.dial);
            // The drop mark covers exactly the dial's rectangle.
            EXPECT_EQ (l.knob.dropMark.getBounds(), l.dial);
        }
        // Each mode button lies over its knob's name label.
        const std::pair<const HoverOverButton*, const RBigKnob*> modes[] = { { &s.rateModeButton, &s.rateKnob },
                                                                             { &s.sizeModeButton, &s.sizeKnob },
                                                                             { &s.scanModeButton, &s.scanKnob },
                                                                             { &s.scatterModeButton, &s.scatterKnob },
                                                                             { &s.pitchModeButton, &s.pitchKnob } };
        for (auto [button, knob] : modes)
        {
            EXPECT_FALSE (knob->nameLabel.getBounds().isEmpty());
            // Adding the knob's position turns the label's knob-local bounds into content
            // coordinates, where the button lives.
            EXPECT_EQ (button->getBounds(), knob->nameLabel.getBounds() + knob->getPosition());
        }
        EXPECT_EQ (s.designLabel1.getText(), "GRAINS");
        EXPECT_EQ (s.designLabel2.getText(), "MOVEMENT");
        EXPECT_EQ (s.designLabel1.getJustificationType(), juce::Justification::centred);
        EXPECT_FLOAT_EQ (s.designLabel2.getFont().getHeight(), 18.0f);
        // The morph slider is visible only with a second sample, and then it fills the 90 px the
        // sample area gave up.
        EXPECT_EQ (s.morphSlider.isVisible(), c.second);
        if (c.second)
        {
            EXPECT_EQ (s.morphSlider.getBounds(), juce::Rectangle<int> (703, 57, 90, 294));
        }
    }
}

TEST (ScalableLayoutTest, FxViewKeepsTheDialogHostsPlaceFromTheLastLayout)
{
    struct Case
    {
        int before;
        bool second;
        juce::Rectangle<int> holder;
    };
    // After Play the holder keeps y 58, and after Design y 56. Its width follows the second-sample
    // setting as it does in Design.
    const Case cases[] = { { 0, false, { -2, 58, 795, 296 } },
                           { 1, false, { -2, 56, 795, 296 } },
                           { 1, true, { -2, 56, 705, 296 } } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.before) + (c.second ? " with second sample" : ""));
        ScalableRig rig;
        rig.setSecondSample (c.second);
        // One layout in the earlier view runs before FX, and FX's holder bounds depend on it.
        rig.content->viewSelection (c.before);
        rig.content->viewSelection (2);
        const auto& s = *rig.content;
        EXPECT_TRUE (placedAt (rightColumnTable (s)));
        EXPECT_TRUE (placedAt ({ { "fxView", s.fxView, { 0, 57, 793, 618 } },
                                 { "popupHolder", s.popupHolder, c.holder },
                                 { "dragComponent", s.dragComponent, { 0, 0, 1045, 710 } } }));
    }
}

TEST (ScalableLayoutTest, ColourProbesOfTheRenderedContent)
{
    struct Case
    {
        int theme, view;
        std::vector<quenloft_test::ColourProbe> probes;
    };
    const Case cases[] = {
        { 0, 1, { { { 0, 500 }, juce::Colour (0xff18181b), "design underlay edge" }, { { 20, 360 }, juce::Colour (0xff303136), "design panel" } } },
        { 1, 1, { { { 0, 500 }, juce::Colour (0xffcad5e2), "design underlay edge" }, { { 20, 360 }, juce::Colour (0xffe2e8f0), "design panel" } } },
        { 0, 0, { { { 0, 600 }, juce::Colour (0xff18181b), "play underlay edge" } } },
        { 0, 2, { { { 0, 700 }, juce::Colour (0xff18181b), "strip outline" } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("theme ") + juce::String (c.theme) + " view " + juce::String (c.view));
        ScalableRig rig (c.view);
        // The theme change is drained through the message queue, so the render sees the new
        // colours.
        rig.host->host.palettePicker->setValueNotifyingHost ((float) c.theme);
        quenloft_test::drainMessages();
        const auto image = quenloft_test::renderComponent (*rig.content);
        ASSERT_EQ (image.getWidth(), 1045);
        ASSERT_EQ (image.getHeight(), 710);
        // Each probe reads one pixel of the rendered content at base size.
        EXPECT_TRUE (quenloft_test::coloursAt (image, c.probes));
        quenloft_test::saveSnapshot (image, "scalable-view" + juce::String (c.view) + "-theme" + juce::String (c.theme));
    }
}

TEST (ScalableLayoutTest, TheCornerGripIsDrawnBottomRightAndKeepsItsOwnColour)
{
    ScalableRig rig;
    auto& s = *rig.content;
    ASSERT_NE (s.resizeGripIcon, nullptr);
    // Rendering once with the icon moved out and once with it put back isolates the pixels the
    // grip paints.
    auto icon = std::move (s.resizeGripIcon);
    const auto without = quenloft_test::renderComponent (s);
    s.resizeGripIcon = std::move (icon);
    const auto with = quenloft_test::renderComponent (s);

    // Every pixel the grip changes lies in the content's bottom-right corner.
    const auto cell = juce::Rectangle<int> (1045 - 16, 710 - 16, 16, 16);
    int changed = 0, outside = 0;
    for (int y = 0; y < with.getHeight(); ++y)
        for (int x = 0; x < with.getWidth(); ++x)
            if (with.getPixelAt (x, y) != without.getPixelAt (x, y))
                ++(cell.contains (x, y) ? changed : outside);
    EXPECT_GT (changed, 0);
    EXPECT_EQ (outside, 0);
    // The icon is back to its own colour after the paint, so that the next theme finds it.
    EXPECT_TRUE (s.resizeGripIcon->replaceColour (juce::Colour (0x66ffffff), juce::Colours::red));
}
