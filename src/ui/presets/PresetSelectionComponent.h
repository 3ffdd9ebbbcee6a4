#pragma once

#include "library/PresetBrowserModel.h"
#include "ui/lookandfeel/CustomScrollbar.h"
#include "ui/presets/BrowserButtons.h"
#include "ui/presets/MultiSelectComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class SourceInfo;

class PresetSelectionComponent;

// Pack, creator and description of the current or hovered preset.
class DescriptionComponent : public juce::Component
{
public:
    explicit DescriptionComponent (SourceInfo& sourceInfo);
    ~DescriptionComponent() override;

    void setContent (juce::String pack, juce::String creator, juce::String description);

    void paint (juce::Graphics&) override;
    void resized() override;

    SourceInfo* sourceInfo;
    juce::String creatorText;
    juce::String descriptionText;
    juce::String packText;
    CustomScrollbar scrollbarLookAndFeel;
    juce::Typeface::Ptr typeface;
    juce::Font font;
    juce::TextEditor descriptionBox;
};

class MultiSelectTitle : public juce::Component
{
public:
    MultiSelectTitle (SourceInfo& sourceInfo, juce::String title);

    void paint (juce::Graphics&) override;
    void resized() override;

    class Border : public juce::Component
    {
    public:
        explicit Border (SourceInfo& source) : sourceInfo (&source) {}
        void paint (juce::Graphics&) override;
        SourceInfo* sourceInfo;
    };

    juce::String title;
    SourceInfo* sourceInfo;
    Border border;
};

// A list in a vertically scrolling viewport; the frame does not own the list or its title.
class MultiSelectScrollableWithTitle : public juce::Component
{
public:
    MultiSelectScrollableWithTitle (MultiSelectComponent* list, MultiSelectTitle* title, SourceInfo& sourceInfo);
    ~MultiSelectScrollableWithTitle() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    juce::Viewport viewport;
    MultiSelectComponent* list;
    MultiSelectTitle* title;
    CustomScrollbar scrollbarLookAndFeel;
    SourceInfo* sourceInfo;
};

// What the browser opens that the pack and preset dialogs provide, handed in by the browser's
// owner. Each hook is optional: an empty one leaves its button or menu entry without effect.
struct PresetBrowserHooks
{
    // Builds the new-pack dialog. The dialog calls onPackCreated, as its last act, after it has
    // created a pack; the browser deletes the dialog inside that call.
    std::function<std::unique_ptr<juce::Component> (SourceInfo&, PresetBrowserModel&, std::function<void()> onPackCreated)> makeNewPackDialog;
    // The import button.
    std::function<void (PresetSelectionComponent&)> importPacks;
    // A right click (or a press on the dots) on a pack row or a preset row.
    std::function<void (PresetSelectionComponent&, const juce::String& name, const juce::String& pack, const juce::MouseEvent&)> packMenu;
    std::function<void (PresetSelectionComponent&, const juce::String& name, const juce::String& pack, const juce::MouseEvent&)> presetMenu;
    // EDIT PRESET in a preset row's menu.
    std::function<void (PresetSelectionComponent&, const juce::String& name, const juce::String& pack)> editPreset;
};

// The preset browser: tag chips, the pack list, the preset list with favourite stars and the
// description of the current preset, with a search field and close button on top. The model keeps
// every selection; the panel shows it and turns clicks into model changes and preset loads.
class PresetSelectionComponent : public juce::Component
{
public:
    PresetSelectionComponent (PresetBrowserModel& model, SourceInfo& sourceInfo, PresetBrowserHooks hooks = {});
    ~PresetSelectionComponent() override;

    void updatePresets();
    void recallAndUpdatePosition (bool scrollToPreset);
    void togglePack (juce::String packName);

    // After a pack was added or imported: the pack rows' covers again, the pack list and the presets.
    void refreshPacks();

    void setVisible (bool shouldBeVisible) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // Favourites ("favsCache.json" in the presets root): the star of (name, pack).
    bool isFavourite (const juce::String& name, const juce::String& pack) const;
    void setFavourite (const juce::String& name, const juce::String& pack, bool isFavourite);
    // A warning with one "OK" button: through the model's showAlert, or an alert over the browser
    // when none is set.
    void tell (const juce::String& title, const juce::String& message);

    // Read at each click: the owner may replace a hook while the browser is shown.
    PresetBrowserHooks hooks;

    std::function<void()> closeCallback;
    MultiSelectComponent packsList;
    MultiSelectTitle packsTitle;
    MultiSelectComponent tagsList;
    MultiSelectComponent presetsList;
    MultiSelectTitle presetsTitle;
    MultiSelectScrollableWithTitle packsFrame;
    MultiSelectScrollableWithTitle presetsFrame;
    int titleHeight = 20;
    SourceInfo& sourceInfo;
    PresetBrowserModel& model;
    DescriptionComponent description;
    std::unique_ptr<juce::Component> contextPopup;
    std::unique_ptr<juce::Component> editDialog;
    std::unique_ptr<juce::Component> confirmPopup;
    std::unique_ptr<juce::Component> editPackDialog;
    std::unique_ptr<juce::Component> newPackDialog;
    PackImportButton packImportButton;
    PackAddButton packAddButton;
    SearchXButton searchButton;
    juce::TextEditor searchField;
    std::unique_ptr<juce::Component> overwritePackDialog;
    SearchXButton closeButton;

private:
    void search();
    void clearSearch();
    void openNewPackDialog();
    void closeContextMenuOnOutsideEvent();
    std::vector<PresetBrowserModel::Info> presetEntries (const juce::String& filter) const;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetSelectionComponent)
};
