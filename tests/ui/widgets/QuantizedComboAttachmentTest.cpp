/*
 * Checks QuantizedComboAttachment, which ties a float parameter to a combo box of n choices. A
 * parameter value selects the nearest item, a user choice writes one gesture with that item's
 * evenly spaced value, and parameter changes reach the box later on the message loop, coalesced to
 * the last. ParameterLog records what reaches the parameter, and Rig builds a parameter owned by a
 * stub processor plus a named box. Tests drain the message queue before checking anything
 * delivered asynchronously.
 */
#include "support/UiTestSupport.h"
#include "ui/widgets/QuantizedComboAttachment.h"
#include "ui/widgets/SimpleControlsTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using quenloft_test::drainMessages;
using quenloft_test::ThemeRig;

namespace
{
// Records what reaches a parameter's listeners: "begin", "end" and each value written.
struct ParameterLog : juce::AudioProcessorParameter::Listener
{
    // Registers on construction and unregisters on destruction, so a log must not outlive its
    // parameter.
    explicit ParameterLog (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~ParameterLog() override { parameter.removeListener (this); }

    // Three decimals make writes comparable as text, e.g. item 4 of 6 logs "0.600".
    void parameterValueChanged (int, float value) override { events.add (juce::String (value, 3)); }
    void parameterGestureChanged (int, bool starting) override { events.add (starting ? "begin" : "end"); }

    juce::AudioProcessorParameter& parameter;
    juce::StringArray events;
};

juce::StringArray choicesOf (int n)
{
    juce::StringArray names;
    for (int i = 0; i < n; ++i)
        names.add ("TYPE " + juce::String (i + 1));
    return names;
}

// The parameter belongs to a processor, as change gestures need one.
struct Rig
{
    // The value is set before any attachment exists, so it is what a new attachment reads on
    // construction.
    explicit Rig (float initial = 0.0f, const juce::String& boxName = "compressor type") : box (boxName)
    {
        parameter.setValueNotifyingHost (initial);
    }

    // addParameter hands ownership to the processor, so the returned reference lives as long as
    // the processor.
    static juce::RangedAudioParameter& addTo (juce::AudioProcessor& p)
    {
        auto* added = new juce::AudioParameterFloat (juce::ParameterID ("fxType", 1), "fx type", 0.0f, 1.0f, 0.0f);
        p.addParameter (added);
        return *added;
    }

    ThemeRig theme;
    quenloft_test::StubProcessor processor;
    // Declared after processor, so it is initialised once the processor exists; reordering these
    // members would pass an unconstructed processor.
    juce::RangedAudioParameter& parameter = addTo (processor);
    juce::ComboBox box;
};
} // namespace

TEST (QuantizedComboAttachmentTest, ParameterValueSelectsTheNearestItemWithHalvesGoingUp)
{
    struct Row
    {
        int n;
        float value;
        int id;
    };
    // The id is the value times (n - 1), rounded with halves up, plus one: 0.5 of 6 choices is
    // 2.5, rounded to 3, id 4; 0.61 gives 3.05, id 4.
    const Row rows[] = { { 2, 0.0f, 1 }, { 2, 0.49f, 1 }, { 2, 0.5f, 2 }, { 2, 1.0f, 2 },
                         { 6, 0.5f, 4 }, { 6, 0.0f, 1 }, { 6, 0.61f, 4 }, { 6, 1.0f, 6 } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.n) + " choices at " + juce::String (row.value));
        Rig rig (row.value);
        ParameterLog log (rig.parameter);
        QuantizedComboAttachment attachment (rig.parameter, rig.box, choicesOf (row.n), rig.theme.source);
        EXPECT_EQ (rig.box.getNumItems(), row.n);
        EXPECT_EQ (rig.box.getSelectedId(), row.id) << "at once";
        ASSERT_TRUE (drainMessages());
        // The log exists before the attachment, so an empty log shows that construction selects
        // the item without writing to the parameter.
        EXPECT_TRUE (log.events.isEmpty()) << "the initial selection writes nothing: " << log.events.joinIntoString (" ");
        EXPECT_EQ (rig.box.getSelectedId(), row.id) << "and nothing comes back";
    }

    // Ids outside the list are clamped: id 0 writes 0, id 9 of 6 writes 1, and a one-item list
    // writes 0.
    EXPECT_EQ (QuantizedComboAttachment::valueForId (0, 6), 0.0f) << "nothing selected writes the first item";
    EXPECT_EQ (QuantizedComboAttachment::valueForId (9, 6), 1.0f) << "beyond the list writes the last";
    EXPECT_EQ (QuantizedComboAttachment::valueForId (1, 1), 0.0f);
}

