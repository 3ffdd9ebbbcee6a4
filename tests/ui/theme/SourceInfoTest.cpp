/*
 * Checks the theme source that turns a palette choice into colours, source names and a font, and
 * that tells registered palette listeners when the theme changes. Most tests build it through
 * ThemeRig and change the theme through its palettePicker parameter. Two tests build it on a
 * processor's own parameter instead. They then pump the message loop with drainMessages so posted
 * broadcasts run. The stored theme changes at once on whichever thread sets it. Listeners and the
 * onChange callback hear of it later, on the message thread, in registration order, and only while
 * they and the source still exist.
 */
#include "support/ProcessorHarness.h"
#include "support/UiTestSupport.h"
#include "ui/theme/SourceInfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <iterator>
#include <thread>

using quenloft_test::coloursClose;
using quenloft_test::drainMessages;
using quenloft_test::RecordingPaletteListener;
using quenloft_test::ThemeRig;

namespace
{
// A braced list of pointers cannot go straight into the EXPECT_EQ macro, so it is turned into a
// vector of the same type as the source's listeners member.
std::vector<PaletteListener*> listOf (std::initializer_list<PaletteListener*> listeners)
{
    return listeners;
}
} // namespace

TEST (SourceInfoTest, ThemeAndPaletteColoursFollowTheTables)
{
    // One colour number with its expected value under theme 0 (dark) and theme 1 (light), as
    // juce::Colour uint32 words.
    struct Row
    {
        int n;
        juce::uint32 dark, light;
    };
    // Every colour of both themes, written out: most other tests compare against colour (n), so
    // this table is what catches a colour moved or swapped.
    const Row rows[] = {
        {  0, 0x26ffffff, 0x1a000000 }, {  1, 0x0dffffff, 0x0d000000 }, {  2, 0xffa86eff, 0xff8b51ff },
        {  3, 0xffcf66c9, 0xffeb2ae2 }, {  4, 0x29ee84e9, 0x29ee84e9 }, {  5, 0xfff279ec, 0xff000000 },
        {  6, 0x00ff47f6, 0xff000000 }, {  7, 0xffff47f6, 0xff000000 }, {  8, 0x00cf92cc, 0xff000000 },
        {  9, 0xff474dff, 0xff0cb1fd }, { 10, 0x4c4d51c5, 0x4c4d51c5 }, { 11, 0xff474dff, 0xff000000 },
        { 12, 0x00474dff, 0xff000000 }, { 13, 0x004747ff, 0xff000000 }, { 14, 0xff4747ff, 0xff000000 },
        { 15, 0x339747ff, 0x339747ff }, { 16, 0x009747ff, 0x009747ff }, { 17, 0x1affffff, 0x1affffff },
        { 18, 0xffff47f6, 0xffff47f6 }, { 19, 0xff474dff, 0xff474dff }, { 20, 0xff474dff, 0xff474dff },
        { 21, 0xffff47f6, 0xffff47f6 }, { 22, 0xffff47f6, 0xffff47f6 }, { 23, 0xff4759ff, 0xff4759ff },
        { 24, 0x1affffff, 0x1affffff }, { 25, 0x00ffffff, 0x00ffffff }, { 26, 0x66ffffff, 0x66000000 },
        { 27, 0xff3c3c3e, 0xffedf2f7 }, { 28, 0xff55565e, 0xffedf2f7 }, { 29, 0xff3c3d44, 0xffedf2f7 },
        { 30, 0xff2f3033, 0xffedf2f7 }, { 31, 0xff0fff97, 0xff02cc60 }, { 32, 0x1a0fff97, 0x1a0fff97 },
        { 33, 0x000fff97, 0x000fff97 }, { 34, 0xff999999, 0xff90a1b9 }, { 35, 0x26ffffff, 0x1a000000 },
        { 36, 0xb2ffffff, 0xff62748e }, { 37, 0xff18181b, 0xffcad5e2 }, { 38, 0x33000000, 0x14020618 },
        { 39, 0xff303136, 0xffe2e8f0 }, { 40, 0xff2c2d30, 0xffe2e8f0 }, { 41, 0xff222326, 0xffe2e8f0 },
        { 42, 0x33000000, 0x33000000 }, { 43, 0xff3a3a40, 0xffe2e8f0 }, { 44, 0x80000000, 0x1a000000 },
        { 45, 0xffffffff, 0xfff8fafc }, { 46, 0xff303136, 0xffe2e8f0 }, { 47, 0x66ffffff, 0xff708195 },
        { 48, 0xff1b171a, 0xffd5e0ee }, { 49, 0xff764074, 0xff764074 }, { 50, 0xff5742b3, 0xff5742b3 },
        { 51, 0xfffa4dc6, 0xfffa4dc6 }, { 52, 0xffae44ff, 0xffae44ff }, { 53, 0xff282126, 0xff000000 },
        { 54, 0xff6763ab, 0xff6763ab }, { 55, 0xff558ce4, 0xff558ce4 }, { 56, 0xff3663e1, 0xff3663e1 },
        { 57, 0xff1241c2, 0xff1241c2 }, { 58, 0xff000000, 0x80000000 }, { 59, 0xffffffff, 0xff5f5f5f },
        { 60, 0x36000000, 0x4f000000 }, { 61, 0xffffffff, 0xff6cabe2 },
    };
    // Keeps the table complete: adding or dropping a row without changing this count stops the
    // build.
    static_assert (std::size (rows) == 62);

    ThemeRig rig;
    // Each theme is checked twice. The one-argument colour reads the current theme, and the
    // two-argument form names the theme. Both must equal the column picked by theme == 0.
    for (int theme : { 0, 1 })
    {
        rig.setTheme (theme);
        ASSERT_EQ (rig.source.currentTheme(), theme);
        for (const auto& row : rows)
        {
            const auto expected = juce::Colour (theme == 0 ? row.dark : row.light);
            EXPECT_EQ (rig.source.colour (row.n), expected) << "colour " << row.n << ", theme " << theme;
            EXPECT_EQ (rig.source.colour (theme, row.n), expected) << "colour " << row.n << ", theme " << theme;
        }
        // The accent palette is pink whatever the theme.
        EXPECT_EQ (rig.source.paletteColour (1), juce::Colour (0xffb623a0));
    }

    // The palette index starts at 0, and palettes[0] must hold the same five colours as the
    // separate pink table.
    EXPECT_EQ (rig.source.paletteIndex, 0);
    const juce::uint32 pink[] = { 0xffff9ce7, 0xffb623a0, 0xff6b4c65, 0xffffdbf7, 0xffc2cacd };
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_EQ (SourceInfo::palettes[0][k], juce::Colour (pink[k])) << "palette colour " << k;
        EXPECT_EQ (SourceInfo::pink[k], juce::Colour (pink[k])) << "palette colour " << k;
    }
    EXPECT_EQ (SourceInfo::palettes[7][2], juce::Colour (0xffd052aa)); // darkPink, last of the list
    // Runs the broadcasts posted by the theme changes above while the rig still exists.
    drainMessages();
}

