#include "ui/sample/SampleBrowserTestSupport.h"
#include "ui/sample/SampleBrowserView.h"

#include <gtest/gtest.h>

using namespace quenloft_test;

namespace
{
// The browser in a window of its own on the small library's "Alpha" pack, loading into slot 1.
class SampleBrowserViewDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QUENLOFT_REQUIRE_DISPLAY();
        model.selectedPack = library.packIndex ("Alpha");
        model.sendChangeMessage();
        view.onSampleChosen = [this] (juce::File& f) { loads.push_back (f.getFileName()); };
        view.targetSlot = 1;
        window = std::make_unique<ScopedDesktopWindow> (view, juce::Rectangle<int> (100, 100, 600, 380));
        drainMessages();
    }

    void type (juce::TextEditor& editor, const juce::KeyPress& key)
    {
        editor.keyPressed (key);
        drainMessages();
    }

    void typeText (juce::TextEditor& editor, const juce::String& text)
    {
        for (const auto c : text)
            type (editor, juce::KeyPress (c, {}, c));
    }

    juce::TextEditor* clickSearchField()
    {
        pointerClick (view.searchLabel.getBounds().getCentre());
        return view.searchLabel.getCurrentTextEditor();
    }

    // A press and release of the left button through the window, as the pointer makes them.
    void pointerClick (juce::Point<int> at)
    {
        auto* peer = view.getPeer();
        const auto position = at.toFloat();
        const auto now = juce::Time::currentTimeMillis();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                juce::MouseInputSource::defaultPressure, 0.0f, now);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, 0.0f, now + 10);
        drainMessages();
    }

    SampleLibrary library;
    SampleBrowserModel& model = library.model;
    ThemeRig rig;
    SampleBrowserView view { model, rig.source };
    std::unique_ptr<ScopedDesktopWindow> window;
    std::vector<juce::String> loads;
};
} // namespace

TEST_F (SampleBrowserViewDisplayTest, TheSearchFieldFiltersAsTheUserTypesAndTheQueryFollowsWhatItShows)
{
    const std::vector<std::string> all { "keys.wav", "kick.wav", "pad.wav" };
    ASSERT_EQ (namesOf (view.sampleList.items), all);

    // The first click clears the placeholder from the editor, not the query.
    model.searchQuery = "untouched";
    auto* editor = clickSearchField();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getText(), "");
    EXPECT_EQ (model.searchQuery, "untouched");
    model.searchQuery = {};

    typeText (*editor, "k");
    EXPECT_EQ (model.searchQuery, "k");
    EXPECT_EQ (namesOf (view.sampleList.items), (std::vector<std::string> { "keys.wav", "kick.wav" }));
    ASSERT_EQ (view.searchLabel.getCurrentTextEditor(), editor) << "the editor lost the keyboard focus";
    typeText (*editor, "I");
    EXPECT_EQ (namesOf (view.sampleList.items), std::vector<std::string> { "kick.wav" });

    // Escape shows the placeholder again: the query is empty with it.
    type (*editor, juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (view.searchLabel.getCurrentTextEditor(), nullptr);
    EXPECT_EQ (view.searchLabel.getText(), SampleBrowserView::searchPlaceholder);
    EXPECT_EQ (model.searchQuery, "");
    EXPECT_EQ (namesOf (view.sampleList.items), all);

    // Return keeps the typed text, which the next editor starts from.
    editor = clickSearchField();
    ASSERT_NE (editor, nullptr);
    typeText (*editor, "search samples pad");
    type (*editor, juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (view.searchLabel.getText(), "search samples pad");
    EXPECT_EQ (model.searchQuery, "search samples pad");

    editor = clickSearchField();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getText(), "search samples pad");
    type (*editor, juce::KeyPress (juce::KeyPress::endKey)); // the editor opens with its text selected
    type (*editor, juce::KeyPress (juce::KeyPress::backspaceKey));
    EXPECT_EQ (model.searchQuery, "search samples pa");
    type (*editor, juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (view.searchLabel.getText(), "search samples pad");
    EXPECT_EQ (model.searchQuery, "search samples pad");
    EXPECT_TRUE (loads.empty());
}

TEST_F (SampleBrowserViewDisplayTest, PointerClicksOnRowsAndBelowThem)
{
    // The sample list starts at (167, 130) with 32-px rows; aim at the name of row 1, away from its button.
    const juce::Point<int> kick (167 + 200, 130 + 32 + 16), below (167 + 200, 130 + 32 * 5);

    pointerClick (kick);
    EXPECT_EQ (loads, std::vector<juce::String> { "kick.wav" });

    pointerClick (kick + juce::Point<int> (0, 32));
    pointerClick (kick + juce::Point<int> (0, 32));
    EXPECT_EQ (loads, (std::vector<juce::String> { "kick.wav", "pad.wav" }));
    EXPECT_FALSE (view.isVisible());

    view.setVisible (true);
    runMessageLoopFor (400); // past the double-click time
    pointerClick (below);
    pointerClick (below);
    EXPECT_FALSE (view.isVisible());
    EXPECT_EQ (loads.size(), 2u);

    // A click below the last of the three packs clears the pack selection, and the samples go.
    view.setVisible (true);
    pointerClick ({ 80, 193 + 54 * 3 + 8 });
    EXPECT_EQ (model.selectedPack, -1);
    EXPECT_TRUE (view.sampleList.items.isEmpty());
}
