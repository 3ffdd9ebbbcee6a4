#include "params/Formula.h"
#include "platform/UnitClamp.h"

#include <cmath>

namespace
{
// A stored number, or the fallback when the key is missing, not a number or not finite.
double readNumber (const juce::DynamicObject& object, const juce::Identifier& key, double fallback)
{
    const auto& value = object.getProperty (key);
    if (! (value.isInt() || value.isInt64() || value.isDouble() || value.isBool()))
        return fallback;

    const auto number = static_cast<double> (value);
    return std::isfinite (number) ? number : fallback;
}

// The curve's end values are kept in single precision.
double readEndValue (const juce::DynamicObject& object, const juce::Identifier& key, double fallback)
{
    return QuenloftCore::clampToUnit (static_cast<double> (static_cast<float> (readNumber (object, key, fallback))));
}
} // namespace

Formula::Formula()
{
    FormulaPoint first;
    FormulaPoint last;
    last.x = 1.0;
    last.y = 1.0;
    points = { first, last };
    deriveSegment (1);
    publish();
}

Formula::~Formula() = default;

juce::Point<double> Formula::movePoint (int index, double x, double y, bool tensionDrag)
{
    const auto n = static_cast<int> (points.size());
    if (index < 0 || index >= n)
        return {};

    auto& point = points[static_cast<size_t> (index)];

    if (tensionDrag)
    {
        if (index == 0)
            return {};

        // Moving the pointer up bends rising and falling segments alike above their straight line.
        const auto& previous = points[static_cast<size_t> (index - 1)];
        const auto d = previous.y < point.y ? y - lastClickY : lastClickY - y;
        point.tension = QuenloftCore::clampToUnit (stashedTension + d);
        deriveSegment (index);
        publish();
        return point.control;
    }

    point.y = QuenloftCore::clampToUnit (y);

    if (index > 0 && index < n - 1)
    {
        const auto previousX = points[static_cast<size_t> (index - 1)].x;
        const auto nextX = points[static_cast<size_t> (index + 1)].x;
        auto newX = QuenloftCore::clampToUnit (x);
        newX = newX < previousX ? previousX : std::min (newX, nextX);
        point.x = newX;
    }

    deriveSegment (index);
    deriveSegment (index + 1);
    publish();
    return { point.x, point.y };
}

void Formula::setLastClickPoint (double, double y)
{
    lastClickY = y;
}

void Formula::stashTension (float tension)
{
    stashedTension = tension;
}

int Formula::addPoint (double x, double y, double tension)
{
    const auto n = static_cast<int> (points.size());
    if (n < 2 || n - 2 >= maxMiddlePoints)
        return -1;

    x = QuenloftCore::clampToUnit (x);
    y = QuenloftCore::clampToUnit (y);

    int k = -1;
    for (int i = 1; i < n; ++i)
    {
        if (points[static_cast<size_t> (i - 1)].x <= x && x < points[static_cast<size_t> (i)].x)
        {
            k = i;
            break;
        }
    }

    // A point at the right edge goes just before the last point, after any earlier ones at x = 1,
    // so that points of equal x keep their insertion order and a save and reload keeps the list.
    if (k < 0 && x == 1.0 && points[static_cast<size_t> (n - 2)].x <= 1.0 && 1.0 <= points.back().x)
        k = n - 1;

    if (k < 0)
        return -1;

    FormulaPoint point;
    point.x = x;
    point.y = y;
    point.tension = tension;
    points.insert (points.begin() + k, point);
    deriveSegment (k);
    deriveSegment (k + 1);
    publish();
    return k;
}

void Formula::removePoint (int index)
{
    const auto n = static_cast<int> (points.size());
    if (index <= 0 || index >= n - 1)
        return;

    points.erase (points.begin() + index);
    deriveSegment (index);
    publish();
}

void Formula::resetTension (int index)
{
    if (index < 1 || index >= static_cast<int> (points.size()))
        return;

    points[static_cast<size_t> (index)].tension = 0.5;
    deriveSegment (index);
    publish();
}

