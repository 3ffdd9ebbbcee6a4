#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Where a panel puts up a dialog: the editor shows one at a time, over its panels. The editor
// owns the host and hands it to the panels that open dialogs. Message thread only.
class DialogHost
{
public:
    virtual ~DialogHost() = default;

    // Shows the dialog in place of the one shown, which is deleted. A null dialog is ignored.
    virtual void setChild (std::unique_ptr<juce::Component> dialog) = 0;
    // Deletes the shown dialog, if any.
    virtual void closeChild() = 0;
    // The dialog shown, or null.
    virtual juce::Component* shownChild() const = 0;
};
