#pragma once

#include "ui/widgets/DialogHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The place where the editor shows its one dialog at a time (the preset browser, the save
// dialog). It owns the dialog, sizes it to itself and tells its owner whenever a dialog is put up
// (true) or closed (false). The host itself never takes clicks: where it has no dialog, clicks
// reach the panels beneath it. Message thread only.
class PopupHolder : public juce::Component,
                    public DialogHost
{
public:
    PopupHolder();
    ~PopupHolder() override;

    // Replaces the shown dialog (the old one is deleted at once, without a notice), fills the
    // host with the new one, shows it and reports true. A null dialog is ignored.
    void setChild (std::unique_ptr<juce::Component> newChild) override;
    // Deletes the shown dialog, if any, reports false and repaints; reports false even when
    // nothing was shown.
    void closeChild() override;
    juce::Component* shownChild() const override { return child.get(); }

    // A shown dialog keeps its top-left corner and takes the host's size.
    void resized() override;
    void paint (juce::Graphics&) override {}
    void mouseDown (const juce::MouseEvent&) override {}

    std::unique_ptr<juce::Component> child;
    std::function<void (bool)> onPopupShown;

private:
    JUCE_DECLARE_NON_COPYABLE (PopupHolder)
};
