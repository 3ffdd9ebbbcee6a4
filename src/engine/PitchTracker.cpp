/*
 * Estimates the pitch of incoming audio one frame per hop. YinPitchTracker writes each block into
 * a CircularBuffer, and whenever more than half a window is written past the read index,
 * Analyzer::processFrame reads a window centred on that index, gates it, finds YIN dips through an
 * FFT autocorrelation, and turns them into probabilities with a Beta(2, 8) prior over 100
 * thresholds. A Viterbi step over pitch bins then links the frame to the previous slot of a ring
 * of Frames, and findHarmonicInfo turns the cheapest path into a frequency. prepare must succeed
 * before pushBlock does anything, and the Analyzer's scratch buffers and gate state carry over
 * from frame to frame.
 */
#include "engine/PitchTracker.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace QuenloftCore
{
namespace
{
// A frame RMS at or above this keeps the gate opening. The attack, hold and release times are in
// seconds and become frame counts through fps.
constexpr float gateThreshold = 1.0e-4f; // -80 dB
constexpr float gateAttack = 0.05f, gateHoldTime = 0.05f, gateRelease = 0.01f;
// MIDI notes that bound both the lag search and the bins: bin 0 is note 17, and each bin is a
// twentieth of a semitone.
constexpr int lowestNote = 17, highestNote = 100;

// Rounds halves away from zero, as the bin and width rules ask.
int roundHalfAway (double v) noexcept { return (int) std::round (v); }

// Cumulative distribution of Beta(2, 8).
double beta28Cdf (double x) noexcept
{
    // Closed form of the CDF, 1 - (1-x)^9 - 9x(1-x)^8. prepare takes its differences over 100
    // equal steps, so the priors add up to 1.
    const double y = 1.0 - x;
    return 1.0 - std::pow (y, 9.0) - 9.0 * x * std::pow (y, 8.0);
}
} // namespace

Frame::Frame()
{
    // A slot that has not been analysed yet reads as having no path. Its costs are flat, and a -1
    // back pointer makes findHarmonicInfo report unvoiced.
    pathCosts.fill (0.5);
    backPointers.fill (-1);
}

void CircularBuffer::write (const float* samples, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        // Wraps at size with no check against readIndex, so writing more than size samples ahead
        // overwrites the oldest ones.
        data[(size_t) writeIndex] = samples[i];
        writeIndex = (writeIndex + 1) % size;
    }
}

void CircularBuffer::read (int start, float* dest, int count) const noexcept
{
    // The double modulo wraps a negative start, such as a window reaching back before index 0:
    // with size 8, start -3 becomes 5.
    int pos = ((start % size) + size) % size;
    for (int i = 0; i < count; ++i)
    {
        dest[i] = data[(size_t) pos];
        pos = pos + 1 == size ? 0 : pos + 1;
    }
}

//==============================================================================
int Analyzer::windowSizeFor (float sampleRate) noexcept
{
    // Forced odd by the |1, so the window has a centre sample. At 44100 Hz this is ceil(6243.2) =
    // 6244, which becomes 6245.
    return (int) std::ceil (sampleRate * 1.03f / 7.2755876f) | 1;
}

int Analyzer::fftOrderFor (float sampleRate) noexcept
{
    // One order above the window, so fftSize is at least twice the window and the circular
    // autocorrelation does not wrap over the lags in use. For 6245 samples this gives order 14 and
    // fftSize 16384.
    return (int) std::ceil (std::log2 ((double) windowSizeFor (sampleRate))) + 1;
}

int Analyzer::transitionHalfWidthFor (float sampleRate) noexcept
{
    // At 44100 Hz this is exactly 384 bins, and at 48000 Hz it rounds 352.8 up to 353.
    return roundHalfAway (4134.375 * 4096.0 / (double) sampleRate);
}

