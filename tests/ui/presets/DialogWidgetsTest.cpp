/*
 * Checks the small widgets of the preset dialogs and browser: the name field's character filter,
 * the artwork icons, the SAVE and CANCEL buttons, the tag chips and their scrolling list, the pack
 * selector with its pop-up, and the browser's icon buttons. Visual checks render a component and
 * compare pixels at fixed points, or the share of pixels near a colour. ThemeRig switches between
 * theme 0 and theme 1. Several tests switch back again to show the drawing follows the theme in
 * both directions rather than only at construction.
 */
#include "support/UiTestSupport.h"
#include "ui/presets/BrowserButtons.h"
#include "ui/presets/DialogWidgets.h"
#include "ui/presets/PackSelector.h"
#include "ui/presets/PresetArtwork.h"
#include "ui/presets/SelectionOptions.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quenloft_test;

namespace
{
// A name field as the dialogs build it: a 30-character filter owned by the editor.
struct NameField
{
    // Passing true hands ownership of the filter to the editor, which deletes it.
    NameField() { editor.setInputFilter (new AllowedCharsFilter (30), true); }
    juce::TextEditor editor;
};
} // namespace

TEST (AllowedCharsFilter, KeepsLettersDigitsUnderscoreAndBlanksUntilTheFieldIsFull)
{
    struct Case
    {
        juce::String before;
        juce::String inserted;
        juce::String after;
    };
    const juce::String twentyNine = juce::String::repeatedString ("a", 29);
    const juce::String thirty = juce::String::repeatedString ("b", 30);
    // Only letters, digits, underscore and spaces survive: '-', '.', '/', tab and newline are
    // dropped. The limit refuses input only once the field already holds 30 characters, so a
    // 29-character field takes all five letters of Hello and ends at 34.
    const Case cases[] = {
        { "", "My Preset-2.0", "My Preset20" },
        { "", "a/b.c\td\ne_f", "abcde_f" },
        { thirty, "x", thirty },                       // a 31st character
        { twentyNine, "Hello", twentyNine + "Hello" }, // a paste is not cut to the room left
    };
    for (const auto& c : cases)
    {
        // A fresh field for each case, so no text or caret carries over.
        NameField field;
        field.editor.setText (c.before, false);
        field.editor.moveCaretToEnd();
        field.editor.insertTextAtCaret (c.inserted);
        EXPECT_EQ (field.editor.getText(), c.after) << c.before << " + " << c.inserted;
    }

    // The text a selection would replace still counts: the filter hands back nothing (the
    // editor itself then removes the selection, as for any insertion).
    NameField selected;
    selected.editor.setText (thirty, false);
    selected.editor.selectAll();
    AllowedCharsFilter filter (30);
    // Called directly to see the filter's own answer for a full field whose whole text is
    // selected.
    EXPECT_EQ (filter.filterNewText (selected.editor, "x"), "");

    // Deleting is never refused, and below the maximum typing works again.
    NameField full;
    full.editor.setText (twentyNine + "Hello", false);
    full.editor.moveCaretToEnd();
    // Five backspaces take Hello off, leaving 29 characters, so one more fits.
    for (int i = 0; i < 5; ++i)
        full.editor.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey));
    full.editor.insertTextAtCaret ("z");
    EXPECT_EQ (full.editor.getText(), twentyNine + "z");
}

