#include "processor/PluginProcessor.h"

namespace
{
// The output counts as silent at or below this swap gain.
constexpr float silentSwapGain = 0.001f;
// After the action, the output comes back unless something else has begun to bring it back.
constexpr float fadeInBelowGain = 0.01f;
constexpr int fadeInDelayMs = 250;
constexpr int pollMs = 5;
// A fade-out that no block carries out (no device running, processing suspended for long, or the
// fade undone by another action's fade-in) must not keep a worker, nor its action, waiting for
// ever: after this long the action runs all the same and the output is brought back.
constexpr double workerTimeoutMs = 3000.0;

// Message thread: the action, then the fade back in. Nothing happens once the processor is gone.
void postAction (std::shared_ptr<std::atomic<bool>> alive, DravikAudioProcessor* processor,
                 std::function<void()> action, bool reachedSilence)
{
    juce::MessageManager::callAsync ([alive, processor, action = std::move (action), reachedSilence]
    {
        if (! alive->load())
            return;

        if (action)
            action();

        if (! reachedSilence)
        {
            processor->swapFadeInRequested.store (true);
            return;
        }

        processor->callAfterDelay (fadeInDelayMs, [alive, processor]
        {
            if (alive->load() && processor->swapFadeGain.load() < fadeInBelowGain)
                processor->swapFadeInRequested.store (true);
        });
    });
}
} // namespace

DravikAudioProcessor::FadedActionWorkers::~FadedActionWorkers()
{
    alive->store (false);
    // Each worker sees the token within one poll.
    while (running.load() > 0)
        juce::Thread::sleep (1);
}

void DravikAudioProcessor::performWithSwapFade (std::function<void()> action)
{
    swapFadeOutRequested.store (true);

    auto alive = fadedActionWorkers.alive;
    auto* const processor = this;

    // The timeout counts from the request, however late the worker gets to run.
    const auto deadline = clockMs() + workerTimeoutMs;

    // While it is counted the processor waits for it in its destructor, so its reads stay valid.
    fadedActionWorkers.running.fetch_add (1);
    const bool launched = juce::Thread::launch ([alive, processor, action, deadline]() mutable
    {
        bool reachedSilence = false;

        while (alive->load())
        {
            if (processor->swapFadeGain.load() <= silentSwapGain)
            {
                reachedSilence = true;
                break;
            }
            if (processor->clockMs() >= deadline)
            {
                processor->swapFadeOutRequested.store (false);
                break;
            }
            juce::Thread::sleep (pollMs);
        }

        if (alive->load())
            postAction (alive, processor, std::move (action), reachedSilence);

        processor->fadedActionWorkers.running.fetch_sub (1);
    });

    if (! launched)
    {
        fadedActionWorkers.running.fetch_sub (1);
        swapFadeOutRequested.store (false);
        postAction (alive, processor, std::move (action), false);
    }
}

void DravikAudioProcessor::panic()
{
    performWithSwapFade ([this]
    {
        // The effects and the voices belong to the audio thread, which is still running: its
        // next block prepares the chain and its fades again, forgets the effects' last settings,
        // applies every effect parameter afresh and lets every voice die away.
        requestEffectsReset();
        voiceFastReleaseRequested.store (true);
    });
}
