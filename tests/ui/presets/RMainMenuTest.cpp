/*
 * Tests the preset bar's main menu: its row geometry at both sizes, which rows exist outside the
 * standalone program, and how Save as default writes six settings as one JSON line to the global
 * cache file that a new processor reads back. Further tests check that outside presses close the
 * menu, that the menu button toggles it, and that the links and the theme swatch work. Most tests
 * build a BarRig, standalone or not and in a chosen theme, and drive the menu through its members.
 * The helpers read files as raw bytes, set bool parameters with host notification, and press the
 * save switch with a synthetic mouse-down.
 */
#include "ui/presets/PresetBarTestSupport.h"

#include "processor/ProcessorTestSupport.h"
#include "support/UiTestSupport.h"
#include "ui/widgets/SimpleControlsTestSupport.h"

#include <gtest/gtest.h>

using presetbar_test::BarRig;
using quenloft_test::mouseEventAt;

namespace
{
// The file is read as raw bytes, so the exact spacing and number format of the written line are
// compared.
juce::String fileText (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes.toString();
}

// ASSERT in a void helper returns only from the helper, so a null parameter fails the test while
// the caller carries on.
void setSwitch (juce::AudioParameterBool* parameter, bool on)
{
    ASSERT_NE (parameter, nullptr);
    parameter->setValueNotifyingHost (on ? 1.0f : 0.0f);
}

// Saving is triggered by a mouse-down at (5, 5) inside the save switch, with no mouse-up.
void pressSave (RMainMenu& menu)
{
    menu.saveToggle.mouseDown (mouseEventAt (menu.saveToggle, { 5.0f, 5.0f }));
}
} // namespace

TEST (RMainMenu, RowsAtBothMenuSizes)
{
    struct Case
    {
        bool standalone;
        int height;
        juce::Rectangle<int> swatch;
        std::vector<int> switchesY;
        juce::Rectangle<int> saveRow, saveSwitch, manualRow, updatesRow;
    };
    // The standalone menu is 252 px high, with five switches on a 27 to 28 px pitch and 27-px
    // rows. The plugin menu is 212 px high, with three switches 30 px apart and 29-px rows. In
    // both, the save switch sits 6 px below the top of its row.
    const Case cases[] = {
        { true, 252, { 123, 0, 18, 27 }, { 36, 64, 91, 119, 146 }, { 20, 165, 159, 27 }, { 20, 171, 26, 15 }, { 20, 192, 159, 27 }, { 20, 220, 159, 27 } },
        { false, 212, { 123, 0, 18, 29 }, { 38, 68, 98 }, { 20, 118, 159, 29 }, { 20, 124, 26, 15 }, { 20, 148, 159, 29 }, { 20, 178, 159, 29 } },
    };
    for (const auto& c : cases)
    {
        BarRig rig (c.standalone);
        auto& menu = rig.bar->mainMenu;
        SCOPED_TRACE (c.height);
        ASSERT_EQ (menu.getHeight(), c.height);
        EXPECT_EQ (menu.hasMidiRows(), c.standalone);
        // rowCount is a float: 9 rows in the standalone program and 7 otherwise.
        EXPECT_EQ (menu.rowCount, c.standalone ? 9.0f : 7.0f);
        EXPECT_EQ (menu.themeButton.getBounds(), c.swatch);

        const RToggle* switches[] = { menu.tooltipsToggle.get(), menu.limiterToggle.get(), menu.openGLToggle.get(),
                                      menu.midiCCToggle.get(), menu.midiLearnToggle.get() };
        for (size_t i = 0; i < std::size (switches); ++i)
        {
            // Switches beyond the case's list, which are the two MIDI rows in the plugin menu,
            // must not exist at all.
            if (i >= c.switchesY.size())
            {
                EXPECT_EQ (switches[i], nullptr) << "row " << i + 1;
                continue;
            }
            ASSERT_NE (switches[i], nullptr) << "row " << i + 1;
            EXPECT_EQ (switches[i]->getBounds(), juce::Rectangle<int> (20, c.switchesY[i], 26, 15)) << "row " << i + 1;
        }

        EXPECT_EQ (menu.saveRow, c.saveRow);
        EXPECT_EQ (menu.saveToggle.getBounds(), c.saveSwitch);
        EXPECT_EQ (menu.manualRow, c.manualRow);
        EXPECT_EQ (menu.manualLink.getBounds(), c.manualRow);
        EXPECT_EQ (menu.updatesRow, c.updatesRow);
        EXPECT_EQ (menu.updatesLink.getBounds(), c.updatesRow);
        // The manual link keeps its row bounds while its alpha is zero.
        EXPECT_EQ (menu.manualLink.getAlpha(), 0.0f);
    }
}

