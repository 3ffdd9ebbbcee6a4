/*
 * Tests that the presets text editor look takes its colour ids from the theme in force when it is
 * built, and that text and outline follow the current theme at each paint while caret, selection
 * and background keep their construction values. The fixture owns a ThemeRig, a look bound to its
 * source and a 200 x 40 editor. SetUp attaches the look and TearDown detaches it. Tests switch
 * theme through the rig, render the editor (often at a scale factor), and probe pixel regions with
 * the LookAndFeelProbes helpers.
 */
#include "ui/lookandfeel/PresetsTextEditorLookAndFeel.h"

#include "ui/lookandfeel/LookAndFeelProbes.h"

#include <gtest/gtest.h>

using namespace quenloft_test;

namespace
{
// Expected text colours for theme 0 (called dark here) and theme 1 (called light).
const juce::Colour darkText (0xb2ffffff), lightText (0xff62748e);
// Expected outline colours as they appear in the rendered top edge, per theme.
const juce::Colour darkAccent (0xb25c5c5c), lightAccent (0xffaeb7c5);

class PresetsTextEditorLookAndFeelTest : public ::testing::Test
{
protected:
    ThemeRig rig;
    // Declared after rig so that rig.source exists when the look is built from it; reordering
    // these members would pass an unconstructed source.
    PresetsTextEditorLookAndFeel laf { rig.source };
    juce::TextEditor editor;

    void SetUp() override
    {
        editor.setLookAndFeel (&laf);
        editor.setSize (200, 40);
    }

    // Clears the editor's pointer to the look, so nothing refers to the look while the fixture is
    // torn down.
    void TearDown() override { editor.setLookAndFeel (nullptr); }

    // Returns the first child of the editor that is a juce::Viewport, or nullptr if there is none;
    // the scroll bar test reaches the vertical bar through it.
    static juce::Viewport* viewportOf (juce::TextEditor& e)
    {
        for (auto* child : e.getChildren())
            if (auto* viewport = dynamic_cast<juce::Viewport*> (child))
                return viewport;
        return nullptr;
    }
};
} // namespace

// Colours are read from the looks themselves, not from an editor. laf was built under the rig's
// starting theme, and lightLaf after switching to theme 1, so each look's values come from the
// theme of its own construction.
TEST_F (PresetsTextEditorLookAndFeelTest, ColourIdsComeFromTheThemeOfConstruction)
{
    rig.setTheme (1);
    PresetsTextEditorLookAndFeel lightLaf (rig.source);

    struct Row
    {
        int id;
        const char* name;
        juce::Colour dark, light;
    };
    // Background, shadow and selected-text colours have a zero alpha byte in both themes, and the
    // selection is opaque black in both.
    const Row table[] = {
        { juce::TextEditor::backgroundColourId, "background", juce::Colour (0x00303136), juce::Colour (0x00e2e8f0) },
        { juce::TextEditor::textColourId, "text", darkText, lightText },
        { juce::TextEditor::outlineColourId, "outline", juce::Colour (0xb2828282), juce::Colour (0xff323a48) },
        { juce::TextEditor::focusedOutlineColourId, "focused outline", juce::Colour (0xb2828282), juce::Colour (0xff323a48) },
        { juce::TextEditor::shadowColourId, "shadow", juce::Colour (0x00828282), juce::Colour (0x00323a48) },
        { juce::TextEditor::highlightColourId, "selection", juce::Colour (0xff000000), juce::Colour (0xff000000) },
        { juce::TextEditor::highlightedTextColourId, "selected text", juce::Colour (0x00a86eff), juce::Colour (0x008b51ff) },
        { juce::CaretComponent::caretColourId, "caret", juce::Colour (0xffa86eff), juce::Colour (0xff8b51ff) },
    };

    // The row name is streamed into each failure so that a mismatch says which colour id failed.
    for (const auto& row : table)
    {
        EXPECT_EQ (laf.findColour (row.id), row.dark) << row.name;
        EXPECT_EQ (lightLaf.findColour (row.id), row.light) << row.name;
    }
}

// The editor keeps the look built under theme 0 throughout. Only the rig's theme changes between
// renders.
TEST_F (PresetsTextEditorLookAndFeelTest, ThemeChangeRecoloursTextAndOutlineAtTheNextPaintButNotCaretOrSelection)
{
    editor.setText ("Warm pad", false);

    // Rendered at scale 4, so every probe rectangle is in editor units times 4. For example,
    // textArea (4, 4, 100, 30) becomes pixels (16, 16, 400, 120).
    auto image = renderComponent (editor, juce::Colours::transparentBlack, 4.0f);
    saveSnapshotOn (image, rig.source.colour (37), "preset_text_field_dark");
    const juce::Rectangle<int> textArea (4 * 4, 4 * 4, 100 * 4, 30 * 4);
    EXPECT_TRUE (inkMatches (image, textArea, darkText)) << "text";
    // The outline probe is a strip along the top edge, x 40 to 140 in editor units and one editor
    // pixel (4 image pixels) tall.
    EXPECT_TRUE (inkMatches (image, { 40 * 4, 0, 100 * 4, 4 }, darkAccent)) << "outline";
    // A textless area on the right must stay empty, so no background fill is painted.
    EXPECT_TRUE (blank (image, { 150 * 4, 8 * 4, 40 * 4, 24 * 4 })) << "no background";

    rig.setTheme (1);
    image = renderComponent (editor, juce::Colours::transparentBlack, 4.0f);
    saveSnapshotOn (image, rig.source.colour (37), "preset_text_field_light");
    EXPECT_TRUE (inkMatches (image, textArea, lightText)) << "text recoloured in the first paint";
    EXPECT_TRUE (inkMatches (image, { 40 * 4, 0, 100 * 4, 4 }, lightAccent)) << "outline";
    EXPECT_EQ (editor.findColour (juce::TextEditor::textColourId), lightText) << "text typed from now on";

    // Colours set on the look at construction stay as they were.
    EXPECT_EQ (editor.findColour (juce::CaretComponent::caretColourId), juce::Colour (0xffa86eff));
    EXPECT_EQ (editor.findColour (juce::TextEditor::highlightColourId), juce::Colour (0xff000000));
    EXPECT_EQ (editor.findColour (juce::TextEditor::backgroundColourId), juce::Colour (0x00303136));

    // Switching back checks that the recolouring follows every theme change, not only the first.
    rig.setTheme (0);
    image = renderComponent (editor, juce::Colours::transparentBlack, 4.0f);
    EXPECT_TRUE (inkMatches (image, textArea, darkText)) << "and back";
}

