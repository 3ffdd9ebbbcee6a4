/*
 * Owns at most one dialog and sizes it to the host. Every show and every close is reported through
 * onPopupShown. The host ignores clicks itself, so only its dialog takes them.
 */
#include "ui/editor/PopupHolder.h"

PopupHolder::PopupHolder()
{
    setInterceptsMouseClicks (false, true);
}

PopupHolder::~PopupHolder()
{
    // No notice while the host goes: the owner is being destroyed too.
    onPopupShown = nullptr;
    child.reset();
}

void PopupHolder::setChild (std::unique_ptr<juce::Component> newChild)
{
    if (newChild == nullptr)
        return;

    child = std::move (newChild);
    // Sized before it is shown, so it never appears at a stale size; resized keeps it matched
    // afterwards.
    child->setBounds (0, 0, getWidth(), getHeight());
    addAndMakeVisible (*child);

    if (onPopupShown)
        onPopupShown (true);
}

void PopupHolder::closeChild()
{
    child.reset();

    if (onPopupShown)
        onPopupShown (false);

    repaint();
}

void PopupHolder::resized()
{
    if (child != nullptr)
        child->setSize (getWidth(), getHeight());
}
