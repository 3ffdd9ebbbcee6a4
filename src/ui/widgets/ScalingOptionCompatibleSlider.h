#pragma once

// A control that follows the scaling option chosen for its parameter.
class ScalingOptionCompatibleSlider
{
public:
    virtual ~ScalingOptionCompatibleSlider() = default;
    // step: the interval of the control's 0..1 range for the option (0 for a continuous range).
    virtual void setNewScalingOptionInfo (float step, bool bipolar) = 0;
};
