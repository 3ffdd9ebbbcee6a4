/*
 * Tests the three per-grain effect panels (compressor, filter, blur) as the main layout builds
 * them from a shared model, timer and drag manager. It covers their layout at several sizes,
 * titles and labels, combo box items, registration as drop destinations, help text, and two-way
 * binding of type box, power button and sliders to their parameters. The filter panel also owns a
 * visualization display that must track cutoff and resonance and be released cleanly when the
 * panel goes first. Parameter changes reach the widgets asynchronously, so most checks drain the
 * message queue before reading the UI.
 */
#include "ui/fx/RFilterVisualization.h"
#include "ui/fx/RSimpleEffect.h"
#include "ui/fx/RVisualizedEffect.h"

#include "ui/fx/FxPanelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using quenloft_test::childBoundsMatch;
using quenloft_test::drainMessages;
using quenloft_test::valueOf;

namespace
{
// The three per-grain panels as the main layout builds them.
struct PerGrainRig : quenloft_test::PanelServices
{
    // The filter display is built before the filter panel, because the panel takes a pointer to it
    // and makes it a child.
    PerGrainRig()
    {
        auto& m = model();
        auto& s = theme.source;
        compressor = std::make_unique<RSimpleEffect> ("g-comp", *m.compressorVertical, *m.compressorHorizontal, "vert", "hori",
                                                      &m, timer, manager, m.compressorType, m.compressorOnOff, s);
        display = std::make_unique<RFilterVisualization> (s, m.filterCutoff, m.filterResonance, m.filterType, timer);
        filter = std::make_unique<RVisualizedEffect> ("g-filter", *m.filterCutoff, *m.filterResonance, "cutoff", "res", &m,
                                                      timer, manager, m.filterType, m.filterOnOff, s, display.get());
        blur = std::make_unique<RSimpleEffect> ("g-blur", *m.blurFeedback, *m.blurWarp, "feed", "warp", &m, timer, manager,
                                                m.blurType, m.blurOnOff, s);
        // The panels are never added to a window here, so they are made visible by hand so that
        // visibility-dependent hit-testing and painting behave as in the editor.
        for (juce::Component* panel : { (juce::Component*) compressor.get(), (juce::Component*) filter.get(), (juce::Component*) blur.get() })
            panel->setVisible (true);
    }
    // The filter panel is destroyed before its display so it can still unhook its connections from
    // a live display; FilterPanelGoesBeforeItsDisplay checks that this leaves the display with
    // empty lists and no parent.
    ~PerGrainRig()
    {
        blur.reset();
        filter.reset();
        display.reset();
        compressor.reset();
    }

    // True only when the slider is in the manager's destination list exactly once, so a missing or
    // a duplicate registration both fail.
    bool isDestination (juce::Slider& slider) const
    {
        return std::count (manager.destinations.begin(), manager.destinations.end(), dynamic_cast<DestinationListener*> (&slider)) == 1;
    }

    std::unique_ptr<RSimpleEffect> compressor;
    std::unique_ptr<RFilterVisualization> display;
    std::unique_ptr<RVisualizedEffect> filter;
    std::unique_ptr<RSimpleEffect> blur;
};

// Returns the help text of whatever child is hit at the point, or a marker string when that child
// offers no help, so a miss shows up plainly in the failure message.
juce::String helpUnder (juce::Component& panel, juce::Point<int> at)
{
    auto* c = dynamic_cast<EducationalTooltipClient*> (panel.getComponentAt (at));
    return c != nullptr ? c->getEducationalTooltipText() : "<no help client>";
}
} // namespace

TEST (PerGrainPanelsTest, SimplePanelLayoutForItsSizes)
{
    PerGrainRig rig;
    struct Case
    {
        int w, h;
    };
    // Two sizes show which edges each widget is anchored to: rows hug the bottom, the type box
    // hugs the right, the power button and title keep the top left.
    for (auto [w, h] : { Case { 200, 120 }, Case { 171, 90 } })
    {
        SCOPED_TRACE (juce::String (w) + "x" + juce::String (h));
        rig.blur->setSize (w, h);
        // At 200x120 the first row is (12, 80, 72, 40) and the second row starts at 200 - 84 =
        // 116. At 171x90 they sit at y 50 and x 87, and the type box moves to 171 - 88 = 83.
        EXPECT_EQ (rig.blur->firstRow.getBounds(), juce::Rectangle<int> (12, h - 40, 72, 40));
        EXPECT_EQ (rig.blur->secondRow.getBounds(), juce::Rectangle<int> (w - 84, h - 40, 72, 40));
        EXPECT_EQ (rig.blur->powerButton.getBounds(), juce::Rectangle<int> (12, 12, 16, 16));
        EXPECT_EQ (rig.blur->title.getBounds(), juce::Rectangle<int> (28, 12, 57, 16));
        EXPECT_EQ (rig.blur->typeBox.getBounds(), juce::Rectangle<int> (w - 88, 12, 80, 16));
    }
    // Too small for the nominal layout: sizes shrink to what is left, never below zero.
    rig.blur->setSize (20, 20);
    // At 20x20 the 16 px button shrinks to the 8 px left after the 12 px margin, the title gets
    // width 0, and the first row keeps its 40 px height but starts at 20 - 40 = -20.
    EXPECT_EQ (rig.blur->powerButton.getBounds(), juce::Rectangle<int> (12, 12, 8, 8));
    EXPECT_EQ (rig.blur->title.getBounds(), juce::Rectangle<int> (28, 12, 0, 8));
    EXPECT_EQ (rig.blur->firstRow.getBounds(), juce::Rectangle<int> (12, -20, 8, 40));
}

