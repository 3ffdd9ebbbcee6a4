#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
// Hosts drags of a picture inside one component. Unlike the framework's container the picture is
// always a child of the container, so it is clipped to it and never leaves the editor window;
// nothing is ever offered to other applications, and targets are searched only among the
// container's own descendants. A component becomes a container by deriving from this class too.
class ConstrainedDragAndDropContainer
{
public:
    class DragImageComponent;

    ConstrainedDragAndDropContainer();
    // Deletes every picture still alive, the newest first.
    virtual ~ConstrainedDragAndDropContainer();

    virtual bool shouldDropFilesWhenDraggedExternally (const DragAndDropTarget::SourceDetails&, StringArray&, bool&) { return false; }
    virtual bool shouldDropTextWhenDraggedExternally (const DragAndDropTarget::SourceDetails&, String&) { return false; }
    // Called once a drag has started.
    virtual void dragOperationStarted (const DragAndDropTarget::SourceDetails&) {}
    // Called as each picture goes.
    virtual void dragOperationEnded (const DragAndDropTarget::SourceDetails&) {}

    // Starts dragging the image for the source component, with its top-left corner drawn at the
    // pointer plus imageOffsetFromMouse. Ignored while that source is already being dragged, or
    // when no input source is dragging. Call it from a mouseDown or mouseDrag of the source.
    void startDragging (const var& description, Component* sourceComponent, const ScaledImage& image,
                        Point<int> imageOffsetFromMouse);

    // True from the start of a drag until its picture is deleted, which is up to 200 ms after
    // the drop.
    bool isDragAndDropActive() const noexcept { return dragImageComponents.size() > 0; }
    int getNumCurrentDrags() const noexcept { return dragImageComponents.size(); }

    // The nearest ancestor of the component that is a container; null when there is none.
    static ConstrainedDragAndDropContainer* findParentDragContainerFor (Component* component);

    // The live pictures in creation order.
    OwnedArray<DragImageComponent> dragImageComponents;

private:
    bool isAlreadyDragging (Component* sourceComponent) const noexcept;

    JUCE_DECLARE_NON_COPYABLE (ConstrainedDragAndDropContainer)
};

// The floating picture of one drag. It follows the driving input source through the mouse
// events of the component under that source, and tells the targets under it.
class ConstrainedDragAndDropContainer::DragImageComponent : public Component, public Timer
{
public:
    DragImageComponent (const ScaledImage& image, const var& description, Component* sourceComponent,
                        const MouseInputSource& draggingSource, ConstrainedDragAndDropContainer& owner,
                        Point<int> offset);
    ~DragImageComponent() override;

    void mouseDrag (const MouseEvent&) override;
    void mouseUp (const MouseEvent&) override;
    void paint (Graphics&) override;
    bool keyPressed (const KeyPress&) override;
    bool canModalEventBeSentToComponent (const Component* targetComponent) override;
    void inputAttemptWhenModal() override {}
    void timerCallback() override;

    // Moves the picture so that the pointer is at screenPos and tells the targets. The flag
    // (whether a drag may go to another application) is ignored.
    void updateLocation (bool canDoExternalDrag, Point<int> screenPos);

    struct Target
    {
        DragAndDropTarget* target = nullptr;
        Component* component = nullptr;
        Point<int> localPosition;
    };
    // The interested target under the screen point, searched from the deepest component of the
    // picture's parent (or of the desktop when it has none) up through its parents.
    Target findTarget (Point<int> screenPos) const;
    static Component* findDesktopComponentBelow (Point<int> screenPos);
    // Makes the picture visible again and slides it back to its source (snapBack) or fades it
    // out in place, over 120 ms.
    void dismissWithAnimation (bool snapBack);

    Component* getCurrentTarget() const noexcept { return currentlyOver.get(); }
    Point<int> getImageOffset() const noexcept { return imageOffset; }

    DragAndDropTarget::SourceDetails sourceDetails;

private:
    bool isOriginalInputSource (const MouseInputSource& source) const noexcept;
    DragAndDropTarget* getCurrentlyOver() const noexcept;
    void sendDragMove (DragAndDropTarget::SourceDetails& details) const;
    static void forceMouseCursorUpdate();
    void deleteSelf();

    ScaledImage image;
    ConstrainedDragAndDropContainer& owner;
    WeakReference<Component> dragEventSource;
    WeakReference<Component> currentlyOver;
    Point<int> imageOffset;
    int inputSourceIndex;
    MouseInputSource::InputSourceType inputSourceType;
    bool wasVisible = false;

    JUCE_DECLARE_NON_COPYABLE (DragImageComponent)
};
} // namespace juce