void Analyzer::prepare (float sampleRate)
{
    sr = sampleRate;
    // Frames per second, since each frame advances by one hop.
    fps = sr / (float) YinPitchTracker::hop;

    windowSize = windowSizeFor (sr);
    const int order = fftOrderFor (sr);
    fftSize = 1 << order;

    transitionHalfWidth = transitionHalfWidthFor (sr);
    const int n = transitionHalfWidth;
    // A triangle of weights with 1 at the centre n, falling to 1/(n+1) at the ends. It is mirrored
    // below.
    std::vector<float> weights ((size_t) (2 * n + 1));
    for (int k = 0; k <= n; ++k)
        weights[(size_t) k] = 2.0f * (float) (k + 1) / (float) (2 * n + 2);
    for (int k = n + 1; k <= 2 * n; ++k)
        weights[(size_t) k] = weights[(size_t) (2 * n - k)];
    // Starting at 1 stands in for the centre weight, so total is the sum of all weights. With n =
    // 1 the weights are 0.5, 1, 0.5 and the total is 2, so staying in the same bin costs -log 0.5
    // and a jump of one bin costs -log 0.25.
    float total = 1.0f;
    for (int k = 0; k <= 2 * n; ++k)
        if (k != n)
            total += weights[(size_t) k];
    transitionCosts.assign ((size_t) (2 * n + 1), 0.0);
    for (int k = 0; k <= 2 * n; ++k)
        transitionCosts[(size_t) k] = -std::log ((double) weights[(size_t) k] / (double) total);

    for (int i = 0; i < 100; ++i)
        thresholdPrior[(size_t) i] = beta28Cdf ((i + 1) / 100.0) - beta28Cdf (i / 100.0);

    const float fmin = 440.0f * std::exp2 ((float) (lowestNote - 69) / 12.0f);
    const float fmax = 440.0f * std::exp2 ((float) (highestNote - 69) / 12.0f);
    // The frequency bounds of notes 17 and 100 give the lag range. Capping tauMax at windowSize -
    // 2 keeps runYin's tau + 1 inside energy and difference.
    tauMin = std::max (1, (int) std::floor (sr / fmax));
    tauMax = std::min (windowSize - 2, (int) std::floor (sr / fmin) + 1);

    // The gate starts closed (state 0) at zero gain.
    gateGain = gateHold = gateStep = 0.0f;
    gateState = 0;

    // JUCE's real-only transform works in place on 2 * fftSize floats, hence the size of
    // fftBuffer.
    fft = std::make_unique<juce::dsp::FFT> (order);
    samples.assign ((size_t) windowSize, 0.0f);
    fftBuffer.assign ((size_t) (2 * fftSize), 0.0f);
    energy.assign ((size_t) windowSize, 0.0f);
    difference.assign ((size_t) windowSize + 1, 0.0f);
    normalised.assign ((size_t) windowSize + 1, 0.0f);
    observation.assign ((size_t) Frame::binCount, 0.0);
}

void Analyzer::updateGate (float rms) noexcept
{
    // The hold counter runs from 1 down to 0 over gateHoldTime seconds of frames.
    const float holdStep = 1.0f / (gateHoldTime * fps);

    auto attack = [this] {
        // Each attack frame closes 1/(gateAttack * fps) of the remaining gap to 1. The step is
        // recomputed every frame, so the rise slows as the gain nears 1.
        gateStep = (1.0f - gateGain) / (gateAttack * fps);
        gateGain += gateStep;
        gateState = 1;
        if (gateGain >= 1.0f)
        {
            gateGain = 1.0f;
            gateStep = 0.0f;
            gateState = 2;
        }
    };

    if (rms >= gateThreshold)
    {
        // When open (state 2) the step is 0, so the gain stays at 1. Any other state, including
        // hold and release, starts an attack from the current gain.
        if (gateState == 2)
            gateGain += gateStep;
        else
            attack();
        return;
    }

    switch (gateState)
    {
        case 1:
        case 2:
            // A signal dropping from attack or open enters hold (state 3) with the gain frozen,
            // and the first hold step is taken in this same frame.
            gateHold = 1.0f;
            gateStep = 0.0f;
            gateState = 3;
            gateHold -= holdStep;
            break;
        case 3:
            gateGain += gateStep;
            if (gateHold > 0.0f)
            {
                gateHold -= holdStep;
            }
            else
            {
                // The release step is sized so that the gain falls linearly to 0 over gateRelease
                // seconds of frames, after which the gate closes (state 0).
                gateStep = -gateGain / (gateRelease * fps);
                gateState = 4;
            }
            break;
        case 4:
            gateGain += gateStep;
            if (gateGain <= 0.0f)
            {
                gateGain = 0.0f;
                gateStep = 0.0f;
                gateState = 0;
            }
            break;
        default:
            break;
    }
}

