#pragma once

#include "library/PresetBrowserModel.h"

#include <juce_core/juce_core.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace juce
{
// Readable failure messages for lists of names.
inline void PrintTo (const StringArray& names, std::ostream* os)
{
    *os << "[" << names.joinIntoString (" | ") << "]";
}
} // namespace juce

namespace librarytest
{
// The file-size limit lowered for the object's lifetime, its signal ignored so that a write past
// it returns short instead of killing the process: a disk that fills part way through a write.
class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t bytes)
    {
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        ::getrlimit (RLIMIT_FSIZE, &previous);
        auto lowered = previous;
        lowered.rlim_cur = bytes;
        ::setrlimit (RLIMIT_FSIZE, &lowered);
    }

    ~FileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    FileSizeLimit (const FileSizeLimit&) = delete;
    FileSizeLimit& operator= (const FileSizeLimit&) = delete;

private:
    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
};

// Sets (or, with nullptr, unsets) an environment variable and puts the old value back.
class ScopedEnv
{
public:
    ScopedEnv (const char* nameToSet, const char* value)
        : name (nameToSet)
    {
        if (const char* old = std::getenv (name.c_str()))
            previous = old;

        if (value != nullptr)
            ::setenv (name.c_str(), value, 1);
        else
            ::unsetenv (name.c_str());
    }

    ~ScopedEnv()
    {
        if (previous)
            ::setenv (name.c_str(), previous->c_str(), 1);
        else
            ::unsetenv (name.c_str());
    }

    ScopedEnv (const ScopedEnv&) = delete;
    ScopedEnv& operator= (const ScopedEnv&) = delete;

private:
    std::string name;
    std::optional<std::string> previous;
};

// A throw-away home folder with HOME and XDG_CONFIG_HOME pointing into it, so that the library's
// default folders land here.
class TempHome
{
public:
    TempHome()
        : dir (createDir()),
          home ("HOME", dir.getFullPathName().toRawUTF8()),
          config ("XDG_CONFIG_HOME", dir.getChildFile ("config").getFullPathName().toRawUTF8())
    {
    }

    // Whatever names the tests left inside (JUCE cannot list names that are not UTF-8).
    ~TempHome() { LibraryFolders::removeTree (dir); }

    juce::File presets() const { return dir.getChildFile ("config/Orrin Audio/presets/Quenloft"); }
    juce::File settings() const { return dir.getChildFile ("config/Orrin Audio/settings/Quenloft"); }

    const juce::File dir;

private:
    static juce::File createDir()
    {
        auto d = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("ql-library-" + juce::Uuid().toString());
        d.createDirectory();
        return d;
    }

    ScopedEnv home, config;
};

// A symbolic link to the folder, in the temporary folder beside it, removed with the object:
// another spelling of the same place, as a home reached through a link is.
class LinkTo
{
public:
    explicit LinkTo (const juce::File& target)
        : link (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("ql-link-" + juce::Uuid().toString()))
    {
        target.createSymbolicLink (link, true);
    }

    ~LinkTo() { ::unlink (link.getFullPathName().toRawUTF8()); }

    LinkTo (const LinkTo&) = delete;
    LinkTo& operator= (const LinkTo&) = delete;

    const juce::File link;
};

struct FakeHost : PresetModelHost
{
    bool loadPresetFromFile (const juce::File& file) override
    {
        loaded.add (file);
        return true;
    }
    juce::Array<juce::File> loaded;
};

inline void writeText (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text, false, false, "\r\n");
}

inline std::string readBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}
} // namespace librarytest
