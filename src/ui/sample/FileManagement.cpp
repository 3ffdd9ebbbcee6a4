/*
 * Builds and drives one sample slot's header: the navigation buttons, lock, file name, grain view,
 * remove button, normalise and auto-pitch switches, and a pitch knob bound to the slot's repitch
 * parameter. slot is 1 or 2. The helpers map either the slot number or its zero-based index to the
 * processor's per-slot state, so calls mix slot and slot - 1. Stepping and both switches end in
 * load, which hands the file to the processor and reports the answer through onLoadAnswered. The
 * switches run inside the processor's swap fade and put themselves back when the reload fails.
 */
#include "ui/sample/FileManagement.h"

#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
// Takes the one-based slot number: 1 gives the first sample's repitch parameter, and any other
// value gives the second's.
QuenloftCore::MPF& repitchOf (DravikAudioProcessor& p, int slot)
{
    return slot == 1 ? *p.host.sample1Repitch : *p.host.sample2Repitch;
}

// Takes the zero-based index, unlike repitchOf: 0 is the first slot and any other value the
// second.
bool& lockOf (DravikAudioProcessor& p, int i)
{
    return i == 0 ? p.sample1Locked : p.sample2Locked;
}

// Zero-based like lockOf.
QuenloftCore::Sample& sampleOf (DravikAudioProcessor& p, int i)
{
    return i == 0 ? p.sample1 : p.sample2;
}
} // namespace

FileManagement::FileManagement (DravikAudioProcessor& p, SourceInfo& source, int slotNumber)
    : normaliseToggle (source),
      autoPitchToggle (source),
      lockToggle (source),
      addSampleToggle (source),
      slot (slotNumber),
      sourceInfo (source),
      processor (p),
      fileNameButton ("SELECT FILE", source),
      previousToggle (source),
      nextToggle (source),
      removeToggle (source),
      pitchKnob (source),
      pitchAttachment (repitchOf (p, slotNumber), pitchKnob, nullptr),
      grainContent (p.synth.grainCache, source),
      sampleRow (source, SampleRowComponent::SampleType::slot)
{
    normaliseToggle.toggleId = 0;
    autoPitchToggle.toggleId = 1;
    lockToggle.toggleId = 2;
    addSampleToggle.toggleId = 8;
    previousToggle.toggleId = 5;
    nextToggle.toggleId = 6;
    removeToggle.toggleId = 7;

    // Shows the knob's 0..1 value as whole semitones through semitoneText.
    pitchKnob.textFromValueFunction = [] (double v) { return semitoneText (v); };
    pitchKnob.educationalText = "Adjust the sample's pitch manually in semitones before processing";
    pitchKnob.tooltipNudge = true;

    for (juce::Component* c : { (juce::Component*) &fileNameButton, (juce::Component*) &previousToggle,
                                (juce::Component*) &nextToggle, (juce::Component*) &normaliseToggle,
                                (juce::Component*) &autoPitchToggle, (juce::Component*) &lockToggle,
                                (juce::Component*) &sampleRow, (juce::Component*) &addSampleToggle,
                                (juce::Component*) &pitchKnob, (juce::Component*) &grainContent })
        addAndMakeVisible (c);
    fileNameButton.type = 2;
    fileNameButton.justification = juce::Justification::left;

    // 25 positions: whole semitones from -12 to 12.
    pitchKnob.setNormalisableRange ({ 0.0, 1.0, 1.0 / 24.0, pitchKnob.getSkewFactor() });
    // Refreshes the shown text now that the range has changed.
    pitchKnob.updateText();

    fileNameButton.onClick = [this] {
        if (onOpenBrowser)
            onOpenBrowser();
    };
    // The add, previous, next and remove toggles each call release after their action.
    addSampleToggle.onClick = [this] {
        if (onOpenBrowser)
            onOpenBrowser();
        release (addSampleToggle);
    };
    previousToggle.onClick = [this] {
        step (false);
        release (previousToggle);
    };
    nextToggle.onClick = [this] {
        step (true);
        release (nextToggle);
    };
    removeToggle.onClick = [this] {
        removeSecondSample();
        release (removeToggle);
    };
    // Writes straight into the processor's lock flag for this slot; no reload follows.
    lockToggle.onClick = [this] { lockOf (processor, slot - 1) = lockToggle.getToggleState(); };
    normaliseToggle.onClick = [this] { switchNormalisation(); };
    autoPitchToggle.onClick = [this] { switchAutoPitch(); };

    sampleRow.onPlay = [this] {
        if (onPlaySample)
            onPlaySample (sampleRow.getFile());
    };
    sampleRow.onStop = [this] {
        if (onStopSample)
            onStopSample (sampleRow.getFile());
    };

    // Starts from the lock the processor already holds, without running onClick.
    lockToggle.setToggleState (lockOf (processor, slot - 1), juce::dontSendNotification);

    // Only the second slot has the remove button, and its grain view stays hidden.
    if (slot == 2)
    {
        addAndMakeVisible (removeToggle);
        grainContent.setVisible (false);
    }

    pitchKnob.centred = true;
    pitchKnob.arcColourIndex = 2;
}

