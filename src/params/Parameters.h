#pragma once

#include "params/EffectModulations.h"
#include "params/Envelope.h"
#include "params/Formula.h"
#include "params/GrainFrame.h"
#include "params/Lfo.h"
#include "params/MPF.h"
#include "params/ModMatrix.h"
#include "params/Modifier.h"
#include "params/ModifiersState.h"
#include "params/ParametersInterface.h"
#include "params/RandomModifiers.h"
#include "params/RelaxedAtomic.h"
#include "params/SourceModifiers.h"
#include "params/Transporter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <map>


// The hub of the parameter and modulation model: owns every modulator, the LFO cycle curves, the
// maps from modulator id and knob id to their objects and the modulation matrix, and evaluates a
// voice's grain parameters for each new grain.
//
// Threads: built on the message thread before audio runs. The evaluation operations run on the
// audio thread and neither allocate nor lock. addModification, restoreModification and the matrix
// run on the message thread; the parameters' routing lists carry their changes across. The maps
// don't change once the processor has added the effect parameters.
class Parameters : public QuenloftCore::ParametersInterface
{
public:
    using MPF = QuenloftCore::MPF;

    // The processor's parameters that the model evaluates or hands to its modulators, by role.
    // None is owned; all must outlive the model.
    struct ParameterSet
    {
        MPF* position1 = nullptr;
        MPF* position2 = nullptr;
        MPF* morph = nullptr;
        MPF* gain = nullptr;
        MPF* pan = nullptr;
        MPF* rate = nullptr;
        MPF* sizeRatio = nullptr;
        MPF* windowShape = nullptr;
        MPF* pitch = nullptr;
        MPF* scan = nullptr;
        MPF* scatter = nullptr;
        juce::AudioParameterBool* compressorOnOff = nullptr;
        MPF* compressorVertical = nullptr;
        MPF* compressorHorizontal = nullptr;
        juce::AudioParameterChoice* compressorType = nullptr;
        juce::AudioParameterBool* filterOnOff = nullptr;
        MPF* filterCutoff = nullptr;
        MPF* filterResonance = nullptr;
        juce::AudioParameterChoice* filterType = nullptr;
        juce::AudioParameterBool* blurOnOff = nullptr;
        MPF* blurFeedback = nullptr;
        MPF* blurWarp = nullptr;
        juce::AudioParameterChoice* blurType = nullptr;
        // Per LFO 1..3 and per envelope 1..3.
        std::array<MPF*, 3> lfoRate {};
        std::array<MPF*, 3> lfoGain {};
        std::array<MPF*, 3> lfoPhase {};
        std::array<MPF*, 3> lfoModulus {};
        std::array<MPF*, 3> envelopeAttack {};
        std::array<MPF*, 3> envelopeDecay {};
        std::array<MPF*, 3> envelopeSustain {};
        std::array<MPF*, 3> envelopeRelease {};
        std::array<MPF*, 3> attackTension {};
        std::array<MPF*, 3> decayTension {};
        std::array<MPF*, 3> releaseTension {};
        MPF* rand1Amount = nullptr;
        MPF* rand1Smoothing = nullptr;
        MPF* rand2Amount = nullptr;
        MPF* rand2Smoothing = nullptr;
        MPF* cachedRandomAmount = nullptr;
        MPF* cachedRandomSmoothing = nullptr;
        MPF* envFAmount = nullptr;
        MPF* envFSmoothing = nullptr;
        MPF* noteVelocityAmount = nullptr;
        MPF* noteNumberAmount = nullptr;
        MPF* modKnobAmount = nullptr;
        MPF* pitchKnobAmount = nullptr;
        std::array<MPF*, 4> macros {};
        MPF* pitchSlideAmount = nullptr;
        juce::AudioParameterBool* grainTiedToAmpEnv = nullptr;

        bool isComplete() const noexcept;
    };

    // Fills the transporter with the remap curves and keeps noteFrequencyOut, where each grain's
    // note frequency is written for the key-mapped curves.
    Parameters (Transporter* transporter, float* noteFrequencyOut, const ParameterSet& parameters);
    ~Parameters() override = default;

    // Knob ids that never take modulation: "reverb pre-delay" and "eq type".
    static constexpr int preDelayKnobId = 10010;
    static constexpr int eqTypeKnobId = 10095;
    static bool refusesModulation (int knobId) noexcept { return knobId == preDelayKnobId || knobId == eqTypeKnobId; }

    // A modulator dropped on a knob: a new routing with amount 0.25, unless the knob refuses
    // modulation, either id is unknown, the matrix is full or the pair is routed already.
    // Message thread.
    void addModification (int modifierId, int knobId);

    // A routing read back from a saved state, which is outside input: unknown ids, refused knobs,
    // pairs routed already, a non-finite amount and anything beyond the matrix's capacity are
    // skipped; an id that is not positive or already taken gets the lowest free one; the amount
    // is limited to -1..1. Returns the id the routing got, 0 when it was skipped. Message thread.
    int restoreModification (int id, int modifierId, int knobId, float amount, bool bipolar, bool active);

