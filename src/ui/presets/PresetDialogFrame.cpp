/*
 * Lays out and paints the shared frame of the preset dialogs and fits a save-failure message into
 * the header. layoutFor places the fields in three columns of the panel width, and paint draws the
 * backdrop, header line, title and labels at heights derived from headerHeight. paintFrame leaves
 * the caller's font with the title's kerning. layOutFailure tries smaller fonts, then
 * middle-shortened quoted paths, then a cut last line, and paintFailure draws its result.
 */
#include "ui/presets/PresetDialogFrame.h"

#include "ui/theme/SourceInfo.h"
#include "ui/theme/ThemeColours.h"
#include "ui/widgets/TextFitting.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace PresetDialogFrame
{
Layout layoutFor (int width, int height)
{
    // The panel is 6 pixels narrower than the component, and each column is a third of it. For a
    // 906 x 400 dialog: w = 900, third = 300, fieldW = 276, CANCEL at x 756, SAVE at 828,
    // first-column rows at y 133, 224 and 314.
    const int w = std::max (0, width - 6);
    const int third = w / 3;
    const int twoThirds = (2 * w) / 3;
    const int fieldW = third - 24;

    Layout l;
    l.cancel = { w - 144, 10, 68, 34 };
    l.save = { w - 72, 10, 68, 34 };
    l.name = { 12, height / 3, fieldW, 36 };
    l.creator = { 12, height / 2 + 24, fieldW, 36 };
    l.pack = { 12, (2 * height) / 3 + 48, fieldW, 36 };
    l.description = { third + 12, height / 3, fieldW, 186 };
    l.tags = { twoThirds + 12, height / 3, fieldW, 180 };
    l.whole = { 0, 0, width, height };
    return l;
}

float headerHeight (int height)
{
    // The panel height over 5.5: a height of 400 gives 396 / 5.5 = 72.
    return (float) std::max (0, height - 4) / 5.5f;
}

juce::Colour selectionBase (const SourceInfo& sourceInfo, Kind kind)
{
    const auto c = sourceInfo.colour (36);
    // Only the save dialog in the light theme uses colour 36 as is; every other case darkens it.
    return sourceInfo.isLight() && kind == Kind::save ? c : ThemeColours::darker (c, 2);
}

juce::Colour lineColour (const SourceInfo& sourceInfo, Kind kind)
{
    // The edit dialog in the light theme gets a brighter line than its selection; all others share
    // the selection base.
    if (sourceInfo.isLight() && kind == Kind::edit)
        return ThemeColours::brighter (sourceInfo.colour (36), 2);
    return selectionBase (sourceInfo, kind);
}

void paintFrame (juce::Graphics& g, const SourceInfo& sourceInfo, Kind kind, int width, int height, juce::Font& font, const juce::String& title, float titleX)
{
    const bool light = sourceInfo.isLight();
    g.setColour (sourceInfo.colour (37));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 6.0f);

    const auto panel = panelArea (width, height);
    g.setColour (light ? sourceInfo.colour (46) : sourceInfo.colour (46).darker (0.22f));
    g.fillRoundedRectangle (panel, 6.0f);

    const float band = headerHeight (height);
    const auto c36 = sourceInfo.colour (36);
    g.setColour (lineColour (sourceInfo, kind));
    g.drawLine (4.0f, band, 4.0f + panel.getWidth(), band, 1.0f);

    font = font.withExtraKerningFactor (0.02f);
    g.setFont (font);
    g.setColour (light ? c36 : juce::Colours::white);
    // The header is free up to the buttons at its right end: the title box grows to the whole title.
    g.drawText (title, juce::Rectangle<float> (titleX, (float) (int) ((band - 18.0f) * 0.5f), PresetDialogFrame::titleWidth (font, title), 18.0f),
                juce::Justification::centredLeft, true);
}

void paint (juce::Graphics& g, const SourceInfo& sourceInfo, Kind kind, int width, int height, juce::Font& font, const juce::String& title)
{
    paintFrame (g, sourceInfo, kind, width, height, font, title, 12.0f);

    const float w = (float) std::max (0, width - 6);
    const float band = headerHeight (height);
    g.setColour (ThemeColours::brighter (sourceInfo.colour (36)));
    const auto label = [&g] (const char* text, int x, int y)
    {
        g.drawText (text, juce::Rectangle<float> ((float) x, (float) y, 120.0f, 18.0f), juce::Justification::centredLeft, true);
    };
    // Labels are 120 x 18 boxes; for a 72-pixel header the first row is at y 88, CREATOR at 184
    // and PACK at 276.
    const int firstRow = (int) (band + 16.0f);
    label ("PRESET NAME", 13, firstRow);
    label ("DESCRIPTION", (int) (w / 3.0f + 12.0f), firstRow);
    label ("TAGS", (int) (2.0f * w / 3.0f + 12.0f), firstRow);
    label ("CREATOR", 13, (int) ((band + 20.0f) * 2.0f));
    label ("PACK", 13, (int) ((band + 20.0f) * 3.0f));
}

