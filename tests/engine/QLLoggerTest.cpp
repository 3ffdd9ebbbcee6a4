/*
 * Tests the debug log as a process-wide facility: its file lives under the home folder given by
 * HOME, open() truncates it and writes a header, and log() and logRealtime() lines are queued and
 * only reach the file after flush() or the background writer runs. ScopedHome points HOME at a
 * temporary folder made by TempHome, and TempHome reads the log back line by line. Each test sets
 * HOME before calling open(), because the path is taken from HOME at that moment.
 */
#include "engine/QLLogger.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Sets or clears HOME for one scope and puts the previous value back afterwards, clearing HOME
// again if it had no value before.
class ScopedHome
{
public:
    explicit ScopedHome (const char* value)
    {
        // The old value is copied before setenv or unsetenv runs, because either call may
        // overwrite the string getenv returned.
        if (const char* old = std::getenv ("HOME"))
            previous = old;
        if (value != nullptr)
            ::setenv ("HOME", value, 1);
        else
            ::unsetenv ("HOME");
    }

    ~ScopedHome()
    {
        if (previous)
            ::setenv ("HOME", previous->c_str(), 1);
        else
            ::unsetenv ("HOME");
    }

private:
    std::optional<std::string> previous;
};

// A fresh home folder, with or without the Documents folder the log goes into.
struct TempHome
{
    // getNonexistentChildFile picks a name not yet taken, so each test gets its own folder, and
    // the destructor deletes it with everything written inside.
    explicit TempHome (bool withDocuments = true)
        : dir (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("ql-log-home", ""))
    {
        dir.createDirectory();
        if (withDocuments)
            dir.getChildFile ("Documents").createDirectory();
    }
    ~TempHome() { dir.deleteRecursively(); }

    juce::File logFile() const { return dir.getChildFile ("Documents/quenloft_debug.txt"); }
    // Rereads the whole file on every call, which lets a test poll it; a missing file gives an
    // empty vector.
    std::vector<std::string> lines() const
    {
        std::vector<std::string> result;
        std::ifstream in (logFile().getFullPathName().toStdString());
        for (std::string line; std::getline (in, line);)
            result.push_back (line);
        return result;
    }

    juce::File dir;
};

// Every successful open() writes this as the file's first line.
const std::string header = "=== Quenloft debug log ===";
} // namespace

TEST (QLLogger, WritesNothingBeforeTheFirstOpen)
{
    // In a fresh process, so that no earlier open can have enabled the log.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // The threadsafe style starts the test binary afresh for the child, so no open() from an
    // earlier test in this process is inherited; exit code 1 means a file appeared or the log
    // reports itself on.
    EXPECT_EXIT (
        {
            TempHome home;
            ScopedHome scoped (home.dir.getFullPathName().toRawUTF8());
            QLLogger::log ("too early");
            QLLogger::logRealtime ("too early");
            QLLogger::flush();
            std::exit (home.logFile().exists() || QLLogger::enabled().load() ? 1 : 0);
        },
        testing::ExitedWithCode (0), "");
}

TEST (QLLogger, PathFollowsHome)
{
    {
        ScopedHome scoped (nullptr);
        // With no HOME the log falls back to a fixed path under /tmp.
        EXPECT_EQ (QLLogger::filePath(), "/tmp/quenloft_debug.txt");
    }
    // The inner scope has already restored HOME before this second override is made.
    ScopedHome scoped ("/home/someone");
    EXPECT_EQ (QLLogger::filePath(), "/home/someone/Documents/quenloft_debug.txt");
}

TEST (QLLogger, OpenRestartsTheFileWithItsHeader)
{
    TempHome home;
    ScopedHome scoped (home.dir.getFullPathName().toRawUTF8());
    // Stale content proves that open() truncates the file instead of appending to it.
    ASSERT_TRUE (home.logFile().replaceWithText ("old content\nmore old content\n"));

    QLLogger::open();
    EXPECT_TRUE (QLLogger::enabled().load());
    QLLogger::log ("first line");
    // Lines are queued, so the file is only read after flush().
    QLLogger::flush();

    const auto lines = home.lines();
    ASSERT_EQ (lines.size(), 2u);
    EXPECT_EQ (lines[0], header);
    // Every line starts with a bracketed number followed by a space.
    EXPECT_TRUE (std::regex_match (lines[1], std::regex (R"(\[\d+\] first line)"))) << lines[1];

    // Opening again truncates and starts over.
    QLLogger::open();
    QLLogger::flush();
    EXPECT_EQ (home.lines(), std::vector<std::string> { header });
}

