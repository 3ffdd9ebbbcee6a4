#pragma once

#include "params/ModMatrix.h"
#include "ui/theme/SourceInfo.h"
#include "ui/widgets/ModulationPopupClient.h"
#include "ui/widgets/ModulatorList.h"
#include "ui/widgets/TimerService.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The floating list of the routings of the control under the pointer. It polls the pointer on the
// editor's shared ticks (which run while the pointer moves over the window); when it rests on a
// modulatable control it shows that control's routings above it (below when there is no room,
// beside it for a control that asks so) and keeps them open on the way from the control to the
// list and while a routing amount is dragged.
class ModulationPopups : public juce::Component, public ModificationListener
{
public:
    ModulationPopups (SourceInfo& sourceInfo, ModMatrix& matrix);
    ~ModulationPopups() override;

    void resized() override;
    void updateModifications() override;

    // Refills the list from the matrix and places the pop-up.
    void updateModulatorList();

    // One poll with the pointer at `mouse` (screen, whole pixels) over `under`.
    void hoverTick (juce::Point<int> mouse, juce::Component* under);

    struct Placement
    {
        juce::Rectangle<int> bounds;
        juce::Point<float> anchor;
        juce::AffineTransform transform;
    };
    // Where a pop-up of the given height goes for a control with the given bounds, all in the
    // coordinates of a reference area of refW x refH, at the interface scale.
    static Placement placeFor (juce::Rectangle<int> control, int refW, int refH, int height, bool sidePlacement,
                               float scale, int popupWidth = 163);

    // The keep-open zone: the pop-up and `gap` px below it, the control, and the two triangles
    // between the control's top corners and the pop-up's lower corners (all in screen pixels).
    static bool keepsOpen (juce::Point<int> mouse, juce::Rectangle<int> control, juce::Rectangle<int> popup, int gap);
    static bool inLeftTriangle (juce::Point<int> mouse, juce::Rectangle<int> control, juce::Rectangle<int> popup);
    static bool inRightTriangle (juce::Point<int> mouse, juce::Rectangle<int> control, juce::Rectangle<int> popup);

    bool sidePlacement = false;
    juce::Rectangle<int> popupBounds;
    bool rowDragActive = false;
    ModMatrix& matrix;
    juce::Component* referenceComponent = nullptr;
    // The control served now; a control that goes away is simply no longer served.
    juce::Component::SafePointer<juce::Component> client;
    int knobId = -1;
    ModulatorList list;
    int popupWidth = 163;
    int gap = 10;
    float scale = 1.0f;

    // Polls the pointer on the service's ticks from now on, until this goes; the service must
    // outlive it.
    void pollOn (TimerService& service);

private:
    // One poll; whether the pop-up changed (another control, shown or hidden).
    bool pollPointer();
    TimerService::Job pointerPoll = [this] { return pollPointer(); };
    TimerService* pollingService = nullptr;
    ModulationPopupClient* clientInterface() const { return dynamic_cast<ModulationPopupClient*> (client.getComponent()); }
    void leaveKnob();

    JUCE_DECLARE_WEAK_REFERENCEABLE (ModulationPopups)
    JUCE_DECLARE_NON_COPYABLE (ModulationPopups)
};
