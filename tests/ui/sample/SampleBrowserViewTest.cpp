#include "ui/sample/SampleBrowserTestSupport.h"
#include "ui/sample/SampleBrowserView.h"
#include "ui/sample/SampleRowComponent.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quenloft_test;

namespace
{
// The view on the small library, shown at 600 x 380, with callbacks that record what they get.
class SampleBrowserViewTest : public ::testing::Test
{
protected:
    SampleBrowserViewTest()
    {
        view.setBounds (0, 0, 600, 380);
        view.onPlaySample = [this] (const juce::File& f) { events.push_back ("play " + f.getFileName()); };
        view.onStopSample = [this] (const juce::File& f) { events.push_back ("stop " + f.getFileName()); };
        view.onFilterChanged = [this] { events.push_back ("filter, pack " + juce::String (model.selectedPack) + ", tag " + model.selectedTag); };
        view.onClose = [this] { events.push_back ("close"); };
        view.onSampleChosen = [this] (juce::File& f) { events.push_back ("load " + f.getFileName() + " into " + juce::String (view.targetSlot)); };
        drainMessages();
        events.clear();
    }

    // Opens the browser on a pack, as the sample panel does.
    void open (const juce::String& pack, int slot = 0, juce::File slotFile = {})
    {
        model.selectedPack = library.packIndex (pack);
        model.sendChangeMessage();
        drainMessages();
        events.clear();
        view.targetSlot = slot;
        if (slotFile.existsAsFile())
        {
            view.sampleList.selectedFile = slotFile;
            view.sampleList.refresh();
        }
        view.stopEverything();
        view.setVisible (true);
    }

    std::vector<std::string> loads() const
    {
        std::vector<std::string> result;
        for (const auto& e : events)
            if (e.startsWith ("load"))
                result.push_back (e.toStdString());
        return result;
    }

    SampleLibrary library;
    SampleBrowserModel& model = library.model;
    ThemeRig rig;
    SampleBrowserView view { model, rig.source };
    std::vector<juce::String> events;
};
} // namespace

TEST_F (SampleBrowserViewTest, LaysOutTheBrowserAndStartsHidden)
{
    EXPECT_FALSE (view.isVisible());
    EXPECT_EQ (view.titleArea, juce::Rectangle<int> (3, 3, 560, 41));
    EXPECT_EQ (view.closeButton.getBounds(), juce::Rectangle<int> (567, 0, 29, 41));
    EXPECT_EQ (view.searchLabel.getBounds(), juce::Rectangle<int> (33, 44, 566, 41));
    EXPECT_EQ (view.tagSelector.getBounds(), juce::Rectangle<int> (3, 85, 596, 41));
    EXPECT_EQ (view.packHeaderArea, juce::Rectangle<int> (3, 126, 160, 63));
    EXPECT_EQ (view.packList.getBounds(), juce::Rectangle<int> (3, 193, 160, 182));
    EXPECT_EQ (view.sampleList.getBounds(), juce::Rectangle<int> (167, 130, 428, 251));
    EXPECT_EQ (view.getChildComponent (view.getNumChildComponents() - 1), &view.searchLabel);

    // Degenerate sizes give empty areas, never negative ones.
    for (const auto size : { juce::Point<int> (0, 0), juce::Point<int> (3, 5), juce::Point<int> (40, 12) })
    {
        view.setSize (size.x, size.y);
        for (auto* child : view.getChildren())
            EXPECT_GE (juce::jmin (child->getWidth(), child->getHeight()), 0) << size.toString();
        EXPECT_GE (view.packHeaderArea.getHeight(), 0);
    }

    EXPECT_EQ (view.closeButton.getAlpha(), 0.0f);
    EXPECT_TRUE (view.packLookAndFeel.handCursor == false && view.packLookAndFeel.hideScrollbars == false);
    EXPECT_TRUE (view.sampleLookAndFeel.handCursor && ! view.sampleLookAndFeel.hideScrollbars);
    EXPECT_EQ (&view.sampleList.getLookAndFeel(), &view.sampleLookAndFeel);
    EXPECT_EQ (&view.packList.getLookAndFeel(), &view.packLookAndFeel);
}

