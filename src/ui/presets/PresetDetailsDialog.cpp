#include "ui/presets/PresetDetailsDialog.h"

#include "ui/presets/NoticeAlert.h"
#include "ui/theme/InterfaceTypeface.h"
#include "ui/theme/SourceInfo.h"

#include <algorithm>

namespace
{
std::vector<juce::String> toVector (const juce::StringArray& names)
{
    return { names.begin(), names.end() };
}
} // namespace

PresetDetailsDialog::PresetDetailsDialog (SourceInfo& source, PresetBrowserModel& presetModel, PresetDialogFrame::Kind dialogKind,
                                          juce::String titleText)
    : model (presetModel),
      sourceInfo (source),
      textEditorLookAndFeel (source),
      typeface (interfaceTypeface()),
      font (juce::Font (typeface).withHeight (18.0f)),
      cancelButton (source),
      saveButton (source),
      packSelector (source, userPacks()),
      tagOptions (source, toVector (presetModel.getCategoriesStrings())),
      savePackComponent (source, presetModel),
      kind (dialogKind),
      title (std::move (titleText))
{
    juce::Component::SafePointer<PresetDetailsDialog> self (this);

    addAndMakeVisible (saveButton);
    addAndMakeVisible (cancelButton);
    cancelButton.onClick = [self]
    {
        if (auto* dialog = self.getComponent())
            dialog->close();
    };
    saveButton.onClick = [self]
    {
        if (auto* dialog = self.getComponent())
            dialog->save();
    };

    addAndMakeVisible (nameEditor);
    PresetDialogFrame::setUpEditor (nameEditor, font, false);
    // Typing only: setText passes by the filter, so a stored name shows whole whatever its length.
    nameEditor.setInputFilter (new AllowedCharsFilter (30), true);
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
    addChildComponent (savePackComponent);

    for (auto* editor : { &nameEditor, &creatorEditor, &descriptionEditor })
        editor->setLookAndFeel (&textEditorLookAndFeel);
    packSelector.setLookAndFeel (&packSelector.packLookAndFeel);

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
            // The pack is made under the trimmed name.
            const auto pack = dialog->savePackComponent.packNameEditor.getText().trim();
            dialog->packSelector.update (dialog->userPacks(), pack);
            dialog->rememberPack (pack);
            dialog->updateSaveButton();
            // What the header said of an earlier save (a pack gone, a library held or refused)
            // no longer stands once a pack could be made: the next SAVE tells its own.
            dialog->failureText.clear();
            dialog->repaint();
        }
    };
}

PresetDetailsDialog::~PresetDetailsDialog()
{
    // The callbacks reach the dialog through a safe pointer, which only clears once the members
    // are gone: none may run while they are taken down.
    for (auto* button : std::initializer_list<juce::Button*> { &cancelButton, &saveButton })
        button->onClick = nullptr;
    nameEditor.onTextChange = nullptr;
    packSelector.onPackSelected = nullptr;
    packSelector.onNewPack = nullptr;
    savePackComponent.onPackCreated = nullptr;
    overwritePrompt.reset();
    initWarning.reset();
    for (auto* editor : { &nameEditor, &creatorEditor, &descriptionEditor })
        editor->setLookAndFeel (nullptr);
    packSelector.setLookAndFeel (nullptr);
}

std::vector<juce::String> PresetDetailsDialog::userPacks() const
{
    return toVector (model.getPacksWithoutStockStrings());
}

juce::String PresetDetailsDialog::trimmedName() const
{
    return nameEditor.getText().trim();
}

juce::String PresetDetailsDialog::chosenPack() const
{
    return packSelector.chosenPack();
}

void PresetDetailsDialog::updateSaveButton()
{
    // Blanks alone are no name: the save trims them away. Without a listed pack there is nowhere
    // to save, so SAVE waits for one (or for NEW PACK).
    saveButton.active = trimmedName().isNotEmpty() && chosenPack().isNotEmpty();
    saveButton.repaint();
}

void PresetDetailsDialog::save()
{
    if (! saveButton.active)
        return;

    const auto name = trimmedName();
    const auto pack = chosenPack();
    if (name.isEmpty() || pack.isEmpty())
        return;
    failureText.clear();
    repaint();
    if (PresetDialogFrame::isReservedName (name))
    {
        showInitWarning();
        return;
    }

    PresetMetadata record;
    record.name = name;
    record.author = creatorEditor.getText();
    const juce::StringArray tags (tagOptions.options.selectedNames);
    const bool anyTag = std::any_of (tags.begin(), tags.end(), [] (const juce::String& tag) { return tag.isNotEmpty(); });
    record.tags = anyTag ? tags : juce::StringArray { "Misc" };
    record.description = descriptionEditor.getText();
    record.pack = pack;

    // Remembered whatever becomes of the save: the next dialog starts from what was typed.
    model.lastPresetName2 = name;
    model.lastTags = tags;
    rememberForNextSave (record);

    const auto target = model.getPresetFile (record.name, record.pack);
    if (target == juce::File())
        return;
    if (target.exists())
    {
        showOverwritePrompt (record, target);
        return;
    }

    if (write (record))
        close();
    else
        showWriteFailure();
}

