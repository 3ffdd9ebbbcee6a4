#pragma once

#include "ui/presets/PresetSelectionComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class SourceInfo;

namespace PackMenus
{
// Where a menu of the given height opens for a pointer at `pointer` (browser coordinates): at the
// pointer, pulled back so that it ends inside the browser, one pixel above its bottom edge.
juce::Rectangle<int> menuBounds (juce::Point<int> pointer, int browserWidth, int browserHeight, int menuHeight);

// "init" keeps its menu in no letter case: it cannot be edited or deleted.
bool offersPresetMenu (const juce::String& presetName);
// "All" is the filter, "factory" the factory content.
bool offersPackMenu (const juce::String& packName);

// The menus, opened at a pointer position in browser coordinates.
void openPresetMenu (PresetSelectionComponent&, const juce::String& name, const juce::String& pack, juce::Point<int> pointer);
void openPackMenu (PresetSelectionComponent&, const juce::String& name, juce::Point<int> pointer);

void openPresetDeletion (PresetSelectionComponent&, const juce::String& name, const juce::String& pack);
void openPackDeletion (PresetSelectionComponent&, const juce::String& name);
void openEditPackDialog (PresetSelectionComponent&, const juce::String& name);

// What a confirmation's answer does once posted (0 cancel, 1 delete).
void finishPresetDeletion (PresetSelectionComponent&, const juce::String& name, const juce::String& pack, int answer);
void finishPackDeletion (PresetSelectionComponent&, const juce::String& name, int answer);

// Points the model's import questions and alerts at this browser; the import button then opens
// the chooser.
void prepareImport (PresetSelectionComponent&);

// The browser's hooks with these menus, the import, the new-pack and the edit-preset dialogs: what
// the browser's owner hands it.
PresetBrowserHooks makeBrowserHooks();
} // namespace PackMenus
