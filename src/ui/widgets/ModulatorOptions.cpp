/*
 * Runs the three-dot button that opens a control's routing list or removes its selected routing.
 * The button owns the list and lends it to an asynchronous pop-up menu as a custom item, so the
 * destructor closes any menu still showing it. The owner pushes record copies through setState,
 * which rebuilds the list.
 */
#include "ui/widgets/ModulatorOptions.h"

#include <BinaryData.h>

// The list gets callbacks that do nothing, which meets its rule that both callbacks must hold a
// target.
ModulatorOptions::ModulatorOptions (ModMatrix& matrixToUse, SourceInfo& source, int knobIdToUse)
    : matrix (matrixToUse),
      knobId (knobIdToUse),
      sourceInfo (source),
      list (source, matrixToUse, [] (float, bool) {}, [] {}),
      menuLookAndFeel (source)
{
}

ModulatorOptions::~ModulatorOptions()
{
    // A menu still open borrows the list: close it rather than leave it showing a dead list.
    if (list.getParentComponent() != nullptr)
        juce::PopupMenu::dismissAllActiveMenus();
}

void ModulatorOptions::setState (std::vector<QuenloftCore::Mod> records, int selectedId)
{
    list.setState (std::move (records), selectedId);
}

void ModulatorOptions::mouseDown (const juce::MouseEvent& event)
{
    // The matrix reference is copied before the call and nothing of this button is used after it.
    if (event.mods.isRightButtonDown())
    {
        auto& m = matrix;
        const auto selected = m.getSelectedModForKnob (knobId).id;
        // The owner may rebuild or hide this button while it is told of the removal.
        if (selected > 0)
            m.removeModification (selected);
        return;
    }

    juce::PopupMenu menu;
    menu.setLookAndFeel (&menuLookAndFeel);
    // The menu item borrows the list without owning it; its height is one row height per row.
    menu.addCustomItem (1, list, 120, (int) list.rows.size() * list.rowHeight, false, nullptr, {});
    // Other open menus are closed first so that only one routing list shows at a time.
    juce::PopupMenu::dismissAllActiveMenus();
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (this)
                            .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::downwards));
}

void ModulatorOptions::paint (juce::Graphics& g)
{
    // On each paint the icon is parsed and recoloured; if parsing fails, nothing is drawn.
    auto icon = juce::Drawable::createFromImageData (BinaryData::moredots_svg, (size_t) BinaryData::moredots_svgSize);
    if (icon == nullptr)
        return;
    icon->replaceColour (juce::Colour (0xff994a8a), sourceInfo.colour (36));
    icon->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
}
