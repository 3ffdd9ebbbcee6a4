#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class SourceInfo;

// What the save-preset and the edit-preset dialogs share: the three-column layout of their fields
// and the painting of their panel, header line, title and labels. The pack dialogs and menus share
// the frame (background, panel, header line and title) and the failure line; the start's notices
// (NoticeAlert) share the shortening of the paths the failure line names.
namespace PresetDialogFrame
{
struct Layout
{
    juce::Rectangle<int> cancel, save, name, creator, pack, description, tags, whole;
};

// The rectangles of a dialog of that size: three columns of (W - 6) / 3 - 24 starting at 12.
Layout layoutFor (int width, int height);

// The header's height, the y of its line: (H - 4) / 5.5.
float headerHeight (int height);

// The two dialogs differ only in their light-theme shades of the header line and the selection;
// the pack dialogs take the edit dialog's.
enum class Kind
{
    save,
    edit
};

// Colour 36 darkened twice; the save dialog keeps colour 36 itself in the light theme.
juce::Colour selectionBase (const SourceInfo& sourceInfo, Kind kind);
// The header line: the save dialog's selection base; the edit dialog's light theme brightens
// colour 36 twice instead.
juce::Colour lineColour (const SourceInfo& sourceInfo, Kind kind);

// Background, panel, header line and the title in a box from titleX; font keeps the kerning it
// gets here, and so does the graphics context.
void paintFrame (juce::Graphics&, const SourceInfo&, Kind, int width, int height, juce::Font& font, const juce::String& title, float titleX);

// The frame with the title from x = 12 and the five labels; font keeps the kerning it gets here.
void paint (juce::Graphics&, const SourceInfo&, Kind, int width, int height, juce::Font& font, const juce::String& title);

// The editors' colours of the current theme; called at every paint.
void colourEditor (juce::TextEditor&, const SourceInfo&, Kind);

// A field of the dialogs: font height 16, centred-left for single lines, top-left for the
// multi-line description.
void setUpEditor (juce::TextEditor&, const juce::Font& font, bool multiLine);

// The panel inside a dialog's background: 4 px in from the left, 2 from the top, 2 from the right
// and bottom.
juce::Rectangle<float> panelArea (int width, int height);

// The width of the title's box in the header: the whole title in the title's font (the dialogs'
// font with the kerning paintFrame gives it), at least 120 px.
float titleWidth (const juce::Font& font, const juce::String& title);

// Where a dialog says why its last action failed: the header, from past the title (drawn from
// titleX in font) to short of CANCEL, and from the panel's top to the header line. At the foot,
// a dialog as short as the editor's Design view shows it has no room below the PACK and
// DESCRIPTION boxes; the header has it at every size.
juce::Rectangle<float> failureArea (int width, int height, const juce::Font& font, const juce::String& title, float titleX);

// The words of a text wrapped into lines no wider than width in the font; a word too long for a
// line is cut, after a "/" where it has one, so that a path breaks between its folders.
juce::StringArray wrapWords (const juce::String& text, const juce::Font& font, float width);

// The paths a text names: what stands between quotes and holds a folder separator (a pack's or a
// file's own name holds none), as ranges of the text without the quotes.
std::vector<juce::Range<int>> pathsIn (const juce::String& text);

// The text as it is when fits accepts it; else with the fewest folders from the middle of each
// path it names left out for an ellipsis ("/home/…/presets/Pads/Warm.orrin") that fits accepts:
// each path's start and its end down to the file name stay. When even every folder a path can
// do without is not enough, the text with all of them left out, not accepted.
struct ShortenedText
{
    juce::String text;
    bool accepted = false;
};
ShortenedText shortenPaths (const juce::String& text, const std::function<bool (const juce::String& shown)>& fits);

// A failure text laid out in its area: its words wrapped into lines, in the largest font from 13
// down to 10 px in which every line is wide enough and all of them fit the area's height; a
// name too long for a line is cut, after a "/" where it has one. A text too long even at 10 px
// names a path there (between quotes, as the presets folder's own may be a long one): the
// fewest folders from the path's middle that let it fit give way to an ellipsis, its start and
// its end down to the file name shown, and it is still whole. A text too long even so keeps the
// lines that fit, the last ending in an ellipsis, and is not whole.
struct FailureLines
{
    juce::Font font;
    juce::StringArray lines;
    bool whole = true;
};
FailureLines layOutFailure (const juce::String& text, juce::Rectangle<float> area, const juce::Font& font);

// The failure text as laid out above, its lines centred in the area's height, in the warning
// colour of the theme; nothing for an empty text.
void paintFailure (juce::Graphics&, const SourceInfo&, const juce::String& text, juce::Rectangle<float> area, const juce::Font&);

// "init" in any letter case: the name of the start-up preset, never a saved one.
bool isReservedName (const juce::String& trimmedName);
} // namespace PresetDialogFrame
