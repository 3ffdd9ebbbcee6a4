/*
 * Tests Formula, an editable curve across the unit square whose first point is at x 0 and last at
 * x 1, and whose segments each carry a tension that bends them. Edits insert, remove or move
 * points, drag tensions, and read or write JSON. After each edit the derived control and handle
 * points must match the neighbouring points. calculatePoint evaluates the curve, clamps its output
 * and optionally records the marker position. PointsReader gives a consistent view of the points
 * while another thread edits.
 */
#include "params/Formula.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace
{
// Builds a juce::var from JSON text, the same form a stored preset is read from.
juce::var parse (const char* text)
{
    return juce::JSON::parse (juce::String (text));
}

// A curve with one segment of the given tension.
void setSingleSegment (Formula& f, double tension)
{
    // The var takes ownership of the DynamicObject through JUCE's reference counting, so it is not
    // deleted here.
    auto* object = new juce::DynamicObject();
    object->setProperty ("lastTension", tension);
    f.setToJSON (juce::var (object));
}

// Recomputes the control point from the segment's tension and the handle as the 1/8, 3/4, 1/8
// weighted blend of the previous point, the control and the point. On the straight diagonal with
// tension 0.5 both come out at (0.5, 0.5).
void expectSegmentDerived (const Formula& f, int index)
{
    const auto& p = f.getPoints()[static_cast<size_t> (index - 1)];
    const auto& q = f.getPoints()[static_cast<size_t> (index)];
    const auto t = q.tension;
    const juce::Point<double> control { p.x * t + q.x * (1.0 - t), p.y * (1.0 - t) + q.y * t };
    EXPECT_DOUBLE_EQ (q.control.x, control.x) << "segment " << index;
    EXPECT_DOUBLE_EQ (q.control.y, control.y) << "segment " << index;
    EXPECT_DOUBLE_EQ (q.handle.x, 0.125 * p.x + 0.75 * control.x + 0.125 * q.x) << "segment " << index;
    EXPECT_DOUBLE_EQ (q.handle.y, 0.125 * p.y + 0.75 * control.y + 0.125 * q.y) << "segment " << index;
}

void expectAllDerived (const Formula& f)
{
    for (int i = 1; i < static_cast<int> (f.getPoints().size()); ++i)
        expectSegmentDerived (f, i);
}

std::vector<double> xsOf (const Formula& f)
{
    std::vector<double> xs;
    for (const auto& p : f.getPoints())
        xs.push_back (p.x);
    return xs;
}
} // namespace

TEST (Formula, NewCurveIsTheDiagonal)
{
    Formula f;
    ASSERT_EQ (f.getPoints().size(), 2u);
    EXPECT_EQ (f.getPoints()[1].control, juce::Point<double> (0.5, 0.5));
    EXPECT_EQ (f.getPoints()[1].handle, juce::Point<double> (0.5, 0.5));

    // With tension 0.5 the diagonal evaluates to exactly its input, including at both ends.
    for (float x : { 0.0f, 0.25f, 0.3f, 0.7071f, 0.999f, 1.0f })
        EXPECT_EQ (f.calculatePoint (x, false), x);
}

TEST (Formula, TensionBendsTheSegment)
{
    Formula f;
    setSingleSegment (f, 0.0);
    // Tension 0 lies well below the line at x 0.5, and tension 1 lies well above it. Tension 0.5
    // stays straight.
    EXPECT_NEAR (f.calculatePoint (0.5f, false), 0.12944944f, 1e-7);   // flat start, steep end
    setSingleSegment (f, 1.0);
    EXPECT_NEAR (f.calculatePoint (0.5f, false), 0.99367038f, 1e-7);   // steep start, flat end
    setSingleSegment (f, 0.5);
    EXPECT_EQ (f.calculatePoint (0.5f, false), 0.5f);
}

TEST (Formula, MiddlePointStartsItsSegment)
{
    Formula f;
    f.addPoint (0.5, 0.8, 0.1);
    f.addPoint (0.75, 0.2, 0.9);
    // An added point begins the segment to its right, so evaluating at its x gives exactly its y.
    EXPECT_EQ (f.calculatePoint (0.5f, false), 0.8f);
    EXPECT_EQ (f.calculatePoint (0.75f, false), 0.2f);
    EXPECT_EQ (f.calculatePoint (1.0f, false), 1.0f);
}

