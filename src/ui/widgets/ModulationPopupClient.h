#pragma once

#include <functional>

// A control that the modulation hover pop-up can attach to: it names its parameter's knob id,
// previews the range a routing adds while the routing's amount is dragged in the pop-up, and
// knows when the pop-up has it in focus.
class ModulationPopupClient
{
public:
    virtual ~ModulationPopupClient() = default;

    // The knob id under which routings target the control's parameter.
    virtual int getKnobID() = 0;
    // amount: the routing's amount as a slider position 0..1 (0.5 adds nothing).
    virtual void showRelativeArcValue (float amount, bool bipolar) = 0;
    virtual void clearRelativeArc() = 0;
    // The pop-up has the control in focus; the control may call back, e.g. after a drag of its own.
    virtual void mpc_focus (std::function<void()> callback) = 0;
    virtual void mpc_unfocus() = 0;

    // Set for a control whose pop-up goes to the side and below rather than centred above it.
    bool popupOffset = false;
};
