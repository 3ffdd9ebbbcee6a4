#include "library/PresetBrowserModel.h"

#include <algorithm>

namespace
{
bool loadChosenFile (PresetBrowserModel& model, const juce::File& file)
{
    if (model.loadHook)
    {
        model.loadHook (file);
        return true;
    }
    return model.processor.loadPresetFromFile (file);
}

juce::String withoutSurroundingQuotes (juce::String text)
{
    text = text.trim();

    if (text.startsWithChar ('"') || text.startsWithChar ('\''))
        text = text.substring (1);

    if (text.endsWithChar ('"') || text.endsWithChar ('\''))
        text = text.dropLastCharacters (1);

    return text;
}

juce::File existingFullPath (const juce::String& text)
{
    // Anything else would be resolved against the working directory.
    if (! juce::File::isAbsolutePath (text))
        return {};

    const juce::File file (text);
    return file.existsAsFile() ? file : juce::File();
}

// folder/relative for a slash-separated path that stays inside folder, else an empty File. The
// path is joined by hand: File::getChildFile only folds ".." at the start and takes a path
// beginning with "/" or "~" as a path of its own.
juce::File descendantOf (const juce::File& folder, const juce::String& relative)
{
    auto path = folder.getFullPathName();
    bool any = false;

    for (const auto& part : juce::StringArray::fromTokens (relative, "/", {}))
    {
        if (part.isEmpty() || part == ".")
            continue;

        if (part == "..")
            return {};

        path << juce::File::getSeparatorString() << part;
        any = true;
    }

    return any && folder.getFullPathName().isNotEmpty() ? juce::File (path) : juce::File();
}
// Whether every file is missing, none there but unreadable: the text and its heading both say so.
bool allMissing (const std::vector<MissingSample>& missing)
{
    return std::all_of (missing.begin(), missing.end(), [] (const MissingSample& m) { return m.reason.isEmpty(); });
}

// "The preset "Pad" loaded without its sample "kick.wav", which is missing: slot 1 kept the sample
// it had." One clause a file, in slot order. A file that is there but did not load says why:
// "... its samples "a.wav", which is missing, and "b.wav", which cannot be loaded (no audio):
// slot 1 stayed empty; slot 2 was emptied."
juce::String missingSamplesText (const juce::String& preset, const std::vector<MissingSample>& missing)
{
    juce::StringArray files, slots;
    for (const auto& m : missing)
    {
        files.add ("\"" + m.fileName + "\"");
        const auto slot = "slot " + juce::String (m.slot + 1);
        switch (m.outcome)
        {
            case MissingSample::Slot::keptItsSample: slots.add (slot + " kept the sample it had"); break;
            case MissingSample::Slot::stayedEmpty: slots.add (slot + " stayed empty"); break;
            case MissingSample::Slot::emptied: slots.add (slot + " was emptied"); break;
        }
    }

    const bool one = missing.size() == 1;
    const auto opening = "The preset \"" + preset + "\" loaded without its " + (one ? "sample " : "samples ");
    if (allMissing (missing))
        return opening + files.joinIntoString (" and ") + (one ? ", which is missing: " : ", which are missing: ")
               + slots.joinIntoString ("; ") + ".";

    juce::StringArray clauses;
    for (size_t i = 0; i < missing.size(); ++i)
        clauses.add (files[(int) i] + ", which "
                     + (missing[i].reason.isEmpty() ? juce::String ("is missing") : "cannot be loaded (" + missing[i].reason + ")"));
    return opening + clauses.joinIntoString (", and ") + ": " + slots.joinIntoString ("; ") + ".";
}
} // namespace

void PresetBrowserModel::init()
{
    const auto file = LibraryFolders::childInside (LibraryFolders::childInside (presetFolder, factoryFolderName),
                                                   "init." + presetExtension);
    if (file == juce::File())
        return;

    // After a pack deletion this runs while audio plays; the preset fade is not around it.
    const ScopedProcessingSuspension suspension (processor);
    loadChosenFile (*this, file);
}

int PresetBrowserModel::findListed (const juce::String& name, const juce::String& pack) const
{
    if (! LibraryFolders::isSafeName (name) || ! LibraryFolders::isSafeName (pack))
        return -1;

    for (int i = 0; i < siblings.size(); ++i)
    {
        const auto& file = siblings.getReference (i);
        const auto folder = file.getParentDirectory();

        if (file.getFileNameWithoutExtension() == name && folder.getFileName() == pack
            && folder.getParentDirectory() == presetFolder)
            return i;
    }

    return -1;
}

void PresetBrowserModel::choosePreset (const juce::String& name, const juce::String& pack)
{
    lastLoadProblem.clear();
    lastLoadProblemTitle.clear();
    lastChoiceLoaded = false;

    const int index = findListed (name, pack);
    if (index < 0)
        return;

    const auto file = siblings[index];
    lastChoiceLoaded = true;

    // Only a preset that loaded becomes the current one: the browser marks what plays.
    if (! loadChosenFile (*this, file))
    {
        lastChoiceLoaded = false;
        lastLoadProblem = "The preset \"" + name + "\" cannot be read; the sound is unchanged.";
        lastLoadProblemTitle = "Preset Not Loaded";
        return;
    }

    currentIndex = index;
    lastPresetPackNName = file.getParentDirectory().getFileName() + "/" + file.getFileName();

    if (const auto missing = processor.samplesMissingFromLastRestore(); ! missing.empty())
    {
        lastLoadProblem = missingSamplesText (name, missing);
        lastLoadProblemTitle = allMissing (missing) ? "Sample Missing" : "Sample Not Loaded";
    }
}

std::pair<juce::String, juce::String> PresetBrowserModel::getPresetDecriptionFromMetadata (const juce::String& name,
                                                                                           const juce::String& pack) const
{
    const int index = findListed (name, pack);
    if (index < 0)
        return {};

    const auto root = LibraryFiles::readJson (siblings.getReference (index).getSiblingFile (LibraryFiles::metadataFileName));

    if (const auto* elements = root.getArray())
        for (const auto& element : *elements)
            if (element.getDynamicObject() != nullptr && element.getProperty ("name", {}).toString() == name)
                return { element.getProperty ("description", {}).toString(), element.getProperty ("author", {}).toString() };

    return {};
}

juce::File PresetBrowserModel::resolveSamplePath (juce::String path) const
{
    path = withoutSurroundingQuotes (path);

    if (const auto file = existingFullPath (path); file != juce::File())
        return file;

    const auto slashed = path.replaceCharacter ('\\', '/');

    if (const auto file = existingFullPath (slashed); file != juce::File())
        return file;

    // A preset made on another machine still finds its sample when it came from the sample
    // library there: the part after "/samples/" is looked up in ours, and nowhere else.
    const juce::String marker ("/samples/");
    const int at = slashed.indexOfIgnoreCase (marker);

    if (at < 0)
        return {};

    const auto inLibrary = descendantOf (juce::File (getGenericSampleRootSamples()), slashed.substring (at + marker.length()));
    return inLibrary.existsAsFile() ? inLibrary : juce::File();
}
