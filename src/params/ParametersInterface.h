#pragma once

#include "params/GrainFrame.h"
#include "params/ModifiersState.h"

namespace QuenloftCore
{
// What the grain engine asks of the parameter and modulation model. Times are in samples since
// the asking voice's note start; the state is that voice's own. Everything runs on the audio
// thread unless an operation says otherwise.
class ParametersInterface
{
public:
    virtual ~ParametersInterface() = default;

    // After every slice: moves the free-running LFO phases on by numSamples.
    virtual void endOfBuffer (int numSamples) = 0;
    // Moves the host parameter "pitch" to value unless it is there already.
    virtual void setSamplePitch (float value) = 0;
    // Every grain parameter of the voice at time t. The record lives in the model and is refilled
    // by the next call.
    virtual GrainFrame* getFrame (float t, ModifiersState& state) = 0;
    // Pushes every effect parameter, modulated for this voice, into its effect.
    virtual void handleFXModulations (float t, ModifiersState& state) = 0;
    virtual void setPitch (float frequency) = 0;
    // bend in -1..1; the int is not used.
    virtual void setPitchWheel (float bend, int) = 0;
    // position in 0..1; the int is not used.
    virtual void setModWheel (float position, int) = 0;
    virtual void setCurrentSamplePosition (float position) = 0;
    virtual void resetSamplePosition() = 0;
    virtual void setSampleLength (float length) = 0;
    virtual void setNoteNumber (int note) = 0;
    virtual void setNoteVelocity (int velocity) = 0;
    virtual bool isPositionAdjusted() = 0;
    // Message thread (the waveform view); only raises a flag.
    virtual void setPosition (float) = 0;
    virtual void setBpm (float bpm) = 0;
    // Where a note starts reading, in samples.
    virtual float getInitialPosition() = 0;
    virtual void setReadRate (float rate) = 0;
    virtual void setNoteToSamplePitch (bool on) = 0;
    virtual void setPreviousNote (int note) = 0;
    // While playback is prepared, with the device rate cut to whole hertz.
    virtual void setSampleRate (int rate) = 0;
    // The host transport has started: every free-running LFO phase back to 0.
    virtual void resetPlayback() = 0;
    // All voices have stopped: every display back to the plain values.
    virtual void rest() = 0;
    virtual void wake() = 0;
    // Amplitude envelope 1 at t, leaving its stage and progress as they were.
    virtual float getFinalEnvValue (float t, ModifiersState& state) = 0;
    virtual float getSingleEnvValue (float t, ModifiersState& state) = 0;
    virtual bool getGrainTiedToAmpEnv() = 0;
    // While no voice sounds: every effect parameter's last shown value into its effect.
    virtual void handleFXStaticValues() = 0;
};
} // namespace QuenloftCore
