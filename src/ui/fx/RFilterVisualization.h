#pragma once

#include "engine/BiquadSolver.h"
#include "params/MPF.h"
#include "ui/theme/SourceInfo.h"
#include "ui/widgets/REffectVisualization.h"
#include "ui/widgets/TimerService.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <tuple>
#include <vector>

// The per-grain filter's response display: the magnitude response as a filled curve over a
// logarithmic frequency axis, a second curve for the modulated values while notes play, and a
// drag that sets cutoff (across) and resonance (up and down). The shared 60 Hz timer repaints
// it; a curve is computed again only when its point or the filter type changed. Message thread
// only.
class RFilterVisualization : public REffectVisualization,
                             public AnimatedDrawing<std::tuple<float, float, int, bool, float, float>>
{
public:
    struct FRPoint
    {
        float frequency; // Hz
        float gain;      // dB
    };

    static constexpr int numPoints = 400;
    static constexpr double sampleRate = 44100.0;

    RFilterVisualization (SourceInfo& source, QuenloftCore::MPF* cutoff, QuenloftCore::MPF* resonance,
                          juce::AudioParameterChoice* type, TimerService& timers);
    ~RFilterVisualization() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override;
    void resized() override;
    // The point, the type, whether the modulated curve shows and its point (0, 0 while hidden).
    std::tuple<float, float, int, bool, float, float> drawnStateNow() override;

    // Rebuilds the path as the response at (x, y) for the current filter type unless the point
    // and the type equal the ones it was last built from; lastPoint and lastTypeOfPath hold those
    // for this path and are updated.
    void solveFilter (juce::Path& path, float x, float y, std::optional<juce::Point<float>>& lastPoint, int& lastTypeOfPath);

    // The response of a solved filter at the 400 frequencies 20 * 1100^(i/399) Hz.
    static std::vector<FRPoint> computeResponse (const QuenloftCore::BiquadSolver& solver);
    // The curve of a response in a w x h display: +30 dB at the top, -30 dB at the bottom,
    // closed 2 px below the bottom edge.
    static juce::Path makePath (const std::vector<FRPoint>& response, float w, float h);

    // True when a routing targets cutoff or resonance and a voice has stored a modulated value
    // of the cutoff since the modulators last rested.
    bool modulatedCurveShown() const;

    SourceInfo& source;
    QuenloftCore::BiquadSolver solver;
    QuenloftCore::MPF* cutoffParameter;
    QuenloftCore::MPF* resonanceParameter;
    juce::AudioParameterChoice* typeParameter;
    juce::Point<float> dragStart;
    juce::Point<float> dragStartValues;
    float dragSensitivity = 0.5f;
    std::optional<juce::Point<float>> lastStaticPoint;
    std::optional<juce::Point<float>> lastModulatedPoint;
    juce::Path staticPath;
    juce::Path modulatedPath;
    // One remembered type per curve: after a type change each curve is rebuilt at its next paint,
    // also a modulated curve whose point stays put.
    int lastStaticType = -1;
    int lastModulatedType = -1;
    // Counts curve computations, so that an unchanged repaint can be seen to compute nothing.
    int builds = 0;

private:
    TimerService& timerService;

    JUCE_DECLARE_NON_COPYABLE (RFilterVisualization)
};
