#include "ui/lookandfeel/PopupClickShield.h"

#include <juce_audio_processors/juce_audio_processors.h>

PopupClickShield& PopupClickShield::guard (juce::Component& popup, juce::Component& area, std::function<void()> onOutsidePress)
{
    return *new PopupClickShield (popup, area, std::move (onOutsidePress));
}

void PopupClickShield::guardMenuWindow (juce::Component& menuWindow)
{
    if (auto* parent = menuWindow.getParentComponent())
        guard (menuWindow, *parent);
}

juce::Component* PopupClickShield::hostFor (juce::Component* target)
{
    if (target == nullptr)
        return nullptr;
    if (auto* editor = target->findParentComponentOfClass<juce::AudioProcessorEditor>())
        return editor;
    return target->getTopLevelComponent();
}

PopupClickShield::PopupClickShield (juce::Component& p, juce::Component& a, std::function<void()> onPress)
    : juce::Component ("popup click shield"), popup (&p), area (&a), onOutsidePress (std::move (onPress)),
      popupWasShown (p.isVisible())
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setAccessible (false);
    p.addComponentListener (this);
    a.addComponentListener (this);
    a.addAndMakeVisible (this);
    setBounds (a.getLocalBounds());
    // In front of everything in the area but the pop-up: a menu window is always on top, and a
    // pop-up beside the cover goes back in front of it. One deeper in the area takes its own
    // presses through the gap the cover leaves over it.
    toFront (false);
    if (p.getParentComponent() == &a && ! p.isAlwaysOnTop())
        p.toFront (false);
}

PopupClickShield::~PopupClickShield()
{
    if (auto* p = popup.getComponent())
        p->removeComponentListener (this);
    if (auto* a = area.getComponent())
    {
        a->removeComponentListener (this);
        a->removeChildComponent (this);
    }
}

bool PopupClickShield::hitTest (int x, int y)
{
    auto* p = popup.getComponent();
    if (retired || p == nullptr)
        return false;
    // The pop-up itself, where it lies under the cover, takes its own presses.
    return ! getLocalArea (p, p->getLocalBounds()).contains (x, y);
}

void PopupClickShield::mouseDown (const juce::MouseEvent&)
{
    // A modal menu has already closed itself on the way here (its window got an input attempt);
    // the press ends on this cover.
    const juce::Component::SafePointer<PopupClickShield> self (this);
    if (onOutsidePress)
        onOutsidePress();
    if (self != nullptr)
        retire();
}

void PopupClickShield::componentVisibilityChanged (juce::Component& c)
{
    if (&c != popup.getComponent())
        return;
    if (c.isVisible())
        popupWasShown = true;
    else if (popupWasShown)
        retire();
}

void PopupClickShield::componentBeingDeleted (juce::Component&)
{
    retire();
}

void PopupClickShield::componentMovedOrResized (juce::Component& c, bool, bool wasResized)
{
    if (&c == area.getComponent() && wasResized)
        setBounds (c.getLocalBounds());
}

void PopupClickShield::componentParentHierarchyChanged (juce::Component& c)
{
    // A pop-up taken out of the window is closed as far as this window is concerned.
    if (&c == popup.getComponent() && ! c.isShowing() && popupWasShown)
        retire();
}

void PopupClickShield::retire()
{
    if (retired)
        return;
    retired = true;
    // Hidden and deaf at once, deleted a message later: the press that closed the pop-up may still
    // be on its way through this cover or through the menu.
    setVisible (false);
    if (auto* p = popup.getComponent())
        p->removeComponentListener (this);
    popup = nullptr;
    juce::MessageManager::callAsync ([self = juce::Component::SafePointer<juce::Component> (this)]
    {
        delete self.getComponent();
    });
}
