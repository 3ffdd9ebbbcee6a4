#pragma once

#include "engine/Sample.h"
#include "engine/Synth.h"
#include "fx/FXModel.h"
#include "fx/FXModelConfig.h"
#include "fx/dsp/PlaybackInfo.h"
#include "library/PresetBrowserModel.h"
#include "library/PresetModelHost.h"
#include "library/SampleBrowserModel.h"
#include "library/SamplePlayer.h"
#include "params/GrainCurves.h"
#include "params/ParameterCallback.h"
#include "params/Parameters.h"
#include "params/Transporter.h"
#include "platform/MessageThreadWake.h"
#include "processor/AudioOutputStatus.h"
#include "processor/GrainReceiver.h"
#include "processor/HostParameters.h"
#include "processor/OutputStages.h"
#include "processor/PresetsFadeProcessor.h"
#include "processor/SettingsTree.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class SampleDisplay;

// What the processor remembers of the file in one sample slot.
struct SampleSlotFiles
{
    bool loaded = false;
    juce::File file;
    // file holds a path relative to a library root instead of a full path.
    bool genericSampleRoot = false;
    int siblingIndex = 0;
    juce::Array<juce::File> siblings;
    juce::File folder;
};

// The instrument: MIDI in, stereo audio out. It owns the host parameters (through the framework's
// parameter list), the modulation model, the two sample slots, the ten voices, the effects chain
// and the output stages, and runs them block by block on the audio thread.
//
// Threads: built and destroyed on the message thread while no audio callback can reach it.
// prepareToPlay and releaseResources run on the thread that starts and stops the device, never
// during processBlock. processBlock runs on the audio thread; it allocates nothing and takes no
// lock. Whatever the message thread hands to the audio thread goes through an atomic: the voice
// mode (recorded by the voice pool), the instrument switch, the slot-2 emptying, the swap fade's
// fade-out and fade-in requests, the preset fade's requests, and the effect preparations and the
// voices' fast release asked for by a preset load or a panic.
class DravikAudioProcessor : public juce::AudioProcessor,
                             public juce::AudioProcessorValueTreeState::Listener,
                             public juce::AudioProcessorParameter::Listener,
                             public juce::AsyncUpdater,
                             public ProcessorGrainCurves,
                             public PresetModelHost
{
public:
    DravikAudioProcessor();
    ~DravikAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return "Quenloft"; }
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    // What a new editor is told first: slot 1's waveform when it holds a sample, slot 2's or its
    // removal, the preset name, then the slot headers' switches. Message thread.
    void showSlotsAndPreset (SampleDisplay& display);
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    // The whole state as JSON text (StateFormat.cpp).
    void getStateInformation (juce::MemoryBlock&) override;
    // Applies a state text, migrating older versions (StateRestore.cpp). Message thread.
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // The settings switches are read where they are used.
    void parameterChanged (const juce::String&, float) override {}
    // Any thread: the open editor may have something new to show.
    void parameterValueChanged (int, float) override { wakeInterface(); }
    // MIDI learn (MidiLearn.cpp): a starting gesture arms its parameter; the updater writes the
    // controller table to "midi.json".
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
    void handleAsyncUpdate() override;

    //==============================================================================
    // Reads the audio file on the calling thread and hands it to slot 0 or 1 with processing
    // suspended. Returns an empty text once the slot holds the file; otherwise why not, in words
    // for the user (a missing, unreadable or over-long file, one over a sample's memory budget),
    // and the slot keeps its audio. Message thread, or the thread that prepares the processor.
    juce::String giveFile (const juce::File& file, int slot);
    // The file that slot 0 or 1 holds; empty when none.
    juce::File getSampleFilePath (int slot) override;
    bool isSecondSampleLoaded() override;
    void setStoredSamplePath (int slot, const juce::String& path, bool relative) override;
    SlotFileRecord getSlotFileRecord (int slot) override;
    void setSlotFileRecord (int slot, const SlotFileRecord& record) override;
    // Asks the audio thread to empty slot 1 at its next block.
    void removeSecondSample();
    void killVisualGrains();
    void updateSampleManagementToggles();
    // Opens the file chooser and loads the chosen file into the slot.
    void loadFile (int slot);

    // Processing stays suspended until every caller that suspended it has resumed, so that a
    // sample load inside a preset load cannot end the preset load's suspension.
    void suspendProcessingCounted (bool shouldBeSuspended) override;
    void requestPresetFade (const juce::String& name, const juce::String& pack) override { presetsFadeProcessor.requestFade (name, pack); }

    // Faded actions and panic (FadedActions.cpp).
    void performWithSwapFade (std::function<void()> action);
    void panic();
    // How a faded action waits, on the message thread, before it brings a silent output back:
    // JUCE's timer, or one a test drives, so that the wait ends when the test says and not when a
    // busy machine's message loop happens to come round.
    std::function<void (int milliseconds, std::function<void()> call)> callAfterDelay { &juce::Timer::callAfterDelay };

    // Presets (PresetLoading.cpp).
    bool loadPresetFromFile (const juce::File& file) override;
    std::vector<MissingSample> samplesMissingFromLastRestore() override { return missingSamples; }
    void loadTemplate (juce::String name);
    juce::String getCurrentPresetName() override { return copyShownTexts().presetName; }
    void setCurrentPresetName (const juce::String& name) override { setPresetNameShown (name); }

    // Any thread: the effects are prepared again, their type setters forgotten and every effect
    // parameter applied again, by the audio thread at its next block (or by the next
    // prepareToPlay).
    void requestEffectsReset() noexcept { fxResetRequested.store (true); }
    // Raised by a panic: every voice dies away from the audio thread's next block on.
    std::atomic<bool> voiceFastReleaseRequested { false };

    // The voices never render more than this at once.
    static constexpr int maxSliceLength = 512;

    // Ramp lengths in seconds.
    static constexpr double onOffSeconds = 0.2;
    static constexpr double swapFadeSeconds = 0.08;
    static constexpr float limiterThresholdDb = -0.3f;
    static constexpr float limiterReleaseMs = 100.0f;

    //==============================================================================
    // Linear ramps whose targets change only on the audio thread.
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    Ramp swapFade;
    std::atomic<bool> swapFadeInRequested { false };
    // A faded action's fade-out; the block sets the ramp's target.
    std::atomic<bool> swapFadeOutRequested { false };
    // The swap fade's last gain, for waiting on a fade from other threads.
    std::atomic<float> swapFadeGain { 1.0f };
    std::atomic<bool> removeSecondSampleRequested { false };
    // Run on the audio thread at the end of the emptying that removeSecondSampleRequested asks
    // for. Installed once by the constructor, so it never changes while the block may call it.
    std::function<void()> secondSampleRemovedCallback;
    int versionID = 3;
    // The tempo of the last block in bpm; the synced grain curves read it on the audio thread.
    double bpm = 120.0;
    // The current grain's note in Hz, written by the modulation model, read by the key-mapped
    // curves.
    float noteFrequency = 50.0f;

    // Every host parameter but the effects' own, until the constructor hands them all to the
    // framework's list; also the value texts, the unit range and the tempo-division names.
    HostParameters host { *this };
    std::unique_ptr<ParameterCallback> voiceBehaviorCallback;
    bool sample1Locked = false;
    bool sample2Locked = false;
    LevelControl levelControl;
    Transporter transporter;
    GrainReceiver grainReceiver;
    juce::AudioParameterBool* const grainTiedToAmpEnv;
    juce::AudioParameterBool* const limiterOnOff;
    juce::AudioParameterBool* const fxOnOff;
    FXModelConfig fxConfig;
    std::unique_ptr<FXModel> fxModel;
    juce::String presetName { "init" };

    // The texts a restored state shows in the editor.
    struct ShownTexts
    {
        juce::String presetName;
        std::array<juce::String, 4> macroTexts;
    };
    // Told at the end of every state restore, on the thread that restores (a host may use any),
    // with the texts that state left, copied under shownTextsLock. A listener only posts them to
    // its own thread. Every editor registers; adding and removing are safe from any thread, and
    // once removeStateRestoreListener returns the listener is not called any more.
    struct StateRestoreListener
    {
        virtual ~StateRestoreListener() = default;
        virtual void stateRestored (const ShownTexts& texts) = 0;
    };
    void addStateRestoreListener (StateRestoreListener* listener) { restoreListeners.add (listener); }
    void removeStateRestoreListener (StateRestoreListener* listener) { restoreListeners.remove (listener); }
    // presetName and macroTexts as they stand, copied under shownTextsLock.
    ShownTexts copyShownTexts() const;
    // Writes of presetName and macroTexts that may meet a restore on another thread.
    void setPresetNameShown (const juce::String& name);
    void setMacroText (size_t index, const juce::String& text);
    // The sample library and its audition, mixed in after the effects.
    SampleBrowserModel sampleBrowserModel { PresetBrowserModel::SAMPLES_FOLDER() };
    SamplePlayer samplePlayer;
    float uiScale = 1.0f;
    // The editor's resize limits: a stored scale outside them (or not a number) would build a
    // degenerate editor and is not taken.
    static bool isUsableUiScale (double scale) noexcept { return scale >= 0.79 && scale <= 1.3; }
    int uiMode = 1;
    QuenloftCore::Sample sample1, sample2;
    QuenloftCore::Synth synth { sample1, sample2 };
    DCOffsetRemoval dcOffsetRemoval;
    juce::FileChooser sampleFileChooser { "Choose an audio file ...", juce::File(),
                                          "*.wav, *.mp3, *.aif, *.aiff, *.ogg, *.flac", true };
    juce::AudioFormatManager formatManager;
    Parameters parameters;
    std::array<SampleSlotFiles, 2> sampleSlotFiles;
    bool wasPlaying = false;
    orrin::PlaybackInfo playbackInfo;
    juce::PluginHostType hostType;
    float limiterSwitch = 1.0f;
    juce::dsp::Limiter<float> limiter;
    bool fxPrepared = false;
    std::atomic<bool> fxReprepareAfterPreset { false };
    juce::dsp::ProcessSpec fxSpec { 44100.0, (juce::uint32) maxSliceLength, 2 };
    std::array<juce::String, 4> macroTexts { "MACRO 1", "MACRO 2", "MACRO 3", "MACRO 4" };
    // Guards presetName and macroTexts where a restore writes them and where copies are taken.
    mutable juce::CriticalSection shownTextsLock;
    juce::ListenerList<StateRestoreListener, juce::Array<StateRestoreListener*, juce::CriticalSection>> restoreListeners;
    // Set by the interface: true switches the instrument off (faded).
    std::atomic<bool> instrumentOff { false };
    bool instrumentOffApplied = false;
    Ramp onOffRamp;
    // Whether the application has an audio output open; set by the standalone application.
    AudioOutputStatus audioOutput;
    // The four interface switches, on their own do-nothing processor.
    SettingsTree settingsTree;
    juce::AudioProcessorValueTreeState& settings = settingsTree.settings;
    juce::MidiBuffer sliceMidi;
    // One per callback posted to the message thread that must find the processor alive; the
    // destructor sets them all to false.
    std::vector<std::shared_ptr<std::atomic<bool>>> aliveFlags;
    // A new token in aliveFlags, and its removal once its callback has run. Any thread: a load
    // completion may run on the thread that prepares the processor.
    std::shared_ptr<std::atomic<bool>> makeAliveFlag();
    void releaseAliveFlag (const std::shared_ptr<std::atomic<bool>>& flag);
    // Raised by the audio thread when it has emptied slot 1; the message thread passes it on to
    // the editor (SampleLoading.cpp), so the audio thread never posts anything itself.
    std::atomic<bool> secondSampleRemoved { false };
    // The clock (ms) of the audio-running check and of the faded actions' timeout: JUCE's hi-res
    // counter, or one a test drives. Set before the first block and the first faded action; the
    // audio thread reads it, so it is a plain function.
    using ClockMs = double (*)();
    ClockMs clockMs = &juce::Time::getMillisecondCounterHiRes;
    // When the audio thread last began a block (ms on clockMs; 0 before the first).
    std::atomic<double> lastBlockStartMs { 0.0 };
    static constexpr double audioIdleAfterMs = 250.0;

    // Any thread: whether a request left for the audio thread will be picked up, which it is
    // not while processing is suspended, before the first block or after audioIdleAfterMs
    // without one. The requests that depend on it are taken back and done on the message
    // thread otherwise, deciding the race with a block that starts meanwhile.
    bool isAudioRunning() const noexcept
    {
        const double lastBlock = lastBlockStartMs.load();
        return ! isSuspended() && lastBlock != 0.0
               && clockMs() - lastBlock <= audioIdleAfterMs;
    }

    // The preset library, and the same kind of model over the user's shared sample packs.
    PresetBrowserModel presetBrowserModel { *this, PresetBrowserModel::presetCategoryNames() };
    PresetBrowserModel samplePackModel { *this, PresetBrowserModel::sampleCategoryNames(),
                                         LibraryFolders::sharedSamplePresetsRoot() };
    PresetsFadeProcessor presetsFadeProcessor { *this, presetBrowserModel };
    int browserPositionPending = 1;

    // MIDI learn, standalone only (MidiLearn.cpp).
    juce::Array<juce::RangedAudioParameter*> learnableParameters;
    std::vector<std::atomic<int>> ccForParam;
    int ccTableSize = 0;
    std::atomic<int> learnSlot { -1 };
    std::atomic<bool> ccLearned { false };
    // The values of "midiLearnOnOff" and "midiCCOnOff", so that the block reads them without a
    // lookup by id.
    std::atomic<float>* midiLearnValue = nullptr;
    std::atomic<float>* midiCCValue = nullptr;