TEST_F (SampleBrowserViewTest, PaintsTheBackgroundAndMagnifierInEachTheme)
{
    const struct
    {
        int theme;
        juce::Colour background, magnifier;
    } themes[] = { { 0, juce::Colour (0xff202024), juce::Colour (0x66ffffff) },
                   { 1, juce::Colour (0xffe2e8f0), juce::Colour (0xff62748e) } };

    auto& packRepaints = RepaintCounter::attachTo (view.packList);
    view.setVisible (true);
    // The magnifier's 16 x 16 square: x 12, centred on the search field.
    const juce::Rectangle<int> magnifier (12, 44 + (41 - 16) / 2, 16, 16);

    for (const auto& t : themes)
    {
        SCOPED_TRACE (t.theme);
        rig.setTheme (t.theme);
        drainMessages();
        packRepaints.count = 0;
        const auto image = renderComponent (view);
        saveSnapshot (image, "sample-browser-" + juce::String (t.theme));

        EXPECT_TRUE (coloursAt (image, { { { 450, 20 }, t.background, "title row" }, { { 590, 300 }, t.background, "below the samples" } }));
        EXPECT_LT (fractionOfPixelsNear (image, magnifier, t.background, 1), 0.9); // the magnifier is drawn
        EXPECT_TRUE (view.searchIcon->replaceColour (t.magnifier, t.magnifier)); // in this theme's colour
        EXPECT_EQ (view.searchLabel.findColour (juce::Label::textColourId), t.theme == 1 ? juce::Colour (0xff62748e) : juce::Colours::white);
        EXPECT_EQ (view.lastThemeIndex, t.theme);
        EXPECT_EQ (packRepaints.count, 1); // once per theme change

        renderComponent (view);
        EXPECT_EQ (packRepaints.count, 1);
    }
}

TEST_F (SampleBrowserViewTest, AFailureLineInTheTitleRowHidesNoControl)
{
    const juce::String text ("The sample \"Deep Kick Long Name.wav\" cannot be loaded (fewer frames than its header claims): "
                             "slot 1 kept the sample it had.");
    auto& repaints = RepaintCounter::attachTo (view);
    view.setVisible (true);

    // The narrowest panel the browser covers (two samples beside the morph slider) and the widest.
    for (const int width : { 703, 1043 })
    {
        view.setBounds (0, 0, width, 294);
        const auto line = view.failureArea();
        SCOPED_TRACE (line.toString());
        // Between the title and the "X", in the title row: clear of every control.
        EXPECT_TRUE (view.titleArea.contains (line));
        EXPECT_LT (line.getRight(), view.closeButton.getX());
        EXPECT_GT (line.getX(), view.titleArea.getX() + 150);
        EXPECT_GT (line.getWidth(), 400);
        for (auto* child : view.getChildren())
            EXPECT_FALSE (child->getBounds().intersects (line)) << child->getName();

        for (const int theme : { 0, 1 })
        {
            rig.setTheme (theme);
            drainMessages();
            repaints.partial = 0;
            view.showFailure (text);
            EXPECT_EQ (repaints.partial, 1);
            const auto image = renderComponent (view);
            saveSnapshot (image, "sample-browser-failure-" + juce::String (width) + "-" + juce::String (theme));
            // In the failure lines' red, in two lines down the row.
            const auto red = theme == 1 ? juce::Colour (0xffc0392bu) : juce::Colour (0xffff6b6bu);
            const auto upper = line.withHeight (line.getHeight() / 2), lower = line.withTrimmedTop (line.getHeight() / 2);
            for (const auto& half : { upper, lower })
                EXPECT_GT (fractionOfPixelsNear (image, half, red, 40), 0.02) << theme;
            EXPECT_EQ (fractionOfPixelsNear (image, view.titleArea.withTrimmedLeft (line.getRight() - view.titleArea.getX()), red, 40), 0.0);

            // Cleared, the row is as it was.
            view.showFailure ({});
            EXPECT_EQ (fractionOfPixelsNear (renderComponent (view), line, red, 40), 0.0);
        }
    }
}

