#include "processor/ProcessorTestSupport.h"

#include "library/LibraryTestSupport.h"

#include <gtest/gtest.h>

namespace quenloft_test
{
namespace
{
constexpr int swapFadeFrames = 3528;   // 0.08 s at 44100

// Frames until the ramp reaches target from where it is; the ramp itself is left alone.
template <typename Ramp>
int framesTo (Ramp ramp, float target)
{
    ramp.setTargetValue (target);
    int frames = 0;
    while (ramp.isSmoothing() && frames < 1000000)
    {
        ramp.getNextValue();
        ++frames;
    }
    return frames;
}

// Waits until a panic whose fade-out has been rendered has been handed to the audio thread.
bool waitForPanic (DravikAudioProcessor& p)
{
    const auto end = juce::Time::getMillisecondCounter() + 2000;
    while (! p.voiceFastReleaseRequested.load() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    return p.voiceFastReleaseRequested.load();
}

// After the panic the delayed step asks for the fade-in, and the output comes back.
bool outputComesBack (DravikAudioProcessor& p)
{
    const auto end = juce::Time::getMillisecondCounter() + 2000;
    while (! p.swapFadeInRequested.load() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    render (p, swapFadeFrames, {}, swapFadeFrames);
    return p.swapFadeGain.load() == 1.0f;
}
} // namespace

TEST (Panic, TheNextBlockPreparesTheChainAndSnapsEveryEffectToItsSwitch)
{
    librarytest::TempHome home;
    auto p = makeStandaloneProcessor();
    p->prepareToPlay (44100.0, 512);

    auto& chain = *p->fxModel;
    for (size_t i = 0; i < chain.instances.size(); ++i)
        chain.instances[i]->toggle->setValueNotifyingHost (i % 2 == 0 ? 0.0f : 1.0f);
    render (*p, 44100, {}, 512);

    p->panic();
    render (*p, swapFadeFrames, {}, swapFadeFrames);

    // Fades half way, which only the panic's preparation snaps to their ends.
    chain.chainRamp.setCurrentAndTargetValue (0.25f);
    for (auto& instance : chain.instances)
        instance->ramp.setCurrentAndTargetValue (0.5f);

    ASSERT_TRUE (waitForPanic (*p));
    // The message thread has only asked; the effects are the audio thread's to change.
    EXPECT_EQ (chain.chainRamp.getCurrentValue(), 0.25f);
    for (auto& instance : chain.instances)
        EXPECT_EQ (instance->ramp.getCurrentValue(), 0.5f);

    render (*p, 64, {}, 64);
    EXPECT_EQ (chain.chainRamp.getCurrentValue(), 1.0f);
    EXPECT_EQ (chain.chainRamp.getTargetValue(), 1.0f);
    EXPECT_EQ (framesTo (chain.chainRamp, 0.0f), 2205);
    for (size_t i = 0; i < chain.instances.size(); ++i)
    {
        const auto& ramp = chain.instances[i]->ramp;
        const float expected = i % 2 == 0 ? 0.0f : 1.0f;
        EXPECT_EQ (ramp.getCurrentValue(), expected) << i;
        EXPECT_EQ (ramp.getTargetValue(), expected) << i;
        EXPECT_EQ (framesTo (ramp, 0.5f), 4410) << i;
    }
    EXPECT_TRUE (outputComesBack (*p));
}

TEST (Panic, HeldVoicesDieAwayWithinTheBlockAndNewNotesStartNormally)
{
    librarytest::TempHome home;
    PlayingProcessor p (44100.0, 512);
    render (*p, 1024, midiOf ({ on (60), on (64) }));
    const int voices[] = { voiceHolding (*p, 60), voiceHolding (*p, 64) };
    for (const int v : voices)
        ASSERT_GE (v, 0);

    p->panic();
    render (*p, swapFadeFrames, {}, swapFadeFrames);
    ASSERT_TRUE (waitForPanic (*p));

    float expected = 1.0f;
    for (int i = 0; i < 111; ++i)
        expected *= 0.94f;
    render (*p, 111, {}, 111);
    for (const int v : voices)
    {
        EXPECT_TRUE (p->synth.voice (v).isAlive) << v;
        EXPECT_EQ (p->synth.voice (v).fadeGain, expected) << v;
    }

    // 0.94^112 is below 0.001: the voice stops at the end of the block that got there.
    render (*p, 1, {}, 1);
    expected *= 0.94f;
    EXPECT_LT (expected, 0.001f);
    for (const int v : voices)
    {
        EXPECT_FALSE (p->synth.voice (v).isAlive) << v;
        EXPECT_FALSE (p->synth.voice (v).isActive) << v;
        EXPECT_EQ (p->synth.voice (v).fadeGain, expected) << v;
    }
    // The keys are still down.
    EXPECT_EQ (p->synth.heldNotes.size(), 2);

    render (*p, 512, midiOf ({ on (67) }));
    const int fresh = voiceHolding (*p, 67);
    ASSERT_GE (fresh, 0);
    EXPECT_TRUE (p->synth.voice (fresh).isAlive);
    EXPECT_FALSE (p->synth.voice (fresh).isFadingOut);
    EXPECT_TRUE (outputComesBack (*p));
}
} // namespace quenloft_test