TEST (PerGrainPanelsTest, TitlesNamesItemsAndRegistrations)
{
    PerGrainRig rig;
    struct Case
    {
        juce::Component* panel;
        juce::Label* title;
        HMSWName *first, *second;
        RSimpleComboBox* box;
        juce::String titleText, firstName, secondName;
        juce::StringArray items;
        HorizontalModulableSlider *firstSlider, *secondSlider;
    };
    // One row per panel holds its expected upper-cased title and slider names, its combo items in
    // order, and its two sliders.
    const Case cases[] = {
        { rig.compressor.get(), &rig.compressor->title, &rig.compressor->firstRow, &rig.compressor->secondRow, &rig.compressor->typeBox,
          "G-COMP", "VERT", "HORI", { "RAD", "THRESH", "INV" }, &rig.compressor->firstSlider, &rig.compressor->secondSlider },
        { rig.filter.get(), &rig.filter->title, &rig.filter->firstRow, &rig.filter->secondRow, &rig.filter->typeBox, "G-FILTER",
          "CUTOFF", "RES", { "LP", "HP", "BP", "BR" }, &rig.filter->firstSlider, &rig.filter->secondSlider },
        { rig.blur.get(), &rig.blur->title, &rig.blur->firstRow, &rig.blur->secondRow, &rig.blur->typeBox, "G-BLUR", "FEED",
          "WARP", { "NORMAL", "VIOLENT" }, &rig.blur->firstSlider, &rig.blur->secondSlider },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.titleText);
        EXPECT_EQ (c.title->getText(), c.titleText);
        EXPECT_EQ (c.title->getFont().getHeight(), 18.0f);
        EXPECT_EQ (c.title->getFont().getExtraKerningFactor(), 0.1f);
        EXPECT_EQ (c.title->findColour (juce::Label::textColourId), rig.theme.source.colour (36));
        EXPECT_EQ (c.first->nameLabel.getText(), c.firstName);
        EXPECT_EQ (c.second->nameLabel.getText(), c.secondName);
        // The item count is asserted first, so the loop below never indexes past the box's items.
        ASSERT_EQ (c.box->getNumItems(), c.items.size());
        for (int i = 0; i < c.items.size(); ++i)
        {
            EXPECT_EQ (c.box->getItemText (i), c.items[i]);
            // Item ids are 1-based, one above each item's index, which the type-box tests rely on
            // when they map ids to parameter indices.
            EXPECT_EQ (c.box->getItemId (i), i + 1);
        }
        EXPECT_TRUE (c.panel->isOpaque());
        for (auto* slider : { c.firstSlider, c.secondSlider })
        {
            EXPECT_TRUE (rig.isDestination (*slider));
            EXPECT_FALSE (slider->tooltipAbove) << "value tooltips open below";
            // Each slider must sit inside its own named row, the first slider in the first row and
            // the second in the second.
            EXPECT_EQ (slider->getParentComponent(), slider == c.firstSlider ? c.first : c.second);
        }
    }
}

TEST (PerGrainPanelsTest, HelpTextOverBackgroundAndTitle)
{
    PerGrainRig rig;
    rig.compressor->setSize (200, 120);
    rig.blur->setSize (200, 120);
    rig.filter->setSize (200, 130);
    struct Case
    {
        juce::Component* panel;
        const char* help;
    };
    // Panels are sized first so the probe points at (100, 85) and (40, 14) fall on the background
    // and on the title.
    for (const auto& c : { Case { rig.compressor.get(), "Reduce the dynamic range of each grain" },
                           Case { rig.blur.get(), "Introduce feedback to the grain generation engine" },
                           Case { rig.filter.get(), "Apply a per-grain resonant filter at point of generation" } })
    {
        SCOPED_TRACE (c.help);
        EXPECT_EQ (helpUnder (*c.panel, { 100, 85 }), c.help) << "background";
        EXPECT_EQ (helpUnder (*c.panel, { 40, 14 }), c.help) << "title";
    }
    // The help text lookup returns empty for an unknown title and for the lower-case construction
    // name, since it uses the upper-case title as shown.
    EXPECT_EQ (perGrainEffectHelpText ("G-REVERB"), "");
    EXPECT_EQ (perGrainEffectHelpText ("g-comp"), "") << "keyed by the shown, upper-case title";
}

