#pragma once

#include "params/MPF.h"
#include "params/ScalingOptionListener.h"
#include "ui/widgets/ScalingOptionCompatibleSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Binds a parameter's scaling choice to a combo box and to the control that edits the
// parameter. The box lists the options, upper-cased; a name "/category/item" goes into the
// sub-menu CATEGORY as ITEM. Item id n is option n - 1 both ways, whatever the menu order. A
// choice in the box is written to the parameter and passed on to every other box bound to it,
// and the control is told the option's step and bipolar flag. The choice is not a host value:
// no gesture, no host notification. Message thread only; the box and the control must outlive
// the connection.
class ScalingOptionConnection : public ScalingOptionListener
{
public:
    ScalingOptionConnection (QuenloftCore::MPF& parameter, juce::ComboBox& comboBox, ScalingOptionCompatibleSlider& slider);
    ~ScalingOptionConnection() override;

    // Another box of the same parameter changed the choice: show it without running the handler.
    void scalingOptionChanged() override;

    // Fills a root menu with the options: plain names in option order, then one sub-menu per
    // category in order of first appearance, each item's id its option index + 1.
    static void buildItems (juce::PopupMenu& menu, const std::vector<juce::String>& optionNames);

private:
    void installChangeHandler();
    void userChoseOption();
    void tellSlider();

    QuenloftCore::MPF& parameter;
    juce::ComboBox& comboBox;
    ScalingOptionCompatibleSlider& slider;

    JUCE_DECLARE_NON_COPYABLE (ScalingOptionConnection)
};
