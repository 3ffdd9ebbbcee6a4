#include "ui/presets/PackDialog.h"

#include "library/PackFiles.h"
#include "ui/presets/PresetArtwork.h"
#include "ui/presets/PresetDialogFrame.h"
#include "ui/theme/ThemeColours.h"
#include "ui/widgets/SourceInfo.h"
#include "ui/widgets/TextFitting.h"

#include <BinaryData.h>

#include <algorithm>
#include <cmath>

namespace
{
std::unique_ptr<juce::Drawable> decodeSvg (const char* data, int size)
{
    return juce::Drawable::createFromImageData (data, (size_t) size);
}
} // namespace

//==============================================================================
PackDialog::AllFactoryWarningComponent::AllFactoryWarningComponent()
    : card (decodeSvg (BinaryData::packnamewarning_svg, BinaryData::packnamewarning_svgSize))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void PackDialog::AllFactoryWarningComponent::mouseDown (const juce::MouseEvent&)
{
    setVisible (false);
}

void PackDialog::AllFactoryWarningComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x99000000u));
    if (card == nullptr)
        return;
    const auto bounds = card->getDrawableBounds();
    const int cw = juce::roundToInt (bounds.getWidth()), ch = juce::roundToInt (bounds.getHeight());
    card->drawAt (g, (float) ((getWidth() - cw) / 2), (float) ((getHeight() - ch) / 2), 1.0f);
}

//==============================================================================
PackDialog::PackDialog (SourceInfo& source, PresetBrowserModel& browserModel)
    : cancelButton (source), confirmButton (source), model (browserModel), sourceInfo (source),
      textEditorLookAndFeel (source), typeface (juce::Typeface::createSystemTypefaceFor (BinaryData::InterRegular_otf, (size_t) BinaryData::InterRegular_otfSize)),
      font (juce::Font (typeface).withHeight (18.0f)), backButton (source), imageContainer (source)
{
    addAndMakeVisible (confirmButton);
    addAndMakeVisible (cancelButton);
    cancelButton.onClick = [this] { setVisible (false); };

    addAndMakeVisible (packNameEditor);
    packNameEditor.setFont (font.withHeight (16.0f));
    packNameEditor.setJustification (juce::Justification::centredLeft);
    packNameEditor.onTextChange = [this]
    {
        // Blanks alone are no name: the pack name is trimmed, as a preset name is.
        confirmButton.active = packNameEditor.getText().trim().isNotEmpty();
        confirmButton.repaint();
    };

    addAndMakeVisible (creatorEditor);
    creatorEditor.setFont (font.withHeight (16.0f));
    creatorEditor.setJustification (juce::Justification::centredLeft);
    creatorEditor.setColour (juce::TextEditor::textColourId, sourceInfo.colour (36));

    packNameEditor.setLookAndFeel (&textEditorLookAndFeel);
    creatorEditor.setLookAndFeel (&textEditorLookAndFeel);

    backIcon = decodeSvg (BinaryData::backchevron_svg, BinaryData::backchevron_svgSize);
    backButton.setAlpha (0.0f);
    addAndMakeVisible (backButton);
    backButton.onClick = [this] { setVisible (false); };

    addAndMakeVisible (imageContainer);
    imageContainer.onRefused = [this] (const juce::String& reason)
    {
        showFailure (reason.isEmpty() ? juce::String() : "The picture cannot be used: " + reason);
    };

    packNameEditor.setInputFilter (new AllowedCharsFilter (30), true);

    addChildComponent (allFactoryWarning);
    allFactoryWarning.toFront (false);
}

PackDialog::~PackDialog()
{
    packNameEditor.setLookAndFeel (nullptr);
    creatorEditor.setLookAndFeel (nullptr);
}

bool PackDialog::isReservedPackName (const juce::String& name)
{
    return name.equalsIgnoreCase ("all") || name.equalsIgnoreCase ("factory");
}

bool PackDialog::isRefusedPackName (const juce::String& trimmedName)
{
    // The scratch folder of the import as well: the next import would delete it.
    return isReservedPackName (trimmedName) || trimmedName == PackFiles::tempFolderName;
}

void PackDialog::showFailure (const juce::String& text)
{
    failureText = text;
    repaint();
}

void PackDialog::showReservedNameWarning()
{
    allFactoryWarning.setVisible (true);
    allFactoryWarning.toFront (false);
}

