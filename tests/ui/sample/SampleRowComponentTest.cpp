/*
 * Exercises the sample row widget in its two layouts, browser and slot, against a shared theme
 * rig. The icon test checks the embedded SVGs the row draws. The other tests build a row and bind
 * an item through setData before they click, since an empty row keeps its play button disabled.
 * The toggle tests then drive the play button's click handler and the row's 50 ms timer by hand,
 * so they can check the order of callbacks and when the icon changes.
 */
#include "ui/sample/SampleBrowserTestSupport.h"
#include "ui/sample/SampleRowComponent.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

using namespace quenloft_test;
using Type = SampleRowComponent::SampleType;

namespace
{
// The stop and play icons are told apart by their drawable bounds, so this only works while the
// two SVGs' bounds differ.
bool showsStopIcon (const SampleRowComponent& row)
{
    const auto stop = juce::Drawable::createFromImageData (BinaryData::stopsample_svg, (size_t) BinaryData::stopsample_svgSize);
    return row.icon != nullptr && row.icon->getDrawableBounds() == stop->getDrawableBounds();
}

// Only the file, its name and the alias are set; every other field keeps its default, which is
// enough for a row to show and play.
SampleItem itemFor (const juce::String& path, const juce::String& alias)
{
    SampleItem item;
    item.file = juce::File (path);
    item.fileName = item.file.getFileName();
    item.alias = alias;
    return item;
}
} // namespace

TEST (SampleRowComponentTest, IconsAreDrawnInTheColoursTheControlsSwap)
{
    const struct
    {
        const char* name;
        const char* data;
        int size;
        juce::Colour stroke;
        int viewBox;
    } icons[] = {
        { "play", BinaryData::playsample_svg, BinaryData::playsample_svgSize, juce::Colour (0xb2ffffff), 24 },
        { "stop", BinaryData::stopsample_svg, BinaryData::stopsample_svgSize, juce::Colour (0xb2ffffff), 24 },
        { "check", BinaryData::packcheck_svg, BinaryData::packcheck_svgSize, juce::Colours::white, 13 },
        { "magnifier", BinaryData::magnifier_svg, BinaryData::magnifier_svgSize, juce::Colour (0x66ffffff), 16 },
    };

    for (const auto& icon : icons)
    {
        SCOPED_TRACE (icon.name);
        const auto xml = juce::parseXML (juce::String::fromUTF8 (icon.data, icon.size));
        ASSERT_NE (xml, nullptr);
        // Pins each icon's coordinate space, e.g. play must read "0 0 24 24", so the drawn square
        // keeps its scale.
        EXPECT_EQ (xml->getStringAttribute ("viewBox"), "0 0 " + juce::String (icon.viewBox) + " " + juce::String (icon.viewBox));

        auto drawable = juce::Drawable::createFromImageData (icon.data, (size_t) icon.size);
        ASSERT_NE (drawable, nullptr);
        // replaceColour is true only if some part used that exact colour, so this proves the
        // colour the controls swap out is really in the file.
        EXPECT_TRUE (drawable->replaceColour (icon.stroke, juce::Colours::red));
        // Strokes only: nothing is left in black, the parser's fill for closed shapes.
        EXPECT_FALSE (drawable->replaceColour (juce::Colours::black, juce::Colours::red));
    }
}

