#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A press outside an open pop-up closes the pop-up and does nothing else. JUCE hands such a press on
// to whatever lies under it once the pop-up has gone (a pop-up menu dismisses itself synchronously
// and then lets the press through), so a knob or a waveform under the pointer would move. The
// shield is a clear cover over the rest of the window, in front of everything but the pop-up,
// that takes that one press. It goes with the pop-up: when the pop-up is hidden or deleted.
// Message thread only.
class PopupClickShield : public juce::Component,
                         private juce::ComponentListener
{
public:
    // Covers `area` (the pop-up's window content or an ancestor of the pop-up) while `popup`
    // lives and, once shown, stays shown. A press on the cover calls onOutsidePress, which is
    // expected to close the pop-up; a modal pop-up (a menu) closes itself on that press anyway.
    // Returns the cover, which deletes itself a message after the pop-up went.
    static PopupClickShield& guard (juce::Component& popup, juce::Component& area, std::function<void()> onOutsidePress = {});

    // For the look-and-feels' preparePopupMenuWindow: a menu window inside the editor gets its
    // shield; a menu on the desktop has no window of the program under it to protect.
    static void guardMenuWindow (juce::Component& menuWindow);

    // The editor (or the top-level component) that a pop-up attached to `target` opens in.
    static juce::Component* hostFor (juce::Component* target);

    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override {}

    juce::Component* guardedPopup() const { return popup.getComponent(); }

private:
    PopupClickShield (juce::Component& popup, juce::Component& area, std::function<void()> onOutsidePress);
    ~PopupClickShield() override;

    void componentVisibilityChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;
    void componentMovedOrResized (juce::Component&, bool, bool) override;
    void componentParentHierarchyChanged (juce::Component&) override;
    void retire();

    juce::Component::SafePointer<juce::Component> popup;
    juce::Component::SafePointer<juce::Component> area;
    std::function<void()> onOutsidePress;
    bool popupWasShown = false;
    bool retired = false;

    JUCE_DECLARE_NON_COPYABLE (PopupClickShield)
};