TEST_F (SampleBrowserViewTest, TagsAndPacksFilterTheSamples)
{
    open ("Alpha");
    ASSERT_EQ (namesOf (view.sampleList.items), (std::vector<std::string> { "keys.wav", "kick.wav", "pad.wav" }));

    RowMouse::press (*view.tagSelector.pills[1 + SampleBrowserModel::tags.indexOf ("Keys")], 1);
    EXPECT_EQ (model.selectedTag, "Keys");
    drainMessages();
    EXPECT_EQ (namesOf (view.sampleList.items), (std::vector<std::string> { "keys.wav", "pad.wav" }));

    RowMouse::press (*view.tagSelector.pills[0], 1);
    drainMessages();
    EXPECT_EQ (namesOf (view.sampleList.items), (std::vector<std::string> { "keys.wav", "kick.wav", "pad.wav" }));

    // A pack click: the owner hears of it before the model's index moves; the list follows later.
    RowMouse packs (view.packList.listBox);
    packs.click (library.packIndex ("Solo"));
    drainMessages();
    EXPECT_EQ (namesOf (view.sampleList.items), std::vector<std::string> { "one.wav" });

    packs.clickBelowTheRows();
    EXPECT_EQ (model.selectedPack, -1);
    drainMessages();
    EXPECT_TRUE (view.sampleList.items.isEmpty());

    const auto alpha = juce::String (library.packIndex ("Alpha")), solo = juce::String (library.packIndex ("Solo"));
    EXPECT_EQ (events, (std::vector<juce::String> { "filter, pack " + alpha + ", tag Keys", "filter, pack " + alpha + ", tag ",
                                                    "filter, pack " + alpha + ", tag ", "filter, pack " + solo + ", tag " }));
    EXPECT_TRUE (loads().empty());
}

