/*
 * Resolves the library's folders from the environment at each call, checks pack and preset names,
 * and lists, tests and removes paths through std::filesystem with error codes, so a failing call
 * answers empty or false instead of throwing. Tree removal goes depth-first through a helper that
 * lists a folder's children before removing any of them, goes on past failures, and keeps only the
 * first error for the caller.
 */
#include "library/LibraryFolders.h"

#include "files/Utf8Text.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace presetConst
{
juce::File PRESET_FOLDER()
{
    // Built on applicationDataFolder, so a changed XDG_CONFIG_HOME moves both library folders
    // together.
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
        // The XDG rules say a relative value is to be ignored; one that is not UTF-8 is too.
        if (const auto path = Utf8Text::from (configHome); path && path->startsWithChar ('/'))
            return juce::File (*path);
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
    // The joined path is kept only when JUCE still reads folder as its parent; any other reading
    // gives an empty File.
    return child.getParentDirectory() == folder ? child : juce::File();
}
bool isRegularFile (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return false;
    std::error_code error;
    // The error_code overload answers false for a missing or unreadable path instead of throwing.
    return std::filesystem::is_regular_file (std::filesystem::path (path.toStdString()), error);
}

juce::Array<juce::File> childrenOf (const juce::File& folder, juce::File::TypesOfFileToFind what)
{
    juce::Array<juce::File> children;
    const auto path = folder.getFullPathName();
    if (path.isEmpty())
        return children;

    const bool wantFiles = (what & juce::File::findFiles) != 0;
    const bool wantFolders = (what & juce::File::findDirectories) != 0;

    std::error_code error;
    // An error while iterating ends the listing; the children found before it are still returned.
    for (std::filesystem::directory_iterator entry (std::filesystem::path (path.toStdString()), error), end;
         ! error && entry != end; entry.increment (error))
    {
        const auto name = entry->path().filename().string();
        const auto text = Utf8Text::from (name);
        if (! text)
            continue;

        std::error_code typeError;
        // Where the type cannot be read, typeError is set and the entry counts as a file.
        const bool isFolder = entry->is_directory (typeError);
        if (isFolder ? wantFolders : wantFiles)
            children.add (juce::File (path + juce::File::getSeparatorString() + *text));
    }

    return children;
}

bool removeTree (const juce::File& folder)
{
    std::error_code error;
    return removeTree (folder, error);
}

namespace
{
// Everything that will go goes: a file that will not leaves the rest going, and stays alone with the
// folders that hold it. The first error is kept (a folder left because of what it holds gives none
// of its own).
void removeAllThatWill (const std::filesystem::path& path, std::error_code& first)
{
    const auto keep = [&first] (const std::error_code& error)
    {
        if (error && ! first)
            first = error;
    };
    std::error_code error;
    // symlink_status looks at a link itself, so a link to a folder is removed as a link and never
    // descended into.
    const auto status = std::filesystem::symlink_status (path, error);
    if (error || ! std::filesystem::exists (status))
    {
        // A path that is already gone is not an error: removing what is missing succeeds.
        if (error != std::errc::no_such_file_or_directory)
            keep (error);
        return;
    }
    if (std::filesystem::is_directory (status))
    {
        // Listed first: nothing is removed from under the listing.
        std::vector<std::filesystem::path> children;
        for (std::filesystem::directory_iterator entry (path, error), end; ! error && entry != end; entry.increment (error))
            children.push_back (entry->path());
        // A listing error is kept, but the children listed before it are still tried.
        keep (error);
        for (const auto& child : children)
            removeAllThatWill (child, first);
    }
    std::filesystem::remove (path, error);
    keep (error);
}
} // namespace

bool removeTree (const juce::File& folder, std::error_code& error)
{
    // Cleared first, so an error left in the caller's variable cannot make this call answer false;
    // an empty path answers false with the error still clear.
    error.clear();
    const auto path = folder.getFullPathName();
    if (path.isEmpty())
        return false;

    removeAllThatWill (std::filesystem::path (path.toStdString()), error);
    return ! error;
}

bool isRealFolder (const juce::File& folder)
{
    // isDirectory follows a link, so the link test is needed to refuse one.
    return folder.isDirectory() && ! folder.isSymbolicLink();
}

} // namespace LibraryFolders
