#include "library/FactoryContent.h"

#include "library/PresetMetadata.h"
#include "library/PresetWrites.h"

#include <FactoryContentData.h>

namespace
{
const juce::String factoryPackName { "factory" };

// Where a shipped file goes. The resources keep only file names, so the place follows from the
// kind of file, as in the repository's resources/factory: thumbnails into the settings folder,
// audio into the pack's sample folder, everything else into the pack.
juce::File destinationOf (const juce::String& fileName, const juce::File& pack, const juce::File& settingsFolder)
{
    if (fileName.endsWithIgnoreCase (".png"))
        return LibraryFolders::childInside (settingsFolder.getChildFile (LibraryFiles::thumbsFolderName), fileName);

    if (fileName.endsWithIgnoreCase (".wav"))
        return LibraryFolders::childInside (pack.getChildFile ("sampleDependencies"), fileName);

    return LibraryFolders::childInside (pack, fileName);
}

bool write (const juce::File& target, const char* resource)
{
    int size = 0;
    const auto* data = FactoryContentData::getNamedResource (resource, size);

    return data != nullptr && target.getParentDirectory().createDirectory().wasOk()
           && PresetWrites::replaceWholeFile (target, data, static_cast<size_t> (size));
}
} // namespace

namespace FactoryContent
{
bool installIfMissing (const juce::File& presetsRoot, const juce::File& settingsFolder)
{
    const auto pack = presetsRoot.getChildFile (factoryPackName);

    // Whatever the folder holds is the user's: a preset deleted from it stays deleted. Only a
    // missing folder gets the pack again, whole.
    const bool installPack = ! pack.exists();
    bool allWritten = true;

    for (int i = 0; i < FactoryContentData::namedResourceListSize; ++i)
    {
        const auto* resource = FactoryContentData::namedResourceList[i];
        const auto fileName = juce::String (FactoryContentData::getNamedResourceOriginalFilename (resource));
        const bool isThumbnail = fileName.endsWithIgnoreCase (".png");

        if (! isThumbnail && ! installPack)
            continue;

        const auto target = destinationOf (fileName, pack, settingsFolder);
        if (target == juce::File() || target.exists())
            continue;

        allWritten = write (target, resource) && allWritten;
    }

    // A pack written in part would never be completed: it goes, to be installed again next time.
    if (installPack && ! allWritten)
        LibraryFolders::removeTree (pack);

    return allWritten;
}
} // namespace FactoryContent
