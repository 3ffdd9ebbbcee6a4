/*
 * A component that also derives from the container starts a drag through startDragging. That call
 * picks the dragging input source, creates a DragImageComponent owned by the container's list and
 * adds it as a child. The picture listens to the mouse events of the component that was under the
 * pointer, moves with each drag, and sends enter, move, exit and drop notices to the interested
 * DragAndDropTarget under the pointer. On release it hides, animates away and delivers the drop.
 * Its 200 ms timer deletes it once its input source stops dragging or the source component is
 * gone, and its destructor takes it off the list and calls dragOperationEnded.
 */
#include "ui/fx/ConstrainedDragAndDropContainer.h"

namespace juce
{
ConstrainedDragAndDropContainer::ConstrainedDragAndDropContainer() = default;

ConstrainedDragAndDropContainer::~ConstrainedDragAndDropContainer()
{
    // Each picture takes itself off the list as it goes.
    while (dragImageComponents.size() > 0)
        delete dragImageComponents.getLast();
}

// A source counts as busy while any live picture names it, including the up to 200 ms between its
// drop and the timer's deletion.
bool ConstrainedDragAndDropContainer::isAlreadyDragging (Component* sourceComponent) const noexcept
{
    for (auto* image : dragImageComponents)
        if (image->sourceDetails.sourceComponent == sourceComponent)
            return true;
    return false;
}

ConstrainedDragAndDropContainer* ConstrainedDragAndDropContainer::findParentDragContainerFor (Component* component)
{
    // findParentComponentOfClass starts at the parent, so a container passed in is not returned
    // for itself.
    return component != nullptr ? component->findParentComponentOfClass<ConstrainedDragAndDropContainer>() : nullptr;
}

void ConstrainedDragAndDropContainer::startDragging (const var& description, Component* sourceComponent,
                                                     const ScaledImage& dragImage, Point<int> imageOffsetFromMouse)
{
    // At most one drag per source component: a second call while its picture lives is ignored.
    if (sourceComponent == nullptr || isAlreadyDragging (sourceComponent))
        return;

    // The dragging input source nearest to the source's centre drives the drag.
    const MouseInputSource* driver = nullptr;
    const auto centre = sourceComponent->getScreenBounds().getCentre().toFloat();
    auto best = std::numeric_limits<float>::max();
    for (auto& s : Desktop::getInstance().getMouseSources())
    {
        if (! s.isDragging())
            continue;
        // Squared distances are compared, so no square root is needed, and a tie keeps the source
        // found first. For example, distances of 3 and 5 px compare as 9 and 25.
        const auto d = s.getScreenPosition().getDistanceSquaredFrom (centre);
        if (d < best)
        {
            best = d;
            driver = &s;
        }
    }
    if (driver == nullptr || ! driver->isDragging())
        return;

    // The picture is first placed at the press point, not the current pointer, so it appears where
    // the drag began.
    const auto lastMouseDown = driver->getLastMouseDownPosition().roundToInt();
    // The negated offset is clamped into the image's scaled bounds, so the grab point always lies
    // on the picture. For a 100x40 image, an offset of (-30,-10) gives (30,10), while (20,5)
    // negates to (-20,-5) and clamps to (0,0).
    const auto offset = dragImage.getScaledBounds().getConstrainedPoint (-imageOffsetFromMouse.toDouble()).roundToInt();

    auto* picture = new DragImageComponent (dragImage, description, sourceComponent, *driver, *this, offset);
    // The list owns the picture from here on; its destructor removes it again.
    dragImageComponents.add (picture);

    auto* self = dynamic_cast<Component*> (this);
    if (self == nullptr)
    {
        jassertfalse; // the container must be a component; the picture's timer will delete it
        return;
    }
    self->addChildComponent (picture);

    // The source's local point is needed because targets receive sourceDetails in enter, move and
    // drop.
    picture->sourceDetails.localPosition = sourceComponent->getLocalPoint (nullptr, lastMouseDown);
    // The first update places the picture, sets its visibility and sends the first enter and move
    // before dragOperationStarted runs.
    picture->updateLocation (false, lastMouseDown);
    dragOperationStarted (picture->sourceDetails);
}

//==============================================================================
ConstrainedDragAndDropContainer::DragImageComponent::DragImageComponent (const ScaledImage& im, const var& description,
                                                                        Component* sourceComponent,
                                                                        const MouseInputSource& draggingSource,
                                                                        ConstrainedDragAndDropContainer& ownerToUse,
                                                                        Point<int> offset)
    : sourceDetails (description, sourceComponent, {}),
      image (im),
      owner (ownerToUse),
      dragEventSource (draggingSource.getComponentUnderMouse()),
      inputSourceIndex (draggingSource.getIndex()),
      inputSourceType (draggingSource.getType())
{
    // The offset carried into screen units, so that the same point of the picture stays under
    // the pointer whatever transform the editor applies.
    imageOffset = getLocalPoint (sourceComponent, offset) - getLocalPoint (sourceComponent, Point<int>());

    // The scaled bounds give the image size in logical units, rounded to whole pixels.
    const auto bounds = image.getScaledBounds().toNearestInt();
    setSize (bounds.getWidth(), bounds.getHeight());

    // Without a component under the pointer, the source component supplies the mouse events. With
    // false, only that component's own events come, not those of its children.
    if (dragEventSource == nullptr)
        dragEventSource = sourceComponent;
    dragEventSource->addMouseListener (this, false);

    // The timer polls five times a second; it is how a finished drag gets deleted.
    startTimer (200);
    // Passing clicks through keeps getComponentAt in findTarget from returning the picture itself.
    setInterceptsMouseClicks (false, false);
    // Focus lets Escape reach keyPressed; updateLocation grabs it when the picture becomes
    // visible.
    setWantsKeyboardFocus (true);
    setAlwaysOnTop (true);
}

ConstrainedDragAndDropContainer::DragImageComponent::~DragImageComponent()
{
    // Deletion is off, since this object is already being destroyed.
    owner.dragImageComponents.removeObject (this, false);

    // The exit notice goes out only while the event source still exists, and only to a target that
    // is still interested.
    if (auto* source = dragEventSource.get())
    {
        source->removeMouseListener (this);
        if (auto* current = getCurrentlyOver())
            if (current->isInterestedInDragSource (sourceDetails))
                current->itemDragExit (sourceDetails);
    }

    // This runs on every way a picture ends: timer, Escape, deleted source, or the container's
    // destructor.
    owner.dragOperationEnded (sourceDetails);
}

bool ConstrainedDragAndDropContainer::DragImageComponent::isOriginalInputSource (const MouseInputSource& s) const noexcept
{
    // The source is matched by the type and index stored at construction, not by a kept reference.
    return s.getType() == inputSourceType && s.getIndex() == inputSourceIndex;
}

DragAndDropTarget* ConstrainedDragAndDropContainer::DragImageComponent::getCurrentlyOver() const noexcept
{
    return dynamic_cast<DragAndDropTarget*> (currentlyOver.get());
}

void ConstrainedDragAndDropContainer::DragImageComponent::forceMouseCursorUpdate()
{
    Desktop::getInstance().getMainMouseSource().forceMouseCursorUpdate();
}

void ConstrainedDragAndDropContainer::DragImageComponent::deleteSelf()
{
    delete this;
}

void ConstrainedDragAndDropContainer::DragImageComponent::paint (Graphics& g)
{
    g.setOpacity (1.0f);
    g.drawImage (image.getImage(), getLocalBounds().toFloat());
}

void ConstrainedDragAndDropContainer::DragImageComponent::mouseDrag (const MouseEvent& e)
{
    // Only the driving source moves the picture; events that the picture gets as itself are
    // skipped.
    if (e.originalComponent != this && isOriginalInputSource (e.source))
        updateLocation (false, e.getScreenPosition());
}

void ConstrainedDragAndDropContainer::DragImageComponent::mouseUp (const MouseEvent& e)
{
    if (e.originalComponent == this || ! isOriginalInputSource (e.source))
        return;

    // Listening stops so that no more drag or up events reach a picture that is being dropped.
    if (auto* source = dragEventSource.get())
        source->removeMouseListener (this);

    // A local copy: the target's callback may delete this picture.
    auto details = sourceDetails;
    const auto visibleBefore = isVisible();
    setVisible (false);
    const auto found = findTarget (e.getScreenPosition());
    details.localPosition = found.localPosition;

    if (visibleBefore)
        dismissWithAnimation (found.target == nullptr);

    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);

