#include "processor/StateTestSupport.h"
#include "support/ProcessorHarness.h"
#include "support/UiTestSupport.h"
#include "ui/editor/ScalableTestSupport.h"
#include "ui/sample/SampleRowComponent.h"
#include "ui/sample/SampleWindow.h"
#include "ui/theme/ThemeColours.h"
#include "ui/widgets/SimpleControlsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The sample panel on screen: inside the editor content with samples loaded, and on a real OpenGL
// context under the virtual X server, with a host that plays the editor's part as renderer.
namespace
{
using namespace juce::gl;

class SampleWindowDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override { QUENLOFT_REQUIRE_DISPLAY(); }
    void TearDown() override { quenloft_test::runMessageLoopFor (100); }
};

// What the editor does with a slot's finished load.
void showLoadedSlot (SampleWindow& w, DravikAudioProcessor& p, int slot)
{
    auto data = (slot == 1 ? p.sample1 : p.sample2).visualize();
    data.fileName = p.getSampleFilePath (slot - 1).getFullPathName();
    (slot == 1 ? w.fileManagement1 : w.fileManagement2).setFileDisplayName (data.fileName);
    w.glslVisualizer.setWaveform (slot, data.levels);
    (slot == 1 ? w.waveform.waveformData1 : w.waveform.waveformData2) = Waveform::cleanWaveformData (data);
    if (slot == 2)
    {
        w.hasSecondSample = true;
        w.glslVisualizer.uses2Samples.store (1);
    }
    w.waveform.resized();
    w.resized();
}

// A loud, decaying tone, so the level outline has a shape.
juce::File writeDecay (const juce::File& file)
{
    juce::AudioBuffer<float> buffer (1, 44100);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, 0.9f * std::exp (-4.0f * (float) i / 44100.0f) * std::sin (0.05f * (float) i));
    juce::WavAudioFormat format;
    file.deleteFile();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    return file;
}
} // namespace

TEST_F (SampleWindowDisplayTest, TheEditorContentShowsTheLoadedSamplesInDesignAndPlay)
{
    juce::TemporaryFile dir;
    dir.getFile().createDirectory();
    const auto first = writeDecay (dir.getFile().getChildFile ("Deep Kick.wav"));
    const auto second = statetest::writeWav (dir.getFile().getChildFile ("pad.wav"), 44100);

    struct Case
    {
        const char* name;
        int view;
        bool software, second;
    };
    for (const auto& c : { Case { "design", 1, true, false }, Case { "design-second", 1, true, true },
                           Case { "play", 0, true, false } })
    {
        SCOPED_TRACE (c.name);
        scalable_test::ScalableRig rig (c.view);
        quenloft_test::ScopedDesktopWindow window { *rig.content, { 100, 100, 1045, 710 } };
        ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return rig.content->isShowing(); }));
        auto& s = *rig.content;
        auto& panel = s.sampleWindow;

        rig.host->giveFile (first, 0);
        showLoadedSlot (panel, *rig.host, 1);
        if (c.second)
        {
            rig.host->giveFile (second, 1);
            showLoadedSlot (panel, *rig.host, 2);
            rig.setSecondSample (true);
        }
        panel.softwareView = c.software;
        s.applyLiveViewState();
        quenloft_test::runMessageLoopFor (150);

        EXPECT_EQ (panel.fileManagement1.fileNameButton.text, "DEEP KICK");
        EXPECT_TRUE (panel.waveform.isVisible());
        const auto image = s.createComponentSnapshot (s.getLocalBounds(), true, 1.0f);
        quenloft_test::saveSnapshot (image, juce::String ("samplewindow-") + c.name);

        // The bars of slot 1 show in the display, in the bar colour and not the background.
        const auto display = panel.waveform.getBounds().translated (panel.getX(), panel.getY());
        const auto corner = image.getPixelAt (display.getX() + 1, display.getY() + 1);
        const auto background = quenloft_test::fractionOfPixelsNear (image, display, corner);
        EXPECT_LT (background, 0.97) << "the display shows no bars";
        // The panel's outline frames it in every view.
        EXPECT_TRUE (quenloft_test::coloursAt (
            image, { { { panel.getX() + panel.getWidth() / 2, panel.getY() }, s.sourceInfo.colour (37), "outline" } }));
    }
}

