/*
 * Exercises TagSelectorComponent through its exposed members: the owned `pills` ("All" first, then
 * `SampleBrowserModel::tags`), the `strip` inside the `viewport`, `pillWidthFor`,
 * `setSelectedTagInternal` and the `onTagSelected` callback. Each test builds a fresh selector
 * from a `ThemeRig` source and sets its bounds so the layout runs. It then checks pill geometry,
 * scrolling, selection reports or rendered colours. The helpers find pills by text, list the
 * selected ones, and map a pill into the selector's coordinates through the scroll offset.
 */
#include "ui/sample/SampleBrowserTestSupport.h"
#include "ui/sample/TagSelectorComponent.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quenloft_test;

namespace
{
// Exact text match; returns nullptr when no pill has that text, so callers that dereference the
// result rely on the tag existing.
TagSelectorComponent::TagPill* pillOf (TagSelectorComponent& selector, const juce::String& text)
{
    for (auto* pill : selector.pills)
        if (pill->text == text)
            return pill;
    return nullptr;
}

// Returns the selected texts in pill order, so one comparison checks both which pills are selected
// and that no others are.
std::vector<juce::String> selectedTexts (const TagSelectorComponent& selector)
{
    std::vector<juce::String> texts;
    for (const auto* pill : selector.pills)
        if (pill->selected)
            texts.push_back (pill->text);
    return texts;
}

// Where a pill lies in the selector's own coordinates (after any scrolling).
juce::Rectangle<int> shownBounds (TagSelectorComponent& selector, juce::Component& pill)
{
    // Converting through the viewport and strip includes the current scroll offset, so a pill
    // scrolled away gets an x that is negative or at least the selector's width.
    return selector.getLocalArea (&pill, pill.getLocalBounds());
}
} // namespace

TEST (TagSelectorComponentTest, PillsStandOnOneLineSizedOnTheCapitalsTheyShow)
{
    ThemeRig rig;
    TagSelectorComponent selector (rig.source);
    selector.setBounds (0, 0, 703, 41);

    // Nineteen pills means "All" plus the tag list, which the loop below therefore expects to hold
    // eighteen entries.
    ASSERT_EQ (selector.pills.size(), 19);
    EXPECT_EQ (selector.pills[0]->text, "All");
    EXPECT_TRUE (selector.pills[0]->isAll);
    for (int i = 0; i < SampleBrowserModel::tags.size(); ++i)
        EXPECT_EQ (selector.pills[i + 1]->text, SampleBrowserModel::tags[i]);

    const auto font = rig.source.interfaceFont (14.0f);
    // Layout expected: a 3 px margin before the first pill and between pills, each pill at y 6 and
    // 31 px tall.
    int x = 3;
    for (auto* pill : selector.pills)
    {
        SCOPED_TRACE (pill->text.toStdString());
        const float capitals = font.getStringWidthFloat (pill->text.toUpperCase());
        // Width is the upper-case text width rounded up plus 12 px padding, clamped to 30..280;
        // for example, capitals measuring 47.2 give 48 + 12 = 60.
        const int expectedWidth = juce::jlimit (30, 280, (int) std::ceil (capitals) + 12);
        // Pills in the first view may widen to reach the edge; those past it keep their width.
        const auto b = pill->getBounds();
        // `withWidth` swaps in the expected width so only x, y and height must match exactly,
        // because pills in the first view may have been widened.
        EXPECT_EQ (b.withWidth (expectedWidth), juce::Rectangle<int> (x, 6, expectedWidth, 31));
        if (b.getX() >= 703)
        {
            EXPECT_EQ (b.getWidth(), expectedWidth);
        }
        // Room for the capitals: no tag ends in an ellipsis.
        EXPECT_GE ((float) pill->getWidth(), capitals + 12.0f);
        // Advancing by the actual width makes any widening shift every later pill.
        x += b.getWidth() + 3;
    }

    // The line is wider than the browser, so it scrolls instead of wrapping.
    EXPECT_GT (x, 703);
    // The strip ends after the last pill plus its trailing 3 px margin.
    EXPECT_EQ (selector.strip.getWidth(), x);
    EXPECT_EQ (selector.viewport.getBounds(), selector.getLocalBounds());
}

// At each width, every pill is either fully visible, with its 3 px right margin, or starts at or
// past the right edge; none is cut.
TEST (TagSelectorComponentTest, AtFirstSightEveryPillIsWholeOrOutOfView)
{
    ThemeRig rig;
    for (const int width : { 120, 300, 451, 703, 880, 1400, 2000 })
    {
        SCOPED_TRACE (width);
        TagSelectorComponent selector (rig.source);
        selector.setBounds (0, 0, width, 41);
        int whole = 0;
        for (auto* pill : selector.pills)
        {
            const auto shown = shownBounds (selector, *pill);
            const bool inView = shown.getRight() <= width - 3;
            EXPECT_TRUE (inView || shown.getX() >= width) << pill->text << " at " << shown.toString();
            whole += inView ? 1 : 0;
        }
        EXPECT_GT (whole, 0);
        // The line still reaches its end when scrolled.
        EXPECT_EQ (selector.strip.getWidth(), juce::jmax (width, selector.pills.getLast()->getRight() + 3));
    }
}