// The EQ runs the type of the whole part of twice its value, so its box shows that type, also for a
// value between two items (a learned controller's), at once and after a later change.
TEST (QuantizedComboAttachmentTest, TheEqBoxShowsTheTypeThatSounds)
{
    struct Row
    {
        float value;
        int eqId;
        int otherId;
    };
    // For the eq box the id is the whole part of 2 × value plus one, so 0.49 stays on item 1 and
    // 0.99 on item 2, while the other box rounds 0.3 × 2 = 0.6 up to id 2.
    const Row rows[] = { { 0.0f, 1, 1 }, { 0.3f, 1, 2 }, { 0.49f, 1, 2 }, { 0.5f, 2, 2 },
                         { 0.8f, 2, 3 }, { 0.99f, 2, 3 }, { 1.0f, 3, 3 } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.value);
        Rig eq (row.value, "eq type");
        QuantizedComboAttachment eqAttachment (eq.parameter, eq.box, choicesOf (3), eq.theme.source);
        EXPECT_EQ (eq.box.getSelectedId(), row.eqId);

        Rig other (row.value, "compressor type");
        QuantizedComboAttachment otherAttachment (other.parameter, other.box, choicesOf (3), other.theme.source);
        EXPECT_EQ (other.box.getSelectedId(), row.otherId);

        // Starting from the opposite end means the later change must move the selection, so the
        // check shows a delivered update.
        Rig later (row.value < 0.5f ? 1.0f : 0.0f, "eq type");
        QuantizedComboAttachment laterAttachment (later.parameter, later.box, choicesOf (3), later.theme.source);
        later.parameter.setValueNotifyingHost (row.value);
        ASSERT_TRUE (drainMessages());
        EXPECT_EQ (later.box.getSelectedId(), row.eqId) << "after a change";
    }
}

TEST (QuantizedComboAttachmentTest, EachChoiceIsOneGestureAndIsNotEchoedBack)
{
    struct Row
    {
        int n, id;
        const char* written;
    };
    // The written value is (id - 1) / (n - 1): item 4 of 6 gives 3 / 5, logged "0.600".
    for (const auto& row : { Row { 2, 2, "1.000" }, Row { 2, 1, "0.000" }, Row { 6, 4, "0.600" }, Row { 6, 6, "1.000" } })
    {
        SCOPED_TRACE (juce::String (row.n) + " choices, item " + juce::String (row.id));
        // The start value always differs from the chosen item's value, so the selection is a real
        // change.
        Rig rig (row.id == 1 ? 1.0f : 0.0f);
        QuantizedComboAttachment attachment (rig.parameter, rig.box, choicesOf (row.n), rig.theme.source);
        ParameterLog log (rig.parameter);

        // A synchronous notification runs comboBoxChanged inside this call, so the gesture is
        // already logged.
        rig.box.setSelectedId (row.id, juce::sendNotificationSync);
        EXPECT_EQ (log.events.joinIntoString (" "), juce::String ("begin ") + row.written + " end");
        ASSERT_TRUE (drainMessages());
        // Still three events after draining: the resulting parameter change is not written back
        // again.
        EXPECT_EQ (log.events.size(), 3) << "no echo: " << log.events.joinIntoString (" ");
        EXPECT_EQ (rig.box.getSelectedId(), row.id);
    }

    // Another box's notification is ignored.
    Rig rig;
    QuantizedComboAttachment attachment (rig.parameter, rig.box, choicesOf (3), rig.theme.source);
    ParameterLog log (rig.parameter);
    juce::ComboBox other;
    attachment.comboBoxChanged (&other);
    EXPECT_TRUE (log.events.isEmpty());
}

