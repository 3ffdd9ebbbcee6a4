/*
 * Tests the preset browser against the real processor's preset model on a temporary library,
 * covering its layout down to divider pixels, how the current preset is marked and described, how
 * search text and pack or tag toggles filter the rows, and how favourites are stored as a one-line
 * JSON list. The fixture copies the factory init preset into two extra packs, rescans the model
 * and opens browsers at a fixed 1047 by 415 size. Helpers read the visible rows back as
 * "pack/name" strings and drive the search field through the message loop. Later tests check that
 * a row click loads a preset only after the processor's fade, that the close paths can delete the
 * browser inside its own handlers, that the shared thumbnail cache decodes once, that the new-pack
 * dialog hook works, and that a load raced by an audio thread ends on the last click.
 */
#include "library/FactoryContent.h"
#include "files/HostileFiles.h"
#include "library/PackImages.h"
#include "support/ProcessorHarness.h"
#include "support/UiTestSupport.h"
#include "ui/presets/PresetSelectionComponent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace quenloft_test;

namespace
{
// The real processor's preset model on a temporary library: the factory pack plus "Pads" with
// "Warm" and "Cold", and "Keys" with "Warm Keys".
class PresetBrowserTest : public ::testing::Test
{
protected:
    PresetBrowserTest()
    {
        // Factory content must be installed first because every extra preset below is a copy of
        // factory/init.orrin; without it the copies would have no source.
        FactoryContent::installIfMissing (model.presetFolder, model.settingsFolder);
        const auto factory = model.presetFolder.getChildFile ("factory");
        const auto init = factory.getChildFile ("init.orrin");
        const auto pads = model.presetFolder.getChildFile ("Pads");
        pads.createDirectory();
        init.copyFileTo (pads.getChildFile ("Warm.orrin"));
        init.copyFileTo (pads.getChildFile ("Cold.orrin"));
        // Warm has a full record while Cold has an empty author and description, which the
        // description panel later shows as "-".
        pads.getChildFile ("metadata.json")
            .replaceWithText (R"([{"name": "Warm", "author": "Ann", "pack": "Pads", "description": "Soft and slow.", "tags": ["Pad"]},)"
                              R"( {"name": "Cold", "author": "", "pack": "Pads", "description": "", "tags": ["Pad"]}])");
        const auto keys = model.presetFolder.getChildFile ("Keys");
        keys.createDirectory();
        init.copyFileTo (keys.getChildFile ("Warm Keys.orrin"));
        keys.getChildFile ("metadata.json").replaceWithText (R"([{"name": "Warm Keys", "author": "Bo", "pack": "Keys", "description": "", "tags": ["Lead"]}])");

        // The model is rescanned so it sees the Pads and Keys folders made above; the current key
        // is then set to the factory init so each test starts from the same mark.
        rescan();
        model.lastPresetPackNName = "factory/init.orrin";
    }

    // Both lists are emptied before initializePacks so the scan starts from nothing, and
    // updateSiblings runs after it so the sibling list follows the new packs.
    void rescan()
    {
        model.packs.clear();
        model.packFolders.clear();
        model.initializePacks (model.presetFolder);
        model.updateSiblings();
    }

    // The fixed 1047 by 415 bounds matter because the layout and pixel checks depend on them;
    // hooks default to empty, so only the new-pack test supplies a dialog factory.
    std::unique_ptr<PresetSelectionComponent> open (PresetBrowserHooks hooks = {})
    {
        auto browser = std::make_unique<PresetSelectionComponent> (model, rig.source, std::move (hooks));
        browser->setBounds (0, 0, 1047, 415);
        browser->setVisible (true);
        return browser;
    }

    // Appending " *" to the selected row lets one comparison check the rows, their order and the
    // mark together.
    static juce::StringArray shown (const PresetSelectionComponent& b)
    {
        juce::StringArray names;
        for (auto& row : b.presetsList.rows)
            names.add (row->pack + "/" + row->name + (row->selected ? " *" : ""));
        return names;
    }

    // The model's presets whose name or pack holds the text, in sibling order.
    juce::StringArray matching (const juce::String& text) const
    {
        juce::StringArray names;
        for (const auto& [name, pack] : model.getPresetsWithPack())
            if (name.containsIgnoreCase (text) || pack.containsIgnoreCase (text))
                names.add (pack + "/" + name);
        return names;
    }