// The failure line in the editor content, against either header, with one sample and with two, in
// both themes: legible in the warning red, and no header control under it.
TEST_F (SampleWindowDisplayTest, AFailedDropIsToldOnALineAgainstItsHeader)
{
    juce::TemporaryFile dir;
    dir.getFile().createDirectory();
    const auto first = writeDecay (dir.getFile().getChildFile ("Deep Kick.wav"));
    const auto second = statetest::writeWav (dir.getFile().getChildFile ("pad.wav"), 44100);
    const auto damaged = statetest::writeHalfWav (dir.getFile().getChildFile ("Long Evening Pad Recorded Outside.wav"), 44100);

    for (const bool two : { false, true })
        for (const int theme : { 0, 1 })
            for (const int slot : { 1, 2 })
            {
                const auto name = juce::String ("samplewindow-failure-") + (two ? "two-" : "one-") + juce::String (theme) + "-slot"
                                  + juce::String (slot);
                SCOPED_TRACE (name);
                scalable_test::ScalableRig rig (1);
                quenloft_test::ScopedDesktopWindow window { *rig.content, { 100, 100, 1045, 710 } };
                ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return rig.content->isShowing(); }));
                auto& s = *rig.content;
                auto& panel = s.sampleWindow;
                rig.host->host.palettePicker->setValueNotifyingHost ((float) theme);
                rig.host->giveFile (first, 0);
                showLoadedSlot (panel, *rig.host, 1);
                if (two)
                {
                    rig.host->giveFile (second, 1);
                    showLoadedSlot (panel, *rig.host, 2);
                    rig.setSecondSample (true);
                }
                panel.softwareView = true;
                s.applyLiveViewState();

                // Dropped on the slot's part of the overlay.
                const auto overlay = s.sampleDropWindow.getBounds();
                const juce::StringArray files { damaged.getFullPathName() };
                const int y = slot == 1 ? overlay.getY() + 20 : overlay.getBottom() - 5;
                s.fileDragEnter (files, overlay.getX() + 20, y);
                s.filesDropped (files, overlay.getX() + 20, y);
                quenloft_test::runMessageLoopFor (150);
                ASSERT_TRUE (panel.failureLine.isVisible());

                const auto image = s.createComponentSnapshot (s.getLocalBounds(), true, 1.0f);
                quenloft_test::saveSnapshot (image, name);

                const auto line = panel.failureLine.getBounds().translated (panel.getX(), panel.getY());
                const auto red = ThemeColours::warning (theme == 1);
                const auto upper = line.withHeight (line.getHeight() / 2), lower = line.withTrimmedTop (line.getHeight() / 2);
                for (const auto& half : { upper, lower })
                    EXPECT_GT (quenloft_test::fractionOfPixelsNear (image, half, red, 40), 0.02) << "two lines of text";
                // Nothing of either header is under it.
                for (auto* header : { &panel.fileManagement1, &panel.fileManagement2 })
                    for (auto* control : header->getChildren())
                    {
                        if (! control->isVisible())
                            continue;
                        // What the header shows of it: a child is cut off at the header's edge.
                        const auto shown = control->getBounds().getIntersection (header->getLocalBounds()) + header->getPosition();
                        EXPECT_FALSE (panel.failureLine.getBounds().intersects (shown))
                            << control->getName();
                    }
            }
}

namespace
{
// Plays the editor: owns the panel and the context and forwards the renderer calls, with the
// display's area as the view's viewport.
class Host : public juce::Component, public juce::OpenGLRenderer
{
public:
    Host (quenloft_test::ProcessorHarness& h, SourceInfo& source)
        : panel (*h, &h->parameters, source, *h->host.set.position1, *h->host.set.position2, context,
                 h->sampleBrowserModel, h->samplePlayer)
    {
        setOpaque (true);
        addAndMakeVisible (panel);
        setSize (400, 200);
        panel.setBounds (0, 0, 400, 200);
        context.setOpenGLVersionRequired (juce::OpenGLContext::openGL3_2);
        context.setRenderer (this);
        context.setComponentPaintingEnabled (true);
        context.setContinuousRepainting (false);
    }
    ~Host() override { context.detach(); }

