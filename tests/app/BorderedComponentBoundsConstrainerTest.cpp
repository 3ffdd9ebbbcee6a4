#include "app/BorderedComponentBoundsConstrainer.h"

#include <gtest/gtest.h>

namespace
{
// A window with a 30 px title bar and 4 px borders around an editor that keeps 2:1 between
// 200 x 100 and 400 x 200.
class TestConstrainer : public BorderedComponentBoundsConstrainer
{
public:
    TestConstrainer()
    {
        editor.setSizeLimits (200, 100, 400, 200);
        editor.setFixedAspectRatio (2.0);
    }

    juce::ComponentBoundsConstrainer* getWrappedConstrainer() const override { return wrap ? &editor : nullptr; }
    juce::BorderSize<int> getAdditionalBorder() const override { return { 30, 4, 4, 4 }; }

    mutable juce::ComponentBoundsConstrainer editor;
    bool wrap = true;
};

struct Drag
{
    const char* what;
    juce::Rectangle<int> requested;
    bool top, left, bottom, right;
    juce::Rectangle<int> expected;
};
} // namespace

TEST (BorderedComponentBoundsConstrainer, EditorLimitsApplyInsideTheBorderAndUndraggedEdgesStay)
{
    // Window around a 200 x 100 editor.
    const juce::Rectangle<int> previous (100, 100, 208, 134);

    const Drag drags[] = {
        { "right edge: the height follows the ratio, top and left stay",
          { 100, 100, 308, 134 }, false, false, false, true, { 100, 100, 308, 184 } },
        { "left edge: the right edge stays",
          { 50, 100, 258, 134 }, false, true, false, false, { 50, 100, 258, 159 } },
        { "top edge: the bottom edge stays",
          { 100, 60, 208, 174 }, true, false, false, false, { 100, 60, 288, 174 } },
        { "bottom-right corner beyond the largest size",
          { 100, 100, 1000, 1000 }, false, false, true, true, { 100, 100, 408, 234 } },
        { "top-left corner below the smallest size: bottom and right stay",
          { 200, 200, 108, 34 }, true, true, false, false, { 100, 100, 208, 134 } },
    };

    for (const auto& d : drags)
    {
        TestConstrainer constrainer;
        auto bounds = d.requested;
        constrainer.checkBounds (bounds, previous, {}, d.top, d.left, d.bottom, d.right);
        EXPECT_EQ (bounds, d.expected) << d.what;

        // What the editor gets is always within its own limits and ratio.
        const auto inner = constrainer.getAdditionalBorder().subtractedFrom (bounds);
        EXPECT_EQ (inner.getWidth(), 2 * inner.getHeight()) << d.what;
        EXPECT_TRUE (inner.getWidth() >= 200 && inner.getWidth() <= 400) << d.what;
    }
}

TEST (BorderedComponentBoundsConstrainer, WithoutAWrappedConstrainerItIsAPlainOne)
{
    TestConstrainer constrainer;
    constrainer.wrap = false;

    // Its own limits are the framework's defaults: anything goes.
    juce::Rectangle<int> bounds (10, 20, 1234, 56);
    constrainer.checkBounds (bounds, { 0, 0, 300, 300 }, {}, false, false, true, true);
    EXPECT_EQ (bounds, juce::Rectangle<int> (10, 20, 1234, 56));

    // It still behaves as a ComponentBoundsConstrainer when given limits of its own.
    constrainer.setSizeLimits (100, 100, 500, 500);
    constrainer.checkBounds (bounds, { 0, 0, 300, 300 }, {}, false, false, true, true);
    EXPECT_EQ (bounds, juce::Rectangle<int> (10, 20, 500, 100));
}

// Given the screen's usable area, the window stays within it: a dragged edge stops at the area's
// edge, a window placed or moved is moved in, and one larger than the area shrinks at the
// editor's ratio (the largest scale is taller than many screens). A shrunk size may be a pixel or
// two off where the ratio rounds.
TEST (BorderedComponentBoundsConstrainer, TheWindowStaysWithinTheUsableArea)
{
    const juce::Rectangle<int> area (0, 0, 300, 200);
    const juce::Rectangle<int> previous (50, 50, 208, 134);

    const struct
    {
        Drag drag;
        int tolerance;
    } cases[] = {
        { { "bottom-right corner dragged past the area: it stops there, top and left stay",
            { 50, 50, 358, 209 }, false, false, true, true, { 50, 50, 238, 149 } }, 2 },
        { { "top-left corner dragged past the area: bottom and right stay",
            { -100, -100, 358, 284 }, true, true, false, false, { 1, 25, 257, 159 } }, 2 },
        { { "a drag within the area is left as it is",
            { 50, 50, 228, 144 }, false, false, true, true, { 50, 50, 228, 144 } }, 0 },
        { { "moved partly off the area: moved back in",
            { 250, 150, 208, 134 }, false, false, false, false, { 92, 66, 208, 134 } }, 0 },
        { { "placed larger than the area: shrunk and moved in",
            { -50, 400, 408, 234 }, false, false, false, false, { 0, 20, 299, 180 } }, 2 },
    };

    for (const auto& c : cases)
    {
        const auto& d = c.drag;
        SCOPED_TRACE (d.what);
        TestConstrainer constrainer;
        auto bounds = d.requested;
        constrainer.checkBounds (bounds, previous, area, d.top, d.left, d.bottom, d.right);
        EXPECT_TRUE (area.contains (bounds)) << bounds.toString();
        EXPECT_NEAR (bounds.getWidth(), d.expected.getWidth(), c.tolerance) << bounds.toString();
        EXPECT_NEAR (bounds.getHeight(), d.expected.getHeight(), c.tolerance) << bounds.toString();

        // The edges that were not dragged stay where they were.
        const int fixedY = d.top && ! d.bottom ? previous.getBottom() - bounds.getHeight()
                         : d.bottom && ! d.top ? previous.getY() : d.expected.getY();
        const int fixedX = d.left && ! d.right ? previous.getRight() - bounds.getWidth()
                         : d.right && ! d.left ? previous.getX() : d.expected.getX();
        EXPECT_NEAR (bounds.getY(), fixedY, d.top != d.bottom ? 0 : c.tolerance);
        EXPECT_NEAR (bounds.getX(), fixedX, d.left != d.right ? 0 : c.tolerance);

        const auto inner = constrainer.getAdditionalBorder().subtractedFrom (bounds);
        EXPECT_NEAR (inner.getWidth(), 2 * inner.getHeight(), 2);
    }
}
