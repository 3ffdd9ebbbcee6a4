#pragma once

#include "params/MPF.h"
#include "ui/theme/PaletteListener.h"
#include "ui/theme/SourceInfo.h"
#include "ui/widgets/DragAndDropManager.h"
#include "ui/widgets/HorizontalModulableSlider.h"
#include "ui/widgets/RPowerButton.h"
#include "ui/widgets/RSimpleComboBox.h"
#include "ui/widgets/TimerService.h"
#include "ui/widgets/TooltipClients.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class Parameters;

// The help sentence of a per-grain effect, keyed by its title ("G-FILTER", "G-COMP", "G-BLUR");
// empty for any other title.
juce::String perGrainEffectHelpText (const juce::String& title);

// Clamps a nominal rectangle to what is left of a w x h area, never below zero size.
juce::Rectangle<int> clampedToArea (juce::Rectangle<int> nominal, int w, int h) noexcept;

// What the per-grain panels share: power switch, title, type selector and two modulatable sliders
// with their names, bound to their parameters. Each panel places and paints them its own way.
class PerGrainEffectPanel : public juce::Component, public PaletteListener, public EducationalTooltipClient
{
public:
    // The title label of the per-grain panels, which explains its effect in the help strip.
    class LabelWTooltips : public juce::Label, public EducationalTooltipClient
    {
    public:
        LabelWTooltips() : juce::Label ({}, {})
        {
            // The title's box is narrower than its text at the title size: the text keeps a
            // small gap from the power button and is narrowed to fit rather than cut short.
            setBorderSize ({ 0, 4, 0, 0 });
            setMinimumHorizontalScale (0.6f);
        }
        ~LabelWTooltips() override = default;
        juce::String getEducationalTooltipText() override { return perGrainEffectHelpText (getText()); }
    };

    ~PerGrainEffectPanel() override;

    void paintOverChildren (juce::Graphics&) override;
    void manageColors() override;
    juce::String getEducationalTooltipText() override;

    SourceInfo& sourceInfo;
    RSimpleComboBox typeBox;
    juce::ComboBoxParameterAttachment typeAttachment;
    HorizontalModulableSlider firstSlider;
    HorizontalModulableSlider secondSlider;
    HMSWName firstRow;
    HMSWName secondRow;
    LabelWTooltips title;
    RPowerButton powerButton;
    juce::ButtonParameterAttachment powerAttachment;

protected:
    PerGrainEffectPanel (juce::String title, QuenloftCore::MPF& first, QuenloftCore::MPF& second, juce::String firstName,
                         juce::String secondName, Parameters* parameters, TimerService& timers, DragAndDropManager& drags,
                         juce::AudioParameterChoice* type, juce::AudioParameterBool* onOff, SourceInfo& source);

private:
    PaletteListenerRegistration paletteRegistration { sourceInfo, this };

    JUCE_DECLARE_NON_COPYABLE (PerGrainEffectPanel)
};

// The panel of one per-grain effect: its top row above the two sliders. It only binds controls to
// parameters.
class RSimpleEffect : public PerGrainEffectPanel
{
public:
    RSimpleEffect (juce::String title, QuenloftCore::MPF& first, QuenloftCore::MPF& second, juce::String firstName,
                   juce::String secondName, Parameters* parameters, TimerService& timers, DragAndDropManager& drags,
                   juce::AudioParameterChoice* type, juce::AudioParameterBool* onOff, SourceInfo& source);

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::SliderParameterAttachment firstAttachment;
    juce::SliderParameterAttachment secondAttachment;
};
