/*
 * Tests for how Parameters builds a GrainFrame for a voice through getFrame(). They cover the
 * pitch glide, note frequency, scatter applied to the two positions, the amplitude tie to an
 * envelope, and the constant and carried frame fields. They also cover wheels, transport inputs,
 * sample positions, the final envelope value, pushes to effect setters, resting of displays,
 * sample pitch and allocation-free frame building. Each FrameTest runs against a fully wired
 * processor harness and one ModifiersState that plays the voice, so the state a frame leaves in
 * that voice is visible to the following call.
 */
#include "params/Parameters.h"
#include "platform/RandomSource.h"
#include "StubModifier.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace QuenloftCore;
using quenloft_test::setParameter;

namespace
{
// The fixture uses sample rate 44100, and the voice's glide starts on note 60 at time 0. Tests
// that count samples rely on this rate.
struct FrameTest : ::testing::Test
{
    FrameTest()
    {
        model.setSampleRate (44100);
        voice.glideNote = 60.0f;
        voice.glideTime = 0.0f;
    }

    // A grain as the voice asks for it.
    GrainFrame& frameAt (float t, int note = 60, int previous = 60)
    {
        // The note and the previous note are set before each frame, because the glide and
        // note-dependent curves read them during getFrame().
        model.setNoteNumber (note);
        model.setPreviousNote (previous);
        return *model.getFrame (t, voice);
    }

    // Puts the glide's starting note at previous with glideTime 0, as a new note on this voice
    // would. The glide is then measured from time 0.
    void startNote (float previous)
    {
        voice.glideNote = previous;
        voice.glideTime = 0.0f;
    }

    // The processor harness owns the Parameters instance; model is only a reference into it, so it
    // is declared after processor to bind once processor exists.
    quenloft_test::ProcessorHarness processor;
    Parameters& model = processor->parameters;
    // One voice's state shared by every frameAt() call of a test.
    ModifiersState voice;
};

// One effect whose single parameter records what its setter receives.
struct RecordingEffect
{
    // An effects model with one instance holding two parameters. Each parameter's callback appends
    // the value it receives to received, so tests can check what reached the setters and in which
    // order.
    RecordingEffect()
    {
        // The current value becomes 0.8 while the default stays 0.3. With the ×10 scaling below,
        // pushing 3.0 means the default was used and 8.0 means the current value.
        parameter->setValueNotifyingHost (0.8f);   // the default stays 0.3
        model.addInstance (std::make_unique<FXModelInstance> (
            "probe",
            std::vector<FXModelInstance::MPFWCallback> { { parameter.get(), [this] (float v) { received.push_back (v); } },
                                                         { other.get(), [this] (float v) { received.push_back (v); } } },
            std::vector<FXModelInstance::RangedWCallback> {},
            nullptr, nullptr, nullptr, &fxOnOff));
        // The instance's toggle is handed to whoever keeps the parameters.
        kept = model.instances.front()->releaseParameters();
    }

    // Scaling 10 with offset 0 maps 0..1 to 0..10; knob 10990 lies in the effect-parameter range.
    std::unique_ptr<MPF> parameter = std::make_unique<MPF> ("probe level", 0.3f, std::make_unique<BasicScaling> (10.0f, 0.0f),
                                                            10990, 1099, nullptr, "default", 0.0f, false);
    std::unique_ptr<MPF> other = std::make_unique<MPF> ("probe tone", 0.5f, std::make_unique<BasicScaling> (1.0f, 0.0f),
                                                        10991, 1099, nullptr, "default", 0.0f, false);
    juce::AudioParameterBool fxOnOff { juce::ParameterID ("probeFx", 1), "probe FX", true };
    std::vector<std::unique_ptr<juce::AudioProcessorParameter>> kept;
    // model is declared after fxOnOff, so the toggle already exists when it is passed in.
    FXModel model { &fxOnOff };
    std::vector<float> received;
};
} // namespace

// With the slide amount at its default, the frame plays the target note at once and leaves the
// voice's glide fields untouched.
TEST_F (FrameTest, PitchSlideOffPlaysTheNoteAndLeavesTheGlideAlone)
{
    voice.glideNote = 12.5f;
    voice.glideTime = 333.0f;

    frameAt (1000.0f, 72, 60);

    EXPECT_EQ (model.noteMod.note, 72.0f);
    EXPECT_EQ (voice.glideNote, 12.5f);
    EXPECT_EQ (voice.glideTime, 333.0f);
}