void Analyzer::runYin (Frame& frame)
{
    const int w = windowSize;

    float running = 0.0f;
    for (int k = 0; k < w; ++k)
    {
        // Running sums of squares: energy[k] is the energy of samples 0..k.
        running += samples[(size_t) k] * samples[(size_t) k];
        energy[(size_t) k] = running;
    }

    // Autocorrelation as the inverse transform of the power spectrum; JUCE scales the inverse by
    // 1/N, so r(0) is the frame's energy.
    std::fill (fftBuffer.begin(), fftBuffer.end(), 0.0f);
    std::copy (samples.begin(), samples.end(), fftBuffer.begin());
    fft->performRealOnlyForwardTransform (fftBuffer.data());
    for (int k = 0; k < fftSize; ++k)
    {
        const float re = fftBuffer[(size_t) (2 * k)];
        const float im = fftBuffer[(size_t) (2 * k + 1)];
        fftBuffer[(size_t) (2 * k)] = re * re + im * im;
        fftBuffer[(size_t) (2 * k + 1)] = 0.0f;
    }
    fft->performRealOnlyInverseTransform (fftBuffer.data());
    const float* r = fftBuffer.data();

    // Goes one lag past tauMax, so the local-minimum test and the parabola always have a tau + 1
    // neighbour.
    const int lastTau = std::max (tauMax + 1, 1);
    difference[0] = 0.0f;
    normalised[0] = 1.0f;
    float sum = 0.0f;
    for (int tau = 1; tau <= lastTau; ++tau)
    {
        const float d = 2.0f * (r[0] - r[tau]) - energy[(size_t) (tau - 1)];
        difference[(size_t) tau] = d;
        sum += d;
        // Cumulative-mean normalisation: d(tau) over the mean of d(1..tau). The 1e-12 keeps a zero
        // mean from dividing by zero, and normalised[0] = 1 seeds the first comparison.
        normalised[(size_t) tau] = d / (sum / (float) tau + 1.0e-12f);
    }

    int count = 0;
    if (tauMin < tauMax)
    {
        for (int tau = std::max (tauMin, 1); tau < tauMax; ++tau)
        {
            const float c = normalised[(size_t) tau];
            // Only strict local minima count, so a plateau is skipped, and written negated a NaN
            // neighbour is skipped too.
            if (! (normalised[(size_t) (tau - 1)] > c && c < normalised[(size_t) (tau + 1)]))
                continue;

            // Keep the four smallest in ascending order; an equal value goes behind the earlier lag.
            int pos = count;
            // Insertion into a sorted list of at most four. With values 0.2 and 0.5 held, a new
            // 0.3 lands at 1 and pushes 0.5 to 2. Once four are held, a larger value gives pos 4
            // and is dropped, and otherwise the last one falls off.
            while (pos > 0 && c < candidateValues[(size_t) (pos - 1)])
                --pos;
            if (pos >= Frame::maxCandidates)
                continue;
            const int last = std::min (count, Frame::maxCandidates - 1);
            for (int i = last; i > pos; --i)
            {
                candidateValues[(size_t) i] = candidateValues[(size_t) (i - 1)];
                candidateLags[(size_t) i] = candidateLags[(size_t) (i - 1)];
            }
            candidateValues[(size_t) pos] = c;
            candidateLags[(size_t) pos] = tau;
            count = std::min (count + 1, Frame::maxCandidates);
        }
    }

    frame.candidateCount = count;
    for (int i = 0; i < count; ++i)
    {
        const int tau = candidateLags[(size_t) i];
        const float dm = difference[(size_t) (tau - 1)];
        const float d0 = difference[(size_t) tau];
        const float dp = difference[(size_t) (tau + 1)];
        // Parabolic refinement of the dip from its two neighbours. A zero denominator yields a
        // non-finite frequency, which processFrame later puts on no bin.
        const float delta = 0.5f * (dm - dp) / (dm - 2.0f * d0 + dp);
        frame.candidateFrequencies[(size_t) i] = sr / ((float) tau + delta);
    }
}

