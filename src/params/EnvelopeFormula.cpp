/*
 * Keeps the four-point envelope curve and the stage parameters in step both ways. movePoint
 * reshapes the points for a drag, re-derives the touched segments, publishes the list and writes
 * the matching stage or tension values to the parameters through the registered attachments.
 * applyStageValue and applySegmentTension move the points to values those attachments post. Stage
 * lengths map to x through stageFractionFor scaled by maxStageLength, and back through
 * stageValueFor; adding, removing and resetting points do nothing.
 */
#include "params/EnvelopeFormula.h"

#include "params/EnvelopeAttachment.h"
#include "platform/UnitClamp.h"

#include <cmath>

namespace
{
constexpr int numEnvelopePoints = 4;
} // namespace

EnvelopeFormula::EnvelopeFormula()
{
    points.assign (numEnvelopePoints, FormulaPoint {});
    // Starts with a zero-length attack peaking at 1, a decay to 0.5 and a release to 0; the
    // attachments' first posted updates move these to the parameter values.
    const double xs[] = { 0.0, 0.0, 0.1, 0.2 };
    const double ys[] = { 0.0, 1.0, 0.5, 0.0 };
    for (size_t i = 0; i < points.size(); ++i)
    {
        points[i].x = xs[i];
        points[i].y = ys[i];
        points[i].tension = 0.84;
    }
    for (int i = 1; i < numEnvelopePoints; ++i)
        deriveSegment (i);

    stashedTension = 0.5;
    publish();
}

juce::Point<double> EnvelopeFormula::movePoint (int index, double x, double y, bool tensionDrag)
{
    // A state restore could leave fewer points than the four stages; the missing ones are ignored.
    const auto n = static_cast<int> (points.size());
    // Point 0 stays fixed at the origin, so only points 1 to 3 can be dragged.
    if (index <= 0 || index >= n || index >= numEnvelopePoints)
        return {};

    auto& point = points[static_cast<size_t> (index)];

    if (tensionDrag)
    {
        // The attack rises, decay and release fall: pulling up bends each above its straight line.
        auto d = lastClickY - y;
        if (index == 1)
            d = -d;

        point.tension = QuenloftCore::clampToUnit (stashedTension + d);
        deriveSegment (index);
        publish();

        // Dragging point 2 uses tensionAttachments[1]; with its index 1, segmentEnd is 2 and the
        // parameter receives points[2].tension.
        if (index - 1 < static_cast<int> (tensionAttachments.size()))
        {
            auto* attachment = tensionAttachments[static_cast<size_t> (index - 1)];
            const auto segmentEnd = attachment->index + 1;
            if (attachment->index >= 0 && attachment->index < numEnvelopePoints - 1 && segmentEnd < n)
                setParameterAsHostChange (attachment->parameter, *attachment,
                                          static_cast<float> (points[static_cast<size_t> (segmentEnd)].tension));
        }
        return {};
    }

    // Later stages keep their lengths: the whole tail moves with the dragged point.
    const auto previousX = points[static_cast<size_t> (index - 1)].x;
    // Not before the previous point (a NaN x also lands there) and at most one full stage later:
    // previous x 0.1, pointer 0.6 and maxStageLength 0.33 give 0.43.
    const auto newX = ! (x >= previousX) ? previousX : std::min (x, previousX + maxStageLength);
    const auto delta = newX - point.x;
    point.x = newX;
    for (auto i = static_cast<size_t> (index) + 1; i < points.size(); ++i)
        points[i].x += delta;

    // Only the decay end has a free height, the sustain level; points 1 and 3 keep 1 and 0.
    if (index == 2)
        point.y = QuenloftCore::clampToUnit (y);

    for (int i = index; i < n; ++i)
        deriveSegment (i);
    publish();

    if (n >= numEnvelopePoints)
    {
        // A length equal to maxStageLength gives value 1; a zero length gives 0.
        const float stageValues[] = {
            stageValueFor (points[1].x / maxStageLength),
            stageValueFor ((points[2].x - points[1].x) / maxStageLength),
            static_cast<float> (points[2].y),
            stageValueFor ((points[3].x - points[2].x) / maxStageLength),
        };

        for (size_t i = 0; i < attachments.size(); ++i)
        {
            auto* attachment = attachments[i];
            if (attachment->index < 0 || attachment->index >= numEnvelopePoints)
                continue;

            const auto value = stageValues[attachment->index];
            setParameterAsHostChange (attachment->parameter, *attachment, value);
            // The attachment was off its listeners while the parameter was set, so its knob has to
            // be moved here.
            attachment->notifySlider (value);
        }
    }

    return { point.x, point.y };
}

float EnvelopeFormula::stageFractionFor (float value) noexcept
{
    // Value 0 gives 2^-13 and value 1 gives 1; value 0.5 gives about 0.47, since its eighth root
    // is about 0.917.
    return static_cast<float> (std::pow (2.0, 13.0 * (std::pow (static_cast<double> (value), 1.0 / 8.0) - 1.0)));
}

float EnvelopeFormula::stageValueFor (double fraction) noexcept
{
    // Below the shortest stage (2^-13) the point stands on its predecessor: value 0.
    if (! (fraction > 1.0 / 8192.0))
        return 0.0f;
    if (fraction >= 1.0)
        return 1.0f;
    // Fraction 2^-6.5 gives (1 - 6.5/13)^8 = 0.5^8, about 0.0039.
    return static_cast<float> (std::pow (1.0 + std::log2 (fraction) / 13.0, 8.0));
}

// The envelope always keeps its four points and their tensions come from the parameters.
int EnvelopeFormula::addPoint (double, double, double)
{
    return -1;
}

void EnvelopeFormula::removePoint (int) {}

void EnvelopeFormula::resetTension (int) {}

void EnvelopeFormula::applyStageValue (int stage, float value)
{
    if (static_cast<int> (points.size()) < numEnvelopePoints || stage < 0 || stage >= numEnvelopePoints)
        return;

    const auto v = static_cast<float> (QuenloftCore::clampToUnit (value));

    if (stage == 2)
    {
        points[2].y = v;
    }
    else
    {
        // Stage times are exponential in the parameter; the curve shows them on that scale.
        const auto length = maxStageLength * static_cast<double> (stageFractionFor (v));

        if (stage == 0)
        {
            // Moving the attack end shifts points 2 and 3 by the same amount, so decay and release
            // keep their lengths.
            const auto delta = length - points[1].x;
            points[1].x = length;
            points[2].x += delta;
            points[3].x += delta;
        }
        else if (stage == 1)
        {
            const auto newX = points[1].x + length;
            const auto delta = newX - points[2].x;
            points[2].x = newX;
            points[3].x += delta;
        }
        else
        {
            points[3].x = points[2].x + length;
        }
    }

    // Every segment is re-derived because an x shift moves all later points.
    for (int i = 1; i < numEnvelopePoints; ++i)
        deriveSegment (i);
    publish();
}

void EnvelopeFormula::applySegmentTension (int segment, float tension)
{
    const auto pointIndex = segment + 1;
    if (segment < 0 || pointIndex >= numEnvelopePoints || pointIndex >= static_cast<int> (points.size()))
        return;

    points[static_cast<size_t> (pointIndex)].tension = QuenloftCore::clampToUnit (tension);
    deriveSegment (pointIndex);
    publish();
}