    // Passing true to setText fires the field's change handling as typing would, and draining the
    // queue lets any work queued on the message thread reach the list before the caller reads it.
    static void type (PresetSelectionComponent& b, const juce::String& text)
    {
        b.searchField.setText (text, true);
        drainMessages();
    }

    // The fade tests rely on this rate and block size: a 5760-sample fade spans 11.25 blocks of
    // 512 samples.
    ProcessorHarness harness { 48000.0, 512 };
    PresetBrowserModel& model = harness->presetBrowserModel;
    // Supplies the colour source handed to every browser and lets the snapshot test switch themes.
    ThemeRig rig;
};
} // namespace

TEST_F (PresetBrowserTest, LaysOutAt1047By415)
{
    auto b = open();
    EXPECT_EQ (b->tagsList.getBounds(), juce::Rectangle<int> (4, 0, 1043, 90));
    EXPECT_EQ (b->packsFrame.getBounds(), juce::Rectangle<int> (5, 132, 245, 279));
    EXPECT_EQ (b->presetsFrame.getBounds(), juce::Rectangle<int> (251, 100, 397, 313));
    EXPECT_EQ (b->description.getBounds(), juce::Rectangle<int> (648, 92, 397, 323));
    EXPECT_EQ (b->packImportButton.getBounds(), juce::Rectangle<int> (225, 110, 20, 20));
    EXPECT_EQ (b->packAddButton.getBounds(), juce::Rectangle<int> (201, 110, 20, 20));
    EXPECT_EQ (b->searchField.getBounds(), juce::Rectangle<int> (36, 4, 1007, 39));
    EXPECT_EQ (b->searchButton.getBounds(), juce::Rectangle<int> (12, 8, 16, 16));
    EXPECT_EQ (b->closeButton.getBounds(), juce::Rectangle<int> (1023, 8, 16, 16));
    EXPECT_EQ (b->description.descriptionBox.getY(), 183);
    EXPECT_TRUE (b->packsTitle.getBounds().isEmpty());
    // Only the preset frame keeps room for its 6-px bar; the pack list is 1 px narrower.
    EXPECT_EQ (b->presetsList.getWidth(), 391);
    EXPECT_EQ (b->packsList.getWidth(), 244);

    // The divider colour is palette colour 46 darkened by 0.22 with colour 35 overlaid. Each probe
    // lies on a divider: y 45 and 91 on the lines below the search field and the tag list, x 251
    // and 649 on the column edges, and y 412 near the foot of the column line.
    const auto line = rig.source.colour (46).darker (0.22f).overlaidWith (rig.source.colour (35));
    const auto image = renderComponent (*b);
    EXPECT_TRUE (coloursAt (image, { { { 500, 45 }, line, "upper line" }, { { 500, 91 }, line, "lower line" },
                                     { { 251, 300 }, line, "pack column edge" }, { { 649, 300 }, line, "preset column edge" },
                                     { { 649, 412 }, line, "line end" } }));
}

TEST_F (PresetBrowserTest, MarksTheCurrentPresetAndShowsItsRecord)
{
    auto b = open();
    // The failure message prints both the rows and lastPresetPackNName, because the mark depends
    // on both.
    EXPECT_TRUE (shown (*b).contains ("factory/init *")) << shown (*b).joinIntoString (", ").toStdString() << " " << model.lastPresetPackNName.toStdString();
    EXPECT_EQ (b->description.packText, "factory");

    struct Case
    {
        juce::String current;
        juce::String marked;
        juce::String pack, creator, description;
    };
    // A bare file name with no pack folder marks nothing and shows "-" in every field. An empty
    // author or description also shows "-". A doubled extension still names the Pads pack but
    // matches no row.
    const Case cases[] = {
        { "Pads/Warm.orrin", "Pads/Warm *", "Pads", "Ann", "Soft and slow." },
        { "init.orrin", "", "-", "-", "-" },
        { "Pads/Cold.orrin", "Pads/Cold *", "Pads", "-", "-" },
        { "Pads/Warm.orrin.orrin", "", "Pads", "-", "-" },
    };
    for (const auto& c : cases)
    {
        model.lastPresetPackNName = c.current;
        // The changed key takes effect only through recallAndUpdatePosition, so the rows and
        // description are read after it.
        b->recallAndUpdatePosition (true);
        const auto names = shown (*b);
        int marks = 0;
        for (auto& n : names)
            marks += n.endsWith (" *") ? 1 : 0;
        // Counting the marks catches a second, stray mark that contains() alone would miss.
        EXPECT_EQ (marks, c.marked.isEmpty() ? 0 : 1) << c.current;
        if (c.marked.isNotEmpty())
        {
            EXPECT_TRUE (names.contains (c.marked)) << c.current;
        }
        EXPECT_EQ (b->description.packText, c.pack) << c.current;
        EXPECT_EQ (b->description.creatorText, c.creator) << c.current;
        EXPECT_EQ (b->description.descriptionText, c.description) << c.current;
    }

    // A hovered preset shows its record until the current one is recalled.
    b->presetsList.hoverCallback ("Warm", "Pads");
    // hoverCallback takes the name first and the pack second, the reverse of the shown order;
    // hovering Warm switches the creator to its author.
    EXPECT_EQ (b->description.creatorText, "Ann");
}

