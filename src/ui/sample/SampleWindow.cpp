/*
 * Links the two slot headers and the browser to the processor's loading and to the SamplePlayer.
 * Each play request first stops any audition and resets every play row. play() then starts the new
 * file and a 50 ms timer, and watchTick resets the rows and reports a failed read once the
 * transport stops. Load and play failures are turned into sentences and shown on failureLine,
 * placed against the header concerned, or in the browser's title row. Slots are numbered three
 * ways: 1 or 2 for headers and the line, 0 or 1 for the processor, and 0 for the browser as an
 * asker.
 */
#include "ui/sample/SampleWindow.h"

#include "processor/PluginProcessor.h"

namespace
{
// Only the file name, not its path, goes between the quotes.
juce::String quoted (const juce::File& file)
{
    return "\"" + file.getFileName() + "\"";
}
} // namespace

juce::String SampleWindow::playFailureText (const juce::File& file, const juce::String& why)
{
    return "The sample " + quoted (file) + " cannot be played (" + why + ").";
}

SampleWindow::SampleWindow (DravikAudioProcessor& p, Parameters* parameters, SourceInfo& s,
                            QuenloftCore::MPF& position1, QuenloftCore::MPF& position2, juce::OpenGLContext& context,
                            SampleBrowserModel& browserModel, SamplePlayer& player)
    : glslVisualizer (context, position1, position2, s, p.grainReceiver),
      sourceInfo (s),
      waveform (s, p.grainReceiver, position1, position2, parameters),
      processor (p),
      fileManagement1 (p, s, 1),
      fileManagement2 (p, s, 2),
      addSecondSampleButton ("ADD SECOND SAMPLE", s),
      failureLine (s),
      browser (browserModel, s),
      samplePlayer (&player)
{
    // Opaque so that the framework leaves the area to the OpenGL picture beneath.
    setOpaque (true);

    addChildComponent (waveform);
    addChildComponent (addSecondSampleButton);
    addAndMakeVisible (glslVisualizer);
    addAndMakeVisible (fileManagement1);
    addAndMakeVisible (fileManagement2);
    manageColors();
    addChildComponent (failureLine);
    addChildComponent (browser);

    addSecondSampleButton.type = 1;
    addSecondSampleButton.onClick = [this] { processor.loadFile (1); };

    // The browser asks as 0, so a failure to play is told in its own title row.
    browser.onPlaySample = [this] (const juce::File& file)
    {
        stopAudition();
        resetBrowserRows();
        resetSlotRows();
        play (file, 0);
    };
    browser.onStopSample = [this] (const juce::File&)
    {
        resetBrowserRows();
        stopAudition();
    };
    browser.onFilterChanged = [this]
    {
        resetBrowserRows();
        stopAudition();
    };
    browser.onClose = [this]
    {
        stopAudition();
        resetBrowserRows();
        browser.setVisible (false);
    };
    // Asked each time it is needed, so it follows loads made after the browser opened.
    browser.slotSample = [this] { return processor.getSampleFilePath (browser.targetSlot); };
    browser.onSampleChosen = [this] (juce::File& file)
    {
        resetBrowserRows();
        // Nothing is shown on success. On failure, showLoadFailure keeps the browser open on that
        // sample so the line can be read.
        if (const auto failure = giveFileTellingWhyNot (file, browser.targetSlot).second; failure.isNotEmpty())
            browser.showLoadFailure (file, failure);
    };

    for (auto* header : { &fileManagement1, &fileManagement2 })
    {
        // The header's slot (1 or 2) is captured by value and passed on as the asker.
        header->onPlaySample = [this, slot = header->slot] (const juce::File& file)
        {
            resetSlotRows();
            stopAudition();
            resetBrowserRows();
            play (file, slot);
        };
        header->onLoadAnswered = [this, slot = header->slot] (const juce::File& file, const juce::String& why, bool slotHeldASample)
        {
            // An empty reason clears the line, which is how a successful load takes it away. slot
            // - 1 gives loadFailureText the 0-based slot, and it adds 1 back.
            showFailure (slot, why.isEmpty() ? juce::String() : loadFailureText (file, why, slot - 1, slotHeldASample));
        };
        header->onStopSample = [this] (const juce::File&)
        {
            resetSlotRows();
            resetBrowserRows();
            stopAudition();
        };
        header->onStopAudition = [this]
        {
            resetBrowserRows();
            resetSlotRows();
            stopAudition();
        };
        header->onOpenBrowser = [this, slot = header->slot] { openBrowser (slot); };
    }
}

SampleWindow::~SampleWindow()
{
    // pressWatch is registered on the top-level component, which outlives this panel, so it must
    // be removed before the member is destroyed.
    watchPresses (false);
    // The audition stops and the display stops drawing before any child goes.
    stopTimer();
    resetBrowserRows();
    stopAudition();
    glslVisualizer.displayAllowed.store (false);
}

void SampleWindow::resized()
{
    browser.setBounds (getLocalBounds());

    // Each cut takes at most what is left, so a short panel gives header 2 the remainder.
    auto area = getLocalBounds();
    // For example, a 50-high panel gives header 1 38 pixels, header 2 the remaining 12, and the
    // display nothing.
    fileManagement1.setBounds (area.removeFromTop (headerHeight));
    fileManagement2.setBounds (area.removeFromBottom (headerHeight));
    area.removeFromLeft (2);
    area.removeFromRight (1);
    glslVisualizer.setBounds (area);
    waveform.setBounds (area);
    // This must come after the display's bounds are set, because it reads them.
    placeFailureLine();
}

