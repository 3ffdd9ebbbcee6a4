/*
 * Builds three invisible buttons that report their index through onOptionChosen, and paints the
 * panel, labels and divider over them itself. For a preset, option 0 has no label and its button
 * is hidden, so only options 1 and 2 are laid out and drawn.
 */
#include "ui/presets/ThreeOptionPopup.h"

#include "ui/presets/DialogWidgets.h"
#include "ui/presets/PresetDialogFrame.h"
#include "ui/theme/SourceInfo.h"
#include "ui/theme/ThemeColours.h"

ThreeOptionPopup::ThreeOptionPopup (SourceInfo& source, std::function<void (int)> onChosen, bool pack)
    : isPack (pack), sourceInfo (source), onOptionChosen (std::move (onChosen))
{
    for (int i = 0; i < 3; ++i)
    {
        auto* button = optionButtons.add (new juce::TextButton ("Option " + juce::String (i + 1)));
        // Each button captures its own index, so option 0, 1 or 2 reaches the handler; the
        // callback is copied into a local first, so the call does not run from a function object
        // destroyed with the menu.
        button->onClick = [this, i]
        {
            // The handler may destroy this menu: it is the click's last act.
            if (auto chosen = onOptionChosen)
                chosen (i);
        };
        addHiddenButton (*this, *button);
    }
    if (! isPack)
        optionButtons[0]->setVisible (false);
}

juce::String ThreeOptionPopup::label (int option, bool pack)
{
    static const char* const packs[] = { "EDIT PACK", "EXPORT PACK", "DELETE PACK" };
    static const char* const presets[] = { "", "EDIT PRESET", "DELETE PRESET" };
    // An index outside 0..2 gives an empty string, as does preset option 0.
    return juce::isPositiveAndBelow (option, 3) ? juce::String ((pack ? packs : presets)[option]) : juce::String();
}

void ThreeOptionPopup::resized()
{
    // Rows share the height equally, three for a pack and two for a preset: 90 px gives rows of 30
    // or 45 px, and integer division leaves any remainder unused at the bottom.
    const int rowHeight = getHeight() / (isPack ? 3 : 2);
    auto area = getLocalBounds();
    for (int i = isPack ? 0 : 1; i < 3; ++i)
        optionButtons[i]->setBounds (area.removeFromTop (rowHeight));
}

void ThreeOptionPopup::paint (juce::Graphics& g)
{
    const auto panel = PresetDialogFrame::panelArea (getWidth(), getHeight());
    g.setColour (sourceInfo.colour (46));
    g.fillRoundedRectangle (panel, 6.0f);
    g.setColour (ThemeColours::darker (sourceInfo.colour (36), 2));
    g.drawRoundedRectangle (panel, 6.0f, 1.0f);

    g.setFont (sourceInfo.interfaceFont (16.0f));
    g.setColour (sourceInfo.colour (36));
    for (int i = isPack ? 0 : 1; i < 3; ++i)
    {
        const auto b = optionButtons[i]->getBounds();
        if (i == 2)
            g.drawLine ((float) b.getX() + 10.0f, (float) b.getY(), (float) b.getWidth() - 10.0f, (float) b.getY(), 1.0f);
        // The text starts 15 px in from the row's left edge and is vertically centred.
        g.drawText (label (i, isPack), juce::Rectangle<int> (b.getX() + 15, b.getY(), b.getWidth(), b.getHeight()), juce::Justification::centredLeft, true);
    }
}