void PackDialog::resized()
{
    const int W = getWidth(), H = getHeight(), iw = juce::jmax (0, W - 6);
    cancelButton.setBounds (iw - 144, 10, 68, 34);
    confirmButton.setBounds (iw - 72, 10, 68, 34);
    packNameEditor.setBounds (12, H / 3, iw / 2 - 24, 36);
    creatorEditor.setBounds (12, H / 2 + 24, iw / 2 - 24, 36);
    imageContainer.setBounds (iw / 2 + 12, H / 3, iw / 2 - 24, 186);
    backButton.setBounds (10, 15, 20, 20);
    allFactoryWarning.setBounds (0, 0, W, H);
}

void PackDialog::paint (juce::Graphics& g)
{
    // The edit-pack dialog shows the new-pack dialog's title as well.
    const juce::String title ("NEW PRESET PACK");
    using namespace ThemeColours;
    const bool light = sourceInfo.isLight();
    const int W = getWidth(), H = getHeight(), iw = juce::jmax (0, W - 6), ih = juce::jmax (0, H - 4);
    const float header = (float) ih / 5.5f, h = 18.0f;

    g.setColour (sourceInfo.colour (37));
    g.fillRoundedRectangle (0, 0, (float) W, (float) H, 6.0f);

    const auto text = sourceInfo.colour (36);
    const auto highlight = darker (text, 2).withAlpha ((juce::uint8) 0x21);
    for (auto* field : { &packNameEditor, &creatorEditor })
    {
        field->setColour (juce::TextEditor::backgroundColourId, sourceInfo.colour (46).withAlpha ((juce::uint8) 0));
        field->setColour (juce::TextEditor::textColourId, text);
        field->setColour (juce::TextEditor::highlightColourId, highlight);
        field->setColour (juce::TextEditor::highlightedTextColourId, highlight);
        field->setColour (juce::TextEditor::shadowColourId, highlight.withAlpha ((juce::uint8) 0));
        field->setColour (juce::CaretComponent::caretColourId, sourceInfo.colour (2));
        field->applyColourToAllText (text);
    }

    if (sourceInfo.currentTheme() != lastTheme)
    {
        packNameEditor.repaint();
        cancelButton.repaint();
        creatorEditor.repaint();
    }
    lastTheme = sourceInfo.currentTheme();

    const auto panel = sourceInfo.colour (46);
    g.setColour (light ? panel : panel.darker (0.22f));
    g.fillRoundedRectangle (4.0f, 2.0f, (float) iw, (float) ih, 6.0f);

    const auto line = light ? brighter (text, 2) : darker (text, 2);
    g.setColour (line);
    g.drawLine (4.0f, header, 4.0f + (float) iw, header, 1.0f);

    g.setFont (font.withExtraKerningFactor (0.02f));
    const auto titleColour = light ? sourceInfo.colour (1, 36) : juce::Colours::white;
    PresetArtwork::followLightAccent (backIcon, [] { return decodeSvg (BinaryData::backchevron_svg, BinaryData::backchevron_svgSize); },
                                      sourceInfo, { 0xb2ffffffu });
    if (backIcon != nullptr)
        backIcon->drawAt (g, 5.0f, (float) (int) ((header - h) / 2 - 3), 1.0f);

    g.setColour (titleColour);
    // The header is free up to the buttons at its right end: the title box grows to the whole title.
    const auto titleWidth = std::max (120.0f, std::ceil (TextFitting::widthOf (g.getCurrentFont(), title)));
    g.drawText (title, juce::Rectangle<float> (37.0f, (float) (int) ((header - h) / 2), titleWidth, h), juce::Justification::centredLeft, true);

    g.setColour (brighter (text));
    g.drawText ("PACK NAME", juce::Rectangle<float> (13.0f, (float) (int) (h + header - 2), 120.0f, h), juce::Justification::centredLeft, true);
    g.drawText ("IMAGE", juce::Rectangle<float> ((float) (int) (iw / 2 + 12), (float) (int) (h + header - 2), 120.0f, h), juce::Justification::centredLeft, true);
    g.drawText ("CREATOR", juce::Rectangle<float> (13.0f, (float) (int) ((header + h + 2) * 2), 120.0f, h), juce::Justification::centredLeft, true);

    g.setColour (line);
    g.drawRoundedRectangle ((float) iw / 2 + 12, (float) H / 3, (float) iw / 2 - 24, 186.0f, 4.0f, 0.8f);

    PresetDialogFrame::paintFailure (g, sourceInfo, failureText, { 13.0f, (float) H - 30.0f, (float) iw - 26.0f, 18.0f }, font);
}
