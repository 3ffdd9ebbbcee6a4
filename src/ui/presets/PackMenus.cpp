#include "ui/presets/PackMenus.h"

#include "library/ImageReader.h"
#include "library/JsonReader.h"
#include "library/LibraryFolders.h"
#include "library/PackFiles.h"
#include "library/PresetMetadata.h"
#include "ui/presets/EditPresetComponent.h"
#include "ui/theme/SourceInfo.h"

#include <BinaryData.h>

namespace
{
void setUpHiddenButton (juce::Component& owner, juce::TextButton& button)
{
    button.setAlpha (0.0f);
    button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    owner.addAndMakeVisible (button);
}

juce::Rectangle<float> panelArea (const juce::Component& c)
{
    return { 4.0f, 2.0f, (float) juce::jmax (0, c.getWidth() - 6), (float) juce::jmax (0, c.getHeight() - 4) };
}

juce::File thumbnailOf (const PresetBrowserModel& model, const juce::String& pack)
{
    return LibraryFolders::childInside (model.settingsFolder.getChildFile (LibraryFiles::thumbsFolderName), pack + ".png");
}

// Shows a component over the whole browser in one of its slots, replacing what the slot held.
void showOver (PresetSelectionComponent& browser, std::unique_ptr<juce::Component>& slot, std::unique_ptr<juce::Component> component)
{
    slot = std::move (component);
    slot->setBounds (browser.getLocalBounds());
    browser.addAndMakeVisible (*slot);
    slot->toFront (true);
    browser.repaint();
}

// The deletion prompt over the browser. Its answer reaches finish one message later, so that the
// prompt goes only after its click is handled, and only while the browser lives.
void showDeletionPrompt (PresetSelectionComponent& browser, bool pack, std::function<void (PresetSelectionComponent&, int answer)> finish)
{
    juce::Component::SafePointer<PresetSelectionComponent> weak (&browser);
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
    if (answer == 0)
        browser.confirmPopup.reset();
    return answer == 1;
}

void showMenu (PresetSelectionComponent& browser, std::unique_ptr<ThreeOptionPopup> menu, juce::Point<int> pointer, int height)
{
    auto* shown = menu.get();
    browser.contextPopup = std::move (menu);
    shown->setBounds (PackMenus::menuBounds (pointer, browser.getWidth(), browser.getHeight(), height));
    browser.addAndMakeVisible (*shown);
    shown->toFront (true);
    juce::Desktop::getInstance().addGlobalMouseListener (&browser);
}

// The pointer in the browser's coordinates, rounded to whole pixels.
juce::Point<int> pointerIn (const PresetSelectionComponent& browser)
{
    return browser.getLocalPoint (nullptr, juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt());
}
} // namespace

//==============================================================================
ThreeOptionPopup::ThreeOptionPopup (SourceInfo& source, std::function<void (int)> onChosen, bool pack)
    : isPack (pack), sourceInfo (source), onOptionChosen (std::move (onChosen))
{
    for (int i = 0; i < 3; ++i)
    {
        auto* button = optionButtons.add (new juce::TextButton ("Option " + juce::String (i + 1)));
        button->onClick = [this, i]
        {
            // The handler may destroy this menu: it is the click's last act.
            if (auto chosen = onOptionChosen)
                chosen (i);
        };
        setUpHiddenButton (*this, *button);
    }
    if (! isPack)
        optionButtons[0]->setVisible (false);
}

juce::String ThreeOptionPopup::label (int option, bool pack)
{
    static const char* const packs[] = { "EDIT PACK", "EXPORT PACK", "DELETE PACK" };
    static const char* const presets[] = { "", "EDIT PRESET", "DELETE PRESET" };
    return juce::isPositiveAndBelow (option, 3) ? juce::String ((pack ? packs : presets)[option]) : juce::String();
}

void ThreeOptionPopup::resized()
{
    const int rowHeight = getHeight() / (isPack ? 3 : 2);
    auto area = getLocalBounds();
    for (int i = isPack ? 0 : 1; i < 3; ++i)
        optionButtons[i]->setBounds (area.removeFromTop (rowHeight));
}

