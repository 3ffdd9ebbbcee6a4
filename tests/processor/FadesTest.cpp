#include "processor/ProcessorTestSupport.h"

#include "library/LibraryTestSupport.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace quenloft_test
{
namespace
{
constexpr int presetFadeFrames = 5292;   // 0.12 s at 44100
constexpr int swapFadeFrames = 3528;     // 0.08 s at 44100

// Pumps the message loop until done() holds or the time is up; returns done().
bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    return done();
}

void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// The processors' clock here: it moves only when a test moves it, so that "the last block long
// ago" and a faded action's timeout come when the test says, however busy the machine.
std::atomic<double> testNowMs { 0.0 };
double testClock()
{
    return testNowMs.load();
}

// A home with one pack "P1" of two listed presets, "A" and "B", and a prepared processor on it.
struct FadeFixture
{
    FadeFixture()
    {
        const auto pack = home.presets().getChildFile ("P1");
        librarytest::writeText (pack.getChildFile ("A.orrin"), "{}");
        librarytest::writeText (pack.getChildFile ("B.orrin"), "{}");
        librarytest::writeText (pack.getChildFile ("metadata.json"),
                                R"([{"name": "A", "author": "Ann", "pack": "P1", "description": "first", "tags": ["Pad"]},)"
                                R"( {"name": "B", "author": "Bob", "pack": "P1", "description": "second", "tags": ["Lead", "Misc"]}])");
        testNowMs = 1000.0;
        processor = makeStandaloneProcessor();
        processor->clockMs = &testClock;
        processor->callAfterDelay = [this] (int milliseconds, std::function<void()> call)
        { delayed.push_back ({ milliseconds, std::move (call) }); };
        processor->prepareToPlay (44100.0, 512);
    }

    // Runs the delayed steps held so far, each once, as their timers would.
    void runDelayed()
    {
        auto due = std::move (delayed);
        delayed.clear();
        for (auto& step : due)
            step.call();
    }

    PresetsFadeProcessor& fade() { return processor->presetsFadeProcessor; }

    // Runs the preset fade alone over frames of ones in blocks; returns the gain of each frame.
    // readyAt: the frames done when the first block that signalled the load ended, or -1.
    std::vector<float> feed (int frames, int* readyAt = nullptr, int blockSize = 512)
    {
        std::vector<float> gains;
        juce::AudioBuffer<float> block (2, blockSize);
        if (readyAt != nullptr)
            *readyAt = -1;
        for (int done = 0; done < frames; done += blockSize)
        {
            const int n = std::min (blockSize, frames - done);
            block.setSize (2, n, false, false, true);
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (block.getWritePointer (c), 1.0f, n);
            fade().processFade (block);
            for (int i = 0; i < n; ++i)
            {
                EXPECT_EQ (block.getSample (0, i), block.getSample (1, i));
                gains.push_back (block.getSample (0, i));
            }
            if (readyAt != nullptr && *readyAt < 0 && fade().loadReady.load())
                *readyAt = done + n;
        }
        return gains;
    }

    bool pumpUntilLoaded() { return pumpUntil ([this] { return fade().loadPending.load() == 0; }); }

    librarytest::TempHome home;
    std::unique_ptr<DravikAudioProcessor> processor;

    // The faded actions' delayed steps, held until the test runs them: they come when the test
    // says, however long a turn of the message loop takes on a busy machine.
    struct Delayed
    {
        int milliseconds;
        std::function<void()> call;
    };
    std::vector<Delayed> delayed;
};

// Renders one device block of n frames through the whole processor.
void renderFrames (DravikAudioProcessor& p, int n)
{
    render (p, n, {}, n);
}
} // namespace

