#pragma once

namespace QuenloftCore
{
// Told about every new grain of the display voice, on the audio thread, at the moment the grain
// starts. An implementation must return without blocking, allocating or locking: it runs inside
// the audio callback once per grain.
class GrainListener
{
public:
    virtual ~GrainListener() = default;

    // noticeIndex        the voice's notice count before this call (it grows by one per call)
    // position1, 2       read position in slot 1 / slot 2 as a fraction of the slot's length
    // sizeMs             grain size in milliseconds
    // gain               the grain's gain, times the voice's envelope unless grains follow it
    // readRate           read-rate factor (1 = the sample's own speed)
    // length1, length2   slot lengths in seconds
    // spacing            samples to the next grain's start
    // level              normalised level of slot 1 under the grain (0 = -60 dB, 1 = 0 dB)
    // compressedLevel    that level after the grain's compression curve
    // startTime          the grain's start in seconds on the block clock
    // windowShape        0.0001..1
    // morphGain1, 2      read gains of slot 1 / slot 2 from the morph
    // compressionGain1, 2  read gains of slot 1 / slot 2 from the levelling
    virtual void grainCreated (int noticeIndex, float position1, float position2, float sizeMs, float gain,
                               float readRate, float length1, float length2, float spacing, float level,
                               float compressedLevel, double startTime, float windowShape, float morphGain1,
                               float morphGain2, float compressionGain1, float compressionGain2) = 0;
};
} // namespace QuenloftCore