void PresetDetailsDialog::showWriteFailure()
{
    // A write that settled another copy's crash has put up what the settling did, and its
    // refusal comes after that notice, once it has been dismissed, as a star's does.
    const auto why = model.lastFailure.isNotEmpty() ? model.lastFailure : juce::String ("The preset cannot be saved.");
    NoticeAlert::afterAlerts ([self = juce::Component::SafePointer<PresetDetailsDialog> (this), why]
    {
        if (auto* dialog = self.getComponent())
            dialog->tellWriteFailure (why);
    });
}

void PresetDetailsDialog::tellWriteFailure (const juce::String& why)
{
    // The dialog stays open with its fields; its header says what failed.
    failureText = why;
    // A pack another copy renamed or deleted is offered no more: the failed write read the
    // library again, and SAVE waits for a pack that is there.
    if (const auto packs = userPacks(); packs != packSelector.packs)
    {
        const auto chosen = chosenPack();
        packSelector.update (packs, chosen);
        // The pack the user chose has gone: no other takes its place unseen.
        if (chosenPack() != chosen)
            packSelector.selectedId = 0;
        updateSaveButton();
    }
    repaint();
}

void PresetDetailsDialog::close()
{
    if (auto* owner = getParentComponent())
        owner->repaint();
    auto callback = onClose;
    setVisible (false);
    juce::MessageManager::callAsync ([callback]
    {
        if (callback)
            callback();
    });
}

void PresetDetailsDialog::showInitWarning()
{
    if (initWarning == nullptr)
    {
        initWarning = std::make_unique<InitWarningComponent>();
        juce::Component::SafePointer<PresetDetailsDialog> self (this);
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

void PresetDetailsDialog::showOverwritePrompt (const PresetMetadata& record, const juce::File& target)
{
    if (overwritePrompt == nullptr)
        overwritePrompt = std::make_unique<OverwritePresetComponent>();

    // Set at every question: the answer belongs to the record asked about now.
    juce::Component::SafePointer<PresetDetailsDialog> self (this);
    overwritePrompt->onAnswer = [self, record, target] (bool overwrite)
    {
        if (auto* dialog = self.getComponent())
            dialog->answerOverwrite (overwrite, record, target);
    };
    overwritePrompt->setEnabled (true);
    addAndMakeVisible (*overwritePrompt);
    overwritePrompt->setBounds (getLocalBounds());
    overwritePrompt->toFront (true);
}

void PresetDetailsDialog::answerOverwrite (bool overwrite, const PresetMetadata& record, const juce::File& target)
{
    // A failed write leaves the answer undone: the dialog stays with its fields.
    if (overwrite)
    {
        if (replace (record, target))
            close();
        else
            showWriteFailure();
    }

    if (auto* prompt = overwritePrompt.get())
    {
        prompt->setEnabled (false);
        prompt->setVisible (false);
    }
    juce::Component::SafePointer<PresetDetailsDialog> self (this);
    juce::MessageManager::callAsync ([self]
    {
        if (auto* dialog = self.getComponent())
            dialog->overwritePrompt.reset();
    });
}

void PresetDetailsDialog::paint (juce::Graphics& g)
{
    for (auto* editor : { &nameEditor, &creatorEditor, &descriptionEditor })
        PresetDialogFrame::colourEditor (*editor, sourceInfo, kind);
    if (lastTheme != sourceInfo.currentTheme())
    {
        cancelButton.repaint();
        for (auto* editor : { &nameEditor, &creatorEditor, &descriptionEditor })
            editor->repaint();
        lastTheme = sourceInfo.currentTheme();
    }
    PresetDialogFrame::paint (g, sourceInfo, kind, getWidth(), getHeight(), font, title);
    PresetDialogFrame::paintFailure (g, sourceInfo, failureText, failureArea(), font);
}

juce::Rectangle<float> PresetDetailsDialog::failureArea() const
{
    return PresetDialogFrame::failureArea (getWidth(), getHeight(), font, title, 12.0f);
}

void PresetDetailsDialog::resized()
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
