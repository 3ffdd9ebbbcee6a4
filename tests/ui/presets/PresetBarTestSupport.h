#pragma once

#include "processor/PluginProcessor.h"
#include "support/ProcessorHarness.h"
#include "ui/editor/PopupHolder.h"
#include "ui/presets/PresetManagement.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace presetbar_test
{
// The preset bar on a real, prepared standalone processor, with a pop-up host of the editor's size
// and recorders for the view callback and the host's shown/hidden reports. The bar is built as
// the editor content builds it.
struct BarRig
{
    explicit BarRig (bool standalone = true, int view = 1, int themeChoice = 0)
    {
        auto& p = processor();
        // The program makes the presets root at start; "SAVE AS DEFAULT" writes into it.
        p.presetBrowserModel.presetFolder.createDirectory();
        p.uiMode = view;
        p.host.palettePicker->setValueNotifyingHost (p.host.palettePicker->convertTo0to1 ((float) themeChoice));
        source = std::make_unique<SourceInfo> (p.host.palettePicker, [] {});
        holder.setBounds (0, 0, 1045, 710);
        holder.onPopupShown = [this] (bool shown) { popupReports.push_back (shown); };
        bar = std::make_unique<PresetManagement> (
            p, p.presetBrowserModel, *source, p.levelControl, holder, p.host.palettePicker,
            [this] (int v)
            {
                views.push_back (v);
                processor().uiMode = v;
            },
            p.host.globalGain, p.settingsTree.getSwitch (SettingsTree::tooltipsId), p.limiterOnOff, p.fxOnOff,
            p.settingsTree.getSwitch (SettingsTree::openGLId), standalone, p.settingsTree.getSwitch (SettingsTree::midiCCId),
            p.settingsTree.getSwitch (SettingsTree::midiLearnId));
        bar->setBounds (0, 2, 1045, 54);
        bar->updateBrowserPosition = [this] { ++browserPositionCalls; };
    }

    DravikAudioProcessor& processor() { return *harness; }
    PresetBrowserModel& model() { return harness->presetBrowserModel; }

    quenloft_test::ProcessorHarness harness { 44100.0, 512 };
    std::unique_ptr<SourceInfo> source;
    PopupHolder holder;
    std::vector<int> views;
    std::vector<bool> popupReports;
    int browserPositionCalls = 0;
    std::unique_ptr<PresetManagement> bar;
};
} // namespace presetbar_test
