/*
 * Exercises the pack list and sample list of the sample browser against the small library from
 * SampleLibrary, scanned into a real model. Rows are painted into images through the list models'
 * paintListBoxItem and judged by pixel colour, contrast and the text drawn. Mouse presses go
 * straight to row components through RowMouse, and the tests check the callbacks, the model's
 * selection and its asynchronous change messages. Sample-list tests also check that refresh picks
 * the row of the slot's file without reporting it.
 */
#include "support/DrawnText.h"
#include "ui/sample/SampleBrowserLists.h"
#include "ui/sample/SampleBrowserTestSupport.h"
#include "ui/sample/SampleRowComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace quenloft_test;

namespace
{
// Counts change callbacks. Change messages arrive through the message loop, so the count moves
// only after drainMessages.
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

// Each test gets a fresh temporary library. The model reference is bound after library is built,
// because members initialise in declaration order.
class SampleBrowserListsTest : public ::testing::Test
{
protected:
    SampleLibrary library;
    SampleBrowserModel& model = library.model;
    ThemeRig rig;
};

// The row is painted over an opaque background, so a translucent fill can be compared with
// background.overlaidWith (fill).
juce::Image paintRow (juce::ListBoxModel& list, int row, int width, int height, bool selected, juce::Colour background)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (background);
    list.paintListBoxItem (row, g, width, height, selected);
    return image;
}
} // namespace

TEST_F (SampleBrowserListsTest, PackRowsShowTheTileCountAndCheck)
{
    PackListComponent packs (model, rig.source);
    // Alpha, Empty and Solo: three rows.
    ASSERT_EQ (packs.getNumRows(), 3);
    const int alpha = library.packIndex ("Alpha"), empty = library.packIndex ("Empty");
    const juce::Colour panel (0xff202024);

    // Only a count of one takes the singular. Zero is plural, like twelve.
    for (const auto& [count, text] : { std::pair { 0, "0 samples" }, std::pair { 1, "1 sample" }, std::pair { 12, "12 samples" } })
        EXPECT_EQ (PackListComponent::countText (count), text);
    EXPECT_EQ (model.packs[empty].items.size(), 0);
    EXPECT_EQ (model.packs[library.packIndex ("Solo")].items.size(), 1);

    const auto thumb = paintRow (packs, alpha, 160, 54, false, panel);
    const auto plain = paintRow (packs, empty, 160, 54, false, panel);
    const auto chosen = paintRow (packs, empty, 160, 54, true, panel);
    saveSnapshot (chosen, "pack-row-selected");

    // Tile (2, 6, 156, 42): the thumbnail covers it, corners cut; the plain tile is faint white.
    const auto faint = panel.overlaidWith (juce::Colour (0x1fffffff));
    // The red thumbnail fills the tile, but the tile's top-left pixel (2, 6) is cut by the
    // rounding and keeps the panel colour.
    EXPECT_TRUE (coloursAt (thumb, { { { 6, 44 }, juce::Colours::red, "thumbnail, low left" },
                                     { { 150, 10 }, juce::Colours::red, "thumbnail, high right" },
                                     { { 2, 6 }, panel, "rounded corner" },
                                     { { 80, 2 }, panel, "above the tile" } }));
    EXPECT_TRUE (coloursAt (plain, { { { 6, 44 }, faint, "plain tile" }, { { 150, 10 }, faint, "plain tile" } }));
    // Selection adds a second faint white layer on top of the plain tile's.
    EXPECT_TRUE (coloursAt (chosen, { { { 6, 44 }, faint.overlaidWith (juce::Colour (0x14ffffff)), "selected overlay" } }));

    // The check: opaque white only in the selected row's 13 x 13 square at (136, 21).
    const juce::Rectangle<int> check (136, 21, 13, 13);
    // With a tolerance of 40, some white in the square means the check is drawn. The unselected
    // row has none.
    EXPECT_GT (fractionOfPixelsNear (chosen, check, juce::Colours::white, 40), 0.0);
    EXPECT_EQ (fractionOfPixelsNear (plain, check, juce::Colours::white, 40), 0.0);

    // Rows beyond the packs paint nothing.
    const auto beyond = paintRow (packs, 3, 160, 54, true, panel);
    // Row 3 is past getNumRows, so the image must still equal the panel exactly.
    EXPECT_EQ (fractionOfPixelsNear (beyond, beyond.getBounds(), panel, 0), 1.0);
}

