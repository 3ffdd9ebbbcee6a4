/*
 * Shows one sample's play/stop control. A click on the see-through button calls togglePlaying,
 * which calls onPlay or onStop, swaps the drawn icon and sets isPlaying. A 50 ms timer then keeps
 * the icon in step with isPlaying, which owners may clear at any time. setData only changes the
 * labels and whether the button is enabled. The row paints the icon under the button with the
 * theme's colour.
 */
#include "ui/sample/SampleRowComponent.h"

#include <BinaryData.h>

namespace
{
// The icons' stroke colour, swapped for the theme's while drawing.
const juce::Colour iconStroke (0xb2ffffff);
} // namespace

SampleRowComponent::SampleRowComponent (SourceInfo& source, SampleType rowType)
    : type (rowType),
      playIconData (BinaryData::playsample_svg),
      playIconSize (BinaryData::playsample_svgSize),
      stopIconData (BinaryData::stopsample_svg),
      stopIconSize (BinaryData::stopsample_svgSize),
      aliasLabel ({}, {}),
      fileNameLabel ({}, {}),
      playButton ("Play/Stop Sample", "Audition the unprocessed sample"),
      sourceInfo (source)
{
    // Only browser rows get the labels as children; a slot header's row is the button alone.
    if (type == SampleType::browser)
    {
        addAndMakeVisible (aliasLabel);
        addAndMakeVisible (fileNameLabel);
    }

    addAndMakeVisible (playButton);

    aliasLabel.setJustificationType (juce::Justification::centredLeft);
    fileNameLabel.setJustificationType (juce::Justification::centredLeft);
    fileNameLabel.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    playButton.setButtonText (">");
    playButton.onClick = [this] { togglePlaying(); };

    const auto font = sourceInfo.interfaceFont (16.0f).withExtraKerningFactor (0.1f);
    aliasLabel.setFont (font);
    fileNameLabel.setFont (font);

    icon = makeIcon (false);
    // The button is fully transparent, so paint() draws the icon that the user sees under it.
    playButton.setAlpha (0.0f);
    playButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    fileNameLabel.setAlpha (0.7f);

    // Clicks outside the button fall through to whatever lies under the row (the list's row).
    aliasLabel.setInterceptsMouseClicks (false, false);
    fileNameLabel.setInterceptsMouseClicks (false, false);
    // The row itself takes no clicks, but its children do, so the button still gets them.
    setInterceptsMouseClicks (false, true);
    aliasLabel.setVisible (false);

    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    aliasLabel.setMouseCursor (juce::MouseCursor::PointingHandCursor);

    if (type == SampleType::browser)
        playButton.tooltipText = {};

    // With no item the button starts disabled, so a fresh row cannot ask to play nothing.
    setData (nullptr);
}

SampleRowComponent::~SampleRowComponent()
{
    stopTimer();
}

std::unique_ptr<juce::Drawable> SampleRowComponent::makeIcon (bool stop)
{
    // Records which icon is held, so showPlaying and timerCallback rebuild it only when the state
    // differs.
    iconShowsStop = stop;
    return stop ? juce::Drawable::createFromImageData (stopIconData, (size_t) stopIconSize)
                : juce::Drawable::createFromImageData (playIconData, (size_t) playIconSize);
}

void SampleRowComponent::setData (const SampleItem* item)
{
    data = item;
    aliasLabel.setText (item != nullptr ? item->alias.toUpperCase() : juce::String(), juce::dontSendNotification);
    fileNameLabel.setText (item != nullptr ? item->fileName.toUpperCase() : juce::String(), juce::dontSendNotification);
    playButton.setEnabled (item != nullptr);
}

void SampleRowComponent::showPlaying (bool playing)
{
    isPlaying = playing;
    if (iconShowsStop != playing)
    {
        icon = makeIcon (playing);
        repaint();
    }
    if (playing)
        startTimer (50);
    else
        stopTimer();
}

juce::File SampleRowComponent::getFile() const
{
    return data != nullptr ? data->file : juce::File();
}

void SampleRowComponent::resized()
{
    const auto inner = getLocalBounds().reduced (6);
    auto rest = inner;
    // For example, a 300-wide row gives an inner width of 288: the button takes 34, the alias 120
    // and the file name the remaining 134.
    playButton.setBounds (rest.removeFromLeft (juce::jmin (34, inner.getWidth())));

    if (type == SampleType::browser)
    {
        aliasLabel.setBounds (rest.removeFromRight (juce::jmin (120, rest.getWidth())));
        fileNameLabel.setBounds (rest);
    }
}

void SampleRowComponent::paint (juce::Graphics& g)
{
    playButton.tooltipAbove = tooltipAbove;
    fileNameLabel.setColour (juce::Label::textColourId, sourceInfo.isLight() ? sourceInfo.colour (36) : juce::Colours::white);

    if (icon != nullptr)
    {
        const auto themed = sourceInfo.colour (47);
        // The stroke colour is swapped in for drawing and swapped back afterwards, so the next
        // paint finds the stroke colour again even if the theme colour has changed.
        icon->replaceColour (iconStroke, themed);
        const auto area = playButton.getBounds().toFloat().reduced (4.0f);
        icon->drawWithin (g, area.withSize (juce::jmax (0.0f, area.getWidth()), juce::jmax (0.0f, area.getHeight())),
                          juce::RectanglePlacement::centred, 1.0f);
        icon->replaceColour (themed, iconStroke);
    }
}

void SampleRowComponent::togglePlaying()
{
    if (isPlaying)
    {
        if (onStop != nullptr)
            onStop();
        icon = makeIcon (false);
        repaint();
        isPlaying = false;
        stopTimer();
    }
    else
    {
        // onPlay runs before isPlaying is set. An owner that resets every row inside the callback
        // therefore does not clear this row, which becomes the only one showing stop.
        if (onPlay != nullptr)
            onPlay();
        startTimer (50);
        icon = makeIcon (true);
        repaint();
        isPlaying = true;
    }
}

void SampleRowComponent::timerCallback()
{
    // The icon follows the flag, which the owner may have cleared since the last tick (a file that
    // did not play, another audition), and is painted again only when it changes.
    if (iconShowsStop != isPlaying)
    {
        icon = makeIcon (isPlaying);
        repaint();
    }

    // Idle rows stop ticking; showPlaying or togglePlaying start the timer again.
    if (! isPlaying)
        stopTimer();
}