juce::String FileManagement::semitoneText (double value)
{
    // Maps 0..1 to -12..12: 0.5 gives 0, 0.75 gives round(0.5 * 12) = 6, and 1 gives 12.
    return juce::String ((int) std::round ((2.0 * value - 1.0) * 12.0)) + " semitones";
}

void FileManagement::resized()
{
    const int w = getWidth();
    // The extra width given to the file name, which also moves everything to its right: 0 at 703
    // px, 89 at 793, and 339 at any other width.
    const int e = w == 703 ? 0 : (w == 793 ? 89 : 339);
    // The second header's controls sit 10 px higher.
    const int d = slot == 2 ? -10 : 0;

    previousToggle.setBounds (13, d + 14, 20, 20);
    // The add toggle shares the previous toggle's place; setFileDisplayName never shows both.
    addSampleToggle.setBounds (previousToggle.getBounds());
    sampleRow.setBounds (33, d + 8, 32, 32);
    nextToggle.setBounds (65, d + 14, 20, 20);
    lockToggle.setBounds (84, d + 12, 32, 24);
    fileNameButton.setBounds (116, d + 14, e + 400, 20);
    grainContent.setBounds (e + 532, d + 8, 54, 32);
    removeToggle.setBounds (e + 558, d + 14, 20, 20);
    normaliseToggle.setBounds (e + 602, d + 12, 24, 24);
    autoPitchToggle.setBounds (e + 643, d + 12, 24, 24);
    pitchKnob.setBounds (e + 672, d + 16, 18, 16);
}

void FileManagement::paint (juce::Graphics& g)
{
    g.fillAll (sourceInfo.colour (41));

    const int d = slot == 2 ? -10 : 0;
    // The dividers are drawn only while a sample is shown, that is, while the add toggle is
    // hidden.
    if (! addSampleToggle.isVisible())
    {
        const int top = d + 12;
        const int bottom = getHeight() + d - 2;
        if (bottom - top > 0)
        {
            g.setColour (sourceInfo.colour (36).withAlpha ((juce::uint8) 64));
            const auto gc = grainContent.getBounds();
            const auto nt = normaliseToggle.getBounds();
            const auto at = autoPitchToggle.getBounds();
            // Each divider sits one pixel past the midpoint of the gap between two controls. At
            // width 703 the grain view ends at 586 and the normalise toggle starts at 602, giving
            // 1188 / 2 + 1 = 595; the second divider falls at (626 + 643) / 2 + 1 = 635.
            const int first = (gc.getX() + gc.getWidth() + nt.getX()) / 2 + 1;
            const int second = (nt.getX() + nt.getWidth() + at.getX()) / 2 + 1;
            g.fillRect (first, top, 1, bottom - top);
            g.fillRect (second, top, 1, bottom - top);
        }
    }

    // The top header's tooltips open below its controls, the bottom one's above them.
    const bool above = slot == 2;
    // The direction is set on every paint from the slot number, for each control that shows a
    // tooltip.
    for (PluginTooltipClient* c : { (PluginTooltipClient*) &previousToggle, (PluginTooltipClient*) &nextToggle,
                                    (PluginTooltipClient*) &lockToggle, (PluginTooltipClient*) &fileNameButton,
                                    (PluginTooltipClient*) &normaliseToggle, (PluginTooltipClient*) &autoPitchToggle,
                                    (PluginTooltipClient*) &pitchKnob })
        c->tooltipAbove = above;
    sampleRow.tooltipAbove = above;
    addSampleToggle.tooltipAbove = above;
}

void FileManagement::setFileDisplayName (juce::String name)
{
    // An empty name means no sample: every header control hides and only the add toggle shows.
    const bool shown = name.isNotEmpty();
    for (juce::Component* c : { (juce::Component*) &previousToggle, (juce::Component*) &sampleRow,
                                (juce::Component*) &nextToggle, (juce::Component*) &lockToggle,
                                (juce::Component*) &fileNameButton, (juce::Component*) &grainContent,
                                (juce::Component*) &normaliseToggle, (juce::Component*) &autoPitchToggle,
                                (juce::Component*) &pitchKnob, (juce::Component*) &removeToggle })
        c->setVisible (shown);
    addSampleToggle.setVisible (! shown);
    // Slot 2 never shows a grain view, even when it holds a sample.
    if (slot == 2)
        grainContent.setVisible (false);

    if (shown)
    {
        // The row plays from a data item; previewItem is a member, so the pointer given to setData
        // stays valid while this header exists.
        previewItem.file = juce::File (name);
        previewItem.alias = "preview";
        previewItem.fileName = "preview";
        previewItem.tags = juce::StringArray (juce::String());
        sampleRow.setData (&previewItem);
        // A name starting with '/' is cut to the bare file name, so "/a/b/kick.wav" shows as
        // "KICK"; any other name shows as given, in capitals.
        if (name.startsWithChar ('/'))
            name = juce::File (name).getFileNameWithoutExtension();
    }

    fileNameButton.text = name.toUpperCase();
    fileNameButton.repaint();
    repaint();
}