void SampleWindow::placeFailureLine()
{
    // Along the display's edge at the header's side, as far as the display reaches.
    const auto display = glslVisualizer.getBounds();
    const int h = juce::jmin (FailureLine::height, display.getHeight());
    // Slot 2's header is at the bottom, so the line sits at the display's bottom edge; otherwise
    // it sits at the top.
    failureLine.setBounds (failureSlot == 2 ? display.withTop (display.getBottom() - h) : display.withHeight (h));
}

juce::String SampleWindow::loadFailureText (const juce::File& file, const juce::String& why, int slot, bool slotHeldASample)
{
    return "The sample " + quoted (file) + " cannot be loaded (" + why + "): slot " + juce::String (slot + 1)
           + (slotHeldASample ? " kept the sample it had." : " stayed empty.");
}

std::pair<juce::String, juce::String> SampleWindow::giveFileTellingWhyNot (const juce::File& file, int slot)
{
    // Read before the hand-over, so the text says what the slot held before the attempt. The range
    // check keeps the index inside the two slot entries.
    const bool slotHeldASample = juce::isPositiveAndBelow (slot, 2) && processor.sampleSlotFiles[(size_t) slot].file != juce::File();
    const auto why = processor.giveFile (file, slot);
    return { why, why.isEmpty() ? juce::String() : loadFailureText (file, why, slot, slotHeldASample) };
}

juce::String SampleWindow::loadIntoSlot (const juce::File& file, int slot)
{
    const auto [why, failure] = giveFileTellingWhyNot (file, slot);
    // slot + 1 converts to header numbering. An empty failure clears the line.
    showFailure (slot + 1, failure);
    return why;
}

void SampleWindow::showFailure (int slot, const juce::String& text)
{
    // Only a new message can move the line; clearing it leaves it where it was.
    if (text.isNotEmpty() && slot != failureSlot)
    {
        failureSlot = slot;
        placeFailureLine();
    }
    failureLine.setText (text);
    if (text.isEmpty())
    {
        watchPresses (false);
        return;
    }

    // Watched from the next message on: a line shown while a press is being handed out must not
    // be taken away by that same press.
    juce::MessageManager::callAsync ([weak = juce::Component::SafePointer<SampleWindow> (this)]
    {
        if (weak != nullptr && weak->failureLine.getText().isNotEmpty())
            weak->watchPresses (true);
    });
}

void SampleWindow::watchPresses (bool shouldWatch)
{
    // The listener is always detached first, so it is never registered twice. The SafePointer
    // skips the removal if that component has already gone.
    if (pressesWatched != nullptr)
        pressesWatched->removeMouseListener (&pressWatch);
    pressesWatched = nullptr;

    if (shouldWatch)
    {
        // Uses the top level with nested children, so a press anywhere in the window counts.
        pressesWatched = getTopLevelComponent();
        pressesWatched->addMouseListener (&pressWatch, true);
    }
}

void SampleWindow::paintOverChildren (juce::Graphics& g)
{
    g.setColour (sourceInfo.colour (37));
    g.drawRoundedRectangle (getLocalBounds().toFloat(), 4.0f, 2.0f);
}

void SampleWindow::timerCallback()
{
    if (! clockTicksHeld)
        watchTick();
}

void SampleWindow::watchTick()
{
    // The audition is still running, so the timer keeps ticking.
    if (samplePlayer->transport.isPlaying())
        return;

    resetBrowserRows();
    resetSlotRows();
    stopTimer();

    // Read after the transport has stopped, to tell a read that ended part-way; it is reported to
    // whoever asked.
    if (const auto why = samplePlayer->failure(); why.isNotEmpty())
        tellPlayFailure (auditionAskedBy, auditionFile, why);
}

void SampleWindow::openBrowser (int slot)
{
    // The browser covers the panel and has its own line.
    showFailure (failureSlot, {});
    resetSlotRows();
    resetBrowserRows();
    stopAudition();

    // Headers number slots 1 or 2; the browser's target slot is 0 or 1.
    browser.targetSlot = slot - 1;

    // The list highlights the slot's sample; an empty, missing or folder path highlights none.
    browser.sampleList.selectedFile = processor.getSampleFilePath (slot - 1);
    browser.sampleList.refresh();

    browser.setVisible (true);
}

void SampleWindow::resetSlotRows()
{
    for (auto* header : { &fileManagement1, &fileManagement2 })
    {
        // Only the flag is cleared; each row's own tick swaps its icon within 50 ms.
        header->sampleRow.isPlaying = false;
        header->sampleRow.repaint();
    }
}

void SampleWindow::tellPlayFailure (int askedBy, const juce::File& file, const juce::String& why)
{
    if (askedBy == 0)
        browser.showFailure (playFailureText (file, why));
    else
        showFailure (askedBy, playFailureText (file, why));
}

void SampleWindow::play (const juce::File& file, int askedBy)
{
    // Kept so that watchTick can later tell the right asker about this file.
    auditionFile = file;
    auditionAskedBy = askedBy;
    const auto why = samplePlayer->playFileExclusive (file);
    if (why.isEmpty())
    {
        // An empty reason means the audition started.
        startTimer (watchIntervalMs);
        return;
    }

    tellPlayFailure (askedBy, file, why);

    // Nothing plays. The row that asked sets its playing state once this returns, so every row is
    // reset a message later; each then shows its play icon at its own next tick.
    stopTimer();
    juce::MessageManager::callAsync ([weak = juce::Component::SafePointer<SampleWindow> (this)]
    {
        if (weak != nullptr)
        {
            weak->resetBrowserRows();
            weak->resetSlotRows();
        }
    });
}
