#pragma once

#include "params/Mod.h"
#include "params/ModMatrix.h"
#include "ui/theme/SourceInfo.h"
#include "ui/widgets/ModulatorInstance.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// The routings of one control as a stack of rows. The list does not listen to the matrix: its
// owner hands it fresh record copies whenever the control's routings change, and every setState
// rebuilds all rows.
class ModulatorList : public juce::Component
{
public:
    // Both callbacks must hold a target: the rows call them without a test.
    ModulatorList (SourceInfo& sourceInfo, ModMatrix& matrix, std::function<void (float, bool)> onAmountChange,
                   std::function<void()> onAmountDragEnd);
    ~ModulatorList() override;

    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}
    void paint (juce::Graphics& g) override;
    void focusLost (FocusChangeType) override {}
    void resized() override;

    // Rows for the records, the one with selectedId first, the rest in the given order; the list
    // keeps its top-left corner and becomes listWidth wide and one rowHeight per row high.
    void setState (std::vector<QuenloftCore::Mod> records, int selectedId);

    std::vector<std::unique_ptr<ModulatorInstance>> rows;
    int rowHeight = 40;
    int listWidth = 156;
    SourceInfo& sourceInfo;
    ModMatrix& matrix;
    std::function<void (float, bool)> onAmountChange;
    std::function<void()> onAmountDragEnd;

    JUCE_DECLARE_NON_COPYABLE (ModulatorList)
};
