/*
 * The run first points HOME and XDG_CONFIG_HOME at a scratch tree and synthesises both WAVs there.
 * It then builds a fresh processor for each preset from factoryPresets, loads its samples, and
 * applies the preset's setUp through name-based helpers. Those helpers end the whole run with
 * status 1 when a parameter, option or routing is missing. Each preset is saved through the
 * processor's own preset browser model. Only if every save succeeds is the resulting pack folder
 * and a drawn thumbnail copied to the output folder, and the scratch tree is removed afterwards
 * either way.
 */
#include "probe/Probe.h"

#include "library/PresetMetadata.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

// Authors the shipped content with the program itself: synthesises the two samples, builds a
// processor per preset, sets it up for the preset's purpose and saves it into a throw-away presets
// root through the library's own save, then copies the resulting "factory" pack and a generated
// thumbnail into the folder given (the repository's resources/factory):
//     quenloft_probe make_factory_content resources/factory
namespace
{
// The rate written into both WAV headers and the time base of all the synthesis below.
constexpr double sampleRate = 44100.0;

// Writes 16-bit WAV at sampleRate, deleting any old file first so the result is not appended. If
// no writer can be made, it returns and the unique_ptr frees the stream.
void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 16, {}, 0));

    if (writer == nullptr)
        return;

    // On success JUCE's writer owns and deletes the stream, so it is released here to avoid a
    // second delete.
    stream.release();
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

// Scales the whole buffer so its largest magnitude across all channels becomes peak, for example
// 0.25 scaled by 2 to reach 0.5. A silent buffer is left alone, which avoids dividing by zero.
void normalise (juce::AudioBuffer<float>& audio, float peak)
{
    const float current = audio.getMagnitude (0, audio.getNumSamples());
    if (current > 0.0f)
        audio.applyGain (peak / current);
}

// Two seconds of a slowly breathing A (110 Hz): a pair of slightly detuned saw-like tones with a
// quieter fifth above, swelling in and out.
juce::AudioBuffer<float> padTone()
{
    // Two seconds at 44100 Hz is 88200 frames.
    const int frames = (int) (2.0 * sampleRate);
    juce::AudioBuffer<float> audio (1, frames);
    auto* out = audio.getWritePointer (0);

    for (int i = 0; i < frames; ++i)
    {
        const double t = i / sampleRate;
        double v = 0.0;

        // Ten harmonics at 1/h amplitude give the saw-like tone at 109.67 Hz and 110.33 Hz
        // (±0.3%). The fifth at 165 Hz uses 1/h² and a quarter weight, so it is duller and
        // quieter.
        for (const double detune : { -0.003, 0.003 })
            for (int h = 1; h <= 10; ++h)
            {
                v += std::sin (2.0 * M_PI * 110.0 * (1.0 + detune) * h * t) / h;
                v += 0.25 * std::sin (2.0 * M_PI * 165.0 * (1.0 + detune) * h * t) / (h * h);
            }

        // sin(πt/2) rises from 0 to 1 at one second and returns to 0 at two, so the sample fades
        // in and out.
        const double swell = std::sin (M_PI * t / 2.0);
        // A 3 Hz wobble of ±10% in level.
        const double shimmer = 1.0 + 0.1 * std::sin (2.0 * M_PI * 3.0 * t);
        out[i] = (float) (v * swell * shimmer);
    }

    normalise (audio, 0.5f);
    return audio;
}

