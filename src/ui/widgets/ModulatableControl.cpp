#include "ui/widgets/ModulatableControl.h"

#include <cmath>

namespace ModulatableControl
{
float snapToStep (float value, float step)
{
    if (! (step > 0.0f))
        return value;
    return juce::jlimit (0.0f, 1.0f, std::round (value / step) * step);
}

juce::NormalisableRange<double> steppedRange (const juce::Slider& slider, float step)
{
    const juce::NormalisableRange<double> mapping (0.0, 1.0, 0.0, slider.getSkewFactor(), slider.isSymmetricSkew());
    if (! (step > 0.0f))
        return mapping;

    // The framework's own snap works in double precision on the float step and can land a step
    // lower (1.0 with 0.4 becomes 0.8); drags and set values follow snapToStep instead.
    juce::NormalisableRange<double> stepped (
        mapping.start,
        mapping.end,
        [mapping] (double, double, double proportion) { return mapping.convertFrom0to1 (proportion); },
        [mapping] (double, double, double value) { return mapping.convertTo0to1 (value); },
        [step] (double, double, double value) { return (double) snapToStep ((float) value, step); });
    stepped.interval = step;
    stepped.skew = mapping.skew;
    stepped.symmetricSkew = mapping.symmetricSkew;
    return stepped;
}

void applyStep (juce::Slider& slider, float step)
{
    // The snapped value is set on a continuous range: under the previous, coarser step it would
    // be snapped again, and a range change moves the value without telling the attachment, so
    // slider and parameter would part.
    slider.setNormalisableRange (steppedRange (slider, 0.0f));

    if (step > 0.0f)
        slider.setValue (snapToStep ((float) slider.getValue(), step), juce::sendNotificationAsync);

    slider.setNormalisableRange (steppedRange (slider, step));
}

bool liveModulationShown (const QuenloftCore::MPF& parameter)
{
    return parameter.hasActiveRouting() && ! parameter.resting.load();
}

float liveModulationValue (const QuenloftCore::MPF& parameter)
{
    const auto m = parameter.displayValue.load();
    return std::isnan (m) ? 0.0f : m;
}
} // namespace ModulatableControl
