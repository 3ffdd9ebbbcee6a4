#include "fx/FXModelConfig.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr double rate = 44100.0;

// An effect whose DSP writes 1 everywhere: fed silence, its output after the switch crossfade is
// the fade's weight itself.
struct StubEffect
{
    explicit StubEffect (double seconds = 0.1, int blockSize = 512)
    {
        config.prepareShared ({ rate, static_cast<juce::uint32> (blockSize), 2 }, justPrepared,
                              std::array<TypeSwitch*, 2> { &first, &second }, seconds);
    }

    std::vector<float> run (juce::AudioBuffer<float>& block)
    {
        config.runSwitchedProcess (
            block, justPrepared, std::array<TypeSwitch*, 2> { &first, &second },
            [this] (juce::AudioBuffer<float>& b)
            {
                ++processed;
                for (int c = 0; c < b.getNumChannels(); ++c)
                    juce::FloatVectorOperations::fill (b.getWritePointer (c), 1.0f, b.getNumSamples());
            },
            [this] (std::size_t which, std::int32_t type)
            {
                applied.push_back ({ static_cast<int> (which), type });
                weightsAtApply.push_back (which == 0 ? first.fade.getCurrentValue() : second.fade.getCurrentValue());
            });
        return { block.getReadPointer (0), block.getReadPointer (0) + block.getNumSamples() };
    }

    std::vector<float> runSilence (int samples)
    {
        juce::AudioBuffer<float> block (2, samples);
        block.clear();
        return run (block);
    }

    FXModelConfig config;
    TypeSwitch first, second;
    bool justPrepared = false;
    int processed = 0;
    std::vector<std::pair<int, int>> applied;
    std::vector<float> weightsAtApply;
};
} // namespace

TEST (TypeSwitch, FirstBlockAfterPrepareIsProcessedDirectly)
{
    StubEffect effect;
    effect.first.requestType (3);
    EXPECT_TRUE (effect.justPrepared);

    // No dry copy and no crossfade: the stub's 1s come straight out; the request waits.
    EXPECT_EQ (effect.runSilence (64), std::vector<float> (64, 1.0f));
    EXPECT_FALSE (effect.justPrepared);
    EXPECT_EQ (effect.first.request.load(), 3);
    EXPECT_TRUE (effect.applied.empty());
}

TEST (TypeSwitch, RunningSwitchFadesToDryWritesTheTypeAtTheBottomAndFadesBack)
{
    StubEffect effect;
    effect.runSilence (16);

    effect.first.requestType (3);
    const auto out = effect.runSilence (10000);

    // floor(44100 * 0.1) = 4410 samples down, the type written at the first weight <= 0.0001,
    // then 4410 samples up.
    EXPECT_NEAR (out[0], 1.0f - 1.0f / 4410.0f, 1e-6f);
    EXPECT_GT (out[4408], 0.0001f);
    EXPECT_EQ (out[4409], 0.0f);
    EXPECT_NEAR (out[4410], 1.0f / 4410.0f, 1e-6f);
    EXPECT_LT (out[8818], 1.0f);
    EXPECT_EQ (out[8819], 1.0f);
    EXPECT_EQ (out[9999], 1.0f);
    ASSERT_EQ (effect.applied, (std::vector<std::pair<int, int>> { { 0, 3 } }));
    EXPECT_EQ (effect.weightsAtApply[0], 0.0f);
    EXPECT_FALSE (effect.first.switching);
    EXPECT_EQ (effect.first.request.load(), -1);
}

TEST (TypeSwitch, OnlyTheLastOfSeveralRequestsIsApplied)
{
    StubEffect effect;
    effect.runSilence (16);

    effect.first.requestType (1);
    effect.first.requestType (2);
    effect.runSilence (1000);

    // A request during the fade-out replaces the waiting one and keeps the fade going down.
    effect.first.requestType (4);
    const auto out = effect.runSilence (9000);
    EXPECT_EQ (out[3409], 0.0f);
    EXPECT_EQ (effect.applied, (std::vector<std::pair<int, int>> { { 0, 4 } }));
}

TEST (TypeSwitch, TheLowerOfTwoFadesDecidesTheMixAndTheBottom)
{
    StubEffect effect (0.01);   // 441 samples
    effect.runSilence (16);

    effect.second.requestType (7);
    const auto out = effect.runSilence (200);
    effect.first.requestType (5);
    const auto later = effect.runSilence (1000);

    EXPECT_NEAR (out[199], 1.0f - 200.0f / 441.0f, 1e-5f);
    // The first switch starts from 1, the second is lower: the output follows the second down.
    EXPECT_NEAR (later[0], 1.0f - 201.0f / 441.0f, 1e-5f);
    EXPECT_EQ (later[240], 0.0f);
    // At that bottom every waiting switch writes its type, the first one too although its own
    // fade is still far from 0; then both fade back in.
    EXPECT_EQ (effect.applied, (std::vector<std::pair<int, int>> { { 0, 5 }, { 1, 7 } }));
    EXPECT_GT (effect.weightsAtApply[0], 0.4f);
    EXPECT_EQ (effect.weightsAtApply[1], 0.0f);
    EXPECT_EQ (later[999], 1.0f);
}

TEST (TypeSwitch, EmptyBlockClearsTheJustPreparedFlag)
{
    StubEffect effect;
    juce::AudioBuffer<float> empty (2, 0);
    effect.run (empty);
    EXPECT_FALSE (effect.justPrepared);

    // Running: an empty block still reaches the DSP, without a crossfade.
    effect.first.requestType (1);
    effect.run (empty);
    EXPECT_EQ (effect.processed, 2);
    EXPECT_TRUE (effect.first.switching);
}

TEST (TypeSwitch, LongBlockGrowsTheScratchBufferWhichThenStaysLarge)
{
    StubEffect effect (0.1, 256);
    EXPECT_EQ (effect.config.scratchBuffer.getNumSamples(), 256);
    effect.runSilence (16);

    effect.first.requestType (2);
    const auto out = effect.runSilence (5000);
    EXPECT_EQ (effect.config.scratchBuffer.getNumSamples(), 5000);
    EXPECT_EQ (out[4409], 0.0f);
    EXPECT_NEAR (out[4999], 590.0f / 4410.0f, 1e-5f);

    effect.runSilence (100);
    EXPECT_EQ (effect.config.scratchBuffer.getNumSamples(), 5000);
}

TEST (TypeSwitch, BlockMarkedClearGivesASilentDryCopy)
{
    StubEffect effect;
    effect.runSilence (16);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (effect.config.scratchBuffer.getWritePointer (c), 5.0f, 512);

    effect.first.requestType (1);
    juce::AudioBuffer<float> block (2, 100);
    block.clear();
    ASSERT_TRUE (block.hasBeenCleared());
    const auto out = effect.run (block);
    EXPECT_NEAR (out[99], 1.0f - 100.0f / 4410.0f, 1e-5f);
    EXPECT_FALSE (block.hasBeenCleared());
}
