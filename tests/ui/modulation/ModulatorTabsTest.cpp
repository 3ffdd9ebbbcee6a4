/*
 * Tests the tabbed modulator container and the macros strip: their layouts, how selection shows
 * pages, how tabs and handles carry modulation source ids, and how theme changes recolour their
 * frames. TabsRig builds up to four plain pages from fixed id, name and tooltip tables and keeps
 * ownership of them, handing only raw pointers to the container. Most tests set a size first,
 * because bounds are only checked after layout. Theme changes are followed by draining the message
 * queue before anything is read or rendered.
 */
#include "support/ProcessorHarness.h"
#include "support/UiTestSupport.h"
#include "ui/modulation/MacrosComponent.h"
#include "ui/modulation/RMetaLFO.h"
#include "ui/widgets/SimpleControlsTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using quenloft_test::coloursClose;
using quenloft_test::mouseEventAt;
using quenloft_test::renderComponent;
using quenloft_test::ThemeRig;

namespace
{
// A container over plain pages, as the main layout builds one.
struct TabsRig
{
    // n must lie between 0 and 4, since each page reads its id, name and tip from the four-entry
    // tables at the same index.
    explicit TabsRig (int n)
    {
        const juce::String allNames[] = { "rnd1", "rnd2", "cRnd", "envF" };
        const juce::String allTips[] = { "Generate a unique random signal per grain for each linked parameter",
                                         "Generate a unique random signal per grain for each linked parameter",
                                         "Assign the same random signal to each linked parameter",
                                         "Use the amplitude envelope of sample 1 as a modulation source" };
        const int allIds[] = { 7, 8, 13, 14 };
        std::vector<juce::Component*> pagePointers;
        std::vector<int> ids;
        std::vector<juce::String> names, tips;
        for (int i = 0; i < n; ++i)
        {
            // The rig owns the pages; the container only receives the pointers gathered alongside
            // them.
            pages.push_back (std::make_unique<juce::Component>());
            pagePointers.push_back (pages.back().get());
            ids.push_back (allIds[i]);
            names.push_back (allNames[i]);
            tips.push_back (allTips[i]);
        }
        tabs = std::make_unique<RMetaLFO> (theme.source, pagePointers, ids, names, tips, drags);
    }
    // Destroys the container before the pages and the drag manager it was given, as the reverse
    // declaration order of the members would anyway.
    ~TabsRig() { tabs.reset(); }

    RTabButton& tab (int i) { return *tabs->tabs[static_cast<size_t> (i)]; }
    std::vector<bool> onStates()
    {
        std::vector<bool> states;
        for (auto& t : tabs->tabs)
            states.push_back (t->getToggleState());
        return states;
    }
    std::vector<bool> shownPages()
    {
        std::vector<bool> shown;
        for (auto& p : pages)
            shown.push_back (p->isVisible() && p->getParentComponent() == tabs.get());
        return shown;
    }

    // Declared before tabs, so the theme and the drag manager exist when the container is built
    // from them.
    ThemeRig theme;
    DragAndDropManager drags;
    std::vector<std::unique_ptr<juce::Component>> pages;
    std::unique_ptr<RMetaLFO> tabs;
};
} // namespace