TEST (DialogArtwork, ThePicturesCarryTheColoursTheirButtonsSwap)
{
    using PresetArtwork::Icon;
    struct Case
    {
        Icon icon;
        std::vector<juce::uint32> colours;
    };
    // Each value is an ARGB word; replaceColour returns true only when the drawable contains that
    // exact colour, so each listed colour proves the button can recolour the icon by swapping it.
    const Case cases[] = {
        { Icon::dots, { 0x66ffffff } },
        { Icon::outlineStar, { 0x66ffffff } },
        { Icon::filledStar, { 0xffffc518 } },
        { Icon::magnifier, { 0x66ffffff } },
        { Icon::importPack, { 0x66ffffff } },
        { Icon::importPackHover, { 0x1affffff, 0xb3ffffff } },
        { Icon::addPack, { 0x66ffffff } },
        { Icon::addPackHover, { 0x1affffff, 0x66ffffff } },
        { Icon::saveActive, { 0xff9a57ff, 0xffffffff } },
        { Icon::saveInactive, { 0x0dffffff, 0x26ffffff } },
        { Icon::cancel, { 0x26ffffff, 0xb2ffffff } },
    };
    for (const auto& c : cases)
    {
        auto drawable = PresetArtwork::make (c.icon);
        ASSERT_NE (drawable, nullptr) << (int) c.icon;
        for (auto colour : c.colours)
            EXPECT_TRUE (drawable->replaceColour (juce::Colour (colour), juce::Colours::red)) << (int) c.icon << " " << juce::String::toHexString ((juce::int64) colour);
    }
    // The generic pack image must be 910 x 200 px.
    const auto generic = PresetArtwork::genericPackImage();
    EXPECT_EQ (generic.getWidth(), 910);
    EXPECT_EQ (generic.getHeight(), 200);
}

TEST (PresetSaveButton, DrawsTheActivePillOrTheThemedInactiveOne)
{
    ThemeRig rig;
    PresetSaveButton save (rig.source);
    save.setBounds (0, 0, 51, 32);
    // A point 4 px in from the left at mid-height, inside the fill.
    const juce::Point<int> fill { 4, 16 };

    EXPECT_TRUE (coloursAt (renderComponent (save), { { fill, juce::Colour (0x0dffffffu), "dark inactive fill" } }));
    save.active = true;
    EXPECT_TRUE (coloursAt (renderComponent (save), { { fill, juce::Colour (0xff9a57ffu), "active fill" } }));

    save.active = false;
    rig.setTheme (1);
    EXPECT_TRUE (coloursAt (renderComponent (save), { { fill, juce::Colour (0x5462748eu), "light inactive fill" } }, 3));
    // Back to theme 0 to show the button returns to the dark fill instead of keeping the light
    // one.
    rig.setTheme (0);
    EXPECT_TRUE (coloursAt (renderComponent (save), { { fill, juce::Colour (0x0dffffffu), "dark again" } }));
}

TEST (PresetsCancelButton, OutlineFollowsTheThemeBothWays)
{
    ThemeRig rig;
    PresetsCancelButton cancel (rig.source);
    cancel.setBounds (0, 0, 67, 32);
    // The top edge at the horizontal middle, where the outline passes.
    const juce::Point<int> outline { 33, 0 };
    EXPECT_TRUE (coloursAt (renderComponent (cancel), { { outline, juce::Colour (0x26ffffffu), "dark outline" } }, 6));
    rig.setTheme (1);
    // In the light theme the outline is checked as a share of a 27 x 2 strip along the top edge
    // rather than at one pixel.
    EXPECT_GT (fractionOfPixelsNear (renderComponent (cancel), { 20, 0, 27, 2 }, juce::Colour (0xff62748eu), 90), 0.3);
    rig.setTheme (0);
    EXPECT_TRUE (coloursAt (renderComponent (cancel), { { outline, juce::Colour (0x26ffffffu), "dark again" } }, 6));
}

namespace
{
// Width of the text in the 16 px interface font, rounded up; chips are this plus 24 px of padding.
int measured (ThemeRig& rig, const juce::String& text)
{
    return (int) std::ceil (rig.source.interfaceFont (16.0f).getStringWidthFloat (text));
}
} // namespace