TEST (PresetFade, FadesOutInItsLengthLoadsInSilenceAndFadesBackIn)
{
    FadeFixture f;
    auto& fade = f.fade();

    // An update with nothing pending loads nothing and starts no fade.
    fade.handleAsyncUpdate();
    EXPECT_EQ (f.feed (64), std::vector<float> (64, 1.0f));
    EXPECT_FALSE (f.processor->fxReprepareAfterPreset.load());

    fade.requestFade ("B", "P1");
    int readyAt = 0;
    const auto out = f.feed (6000, &readyAt);

    EXPECT_GT (out[presetFadeFrames - 2], 0.0f);
    EXPECT_EQ (out[presetFadeFrames - 1], 0.0f);
    // The load is signalled by the block in which the gain reached 0, the rest of which is silent.
    EXPECT_EQ (readyAt, 11 * 512);
    for (size_t i = presetFadeFrames; i < out.size(); ++i)
        ASSERT_EQ (out[i], 0.0f) << i;
    EXPECT_FALSE (fade.fading.load());
    EXPECT_EQ (fade.loadPending.load(), 1);

    f.processor->presetBrowserModel.lastPresetName2 = "stale";
    ASSERT_TRUE (f.pumpUntilLoaded());
    const auto& model = f.processor->presetBrowserModel;
    EXPECT_EQ (model.lastPresetName2, "");
    EXPECT_EQ (model.lastPresetDesc, "second");
    EXPECT_EQ (model.lastAuthor, "Bob");
    EXPECT_EQ (model.lastTags, (juce::StringArray { "Lead", "Misc" }));
    EXPECT_TRUE (f.processor->fxReprepareAfterPreset.load());
    EXPECT_FALSE (f.processor->isSuspended());

    const auto back = f.feed (presetFadeFrames + 10);
    EXPECT_FLOAT_EQ (back[0], 1.0f / presetFadeFrames);
    EXPECT_LT (back[presetFadeFrames - 2], 1.0f);
    EXPECT_EQ (back[presetFadeFrames - 1], 1.0f);
    EXPECT_EQ (back.back(), 1.0f);
    EXPECT_FALSE (fade.fading.load());
}

TEST (PresetFade, ARequestDuringAFadeGoesDownFromTheCurrentGainInTheFullLength)
{
    struct Case
    {
        const char* what;
        bool firstLoads;   // the second request comes during the fade-in after the first load
        int framesBefore;
    };
    const Case cases[] = {
        { "during the fade-out", false, 1000 },
        { "during the fade-in", true, 2000 },
    };

    for (const auto& c : cases)
    {
        FadeFixture f;
        auto& fade = f.fade();
        fade.requestFade ("A", "P1");
        if (c.firstLoads)
        {
            f.feed (presetFadeFrames);
            ASSERT_TRUE (f.pumpUntilLoaded()) << c.what;
            ASSERT_EQ (f.processor->presetBrowserModel.lastPresetDesc, "first") << c.what;
        }
        f.feed (c.framesBefore);
        const float g = fade.gain;
        ASSERT_GT (g, 0.0f) << c.what;
        ASSERT_LT (g, 1.0f) << c.what;

        fade.requestFade ("B", "P1");
        const auto out = f.feed (presetFadeFrames, nullptr, 1);
        EXPECT_EQ (fade.step, (0.0f - g) / (float) presetFadeFrames) << c.what;
        EXPECT_EQ (out[0], g + fade.step) << c.what;
        EXPECT_GT (out[presetFadeFrames - 2], 0.0f) << c.what;
        EXPECT_EQ (out[presetFadeFrames - 1], 0.0f) << c.what;
        EXPECT_TRUE (fade.loadReady.load()) << c.what;

        ASSERT_TRUE (f.pumpUntilLoaded()) << c.what;
        EXPECT_EQ (f.processor->presetBrowserModel.lastPresetDesc, "second") << c.what;
        pump (50);
        EXPECT_EQ (f.processor->presetBrowserModel.lastPresetDesc, "second") << c.what;
    }
}

TEST (PresetFade, APreparationDuringTheFadeOutStartsItAgainAtTheNewRate)
{
    FadeFixture f;
    auto& fade = f.fade();
    fade.requestFade ("B", "P1");
    f.feed (1000);

    f.processor->prepareToPlay (48000.0, 512);
    EXPECT_EQ (fade.gain, 1.0f);
    const auto out = f.feed (5760);   // 0.12 s at 48000
    EXPECT_GT (out[5758], 0.0f);
    EXPECT_EQ (out[5759], 0.0f);
    ASSERT_TRUE (f.pumpUntilLoaded());
    EXPECT_EQ (f.processor->presetBrowserModel.lastPresetDesc, "second");
}

