#pragma once

#include "params/Parameters.h"
#include "ui/modulation/SimpleSourceComponent.h"
#include "ui/theme/PaletteListener.h"
#include "ui/theme/SourceInfo.h"
#include "ui/widgets/DecorativeWidgets.h"
#include "ui/widgets/DragAndDropManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// The strip of the four macros: the title and one handle per macro, which sets the macro's value
// and drags the macro (modulator ids 16 to 19) onto controls. Message thread only.
class MacrosComponent : public juce::Component, public PaletteListener
{
public:
    // The handles bind the macros' host parameters ("macro 1" to "macro 4") held by the model.
    MacrosComponent (SourceInfo& source, Parameters* parameters, DragAndDropManager& drags);
    ~MacrosComponent() override;

    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void manageColors() override;

    static constexpr int firstMacroId = 16;

    ROverlay overlay;
    juce::Label title;
    std::vector<std::unique_ptr<SimpleSourceComponent>> handles;
    SourceInfo* sourceInfo;

private:
    PaletteListenerRegistration paletteRegistration;

    JUCE_DECLARE_NON_COPYABLE (MacrosComponent)
};
