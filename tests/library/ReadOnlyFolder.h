#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <utility>
#include <vector>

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
        {
            openPathTo (openRoot);
            openToAll (openRoot);
        }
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
        for (auto it = opened.rbegin(); it != opened.rend(); ++it)
            ::chmod (it->first.c_str(), it->second);
    }

    // Whether the folder now refuses this thread's writes; a test skips when it cannot.
    bool refuses() const { return ::access (folder.getFullPathName().toRawUTF8(), W_OK) != 0 || switched; }

    ReadOnlyFolder (const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator= (const ReadOnlyFolder&) = delete;

private:
    static constexpr uid_t unprivileged = 65534;

    // The unprivileged user must reach the root through every folder above it: a temporary home
    // made private (mode 0700, as mktemp makes it) would refuse it before the folder does. Each
    // folder opened so is closed again afterwards.
    void openPathTo (const juce::File& root)
    {
        for (auto dir = root.getParentDirectory();; dir = dir.getParentDirectory())
        {
            const auto path = dir.getFullPathName().toStdString();
            struct stat info {};
            // The group's bits count too: the switched user keeps the root group.
            if (::stat (path.c_str(), &info) == 0 && (info.st_mode & (S_IXGRP | S_IXOTH)) != (S_IXGRP | S_IXOTH))
            {
                opened.emplace_back (path, info.st_mode & 07777);
                ::chmod (path.c_str(), (info.st_mode & 07777) | S_IXGRP | S_IXOTH);
            }
            if (dir.isRoot())
                break;
        }
    }

    static void openToAll (const juce::File& root)
    {
        ::chmod (root.getFullPathName().toRawUTF8(), 0777);
        for (const auto& item : root.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
            ::chmod (item.getFullPathName().toRawUTF8(), item.isDirectory() ? 0777 : 0666);
    }

    juce::File folder;
    std::vector<std::pair<std::string, mode_t>> opened;
    bool switched = false;
};
} // namespace librarytest
