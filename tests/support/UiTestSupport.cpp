/*
 * Helpers for UI tests: showing a component as a temporary window, pumping the message loop until
 * a marker, a condition or a timer arrives, and painting a component into an image to check its
 * pixels. Others find children by ID or name and check their bounds, count repaints through a
 * cached image, and provide a theme parameter with palette listeners. Every wait uses the larger
 * of its timeout and neverMs. Pixel checks compare each ARGB channel within a tolerance and report
 * every miss in one assertion.
 */
#include "support/UiTestSupport.h"

#include <atomic>
#include <cstdlib>

#include <dlfcn.h>
#include <link.h>

namespace quenloft_test
{
// Display tests run whenever the variable is set, even to an empty value.
bool displayTestsEnabled()
{
    return std::getenv ("QUENLOFT_TEST_DISPLAY") != nullptr;
}

ScopedDesktopWindow::ScopedDesktopWindow (juce::Component& c, juce::Rectangle<int> screenBounds)
    : component (c)
{
    component.setBounds (screenBounds);
    component.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    component.setVisible (true);
    // Pumps messages for 30 ms before returning.
    runMessageLoopFor (30);
}

ScopedDesktopWindow::~ScopedDesktopWindow()
{
    component.removeFromDesktop();
}

void keepLoadedLibrariesLoaded()
{
    // Reopens every shared object already loaded with RTLD_NOLOAD | RTLD_NODELETE: nothing new
    // loads, and each object stays mapped even after a later dlclose. The entry with an empty name
    // is skipped.
    dl_iterate_phdr ([] (dl_phdr_info* info, size_t, void*)
                     {
                         if (info->dlpi_name != nullptr && info->dlpi_name[0] != 0)
                             dlopen (info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
                         return 0;
                     },
                     nullptr);
}

// A wait for something that should happen gives up only after this long: it tells "never" from
// "late" on a machine many times slower than an idle one, where a frame of Mesa's software
// rasteriser or a new OpenGL context can take seconds. The waits below take a shorter timeout
// given to them as this one, so that no test needs a given speed to pass.
constexpr int neverMs = 60000;

bool drainMessages (int rounds, int timeoutMs)
{
    auto* messageManager = juce::MessageManager::getInstance();
    // A timeoutMs of 100 still waits up to 60000 ms.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (timeoutMs, neverMs);

    // Messages are delivered in the order they were posted, so once a marker posted now arrives,
    // everything posted before it has been delivered.
    for (int round = 0; round < rounds; ++round)
    {
        // The flag is shared, so the callback can still write it if it runs after a timeout has
        // returned.
        auto arrived = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([arrived] { arrived->store (true); });
        while (! arrived->load())
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;
            // Each dispatch pass lasts at most 1 ms before the deadline and the flag are checked
            // again.
            messageManager->runDispatchLoopUntil (1);
        }
    }
    return true;
}

void runMessageLoopFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (timeoutMs, neverMs);
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        runMessageLoopFor (2);
    }
    return true;
}

bool runTimersDueWithin (int milliseconds)
{
    auto fired = std::make_shared<std::atomic<bool>> (false);
    // The marker fires 1 ms after the window, so timers due within it fire first. drainMessages
    // then delivers what they posted, and false means either wait gave up.
    juce::Timer::callAfterDelay (milliseconds + 1, [fired] { fired->store (true); });
    return runMessageLoopUntil ([fired] { return fired->load(); }, milliseconds + neverMs) && drainMessages();
}

juce::Image renderComponent (juce::Component& component, juce::Colour background, float scale)
{
    // Sizes are scaled, rounded and kept at least 1 pixel, so 200x0 at scale 1.5 gives 300x1.
    const auto width = juce::jmax (1, juce::roundToInt ((float) component.getWidth() * scale));
    const auto height = juce::jmax (1, juce::roundToInt ((float) component.getHeight() * scale));
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    // With a transparent background, the image stays cleared, as it was created.
    if (! background.isTransparent())
        g.fillAll (background);
    g.addTransform (juce::AffineTransform::scale (scale));
    // Passing true ignores the component's own alpha level.
    component.paintEntireComponent (g, true);
    return image;
}

namespace
{
juce::String hex (juce::Colour c)
{
    // Includes alpha, in lowercase hex, for the failure messages.
    return c.toDisplayString (true).toLowerCase();
}

bool close (juce::Colour a, juce::Colour b, int tolerance)
{
    // Every channel, alpha included, must lie within tolerance; a tolerance of 0 demands an exact
    // match.
    return std::abs ((int) a.getAlpha() - (int) b.getAlpha()) <= tolerance
        && std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
        && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
        && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance;
}
} // namespace