TEST (TagSelectorComponentTest, PillWidthsStayWithinThirtyAndTwoHundredEighty)
{
    ThemeRig rig;
    TagSelectorComponent selector (rig.source);
    const auto font = rig.source.interfaceFont (14.0f);

    const struct
    {
        juce::String text;
        int expected;
    } cases[] = {
        { "i", 30 },
        { "", 30 },
        { juce::String::repeatedString ("WIDE ", 30), 280 },
        { "Percussion", (int) std::ceil (font.getStringWidthFloat ("PERCUSSION")) + 12 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (selector.pillWidthFor (c.text), c.expected) << c.text;
}

// At 2000 px every pill is on screen, so presses land without scrolling.
TEST (TagSelectorComponentTest, ClicksSelectAndReportTheTagDragsDoNot)
{
    ThemeRig rig;
    TagSelectorComponent selector (rig.source);
    selector.setBounds (0, 0, 2000, 41);
    std::vector<juce::String> reported;
    selector.onTagSelected = [&] (juce::String tag) { reported.push_back (tag); };

    EXPECT_EQ (selectedTexts (selector), std::vector<juce::String> { "All" });

    RowMouse::press (*pillOf (selector, "Keys"), 1);
    EXPECT_EQ (selectedTexts (selector), std::vector<juce::String> { "Keys" });
    EXPECT_EQ (selector.selectedTag, "Keys");

    // Pressing "All" reports an empty string; pressing it again while selected still reports,
    // giving two "" entries.
    RowMouse::press (*pillOf (selector, "All"), 1);
    RowMouse::press (*pillOf (selector, "All"), 1); // the selected pill reports again
    EXPECT_EQ (reported, (std::vector<juce::String> { "Keys", "", "" }));
    EXPECT_EQ (selectedTexts (selector), std::vector<juce::String> { "All" });

    // A drag neither reports nor changes the selection.
    RowMouse::drag (*pillOf (selector, "Wind"));
    EXPECT_EQ (reported.size(), 3u);
    EXPECT_EQ (selectedTexts (selector), std::vector<juce::String> { "All" });

    // Set from outside: no report; an unknown text (or another letter case) selects nothing.
    selector.setSelectedTagInternal ("Tonal");
    EXPECT_EQ (selectedTexts (selector), std::vector<juce::String> { "Tonal" });
    // Matching is case-sensitive, and an unmatched text clears every pill.
    selector.setSelectedTagInternal ("tonal");
    EXPECT_TRUE (selectedTexts (selector).empty());
    EXPECT_EQ (reported.size(), 3u);
}

// At 703 px "Wind" starts out of view, so reaching it needs scrolling.
TEST (TagSelectorComponentTest, InANarrowBrowserTheLastTagCanBeScrolledToAndChosen)
{
    ThemeRig rig;
    TagSelectorComponent selector (rig.source);
    selector.setBounds (0, 0, 703, 41);
    juce::String reported;
    selector.onTagSelected = [&] (juce::String tag) { reported = tag; };

    auto* wind = pillOf (selector, "Wind");
    ASSERT_NE (wind, nullptr);
    EXPECT_FALSE (selector.getLocalBounds().contains (shownBounds (selector, *wind)));

    // The ordinary vertical wheel moves the line sideways.
    juce::MouseWheelDetails wheel {};
    // A negative vertical delta scrolls the strip leftward; the loop stops after 20 steps so it
    // cannot spin forever.
    wheel.deltaY = -0.25f;
    for (int i = 0; i < 20 && ! selector.getLocalBounds().contains (shownBounds (selector, *wind)); ++i)
        wind->mouseWheelMove (RowMouse::event (*wind, 0, false), wheel);

    const auto shown = shownBounds (selector, *wind);
    EXPECT_TRUE (selector.getLocalBounds().contains (shown)) << shown.toString();
    // Scrolling stops at the strip's end, leaving Wind's right edge at 700.
    EXPECT_EQ (shown.getRight(), 703 - 3); // the line ends with its margin at the right edge

    RowMouse::press (*wind, 1);
    EXPECT_EQ (reported, "Wind");
    EXPECT_TRUE (wind->selected);

    // A new layout keeps the scrolled position.
    selector.setBounds (0, 0, 703, 41);
    // Laying out again at the same size must not reset the viewport's position.
    EXPECT_EQ (shownBounds (selector, *wind), shown);
}

TEST (TagSelectorComponentTest, PillsDrawInTheThemeColours)
{
    ThemeRig rig;
    TagSelectorComponent selector (rig.source);
    selector.setBounds (0, 0, 2000, 41);
    const auto all = pillOf (selector, "All")->getBounds();
    const auto bass = pillOf (selector, "Bass")->getBounds();

    const struct
    {
        int theme;
        juce::Colour fill, text;
    } themes[] = { { 0, juce::Colour (0x26ffffff), juce::Colour (0xb2e3e3e3) },
                   { 1, juce::Colour (0x1a000000), juce::Colour (0xff57677e) } };

    for (const auto& t : themes)
    {
        SCOPED_TRACE (t.theme);
        rig.setTheme (t.theme);
        // Processes queued messages so the theme change reaches the pills before rendering.
        drainMessages();
        const auto image = renderComponent (selector);
        saveSnapshot (image, "tag-selector-" + juce::String (t.theme));

        // The selected pill is filled to its corners' start; the unselected one only outlined.
        EXPECT_TRUE (coloursAt (image, { { all.getPosition() + juce::Point<int> (3, 2), t.fill, "selected fill" },
                                         { bass.getPosition() + juce::Point<int> (3, 2), juce::Colours::transparentBlack, "unselected inside" } }));
        // The strongest pixel inside "Bass", 3 px in from its outline, must carry the theme's text
        // colour.
        EXPECT_TRUE (drawnIn (strongestPixel (image, bass.reduced (3)), t.text));
    }
}
