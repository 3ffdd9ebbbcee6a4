#include "engine/QLLogger.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <thread>

namespace
{
std::int64_t steadyMilliseconds() noexcept
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds> (
        std::chrono::steady_clock::now().time_since_epoch());
    return (std::int64_t) (ns.count() / 1000000);
}

// Bounded multi-producer queue of fixed-size lines (after Vyukov's bounded queue: every cell
// carries a sequence number that tells producers and the consumer whose turn it is). Producers
// never block or allocate; the single consumer runs under the log mutex.
class RealtimeQueue
{
public:
    RealtimeQueue()
    {
        for (std::size_t i = 0; i < capacity; ++i)
            cells[i].sequence.store (i, std::memory_order_relaxed);
    }

    bool push (std::int64_t ms, const char* text, bool flushSoon) noexcept
    {
        auto pos = enqueuePos.load (std::memory_order_relaxed);
        Cell* cell = nullptr;
        for (;;)
        {
            cell = &cells[pos & (capacity - 1)];
            const auto seq = cell->sequence.load (std::memory_order_acquire);
            const auto diff = (std::int64_t) seq - (std::int64_t) pos;
            if (diff == 0)
            {
                if (enqueuePos.compare_exchange_weak (pos, pos + 1, std::memory_order_relaxed))
                    break;
            }
            else if (diff < 0)
            {
                return false; // full
            }
            else
            {
                pos = enqueuePos.load (std::memory_order_relaxed);
            }
        }

        cell->ms = ms;
        cell->flushSoon = flushSoon;
        int n = 0;
        if (text != nullptr)
            for (; n < QLLogger::maxRealtimeTextLength && text[n] != '\0'; ++n)
                cell->text[(std::size_t) n] = text[n];
        cell->text[(std::size_t) n] = '\0';
        cell->sequence.store (pos + 1, std::memory_order_release);
        return true;
    }

    // Consumer side; the caller holds the log mutex. Returns true when a drained line asked for a
    // flush.
    template <typename Write>
    bool drain (Write&& write)
    {
        bool wantsFlush = false;
        for (;;)
        {
            auto& cell = cells[dequeuePos & (capacity - 1)];
            if (cell.sequence.load (std::memory_order_acquire) != dequeuePos + 1)
                return wantsFlush;
            write (cell.ms, cell.text.data());
            wantsFlush = wantsFlush || cell.flushSoon;
            cell.sequence.store (dequeuePos + capacity, std::memory_order_release);
            ++dequeuePos;
        }
    }

private:
    static constexpr std::size_t capacity = 256; // a power of two

    struct Cell
    {
        std::atomic<std::size_t> sequence { 0 };
        std::int64_t ms = 0;
        bool flushSoon = false;
        std::array<char, QLLogger::maxRealtimeTextLength + 1> text {};
    };

    std::array<Cell, capacity> cells;
    std::atomic<std::size_t> enqueuePos { 0 };
    std::size_t dequeuePos = 0;
};

RealtimeQueue& realtimeQueue()
{
    static RealtimeQueue queue;
    return queue;
}

void writeLineLocked (std::ofstream& out, std::int64_t ms, const char* text)
{
    out << '[' << ms << "] " << text << '\n';
}

void drainLocked()
{
    auto& out = QLLogger::stream();
    const bool wantsFlush = realtimeQueue().drain ([&out] (std::int64_t ms, const char* text) {
        if (out.is_open())
            writeLineLocked (out, ms, text);
    });
    if (wantsFlush && out.is_open())
        out.flush();
}

// Moves the audio thread's lines into the file a few times a second.
class BackgroundWriter
{
public:
    BackgroundWriter() : thread ([this] { run(); }) {}

    ~BackgroundWriter()
    {
        {
            const std::lock_guard<std::mutex> lock (wakeMutex);
            stopRequested = true;
        }
        wake.notify_one();
        thread.join();

        const std::lock_guard<std::mutex> lock (QLLogger::mutex());
        drainLocked();
    }

    BackgroundWriter (const BackgroundWriter&) = delete;
    BackgroundWriter& operator= (const BackgroundWriter&) = delete;

private:
    void run()
    {
        std::unique_lock<std::mutex> lock (wakeMutex);
        while (! stopRequested)
        {
            wake.wait_for (lock, std::chrono::milliseconds (50));
            lock.unlock();
            {
                const std::lock_guard<std::mutex> logLock (QLLogger::mutex());
                drainLocked();
            }
            lock.lock();
        }
    }

    std::mutex wakeMutex;
    std::condition_variable wake;
    bool stopRequested = false;
    std::thread thread;
};

// Created by the first open(), after the mutex, the stream and the queue, so that it is destroyed
// before them at exit and can still write what is left.
void ensureBackgroundWriter()
{
    static BackgroundWriter writer;
}
} // namespace

std::mutex& QLLogger::mutex()
{
    static std::mutex m;
    return m;
}

std::ofstream& QLLogger::stream()
{
    static std::ofstream s;
    return s;
}

std::atomic<bool>& QLLogger::enabled()
{
    static std::atomic<bool> e { false };
    return e;
}

std::string QLLogger::filePath()
{
    if (const char* home = std::getenv ("HOME"))
        return std::string (home) + "/Documents/quenloft_debug.txt";
    return "/tmp/quenloft_debug.txt";
}

void QLLogger::open()
{
    auto& m = mutex();
    auto& out = stream();
    realtimeQueue();

    {
        const std::lock_guard<std::mutex> lock (m);

        // Lines still queued belong to the file being closed.
        drainLocked();
        if (out.is_open())
        {
            out.flush();
            out.close();
        }
        out.clear();

        out.open (filePath(), std::ios::out | std::ios::trunc);
        if (out.is_open())
        {
            out << "=== Quenloft debug log ===\n";
            out.flush();
        }

        // Report the log as off when the file could not be created.
        enabled().store (out.is_open() && out.good());
    }

    ensureBackgroundWriter();
}

void QLLogger::log (const std::string& text)
{
    if (! enabled().load())
        return;

    const auto ms = steadyMilliseconds();
    const std::lock_guard<std::mutex> lock (mutex());
    drainLocked();
    auto& out = stream();
    if (out.is_open())
        writeLineLocked (out, ms, text.c_str());
}

bool QLLogger::logRealtime (const char* text, bool flushSoon) noexcept
{
    if (! enabled().load())
        return false;

    return realtimeQueue().push (steadyMilliseconds(), text, flushSoon);
}

void QLLogger::flush()
{
    const std::lock_guard<std::mutex> lock (mutex());
    drainLocked();
    auto& out = stream();
    if (out.is_open())
        out.flush();
}
