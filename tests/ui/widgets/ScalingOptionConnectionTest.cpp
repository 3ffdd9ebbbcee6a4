/*
 * Checks ScalingOptionConnection, which ties a parameter's scaling option to a combo box and a
 * slider. buildItems lays the option names out as a menu whose ids are option index + 1. A choice
 * in the box writes the option and tells the slider its step and bipolarity, while a change on the
 * parameter side reaches the box through the scaling-option listeners. RecordingSlider logs each
 * call the slider gets, and parameterWith builds options whose info infoOf can predict. Tests
 * drain messages after construction because the connection reapplies the current option once
 * asynchronously.
 */
#include "ui/widgets/ScalingOptionConnection.h"

#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

using namespace quenloft_test;

namespace
{
struct RecordingSlider : ScalingOptionCompatibleSlider
{
    // Logs each (step, bipolar) pair in call order, so tests can count how often the slider was
    // told and with what.
    void setNewScalingOptionInfo (float step, bool bipolar) override { calls.push_back ({ step, bipolar }); }

    std::vector<std::pair<float, bool>> calls;
};

// Option i has step i / 10 and is bipolar when i is odd.
std::unique_ptr<QuenloftCore::MPF> parameterWith (const std::vector<juce::String>& names)
{
    auto unit = [] { return std::make_unique<QuenloftCore::BasicScaling> (1.0f, 0.0f); };
    // Option 0 comes from the constructor with step 0 and not bipolar, which matches infoOf (0).
    // Every later name is added with step i / 10.
    auto p = std::make_unique<QuenloftCore::MPF> ("rate", 0.5f, unit(), 300, 0, nullptr, names[0], 0.0f, false);
    for (size_t i = 1; i < names.size(); ++i)
        p->addScaling (unit(), nullptr, names[i], (float) i / 10.0f, i % 2 == 1);
    return p;
}

// Predicts an option's info the way parameterWith made it: option 3 gives { 0.3, true } and option
// 2 gives { 0.2, false }.
std::pair<float, bool> infoOf (size_t option) { return { (float) option / 10.0f, option % 2 == 1 }; }

// A menu item reduced to what the tests compare, so whole menus, sub-menus included, compare with
// one == and print readably when they differ.
struct Entry
{
    juce::String text;
    int id = 0;                 // 0 for a sub-menu
    std::vector<Entry> items;   // a sub-menu's items
};

bool operator== (const Entry& a, const Entry& b) { return a.text == b.text && a.id == b.id && a.items == b.items; }

std::ostream& operator<< (std::ostream& os, const Entry& e)
{
    os << e.text << " " << e.id;
    if (! e.items.empty())
    {
        os << " {";
        for (const auto& i : e.items)
            os << " " << i;
        os << " }";
    }
    return os;
}

// Walks the menu in order and recurses into each sub-menu. A sub-menu is recorded with id 0 and
// its items, a plain item with its own id.
std::vector<Entry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<Entry> entries;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.subMenu != nullptr)
            entries.push_back ({ item.text, 0, entriesOf (*item.subMenu) });
        else
            entries.push_back ({ item.text, item.itemID, {} });
    }
    return entries;
}

// Counts host-side callbacks, to show that picking a scaling option neither changes the
// parameter's value nor begins or ends a gesture.
struct CountingParameterListener : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override { ++values; }
    void parameterGestureChanged (int, bool) override { ++gestures; }
    int values = 0, gestures = 0;
};
} // namespace

TEST (ScalingOptionConnectionTest, MenuGroupsCategorisedNamesIntoSubMenusAndIdsFollowOptions)
{
    struct Case
    {
        std::vector<juce::String> names;
        std::vector<Entry> expected;
    };
    // In the first case the plain names x and y come first, upper-cased, with ids 1 and 3 from
    // their option indices 0 and 2. The categorised names follow as sub-menus A (B id 2, C id 4)
    // and D (E id 5). The second case shows that /x and //x stay plain items, while /a/ makes
    // sub-menu A with an empty item.
    const std::vector<Case> cases {
        { { "x", "/a/b", "y", "/a/c", "/d/e" },
          { { "X", 1, {} }, { "Y", 3, {} }, { "A", 0, { { "B", 2, {} }, { "C", 4, {} } } }, { "D", 0, { { "E", 5, {} } } } } },
        { { "/x", "//x", "/a/" }, { { "/X", 1, {} }, { "//X", 2, {} }, { "A", 0, { { "", 3, {} } } } } },
        { { "free", "/scale/whole tone" }, { { "FREE", 1, {} }, { "SCALE", 0, { { "WHOLE TONE", 2, {} } } } } },
    };

    for (const auto& c : cases)
    {
        juce::PopupMenu menu;
        ScalingOptionConnection::buildItems (menu, c.names);
        EXPECT_EQ (entriesOf (menu), c.expected) << c.names[0];
    }
}

