#pragma once

#include "params/Mod.h"
#include "params/ModMatrix.h"
#include "ui/lookandfeel/DropdownLAF.h"
#include "ui/theme/SourceInfo.h"
#include "ui/widgets/ModulatorList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The three-dot button of a modulatable control. A left press opens the control's routing list as
// the only item of a pop-up menu; a right press removes the control's selected routing at once.
// The owner places and shows it and feeds it the routings.
class ModulatorOptions : public juce::Component
{
public:
    ModulatorOptions (ModMatrix& matrix, SourceInfo& sourceInfo, int knobId);
    ~ModulatorOptions() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    void setState (std::vector<QuenloftCore::Mod> records, int selectedId);

    ModMatrix& matrix;
    int knobId;
    SourceInfo& sourceInfo;
    ModulatorList list;
    DropdownLAF menuLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE (ModulatorOptions)
};
