/*
 * Builds the delete confirmation: two invisible buttons over the pills of a centred message
 * picture, with the picture chosen by isPack. Each button passes its index to onAnswer, and
 * resized places them from the same box that paint draws the picture in.
 */
#include "ui/presets/ConfirmDeletePopup.h"

#include "ui/presets/DialogWidgets.h"
#include "ui/presets/PresetDialogFrame.h"
#include "ui/theme/SourceInfo.h"

#include <BinaryData.h>

ConfirmDeletePopup::ConfirmDeletePopup (SourceInfo& source, std::function<void (int)> answer, bool pack)
    : isPack (pack), sourceInfo (source), onAnswer (std::move (answer))
{
    for (int i = 0; i < 2; ++i)
    {
        auto* button = answerButtons.add (new juce::TextButton (i == 0 ? "Cancel" : "Yes"));
        // i is captured by value, so each button reports its own answer; an empty onAnswer makes a
        // click do nothing.
        button->onClick = [this, i]
        {
            if (onAnswer)
                onAnswer (i);
        };
        addHiddenButton (*this, *button);
    }
    messageImage = isPack ? juce::Drawable::createFromImageData (BinaryData::deletepackmessage_svg, (size_t) BinaryData::deletepackmessage_svgSize)
                          : juce::Drawable::createFromImageData (BinaryData::deletepresetmessage_svg, (size_t) BinaryData::deletepresetmessage_svgSize);
}

juce::Rectangle<int> ConfirmDeletePopup::imageBox() const
{
    // With no picture the box is empty, so both buttons come out zero-sized.
    if (messageImage == nullptr)
        return {};
    const auto bounds = messageImage->getDrawableBounds();
    const int iw = juce::roundToInt (bounds.getWidth()), ih = juce::roundToInt (bounds.getHeight());
    // This centres the picture: a 300x200 picture in a 500x400 popup sits at (100, 100).
    return { (getWidth() - iw) / 2, (getHeight() - ih) / 2, iw, ih };
}

void ConfirmDeletePopup::resized()
{
    // Layout waits until both buttons exist.
    if (answerButtons.size() != 2)
        return;
    auto box = imageBox();
    // The top 70 pixels of the picture are skipped and the bottom 48 form the button row, inset 16
    // on each side and split in half. A 300-wide picture gives Cancel 134 pixels from x + 16 and
    // Yes the next 134.
    box.removeFromTop (60);
    box.removeFromTop (10);
    auto row = box.removeFromBottom (48);
    row = row.withTrimmedLeft (16).withWidth (juce::jmax (0, row.getWidth() - 32));
    answerButtons[0]->setBounds (row.removeFromLeft (row.getWidth() / 2));
    answerButtons[1]->setBounds (row);
}

void ConfirmDeletePopup::paint (juce::Graphics& g)
{
    const auto panel = PresetDialogFrame::panelArea (getWidth(), getHeight());
    const auto base = sourceInfo.colour (46);
    // The darkened base is fully opaque, so whatever alpha colour 38 has, nothing under the popup
    // shows through the panel.
    g.setColour (base.darker (0.118f).withAlpha ((juce::uint8) 255));
    g.fillRoundedRectangle (panel, 6.0f);
    g.setColour (sourceInfo.colour (38));
    g.fillRoundedRectangle (panel, 6.0f);

    if (messageImage != nullptr)
        messageImage->drawAt (g, (float) imageBox().getX(), (float) imageBox().getY(), 1.0f);
}
