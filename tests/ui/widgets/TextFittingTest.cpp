#include "support/UiTestSupport.h"
#include "ui/editor/ScalableTestSupport.h"
#include "ui/lookandfeel/MyComboLAF.h"
#include "ui/widgets/DecorativeWidgets.h"
#include "ui/widgets/RMorphSlider.h"
#include "ui/widgets/RSimpleComboBox.h"
#include "ui/widgets/ScalingOptionsComponent.h"
#include "ui/widgets/TextFitting.h"
#include "ui/widgets/Toggles.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace
{
using quenloft_test::ThemeRig;

constexpr float tolerance = 0.01f;

// The interface font as the widgets take it: extra kerning a tenth of the height.
juce::Font kerned (const ThemeRig& rig, float height)
{
    return rig.source.interfaceFont (height).withExtraKerningFactor (0.1f);
}

float measured (const juce::Font& font, const juce::String& text)
{
    return font.getStringWidthFloat (text);
}

// A text is read whole when, in the font it is drawn with, it fits the free part of its box, or,
// with the font at its floor and no extra kerning left, fits there once narrowed as far as drawing
// narrows before it would cut; and the font is never smaller than the floor.
::testing::AssertionResult readsWhole (const juce::String& text, const TextFitting::Placement& placement,
                                       juce::Range<float> free, float givenHeight)
{
    const auto floor = givenHeight * TextFitting::minimumHeightRatio;
    const auto& font = placement.font;
    const auto width = measured (font, text);
    const auto& area = placement.area;
    juce::String why;
    if (font.getHeight() < floor - tolerance)
        why << "height " << font.getHeight() << " below the floor " << floor;
    else if (area.getX() < free.getStart() - tolerance || area.getRight() > free.getEnd() + tolerance)
        why << "area " << area.toString() << " leaves the free part " << free.getStart() << ".." << free.getEnd();
    else if (width > free.getLength() + tolerance)
    {
        const auto atFloor = font.getHeight() <= floor + tolerance && font.getExtraKerningFactor() <= 0.0f;
        if (! atFloor || width * TextFitting::minimumHorizontalScale > free.getLength() + tolerance)
            why << "width " << width << " in " << free.getLength() << " at height " << font.getHeight() << ", kerning "
                << font.getExtraKerningFactor();
    }
    if (why.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << text << "\": " << why;
}

// The ink of the text drawn as placed into a transparent image.
juce::Image drawn (const juce::String& text, const TextFitting::Placement& placement, juce::Justification justification, int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    TextFitting::draw (g, text, placement, justification);
    return image;
}

int inkColumnsOutside (const juce::Image& image, juce::Range<int> columns)
{
    int count = 0;
    for (int x = 0; x < image.getWidth(); ++x)
    {
        if (columns.contains (x))
            continue;
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getAlpha() > 40)
            {
                ++count;
                break;
            }
    }
    return count;
}

int inkColumns (const juce::Image& image)
{
    return inkColumnsOutside (image, {});
}
} // namespace

