/*
 * Styles the preset and pack dialogs' text fields from SourceInfo. The constructor fixes colour
 * ids once, from the theme in force at that moment. followTheme then reapplies the text colour
 * from both paint hooks, so typed text follows a later theme change without a new look-and-feel.
 * The outline and the scroll-bar thumb are painted directly from the current theme at each call,
 * so they ignore the ids set here.
 */
#include "ui/lookandfeel/PresetsTextEditorLookAndFeel.h"

#include "ui/lookandfeel/LookAndFeelColours.h"
#include "ui/theme/SourceInfo.h"

PresetsTextEditorLookAndFeel::PresetsTextEditorLookAndFeel (SourceInfo& source) : sourceInfo (source)
{
    const auto text = sourceInfo.colour (36);
    const auto outline = ThemeColours::darker (text, 2);

    // An alpha of zero leaves the field fully transparent, so only what lies behind the editor
    // shows through.
    setColour (juce::TextEditor::backgroundColourId, sourceInfo.colour (46).withAlpha ((juce::uint8) 0));
    setColour (juce::TextEditor::textColourId, text);
    setColour (juce::TextEditor::outlineColourId, outline);
    setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff000000));
    setColour (juce::TextEditor::highlightedTextColourId, sourceInfo.colour (2).withAlpha ((juce::uint8) 0));
    setColour (juce::TextEditor::focusedOutlineColourId, outline);
    setColour (juce::TextEditor::shadowColourId, outline.withAlpha ((juce::uint8) 0));
    setColour (juce::CaretComponent::caretColourId, sourceInfo.colour (2));
}

void PresetsTextEditorLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int, int width, int,
                                                  bool, int thumbStartPosition, int thumbSize, bool, bool)
{
    g.setColour (sourceInfo.colour (46).brighter (0.22f));
    // The thumb is drawn 2% shorter than JUCE's thumb size, which leaves a small gap at its far
    // end. It uses x and width as for a vertical bar whatever the orientation, with 4-pixel
    // corners.
    g.fillRoundedRectangle ((float) x, (float) thumbStartPosition, (float) width, (float) thumbSize * 0.98f, 4.0f);
}

// Six pixels matches the slim bar drawn in drawScrollbar.
int PresetsTextEditorLookAndFeel::getDefaultScrollbarWidth() { return 6; }

void PresetsTextEditorLookAndFeel::followTheme (juce::TextEditor& editor)
{
    // Setting an unchanged colour id repaints nothing, so doing this at every paint is cheap.
    editor.applyColourToAllText (sourceInfo.colour (36), true);
}

// The editor paints its background before its text and its outline after: recolouring here
// already shows the new theme's text in the first paint after a change.
void PresetsTextEditorLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    followTheme (editor);
    juce::LookAndFeel_V4::fillTextEditorBackground (g, width, height, editor);
}

void PresetsTextEditorLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // The text colour is reapplied here as well, so the outline pass also carries the current
    // theme.
    followTheme (editor);

    g.setColour (LookAndFeelColours::accent (sourceInfo));
    // Offsetting by half a pixel and shrinking by one keeps the 0.8-pixel stroke on pixel centres
    // and inside the right and bottom edges.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) (width - 1), (float) (height - 1), 4.0f, 0.8f);
}
