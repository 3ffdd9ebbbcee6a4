#pragma once

#include "params/MPF.h"
#include "params/Scaling.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

struct ProcessorValueTexts;

// Where the grain curves find the processor's live values: the note being played, the host tempo,
// the engine's sample rate and the length of sample slot 1. The processor fills the pointers
// before audio runs; the curves read through them at every evaluation, so each grain sees the
// values of that moment. A missing pointer, or a value no curve can use (not finite, not above
// zero), reads as what the processor starts with; in particular a host tempo of 0, below 0 or not
// a number counts as no tempo (120), so a sync curve never hands the scheduler a negative or
// endless spacing.
struct GrainCurveContext
{
    const float* noteFrequency = nullptr;   // Hz of the grain's note, written per frame
    const double* tempo = nullptr;          // host tempo in bpm, written per block
    const float* sampleRate = nullptr;      // the engine's rate in whole hertz
    const int* sample1Length = nullptr;     // frames of sample slot 1 without its padding

    static constexpr float initialNoteFrequency = 50.0f;
    static constexpr double initialTempo = 120.0;
    static constexpr float initialSampleRate = 44100.0f;

    float getNoteFrequency() const noexcept
    {
        const float f = noteFrequency != nullptr ? *noteFrequency : initialNoteFrequency;
        return std::isfinite (f) && f > 0.0f ? f : initialNoteFrequency;
    }

    double getTempo() const noexcept
    {
        const double t = tempo != nullptr ? *tempo : initialTempo;
        return std::isfinite (t) && t > 0.0 ? t : initialTempo;
    }

    float getSampleRate() const noexcept
    {
        const float r = sampleRate != nullptr ? *sampleRate : initialSampleRate;
        return std::isfinite (r) && r > 0.0f ? r : initialSampleRate;
    }

    int getSample1Length() const noexcept { return sample1Length != nullptr ? *sample1Length : 0; }
};

// A grain parameter curve: normalised knob position in, engine value out. Audio thread; reads
// only its own copies and the context, allocates nothing.
using GrainCurve = std::function<float (float)>;

// The place in a scale that a position 0..1 picks, shared by the scale curves and their texts so
// the two never disagree: the octave counted from the bottom, and the degree index, always inside
// the table (0 for an empty one).
struct ScaleStep
{
    float octave;
    int degree;
};
ScaleStep scaleStepAt (const std::vector<float>& scale, int octaves, float x) noexcept;

// The read-rate factor of a scale over `octaves` octaves centred on the sample's own pitch.
// Holds copies of both arguments.
GrainCurve makeScaleCurve (std::vector<float> scale, int octaves);

// One selectable scaling option of a modulatable parameter, ready to hand to its constructor (the
// first option) or to addScaling (the others).
struct ScalingOption
{
    juce::String name;
    std::unique_ptr<QuenloftCore::Scaling> scaling;
    QuenloftCore::MPF::TextFunction text;
    float interval = 0.0f;
    bool bipolar = false;
};

// A modulatable parameter with the options in the given order; the first one is selected. The
// list must not be empty.
std::unique_ptr<QuenloftCore::MPF> makeOptionParameter (const juce::String& displayName, int knobId,
                                                        std::vector<ScalingOption> options,
                                                        float defaultValue = 0.5f, int group = 0);

// The processor's tables and its three named curves, with the context they read. Meant as a base
// of the processor, which points grainCurveContext at its live values in its constructor. Each
// option gets its own copy of its curve when the option lists are built; the copies read this
// object's context, so it must outlive the parameters that hold them.
struct ProcessorGrainCurves
{
    using Curve = GrainCurve;

    ProcessorGrainCurves();

    // In beats: the "bpm sync" divisions of "rate" (9) and "scan" (12).
    static inline const std::vector<float> spacingDivisions { 8.0f, 4.0f, 2.0f, 1.0f, 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f };
    static inline const std::vector<float> scanDivisions { 64.0f, 32.0f, 16.0f, 8.0f,   4.0f,    2.0f,
                                                           1.0f,  0.5f,  0.25f, 0.125f, 0.0625f, 0.03125f };
    // In semitones from the sample's own pitch, over +-4 octaves.
    static inline const std::vector<float> octavesAndFifths { -48.0f, -41.0f, -36.0f, -29.0f, -24.0f, -17.0f,
                                                              -12.0f, -5.0f,  0.0f,   7.0f,   12.0f,  19.0f,
                                                              24.0f,  31.0f,  36.0f,  43.0f,  48.0f };
    // Semitones inside one octave, ascending.
    static inline const std::vector<float> majorScale { 0.0f, 2.0f, 4.0f, 5.0f, 7.0f, 9.0f, 11.0f };
    static inline const std::vector<float> minorScale { 0.0f, 2.0f, 3.0f, 5.0f, 7.0f, 8.0f, 10.0f };
    static inline const std::vector<float> pentatonicMajorScale { 0.0f, 2.0f, 4.0f, 7.0f, 9.0f };
    static inline const std::vector<float> pentatonicMinorScale { 0.0f, 3.0f, 5.0f, 7.0f, 10.0f };
    static inline const std::vector<float> hirajoshiScale { 0.0f, 2.0f, 3.0f, 7.0f, 8.0f };
    static inline const std::vector<float> wholeToneScale { 0.0f, 2.0f, 4.0f, 6.0f, 8.0f, 10.0f };

    GrainCurveContext grainCurveContext;

    const Curve spacing;          // "rate" key-mapped free, seconds
    const Curve pitch;            // "pitch" key-mapped free, read-rate factor
    const Curve windowSoftness;   // "window shape", 0.0001..1

    // The options of "rate", "scan", "pitch" and "window shape" in registration order; the order
    // is stored in presets as the selected index.
    std::vector<ScalingOption> rateOptions (const ProcessorValueTexts& texts) const;
    std::vector<ScalingOption> scanOptions (const ProcessorValueTexts& texts) const;
    std::vector<ScalingOption> pitchOptions (const ProcessorValueTexts& texts) const;
    std::vector<ScalingOption> windowShapeOptions (const ProcessorValueTexts& texts) const;

    // Knob ids of the four parameters.
    static constexpr int rateKnobId = 3;
    static constexpr int windowShapeKnobId = 5;
    static constexpr int pitchKnobId = 6;
    static constexpr int scanKnobId = 7;

    JUCE_DECLARE_NON_COPYABLE (ProcessorGrainCurves)
};

// The curves that the processor builds for one option each. They read the given context, which
// must outlive them.
struct ProcessorOptionCurves
{
    using Curve = GrainCurve;

    explicit ProcessorOptionCurves (const GrainCurveContext* context);

    // "rate", in seconds.
    const Curve spacingSemitoneSnap;
    const Curve spacingOctaveSnap;
    const Curve spacingOctaveSnapLimited;
    const Curve spacingMilliseconds;
    const Curve spacingBpmSync;
    // "scan", in samples of read position per sample.
    const Curve scanBpmSync;
    // "pitch", as read-rate factors.
    const Curve pitchSemitoneSnap;
    const Curve pitchOctaveSnap;
    const Curve pitchFifthsSnap;
    const Curve fixedPitchSemitoneSnap;
    const Curve fixedPitchOctaveSnap;
    const Curve fixedPitchFifthsSnap;
    const Curve pitchMajorScale;
};