void colourEditor (juce::TextEditor& editor, const SourceInfo& sourceInfo, Kind kind)
{
    // Highlight and highlighted text share one translucent colour, while background and shadow are
    // fully transparent so the panel shows through.
    const auto selection = selectionBase (sourceInfo, kind).withAlpha ((juce::uint8) 0x21);
    editor.setColour (juce::TextEditor::backgroundColourId, sourceInfo.colour (46).withAlpha ((juce::uint8) 0));
    editor.setColour (juce::TextEditor::textColourId, sourceInfo.colour (36));
    editor.setColour (juce::TextEditor::highlightColourId, selection);
    editor.setColour (juce::TextEditor::highlightedTextColourId, selection);
    editor.setColour (juce::TextEditor::shadowColourId, selection.withAlpha ((juce::uint8) 0));
    editor.setColour (juce::CaretComponent::caretColourId, sourceInfo.colour (2));
}

void setUpEditor (juce::TextEditor& editor, const juce::Font& font, bool multiLine)
{
    editor.setFont (font.withHeight (16.0f));
    if (multiLine)
    {
        editor.setJustification (juce::Justification::topLeft);
        editor.setMultiLine (true, true);
        editor.setReturnKeyStartsNewLine (true);
        editor.setScrollbarsShown (true);
        editor.setCaretVisible (true);
    }
    else
    {
        editor.setJustification (juce::Justification::centredLeft);
    }
}

juce::Rectangle<float> panelArea (int width, int height)
{
    return { 4.0f, 2.0f, (float) std::max (0, width - 6), (float) std::max (0, height - 4) };
}

float titleWidth (const juce::Font& font, const juce::String& title)
{
    return std::max (120.0f, std::ceil (TextFitting::widthOf (font, title)));
}

juce::Rectangle<float> failureArea (int width, int height, const juce::Font& font, const juce::String& title, float titleX)
{
    // Clear of the title by a gap as wide as the one before CANCEL.
    constexpr float gap = 16.0f;
    // Uses the same 0.02 kerning that paintFrame sets, so this matches the drawn title's width and
    // the message starts past it.
    const float left = titleX + titleWidth (font.withExtraKerningFactor (0.02f), title) + gap;
    // Stops a gap before CANCEL's left edge at w - 144; for width 906 that is 900 - 144 - 16 =
    // 740.
    const float right = (float) (std::max (0, width - 6) - 144) - gap;
    const float top = panelArea (width, height).getY() + 2.0f;
    const float bottom = headerHeight (height) - 3.0f;
    return { left, top, std::max (0.0f, right - left), std::max (0.0f, bottom - top) };
}