TEST (SampleRowComponentTest, LayoutOfBrowserAndSlotRows)
{
    ThemeRig rig;
    SampleRowComponent browser (rig.source, Type::browser);
    browser.setBounds (0, 0, 428, 32);
    // At 428 wide the row is inset 6 px: play 6..40, name 40..302, alias 302..422, which leaves
    // the alias area empty on screen because the alias is hidden.
    EXPECT_EQ (browser.playButton.getBounds(), juce::Rectangle<int> (6, 6, 34, 20));
    EXPECT_EQ (browser.fileNameLabel.getBounds(), juce::Rectangle<int> (40, 6, 262, 20));
    EXPECT_EQ (browser.aliasLabel.getBounds(), juce::Rectangle<int> (302, 6, 120, 20));
    EXPECT_FALSE (browser.aliasLabel.isVisible());
    EXPECT_EQ (browser.getNumChildComponents(), 3);

    SampleRowComponent slot (rig.source, Type::slot);
    slot.setBounds (0, 0, 32, 32);
    // A 32 px slot row keeps only the 20 x 20 play button, at the same 6 px inset.
    EXPECT_EQ (slot.playButton.getBounds(), juce::Rectangle<int> (6, 6, 20, 20));
    EXPECT_EQ (slot.getNumChildComponents(), 1);

    // Browser rows offer only the help text; slot rows both.
    EXPECT_EQ (browser.playButton.getTooltipText(), "");
    EXPECT_EQ (browser.playButton.getEducationalTooltipText(), "Audition the unprocessed sample");
    EXPECT_EQ (slot.playButton.getTooltipText(), "Play/Stop Sample");
    EXPECT_EQ (slot.playButton.getEducationalTooltipText(), "Audition the unprocessed sample");
}

TEST (SampleRowComponentTest, ShowsAnItemOrNothingClickable)
{
    ThemeRig rig;
    SampleRowComponent row (rig.source, Type::browser);
    // Before any item is bound, the button is disabled and getFile returns the default file.
    EXPECT_FALSE (row.playButton.isEnabled());
    EXPECT_EQ (row.getFile(), juce::File());

    const auto item = itemFor ("/tmp/pads/Warm pad.wav", "Soft one");
    row.setData (&item);
    EXPECT_TRUE (row.playButton.isEnabled());
    EXPECT_EQ (row.getFile(), item.file);
    // Both labels upper-case their text: "Warm pad.wav" shows as "WARM PAD.WAV".
    EXPECT_EQ (row.fileNameLabel.getText(), "WARM PAD.WAV");
    EXPECT_EQ (row.aliasLabel.getText(), "SOFT ONE");

    // Binding null returns the row to its empty, unclickable state.
    row.setData (nullptr);
    EXPECT_FALSE (row.playButton.isEnabled());
    EXPECT_EQ (row.getFile(), juce::File());
    EXPECT_EQ (row.fileNameLabel.getText(), "");
}

TEST (SampleRowComponentTest, TheToggleCallsBackBeforeItsFlagChangesAndSwapsTheIconAtOnce)
{
    ThemeRig rig;
    SampleRowComponent row (rig.source, Type::browser);
    const auto item = itemFor ("/tmp/a.wav", "a.wav");
    row.setData (&item);
    // Each callback records the flag as it was when called: play seeing false and stop seeing true
    // proves the callback runs before the flag flips.
    std::vector<std::pair<const char*, bool>> calls; // callback, isPlaying at the time
    row.onPlay = [&] { calls.emplace_back ("play", row.isPlaying); };
    row.onStop = [&] { calls.emplace_back ("stop", row.isPlaying); };

    row.playButton.onClick();
    EXPECT_TRUE (row.isPlaying);
    // The first click starts the timer and swaps to the stop icon at once, without waiting for a
    // tick.
    EXPECT_TRUE (row.isTimerRunning());
    EXPECT_TRUE (showsStopIcon (row));

    row.playButton.onClick();
    EXPECT_FALSE (row.isPlaying);
    EXPECT_FALSE (row.isTimerRunning());
    EXPECT_FALSE (showsStopIcon (row));

    EXPECT_EQ (calls, (std::vector<std::pair<const char*, bool>> { { "play", false }, { "stop", true } }));

    // Without callbacks the row still switches.
    row.onPlay = nullptr;
    row.playButton.onClick();
    EXPECT_TRUE (row.isPlaying);
}

