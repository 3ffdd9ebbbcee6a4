#include "processor/PluginProcessor.h"

#include "processor/SampleDisplay.h"

#include <cmath>
#include <limits>

DravikAudioProcessor::DravikAudioProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      grainTiedToAmpEnv (host.set.grainTiedToAmpEnv),
      limiterOnOff (host.limiterOnOff),
      fxOnOff (host.fxOnOff),
      fxModel (makeFXModel()),
      parameters (&transporter, &noteFrequency, host.set)
{
    grainCurveContext = { &noteFrequency, &bpm, &parameters.sampleRate, &sample1.length };

    // The voice mode reaches the voices through the pool's request, which the audio thread takes
    // at its next slice: the callback may run on any thread.
    voiceBehaviorCallback = std::make_unique<ParameterCallback> (
        host.voiceBehavior, [this] { synth.requestVoiceBehavior (host.voiceBehavior->getIndex()); });
    host.voiceBehavior->addListener (voiceBehaviorCallback.get());

    // An effect parameter whose knob id is taken already stays out of the map.
    for (const auto& instance : fxModel->instances)
        for (auto* parameter : instance->getMPFs())
            parameters.knobs.emplace (parameter->knobId, parameter);
    parameters.fxModel = fxModel.get();

    synth.setParameters (&parameters);
    for (auto& files : sampleSlotFiles)
        files.loaded = false;

    for (auto& parameter : host.takeInRegistrationOrder (fxModel.get()))
        addParameter (parameter.release());

    sample1.repitchParameter = host.sample1Repitch;
    sample2.repitchParameter = host.sample2Repitch;
    // Every swap of a slot's audio starts from silence.
    sample1.swapBeginCallback = [this] { synth.hardKillAll(); };
    sample2.swapBeginCallback = [this] { synth.hardKillAll(); };
    sample2.emptiedCallback = [this]
    {
        if (secondSampleRemovedCallback)
            secondSampleRemovedCallback();
    };

    settingsTree.addListener (this);
    CheckedAudioFile::registerFormats (formatManager);
    synth.addGrainListener (&grainReceiver);

    // Room for the events of a normal block, so that slicing never allocates.
    sliceMidi.ensureSize (2048);

    setUpLibrary();
    setUpSampleLoading();
    presetBrowserModel.init();
    sampleBrowserModel.scanLibrary();
    setUpMidiLearn();
    applyGlobalDefaults();
}

DravikAudioProcessor::~DravikAudioProcessor()
{
    releaseMessageLog();

    for (auto& flag : aliveFlags)
        flag->store (false);
    aliveFlags.clear();

    settingsTree.removeListener (this);
    for (auto* parameter : getParameters())
        parameter->removeListener (this);

    // The model and the voices read the chain's records; neither runs any more.
    parameters.fxModel = nullptr;
    fxConfig.fxModel = nullptr;
    fxModel.reset();
}

std::unique_ptr<FXModel> DravikAudioProcessor::makeFXModel()
{
    auto model = std::make_unique<FXModel> (fxOnOff);
    fxConfig.fxModel = model.get();
    fxConfig.getFXModel();
    return model;
}

//==============================================================================
void DravikAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    synth.hardKillAll();
    parameters.setSampleRate ((int) sampleRate);

    for (int slot = 0; slot < 2; ++slot)
    {
        auto& sample = slot == 0 ? sample1 : sample2;
        sample.engineSampleRate = (int) sampleRate;

        // The reload keeps the slot's pitch correction instead of detecting it again. A slot
        // with nothing to reload must not keep the flag for the next file the user chooses.
        const auto file = getSampleFilePath (slot);
        sample.skipRepitchOnce = file != juce::File();
        giveFile (file, slot);
        sample.skipRepitchOnce = false;
    }

    for (auto* voice : synth.voices)
        voice->release();
    synth.setSampleRate (sampleRate);

    fxSpec = { sampleRate, (juce::uint32) juce::jmax (samplesPerBlock, 0),
               (juce::uint32) juce::jmax (getMainBusNumOutputChannels(), 0) };
    prepareEffects();
    fxModel->restoreParametersToCurrentValues();
    fxResetRequested.store (false);
    voiceFastReleaseRequested.store (false);
    fxReprepareAfterPreset.store (false);

    onOffRamp.reset ((int) std::floor (sampleRate * onOffSeconds));
    instrumentOffApplied = instrumentOff.load();
    onOffRamp.setCurrentAndTargetValue (instrumentOffApplied ? 0.0f : 1.0f);

    swapFade.reset ((int) std::floor (sampleRate * swapFadeSeconds));
    swapFade.setCurrentAndTargetValue (1.0f);
    swapFadeGain.store (1.0f);

    presetsFadeProcessor.prepare (sampleRate);
    samplePlayer.prepareToPlay (samplesPerBlock, sampleRate);
    prepareLimiter();
    fxPrepared = true;
}

void DravikAudioProcessor::prepareEffects()
{
    fxModel->prepare (fxSpec);
    fxConfig.resetLastValues();
}

void DravikAudioProcessor::prepareLimiter()
{
    // The limiter needs at least one channel and a rate to be prepared at all.
    auto spec = fxSpec;
    spec.numChannels = juce::jmax (spec.numChannels, (juce::uint32) 2);
    if (! (spec.sampleRate > 0.0))
        spec.sampleRate = 44100.0;

    limiter.prepare (spec);
    limiter.setThreshold (limiterThresholdDb);
    limiter.setRelease (limiterReleaseMs);
    limiterChannels = (int) spec.numChannels;
}

void DravikAudioProcessor::releaseResources()
{
    samplePlayer.releaseResources();
    for (auto* voice : synth.voices)
        if (voice->isAlive)
            voice->release();
    synth.heldNotes.clear();
}

bool DravikAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const int out = layouts.getMainOutputChannels();
    const int in = layouts.getMainInputChannels();

    // The standalone holder may hand in a device input, which the block clears; the processor's
    // own layout has none.
    if (wrapperType == wrapperType_Standalone)
        return out == 2 && in >= 0 && in <= 2;
    return out == 2 && in == 0;
}

void DravikAudioProcessor::showSlotsAndPreset (SampleDisplay& display)
{
    const auto waveformOf = [this] (int slot)
    {
        auto waveform = (slot == 0 ? sample1 : sample2).visualize();
        waveform.fileName = getSampleFilePath (slot).getFullPathName();
        return waveform;
    };

    if (sampleSlotFiles[0].loaded)
        display.giveWaveformData (waveformOf (0), 1);
    if (sampleSlotFiles[1].loaded)
        display.giveWaveformData (waveformOf (1), 2);
    else
        display.removeSecondSample();
    display.setPresetName (copyShownTexts().presetName);
    display.setSampleToggles (1, sample1.doesNormalization, sample1.doesRepitching);
    display.setSampleToggles (2, sample2.doesNormalization, sample2.doesRepitching);
}

//==============================================================================
void DravikAudioProcessor::suspendProcessingCounted (bool shouldBeSuspended)
{
    const std::lock_guard<std::mutex> lock (suspensionLock);
    if (shouldBeSuspended)
    {
        if (suspensionCount++ == 0)
            suspendProcessing (true);
    }
    else if (suspensionCount > 0 && --suspensionCount == 0)
    {
        suspendProcessing (false);
    }
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new DravikAudioProcessor();
}
