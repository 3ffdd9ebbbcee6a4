#pragma once

#include <malloc.h>

#include <cstddef>

// Watches the heap bytes in use from construction on. grew() catches a buffer that is enlarged or
// an allocation that is kept; one that is freed again before grew() is not seen. Counts malloc
// as well as new, so juce::HeapBlock storage is covered.
class AllocationProbe
{
public:
    AllocationProbe() noexcept : before (inUse()) {}

    bool grew() const noexcept { return inUse() > before; }

    static std::size_t inUse() noexcept
    {
        const auto info = mallinfo2();
        return info.uordblks + info.hblkhd;
    }

private:
    std::size_t before;
};