TEST (AudioRunning, HoldsWhileBlocksComeAndProcessingIsNotSuspended)
{
    FadeFixture f;
    auto& p = *f.processor;
    EXPECT_FALSE (p.isAudioRunning()) << "before the first block";
    renderFrames (p, 64);
    EXPECT_TRUE (p.isAudioRunning()) << "a block just now";
    testNowMs = testNowMs + DravikAudioProcessor::audioIdleAfterMs;
    EXPECT_TRUE (p.isAudioRunning()) << "the last block as long ago as still counts";
    testNowMs = testNowMs + 1.0;
    EXPECT_FALSE (p.isAudioRunning()) << "the last block long ago";
    renderFrames (p, 64);
    p.suspendProcessing (true);
    EXPECT_FALSE (p.isAudioRunning()) << "suspended";
    p.suspendProcessing (false);
    EXPECT_TRUE (p.isAudioRunning());
}

// Without blocks the fade-out request is taken back and the preset loads at once; with blocks
// coming, the request waits for them and the preset loads at the end of the fade-out.
TEST (PresetFade, LoadsWithoutAudioAndWaitsForTheFadeOutWithIt)
{
    {
        FadeFixture f;
        f.fade().requestFade ("B", "P1");
        ASSERT_TRUE (f.pumpUntilLoaded());
        EXPECT_EQ (f.processor->presetBrowserModel.lastPresetDesc, "second");
        EXPECT_FALSE (f.processor->isSuspended());
        EXPECT_EQ (f.feed (64), std::vector<float> (64, 1.0f)) << "no fade-out is left behind";
    }
    {
        FadeFixture f;
        auto& p = *f.processor;
        renderFrames (p, 512);
        f.fade().requestFade ("B", "P1");
        pump (20);
        EXPECT_EQ (f.fade().loadPending.load(), 1) << "still waiting for the block";
        EXPECT_NE (p.presetBrowserModel.lastPresetDesc, "second");
        for (int done = 0; done < presetFadeFrames; done += 512)
            renderFrames (p, 512);
        EXPECT_TRUE (f.fade().loadReady.load());
        ASSERT_TRUE (f.pumpUntilLoaded());
        EXPECT_EQ (p.presetBrowserModel.lastPresetDesc, "second");
    }
}

TEST (PresetFade, FadeLengthIsTheRoundedSinglePrecisionProduct)
{
    struct Case
    {
        double rate;
        int frames;
    };
    const Case cases[] = { { 44100.0, 5292 }, { 48000.0, 5760 }, { 22050.0, 2646 }, { 1.0, 1 }, { 0.0, 1 }, { 12.5, 2 } };
    for (const auto& c : cases)
        EXPECT_EQ (PresetsFadeProcessor::fadeLengthFor (c.rate), c.frames) << c.rate;
}

//==============================================================================
TEST (FadedAction, RunsOnceTheSwapFadeIsSilentAndAsksForTheFadeInLater)
{
    FadeFixture f;
    auto& p = *f.processor;
    int runs = 0;
    float gainAtRun = -1.0f;
    p.performWithSwapFade ([&]
    {
        ++runs;
        gainAtRun = p.swapFadeGain.load();
    });

    renderFrames (p, 3524);
    EXPECT_GT (p.swapFadeGain.load(), 0.001f);
    pump (60);
    EXPECT_EQ (runs, 0);

    renderFrames (p, 1);   // the 3525th step of the ramp
    EXPECT_LE (p.swapFadeGain.load(), 0.001f);
    renderFrames (p, 2);
    EXPECT_GT (p.swapFadeGain.load(), 0.0f);
    renderFrames (p, 1);
    EXPECT_EQ (p.swapFadeGain.load(), 0.0f);

    ASSERT_TRUE (pumpUntil ([&] { return runs == 1; }));
    EXPECT_EQ (gainAtRun, 0.0f);

    // The fade-in request comes from a timer 250 ms after the action, since the output is still
    // silent: not with the action.
    EXPECT_FALSE (p.swapFadeInRequested.load());
    ASSERT_EQ (f.delayed.size(), 1u);
    EXPECT_EQ (f.delayed[0].milliseconds, 250);
    f.runDelayed();
    EXPECT_TRUE (p.swapFadeInRequested.load());

    renderFrames (p, swapFadeFrames);
    EXPECT_EQ (p.swapFadeGain.load(), 1.0f);
    EXPECT_EQ (runs, 1);
}