float Formula::calculatePoint (float x, bool record) const noexcept
{
    // Sources reach 1 exactly (note 127, resting wheels) or overshoot it (the follower); NaN or a
    // value off the square would end up as a NaN grain spacing.
    x = QuenloftCore::clampToUnit (x);

    if (record)
        recordPosition (x);

    const PointsReader reader (*this);
    const auto& pts = reader.points();
    const auto n = static_cast<int> (pts.size());
    if (n < 2)
        return n == 1 ? static_cast<float> (pts[0].y) : 0.0f;

    // A point exactly at x belongs to the segment that starts there.
    int k = 1;
    while (k < n - 1 && ! (pts[static_cast<size_t> (k)].x > x))
        ++k;

    const auto& p = pts[static_cast<size_t> (k - 1)];
    const auto& q = pts[static_cast<size_t> (k)];
    const auto px = static_cast<float> (p.x);
    const auto py = static_cast<float> (p.y);
    const auto qx = static_cast<float> (q.x);
    const auto qy = static_cast<float> (q.y);

    // Points of equal x are allowed; such a segment has no inside, only its end value.
    const auto width = qx - px;
    if (! (width > 0.0f))
        return qy;

    const auto u = juce::jlimit (0.0f, 1.0f, (x - px) / width);
    const auto s = static_cast<float> (1.0 - q.tension);

    float r;
    if (s >= 0.5f)
    {
        const auto e = static_cast<float> (std::pow (5.0, static_cast<double> (std::pow (2.0f * (s - 0.5f), 1.3f))));
        r = static_cast<float> (1.0 - std::pow (1.0 - static_cast<double> (u), 1.0 / static_cast<double> (e)));
    }
    else
    {
        const auto e = static_cast<float> (std::pow (5.0, static_cast<double> (std::pow (2.0f * ((1.0f - s) - 0.5f), 1.3f))));
        r = std::pow (1.0f - std::pow (1.0f - u, e), 1.0f / e);
    }

    return py + (qy - py) * r;
}

juce::var Formula::toJSON() const
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("firstY", points.front().y);
    object->setProperty ("lastY", points.back().y);
    object->setProperty ("lastTension", points.back().tension);

    juce::Array<juce::var> middle;
    for (size_t i = 1; i + 1 < points.size(); ++i)
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("x", points[i].x);
        entry->setProperty ("y", points[i].y);
        entry->setProperty ("tension", points[i].tension);
        middle.add (juce::var (entry));
    }
    object->setProperty ("middlePoints", middle);

    return juce::var (object);
}

void Formula::setToJSON (const juce::var& json)
{
    // Presets are outside input: every stored value is brought into its range, and the point count
    // is bounded because each point costs the audio thread a comparison per evaluation.
    const auto* object = json.getDynamicObject();
    if (object == nullptr)
        return;

    {
        const juce::ScopedValueSetter<bool> hold (holdPublishing, true);

        FormulaPoint first;
        first.y = readEndValue (*object, "firstY", 0.0);
        FormulaPoint last;
        last.x = 1.0;
        last.y = readEndValue (*object, "lastY", 1.0);
        last.tension = readEndValue (*object, "lastTension", 0.5);
        points = { first, last };
        deriveSegment (1);

        if (const auto* middle = object->getProperty ("middlePoints").getArray())
        {
            for (const auto& element : *middle)
            {
                if (static_cast<int> (points.size()) - 2 >= maxMiddlePoints)
                    break;

                if (const auto* entry = element.getDynamicObject())
                    addPoint (readNumber (*entry, "x", 0.0),
                              readNumber (*entry, "y", 0.0),
                              QuenloftCore::clampToUnit (readNumber (*entry, "tension", 0.0)));
            }
        }
    }

    publish();
}

void Formula::recordPosition (float x) const noexcept
{
    lastX.store (x, std::memory_order_relaxed);
    evalCount.fetch_add (1, std::memory_order_relaxed);
}

void Formula::deriveSegment (int index) noexcept
{
    if (index < 1 || index >= static_cast<int> (points.size()))
        return;

    const auto& p = points[static_cast<size_t> (index - 1)];
    auto& q = points[static_cast<size_t> (index)];
    const auto t = q.tension;
    q.control = { p.x * t + q.x * (1.0 - t), p.y * (1.0 - t) + q.y * t };
    q.handle = { 0.125 * p.x + 0.75 * q.control.x + 0.125 * q.x,
                 0.125 * p.y + 0.75 * q.control.y + 0.125 * q.y };
}

void Formula::publish()
{
    if (holdPublishing)
        return;

    auto fresh = std::make_unique<const Snapshot> (Snapshot { points });
    published.store (fresh.get());

    if (live != nullptr)
        retired.push_back (std::move (live));
    live = std::move (fresh);

    // Sequentially consistent order: a reader that registers after this check loads the new list,
    // so with no reader registered now, nobody can still hold a replaced one.
    if (activeReaders.load() == 0)
        retired.clear();
}

const std::vector<FormulaPoint>& Formula::beginRead() const noexcept
{
    activeReaders.fetch_add (1);
    return published.load()->points;
}

void Formula::endRead() const noexcept
{
    activeReaders.fetch_sub (1);
}

Formula::PointsReader::PointsReader (const Formula& formula) noexcept
    : owner (formula), view (formula.beginRead())
{
}

Formula::PointsReader::~PointsReader()
{
    owner.endRead();
}
