/*
 * Checks the processor object's fixed shape and its preparation. That covers bus and layout
 * support, the host parameter list, and voice and parameter wiring. It also covers ramp lengths
 * after prepareToPlay at a new rate, and how a voice-behaviour change made on another thread
 * reaches the synth only at the next audio slice. Processors come from the shared helpers
 * makeStandaloneProcessor and PlayingProcessor and are driven with render, and the tests read
 * internal state directly as well as rendered audio.
 */
#include "processor/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <thread>

namespace quenloft_test
{
TEST (ProcessorObject, BusesParametersVoicesAndHostAnswers)
{
    auto p = makeStandaloneProcessor();

    // No input bus, and a single stereo output bus named Output.
    EXPECT_EQ (p->getBusCount (true), 0);
    ASSERT_EQ (p->getBusCount (false), 1);
    EXPECT_EQ (p->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p->getBus (false, 0)->getNumberOfChannels(), 2);

    const auto& list = p->getParameters();
    // 143 host parameters: the first is modamount 1, and the last two are Safety Limiter and FX.
    ASSERT_EQ (list.size(), 143);
    EXPECT_EQ (list[0]->getName (100), "modamount 1");
    EXPECT_EQ (list[141]->getName (100), "Safety Limiter");
    EXPECT_EQ (list[142]->getName (100), "FX");

    EXPECT_EQ (p->getName(), "Quenloft");
    EXPECT_TRUE (p->acceptsMidi());
    EXPECT_FALSE (p->producesMidi());
    EXPECT_FALSE (p->isMidiEffect());
    EXPECT_EQ (p->getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (p->hasEditor());
    EXPECT_EQ (p->getNumPrograms(), 1);
    EXPECT_EQ (p->getCurrentProgram(), 0);
    EXPECT_EQ (p->getProgramName (0), juce::String());
    EXPECT_EQ (p->presetName, "init");
    EXPECT_EQ (p->uiScale, 1.0f);
    EXPECT_EQ (p->uiMode, 1);

    // The synth and each of its 10 voices point at the processor's parameter object, which in turn
    // points at the effects model.
    ASSERT_EQ (p->synth.getNumVoices(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (p->synth.voice (i).parameters, &p->parameters) << i;
    EXPECT_EQ (p->synth.parameters, &p->parameters);
    EXPECT_EQ (p->parameters.fxModel, p->fxModel.get());

    // Every effect parameter reaches the knob map under its id unless an earlier one has it.
    std::set<int> seen;
    for (const auto& instance : p->fxModel->instances)
        for (auto* parameter : instance->getMPFs())
        {
            const auto found = p->parameters.knobs.find (parameter->knobId);
            ASSERT_NE (found, p->parameters.knobs.end()) << parameter->knobId;
            // insert().second is false for a knobId already seen; only the first parameter with an
            // id must own the map entry.
            if (seen.insert (parameter->knobId).second)
            {
                EXPECT_EQ (found->second, parameter) << parameter->knobId;
            }
        }

    // The settings switches stay off the host list.
    for (const auto& id : SettingsTree::switchIds())
        for (auto* parameter : list)
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            {
                // Parameters without an ID fail the cast and are skipped, since they cannot clash
                // with a settings switch id.
                EXPECT_NE (withId->paramID, id);
            }
}

TEST (ProcessorObject, EveryVoiceReportsItsGrainsToTheReceiver)
{
    PlayingProcessor p;
    // 8192 frames with a held note give the voice time to report grains.
    render (*p, 8192, midiOf ({ on (60) }));
    EXPECT_GT (p->grainReceiver.getGrainsReceived(), 0);
}

TEST (ProcessorObject, BusLayouts)
{
    struct Case
    {
        bool standalone;
        juce::AudioChannelSet in;   // disabled: no input
        juce::AudioChannelSet out;
        bool supported;
    };
    using Set = juce::AudioChannelSet;
    // The standalone player accepts no input, a mono input or a stereo input with stereo output.
    // Other wrappers accept only no input with stereo output. Mono or disabled output and an LCR
    // input are refused.
    const Case cases[] = {
        // The processor's own layout, which the standalone player may also fall back to.
        { true, Set::disabled(), Set::stereo(), true },
        { true, Set::mono(), Set::stereo(), true },
        { true, Set::stereo(), Set::stereo(), true },
        { true, Set::createLCR(), Set::stereo(), false },
        { true, Set::stereo(), Set::mono(), false },
        { true, Set::disabled(), Set::disabled(), false },
        { false, Set::disabled(), Set::stereo(), true },
        { false, Set::mono(), Set::stereo(), false },
        { false, Set::stereo(), Set::stereo(), false },
        { false, Set::disabled(), Set::mono(), false },
    };

    auto standalone = makeStandaloneProcessor();
    // Built without setting the next plugin type, so its wrapper is not standalone, as the asserts
    // below confirm.
    auto other = std::make_unique<DravikAudioProcessor>();
    ASSERT_EQ (standalone->wrapperType, juce::AudioProcessor::wrapperType_Standalone);
    ASSERT_NE (other->wrapperType, juce::AudioProcessor::wrapperType_Standalone);

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        auto& p = c.standalone ? *standalone : *other;
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.supported)
            << c.standalone << " " << c.in.size() << " " << c.out.size();
    }

    // Without any bus at all there is no stereo output.
    EXPECT_FALSE (standalone->isBusesLayoutSupported ({}));
}

TEST (ProcessorPreparation, RampLengthsSlotsAndSpecAt48k)
{
    PlayingProcessor p (44100.0, 512);
    // PlayingProcessor prepared at 44100 first; this re-prepares it at 48000 with a smaller block.
    p->prepareToPlay (48000.0, 256);

    EXPECT_EQ (p->fxSpec.sampleRate, 48000.0);
    EXPECT_EQ (p->fxSpec.maximumBlockSize, 256u);
    EXPECT_EQ (p->fxSpec.numChannels, 2u);
    EXPECT_TRUE (p->fxPrepared);

    // The slot was read again from its file and resampled to the new rate, keeping no request to
    // skip the pitch detection of a later file.
    EXPECT_EQ (p->sample1.heldSampleRate, 48000);
    // 48000 frames at the new rate, which is one second of audio.
    EXPECT_EQ (p->sample1.length, 48000);
    EXPECT_FALSE (p->sample1.skipRepitchOnce.load());
    EXPECT_FALSE (p->sample2.skipRepitchOnce.load());
    EXPECT_EQ (p->parameters.sampleRate, 48000.0f);
    EXPECT_EQ (p->synth.voice (3).sampleRate, 48000.0);

    // Counts getNextValue steps until the ramp stops smoothing, capped at 100000. The ramp is
    // taken by reference, so it is advanced in place.
    const auto stepsToTarget = [] (auto& ramp, float target)
    {
        ramp.setTargetValue (target);
        int steps = 0;
        while (ramp.isSmoothing() && steps < 100000)
        {
            ramp.getNextValue();
            ++steps;
        }
        return steps;
    };
    // Ramp lengths scale with the rate: 2400, 4800, 9600 and 3840 steps are 0.05, 0.1, 0.2 and
    // 0.08 s at 48000.
    EXPECT_EQ (stepsToTarget (p->fxModel->chainRamp, 0.0f), 2400);
    EXPECT_EQ (stepsToTarget (p->fxModel->instances[0]->ramp, 0.5f), 4800);
    EXPECT_EQ (stepsToTarget (p->onOffRamp, 0.0f), 9600);
    EXPECT_EQ (stepsToTarget (p->swapFade, 0.0f), 3840);
}

TEST (ProcessorPreparation, WithTheInstrumentOffTheOutputStartsSilentAndReleaseForgetsNotes)
{
    PlayingProcessor p;
    // instrumentOff is set before prepareToPlay, which then starts the on/off ramp at 0.
    p->instrumentOff = true;
    p->prepareToPlay (44100.0, 256);
    EXPECT_EQ (p->onOffRamp.getCurrentValue(), 0.0f);

    const auto out = render (*p, 4096, midiOf ({ on (60), on (64) }));
    EXPECT_EQ (out.getMagnitude (0, 4096), 0.0f);
    EXPECT_GT (p->levelControl.getLevel (0), 0.0f);   // the voices play under the switch

    // Releasing resources forgets held notes and deactivates every voice.
    p->releaseResources();
    EXPECT_TRUE (p->synth.heldNotes.empty());
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE (p->synth.voice (i).isActive) << i;
}

TEST (ProcessorVoiceBehavior, AChangeFromTheInterfaceTakesEffectAtTheNextSlice)
{
    PlayingProcessor p;
    render (*p, 1024, midiOf ({ on (60), on (64), on (67) }));
    ASSERT_EQ (p->synth.heldNotes.size(), 3);
    // A nonzero mono voice index, so the test can see the switch reset it to 0.
    p->synth.monoVoiceIndex = 4;

    // Choice 0 is mono without legato, as the checks after the next slice show.
    setParameter (*p->host.voiceBehavior, p->host.voiceBehavior->convertTo0to1 (0.0f));
    // Only recorded: the audio thread's state is untouched until its next slice.
    EXPECT_FALSE (p->synth.mono);
    EXPECT_EQ (p->synth.heldNotes.size(), 3);

    // One frame is enough for the next slice to apply the recorded request.
    render (*p, 1);
    EXPECT_TRUE (p->synth.mono);
    EXPECT_FALSE (p->synth.legato);
    EXPECT_TRUE (p->synth.heldNotes.empty());
    EXPECT_EQ (p->synth.monoVoiceIndex, 0);
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE (p->synth.voice (i).isActive) << i;
    // The three voices that were playing are marked released.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (p->synth.voice (i).modifiersState.released) << i;

    // The next note plays mono.
    render (*p, 64, midiOf ({ on (72) }));
    // The mono index advances from 0 to 1, and the new note sits on voice 1.
    EXPECT_EQ (p->synth.monoVoiceIndex, 1);
    EXPECT_EQ (voiceHolding (*p, 72), 1);

    // Moved from another thread while blocks run: every request lands whole.
    std::atomic<bool> done { false };
    std::thread editor ([&]
    {
        for (int i = 0; ! done.load(); ++i)
        {
            setParameter (*p->host.voiceBehavior, p->host.voiceBehavior->convertTo0to1 ((float) (i % 3)));
            std::this_thread::yield();
        }
    });
    juce::AudioBuffer<float> block (2, 64);
    for (int b = 0; b < 300; ++b)
    {
        // Every third block presses a note from 48 to 71 and the others send a note-off, so held
        // notes change while the editor thread keeps switching choices.
        auto midi = b % 3 == 0 ? midiOf ({ on (48 + b % 24) }) : midiOf ({ off (48 + (b - 3) % 24) });
        // processBlock is called on this thread with a reused buffer while the editor thread
        // writes the parameter.
        p->processBlock (block, midi);
    }
    done = true;
    editor.join();

    // Choice 2 is polyphonic; after it the synth is poly with no held notes and no active voices,
    // whatever state the race left.
    setParameter (*p->host.voiceBehavior, p->host.voiceBehavior->convertTo0to1 (2.0f));
    render (*p, 1);
    EXPECT_FALSE (p->synth.mono);
    EXPECT_TRUE (p->synth.heldNotes.empty());
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE (p->synth.voice (i).isActive) << i;
}

TEST (ProcessorVoiceBehavior, PolyAfterLegatoKeepsTheLegatoFlagAndTheSameChoiceStillReleases)
{
    PlayingProcessor p;
    const auto choose = [&p] (int choice)
    {
        setParameter (*p->host.voiceBehavior, p->host.voiceBehavior->convertTo0to1 ((float) choice));
        render (*p, 64);
    };

    // Choice 1 is mono with legato.
    choose (1);
    EXPECT_TRUE (p->synth.mono);
    EXPECT_TRUE (p->synth.legato);

    // Choice 2 turns mono off but leaves the legato flag set.
    choose (2);
    EXPECT_FALSE (p->synth.mono);
    EXPECT_TRUE (p->synth.legato);

    render (*p, 512, midiOf ({ on (60), on (64) }));
    // Choosing 2 again, with no change of choice, still releases the held notes.
    choose (2);
    EXPECT_FALSE (p->synth.voice (0).isActive);
    EXPECT_FALSE (p->synth.voice (1).isActive);
    EXPECT_TRUE (p->synth.heldNotes.empty());
}
} // namespace quenloft_test