void ThreeOptionPopup::paint (juce::Graphics& g)
{
    const auto panel = panelArea (*this);
    g.setColour (sourceInfo.colour (46));
    g.fillRoundedRectangle (panel, 6.0f);
    g.setColour (PackDialogColours::darker (sourceInfo.colour (36), 2));
    g.drawRoundedRectangle (panel, 6.0f, 1.0f);

    g.setFont (sourceInfo.interfaceFont (16.0f));
    g.setColour (sourceInfo.colour (36));
    for (int i = isPack ? 0 : 1; i < 3; ++i)
    {
        const auto b = optionButtons[i]->getBounds();
        if (i == 2)
            g.drawLine ((float) b.getX() + 10.0f, (float) b.getY(), (float) b.getWidth() - 10.0f, (float) b.getY(), 1.0f);
        g.drawText (label (i, isPack), juce::Rectangle<int> (b.getX() + 15, b.getY(), b.getWidth(), b.getHeight()), juce::Justification::centredLeft, true);
    }
}

//==============================================================================
ConfirmDeletePopup::ConfirmDeletePopup (SourceInfo& source, std::function<void (int)> answer, bool pack)
    : isPack (pack), sourceInfo (source), onAnswer (std::move (answer))
{
    for (int i = 0; i < 2; ++i)
    {
        auto* button = answerButtons.add (new juce::TextButton (i == 0 ? "Cancel" : "Yes"));
        button->onClick = [this, i]
        {
            if (onAnswer)
                onAnswer (i);
        };
        setUpHiddenButton (*this, *button);
    }
    messageImage = isPack ? juce::Drawable::createFromImageData (BinaryData::deletepackmessage_svg, (size_t) BinaryData::deletepackmessage_svgSize)
                          : juce::Drawable::createFromImageData (BinaryData::deletepresetmessage_svg, (size_t) BinaryData::deletepresetmessage_svgSize);
}

juce::Rectangle<int> ConfirmDeletePopup::imageBox() const
{
    if (messageImage == nullptr)
        return {};
    const auto bounds = messageImage->getDrawableBounds();
    const int iw = juce::roundToInt (bounds.getWidth()), ih = juce::roundToInt (bounds.getHeight());
    return { (getWidth() - iw) / 2, (getHeight() - ih) / 2, iw, ih };
}

void ConfirmDeletePopup::resized()
{
    if (answerButtons.size() != 2)
        return;
    auto box = imageBox();
    box.removeFromTop (60);
    box.removeFromTop (10);
    auto row = box.removeFromBottom (48);
    row = row.withTrimmedLeft (16).withWidth (juce::jmax (0, row.getWidth() - 32));
    answerButtons[0]->setBounds (row.removeFromLeft (row.getWidth() / 2));
    answerButtons[1]->setBounds (row);
}

void ConfirmDeletePopup::paint (juce::Graphics& g)
{
    const auto panel = panelArea (*this);
    const auto base = sourceInfo.colour (46);
    g.setColour (juce::Colour ((juce::uint8) (base.getRed() * 0.8944544), (juce::uint8) (base.getGreen() * 0.8944544),
                               (juce::uint8) (base.getBlue() * 0.8944544), (juce::uint8) 255));
    g.fillRoundedRectangle (panel, 6.0f);
    g.setColour (sourceInfo.colour (38));
    g.fillRoundedRectangle (panel, 6.0f);

    if (messageImage != nullptr)
        messageImage->drawAt (g, (float) imageBox().getX(), (float) imageBox().getY(), 1.0f);
}

//==============================================================================
EditPackComponent::EditPackComponent (SourceInfo& source, PresetBrowserModel& browserModel, PackMetadata record)
    : SavePackComponent (source, browserModel), saveButton (createButton), oldMetadata (std::move (record))
{
    // Set with a notice: the save button turns active once it is delivered, without typing.
    packNameEditor.setText (oldMetadata.name, true);
    // The stored author shows in full, even beyond what the filter would let one type.
    creatorEditor.setText (oldMetadata.author, false);
    creatorEditor.setInputFilter (new AllowedCharsFilter (30), true);
    saveButton.onClick = [this] { editPack(); };
    imageContainer.setAlwaysOnTop (true);

    const auto thumbnail = thumbnailOf (model, oldMetadata.name);
    if (auto picture = ImageReader::read (thumbnail, ImageReader::Role::thumbnail); picture.ok())
    {
        imageContainer.image = picture.image;
        imageContainer.imageFile = thumbnail;
    }
}

