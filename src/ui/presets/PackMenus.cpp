/*
 * Opens the preset browser's context menus, deletion prompts, edit-pack dialog and import prompts,
 * and builds the hooks that hand them to the browser. Each menu goes into the browser's
 * contextPopup slot and each prompt or dialog into its own slot (confirmPopup, editPackDialog,
 * overwritePackDialog), so a new one replaces the last. Answers to prompts are posted through
 * MessageManager::callAsync and first check a SafePointer to the browser, so a browser gone in the
 * meantime gets nothing. A confirmed deletion asks the model, then rebuilds the packs list and the
 * presets; a failed one only removes the prompt and shows the model's lastFailure.
 */
#include "ui/presets/PackMenus.h"

#include "files/ImageReader.h"
#include "files/JsonReader.h"
#include "library/LibraryFolders.h"
#include "library/PackFiles.h"
#include "library/PresetMetadata.h"
#include "ui/lookandfeel/PopupClickShield.h"
#include "ui/presets/ConfirmDeletePopup.h"
#include "ui/presets/EditPackComponent.h"
#include "ui/presets/EditPresetComponent.h"
#include "ui/presets/NoticeAlert.h"
#include "ui/presets/OverwritePackComponent.h"
#include "ui/presets/SavePackComponent.h"
#include "ui/presets/ThreeOptionPopup.h"
#include "ui/theme/SourceInfo.h"

namespace
{
// Shows a component over the whole browser in one of its slots, replacing what the slot held.
void showOver (PresetSelectionComponent& browser, std::unique_ptr<juce::Component>& slot, std::unique_ptr<juce::Component> component)
{
    // Assigning into the slot deletes whatever component it held, so each slot shows at most one
    // component.
    slot = std::move (component);
    slot->setBounds (browser.getLocalBounds());
    browser.addAndMakeVisible (*slot);
    // Passing true also gives the component the keyboard focus.
    slot->toFront (true);
    browser.repaint();
}

// The deletion prompt over the browser. Its answer reaches finish one message later, so that the
// prompt goes only after its click is handled, and only while the browser lives.
void showDeletionPrompt (PresetSelectionComponent& browser, bool pack, std::function<void (PresetSelectionComponent&, int answer)> finish)
{
    juce::Component::SafePointer<PresetSelectionComponent> weak (&browser);
    // The browser is checked both when the prompt answers and again when the posted call runs,
    // since it can be deleted between the two.
    showOver (browser, browser.confirmPopup, std::make_unique<ConfirmDeletePopup> (browser.sourceInfo, [weak, finish] (int answer)
    {
        if (weak == nullptr)
            return;
        juce::MessageManager::callAsync ([weak, finish, answer]
        {
            if (weak != nullptr)
                finish (*weak, answer);
        });
    }, pack));
}

// The prompt's answer: 0 (CANCEL) takes it away, 1 lets the deletion go on, any other does nothing.
bool deletionConfirmed (PresetSelectionComponent& browser, int answer)
{
    // Only CANCEL removes the prompt here; on 1 the finisher removes it once the model has
    // answered, in tellDeletionFailed or after the deletion.
    if (answer == 0)
        browser.confirmPopup.reset();
    return answer == 1;
}

// A deletion that failed changed nothing: the prompt goes, and the model's reason is shown.
void tellDeletionFailed (PresetSelectionComponent& browser, const juce::String& title)
{
    browser.confirmPopup.reset();
    browser.tell (title, browser.model.lastFailure);
}

void showMenu (PresetSelectionComponent& browser, std::unique_ptr<ThreeOptionPopup> menu, juce::Point<int> pointer, int height)
{
    // Taken before the move, which leaves menu empty.
    auto* shown = menu.get();
    browser.contextPopup = std::move (menu);
    shown->setBounds (PackMenus::menuBounds (pointer, browser.getWidth(), browser.getHeight(), height));
    browser.addAndMakeVisible (*shown);
    shown->toFront (true);
    // The listener is removed again in the shield's close handler below, together with the menu.
    juce::Desktop::getInstance().addGlobalMouseListener (&browser);
    // A press outside the menu closes it and reaches no row under it.
    juce::Component::SafePointer<PresetSelectionComponent> weak (&browser);
    PopupClickShield::guard (*shown, browser, [weak]
    {
        if (weak == nullptr)
            return;
        juce::Desktop::getInstance().removeGlobalMouseListener (weak.getComponent());
        weak->contextPopup.reset();
    });
}

// The pointer in the browser's coordinates, rounded to whole pixels.
juce::Point<int> pointerIn (const PresetSelectionComponent& browser)
{
    // Passing nullptr converts from screen coordinates.
    return browser.getLocalPoint (nullptr, juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt());
}
} // namespace

