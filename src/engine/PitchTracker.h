#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <complex>
#include <cstddef>
#include <limits>
#include <memory>
#include <vector>

namespace QuenloftCore
{
// One analysis frame of the pitch tracker. pathCosts holds, in turn, the frame's observation
// values and then its Viterbi path costs.
struct Frame
{
    static constexpr int binCount = 1661; // 1/20 semitone bins from MIDI note 17 to 100
    static constexpr int maxCandidates = 4;

    bool unvoiced = true;
    float rms = 0.0f;
    float frequency = 0.0f;
    double voicedProbability = 0.0;
    int candidateCount = 0;
    std::array<float, maxCandidates> candidateFrequencies {};
    std::array<float, maxCandidates> candidateProbabilities {};
    std::array<double, binCount> pathCosts;
    std::array<int, binCount> backPointers;
    float minPathCost = 0.0f;

    Frame();
};

// Ring of input samples; the tracker reads each frame centred on readIndex.
struct CircularBuffer
{
    static constexpr int size = 30000;

    std::vector<float> data = std::vector<float> ((size_t) size, 0.0f);
    int readIndex = 0;
    int writeIndex = 0;

    void write (const float* samples, int count) noexcept;
    // count samples starting at start (any integer; wraps in both directions).
    void read (int start, float* dest, int count) const noexcept;
};

// The per-frame stages: level gate, YIN through the FFT, voicing probability from a Beta(2, 8)
// prior over 100 thresholds, and a Viterbi step over the pitch bins.
class Analyzer
{
public:
    static constexpr int frameRingSize = 600;

    // The analysis window (odd) at a rate, and the order of the FFT that holds twice it.
    static int windowSizeFor (float sampleRate) noexcept;
    static int fftOrderFor (float sampleRate) noexcept;
    static int transitionHalfWidthFor (float sampleRate) noexcept;

    void prepare (float sampleRate);

    void processFrame (std::vector<Frame>& frames, int frameIndex, const CircularBuffer& input);
    void findHarmonicInfo (std::vector<Frame>& frames, int frameIndex) const;

    int windowSize = 0;
    int fftSize = 0;
    int transitionHalfWidth = 0;
    std::vector<double> transitionCosts;
    std::array<double, 100> thresholdPrior {};

private:
    void updateGate (float rms) noexcept;
    void runYin (Frame& frame);
    void computeProbabilities (Frame& frame);
    void viterbiStep (Frame& frame, const Frame& previous);

    float sr = 44100.0f;
    float fps = 44100.0f / 4096.0f;
    int tauMin = 1, tauMax = 1;

    float gateGain = 0.0f, gateHold = 0.0f, gateStep = 0.0f;
    int gateState = 0;

    std::unique_ptr<juce::dsp::FFT> fft;
    std::vector<float> samples, fftBuffer, energy, difference, normalised;
    std::array<float, Frame::maxCandidates> candidateValues {};
    std::array<int, Frame::maxCandidates> candidateLags {};
    std::vector<double> observation;
};

// Finds the pitch of a monophonic signal block by block (blocks of 4096 samples, one frame per
// hop). Meant to live for one analysis; the frame ring is large (about 12 MB), so it is built on
// the thread that analyses, never on the audio thread.
class YinPitchTracker
{
public:
    static constexpr int hop = 4096;
    static constexpr float minSampleRate = 8000.0f;
    static constexpr float maxSampleRate = 192000.0f;

    // Returns false, leaving the tracker inert (no frames, NaN frequency), for a rate that is not
    // finite or lies outside minSampleRate..maxSampleRate: above it a frame no longer fits the
    // input ring, below it the transition table grows without bound.
    bool prepare (float sampleRate);
    static bool canAnalyse (float sampleRate) noexcept;

    // The most heap memory a tracker holds at once when prepared for this rate and fed: most of
    // it the frame ring, about 12 MB at any rate it analyses, then the FFT's, which grows with the
    // rate (2 MB at 192 kHz).
    static std::size_t workingBytes (float sampleRate) noexcept;

    // Appends hop samples and analyses every frame that became complete. Returns the number of
    // frames analysed.
    int pushBlock (const float* block);

    // Of the last frame analysed: NaN when it was unvoiced.
    float getFrequency() const noexcept { return currentFrequency; }
    float getRms() const noexcept { return currentRms; }
    // The last frame analysed, or nullptr before the first.
    const Frame* getLastFrame() const noexcept;

    const Analyzer& getAnalyzer() const noexcept { return analyzer; }

private:
    Analyzer analyzer;
    CircularBuffer input;
    std::vector<Frame> frames;
    int frameIndex = 0;
    int lastFrame = -1;
    bool prepared = false;
    float currentFrequency = std::numeric_limits<float>::quiet_NaN();
    float currentRms = 0.0f;
};
} // namespace QuenloftCore
