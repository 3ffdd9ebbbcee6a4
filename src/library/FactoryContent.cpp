#include "library/FactoryContent.h"

#include "library/PresetMetadata.h"
#include "library/PresetWrites.h"

#include <FactoryContentData.h>

namespace
{
// Where a shipped file goes. The resources keep only file names, so the place follows from the
// kind of file, as in the repository's resources/factory: thumbnails into the settings folder,
// audio into the pack's sample folder, everything else into the pack.
juce::File destinationOf (const juce::String& fileName, const juce::File& presetsRoot, const juce::File& settingsFolder)
{
    if (fileName.endsWithIgnoreCase (".png"))
        return LibraryFolders::childInside (settingsFolder.getChildFile (LibraryFiles::thumbsFolderName), fileName);

    const auto pack = presetsRoot.getChildFile ("factory");

    if (fileName.endsWithIgnoreCase (".wav"))
        return LibraryFolders::childInside (pack.getChildFile ("sampleDependencies"), fileName);

    return LibraryFolders::childInside (pack, fileName);
}
} // namespace

namespace FactoryContent
{
bool installIfMissing (const juce::File& presetsRoot, const juce::File& settingsFolder)
{
    bool allWritten = true;

    for (int i = 0; i < FactoryContentData::namedResourceListSize; ++i)
    {
        const auto* resource = FactoryContentData::namedResourceList[i];
        const auto target = destinationOf (FactoryContentData::getNamedResourceOriginalFilename (resource),
                                           presetsRoot, settingsFolder);

        if (target == juce::File() || target.exists())
            continue;

        int size = 0;
        const auto* data = FactoryContentData::getNamedResource (resource, size);

        allWritten = data != nullptr && target.getParentDirectory().createDirectory().wasOk()
                     && PresetWrites::replaceWholeFile (target, data, static_cast<size_t> (size))
                     && allWritten;
    }

    return allWritten;
}
} // namespace FactoryContent