//==============================================================================
juce::Rectangle<int> PackMenus::menuBounds (juce::Point<int> pointer, int browserWidth, int browserHeight, int menuHeight)
{
    // With a 600 px browser and the pointer at x 500, jmin (500, 400) gives 400, so the 200 px
    // menu ends at the right edge; a negative x becomes 0.
    const int x = pointer.x < 0 ? 0 : juce::jmin (pointer.x, browserWidth - 200);
    // With a 400 px browser and a 140 px menu, a pointer at y 350 gives jmin (350, 259) = 259, so
    // the menu's bottom is at 399.
    const int y = pointer.y < 0 ? 0 : juce::jmin (pointer.y, browserHeight - (menuHeight + 1));
    return { x, y, 200, menuHeight };
}

bool PackMenus::offersPresetMenu (const juce::String& presetName)
{
    // "Init" and "INIT" are refused as well.
    return ! presetName.equalsIgnoreCase ("init");
}

bool PackMenus::offersPackMenu (const juce::String& packName)
{
    // Compared in exact case, unlike the case-insensitive filtering in PackSelector::update.
    return packName != "All" && packName != "factory";
}

void PackMenus::openPresetMenu (PresetSelectionComponent& browser, const juce::String& name, const juce::String& pack, juce::Point<int> pointer)
{
    if (! offersPresetMenu (name))
        return;

    // Option 1 edits, option 2 deletes; any other option only closes the menu.
    auto menu = std::make_unique<ThreeOptionPopup> (browser.sourceInfo, [&browser, name, pack] (int option)
    {
        // Copies: the menu and this handler go with the reset below.
        auto& owner = browser;
        const auto presetName = name, packName = pack;
        if (option == 1)
        {
            // With no editPreset hook set, nothing opens.
            if (auto open = owner.hooks.editPreset)
                open (owner, presetName, packName);
        }
        else if (option == 2)
        {
            openPresetDeletion (owner, presetName, packName);
        }
        // This deletes the menu whose handler is running; the copies above keep the names valid
        // until here.
        owner.contextPopup.reset();
    }, false);
    showMenu (browser, std::move (menu), pointer, 94);
}

void PackMenus::openPackMenu (PresetSelectionComponent& browser, const juce::String& name, juce::Point<int> pointer)
{
    if (! offersPackMenu (name))
        return;

    // Option 0 edits the pack, 1 exports it, 2 deletes it.
    auto menu = std::make_unique<ThreeOptionPopup> (browser.sourceInfo, [&browser, name] (int option)
    {
        auto& owner = browser;
        const auto packName = name;
        if (option == 0)
            openEditPackDialog (owner, packName);
        else if (option == 1)
            owner.model.exportPack (packName);
        else if (option == 2)
            openPackDeletion (owner, packName);
        owner.contextPopup.reset();
    }, true);
    showMenu (browser, std::move (menu), pointer, 140);
}

void PackMenus::openPresetDeletion (PresetSelectionComponent& browser, const juce::String& name, const juce::String& pack)
{
    // The names are captured by value because finish runs a message later, after the menu that
    // supplied them is gone.
    showDeletionPrompt (browser, false, [name, pack] (PresetSelectionComponent& b, int answer) { finishPresetDeletion (b, name, pack, answer); });
}

void PackMenus::openPackDeletion (PresetSelectionComponent& browser, const juce::String& name)
{
    showDeletionPrompt (browser, true, [name] (PresetSelectionComponent& b, int answer) { finishPackDeletion (b, name, answer); });
}

void PackMenus::finishPresetDeletion (PresetSelectionComponent& browser, const juce::String& name, const juce::String& pack, int answer)
{
    if (! deletionConfirmed (browser, answer))
        return;

    auto& model = browser.model;
    // The deletion rescans the packs with only "All" selected; the filter the user had comes back.
    juce::StringArray selectedBefore;
    // Every selected entry is recorded, "All" included when it is selected.
    for (const auto& entry : model.packs)
        if (entry.selected)
            selectedBefore.add (entry.name);
    const auto selectedPack = model.selectedPack;

    if (! model.deletePreset (name, pack))
    {
        // Nothing of the preset has gone: the list and the filters stay as they are.
        tellDeletionFailed (browser, "Preset Not Deleted");
        return;
    }
    browser.confirmPopup.reset();

    bool any = false;
    // Index 0 is skipped: the front entry is taken as "All" and set from the others. With Bass and
    // Keys selected before and the rescan giving All, Bass, Pads, Bass is selected, Pads is not,
    // any is true and All is cleared.
    for (size_t i = 1; i < model.packs.size(); ++i)
        any |= (model.packs[i].selected = selectedBefore.contains (model.packs[i].name));
    // When no earlier choice survives, the front entry ("All") is selected alone.
    if (! model.packs.empty())
        model.packs.front().selected = ! any;
    // The earlier selectedPack is kept only if one of the packs selected before still exists;
    // otherwise the filter falls back to "All".
    model.selectedPack = any ? selectedPack : juce::String ("All");
    model.updateSiblings();
    browser.packsList.setState (model.packs);
    browser.updatePresets();
    juce::Component::unfocusAllComponents();
}