juce::String EditPackComponent::storedAuthor (const juce::File& packFolder)
{
    const auto file = packFolder.getChildFile (LibraryFiles::packMetadataFileName);
    if (! packFolder.isDirectory() || ! file.existsAsFile())
        return {};
    const auto parsed = JsonReader::readFile (file);
    if (const auto* elements = parsed.getArray(); elements != nullptr && ! elements->isEmpty() && elements->getFirst().getDynamicObject() != nullptr)
        return elements->getFirst().getProperty ("author", {}).toString();
    return {};
}

void EditPackComponent::editPack()
{
    if (! saveButton.active)
        return;

    PackMetadata record;
    record.name = packNameEditor.getText().trim();
    record.author = creatorEditor.getText();
    if (record.name.isEmpty())
        return;

    // "all" and "factory" break the pack filter, and the import deletes its scratch folder; the
    // model refuses the rest (an unusable name or one another pack already has) and says why.
    if (record.name != oldMetadata.name && isRefusedPackName (record.name))
    {
        allFactoryWarning.setVisible (true);
        allFactoryWarning.toFront (false);
        return;
    }

    // A picture still showing the thumbnail the dialog opened with is no new picture.
    const auto picked = imageContainer.imageFile;
    const auto picture = picked.existsAsFile() && picked != thumbnailOf (model, oldMetadata.name) ? picked : juce::File();

    // On a refusal the model has changed nothing, the thumbnail included.
    if (! model.editPack (oldMetadata, record, picture))
    {
        showFailure (model.lastFailure);
        return;
    }

    showFailure ({});
    setVisible (false);
    // Last: the owner deletes this dialog from inside the callback.
    if (onPackEdited)
        onPackEdited();
}

//==============================================================================
OverwritePackComponent::OverwritePackComponent (std::function<void()> continueAction, std::function<void()> cancelAction)
    : card (juce::Drawable::createFromImageData (BinaryData::overwritepack_svg, (size_t) BinaryData::overwritepack_svgSize)),
      onContinue (std::move (continueAction)), onCancel (std::move (cancelAction))
{
    for (auto* button : { &cancelButton, &continueButton })
    {
        button->setAlpha (0.0f);
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        addAndMakeVisible (*button);
    }
    // A second click before the answer is handled must not import again.
    const auto answer = [this] (bool replace)
    {
        if (answered)
            return;
        answered = true;
        if (auto action = replace ? onContinue : onCancel)
            action();
    };
    cancelButton.onClick = [answer] { answer (false); };
    continueButton.onClick = [answer] { answer (true); };
}

void OverwritePackComponent::resized()
{
    const int cx = getWidth() / 2, cy = getHeight() / 2;
    cancelButton.setBounds (cx - 96, cy + 29, 60, 30);
    continueButton.setBounds (cx - 26, cy + 29, 120, 30);
}

void OverwritePackComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x99000000u));
    if (card != nullptr)
        card->drawAt (g, (float) ((getWidth() - 273) / 2), (float) ((getHeight() - 202) / 2), 1.0f);
}

//==============================================================================
juce::Rectangle<int> PackMenus::menuBounds (juce::Point<int> pointer, int browserWidth, int browserHeight, int menuHeight)
{
    const int x = pointer.x < 0 ? 0 : juce::jmin (pointer.x, browserWidth - 200);
    const int y = pointer.y < 0 ? 0 : juce::jmin (pointer.y, browserHeight - (menuHeight + 1));
    return { x, y, 200, menuHeight };
}

bool PackMenus::offersPresetMenu (const juce::String& presetName)
{
    return ! presetName.equalsIgnoreCase ("init");
}

bool PackMenus::offersPackMenu (const juce::String& packName)
{
    return packName != "All" && packName != "factory";
}