TEST (SampleRowComponentTest, ARowWhoseFlagTheOwnerClearsShowsPlayAtItsNextFiftyMillisecondTick)
{
    ThemeRig rig;
    SampleRowComponent first (rig.source, Type::browser), second (rig.source, Type::browser);
    const auto item = itemFor ("/tmp/a.wav", "a.wav");
    first.setData (&item);
    second.setData (&item);
    // The owner's play handler ends every other audition, as the sample panel does.
    second.onPlay = [&] { first.isPlaying = false; };

    // The ticks are given by hand: nothing here runs the message loop, so the timer itself never
    // fires.
    first.setVisible (true);
    auto& repaints = RepaintCounter::attachTo (first);
    first.playButton.onClick();
    EXPECT_TRUE (first.isTimerRunning());
    // The row polls its flag every 50 ms while playing.
    EXPECT_EQ (first.getTimerInterval(), 50);
    repaints.count = 0;
    for (int tick = 0; tick < 3; ++tick)
        first.timerCallback(); // ticks while playing change nothing
    EXPECT_TRUE (showsStopIcon (first));
    EXPECT_TRUE (first.isTimerRunning());
    EXPECT_EQ (repaints.count, 0);

    // This click runs second's onPlay, which clears first's flag. The first row keeps its stop
    // icon until its own tick notices.
    second.playButton.onClick();
    EXPECT_TRUE (showsStopIcon (second));
    EXPECT_TRUE (showsStopIcon (first)) << "the icon changes at the tick";
    // The tick that finds the flag cleared swaps to the play icon, repaints once and stops the
    // timer.
    first.timerCallback();
    EXPECT_FALSE (showsStopIcon (first));
    EXPECT_EQ (repaints.count, 1) << "the row shows its new icon";
    EXPECT_FALSE (first.isTimerRunning());
    EXPECT_TRUE (second.isPlaying);

    // A file that does not play: the owner clears the flag before the row's first tick, which
    // shows the play icon again, painted (the click painted the stop icon).
    repaints.count = 0;
    first.playButton.onClick();
    first.isPlaying = false;
    first.timerCallback();
    EXPECT_FALSE (showsStopIcon (first));
    // One repaint for the click's stop icon and one for the tick's play icon.
    EXPECT_EQ (repaints.count, 2);
}

TEST (SampleRowComponentTest, PaintsTheIconAndNameInTheThemeColours)
{
    ThemeRig rig;
    SampleRowComponent row (rig.source, Type::browser);
    const auto item = itemFor ("/tmp/a.wav", "a.wav");
    row.setData (&item);
    row.setBounds (0, 0, 428, 32);
    // Set on the row, the flag reaches the play button, as the check at the end of the loop shows.
    row.tooltipAbove = false;
    // The icon's 12 x 12 square, centred in the button less 4 px.
    const juce::Rectangle<int> iconArea (17, 10, 12, 12);

    for (const int theme : { 0, 1 })
    {
        SCOPED_TRACE (theme);
        rig.setTheme (theme);
        const auto image = renderComponent (row, juce::Colours::transparentBlack);
        saveSnapshot (image, "sample-row-" + juce::String (theme));

        const auto stroke = rig.source.colour (47);
        // The strongest pixel inside the icon square must be close to the theme source's colour 47
        // in each theme.
        EXPECT_TRUE (drawnIn (strongestPixel (image, iconArea), stroke));
        EXPECT_EQ (strongestPixel (image, { 0, 0, 16, 32 }).getAlpha(), 0); // nothing left of the icon
        // The white stroke is back for the next paint.
        EXPECT_TRUE (row.icon->replaceColour (juce::Colour (0xb2ffffff), juce::Colour (0xb2ffffff)));
        // The name label is white in theme 0 and takes the source's colour 36 in theme 1.
        EXPECT_EQ (row.fileNameLabel.findColour (juce::Label::textColourId), theme == 1 ? rig.source.colour (36) : juce::Colours::white);
        EXPECT_FALSE (row.playButton.tooltipAbove);
    }
}