// One bar at 120 bpm in sixteenths: kick, snare and hats, drawn from fixed seeds.
juce::AudioBuffer<float> drumLoop()
{
    const int frames = (int) (2.0 * sampleRate);
    // 88200 / 16 = 5512 frames, about 0.125 s, which is a sixteenth note at 120 bpm.
    const int step = frames / 16;
    juce::AudioBuffer<float> audio (1, frames);
    audio.clear();
    auto* out = audio.getWritePointer (0);
    // The snare and hat lambdas share this generator, so the noise each hit gets depends on the
    // order in which the hits are drawn below.
    juce::Random noise (0x51ced);

    auto hit = [&] (int start, double seconds, const std::function<double (double)>& voice)
    {
        // The length is cut at the buffer's end so a late hit never writes past it.
        const int length = std::min ((int) (seconds * sampleRate), frames - start);
        for (int i = 0; i < length; ++i)
            out[start + i] += (float) voice (i / sampleRate);
    };

    auto kick = [] (double t)
    {
        // The phase's derivative gives an instantaneous frequency of 45 + 75·e^(-t/0.03) Hz, so
        // the kick starts at 120 Hz and falls towards 45 Hz within a few tens of milliseconds.
        const double phase = 2.0 * M_PI * (45.0 * t + (120.0 - 45.0) * 0.03 * (1.0 - std::exp (-t / 0.03)));
        return std::sin (phase) * std::exp (-t / 0.18);
    };

    auto snare = [&noise] (double t)
    {
        // A 185 Hz tone decaying with a 0.05 s time constant, under noise that decays more slowly
        // at 0.09 s.
        const double body = 0.5 * std::sin (2.0 * M_PI * 185.0 * t) * std::exp (-t / 0.05);
        return body + 0.6 * (noise.nextDouble() * 2.0 - 1.0) * std::exp (-t / 0.09);
    };

    // previous persists across hat hits, so each hit's first difference starts from the last noise
    // value of the one before.
    double previous = 0.0;
    auto hat = [&noise, &previous] (double t)
    {
        // A first difference of white noise leans it towards the top of the spectrum.
        const double white = noise.nextDouble() * 2.0 - 1.0;
        const double bright = white - previous;
        previous = white;
        return 0.3 * bright * std::exp (-t / 0.02);
    };

    // Kicks fall on sixteenths 0, 6, 8 and 11, and snares on the backbeats, 4 and 12.
    for (int s : { 0, 6, 8, 11 })
        hit (s * step, 0.45, kick);
    for (int s : { 4, 12 })
        hit (s * step, 0.3, snare);
    // A hat on every even sixteenth, eight in all.
    for (int s = 0; s < 16; s += 2)
        hit (s * step, 0.08, hat);

    normalise (audio, 0.7f);
    return audio;
}

// Soft grains of light scattered over a dark field.
juce::Image genericThumbnail()
{
    // A 256-pixel square filled with a vertical gradient, then 140 grains drawn over it.
    constexpr int size = 256;
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1b1f2a), 0.0f, 0.0f, juce::Colour (0xff2e3a4f), 0.0f, (float) size, false));
    g.fillAll();

    juce::Random random (0x7b1e);
    const juce::Colour tints[] = { juce::Colour (0xff58c4b8), juce::Colour (0xffe8a95b), juce::Colour (0xffd8dde6) };

    for (int i = 0; i < 140; ++i)
    {
        // The product of two uniform draws leans towards 0, so most radii sit near 2 px and few
        // reach 12 px.
        const float radius = 2.0f + 10.0f * random.nextFloat() * random.nextFloat();
        const float x = random.nextFloat() * size;
        // Denser towards the middle band, like a cloud seen side on.
        const float y = size * (0.5f + 0.35f * (random.nextFloat() - random.nextFloat()));
        const auto tint = tints[random.nextInt (3)];

        // A radial gradient from 85% alpha at the centre to transparent at the radius gives each
        // grain a soft edge.
        g.setGradientFill (juce::ColourGradient (tint.withAlpha (0.85f), x, y, tint.withAlpha (0.0f), x + radius, y, true));
        g.fillEllipse (x - radius, y - radius, 2.0f * radius, 2.0f * radius);
    }

    return image;
}

// Returns the first modulatable parameter whose name (read up to 100 characters) matches, and ends
// the process with status 1 if none does.
QuenloftCore::MPF& modulatable (DravikAudioProcessor& p, const juce::String& name)
{
    for (auto* parameter : p.getParameters())
        if (auto* mpf = dynamic_cast<QuenloftCore::MPF*> (parameter); mpf != nullptr && mpf->getName (100) == name)
            return *mpf;

    std::fprintf (stderr, "no modulatable parameter \"%s\"\n", name.toRawUTF8());
    std::exit (1);
}

// Sets any parameter, not only a modulatable one, by its normalised value, matching names the same
// way.
void set (DravikAudioProcessor& p, const juce::String& name, float value)
{
    for (auto* parameter : p.getParameters())
        if (parameter->getName (100) == name)
        {
            parameter->setValueNotifyingHost (value);
            return;
        }

    std::fprintf (stderr, "no parameter \"%s\"\n", name.toRawUTF8());
    std::exit (1);
}

// Finds optionName's index among the parameter's scaling names, selects that index and then tells
// the parameter's scaling listeners; an unknown option ends the run.
void option (DravikAudioProcessor& p, const juce::String& name, const juce::String& optionName)
{
    auto& mpf = modulatable (p, name);
    for (size_t i = 0; i < mpf.scalingNames.size(); ++i)
        if (mpf.scalingNames[i] == optionName)
        {
            mpf.setSelectedScalingOption ((int) i);
            mpf.notifyScalingOptionListeners();
            return;
        }

    std::fprintf (stderr, "no option \"%s\" on \"%s\"\n", optionName.toRawUTF8(), name.toRawUTF8());
    std::exit (1);
}