void PackMenus::openPresetMenu (PresetSelectionComponent& browser, const juce::String& name, const juce::String& pack, juce::Point<int> pointer)
{
    if (! offersPresetMenu (name))
        return;

    auto menu = std::make_unique<ThreeOptionPopup> (browser.sourceInfo, [&browser, name, pack] (int option)
    {
        // Copies: the menu and this handler go with the reset below.
        auto& owner = browser;
        const auto presetName = name, packName = pack;
        if (option == 1)
        {
            if (auto open = editPresetOpener())
                open (owner, presetName, packName);
        }
        else if (option == 2)
        {
            openPresetDeletion (owner, presetName, packName);
        }
        owner.contextPopup.reset();
    }, false);
    showMenu (browser, std::move (menu), pointer, 94);
}

void PackMenus::openPackMenu (PresetSelectionComponent& browser, const juce::String& name, juce::Point<int> pointer)
{
    if (! offersPackMenu (name))
        return;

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
    for (const auto& entry : model.packs)
        if (entry.selected)
            selectedBefore.add (entry.name);
    const auto selectedPack = model.selectedPack;

    model.deletePreset (name, pack);
    browser.confirmPopup.reset();

    bool any = false;
    for (size_t i = 1; i < model.packs.size(); ++i)
        any |= (model.packs[i].selected = selectedBefore.contains (model.packs[i].name));
    if (! model.packs.empty())
        model.packs.front().selected = ! any;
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
    if (const auto thumbnail = thumbnailOf (model, name); thumbnail.existsAsFile())
        thumbnail.deleteFile();
    if (const auto folder = LibraryFolders::childInside (model.presetFolder, name); folder != juce::File() && folder.isDirectory())
        LibraryFolders::removeTree (folder);

    model.packs.clear();
    model.packFolders.clear();
    model.initializePacks (model.presetFolder);
    model.updateSiblings();
    model.init();
    browser.confirmPopup.reset();
    browser.togglePack ("All");
    browser.updatePresets();
}

void PackMenus::openEditPackDialog (PresetSelectionComponent& browser, const juce::String& name)
{
    PackMetadata record;
    record.name = name;
    if (const auto folder = LibraryFolders::childInside (browser.model.presetFolder, name); folder != juce::File())
        record.author = EditPackComponent::storedAuthor (folder);

    auto dialog = std::make_unique<EditPackComponent> (browser.sourceInfo, browser.model, record);
    auto* shown = dialog.get();
    showOver (browser, browser.editPackDialog, std::move (dialog));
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
    browser.model.showAlert = [] (const juce::String& title, const juce::String& message)
    { juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, "OK", nullptr, nullptr); };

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
                    weak->overwritePackDialog.reset();
                    if (action)
                        action();
                });
            };
        };
        showOver (*weak, weak->overwritePackDialog, std::make_unique<OverwritePackComponent> (answer (overwrite), answer (others)));
    };
}

std::function<void (PresetSelectionComponent&, const juce::String&, const juce::String&)>& PackMenus::editPresetOpener()
{
    static std::function<void (PresetSelectionComponent&, const juce::String&, const juce::String&)> opener;
    return opener;
}

PresetBrowserHooks PackMenus::makeBrowserHooks()
{
    PresetBrowserHooks hooks;
    editPresetOpener() = openEditPresetDialog;
    hooks.makeNewPackDialog = [] (SourceInfo& source, PresetBrowserModel& model, std::function<void()> onPackCreated)
    {
        auto dialog = std::make_unique<SavePackComponent> (source, model);
        dialog->onPackCreated = std::move (onPackCreated);
        return std::unique_ptr<juce::Component> (std::move (dialog));
    };
    hooks.importPacks = [] (PresetSelectionComponent& browser)
    {
        prepareImport (browser);
        browser.model.importPack();
    };
    hooks.packMenu = [] (PresetSelectionComponent& browser, const juce::String& name, const juce::String&, const juce::MouseEvent&)
    { openPackMenu (browser, name, pointerIn (browser)); };
    hooks.presetMenu = [] (PresetSelectionComponent& browser, const juce::String& name, const juce::String& pack, const juce::MouseEvent&)
    { openPresetMenu (browser, name, pack, pointerIn (browser)); };
    return hooks;
}
