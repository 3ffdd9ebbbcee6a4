/*
 * Draws the theme dot and the menu icon button, and runs the settings menu that opens below that
 * button. The menu builds one switch per parameter it is given and paints its own labels and
 * separator lines on a grid of rows of equal height, while two transparent link buttons lie over
 * the manual and updates labels. It hides on Escape, when focus leaves it, or when a global mouse
 * listener sees a press outside both the menu and its button; the listener is attached only while
 * the menu is visible. "Save as default" writes the current switch states, palette index and scale
 * as one JSON object to the defaults file.
 */
#include "ui/presets/RMainMenu.h"

#include "BinaryData.h"
#include "library/PresetWrites.h"
#include "ui/theme/ThemeColours.h"

namespace
{
// A missing parameter counts as off.
bool isOn (const juce::AudioParameterBool* parameter)
{
    return parameter != nullptr && parameter->get();
}
} // namespace

ThemeButton::ThemeButton() : juce::Button ("ThemeButton")
{
    setClickingTogglesState (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void ThemeButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // Theme 0 paints white and any other theme black. A press darkens white to 212 (255 / 1.2) and
    // leaves black at 0. Hovering keeps white at 255 and lifts black to 23 (255 - 255 / 1.1).
    const int base = themeIndex == 0 ? 255 : 0;
    int channel = base;
    if (down)
        channel = (int) ((float) base / 1.2f);
    else if (highlighted)
        channel = (int) (255.0f - (float) (255 - base) / 1.1f);

    // The circle takes the shorter side of a box inset 2 px on each side and sits centred in it.
    const auto w = (float) std::max (0, getWidth() - 4), h = (float) std::max (0, getHeight() - 4);
    const auto d = std::min (w, h);
    g.setColour (juce::Colour ((juce::uint8) channel, (juce::uint8) channel, (juce::uint8) channel, (juce::uint8) 0xB2));
    g.fillEllipse (w / 2.0f + 2.0f - d / 2.0f, h / 2.0f + 2.0f - d / 2.0f, d, d);
}

RMainMenuButton::RMainMenuButton (SourceInfo& source) : juce::Button (juce::String()), sourceInfo (source)
{
    icon = juce::Drawable::createFromImageData (BinaryData::menuicon_svg, BinaryData::menuicon_svgSize);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setName ("menuButt");
}

void RMainMenuButton::paintButton (juce::Graphics& g, bool, bool)
{
    if (icon == nullptr)
        return;

    // replaceColour changes the drawable itself, so each paint converts whichever scheme the icon
    // was left in. When it already matches the theme, the call finds nothing to replace.
    const auto lightText = sourceInfo.colour (1, 36);
    const auto darkText = juce::Colour (0xB2FFFFFF);
    if (sourceInfo.isLight())
        icon->replaceColour (darkText, lightText);
    else
        icon->replaceColour (lightText, darkText);

    const auto opacity = isMouseOver (false) ? 0.75f : 1.0f;
    // Centres the icon as if it were 24 px square.
    icon->drawAt (g, (float) (getWidth() - 24) / 2.0f, (float) (getHeight() - 24) / 2.0f, opacity);
}

RMainMenu::RMainMenu (SourceInfo& source, juce::AudioParameterChoice* palette, juce::AudioParameterBool* tooltips,
                      juce::AudioParameterBool* limiter, juce::AudioParameterBool* openGL, juce::Component* button,
                      bool standalone, juce::AudioParameterBool* midiCC, juce::AudioParameterBool* midiLearn,
                      juce::File file)
    : sourceInfo (source), saveToggle (source), menuButton (button), isStandalone (standalone),
      palettePicker (palette), tooltipsParameter (tooltips), limiterParameter (limiter), openGLParameter (openGL),
      midiCCParameter (midiCC), defaultsFile (std::move (file))
{
    // A switch exists only for a parameter that was given; resized skips null switches.
    for (const auto& entry : { std::make_pair (&tooltipsToggle, tooltips), std::make_pair (&limiterToggle, limiter),
                         std::make_pair (&openGLToggle, openGL) })
        if (entry.second != nullptr)
        {
            *entry.first = std::make_unique<RToggle> (sourceInfo, entry.second, nullptr);
            addAndMakeVisible (entry.first->get());
        }

    setVisible (false);
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (true);
    addAndMakeVisible (themeButton);

    // The two MIDI rows are added only in the standalone app and only when both parameters exist.
    // Each adds one row height to the grid.
    if (isStandalone && midiCC != nullptr && midiLearn != nullptr)
    {
        midiLearnToggle = std::make_unique<RToggle> (sourceInfo, midiLearn, nullptr);
        midiCCToggle = std::make_unique<RToggle> (sourceInfo, midiCC, nullptr);
        addAndMakeVisible (*midiLearnToggle);
        addAndMakeVisible (*midiCCToggle);
        rowCount += 2.0f;
    }

    addAndMakeVisible (saveToggle);
    for (auto* link : { &manualLink, &updatesLink })
    {
        addAndMakeVisible (*link);
        link->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        // The links are invisible hit areas; paint draws their text underneath them.
        link->setAlpha (0.0f);
    }
    manualLink.onClick = [this] { if (openLink) openLink (juce::URL (manualAddress)); };
    updatesLink.onClick = [this] { if (openLink) openLink (juce::URL (updatesAddress)); };

    saveToggle.onClick = [this] { saveAsDefault(); };

    // The menu keeps the focus while its rows are clicked: focus leaving it means leaving it.
    for (auto* child : getChildren())
    {
        child->setWantsKeyboardFocus (false);
        child->setMouseClickGrabsKeyboardFocus (false);
    }
}

bool RMainMenu::keyPressed (const juce::KeyPress& key)
{
    // Any other key, or a key while hidden, returns false so the key goes on to other handlers.
    if (key != juce::KeyPress::escapeKey || ! isVisible())
        return false;
    setVisible (false);
    return true;
}

void RMainMenu::focusLost (FocusChangeType)
{
    if (! isVisible())
        return;
    // Focus moving to the menu or to one of its rows keeps it open.
    auto* now = getCurrentlyFocusedComponent();
    if (now != nullptr && (now == this || isParentOf (now)))
        return;
    // A press on the button toggles the menu itself.
    if (menuButton != nullptr
        && (menuButton->isMouseButtonDown() || (now != nullptr && (now == menuButton || menuButton->isParentOf (now)))))
        return;
    setVisible (false);
}

RMainMenu::~RMainMenu()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

void RMainMenu::visibilityChanged()
{
    // Presses anywhere matter only while the menu is open; a global listener also keeps JUCE
    // asking the display for the pointer ten times a second.
    auto& desktop = juce::Desktop::getInstance();
    // Removing first keeps the listener from being registered twice when the menu is shown again.
    desktop.removeGlobalMouseListener (this);
    if (isVisible())
        desktop.addGlobalMouseListener (this);
}

juce::String RMainMenu::globalDefaultsText (bool tooltips, bool limiter, bool openGL, bool midiCC, int colour, float uiScale)
{
    // The var takes ownership of the object, so it lives as long as `defaults`.
    auto* object = new juce::DynamicObject();
    juce::var defaults (object);
    object->setProperty ("tooltips", tooltips);
    object->setProperty ("limiter", limiter);
    object->setProperty ("opengl", openGL);
    object->setProperty ("midiCC", midiCC);
    object->setProperty ("color", colour);
    object->setProperty ("uiScale", (double) uiScale);
    // The second argument puts the JSON on a single line.
    return juce::JSON::toString (defaults, true);
}

void RMainMenu::saveAsDefault()
{
    // With no palette parameter, colour index 0 is saved.
    const auto colour = palettePicker != nullptr ? palettePicker->getIndex() : 0;
    // MIDI CC is saved as on only when the MIDI rows exist.
    const auto text = globalDefaultsText (isOn (tooltipsParameter), isOn (limiterParameter), isOn (openGLParameter),
                                          hasMidiRows() && isOn (midiCCParameter), colour, scale);
    const auto bytes = text.toStdString();
    // The menu lights the switch whatever happens; a failed write keeps the previous file.
    PresetWrites::replaceWholeFile (defaultsFile, bytes.data(), bytes.size());
}

void RMainMenu::resized()
{
    const int W = std::max (0, getWidth() - 4), H = std::max (0, getHeight() - 4);
    const auto n = rowCount;
    // Rows split the inner height evenly. With H 280 and n 7, rowHeight is 40 and rowTop (4) is
    // 160.
    const auto rowHeight = (int) ((float) H / n);
    const auto rowTop = [H, n] (int k) { return (int) ((float) (k * H) / n); };

    themeButton.setBounds (W - 36, 0, 18, rowHeight);

    // The switch rows are fixed at 1 to 5, below the colour-theme row 0. The switch sits 9 px
    // below its row's top.
    const std::pair<RToggle*, int> switches[] = { { tooltipsToggle.get(), 1 }, { limiterToggle.get(), 2 }, { openGLToggle.get(), 3 },
                                                  { midiCCToggle.get(), 4 }, { midiLearnToggle.get(), 5 } };
    for (const auto& [toggle, row] : switches)
        if (toggle != nullptr)
            toggle->setBounds (20, (int) ((float) (row * H) / n + 9.0f), 26, 15);

    // The save, manual and updates rows follow directly after the last switch row.
    const int first = hasMidiRows() ? 6 : 4;
    saveRow = { textIndent, rowTop (first), W, rowHeight };
    manualRow = { textIndent, rowTop (first + 1), W, rowHeight };
    updatesRow = { textIndent, rowTop (first + 2), W, rowHeight };
    // The save switch is placed at the row's text indent; its label is painted at x 60.
    saveToggle.setBounds (saveRow.getX(), saveRow.getY() + 6, 26, 15);
    manualLink.setBounds (manualRow);
    updatesLink.setBounds (updatesRow);
}

void RMainMenu::paint (juce::Graphics& g)
{
    const int W = std::max (0, getWidth() - 4), H = std::max (0, getHeight() - 4);
    const auto n = rowCount;
    const auto r = (float) H / n;
    const auto box = juce::Rectangle<float> (2.0f, 2.0f, (float) W, (float) H);
    const auto text = sourceInfo.colour (36);

    g.setColour (sourceInfo.colour (46));
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (sourceInfo.colour (44));
    g.drawRoundedRectangle (box, 4.0f, 2.0f);

    // The label boxes reach past the panel's right edge; a label ends at the panel's inner edge,
    // its font made smaller (down to 70 %) where the words would not fit at 16 px, and only then
    // cut with an ellipsis.
    const auto font = sourceInfo.interfaceFont (16.0f);
    // The drawn width is clamped to the caller's width and to the panel's inner edge. For a box
    // 100 px wide and text 125 px wide, the height is 16 × 100 / 125 = 12.8. For text 200 px wide
    // the height stops at 11.2 px and the last drawText argument adds the ellipsis.
    const auto label = [&g, &font, W] (const juce::String& s, int x, int y, int w, int h)
    {
        const auto width = std::max (0, std::min (w, W - 2 - x));
        const auto natural = font.getStringWidthFloat (s);
        const auto height = natural > (float) width && natural > 0.0f
                              ? std::max (16.0f * 0.7f, 16.0f * (float) width / natural)
                              : 16.0f;
        g.setFont (font.withHeight (height));
        g.drawText (s, x, y, width, h, juce::Justification::centredLeft, true);
    };

    g.setColour (text);
    label ("COLOR THEME", 20, 0, W, (int) r);

    g.setColour (ThemeColours::darker (text, 2));
    // With the MIDI rows, the labels and this line move 2 px lower.
    const auto firstLine = hasMidiRows() ? r + 2.0f : r;
    g.drawHorizontalLine ((int) firstLine, 18.0f, (float) (W - 18));

    g.setColour (text);
    if (hasMidiRows())
    {
        const char* names[] = { "TOOLTIPS", "LIMITER", "OPENGL", "MIDI CC", "MIDI LEARN" };
        for (int i = 1; i <= 5; ++i)
            label (names[i - 1], 60, (int) ((float) i * r + 2.0f), W, (int) r);
    }
    else
    {
        label ("TOOLTIPS", 60, (int) (r + 1.0f), W, (int) r);
        label ("LIMITER", 60, (int) (2.0f * r + 1.0f), W, (int) r);
        label ("OPENGL", 60, (int) (3.0f * r + 2.0f), W, (int) r);
    }

    g.setColour (ThemeColours::darker (text, 2));
    // This line falls at the top of the manual row and sets the two links apart from the save row.
    const auto secondLine = (float) ((hasMidiRows() ? 7 : 5) * H) / n;
    g.drawHorizontalLine ((int) secondLine, 18.0f, (float) (W - 18));

    g.setColour (text);
    label ("SAVE AS DEFAULT", 60, saveRow.getY(), saveRow.getWidth(), saveRow.getHeight());
    label ("GET MANUAL", manualRow.getX(), manualRow.getY(), manualRow.getWidth(), manualRow.getHeight());
    label ("CHECK FOR UPDATES", updatesRow.getX(), updatesRow.getY(), updatesRow.getWidth(), updatesRow.getHeight());
}

void RMainMenu::mouseDown (const juce::MouseEvent& e)
{
    if (! isVisible())
        return;

    // Presses arrive here from the global listener as well, so the component that was actually hit
    // decides. A press with no originating component closes the menu.
    auto* origin = e.originalComponent;
    if (origin != nullptr)
    {
        if (origin == this || isParentOf (origin))
            return;
        // Presses on the menu button are left to the button, which toggles the menu itself.
        if (menuButton != nullptr && (origin == menuButton || menuButton->isParentOf (origin)))
            return;
    }

    setVisible (false);
}