// A zero-width last segment and inputs off the square used to give NaN, which froze the audio
// thread through a NaN grain spacing.
TEST (Formula, EvaluationStaysFiniteAtAndBeyondTheEdges)
{
    Formula f;
    setSingleSegment (f, 0.9);
    // The points become (0,0), (0,0.6), (1,0.3) and (1,1). That leaves zero-width segments at both
    // ends.
    f.addPoint (1.0, 0.3, 0.2);   // zero-width last segment
    f.addPoint (0.0, 0.6, 0.5);   // zero-width first segment
    ASSERT_EQ (f.getPoints().size(), 4u);

    const float inf = std::numeric_limits<float>::infinity();
    struct Case { float x; float expected; };
    // Inputs at or past 1 give the last point's height. Inputs at or below 0, and NaN, give 0.6,
    // the height after the zero-width first segment.
    const Case cases[] = {
        { 1.0f, 1.0f },  { 1.5f, 1.0f }, { inf, 1.0f },
        { 0.0f, 0.6f },  { -0.2f, 0.6f }, { -inf, 0.6f }, { std::nanf (""), 0.6f },
    };
    for (const auto& c : cases)
        EXPECT_EQ (f.calculatePoint (c.x, false), c.expected) << "x = " << c.x;

    // Overshoot on a bent last segment that has width.
    Formula g;
    setSingleSegment (g, 0.2);
    // Overshoot past 1 on a segment with width still clamps to the last height.
    EXPECT_EQ (g.calculatePoint (1.3f, false), 1.0f);
}

TEST (Formula, RecordingStoresThePositionForTheEditor)
{
    Formula f;
    // Without the record flag, the evaluation counter and marker stay untouched.
    f.calculatePoint (0.4f, false);
    EXPECT_EQ (f.evalCount.load(), 0);

    f.calculatePoint (0.4f, true);
    f.calculatePoint (2.0f, true);
    EXPECT_EQ (f.evalCount.load(), 2);
    // An input of 2 is recorded as x 1.
    EXPECT_EQ (f.lastX.load(), 1.0f);   // the marker stays on the curve
}

TEST (Formula, PointDragStaysBetweenNeighboursAndInTheSquare)
{
    Formula f;
    f.addPoint (0.3, 0.3, 0.5);
    f.addPoint (0.6, 0.6, 0.5);

    struct Case { int index; double x, y; juce::Point<double> expected; };
    // The cases run in order on one curve, so each one starts from the previous result. That is
    // why point 2 stops at 0.45, where point 1 was left.
    const Case cases[] = {
        { 1, 0.9, 1.7, { 0.6, 1.0 } },    // past the next point, above the square
        { 1, -0.4, -0.5, { 0.0, 0.0 } },  // before the previous point, below the square
        { 1, 0.45, 0.25, { 0.45, 0.25 } },
        { 2, 0.2, 0.5, { 0.45, 0.5 } },   // onto the previous point
        { 0, 0.5, 0.4, { 0.0, 0.4 } },    // the ends keep their x
        { 3, 0.2, 0.7, { 1.0, 0.7 } },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (f.movePoint (c.index, c.x, c.y, false), c.expected) << "point " << c.index;
        const auto& p = f.getPoints()[static_cast<size_t> (c.index)];
        EXPECT_EQ (juce::Point<double> (p.x, p.y), c.expected);
        expectAllDerived (f);
    }
    // Index 4 is past the last point, and the move returns an empty point.
    EXPECT_EQ (f.movePoint (4, 0.5, 0.5, false), juce::Point<double>());   // no such point
}

TEST (Formula, TensionDragBendsUpwardOnRisingAndFallingSegments)
{
    Formula f;
    f.addPoint (0.5, 1.0, 0.5);   // segment 1 rises, segment 2 falls
    // Moving the end down to 0 makes segment 2 fall from the peak at 0.5.
    f.movePoint (2, 1.0, 0.0, false);

    for (int index : { 1, 2 })
    {
        f.setLastClickPoint (0.25, 0.5);
        f.stashTension (0.5f);
        // The pointer goes from the click at y 0.5 to 0.7. That raises tension on the rising
        // segment and lowers it on the falling one, and both bend above the straight line.
        const auto control = f.movePoint (index, 0.0, 0.7, true);   // pointer moved up by 0.2
        const auto& p = f.getPoints()[static_cast<size_t> (index)];
        EXPECT_DOUBLE_EQ (p.tension, index == 1 ? 0.7 : 0.3);
        EXPECT_EQ (control, p.control);
        expectSegmentDerived (f, index);
        EXPECT_GT (f.calculatePoint (index == 1 ? 0.25f : 0.75f, false), 0.5f);   // above the straight line
    }

    f.setLastClickPoint (0.0, 0.5);
    f.stashTension (0.9f);
    // A huge rise from the stashed 0.9 clamps the tension at 1.
    f.movePoint (1, 0.0, 5.0, true);
    EXPECT_EQ (f.getPoints()[1].tension, 1.0);
}