TEST (SourceInfoTest, SourceNamesAndTheEmbeddedFont)
{
    ThemeRig rig;
    // Pairs of source id and expected short name. The table lists only some ids, but the name list
    // holds 19 entries, and id 0 gives an empty string.
    const std::pair<int, const char*> names[] = { { 1, "lfo1" },    { 7, "rand1" },   { 13, "cRand" },  { 14, "envF" },
                                                  { 15, "caRand" }, { 16, "macro1" }, { 17, "macro2" }, { 18, "macro3" },
                                                  { 19, "macro4" } };
    for (const auto& [id, name] : names)
        EXPECT_EQ (rig.source.sourceName (id), name) << id;
    EXPECT_EQ (rig.source.sourceNames.size(), 19u);
    EXPECT_TRUE (rig.source.sourceName (0).isEmpty());

    // The font defaults to height 14. interfaceFont() with no argument uses the same typeface
    // pointer as the source. Given a height, it keeps that height.
    ASSERT_NE (rig.source.typeface, nullptr);
    EXPECT_TRUE (rig.source.typeface->getName().startsWith ("Inter")) << rig.source.typeface->getName();
    EXPECT_FLOAT_EQ (rig.source.font.getHeight(), 14.0f);
    EXPECT_EQ (rig.source.interfaceFont().getTypefacePtr(), rig.source.typeface);
    const auto font16 = rig.source.interfaceFont (16.0f);
    EXPECT_FLOAT_EQ (font16.getHeight(), 16.0f);
    // The glyphs come from the embedded outlines: real widths, growing with the text.
    EXPECT_GT (font16.getStringWidthFloat ("semitones"), font16.getStringWidthFloat ("semi"));
    EXPECT_GT (font16.getStringWidthFloat ("W"), 5.0f);
}

