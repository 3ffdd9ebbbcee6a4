#pragma once

#include <atomic>
#include <fstream>
#include <mutex>
#include <string>

// The engine's debug log: a text file rewritten at every start, at "$HOME/Documents/quenloft_debug.txt"
// or "/tmp/quenloft_debug.txt" when HOME is not set. Each line is "[<steady-clock ms>] <text>".
// Nothing is written before open(); when the file cannot be created the log stays disabled and
// every call returns after one atomic load.
//
// Two ways in:
//  - log() takes the mutex and may allocate, so it is for the message thread and other threads
//    that may block;
//  - logRealtime() is for the audio thread: it copies the line into a fixed lock-free queue and
//    returns; a background writer (and every log() or flush()) moves queued lines into the file.
//    Lines beyond the queue's capacity are dropped, so callers keep their own per-kind limits.
class QLLogger
{
public:
    // Longest text logRealtime() keeps; longer texts are cut.
    static constexpr int maxRealtimeTextLength = 383;

    static void open();
    static void log (const std::string& text);
    // flushSoon: the writer flushes the file right after writing this line (for the lines that must
    // reach the disk even if the program dies soon after). Returns false when the line was not
    // queued: the log is off or the queue is full.
    static bool logRealtime (const char* text, bool flushSoon = false) noexcept;
    static void flush();

    static std::string filePath();

    static std::mutex& mutex();
    static std::ofstream& stream();
    static std::atomic<bool>& enabled();
};
