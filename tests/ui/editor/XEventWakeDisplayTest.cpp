#include "ui/editor/PluginEditor.h"
#include "ui/editor/XEventWake.h"

#include "support/ProcessorHarness.h"
#include "support/UiTestSupport.h"
#include "ui/editor/XEventTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace x11 = quenloft_test::x11;

namespace
{
struct Pad : juce::Component
{
};
} // namespace

// Events another X call pulled into the queue leave nothing to read on the socket, so JUCE would
// take them only at the next byte from the server: the wake sends one when events wait, and only
// then. The socket turns readable with nothing flushed here: the wake flushes it itself, and its
// own flush does not take it back off the socket. The deadline only catches "never".
TEST (XEventWakeDisplayTest, TheWakeSendsAnEventOnlyWhileEventsWaitInTheQueue)
{
    QUENLOFT_REQUIRE_DISPLAY();
    Pad pad;
    quenloft_test::ScopedDesktopWindow window (pad, { 60, 60, 80, 80 });
    quenloft_test::runMessageLoopFor (200);
    XEventWake wake;
    x11::takeQueueCountingWakes (pad, wake); // whatever the window's showing left

    x11::pullButtonEventIntoQueue (pad, false);
    x11::pullButtonEventIntoQueue (pad, true);
    ASSERT_FALSE (x11::connectionTurnsReadable (0)) << "the events wait in the queue, the socket is empty";
    wake.wakeForQueuedXEvents (pad);
    EXPECT_TRUE (x11::connectionTurnsReadable (60000)) << "the wake reaches the socket";
    EXPECT_EQ (x11::takeQueueCountingWakes (pad, wake), 1);

    wake.wakeForQueuedXEvents (pad);
    EXPECT_EQ (x11::takeQueueCountingWakes (pad, wake), 0) << "nothing waited";
}

// The editor runs the wake on its shared tick: with a press waiting in Xlib's queue and the socket
// empty, its tick makes the socket readable with the wake, sent to the editor's window.
TEST (XEventWakeDisplayTest, TheEditorsTickSendsTheWake)
{
    QUENLOFT_REQUIRE_DISPLAY();
    quenloft_test::ProcessorHarness harness;
    // No render thread sharing the connection while it is watched.
    harness->settingsTree.getSwitch (SettingsTree::openGLId)->setValueNotifyingHost (0.0f);
    std::unique_ptr<juce::AudioProcessorEditor> created (harness->createEditorIfNeeded());
    auto& editor = dynamic_cast<DravikAudioProcessorEditor&> (*created);
    quenloft_test::ScopedDesktopWindow window (editor, { 40, 40, editor.getWidth(), editor.getHeight() });
    quenloft_test::runMessageLoopFor (300);

    auto& tick = editor.scalable.timerService;
    ASSERT_EQ (std::count (tick.customCallbacks.begin(), tick.customCallbacks.end(), &editor.takeQueuedXEvents), 1)
        << "the wake is on the shared tick";

    // Whatever the window's showing left, wakes the ticks sent for it among them.
    x11::takeQueueCountingWakes (editor, editor.xEventWake);
    x11::pullButtonEventIntoQueue (editor, false);
    ASSERT_FALSE (x11::connectionTurnsReadable (0)) << "the press waits in the queue, the socket is empty";
    tick.timerCallback();
    EXPECT_TRUE (x11::connectionTurnsReadable (60000)) << "the wake reaches the socket";
    EXPECT_EQ (x11::takeQueueCountingWakes (editor, editor.xEventWake), 1);
}