TEST (FadedAction, TheDelayedFadeInIsLeftOutWhenTheOutputIsComingBackAlready)
{
    struct Case
    {
        const char* what;
        bool actionBringsOutputBack;   // as a sample load's completion does
        bool expectRequest;
    };
    const Case cases[] = {
        { "action leaves the output silent", false, true },
        { "action brings the output back", true, false },
    };

    for (const auto& c : cases)
    {
        FadeFixture f;
        auto& p = *f.processor;
        bool ran = false;
        p.performWithSwapFade ([&]
        {
            ran = true;
            if (c.actionBringsOutputBack)
                p.swapFadeInRequested.store (true);
        });
        renderFrames (p, swapFadeFrames);
        ASSERT_TRUE (pumpUntil ([&] { return ran; })) << c.what;

        // However long the pump took, the delayed step waits for the test.
        renderFrames (p, 512);
        EXPECT_EQ (p.swapFadeGain.load() >= 0.01f, c.actionBringsOutputBack) << c.what;
        ASSERT_EQ (f.delayed.size(), 1u) << c.what;
        f.runDelayed();
        EXPECT_EQ (p.swapFadeInRequested.load(), c.expectRequest) << c.what;
    }
}

TEST (FadedAction, EachOfTwoActionsRunsOnceSilent)
{
    FadeFixture f;
    auto& p = *f.processor;
    std::vector<float> gains;
    for (int i = 0; i < 2; ++i)
        p.performWithSwapFade ([&] { gains.push_back (p.swapFadeGain.load()); });

    renderFrames (p, swapFadeFrames);
    ASSERT_TRUE (pumpUntil ([&] { return gains.size() == 2; }));
    EXPECT_EQ (f.delayed.size(), 2u);
    EXPECT_EQ (gains, (std::vector<float> { 0.0f, 0.0f }));
}

TEST (FadedAction, AProcessorGoneWhileAnActionWaitsIsLeftAlone)
{
    enum Stage
    {
        workerWaiting,
        actionPosted,
        fadeInScheduled
    };
    for (const auto stage : { workerWaiting, actionPosted, fadeInScheduled })
    {
        FadeFixture f;
        auto runs = std::make_shared<std::atomic<int>> (0);
        f.processor->performWithSwapFade ([runs] { ++*runs; });

        if (stage != workerWaiting)
        {
            renderFrames (*f.processor, swapFadeFrames);
            juce::Thread::sleep (60);   // the worker has seen the silence and posted
        }
        if (stage == fadeInScheduled)
        {
            ASSERT_TRUE (pumpUntil ([&] { return runs->load() == 1; })) << stage;
        }

        f.processor.reset();
        pump (50);
        f.runDelayed();
        EXPECT_EQ (runs->load(), stage == fadeInScheduled ? 1 : 0) << stage;
    }
}

TEST (FadedAction, WithoutBlocksTheActionRunsAfterTheTimeoutAndTheOutputComesBack)
{
    FadeFixture f;
    auto& p = *f.processor;
    bool ran = false;
    p.performWithSwapFade ([&] { ran = true; });

    // The worker's timeout is 3000 ms on the processor's clock, which only the test moves.
    testNowMs = testNowMs + 2999.0;
    pump (50);
    EXPECT_FALSE (ran);
    testNowMs = testNowMs + 1.0;
    ASSERT_TRUE (pumpUntil ([&] { return ran; }));
    EXPECT_FALSE (p.swapFadeOutRequested.load());
    EXPECT_TRUE (p.swapFadeInRequested.load());

    renderFrames (p, 64);
    EXPECT_EQ (p.swapFadeGain.load(), 1.0f);
}
} // namespace quenloft_test