void Analyzer::computeProbabilities (Frame& frame)
{
    frame.candidateProbabilities.fill (0.0f);
    if (frame.candidateCount > 0)
    {
        for (int i = 0; i < 100; ++i)
        {
            const float threshold = (float) (i + 1) / 100.0f;
            // The mass goes to the shortest lag under the threshold, not to the deepest dip: for a
            // period that is not a whole number of samples a multiple of it can be the deeper dip,
            // and giving it the mass reports an octave or a twelfth below the note.
            int winner = -1;
            for (int k = 0; k < frame.candidateCount; ++k)
                if (candidateValues[(size_t) k] < threshold
                    && (winner < 0 || candidateLags[(size_t) k] < candidateLags[(size_t) winner]))
                    winner = k;
            if (winner >= 0)
                frame.candidateProbabilities[(size_t) winner] += (float) thresholdPrior[(size_t) i];
            else
                frame.candidateProbabilities[0] += (float) (0.01 * thresholdPrior[(size_t) i]);
        }
    }

    float total = 0.0f;
    for (int k = 0; k < frame.candidateCount; ++k)
        total += frame.candidateProbabilities[(size_t) k];
    // Capped below 1 so the base (1 - p) / 2 stays positive and -log(observation) stays finite on
    // bins without a candidate.
    frame.voicedProbability = std::clamp ((double) total, 0.0, 0.999999);
}

void Analyzer::viterbiStep (Frame& frame, const Frame& previous)
{
    const int n = transitionHalfWidth;
    const int lastBin = Frame::binCount - 1;
    const double* prev = previous.pathCosts.data();
    const double* costs = transitionCosts.data();

    double smallest = std::numeric_limits<double>::infinity();
    bool anyNaN = false;
    for (int i = 0; i < Frame::binCount; ++i)
    {
        // For each bin, the cheapest predecessor within ±n bins is chosen. Staying put is tried
        // first, and strict < keeps it on a tie.
        double best = prev[i] + costs[n];
        int bestJump = 0;
        const int lo = -std::min (n, i);
        const int hi = std::min (n, lastBin - i);
        for (int j = lo; j <= hi; ++j)
        {
            const double candidate = prev[i + j] + costs[n + j];
            if (candidate < best)
            {
                best = candidate;
                bestJump = j;
            }
        }
        const double cost = best - std::log (observation[(size_t) i]);
        frame.pathCosts[(size_t) i] = cost;
        frame.backPointers[(size_t) i] = i + bestJump;
        if (std::isnan (cost))
            anyNaN = true;
        else if (cost < smallest)
            smallest = cost;
    }

    // With a NaN or no finite cost, the costs are left unnormalised and minPathCost keeps its
    // earlier value.
    if (anyNaN || ! std::isfinite (smallest))
        return;

    // Shifts the cheapest cost to 0, so costs do not grow without bound from frame to frame.
    for (auto& c : frame.pathCosts)
        c -= smallest;
    frame.minPathCost = (float) smallest;
}