namespace
{
// The contrast ratio of two opaque colours, from their relative luminances (1 for equal colours,
// 21 for black on white).
double contrast (juce::Colour a, juce::Colour b)
{
    // Relative luminance: each sRGB channel is linearised, with a knee at 0.03928, then weighted
    // by 0.2126, 0.7152 and 0.0722.
    const auto luminance = [] (juce::Colour c)
    {
        const auto channel = [] (juce::uint8 v)
        {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue());
    };
    const auto la = luminance (a), lb = luminance (b);
    // For white on black: (1 + 0.05) / (0 + 0.05) = 21. For equal colours the ratio is 1.
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

// The pixel of an area that stands out most from a ground colour.
double strongestContrast (const juce::Image& image, juce::Rectangle<int> area, juce::Colour ground)
{
    // Starting at 1 means an area with no pixels, or with nothing but the ground, scores as no
    // contrast at all.
    double best = 1.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            best = std::max (best, contrast (image.getPixelAt (x, y), ground));
    return best;
}
} // namespace

// A pack without a picture, on the browser's own ground, in either theme: its name and count read
// clearly against the tile, plain or chosen, and a long name is there whole.
TEST_F (SampleBrowserListsTest, PlainPackCardsReadInBothThemes)
{
    // A new empty folder becomes a fourth pack once the library is scanned again.
    library.file ("A Pack With A Rather Long Name").createDirectory();
    model.scanLibrary();
    const int empty = library.packIndex ("Empty"), longName = library.packIndex ("A Pack With A Rather Long Name");

    for (const int theme : { 0, 1 })
    {
        SCOPED_TRACE (theme);
        rig.setTheme (theme);
        PackListComponent packs (model, rig.source);
        // The browser's ground: theme colour 46, darkened by a third in the dark theme.
        auto ground = rig.source.colour (46);
        // Each channel is scaled by 2/3 and truncated, so 90 becomes 60.
        if (theme == 0)
            ground = juce::Colour ((juce::uint8) (ground.getRed() * 2.0f / 3.0f), (juce::uint8) (ground.getGreen() * 2.0f / 3.0f),
                                   (juce::uint8) (ground.getBlue() * 2.0f / 3.0f));
        // Contrast reads only red, green and blue, and the row is painted on this ground, so the
        // ground is made opaque.
        ground = ground.withAlpha ((juce::uint8) 0xff);

        for (const bool selected : { false, true })
        {
            SCOPED_TRACE (selected);
            const auto row = paintRow (packs, empty, 160, 54, selected, ground);
            saveSnapshot (row, "pack-card-" + juce::String (theme) + (selected ? "-chosen" : ""));
            // The tile colour is sampled at (120, 10), taken here as a part of the tile with no
            // text on it.
            const auto tile = row.getPixelAt (120, 10);
            // The name needs a ratio of at least 4.5 against the tile, and the count band below it
            // needs at least 3.0.
            EXPECT_GE (strongestContrast (row, { 10, 14, 60, 16 }, tile), 4.5) << "name";
            EXPECT_GE (strongestContrast (row, { 10, 32, 60, 14 }, tile), 3.0) << "count";
        }

        // Exactly two texts are expected: the name first, then the count.
        const auto texts = textDrawnWith ([&] (juce::Graphics& g) { packs.paintListBoxItem (longName, g, 160, 54, true); }, { 0, 0, 160, 54 });
        ASSERT_EQ (texts.size(), 2u);
        // Spaces are removed before comparing, so where the name breaks or how it is spaced does
        // not matter, only that no letter is lost.
        EXPECT_EQ (texts[0].text.removeCharacters (" "), "APACKWITHARATHERLONGNAME");
        EXPECT_FALSE (texts[0].endsInEllipsis ({}));
        // The name's ink must end left of x = 136, where the check square starts.
        EXPECT_LT (texts[0].ink.getRight(), 136.0f) << "clear of the check";
    }
}

TEST_F (SampleBrowserListsTest, APackClickReportsBeforeTheModelChangesAndAClickBelowClearsIt)
{
    PackListComponent packs (model, rig.source);
    // Three 54-px rows take up 162 px, which leaves room for a click below them.
    packs.setBounds (0, 0, 160, 300); // room below the three packs
    ChangeCounter changes;
    model.addChangeListener (&changes);
    std::vector<int> indexSeen;
    // Records model.selectedPack at the moment of the callback. The expectations show the callback
    // runs before the model takes the new index.
    packs.onPackChanged = [&] { indexSeen.push_back (model.selectedPack); };
    RowMouse mouse (packs.listBox);

    // The initial selection and its messages are flushed and forgotten, so only the clicks below
    // are counted.
    packs.listBox.selectRow (0);
    drainMessages();
    indexSeen.clear();
    changes.count = 0;

    mouse.click (2);
    EXPECT_EQ (indexSeen, std::vector<int> { 0 });
    EXPECT_EQ (model.selectedPack, 2);
    // The model already holds 2, but its change message is still queued.
    EXPECT_EQ (changes.count, 0); // the change message arrives later
    drainMessages();
    EXPECT_EQ (changes.count, 1);

    // Clicking the pack that is already selected reports nothing and broadcasts nothing.
    mouse.click (2); // the selected pack: nothing
    drainMessages();
    EXPECT_EQ (indexSeen.size(), 1u);
    EXPECT_EQ (changes.count, 1);

    mouse.clickBelowTheRows();
    // Clearing also reports first: the callback still sees 2 before the model becomes -1.
    EXPECT_EQ (indexSeen, (std::vector<int> { 0, 2 }));
    EXPECT_EQ (model.selectedPack, -1);
    EXPECT_EQ (packs.listBox.getNumSelectedRows(), 0);
    EXPECT_EQ (packs.getMouseCursorForRow (0), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    // The counter is a local that dies before the fixture's model, so it is unregistered here.
    model.removeChangeListener (&changes);
}

TEST_F (SampleBrowserListsTest, SampleRowsReportChoicesAndAuditionRequests)
{
    model.selectedPack = library.packIndex ("Alpha");
    SampleListComponent list (model, rig.source);
    list.setBounds (0, 0, 428, 251);
    list.refresh();
    // Items come out sorted by file name, not in metadata.json's order.
    ASSERT_EQ (namesOf (list.items), (std::vector<std::string> { "keys.wav", "kick.wav", "pad.wav" }));

    std::vector<juce::String> events;
    list.onSelect = [&] (juce::File& f) { events.push_back ("select " + f.getFileName()); };
    list.onDoubleClick = [&] { events.push_back ("double"); };
    list.onPlay = [&] (const juce::File& f) { events.push_back ("play " + f.getFileName()); };
    list.onStop = [&] (const juce::File& f) { events.push_back ("stop " + f.getFileName()); };
    RowMouse mouse (list.listBox);

    // The list reports every selection change and click; the view drops repeats.
    mouse.click (1);
    // One click gives two reports, so the view has to drop the duplicate.
    EXPECT_EQ (events, (std::vector<juce::String> { "select kick.wav", "select kick.wav" }));
    EXPECT_EQ (list.selectedFile, library.file ("Alpha/kick.wav"));
    events.clear();
    mouse.click (1);
    // A second click on the selected row reports once more, with no selection change.
    EXPECT_EQ (events, std::vector<juce::String> { "select kick.wav" });
    events.clear();
    mouse.doubleClick (2);
    EXPECT_EQ (events, (std::vector<juce::String> { "select pad.wav", "select pad.wav", "select pad.wav", "select pad.wav", "double" }));
    events.clear();
    // A double-click where no row lies still reports "double", but selects nothing.
    mouse.doubleClickBelowTheRows (list);
    EXPECT_EQ (events, std::vector<juce::String> { "double" });
    events.clear();

    // Each row's button auditions that row's file; a row without an item has nothing to click.
    auto* row = dynamic_cast<SampleRowComponent*> (list.listBox.getComponentForRowNumber (0));
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->getFile(), library.file ("Alpha/keys.wav"));
    // The button toggles: the first click plays the row's file and the second stops it.
    row->playButton.onClick();
    row->playButton.onClick();
    EXPECT_EQ (events, (std::vector<juce::String> { "play keys.wav", "stop keys.wav" }));
    // Row 5 is past the three items but inside the 251-px box, so it has a component, yet its
    // button is disabled.
    auto* empty = dynamic_cast<SampleRowComponent*> (list.listBox.getComponentForRowNumber (5));
    ASSERT_NE (empty, nullptr);
    EXPECT_FALSE (empty->playButton.isEnabled());
}

TEST_F (SampleBrowserListsTest, RefreshSelectsTheSlotsFileOrNoRowWithoutReporting)
{
    model.selectedPack = library.packIndex ("Alpha");
    SampleListComponent list (model, rig.source);
    // A 70-px box shows two whole 32-px rows, so row 2 at y 64 to 96 must be scrolled into view.
    list.setBounds (0, 0, 428, 70); // two rows show: the third must be scrolled to
    int reports = 0;
    list.onSelect = [&] (juce::File&) { ++reports; };

    const struct
    {
        const char* what;
        juce::File selectedFile;
        int rowBefore, expectedRow;
    } cases[] = {
        { "the slot's file", library.file ("Alpha/pad.wav"), 0, 2 },
        // The row at the old place is some other sample: none is the slot's.
        { "a file of another pack: no row", library.file ("Solo/one.wav"), 1, -1 },
        { "a missing file: no row", library.file ("Alpha/gone.wav"), 1, -1 },
        { "no file: no row", juce::File(), 0, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A stale selection is set first, so refresh has to replace it or clear it.
        list.listBox.deselectAllRows();
        if (c.rowBefore >= 0)
            list.listBox.selectRow (c.rowBefore);
        reports = 0;
        // The file is both set and kept, because refresh must not change selectedFile.
        const auto fileBefore = list.selectedFile = c.selectedFile;

        list.refresh();
        EXPECT_EQ (list.listBox.getSelectedRow(), c.expectedRow);
        EXPECT_EQ (reports, 0);
        EXPECT_EQ (list.selectedFile, fileBefore);
        if (c.expectedRow >= 0)
        {
            // The chosen row's vertical range must lie inside the viewport's visible area.
            EXPECT_TRUE (list.listBox.getViewport()->getViewArea().getVerticalRange().contains (list.listBox.getRowPosition (c.expectedRow, false).getVerticalRange()));
        }
    }

    // An empty pack or a filter that matches nothing: nothing to select.
    model.searchQuery = "nothing matches";
    list.refresh();
    EXPECT_TRUE (list.items.isEmpty());
    EXPECT_EQ (list.listBox.getNumSelectedRows(), 0);
    EXPECT_EQ (reports, 0);
}

TEST_F (SampleBrowserListsTest, TheSelectedSampleRowIsFilledInTheThemeColour)
{
    model.selectedPack = library.packIndex ("Alpha");
    SampleListComponent list (model, rig.source);

    // The dark theme fills with translucent white, the light theme with an opaque grey.
    for (const auto& [theme, fill] : { std::pair { 0, juce::Colour (0x0fffffff) }, std::pair { 1, juce::Colour (0xffb5bec8) } })
    {
        rig.setTheme (theme);
        // A transparent background lets the fill colour be read as painted.
        const auto selected = paintRow (list, 0, 428, 32, true, juce::Colours::transparentBlack);
        const auto plain = paintRow (list, 0, 428, 32, false, juce::Colours::transparentBlack);
        EXPECT_TRUE (coloursAt (selected, { { { 200, 16 }, fill, "inside" },
                                            { { 427, 16 }, fill, "flush with the right edge" },
                                            { { 200, 0 }, juce::Colours::transparentBlack, "above the fill" } }))
            << theme;
        // An unselected row draws nothing at all.
        EXPECT_EQ (fractionOfPixelsNear (plain, plain.getBounds(), juce::Colours::transparentBlack, 0), 1.0);
    }
}
