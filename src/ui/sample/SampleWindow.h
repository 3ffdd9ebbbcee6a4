#pragma once

#include "library/SampleBrowserModel.h"
#include "library/SamplePlayer.h"
#include "params/MPF.h"
#include "ui/sample/FailureLine.h"
#include "ui/sample/FileManagement.h"
#include "ui/sample/GLSLGrainVisualizer.h"
#include "ui/sample/SampleBrowserView.h"
#include "ui/sample/SimpleButton.h"
#include "ui/sample/Waveform.h"
#include "ui/theme/PaletteListener.h"
#include "ui/theme/SourceInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <utility>

class DravikAudioProcessor;
class Parameters;

// The central sample panel: the header of slot 1 at the top, the header of slot 2 at the bottom
// and the waveform display between them (the OpenGL view, or the software view while OpenGL is
// off). The sample browser covers the whole panel while the user picks a file. The panel joins
// the headers and the browser to the processor's loading and to the audition player, so that only
// one audition plays at a time and every play button goes back to idle when it ends.
//
// A sample that the panel was asked to load or play and that did not is told on the failure line,
// a strip of the display against the header of the slot concerned: which file, why, and what the
// slot plays now. It goes at the next press anywhere in the window, at the next load the panel
// hands over that succeeds, and when the browser opens. An audition asked for from the browser is
// told in the browser's title row instead. An audition that a failed read stops part-way is told
// where it was asked for, in the same words, at the watch's next tick.
//
// The panel is opaque and paints nothing itself, so that the OpenGL picture under the display
// shows through; the editor owns the context and forwards its renderer callbacks to
// glslVisualizer.
//
// Message thread only (glslVisualizer's renderer callbacks excepted).
class SampleWindow : public juce::Component, public PaletteListener, public juce::Timer
{
public:
    SampleWindow (DravikAudioProcessor& processor, Parameters* parameters, SourceInfo& sourceInfo,
                  QuenloftCore::MPF& position1, QuenloftCore::MPF& position2, juce::OpenGLContext& context,
                  SampleBrowserModel& browserModel, SamplePlayer& player);
    ~SampleWindow() override;

    void paint (juce::Graphics&) override {}
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    // The outline reads the theme when it paints.
    void manageColors() override {}
    // The audition watch: runs from a play request until the audition has stopped, then resets
    // every row and tells a failed read. Each tick of the timer is one watchTick(), unless the
    // clock's ticks are held.
    void timerCallback() override;
    void watchTick();
    // Set by tests that give the watch's ticks by hand: the timer still starts and stops as
    // usual, but its own ticks do nothing.
    bool clockTicksHeld = false;

    // Opens the browser for slot 1 or 2. Its list highlights the slot's file where the shown pack
    // holds it, now and after every change of pack or filter, and no row elsewhere.
    void openBrowser (int slot);

    // Hands a file to slot 0 or 1 (a file dropped on the panel); one that does not go in is told
    // on the failure line. Returns why it did not, in a few words (empty when it did).
    juce::String loadIntoSlot (const juce::File& file, int slot);
    // Says the text on the failure line, against slot 1's or 2's header; an empty text clears it.
    void showFailure (int slot, const juce::String& text);
    // "The sample "kick.wav" cannot be loaded (no audio): slot 1 kept the sample it had."
    static juce::String loadFailureText (const juce::File& file, const juce::String& why, int slot, bool slotHeldASample);
    // "The sample "kick.flac" cannot be played (its audio is damaged)."
    static juce::String playFailureText (const juce::File& file, const juce::String& why);

    static constexpr int headerHeight = 38;
    static constexpr int watchIntervalMs = 50;

    GLSLGrainVisualizer glslVisualizer;
    SourceInfo& sourceInfo;
    Waveform waveform;
    DravikAudioProcessor& processor;
    FileManagement fileManagement1;
    FileManagement fileManagement2;
    // True while OpenGL is off and waveform is the display; the editor writes it.
    bool softwareView = false;
    // Never shown: nothing gives it bounds. A click would ask for a file for slot 2.
    SimpleButton addSecondSampleButton;
    // True while slot 2 holds a sample; the editor writes it.
    bool hasSecondSample = false;
    FailureLine failureLine;
    // 1 or 2: the header the failure line stands against.
    int failureSlot = 1;
    SampleBrowserView browser;
    SamplePlayer* samplePlayer;

private:
    // While the failure line shows, a press anywhere in the window takes it away; the press
    // itself goes where it was meant.
    struct PressWatch : juce::MouseListener
    {
        explicit PressWatch (SampleWindow& w) : window (w) {}
        void mouseDown (const juce::MouseEvent&) override { window.showFailure (window.failureSlot, {}); }
        SampleWindow& window;
    };
    void watchPresses (bool shouldWatch);
    void placeFailureLine();
    // Hands the file to slot 0 or 1: why it did not go in, in a few words, and the failure text
    // that tells it (both empty when it did).
    std::pair<juce::String, juce::String> giveFileTellingWhyNot (const juce::File& file, int slot);
    PressWatch pressWatch { *this };
    juce::Component::SafePointer<juce::Component> pressesWatched;

    void resetSlotRows();
    void resetBrowserRows() { browser.stopEverything(); }
    void stopAudition() { samplePlayer->transport.stop(); }
    // Starts the audition and its watch for the browser (0) or a slot's header (1 or 2); a file
    // that does not play is told there.
    void play (const juce::File& file, int askedBy);
    void tellPlayFailure (int askedBy, const juce::File& file, const juce::String& why);
    // The audition the watch follows, and who asked for it.
    juce::File auditionFile;
    int auditionAskedBy = 0;

    PaletteListenerRegistration paletteRegistration { sourceInfo, this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleWindow)
};
