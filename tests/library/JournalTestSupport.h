#pragma once

#include "files/JsonReader.h"
#include "library/JournalRecord.h"
#include "library/LibraryJournal.h"
#include "library/PackTestSupport.h"
#include "library/PresetWriteTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// A library to change, every operation that changes it, and what a crash or a failing disk does
// to it and to the record of a change: for the tests of the journal and of the start after it.
namespace journaltest
{
using namespace librarytest;

// A library with something of everything an operation may change: a pack with two presets, their
// records, a copied sample, a favourite and a thumbnail; the instrument playing that preset with
// one sample from outside the library and one from the pack.
struct Scene
{
    // Without the pack's thumbnail, the folder thumbnails are kept in is one a change makes.
    explicit Scene (bool packThumbnail = true)
    {
        const auto pads = lib.presets().getChildFile ("Pads");
        writeText (pads.getChildFile ("metadataPack.json"), packtest::packRecord);
        writeText (pads.getChildFile ("metadata.json"), R"([{"name": "Warm", "pack": "Pads", "tags": ["Pad"]}, {"name": "Still", "pack": "Pads"}])");
        writeText (pads.getChildFile ("Warm.orrin"), R"({"file1": "Pads/sampleDependencies/kick.wav", "genericSampleRoot": true})");
        writeText (pads.getChildFile ("Still.orrin"), R"({"gain": 0.5})");
        const auto kick = lib.file ("config/Orrin Audio/presets/Quenloft/Pads/sampleDependencies/kick.wav", "RIFF kick");
        writeText (lib.presets().getChildFile ("favsCache.json"), R"(["Pads/Warm"])");
        if (packThumbnail)
            writeText (lib.home.settings().getChildFile ("thumbs/Pads.png"), "pads image");
        else
            lib.home.settings().createDirectory();
        // An empty pack for the saves and moves into another pack: a save never makes one.
        lib.presets().getChildFile ("Keys").createDirectory();
        picture = packtest::writeFile (lib.home.dir.getChildFile ("pick.png"), packtest::pngBytes (juce::Colours::red));
        archive = packtest::writeZip (lib.home.dir.getChildFile ("archives/Pads.zorrin"),
                                      [] { auto entries = packtest::Library::packEntries ("Pads", "Cold");
                                           entries.push_back ({ "Pads.png", packtest::toString (packtest::pngBytes (juce::Colours::blue)) });
                                           return entries; }());

        auto& model = lib.open();
        lib.host.load (0, lib.file ("elsewhere/snare.wav", "RIFF snare"));
        lib.host.load (1, kick);
        lib.host.presetName = "Warm";
        model.lastPresetPackNName = "Pads/Warm.orrin";
    }

    // Everything an operation may change, on the disk and on the instrument.
    std::string state() const
    {
        std::string text;
        for (const auto& [path, content] : packtest::snapshot (lib.home.dir))
            text += path + " = " + content + "\n";
        text += lib.host.stateText().toStdString() + "\n";
        for (int slot = 0; slot < 2; ++slot)
        {
            text += lib.host.folders[slot].getFullPathName().toStdString() + " #" + std::to_string (lib.host.siblingIndex[slot]) + ":";
            for (const auto& f : lib.host.siblings[slot])
                text += " " + f.getFullPathName().toStdString();
            text += "\n";
        }
        text += lib.model->lastPresetPackNName.toStdString() + " / " + std::to_string (lib.log.names.size());
        return text;
    }

    // Every file and folder under the home but the archive (whose entries carry the time it was
    // made), byte for byte, with the home's own path written as "~" so that two scenes compare.
    std::string disk() const
    {
        std::string text;
        for (const auto& [path, content] : packtest::snapshot (lib.home.dir, archive.getParentDirectory()))
            text += path + " = " + content + "\n";
        const auto home = lib.home.dir.getFullPathName().toStdString();
        for (auto at = text.find (home); at != std::string::npos; at = text.find (home, at))
            text.replace (at, home.size(), "~");
        return text;
    }

