#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace orrin
{
// A circular line of doubles. write() advances first and then stores, so read (0) is the value
// just written and read (d) the value written d writes ago.
class SimpleDelay
{
public:
    SimpleDelay() = default;

    // The line holds `length` zeros afterwards. Allocates only when it grows past the memory it
    // holds, so from preparation only.
    void prepare (int length)
    {
        buffer.assign (static_cast<size_t> (juce::jmax (0, length)), 0.0);
        writePosition = 0;
    }

    void clear() noexcept
    {
        std::fill (buffer.begin(), buffer.end(), 0.0);
        writePosition = 0;
    }

    int getLength() const noexcept { return static_cast<int> (buffer.size()); }

    void write (double value) noexcept
    {
        const auto length = getLength();
        if (length == 0)
            return;

        writePosition = writePosition + 1 >= length ? 0 : writePosition + 1;
        buffer[static_cast<size_t> (writePosition)] = value;
    }

    // A delay outside 0..length-1 would wrap onto the wrong sample; it reads the nearest end of
    // the line instead. An unprepared line reads silence.
    double read (int delay) const noexcept
    {
        const auto length = getLength();
        if (length == 0)
            return 0.0;

        const auto d = juce::jlimit (0, length - 1, delay);
        auto index = writePosition - d;
        if (index < 0)
            index += length;
        return buffer[static_cast<size_t> (index)];
    }

    std::vector<double> buffer;
    int32_t writePosition = 0;

private:
    JUCE_DECLARE_NON_COPYABLE (SimpleDelay)
};
} // namespace orrin
