#pragma once

#include "params/ParametersInterface.h"

#include <functional>

namespace quenloft_test
{
// A parameter model that hands every grain the same frame and takes its envelope from a
// function, so that voice tests control exactly what each grain gets.
class StubParameters : public QuenloftCore::ParametersInterface
{
public:
    // The defaults give a grain of 1000 samples every 600 samples, so consecutive grains overlap,
    // with effects off and unit gain and pitch.
    StubParameters()
    {
        frame.grainSize = 1000.0f;
        frame.position1 = 0.25f;
        frame.position2 = 0.25f;
        frame.morph = 1.0f;
        frame.reserved = 0.0f;
        frame.spacing = 600.0f;
        frame.gain = 1.0f;
        frame.pan = 0.5f;
        frame.windowShape = 0.5f;
        frame.scan = 0.0f;
        frame.pitch = 1.0f;
        frame.compressorOn = false;
        frame.filterOn = false;
        frame.blurOn = false;
    }

    // The voice asks once per grain it starts, so frames equals the number of grains started,
    // which the spacing tests count. The same pointer comes back each time.
    GrainFrame* getFrame (float t, QuenloftCore::ModifiersState&) override
    {
        ++frames;
        lastFrameTime = t;
        return &frame;
    }

    // The time is passed to the test's function unchanged, so the envelope test can predict what
    // the voice applies at each sample.
    float getSingleEnvValue (float t, QuenloftCore::ModifiersState&) override { return envelope ? envelope (t) : 1.0f; }
    float getFinalEnvValue (float t, QuenloftCore::ModifiersState&) override { return finalEnvelope ? finalEnvelope (t) : 1.0f; }
    bool getGrainTiedToAmpEnv() override { return tiedToEnvelope; }

    void endOfBuffer (int) override {}
    void setSamplePitch (float) override {}
    // The only no-op hook that records anything: fxModulations tells a test how often the voice
    // applied effect modulation.
    void handleFXModulations (float, QuenloftCore::ModifiersState&) override { ++fxModulations; }
    void setPitch (float) override {}
    void setPitchWheel (float, int) override {}
    void setModWheel (float, int) override {}
    void setCurrentSamplePosition (float) override {}
    void resetSamplePosition() override {}
    void setSampleLength (float) override {}
    void setNoteNumber (int) override {}
    void setNoteVelocity (int) override {}
    bool isPositionAdjusted() override { return false; }
    void setPosition (float) override {}
    void setBpm (float) override {}
    float getInitialPosition() override { return 0.0f; }
    void setReadRate (float) override {}
    void setNoteToSamplePitch (bool) override {}
    void setPreviousNote (int) override {}
    void setSampleRate (int) override {}
    void resetPlayback() override {}
    void rest() override {}
    void wake() override {}
    void handleFXStaticValues() override {}

    GrainFrame frame;
    std::function<float (float)> envelope;        // default: 1
    std::function<float (float)> finalEnvelope;   // default: 1
    bool tiedToEnvelope = true;
    int frames = 0;
    // A value of -1 marks that no frame has been asked for yet.
    float lastFrameTime = -1.0f;
    int fxModulations = 0;
};
} // namespace quenloft_test