::testing::AssertionResult coloursClose (juce::Colour actual, juce::Colour expected, int tolerance)
{
    if (close (actual, expected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << hex (actual) << " is not " << hex (expected) << " (within " << tolerance << ")";
}

::testing::AssertionResult coloursAt (const juce::Image& image, const std::vector<ColourProbe>& probes, int tolerance)
{
    juce::StringArray misses;
    for (const auto& probe : probes)
    {
        // A probe outside the image counts as a miss instead of being read.
        if (! image.getBounds().contains (probe.at))
        {
            misses.add (juce::String (probe.what) + " at " + probe.at.toString() + ": outside the image");
            continue;
        }
        const auto actual = image.getPixelAt (probe.at.x, probe.at.y);
        if (! close (actual, probe.expected, tolerance))
            misses.add (juce::String (probe.what) + " at " + probe.at.toString() + ": " + hex (actual)
                        + ", expected " + hex (probe.expected));
    }
    if (misses.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "within " << tolerance << ":\n" << misses.joinIntoString ("\n");
}

double fractionOfPixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    // The area is clipped to the image, and an empty intersection gives 0.0.
    area = area.getIntersection (image.getBounds());
    if (area.isEmpty())
        return 0.0;
    int hits = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            hits += close (image.getPixelAt (x, y), colour, tolerance) ? 1 : 0;
    return (double) hits / (double) (area.getWidth() * area.getHeight());
}

juce::File saveSnapshot (const juce::Image& image, const juce::String& name)
{
    const auto* dir = std::getenv ("QUENLOFT_SNAPSHOT_DIR");
    // If the variable is unset or empty, no snapshot is saved and an empty File is returned.
    if (dir == nullptr || *dir == 0)
        return {};
    // A relative folder resolves against the working directory.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (dir);
    folder.createDirectory();
    const auto file = folder.getChildFile (juce::File::createLegalFileName (name) + ".png");
    // FileOutputStream appends to an existing file, so the old snapshot is deleted first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
        return {};
    return file;
}

juce::Component* findChild (const juce::Component& parent, const juce::String& idOrName, bool deep)
{
    // IDs of direct children are checked before names, and only then, when deep, each subtree
    // depth first. So a direct child named X wins over a grandchild whose ID is X.
    for (auto* child : parent.getChildren())
        if (child->getComponentID() == idOrName)
            return child;
    for (auto* child : parent.getChildren())
        if (child->getName() == idOrName)
            return child;
    if (deep)
        for (auto* child : parent.getChildren())
            if (auto* found = findChild (*child, idOrName, true))
                return found;
    return nullptr;
}

::testing::AssertionResult childBoundsMatch (const juce::Component& parent, const std::vector<ExpectedBounds>& table)
{
    juce::StringArray misses;
    for (const auto& row : table)
    {
        const auto* child = findChild (parent, row.child);
        if (child == nullptr)
            misses.add (row.child + ": missing");
        else if (child->getBounds() != row.bounds)
            misses.add (row.child + ": " + child->getBounds().toString() + ", expected " + row.bounds.toString());
    }
    if (misses.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << misses.joinIntoString ("\n");
}

RepaintCounter& RepaintCounter::attachTo (juce::Component& component)
{
    auto* counter = new RepaintCounter (component);
    // The component holds the counter as its cached image from here on.
    component.setCachedComponentImage (counter);
    counter->count = 0; // attaching repaints once
    return *counter;
}

void RepaintCounter::paint (juce::Graphics& g)
{
    // Paints the component itself; invalidation only counts and does not cache anything.
    component.paintEntireComponent (g, false);
}

bool RepaintCounter::invalidateAll()
{
    // Whole-component invalidations count and fire onRepaint; partial ones are counted separately,
    // without the callback.
    ++count;
    if (onRepaint)
        onRepaint();
    return true;
}

bool RepaintCounter::invalidate (const juce::Rectangle<int>&)
{
    ++partial;
    return true;
}

// A two-choice palette parameter, with source calling onChange as it changes.
ThemeRig::ThemeRig (int initialChoice, std::function<void()> onChange)
    : palettePicker (juce::ParameterID ("palettePicker", 1), "palette picker", juce::StringArray { "dark", "light" }, initialChoice),
      source (&palettePicker, std::move (onChange))
{
}

void ThemeRig::setTheme (int choice)
{
    // A host-style set, so the listeners hear of it.
    palettePicker.setValueNotifyingHost (palettePicker.convertTo0to1 ((float) choice));
}

RecordingPaletteListener::RecordingPaletteListener (SourceInfo& s, bool registerNow)
    : source (s)
{
    // With registerNow false, there is no registration, so this listener is not registered here.
    if (registerNow)
        registration = std::make_unique<PaletteListenerRegistration> (source, this);
}

void RecordingPaletteListener::manageColors()
{
    // Listeners are called on the message thread only.
    EXPECT_TRUE (juce::MessageManager::existsAndIsCurrentThread());
    // Records the source's theme as it stands at each call.
    themesSeen.push_back (source.currentTheme());
    if (onManageColors)
        onManageColors();
}
} // namespace quenloft_test