TEST_F (PresetsTextEditorLookAndFeelTest, SelectedTextIsHiddenUnderABlackSelection)
{
    editor.setText ("Warm pad", false);
    editor.selectAll();
    // Rendered at scale 2, so the line rectangle (8, 7, 40, 10) in editor units becomes pixels
    // (16, 14, 80, 20).
    const auto image = renderComponent (editor, juce::Colours::transparentBlack, 2.0f);
    saveSnapshotOn (image, rig.source.colour (37), "preset_text_field_selected");

    const juce::Rectangle<int> line (8 * 2, 7 * 2, 40 * 2, 10 * 2);
    int marked = 0;
    for (int y = line.getY(); y < line.getBottom(); ++y)
        for (int x = line.getX(); x < line.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // Every covered pixel must have all colour channels at or below 4, so no text colour
            // shows through. ASSERT stops at the first offending pixel instead of flooding the
            // output.
            ASSERT_LE (juce::jmax (c.getRed(), c.getGreen(), c.getBlue()), 4) << "text shows at " << x << ", " << y;
            marked += c.getAlpha() > 0 ? 1 : 0;
        }
    // Every pixel of the line must carry some alpha: 80 x 20 = 1600 marked pixels.
    EXPECT_EQ (marked, line.getWidth() * line.getHeight()) << "the selection covers the line";
}

TEST_F (PresetsTextEditorLookAndFeelTest, ScrollBarIsSixPixelsWithAShortenedRoundedThumb)
{
    EXPECT_EQ (laf.getDefaultScrollbarWidth(), 6);

    editor.setMultiLine (true);
    editor.setScrollbarsShown (true);
    editor.setSize (120, 100);
    // Twelve lines overflow the 100-pixel-high editor, which is what makes the vertical bar
    // visible.
    editor.setText ("one\ntwo\nthree\nfour\nfive\nsix\nseven\neight\nnine\nten\neleven\ntwelve", false);

    auto* viewport = viewportOf (editor);
    ASSERT_NE (viewport, nullptr);
    auto& bar = viewport->getVerticalScrollBar();
    ASSERT_TRUE (bar.isVisible());
    EXPECT_EQ (bar.getWidth(), 6);

    // The bar's bounds are mapped into editor coordinates because the render below is of the whole
    // editor.
    const auto barInEditor = editor.getLocalArea (&bar, bar.getLocalBounds());
    for (const auto& [theme, thumb] : { std::pair { 0, juce::Colour (0xff55565a) }, std::pair { 1, juce::Colour (0xffe7ecf2) } })
    {
        rig.setTheme (theme);
        const auto image = renderComponent (editor);
        saveSnapshotOn (image, rig.source.colour (37), "preset_text_field_scrollbar_" + juce::String (theme));
        // Probing the bar's centre column (x + 3 of 6) and its left column shows that the thumb
        // fills the full bar width.
        EXPECT_TRUE (coloursAt (image, { { { barInEditor.getX() + 3, barInEditor.getY() + 12 }, thumb, "thumb" },
                                         { { barInEditor.getX(), barInEditor.getY() + 12 }, thumb, "thumb, full width" } }))
            << theme;
    }

    // 0.98 of the framework's thumb: a bar drawn with a 100-px thumb ends before 98.
    const auto drawn = paintImage (6, 120, [&] (juce::Graphics& g) { laf.drawScrollbar (g, bar, 0, 0, 6, 120, true, 10, 100, false, false); });
    // The expected colour is the theme-1 thumb because the loop above leaves the rig on theme 1.
    // With the thumb starting at 10, it may reach at most row 10 + 98 = 108, which must stay
    // empty. Row 115 checks that no track is drawn below the thumb.
    EXPECT_TRUE (coloursAt (drawn, { { { 3, 60 }, juce::Colour (0xffe7ecf2), "thumb" },
                                     { { 3, 9 }, juce::Colours::transparentBlack, "before the thumb" },
                                     { { 3, 108 }, juce::Colours::transparentBlack, "past 0.98" },
                                     { { 3, 115 }, juce::Colours::transparentBlack, "no track" } }));
}
