#include "ui/presets/PresetManagement.h"

#include "BinaryData.h"
#include "library/LibraryJournal.h"
#include "processor/PluginProcessor.h"
#include "ui/lookandfeel/PopupClickShield.h"
#include "ui/presets/NoticeAlert.h"
#include "ui/presets/PackMenus.h"
#include "ui/presets/PresetSelectionComponent.h"
#include "ui/presets/SavePresetComponent.h"

#include <algorithm>

PresetManagement::PresetManagement (DravikAudioProcessor& p, PresetBrowserModel& model, SourceInfo& source,
                                    LevelControl&, DialogHost& holder, juce::AudioParameterChoice* palette,
                                    std::function<void (int)> viewCallback, juce::AudioParameterFloat* volume,
                                    juce::AudioParameterBool* tooltips, juce::AudioParameterBool* limiter,
                                    juce::AudioParameterBool* fxOn, juce::AudioParameterBool* openGL, bool isStandalone,
                                    juce::AudioParameterBool* midiCC, juce::AudioParameterBool* midiLearn)
    : processor (p), sourceInfo (source), presetModel (model),
      viewToggles (source, { "PLAY", "DESIGN", "FX" }, juce::jlimit (0, 2, p.uiMode)),
      fxButton (source),
      presetSelection (source, { &downButton, &leftButton, &rightButton, &saveButton, &optionsButton },
                       { 1.0f, 0.4f, 0.4f, 0.1f, 0.72f }),
      volumeSlider (source),
      menuButton (source),
      mainMenu (source, palette, tooltips, limiter, openGL, &menuButton, isStandalone, midiCC, midiLearn,
                model.globalCacheFile),
      popupHolder (holder),
      viewChanged (std::move (viewCallback)),
      palettePicker (palette)
{
    jassert (palettePicker != nullptr);

    for (auto* button : { &leftButton, &rightButton, &saveButton })
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);

    if (fxOn != nullptr)
        fxAttachment = std::make_unique<juce::ButtonParameterAttachment> (*fxOn, fxButton, nullptr);
    if (volume != nullptr)
        volumeAttachment = std::make_unique<juce::SliderParameterAttachment> (*volume, volumeSlider, nullptr);

    saveButton.onClick = [this] { showSavePresetComponent(); };
    presetSelection.onClick = [this] { showOrNotPresetSelectionComponent(); };
    presetModel.listeners.push_back (this);

    // After each preset the fade loaded, or failed to: the browser marks what plays now, and a
    // preset that did not load whole says so.
    presetModel.onPresetChosen = [self = juce::Component::SafePointer<PresetManagement> (this)]
    {
        if (auto* bar = self.getComponent())
            bar->presetChosen();
    };

    // What the start put back after a crash is told once, after the owner has set showAlert. Then
    // the notices given beside a change (what its settling of another copy's crash did), those
    // waiting first, are told as the bar tells everything else, under their own headings.
    juce::MessageManager::callAsync ([self = juce::Component::SafePointer<PresetManagement> (this)]
    {
        if (auto* bar = self.getComponent())
        {
            bar->tellRecovery();
            bar->presetModel.attachNoticeShower (bar, [bar] (const juce::String& heading, const juce::String& notice) { bar->tell (heading, notice); });
        }
    });

    viewToggles.onSelect = [this] (int view)
    {
        if (viewChanged)
            viewChanged (view);
    };

    addAndMakeVisible (presetSelection);
    addAndMakeVisible (viewToggles);
    addAndMakeVisible (fxButton);
    addAndMakeVisible (volumeSlider);

    auto& swatch = mainMenu.themeButton;
    swatch.onClick = [this]
    {
        auto& themeButton = mainMenu.themeButton;
        const bool light = themeButton.getToggleState();
        if (palettePicker != nullptr)
            palettePicker->setValueNotifyingHost (light ? 1.0f : 0.0f);
        themeButton.themeIndex = light ? 1 : 0;
        themeButton.repaint();
    };
    const auto themeIndex = palettePicker != nullptr ? palettePicker->getIndex() : 0;
    swatch.setToggleState (themeIndex != 0, juce::dontSendNotification);
    swatch.themeIndex = themeIndex;
    swatch.repaint();

    manageColors();

    addAndMakeVisible (menuButton);
    menuButton.onClick = [this]
    {
        mainMenu.setVisible (! mainMenu.isVisible());
        if (mainMenu.isVisible())
        {
            mainMenu.toFront (true);
            mainMenu.grabKeyboardFocus();
            // A press outside the menu closes it and reaches nothing under it.
            if (auto* host = PopupClickShield::hostFor (&mainMenu))
                PopupClickShield::guard (mainMenu, *host, [this] { mainMenu.setVisible (false); });
        }
    };

    leftButton.tooltipText = "Previous Preset";
    rightButton.tooltipText = "Next Preset";
    saveButton.tooltipText = "Save";

    logos[0] = juce::Drawable::createFromImageData (BinaryData::logodark_svg, BinaryData::logodark_svgSize);
    logos[1] = juce::Drawable::createFromImageData (BinaryData::logolight_svg, BinaryData::logolight_svgSize);
}

PresetManagement::~PresetManagement()
{
    presetModel.detachNoticeShower (this);
    auto& listeners = presetModel.listeners;
    listeners.erase (std::remove (listeners.begin(), listeners.end(), this), listeners.end());
}

void PresetManagement::presetChosen()
{
    if (updateBrowserPosition)
        updateBrowserPosition();

    const auto problem = presetModel.lastLoadProblem;
    if (problem.isEmpty())
        return;

    tell (presetModel.lastLoadProblemTitle, problem);
}

