#include "ui/presets/EditPresetComponent.h"

#include "BinaryData.h"
#include "ui/presets/PresetDialogFrame.h"
#include "ui/presets/PresetSelectionComponent.h"
#include "ui/widgets/SourceInfo.h"

namespace
{
std::vector<juce::String> toVector (const juce::StringArray& names)
{
    return { names.begin(), names.end() };
}
} // namespace

EditPresetComponent::EditPresetComponent (SourceInfo& source, PresetBrowserModel& presetModel, PresetMetadata& metadata)
    : originalMetadata (metadata),
      cancelButton (source),
      saveButton (source),
      packSelector (source, toVector (presetModel.getPacksWithoutStockStrings())),
      tagOptions (source, toVector (presetModel.getCategoriesStrings())),
      model (presetModel),
      sourceInfo (source),
      textEditorLookAndFeel (source),
      typeface (juce::Typeface::createSystemTypefaceFor (BinaryData::InterRegular_otf, (size_t) BinaryData::InterRegular_otfSize)),
      font (juce::Font (typeface).withHeight (18.0f)),
      savePackComponent (source, presetModel)
{
    juce::Component::SafePointer<EditPresetComponent> self (this);

    addAndMakeVisible (saveButton);
    addAndMakeVisible (cancelButton);
    cancelButton.onClick = [self]
    {
        if (auto* dialog = self.getComponent())
            dialog->close();
    };

    addAndMakeVisible (nameEditor);
    PresetDialogFrame::setUpEditor (nameEditor, font, false);
    nameEditor.onTextChange = [self]
    {
        if (auto* dialog = self.getComponent())
            dialog->updateSaveButton();
    };
    addAndMakeVisible (creatorEditor);
    PresetDialogFrame::setUpEditor (creatorEditor, font, false);
    addAndMakeVisible (packSelector);
    addAndMakeVisible (descriptionEditor);
    PresetDialogFrame::setUpEditor (descriptionEditor, font, true);
    addAndMakeVisible (tagOptions);

    saveButton.onClick = [self]
    {
        if (auto* dialog = self.getComponent())
            dialog->save();
    };

    for (auto* editor : { &nameEditor, &creatorEditor, &descriptionEditor })
        editor->setLookAndFeel (&textEditorLookAndFeel);

    addChildComponent (savePackComponent);

    packSelector.onNewPack = [self]
    {
        if (auto* dialog = self.getComponent())
            dialog->savePackComponent.setVisible (true);
    };
    savePackComponent.onPackCreated = [self]
    {
        if (auto* dialog = self.getComponent())
        {
            dialog->packSelector.update (toVector (dialog->model.getPacksWithoutStockStrings()),
                                         dialog->savePackComponent.packNameEditor.getText());
            dialog->updateSaveButton();
        }
    };
    packSelector.setLookAndFeel (&packSelector.packLookAndFeel);

    nameEditor.setText (originalMetadata.name, true);
    creatorEditor.setText (originalMetadata.author, true);
    descriptionEditor.setText (originalMetadata.description, true);

    // Exact match only: a record naming "factory" or a vanished pack keeps the selector's first pack.
    packSelector.selectPack (originalMetadata.pack);

    juce::Array<juce::String> tags;
    for (const auto& tag : originalMetadata.tags)
        tags.add (tag);
    tagOptions.options.setSelectedNames (tags);

    // Installed after the prefill, so a stored name shows as stored whatever its length.
    nameEditor.setInputFilter (new AllowedCharsFilter (30), true);
}

EditPresetComponent::~EditPresetComponent()
{
    cancelButton.onClick = nullptr;
    saveButton.onClick = nullptr;
    nameEditor.onTextChange = nullptr;
    packSelector.onNewPack = nullptr;
    savePackComponent.onPackCreated = nullptr;
    overwritePrompt.reset();
    initWarning.reset();
    for (auto* editor : { &nameEditor, &creatorEditor, &descriptionEditor })
        editor->setLookAndFeel (nullptr);
    packSelector.setLookAndFeel (nullptr);
}

juce::String EditPresetComponent::trimmedName() const
{
    return nameEditor.getText().trim();
}

juce::String EditPresetComponent::chosenPack() const
{
    return packSelector.chosenPack();
}

void EditPresetComponent::updateSaveButton()
{
    // The same rule as the save dialog: a name once trimmed, and a listed pack to put it in.
    saveButton.active = trimmedName().isNotEmpty() && chosenPack().isNotEmpty();
    saveButton.repaint();
}

void EditPresetComponent::close()
{
    if (auto* browser = getParentComponent())
        browser->repaint();
    auto callback = closeCallback;
    setVisible (false);
    juce::MessageManager::callAsync ([callback]
    {
        if (callback)
            callback();
    });
}

