/*
 * Drives the whole effects page in a real desktop window with pointer events sent through its
 * peer, as the window system would send them. Pressing a tile's grip and moving starts a drag
 * picture, covers the dragged panel, and shows a marker at the slot a release would use. The
 * release reorders the chain, Escape cancels the drag, and destroying the page takes the picture
 * with it. The drag stays active until the picture's timer ticks, so tests end by running the
 * message loop until it is over. A last test checks that the delay's hover label opens its sync
 * chooser.
 */
#include "ui/fx/MainFXView.h"

#include "ui/fx/FxPanelTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using quenloft_test::drainMessages;

namespace
{
class MainFXViewDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QUENLOFT_REQUIRE_DISPLAY();
        // Identity order before the page is built, so effect i's tile and panel start at x = i *
        // 132. The delay, effect 3, is at 396.
        chain().setOrder ({ 0, 1, 2, 3, 4, 5 });
        page = std::make_unique<MainFXView> (&chain(), &services.model(), services.theme.source, services.timer, services.manager);
        window = std::make_unique<quenloft_test::ScopedDesktopWindow> (*page, juce::Rectangle<int> (100, 100, 800, 619));
        drainMessages();
    }
    void TearDown() override
    {
        // Releases the button so no test starts with it held down.
        if (page != nullptr)
            mouse (790, 600, false);
        window.reset();
        page.reset();
    }

    FXModel& chain() { return *services.host->fxModel; }
    // A pointer event at a point of the page, delivered as the window system does.
    void mouse (int x, int y, bool down)
    {
        // Feeding the peer, not calling component handlers directly, lets JUCE's own drag
        // detection and the drag container run.
        page->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, juce::Point<float> ((float) x, (float) y),
                                           down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys(),
                                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                           juce::Time::currentTimeMillis());
    }
    juce::ConstrainedDragAndDropContainer::DragImageComponent* picture() const
    {
        return page->dragImageComponents.isEmpty() ? nullptr : page->dragImageComponents.getLast();
    }
    void waitForTheDragToEnd()
    {
        ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return ! page->isDragAndDropActive(); }, 10000));
    }

    quenloft_test::PanelServices services;
    std::unique_ptr<MainFXView> page;
    std::unique_ptr<quenloft_test::ScopedDesktopWindow> window;
};
} // namespace

TEST_F (MainFXViewDisplayTest, DraggingATileCarriesAPictureAndMovesTheEffect)
{
    const auto& s = services.theme.source;
    auto& row = page->editorRow;
    // 396 is where the delay's tile begins, and x 456, y 20 falls inside the 42-tall tile row at
    // its grip.
    mouse (396 + 60, 20, true); // delay's grip
    mouse (400, 22, true);
    mouse (200, 30, true);
    auto* image = picture();
    ASSERT_NE (image, nullptr);
    // The picture has the size of a whole 133 x 619 panel and hangs 78 px left of the pointer: 200
    // - 78 = 122.
    EXPECT_EQ (image->getBounds(), juce::Rectangle<int> (200 - 78, 30, 133, 619)) << "hangs 78 px left of the pointer";
    EXPECT_TRUE (row.panels[3]->dragCover.isVisible());
    EXPECT_TRUE (row.marker.isVisible());
    // The marker's x is slot * 132, and 200 / 132 = 1.5 truncates to slot 1, giving x 132.
    EXPECT_EQ (row.marker.getBounds(), juce::Rectangle<int> (132, 0, 2, 619)) << "the slot the release will use";

    // Further on the marker stands clear of the picture: colour 2 at half opacity.
    mouse (380, 30, true);
    // 380 / 132 = 2.88 truncates to slot 2, so the marker moves to 264.
    EXPECT_EQ (row.marker.getBounds(), juce::Rectangle<int> (264, 0, 2, 619));
    const auto shot = page->createComponentSnapshot (page->getLocalBounds());
    quenloft_test::saveSnapshot (shot, "fx_page_tile_drag");
    // x 496 lies inside the delay panel (396 to 528), which is under its cover in colour 37.
    EXPECT_TRUE (quenloft_test::coloursAt (shot, { { { 396 + 100, 300 }, s.colour (37), "cover over the dragged panel" } }, 3));
    const auto markerPixel = shot.getPixelAt (265, 600);
    row.marker.setVisible (false);
    const auto withoutMarker = page->createComponentSnapshot (page->getLocalBounds()).getPixelAt (265, 600);
    row.marker.setVisible (true);
    // The marker pixel must equal the unmarked pixel with colour 2 laid over it at half alpha,
    // within a tolerance of 4.
    EXPECT_TRUE (quenloft_test::coloursClose (markerPixel, withoutMarker.overlaidWith (s.colour (2).withMultipliedAlpha (0.5f)), 4));

    mouse (380, 300, false); // y plays no part
    // The delay, at position 3, is released at slot 2, so it trades places with effect 2.
    EXPECT_EQ (chain().getOrder(), (std::vector<int> { 0, 1, 3, 2, 4, 5 }));
    EXPECT_FALSE (row.marker.isVisible());

    // Until the picture's next tick (no message runs here) the drag still counts as active:
    // another tile then starts no picture, but covers its panel and moves the marker.
    ASSERT_TRUE (page->isDragAndDropActive());
    const auto oldPicture = picture();
    mouse (20, 20, true); // eq
    // A move to 150 puts the marker back at slot 1 (x 132), while the old picture is still the
    // only one.
    mouse (150, 20, true);
    EXPECT_EQ (picture(), oldPicture);
    EXPECT_TRUE (row.panels[0]->dragCover.isVisible());
    EXPECT_EQ (row.marker.getX(), 132);
    mouse (20, 20, true);
    // Released over slot 0, where the eq already stands, so the order stays unchanged.
    mouse (20, 20, false); // its own slot
    EXPECT_EQ (chain().getOrder(), (std::vector<int> { 0, 1, 3, 2, 4, 5 }));

    ASSERT_TRUE (drainMessages());
    // The panel positions follow the new order only once posted messages have run.
    EXPECT_EQ (row.panels[3]->getX(), 264);
    for (auto* panel : row.panels)
        EXPECT_FALSE (panel->dragCover.isVisible());
    waitForTheDragToEnd();
}

