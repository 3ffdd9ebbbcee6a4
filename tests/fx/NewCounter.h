#pragma once

// Counts the calls of the global operator new that the current thread makes while a counter is
// alive (std::function, std::vector, juce::String and JUCE's containers all allocate through it).
namespace quenloft_test
{
class ScopedNewCounter
{
public:
    ScopedNewCounter() noexcept;
    ~ScopedNewCounter();

    ScopedNewCounter (const ScopedNewCounter&) = delete;
    ScopedNewCounter& operator= (const ScopedNewCounter&) = delete;

    long count() const noexcept { return calls; }

private:
    long calls = 0;
    ScopedNewCounter* previous = nullptr;

    friend void countNew() noexcept;
};

void countNew() noexcept;
} // namespace quenloft_test
