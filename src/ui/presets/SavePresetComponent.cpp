#include "ui/presets/SavePresetComponent.h"

#include "BinaryData.h"
#include "ui/presets/PresetDialogFrame.h"
#include "ui/widgets/SourceInfo.h"

namespace
{
std::vector<juce::String> toVector (const juce::StringArray& names)
{
    return { names.begin(), names.end() };
}

juce::StringArray selectedTags (const SelectionOptionsScrollable& tags)
{
    juce::StringArray names;
    for (const auto& name : tags.options.selectedNames)
        names.add (name);
    return names;
}

bool holdsATag (const juce::StringArray& names)
{
    for (const auto& name : names)
        if (name.isNotEmpty())
            return true;
    return false;
}
} // namespace

SavePresetComponent::SavePresetComponent (SourceInfo& source, PresetBrowserModel& presetModel)
    : cancelButton (source),
      saveButton (source),
      packSelector (source, toVector (presetModel.getPacksWithoutStockStrings())),
      model (presetModel),
      sourceInfo (source),
      textEditorLookAndFeel (source),
      typeface (juce::Typeface::createSystemTypefaceFor (BinaryData::InterRegular_otf, (size_t) BinaryData::InterRegular_otfSize)),
      font (juce::Font (typeface).withHeight (18.0f)),
      savePackComponent (source, presetModel),
      tagOptionsScrollable (source, toVector (presetModel.getCategoriesStrings()))
{
    juce::Component::SafePointer<SavePresetComponent> self (this);

    addAndMakeVisible (saveButton);
    addAndMakeVisible (cancelButton);
    cancelButton.onClick = [self]
    {
        if (auto* dialog = self.getComponent())
        {
            dialog->setVisible (false);
            if (auto close = dialog->onClose)
                juce::MessageManager::callAsync ([close] { close(); });
        }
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
    // The user's own name, as cached by the last save; before any save, the last loaded preset's.
    const auto cachedAuthor = model.getCachedAuthorName();
    creatorEditor.setText (cachedAuthor.isNotEmpty() ? cachedAuthor : model.lastAuthor, false);

    addAndMakeVisible (packSelector);
    addAndMakeVisible (descriptionEditor);
    PresetDialogFrame::setUpEditor (descriptionEditor, font, true);

    saveButton.onClick = [self]
    {
        if (auto* dialog = self.getComponent())
            dialog->save();
    };

    for (auto* editor : { &nameEditor, &creatorEditor, &descriptionEditor })
        editor->setLookAndFeel (&textEditorLookAndFeel);

    packSelector.onPackSelected = [self] (const juce::String& pack)
    {
        if (auto* dialog = self.getComponent())
        {
            dialog->packSelector.dismissPopupAsync();
            dialog->model.lastSavePack = pack;
            dialog->updateSaveButton();
        }
    };
    packSelector.onNewPack = [self]
    {
        if (auto* dialog = self.getComponent())
        {
            dialog->packSelector.dismissPopupAsync();
            dialog->savePackComponent.setVisible (true);
        }
    };
    savePackComponent.onPackCreated = [self]
    {
        if (auto* dialog = self.getComponent())
        {
            dialog->packSelector.update (toVector (dialog->model.getPacksStrings()), dialog->savePackComponent.packNameEditor.getText());
            dialog->model.lastSavePack = dialog->savePackComponent.packNameEditor.getText();
            dialog->updateSaveButton();
        }
    };

    packSelector.setLookAndFeel (&packSelector.packLookAndFeel);

    nameEditor.setInputFilter (new AllowedCharsFilter (30), true);
    descriptionEditor.setText (model.lastPresetDesc, false);

    addAndMakeVisible (tagOptionsScrollable);
    addChildComponent (savePackComponent);

    if (model.lastSavePack.isNotEmpty())
        packSelector.update (toVector (model.getPacksStrings()), model.lastSavePack);

    if (! model.lastTags.isEmpty() && model.lastTags[0].isNotEmpty())
    {
        juce::Array<juce::String> names;
        for (const auto& tag : model.lastTags)
            names.add (tag);
        tagOptionsScrollable.options.setSelectedNames (names);
    }
}

SavePresetComponent::~SavePresetComponent()
{
    cancelButton.onClick = nullptr;
    saveButton.onClick = nullptr;
    nameEditor.onTextChange = nullptr;
    packSelector.onPackSelected = nullptr;
    packSelector.onNewPack = nullptr;
    savePackComponent.onPackCreated = nullptr;
    initWarningComponent.reset();
    overwriteComponent.reset();
    for (auto* editor : { &nameEditor, &creatorEditor, &descriptionEditor })
        editor->setLookAndFeel (nullptr);
    packSelector.setLookAndFeel (nullptr);
}

juce::String SavePresetComponent::trimmedName() const
{
    return nameEditor.getText().trim();
}

juce::String SavePresetComponent::chosenPack() const
{
    return packSelector.chosenPack();
}

void SavePresetComponent::updateSaveButton()
{
    // Blanks alone are no name: the save trims them away. Without a listed pack there is nowhere
    // to save, so SAVE waits for one (or for NEW PACK).
    saveButton.active = trimmedName().isNotEmpty() && chosenPack().isNotEmpty();
    saveButton.repaint();
}

void SavePresetComponent::save()
{
    if (! saveButton.active)
        return;

    const auto name = trimmedName();
    if (name.isEmpty())
        return;
    if (PresetDialogFrame::isReservedName (name))
    {
        showInitWarning();
        return;
    }

    const auto pack = chosenPack();
    if (pack.isEmpty())
        return;

    PresetMetadata record;
    record.name = name;
    model.lastPresetName2 = name;
    record.author = creatorEditor.getText();
    const auto tags = selectedTags (tagOptionsScrollable);
    record.tags = holdsATag (tags) ? tags : juce::StringArray { "Misc" };
    model.lastTags = tags;
    record.description = descriptionEditor.getText();
    model.lastPresetDesc = record.description;
    record.pack = pack;
    model.lastSavePack = pack;

    const auto target = model.getPresetFile (record.name, record.pack);
    if (target.exists())
    {
        showOverwriteQuestion (record);
        return;
    }

    if (model.savePresetWithMetadata (record))
        closeAfterSave();
}

void SavePresetComponent::closeAfterSave()
{
    auto close = onClose;
    setVisible (false);
    juce::MessageManager::callAsync ([close]
    {
        if (close)
            close();
    });
}

void SavePresetComponent::showInitWarning()
{
    if (initWarningComponent == nullptr)
    {
        initWarningComponent = std::make_unique<InitWarningComponent>();
        juce::Component::SafePointer<SavePresetComponent> self (this);
        initWarningComponent->onDismiss = [self]
        {
            auto* dialog = self.getComponent();
            if (dialog == nullptr)
                return;
            if (auto* warning = dialog->initWarningComponent.get())
            {
                warning->setEnabled (false);
                warning->setVisible (false);
            }
            juce::MessageManager::callAsync ([self]
            {
                if (auto* d = self.getComponent())
                    d->initWarningComponent.reset();
            });
        };
        addAndMakeVisible (*initWarningComponent);
    }
    initWarningComponent->setBounds (getLocalBounds());
    initWarningComponent->toFront (true);
}

void SavePresetComponent::showOverwriteQuestion (const PresetMetadata& record)
{
    if (overwriteComponent == nullptr)
    {
        overwriteComponent = std::make_unique<OverwritePresetComponent>();
        juce::Component::SafePointer<SavePresetComponent> self (this);
        overwriteComponent->onAnswer = [self, record] (bool overwrite)
        {
            if (auto* dialog = self.getComponent())
                dialog->answerOverwrite (overwrite, record);
        };
    }
    overwriteComponent->setEnabled (true);
    addAndMakeVisible (*overwriteComponent);
    overwriteComponent->setBounds (getLocalBounds());
    overwriteComponent->toFront (true);
}

void SavePresetComponent::answerOverwrite (bool overwrite, const PresetMetadata& record)
{
    // A failed write leaves the question's answer undone: the dialog stays with its fields.
    if (overwrite && model.savePresetWithMetadata (record))
        closeAfterSave();

    if (auto* question = overwriteComponent.get())
    {
        question->setEnabled (false);
        question->setVisible (false);
    }
    juce::Component::SafePointer<SavePresetComponent> self (this);
    juce::MessageManager::callAsync ([self]
    {
        if (auto* dialog = self.getComponent())
            dialog->overwriteComponent.reset();
    });
}

void SavePresetComponent::paint (juce::Graphics& g)
{
    for (auto* editor : { &nameEditor, &creatorEditor, &descriptionEditor })
        PresetDialogFrame::colourEditor (*editor, sourceInfo, PresetDialogFrame::Kind::save);
    if (lastTheme != sourceInfo.currentTheme())
    {
        cancelButton.repaint();
        for (auto* editor : { &nameEditor, &creatorEditor, &descriptionEditor })
            editor->repaint();
        lastTheme = sourceInfo.currentTheme();
    }
    PresetDialogFrame::paint (g, sourceInfo, PresetDialogFrame::Kind::save, getWidth(), getHeight(), font, "SAVE YOUR PRESET");
}

void SavePresetComponent::resized()
{
    const auto l = PresetDialogFrame::layoutFor (getWidth(), getHeight());
    cancelButton.setBounds (l.cancel);
    saveButton.setBounds (l.save);
    nameEditor.setBounds (l.name);
    creatorEditor.setBounds (l.creator);
    packSelector.setBounds (l.pack);
    descriptionEditor.setBounds (l.description);
    tagOptionsScrollable.setBounds (l.tags);
    savePackComponent.setBounds (l.whole);
}