TEST_F (MainFXViewDisplayTest, EscapeCancelsTheReorder)
{
    mouse (396 + 60, 20, true);
    mouse (400, 22, true);
    mouse (150, 30, true);
    ASSERT_NE (picture(), nullptr);
    // keyPressed returns true when it takes the Escape. The drag, the marker and the cover all end
    // at once.
    EXPECT_TRUE (picture()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (page->isDragAndDropActive());
    EXPECT_FALSE (page->editorRow.marker.isVisible());
    EXPECT_FALSE (page->editorRow.panels[3]->dragCover.isVisible());

    // Unlike a source that restarts on every drag event, the held button starts no new picture
    // here, and the release then changes nothing.
    mouse (140, 30, true); // the button is still held: no new picture
    EXPECT_FALSE (page->isDragAndDropActive());
    mouse (140, 30, false);
    EXPECT_EQ (chain().getOrder(), (std::vector<int> { 0, 1, 2, 3, 4, 5 }));

    // The next drag works again.
    mouse (396 + 60, 20, true);
    // A single move straight to 150, with no small step first, is enough to start a drag. Slot 1
    // then takes the delay: 0, 3, 1, 2, 4, 5.
    mouse (150, 30, true);
    EXPECT_TRUE (page->isDragAndDropActive());
    mouse (150, 30, false);
    EXPECT_EQ (chain().getOrder(), (std::vector<int> { 0, 3, 1, 2, 4, 5 }));
    waitForTheDragToEnd();
}

TEST_F (MainFXViewDisplayTest, DestroyingThePageDuringADragRemovesThePicture)
{
    mouse (396 + 60, 20, true);
    mouse (150, 30, true);
    ASSERT_NE (picture(), nullptr);
    // SafePointer becomes null when the picture is deleted, which is how the test sees it go.
    juce::Component::SafePointer<juce::Component> image (picture());
    mouse (150, 30, false);
    window.reset();
    page.reset();
    EXPECT_EQ (image.getComponent(), nullptr);
}

TEST_F (MainFXViewDisplayTest, TheLabelUnderTheDelayRateOpensTheSyncChooser)
{
    auto* delay = page->editorRow.panels[3];
    ASSERT_EQ (delay->comboBoxes.size(), 2);
    EXPECT_FALSE (delay->comboBoxes[1]->isPopupActive());
    // The click is handled through the message loop, so the test waits for the pop-up instead of
    // checking it straight away.
    delay->hoverButton.triggerClick();
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return delay->comboBoxes[1]->isPopupActive(); }, 10000));
    delay->comboBoxes[1]->hidePopup();
    juce::PopupMenu::dismissAllActiveMenus();
    drainMessages();
}
