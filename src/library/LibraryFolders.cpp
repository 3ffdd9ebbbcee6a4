#include "library/LibraryFolders.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace presetConst
{
juce::File PRESET_FOLDER()
{
    return LibraryFolders::applicationDataFolder().getChildFile ("Orrin Audio/presets/" + pluginName);
}

juce::File SETTING_FOLDER()
{
    return LibraryFolders::applicationDataFolder().getChildFile ("Orrin Audio/settings/" + pluginName);
}
} // namespace presetConst

namespace LibraryFolders
{
juce::File applicationDataFolder()
{
    if (const char* configHome = std::getenv ("XDG_CONFIG_HOME"))
    {
        const juce::String path = juce::CharPointer_UTF8 (configHome);

        // The XDG rules say a relative value is to be ignored.
        if (path.startsWithChar ('/'))
            return juce::File (path);
    }

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

juce::File sharedSamplePresetsRoot()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Ashvale Audio/Quenloft Samples");
}

bool isSafeName (const juce::String& name)
{
    return name.isNotEmpty() && name != "." && name != ".." && ! name.containsAnyOf ("/\\");
}

juce::File childInside (const juce::File& folder, const juce::String& name)
{
    if (! isSafeName (name) || folder.getFullPathName().isEmpty())
        return {};

    const juce::File child (folder.getFullPathName() + juce::File::getSeparatorString() + name);
    return child.getParentDirectory() == folder ? child : juce::File();
}
bool isRegularFile (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return false;
    std::error_code error;
    return std::filesystem::is_regular_file (std::filesystem::path (path.toStdString()), error);
}
} // namespace LibraryFolders
