#pragma once

#include "ui/lookandfeel/DropdownLAF.h"
#include "ui/theme/PaletteListener.h"
#include "ui/theme/SourceInfo.h"
#include "ui/widgets/QuantizedComboAttachment.h"

#include <juce_gui_basics/juce_gui_basics.h>

// An icon-only chooser: a small square showing a column of three dots, which opens its list when
// clicked. It holds no items of its own; its user fills it (a ScalingOptionConnection, or plain
// items). The icon sits inside a 5 px margin and takes the theme's colour 47; a chooser of
// 10 × 10 or less shows nothing. Message thread only.
class ScalingOptionsComponent : public HandCursorComboBox, public PaletteListener
{
public:
    explicit ScalingOptionsComponent (SourceInfo& sourceInfo);
    ~ScalingOptionsComponent() override;

    void paint (juce::Graphics& g) override;
    void manageColors() override;

    // Where the icon is fitted for the given size; empty when there is no room for it.
    static juce::Rectangle<float> iconArea (juce::Rectangle<int> localBounds);

    DropdownLAF lookAndFeel;
    SourceInfo* sourceInfo;
    PaletteListenerRegistration registration;

private:
    JUCE_DECLARE_NON_COPYABLE (ScalingOptionsComponent)
};
