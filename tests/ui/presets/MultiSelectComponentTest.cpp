/*
 * Tests of MultiSelectComponent in its three orientations: the preset list with favourites, the
 * pack list, and the horizontal tag chips. RecordingList builds one list over a ThemeRig and
 * stores each callback's report as a string in calls. The tests then compare calls against the
 * expected sequence of reports. Each test feeds rows through setState and drives them with
 * synthetic mouse presses. It then checks the row and chip bounds, visibility, selection and drawn
 * pixels. The last test also saves a snapshot of each preset row it draws.
 */
#include "support/DrawnText.h"
#include "support/UiTestSupport.h"
#include "ui/presets/MultiSelectComponent.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quenloft_test;

namespace
{
// Fills PresetBrowserModel::Info in its aggregate order: name, selected, an empty third field,
// pack. With no arguments beyond the name, the entry has no pack and is unselected.
PresetBrowserModel::Info entry (const juce::String& name, const juce::String& pack = {}, bool selected = false)
{
    return { name, selected, {}, pack };
}

// A list with every callback recording what it gets.
struct RecordingList
{
    // rig must be declared before list, because members are built in declaration order and the
    // list takes rig.source in its constructor. The toggle lambda records "toggle pack/name", with
    // pack first, so an empty pack shows as "/name".
    explicit RecordingList (MultiSelectComponent::Orientation kind)
        : list ("presets", rig.source, [this] (juce::String n, juce::String p) { calls.add ("toggle " + p + "/" + n); }, kind)
    {
        list.doubleClickCallback = [this] { calls.add ("double"); };
        list.rightClickCallback = [this] (const juce::String& n, const juce::String& p, juce::MouseEvent e)
        {
            // The " dots" suffix is added only when the event comes from row 0's dots button. That
            // lets a test tell a dots press apart from a right click on the row itself.
            calls.add ("right " + p + "/" + n + (e.eventComponent == &list.rows[0]->dotsButton ? " dots" : ""));
        };
        // The width of 300 sets where the star and dots land. Layout replaces the height of 10 in
        // vertical modes, so the height only matters until setState lays the rows out.
        list.setBounds (0, 0, 300, 10);
    }

    // Builds an event at local point (5, 5) with the given modifiers and click count. The event
    // and originator are both the target, so the component under test sees the event as its own.
    juce::MouseEvent press (juce::Component& target, juce::ModifierKeys mods, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &target, &target, now, { 5.0f, 5.0f }, now, clicks, false);
    }

    ThemeRig rig;
    juce::StringArray calls;
    MultiSelectComponent list;
};
} // namespace

TEST (MultiSelectComponent, SetStateKeepsRowsOnlyWhenNamesAndPacksMatchPositionByPosition)
{
    RecordingList r (MultiSelectComponent::verticalWithFavourites);
    struct Case
    {
        std::vector<PresetBrowserModel::Info> entries;
        bool kept;
    };
    // Only the first case repeats the names and packs in the same order. The others change the
    // first pack, swap two rows, or change only the case of a name. So matching is per position,
    // case-sensitive, and compares both fields.
    const Case cases[] = {
        { { entry ("A", "P", true), entry ("B", "P"), entry ("C", "Q") }, true },
        { { entry ("A", "Other"), entry ("B", "P"), entry ("C", "Q") }, false },
        { { entry ("B", "P"), entry ("A", "P"), entry ("C", "Q") }, false },
        { { entry ("a", "P"), entry ("B", "P"), entry ("C", "Q") }, false },
    };
    for (const auto& c : cases)
    {
        // The state is reset on each pass, so every case is compared against the same three rows
        // rather than against the previous case.
        r.list.setState ({ entry ("A", "P"), entry ("B", "P"), entry ("C", "Q") });
        // Marked, as a new row at the same address would not be.
        r.list.rows[0]->setComponentID ("built before");
        r.list.setState (c.entries);
        // The ID survives only if setState reuses the existing row object. A row rebuilt at the
        // same memory address would still have an empty ID.
        EXPECT_EQ (r.list.rows[0]->getComponentID() == "built before", c.kept) << c.entries[0].name << " " << c.entries[0].pack;
        // Reused or not, the row's selection and pack must follow the new entry. Case one, for
        // example, turns selected on for a kept row.
        EXPECT_EQ (r.list.rows[0]->selected, c.entries[0].selected);
        EXPECT_EQ (r.list.rows[0]->pack, c.entries[0].pack);
    }

    // Vertical lists: rows of 38 (44 for packs), one spare pixel; again changes nothing.
    r.list.setState ({ entry ("1"), entry ("2"), entry ("3"), entry ("4"), entry ("5") });
    // Five rows of 38 px give 190, plus the one spare pixel, for 191.
    EXPECT_EQ (r.list.getHeight(), 191);
    // The fifth row starts at 4 × 38 = 152 and spans the full 300 px width.
    EXPECT_EQ (r.list.rows[4]->getBounds(), juce::Rectangle<int> (0, 152, 300, 38));
    r.list.resized();
    EXPECT_EQ (r.list.getHeight(), 191);
    r.list.setState ({});
    // An empty state removes every child and leaves only the spare pixel, so the height is 0 + 1.
    EXPECT_EQ (r.list.getHeight(), 1);
    EXPECT_EQ (r.list.getNumChildComponents(), 0);
}

