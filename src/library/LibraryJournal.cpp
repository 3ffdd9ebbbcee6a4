#include "library/LibraryJournal.h"

#include "library/PresetBrowserModel.h"
#include "library/RegularFile.h"

std::function<bool (const juce::File&)> LibraryJournal::refuseChange;

LibraryJournal::LibraryJournal (PresetBrowserModel& modelToChange)
    : model (modelToChange),
      presetNameBefore (model.processor.getCurrentPresetName()),
      currentPresetBefore (model.lastPresetPackNName),
      currentIndexBefore (model.currentIndex)
{
    for (int slot = 0; slot < 2; ++slot)
        slotsBefore[(size_t) slot] = model.processor.getSlotFileRecord (slot);
}

LibraryJournal::~LibraryJournal()
{
    if (! done)
        rollBack();
}

bool LibraryJournal::refused (const juce::File& file) const
{
    return refuseChange != nullptr && refuseChange (file);
}

bool LibraryJournal::backUp (const juce::File& file)
{
    if (backedUp.contains (file))
        return true;

    Step step { Step::Kind::restoreBackup, file, {}, {} };
    step.backup.emplace (file);
    if (! step.backup->taken())
        return false;

    steps.push_back (std::move (step));
    backedUp.add (file);
    return true;
}

bool LibraryJournal::replace (const juce::File& target, const void* data, size_t size)
{
    return target != juce::File() && ! target.isDirectory() && backUp (target) && ! refused (target)
        && PresetWrites::replaceWholeFile (target, data, size);
}

bool LibraryJournal::replaceWithCrLfText (const juce::File& target, const juce::String& text)
{
    juce::MemoryOutputStream bytes;
    bytes.writeText (text, false, false, "\r\n");
    return replace (target, bytes.getData(), bytes.getDataSize());
}

bool LibraryJournal::replaceWithSingleLineJson (const juce::File& target, const juce::var& value)
{
    return replaceWithCrLfText (target, juce::JSON::toString (value, true));
}

bool LibraryJournal::remove (const juce::File& file)
{
    if (! file.existsAsFile())
        return ! file.exists();

    return backUp (file) && ! refused (file) && file.deleteFile();
}

bool LibraryJournal::createFolder (const juce::File& folder)
{
    if (folder == juce::File())
        return false;
    if (folder.isDirectory())
        return true;
    if (folder.exists() || ! createFolder (folder.getParentDirectory()))
        return false;

    steps.push_back ({ Step::Kind::removeFolder, folder, {}, {} });
    return ! refused (folder) && folder.createDirectory().wasOk() && folder.isDirectory();
}

bool LibraryJournal::move (const juce::File& from, const juce::File& to)
{
    if (from == juce::File() || to == juce::File() || ! from.exists())
        return false;

    if (to.exists() && (from.isDirectory() || to.isDirectory() || ! backUp (to)))
        return false;

    if (refused (from) || refused (to) || ! from.moveFileTo (to))
        return false;

    steps.push_back ({ Step::Kind::moveBack, to, from, {} });
    return true;
}

juce::File LibraryJournal::copyDependency (const juce::File& sample, const juce::File& dependencyFolder)
{
    if (! createFolder (dependencyFolder))
        return {};

    const auto stem = sample.getFileNameWithoutExtension();
    const auto extension = sample.getFileExtension();

    for (int number = 1;; ++number)
    {
        const auto name = number == 1 ? sample.getFileName() : stem + " (" + juce::String (number) + ")" + extension;
        const auto candidate = LibraryFolders::childInside (dependencyFolder, name);

        if (candidate == juce::File())
            return {};

        if (! candidate.exists())
        {
            // Noted as absent first, so that even a half-written copy is taken away again: it
            // would later pass for a different sample of that name.
            if (! backUp (candidate) || refused (candidate) || ! RegularFile::copy (sample, candidate))
                return {};
            return candidate;
        }

        if (RegularFile::sameContent (candidate, sample))
            return candidate;
    }
}

void LibraryJournal::removeTreeOnCommit (const juce::File& folder)
{
    removeOnCommit.add (folder);
}

bool LibraryJournal::fail (const juce::String& why)
{
    rollBack();
    return PresetWrites::fail (model, why);
}

void LibraryJournal::commit()
{
    done = true;
    steps.clear();
    for (const auto& folder : removeOnCommit)
        LibraryFolders::removeTree (folder);
    removeOnCommit.clear();
}

void LibraryJournal::rollBack()
{
    done = true;

    for (auto step = steps.rbegin(); step != steps.rend(); ++step)
    {
        switch (step->kind)
        {
            case Step::Kind::restoreBackup: step->backup->restore(); break;
            // Made by this operation: whatever it holds came with it.
            case Step::Kind::removeFolder: LibraryFolders::removeTree (step->file); break;
            case Step::Kind::moveBack: step->file.moveFileTo (step->other); break;
        }
    }
    steps.clear();
    removeOnCommit.clear();

    for (int slot = 0; slot < 2; ++slot)
        model.processor.setSlotFileRecord (slot, slotsBefore[(size_t) slot]);
    if (model.processor.getCurrentPresetName() != presetNameBefore)
        model.processor.setCurrentPresetName (presetNameBefore);
    model.lastPresetPackNName = currentPresetBefore;
    model.currentIndex = currentIndexBefore;
}