void PresetManagement::tellRecovery()
{
    const auto notice = presetModel.recoveryNotice;
    const auto heading = presetModel.recoveryHeading;
    presetModel.recoveryNotice.clear();
    presetModel.recoveryHeading.clear();
    if (notice.isEmpty())
        return;

    tell (heading.isNotEmpty() ? heading : LibraryJournal::Recovery::restoredHeading, notice);
    presetModel.recoveryNoticeShown();
}

void PresetManagement::tell (const juce::String& title, const juce::String& message)
{
    if (showAlert)
        showAlert (title, message);
    else
        NoticeAlert::show (title, message, this);
}

void PresetManagement::paint (juce::Graphics& g)
{
    if (auto* logo = logos[sourceInfo.currentTheme() == 0 ? 0 : 1].get())
        logo->drawAt (g, 14.0f, 13.0f, 1.0f);
}

void PresetManagement::resized()
{
    presetSelection.setBounds (159, 7, 506, 40);
    viewToggles.setBounds (668, 7, 220, 40);
    const auto tabs = viewToggles.getBounds();
    fxButton.setBounds (tabs.getX() + (2 * tabs.getWidth()) / 3 + 17, tabs.getY() + tabs.getHeight() / 2 - 8, 16, 16);
    volumeSlider.setBounds (897, 10, 96, 33);
    menuButton.setBounds (1001, 10, 28, 33);
    const auto button = menuButton.getBounds();
    mainMenu.setBounds (button.getX() - 118, button.getBottom() + 12, 163, mainMenu.isStandalone ? 252 : 212);
}

void PresetManagement::updateName (juce::String name)
{
    presetSelection.presetName = name.toUpperCase();
    presetSelection.repaint();
}

void PresetManagement::manageColors()
{
    const auto text = sourceInfo.colour (36);
    const auto setIcon = [text] (juce::DrawableButton& button, const void* data, int size)
    {
        if (auto icon = presetBarIcon (data, size, text))
            button.setImages (icon.get());
    };

    setIcon (downButton, BinaryData::presetdown_svg, BinaryData::presetdown_svgSize);
    setIcon (leftButton, BinaryData::presetleft_svg, BinaryData::presetleft_svgSize);
    leftButton.onClick = [this] { selectPreviousPreset(); };
    setIcon (rightButton, BinaryData::presetright_svg, BinaryData::presetright_svgSize);
    rightButton.onClick = [this] { selectNextPreset(); };
    setIcon (saveButton, BinaryData::presetsave_svg, BinaryData::presetsave_svgSize);
}

void PresetManagement::selectPreviousPreset() { step (-1); }
void PresetManagement::selectNextPreset() { step (1); }

void PresetManagement::step (int direction)
{
    const auto& siblings = presetModel.siblings;
    if (! siblings.isEmpty())
    {
        const int count = siblings.size();
        // A rescan can shorten the list under the index; it is wrapped into the list first.
        const int current = std::max (0, presetModel.currentIndex) % count;
        const int chosen = direction < 0 ? (current == 0 ? count - 1 : current - 1) : (current + 1) % count;
        // The index moves at once, so that the next step goes on past a preset that will not
        // load; the preset becomes the current one only once it has loaded.
        presetModel.currentIndex = chosen;

        const auto file = siblings[chosen];
        const auto pack = file.getParentDirectory().getFileName();
        // The preset loads once the output has faded to silence.
        processor.presetsFadeProcessor.requestFade (file.getFileNameWithoutExtension(), pack);
    }

    if (updateBrowserPosition)
        updateBrowserPosition();
}

void PresetManagement::showOrNotPresetSelectionComponent()
{
    if (auto* shown = popupHolder.shownChild(); shown != nullptr && shown->isVisible())
    {
        popupHolder.closeChild();
    }
    else
    {
        // The browser opens over the Play or Design view; from the FX view the editor goes to
        // Design first, exactly as a press on its tab does.
        if (viewToggles.selectedIndex == 2 && viewToggles.toggles.size() > 1 && viewToggles.toggles[1]->onClick)
            viewToggles.toggles[1]->onClick();

        presetModel.updateSiblings();
        auto browser = std::make_unique<PresetSelectionComponent> (presetModel, sourceInfo, PackMenus::makeBrowserHooks());
        // The browser's close button shows "X", not the search field's magnifier.
        browser->closeButton.showIcon = false;
        browser->closeButton.onClick = [this] { closePopup(); };
        browser->closeCallback = [this] { closePopup(); };
        popupHolder.setChild (std::move (browser));
    }

    repaint();
}

void PresetManagement::closePopup()
{
    popupHolder.closeChild();
}

void PresetManagement::showSavePresetComponent()
{
    // As a click on DESIGN: the editor shows Design and the toggles light it.
    if (viewToggles.selectedIndex == 2 && viewToggles.toggles.size() > 1 && viewToggles.toggles[1]->onClick)
        viewToggles.toggles[1]->onClick();

    auto dialog = std::make_unique<SavePresetComponent> (sourceInfo, presetModel);
    // The dialog posts this close; by the time it runs, the bar may be gone or the host may hold
    // another child (a browser, a newer dialog), which must survive it.
    juce::Component::SafePointer<PresetManagement> bar (this);
    juce::Component::SafePointer<juce::Component> shown (dialog.get());
    dialog->onClose = [bar, shown]
    {
        auto* b = bar.getComponent();
        if (b == nullptr || shown.getComponent() == nullptr || b->popupHolder.shownChild() != shown.getComponent())
            return;
        if (b->updateBrowserPosition)
            b->updateBrowserPosition();
        b->popupHolder.closeChild();
    };
    popupHolder.setChild (std::move (dialog));
}