void Analyzer::processFrame (std::vector<Frame>& frames, int frameIndex, const CircularBuffer& input)
{
    auto& frame = frames[(size_t) frameIndex];
    const int w = windowSize;

    // The window is odd, so w - 1 - w / 2 is w / 2 and the window spans readIndex ± w / 2.
    input.read (input.readIndex - (w - 1 - w / 2), samples.data(), w);

    float squares = 0.0f;
    for (int i = 0; i < w; ++i)
        squares += samples[(size_t) i] * samples[(size_t) i];
    // The RMS is measured before the gate, and it alone decides the silence and unvoiced tests
    // below.
    frame.rms = std::sqrt (squares / (float) w);

    updateGate (frame.rms);
    for (auto& s : samples)
        s *= gateGain;

    frame.candidateCount = 0;
    frame.candidateFrequencies.fill (0.0f);
    frame.candidateProbabilities.fill (0.0f);
    frame.voicedProbability = 0.0;
    frame.frequency = 0.0f;

    // Near-silent frames skip YIN, so they keep zero candidates and a voiced probability of 0.
    if (frame.rms >= 1.0e-10f)
    {
        runYin (frame);
        computeProbabilities (frame);
    }

    const float p = (float) frame.voicedProbability;
    const double base = (1.0 - (double) p) / 2.0;
    // An unvoiced frame is left with flat costs and -1 back pointers, so the next voiced frame
    // starts its path afresh.
    frame.pathCosts.fill (base);
    frame.backPointers.fill (-1);

    if (frame.rms < 1.0e-5f || frame.voicedProbability < 0.1)
    {
        frame.unvoiced = true;
        return;
    }
    frame.unvoiced = false;

    std::fill (observation.begin(), observation.end(), base);
    for (int k = 0; k < frame.candidateCount; ++k)
    {
        const float f = frame.candidateFrequencies[(size_t) k];
        // A flat parabola can throw the refined lag anywhere; such a candidate simply lands on
        // no bin.
        const double bin = std::round (((std::log2 ((double) f) - 8.78136) * 12.0 + 69.0 - lowestNote) * 20.0);
        if (std::isfinite (bin) && bin >= 0.0 && bin <= (double) (Frame::binCount - 1))
            observation[(size_t) bin] += (double) frame.candidateProbabilities[(size_t) k] * 0.5;
    }

    // The previous slot in the ring, wrapping from 0 to the last.
    const int previous = (frameIndex - 1 + frameRingSize) % frameRingSize;
    viterbiStep (frame, frames[(size_t) previous]);
}

void Analyzer::findHarmonicInfo (std::vector<Frame>& frames, int frameIndex) const
{
    auto& frame = frames[(size_t) frameIndex];
    if (frame.unvoiced)
        return;

    // The cheapest bin, where the lowest index wins a tie.
    int best = 0;
    for (int i = 1; i < Frame::binCount; ++i)
        if (frame.pathCosts[(size_t) i] < frame.pathCosts[(size_t) best])
            best = i;

    // The frequency comes from the bin that the cheapest bin's back pointer names.
    const int bin = frame.backPointers[(size_t) best];
    if (bin < 0)
    {
        frame.unvoiced = true;
        return;
    }
    // Inverse of the binning: bin 1040 gives 1040 / 20 + 17 - 69 = 0 semitones, which is 440 Hz.
    frame.frequency = 440.0f * std::exp2 (((float) bin / 20.0f + (float) lowestNote - 69.0f) / 12.0f);
}

//==============================================================================
bool YinPitchTracker::prepare (float sampleRate)
{
    // Resets first, so a rejected rate leaves an inert tracker: pushBlock returns 0, getLastFrame
    // returns null and the frequency is NaN.
    prepared = false;
    frames.clear();
    frameIndex = 0;
    lastFrame = -1;
    currentFrequency = std::numeric_limits<float>::quiet_NaN();
    currentRms = 0.0f;
    input = CircularBuffer();

    if (! canAnalyse (sampleRate))
        return false;

    analyzer.prepare (sampleRate);
    frames.resize ((size_t) Analyzer::frameRingSize);
    prepared = true;
    return true;
}