TEST_F (FrameTest, PitchSlideGlidesAtConstantSpeedAndStopsExactlyOnTheNote)
{
    // At full slide amount the glide covers the interval in 220500 samples at 44100 Hz. Halfway,
    // at 110250 samples, 60→72 and 72→60 both read 66.
    setParameter (*processor->host.set.pitchSlideAmount, 1.0f);   // D = 5 s = 220500 samples

    struct Case
    {
        int from, to;
        float halfway;
    };
    for (const auto c : { Case { 60, 72, 66.0f }, Case { 72, 60, 66.0f } })
    {
        SCOPED_TRACE (c.from);
        startNote (static_cast<float> (c.from));

        frameAt (110250.0f, c.to, c.from);
        EXPECT_EQ (model.noteMod.note, c.halfway);
        frameAt (220500.0f, c.to, c.from);
        EXPECT_EQ (model.noteMod.note, static_cast<float> (c.to));
        // Past the glide's end the note stays on the target, and the voice's glideNote is moved
        // onto it.
        frameAt (300000.0f, c.to, c.from);
        EXPECT_EQ (model.noteMod.note, static_cast<float> (c.to));
        EXPECT_EQ (voice.glideNote, static_cast<float> (c.to));
    }

    // Grain by grain the glide moves steadily and never passes the note, whatever the rounding.
    startNote (72.0f);
    float previous = 72.0f;
    // The 997-sample step ends on neither the midpoint nor the end exactly, so rounding at any
    // step would show as a rise or as overshooting note 60.
    for (float t = 0.0f; t <= 230000.0f; t += 997.0f)
    {
        frameAt (t, 60, 72);
        ASSERT_LE (model.noteMod.note, previous);
        ASSERT_GE (model.noteMod.note, 60.0f);
        previous = model.noteMod.note;
    }
    EXPECT_EQ (previous, 60.0f);

    // The same note again: nothing to glide.
    startNote (64.0f);
    // Equal start and target notes must give the note itself, not a division by a zero interval.
    frameAt (5000.0f, 64, 64);
    EXPECT_EQ (model.noteMod.note, 64.0f);
}

TEST_F (FrameTest, GlidesTooShortToRepresentArriveInsteadOfTurningNaN)
{
    // A slide amount so small that D underflows, and a model whose sample rate is still 0: both
    // give an infinite slope, and at the glide's own time inf * 0.
    for (const int rate : { 44100, 0 })
    {
        SCOPED_TRACE (rate);
        model.setSampleRate (rate);
        // At rate 0 a normal slide amount is used, since the zero rate alone makes the slope
        // infinite; at 44100 the tiny amount makes the duration underflow.
        setParameter (*processor->host.set.pitchSlideAmount, rate == 0 ? 0.5f : 1.0e-15f);
        startNote (60.0f);

        // Evaluating at time 0 gives the inf * 0 case. The frame must land on 72 and leave a
        // finite frequency.
        frameAt (0.0f, 72, 60);
        EXPECT_EQ (model.noteMod.note, 72.0f);
        EXPECT_EQ (voice.glideNote, 72.0f);
        EXPECT_TRUE (std::isfinite (model.noteFrequency));
    }
}

// The note frequency is set from the glided note before any parameter curve runs, so key-mapped
// curves see the current note.
TEST_F (FrameTest, NoteFrequencyFollowsTheGlidedNoteBeforeAnyParameterIsEvaluated)
{
    struct Case
    {
        int note;
        float hz;
    };
    // Note 57 is 440 Hz in this instrument's tuning; the key-mapped curves divide by note 60's.
    for (const auto c : { Case { 69, 880.0f }, Case { 57, 440.0f }, Case { 60, 523.2511596679688f } })
    {
        SCOPED_TRACE (c.note);
        // Pitch 1 is set first; the expected values show it leaves the note's own frequency: 69 is
        // an octave above 57, so 880 Hz, and 60 gives 523.25 Hz.
        model.setPitch (1.0f);
        frameAt (0.0f, c.note, c.note);
        EXPECT_EQ (model.noteFrequency, c.hz);
        // The processor's copy of the frequency must match the model's.
        EXPECT_EQ (processor->noteFrequency, c.hz);
    }

    // "rate" at 1 is one period of the note: the curve saw note 69's frequency, not a stale one.
    setParameter (*processor->host.set.rate, 1.0f);
    model.setPitch (50.0f);
    const auto& f = frameAt (0.0f, 69, 69);
    // Rate 1 means one period of note 69, so spacing is 44100 / 880 ≈ 50.11 samples, and the voice
    // keeps that spacing.
    EXPECT_FLOAT_EQ (f.spacing, 44100.0f / 880.0f);
    EXPECT_EQ (voice.grainSpacing, f.spacing);
    // The grain size is checked as a fixed multiple of the spacing, so it follows the spacing just
    // computed.
    EXPECT_FLOAT_EQ (f.grainSize, 0.25f * 25.0f * f.spacing);

    // setPitch() also updates the processor's frequency directly, without a frame.
    model.setPitch (123.0f);
    EXPECT_EQ (processor->noteFrequency, 123.0f);
}

