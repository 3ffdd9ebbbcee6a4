#pragma once

#include "library/LibraryLock.h"
#include "library/LibraryTestSupport.h"

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace packtest
{
using librarytest::readBytes;
using librarytest::writeText;

inline const juce::String packRecord { "[{\"author\": \"Orrin Audio\"} ,  {\"plugin\":\"grain\"}]" };

// One entry of a test archive: bytes under a name, or, when link is set, a symbolic-link entry
// pointing where that link points. Its time is now unless given. The strongest compression unless
// given: a large entry of varied bytes packs many times faster at level 1.
struct Entry
{
    juce::String name;
    std::string data;
    juce::File link {};
    juce::Time time {};
    int level = 9;
};

inline juce::MemoryBlock zipBytes (const std::vector<Entry>& entries)
{
    juce::ZipFile::Builder builder;

    for (const auto& e : entries)
    {
        if (e.link != juce::File())
            builder.addFile (e.link, 0, e.name);
        else
            builder.addEntry (new juce::MemoryInputStream (e.data.data(), e.data.size(), true), e.level, e.name,
                              e.time == juce::Time() ? juce::Time::getCurrentTime() : e.time);
    }

    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    builder.writeToStream (out, nullptr);
    out.flush();
    return block;
}

inline juce::File writeFile (const juce::File& file, const juce::MemoryBlock& bytes)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

inline juce::File writeZip (const juce::File& file, const std::vector<Entry>& entries)
{
    return writeFile (file, zipBytes (entries));
}

// Makes the central directory declare the size for the named entry, whatever its data hold, as a
// crafted archive would: a smaller one to slip past a size check, a larger one to claim more.
inline void declareSize (juce::MemoryBlock& zip, const juce::String& entryName, juce::uint32 declared)
{
    auto* bytes = static_cast<juce::uint8*> (zip.getData());

    for (size_t pos = 0; pos + 46 < zip.getSize(); ++pos)
    {
        if (juce::ByteOrder::littleEndianInt (bytes + pos) != 0x02014b50)
            continue;

        const auto nameLength = juce::ByteOrder::littleEndianShort (bytes + pos + 28);
        if (juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + pos + 46), nameLength) == entryName)
            for (int i = 0; i < 4; ++i)
                bytes[pos + 24 + (size_t) i] = (juce::uint8) (declared >> (8 * i));
    }
}

// A small PNG, padded with zero bytes up to paddedSize when that is larger (decoders stop at the
// image's end, so the padding only changes the file's size).
inline juce::MemoryBlock pngBytes (juce::Colour colour, size_t paddedSize = 0)
{
    juce::Image image (juce::Image::ARGB, 4, 4, true);
    image.clear (image.getBounds(), colour);

    juce::MemoryBlock block;
    {
        juce::MemoryOutputStream out (block, false);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    if (paddedSize > block.getSize())
        block.setSize (paddedSize, true);
    return block;
}

// An orange JPEG of the given size.
inline juce::MemoryBlock jpegBytes (int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    image.clear (image.getBounds(), juce::Colours::orange);
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    juce::JPEGImageFormat().writeImageToStream (image, out);
    out.flush();
    return block;
}

inline std::string toString (const juce::MemoryBlock& block)
{
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

// Every file, folder and link under root by relative path: file bytes, "<dir>" or "-> target".
// Links are recorded, never followed. Anything under skip is left out, and so is the library's
// lock file, which the first operation makes, whatever it does, and which stays.
inline std::map<std::string, std::string> snapshot (const juce::File& root, const juce::File& skip = {})
{
    std::map<std::string, std::string> result;

    for (const auto& item : root.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
    {
        if (item == skip || item.isAChildOf (skip) || item.getFileName() == LibraryLock::fileName)
            continue;

        const auto path = item.getRelativePathFrom (root).toStdString();

        if (item.isSymbolicLink())
            result[path] = "-> " + item.getLinkedTarget().getFullPathName().toStdString();
        else if (item.isDirectory())
            result[path] = "<dir>";
        else
            result[path] = readBytes (item);
    }

    return result;
}

// The files of a snapshot, its folders left out.
inline std::map<std::string, std::string> filesOf (std::map<std::string, std::string> all)
{
    std::erase_if (all, [] (const auto& item) { return item.second == "<dir>"; });
    return all;
}

// Files only, for comparing packs: folders without files do not travel in an archive.
inline std::map<std::string, std::string> fileSnapshot (const juce::File& root)
{
    return filesOf (snapshot (root));
}

inline juce::StringArray entryNames (const juce::File& archive)
{
    juce::ZipFile zip (archive);
    juce::StringArray names;
    for (int i = 0; i < zip.getNumEntries(); ++i)
        names.add (zip.getEntry (i)->filename);
    names.sort (false);
    return names;
}

// A presets root and settings folder under a temporary home, with a model over them that
// records its alerts, prompts and refreshes.
struct Library
{
    juce::File root() const { return home.presets(); }
    juce::File thumbs() const { return home.settings().getChildFile ("thumbs"); }
    juce::File archives() const { return home.dir.getChildFile ("archives"); }

    // A pack folder with its pack record, one preset and its record.
    juce::File addPack (const juce::String& name, const juce::String& preset = "Lead") const
    {
        const auto folder = root().getChildFile (name);
        writeText (folder.getChildFile ("metadataPack.json"), packRecord);
        writeText (folder.getChildFile (preset + ".orrin"), "{\"presetName\": \"" + preset + "\"}");

        PresetMetadata record;
        record.name = preset;
        record.pack = name;
        record.tags = { "Lead" };
        LibraryFiles::writeSingleLine (folder.getChildFile ("metadata.json"), juce::Array<juce::var> { record.toVar() });
        return folder;
    }

    // The entries of a valid pack archive holding one preset.
    static std::vector<Entry> packEntries (const juce::String& pack, const juce::String& preset = "Lead")
    {
        PresetMetadata record;
        record.name = preset;
        record.pack = pack;
        record.tags = { "Lead" };

        return { { "metadataPack.json", packRecord.toStdString() },
                 { "metadata.json", juce::JSON::toString (juce::Array<juce::var> { record.toVar() }, true).toStdString() },
                 { preset + ".orrin", "{}" } };
    }

    PresetBrowserModel& model()
    {
        if (presetModel == nullptr)
        {
            presetModel = std::make_unique<PresetBrowserModel> (host, PresetBrowserModel::presetCategoryNames());
            presetModel->showAlert = [this] (const juce::String& title, const juce::String& message) { alerts.emplace_back (title, message); };
            presetModel->onPacksChanged = [this] { ++refreshes; };
        }
        return *presetModel;
    }

    bool tempLeftBehind() const { return root().getChildFile ("_temp_").exists(); }

    librarytest::TempHome home;
    librarytest::FakeHost host;
    std::unique_ptr<PresetBrowserModel> presetModel;
    std::vector<std::pair<juce::String, juce::String>> alerts;
    int refreshes = 0;
};
} // namespace packtest