TEST (SelectionOptions, KeepsTheSelectionInClickOrderAndSetsItInChipOrder)
{
    ThemeRig rig;
    SelectionOptions set (rig.source, { "Bass", "Pad", "Lead", "Pad2" });
    auto chip = [&set] (int i) { return set.chips[(size_t) i].get(); };

    // Pad is picked before Bass, and selectedNames keeps that order.
    chip (1)->toggle (true);
    chip (0)->toggle (true);
    EXPECT_EQ (set.selectedNames, juce::Array<juce::String> ({ "Pad", "Bass" }));
    chip (1)->toggle (false);
    EXPECT_EQ (set.selectedNames, juce::Array<juce::String> ({ "Bass" }));

    struct Case
    {
        juce::Array<juce::String> given;
        juce::Array<juce::String> expected;
    };
    // setSelectedNames reorders into chip order and matches names with exact case, so pad and Nope
    // pick nothing. It collapses duplicates, and an empty list clears the selection.
    const Case cases[] = {
        { { "Pad", "Bass" }, { "Bass", "Pad" } },
        { { "pad", "Nope" }, {} },
        { { "Lead", "Lead" }, { "Lead" } },
        { {}, {} },
    };
    for (const auto& c : cases)
    {
        set.setSelectedNames (c.given);
        EXPECT_EQ (set.selectedNames, c.expected) << c.given.size();
    }
}

TEST (SelectionOptions, ChipsWrapIntoRowsOfStep36)
{
    ThemeRig rig;
    const juce::String longName = "A very long tag name that is wider than the set";
    SelectionOptions set (rig.source, { "Pad", "Bass", longName, "Keys" });
    const int pad = measured (rig, "Pad") + 24, bass = measured (rig, "Bass") + 24;
    // Just room for Pad, an 8 px gap and Bass with 4 px to spare, so neither the long name nor
    // Keys can join the first row; the given height of 10 is replaced by the chips' height.
    set.setBounds (0, 0, pad + 8 + bass + 4, 10);

    EXPECT_EQ (set.chips[0]->getBounds(), juce::Rectangle<int> (0, 0, pad, 28));
    EXPECT_EQ (set.chips[1]->getBounds(), juce::Rectangle<int> (pad + 8, 0, bass, 28));
    // Wider than the set: it still takes the empty row of its own.
    EXPECT_EQ (set.chips[2]->getBounds(), juce::Rectangle<int> (0, 36, measured (rig, longName) + 24, 28));
    // Rows step 36 px, a 28 px chip plus an 8 px gap, so the fourth chip starts the third row at y
    // 72.
    EXPECT_EQ (set.chips[3]->getBounds().getPosition(), juce::Point<int> (0, 72));
    // Three rows give 72 + 28 = 100 px of height.
    EXPECT_EQ (set.getHeight(), 100);

    SelectionOptions empty (rig.source, {});
    empty.setBounds (0, 0, 200, 5);
    // With no chips the set still keeps one row's height of 28.
    EXPECT_EQ (empty.getHeight(), 28);
}

TEST (SelectionOptions, LightThemeChipsAreOutlinedOrFilledWithColour36)
{
    ThemeRig rig (1);
    SelectionOptions set (rig.source, { "Pad", "Bass" });
    set.setBounds (0, 0, 400, 28);
    set.chips[1]->toggle (true);
    const auto image = renderComponent (set);
    const auto c36 = rig.source.colour (36);
    const auto bass = set.chips[1]->getBounds();
    // (3, 14) lies inside the unselected Pad chip, where the light theme leaves no fill; the
    // selected chip is filled with colour 36.
    EXPECT_TRUE (coloursAt (image, { { { 3, 14 }, juce::Colours::transparentBlack, "unselected: no fill" },
                                     { bass.getPosition() + juce::Point<int> (4, 14), c36, "selected: filled" } }));
}

