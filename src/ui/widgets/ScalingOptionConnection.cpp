/*
 * Shows a parameter's scaling options in a combo box and keeps three things in step: the
 * parameter's selected option, the box's selected item and the step and bipolar flag of the
 * control that edits the parameter. A choice made in the box is written to the parameter and
 * broadcast to the other listeners. A change from elsewhere arrives through scalingOptionChanged
 * and is only shown. Item id and option index differ by one in both directions.
 */
#include "ui/widgets/ScalingOptionConnection.h"

#include <algorithm>
#include <utility>

ScalingOptionConnection::ScalingOptionConnection (QuenloftCore::MPF& p, juce::ComboBox& box, ScalingOptionCompatibleSlider& s)
    : parameter (p), comboBox (box), slider (s)
{
    buildItems (*comboBox.getRootMenu(), parameter.scalingNames);
    // The asynchronous notification re-applies the same option once the loop runs.
    comboBox.setSelectedId (parameter.getSelectedScalingOption() + 1, juce::sendNotificationAsync);
    // The control gets the current option at once, without waiting for the box's asynchronous
    // notification.
    tellSlider();
    parameter.addScalingOptionListener (this);
    installChangeHandler();
}

ScalingOptionConnection::~ScalingOptionConnection()
{
    // Both links are cut so that neither the parameter nor a box that outlives the connection
    // calls into it after it is gone.
    parameter.removeScalingOptionListener (this);
    comboBox.onChange = nullptr;
}

void ScalingOptionConnection::buildItems (juce::PopupMenu& menu, const std::vector<juce::String>& optionNames)
{
    std::vector<std::pair<juce::String, juce::PopupMenu>> categories;

    for (size_t i = 0; i < optionNames.size(); ++i)
    {
        const auto& name = optionNames[i];
        // Ids start at 1 because a combo box reserves id 0 for "nothing selected".
        const int id = (int) i + 1;
        // For "/Pitch/Semitones" secondSlash is 6, giving category "PITCH" and item "SEMITONES". A
        // name without a leading slash or second slash (-1), or one starting "//" (1), stays a
        // plain top-level item.
        const int secondSlash = name.startsWithChar ('/') ? name.indexOfChar (1, '/') : -1;

        if (secondSlash < 2)
        {
            menu.addItem (id, name.toUpperCase(), true, false);
            continue;
        }

        const auto category = name.substring (1, secondSlash).toUpperCase();
        auto found = std::find_if (categories.begin(), categories.end(), [&] (const auto& c) { return c.first == category; });

        if (found == categories.end())
            found = categories.insert (categories.end(), { category, juce::PopupMenu() });

        found->second.addItem (id, name.substring (secondSlash + 1).toUpperCase(), true, false);
    }

    for (auto& [category, subMenu] : categories)
        menu.addSubMenu (category, std::move (subMenu), true);
}

void ScalingOptionConnection::scalingOptionChanged()
{
    // No notification, or the handler would write the option back and broadcast it again.
    comboBox.setSelectedId (parameter.getSelectedScalingOption() + 1, juce::dontSendNotification);
    tellSlider();
}

void ScalingOptionConnection::installChangeHandler()
{
    comboBox.onChange = [this] { userChoseOption(); };
}

void ScalingOptionConnection::userChoseOption()
{
    const int id = comboBox.getSelectedId();

    // Cleared selection (no item shown): nothing to write.
    if (id <= 0)
        return;

    // Out of the list while the others are told, so that this box is not told its own choice.
    parameter.removeScalingOptionListener (this);
    parameter.setSelectedScalingOption (id - 1);
    parameter.notifyScalingOptionListeners();
    parameter.addScalingOptionListener (this);
    // The connection was off the list during the broadcast, so it tells its own control here.
    tellSlider();
}

void ScalingOptionConnection::tellSlider()
{
    // The same index reads both parallel per-option tables.
    const auto index = (size_t) parameter.getSelectedScalingOption();
    slider.setNewScalingOptionInfo (parameter.scalingIntervals[index], parameter.scalingBipolar[index]);
}
