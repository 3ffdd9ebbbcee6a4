/*
 * Tests the slider looks and the LFO rate combo box look, each built on a ThemeRig source.
 * sliderAt makes a 0 to 1 slider without a text box, so a value is directly the fraction along the
 * track. Most tests call drawLinearSlider with a chosen slider area and check pixels against
 * expected palette colours. The grain position and combo tests instead attach the look to a
 * component and render it.
 */
#include "ui/lookandfeel/SliderLookAndFeels.h"

#include "ui/lookandfeel/LookAndFeelProbes.h"

#include <gtest/gtest.h>

using namespace quenloft_test;

namespace
{
// Expected line and marker colour (palette1) and horizontal thumb colour (palette3).
const juce::Colour palette1 (0xffb623a0), palette3 (0xffffdbf7);
const auto none = juce::Colours::transparentBlack;

// Returned through a unique_ptr because juce::Slider cannot be copied or moved. The value is set
// without notification.
std::unique_ptr<juce::Slider> sliderAt (double value, juce::Slider::SliderStyle style = juce::Slider::LinearHorizontal)
{
    auto slider = std::make_unique<juce::Slider> (style, juce::Slider::NoTextBox);
    slider->setRange (0.0, 1.0);
    slider->setValue (value, juce::dontSendNotification);
    return slider;
}
} // namespace

TEST (LightHorizantalSliderLookAndFeelTest, ThumbCentresOnTheValueOverALineAtTheRoundedDownMiddle)
{
    ThemeRig rig;
    LightHorizantalSliderLookAndFeel laf (rig.source);

    // Slider area (20, 10, 200, 7): the mid-line is y 13, the line covers rows 12 and 13.
    struct Case
    {
        double value;
        std::vector<ColourProbe> probes;
    };
    // At value 0 the thumb centres on x 20 (the area's left edge), spanning rows 9 to 16 and
    // columns 16 to 23. At value 1 it centres on x 220 = 20 + 200. At 0.5 it centres on x 120,
    // with the line only on rows 12 and 13.
    const std::vector<Case> cases {
        { 0.0, { { { 20, 9 }, palette3, "thumb top" }, { { 20, 16 }, palette3, "thumb bottom" }, { { 16, 13 }, palette3, "thumb left" },
                 { { 23, 13 }, palette3, "thumb right" }, { { 14, 13 }, none, "nothing left of x" } } },
        { 1.0, { { { 220, 9 }, palette3, "thumb top" }, { { 216, 13 }, palette3, "thumb left" }, { { 226, 13 }, none, "past the end" } } },
        { 0.5, { { { 120, 9 }, palette3, "thumb" }, { { 60, 12 }, palette1, "line" }, { { 60, 13 }, palette1, "line" },
                 { { 60, 11 }, none, "above the line" }, { { 60, 14 }, none, "below the line" } } },
    };

    for (const auto& c : cases)
    {
        auto sliderOwner = sliderAt (c.value);
        auto& slider = *sliderOwner;
        const auto image = paintImage (240, 30, [&] (juce::Graphics& g) {
            // Slider position arguments are all 0, yet the thumb moves with the value, so the look
            // places the thumb from the slider's own value.
            laf.drawLinearSlider (g, 20, 10, 200, 7, 0.0f, 0.0f, 0.0f, juce::Slider::LinearHorizontal, slider);
        });
        EXPECT_TRUE (coloursAt (image, c.probes)) << "value " << c.value;
    }
}