private:
    // The audio thread raises ccLearned and wakes the message thread to store the table, without
    // the message queue's lock that posting a message would take.
    QuenloftCore::MessageThreadWake learnedControllerWake { [this]
    {
        if (ccLearned.exchange (false))
            handleAsyncUpdate();
    } };

public:
    // The open editor's wake: run on the message thread after any thread, the audio thread
    // included, has seen something that may set the editor's pictures moving while its ticks rest
    // (a MIDI event in a block, a parameter change). Set and cleared by the editor, message thread.
    void setInterfaceWake (std::function<void()> wake)
    {
        onInterfaceWake = std::move (wake);
        interfaceListening.store (onInterfaceWake != nullptr);
    }
    // Any thread, no lock, no allocation.
    void wakeInterface() noexcept
    {
        if (interfaceListening.load (std::memory_order_relaxed))
            interfaceWake.trigger();
    }

private:
    std::function<void()> onInterfaceWake;
    std::atomic<bool> interfaceListening { false };
    QuenloftCore::MessageThreadWake interfaceWake { [this]
    {
        if (onInterfaceWake)
            onInterfaceWake();
    } };

    std::unique_ptr<FXModel> makeFXModel();

    // The saved state's curves under their keys, and the parameters whose scaling choice it keeps
    // (under the display name followed by "scaling"), both in written order (StateFormat.cpp).
    std::array<std::pair<const char*, Formula*>, 11> curvesByStateKey();
    std::array<QuenloftCore::MPF*, 13> scalingChoiceParameters();

    // The steps of setStateInformation, in its order (StateRestore.cpp). Each reads its keys
    // from the parsed state and checks every value it takes.
    void restoreRoutings (const juce::DynamicObject& state);
    void restoreSamples (const juce::DynamicObject& state);
    // The stored sample files the last restore did not find or load, and what became of their
    // slots.
    std::vector<MissingSample> missingSamples;
    void restoreScalingChoices (const juce::DynamicObject& state);
    void restoreSound (const juce::DynamicObject& state);
    void restoreBrowserPosition (const juce::DynamicObject& state);
    void restoreEffectOrder (const juce::DynamicObject& state);
    void restoreInterface (const juce::DynamicObject& state);

    // Constructor steps: the library models' set-up and the logs (LibrarySetUp.cpp), the MIDI
    // learn table (MidiLearn.cpp) and the global defaults (GlobalDefaults.cpp).
    void setUpLibrary();
    // Closes the message log when this processor opened the one that is open (LibrarySetUp.cpp).
    void releaseMessageLog();
    void setUpMidiLearn();
    void applyGlobalDefaults();
    // Block step 1: learning and the learned controllers, on the block's MIDI.
    void learnAndMapControllers (const juce::MidiBuffer& midi);

    // The chain again for fxSpec: its ramps, every effect's prepare and the type setters
    // forgotten.
    void prepareEffects();
    void prepareLimiter();
    void updateTransport();

    // One slice of at most maxSliceLength samples: the note events, the display voice, the
    // voices, the rest state and the modulators' clock.
    void renderSlice (juce::AudioBuffer<float>& view, int n);
    void handleMidiEvent (const juce::uint8* data, int numBytes, juce::AudioBuffer<float>& view, int n);
    void noteOnPoly (int note, int velocity, juce::AudioBuffer<float>& view, int n);
    void noteOnMono (int note, int velocity);
    void noteOff (int note);
    void chooseDisplayVoice() noexcept;
    void startVoice (int index, int note, int velocity) noexcept;

    void runEffects (juce::AudioBuffer<float>& buffer);
    void applyFadesAndVolume (juce::AudioBuffer<float>& buffer);
    void applyLimiter (juce::AudioBuffer<float>& buffer);

    std::atomic<bool> fxResetRequested { false };

    // Sample loading (SampleLoading.cpp): the hooks the constructor installs, and the message
    // thread's watch for the end of a slot-1 emptying while one is awaited.
    void setUpSampleLoading();
    void watchSecondSampleRemoval();
    struct RemovalWatch : juce::Timer
    {
        std::function<void()> tick;
        void timerCallback() override { tick(); }
    };
    RemovalWatch removalWatch;
    // Slot 2's repitch amount as the host knew it when the awaited emptying was asked for.
    float repitchBeforeEmptying = 0.5f;
    bool sampleChooserOpen = false;
    std::mutex aliveFlagsLock;
    std::mutex suspensionLock;
    int suspensionCount = 0;
    // The channels the limiter was prepared for; it must never see more.
    int limiterChannels = 0;

    // The faded actions' waiting threads read the swap gain and the fade-out request. Declared
    // last, so destroyed first: its destructor stops them before anything they read goes away.
    struct FadedActionWorkers
    {
        FadedActionWorkers() = default;
        ~FadedActionWorkers();
        // Also checked by each posted action and delayed step on the message thread.
        std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
        std::atomic<int> running { 0 };
        JUCE_DECLARE_NON_COPYABLE (FadedActionWorkers)
    };
    FadedActionWorkers fadedActionWorkers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DravikAudioProcessor)
};
