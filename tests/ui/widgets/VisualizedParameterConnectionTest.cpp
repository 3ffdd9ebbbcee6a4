/*
 * Tests the link between the filter cutoff parameter, a slider and one axis of an effect display:
 * the starting value, changes posted from another thread, slider gestures, and destruction with
 * updates still queued. Parameter changes reach the slider and the display through the message
 * loop, so checks follow drainMessages. ParameterRecorder logs what the parameter reports as
 * begin, set and end events.
 */
#include "ui/widgets/VisualizedParameterConnection.h"

#include "ui/fx/FxPanelTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using quenloft_test::drainMessages;
using quenloft_test::ParameterRecorder;
using quenloft_test::valueOf;

namespace
{
// The slider gets a continuous 0 to 1 range before the connection is built, so slider values equal
// the parameter's value as valueOf reads it.
struct ConnectionRig : quenloft_test::PanelServices
{
    explicit ConnectionRig (int axis = 0)
    {
        slider.setRange (0.0, 1.0, 0.0);
        connection = std::make_unique<VisualizedParameterConnection> (parameter(), display, slider, axis);
    }
    QuenloftCore::MPF& parameter() { return *model().filterCutoff; }
    // Axis 0 is x; any other number, 2 included, is y.
    float& axisValue (int axis) { return axis == 0 ? display.x : display.y; }

    REffectVisualization display;
    juce::Slider slider;
    std::unique_ptr<VisualizedParameterConnection> connection;
};
} // namespace

TEST (VisualizedParameterConnectionTest, StartsInStepAndDrivesTheAxisOfItsNumber)
{
    // Axis 2 is included; it drives y just like 1, as the list check below expects.
    for (int axis : { 0, 1, 2 })
    {
        SCOPED_TRACE (axis);
        ConnectionRig rig (axis);
        auto& other = axis == 0 ? rig.display.y : rig.display.x;
        const auto start = valueOf (rig.parameter());
        ASSERT_TRUE (drainMessages());
        EXPECT_FLOAT_EQ ((float) rig.slider.getValue(), start);
        EXPECT_FLOAT_EQ (rig.axisValue (axis), start);
        // The axis not driven keeps 0.5.
        EXPECT_EQ (other, 0.5f);
        const auto& list = axis == 0 ? rig.display.xConnections : rig.display.yConnections;
        EXPECT_EQ (list, std::vector<VisualizedParameterConnection*> { rig.connection.get() });

        rig.parameter().setValueNotifyingHost (0.25f);
        ASSERT_TRUE (drainMessages());
        EXPECT_FLOAT_EQ (rig.axisValue (axis), 0.25f);
        EXPECT_EQ (other, 0.5f);
    }
}

// A learned controller moves the parameter from the audio thread: the slider and the display
// follow on the message thread, and nothing is written back.
TEST (VisualizedParameterConnectionTest, AChangeFromAnotherThreadReachesSliderAndDisplayWithoutWriteBack)
{
    ConnectionRig rig;
    ASSERT_TRUE (drainMessages());
    ParameterRecorder recorder (rig.parameter());
    int sliderNotices = 0;
    rig.slider.onValueChange = [&] { ++sliderNotices; };

    std::thread audio ([&] { rig.parameter().setValueNotifyingHost (0.7f); });
    audio.join();
    // Before the message loop runs, the display still holds the old value.
    EXPECT_NE (rig.display.x, 0.7f) << "nothing touched off the message thread";
    ASSERT_TRUE (drainMessages());

    EXPECT_FLOAT_EQ ((float) rig.slider.getValue(), 0.7f);
    EXPECT_FLOAT_EQ (rig.display.x, 0.7f);
    // The slider is set without notifications, so nothing is written back; the recorder sees only
    // the other thread's write.
    EXPECT_EQ (sliderNotices, 0);
    EXPECT_EQ (recorder.events, std::vector<std::string> { "set 0.70" });
}

TEST (VisualizedParameterConnectionTest, EachSliderChangeIsOneGestureWithNoEcho)
{
    ConnectionRig rig (1);
    ASSERT_TRUE (drainMessages());
    ParameterRecorder recorder (rig.parameter());

    rig.slider.setValue (0.3, juce::sendNotificationSync);
    rig.slider.setValue (0.4, juce::sendNotificationSync);
    // Each slider change is wrapped in its own begin, set and end.
    EXPECT_EQ (recorder.events, (std::vector<std::string> { "begin", "set 0.30", "end", "begin", "set 0.40", "end" }));
    EXPECT_FLOAT_EQ (valueOf (rig.parameter()), 0.4f);
    ASSERT_TRUE (drainMessages());
    EXPECT_FLOAT_EQ (rig.display.y, 0.4f);
    EXPECT_FLOAT_EQ ((float) rig.slider.getValue(), 0.4f);
    // Draining delivers the echoes without adding events, so nothing is written back.
    EXPECT_EQ (recorder.events.size(), 6u);
}

TEST (VisualizedParameterConnectionTest, LeavesEverythingWhenDestroyedWithUpdatesPending)
{
    ConnectionRig rig;
    ASSERT_TRUE (drainMessages());
    VisualizedParameterConnection second (rig.parameter(), rig.display, rig.slider, 0);
    // Listing the first connection twice checks that destroying it removes every one of its
    // entries.
    rig.display.xConnections.push_back (rig.connection.get()); // listed twice
    ASSERT_TRUE (drainMessages());

    rig.slider.setValue (0.1, juce::dontSendNotification);
    std::thread audio ([&] { rig.parameter().setValueNotifyingHost (0.9f); });
    audio.join();
    // Destroyed while the other thread's change is still queued.
    rig.connection.reset();
    EXPECT_EQ (rig.display.xConnections, std::vector<VisualizedParameterConnection*> { &second });

    // The remaining connection still delivers; the destroyed one posted nothing more.
    ASSERT_TRUE (drainMessages());
    EXPECT_FLOAT_EQ ((float) rig.slider.getValue(), 0.9f);
    // The slider still writes to the parameter through the remaining connection.
    rig.slider.setValue (0.2, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (valueOf (rig.parameter()), 0.2f);
}