TEST (TextFittingTest, TheFontShrinksJustEnoughAndNoFurtherThanItsFloor)
{
    ThemeRig rig;
    // Widths as shares of the text's own width at the given height, measured here.
    struct Case
    {
        const char* text;
        float height, share;
        // "kept"; "shrunk"; "floor": kerning lessened, the text fits; "narrowed": at the floor
        // without kerning, narrowed by drawing; "cut": too wide even so, the given font.
        const char* expect;
    };
    const Case cases[] = {
        { "PANIC", 17.0f, 1.5f, "kept" },       { "SCATTER", 16.0f, 1.0f, "kept" },
        { "THRESHOLD", 16.0f, 0.85f, "shrunk" }, { "MORPH", 16.0f, 0.72f, "shrunk" },
        { "FREQUENCY", 16.0f, 0.66f, "floor" },  { "DESIGN", 16.0f, 0.5f, "narrowed" },
        { "DESIGN", 16.0f, 0.3f, "cut" },       { "CHORUS", 16.0f, 0.0f, "cut" },
    };
    for (const auto& c : cases)
    {
        const auto font = kerned (rig, c.height);
        const auto width = c.share * measured (font, c.text);
        SCOPED_TRACE (juce::String (c.text) + " in " + juce::String (width));
        const auto fitted = TextFitting::fitFont (font, c.text, width);
        const auto expect = juce::String (c.expect);
        const auto floor = c.height * TextFitting::minimumHeightRatio;

        EXPECT_GE (fitted.getHeight(), floor - tolerance);
        EXPECT_EQ (fitted.getTypefacePtr(), font.getTypefacePtr());
        if (expect == "kept" || expect == "cut")
        {
            EXPECT_EQ (fitted, font);
            continue;
        }
        if (expect != "narrowed")
        {
            EXPECT_LE (measured (fitted, c.text), width + tolerance);
        }
        else
        {
            EXPECT_GT (measured (fitted, c.text), width);
            EXPECT_LE (measured (fitted, c.text) * TextFitting::minimumHorizontalScale, width);
        }
        if (expect == "shrunk")
        {
            // Just as much as needed: hardly narrower than the room, kerning still a tenth.
            EXPECT_GT (measured (fitted, c.text), 0.97f * width);
            EXPECT_LT (fitted.getHeight(), c.height);
            EXPECT_FLOAT_EQ (fitted.getExtraKerningFactor(), 0.1f);
        }
        else
        {
            EXPECT_FLOAT_EQ (fitted.getHeight(), floor);
            EXPECT_LT (fitted.getExtraKerningFactor(), 0.1f);
            if (expect == "floor")
            {
                EXPECT_GT (fitted.getExtraKerningFactor(), 0.0f) << "only as much kerning goes as needed";
            }
            else
            {
                EXPECT_EQ (fitted.getExtraKerningFactor(), 0.0f);
            }
        }
    }

    // A floor of the caller's own.
    const auto font = kerned (rig, 17.0f);
    const auto lowered = TextFitting::fitFont (font, "TEMPLATES", 0.6f * measured (font, "TEMPLATES"), 10.0f);
    EXPECT_LE (measured (lowered, "TEMPLATES"), 0.6f * measured (font, "TEMPLATES") + tolerance);
    EXPECT_GE (lowered.getHeight(), 10.0f);
}

TEST (TextFittingTest, PlacementKeepsItsJustifiedSpotWhenFreeElseStaysInTheFreePart)
{
    ThemeRig rig;
    const auto font = kerned (rig, 16.0f);
    const auto w = measured (font, "RATE");
    const juce::Rectangle<float> box (10.0f, 5.0f, 100.0f, 20.0f);
    const auto c = box.getCentreX();
    struct Case
    {
        const char* name;
        juce::Justification justification;
        juce::Range<float> free;
        float expectedX;
    };
    const Case cases[] = {
        { "centred, all free", juce::Justification::centred, { 10.0f, 110.0f }, c - w / 2 },
        { "centred, neighbour clear of the text", juce::Justification::centred, { 10.0f, c + w / 2 + 1.0f }, c - w / 2 },
        { "centred, neighbour on the text", juce::Justification::centred, { 10.0f, c + 5.0f }, c + 5.0f - w },
        { "left, neighbour at the left", juce::Justification::centredLeft, { 30.0f, 110.0f }, 30.0f },
        { "right, all free", juce::Justification::centredRight, { 10.0f, 110.0f }, 110.0f - w },
        { "free part reaching past the box", juce::Justification::centredRight, { 0.0f, 200.0f }, 110.0f - w },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.name);
        const auto p = TextFitting::place (font, "RATE", box, k.justification, k.free);
        EXPECT_EQ (p.font, font) << "room enough: the given font";
        EXPECT_NEAR (p.area.getX(), k.expectedX, tolerance);
        EXPECT_NEAR (p.area.getWidth(), w, tolerance);
        EXPECT_EQ (p.area.getY(), box.getY());
        EXPECT_EQ (p.area.getHeight(), box.getHeight());
    }

    // A free part narrower than the text: the font shrinks to it and the text fills it.
    const auto narrow = TextFitting::place (font, "RATE", box, juce::Justification::centred, { 10.0f, 10.0f + 0.8f * w });
    EXPECT_LT (narrow.font.getHeight(), 16.0f);
    EXPECT_TRUE (readsWhole ("RATE", narrow, { 10.0f, 10.0f + 0.8f * w }, 16.0f));
    EXPECT_NEAR (narrow.area.getX(), 10.0f, tolerance);
}