    if (found.target != nullptr)
    {
        // Cleared before the drop, so the destructor later sends no exit to the target that took
        // it.
        currentlyOver = nullptr;
        found.target->itemDropped (details);
    }
    // The picture stays on the list until its timer sees the button up.
}

void ConstrainedDragAndDropContainer::DragImageComponent::updateLocation (bool, Point<int> screenPos)
{
    auto details = sourceDetails;

    // The pointer minus the grab offset gives the top-left on screen, then in the parent's
    // coordinates. For example, pointer (500,300) with offset (30,10) gives (470,290) on screen.
    auto topLeft = screenPos - imageOffset;
    if (auto* parent = getParentComponent())
        topLeft = parent->getLocalPoint (nullptr, topLeft);
    setTopLeftPosition (topLeft);

    const auto found = findTarget (screenPos);
    details.localPosition = found.localPosition;

    // Over a target that declines to draw the picture, the picture hides but the notices still go
    // out.
    setVisible (found.target == nullptr || found.target->shouldDrawDragImageWhenOver());

    const auto visibleNow = isVisible();
    if (visibleNow && ! wasVisible)
        grabKeyboardFocus();
    wasVisible = visibleNow;

    // Exit and enter are sent only when the component under the pointer changes; no exit is sent
    // once the source component is deleted.
    if (found.component != currentlyOver.get())
    {
        if (auto* last = getCurrentlyOver())
            if (details.sourceComponent != nullptr && last->isInterestedInDragSource (details))
                last->itemDragExit (details);

        currentlyOver = found.component;

        if (found.target != nullptr && found.target->isInterestedInDragSource (details))
            found.target->itemDragEnter (details);
    }

    // A move follows every update, right after an enter as well.
    sendDragMove (details);
    forceMouseCursorUpdate();
}