TEST_F (PresetBrowserTest, SearchNarrowsTheListAndTogglesTreatTheTextDifferently)
{
    auto b = open();
    // Upper-case text still matches Warm and Warm Keys because matching() ignores case; while text
    // is present the search button hides its magnifier icon.
    type (*b, "WARM");
    EXPECT_EQ (shown (*b), matching ("warm"));
    EXPECT_EQ (shown (*b).size(), 2);
    EXPECT_FALSE (b->searchButton.showIcon);
    // The text matches on the pack name, so both Pads presets appear even though neither preset
    // name holds it.
    type (*b, "pads");
    EXPECT_EQ (shown (*b), juce::StringArray ({ "Pads/Cold", "Pads/Warm" }));
    type (*b, "zzz");
    EXPECT_TRUE (shown (*b).isEmpty());

    // A pack toggle filters the new pack's presets by the text still there.
    type (*b, "warm");
    // The pack is named in the first argument with an empty second one; only Warm of the Pads
    // presets survives the text that is kept.
    b->packsList.childToggled ("Pads", {});
    EXPECT_EQ (shown (*b), juce::StringArray ({ "Pads/Warm" }));
    EXPECT_EQ (b->searchField.getText(), "warm");

    // A tag toggle shows the unfiltered list; the text stays.
    b->tagsList.childToggled ("Pad", {});
    b->tagsList.childToggled ("All", {});
    EXPECT_EQ (shown (*b), juce::StringArray ({ "Pads/Cold", "Pads/Warm" }));
    EXPECT_EQ (b->searchField.getText(), "warm");

    // Clearing: empty field, whole list, magnifier, no keyboard focus.
    b->packsList.childToggled ("Pads", {});
    // Pads is toggled once more before typing, and after the clear the row count must equal the
    // model's whole sibling list rather than a fixed number.
    type (*b, "cold");
    b->searchButton.onClick();
    EXPECT_EQ (b->searchField.getText(), "");
    EXPECT_TRUE (b->searchButton.showIcon);
    EXPECT_EQ (shown (*b).size(), model.siblings.size());
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr);
}

TEST_F (PresetBrowserTest, FavouritesAreWrittenAsOneLineOfKeys)
{
    auto b = open();
    const auto file = model.favouritesFile;
    file.deleteFile();
    // The raw bytes are read rather than parsed JSON, so the exact spacing, such as ", " between
    // keys, is checked.
    const auto bytes = [&file]
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block.toString();
    };

    // A star goes only on a preset that is there.
    ASSERT_TRUE (model.presetFolder.getChildFile ("P/x.orrin").create().wasOk());
    // P/x.orrin is created so that P/x names a preset on disk. Keys are pack/name without the
    // extension.
    b->setFavourite ("init", "factory", true);
    EXPECT_EQ (bytes(), R"(["factory/init"])");
    // ["factory/init"] is exactly 16 bytes, so nothing, not even a newline, follows the list.
    EXPECT_EQ (file.getSize(), 16);
    b->setFavourite ("x", "P", true);
    EXPECT_EQ (bytes(), R"(["factory/init", "P/x"])");
    EXPECT_TRUE (b->isFavourite ("init", "factory"));
    // Keys compare with case, so Init does not match init.
    EXPECT_FALSE (b->isFavourite ("Init", "factory"));
    b->setFavourite ("init", "factory", false);
    b->setFavourite ("x", "P", false);
    // Unmarking both stars leaves the file holding "[]" rather than deleting it.
    EXPECT_EQ (bytes(), "[]");

    // A key twice: unmarking removes the first only; a file that is no list answers false.
    file.replaceWithText (R"(["P/x", "P/x"])");
    b->setFavourite ("x", "P", false);
    EXPECT_TRUE (b->isFavourite ("x", "P"));
    // A JSON object in place of the list does not count as holding the key, even though P/x
    // appears in it.
    file.replaceWithText (R"({"P/x": true})");
    EXPECT_FALSE (b->isFavourite ("x", "P"));

    // A new row asks for its star.
    file.replaceWithText (R"(["Pads/Cold"])");
    // Rows built by this toggle read the file as they appear, so only Cold's star is lit.
    b->packsList.childToggled ("Pads", {});
    for (auto& row : b->presetsList.rows)
        EXPECT_EQ (row->starButton.getToggleState(), row->name == "Cold") << row->name;
}