void PackMenus::finishPackDeletion (PresetSelectionComponent& browser, const juce::String& name, int answer)
{
    if (! deletionConfirmed (browser, answer))
        return;

    auto& model = browser.model;
    if (! model.deletePack (name))
    {
        // Nothing of the pack has gone. A pack another copy renamed or deleted leaves its row:
        // the browser shows what is there.
        model.rereadIfPackGone (name);
        tellDeletionFailed (browser, "Pack Not Deleted");
        return;
    }

    // The deleted pack may have been part of the filter, so after the model is re-initialised the
    // browser switches to "All".
    model.init();
    browser.confirmPopup.reset();
    browser.togglePack ("All");
    browser.updatePresets();
}

void PackMenus::openEditPackDialog (PresetSelectionComponent& browser, const juce::String& name)
{
    PackMetadata record;
    record.name = name;
    // childInside gives an empty File for a name that would lead outside presetFolder; the author
    // then stays at its default.
    if (const auto folder = LibraryFolders::childInside (browser.model.presetFolder, name); folder != juce::File())
        record.author = EditPackComponent::storedAuthor (folder);

    auto dialog = std::make_unique<EditPackComponent> (browser.sourceInfo, browser.model, record);
    auto* shown = dialog.get();
    showOver (browser, browser.editPackDialog, std::move (dialog));
    // Set after the dialog is shown; the handler runs inside the dialog's own save, so the browser
    // check comes first.
    shown->onPackEdited = [weak = juce::Component::SafePointer<PresetSelectionComponent> (&browser)]
    {
        if (weak == nullptr)
            return;
        weak->refreshPacks();
        // Last: this runs inside the dialog's own save.
        weak->editPackDialog.reset();
    };
}

void PackMenus::prepareImport (PresetSelectionComponent& browser)
{
    juce::Component::SafePointer<PresetSelectionComponent> weak (&browser);
    // The alert is parented to the browser, or to nothing once the browser is gone.
    browser.model.showAlert = [weak] (const juce::String& title, const juce::String& message)
    { NoticeAlert::show (title, message, weak.getComponent()); };

    // The list of names is not used here; only the two actions are.
    browser.model.overwritePrompt = [weak] (juce::StringArray, std::function<void()> overwrite, std::function<void()> others)
    {
        if (weak == nullptr)
            return;
        // The answer runs one message later: the prompt goes only after its click is handled.
        const auto answer = [weak] (std::function<void()> action)
        {
            return [weak, action]
            {
                juce::MessageManager::callAsync ([weak, action]
                {
                    if (weak == nullptr)
                        return;
                    // The dialog is removed before the action runs, so a prompt the action opens
                    // again takes the emptied slot and stays.
                    weak->overwritePackDialog.reset();
                    // An empty action only removes the dialog.
                    if (action)
                        action();
                });
            };
        };
        // Each button gets its own wrapped action: overwrite for one, others for the other.
        showOver (*weak, weak->overwritePackDialog, std::make_unique<OverwritePackComponent> (answer (overwrite), answer (others)));
    };
}

PresetBrowserHooks PackMenus::makeBrowserHooks()
{
    PresetBrowserHooks hooks;
    hooks.editPreset = openEditPresetDialog;
    hooks.makeNewPackDialog = [] (SourceInfo& source, PresetBrowserModel& model, std::function<void()> onPackCreated)
    {
        // The new dialog is handed back unshown; the hook's caller decides where it goes.
        auto dialog = std::make_unique<SavePackComponent> (source, model);
        dialog->onPackCreated = std::move (onPackCreated);
        return std::unique_ptr<juce::Component> (std::move (dialog));
    };
    hooks.importPacks = [] (PresetSelectionComponent& browser)
    {
        // Run before each import, so that this import's alerts and overwrite prompts reach this
        // browser.
        prepareImport (browser);
        browser.model.importPack();
    };
    // The mouse event is ignored; the position is read again from the desktop's main mouse source.
    hooks.packMenu = [] (PresetSelectionComponent& browser, const juce::String& name, const juce::String&, const juce::MouseEvent&)
    { openPackMenu (browser, name, pointerIn (browser)); };
    hooks.presetMenu = [] (PresetSelectionComponent& browser, const juce::String& name, const juce::String& pack, const juce::MouseEvent&)
    { openPresetMenu (browser, name, pack, pointerIn (browser)); };
    return hooks;
}