    void paint (juce::Graphics&) override {}

    void newOpenGLContextCreated() override { panel.glslVisualizer.newOpenGLContextCreated(); }
    void renderOpenGL() override
    {
        const auto d = panel.glslVisualizer.getBounds();
        const auto scale = (float) context.getRenderingScale();
        panel.glslVisualizer.viewport = juce::Rectangle<float> ((float) d.getX(), (float) (getHeight() - d.getBottom()),
                                                               (float) d.getWidth(), (float) d.getHeight())
                                            .operator* (scale)
                                            .toNearestInt();
        const int before = panel.glslVisualizer.framesDrawn.load();
        panel.glslVisualizer.renderOpenGL();
        if (const auto error = glGetError(); error != GL_NO_ERROR)
            renderError = error;
        if (panel.glslVisualizer.framesDrawn.load() > before)
        {
            const auto& r = panel.glslVisualizer.viewport;
            std::vector<juce::uint8> row ((size_t) r.getWidth() * 4);
            glReadPixels (r.getX(), r.getY() + r.getHeight() / 2, r.getWidth(), 1, GL_RGBA, GL_UNSIGNED_BYTE, row.data());
            const std::lock_guard<std::mutex> lock (rowMutex);
            middleRow = std::move (row);
        }
    }
    void openGLContextClosing() override { panel.glslVisualizer.openGLContextClosing(); }

    // The column of the brightest pixel in the middle row of the last frame, or -1.
    int brightestMiddleColumn()
    {
        const std::lock_guard<std::mutex> lock (rowMutex);
        int best = -1, bestSum = -1;
        for (size_t x = 0; x * 4 < middleRow.size(); ++x)
        {
            const int sum = middleRow[4 * x] + middleRow[4 * x + 1] + middleRow[4 * x + 2];
            if (sum > bestSum)
                bestSum = sum, best = (int) x;
        }
        return best;
    }

    bool drawFrames (int count)
    {
        const int target = panel.glslVisualizer.framesDrawn.load() + count;
        return quenloft_test::runMessageLoopUntil ([&]
        {
            context.triggerRepaint();
            return panel.glslVisualizer.framesDrawn.load() >= target;
        }, 5000);
    }

    juce::OpenGLContext context;
    SampleWindow panel;
    std::atomic<GLenum> renderError { GL_NO_ERROR };

private:
    std::mutex rowMutex;
    std::vector<juce::uint8> middleRow;
};
} // namespace

TEST_F (SampleWindowDisplayTest, TheDisplayDrawsWithOpenGLBetweenTheHeadersAndTakesClicks)
{
    quenloft_test::ProcessorHarness harness;
    quenloft_test::ThemeRig theme;
    static_cast<juce::AudioProcessorParameter&> (*harness->host.set.position1).setValueNotifyingHost (0.5f);
    Host host (harness, theme.source);
    quenloft_test::ScopedDesktopWindow window { host, { 100, 100, 400, 200 } };
    host.context.attachTo (host);
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return host.panel.glslVisualizer.ready.load(); }, 5000));
    ASSERT_TRUE (host.drawFrames (2));
    EXPECT_TRUE (host.panel.glslVisualizer.programLinked.load());
    EXPECT_EQ (host.renderError.load(), (GLenum) GL_NO_ERROR);
    EXPECT_EQ (host.panel.glslVisualizer.getBounds(), juce::Rectangle<int> (2, 38, 397, 124));
    // The position line of "position 1" at 0.5 is the brightest thing on the middle row.
    EXPECT_NEAR (host.brightestMiddleColumn(), 397 / 2, 1);

    // With two samples, a click in the lower half of the display moves "position 2".
    host.panel.glslVisualizer.uses2Samples.store (1);
    auto& position2 = static_cast<juce::AudioProcessorParameter&> (*harness->host.set.position2);
    position2.setValueNotifyingHost (0.0f);
    const auto at = host.panel.glslVisualizer.getLocalBounds().toFloat().getRelativePoint (0.75f, 0.8f);
    auto* target = host.panel.getComponentAt (host.panel.glslVisualizer.getBounds().getTopLeft() + at.toInt());
    ASSERT_EQ (target, &host.panel.glslVisualizer);
    host.panel.glslVisualizer.mouseDown (quenloft_test::mouseEventAt (host.panel.glslVisualizer, at));
    EXPECT_NEAR (position2.getValue(), 0.75f, 0.01f);

    // Detached and attached again, the display builds and draws again.
    host.context.detach();
    EXPECT_FALSE (host.panel.glslVisualizer.ready.load());
    host.context.attachTo (host);
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return host.panel.glslVisualizer.ready.load(); }, 5000));
    ASSERT_TRUE (host.drawFrames (1));
    EXPECT_EQ (host.renderError.load(), (GLenum) GL_NO_ERROR);
}

