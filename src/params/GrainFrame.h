#pragma once

#include <cstddef>

// Every grain parameter of one voice at one grain's start, as the voice needs them to set up the
// grain. Parameters refills one record in place for each new grain; the voice reads it before it
// asks for the next. The field order is fixed: 24 four-byte slots, then the three switches.
struct GrainFrame
{
    float grainSize = 1.0f;             // grain length in samples
    float position1 = 690.0f;           // 0..1 in sample slot 1
    float position2 = 50.0f;            // 0..1 in sample slot 2
    float morph = 0.5f;
    float reserved = 690.0f;            // never written; the voice reports it as the grain's position
    float spacing = 1.0f;               // samples from one grain start to the next
    float gain = 1.0f;
    float pan = 0.5f;
    float windowShape = 1.0f;
    float scan = 0.0f;
    float pitch = 1.0f;                 // read-rate factor
    float scatter = 0.0f;
    float compressorVertical = 0.0f;
    float compressorHorizontal = 0.0f;
    int compressorType = 0;
    float filterCutoff = 1.0f;
    float filterResonance = 1.0f;
    int filterType = 0;
    float blurFeedback = 1.0f;
    float blurWarp = 1.0f;
    int blurType = 0;
    float spare1 = 1.0f;                // never written
    float spare2 = 1.0f;                // never written
    int morphScaling = 0;               // the selected scaling option of "morph"
    bool filterOn = true;
    bool compressorOn = true;
    bool blurOn = false;
};

static_assert (sizeof (float) == 4 && sizeof (int) == 4, "the frame is laid out in four-byte slots");
static_assert (offsetof (GrainFrame, reserved) == 4 * 4, "slot order");
static_assert (offsetof (GrainFrame, compressorType) == 14 * 4, "slot order");
static_assert (offsetof (GrainFrame, spare1) == 21 * 4, "slot order");
static_assert (offsetof (GrainFrame, morphScaling) == 23 * 4, "slot order");
static_assert (offsetof (GrainFrame, filterOn) == 24 * 4, "the switches follow the 24 slots");
static_assert (offsetof (GrainFrame, blurOn) == 24 * 4 + 2, "switch order");