TEST (Formula, AddPointFindsItsPlace)
{
    Formula f;
    // Returns the new index. An x equal to an existing point's x inserts after every point with
    // that x, except that x 1 still goes before the fixed last point.
    EXPECT_EQ (f.addPoint (1.0, 0.1, 0.5), 1);   // just before the last point
    EXPECT_EQ (f.addPoint (0.0, 0.2, 0.5), 1);   // just after the first point
    EXPECT_EQ (f.addPoint (0.5, 0.3, 0.5), 2);
    EXPECT_EQ (f.addPoint (0.5, 0.4, 0.5), 3);   // equal x: after the earlier one
    EXPECT_EQ (f.addPoint (1.0, 0.5, 0.5), 5);   // after the earlier one at x = 1 too
    // Clamped to (1, 0), so the point lands just before the end point.
    EXPECT_EQ (f.addPoint (1.8, -3.0, 0.3), 6);  // limited to the square
    EXPECT_EQ (xsOf (f), (std::vector<double> { 0.0, 0.0, 0.5, 0.5, 1.0, 1.0, 1.0, 1.0 }));

    // Heights in final order. For example, 0.1 was added first at x 1 and now sits fourth of the
    // points at x 1 or less, index 4.
    const double ys[] = { 0.0, 0.2, 0.3, 0.4, 0.1, 0.5, 0.0, 1.0 };
    for (size_t i = 0; i < f.getPoints().size(); ++i)
        EXPECT_EQ (f.getPoints()[i].y, ys[i]) << "point " << i;
    expectAllDerived (f);
}

TEST (Formula, AddPointStopsAtTheCap)
{
    Formula f;
    // The x values (i + 1)/200 stay inside the square and strictly increase, so every insertion
    // succeeds until the cap.
    for (int i = 0; i < Formula::maxMiddlePoints; ++i)
        ASSERT_GE (f.addPoint ((i + 1) / 200.0, 0.5, 0.5), 1);
    EXPECT_EQ (f.addPoint (0.9, 0.5, 0.5), -1);
    EXPECT_EQ (f.getPoints().size(), static_cast<size_t> (Formula::maxMiddlePoints + 2));
}

TEST (Formula, RemoveAndResetTensionKeepTheEnds)
{
    Formula f;
    f.addPoint (0.5, 0.9, 0.1);
    // Index 0 is the first point and index 2 is the last, so both are kept. Index 7 does not
    // exist. Only end points and missing indices are refused here.
    f.removePoint (0);
    f.removePoint (2);
    f.removePoint (7);
    EXPECT_EQ (f.getPoints().size(), 3u);

    f.resetTension (1);
    EXPECT_EQ (f.getPoints()[1].tension, 0.5);
    expectSegmentDerived (f, 1);

    // With the middle point gone, the remaining segment keeps tension 0.5 and evaluates as the
    // diagonal.
    f.removePoint (1);
    ASSERT_EQ (f.getPoints().size(), 2u);
    expectSegmentDerived (f, 1);
    EXPECT_EQ (f.calculatePoint (0.3f, false), 0.3f);
}

TEST (Formula, NewCurveJsonForm)
{
    Formula f;
    const auto json = f.toJSON();
    auto* object = json.getDynamicObject();
    ASSERT_NE (object, nullptr);

    const auto& properties = object->getProperties();
    // Exactly four keys, in this order. The end x values are not stored because they are always 0
    // and 1.
    ASSERT_EQ (properties.size(), 4);
    const char* keys[] = { "firstY", "lastY", "lastTension", "middlePoints" };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (properties.getName (i).toString(), juce::String (keys[i]));

    // firstY is written as a double even when its value is whole.
    EXPECT_TRUE (json["firstY"].isDouble());
    EXPECT_EQ (static_cast<double> (json["firstY"]), 0.0);
    EXPECT_EQ (static_cast<double> (json["lastY"]), 1.0);
    EXPECT_EQ (static_cast<double> (json["lastTension"]), 0.5);
    ASSERT_TRUE (json["middlePoints"].isArray());
    EXPECT_EQ (json["middlePoints"].size(), 0);
}