bool YinPitchTracker::canAnalyse (float sampleRate) noexcept
{
    return std::isfinite (sampleRate) && sampleRate >= minSampleRate && sampleRate <= maxSampleRate;
}

std::size_t YinPitchTracker::workingBytes (float sampleRate) noexcept
{
    // An inert tracker holds its input ring, twice while prepare replaces it.
    const std::size_t ring = CircularBuffer::size * sizeof (float);
    if (! canAnalyse (sampleRate))
        return 2 * ring;

    // The most is held while frames are analysed (before the frame ring exists, prepare holds far
    // less): one input ring, the frame ring, the analyser's buffers and transition costs, the
    // FFT's forward and inverse tables, and a transform's scratch space, which JUCE's own FFT
    // engine takes from the heap from 256 KB on (on the stack below that).
    const auto window = (std::size_t) Analyzer::windowSizeFor (sampleRate);
    const auto fftSize = (std::size_t) 1 << Analyzer::fftOrderFor (sampleRate);
    const auto transitions = 2 * (std::size_t) Analyzer::transitionHalfWidthFor (sampleRate) + 1;
    const std::size_t frames = Analyzer::frameRingSize * sizeof (Frame);
    // The samples, energy, difference and normalised buffers come to w + w + (w+1) + (w+1) floats.
    // After them come fftBuffer, the observation bins and the transition costs.
    const std::size_t buffers = (4 * window + 2) * sizeof (float) + 2 * fftSize * sizeof (float)
                                + Frame::binCount * sizeof (double) + transitions * sizeof (double);
    const std::size_t scratch = 16 + fftSize * sizeof (std::complex<float>);
    // Scratch only counts from 256 KB on: with fftSize 16384 it is 131088 bytes, which is left
    // out.
    const std::size_t fft = 2 * fftSize * sizeof (std::complex<float>) + (scratch >= 256 * 1024 ? scratch : 0);
    // The FFT objects themselves and each allocation's bookkeeping.
    const std::size_t overhead = 4096;
    return ring + frames + buffers + fft + overhead;
}

int YinPitchTracker::pushBlock (const float* block)
{
    if (! prepared)
        return 0;

    // Each block must hold exactly hop samples.
    input.write (block, hop);

    const int half = analyzer.windowSize / 2;
    int analysed = 0;
    auto pending = [this] {
        // Samples written but not yet consumed, taken modulo the ring. A frame is analysed only
        // once more than half a window lies ahead, so the window's right half is already written.
        return ((input.writeIndex - input.readIndex) % CircularBuffer::size + CircularBuffer::size) % CircularBuffer::size;
    };
    while (pending() > half)
    {
        if (frameIndex == Analyzer::frameRingSize)
            frameIndex = 0;
        analyzer.processFrame (frames, frameIndex, input);
        // The read index moves by one hop per frame, so a single block can yield zero, one or
        // several frames.
        input.readIndex = (input.readIndex + hop) % CircularBuffer::size;
        analyzer.findHarmonicInfo (frames, frameIndex);

        const auto& frame = frames[(size_t) frameIndex];
        // NaN marks an unvoiced frame.
        currentFrequency = frame.unvoiced ? std::numeric_limits<float>::quiet_NaN() : frame.frequency;
        currentRms = frame.rms;
        lastFrame = frameIndex;
        ++frameIndex;
        ++analysed;
    }
    return analysed;
}

const Frame* YinPitchTracker::getLastFrame() const noexcept
{
    // Null until the first frame after a successful prepare.
    return lastFrame >= 0 ? &frames[(size_t) lastFrame] : nullptr;
}
} // namespace QuenloftCore
