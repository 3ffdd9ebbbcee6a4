/*
 * Checks the interface test helpers against a known panel: a fixed tree of single-colour children,
 * one nested and one hidden, is painted without a window and then probed for colours, child bounds
 * and saved snapshots. A posting chain checks message draining. Each helper is checked on a
 * passing input and, where it reports, on failing input whose message must carry the exact
 * wording.
 */
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace quenloft_test;

namespace
{
// Fills its whole area with one colour, so a probed pixel shows which component painted there
// last.
struct Filled : juce::Component
{
    explicit Filled (juce::Colour c) : colour (c) {}
    void paint (juce::Graphics& g) override { g.fillAll (colour); }
    juce::Colour colour;
};

struct Panel : Filled
{
    // Child positions are in the parent's coordinates: nested sits at (5, 5) inside holder, so at
    // (55, 5) on the panel; hidden covers the whole panel but is added invisible.
    Panel() : Filled (juce::Colour (0xff303136))
    {
        setSize (100, 60);
        inner.setComponentID ("inner");
        addAndMakeVisible (inner);
        inner.setBounds (10, 20, 30, 10);
        holder.setName ("holder");
        addAndMakeVisible (holder);
        holder.setBounds (50, 0, 50, 60);
        nested.setName ("nested");
        holder.addAndMakeVisible (nested);
        nested.setBounds (5, 5, 10, 10);
        hidden.setName ("hidden");
        addChildComponent (hidden);
        hidden.setBounds (0, 0, 100, 60);
    }

    Filled inner { juce::Colour (0xffa86eff) };
    // Half-transparent white, so over the panel background it blends to the midpoint of the two
    // colours.
    Filled holder { juce::Colour (0x80ffffff) };
    Filled nested { juce::Colour (0xff0fff97) };
    Filled hidden { juce::Colours::red };
};
} // namespace

TEST (UiTestSupportTest, RendersComponentsAndProbesTheirColours)
{
    Panel panel;
    const auto image = renderComponent (panel);
    ASSERT_EQ (image.getWidth(), 100);
    ASSERT_EQ (image.getHeight(), 60);
    // Probe (57, 7) falls inside nested, which spans 55 to 64 across and 5 to 14 down on the
    // panel.
    EXPECT_TRUE (coloursAt (image, { { { 0, 0 }, juce::Colour (0xff303136), "background" },
                                     { { 25, 25 }, juce::Colour (0xffa86eff), "inner" },
                                     { { 57, 7 }, juce::Colour (0xff0fff97), "nested" },
                                     // half-white over the background, no hidden red anywhere
                                     { { 90, 50 }, juce::Colour (0xff303136).interpolatedWith (juce::Colours::white, 0.5f), "holder" } }));
    // No red pixel anywhere shows that the invisible child was not painted.
    EXPECT_DOUBLE_EQ (fractionOfPixelsNear (image, image.getBounds(), juce::Colours::red), 0.0);
    EXPECT_DOUBLE_EQ (fractionOfPixelsNear (image, { 10, 20, 30, 10 }, juce::Colour (0xffa86eff)), 1.0);

    // Misses are reported with where and what.
    const auto miss = coloursAt (image, { { { 25, 25 }, juce::Colours::black, "inner" }, { { 500, 0 }, juce::Colours::black, "far" } });
    ASSERT_FALSE (miss);
    // A miss reads "name at x, y: actual, expected wanted"; a probe outside the image reports
    // "outside" instead of a colour.
    EXPECT_NE (std::string (miss.message()).find ("inner at 25, 25: ffa86eff, expected ff000000"), std::string::npos) << miss.message();
    EXPECT_NE (std::string (miss.message()).find ("far at 500, 0: outside"), std::string::npos) << miss.message();
    // Channels differ by 1, 2 and 3 (0x10/0x11, 0x20/0x22, 0x30/0x33), so a tolerance of 3 passes
    // and 2 fails on blue.
    EXPECT_TRUE (coloursClose (juce::Colour (0xff102030), juce::Colour (0xff112233), 3));
    EXPECT_FALSE (coloursClose (juce::Colour (0xff102030), juce::Colour (0xff112233), 2));

    // At scale 2, inner's (10, 20, 30, 10) becomes (20, 40, 60, 20); the two probes sit just
    // inside its opposite corners.
    const auto doubled = renderComponent (panel, juce::Colours::black, 2.0f);
    EXPECT_EQ (doubled.getWidth(), 200);
    EXPECT_TRUE (coloursAt (doubled, { { { 21, 41 }, juce::Colour (0xffa86eff), "inner, scaled" },
                                       { { 79, 59 }, juce::Colour (0xffa86eff), "inner, scaled" } }));
}