// A return of 0 from restoreModification counts as refused and ends the run.
void route (DravikAudioProcessor& p, const QuenloftCore::Modifier& source, const juce::String& destination, float amount, bool bipolar)
{
    if (p.parameters.restoreModification (0, source.id, modulatable (p, destination).knobId, amount, bipolar, true) == 0)
    {
        std::fprintf (stderr, "routing to \"%s\" refused\n", destination.toRawUTF8());
        std::exit (1);
    }
}

// One shipped preset: its name, description and tags for the saved metadata, its sample file
// names, and setUp applied to a fresh processor.
struct FactoryPreset
{
    const char* name;
    const char* description;
    juce::StringArray tags;
    // Sample files by slot; the second may be empty.
    const char* sample1;
    const char* sample2;
    // Runs after the samples are loaded and the grain compressor is turned off, so a preset could
    // turn it back on.
    std::function<void (DravikAudioProcessor&)> setUp;
};

// File names inside the scratch "made" folder; each preset's sample fields point at one of these.
const char* const pad = "Glass Pad.wav";
const char* const loop = "Dust Loop.wav";

// The seven presets, saved in this order; each gets its own new processor.
std::vector<FactoryPreset> factoryPresets()
{
    return {
        { "Template Grain", "A classic grain cloud: overlapping grains, gently scattered and spread across the stereo field.",
          { "Texture", "Pad" }, pad, "",
          [] (DravikAudioProcessor& p)
          {
              option (p, "rate", "milliseconds");
              set (p, "rate", 0.55f);
              set (p, "size ratio", 0.12f);
              set (p, "scatter", 0.5f);
              set (p, "position 1", 0.35f);
              // Sends random1 to pan bipolar at 0.6.
              route (p, p.parameters.random1, "pan", 0.6f, true);
              set (p, "reverb toggle state", 1.0f);
              set (p, "reverb mix", 0.3f);
          } },

        { "Template Stretch", "Time stretching: long grains crawl slowly through the sample.",
          { "Drone", "Evolving" }, pad, "",
          [] (DravikAudioProcessor& p)
          {
              option (p, "rate", "milliseconds");
              set (p, "rate", 0.45f);
              set (p, "size ratio", 0.32f);
              set (p, "scan", 0.52f);
              set (p, "position 1", 0.05f);
              set (p, "envelope1 attack", 0.6f);
              set (p, "envelope1 release", 0.7f);
              set (p, "reverb toggle state", 1.0f);
              set (p, "reverb time", 0.75f);
              set (p, "reverb mix", 0.4f);
          } },

        { "Template Slice", "Slicing: a stepped LFO moves the play position through eight slices of the loop.",
          { "Rhythmic", "Sequence" }, loop, "",
          [] (DravikAudioProcessor& p)
          {
              option (p, "rate", "bpm sync");
              set (p, "rate", 0.75f);
              set (p, "size ratio", 0.08f);
              set (p, "position 1", 0.0f);
              set (p, "lfo1 modulus", 1.0f);
              set (p, "lfo1 rate", 0.25f);
              // The LFO drives position 1 unipolar at full amount.
              route (p, p.parameters.lfo1, "position 1", 1.0f, false);
          } },

        { "Template Chaos", "Chaos: heavy scatter, random pitch, pan and position, and a violent blur.",
          { "Chaos", "Glitch" }, loop, pad,
          [] (DravikAudioProcessor& p)
          {
              set (p, "scatter", 0.85f);
              option (p, "morph", "random");
              route (p, p.parameters.random1, "pitch", 0.3f, true);
              route (p, p.parameters.random2, "pan", 1.0f, true);
              // cachedRandom moves position 1 unipolar at 0.7, while the other two random sources
              // are bipolar.
              route (p, p.parameters.cachedRandom, "position 1", 0.7f, false);
              set (p, "g-blur on/off", 1.0f);
              set (p, "g-blur type", 1.0f);
              set (p, "blur feedback", 0.45f);
              set (p, "blur warp", 0.6f);
          } },

        { "Template Tonal", "Tonal: grains follow the played note, pitch snapped to a major scale, softened by a filter and chorus.",
          { "Tonal", "Lead" }, pad, "",
          [] (DravikAudioProcessor& p)
          {
              option (p, "rate", "key-mapped semitone");
              set (p, "rate", 0.9f);
              set (p, "size ratio", 0.08f);
              option (p, "pitch", "/scale/major");
              set (p, "pitch", 0.5f);
              set (p, "g-filter cutoff", 0.7f);
              set (p, "chorus toggle state", 1.0f);
              set (p, "chorus mix", 0.35f);
          } },

        { "Template Rhythmic", "Rhythmic: short grains locked to the tempo, a synced scan and a synced delay.",
          { "Rhythmic" }, loop, "",
          [] (DravikAudioProcessor& p)
          {
              option (p, "rate", "bpm sync");
              set (p, "rate", 0.75f);
              set (p, "size ratio", 0.02f);
              option (p, "scan", "bpm sync");
              set (p, "scan", 0.55f);
              set (p, "envelope1 attack", 0.05f);
              set (p, "envelope1 decay", 0.3f);
              set (p, "envelope1 sustain", 0.2f);
              set (p, "envelope1 release", 0.2f);
              set (p, "delay toggle state", 1.0f);
              set (p, "delay sync on/off", 1.0f);
              set (p, "delay rate sync", 0.5f);
              set (p, "delay mix", 0.3f);
          } },

        // Last, so that no processor above starts from it: each starts from the defaults.
        { "init", "The starting point: a pad sample, everything at the instrument's defaults but the grain compressor, which is off.", { "Misc" }, pad, "",
          [] (DravikAudioProcessor&) {} },
    };
}