TEST (Formula, JsonRoundTripRestoresTheCurve)
{
    Formula f;
    f.movePoint (0, 0.0, 0.25, false);
    f.addPoint (0.3, 0.9, 0.2);
    f.addPoint (0.3, 0.1, 0.85);
    f.addPoint (1.0, 0.4, 0.5);
    f.setLastClickPoint (0.0, 0.5);
    f.stashTension (0.5f);
    // Bends the last segment, so lastTension differs from the default.
    f.movePoint (4, 0.0, 0.25, true);   // end values are kept in single precision: use exact ones

    // Through the object and through the text a preset stores.
    for (const auto& json : { f.toJSON(), juce::JSON::parse (juce::JSON::toString (f.toJSON())) })
    {
        Formula g;
        g.setToJSON (json);
        ASSERT_EQ (g.getPoints().size(), f.getPoints().size());
        for (size_t i = 0; i < f.getPoints().size(); ++i)
        {
            const auto& a = f.getPoints()[i];
            const auto& b = g.getPoints()[i];
            EXPECT_EQ (a.x, b.x);
            EXPECT_EQ (a.y, b.y);
            // The first point's tension is not stored, so it reads back as 0.5 whatever it was.
            EXPECT_EQ (b.tension, i == 0 ? 0.5 : a.tension);
            if (i > 0)
            {
                EXPECT_EQ (a.handle, b.handle);
            }
        }
    }
}

TEST (Formula, JsonThatIsNotAnObjectLeavesTheCurve)
{
    Formula f;
    f.addPoint (0.4, 0.9, 0.5);
    // A string, a void var, a number and an array all leave the three existing points untouched.
    for (const auto& json : { juce::var ("curve"), juce::var(), juce::var (3.0), parse ("[1, 2]") })
    {
        f.setToJSON (json);
        EXPECT_EQ (f.getPoints().size(), 3u);
    }
}

TEST (Formula, JsonReadingDefaultsAndLimits)
{
    struct Case
    {
        const char* json;
        std::vector<std::array<double, 3>> points;   // x, y, tension
    };
    // Ends clamp to 0..1 and lastTension clamps to 0..1. Values of the wrong type fall back to the
    // defaults, and firstY passes through float. Middle points are clamped, skipped when not
    // objects, and sorted by x, with equal x kept in input order. A missing x reads as 0, and a
    // missing or negative tension reads as 0.
    const Case cases[] = {
        { R"({"middlePoints": []})", { { 0, 0, 0.5 }, { 1, 1, 0.5 } } },
        { R"({})", { { 0, 0, 0.5 }, { 1, 1, 0.5 } } },
        { R"({"firstY": 2.5, "lastY": -1, "lastTension": 7})", { { 0, 1, 0.5 }, { 1, 0, 1 } } },
        { R"({"firstY": "high", "lastY": null, "lastTension": [1]})", { { 0, 0, 0.5 }, { 1, 1, 0.5 } } },
        { R"({"firstY": 0.1})", { { 0, static_cast<double> (0.1f), 0.5 }, { 1, 1, 0.5 } } },
        { R"({"middlePoints": [{"x": 1.7, "y": -0.2, "tension": 0.3}]})",
          { { 0, 0, 0.5 }, { 1, 0, 0.3 }, { 1, 1, 0.5 } } },
        { R"({"middlePoints": [{"x": 0.6, "y": 0.1}, 5, "p", {"y": 0.4, "tension": -2}, {"x": 0.2, "y": 0.3, "tension": 0.7}]})",
          { { 0, 0, 0.5 }, { 0, 0.4, 0 }, { 0.2, 0.3, 0.7 }, { 0.6, 0.1, 0 }, { 1, 1, 0.5 } } },
        { R"({"middlePoints": {"x": 0.5, "y": 0.5}})", { { 0, 0, 0.5 }, { 1, 1, 0.5 } } },
        { R"({"middlePoints": [{"x": 1, "y": 0.2}, {"x": 1, "y": 0.8}]})",
          { { 0, 0, 0.5 }, { 1, 0.2, 0 }, { 1, 0.8, 0 }, { 1, 1, 0.5 } } },
    };

    for (const auto& c : cases)
    {
        Formula f;
        // This middle point must vanish, which shows that setToJSON replaces the points instead of
        // adding to them.
        f.addPoint (0.5, 0.5, 0.5);
        f.setToJSON (parse (c.json));
        ASSERT_EQ (f.getPoints().size(), c.points.size()) << c.json;
        for (size_t i = 0; i < c.points.size(); ++i)
        {
            const auto& p = f.getPoints()[i];
            EXPECT_EQ (p.x, c.points[i][0]) << c.json << " point " << i;
            EXPECT_EQ (p.y, c.points[i][1]) << c.json << " point " << i;
            EXPECT_EQ (p.tension, c.points[i][2]) << c.json << " point " << i;
        }
        expectAllDerived (f);
    }
}

