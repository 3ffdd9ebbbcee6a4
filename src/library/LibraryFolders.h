#pragma once

#include <juce_core/juce_core.h>

#include <system_error>

// Where the preset library lives. The folders are worked out from the environment at each call
// rather than once at start-up, so that a process (or a test) that points HOME or XDG_CONFIG_HOME
// elsewhere before touching the library gets its own tree.
namespace presetConst
{
inline const juce::String pluginName { "Quenloft" };

// The presets root: {application data}/Orrin Audio/presets/Quenloft.
juce::File PRESET_FOLDER();

// The settings folder (thumbnails, sample library, MIDI-learn table):
// {application data}/Orrin Audio/settings/Quenloft.
juce::File SETTING_FOLDER();
} // namespace presetConst

namespace LibraryFolders
{
// The per-user application data folder: $XDG_CONFIG_HOME when it holds an absolute path, else
// JUCE's userApplicationDataDirectory (~/.config). JUCE 7.0.5 only looks for XDG_CONFIG_HOME in
// ~/.config/user-dirs.dirs, never in the environment, so the variable is read here.
juce::File applicationDataFolder();

// Root of the second preset model: {documents}/Ashvale Audio/Quenloft Samples.
juce::File sharedSamplePresetsRoot();

// A pack or preset name read from a file or typed by the user may only ever name a direct child
// of its folder: empty text, "." and "..", and any name holding "/" or "\" are refused.
bool isSafeName (const juce::String& name);

// Whether the path names a regular file now: JUCE's existsAsFile also accepts a FIFO or a device.
// Good for listing and choosing files, never as leave to open one: the file may be replaced before
// the open, and readers open through RegularFile, which checks what it opened.
bool isRegularFile (const juce::File& file);

// folder/name, or an empty File when the name is unsafe. The path is joined by hand because
// File::getChildFile takes a name starting with "~" for a home folder and leaves the folder.
juce::File childInside (const juce::File& folder, const juce::String& name);

// The files and folders directly inside folder, in the order the file system lists them; what
// selects juce::File::findFiles, findDirectories or both, and a link counts as what it points
// to. A name that is not valid UTF-8 (a Latin-1 name copied from elsewhere) is left out: JUCE's
// own listing would overflow the heap converting it (see Utf8Text). Every folder the user can
// put files into is listed this way.
juce::Array<juce::File> childrenOf (const juce::File& folder, juce::File::TypesOfFileToFind what);

// A folder itself, not a link to one.
bool isRealFolder (const juce::File& folder);

// Removes the folder and everything in it, whatever the names inside; links are removed, never
// followed. What will not go stays alone: the rest goes all the same. False when something stays.
bool removeTree (const juce::File& folder);
// The same, with the system's reason when something stays.
bool removeTree (const juce::File& folder, std::error_code& error);
} // namespace LibraryFolders
