#pragma once

#include <juce_core/juce_core.h>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace librarytest
{
// A folder the program may not write, as the system refuses it to a user without permission
// (EACCES), for the object's lifetime. Mode bits do not stop root: a test run as root has its
// thread's file-system user switched to an unprivileged one meanwhile, and everything else under
// openRoot (the presets root with its journal and lock) is opened to that user, so that only the
// folder refuses.
class ReadOnlyFolder
{
public:
    ReadOnlyFolder (const juce::File& folderToLock, const juce::File& openRoot)
        : folder (folderToLock)
    {
        if (::geteuid() == 0)
            openToAll (openRoot);
        ::chmod (folder.getFullPathName().toRawUTF8(), 0555);
        if (::geteuid() == 0)
        {
            ::setfsuid (unprivileged);
            switched = ::setfsuid (unprivileged) == (int) unprivileged;
        }
    }

    ~ReadOnlyFolder()
    {
        if (switched)
            ::setfsuid (0);
        ::chmod (folder.getFullPathName().toRawUTF8(), 0777);
    }

    // Whether the folder now refuses this thread's writes; a test skips when it cannot.
    bool refuses() const { return ::access (folder.getFullPathName().toRawUTF8(), W_OK) != 0 || switched; }

    ReadOnlyFolder (const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator= (const ReadOnlyFolder&) = delete;

private:
    static constexpr uid_t unprivileged = 65534;

    static void openToAll (const juce::File& root)
    {
        ::chmod (root.getFullPathName().toRawUTF8(), 0777);
        for (const auto& item : root.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
            ::chmod (item.getFullPathName().toRawUTF8(), item.isDirectory() ? 0777 : 0666);
    }

    juce::File folder;
    bool switched = false;
};
} // namespace librarytest
