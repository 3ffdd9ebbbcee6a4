#pragma once

namespace QuenloftCore
{
class ModifiersState;

// A modulation source. One object serves every voice; whatever differs between voices lives in
// the ModifiersState handed to valueAt. Everything here runs on the audio thread.
class Modifier
{
public:
    // Modulator ids index the per-voice memo arrays, so they lie in 1 .. maxModifierId.
    static constexpr int maxModifierId = 19;

    Modifier (int idToUse, bool defaultBipolarToUse, bool cacheByTimeToUse) noexcept
        : id (idToUse), defaultBipolar (defaultBipolarToUse), cacheByTime (cacheByTimeToUse)
    {
    }

    virtual ~Modifier() = default;

    // Output for the voice whose state is passed, at t samples since that voice's note start.
    virtual float valueAt (float t, ModifiersState& state) = 0;

    // An outside value (the wheel positions); the other modulators ignore it.
    virtual void setValue (float value) {}

    // The unmodulated depth: the amount parameter's current normalised value.
    virtual float getAmount() = 0;

    // Called after every block of numSamples samples.
    virtual void endOfBuffer (int numSamples) {}

    int id;
    // What the last valueAt computed as depth (for any voice); bipolar routings centre on half of it.
    float depth = 0.0f;
    // A new routing from this modulator starts bipolar.
    bool defaultBipolar;
    // Asked again for the same voice at the same t, the memo may answer instead of valueAt.
    bool cacheByTime;
};
} // namespace QuenloftCore