// Overwrites any existing value of the variable.
void setEnv (const char* name, const juce::File& value)
{
    ::setenv (name, value.getFullPathName().toRawUTF8(), 1);
}
} // namespace

QL_PROBE (make_factory_content)
{
    if (argc < 1)
    {
        std::fprintf (stderr, "usage: make_factory_content OUTPUT_FOLDER\n");
        return 2;
    }

    // A relative output folder resolves against the current directory.
    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (argv[0]);

    // The processors read and write the library under HOME and XDG_CONFIG_HOME: a throw-away tree.
    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("ql-factory-" + juce::Uuid().toString());
    scratch.createDirectory();
    // Set before any processor exists, so every library read and write the processors make lands
    // inside scratch.
    setEnv ("HOME", scratch);
    setEnv ("XDG_CONFIG_HOME", scratch.getChildFile ("config"));

    int result = 0;
    {
        // Scoped so JUCE shuts down before the scratch tree is deleted.
        juce::ScopedJuceInitialiser_GUI juce;

        const auto made = scratch.getChildFile ("made");
        made.createDirectory();
        writeWav (made.getChildFile (pad), padTone());
        writeWav (made.getChildFile (loop), drumLoop());

        for (const auto& preset : factoryPresets())
        {
            // Marks the next processor as standalone for its construction only, then resets the
            // marker right after.
            juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
            auto processor = std::make_unique<DravikAudioProcessor>();
            juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
            auto& p = *processor;

            // Slot 0 always gets a sample; slot 1 only when sample2 is non-empty.
            p.giveFile (made.getChildFile (preset.sample1), 0);
            if (juce::String (preset.sample2).isNotEmpty())
                p.giveFile (made.getChildFile (preset.sample2), 1);

            // At its defaults the grain compressor brings these samples down some 60 dB: the shipped
            // sounds play without it.
            set (p, "g-compressor on/off", 0.0f);
            preset.setUp (p);

            PresetMetadata record;
            record.name = preset.name;
            record.author = "Orrin Audio";
            record.pack = "factory";
            record.description = preset.description;
            record.tags = preset.tags;

            // A failed save stops the loop; result 1 then skips the pack record, the copy and the
            // thumbnail.
            if (! p.presetBrowserModel.savePresetWithMetadata (record))
            {
                std::fprintf (stderr, "saving \"%s\" failed\n", preset.name);
                result = 1;
                break;
            }

            std::printf ("%s\n", preset.name);
        }

        // The pack folder the library saved into, under the scratch config root.
        const auto pack = scratch.getChildFile ("config/Orrin Audio/presets/Quenloft/factory");
        const auto packRecord = pack.getChildFile (LibraryFiles::packMetadataFileName);
        // Writes the default pack record only if the saves did not already create one, using CRLF
        // line endings.
        if (result == 0 && ! packRecord.existsAsFile())
            packRecord.replaceWithText (LibraryFiles::defaultPackRecordText, false, false, "\r\n");

        if (result == 0)
        {
            const auto packOut = output.getChildFile ("presets/factory");
            // The old pack is removed first, so presets no longer listed here do not linger in the
            // output.
            packOut.deleteRecursively();
            pack.copyDirectoryTo (packOut);

            const auto thumbnail = output.getChildFile ("settings/thumbs/_generic.png");
            thumbnail.getParentDirectory().createDirectory();
            thumbnail.deleteFile();
            juce::FileOutputStream stream (thumbnail);
            juce::PNGImageFormat png;
            // Failing to open the file or to encode the PNG makes the run fail.
            if (! stream.openedOk() || ! png.writeImageToStream (genericThumbnail(), stream))
                result = 1;
        }
    }

    // The scratch tree is removed whatever the result.
    scratch.deleteRecursively();
    return result;
}