TEST (Formula, JsonMiddlePointsAreCapped)
{
    juce::Array<juce::var> middle;
    for (int i = 0; i < 1000; ++i)
    {
        auto* p = new juce::DynamicObject();
        p->setProperty ("x", i / 1000.0);
        p->setProperty ("y", 0.5);
        middle.add (juce::var (p));
    }
    auto* object = new juce::DynamicObject();
    object->setProperty ("middlePoints", middle);

    Formula f;
    f.setToJSON (juce::var (object));
    // Reading stops after maxMiddlePoints entries, so the last kept point, at index
    // maxMiddlePoints, is entry maxMiddlePoints - 1.
    ASSERT_EQ (f.getPoints().size(), static_cast<size_t> (Formula::maxMiddlePoints + 2));
    EXPECT_EQ (f.getPoints()[static_cast<size_t> (Formula::maxMiddlePoints)].x, (Formula::maxMiddlePoints - 1) / 1000.0);
}

// Edits on one thread while another evaluates: the evaluating side must always see a whole,
// ordered curve. Under AddressSanitizer this also catches a list freed while still being read.
TEST (Formula, EvaluationDuringEditsSeesWholeCurves)
{
    Formula f;
    std::atomic<bool> stop { false };
    std::atomic<int> bad { 0 };
    std::atomic<long> evaluations { 0 };

    std::thread audio ([&]
    {
        float x = 0.0f;
        while (! stop.load())
        {
            // Every evaluation must return a value within 0..1, whatever edit is in progress.
            const auto y = f.calculatePoint (x, true);
            if (! (y >= 0.0f && y <= 1.0f))
                ++bad;

            {
                // While the reader exists, the points must form a whole curve: at least two
                // points, ends at x 0 and 1, and x never decreasing.
                const Formula::PointsReader reader (f);
                const auto& pts = reader.points();
                if (pts.size() < 2 || pts.front().x != 0.0 || pts.back().x != 1.0)
                    ++bad;
                for (size_t i = 1; i < pts.size(); ++i)
                    if (pts[i].x < pts[i - 1].x)
                        ++bad;
            }

            x += 0.0137f;
            if (x > 1.2f)
                x = -0.1f;
            ++evaluations;
        }
    });

    // A fixed seed makes the sequence of edits repeat on every run.
    juce::Random random (7);
    // Keeps editing for at least 3000 rounds and until the other thread has run 200000
    // evaluations, so the edits overlap many reads.
    for (int round = 0; round < 3000 || evaluations.load() < 200000; ++round)
    {
        switch (random.nextInt (5))
        {
            case 0: f.addPoint (random.nextDouble(), random.nextDouble(), random.nextDouble()); break;
            // Picks an index from 1 to size - 2. The jmax keeps the range at least 1 on a
            // two-point curve, where index 1 is the end point that removePoint keeps.
            case 1: f.removePoint (1 + random.nextInt (juce::jmax (1, static_cast<int> (f.getPoints().size()) - 2))); break;
            case 2: f.movePoint (random.nextInt (static_cast<int> (f.getPoints().size())), random.nextDouble(), random.nextDouble(), false); break;
            // A tension drag on segment 1 without a fresh click point or stash, which still has to
            // leave the points valid.
            case 3: f.movePoint (1, 0.0, random.nextDouble(), true); break;
            default: f.setToJSON (parse (R"({"firstY": 0.2, "middlePoints": [{"x": 0.5, "y": 0.9, "tension": 0.1}]})")); break;
        }
    }

    stop = true;
    audio.join();
    EXPECT_EQ (bad.load(), 0);
}