TEST (GrainPositionLookAndFeelTest, BarOfFivePixelsCentredOnThePositionOverTheFullWidth)
{
    ThemeRig rig;
    GrainPositionLookAndFeel laf (rig.source);

    for (const int theme : { 0, 1 })
    {
        rig.setTheme (theme);
        // The expected bar colour is theme colour 2 at alpha 0xBF.
        const auto colour = rig.source.colour (theme, 2).withAlpha ((juce::uint8) 0xBF);
        // Checking the theme colour itself separates a change in the theme source from a change in
        // the look.
        EXPECT_EQ (rig.source.colour (theme, 2), juce::Colour (theme == 0 ? 0xffa86eff : 0xff8b51ff));

        struct Case
        {
            double value;
            std::vector<ColourProbe> probes;
        };
        // A 5-pixel bar centred on the position is clipped at the ends. At 0 only columns 0 and 1
        // show, and at 1 columns 198 and 199. At 0.5 it covers columns 98 to 101 over all 40 rows,
        // with no track elsewhere.
        const std::vector<Case> cases {
            { 0.0, { { { 0, 20 }, colour, "half the bar" }, { { 1, 20 }, colour }, { { 3, 20 }, none, "past the bar" } } },
            { 1.0, { { { 198, 20 }, colour }, { { 199, 20 }, colour, "to the edge" }, { { 196, 20 }, none, "before the bar" } } },
            { 0.5, { { { 98, 0 }, colour, "top" }, { { 101, 39 }, colour, "bottom" }, { { 96, 20 }, none }, { { 103, 20 }, none },
                     { { 20, 20 }, none, "no track" } } },
        };

        for (const auto& c : cases)
        {
            auto sliderOwner = sliderAt (c.value);
            auto& slider = *sliderOwner;
            // The look is attached for each case and detached before the slider is destroyed at
            // the end of the iteration.
            slider.setLookAndFeel (&laf);
            slider.setSize (200, 40);
            EXPECT_TRUE (coloursAt (renderComponent (slider), c.probes)) << "theme " << theme << " value " << c.value;
            slider.setLookAndFeel (nullptr);
        }
    }
}

TEST (LightVerticalSliderLookAndFeelTest, MarkerCountsFromTheComponentTopOnTheAreaHeight)
{
    ThemeRig rig;
    LightVerticalSliderLookAndFeel laf (rig.source);

    // Component 30 x 100, slider area (5, 10, 20, 80): the marker is (5, t, 20, 4), t = (1 - v) 80 - 2.
    struct Case
    {
        double value;
        std::vector<ColourProbe> probes;
    };
    // Using t = (1 - v) 80 - 2: at v 1, t = -2 and only rows 0 and 1 of the 4-row marker fall
    // inside. At v 0, t = 78, so rows 78 to 81 are its edges and row 79 is empty inside. At v 0.5,
    // t = 38, giving rows 38 to 41.
    const std::vector<Case> cases {
        { 1.0, { { { 15, 1 }, palette1, "marker bottom edge at y 1" }, { { 15, 2 }, none } } },
        { 0.0, { { { 15, 78 }, palette1, "marker top" }, { { 15, 81 }, palette1, "marker bottom" },
                 { { 15, 77 }, none }, { { 15, 79 }, none, "inside the marker" }, { { 15, 82 }, none } } },
        { 0.5, { { { 15, 38 }, palette1 }, { { 15, 41 }, palette1 }, { { 15, 20 }, none } } },
    };

    for (const auto& c : cases)
    {
        auto sliderOwner = sliderAt (c.value, juce::Slider::LinearVertical);
        auto& slider = *sliderOwner;
        // The frame probes fall outside the area passed to drawLinearSlider, on the component's
        // edges. The slider is therefore sized to match the 30 x 100 image.
        slider.setSize (30, 100);
        const auto image = paintImage (30, 100, [&] (juce::Graphics& g) {
            laf.drawLinearSlider (g, 5, 10, 20, 80, 0.0f, 0.0f, 0.0f, juce::Slider::LinearVertical, slider);
        });
        auto probes = c.probes;
        probes.push_back ({ { 0, 50 }, palette1, "frame left" });
        probes.push_back ({ { 29, 50 }, palette1, "frame right" });
        probes.push_back ({ { 15, 99 }, palette1, "frame bottom" });
        EXPECT_TRUE (coloursAt (image, probes)) << "value " << c.value;
    }
}

TEST (LFORateTypeLookAndFeelTest, ComboBoxShowsOnlyItsLabel)
{
    ThemeRig rig;
    LFORateTypeLookAndFeel laf (rig.source);
    juce::ComboBox box;
    box.addItem ("1/4", 1);
    box.setLookAndFeel (&laf);
    box.setSize (120, 24);

    // With no selection, nothing at all is drawn.
    EXPECT_TRUE (blank (renderComponent (box), box.getLocalBounds())) << "no background without a selection";

    box.setSelectedId (1, juce::dontSendNotification);
    // Enabled or not, the right 30 pixels stay empty (no arrow) while the left 90 show the
    // selected item's text.
    for (const bool enabled : { true, false })
    {
        box.setEnabled (enabled);
        const auto image = renderComponent (box);
        EXPECT_TRUE (blank (image, { 90, 0, 30, 24 })) << "no arrow";
        EXPECT_FALSE (blank (image, { 0, 0, 90, 24 })) << "the label's text";
    }
    box.setLookAndFeel (nullptr);
}