TEST (SourceInfoTest, NormalisedValuesRoundHalvesTowardsLight)
{
    // Normalised value against expected theme. 0.49 still gives dark and 0.5 already gives light,
    // so the halfway point rounds towards theme 1.
    const std::pair<float, int> cases[] = { { 0.0f, 0 }, { 0.49f, 0 }, { 0.5f, 1 }, { 1.0f, 1 } };
    for (const auto& [value, theme] : cases)
    {
        // A fresh rig for each case, so every value starts from dark with no earlier change
        // pending.
        ThemeRig rig;
        rig.palettePicker.setValueNotifyingHost (value);
        EXPECT_EQ (rig.source.currentTheme(), theme) << value;
        drainMessages();
    }
}

TEST (SourceInfoTest, BroadcastsReachRegisteredListenersOnTheMessageThreadAfterTheEvent)
{
    int changes = 0;
    std::vector<int> order;
    // The onChange callback counts its calls and logs 0 into order, so its place after listener 1
    // and listener 2 can be checked.
    ThemeRig rig (0, [&] { ++changes; order.push_back (0); });
    RecordingPaletteListener first (rig.source), second (rig.source);
    first.onManageColors = [&] { order.push_back (1); };
    second.onManageColors = [&] { order.push_back (2); };

    // The same choice posts nothing.
    rig.setTheme (0);
    ASSERT_TRUE (drainMessages());
    EXPECT_EQ (changes, 0);
    EXPECT_TRUE (first.themesSeen.empty());

    // The theme changes at once; listeners hear of it later, in registration order, then onChange.
    rig.setTheme (1);
    EXPECT_EQ (rig.source.currentTheme(), 1);
    EXPECT_TRUE (first.themesSeen.empty());
    ASSERT_TRUE (drainMessages());
    EXPECT_EQ (order, (std::vector<int> { 1, 2, 0 }));
    EXPECT_EQ (first.themesSeen, std::vector<int> { 1 });

    // Two changes within one event: two broadcasts, both showing the latest theme.
    rig.setTheme (0);
    rig.setTheme (1);
    ASSERT_TRUE (drainMessages());
    // The first change gave 1. The two later broadcasts both read the theme at delivery, which is
    // 1 again. onChange runs once per broadcast: 1 + 2 = 3.
    EXPECT_EQ (first.themesSeen, (std::vector<int> { 1, 1, 1 }));
    EXPECT_EQ (changes, 3);
}

TEST (SourceInfoTest, DeliveryGoesOnlyToListenersStillRegistered)
{
    ThemeRig rig;
    RecordingPaletteListener kept (rig.source);
    auto leaving = std::make_unique<RecordingPaletteListener> (rig.source);
    RecordingPaletteListener late (rig.source, false);
    RecordingPaletteListener removedByAnother (rig.source);
    // kept registered before removedByAnother, so kept's callback runs first in the same broadcast
    // and removes the later listener before its turn comes.
    kept.onManageColors = [&] { rig.source.removeListener (&removedByAnother); };

    rig.setTheme (1);
    leaving.reset(); // gone before delivery: never called
    // late was built unregistered (second argument false) and is only registered after the change
    // was posted. The delivery must still skip it.
    late.registration = std::make_unique<PaletteListenerRegistration> (rig.source, &late);
    ASSERT_TRUE (drainMessages());

    EXPECT_EQ (kept.themesSeen, std::vector<int> { 1 });
    EXPECT_TRUE (late.themesSeen.empty()) << "registered after the change";
    EXPECT_TRUE (removedByAnother.themesSeen.empty()) << "taken off by an earlier listener of the same broadcast";
}