TEST (SelectionOptionsScrollable, ChipsBelowTheFoldShowABarBesideThemInBothThemes)
{
    // Fifteen tags, enough to wrap well past 100 px at a width of 300.
    const std::vector<juce::String> tags { "Bass", "Chaos", "Drone", "Evolving", "Glitch", "Lead", "Misc", "Noise",
                                           "Pad", "Pluck", "Rhythmic", "SFX", "Sequence", "Texture", "Tonal" };
    for (const int theme : { 0, 1 })
    {
        SCOPED_TRACE (theme);
        ThemeRig rig (theme);
        SelectionOptionsScrollable list (rig.source, tags);

        // Room for every chip: no bar, the chips take the whole width.
        list.setBounds (0, 0, 300, 400);
        EXPECT_FALSE (list.viewport.getVerticalScrollBar().isVisible());
        EXPECT_EQ (list.options.getWidth(), 300);

        // Three rows shown of several: the bar is there, drawn, and no chip stands under it.
        list.setBounds (0, 0, 300, 100);
        ASSERT_GT (list.options.getHeight(), 100);
        const auto& bar = list.viewport.getVerticalScrollBar();
        ASSERT_TRUE (bar.isVisible());
        for (const auto& chip : list.options.chips)
            EXPECT_LE (chip->getRight(), bar.getX()) << chip->name;

        const auto image = renderComponent (list);
        const auto thumb = rig.source.colour (36).brighter (0.22f);
        // The top 20 px of the bar must be mostly thumb, drawn in colour 36 brightened by 0.22.
        EXPECT_GT (fractionOfPixelsNear (image, bar.getBounds().withHeight (20), thumb, 8), 0.3);
        saveSnapshot (image, "tag-list-scrolling-" + juce::String (theme));
    }
}

namespace
{
// Flattens the combo box's root menu into strings: a separator becomes ---, a section header #
// plus its text, and an item its text followed by its id.
std::vector<juce::String> comboItems (juce::ComboBox& box)
{
    std::vector<juce::String> items;
    auto* menu = box.getRootMenu();
    for (juce::PopupMenu::MenuItemIterator it (*menu); it.next();)
    {
        const auto& item = it.getItem();
        items.push_back (item.isSeparator ? "---" : (item.isSectionHeader ? "#" + item.text : item.text + " " + juce::String (item.itemID)));
    }
    return items;
}
} // namespace

TEST (PackSelector, ListsItemsAndChoosesByIdWithinTheList)
{
    ThemeRig rig;
    PackSelector selector (rig.source, { "factory", "Mine", "Other" });
    EXPECT_EQ (comboItems (selector.comboBox),
               (std::vector<juce::String> { "NEW PACK 1", "---", "#MY PRESET PACKS", "factory 100", "Mine 101", "Other 102" }));
    EXPECT_EQ (selector.selectedId, 100);
    EXPECT_EQ (selector.chosenPack(), "factory");

    std::vector<juce::String> reported;
    selector.onPackSelected = [&reported] (const juce::String& p) { reported.push_back (p); };

    // Every case of factory and all is dropped, leaving three packs, and the wanted name new pack
    // finds New Pack ignoring case. The new choice is reported through the message loop, hence the
    // wait.
    selector.update ({ "Factory", "ALL", "all", "factory", "Mine", "New Pack", "Other" }, "new pack");
    EXPECT_EQ (selector.packs, (std::vector<juce::String> { "Mine", "New Pack", "Other" }));
    EXPECT_EQ (selector.chosenPack(), "New Pack");
    ASSERT_TRUE (runMessageLoopUntil ([&reported] { return ! reported.empty(); }));
    EXPECT_EQ (reported, (std::vector<juce::String> { "New Pack" }));

    selector.selectPack ("other");
    EXPECT_EQ (selector.chosenPack(), "New Pack") << "selectPack is exact";
    selector.selectPack ("Other");
    EXPECT_EQ (selector.chosenPack(), "Other");

    // Ids on both edges of the list: only 100 up to 100 + size - 1 name a pack.
    const std::pair<int, juce::String> ids[] = { { 99, "" }, { 100, "Mine" }, { 102, "Other" }, { 103, "" } };
    // With three packs only ids 100 to 102 name one: 99 and 103 give an empty name.
    for (const auto& [id, pack] : ids)
    {
        selector.selectedId = id;
        EXPECT_EQ (selector.chosenPack(), pack) << id;
    }
    selector.selectPack ("Other");

    // A list that shrank under the kept id, and no pack at all: nothing is read outside the list.
    selector.update ({ "Mine" }, "gone");
    // The earlier choice, Other at id 102, no longer names a pack and gone matches nothing, so
    // chosenPack is empty.
    EXPECT_EQ (selector.chosenPack(), "");
    PackSelector empty (rig.source, {});
    // With no packs nothing is selected and the id is left at 0.
    EXPECT_EQ (empty.selectedId, 0);
    EXPECT_EQ (empty.chosenPack(), "");
}