    // ---- ParametersInterface ----
    void endOfBuffer (int numSamples) override;
    void setSamplePitch (float value) override;
    GrainFrame* getFrame (float t, QuenloftCore::ModifiersState& state) override;
    void handleFXModulations (float t, QuenloftCore::ModifiersState& state) override;
    void setPitch (float frequency) override;
    void setPitchWheel (float bend, int) override;
    void setModWheel (float position, int) override;
    void setCurrentSamplePosition (float position) override { currentSamplePosition = position; }
    void resetSamplePosition() override;
    void setSampleLength (float length) override { sampleLength = length; }
    void setNoteNumber (int note) override { noteNumber = static_cast<float> (note); }
    void setNoteVelocity (int velocity) override { velocityMod.velocity = velocity; }
    bool isPositionAdjusted() override { return positionAdjusted.load(); }
    void setPosition (float) override { positionAdjusted.store (true); }
    void setBpm (float newBpm) override;
    float getInitialPosition() override;
    void setReadRate (float newRate) override { readRate = newRate; }
    void setNoteToSamplePitch (bool on) override { noteToSamplePitch = on; }
    void setPreviousNote (int note) override { previousNote = note; }
    void setSampleRate (int rate) override;
    void resetPlayback() override;
    void rest() override;
    void wake() override { resting = false; }
    float getFinalEnvValue (float t, QuenloftCore::ModifiersState& state) override;
    float getSingleEnvValue (float t, QuenloftCore::ModifiersState& state) override;
    bool getGrainTiedToAmpEnv() override;
    void handleFXStaticValues() override;

    // ---- Members, in the order the model is built ----
    GrainFrame frame;

    MPF* const sizeRatio;
    MPF* const position1;
    MPF* const position2;
    MPF* const morph;
    MPF* const rate;
    MPF* const gain;
    MPF* const pan;
    MPF* const windowShape;
    MPF* const scan;
    MPF* const pitch;
    MPF* const scatter;
    juce::AudioParameterBool* const compressorOnOff;
    MPF* const compressorVertical;
    MPF* const compressorHorizontal;
    juce::AudioParameterBool* const filterOnOff;
    MPF* const filterCutoff;
    MPF* const filterResonance;
    juce::AudioParameterBool* const blurOnOff;
    MPF* const blurFeedback;
    MPF* const blurWarp;
    juce::AudioParameterChoice* const filterType;
    juce::AudioParameterChoice* const blurType;
    juce::AudioParameterChoice* const compressorType;
    juce::AudioParameterBool* const grainTiedToAmpEnv;

    bool noteToSamplePitch = true;

    // The LFOs' cycle curves, edited by the LFO panels and saved as "formula1".."formula3".
    Formula lfoShape1, lfoShape2, lfoShape3;

    Lfo lfo1, lfo2, lfo3;
    quenloft::Random random1, random2;
    CachedRandom cachedRandom;
    NoteVelocity velocityMod;
    NoteNumber noteMod;
    BasicMod modWheel, pitchWheel;
    MacroMod macro1, macro2, macro3, macro4;
    Envelope envelope1, envelope2, envelope3;
    EnvelopeFollower envelopeFollower;

    float noteFrequency = 440.0f;
    float currentSamplePosition = 0.0f;
    float sampleLength = 100.0f;
    // Raised from the message thread by the waveform view.
    std::atomic<bool> positionAdjusted { false };

    // The amplitude tie: tied voices' gain follows this modulator's output.
    QuenloftCore::Modifier* ampTieSource;
    float ampTieDepth = 1.0f;
    float* ampTieTarget;
    bool ampTieEnabled = true;

    // Modulator id -> modulator, knob id -> modulation destination. Neither owns. Look them up
    // with find(): operator[] would insert empty entries.
    std::map<int, QuenloftCore::Modifier*> modifiers;
    std::map<int, MPF*> knobs;
    ModMatrix modMatrix;

    float sampleRate = 44100.0f;
    // The effects chain, set by the processor once it has added the effect parameters to knobs.
    EffectModulations* fxModel = nullptr;
    float* const noteFrequencyOut;
    float bpm = 100.0f;
    float readRate = 1.0f;
    MPF* const pitchSlide;
    int previousNote = 60;
    float noteNumber = 1.0f;
    QuenloftCore::RelaxedAtomic<bool> resting { true };

private:
    // The note this grain plays after the glide from previousNote, moving the voice's glide on.
    float glidedNote (float t, QuenloftCore::ModifiersState& state) noexcept;

    // The refusals shared by new and restored routings; false when refused.
    bool findRoute (int modifierId, int knobId, QuenloftCore::Modifier*& modifier, MPF*& destination) const;

    JUCE_DECLARE_NON_COPYABLE (Parameters)
};