// With plain and categorised names mixed, item positions differ from option indices: the
// connection must go by id both ways.
TEST (ScalingOptionConnectionTest, MixedListShowsAndWritesTheOptionOfEachItem)
{
    auto parameter = parameterWith ({ "x", "/a/b", "y", "/a/c", "/d/e" });
    parameter->setSelectedScalingOption (1);
    juce::ComboBox box;
    RecordingSlider slider;
    ScalingOptionConnection connection (*parameter, box, slider);

    // Option 1 is /a/b, so the box selects id 2 and shows the item's own name, B.
    EXPECT_EQ (box.getSelectedId(), 2);
    EXPECT_EQ (box.getText(), "B");
    // Draining first lets the asynchronous reapply finish, so each choice below is the only source
    // of slider calls.
    ASSERT_TRUE (drainMessages());

    // The order jumps between top-level and sub-menu items, so mapping by position instead of by
    // id would write the wrong option.
    const std::pair<int, const char*> choices[] { { 3, "Y" }, { 5, "E" }, { 1, "X" }, { 4, "C" }, { 2, "B" } };
    for (const auto& [id, text] : choices)
    {
        slider.calls.clear();
        box.setSelectedId (id, juce::sendNotificationSync);
        EXPECT_EQ (box.getText(), text);
        EXPECT_EQ (parameter->getSelectedScalingOption(), id - 1) << text;
        ASSERT_EQ (slider.calls.size(), 1u) << text;
        EXPECT_EQ (slider.calls[0], infoOf ((size_t) id - 1)) << text;
    }
}

TEST (ScalingOptionConnectionTest, SelectsTheCurrentOptionAndReappliesItOnceAsynchronously)
{
    auto parameter = parameterWith ({ "hz", "bpm", "grain sync" });
    parameter->setSelectedScalingOption (2);
    CountingParameterListener host;
    parameter->addListener (&host);
    juce::ComboBox box;
    RecordingSlider slider;

    {
        ScalingOptionConnection connection (*parameter, box, slider);
        // Construction selects id 3 for option 2, tells the slider once straight away and
        // registers the connection as the parameter's only scaling-option listener.
        EXPECT_EQ (box.getSelectedId(), 3);
        EXPECT_EQ (slider.calls, (std::vector<std::pair<float, bool>> { infoOf (2) }));
        EXPECT_EQ (parameter->scalingOptionListeners, (std::vector<ScalingOptionListener*> { &connection }));

        ASSERT_TRUE (drainMessages());
        // After draining, the same info arrives a second time, while the option and the listener
        // list stay unchanged.
        EXPECT_EQ (slider.calls, (std::vector<std::pair<float, bool>> { infoOf (2), infoOf (2) }));
        EXPECT_EQ (parameter->getSelectedScalingOption(), 2);
        EXPECT_EQ (parameter->scalingOptionListeners, (std::vector<ScalingOptionListener*> { &connection }));
    }

    // Once the connection is destroyed, neither the parameter's listener list nor the box's
    // onChange keeps a callback into it.
    EXPECT_TRUE (parameter->scalingOptionListeners.empty());
    EXPECT_FALSE (box.onChange) << "the handler goes with the connection";
    EXPECT_EQ (host.values + host.gestures, 0) << "the choice is not a host value";
    parameter->removeListener (&host);
}

TEST (ScalingOptionConnectionTest, TwoBoxesOnOneParameterStayInStepEachControlToldOnce)
{
    auto parameter = parameterWith ({ "hz", "bpm", "grain sync" });
    juce::ComboBox boxA, boxB;
    RecordingSlider sliderA, sliderB;
    ScalingOptionConnection a (*parameter, boxA, sliderA), b (*parameter, boxB, sliderB);
    // Both connections listen to the same parameter; draining clears their construction-time
    // reapplies before any calls are counted.
    ASSERT_TRUE (drainMessages());

    for (const auto& [chosen, other, chosenSlider, otherSlider] :
         { std::tuple (&boxA, &boxB, &sliderA, &sliderB), std::tuple (&boxB, &boxA, &sliderB, &sliderA) })
    {
        for (const int id : { 2, 3, 1 })
        {
            chosenSlider->calls.clear();
            otherSlider->calls.clear();
            // A choice in one box writes the option, and through the listener the other box
            // follows once messages are drained. Each slider gets exactly one call per choice, the
            // chosen side included.
            chosen->setSelectedId (id, juce::sendNotificationSync);
            ASSERT_TRUE (drainMessages());

            EXPECT_EQ (other->getSelectedId(), id);
            EXPECT_EQ (parameter->getSelectedScalingOption(), id - 1);
            const std::vector<std::pair<float, bool>> once { infoOf ((size_t) id - 1) };
            EXPECT_EQ (chosenSlider->calls, once) << id;
            EXPECT_EQ (otherSlider->calls, once) << id;
        }
    }
    EXPECT_EQ (parameter->scalingOptionListeners.size(), 2u);
}

TEST (ScalingOptionConnectionTest, AChoiceMadeElsewhereIsShownWithoutRunningTheHandler)
{
    auto parameter = parameterWith ({ "x", "/a/b", "y", "/a/c", "/d/e" });
    juce::ComboBox box;
    RecordingSlider slider;
    ScalingOptionConnection connection (*parameter, box, slider);
    ASSERT_TRUE (drainMessages());
    slider.calls.clear();

    // As a preset load does.
    parameter->setSelectedScalingOption (4);
    // The connection learns of option 4 only through this notification. It shows the option as E
    // and passes its info to the slider exactly once.
    parameter->notifyScalingOptionListeners();
    ASSERT_TRUE (drainMessages());

    EXPECT_EQ (box.getText(), "E");
    EXPECT_EQ (slider.calls, (std::vector<std::pair<float, bool>> { infoOf (4) }));
    EXPECT_TRUE (box.onChange) << "a fresh handler is in place";
}
