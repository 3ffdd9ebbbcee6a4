#pragma once

// Told after a parameter's selected scaling option has changed; controls showing the option
// re-read it.
class ScalingOptionListener
{
public:
    virtual ~ScalingOptionListener() = default;
    virtual void scalingOptionChanged() = 0;
};
