#include "ui/fx/ConstrainedDragAndDropContainer.h"

#include "support/UiTestSupport.h"
#include "ui/widgets/SimpleControlsTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using quenloft_test::ScopedDesktopWindow;

namespace
{
using Log = std::vector<std::string>;

// A target that logs what it hears; it may refuse the drag image over itself.
struct Target : juce::Component, juce::DragAndDropTarget
{
    Target (std::string n, Log& l) : name (std::move (n)), log (l) {}
    bool isInterestedInDragSource (const SourceDetails&) override { return interested; }
    void itemDragEnter (const SourceDetails&) override { log.push_back (name + " enter"); }
    void itemDragMove (const SourceDetails& d) override { log.push_back (name + " move"); last = d.localPosition; }
    void itemDragExit (const SourceDetails&) override { log.push_back (name + " exit"); }
    void itemDropped (const SourceDetails& d) override { log.push_back (name + " drop"); last = d.localPosition; }
    bool shouldDrawDragImageWhenOver() override { return drawImage; }

    std::string name;
    Log& log;
    bool interested = true;
    bool drawImage = true;
    juce::Point<int> last;
};

struct Container : juce::Component, juce::ConstrainedDragAndDropContainer
{
    void dragOperationStarted (const juce::DragAndDropTarget::SourceDetails&) override { ++started; }
    void dragOperationEnded (const juce::DragAndDropTarget::SourceDetails&) override { ++ended; }
    int started = 0, ended = 0;
};

// A source that starts a drag on every drag event, as the effect tiles do.
struct Source : juce::Component
{
    void mouseDrag (const juce::MouseEvent&) override
    {
        juce::Image picture (juce::Image::ARGB, 50, 30, true);
        juce::Graphics (picture).fillAll (juce::Colours::red);
        if (auto* c = juce::ConstrainedDragAndDropContainer::findParentDragContainerFor (this))
            c->startDragging ({}, this, juce::ScaledImage (picture), { -20, 0 });
    }
};

class ConstrainedDragAndDropContainerDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QUENLOFT_REQUIRE_DISPLAY();
        container = std::make_unique<Container>();
        container->addAndMakeVisible (source);
        source.setBounds (10, 10, 40, 40);
        container->addAndMakeVisible (a);
        a.setBounds (100, 10, 60, 60);
        container->addAndMakeVisible (b);
        b.setBounds (180, 10, 60, 60);
        window = std::make_unique<ScopedDesktopWindow> (*container, juce::Rectangle<int> (100, 100, 300, 200));
        outsideWindow = std::make_unique<ScopedDesktopWindow> (outside, juce::Rectangle<int> (420, 100, 100, 100));
    }
    void TearDown() override
    {
        // No button left down for the next test.
        if (outside.getPeer() != nullptr)
            mouse (50, 50, false, &outside);
        outsideWindow.reset();
        window.reset();
        container.reset();
    }

    // A pointer event in the container's coordinates, delivered as the window system does.
    void mouse (int x, int y, bool down, juce::Component* inWindow = nullptr)
    {
        auto* peer = (inWindow != nullptr ? inWindow : container.get())->getPeer();
        ASSERT_NE (peer, nullptr);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, juce::Point<float> ((float) x, (float) y),
                                down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    }
    juce::ConstrainedDragAndDropContainer::DragImageComponent* image() const
    {
        return container->dragImageComponents.isEmpty() ? nullptr : container->dragImageComponents.getLast();
    }

    Log log;
    Source source;
    Target a { "A", log }, b { "B", log };
    Target outside { "outside", log };
    std::unique_ptr<Container> container;
    std::unique_ptr<ScopedDesktopWindow> window, outsideWindow;
};
} // namespace