TEST (RMainMenu, MidiRowsNeedTheStandaloneProgramAndBothSwitches)
{
    BarRig rig;
    auto& p = rig.processor();
    // The standalone flag is true and only the MIDI CC switch is passed, yet no MIDI rows appear,
    // the count stays at 7 and there is no tooltip toggle.
    RMainMenu withoutLearn (*rig.source, p.host.palettePicker, nullptr, nullptr, nullptr, nullptr, true,
                            p.settingsTree.getSwitch (SettingsTree::midiCCId), nullptr, {});
    EXPECT_FALSE (withoutLearn.hasMidiRows());
    EXPECT_EQ (withoutLearn.rowCount, 7.0f);
    EXPECT_EQ (withoutLearn.tooltipsToggle, nullptr);
}

TEST (RMainMenu, SaveAsDefaultWritesTheSixSettingsOnOneLine)
{
    const juce::String plain ("{\"tooltips\": true, \"limiter\": true, \"opengl\": true, \"midiCC\": false, \"color\": 0, \"uiScale\": 1.0}");
    // The defaults line is 96 bytes. Each case also checks the file size against the expected
    // line's UTF-8 length, so nothing may follow it.
    ASSERT_EQ (plain.getNumBytesAsUTF8(), 96u);

    struct Case
    {
        const char* what;
        bool standalone;
        bool midiCC;
        bool switchesOn;
        int theme;
        float scale;
        juce::String expected;
    };
    // With MIDI CC on, "true" is one byte shorter than "false", giving 95 bytes. Outside the
    // standalone program MIDI CC is written false even when switched on. A scale of 1.1f is
    // written at double precision as 1.100000023841858.
    const Case cases[] = {
        { "defaults", true, false, true, 0, 1.0f, plain },
        { "MIDI CC on (95 bytes)", true, true, true, 0, 1.0f, plain.replace ("\"midiCC\": false", "\"midiCC\": true") },
        { "MIDI CC outside the standalone", false, true, true, 0, 1.0f, plain },
        { "switches off, light theme", true, false, false, 1, 1.0f,
          "{\"tooltips\": false, \"limiter\": false, \"opengl\": false, \"midiCC\": false, \"color\": 1, \"uiScale\": 1.0}" },
        { "scale 1.1", true, false, true, 0, 1.1f, plain.replace ("1.0}", "1.100000023841858}") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        BarRig rig (c.standalone, 1, c.theme);
        auto& p = rig.processor();
        setSwitch (p.settingsTree.getSwitch (SettingsTree::tooltipsId), c.switchesOn);
        setSwitch (p.limiterOnOff, c.switchesOn);
        setSwitch (p.settingsTree.getSwitch (SettingsTree::openGLId), c.switchesOn);
        setSwitch (p.settingsTree.getSwitch (SettingsTree::midiCCId), c.midiCC);
        auto& menu = rig.bar->mainMenu;
        menu.scale = c.scale;

        const auto file = rig.model().globalCacheFile;
        pressSave (menu);
        const auto written = fileText (file);
        EXPECT_EQ (written, c.expected);
        EXPECT_EQ (file.getSize(), (juce::int64) c.expected.getNumBytesAsUTF8());
        EXPECT_TRUE (menu.saveToggle.pressed);

        pressSave (menu);
        EXPECT_EQ (fileText (file), written) << "saving again writes the same bytes";
    }
}

TEST (RMainMenu, TheLargestEditorScaleIsWrittenAsTheWidenedFloat)
{
    BarRig rig;
    auto& menu = rig.bar->mainMenu;
    // The ratio is computed as a float and written widened to double, and parsing it back must
    // give exactly that double, so no digits are lost.
    menu.scale = 1358.0f / 1045.0f;
    pressSave (menu);
    const auto parsed = juce::JSON::parse (fileText (rig.model().globalCacheFile));
    EXPECT_EQ ((double) parsed["uiScale"], (double) (1358.0f / 1045.0f));
}

TEST (RMainMenu, ANewProcessorStartsFromTheSavedDefaults)
{
    // The rig is standalone in theme 1. Each switch is set opposite to the defaults line and the
    // scale to 1.1 before saving, so every value read back differs from the defaults.
    BarRig rig (true, 1, 1);
    auto& p = rig.processor();
    setSwitch (p.settingsTree.getSwitch (SettingsTree::tooltipsId), false);
    setSwitch (p.limiterOnOff, false);
    setSwitch (p.settingsTree.getSwitch (SettingsTree::openGLId), false);
    setSwitch (p.settingsTree.getSwitch (SettingsTree::midiCCId), true);
    rig.bar->mainMenu.scale = 1.1f;
    pressSave (rig.bar->mainMenu);

    // The rig's temporary home is still in place, so the new processor reads the same file.
    auto next = quenloft_test::makeStandaloneProcessor();
    EXPECT_FALSE (next->settingsTree.getSwitch (SettingsTree::tooltipsId)->get());
    EXPECT_FALSE (next->limiterOnOff->get());
    EXPECT_FALSE (next->settingsTree.getSwitch (SettingsTree::openGLId)->get());
    EXPECT_TRUE (next->settingsTree.getSwitch (SettingsTree::midiCCId)->get());
    EXPECT_EQ (next->host.palettePicker->getIndex(), 1);
    EXPECT_FLOAT_EQ (next->uiScale, 1.1f);
}

TEST (RMainMenu, AFailedWriteLeavesTheDiskAsItWasAndStillLightsTheSwitch)
{
    BarRig rig;
    auto& p = rig.processor();
    const auto root = rig.model().globalCacheFile.getParentDirectory();

    // A presets root that does not exist is not made; a folder in the file's place stays.
    const auto missing = root.getChildFile ("missing").getChildFile ("globalCache.json");
    const auto blocked = root.getChildFile ("blocked");
    ASSERT_TRUE (blocked.createDirectory());
    for (const auto& target : { missing, blocked })
    {
        // The same limiter parameter fills the three switch slots, and the last argument is the
        // file to write.
        RMainMenu menu (*rig.source, p.host.palettePicker, p.limiterOnOff, p.limiterOnOff, p.limiterOnOff, nullptr, true,
                        nullptr, nullptr, target);
        pressSave (menu);
        EXPECT_TRUE (menu.saveToggle.pressed);
    }
    EXPECT_FALSE (missing.getParentDirectory().exists());
    EXPECT_TRUE (blocked.isDirectory());
}

TEST (RMainMenu, OutsidePressesCloseItButPressesOnItOrItsButtonDoNot)
{
    BarRig rig;
    auto& bar = *rig.bar;
    auto& menu = bar.mainMenu;
    juce::Component elsewhere;

    struct Case
    {
        const char* what;
        juce::Component* origin;
        bool staysOpen;
    };
    // Presses from the menu, its children, the swatch or the bar's menu button keep it open;
    // presses on the bar itself or on an unrelated component close it.
    const Case cases[] = {
        { "the menu", &menu, true },
        { "a switch in it", menu.limiterToggle.get(), true },
        { "the swatch", &menu.themeButton, true },
        { "the menu button", &bar.menuButton, true },
        { "the preset bar", &bar, false },
        { "another component", &elsewhere, false },
    };
    for (const auto& c : cases)
    {
        menu.setVisible (true);
        // mouseDown is called on the menu directly with an event whose origin is the case's
        // component, so the outcome depends only on where the press came from.
        menu.mouseDown (mouseEventAt (*c.origin, { 1.0f, 1.0f }));
        EXPECT_EQ (menu.isVisible(), c.staysOpen) << c.what;
    }

    // Hidden, it ignores everything.
    menu.setVisible (false);
    menu.mouseDown (mouseEventAt (elsewhere, { 1.0f, 1.0f }));
    EXPECT_FALSE (menu.isVisible());
}

TEST (RMainMenu, TheMenuButtonTogglesTheMenu)
{
    BarRig rig;
    auto& bar = *rig.bar;
    juce::Component content;
    // The menu is added hidden beside the bar in a shared parent, so the button can show it and
    // the index check can see it moved to the front.
    content.addAndMakeVisible (bar);
    content.addChildComponent (bar.mainMenu);
    bar.menuButton.onClick();
    EXPECT_TRUE (bar.mainMenu.isVisible());
    EXPECT_EQ (content.getIndexOfChildComponent (&bar.mainMenu), content.getNumChildComponents() - 1) << "brought to the front";
    bar.menuButton.onClick();
    EXPECT_FALSE (bar.mainMenu.isVisible());
    // content is destroyed before the rig, so its children are detached first.
    content.removeAllChildren();
}

TEST (RMainMenu, LinksOpenTheirAddressesAndLeaveTheMenuOpen)
{
    BarRig rig;
    auto& menu = rig.bar->mainMenu;
    juce::StringArray opened;
    // openLink is replaced so the test records the URLs instead of opening them.
    menu.openLink = [&opened] (const juce::URL& url) { opened.add (url.toString (false)); };
    menu.setVisible (true);
    menu.manualLink.onClick();
    menu.updatesLink.onClick();
    EXPECT_EQ (opened, juce::StringArray (RMainMenu::manualAddress, RMainMenu::updatesAddress));
    EXPECT_TRUE (menu.isVisible());
}

TEST (RMainMenu, SwatchStartsFromTheThemeAndAClickSetsTheOther)
{
    for (const int theme : { 0, 1 })
    {
        BarRig rig (true, 1, theme);
        auto& swatch = rig.bar->mainMenu.themeButton;
        auto* picker = rig.processor().host.palettePicker;
        // The swatch is toggled on only in the light theme, index 1.
        EXPECT_EQ (swatch.getToggleState(), theme == 1);
        EXPECT_EQ (swatch.themeIndex, theme);

        // Painted as a 14-px dot, white in the dark theme and black in the light one, at alpha B2.
        const auto dot = quenloft_test::renderComponent (swatch);
        const auto ink = theme == 0 ? juce::Colour (0xB2FFFFFF) : juce::Colour (0xB2000000);
        EXPECT_TRUE (quenloft_test::coloursAt (dot, { { { 9, 13 }, ink, "centre" },
                                                      { { 3, 13 }, ink, "left edge" },
                                                      { { 1, 13 }, juce::Colours::transparentBlack, "outside" } }, 40));

        swatch.setToggleState (! swatch.getToggleState(), juce::dontSendNotification); // as the click does first
        swatch.onClick();
        EXPECT_EQ (picker->getIndex(), 1 - theme);
        EXPECT_EQ (swatch.themeIndex, 1 - theme);
    }
}

TEST (RMainMenu, IconsFollowTheTheme)
{
    quenloft_test::ThemeRig themes;
    // The button is built alone on a ThemeRig and sized 28 by 33.
    RMainMenuButton button (themes.source);
    button.setSize (28, 33);
    // The themes run 1, 0, 1, so a switch in each direction is checked.
    for (const int theme : { 1, 0, 1 })
    {
        themes.setTheme (theme);
        ASSERT_TRUE (quenloft_test::drainMessages());
        const auto image = quenloft_test::renderComponent (button);
        const auto text = themes.source.colour (theme, 36);
        // Three strokes at y 8, 12 and 16 of the icon, centred in the button (y offset 4).
        EXPECT_GT (quenloft_test::fractionOfPixelsNear (image, { 9, 11, 10, 3 }, text, 40), 0.3) << theme;
        // No pixel in the stroke area may match the other theme's text colour within a tolerance
        // of 10.
        EXPECT_EQ (quenloft_test::fractionOfPixelsNear (image, { 9, 11, 10, 3 }, themes.source.colour (1 - theme, 36), 10), 0.0) << theme;
    }
}