void ConstrainedDragAndDropContainer::DragImageComponent::sendDragMove (DragAndDropTarget::SourceDetails& details) const
{
    if (auto* target = getCurrentlyOver())
        if (target->isInterestedInDragSource (details))
            target->itemDragMove (details);
}

Component* ConstrainedDragAndDropContainer::DragImageComponent::findDesktopComponentBelow (Point<int> screenPos)
{
    auto& desktop = Desktop::getInstance();
    // Windows are tried from the last index down; the first whose deepest component at the point
    // passes hitTest is returned.
    for (auto i = desktop.getNumComponents(); --i >= 0;)
    {
        auto* window = desktop.getComponent (i);
        const auto p = window->getLocalPoint (nullptr, screenPos);
        if (auto* c = window->getComponentAt (p))
        {
            const auto cp = c->getLocalPoint (window, p);
            if (c->hitTest (cp.x, cp.y))
                return c;
        }
    }
    return nullptr;
}

ConstrainedDragAndDropContainer::DragImageComponent::Target
ConstrainedDragAndDropContainer::DragImageComponent::findTarget (Point<int> screenPos) const
{
    // With a parent, normally the container, the search stays among its descendants; the desktop
    // is searched only once the picture has no parent.
    Component* hit = getParentComponent();
    if (hit == nullptr)
        hit = findDesktopComponentBelow (screenPos);
    else
        hit = hit->getComponentAt (hit->getLocalPoint (nullptr, screenPos));

    const auto details = sourceDetails;
    for (; hit != nullptr; hit = hit->getParentComponent())
        if (auto* target = dynamic_cast<DragAndDropTarget*> (hit))
            if (target->isInterestedInDragSource (details))
                return { target, hit, hit->getLocalPoint (nullptr, screenPos) };

    return {};
}

void ConstrainedDragAndDropContainer::DragImageComponent::dismissWithAnimation (bool snapBack)
{
    setVisible (true);
    auto& animator = Desktop::getInstance().getAnimator();

    // Snapping back needs a living source. animateComponent runs 120 ms to alpha 0, using a proxy.
    if (auto* source = sourceDetails.sourceComponent.get(); snapBack && source != nullptr)
    {
        // The bounds shift by the gap between the centres. For a source centre of (200,100) and a
        // picture centre of (260,140), the picture moves by (-60,-40).
        const auto target = source->localPointToGlobal (source->getLocalBounds().getCentre());
        const auto ourCentre = localPointToGlobal (getLocalBounds().getCentre());
        animator.animateComponent (this, getBounds() + (target - ourCentre), 0.0f, 120, true, 1.0, 1.0);
    }
    else
    {
        // Only a picture on screen gets a fade; it ends hidden either way.
        if (isShowing())
            animator.animateComponent (this, getBounds(), 0.0f, 120, true, 1.0, 1.0);
        setVisible (false);
    }
}

bool ConstrainedDragAndDropContainer::DragImageComponent::keyPressed (const KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Escape counts only without Shift, Ctrl, Alt or Command; any other key returns false and goes
    // on to other handlers.
    if (key.getKeyCode() != KeyPress::escapeKey
        || mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;

    const auto visibleBefore = isVisible();
    setVisible (false);
    if (visibleBefore)
        dismissWithAnimation (true);
    // No drop is sent; the destructor sends the exit to any current target.
    deleteSelf();
    return true;
}

bool ConstrainedDragAndDropContainer::DragImageComponent::canModalEventBeSentToComponent (const Component* targetComponent)
{
    return targetComponent == dragEventSource.get();
}

void ConstrainedDragAndDropContainer::DragImageComponent::timerCallback()
{
    forceMouseCursorUpdate();

    // A deleted source component ends the drag at the next tick.
    if (sourceDetails.sourceComponent == nullptr)
    {
        deleteSelf();
        return;
    }

    for (auto& s : Desktop::getInstance().getMouseSources())
    {
        // The timer deletes the picture after a drop, since mouseUp leaves it on the list.
        if (isOriginalInputSource (s) && ! s.isDragging())
        {
            if (auto* source = dragEventSource.get())
                source->removeMouseListener (this);
            deleteSelf();
            return;
        }
    }
}
} // namespace juce