void EditPresetComponent::save()
{
    if (! saveButton.active)
        return;

    const auto name = trimmedName();
    const auto pack = chosenPack();
    if (name.isEmpty() || pack.isEmpty())
        return;
    if (PresetDialogFrame::isReservedName (name))
    {
        showInitWarning();
        return;
    }

    PresetMetadata record;
    record.name = name;
    model.lastPresetName2 = name;
    record.author = creatorEditor.getText();
    juce::StringArray tags;
    for (const auto& tag : tagOptions.options.selectedNames)
        tags.add (tag);
    bool anyTag = false;
    for (const auto& tag : tags)
        anyTag = anyTag || tag.isNotEmpty();
    record.tags = anyTag ? tags : juce::StringArray { "Misc" };
    model.lastTags = tags;
    record.description = descriptionEditor.getText();
    record.pack = pack;

    const auto target = model.getPresetFile (record.name, record.pack);
    if (target == juce::File())
        return;
    if (target.exists())
    {
        showOverwritePrompt (record, target);
        return;
    }

    if (model.editPreset (originalMetadata, record))
        close();
}

void EditPresetComponent::showInitWarning()
{
    if (initWarning == nullptr)
    {
        initWarning = std::make_unique<InitWarningComponent>();
        juce::Component::SafePointer<EditPresetComponent> self (this);
        initWarning->onDismiss = [self]
        {
            auto* dialog = self.getComponent();
            if (dialog == nullptr)
                return;
            if (auto* warning = dialog->initWarning.get())
            {
                warning->setEnabled (false);
                warning->setVisible (false);
            }
            juce::MessageManager::callAsync ([self]
            {
                if (auto* d = self.getComponent())
                    d->initWarning.reset();
            });
        };
        addAndMakeVisible (*initWarning);
    }
    initWarning->setBounds (getLocalBounds());
    initWarning->toFront (true);
}

void EditPresetComponent::showOverwritePrompt (const PresetMetadata& record, const juce::File& target)
{
    if (overwritePrompt == nullptr)
    {
        overwritePrompt = std::make_unique<OverwritePresetComponent>();
        juce::Component::SafePointer<EditPresetComponent> self (this);
        overwritePrompt->onAnswer = [self, record, target] (bool overwrite)
        {
            if (auto* dialog = self.getComponent())
                dialog->answerOverwrite (overwrite, record, target);
        };
        addAndMakeVisible (*overwritePrompt);
    }
    overwritePrompt->setEnabled (true);
    overwritePrompt->setVisible (true);
    overwritePrompt->setBounds (getLocalBounds());
    overwritePrompt->toFront (true);
}

void EditPresetComponent::answerOverwrite (bool overwrite, const PresetMetadata& record, const juce::File& target)
{
    // The file in the way is rewritten with the new record first; the move from the old place
    // follows. Either step failing keeps the dialog open: nothing claims a save that did not happen.
    if (overwrite && model.saveExistingPresetWithMetadata (record, target.loadFileAsString())
        && model.editPreset (originalMetadata, record))
        close();

    if (auto* prompt = overwritePrompt.get())
    {
        prompt->setEnabled (false);
        prompt->setVisible (false);
    }
    juce::Component::SafePointer<EditPresetComponent> self (this);
    juce::MessageManager::callAsync ([self]
    {
        if (auto* dialog = self.getComponent())
            dialog->overwritePrompt.reset();
    });
}

void EditPresetComponent::paint (juce::Graphics& g)
{
    for (auto* editor : { &nameEditor, &creatorEditor, &descriptionEditor })
        PresetDialogFrame::colourEditor (*editor, sourceInfo, PresetDialogFrame::Kind::edit);
    if (lastTheme != sourceInfo.currentTheme())
    {
        cancelButton.repaint();
        for (auto* editor : { &nameEditor, &creatorEditor, &descriptionEditor })
            editor->repaint();
        lastTheme = sourceInfo.currentTheme();
    }
    PresetDialogFrame::paint (g, sourceInfo, PresetDialogFrame::Kind::edit, getWidth(), getHeight(), font, "EDIT YOUR PRESET");
}

void EditPresetComponent::resized()
{
    const auto l = PresetDialogFrame::layoutFor (getWidth(), getHeight());
    cancelButton.setBounds (l.cancel);
    saveButton.setBounds (l.save);
    nameEditor.setBounds (l.name);
    creatorEditor.setBounds (l.creator);
    packSelector.setBounds (l.pack);
    descriptionEditor.setBounds (l.description);
    tagOptions.setBounds (l.tags);
    savePackComponent.setBounds (l.whole);
}

void openEditPresetDialog (PresetSelectionComponent& browser, const juce::String& name, const juce::String& pack)
{
    auto record = browser.model.retrieveMetadata (name, pack);
    auto dialog = std::make_unique<EditPresetComponent> (browser.sourceInfo, browser.model, record);
    auto& shown = *dialog;
    browser.editDialog = std::move (dialog);
    shown.setBounds (0, 0, browser.getWidth(), browser.getHeight());
    shown.setVisible (true);
    browser.addAndMakeVisible (shown);
    shown.toFront (true);

    // The close is posted; the browser may be gone by then, and the slot may hold a newer dialog.
    juce::Component::SafePointer<PresetSelectionComponent> weakBrowser (&browser);
    juce::Component::SafePointer<juce::Component> weakDialog (&shown);
    shown.closeCallback = [weakBrowser, weakDialog]
    {
        auto* b = weakBrowser.getComponent();
        if (b == nullptr)
            return;
        b->togglePack ("All");
        b->updatePresets();
        b->presetsList.repaint();
        if (b->editDialog.get() == weakDialog.getComponent())
            b->editDialog.reset();
    };
    browser.repaint();
}