// The type box follows its parameter both ways, starting with a choice that is not the first.
TEST (PerGrainPanelsTest, TypeBoxAndPowerButtonFollowTheirParameters)
{
    quenloft_test::PanelServices services;
    auto& m = services.model();
    // The type is set to index 2 before the panel exists, so the box must read its start value
    // from the parameter rather than default to the first item.
    m.compressorType->setValueNotifyingHost (m.compressorType->convertTo0to1 (2.0f));
    m.blurOnOff->setValueNotifyingHost (0.0f);
    RSimpleEffect compressor ("g-comp", *m.compressorVertical, *m.compressorHorizontal, "vert", "hori", &m, services.timer,
                              services.manager, m.compressorType, m.compressorOnOff, services.theme.source);
    RSimpleEffect blur ("g-blur", *m.blurFeedback, *m.blurWarp, "feed", "warp", &m, services.timer, services.manager, m.blurType,
                        m.blurOnOff, services.theme.source);
    EXPECT_EQ (compressor.typeBox.getText(), "INV");

    // Picking id 2 with a synchronous notification writes index 1 (THRESH) at once, without a
    // message-loop pass.
    compressor.typeBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (m.compressorType->getIndex(), 1) << "THRESH";

    // The reverse direction is asynchronous: the box shows INV again only after the queued update
    // has been drained.
    m.compressorType->setValueNotifyingHost (m.compressorType->convertTo0to1 (2.0f));
    ASSERT_TRUE (drainMessages());
    EXPECT_EQ (compressor.typeBox.getText(), "INV");

    EXPECT_FALSE (blur.powerButton.getToggleState());
    // A click sets the on/off parameter. Setting the parameter back to 0 must clear the toggle
    // once messages are drained.
    blur.powerButton.triggerClick();
    ASSERT_TRUE (drainMessages());
    EXPECT_TRUE (m.blurOnOff->get());
    m.blurOnOff->setValueNotifyingHost (0.0f);
    ASSERT_TRUE (drainMessages());
    EXPECT_FALSE (blur.powerButton.getToggleState());

    // A slider moves its own parameter.
    blur.secondSlider.setValue (0.2, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (valueOf (*m.blurWarp), 0.2f);
}

TEST (PerGrainPanelsTest, FilterPanelLayoutAtItsHeight)
{
    PerGrainRig rig;
    const int w = 200;
    rig.filter->setSize (w, 130);
    // At height 130 the display spans y 24 to 78, the slider rows sit at y 90 with height 26, and
    // the top row is 24 px high from y 6. The type box starts at x 92 and fills to 12 px short of
    // the right edge (200 - 104 = 96 wide).
    EXPECT_EQ (rig.display->getBounds(), juce::Rectangle<int> (0, 24, w, 54));
    EXPECT_EQ (rig.filter->firstRow.getBounds(), juce::Rectangle<int> (12, 90, 72, 26));
    EXPECT_EQ (rig.filter->secondRow.getBounds(), juce::Rectangle<int> (w - 84, 90, 72, 26));
    EXPECT_EQ (rig.filter->powerButton.getBounds(), juce::Rectangle<int> (12, 6, 20, 24));
    EXPECT_EQ (rig.filter->title.getBounds(), juce::Rectangle<int> (32, 6, 60, 24));
    EXPECT_EQ (rig.filter->typeBox.getBounds(), juce::Rectangle<int> (92, 6, w - 104, 24));

    // Kept as designed: the display is the front-most child and covers the lower 6 px of the
    // top row, where it takes the mouse.
    EXPECT_EQ (rig.filter->getChildComponent (rig.filter->getNumChildComponents() - 1), rig.display.get());
    // The top row ends at y 30 and the display starts at y 24, so at y 26 the display is hit,
    // while at y 22 the power button is.
    EXPECT_EQ (rig.filter->getComponentAt (juce::Point<int> (20, 26)), rig.display.get());
    EXPECT_EQ (rig.filter->getComponentAt (juce::Point<int> (20, 22)), &rig.filter->powerButton);

    // Background 39, separator 35 at y 77 (under the display's last row), top area 41.
    rig.display->setVisible (false);
    const auto image = quenloft_test::renderComponent (*rig.filter);
    const auto& s = rig.theme.source;
    EXPECT_TRUE (quenloft_test::coloursAt (image, { { { 100, 77 }, s.colour (39).overlaidWith (s.colour (35)), "separator" },
                                                    { { 100, 76 }, s.colour (41), "top area" },
                                                    { { 100, 40 }, s.colour (41), "top area" },
                                                    { { 100, 80 }, s.colour (39), "slider strip" },
                                                    { { 100, 125 }, s.colour (39), "slider strip" },
                                                    { { 0, 60 }, s.colour (37), "border" } }));
}

// Parameter, slider and display point stay in step whichever moves.
TEST (PerGrainPanelsTest, FilterSlidersParametersAndDisplayMoveTogether)
{
    PerGrainRig rig;
    auto& m = rig.model();
    // Draining first lets the display and slider pick up the parameter's starting values before
    // they are compared.
    ASSERT_TRUE (drainMessages());
    EXPECT_FLOAT_EQ (rig.display->x, valueOf (*m.filterCutoff));
    EXPECT_FLOAT_EQ ((float) rig.filter->firstSlider.getValue(), valueOf (*m.filterCutoff));

    // A host-side write reaches both the display point and the slider only after the queue is
    // drained.
    m.filterCutoff->setValueNotifyingHost (0.3f); // a preset load
    ASSERT_TRUE (drainMessages());
    EXPECT_FLOAT_EQ (rig.display->x, 0.3f);
    EXPECT_FLOAT_EQ ((float) rig.filter->firstSlider.getValue(), 0.3f);

    // The slider writes resonance synchronously, while the display's y follows only after the
    // drain.
    rig.filter->secondSlider.setValue (0.8, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (valueOf (*m.filterResonance), 0.8f);
    ASSERT_TRUE (drainMessages());
    EXPECT_FLOAT_EQ (rig.display->y, 0.8f);

    // "BR" in the box: fourth choice, and the next paint builds a band-reject curve.
    rig.filter->setSize (200, 130);
    (void) quenloft_test::renderComponent (*rig.display);
    // Id 4 maps to index 3, the fourth choice.
    rig.filter->typeBox.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (m.filterType->getIndex(), 3);
    (void) quenloft_test::renderComponent (*rig.display);
    EXPECT_EQ (rig.display->lastStaticType, 3);
}

// The panel leaves the display behind, out of its lists and no longer its child.
TEST (PerGrainPanelsTest, FilterPanelGoesBeforeItsDisplay)
{
    PerGrainRig rig;
    // Only the panel is destroyed here; the rig then destroys the rest of the rig's panels and the
    // display itself.
    rig.filter.reset();
    EXPECT_TRUE (rig.display->xConnections.empty());
    EXPECT_TRUE (rig.display->yConnections.empty());
    EXPECT_EQ (rig.display->getParentComponent(), nullptr);
    // A later cutoff change must find no dangling connection on the display; drainMessages has to
    // succeed while that update is delivered.
    rig.model().filterCutoff->setValueNotifyingHost (0.6f);
    EXPECT_TRUE (drainMessages());
}

// The column as the main layout stacks it, with a routed resonance while a note plays; written
// as a snapshot when a snapshot folder is set.
TEST (PerGrainPanelsTest, ColumnSnapshot)
{
    PerGrainRig rig;
    auto& m = rig.model();
    m.filterCutoff->setValueNotifyingHost (0.55f);
    m.filterResonance->setValueNotifyingHost (0.7f);
    // Routing source 1 to resonance while cutoff is not resting is the condition under which the
    // display draws its modulated curve.
    m.addModification (1, m.filterResonance->knobId);
    m.filterCutoff->resting = false;
    m.filterCutoff->displayValue = 0.4f;
    m.filterResonance->displayValue = 0.9f;
    ASSERT_TRUE (drainMessages());

    juce::Component column;
    // Filter 130 px plus compressor and blur at 100 px each fill the 330 px column exactly.
    column.setSize (200, 330);
    column.addAndMakeVisible (*rig.filter);
    column.addAndMakeVisible (*rig.compressor);
    column.addAndMakeVisible (*rig.blur);
    rig.filter->setBounds (0, 0, 200, 130);
    rig.compressor->setBounds (0, 130, 200, 100);
    rig.blur->setBounds (0, 230, 200, 100);
    const auto image = quenloft_test::renderComponent (column);
    EXPECT_TRUE (rig.display->modulatedCurveShown());
    // The check is that at least 0.5% of the pixels in the display's area (0, 24, 200, 54) are
    // within 3 of theme colour 2, so the curve is really drawn.
    EXPECT_GT (quenloft_test::fractionOfPixelsNear (image, { 0, 24, 200, 54 }, rig.theme.source.colour (2), 3), 0.005);
    quenloft_test::saveSnapshot (image, "per_grain_column");
}