TEST (RMetaLFOTest, Layout)
{
    struct Case
    {
        int pages, w, h;
        std::vector<juce::Rectangle<int>> tabs;
        juce::Rectangle<int> page;
    };
    // Expected bounds imply an area inset 1 px on the left, top and bottom and 2 px on the right
    // (252 wide gives 249). Tabs 25 px tall split that width, with the last taking the remainder
    // (249 / 4 gives 62, 62, 62, 63), and the page fills the rest below y 26. At 2 x 10, widths
    // clamp to 0 and tabs shrink to 8 px.
    const Case cases[] = {
        { 3, 252, 167, { { 1, 1, 83, 25 }, { 84, 1, 83, 25 }, { 167, 1, 83, 25 } }, { 1, 26, 249, 140 } },
        { 4, 252, 128, { { 1, 1, 62, 25 }, { 63, 1, 62, 25 }, { 125, 1, 62, 25 }, { 187, 1, 63, 25 } }, { 1, 26, 249, 101 } },
        { 2, 2, 10, { { 1, 1, 0, 8 }, { 1, 1, 0, 8 } }, { 1, 9, 0, 0 } },   // smaller than the insets
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.pages) + " pages at " + juce::String (c.w) + " x " + juce::String (c.h));
        TabsRig rig (c.pages);
        rig.tabs->setSize (c.w, c.h);
        for (int i = 0; i < c.pages; ++i)
        {
            EXPECT_EQ (rig.tab (i).getBounds(), c.tabs[static_cast<size_t> (i)]) << i;
            // Only inner edges are trimmed: the first tab keeps its left edge and the last its
            // right.
            EXPECT_EQ (rig.tab (i).trimLeft, i != 0);
            EXPECT_EQ (rig.tab (i).trimRight, i != c.pages - 1);
        }
        EXPECT_EQ (rig.pages[0]->getBounds(), c.page);
        EXPECT_EQ (rig.tabs->overlay.getBounds(), rig.tabs->getLocalBounds());
        // The overlay must stay the last child so its frame paints over tabs and pages.
        EXPECT_EQ (rig.tabs->getChildren().getLast(), &rig.tabs->overlay) << "the frame lies over everything";
        EXPECT_TRUE (rig.tabs->overlay.thinLeft && ! rig.tabs->overlay.thinRight && rig.tabs->overlay.thinTop
                     && rig.tabs->overlay.thinBottom);
    }
}

TEST (RMetaLFOTest, TabsSelectTheirPagesAndCarryTheirSources)
{
    TabsRig rig (4);
    rig.tabs->setSize (252, 128);
    // The first tab starts selected with its page the only one shown.
    EXPECT_EQ (rig.onStates(), (std::vector<bool> { true, false, false, false }));
    EXPECT_EQ (rig.shownPages(), (std::vector<bool> { true, false, false, false }));
    EXPECT_TRUE (rig.tabs->isOpaque());

    // A press switches at once and turns the previous tab off.
    rig.tab (2).mouseDown (mouseEventAt (rig.tab (2), { 10.0f, 10.0f }));
    EXPECT_EQ (rig.onStates(), (std::vector<bool> { false, false, true, false }));
    EXPECT_EQ (rig.shownPages(), (std::vector<bool> { false, false, true, false }));
    // A page gets its bounds only when it is selected, so this checks that selecting lays it out.
    EXPECT_EQ (rig.pages[2]->getBounds(), juce::Rectangle<int> (1, 26, 249, 101)) << "laid out when shown";
    EXPECT_EQ (rig.tabs->getChildren().getLast(), &rig.tabs->overlay);

    // Pressing the selected tab keeps it on; the framework's click never turns a tab off.
    rig.tab (2).mouseDown (mouseEventAt (rig.tab (2), { 10.0f, 10.0f }));
    // triggerClick goes through the message queue, so the state is read only after draining.
    rig.tab (2).triggerClick();
    ASSERT_TRUE (quenloft_test::drainMessages());
    EXPECT_EQ (rig.onStates(), (std::vector<bool> { false, false, true, false }));
    rig.tab (0).triggerClick();
    ASSERT_TRUE (quenloft_test::drainMessages());
    EXPECT_EQ (rig.onStates(), (std::vector<bool> { true, false, false, false }));
    EXPECT_EQ (rig.shownPages(), (std::vector<bool> { true, false, false, false }));

    const int ids[] = { 7, 8, 13, 14 };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (rig.tab (i).modulatorId, ids[i]);
        EXPECT_EQ (rig.tab (i).getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    }
    EXPECT_EQ (rig.tab (3).getEducationalTooltipText(), "Use the amplitude envelope of sample 1 as a modulation source");
    EXPECT_EQ (rig.tab (2).tabName, "cRnd");
    // Each of the four tabs registers itself with the drag manager.
    EXPECT_EQ (rig.drags.destinations.size(), 4u) << "each tab is a drop destination";

    // Destroying the container detaches the pages without deleting them, since rig.pages still
    // owns them.
    rig.tabs.reset();
    for (auto& page : rig.pages)
        EXPECT_EQ (page->getParentComponent(), nullptr) << "the pages go back to their owner";
}