// One random draw per frame shifts both positions by the same offset, then each is limited to
// 0..1.
TEST_F (FrameTest, ScatterMovesBothPositionsByOneDrawnOffset)
{
    auto& s = processor->host.set;
    s.scatter->setSelectedScalingOption (1);   // linear: the knob value is the scatter
    setParameter (*s.scatter, 0.5f);
    setParameter (*s.position1, 0.9f);
    setParameter (*s.position2, 0.3f);

    struct Case
    {
        int draw;
        float position1, position2;
    };
    // r = (draw * 2^-30 - 1) * scatter, then each position is limited to 0..1.
    for (const auto c : { Case { 0, 0.4f, 0.0f }, Case { 1 << 30, 0.9f, 0.3f }, Case { 0x7FFFFFFF, 1.0f, 0.8f },
                          Case { 3 << 29, 1.0f, 0.55f } })
    {
        SCOPED_TRACE (c.draw);
        // The override replaces the random source for this case's scope only, so later frames draw
        // normally again.
        ScopedRand31Override fixed ([c] { return c.draw; });
        const auto& f = frameAt (0.0f);
        EXPECT_FLOAT_EQ (f.position1, c.position1);
        EXPECT_FLOAT_EQ (f.position2, c.position2);
        EXPECT_EQ (f.scatter, 0.5f);
    }

    // Seeded draws over many frames. position1 never drops below 0.9 - 0.5 and never passes 1.
    seedRand31 (7);
    for (int i = 0; i < 2000; ++i)
    {
        const auto& f = frameAt (static_cast<float> (i));
        ASSERT_GE (f.position1, 0.4f - 1.0e-6f);
        ASSERT_LE (f.position1, 1.0f);
        // Only when neither position hit a limit must both offsets be equal; a limited position
        // loses part of its shift.
        if (f.position1 < 1.0f && f.position2 > 0.0f)
        {
            ASSERT_NEAR (f.position1 - 0.9f, f.position2 - 0.3f, 1.0e-6f);
        }
    }

    // No scatter: the evaluated positions exactly.
    setParameter (*s.scatter, 0.0f);
    // With scatter 0 the frame positions equal the parameters' own values exactly.
    const auto& f = frameAt (0.0f);
    EXPECT_EQ (f.position1, s.position1->get());
    EXPECT_EQ (f.position2, s.position2->get());
}

// A stub modulator with a settable output stands in for the tie's envelope, so the gain factor can
// be checked for chosen e values.
TEST_F (FrameTest, AmplitudeTieShapesTheGainOfTiedVoices)
{
    setParameter (*processor->host.set.gain, 0.8f);
    StubModifier envelope { 4 };
    model.ampTieSource = &envelope;

    struct Case
    {
        float e;
        bool tied;
        float gain;
    };
    // Factor 2 sqrt(e) - e.
    for (const auto c : { Case { 0.25f, true, 0.8f * 0.75f }, Case { 0.0f, true, 0.0f }, Case { 1.0f, true, 0.8f },
                          Case { 0.25f, false, 0.8f } })
    {
        SCOPED_TRACE (c.e);
        envelope.output = c.e;
        voice.grainTiedToAmpEnv = c.tied;
        EXPECT_FLOAT_EQ (frameAt (0.0f).gain, c.gain);
    }

    // With the tie switched off on the model, even a tied voice at e = 0 keeps the full gain.
    model.ampTieEnabled = false;
    voice.grainTiedToAmpEnv = true;
    envelope.output = 0.0f;
    EXPECT_FLOAT_EQ (frameAt (0.0f).gain, 0.8f);

    // The real envelope 1 starts its attack at 0: a tied voice's first grain is silent.
    model.ampTieEnabled = true;
    model.ampTieSource = &model.envelope1;
    // reset() on the voice restarts envelope 1, so its first output is 0 and the tied gain is 0.
    voice.reset();
    EXPECT_EQ (frameAt (0.0f).gain, 0.0f);
}

