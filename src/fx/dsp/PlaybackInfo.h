#pragma once

#include <cstdint>

namespace orrin
{
// The host transport as the block processing last saw it, handed to every effect once per block.
// A host that reports no tempo leaves the tempo at its start value, which is the same 120 bpm
// fallback the modulators use, so a synced delay and a synced LFO agree.
struct PlaybackInfo
{
    double position = 0.0; // quarter notes, never below 0
    double tempo = 120.0;  // beats per minute
    bool tempoChanged = false;
    std::int32_t bar = 0;
    bool newBar = false;
    bool playing = false;
    bool playingChanged = false;
    double lastBarStart = 0.0; // quarter notes
    std::int32_t numerator = 4;
};
} // namespace orrin