TEST_F (SampleBrowserViewTest, AClickLoadsOnceADoubleClickLoadsOnceAndCloses)
{
    open ("Alpha", 1);
    RowMouse samples (view.sampleList.listBox);

    samples.click (1);
    EXPECT_EQ (events, (std::vector<juce::String> { "load kick.wav into 1", "stop kick.wav" }));
    samples.click (1);
    samples.click (0);
    EXPECT_EQ (loads(), (std::vector<std::string> { "load kick.wav into 1", "load keys.wav into 1" }));
    EXPECT_TRUE (view.isVisible());

    // The arrow keys load each row they move to, once.
    view.sampleList.listBox.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    view.sampleList.listBox.keyPressed (juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_EQ (loads(), (std::vector<std::string> { "load kick.wav into 1", "load keys.wav into 1", "load kick.wav into 1", "load keys.wav into 1" }));

    events.clear();
    samples.doubleClick (2);
    EXPECT_EQ (loads(), std::vector<std::string> { "load pad.wav into 1" });
    EXPECT_FALSE (view.isVisible());
    EXPECT_EQ (std::count (events.begin(), events.end(), "close"), 0);

    // Opened again: the same row is a choice again.
    open ("Alpha", 1);
    samples.click (2);
    EXPECT_EQ (loads(), std::vector<std::string> { "load pad.wav into 1" });

    // For the other slot the last request is its own.
    events.clear();
    view.targetSlot = 0;
    samples.click (2);
    EXPECT_EQ (loads(), std::vector<std::string> { "load pad.wav into 0" });

    events.clear();
    samples.doubleClickBelowTheRows (view.sampleList);
    EXPECT_FALSE (view.isVisible());
    EXPECT_TRUE (loads().empty());
}

TEST_F (SampleBrowserViewTest, OpeningOnTheSlotsFileSelectsItWithoutALoad)
{
    // A slot's file in another pack: no row of this one is the slot's.
    for (const auto& [slotFile, row] : { std::pair { juce::String ("Alpha/pad.wav"), 2 }, std::pair { juce::String ("Solo/one.wav"), -1 } })
    {
        SCOPED_TRACE (slotFile.toStdString());
        view.sampleList.listBox.deselectAllRows();
        open ("Alpha", 0, library.file (slotFile));
        EXPECT_EQ (view.sampleList.listBox.getSelectedRow(), row);
        drainMessages();
        EXPECT_TRUE (loads().empty());
    }

    // The model's own updates (a filter that drops the selected row) load nothing either.
    open ("Alpha");
    RowMouse (view.sampleList.listBox).click (2);
    events.clear();
    model.setSearchQuery ("k");
    drainMessages();
    EXPECT_EQ (namesOf (view.sampleList.items), (std::vector<std::string> { "keys.wav", "kick.wav" }));
    EXPECT_TRUE (loads().empty());
}

// The strong highlight marks the sample loaded in the slot the browser is open for: after a change
// of pack, made with the pointer or the keyboard, or of a filter, it stands on that sample where
// the list shows it and on no row where it does not, never on the row that has the old one's
// place. Told by the rows' colours in a picture of the browser, in each theme.
TEST_F (SampleBrowserViewTest, TheHighlightStaysOnTheSlotsSampleThroughChangesOfPackAndFilter)
{
    auto slotFile = library.file ("Alpha/pad.wav");
    view.slotSample = [&slotFile] { return slotFile; };
    open ("Alpha", 1, slotFile);

    // The colour at the left end of each row shown, where nothing but the highlight is drawn.
    auto& list = view.sampleList.listBox;
    const auto rowColours = [&]
    {
        const auto image = renderComponent (view);
        std::vector<juce::Colour> colours;
        for (int row = 0; row < view.sampleList.items.size(); ++row)
        {
            const auto area = view.getLocalArea (&list, list.getRowPosition (row, true));
            colours.push_back (image.getPixelAt (area.getX() + 4, area.getCentreY()));
        }
        return colours;
    };
    const auto background = [&] { return renderComponent (view).getPixelAt (590, 300); };
    // The rows drawn highlighted, by their colour alone.
    const auto highlighted = [&]
    {
        std::vector<int> rows;
        const auto plain = background();
        const auto colours = rowColours();
        for (size_t row = 0; row < colours.size(); ++row)
            if (! coloursClose (colours[row], plain, 1))
                rows.push_back ((int) row);
        return rows;
    };
    RowMouse packs (view.packList.listBox);
    const auto clickPack = [&] (const char* name)
    {
        packs.click (library.packIndex (name));
        drainMessages();
    };

    for (const int theme : { 0, 1 })
    {
        SCOPED_TRACE (theme);
        rig.setTheme (theme);
        slotFile = library.file ("Alpha/pad.wav");
        model.sendChangeMessage(); // the list as the model shows it, for this slot's sample
        drainMessages();
        ASSERT_EQ (namesOf (view.sampleList.items), (std::vector<std::string> { "keys.wav", "kick.wav", "pad.wav" }));
        EXPECT_EQ (highlighted(), std::vector<int> { 2 });

        // "Solo" holds one sample, at the row that "Alpha" had highlighted before: not the slot's.
        clickPack ("Solo");
        ASSERT_EQ (namesOf (view.sampleList.items), std::vector<std::string> { "one.wav" });
        EXPECT_EQ (list.getNumSelectedRows(), 0);
        EXPECT_EQ (highlighted(), std::vector<int> {});
        saveSnapshot (renderComponent (view), "sample-browser-other-pack-" + juce::String (theme));

        // Back with the keyboard: the slot's sample again, wherever its row is.
        view.packList.listBox.selectRow (library.packIndex ("Solo"));
        while (model.selectedPack != library.packIndex ("Alpha"))
        {
            const auto before = model.selectedPack;
            view.packList.listBox.keyPressed (juce::KeyPress (before > library.packIndex ("Alpha") ? juce::KeyPress::upKey : juce::KeyPress::downKey));
            ASSERT_NE (model.selectedPack, before);
        }
        drainMessages();
        EXPECT_EQ (highlighted(), std::vector<int> { 2 });
        saveSnapshot (renderComponent (view), "sample-browser-slots-pack-" + juce::String (theme));

        // A tag that hides the slot's sample highlights nothing; the slot given another sample
        // since (a preset loaded meanwhile), the next change follows it.
        RowMouse::press (*view.tagSelector.pills[1 + SampleBrowserModel::tags.indexOf ("Drums")], 1);
        drainMessages();
        ASSERT_EQ (namesOf (view.sampleList.items), std::vector<std::string> { "kick.wav" });
        EXPECT_EQ (highlighted(), std::vector<int> {});
        slotFile = library.file ("Alpha/kick.wav");
        RowMouse::press (*view.tagSelector.pills[0], 1);
        drainMessages();
        EXPECT_EQ (highlighted(), std::vector<int> { 1 });
    }
    EXPECT_TRUE (loads().empty());
}

TEST_F (SampleBrowserViewTest, RowsAuditionThroughTheOwnerAndStopEverythingClearsThem)
{
    open ("Alpha");
    auto* first = dynamic_cast<SampleRowComponent*> (view.sampleList.listBox.getComponentForRowNumber (0));
    auto* second = dynamic_cast<SampleRowComponent*> (view.sampleList.listBox.getComponentForRowNumber (1));
    ASSERT_TRUE (first != nullptr && second != nullptr);

    first->playButton.onClick();
    second->playButton.onClick();
    EXPECT_EQ (events, (std::vector<juce::String> { "play keys.wav", "play kick.wav" }));

    view.stopEverything();
    EXPECT_FALSE (first->isPlaying || second->isPlaying);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! first->isTimerRunning() && ! second->isTimerRunning(); }));

    // The "X" closes through the owner only.
    view.closeButton.onClick();
    EXPECT_EQ (events.back(), "close");
    EXPECT_TRUE (view.isVisible());
}