TEST_F (FrameTest, FrameCarriesTheParametersAndKeepsItsConstantSlots)
{
    auto& s = processor->host.set;
    setParameter (*s.compressorType, 1.0f);
    setParameter (*s.filterType, 2.0f / 3.0f);
    setParameter (*s.blurType, 1.0f);
    setParameter (*s.blurOnOff, 1.0f);
    setParameter (*s.filterOnOff, 0.0f);
    setParameter (*s.blurWarp, 0.7f);
    setParameter (*s.pan, 0.25f);
    s.morph->setSelectedScalingOption (3);

    // getFrame() returns the model's single frame object each time, not a new one per call.
    GrainFrame* first = model.getFrame (0.0f, voice);
    for (int i = 0; i < 3; ++i)
    {
        const auto& f = frameAt (static_cast<float> (i) * 100.0f);
        EXPECT_EQ (&f, first);
        // reserved, spare1 and spare2 are checked against fixed values on every frame.
        EXPECT_EQ (f.reserved, 690.0f);
        EXPECT_EQ (f.spare1, 1.0f);
        EXPECT_EQ (f.spare2, 1.0f);
        // The type parameters are read as option indices. For example, compressorType at 1.0 gives
        // index 2 and filterType at 2/3 also gives 2, so both appear to have three options.
        EXPECT_EQ (f.compressorType, 2);
        EXPECT_EQ (f.filterType, 2);
        EXPECT_EQ (f.blurType, 1);
        EXPECT_TRUE (f.blurOn);
        EXPECT_FALSE (f.filterOn);
        // compressorOn is expected true even though no compressor switch is set here.
        EXPECT_TRUE (f.compressorOn);
        EXPECT_FLOAT_EQ (f.blurWarp, 0.7f);
        EXPECT_FLOAT_EQ (f.pan, 0.25f);
        EXPECT_FLOAT_EQ (f.scan, 0.0f);            // narrow range -2..2 at 0.5
        EXPECT_FLOAT_EQ (f.windowShape, 0.5f);
        EXPECT_FLOAT_EQ (f.compressorVertical, 0.5f);
        EXPECT_FLOAT_EQ (f.filterCutoff, 1.0f);
        EXPECT_EQ (f.morphScaling, 3);
    }
}

// Sources 9, 11 and 12 rest at 1 before any input. Driving every grain knob with them tests that
// the maxima of all ranges combined never yield NaN.
TEST_F (FrameTest, RestingSourcesAtTheirTopsNeverMakeANaNFrame)
{
    // Before any wheel message both wheels read 1; note and velocity 127 reach 1 as well. Every
    // such source drives every grain parameter.
    for (const int source : { 11, 12, 9 })
        for (const int knob : { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17 })
            model.addModification (source, knob);
    for (const int knob : { 3, 6, 8 })
        model.addModification (10, knob);
    // Three sources × 15 knobs plus three routings from source 10 gives 48 routings.
    ASSERT_EQ (model.modMatrix.modifications.size(), 48u);

    model.setNoteVelocity (127);
    for (int i = 0; i < 20; ++i)
    {
        // Note and previous note are both 127, so no glide is involved while the frames advance in
        // time.
        const auto& f = frameAt (static_cast<float> (i) * 500.0f, 127, 127);
        for (const float v : { f.grainSize, f.position1, f.position2, f.morph, f.spacing, f.gain, f.pan, f.windowShape,
                               f.scan, f.pitch, f.scatter, f.compressorVertical, f.compressorHorizontal,
                               f.filterCutoff, f.filterResonance, f.blurFeedback, f.blurWarp })
            ASSERT_TRUE (std::isfinite (v)) << "frame " << i;
    }
}