TEST (MultiSelectComponent, ClicksReachTheirCallbacksWithTheRowsPair)
{
    RecordingList r (MultiSelectComponent::verticalWithFavourites);
    // Two rows share the name "Pad", so each report must carry the pack to say which row was
    // clicked.
    r.list.setState ({ entry ("Pad", "P"), entry ("Pad", "Q"), entry ("init", "factory") });
    auto& row = *r.list.rows[1];

    // A plain left press on the second row selects it and reports its own pack, Q, rather than the
    // first row's pack.
    row.mouseDown (r.press (row, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (r.calls, juce::StringArray ({ "toggle Q/Pad" }));
    EXPECT_FALSE (r.list.rows[0]->selected);
    EXPECT_TRUE (r.list.rows[1]->selected);

    // Right button or ctrl: only the menu, no selection change.
    r.calls.clear();
    // Both a right-button press and a ctrl-left press go to the right-click callback with row 0's
    // pair. Neither moves the selection off row 1.
    r.list.rows[0]->mouseDown (r.press (*r.list.rows[0], juce::ModifierKeys::rightButtonModifier));
    r.list.rows[0]->mouseDown (r.press (*r.list.rows[0], juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier)));
    EXPECT_EQ (r.calls, juce::StringArray ({ "right P/Pad", "right P/Pad" }));
    EXPECT_TRUE (r.list.rows[1]->selected);

    // Any press on the dots opens the menu with the dots' own event.
    r.calls.clear();
    auto& dots = r.list.rows[0]->dotsButton;
    // A left press on the dots still counts as a menu request. The event comes from dotsButton, so
    // the report gets the " dots" suffix.
    dots.mouseDown (r.press (dots, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (r.calls, juce::StringArray ({ "right P/Pad dots" }));

    // A double click: two presses, then the double click.
    r.calls.clear();
    row.mouseDown (r.press (row, juce::ModifierKeys::leftButtonModifier));
    // The second press, with a click count of 2, is reported as a toggle like the first. Only
    // mouseDoubleClick adds "double".
    row.mouseDown (r.press (row, juce::ModifierKeys::leftButtonModifier, 2));
    row.mouseDoubleClick (r.press (row, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_EQ (r.calls, juce::StringArray ({ "toggle Q/Pad", "toggle Q/Pad", "double" }));

    // An unknown pair clears every mark and is still reported.
    r.calls.clear();
    // The pair is reported even though no row holds it, and every row ends up unselected.
    r.list.childToggled ("Nope", "P");
    EXPECT_EQ (r.calls, juce::StringArray ({ "toggle P/Nope" }));
    for (auto& each : r.list.rows)
        EXPECT_FALSE (each->selected);

    // "init" keeps its star but has no dots and no tooltip.
    auto& init = *r.list.rows[2];
    EXPECT_TRUE (init.starButton.isVisible());
    EXPECT_FALSE (init.dotsButton.isVisible());
    EXPECT_EQ (init.getEducationalTooltipText(), "");
    EXPECT_EQ (r.list.rows[0]->getEducationalTooltipText(), "Right click for more options");
    // In a 300 px list, the star sits at x 258 and the dots at x 276. Both are 20 × 20, with the
    // star 2 px lower.
    EXPECT_EQ (r.list.rows[0]->starButton.getBounds(), juce::Rectangle<int> (258, 9, 20, 20));
    EXPECT_EQ (r.list.rows[0]->dotsButton.getBounds(), juce::Rectangle<int> (276, 7, 20, 20));
}

TEST (MultiSelectComponent, PackRowsHideDotsForStockPacksAndCutLongNamesOnlyWhenLonger)
{
    // The vertical orientation is the pack list. Its rows have no star and are 44 px tall.
    RecordingList r (MultiSelectComponent::vertical);
    r.list.setState ({ entry ("All"), entry ("FACTORY"), entry ("Mine") });
    // "All" and "FACTORY" hide their dots. Only the user pack "Mine" shows them.
    EXPECT_FALSE (r.list.rows[0]->dotsButton.isVisible());
    EXPECT_FALSE (r.list.rows[1]->dotsButton.isVisible());
    EXPECT_TRUE (r.list.rows[2]->dotsButton.isVisible());
    EXPECT_EQ (r.list.rows[2]->dotsButton.getBounds().getY(), 11);
    EXPECT_FALSE (r.list.rows[2]->starButton.isVisible());
    // "All" carries no cover file: the generic picture.
    EXPECT_TRUE (r.list.rows[0]->hasThumbnail);
    // The width is checked only to show that the generic picture was loaded in place of a cover.
    EXPECT_EQ (r.list.rows[0]->thumbnailImage.getWidth(), 910);

    const juce::String alphabet = "abcdefghijklmnopqrstuvwxyz";
    struct Case
    {
        juce::String name;
        int width;
        juce::String text;
    };
    // At width 140, 20 letters fit and 26 are cut to 20 plus "...". At 160 the limit is 24
    // letters. At 201 all 26 letters fit. A name that fits exactly gets no ellipsis, and every
    // result starts with two spaces and is uppercased.
    const Case cases[] = {
        { alphabet, 140, "  ABCDEFGHIJKLMNOPQRST..." },
        { alphabet.substring (0, 20), 140, "  ABCDEFGHIJKLMNOPQRST" },
        { alphabet.substring (0, 24), 160, "  ABCDEFGHIJKLMNOPQRSTUVWX" },
        { alphabet, 160, "  ABCDEFGHIJKLMNOPQRSTUVWX..." },
        { alphabet, 201, "  " + alphabet.toUpperCase() },
    };
    // packRowText is called statically here, so the cutting rule is tested without building a row.
    for (const auto& c : cases)
        EXPECT_EQ (MultiSelectChild::packRowText (c.name, c.width), c.text) << c.name << " " << c.width;
}

TEST (MultiSelectComponent, TagChipsShrinkTheirFontThenScaleAndOverlapByFive)
{
    RecordingList r (MultiSelectComponent::horizontal);
    r.list.setState ({ entry ("All"), entry ("Favourite"), entry ("Bass") });
    // A chip's natural width is its uppercased name at the given font height, with kerning 0.1,
    // rounded up, plus 12 px of padding.
    const auto natural = [&r] (const juce::String& name, float height)
    {
        const auto font = r.rig.source.interfaceFont (height).withExtraKerningFactor (0.1f);
        return (int) std::ceil (font.getStringWidthFloat (name.toUpperCase())) + 12;
    };

    r.list.setBounds (0, 0, 1043, 90);
    const int all = natural ("All", 16.0f);
    // At 1043 px everything fits at 16 px. The chips start at (3, 46) and are 43 tall. The
    // "Favourite" chip is a fixed 32 px wide, and each chip starts 5 px before the previous one
    // ends.
    EXPECT_EQ (r.list.rows[0]->getBounds(), juce::Rectangle<int> (3, 46, all, 43));
    EXPECT_EQ (r.list.rows[1]->getBounds(), juce::Rectangle<int> (3 + all - 5, 46, 32, 43));
    EXPECT_EQ (r.list.rows[2]->getX(), 3 + all - 5 + 32 - 5);

    // Too narrow even at 11 px: every width scaled by A / T, at least 18.
    const int total11 = natural ("All", 11.0f) + 32 + natural ("Bass", 11.0f) - 10;
    const int width = 60;
    // The list is 4 px wider than the 60 px the chips are scaled into.
    r.list.setBounds (0, 0, width + 4, 90);
    const double scale = (double) width / total11;
    // Each width is the natural width times 60 / total11, floored, with 18 as the minimum. For
    // example, a scale of 0.5 turns a 32 px chip into 16, which is then raised to 18.
    EXPECT_EQ (r.list.rows[0]->getWidth(), juce::jmax ((int) std::floor (natural ("All", 11.0f) * scale), 18));
    EXPECT_EQ (r.list.rows[1]->getWidth(), juce::jmax ((int) std::floor (32 * scale), 18));

    // A click flips the chip at once and reports it.
    auto& chip = *r.list.rows[2];
    // A horizontal chip flips its own selection on every press. It is not made the only selected
    // chip, and each press is reported with an empty pack.
    chip.mouseDown (r.press (chip, juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE (chip.selected);
    chip.mouseDown (r.press (chip, juce::ModifierKeys::leftButtonModifier));
    EXPECT_FALSE (chip.selected);
    EXPECT_EQ (r.calls, juce::StringArray ({ "toggle /Bass", "toggle /Bass" }));
}

TEST (MultiSelectComponent, TheLightThemeRecoloursDotsAndStarsButPackDotsStayWhite)
{
    RecordingList presets (MultiSelectComponent::verticalWithFavourites);
    presets.list.setState ({ entry ("Pad", "P") });
    RecordingList packs (MultiSelectComponent::vertical);
    packs.list.setState ({ entry ("Mine") });
    auto& presetRow = *presets.list.rows[0];
    auto& packRow = *packs.list.rows[0];

    // The share of a picture's drawn pixels that are near a colour.
    const auto near = [] (juce::Component& c, juce::Colour colour)
    {
        const auto image = renderComponent (c);
        int drawn = 0, close = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (const auto p = image.getPixelAt (x, y); p.getAlpha() > 0)
                {
                    ++drawn;
                    close += std::abs (p.getRed() - colour.getRed()) + std::abs (p.getGreen() - colour.getGreen())
                                     + std::abs (p.getBlue() - colour.getBlue()) < 30 ? 1 : 0;
                }
        // A button that draws nothing scores 0, so an invisible button fails the check against
        // 0.9.
        return drawn == 0 ? 0.0 : (double) close / drawn;
    };
    const juce::Colour accent (0xff62748eu);

    // The order 1, 0, 1 also checks that switching back to theme 1 recolours the buttons again.
    for (int theme : { 1, 0, 1 })
    {
        presets.rig.setTheme (theme);
        packs.rig.setTheme (theme);
        // In theme 1 the preset row's dots and star take the accent colour, and in theme 0 they
        // are white. The pack row's dots stay white in both themes.
        const auto expected = theme == 1 ? accent : juce::Colours::white;
        EXPECT_GT (near (presetRow.dotsButton, expected), 0.9) << theme;
        EXPECT_GT (near (presetRow.starButton, expected), 0.9) << theme;
        EXPECT_GT (near (packRow.dotsButton, juce::Colours::white), 0.9) << theme;
    }
}

TEST (MultiSelectComponent, APresetNameAsLongAsTheFieldTakesStaysWholeLeftOfTheStarAndDots)
{
    // Both names are 30 characters long. Thirty W's are about the widest such name, and the words
    // are a realistic one with spaces.
    const juce::String widest = juce::String::repeatedString ("W", 30);
    const juce::String words = "Midnight Glass Choir Swell 202";
    ASSERT_EQ (words.length(), 30);

    struct Case
    {
        int listWidth;
        juce::String name;
    };
    // 391 is the preset list's width in the browser; 300 a narrower one.
    const Case cases[] = { { 391, widest }, { 391, words }, { 300, widest }, { 300, words }, { 391, "Init" }, { 391, "Pad" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name + " in " + juce::String (c.listWidth));
        // A fresh list for each case, so a row kept from a previous case cannot affect the
        // measured text.
        RecordingList presets (MultiSelectComponent::verticalWithFavourites);
        presets.list.setBounds (0, 0, c.listWidth, 10);
        presets.list.setState ({ entry (c.name, "P") });
        auto& row = *presets.list.rows[0];
        ASSERT_TRUE (row.starButton.isVisible());

        // Collects the text runs the row draws, measured against the list, with each run's ink
        // bounds and font height.
        const auto texts = textDrawnBy (row, presets.list);
        saveSnapshot (renderComponent (row, juce::Colour (0xff303136)), "preset-row-" + juce::String (c.listWidth) + "-" + c.name.substring (0, 4));
        ASSERT_EQ (texts.size(), 1u);
        // The comparison ignores spaces, so only the letters must appear in full and in order.
        EXPECT_EQ (texts[0].text.removeCharacters (" "), c.name.toUpperCase().removeCharacters (" "));
        EXPECT_FALSE (texts[0].endsInEllipsis ({}));
        EXPECT_FALSE (texts[0].outsideComponent);
        // The text's ink must end before the star's left edge, so the name never runs under the
        // star or the dots.
        EXPECT_LT (texts[0].ink.getRight(), (float) row.starButton.getX());
        // A short name keeps the row's own font size.
        if (c.name.length() < 10)
        {
            EXPECT_FLOAT_EQ (texts[0].fontHeight, 16.0f);
        }
    }
}