TEST_F (PresetBrowserTest, AStarClickOnADeeplyNestedFavouritesFileStartsTheListAfresh)
{
    // 100,000 levels of brackets would overflow the stack of a parser that recurses per level.
    const auto file = model.favouritesFile;
    file.replaceWithText (juce::String (hostile::nestedJson (100000)));
    auto b = open();
    b->packsList.childToggled ("Pads", {});

    int clicked = 0;
    for (auto& row : b->presetsList.rows)
    {
        if (row->name != "Cold")
            continue;
        EXPECT_FALSE (row->starButton.getToggleState());
        // The click meets the unreadable nesting, and the file is then expected to hold a fresh
        // list with just this key.
        row->starButton.triggerClick();
        drainMessages();
        ++clicked;
    }
    // Exactly one Cold row must have been clicked; otherwise the checks below would say nothing
    // about a star click.
    ASSERT_EQ (clicked, 1);
    EXPECT_EQ (file.loadFileAsString(), R"(["Pads/Cold"])");
    EXPECT_TRUE (b->isFavourite ("Cold", "Pads"));
}

TEST_F (PresetBrowserTest, ClickingARowsStarSavesItAsAFavouriteAndClickingAgainTakesItOut)
{
    auto b = open();
    const auto file = model.favouritesFile;
    file.deleteFile();
    b->packsList.childToggled ("Pads", {});
    // The star is looked up again on each use because reopening the browser rebuilds the rows, so
    // earlier pointers would dangle.
    const auto star = [&b] (const juce::String& name) -> StarButton*
    {
        for (auto& row : b->presetsList.rows)
            if (row->name == name)
                return &row->starButton;
        return nullptr;
    };
    ASSERT_NE (star ("Cold"), nullptr);
    ASSERT_TRUE (star ("Cold")->isVisible());
    EXPECT_FALSE (star ("Cold")->getToggleState());

    star ("Cold")->triggerClick();
    // The click's effects are read only after the queue is drained, and the drain itself must
    // report success.
    ASSERT_TRUE (drainMessages());
    EXPECT_TRUE (star ("Cold")->getToggleState());
    EXPECT_EQ (file.loadFileAsString(), R"(["Pads/Cold"])");
    // A browser opened later shows the star lit.
    b.reset();
    b = open();
    b->packsList.childToggled ("Pads", {});
    ASSERT_NE (star ("Cold"), nullptr);
    EXPECT_TRUE (star ("Cold")->getToggleState());
    EXPECT_FALSE (star ("Warm")->getToggleState());

    star ("Cold")->triggerClick();
    ASSERT_TRUE (drainMessages());
    EXPECT_FALSE (star ("Cold")->getToggleState());
    EXPECT_EQ (file.loadFileAsString(), "[]");
}