TEST (QuantizedComboAttachmentTest, ParameterChangesArriveLaterAndCoalesceToTheLast)
{
    Rig rig;
    QuantizedComboAttachment attachment (rig.parameter, rig.box, choicesOf (6), rig.theme.source);
    ParameterLog log (rig.parameter);

    for (float v : { 0.2f, 1.0f, 0.8f })
        rig.parameter.setValueNotifyingHost (v);
    // Still item 1 straight after the writes, so updates wait for the message loop.
    EXPECT_EQ (rig.box.getSelectedId(), 1) << "delivered on the message loop, not inside the change";
    ASSERT_TRUE (drainMessages());
    // Only the last value counts: 0.8 of 6 choices is 4, id 5.
    EXPECT_EQ (rig.box.getSelectedId(), 5);
    EXPECT_EQ (log.events.size(), 3) << "re-selection writes nothing back";
}

TEST (QuantizedComboAttachmentTest, DressesTheBoxAndLeavesItBareWithNothingPending)
{
    Rig rig;
    auto attachment = std::make_unique<QuantizedComboAttachment> (rig.parameter, rig.box, choicesOf (4), rig.theme.source);
    EXPECT_NE (dynamic_cast<MyComboLAF*> (&rig.box.getLookAndFeel()), nullptr);

    rig.parameter.setValueNotifyingHost (1.0f);
    // Destroyed with an update still queued; draining afterwards must leave the box alone.
    attachment.reset();
    ASSERT_TRUE (drainMessages());
    EXPECT_EQ (rig.box.getSelectedId(), 1) << "a change that arrived just before the end does nothing";
    EXPECT_EQ (dynamic_cast<MyComboLAF*> (&rig.box.getLookAndFeel()), nullptr);

    ParameterLog log (rig.parameter);
    rig.box.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_TRUE (log.events.isEmpty()) << "the box no longer writes";
}

TEST (QuantizedComboAttachmentTest, EffectNameComesFromTheBoxName)
{
    // Only the five lower-case "<effect> type" names yield an effect; an unknown effect, a
    // capitalised name or an empty name gives an empty string.
    const std::pair<const char*, const char*> rows[] = {
        { "compressor type", "compressor" }, { "chorus type", "chorus" }, { "eq type", "eq" },       { "reverb type", "reverb" },
        { "delay type", "delay" },           { "distortion type", "" },   { "Delay type", "" },      { "", "" },
    };
    for (const auto& [name, effect] : rows)
    {
        Rig rig (0.0f, name);
        QuantizedComboAttachment attachment (rig.parameter, rig.box, choicesOf (2), rig.theme.source);
        EXPECT_EQ (attachment.effectName, effect) << name;
    }
}

// Automation from another thread while panels come and go: nothing is touched off the message
// thread, and the box that stays ends on the last value.
TEST (QuantizedComboAttachmentTest, ChangesFromAnotherThreadWhileAttachmentsComeAndGo)
{
    Rig rig;
    QuantizedComboAttachment kept (rig.parameter, rig.box, choicesOf (6), rig.theme.source);
    std::atomic<bool> done { false };
    // Writes the six item values round and round, then 0.4, which of 6 choices is 2, id 3.
    std::thread automation ([&] {
        for (int i = 0; i < 10000; ++i)
            rig.parameter.setValueNotifyingHost ((float) (i % 6) / 5.0f);
        rig.parameter.setValueNotifyingHost (0.4f);
        done = true;
    });

    while (! done)
    {
        // Each pass builds and destroys an attachment on a fresh box while the thread writes, with
        // one millisecond of message loop in between.
        juce::ComboBox transient;
        QuantizedComboAttachment attachment (rig.parameter, transient, choicesOf (6), rig.theme.source);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    automation.join();

    ASSERT_TRUE (drainMessages());
    EXPECT_EQ (rig.box.getSelectedId(), 3);
}