// The pitch wheel stores (bend + 1) / 2; for example, 8191/8192 gives 0.99993896484375. The mod
// wheel stores its value as given.
TEST_F (FrameTest, WheelsStoreTheirPositions)
{
    struct Case
    {
        float bend, stored;
    };
    // -8192, 0 and +8191 of the 14-bit bend.
    for (const auto c : { Case { -1.0f, 0.0f }, Case { 0.0f, 0.5f }, Case { 1.0f, 1.0f },
                          Case { 8191.0f / 8192.0f, 0.99993896484375f } })
    {
        model.setPitchWheel (c.bend, 0);
        EXPECT_EQ (model.pitchWheel.wheelValue, c.stored) << c.bend;
    }

    // Before any message the mod wheel already reads 1.
    EXPECT_EQ (model.modWheel.wheelValue, 1.0f);
    model.setModWheel (1.0f, 0);
    EXPECT_EQ (model.modWheel.wheelValue, 1.0f);
    model.setModWheel (0.25f, 0);
    EXPECT_EQ (model.modWheel.wheelValue, 0.25f);
}

// setSampleRate() and setBpm() must reach all three LFOs and all three envelopes, not only the
// model.
TEST_F (FrameTest, TransportAndDeviceInputsReachTheModulators)
{
    model.setSampleRate (48000);
    model.setBpm (93.0f);
    EXPECT_EQ (model.sampleRate, 48000.0f);
    for (const auto* lfo : { &model.lfo1, &model.lfo2, &model.lfo3 })
    {
        EXPECT_EQ (lfo->sampleRate, 48000.0f);
        EXPECT_EQ (lfo->bpm, 93.0f);
    }
    for (const auto* envelope : { &model.envelope1, &model.envelope2, &model.envelope3 })
        EXPECT_EQ (envelope->sampleRate, 48000);
    EXPECT_EQ (model.bpm, 93.0f);

    // Free-running phases move by the latest increment per sample, modulo 1.
    for (auto* lfo : { &model.lfo1, &model.lfo2, &model.lfo3 })
    {
        lfo->freePhase = 0.9;
        lfo->increment = 0.001;
    }
    // Each LFO moves 512 × 0.001 = 0.512 from 0.9, giving 1.412, which wraps to 0.412.
    model.endOfBuffer (512);
    for (const auto* lfo : { &model.lfo1, &model.lfo2, &model.lfo3 })
        EXPECT_NEAR (lfo->freePhase, 0.412, 1.0e-12);

    // resetPlayback() puts every LFO's free-running phase back to 0.
    model.resetPlayback();
    for (const auto* lfo : { &model.lfo1, &model.lfo2, &model.lfo3 })
        EXPECT_EQ (lfo->freePhase, 0.0);
}

TEST_F (FrameTest, InitialAndCurrentSamplePositions)
{
    setParameter (*processor->host.set.position1, 0.25f);
    model.setSampleLength (88200.0f);
    // The initial position is position1 times the sample length: 0.25 × 88200 = 22050.
    EXPECT_EQ (model.getInitialPosition(), 22050.0f);

    model.resetSamplePosition();
    EXPECT_EQ (model.currentSamplePosition, 22050.0f);
    model.setCurrentSamplePosition (17.0f);
    EXPECT_EQ (model.currentSamplePosition, 17.0f);

    // A negative length gives 0 instead of a negative position.
    model.setSampleLength (-5.0f);
    EXPECT_EQ (model.getInitialPosition(), 0.0f);

    // isPositionAdjusted() becomes true only after setPosition().
    EXPECT_FALSE (model.isPositionAdjusted());
    model.setPosition (0.3f);
    EXPECT_TRUE (model.isPositionAdjusted());
}