namespace
{
// A press and release of the left button at a point of a component, through the window, as the
// pointer makes them at the given time (a second click at the same spot soon after is a double
// click, however long the test took between them).
void pointerClick (juce::Component& target, juce::Point<int> at, juce::int64 when)
{
    auto* peer = target.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto position = peer->globalToLocal (target.localPointToGlobal (at).toFloat());
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                            juce::MouseInputSource::defaultPressure, 0.0f, when);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, juce::ModifierKeys(),
                            juce::MouseInputSource::defaultPressure, 0.0f, when + 10);
    quenloft_test::drainMessages();
}

void pointerClick (juce::Component& target, juce::Point<int> at)
{
    pointerClick (target, at, juce::Time::currentTimeMillis());
}
} // namespace

// The browser's failure line goes at the user's next click in the browser: on another pack in the
// pack list, on the title. The click that made it does not take it away, nor does the second
// click of the double click that asked for a sample that did not load, so that it can be read.
TEST_F (SampleWindowDisplayTest, TheBrowsersFailureLineGoesAtTheNextClickInIt)
{
    quenloft_test::ProcessorHarness harness { 44100.0, 512 };
    quenloft_test::ThemeRig theme;
    juce::OpenGLContext context;
    SampleWindow panel (*harness, &harness->parameters, theme.source, *harness->host.set.position1, *harness->host.set.position2,
                        context, harness->sampleBrowserModel, harness->samplePlayer);
    panel.clockTicksHeld = true;
    quenloft_test::ScopedDesktopWindow window { panel, { 100, 100, 793, 294 } };
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return panel.isShowing(); }));

    auto& library = harness->sampleBrowserModel;
    const auto mine = library.libraryRoot.getChildFile ("Mine"), other = library.libraryRoot.getChildFile ("Other");
    const auto damaged = statetest::writeHalfWav (mine.getChildFile ("damaged.wav"), 44100);
    statetest::writeWav (mine.getChildFile ("good.wav"), 4410);
    statetest::writeWav (other.getChildFile ("elsewhere.wav"), 4410);
    library.scanLibrary();
    const auto packIndex = [&library] (const juce::String& name)
    {
        for (int i = 0; i < library.packs.size(); ++i)
            if (library.packs.getReference (i).name == name)
                return i;
        return -1;
    };
    ASSERT_GE (packIndex ("Mine"), 0);
    ASSERT_GE (packIndex ("Other"), 0);

    auto& browser = panel.browser;
    auto& list = browser.sampleList;
    const auto damagedRow = [&]() -> juce::Component*
    {
        for (int i = 0; i < list.items.size(); ++i)
            if (list.items.getUnchecked (i)->file == damaged)
                return list.listBox.getComponentForRowNumber (i);
        return nullptr;
    };
    const auto red = ThemeColours::warning (theme.source.isLight());
    const auto redOfTheLine = [&]
    { return quenloft_test::fractionOfPixelsNear (quenloft_test::renderComponent (browser), browser.failureArea(), red, 40); };
    const juce::String playFailure ("The sample \"damaged.wav\" cannot be played (fewer frames than its header claims).");

    // Slot 1's browser on "Mine", after a press of the damaged sample's play button.
    const auto failAnAudition = [&]
    {
        browser.onClose();
        library.selectedPack = packIndex ("Mine");
        library.sendChangeMessage();
        quenloft_test::drainMessages();
        panel.fileManagement1.onOpenBrowser();
        quenloft_test::drainMessages();
        auto* row = dynamic_cast<SampleRowComponent*> (damagedRow());
        ASSERT_NE (row, nullptr);
        pointerClick (row->playButton, row->playButton.getLocalBounds().getCentre());
        ASSERT_EQ (browser.failureText, playFailure);
        EXPECT_GT (redOfTheLine(), 0.02);
    };

    struct Click
    {
        const char* where;
        std::function<juce::Point<int>()> at; // in the browser
        int packAfter;
    };
    auto& packs = browser.packList.listBox;
    const auto onTheTitle = [&] { return juce::Point<int> (browser.titleArea.getX() + 40, browser.titleArea.getCentreY()); };
    const Click clicks[] = {
        { "another pack", [&] { return browser.getLocalPoint (&packs, packs.getRowPosition (packIndex ("Other"), true).getCentre()); },
          packIndex ("Other") },
        { "the title", onTheTitle, packIndex ("Mine") },
    };
    for (const auto& click : clicks)
    {
        SCOPED_TRACE (click.where);
        failAnAudition();
        if (HasFatalFailure())
            return;
        const auto at = click.at();
        ASSERT_TRUE (browser.getLocalBounds().contains (at));
        pointerClick (browser, at);
        EXPECT_EQ (browser.failureText, "");
        EXPECT_EQ (redOfTheLine(), 0.0);
        EXPECT_TRUE (browser.isVisible());
        EXPECT_EQ (library.selectedPack, click.packAfter);
    }

    // A double click on the damaged sample: its load is refused, the browser stays open and the
    // line says so; the click after takes it away.
    failAnAudition();
    auto* row = damagedRow();
    ASSERT_NE (row, nullptr);
    const juce::Point<int> name (row->getWidth() / 2, row->getHeight() / 2);
    ASSERT_FALSE (dynamic_cast<SampleRowComponent*> (row)->playButton.getBounds().contains (name));
    const auto when = juce::Time::currentTimeMillis();
    pointerClick (*row, name, when);
    pointerClick (*row, name, when + 100);
    EXPECT_EQ (browser.failureText, "The sample \"damaged.wav\" cannot be loaded (fewer frames than its header claims): slot 1 stayed empty.");
    EXPECT_TRUE (browser.isVisible());
    EXPECT_GT (redOfTheLine(), 0.02);
    pointerClick (browser, onTheTitle());
    EXPECT_EQ (browser.failureText, "");
    EXPECT_TRUE (browser.isVisible());

    // A change of pack made with the keyboard takes the line away as a click on the pack does:
    // the arrow keys in the packs list, which has the keyboard after a click on a pack. No press
    // reaches the browser here.
    std::vector<int> keys;
    if (packIndex ("Mine") < library.packs.size() - 1)
        keys.push_back (juce::KeyPress::downKey);
    if (packIndex ("Mine") > 0)
        keys.push_back (juce::KeyPress::upKey);
    ASSERT_FALSE (keys.empty());
    for (const auto key : keys)
    {
        SCOPED_TRACE (key == juce::KeyPress::downKey ? "down" : "up");
        failAnAudition();
        if (HasFatalFailure())
            return;
        packs.grabKeyboardFocus();
        ASSERT_TRUE (packs.hasKeyboardFocus (false));
        const int before = library.selectedPack;
        ASSERT_TRUE (packs.getPeer()->handleKeyPress (juce::KeyPress (key)));
        quenloft_test::drainMessages();
        ASSERT_NE (library.selectedPack, before);
        EXPECT_EQ (browser.failureText, "");
        EXPECT_EQ (redOfTheLine(), 0.0);
        EXPECT_TRUE (browser.isVisible());
    }
}