TEST (QLLogger, IsOffWhenTheFileCannotBeCreated)
{
    // Without a Documents folder the file cannot be created.
    TempHome noDocuments (false);
    {
        ScopedHome scoped (noDocuments.dir.getFullPathName().toRawUTF8());
        QLLogger::open();
        EXPECT_FALSE (QLLogger::enabled().load());
        QLLogger::log ("dropped");
        EXPECT_FALSE (QLLogger::logRealtime ("dropped"));
        QLLogger::flush();
        EXPECT_FALSE (noDocuments.logFile().exists());
    }

    // A later open() with a usable home turns the log back on after a failed one.
    TempHome home;
    ScopedHome scoped (home.dir.getFullPathName().toRawUTF8());
    QLLogger::open();
    EXPECT_TRUE (QLLogger::enabled().load());
}

TEST (QLLogger, ConcurrentWritersProduceWholeLines)
{
    TempHome home;
    ScopedHome scoped (home.dir.getFullPathName().toRawUTF8());
    QLLogger::open();

    constexpr int perThread = 10000;
    std::atomic<int> realtimeAccepted { 0 };
    // Blocking writers must lose no line, so each tag must appear exactly perThread times.
    auto blocking = [] (char tag) {
        for (int i = 0; i < perThread; ++i)
            QLLogger::log (std::string (1, tag) + " line " + std::to_string (i) + " with some padding text");
    };
    std::thread a (blocking, 'A');
    std::thread b (blocking, 'B');
    // An audio-thread writer at the same time: never blocks, may drop lines when the queue is full,
    // but every line it queued must arrive whole.
    std::thread rt ([&realtimeAccepted] {
        for (int i = 0; i < perThread; ++i)
            if (QLLogger::logRealtime (("R line " + std::to_string (i) + " from the audio thread").c_str()))
                ++realtimeAccepted;
    });
    // All writers finish before flush(), so nothing is still being queued while the file is read.
    a.join();
    b.join();
    rt.join();
    QLLogger::flush();

    const auto lines = home.lines();
    ASSERT_FALSE (lines.empty());
    EXPECT_EQ (lines[0], header);
    const std::regex blockingLine (R"(\[\d+\] ([AB]) line (\d+) with some padding text)");
    const std::regex realtimeLine (R"(\[\d+\] R line (\d+) from the audio thread)");
    int counts[2] = { 0, 0 };
    int realtime = 0, lastRealtime = -1;
    // Index 0 is the header, already checked above.
    for (size_t i = 1; i < lines.size(); ++i)
    {
        std::smatch m;
        if (std::regex_match (lines[i], m, blockingLine))
            ++counts[m[1] == "A" ? 0 : 1];
        else if (std::regex_match (lines[i], m, realtimeLine))
        {
            const int n = std::stoi (m[1]);
            // The realtime writer numbers its lines upwards, so any line reordered within the
            // queue breaks the strictly rising sequence.
            EXPECT_GT (n, lastRealtime) << "queued lines keep their order";
            lastRealtime = n;
            ++realtime;
        }
        else
            ADD_FAILURE() << "torn line " << i << ": " << lines[i];
    }
    EXPECT_EQ (counts[0], perThread);
    EXPECT_EQ (counts[1], perThread);
    // Every line logRealtime reported as accepted must be in the file, and none it refused.
    EXPECT_EQ (realtime, realtimeAccepted.load());
    // At least one realtime line must get through, so the test would fail if logRealtime refused
    // everything.
    EXPECT_GT (realtime, 0);
}

TEST (QLLogger, RealtimeLinesReachTheFileWithoutAnotherWriter)
{
    TempHome home;
    ScopedHome scoped (home.dir.getFullPathName().toRawUTF8());
    QLLogger::open();

    const std::string longText (500, 'x');
    ASSERT_TRUE (QLLogger::logRealtime ("NAN_OUTFACTOR in readSinc: outFactor=nan", true));
    ASSERT_TRUE (QLLogger::logRealtime (longText.c_str()));

    // Nobody calls flush(): the background writer must move the lines and flush the first.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
    std::vector<std::string> lines;
    // Polls every 10 ms for up to 5 s, stopping once the header and both lines are present.
    while (std::chrono::steady_clock::now() < deadline)
    {
        lines = home.lines();
        if (lines.size() >= 3)
            break;
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    ASSERT_EQ (lines.size(), 3u);
    EXPECT_TRUE (std::regex_match (lines[1], std::regex (R"(\[\d+\] NAN_OUTFACTOR in readSinc: outFactor=nan)")));
    // The 500 'x' characters passed in arrive as exactly 383.
    EXPECT_TRUE (std::regex_match (lines[2], std::regex (R"(\[\d+\] x{383})"))) << "cut to the queue's line length";
}
