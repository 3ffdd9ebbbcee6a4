#pragma once

#include "library/FactoryContent.h"
#include "ui/presets/EditPresetComponent.h"
#include "ui/presets/PresetBarTestSupport.h"
#include "ui/presets/SavePresetComponent.h"
#include "ui/widgets/SimpleControlsTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace presetdialogs_test
{
// The preset bar on the real processor, on a temporary library holding the factory pack and the
// user packs "P" and "Q" ("P" with the preset "A" and its record).
struct DialogRig : presetbar_test::BarRig
{
    explicit DialogRig (int view = 1, bool withUserPacks = true) : BarRig (true, view)
    {
        auto& m = model();
        FactoryContent::installIfMissing (m.presetFolder, m.settingsFolder);
        if (withUserPacks)
        {
            const auto init = m.presetFolder.getChildFile ("factory/init.orrin");
            auto p = m.presetFolder.getChildFile ("P");
            p.createDirectory();
            m.presetFolder.getChildFile ("Q").createDirectory();
            init.copyFileTo (p.getChildFile ("A.orrin"));
            p.getChildFile ("metadata.json")
                .replaceWithText (R"([{"name": "A", "author": "Ann", "pack": "P", "description": "Soft.", "tags": ["Bass", "Pad"]}])");
        }
        rescan();
    }

    void rescan()
    {
        auto& m = model();
        m.packs.clear();
        m.packFolders.clear();
        m.initializePacks (m.presetFolder);
        m.updateSiblings();
    }

    SavePresetComponent* openSaveDialog()
    {
        bar->saveButton.onClick();
        return dynamic_cast<SavePresetComponent*> (holder.child.get());
    }

    juce::File file (const juce::String& relative) { return model().presetFolder.getChildFile (relative); }
};

// Chooses a listed pack as a click in the selector's pop-up does.
inline void choosePack (PackSelector& selector, const juce::String& name)
{
    for (size_t i = 0; i < selector.packs.size(); ++i)
        if (selector.packs[i] == name)
            selector.comboBox.setSelectedId (PackSelector::firstPackId + (int) i, juce::sendNotificationSync);
}

inline juce::StringArray selectedTags (const SelectionOptionsScrollable& tags)
{
    juce::StringArray names;
    for (const auto& n : tags.options.selectedNames)
        names.add (n);
    return names;
}

inline void pressButton (juce::Button& b)
{
    if (b.onClick)
        b.onClick();
}
} // namespace presetdialogs_test