TEST (RMetaLFOTest, OutlineInThemeColour37)
{
    TabsRig rig (3);
    rig.tabs->setSize (252, 167);
    for (int theme : { 0, 1 })
    {
        rig.theme.setTheme (theme);
        // Drains so the theme change reaches the container before rendering.
        quenloft_test::drainMessages();
        const auto image = renderComponent (*rig.tabs);
        const auto frame = rig.theme.source.colour (37);
        // Samples the left edge, the right edge and the bottom row at x 120; a tolerance of 4
        // allows for antialiasing.
        EXPECT_TRUE (coloursClose (image.getPixelAt (0, 80), frame, 4)) << theme;
        EXPECT_TRUE (coloursClose (image.getPixelAt (251, 80), frame, 4)) << theme;
        EXPECT_TRUE (coloursClose (image.getPixelAt (120, 166), frame, 4)) << theme;
    }
}

TEST (MacrosComponentTest, LayoutAndHandles)
{
    quenloft_test::ProcessorHarness harness;
    ThemeRig theme;
    DragAndDropManager drags;
    MacrosComponent macros (theme.source, &harness->parameters, drags);

    struct Case
    {
        int w;
        std::vector<juce::Rectangle<int>> handles;
    };
    // Expected bounds put the title at 8..65 and the handles 44 px apart from x 69. At 150 wide
    // the second handle is clipped to 37 px and the last two collapse to zero width at the right
    // edge.
    const Case cases[] = {
        { 260, { { 69, 0, 44, 30 }, { 113, 0, 44, 30 }, { 157, 0, 44, 30 }, { 201, 0, 44, 30 } } },
        { 150, { { 69, 0, 44, 30 }, { 113, 0, 37, 30 }, { 150, 0, 0, 30 }, { 150, 0, 0, 30 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.w);
        macros.setSize (c.w, 30);
        EXPECT_EQ (macros.title.getBounds(), juce::Rectangle<int> (8, 0, 57, 30));
        EXPECT_EQ (macros.overlay.getBounds(), juce::Rectangle<int> (0, 0, c.w, 30));
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ (macros.handles[i]->getBounds(), c.handles[i]) << i;
    }

    EXPECT_EQ (macros.title.getText(), "MACROS");
    EXPECT_EQ (macros.getChildren().getLast(), &macros.overlay);
    EXPECT_FALSE (macros.overlay.thinRight);
    for (int i = 0; i < 4; ++i)
    {
        auto& handle = *macros.handles[static_cast<size_t> (i)];
        // The four handles carry consecutive source ids 16 to 19.
        EXPECT_EQ (handle.sourceId, 16 + i);
        EXPECT_EQ (handle.educationalText, "Click and drag to assign parameters to Macro controls");
    }
    // The handles' knobs move their macros.
    macros.handles[2]->knob.setValue (0.75, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (harness->host.set.macros[2]->get(), 0.75f);
}

TEST (MacrosComponentTest, ThemeChangeRecoloursTitleAndFrameAtOnce)
{
    quenloft_test::ProcessorHarness harness;
    ThemeRig theme;
    DragAndDropManager drags;
    MacrosComponent macros (theme.source, &harness->parameters, drags);
    macros.setSize (260, 30);

    for (int t : { 1, 0 })
    {
        theme.setTheme (t);
        quenloft_test::drainMessages();
        // The title uses theme colour 36 and the frame colour 37, checked at both outer columns at
        // mid-height.
        EXPECT_EQ (macros.title.findColour (juce::Label::textColourId), theme.source.colour (36)) << t;
        const auto image = renderComponent (macros);
        EXPECT_TRUE (coloursClose (image.getPixelAt (0, 15), theme.source.colour (37), 4)) << t;
        EXPECT_TRUE (coloursClose (image.getPixelAt (259, 15), theme.source.colour (37), 4)) << t;
    }
}
