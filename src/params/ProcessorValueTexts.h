#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

// The instrument processor's own value-to-text functions. Several share a name with the engine's
// QuenloftCore functions but not their formula (spacing, velocity) or precision (double here), so
// they stay out of that namespace. Meant as a base of the processor: as members of its class the
// names win over anything a using-directive brings in.
struct ProcessorValueTexts
{
    using TextFunction = std::function<juce::String (float, int)>;

    // lfoDivisionNames: the processor's 14 LFO division names. Only the address is kept, and the
    // names are read whenever lfoSpeedSFVFBpm is called, so the array may be filled later.
    explicit ProcessorValueTexts (const juce::StringArray* lfoDivisionNames);

    const TextFunction percentageSFVF;
    const TextFunction bipolarPercentageSFVF;
    const TextFunction spacingSFVF;
    const TextFunction sizeSFVF;
    const TextFunction panSFVF;
    const TextFunction velocitySFVF;
    const TextFunction pitchSFVF;
    const TextFunction envelopeSFVF;
    const TextFunction positionRandomSFVF;
    const TextFunction oneOctBipolarPitch;
    const TextFunction globalGain;
    const TextFunction filterCutoff;
    const TextFunction pitchSlideAmount;
    const TextFunction randSmoothingSFVF;
    const TextFunction moduloSFVF;
    const TextFunction lfoSpeedSFVFGrainSync;
    const TextFunction lfoSpeedSFVFBpm;
    const TextFunction lfoSpeedSFVFHz;

    // The text of the ten plain "modamount" parameters.
    const juce::AudioParameterFloatAttributes bipolarPercentageAttributes;
};

// The texts that the processor's constructor builds for one option each and hands straight to the
// parameter. Make one set inside the constructor and copy from it.
struct ProcessorOptionTexts
{
    using TextFunction = ProcessorValueTexts::TextFunction;

    ProcessorOptionTexts();

    const TextFunction spacingSemitoneSFVF;
    const TextFunction spacingOctaveSFVF;
    const TextFunction spacingOctaveLimitedSFVF;
    const TextFunction millisecondsSFVF;
    const TextFunction spacingBpmSyncSFVF;
    const TextFunction scanBpmSyncSFVF;
    const TextFunction exponentialSizeSFVF;
    const TextFunction wideScanSFVF;
    const TextFunction semitoneSnapSFVF;
    const TextFunction octaveSnapSFVF;
    const TextFunction fifthsSnapSFVF;
    const TextFunction fourBitSFVF;
    const TextFunction eightBitSFVF;
};

// Text of a "pitch" scale option: the semitone offset of the scale degree that the matching curve
// picks, counted from the centre of `octaves` octaves. Holds copies of both arguments.
ProcessorValueTexts::TextFunction makeScaleSFVF (std::vector<float> scale, int octaves);
