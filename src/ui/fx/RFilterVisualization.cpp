/*
 * Draws a filter's frequency response and lets a drag set cutoff and resonance. The dragged x and
 * y go to every connected parameter. paint solves the biquad for the current point and type,
 * samples its response on a log frequency scale and turns it into a filled, stroked path. A second
 * curve at the modulated display values is drawn when modulation is routed and active. Both paths
 * are cached by point and type and rebuilt only when these change or the size does.
 */
#include "ui/fx/RFilterVisualization.h"

#include "ui/widgets/VisualizedParameterConnection.h"

#include <cmath>
#include <complex>

RFilterVisualization::RFilterVisualization (SourceInfo& sourceToUse, QuenloftCore::MPF* cutoff,
                                            QuenloftCore::MPF* resonance, juce::AudioParameterChoice* type,
                                            TimerService& timers)
    : source (sourceToUse), cutoffParameter (cutoff), resonanceParameter (resonance), typeParameter (type),
      timerService (timers)
{
    // The solver and computeResponse must use the same rate, or the curve's frequencies would not
    // match the coefficients.
    solver.sampleRate = (float) sampleRate;
    timerService.addComponent (this);
}

RFilterVisualization::~RFilterVisualization()
{
    timerService.removeComponent (this);
}

void RFilterVisualization::mouseDown (const juce::MouseEvent& e)
{
    dragStart = e.getPosition().toFloat();
    const auto valueOf = [] (juce::AudioProcessorParameter* p) { return p->getValue(); };
    // Normalised values at the press; the drag offsets are added to these.
    dragStartValues = { valueOf (cutoffParameter), valueOf (resonanceParameter) };
}

void RFilterVisualization::mouseDrag (const juce::MouseEvent& e)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto dx = (float) e.x - dragStart.x;
    const auto dy = (float) e.y - dragStart.y;
    const auto newX = dragStartValues.x + dragSensitivity * dx / w;
    // Upward motion raises resonance, and vertically it takes 1.5 times the height to cover what
    // the width covers horizontally.
    const auto newY = dragStartValues.y + dragSensitivity * -dy / (1.5f * h);
    x = juce::jlimit (0.0f, 1.0f, newX);
    y = juce::jlimit (0.0f, 1.0f, newY);

    // Copies: a write can reach code that edits the lists.
    for (auto* c : std::vector<VisualizedParameterConnection*> (xConnections))
    {
        c->notifySlider (x);
        c->setParameterFromUi (x);
    }
    for (auto* c : std::vector<VisualizedParameterConnection*> (yConnections))
    {
        c->notifySlider (y);
        c->setParameterFromUi (y);
    }
}

bool RFilterVisualization::modulatedCurveShown() const
{
    const auto routed = ! cutoffParameter->getModulations().empty() || ! resonanceParameter->getModulations().empty();
    // Even with routings, only the static curve is shown while the cutoff parameter reports that
    // it is resting.
    return routed && ! cutoffParameter->resting.load();
}

std::vector<RFilterVisualization::FRPoint> RFilterVisualization::computeResponse (const QuenloftCore::BiquadSolver& s)
{
    std::vector<FRPoint> points;
    points.reserve ((size_t) numPoints);
    const double b0 = s.b0, b1 = s.b1, b2 = s.b2, a1 = s.a1, a2 = s.a2;
    for (int i = 0; i < numPoints; ++i)
    {
        // Log spacing from 20 Hz at i = 0 to 20 x 1100 = 22000 Hz at the last point.
        const auto f = 20.0 * std::pow (1100.0, (double) i / (numPoints - 1));
        const auto w = juce::MathConstants<double>::twoPi * f / sampleRate;
        // z is e^(-jw), so hz is the transfer function evaluated on the unit circle.
        const auto z = std::polar (1.0, -w);
        const auto z2 = z * z;
        const auto hz = (b0 + b1 * z + b2 * z2) / (1.0 + a1 * z + a2 * z2);
        // Floors the magnitude at 1e-12 (-240 dB) so a zero response never takes the log of zero.
        const auto gain = 20.0 * std::log10 (std::max (std::abs (hz), 1e-12));
        points.push_back ({ (float) f, (float) gain });
    }
    return points;
}