// getFinalEnvValue() looks ahead in envelope 1 for the voice without changing the voice's envelope
// stage, progress or time, and without evaluating any attached display formula.
TEST_F (FrameTest, FinalEnvelopeValueLeavesTheVoiceWhereItWas)
{
    setParameter (*processor->host.set.envelopeAttack[0], 0.3f);
    voice.isDisplayVoice = true;
    // Stepping to 4000 samples with attack 0.3 leaves envelope 1 inside its attack stage, which
    // the asserts below require.
    for (float t = 0.0f; t <= 4000.0f; t += 500.0f)
        model.getSingleEnvValue (t, voice);

    const int stage = voice.envStage[0];
    const float progress = voice.envProgress[0];
    const float lastTime = voice.envLastTime[0];
    ASSERT_EQ (stage, Envelope::attackStage);
    ASSERT_GT (progress, 0.0f);

    EnvelopeFormula panel;
    ASSERT_TRUE (model.envelope1.addFormula (&panel));
    // A time far past the attack, so the looked-ahead value differs from the current one.
    const float later = model.getFinalEnvValue (20000.0f, voice);
    EXPECT_EQ (panel.evalCount.load(), 0);   // nothing of it reaches a display
    model.envelope1.removeFormula (&panel);
    // Only envLastValue takes the looked-ahead result; the stage, progress and time stay as they
    // were.
    EXPECT_EQ (voice.envLastValue[0], later);
    EXPECT_EQ (voice.envStage[0], stage);
    EXPECT_EQ (voice.envProgress[0], progress);
    EXPECT_EQ (voice.envLastTime[0], lastTime);
    EXPECT_TRUE (voice.isDisplayVoice);

    // Asked again, the envelope continues from the same place.
    EXPECT_EQ (model.getFinalEnvValue (20000.0f, voice), later);
    EXPECT_TRUE (model.getGrainTiedToAmpEnv());
}

// Effect setters receive values either from the display voice's modulated parameters or, when
// nothing plays, from stored values. Before any note these are the defaults; after resting they
// are the last values shown.
TEST_F (FrameTest, EffectSettersGetTheDisplayVoicesModulationOrTheLastShownValues)
{
    RecordingEffect fx;
    model.fxModel = &fx.model;
    model.knobs.emplace (fx.parameter->knobId, fx.parameter.get());

    // Before any note each setter gets its parameter's scaled default, not the current value.
    model.handleFXStaticValues();
    // Defaults, scaled: 0.3 × 10 = 3.0 and 0.5 × 1 = 0.5, rather than the current 8.0.
    EXPECT_EQ (fx.received, (std::vector<float> { 3.0f, 0.5f }));

    // Only the display voice's grains push the effect parameters, in record order.
    fx.received.clear();
    // A voice that is not the display voice pushes nothing to the effects.
    frameAt (0.0f);
    EXPECT_TRUE (fx.received.empty());

    model.addModification (11, fx.parameter->knobId);   // mod wheel, resting at 1: +0.25
    voice.isDisplayVoice = true;
    frameAt (0.0f);
    ASSERT_EQ (fx.received.size(), 2u);
    // 0.8 + 0.25 = 1.05, limited to 1, times 10 gives 10.
    EXPECT_EQ (fx.received[0], 10.0f);   // 0.8 + 0.25, limited by the scaling
    EXPECT_FLOAT_EQ (fx.received[1], 0.5f);

    // Resting keeps the last shown value for the effects.
    model.rest();
    fx.received.clear();
    model.handleFXStaticValues();
    EXPECT_EQ (fx.received, (std::vector<float> { 10.0f, 0.5f }));

    // Without an effects chain there is nothing to push.
    model.fxModel = nullptr;
    // Both calls must return without effect when fxModel is null.
    model.handleFXStaticValues();
    model.handleFXModulations (0.0f, voice);
}