TEST (UiTestSupportTest, ChecksChildBoundsByIdOrName)
{
    Panel panel;
    EXPECT_EQ (findChild (panel, "nested"), &panel.nested);
    // Nested is a grandchild, so a search of direct children alone finds nothing.
    EXPECT_EQ (findChild (panel, "nested", false), nullptr);
    // Nested is compared with its bounds inside holder, its own parent, not the panel.
    EXPECT_TRUE (childBoundsMatch (panel, { { "inner", { 10, 20, 30, 10 } }, { "holder", { 50, 0, 50, 60 } }, { "nested", { 5, 5, 10, 10 } } }));

    const auto result = childBoundsMatch (panel, { { "inner", { 10, 20, 30, 11 } }, { "absent", {} } });
    ASSERT_FALSE (result);
    EXPECT_NE (std::string (result.message()).find ("inner: 10 20 30 10, expected 10 20 30 11"), std::string::npos) << result.message();
    EXPECT_NE (std::string (result.message()).find ("absent: missing"), std::string::npos) << result.message();
}

TEST (UiTestSupportTest, DrainDeliversWhatPostedMessagesPostInTurn)
{
    std::vector<int> delivered;
    juce::MessageManager::callAsync ([&] {
        delivered.push_back (1);
        // Posted while the first message is being delivered, so only a second round of draining
        // reaches it.
        juce::MessageManager::callAsync ([&] { delivered.push_back (2); });
    });
    ASSERT_TRUE (drainMessages());
    EXPECT_EQ (delivered, (std::vector<int> { 1, 2 }));
}

TEST (UiTestSupportTest, SnapshotsAreWrittenOnlyWhenAsked)
{
    Panel panel;
    const auto image = renderComponent (panel);
    const auto* before = std::getenv ("QUENLOFT_SNAPSHOT_DIR");
    // Copied because a later setenv may overwrite the string that getenv returned.
    const std::string saved = before != nullptr ? before : "";

    unsetenv ("QUENLOFT_SNAPSHOT_DIR");
    EXPECT_EQ (saveSnapshot (image, "panel"), juce::File());

    // A fresh UUID in the folder name keeps each run's snapshot apart from earlier ones.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("snapshots-" + juce::Uuid().toString());
    setenv ("QUENLOFT_SNAPSHOT_DIR", folder.getFullPathName().toRawUTF8(), 1);
    const auto file = saveSnapshot (image, "panel");
    // Restored before any ASSERT, which returns from the test on failure and would leave the
    // variable changed.
    if (before != nullptr)
        setenv ("QUENLOFT_SNAPSHOT_DIR", saved.c_str(), 1);
    else
        unsetenv ("QUENLOFT_SNAPSHOT_DIR");

    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getFileName(), "panel.png");
    const auto reread = juce::ImageFileFormat::loadFrom (file);
    EXPECT_EQ (reread.getBounds(), image.getBounds());
    // Reading the PNG back checks that the written file keeps the rendered colours.
    EXPECT_TRUE (coloursAt (reread, { { { 25, 25 }, juce::Colour (0xffa86eff), "inner" } }));
    folder.deleteRecursively();
}
