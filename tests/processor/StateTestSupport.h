#pragma once

#include "library/LibraryTestSupport.h"
#include "processor/ProcessorTestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>
#include <string>

namespace statetest
{
inline juce::String stateText (DravikAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block.toString();
}

inline juce::var stateOf (DravikAudioProcessor& p)
{
    return juce::JSON::parse (stateText (p));
}

inline void restoreBytes (DravikAudioProcessor& p, const std::string& bytes)
{
    p.setStateInformation (bytes.data(), (int) bytes.size());
}

inline void restore (DravikAudioProcessor& p, const juce::String& text)
{
    p.setStateInformation (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
}

inline void restore (DravikAudioProcessor& p, const juce::var& state)
{
    restore (p, juce::JSON::toString (state));
}

inline juce::StringArray keysOf (const juce::var& object)
{
    juce::StringArray keys;
    if (auto* o = object.getDynamicObject())
        for (const auto& member : o->getProperties())
            keys.add (member.name.toString());
    return keys;
}

// A deep copy of a parsed state, so that edits leave the original alone.
inline juce::var copyOf (const juce::var& state)
{
    return juce::JSON::parse (juce::JSON::toString (state));
}

// The state with members set (appended when new); a void value removes the member.
inline juce::var with (const juce::var& state, std::initializer_list<std::pair<const char*, juce::var>> members)
{
    auto result = copyOf (state);
    for (const auto& [key, value] : members)
    {
        if (value.isVoid())
            result.getDynamicObject()->removeProperty (key);
        else
            result.getDynamicObject()->setProperty (key, value);
    }
    return result;
}

inline const char* typeName (const juce::var& v)
{
    if (v.isVoid()) return "void";
    if (v.isUndefined()) return "undefined";
    if (v.isBool()) return "bool";
    if (v.isInt() || v.isInt64()) return "int";
    if (v.isDouble()) return "double";
    if (v.isString()) return "string";
    if (v.isArray()) return "array";
    if (v.isObject()) return "object";
    return "other";
}

// Where two parsed JSON values first differ, as a path and the two values; empty when they are
// equal: the same members in the same order, the same types and the same values (numbers
// compared exactly).
inline std::string difference (const juce::var& a, const juce::var& b, const std::string& path = "$")
{
    const auto describe = [&]
    {
        return path + ": " + juce::JSON::toString (a, true).toStdString() + " (" + typeName (a) + ") vs "
               + juce::JSON::toString (b, true).toStdString() + " (" + typeName (b) + ")";
    };

    if (std::string (typeName (a)) != typeName (b))
        return describe();

    if (auto* objectA = a.getDynamicObject())
    {
        const auto& membersA = objectA->getProperties();
        const auto& membersB = b.getDynamicObject()->getProperties();
        if (membersA.size() != membersB.size())
            return path + ": " + std::to_string (membersA.size()) + " members vs " + std::to_string (membersB.size());
        for (int i = 0; i < membersA.size(); ++i)
        {
            const auto nameA = membersA.getName (i).toString();
            const auto nameB = membersB.getName (i).toString();
            if (nameA != nameB)
                return path + ": member " + std::to_string (i) + " is \"" + nameA.toStdString() + "\" vs \""
                       + nameB.toStdString() + "\"";
            const auto inner = difference (*membersA.getVarPointerAt (i), *membersB.getVarPointerAt (i),
                                           path + "." + nameA.toStdString());
            if (! inner.empty())
                return inner;
        }
        return {};
    }

    if (auto* arrayA = a.getArray())
    {
        const auto* arrayB = b.getArray();
        if (arrayA->size() != arrayB->size())
            return describe();
        for (int i = 0; i < arrayA->size(); ++i)
        {
            const auto inner = difference (arrayA->getReference (i), arrayB->getReference (i),
                                           path + "[" + std::to_string (i) + "]");
            if (! inner.empty())
                return inner;
        }
        return {};
    }

    if (a.isDouble() || a.isInt() || a.isInt64())
        return (double) a == (double) b ? std::string() : describe();

    return a == b ? std::string() : describe();
}

// A mono sine of the given length written as a 16-bit WAV; its folders are made first.
inline juce::File writeWav (const juce::File& file, int frames = 2205, double hz = 330.0, double rate = 44100.0)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();

    juce::AudioBuffer<float> audio (1, frames);
    for (int i = 0; i < frames; ++i)
        audio.setSample (0, i, 0.5f * (float) std::sin (2.0 * M_PI * hz * i / rate));

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, 16, {}, 0));
    if (writer != nullptr)
    {
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, frames);
    }
    return file;
}

// A WAV of the given length cut off half way, as a copy that broke off leaves it: its header
// claims frames that are not there.
inline juce::File writeHalfWav (const juce::File& file, int frames = 2205)
{
    writeWav (file, frames);
    juce::MemoryBlock bytes;
    if (file.loadFileAsData (bytes))
        file.replaceWithData (bytes.getData(), bytes.getSize() / 2);
    return file;
}

// A home folder of its own (the constructor reads and writes the library folders there) and
// processors built in it.
struct StateHome
{
    std::unique_ptr<DravikAudioProcessor> plugin() const { return std::make_unique<DravikAudioProcessor>(); }
    std::unique_ptr<DravikAudioProcessor> standalone() const { return quenloft_test::makeStandaloneProcessor(); }

    juce::File presets() const { return home.presets(); }
    juce::File sampleLibrary() const { return home.settings().getChildFile ("samples"); }

    librarytest::TempHome home;
};
} // namespace statetest
