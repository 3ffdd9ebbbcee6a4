#pragma once

namespace QuenloftCore
{
// The per-grain compression curves. Each maps a level in normalised decibels (0 = -60 dB,
// 1 = 0 dB) to the level the grain should come out at, under an amount 0..1; the third argument
// is a reference level that only the inverse curve uses. They keep no state, so a voice may hold
// them as plain function pointers.
using CompressionCurve = float (*) (float level, float amount, float third);

// Pushes levels away from the reference: at amount 0 the level is doubled, from 0.25 on every
// level maps to 0. Clamped to 0..1.
float inverseCompFunction (float level, float amount, float third) noexcept;

// Lifts every level by 0.6 * amount and compresses what lands above 0.85 by 2^(6 * amount).
float thresholdCompFunction (float level, float amount, float third) noexcept;

// (1.15 level)^(2^(-3 amount)) / 1.15: bends the whole range towards the top.
float radicalCompFunction (float level, float amount, float third) noexcept;

namespace GrainCompression
{
// Lowest RMS and normalised level a range is measured at, so silence gets a finite gain.
constexpr float rmsFloor = 0.001f;
constexpr float levelFloor = 0.01f;

// Normalised decibels of an RMS, floored as above; a NaN RMS counts as the floor.
float normalisedLevel (float rms) noexcept;
// The floored RMS a normalised level was measured from.
float flooredRms (float rms) noexcept;
// Linear amplitude of a normalised level: 10^((60 level - 60) / 20).
float amplitudeForLevel (float level) noexcept;
} // namespace GrainCompression
} // namespace QuenloftCore
