/*
 * Checks how the processor takes its start-up defaults from globalCache.json in the presets
 * folder. Each case puts a text, a folder or nothing in an isolated home, then builds a plug-in or
 * a standalone processor. It reads back six settings into one Defaults value, which is compared
 * whole with the expected value so any stray change shows. fresh builds an expected value as the
 * built-in defaults with one change applied.
 */
#include "processor/ProcessorTestSupport.h"

#include "files/HostileFiles.h"
#include "library/LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

namespace quenloft_test
{
namespace
{
// Everything the defaults file may set.
struct Defaults
{
    // The initialisers are the values the processor must hold when the file sets nothing; every
    // refused case compares against Defaults().
    float uiScale = 1.0f;
    int palette = 0;
    bool tooltips = true;
    bool openGL = true;
    bool midiCC = false;
    bool limiter = true;

    bool operator== (const Defaults&) const = default;
};

// gtest calls this to print a Defaults when a comparison fails; the bools print as 1 or 0.
void PrintTo (const Defaults& d, std::ostream* os)
{
    *os << "{scale " << d.uiScale << ", palette " << d.palette << ", tooltips " << d.tooltips << ", opengl "
        << d.openGL << ", midiCC " << d.midiCC << ", limiter " << d.limiter << "}";
}

Defaults defaultsOf (DravikAudioProcessor& p)
{
    // The values are listed in the order of the fields of Defaults, since aggregate initialisation
    // fills them by position.
    return { p.uiScale,
             p.host.palettePicker->getIndex(),
             p.settingsTree.isOn (SettingsTree::tooltipsId),
             p.settingsTree.isOn (SettingsTree::openGLId),
             p.settingsTree.isOn (SettingsTree::midiCCId),
             p.limiterOnOff->get() };
}

// A processor built with this globalCache.json (none when text is empty); a folder in the
// file's place when asked.
Defaults startWith (const std::optional<juce::String>& text, bool standalone, bool folderInstead = false)
{
    // TempHome gives the processor a home of its own, so no other globalCache.json can reach a
    // case; the values are read before it goes out of scope.
    librarytest::TempHome home;
    const auto file = home.presets().getChildFile ("globalCache.json");
    if (folderInstead)
        file.createDirectory();
    else if (text)
        librarytest::writeText (file, *text);

    auto p = standalone ? makeStandaloneProcessor() : std::make_unique<DravikAudioProcessor>();
    // Checks that the processor looks at this very path; without it a case could pass by reading
    // no file at all.
    EXPECT_EQ (p->presetBrowserModel.globalCacheFile, file);
    return defaultsOf (*p);
}

template <typename Change>
Defaults fresh (Change&& change)
{
    Defaults d;
    change (d);
    return d;
}
} // namespace

TEST (GlobalDefaults, EachKeyReachesItsSettingWithinItsRange)
{
    struct Case
    {
        const char* text;
        bool standalone;
        Defaults expected;
    };
    const auto nested = hostile::nestedJson();
    const auto nestedBehindAQuote = hostile::nestedBehindAQuote();
    // The expected values show the rules: uiScale is taken at 0.79, 1.2 and 1.3 and refused at
    // 0.5, 0, -1.2 and 1e300; color 5 lands on palette 1, a negative color on palette 0, and a
    // quoted number is read; keys match only in their exact case; anything but one whole JSON
    // object leaves the defaults.
    const std::vector<Case> cases {
        { R"({"uiScale": 1.2})", true, fresh ([] (Defaults& d) { d.uiScale = 1.2f; }) },
        { R"({"uiScale": 0.79})", false, fresh ([] (Defaults& d) { d.uiScale = 0.79f; }) },
        { R"({"uiScale": 1.3})", false, fresh ([] (Defaults& d) { d.uiScale = 1.3f; }) },
        // A scale the editor cannot take is kept out.
        { R"({"uiScale": 0.5})", true, Defaults() },
        { R"({"uiScale": 0})", true, Defaults() },
        { R"({"uiScale": -1.2})", true, Defaults() },
        { R"({"uiScale": 1e300})", true, Defaults() },
        { R"({"color": 1})", true, fresh ([] (Defaults& d) { d.palette = 1; }) },
        { R"({"color": 0})", true, Defaults() },
        { R"({"color": 5})", false, fresh ([] (Defaults& d) { d.palette = 1; }) },
        { R"({"color": -3})", false, Defaults() },
        { R"({"color": "1"})", false, fresh ([] (Defaults& d) { d.palette = 1; }) },
        { R"({"tooltips": false, "limiter": false, "opengl": false, "midiCC": true})", true,
          fresh ([] (Defaults& d) { d.tooltips = d.limiter = d.openGL = false; d.midiCC = true; }) },
        // The controller mapping is the standalone application's only.
        { R"({"tooltips": false, "limiter": false, "opengl": false, "midiCC": true})", false,
          fresh ([] (Defaults& d) { d.tooltips = d.limiter = d.openGL = false; }) },
        // Numbers are switches too: anything but 0 is on.
        { R"({"tooltips": 0, "opengl": 2, "midiCC": 1})", true,
          fresh ([] (Defaults& d) { d.tooltips = false; d.midiCC = true; }) },
        { R"({"UISCALE": 1.2, "colour": 1})", true, Defaults() },
        { "[]", true, Defaults() },
        { "", true, Defaults() },
        { R"({"uiScale": 1.2)", true, Defaults() },
        { R"("uiScale")", true, Defaults() },
        // Refused whole: nothing of it is taken.
        { nested.c_str(), true, Defaults() },
        { nestedBehindAQuote.c_str(), true, Defaults() },
        { R"({"uiScale": 1.5, "color": 123456789012345678901234})", true, Defaults() },
        { R"({"uiScale": 1.5, "color": 1e99999999999})", true, Defaults() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.text) + (c.standalone ? " (standalone)" : " (plug-in)"));
        // juce::String of an empty text still fills the optional, so the empty case writes an
        // empty file instead of none.
        EXPECT_EQ (startWith (juce::String (c.text), c.standalone), c.expected);
    }
}

TEST (GlobalDefaults, NoFileOrAFolderInItsPlaceChangesNothing)
{
    EXPECT_EQ (startWith (std::nullopt, true), Defaults());
    // The third argument makes a directory named globalCache.json, which must be passed over like
    // a missing file.
    EXPECT_EQ (startWith (std::nullopt, true, true), Defaults());
}
} // namespace quenloft_test