// rest() brings every modulator curve and every parameter display back to the plain values, and
// the next frame ends resting.
TEST_F (FrameTest, RestReturnsEveryDisplayToThePlainValues)
{
    auto& s = processor->host.set;
    EnvelopeFormula panel;
    ASSERT_TRUE (model.envelope2.addFormula (&panel));

    model.addModification (11, 3);   // mod wheel on "rate"
    model.addModification (11, 400);
    voice.isDisplayVoice = true;
    frameAt (0.0f);
    // Evaluating LFO 1 directly makes its curve and the routed knob 400 show modulated values
    // before the rest.
    model.lfo1.valueAt (0.0f, voice);
    EXPECT_FALSE (model.resting);
    EXPECT_FALSE (s.rate->resting);
    // The rate knob's display shows the modulation, not its plain value.
    EXPECT_NE (s.rate->displayValue.load(), s.rate->get());

    std::vector<const Formula*> curves { &model.lfoShape1, &model.lfoShape2, &model.lfoShape3, &panel,
                                         &model.random1.curve, &model.random2.curve, &model.cachedRandom.curve,
                                         &model.envelopeFollower.curve, &model.velocityMod.curve, &model.noteMod.curve,
                                         &model.modWheel.curve, &model.pitchWheel.curve };
    std::vector<int> counts;
    for (const auto* c : curves)
    {
        // Setting lastX to 0.7 and recording evalCount shows that rest() both re-evaluates each
        // curve and moves its input back to 0.
        c->lastX = 0.7f;
        counts.push_back (c->evalCount.load());
    }

    model.rest();

    EXPECT_TRUE (model.resting);
    for (size_t i = 0; i < curves.size(); ++i)
    {
        EXPECT_EQ (curves[i]->lastX.load(), 0.0f) << i;
        EXPECT_GT (curves[i]->evalCount.load(), counts[i]) << i;
    }
    // Every parameter in knobs, effect parameters included, must be resting with its display on
    // its plain value.
    for (const auto& [knobId, parameter] : model.knobs)
    {
        EXPECT_TRUE (parameter->resting) << knobId;
        EXPECT_EQ (parameter->displayValue.load(), parameter->get()) << knobId;
    }

    // The next frame ends the model's resting state.
    model.getFrame (10.0f, voice);
    EXPECT_FALSE (model.resting);
    model.envelope2.removeFormula (&panel);
}

// setSamplePitch() notifies host listeners only when the stored value really changes. Out-of-range
// values are limited, and NaN is ignored.
TEST_F (FrameTest, SamplePitchReachesTheHostOnlyWhenItDiffers)
{
    struct CountingListener : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override { ++changes; }
        void parameterGestureChanged (int, bool) override {}
        int changes = 0;
    } listener;
    auto& pitch = *processor->host.set.pitch;
    pitch.addListener (&listener);

    // The default and a value within float precision of it cause no change, so no notification is
    // sent.
    model.setSamplePitch (0.5f);                 // the default: no change
    model.setSamplePitch (0.5f + 1.0e-8f);       // within float precision
    EXPECT_EQ (listener.changes, 0);
    model.setSamplePitch (0.75f);
    EXPECT_EQ (pitch.get(), 0.75f);
    model.setSamplePitch (3.0f);                 // limited to the parameter's range
    EXPECT_EQ (pitch.get(), 1.0f);
    model.setSamplePitch (std::nanf (""));
    EXPECT_EQ (pitch.get(), 1.0f);
    // Only 0.75 and the limited 1.0 changed the value, giving two notifications.
    EXPECT_EQ (listener.changes, 2);
    pitch.removeListener (&listener);
}

// A full frame cycle for the display voice, for a second voice and for the effects must not
// allocate. This includes the first use of random walks for knobs that have none yet.
TEST_F (FrameTest, DisplayVoiceFrameAllocatesNothing)
{
    // The counter only works when allocation hooking is available.
    if (! quenloft_test::ScopedAllocationCounter::available())
        GTEST_SKIP() << "allocation counting is off under sanitizers";

    // Random sources on grain knobs, positions and every effect parameter: walks that the voice
    // meets for the first time while it plays.
    for (const int knob : { 1, 3, 6, 17, 12871, 12872 })
        model.addModification (7, knob);
    // Random source 8 is routed onto effect parameters until the matrix holds 50 routings, its
    // maximum.
    for (const auto& [knobId, parameter] : model.knobs)
        if (knobId >= 10000 && model.modMatrix.modifications.size() < 50)
            model.addModification (8, knobId);
    model.addModification (1, 2);
    voice.isDisplayVoice = true;

    // A second voice whose random tables get their new walks during the counted loop.
    ModifiersState other;
    // Counting starts only after all routing and setup allocations.
    quenloft_test::ScopedAllocationCounter counter;
    for (int i = 0; i < 50; ++i)
    {
        // The note changes each iteration, so glides and note-dependent curves run too.
        frameAt (static_cast<float> (i) * 300.0f, 60 + i % 12, 60);
        model.handleFXModulations (static_cast<float> (i) * 300.0f, voice);
        model.getFrame (static_cast<float> (i) * 300.0f, other);
        model.getFinalEnvValue (static_cast<float> (i) * 300.0f, voice);
        model.endOfBuffer (512);
    }
    model.rest();
    model.handleFXStaticValues();
    // No allocation over the 50 cycles, the rest and the static push.
    EXPECT_EQ (counter.count(), 0);
}