TEST_F (PresetBrowserTest, ARowClickLoadsThePresetBehindTheFadeWithOrWithoutBlocks)
{
    // At 48 kHz the fade lasts 5760 samples, which is 120 ms.
    EXPECT_EQ (PresetsFadeProcessor::fadeLengthFor (48000.0), 5760);
    auto b = open();

    // The click only starts the fade; the key must not change until the audio side has faded out.
    b->presetsList.childToggled ("Warm", "Pads");
    EXPECT_EQ (model.lastPresetPackNName, "factory/init.orrin") << "nothing loads before the fade";
    harness.render (512);
    // After one 512-sample block the gain moves by -1/5760 per sample, which is a fade-out.
    EXPECT_FLOAT_EQ (harness->presetsFadeProcessor.step, -1.0f / 5760.0f);
    EXPECT_EQ (model.lastPresetPackNName, "factory/init.orrin");
    // The 512 + 5632 = 6144 rendered samples cover the 5760-sample fade, and the load then lands
    // through the message loop.
    harness.render (5632);
    ASSERT_TRUE (runMessageLoopUntil ([this] { return model.lastPresetPackNName == "Pads/Warm.orrin"; }));
    EXPECT_TRUE (shown (*b).contains ("Pads/Warm *"));

    // No blocks at all: the preset loads anyway.
    b->presetsList.childToggled ("Cold", "Pads");
    ASSERT_TRUE (runMessageLoopUntil ([this] { return model.lastPresetPackNName == "Pads/Cold.orrin"; }));
}

TEST_F (PresetBrowserTest, CloseAndDoubleClickDeleteTheBrowserInsideTheirHandlers)
{
    // Way 0 presses the close button and way 1 double-clicks the first preset row. Both must call
    // the close handler exactly once, and that handler destroys the browser while the browser's
    // own code is still on the stack.
    for (int way = 0; way < 2; ++way)
    {
        auto b = open();
        // The lambda keeps a pointer to the owning unique_ptr, not to the browser, so it can reset
        // the owner from inside the browser's handler.
        std::unique_ptr<PresetSelectionComponent>* holder = &b;
        int closed = 0;
        const auto close = [holder, &closed]
        {
            ++closed;
            holder->reset();
        };
        b->closeCallback = close;
        b->closeButton.onClick = close;

        const auto now = juce::Time::getCurrentTime();
        if (way == 0)
        {
            juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), {}, juce::ModifierKeys::leftButtonModifier, 0, 0, 0, 0, 0,
                                &b->closeButton, &b->closeButton, now, {}, now, 1, false);
            b->closeButton.mouseDown (e);
        }
        else
        {
            auto& row = *b->presetsList.rows[0];
            juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), {}, juce::ModifierKeys::leftButtonModifier, 0, 0, 0, 0, 0,
                                &row, &row, now, {}, now, 2, false);
            row.mouseDoubleClick (e);
        }
        EXPECT_EQ (closed, 1);
        EXPECT_EQ (b, nullptr);
    }

    // The model's pack callback outlives the browser without reaching it.
    ASSERT_TRUE (model.onPacksChanged);
    model.onPacksChanged();
}

TEST_F (PresetBrowserTest, PackThumbnailsAreDecodedOnceHoweverOftenTheBrowserOpens)
{
    const auto thumbs = model.settingsFolder.getChildFile ("thumbs");
    ASSERT_TRUE (thumbs.createDirectory().wasOk());
    for (const auto* pack : { "Pads", "Keys" })
    {
        // Each pack gets a 91 by 20 teal image, and the check at pixel (45, 10) falls near its
        // centre.
        juce::Image picture (juce::Image::RGB, 91, 20, true);
        picture.clear (picture.getBounds(), juce::Colours::teal);
        juce::FileOutputStream out (thumbs.getChildFile (juce::String (pack) + ".png"));
        ASSERT_TRUE (out.openedOk());
        // FileOutputStream appends to an existing file, so the position is reset and the file
        // truncated before the PNG is written.
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (picture, out);
    }
    rescan();

    // Decodes are counted from this point because the cache is shared across the process and may
    // already hold earlier work.
    const auto before = ThumbnailCache::shared().decodes();
    int decodedAtFirst = 0;
    for (int opening = 0; opening < 3; ++opening)
    {
        auto b = open();
        drainMessages();
        for (auto& row : b->packsList.rows)
        {
            if (row->name == "Pads" || row->name == "Keys")
            {
                EXPECT_EQ (row->thumbnailImage.getPixelAt (45, 10), juce::Colours::teal) << row->name;
            }
        }
        if (opening == 0)
            decodedAtFirst = ThumbnailCache::shared().decodes() - before;
    }
    // The first opening must decode at least the two new thumbnails, and the second and third
    // openings must add none.
    EXPECT_GE (decodedAtFirst, 2);
    EXPECT_EQ (ThumbnailCache::shared().decodes() - before, decodedAtFirst);
}

