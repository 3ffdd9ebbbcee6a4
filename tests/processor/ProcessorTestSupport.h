#pragma once

#include "processor/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <memory>
#include <optional>

namespace quenloft_test
{
// A processor as the standalone application builds it.
inline std::unique_ptr<DravikAudioProcessor> makeStandaloneProcessor()
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto processor = std::make_unique<DravikAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

// A stereo sine written as a WAV file into a temporary folder that goes with the object.
class TemporaryWav
{
public:
    explicit TemporaryWav (double rate = 44100.0, int frames = 44100, double hz = 220.0, float amplitude = 0.5f)
    {
        file = folder.getFile().getChildFile ("tone.wav");
        folder.getFile().createDirectory();
        juce::AudioBuffer<float> audio (2, frames);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < frames; ++i)
                audio.setSample (ch, i, amplitude * (float) std::sin (2.0 * M_PI * hz * i / rate));

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0));
        if (writer != nullptr)
        {
            stream.release();
            writer->writeFromAudioSampleBuffer (audio, 0, frames);
        }
    }

    juce::TemporaryFile folder;
    juce::File file;
};

// A host transport for the blocks that follow; fields left empty are not reported.
class TestPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        return info;
    }

    bool hasPosition = true;
    PositionInfo info;
};

inline juce::MidiBuffer midiOf (std::initializer_list<juce::MidiMessage> messages, int position = 0)
{
    juce::MidiBuffer midi;
    for (const auto& m : messages)
        midi.addEvent (m, position);
    return midi;
}

inline juce::MidiMessage on (int note, int velocity = 100)
{
    return juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity);
}

inline juce::MidiMessage off (int note)
{
    return juce::MidiMessage::noteOff (1, note);
}

// Renders numSamples in device blocks of blockSize; midi positions count from the start of the
// whole run. Returns the output.
inline juce::AudioBuffer<float> render (DravikAudioProcessor& p, int numSamples, const juce::MidiBuffer& midi = {},
                                        int blockSize = 256)
{
    juce::AudioBuffer<float> out (2, numSamples);
    out.clear();
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer blockMidi;
    for (int start = 0; start < numSamples; start += blockSize)
    {
        const int n = std::min (blockSize, numSamples - start);
        block.setSize (2, n, false, false, true);
        blockMidi.clear();
        for (const auto meta : midi)
            if (meta.samplePosition >= start && meta.samplePosition < start + n)
                blockMidi.addEvent (meta.data, meta.numBytes, meta.samplePosition - start);
        p.processBlock (block, blockMidi);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, start, block, ch, 0, n);
    }
    return out;
}

inline void setParameter (juce::RangedAudioParameter& parameter, float normalised)
{
    parameter.setValueNotifyingHost (normalised);
}

// A standalone processor with a tone in slot 1, prepared and ready to play. The grain compressor
// is off: at its default it levels the tone some 60 dB down, too quiet to compare outputs.
struct PlayingProcessor
{
    explicit PlayingProcessor (double rate = 44100.0, int blockSize = 256)
    {
        processor->giveFile (tone.file, 0);
        setParameter (*processor->host.set.compressorOnOff, 0.0f);
        processor->prepareToPlay (rate, blockSize);
    }

    DravikAudioProcessor& operator*() noexcept { return *processor; }
    DravikAudioProcessor* operator->() noexcept { return processor.get(); }

    TemporaryWav tone;
    std::unique_ptr<DravikAudioProcessor> processor = makeStandaloneProcessor();
};

// The voice playing note (key held), or -1.
inline int voiceHolding (DravikAudioProcessor& p, int note)
{
    for (int i = 0; i < p.synth.getNumVoices(); ++i)
        if (p.synth.voice (i).isActive && p.synth.voice (i).note == note)
            return i;
    return -1;
}
} // namespace quenloft_test