    // What an interrupted operation may leave: hidden files of writes that never reached their
    // rename, the import's scratch folder, the journal's folder.
    juce::StringArray leftovers() const
    {
        juce::StringArray found;
        for (const auto& item : lib.home.dir.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
            if (PresetWrites::isInterruptedWrite (item) || item.getFileName() == "_temp_" || item.getFileName().startsWith (".journal"))
                found.add (item.getRelativePathFrom (lib.home.dir));
        return found;
    }

    bool recordLeft() const
    {
        return lib.presets().getChildFile (".journal/record").exists() || lib.presets().getChildFile (".journal/record-committed").exists();
    }

    // A start of the program whose home is spelled through the folder given for "config".
    PresetBrowserModel& openThrough (const juce::File& config)
    {
        const ScopedEnv spelled ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8());
        return lib.open();
    }

    // The folders where starts kept aside what they could not put back.
    juce::Array<juce::File> keptAside() const
    {
        auto kept = lib.presets().findChildFiles (juce::File::findDirectories, false, ".journal kept *", juce::File::FollowSymlinks::no);
        kept.sort();
        return kept;
    }

    WriteLibrary lib;
    juce::File picture, archive;
};

// The lines of one disk text missing from the other, each way, for a readable failure.
inline std::string differences (const std::string& a, const std::string& b)
{
    const auto linesOf = [] (const std::string& text)
    {
        std::set<std::string> lines;
        std::istringstream in (text);
        for (std::string line; std::getline (in, line);)
            lines.insert (line.substr (0, 160));
        return lines;
    };
    const auto left = linesOf (a), right = linesOf (b);
    std::string text;
    for (const auto& line : left)
        if (right.count (line) == 0)
            text += "- " + line + "\n";
    for (const auto& line : right)
        if (left.count (line) == 0)
            text += "+ " + line + "\n";
    return text;
}

// Whether the disk is as expected. A failure says only which lines differ, each cut short, and
// how long each text is: a record grown to tens of megabytes never reaches the log whole.
inline testing::AssertionResult sameDisk (const std::string& expected, const std::string& actual)
{
    if (expected == actual)
        return testing::AssertionSuccess();
    const auto lines = differences (expected, actual);
    return testing::AssertionFailure() << "the disk differs (" << expected.size() << " bytes expected, " << actual.size() << " found)\n"
                                       << (lines.empty() ? "in lines alike in their first 160 characters\n" : lines);
}

// One line of a record, as the journal writes them.
inline std::string line (std::initializer_list<juce::var> items)
{
    return juce::JSON::toString (juce::Array<juce::var> (items.begin(), (int) items.size()), true).toStdString() + "\n";
}

// The lines of a record, each with its newline.
inline std::vector<std::string> linesOf (const std::string& bytes)
{
    std::vector<std::string> lines;
    for (size_t at = 0; at < bytes.size();)
    {
        const auto end = std::min (bytes.find ('\n', at), bytes.size() - 1) + 1;
        lines.push_back (bytes.substr (at, end - at));
        at = end;
    }
    return lines;
}

inline std::string joined (const std::vector<std::string>& lines)
{
    std::string bytes;
    for (const auto& line : lines)
        bytes += line;
    return bytes;
}

// A disk text without the journal's folder and the folders records are kept aside in.
inline std::string withoutJournal (const std::string& disk)
{
    std::istringstream in (disk);
    std::string text;
    for (std::string line; std::getline (in, line);)
        if (line.find ("presets/Quenloft/.journal") == std::string::npos)
            text += line + "\n";
    return text;
}

// The process dies where the journal's stopDead is consulted, as told by when.
struct StopDead : juce::ScopedValueSetter<std::function<bool()>>
{
    explicit StopDead (std::function<bool()> when) : ScopedValueSetter (LibraryJournal::stopDead, std::move (when)) {}
};

// What changes the library, run until it stops dead at its stop-th point (counted from 1).
inline void stopDeadAt (int stop, const std::function<void()>& change)
{
    int counted = 0;
    const StopDead dies ([&] { return ++counted == stop; });
    EXPECT_THROW (change(), LibraryJournal::StoppedDead);
}

// The restores of a rollback fail as told by when; by default every one, as on a disk that fails
// for good.
struct RestoresFail : juce::ScopedValueSetter<std::function<bool (const juce::File&)>>
{
    explicit RestoresFail (std::function<bool (const juce::File&)> when = [] (const juce::File&) { return true; })
        : ScopedValueSetter (LibraryJournal::refuseRestore, std::move (when))
    {
    }
};

inline PackMetadata packNamed (const juce::String& name, const juce::String& author)
{
    PackMetadata record;
    record.name = name;
    record.author = author;
    return record;
}

struct Operation
{
    const char* what;
    std::function<bool (Scene&)> run;
    int changes; // at least this many, each of them a place to fail
    int needed;  // of which the operation cannot go without at least this many
};

// Every library operation, run on a Scene.
inline const std::vector<Operation>& operations()
{
    static const Operation list[] = {
        { "save the sound as a preset of another pack",
          [] (Scene& s) { return s.lib.model->savePresetWithMetadata (makeRecord ("Cold", "Keys")); }, 5, 2 },
        { "save the sound over a preset",
          [] (Scene& s) { return s.lib.model->savePresetWithMetadata (makeRecord ("Warm", "Pads", { "Lead" })); }, 3, 2 },
        { "save a text over a preset",
          [] (Scene& s) { return s.lib.model->saveExistingPresetWithMetadata (makeRecord ("Warm", "Pads"), "{}"); }, 2, 2 },
        { "rename the loaded preset into another pack",
          [] (Scene& s) { return s.lib.model->editPreset (makeRecord ("Warm", "Pads"), makeRecord ("Hot", "Keys")); }, 9, 5 },
        { "edit the loaded preset onto another, replacing it",
          [] (Scene& s)
          {
              return s.lib.model->replacePreset (makeRecord ("Warm", "Pads"), makeRecord ("Still", "Pads", { "Lead" }),
                                                 s.lib.presets().getChildFile ("Pads/Still.orrin").loadFileAsString());
          },
          8, 7 },
        { "delete a preset",
          [] (Scene& s) { return s.lib.model->deletePreset ("Warm", "Pads"); }, 3, 3 },
        { "delete a pack", [] (Scene& s) { return s.lib.model->deletePack ("Pads"); }, 5, 5 },
        { "create a pack with a picture",
          [] (Scene& s) { return s.lib.model->createPack (packNamed ("Strings", "Zoe"), s.picture); }, 4, 4 },
        { "rename a pack with a new picture and author",
          [] (Scene& s) { return s.lib.model->editPack (packNamed ("Pads", "A"), packNamed ("Pads Two", "B"), s.picture); }, 7, 7 },
        { "import a pack over one of its name",
          [] (Scene& s)
          {
              s.lib.model->importArchives ({ s.archive }, true);
              return s.lib.presets().getChildFile ("Pads/Cold.orrin").existsAsFile();
          },
          4, 4 },
    };
    static const std::vector<Operation> all (std::begin (list), std::end (list));
    return all;
}
// The disk before and after the operation (through a new start), and the number of points where
// it could die on the way.
struct Outcome
{
    std::string before, after;
    juce::StringArray packsBefore, packsAfter;
    int points = 0;
};

inline Outcome outcomeOf (const Operation& operation, bool packThumbnail = true)
{
    Outcome outcome;
    Scene scene (packThumbnail);
    outcome.before = scene.disk();
    outcome.packsBefore = scene.lib.model->getPacksStrings();
    {
        const StopDead counting ([&] { ++outcome.points; return false; });
        EXPECT_TRUE (operation.run (scene));
    }
    scene.lib.open();
    outcome.after = scene.disk();
    outcome.packsAfter = scene.lib.model->getPacksStrings();
    return outcome;
}

// What a disk that loses or changes bytes of a small file does to one line of a record (at, never
// its first nor its last newline); false where the record has no such line.
struct Damage
{
    const char* what;
    std::function<bool (std::vector<std::string>&, size_t)> apply;
};

inline const std::vector<Damage>& damages()
{
    static const std::vector<Damage> list {
        { "a line cut short, followed by steps",
          [] (auto& lines, size_t at) { lines[at] = lines[at].substr (0, lines[at].size() / 2) + "\n"; return at + 1 < lines.size(); } },
        { "a character of a path changed, the line still reading",
          [] (auto& lines, size_t at)
          {
              // The last character of the JSON's last string: a path or a backup's name.
              const auto quote = lines[at].rfind ('"', lines[at].find ('\t'));
              auto& c = lines[at][quote - 1];
              c = c == 'x' ? 'y' : 'x';
              return true;
          } },
        { "a bit flipped", [] (auto& lines, size_t at) { lines[at][lines[at].size() / 2] ^= 0x04; return true; } },
        { "a byte zeroed", [] (auto& lines, size_t at) { lines[at][lines[at].size() / 3] = '\0'; return true; } },
        { "a run of zero bytes over a newline",
          [] (auto& lines, size_t at)
          {
              if (at + 1 >= lines.size())
                  return false;
              lines[at].replace (lines[at].size() - 4, 4, 4, '\0');
              lines[at + 1].replace (0, 4, 4, '\0');
              return true;
          } },
        { "a line lost", [] (auto& lines, size_t at) { lines.erase (lines.begin() + (long) at); return at < lines.size(); } },
        { "two lines swapped",
          [] (auto& lines, size_t at) { return at + 1 < lines.size() && (std::swap (lines[at], lines[at + 1]), true); } },
        { "a line repeated", [] (auto& lines, size_t at) { lines.insert (lines.begin() + (long) at, lines[at]); return true; } },
    };
    return list;
}

// The operation stopped dead at its stop-th point: the lines of the record it left, none where it
// left none or had committed.
inline std::vector<std::string> stoppedBeforeItsCommit (Scene& scene, const Operation& operation, int stop)
{
    stopDeadAt (stop, [&] { operation.run (scene); });
    const auto bytes = scene.recordLeft() ? readBytes (scene.lib.presets().getChildFile (".journal/record")) : std::string();
    return bytes.find ("\"commit\"") == std::string::npos ? linesOf (bytes) : std::vector<std::string>();
}

// Every preset file of a pack, by name and bytes, in a snapshot of the home.
inline std::multiset<std::string> presetFilesIn (const std::map<std::string, std::string>& snapshot, const std::string& pack = {})
{
    std::multiset<std::string> files;
    for (const auto& [path, bytes] : snapshot)
        if (juce::String (path).endsWith (".orrin") && (pack.empty() || path.find ("/" + pack + "/") != std::string::npos))
            files.insert (juce::File (path).getFileName().toStdString() + " = " + bytes);
    return files;
}
// What a lost or zeroed disk block leaves of a record, or a disk that damaged every line of it.
struct Loss
{
    const char* what;
    std::function<std::string (const std::string&)> apply;
};

inline const std::vector<Loss>& losses()
{
    static const std::vector<Loss> list {
        { "emptied", [] (const std::string&) { return std::string(); } },
        { "zeroed at its size", [] (const std::string& bytes) { return std::string (bytes.size(), '\0'); } },
        { "its bytes without a newline",
          [] (const std::string& bytes) { auto text = bytes; std::erase (text, '\n'); return text; } },
        { "a bit flipped in every line",
          [] (const std::string& bytes)
          {
              auto lines = linesOf (bytes);
              for (auto& line : lines)
                  line[line.size() / 2] ^= 0x04;
              return joined (lines);
          } },
    };
    return list;
}

// The file's bytes made these, an empty file kept (JUCE would delete it).
inline void overwrite (const juce::File& file, const std::string& bytes)
{
    std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
    out.write (bytes.data(), (std::streamsize) bytes.size());
    ASSERT_TRUE (out.good());
}

// Every file under the folder by its bytes alone: a file kept aside may have another name (a
// backup's).
inline std::multiset<std::string> contentsIn (const juce::File& folder)
{
    std::multiset<std::string> contents;
    for (const auto& [path, bytes] : packtest::snapshot (folder))
        contents.insert (bytes);
    return contents;
}
} // namespace journaltest