juce::Path RFilterVisualization::makePath (const std::vector<FRPoint>& response, float w, float h)
{
    juce::Path path;
    const auto last = (float) (response.size() - 1);
    for (size_t i = 0; i < response.size(); ++i)
    {
        const auto px = w * (float) i / last;
        // +30 dB maps to the top, -30 dB to the bottom and 0 dB to half the height; values outside
        // that range fall outside the component.
        const auto py = h * (1.0f - (response[i].gain + 30.0f) / 60.0f);
        if (i == 0)
            path.startNewSubPath (px, py);
        else
            path.lineTo (px, py);
    }
    // The closing edges run 2 px below the bottom, so they and their 2 px stroke stay out of
    // sight.
    path.lineTo (w, h + 2.0f);
    path.lineTo (0.0f, h + 2.0f);
    path.closeSubPath();
    return path;
}

void RFilterVisualization::solveFilter (juce::Path& path, float px, float py,
                                        std::optional<juce::Point<float>>& lastPoint, int& lastTypeOfPath)
{
    const auto type = typeParameter->getIndex();
    const juce::Point<float> point { px, py };
    // Same point and type as the last build: the cached path is kept and builds stays unchanged.
    if (lastPoint.has_value() && *lastPoint == point && lastTypeOfPath == type)
        return;

    lastPoint = point;
    lastTypeOfPath = type;
    solver.solveCoefficients (type, px, py);
    path = makePath (computeResponse (solver), (float) getWidth(), (float) getHeight());
    ++builds;
}

std::tuple<float, float, int, bool, float, float> RFilterVisualization::drawnStateNow()
{
    const auto shown = modulatedCurveShown();
    // Returns every value the picture depends on; the modulated values read as zero when that
    // curve is hidden or a value is NaN, matching what paint draws.
    const auto orZero = [shown] (float v) { return ! shown || std::isnan (v) ? 0.0f : v; };
    return { x, y, typeParameter->getIndex(), shown, orZero (cutoffParameter->displayValue.load()),
             orZero (resonanceParameter->displayValue.load()) };
}

void RFilterVisualization::paint (juce::Graphics& g)
{
    const auto h = (float) getHeight();
    const auto shown = modulatedCurveShown();

    // The static curve always follows the dragged point, not the parameters' live values.
    solveFilter (staticPath, x, y, lastStaticPoint, lastStaticType);
    if (shown)
    {
        const auto orZero = [] (float v) { return std::isnan (v) ? 0.0f : v; };
        solveFilter (modulatedPath, orZero (cutoffParameter->displayValue.load()),
                     orZero (resonanceParameter->displayValue.load()), lastModulatedPoint, lastModulatedType);
    }

    const auto gradient = [&] { return juce::ColourGradient (source.colour (15), 0.0f, 0.0f, source.colour (16), 0.0f, h, false); };
    g.setGradientFill (gradient());
    g.fillPath (staticPath);
    if (shown)
    {
        g.setGradientFill (gradient());
        g.fillPath (modulatedPath);
    }

    const juce::PathStrokeType stroke (2.0f, juce::PathStrokeType::beveled, juce::PathStrokeType::butt);
    if (shown)
    {
        // Under a modulated curve the static one is stroked dimmed, so the live curve stands out.
        g.setColour (source.colour (2).withAlpha ((juce::uint8) 0x59));
        g.strokePath (staticPath, stroke);
        g.setColour (source.colour (2));
        g.strokePath (modulatedPath, stroke);
    }
    else
    {
        g.setColour (source.colour (2));
        g.strokePath (staticPath, stroke);
    }
}

void RFilterVisualization::resized()
{
    // The curves are in pixels: a new size needs them built again.
    lastStaticPoint.reset();
    lastModulatedPoint.reset();
}
