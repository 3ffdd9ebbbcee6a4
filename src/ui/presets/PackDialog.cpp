/*
 * Builds the shared body of the pack dialogs: the constructor wires the editors, the header
 * buttons and the image picker; resized places them at fixed offsets from the dialog's size; and
 * paint draws the frame, labels and failure line through PresetDialogFrame. The confirm pill gets
 * its action from each subclass, which calls showReservedNameWarning for a refused name and settle
 * once the model has answered. CANCEL and the back arrow only hide the dialog. Text from the image
 * picker or the model reaches the failure line through showFailure and appears on the next paint.
 */
#include "ui/presets/PackDialog.h"

#include "library/PackFiles.h"
#include "ui/presets/PresetArtwork.h"
#include "ui/presets/PresetDialogFrame.h"
#include "ui/theme/InterfaceTypeface.h"
#include "ui/theme/SourceInfo.h"
#include "ui/theme/ThemeColours.h"

#include <BinaryData.h>

namespace
{
// Gives null when the data cannot be decoded; the drawing code here checks for null before using
// the result.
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

// Any press on the veil dismisses the card; nothing else in the dialog changes.
void PackDialog::AllFactoryWarningComponent::mouseDown (const juce::MouseEvent&)
{
    setVisible (false);
}

void PackDialog::AllFactoryWarningComponent::paint (juce::Graphics& g)
{
    // The whole dialog is dimmed under the card, and a card that failed to decode leaves only the
    // dimming.
    g.fillAll (juce::Colour (0x99000000u));
    if (card == nullptr)
        return;
    const auto bounds = card->getDrawableBounds();
    const int cw = juce::roundToInt (bounds.getWidth()), ch = juce::roundToInt (bounds.getHeight());
    // Centred at its natural size by integer halves: a 401-wide dialog and a 300-wide card put the
    // card at x 50.
    card->drawAt (g, (float) ((getWidth() - cw) / 2), (float) ((getHeight() - ch) / 2), 1.0f);
}

//==============================================================================
PackDialog::PackDialog (SourceInfo& source, PresetBrowserModel& browserModel)
    : cancelButton (source), confirmButton (source), model (browserModel), sourceInfo (source),
      textEditorLookAndFeel (source), typeface (interfaceTypeface()),
      font (juce::Font (typeface).withHeight (18.0f)), backButton (source), imageContainer (source)
{
    addAndMakeVisible (confirmButton);
    addAndMakeVisible (cancelButton);
    // Hiding leaves the fields' text as it is; nothing here clears them.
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
    // Set at once for the first showing; paint sets the editors' text colour again on every
    // repaint, so it follows a theme change.
    creatorEditor.setColour (juce::TextEditor::textColourId, sourceInfo.colour (36));

    // Both editors point at the dialog's own look-and-feel member, which is why the destructor
    // detaches them.
    packNameEditor.setLookAndFeel (&textEditorLookAndFeel);
    creatorEditor.setLookAndFeel (&textEditorLookAndFeel);

    backIcon = decodeSvg (BinaryData::backchevron_svg, BinaryData::backchevron_svgSize);
    // Fully transparent: paint draws the chevron, and the button only takes the clicks over it.
    backButton.setAlpha (0.0f);
    addAndMakeVisible (backButton);
    backButton.onClick = [this] { setVisible (false); };

    addAndMakeVisible (imageContainer);
    // An empty reason clears the failure line; any other is shown after a fixed prefix.
    imageContainer.onRefused = [this] (const juce::String& reason)
    {
        showFailure (reason.isEmpty() ? juce::String() : "The picture cannot be used: " + reason);
    };

    // The true argument hands the filter to the editor, which owns and deletes it.
    packNameEditor.setInputFilter (new AllowedCharsFilter (30), true);

    // Added hidden and brought to the front, so once shown it lies over every other child and its
    // veil takes every press.
    addChildComponent (allFactoryWarning);
    allFactoryWarning.toFront (false);
}

PackDialog::~PackDialog()
{
    // The look-and-feel member is declared after the editors and so is destroyed before them;
    // detaching here keeps the editors from pointing at it.
    packNameEditor.setLookAndFeel (nullptr);
    creatorEditor.setLookAndFeel (nullptr);
}

bool PackDialog::isReservedPackName (const juce::String& name)
{
    // Compared whole and ignoring case: "ALL" and "Factory" are reserved, "All Sounds" is not.
    return name.equalsIgnoreCase ("all") || name.equalsIgnoreCase ("factory");
}

bool PackDialog::isRefusedPackName (const juce::String& trimmedName)
{
    // The scratch folder of the import as well: the next import would delete it.
    return isReservedPackName (trimmedName) || trimmedName == PackFiles::tempFolderName;
}

void PackDialog::showFailure (const juce::String& text)
{
    // Only stored: paint draws it in the failure area, so the repaint is what makes it appear or
    // vanish.
    failureText = text;
    repaint();
}

void PackDialog::showReservedNameWarning()
{
    allFactoryWarning.setVisible (true);
    allFactoryWarning.toFront (false);
}

void PackDialog::settle (bool written, std::function<void()> done)
{
    if (! written)
    {
        showFailure (model.lastFailure);
        return;
    }

    // Cleared before hiding, so the next showing does not open with an old failure.
    showFailure ({});
    setVisible (false);
    // The last step, as nothing of the dialog is used after done returns.
    if (done)
        done();
}

void PackDialog::resized()
{
    // iw is the width inside a 6 px border, clamped at zero; the header pills hang from its right
    // end: on a 606-wide dialog iw is 600, CANCEL spans x 456 to 524 and the confirm pill 528 to
    // 596.
    const int W = getWidth(), H = getHeight(), iw = juce::jmax (0, W - 6);
    cancelButton.setBounds (iw - 144, 10, 68, 34);
    confirmButton.setBounds (iw - 72, 10, 68, 34);
    // The fields take the left half of iw and the image picker the right half, each 24 px
    // narrower; the reserved-name card covers the whole dialog.
    packNameEditor.setBounds (12, H / 3, iw / 2 - 24, 36);
    creatorEditor.setBounds (12, H / 2 + 24, iw / 2 - 24, 36);
    imageContainer.setBounds (iw / 2 + 12, H / 3, iw / 2 - 24, 186);
    backButton.setBounds (10, 15, 20, 20);
    allFactoryWarning.setBounds (0, 0, W, H);
}

void PackDialog::paint (juce::Graphics& g)
{
    using Frame = PresetDialogFrame::Kind;
    const int W = getWidth(), H = getHeight(), iw = juce::jmax (0, W - 6);
    // header is the frame's header height for this dialog height; h is the 18 px height of a label
    // row.
    const float header = PresetDialogFrame::headerHeight (H), h = 18.0f;

    const auto text = sourceInfo.colour (36);
    // The editors' colours are set on every paint, so a theme change reaches them at the next
    // paint.
    for (auto* field : { &packNameEditor, &creatorEditor })
    {
        PresetDialogFrame::colourEditor (*field, sourceInfo, Frame::edit);
        field->applyColourToAllText (text);
    }

    // The editors and CANCEL are repainted only when the theme differs from the one last painted
    // here.
    if (sourceInfo.currentTheme() != lastTheme)
    {
        packNameEditor.repaint();
        cancelButton.repaint();
        creatorEditor.repaint();
    }
    lastTheme = sourceInfo.currentTheme();

    // The edit-pack dialog shows the new-pack dialog's title as well; the title leaves room for
    // the back arrow.
    auto titleFont = font;
    // A copy of the font goes to paintFrame, so the member font stays as it is for the failure
    // line.
    PresetDialogFrame::paintFrame (g, sourceInfo, Frame::edit, W, H, titleFont, title, titleX);

    // The chevron is handed over with a way to decode it afresh and the one shade that follows the
    // light accent.
    PresetArtwork::followLightAccent (backIcon, [] { return decodeSvg (BinaryData::backchevron_svg, BinaryData::backchevron_svgSize); },
                                      sourceInfo, { 0xb2ffffffu });
    if (backIcon != nullptr)
        backIcon->drawAt (g, 5.0f, (float) (int) ((header - h) / 2 - 3), 1.0f);

    g.setColour (ThemeColours::brighter (text));
    // PACK NAME and IMAGE share the row just under the header, at header + 16; CREATOR sits at
    // twice (header + 20): with a header of 40 that is y 56 and y 120.
    g.drawText ("PACK NAME", juce::Rectangle<float> (13.0f, (float) (int) (h + header - 2), 120.0f, h), juce::Justification::centredLeft, true);
    g.drawText ("IMAGE", juce::Rectangle<float> ((float) (int) (iw / 2 + 12), (float) (int) (h + header - 2), 120.0f, h), juce::Justification::centredLeft, true);
    g.drawText ("CREATOR", juce::Rectangle<float> (13.0f, (float) (int) ((header + h + 2) * 2), 120.0f, h), juce::Justification::centredLeft, true);

    g.setColour (PresetDialogFrame::lineColour (sourceInfo, Frame::edit));
    // Matches the bounds resized gives imageContainer: x iw/2 + 12, y H/3, width iw/2 - 24, height
    // 186.
    g.drawRoundedRectangle ((float) iw / 2 + 12, (float) H / 3, (float) iw / 2 - 24, 186.0f, 4.0f, 0.8f);

    PresetDialogFrame::paintFailure (g, sourceInfo, failureText, failureArea(), font);
}

juce::Rectangle<float> PackDialog::failureArea() const
{
    // Given the same title and titleX as paintFrame, so both measure the one title.
    return PresetDialogFrame::failureArea (getWidth(), getHeight(), font, title, titleX);
}