namespace
{
// The longest start of word no wider than width, at least one character; after its last "/" when
// it has one there, so that a path breaks between its folders.
int cutOf (const juce::String& word, const juce::Font& font, float width)
{
    int fits = 1;
    // Grows one character at a time from a single one, so even a first character wider than width
    // is returned.
    while (fits < word.length() && TextFitting::widthOf (font, word.substring (0, fits + 1)) <= width)
        ++fits;
    const int slash = word.substring (0, fits).lastIndexOfChar ('/');
    // Cuts after the last slash only when the word goes on. A slash at index 0 is ignored. For
    // ab/cdef with five characters fitting, the cut falls at 3, after ab/.
    return slash > 0 && fits < word.length() ? slash + 1 : fits;
}

const juce::String& ellipsis()
{
    static const juce::String e (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
    return e;
}

juce::StringArray partsOf (const juce::String& path)
{
    return juce::StringArray::fromTokens (path, path.containsChar ('/') ? "/" : "\\", {});
}

// The folders a path can do without: all but its first part (the root, or a drive) and its last
// (the file or folder it names).
int droppableFolders (const juce::String& path)
{
    return std::max (0, partsOf (path).size() - 2);
}

// The path with drop of its folders (at most all it can do without) left out for an ellipsis:
// from its middle, the end keeping one more than the start when they differ, as it says which
// file of the library is meant.
juce::String shortenedPath (const juce::String& path, int drop)
{
    const auto parts = partsOf (path);
    const int droppable = parts.size() - 2;
    if (droppable < 1)
        return path;
    // kept counts the middle folders that stay; head is the root plus half of them, the rest going
    // to the end. Parts root/a/b/c/d/file with drop 1 give kept 3 and head 2: root, a, the
    // ellipsis, c, d, file; drop 4 leaves root, the ellipsis, file.
    const int kept = droppable - std::min (drop, droppable);
    const int head = 1 + kept / 2;
    juce::StringArray shown;
    for (int i = 0; i < head; ++i)
        shown.add (parts[i]);
    shown.add (ellipsis());
    for (int i = parts.size() - (kept - kept / 2) - 1; i < parts.size(); ++i)
        shown.add (parts[i]);
    return shown.joinIntoString (path.containsChar ('/') ? "/" : "\\");
}
} // namespace

juce::StringArray wrapWords (const juce::String& text, const juce::Font& font, float width)
{
    juce::StringArray lines;
    juce::String line;
    for (auto word : juce::StringArray::fromTokens (text, " ", {}))
    {
        if (word.isEmpty())
            continue;
        const auto joined = line.isEmpty() ? word : line + " " + word;
        if (TextFitting::widthOf (font, joined) <= width)
        {
            line = joined;
            continue;
        }
        if (line.isNotEmpty())
            lines.add (line);
        // A word too wide even alone is broken with cutOf, one piece per line. Its last piece
        // starts the next line and may still take words. A single character wider than width stays
        // whole.
        while (word.length() > 1 && TextFitting::widthOf (font, word) > width)
        {
            const int cut = cutOf (word, font, width);
            lines.add (word.substring (0, cut));
            word = word.substring (cut);
        }
        line = word;
    }
    if (line.isNotEmpty())
        lines.add (line);
    return lines;
}

std::vector<juce::Range<int>> pathsIn (const juce::String& text)
{
    std::vector<juce::Range<int>> paths;
    for (int open = text.indexOfChar ('"'); open >= 0;)
    {
        const int close = text.indexOfChar (open + 1, '"');
        if (close < 0)
            break;
        // Only quoted text holding a slash or backslash counts, and the range leaves the quotes
        // out; an unmatched last quote ends the search.
        if (const auto inside = text.substring (open + 1, close); inside.containsChar ('/') || inside.containsChar ('\\'))
            paths.push_back ({ open + 1, close });
        open = text.indexOfChar (close + 1, '"');
    }
    return paths;
}

ShortenedText shortenPaths (const juce::String& text, const std::function<bool (const juce::String&)>& fits)
{
    if (fits (text))
        return { text, true };

    const auto paths = pathsIn (text);
    auto shortest = text;
    // Each round drops one more folder from every quoted path at once, stopping when no path has
    // any left; shortest then keeps the most shortened text.
    for (int drop = 1;; ++drop)
    {
        juce::String shown;
        int from = 0;
        bool droppedMore = false;
        for (const auto& path : paths)
        {
            const auto original = text.substring (path.getStart(), path.getEnd());
            shown << text.substring (from, path.getStart()) << shortenedPath (original, drop);
            droppedMore = droppedMore || drop <= droppableFolders (original);
            from = path.getEnd();
        }
        if (! droppedMore)
            break;
        shortest = shown + text.substring (from);
        if (fits (shortest))
            return { shortest, true };
    }
    return { shortest, false };
}

FailureLines layOutFailure (const juce::String& text, juce::Rectangle<float> area, const juce::Font& font)
{
    FailureLines laid;
    // Leaves its wrapping in laid.lines, so after any accepted call laid already holds the lines
    // to draw.
    const auto layOut = [&laid, &area] (const juce::String& shown)
    {
        laid.lines = wrapWords (shown, laid.font, area.getWidth());
        return (float) laid.lines.size() * laid.font.getHeight() <= area.getHeight();
    };
    // Sizes 13 down to 10 in half steps; if none fits, laid.font stays at 10 for the steps that
    // follow.
    for (float height = 13.0f; height >= 10.0f; height -= 0.5f)
    {
        laid.font = font.withExtraKerningFactor (0.0f).withHeight (height);
        if (layOut (text))
            return laid;
    }

    // A path too long for the header even in the smallest font: the fewest folders from its
    // middle give way to an ellipsis, its start and its end down to the file name stay.
    const auto shortest = shortenPaths (text, layOut);
    if (shortest.accepted)
        return laid;

    // As many lines as the area holds, the last cut short.
    layOut (shortest.text);
    // At least one line is kept even when the area is shorter than one line.
    const int room = std::max (1, (int) (area.getHeight() / laid.font.getHeight()));
    laid.whole = false;
    laid.lines.removeRange (room, laid.lines.size());
    auto& last = laid.lines.getReference (laid.lines.size() - 1);
    // Characters come off the last line until it and the ellipsis fit; trailing blanks are trimmed
    // before the ellipsis is added.
    while (last.isNotEmpty() && TextFitting::widthOf (laid.font, last + ellipsis()) > area.getWidth())
        last = last.dropLastCharacters (1);
    last = last.trimEnd() + ellipsis();
    return laid;
}

void paintFailure (juce::Graphics& g, const SourceInfo& sourceInfo, const juce::String& text, juce::Rectangle<float> area, const juce::Font& font)
{
    if (text.isEmpty())
        return;
    // In the warning red of either theme.
    const auto laid = layOutFailure (text, area, font);
    const float lineHeight = laid.font.getHeight();
    g.setColour (ThemeColours::warning (sourceInfo.isLight()));
    g.setFont (laid.font);
    // The lines are centred vertically: three 12-pixel lines in an area centred at y 36 start at y
    // 18.
    float y = area.getCentreY() - lineHeight * (float) laid.lines.size() * 0.5f;
    for (const auto& line : laid.lines)
    {
        g.drawText (line, juce::Rectangle<float> (area.getX(), y, area.getWidth(), lineHeight), juce::Justification::centredLeft, false);
        y += lineHeight;
    }
}

bool isReservedName (const juce::String& trimmedName)
{
    // Compared case-insensitively, so Init or INIT is reserved too; the dialog trims the name
    // before asking.
    return trimmedName.equalsIgnoreCase ("init");
}
} // namespace PresetDialogFrame