TEST_F (PresetBrowserTest, NewPackDialogComesFromItsHookAndRefreshesThePacks)
{
    PresetBrowserHooks hooks;
    std::function<void()> created;
    // The hook keeps the creation callback instead of calling it, so the test decides when the
    // pack counts as created.
    hooks.makeNewPackDialog = [&created] (SourceInfo&, PresetBrowserModel&, std::function<void()> onPackCreated)
    {
        created = std::move (onPackCreated);
        return std::make_unique<juce::Component>();
    };

    auto b = open (hooks);
    b->packAddButton.onClick();
    ASSERT_NE (b->newPackDialog, nullptr);
    EXPECT_EQ (b->newPackDialog->getBounds(), b->getLocalBounds());
    // A second click replaces the dialog.
    b->newPackDialog->setComponentID ("first");
    // The first dialog was tagged "first"; an empty ID afterwards shows that the second click
    // built a new dialog in its place.
    b->packAddButton.onClick();
    ASSERT_NE (b->newPackDialog, nullptr);
    EXPECT_EQ (b->newPackDialog->getComponentID(), "");

    model.presetFolder.getChildFile ("Brass").createDirectory();
    rescan();
    // The captured callback, called after the rescan, must close the dialog and rebuild the pack
    // rows, which now include Brass.
    created();
    EXPECT_EQ (b->newPackDialog, nullptr);
    juce::StringArray packs;
    for (auto& row : b->packsList.rows)
        packs.add (row->name);
    EXPECT_TRUE (packs.contains ("Brass"));
}

TEST_F (PresetBrowserTest, AToggleThatDropsTheClickedPresetDuringTheFadeLoadsNothing)
{
    auto b = open();
    // The Keys toggle comes one block into the Warm fade and drops Warm from the rows; the rest of
    // the fade and the queued messages then run.
    b->presetsList.childToggled ("Warm", "Pads");
    harness.render (512);
    b->packsList.childToggled ("Keys", {});
    harness.render (6144);
    drainMessages();
    runMessageLoopFor (50);
    // Nothing loads and no load is left pending, because the clicked preset is no longer listed.
    EXPECT_EQ (model.lastPresetPackNName, "factory/init.orrin");
    EXPECT_EQ (harness->presetsFadeProcessor.loadPending.load(), 0);
    // The output comes back.
    harness.render (6144);
    EXPECT_FLOAT_EQ (harness->presetsFadeProcessor.gain, 1.0f);
}

TEST_F (PresetBrowserTest, ManyClicksWhileAnotherThreadRendersLoadTheLastOne)
{
    auto b = open();
    std::atomic<bool> running { true };
    std::thread audio ([this, &running]
    {
        // As a device does: blocks under the callback lock, none while processing is suspended.
        while (running.load())
        {
            const juce::ScopedLock lock (harness->getCallbackLock());
            if (! harness->isSuspended())
                harness.render (512);
        }
    });

    const juce::StringArray names { "Warm", "Cold" };
    // The 200 clicks alternate, and the last, at i = 199, is odd and picks Cold. The loop pumps
    // messages every 20 clicks so that some fades begin while clicks are still arriving.
    for (int i = 0; i < 200; ++i)
    {
        b->presetsList.childToggled (names[i % 2], "Pads");
        if (i % 20 == 0)
            runMessageLoopFor (1);
    }
    // Success needs both the final key and no pending load, within five seconds.
    const bool loaded = runMessageLoopUntil ([this]
    {
        return model.lastPresetPackNName == "Pads/Cold.orrin" && harness->presetsFadeProcessor.loadPending.load() == 0;
    }, 5000);
    // The audio thread is stopped and joined before the result is reported, so it never renders
    // after the harness is gone.
    running.store (false);
    audio.join();
    EXPECT_TRUE (loaded) << model.lastPresetPackNName;
}

TEST_F (PresetBrowserTest, SnapshotOfTheBrowserInBothThemes)
{
    auto b = open();
    for (int theme : { 0, 1 })
    {
        // The same browser is rendered after each theme switch and saved under a fixed name for
        // that theme.
        rig.setTheme (theme);
        const auto image = renderComponent (*b);
        EXPECT_EQ (image.getWidth(), 1047);
        saveSnapshot (image, theme == 0 ? "preset-browser-dark" : "preset-browser-light");
    }
}
