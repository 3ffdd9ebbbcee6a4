#include "probe/Probe.h"
#include "files/JsonReader.h"
#include "library/LibraryJournal.h"
#include "library/PackFiles.h"
#include "library/PresetBrowserModel.h"
#include "library/PresetWrites.h"
#include "support/TwoSlotHost.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace
{
// What a start would find wrong: one line per pack, preset, favourite and leftover.
void check (PresetBrowserModel& model, quenloft_test::TwoSlotHost& host)
{
    const auto root = model.presetFolder;
    for (const auto& pack : model.getPacksStrings())
        std::cout << "pack " << pack << "\n";

    for (const auto& folder : LibraryFolders::childrenOf (root, juce::File::findDirectories))
    {
        if (PackFiles::isLibraryOwnFolder (folder.getFileName()))
            continue;
        juce::StringArray listed;
        for (const auto& record : PresetMetadata::readAll (folder.getChildFile (LibraryFiles::metadataFileName)))
        {
            listed.add (record.name);
            std::cout << "record " << folder.getFileName() << "/" << record.name << " pack=" << record.pack << "\n";
        }

        auto presets = LibraryFolders::childrenOf (folder, juce::File::findFiles);
        presets.sort();
        for (const auto& preset : presets)
        {
            if (! preset.hasFileExtension (model.presetExtension) || PresetWrites::isInterruptedWrite (preset))
                continue;
            // As the program reads it: juce::JSON::parse would split a character beyond U+FFFF
            // that the file holds escaped, and miss a sample the program finds.
            const auto state = JsonReader::readFile (preset);
            const auto stored = state["file1"].toString();
            const auto found = host.resolve (stored.replaceCharacter ('\\', '/'), (bool) state["genericSampleRoot"]);
            std::cout << "preset " << folder.getFileName() << "/" << preset.getFileNameWithoutExtension() << " sample=" << stored
                      << " exists=" << (stored.isEmpty() ? "none" : found.existsAsFile() ? "yes" : "no")
                      << " listed=" << (listed.contains (preset.getFileNameWithoutExtension()) ? "yes" : "no") << "\n";
        }
    }

    for (const auto& favourite : LibraryFiles::readFavourites (model.favouritesFile))
    {
        const auto [pack, name] = PresetWrites::splitRememberedPath (favourite);
        std::cout << "favourite " << favourite << " exists=" << (model.getPresetFile (name, pack).existsAsFile() ? "yes" : "no") << "\n";
    }

    for (const auto& thumbnail : LibraryFolders::childrenOf (model.settingsFolder.getChildFile (LibraryFiles::thumbsFolderName), juce::File::findFiles))
        if (! PresetWrites::isInterruptedWrite (thumbnail))
            std::cout << "thumbnail " << thumbnail.getFileName() << "\n";

    for (const auto& where : { root, model.settingsFolder })
        for (const auto& item : where.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
            if (PresetWrites::isInterruptedWrite (item)
                || (item.getParentDirectory() == root && item.isDirectory() && PackFiles::isLibraryOwnFolder (item.getFileName())))
                std::cout << "leftover " << item.getFullPathName() << "\n";
}

int finish (bool ok, const juce::String& why)
{
    std::cout << (ok ? juce::String ("ok") : "failed: " + (why.isNotEmpty() ? why : juce::String ("(no reason given)"))) << std::endl;
    return ok ? 0 : 1;
}
} // namespace

// library ROOT SETTINGS COMMAND ARGS...: one library operation over the presets root ROOT and the
// settings folder SETTINGS, as the dialogs run it, after the start-up recovery a new model does.
// The last line is "ok" or "failed: <reason>"; what the start, or the operation's settling of what
// another process left, has to tell stands before it on a line "notice <text>". For trying
// crashes from outside:
//   QUENLOFT_PROBE_PAUSE=1  prints "paused" and waits for a line on stdin at the operation's first
//                           change, holding the library meanwhile (save: also once the sample
//                           is loaded, before the operation starts: "loaded").
//   QUENLOFT_PROBE_PAUSE=recorded  the same, at the first of those points where the operation's
//                           record is on the disk: what a crash would leave, but a live one.
//   QUENLOFT_PROBE_WAIT_MS  how long an operation waits for another instance's hold.
QL_PROBE (library)
{
    if (argc < 3)
        return 2;
    const juce::File root (juce::File::getCurrentWorkingDirectory().getChildFile (argv[0]));
    const juce::File settings (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const std::string command = argv[2];
    const auto arg = [&] (int i) { return i + 3 < argc ? juce::String (juce::CharPointer_UTF8 (argv[i + 3])) : juce::String(); };

    if (const char* wait = std::getenv ("QUENLOFT_PROBE_WAIT_MS"))
        LibraryLock::waitMilliseconds = std::atoi (wait);
    const char* pauseSetting = std::getenv ("QUENLOFT_PROBE_PAUSE");
    const bool pause = pauseSetting != nullptr;
    const bool pauseOnceRecorded = pause && std::string (pauseSetting) == "recorded";
    const auto waitForLine = [] (const char* what)
    {
        std::cout << what << std::endl;
        std::string line;
        std::getline (std::cin, line);
    };

    quenloft_test::TwoSlotHost host (root, settings);
    PresetBrowserModel model (host, PresetBrowserModel::presetCategoryNames(), root, settings);
    // Shown only once it is out: a process killed after would otherwise lose it with its buffer.
    if (model.recoveryNotice.isNotEmpty())
        std::cout << "notice " << model.recoveryNotice << std::endl;
    model.recoveryNoticeShown();
    // A notice given beside a change (another process's crash that the change settled): on its
    // line, out before the answer.
    model.attachNoticeShower (&model, [] (const juce::String&, const juce::String& notice) { std::cout << "notice " << notice << std::endl; });

    if (pause && command != "save")
        LibraryJournal::stopDead = [waitForLine, root, pauseOnceRecorded, paused = false] () mutable
        {
            if (! paused && (! pauseOnceRecorded || LibraryJournal::recordLeft (root)))
            {
                paused = true;
                waitForLine ("paused");
            }
            return false;
        };

    if (command == "recover")
        return finish (! LibraryJournal::recordLeft (root), model.recoveryNotice);
    if (command == "check")
    {
        check (model, host);
        return finish (! LibraryJournal::recordLeft (root), model.recoveryNotice);
    }
    if (command == "create-pack")
    {
        PackMetadata record;
        record.name = arg (0);
        record.author = "Probe";
        return finish (model.createPack (record), model.lastFailure);
    }
    if (command == "save")
    {
        const juce::File sample (juce::File::getCurrentWorkingDirectory().getChildFile (arg (2)));
        host.paths[0] = sample.getFullPathName();
        host.relative[0] = false;
        if (pause)
            waitForLine ("loaded");
        PresetMetadata record;
        record.pack = arg (0);
        record.name = arg (1);
        record.author = "Probe";
        record.tags = { "Misc" };
        return finish (model.savePresetWithMetadata (record), model.lastFailure);
    }
    if (command == "favourite")
        return finish (model.setFavourite (arg (1), arg (0), true), model.lastFailure);
    if (command == "rename-pack")
    {
        PackMetadata from, to;
        from.name = arg (0);
        to.name = arg (1);
        return finish (model.editPack (from, to), model.lastFailure);
    }
    if (command == "delete-pack")
        return finish (model.deletePack (arg (0)), model.lastFailure);
    if (command == "delete")
        return finish (model.deletePreset (arg (1), arg (0)), model.lastFailure);
    if (command == "import")
    {
        juce::String alerted;
        model.showAlert = [&alerted] (const juce::String& title, const juce::String& message) { alerted = title + ": " + message; };
        // The chooser's question whether to replace a pack of the same name is answered yes.
        model.overwritePrompt = [] (juce::StringArray, std::function<void()> overwrite, std::function<void()>) { overwrite(); };
        model.importChosenArchives ({ juce::File::getCurrentWorkingDirectory().getChildFile (arg (0)) });
        return finish (alerted.isEmpty(), alerted);
    }
    std::cerr << "unknown library command " << command << "\n";
    return 2;
}