TEST_F (ConstrainedDragAndDropContainerDisplayTest, OnePictureFollowsThePointerAndTellsTargetsInOrder)
{
    mouse (20, 20, true);
    mouse (25, 22, true); // starts the drag
    mouse (30, 24, true); // a second start for the same source does nothing
    ASSERT_EQ (container->dragImageComponents.size(), 1);
    EXPECT_EQ (container->started, 1);
    auto* picture = image();
    EXPECT_EQ (picture->getParentComponent(), container.get());
    EXPECT_EQ (picture->getLocalBounds(), juce::Rectangle<int> (50, 30));
    EXPECT_EQ (picture->getPosition(), juce::Point<int> (30 - 20, 24)) << "top-left at pointer + offset";
    EXPECT_TRUE (picture->isVisible());

    mouse (120, 30, true);
    mouse (125, 30, true);
    mouse (200, 30, true);
    EXPECT_EQ (log, (Log { "A enter", "A move", "A move", "A exit", "B enter", "B move" }));
    EXPECT_EQ (b.last, juce::Point<int> (20, 20));

    // Far outside: the picture is not held back (the container clips it) and the target in
    // the other window is never found.
    log.clear();
    mouse (360, 30, true);
    EXPECT_EQ (picture->getX(), 340);
    EXPECT_EQ (log, Log { "B exit" });
    EXPECT_EQ (picture->getCurrentTarget(), nullptr);

    // A target that asks for no picture hides it.
    b.drawImage = false;
    mouse (200, 40, true);
    EXPECT_FALSE (picture->isVisible());
    b.drawImage = true;

    // The drop: the target gets it; the picture leaves the container at once but the drag
    // counts as active until the next tick of its 200 ms timer, given here by hand (the message
    // loop does not run in between, so the timer itself cannot fire first).
    log.clear();
    mouse (190, 40, true);
    mouse (190, 40, false);
    EXPECT_EQ (log.back(), "B drop");
    EXPECT_EQ (b.last, juce::Point<int> (10, 30));
    EXPECT_EQ (picture->getParentComponent(), nullptr);
    EXPECT_TRUE (container->isDragAndDropActive());
    ASSERT_EQ (container->dragImageComponents.size(), 1);
    EXPECT_EQ (picture->getTimerInterval(), 200);
    EXPECT_EQ (container->ended, 0);
    picture->timerCallback();
    EXPECT_FALSE (container->isDragAndDropActive());
    EXPECT_EQ (container->ended, 1);
}

TEST_F (ConstrainedDragAndDropContainerDisplayTest, EscapeWithoutModifiersCancelsTheDrag)
{
    mouse (20, 20, true);
    mouse (25, 22, true);
    ASSERT_NE (image(), nullptr);
    mouse (120, 30, true);
    EXPECT_FALSE (image()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (image()->keyPressed (juce::KeyPress ('a')));
    ASSERT_NE (image(), nullptr);

    log.clear();
    EXPECT_TRUE (image()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (container->isDragAndDropActive());
    EXPECT_EQ (log, Log { "A exit" });
    EXPECT_EQ (container->ended, 1);

    // The button is still down: the source starts a new drag at the next move.
    mouse (122, 30, true);
    EXPECT_EQ (container->dragImageComponents.size(), 1);
}

TEST_F (ConstrainedDragAndDropContainerDisplayTest, ADropOverNothingSnapsBackAndDropsNowhere)
{
    mouse (20, 20, true);
    mouse (25, 22, true);
    mouse (80, 150, true);
    log.clear();
    mouse (80, 150, false);
    EXPECT_TRUE (log.empty());
    ASSERT_NE (image(), nullptr);
    EXPECT_EQ (image()->getParentComponent(), nullptr);
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return ! container->isDragAndDropActive(); }, 10000));
}

TEST_F (ConstrainedDragAndDropContainerDisplayTest, WithoutAButtonDownNothingStarts)
{
    source.mouseDrag (quenloft_test::mouseEventAt (source, { 5.0f, 5.0f }));
    EXPECT_FALSE (container->isDragAndDropActive());
}

TEST_F (ConstrainedDragAndDropContainerDisplayTest, DestroyingTheContainerDuringADragTakesThePicture)
{
    mouse (20, 20, true);
    mouse (25, 22, true);
    mouse (120, 30, true);
    ASSERT_TRUE (container->isDragAndDropActive());
    juce::Component::SafePointer<juce::Component> picture (image());
    window.reset();
    container.reset();
    EXPECT_EQ (picture.getComponent(), nullptr);
}