TEST (TextFittingTest, DrawnTextStaysInItsAreaAndIsCutOnlyPastTheSqueeze)
{
    ThemeRig rig;
    const auto font = kerned (rig, 16.0f);
    const auto text = juce::String ("SCATTER");
    const auto full = measured (font, text);

    struct Case
    {
        const char* name;
        float freeShare; // of the text's width at the given height
        bool cut;
    };
    const Case cases[] = { { "room enough", 1.2f, false }, { "smaller font", 0.8f, false }, { "narrowed at the floor", 0.55f, false },
                           { "cut", 0.2f, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The box spans the image; a neighbour takes everything right of the free part.
        const auto freeRight = 4.0f + c.freeShare * full;
        const auto p = TextFitting::place (font, text, { 4.0f, 0.0f, 2.0f * full, 24.0f }, juce::Justification::centred, { 4.0f, freeRight });
        const auto image = drawn (text, p, juce::Justification::centred, (int) (2.0f * full) + 8, 24);
        EXPECT_EQ (inkColumnsOutside (image, { 4, (int) std::ceil (freeRight) + 1 }), 0) << "no ink under the neighbour";
        EXPECT_GT (inkColumns (image), 0);

        if (c.cut)
        {
            EXPECT_EQ (p.font, font) << "cut in any case: the given size";
        }
        else
        {
            EXPECT_TRUE (readsWhole (text, p, { 4.0f, freeRight }, 16.0f));
        }
    }
}

namespace
{
struct Seen
{
    juce::String text;
    TextFitting::Placement placement;
    juce::Range<float> free;
    float givenHeight;
    // Drawn areas of neighbours in the text's own coordinates, which the text must keep clear of.
    std::vector<juce::Rectangle<float>> neighbours;
};

bool shownWithin (const juce::Component& c, const juce::Component& root)
{
    for (auto* p = &c; p != nullptr && p != &root; p = p->getParentComponent())
        if (! p->isVisible())
            return false;
    return true;
}

// The dots and choosers beside a label, in the label's coordinates.
std::vector<juce::Rectangle<float>> neighboursOf (const juce::Component& label)
{
    std::vector<juce::Rectangle<float>> found;
    auto* parent = label.getParentComponent();
    if (parent == nullptr)
        return found;
    const auto offset = label.getPosition().toFloat();
    for (auto* sibling : parent->getChildren())
    {
        if (auto* dot = dynamic_cast<RHasKnobsCircle*> (sibling))
            found.push_back (dot->dotInParent() - offset);
        else if (auto* chooser = dynamic_cast<ScalingOptionsComponent*> (sibling); chooser != nullptr && chooser->isVisible())
            found.push_back (chooser->getBounds().toFloat() - offset);
    }
    return found;
}

void collect (juce::Component& c, const juce::Component& root, std::vector<Seen>& out)
{
    if (! shownWithin (c, root))
        return;
    if (auto* label = dynamic_cast<TextFitting::FittedLabel*> (&c))
        out.push_back ({ label->getText(), label->placement(), label->freeSpan(), label->getFont().getHeight(), neighboursOf (*label) });
    else if (auto* box = dynamic_cast<RSimpleComboBox*> (&c))
    {
        const auto text = box->faceLayout().text.toFloat();
        out.push_back ({ box->getText(), box->facePlacement(),
                         juce::Range<float> (text.getX(), text.getRight()).getIntersectionWith ({ 0.0f, (float) box->getWidth() }),
                         box->fontHeight, {} });
    }
    else if (auto* title = dynamic_cast<RDrawableAndTitleButton*> (&c))
        out.push_back ({ title->title, title->titlePlacement(), { 0.0f, (float) (int) (0.75 * title->getWidth()) }, 17.0f, {} });
    else if (auto* morph = dynamic_cast<RMorphSlider*> (&c))
    {
        const auto caption = morph->captionArea.toFloat();
        out.push_back ({ "MORPH", morph->captionPlacement(), { caption.getX(), caption.getRight() }, 16.0f,
                         { morph->modulationDot.dotInParent() } });
    }
    else if (auto* combo = dynamic_cast<juce::ComboBox*> (&c))
    {
        if (auto* look = dynamic_cast<MyComboLAF*> (&combo->getLookAndFeel()))
            for (auto* child : combo->getChildren())
                if (auto* face = dynamic_cast<juce::Label*> (child))
                    out.push_back ({ face->getText(), look->labelTextPlacement (*face),
                                     { 1.0f, (float) face->getWidth() - 1.0f }, 16.0f, {} });
    }
    for (auto* child : c.getChildren())
        collect (*child, root, out);
}

::testing::AssertionResult clearOfNeighbours (const Seen& s)
{
    for (const auto& n : s.neighbours)
    {
        const auto& a = s.placement.area;
        const auto overlapsInHeight = a.getY() < n.getBottom() && n.getY() < a.getBottom();
        if (overlapsInHeight && a.getX() < n.getRight() && n.getX() < a.getRight())
            return ::testing::AssertionFailure() << "\"" << s.text << "\" at " << a.toString() << " runs under " << n.toString();
    }
    return ::testing::AssertionSuccess();
}
} // namespace

// Every fitted text of the editor content, in each of its views, with both samples so that the
// morph slider shows: read whole, never smaller than the floor, clear of the dots and choosers.
TEST (TextFittingTest, EveryTextOfTheEditorContentIsReadWholeClearOfItsNeighbours)
{
    const juce::StringArray known { "PANIC", "RATE", "SIZE", "SCAN", "SCATTER", "PITCH", "THRESHOLD", "FREQUENCY", "PRE-DELAY",
                                    "RESONANCE", "FEEDBACK", "TONE CUT", "CHORUS", "NORMAL", "WARP", "MORPH" };
    juce::StringArray found;
    for (const int view : { 0, 1, 2 })
    {
        SCOPED_TRACE ("view " + juce::String (view));
        scalable_test::ScalableRig rig (view);
        rig.setSecondSample (true);
        quenloft_test::drainMessages();

        std::vector<Seen> seen;
        collect (*rig.content, *rig.content, seen);
        EXPECT_GT (seen.size(), 5u);
        for (const auto& s : seen)
        {
            if (s.text.trim().isEmpty())
                continue;
            found.addIfNotAlreadyThere (s.text);
            EXPECT_TRUE (readsWhole (s.text, s.placement, s.free, s.givenHeight));
            EXPECT_TRUE (clearOfNeighbours (s));
        }
    }
    for (const auto& text : known)
        EXPECT_TRUE (found.contains (text)) << text << " not met: the table no longer covers it";
}

// The labelled toggles of a 100 px group, three of 30 px: each name whole; "FX" right of the power
// switch laid over the toggle's left part.
TEST (TextFittingTest, ToggleGroupNamesAreReadWholeInTheirToggles)
{
    ThemeRig rig;
    RSimpleToggleGroup group (rig.source, { "PLAY", "DESIGN", "FX" }, 1);
    group.setSize (100, 24);
    for (const auto& toggle : group.toggles)
    {
        const auto left = toggle->name == "FX" ? 8.0f : 0.0f;
        EXPECT_TRUE (readsWhole (toggle->name, toggle->namePlacement(), { left, (float) toggle->getWidth() }, 16.0f));
    }
}