TEST (PackSelector, NewPackKeepsTheChoiceAndTheHeadingReportsNothing)
{
    ThemeRig rig;
    PackSelector selector (rig.source, { "Mine", "Other" });
    int newPacks = 0;
    std::vector<juce::String> reported;
    selector.onNewPack = [&newPacks] { ++newPacks; };
    selector.onPackSelected = [&reported] (const juce::String& p) { reported.push_back (p); };
    selector.selectPack ("Other");

    // Choosing the new-pack entry, id 1, calls onNewPack and puts the selection back on Other at
    // 101.
    selector.comboBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (newPacks, 1);
    EXPECT_EQ (selector.comboBox.getSelectedId(), 101);
    EXPECT_EQ (selector.chosenPack(), "Other");

    // The pop-up: opening reports the chosen pack again; the heading row reports nothing.
    PackSelector::PackPopup popup (selector);
    EXPECT_EQ (reported, (std::vector<juce::String> { "Other" }));
    // Four rows: the new-pack row, the heading and the two packs; the separator has no row.
    EXPECT_EQ (popup.getNumRows(), 4);
    popup.listBox.selectRow (1);
    // The heading row refuses selection, leaving no row selected and nothing reported.
    EXPECT_EQ (popup.listBox.getSelectedRow(), -1);
    EXPECT_EQ (reported.size(), 1u);
    popup.listBox.selectRow (2);
    EXPECT_EQ (reported.back(), "Mine");
    EXPECT_EQ (selector.comboBox.getText(), "Mine");
    // Row 0 is the new-pack row: it calls onNewPack and leaves Mine chosen.
    popup.listBox.selectRow (0);
    EXPECT_EQ (newPacks, 2);
    EXPECT_EQ (selector.chosenPack(), "Mine");
}

TEST (BrowserButtons, TheLightThemeDrawsTheMagnifierAndPackButtonsInColour36)
{
    ThemeRig rig;
    SearchXButton search (rig.source);
    PackImportButton import (rig.source);
    PackAddButton add (rig.source);
    search.setBounds (0, 0, 16, 16);
    import.setBounds (0, 0, 20, 20);
    add.setBounds (0, 0, 20, 20);
    EXPECT_EQ (import.getTooltipText(), "IMPORT PACK");
    EXPECT_EQ (add.getTooltipText(), "CREATE PACK");

    // The share of drawn pixels whose colour (alpha aside) is near the expected one; faint edge
    // pixels are left out, their colour is too coarse once unpremultiplied.
    const auto share = [] (juce::Component& c, juce::Colour colour)
    {
        const auto image = renderComponent (c);
        int drawn = 0, close = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (const auto p = image.getPixelAt (x, y); p.getAlpha() >= 32)
                {
                    ++drawn;
                    // A pixel counts as close when its red, green and blue differences sum to less
                    // than 30.
                    close += std::abs (p.getRed() - colour.getRed()) + std::abs (p.getGreen() - colour.getGreen())
                                     + std::abs (p.getBlue() - colour.getBlue()) < 30 ? 1 : 0;
                }
        // No drawn pixels gives 0, so an empty rendering fails the 0.9 check.
        return drawn == 0 ? 0.0 : (double) close / drawn;
    };

    // Light first, then back to dark, so the dark check also shows the buttons drop the light
    // colour again.
    for (int theme : { 1, 0 })
    {
        rig.setTheme (theme);
        const auto expected = theme == 1 ? juce::Colour (0xff62748eu) : juce::Colours::white;
        for (auto* c : std::initializer_list<juce::Component*> { &search, &import, &add })
            EXPECT_GT (share (*c, expected), 0.9) << theme << " " << c->getWidth();
    }
}