TEST (SourceInfoTest, RegistrationsKeepOneEntryPerListener)
{
    ThemeRig rig;
    // All three start unregistered. Each PaletteListenerRegistration adds its listener for the
    // length of its own scope.
    RecordingPaletteListener a (rig.source, false), b (rig.source, false), c (rig.source, false);
    PaletteListenerRegistration ra (rig.source, &a);
    {
        PaletteListenerRegistration rb1 (rig.source, &b);
        PaletteListenerRegistration rc (rig.source, &c);
        {
            PaletteListenerRegistration rb2 (rig.source, &b);
            // A null listener adds no entry, and b's second registration adds no second entry, so
            // the list stays a, b, c in first-registration order.
            rig.source.addListener (nullptr);
            EXPECT_EQ (rig.source.listeners, listOf ({ &a, &b, &c }));

            // A listener registered twice is called once per broadcast.
            rig.setTheme (1);
            ASSERT_TRUE (drainMessages());
            EXPECT_EQ (b.themesSeen.size(), 1u);
        }
        // Either registration takes the listener off; the others keep their order.
        EXPECT_EQ (rig.source.listeners, listOf ({ &a, &c }));
    }
    // b's first registration finds no entry left: only c's removal changes the list.
    EXPECT_EQ (rig.source.listeners, listOf ({ &a }));
}

TEST (SourceInfoTest, BuiltOnLightTakesItAtOnceAndRunsOnChangeOnce)
{
    int changes = 0;
    // Built directly on theme 1: the light column is in force before any message runs.
    ThemeRig rig (1, [&] { ++changes; });
    EXPECT_EQ (rig.source.currentTheme(), 1);
    EXPECT_EQ (rig.source.colour (36), juce::Colour (0xff62748e));

    RecordingPaletteListener registeredAfter (rig.source);
    ASSERT_TRUE (drainMessages());
    // Construction on light posts one onChange call, but a listener registered afterwards gets no
    // broadcast from it.
    EXPECT_EQ (changes, 1);
    EXPECT_TRUE (registeredAfter.themesSeen.empty());
}

TEST (SourceInfoTest, ABroadcastPendingAtDestructionDoesNothing)
{
    int changes = 0;
    for (bool fromAnotherThread : { false, true })
    {
        // In both rounds the rig is destroyed while the broadcast from setTheme (1) is still
        // pending. It does not matter whether the change came from this thread or another.
        // Draining afterwards must run no callback, so changes stays 0.
        auto rig = std::make_unique<ThemeRig> (0, [&] { ++changes; });
        if (fromAnotherThread)
            std::thread ([&] { rig->setTheme (1); }).join();
        else
            rig->setTheme (1);
        rig.reset();
        ASSERT_TRUE (drainMessages());
    }
    EXPECT_EQ (changes, 0);
}

TEST (SourceInfoTest, ChangesFromAnotherThreadCoalesceIntoOneBroadcastOnTheMessageThread)
{
    int changes = 0;
    ThemeRig rig (0, [&] { ++changes; });
    RecordingPaletteListener listener (rig.source);

    // Three changes on another thread before the message loop runs. The theme is stored each time,
    // but they merge into one broadcast. Message-thread changes, as in the earlier test, gave one
    // broadcast each.
    std::thread ([&] {
        rig.setTheme (1);
        rig.setTheme (0);
        rig.setTheme (1);
    }).join();
    EXPECT_EQ (rig.source.currentTheme(), 1); // stored at once, on the changing thread
    ASSERT_TRUE (drainMessages());

    EXPECT_EQ (listener.themesSeen, std::vector<int> { 1 });
    EXPECT_EQ (changes, 1);
}