void FileManagement::step (bool forward)
{
    // Turns the row's playing state off before the file changes.
    sampleRow.isPlaying = false;
    sampleRow.repaint();

    // Sorted as the user sees a folder, whatever order the file system gave.
    for (auto& record : processor.sampleSlotFiles)
        if (record.siblings.size() >= 2)
            std::sort (record.siblings.begin(), record.siblings.end(), [] (const juce::File& a, const juce::File& b) {
                // Paths are ordered ignoring case first; two paths that differ only in case fall
                // back to a case-sensitive comparison, so the order is strict.
                const int order = a.getFullPathName().compareIgnoreCase (b.getFullPathName());
                return order != 0 ? order < 0 : a.getFullPathName() < b.getFullPathName();
            });

    const int i = slot - 1;
    auto& record = processor.sampleSlotFiles[(size_t) i];
    // With no siblings there is nothing to step to, and the stored index stays as it was.
    const int n = record.siblings.size();
    if (n == 0)
        return;

    const int k = record.siblingIndex;
    // A file missing from the list (index -1) steps to either end of it: previous to the last,
    // next to the first.
    const int next = forward ? k + 1 : (k <= 0 ? n - 1 : k - 1);
    // Forward steps never wrap the stored index: it grows past n and is reduced modulo n below.
    // With n = 3 and index 2, a forward step stores 3 and loads siblings[0]; a step back from 3
    // gives 2.
    record.siblingIndex = next;

    const int r = next % n;
    // A negative index left after the modulo loads an empty file instead of a sibling.
    const auto file = juce::isPositiveAndBelow (r, n) ? record.siblings[r] : juce::File();
    load (file);
}

bool FileManagement::load (const juce::File& file)
{
    const int i = slot - 1;
    // Whether the slot held a file before this load; it is passed on to the listener.
    const bool held = processor.sampleSlotFiles[(size_t) i].file != juce::File();
    // An empty answer means the processor took the file; any other text is the reason it did not.
    const auto why = processor.giveFile (file, i);
    if (onLoadAnswered)
        onLoadAnswered (file, why, held);
    return why.isEmpty();
}

void FileManagement::removeSecondSample()
{
    sampleRow.isPlaying = false;
    sampleRow.repaint();
    // Clears the row's data so the row no longer refers to the removed file, then lets the owner
    // stop any audition.
    sampleRow.setData (nullptr);
    processor.removeSecondSample();
    if (onStopAudition)
        onStopAudition();
}

void FileManagement::switchNormalisation()
{
    const int i = slot - 1;
    auto& repitch = repitchOf (processor, slot);
    // The repitch value is read here and, after a successful reload, written back with a host
    // notification.
    const float v = static_cast<juce::AudioProcessorParameter&> (repitch).getValue();
    const bool s = normaliseToggle.getToggleState();
    auto* p = &processor;
    // The lambda runs later inside the swap fade; through the SafePointer it falls back to the
    // processor alone if the header is gone by then.
    juce::Component::SafePointer<FileManagement> header (this);

    processor.performWithSwapFade ([p, i, s, v, header] {
        auto& sample = sampleOf (*p, i);
        const bool before = sample.doesNormalization.load();
        // The flag changes before the reload and is put back if the reload fails.
        sample.doesNormalization = s;
        const auto file = p->getSampleFilePath (i);
        // A file that cannot be loaded again (moved, deleted, damaged since) leaves the audio as
        // it was: the switch must not claim a setting the audio does not have.
        const bool reloaded = file != juce::File() && (header != nullptr ? header->load (file) : p->giveFile (file, i).isEmpty());
        if (! reloaded)
        {
            sample.doesNormalization = before;
            if (header != nullptr)
                header->normaliseToggle.setToggleState (before, juce::dontSendNotification);
            // After a failure the repitch value is not written back.
            return;
        }
        repitchOf (*p, i + 1).setValueNotifyingHost (v);
    });
}

void FileManagement::switchAutoPitch()
{
    const int i = slot - 1;
    const bool s = autoPitchToggle.getToggleState();
    auto* p = &processor;
    juce::Component::SafePointer<FileManagement> header (this);

    processor.performWithSwapFade ([p, i, s, header] {
        auto& sample = sampleOf (*p, i);
        const bool before = sample.doesRepitching.load();
        sample.doesRepitching = s;
        // Switching auto-pitch off needs no reload: only the flag changes.
        if (! s)
            return;
        const auto file = p->getSampleFilePath (i);
        // The same reload as the normalise switch: it goes through load while the header exists,
        // so onLoadAnswered hears the result.
        const bool reloaded = file != juce::File() && (header != nullptr ? header->load (file) : p->giveFile (file, i).isEmpty());
        if (! reloaded)
        {
            // A failed reload restores both the flag and the toggle's shown state.
            sample.doesRepitching = before;
            if (header != nullptr)
                header->autoPitchToggle.setToggleState (before, juce::dontSendNotification);
        }
    });
}
