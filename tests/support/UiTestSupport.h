#pragma once

#include "ui/theme/SourceInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// Support for interface tests. Components paint into images with no window; tests that need a
// window, a pop-up or the pointer are named *DisplayTest* and run under a virtual X server (the
// "ui_display" ctest entry sets QUENLOFT_TEST_DISPLAY); elsewhere they skip.
namespace quenloft_test
{
// ---- display ----

// True where the tests may open windows (QUENLOFT_TEST_DISPLAY is set).
bool displayTestsEnabled();

#define QUENLOFT_REQUIRE_DISPLAY()                                                              \
    do                                                                                          \
    {                                                                                           \
        if (! ::quenloft_test::displayTestsEnabled())                                           \
            GTEST_SKIP() << "needs an X display; set QUENLOFT_TEST_DISPLAY to run";             \
    } while (false)

// Puts a component on the desktop as a plain top-level window (it then has a peer and
// isShowing() is true) and takes it off again.
class ScopedDesktopWindow
{
public:
    ScopedDesktopWindow (juce::Component& component, juce::Rectangle<int> screenBounds);
    ~ScopedDesktopWindow();

    ScopedDesktopWindow (const ScopedDesktopWindow&) = delete;
    ScopedDesktopWindow& operator= (const ScopedDesktopWindow&) = delete;

private:
    juce::Component& component;
};

// Keeps every library loaded now (the GL driver's among them) until the process ends, so that the
// leak checker of the sanitizer build can still name what they allocated (see tests/TestMain.cpp).
void keepLoadedLibrariesLoaded();

// ---- the message loop ----

// Delivers every message posted so far, and what those post in turn, up to `rounds` generations.
// Returns false when the loop did not get through them within the timeout.
bool drainMessages (int rounds = 3, int timeoutMs = 5000);
// Runs the message loop (timers, posts, window events) for the given time.
void runMessageLoopFor (int milliseconds);
// Runs the message loop until the condition holds; false if it never did within the timeout.
bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs = 10000);
// Runs the message loop until every timer due within the given time from now has fired, and then
// delivers what is posted. JUCE fires its timers in the order they fall due, so a marker due just
// after them comes after them: this takes as long as the machine needs, where a loop run for a
// fixed time may end before a busy machine got to them. False if the marker never came.
bool runTimersDueWithin (int milliseconds);

// ---- rendering and pixels ----

// The component and its visible children painted into a fresh ARGB image of its size (times
// scale), over the given background (transparent by default). No window is needed.
juce::Image renderComponent (juce::Component& component, juce::Colour background = juce::Colours::transparentBlack, float scale = 1.0f);

// Each channel (alpha included) within tolerance.
::testing::AssertionResult coloursClose (juce::Colour actual, juce::Colour expected, int tolerance = 2);

struct ColourProbe
{
    juce::Point<int> at;
    juce::Colour expected;
    const char* what = "";
};

// Checks every probe and reports all that miss, with their position and both colours.
::testing::AssertionResult coloursAt (const juce::Image& image, const std::vector<ColourProbe>& probes, int tolerance = 2);

// Fraction of the pixels of `area` whose colour is close to `colour`.
double fractionOfPixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 2);

// Writes the image as <QUENLOFT_SNAPSHOT_DIR>/<name>.png when that variable is set; returns the
// file written, or a default File when nothing was written.
juce::File saveSnapshot (const juce::Image& image, const juce::String& name);

// ---- layout ----

// A child found by its component ID, else by its name; searched depth first through all
// descendants when deep is set.
juce::Component* findChild (const juce::Component& parent, const juce::String& idOrName, bool deep = true);

struct ExpectedBounds
{
    juce::String child; // component ID or name, as findChild takes it
    juce::Rectangle<int> bounds;
};

// Bounds relative to each child's own parent; reports every missing child and every mismatch.
::testing::AssertionResult childBoundsMatch (const juce::Component& parent, const std::vector<ExpectedBounds>& table);

// ---- repaints ----

// Counts the repaints asked of a component (which must be visible). The component owns the
// counter, as it owns any cached image; the component paints normally when its parent paints it.
class RepaintCounter : public juce::CachedComponentImage
{
public:
    static RepaintCounter& attachTo (juce::Component& component);

    int count = 0;   // whole-component repaints
    int partial = 0; // repaints of an area
    // Called on every whole-component repaint, after the count.
    std::function<void()> onRepaint;

    void paint (juce::Graphics&) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>&) override;
    void releaseResources() override {}

private:
    explicit RepaintCounter (juce::Component& c) : component (c) {}
    juce::Component& component;
};

// ---- the theme ----

// A theme source on a free-standing "palettePicker" parameter, as the processor makes it.
struct ThemeRig
{
    explicit ThemeRig (int initialChoice = 0, std::function<void()> onChange = {});

    // Moves the parameter to a choice (0 dark, 1 light) as the host or a learned controller does.
    void setTheme (int choice);

    juce::AudioParameterChoice palettePicker;
    SourceInfo source;
};

// A palette listener that counts its calls and records the theme it saw each time.
class RecordingPaletteListener : public PaletteListener
{
public:
    explicit RecordingPaletteListener (SourceInfo& source, bool registerNow = true);

    void manageColors() override;

    SourceInfo& source;
    std::vector<int> themesSeen;
    std::function<void()> onManageColors;
    std::unique_ptr<PaletteListenerRegistration> registration;
};
} // namespace quenloft_test