// Run under the sanitizer build: the other thread only stores the theme and triggers the update,
// while the message thread edits the list and delivers.
TEST (SourceInfoTest, StressFromAnotherThreadWhileListenersComeAndGo)
{
    std::atomic<int> changes { 0 };
    ThemeRig rig (0, [&] { ++changes; });
    RecordingPaletteListener steady (rig.source);

    std::atomic<bool> finished { false };
    std::thread flipper ([&] {
        // 10,000 flips, then one more to end on light.
        for (int i = 0; i <= 10000; ++i)
            rig.setTheme (i % 2 == 0 ? 1 : 0);
        finished = true;
    });

    std::deque<std::unique_ptr<RecordingPaletteListener>> transient;
    int built = 0;
    // While the other thread flips, this thread keeps registering new listeners. It destroys the
    // oldest once more than eight exist, and runs pending messages on each pass. Registration,
    // removal and delivery therefore interleave with the changes.
    while (! finished)
    {
        transient.push_back (std::make_unique<RecordingPaletteListener> (rig.source));
        ++built;
        if (transient.size() > 8)
            transient.pop_front();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
    }
    flipper.join();
    ASSERT_TRUE (drainMessages());

    EXPECT_GT (built, 0);
    EXPECT_EQ (rig.palettePicker.getIndex(), 1);
    EXPECT_EQ (rig.source.currentTheme(), 1);
    ASSERT_FALSE (steady.themesSeen.empty());
    EXPECT_EQ (steady.themesSeen.back(), 1) << "the last delivery shows the last theme";
    EXPECT_GT (changes.load(), 0);
    // At most eight transient listeners plus steady can still be registered. Any entry left behind
    // by a destroyed listener would push the count past 9.
    EXPECT_LE (rig.source.listeners.size(), 9u);
}

TEST (SourceInfoTest, FollowsTheProcessorsOwnPalettePicker)
{
    quenloft_test::ProcessorHarness harness;
    auto* parameter = harness->host.palettePicker;
    ASSERT_NE (parameter, nullptr);
    EXPECT_EQ (parameter->getParameterID(), "palettePicker");

    {
        int changes = 0;
        // Built on the processor's parameter inside a scope, so the source and its listener are
        // gone before the parameter moves again below.
        SourceInfo source (parameter, [&] { ++changes; });
        RecordingPaletteListener listener (source);
        EXPECT_EQ (source.currentTheme(), parameter->getIndex());

        // convertTo0to1 (1.0f) gives the normalised value of index 1. The light column is read
        // straight away, before any message runs.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (1.0f));
        EXPECT_EQ (source.colour (2), juce::Colour (0xff8b51ff));
        ASSERT_TRUE (drainMessages());
        EXPECT_EQ (listener.themesSeen, std::vector<int> { 1 });
        EXPECT_EQ (changes, 1);
    }

    // The theme source has left the parameter: moving it now reaches nothing that is gone.
    parameter->setValueNotifyingHost (0.0f);
    EXPECT_TRUE (drainMessages());
}

TEST (SourceInfoTest, ALearnedControllerMovesTheThemeFromTheAudioThread)
{
    quenloft_test::ProcessorHarness harness (44100.0, 64);
    auto& p = *harness;
    const auto position = p.learnableParameters.indexOf (p.host.palettePicker);
    ASSERT_GE (position, 0);
    // Maps controller 20 to palettePicker's slot among the learnable parameters and turns on the
    // midiCCId switch. A CC 20 in a block then moves the theme.
    p.ccForParam[(size_t) position].store (20);
    p.settingsTree.getSwitch (SettingsTree::midiCCId)->setValueNotifyingHost (1.0f);

    int changes = 0;
    SourceInfo source (p.host.palettePicker, [&] { ++changes; });
    RecordingPaletteListener listener (source);

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 64);
        // Value 127 on channel 1, sent through processBlock on a separate thread. The theme is
        // stored as soon as the block returns, while the listener hears only once the message loop
        // runs.
        auto midi = quenloft_test::midiOf ({ juce::MidiMessage::controllerEvent (1, 20, 127) });
        p.processBlock (buffer, midi);
    });
    audio.join();
    EXPECT_EQ (source.currentTheme(), 1);
    EXPECT_TRUE (listener.themesSeen.empty());

    ASSERT_TRUE (drainMessages());
    EXPECT_EQ (listener.themesSeen, std::vector<int> { 1 });
    EXPECT_EQ (changes, 1);
}