TEST_F (SampleBrowserViewTest, TheQueryFollowsTheTextTheFieldShows)
{
    const struct
    {
        const char* text;
        const char* query;
    } cases[] = { { "SEARCH SAMPLES...", "" }, { "search samples...", "search samples..." }, { "  Kick ", "kick" },
                  { "my SEARCH SAMPLES", "my search samples" }, { "", "" } };

    for (const auto& c : cases)
    {
        view.searchLabel.setText (c.text, juce::sendNotificationSync);
        EXPECT_EQ (model.searchQuery, c.query) << c.text;
    }
}

TEST_F (SampleBrowserViewTest, OpeningAgainListsSamplesCopiedInSince)
{
    open ("Solo");
    view.setVisible (false);

    writeWav (library.file ("Solo/two.wav"), makeSquare (1, 64, 0.1f));
    writeWav (library.file ("Fresh/new.wav"), makeSquare (1, 64, 0.1f));
    // A file directly in the library folder belongs to no pack and stays unlisted.
    writeWav (library.file ("loose.wav"), makeSquare (1, 64, 0.1f));

    // Shown at once, before any message: the lists must never point into the old scan.
    view.setVisible (true);
    EXPECT_EQ (model.packs[model.selectedPack].name, "Solo");
    auto shown = namesOf (view.sampleList.items);
    std::sort (shown.begin(), shown.end());
    EXPECT_EQ (shown, (std::vector<std::string> { "one.wav", "two.wav" }));
    EXPECT_EQ (view.packList.getNumRows(), 4);
    EXPECT_GE (library.packIndex ("Fresh"), 0);

    const auto image = renderComponent (view);
    drainMessages();
    EXPECT_TRUE (loads().empty());
}
