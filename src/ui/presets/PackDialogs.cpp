/*
 * Provides the colour steps, the pack image picker with its upload/replace pill, and the new-pack
 * dialog. The picker's pill opens an asynchronous file chooser; the chosen file is checked for
 * size, read through ImageReader and, when accepted, kept as image and imageFile, while any
 * refusal goes to onRefused. SavePackComponent owns a picker: its create pill runs createPack,
 * which checks the trimmed name, shows the reserved-name card for a refused one, asks the model to
 * create the pack with the picker's file, then hides and calls onPackCreated. Painting rebuilds
 * the icons through followLightAccent on each paint and draws the failure line with paintFailure.
 */
#include "ui/presets/PackDialogs.h"

#include "library/ImageReader.h"
#include "library/LibraryFolders.h"
#include "library/PackFiles.h"
#include "library/PackImages.h"
#include "ui/theme/SourceInfo.h"
#include "ui/widgets/TextFitting.h"

#include <BinaryData.h>

#include <algorithm>
#include <cmath>

namespace
{
// Gives null when the data cannot be decoded; the drawing code here checks for null first.
std::unique_ptr<juce::Drawable> decodeSvg (const char* data, int size)
{
    return juce::Drawable::createFromImageData (data, (size_t) size);
}

// A typeface made from the embedded Inter font data; each caller keeps the pointer for its own
// fonts.
juce::Typeface::Ptr interfaceTypeface()
{
    return juce::Typeface::createSystemTypefaceFor (BinaryData::InterRegular_otf, (size_t) BinaryData::InterRegular_otfSize);
}

// A stored white shade becomes light-theme colour 36 in the light theme. Once two shades share
// that colour they cannot be told apart again, so the dark look is rebuilt from the stored picture.
void followLightAccent (std::unique_ptr<juce::Drawable>& image, std::function<std::unique_ptr<juce::Drawable>()> make,
                        const SourceInfo& sourceInfo, std::initializer_list<juce::uint32> shades)
{
    image = make();
    // A null picture, or the dark theme, keeps the freshly decoded picture with its stored
    // colours.
    if (image == nullptr || ! sourceInfo.isLight())
        return;
    const auto accent = sourceInfo.colour (1, 36);
    // Each listed shade is replaced wherever it occurs exactly; shades not listed keep their
    // colour.
    for (auto shade : shades)
        image->replaceColour (juce::Colour (shade), accent);
}
} // namespace

// Divides red, green and blue by 1.4 per step, keeping alpha and truncating: 200 becomes 142 after
// one step and 101 after two; zero or fewer steps give c back.
juce::Colour PackDialogColours::darker (juce::Colour c, int times)
{
    for (int i = 0; i < times; ++i)
        c = juce::Colour ((juce::uint8) (c.getRed() / 1.4), (juce::uint8) (c.getGreen() / 1.4), (juce::uint8) (c.getBlue() / 1.4), c.getAlpha());
    return c;
}

// Shrinks each channel's distance to 255 by 1.4 per step: 100 becomes 255 - 155 / 1.4 = 144.3,
// truncated to 144; alpha is kept, and zero or fewer steps give c back.
juce::Colour PackDialogColours::brighter (juce::Colour c, int times)
{
    const auto up = [] (juce::uint8 v) { return (juce::uint8) (255 - (255 - v) / 1.4); };
    for (int i = 0; i < times; ++i)
        c = juce::Colour (up (c.getRed()), up (c.getGreen()), up (c.getBlue()), c.getAlpha());
    return c;
}

//==============================================================================
UploadReplaceButton::UploadReplaceButton (SourceInfo& source)
    : juce::ToggleButton (juce::String()), sourceInfo (source),
      uploadIcon (decodeSvg (BinaryData::uploadpill_svg, BinaryData::uploadpill_svgSize)),
      replaceIcon (decodeSvg (BinaryData::replacepill_svg, BinaryData::replacepill_svgSize))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Clicks do not flip the toggle state: the pill only fires onClick, and the face it shows
    // comes from showUpload.
    setClickingTogglesState (false);
    // The button's size follows the upload picture; when it failed to decode, iconWidth and
    // iconHeight keep the values they start with.
    if (uploadIcon != nullptr)
    {
        const auto bounds = uploadIcon->getDrawableBounds();
        iconWidth = juce::roundToInt (bounds.getWidth());
        iconHeight = juce::roundToInt (bounds.getHeight());
    }
}

void UploadReplaceButton::paintButton (juce::Graphics& g, bool, bool)
{
    // A reference to the member, so followLightAccent replaces the stored icon itself.
    auto& image = showUpload ? uploadIcon : replaceIcon;
    // The maker captures showUpload by value, so it decodes the face chosen for this paint; two
    // shades follow the light accent here.
    followLightAccent (image, [upload = showUpload]
                       { return upload ? decodeSvg (BinaryData::uploadpill_svg, BinaryData::uploadpill_svgSize)
                                       : decodeSvg (BinaryData::replacepill_svg, BinaryData::replacepill_svgSize); },
                       sourceInfo, { 0xb2ffffffu, 0x26ffffffu });
    if (image == nullptr)
        return;
    // Centred at natural size without scaling; hovering dims it to 0.75 opacity.
    image->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::centred | juce::RectanglePlacement::doNotResize,
                       isMouseOver() ? 0.75f : 1.0f);
}

//==============================================================================
ImageContainer::ImageContainer (SourceInfo& source)
    : typeface (interfaceTypeface()), uploadReplaceButton (source), sourceInfo (source)
{
    addAndMakeVisible (uploadReplaceButton);
    uploadReplaceButton.onClick = [this] { openFileChooser(); };
}

ImageContainer::~ImageContainer()
{
    // Closes a chooser still open without delivering its result.
    fileChooser.reset();
}

void ImageContainer::openFileChooser()
{
    // What the checked reader decodes: GIF is not offered, nor BMP.
    fileChooser = std::make_unique<juce::FileChooser> ("Choose an image...", juce::File(), "*.png;*.jpg;*.jpeg", false, false, nullptr);
    // Held as a member so it lives while the dialog is open; a second call replaces it, so only
    // the newest chooser is held.
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [this] (const juce::FileChooser& chooser) { handleChosenFile (chooser.getResult()); });
}

void ImageContainer::handleChosenFile (const juce::File& chosen)
{
    // A cancelled chooser gives an empty File, which goes straight to the clean-up below.
    if (chosen != juce::File() && chosen.existsAsFile())
    {
        // Checked before reading, so an oversized file is never decoded.
        if (chosen.getSize() > maxFileSize)
        {
            const juce::String title ("File Too Large"), message ("The selected file exceeds the maximum allowed size of 4 MB.");
            // showAlert lets the owner choose how the alert is put up; without it JUCE's own
            // asynchronous message box is used.
            if (showAlert)
                showAlert (title, message);
            else
                juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, "OK", nullptr, nullptr);
        }
        else if (auto picture = ImageReader::read (chosen, ImageReader::Role::cover); picture.ok())
        {
            // Only a picture ImageReader accepts replaces image and imageFile; the empty reason
            // that follows clears an earlier refusal.
            image = picture.image;
            imageFile = chosen;
            repaint();
            if (onRefused)
                onRefused ({});
        }
        else if (onRefused)
        {
            // The picture shown so far stays, and so does the file it came from.
            onRefused (picture.refusal);
        }
    }

    // Last: this may run inside the chooser's own callback, and nothing of it is touched afterwards.
    juce::MessageManager::callAsync ([weak = juce::Component::SafePointer<ImageContainer> (this), chooser = fileChooser.get()]
    {
        // Reset only if the member still holds the chooser this call came from: a chooser opened
        // meanwhile is kept, and a deleted container is skipped through the SafePointer.
        if (weak != nullptr && weak->fileChooser.get() == chooser)
            weak->fileChooser.reset();
    });
}

void ImageContainer::resized()
{
    // The button is 4 px wider than the icon and starts 2 px further left, so the icon stays
    // centred in it.
    const int iw = uploadReplaceButton.iconWidth, ih = uploadReplaceButton.iconHeight;
    uploadReplaceButton.setBounds ((getWidth() - iw) / 2 - 2, (getHeight() - ih) / 2, iw + 4, ih);
}

void ImageContainer::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float iw = (float) uploadReplaceButton.iconWidth, ih = (float) uploadReplaceButton.iconHeight;

    // paint places the pill itself each time, so where it sits follows whether a picture is held;
    // with none, the upload face is centred and the size hint fills a bottom strip at most 20 px
    // tall.
    if (! image.isValid())
    {
        uploadReplaceButton.showUpload = true;
        uploadReplaceButton.setTopLeftPosition ((int) ((w - iw) / 2 - 1), (int) ((h - ih) / 2));
        g.setColour (sourceInfo.colour (36).withAlpha ((juce::uint8) 0x80));
        g.setFont (juce::Font (typeface).withHeight (12.0f));
        const float strip = juce::jmin (h, 20.0f);
        g.drawText ("Recommended size: 800 x 200 px", juce::Rectangle<float> (0, h - strip, w, strip), juce::Justification::centred, true);
        return;
    }

    // The preview is the width divided by 1.3 and 60 px tall, centred: in a 260-wide box it is 200
    // wide from x 30.
    const float aw = w / 1.3f;
    const juce::Rectangle<float> area ((w - aw) / 2, (h - 60) / 2, aw, 60);
    const auto base = sourceInfo.colour (36);
    // Two steps away from the text colour: brighter in the light theme, darker in the dark.
    const auto frame = sourceInfo.isLight() ? PackDialogColours::brighter (base, 2) : PackDialogColours::darker (base, 2);

    {
        // The clip and the 0.33 opacity are scoped, so neither reaches the drawing after this
        // block.
        juce::Graphics::ScopedSaveState state (g);
        juce::Path clip;
        clip.addRoundedRectangle (area, 4.0f);
        g.reduceClipRegion (clip);
        g.setColour (frame);
        g.setOpacity (0.33f);
        g.drawImage (image, area, juce::RectanglePlacement::stretchToFit);
        g.drawRoundedRectangle (area, 6.0f, 4.0f);
    }

    // With a picture the pill shows its replace face, 30 px below the preview.
    uploadReplaceButton.showUpload = false;
    uploadReplaceButton.setTopLeftPosition ((int) ((w - iw) / 2 - 1), (int) (area.getY() + 60 + 30));
}

//==============================================================================
SavePackComponent::AllFactoryWarningComponent::AllFactoryWarningComponent()
    : card (decodeSvg (BinaryData::packnamewarning_svg, BinaryData::packnamewarning_svgSize))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void SavePackComponent::AllFactoryWarningComponent::mouseDown (const juce::MouseEvent&)
{
    // Any press on the veil dismisses the card; nothing else in the dialog changes.
    setVisible (false);
}

void SavePackComponent::AllFactoryWarningComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x99000000u));
    if (card == nullptr)
        return;
    const auto bounds = card->getDrawableBounds();
    const int cw = juce::roundToInt (bounds.getWidth()), ch = juce::roundToInt (bounds.getHeight());
    // Centred at its natural size by integer halves over the dimmed dialog.
    card->drawAt (g, (float) ((getWidth() - cw) / 2), (float) ((getHeight() - ch) / 2), 1.0f);
}

//==============================================================================
SavePackComponent::SavePackComponent (SourceInfo& source, PresetBrowserModel& browserModel)
    : cancelButton (source), createButton (source), model (browserModel), sourceInfo (source),
      textEditorLookAndFeel (source), typeface (interfaceTypeface()), font (juce::Font (typeface).withHeight (18.0f)),
      backButton (source), imageContainer (source)
{
    addAndMakeVisible (createButton);
    addAndMakeVisible (cancelButton);
    cancelButton.onClick = [this] { setVisible (false); };

    addAndMakeVisible (packNameEditor);
    packNameEditor.setFont (font.withHeight (16.0f));
    packNameEditor.setJustification (juce::Justification::centredLeft);
    packNameEditor.onTextChange = [this]
    {
        // Blanks alone are no name: the pack name is trimmed, as a preset name is.
        createButton.active = packNameEditor.getText().trim().isNotEmpty();
        createButton.repaint();
    };

    addAndMakeVisible (creatorEditor);
    creatorEditor.setFont (font.withHeight (16.0f));
    creatorEditor.setJustification (juce::Justification::centredLeft);
    creatorEditor.setColour (juce::TextEditor::textColourId, sourceInfo.colour (36));
    // The creator field starts with the cached author name only when the cache file exists;
    // otherwise it starts empty.
    if (model.authorCacheFile.existsAsFile())
        creatorEditor.setText (model.getCachedAuthorName(), false);

    // createPack repeats the active check, so a press while the name is blank does nothing.
    createButton.onClick = [this] { createPack(); };

    // The editors point at the dialog's look-and-feel member, which the destructor detaches before
    // that member goes.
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

    // The true argument hands the filter to the editor, which owns and deletes it.
    packNameEditor.setInputFilter (new AllowedCharsFilter (30), true);

    addChildComponent (allFactoryWarning);
    allFactoryWarning.toFront (false);
}

SavePackComponent::~SavePackComponent()
{
    // The look-and-feel member is declared after the editors and so is destroyed before them;
    // detaching here keeps the editors from pointing at it.
    packNameEditor.setLookAndFeel (nullptr);
    creatorEditor.setLookAndFeel (nullptr);
}

bool SavePackComponent::isReservedPackName (const juce::String& name)
{
    // Compared whole and ignoring case: "ALL" is reserved, "All Sounds" is not.
    return name.equalsIgnoreCase ("all") || name.equalsIgnoreCase ("factory");
}

bool SavePackComponent::isRefusedPackName (const juce::String& trimmedName)
{
    // The scratch folder of the import as well: the next import would delete it.
    return isReservedPackName (trimmedName) || trimmedName == PackFiles::tempFolderName;
}

void SavePackComponent::showFailure (const juce::String& text)
{
    failureText = text;
    repaint();
}

void SavePackComponent::createPack()
{
    // Nothing happens while the pill is inactive, whatever called this.
    if (! createButton.active)
        return;

    // Trimmed before the checks, so "  all " is refused like "all" and a name of blanks stops
    // here.
    const auto name = packNameEditor.getText().trim();
    if (name.isEmpty())
        return;
    // A refused name shows the card over the whole dialog and leaves the fields for another try.
    if (isRefusedPackName (name))
    {
        allFactoryWarning.setVisible (true);
        allFactoryWarning.toFront (false);
        return;
    }

    PackMetadata record;
    record.name = name;
    // The creator is stored as typed, untrimmed and possibly empty.
    record.author = creatorEditor.getText();

    // The model writes the thumbnail once the pack's folder exists, and nothing at all on a failure.
    if (! model.createPack (record, imageContainer.imageFile))
    {
        showFailure (model.lastFailure);
        return;
    }

    // Cleared before hiding, so the next showing does not open with an old failure.
    showFailure ({});
    setVisible (false);
    // Last: the owner may delete this dialog from inside the callback.
    if (onPackCreated)
        onPackCreated();
}

void SavePackComponent::resized()
{
    // iw is the width inside a 6 px border, clamped at zero: on a 606-wide dialog CANCEL spans x
    // 456 to 524 and the create pill 528 to 596.
    const int W = getWidth(), H = getHeight(), iw = juce::jmax (0, W - 6);
    cancelButton.setBounds (iw - 144, 10, 68, 34);
    createButton.setBounds (iw - 72, 10, 68, 34);
    packNameEditor.setBounds (12, H / 3, iw / 2 - 24, 36);
    creatorEditor.setBounds (12, H / 2 + 24, iw / 2 - 24, 36);
    imageContainer.setBounds (iw / 2 + 12, H / 3, iw / 2 - 24, 186);
    backButton.setBounds (10, 15, 20, 20);
    allFactoryWarning.setBounds (0, 0, W, H);
}

void SavePackComponent::paint (juce::Graphics& g)
{
    // The title is passed in, so paintDialog can draw the same body under another title.
    paintDialog (g, "NEW PRESET PACK");
}

void SavePackComponent::paintDialog (juce::Graphics& g, const juce::String& title)
{
    using namespace PackDialogColours;
    const bool light = sourceInfo.isLight();
    // iw and ih are the inner panel's size, 6 px and 4 px under the dialog's and clamped at zero;
    // the header line lies at ih / 5.5: a 220-tall dialog gives ih 216 and a header near 39.3.
    const int W = getWidth(), H = getHeight(), iw = juce::jmax (0, W - 6), ih = juce::jmax (0, H - 4);
    const float header = (float) ih / 5.5f, h = 18.0f;

    // The outer rounded fill is colour 37; the inner panel drawn later, inset 4 px left and 2 px
    // down, covers most of it.
    g.setColour (sourceInfo.colour (37));
    g.fillRoundedRectangle (0, 0, (float) W, (float) H, 6.0f);

    const auto text = sourceInfo.colour (36);
    // The text colour two steps darker at a low alpha, used for both the selection and the
    // selected text.
    const auto highlight = darker (text, 2).withAlpha ((juce::uint8) 0x21);
    for (auto* field : { &packNameEditor, &creatorEditor })
    {
        // A zero alpha leaves the editors' backgrounds see-through onto the panel.
        field->setColour (juce::TextEditor::backgroundColourId, sourceInfo.colour (46).withAlpha ((juce::uint8) 0));
        field->setColour (juce::TextEditor::textColourId, text);
        field->setColour (juce::TextEditor::highlightColourId, highlight);
        field->setColour (juce::TextEditor::highlightedTextColourId, highlight);
        field->setColour (juce::TextEditor::shadowColourId, highlight.withAlpha ((juce::uint8) 0));
        field->setColour (juce::CaretComponent::caretColourId, sourceInfo.colour (2));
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

    const auto panel = sourceInfo.colour (46);
    // The panel is colour 46 in the light theme; in the dark theme each channel is divided by
    // 1.22, so 183 becomes 150.
    g.setColour (light ? panel
                       : juce::Colour ((juce::uint8) (panel.getRed() / 1.22), (juce::uint8) (panel.getGreen() / 1.22),
                                       (juce::uint8) (panel.getBlue() / 1.22), panel.getAlpha()));
    g.fillRoundedRectangle (4.0f, 2.0f, (float) iw, (float) ih, 6.0f);

    // The header line and the picker outline use the text colour two steps away: brighter in the
    // light theme, darker in the dark.
    const auto line = light ? brighter (text, 2) : darker (text, 2);
    g.setColour (line);
    g.drawLine (4.0f, header, 4.0f + (float) iw, header, 1.0f);

    g.setFont (font.withExtraKerningFactor (0.02f));
    const auto titleColour = light ? sourceInfo.colour (1, 36) : juce::Colours::white;
    // The chevron is decoded afresh each paint, and its one white shade follows the light accent.
    followLightAccent (backIcon, [] { return decodeSvg (BinaryData::backchevron_svg, BinaryData::backchevron_svgSize); },
                       sourceInfo, { 0xb2ffffffu });
    if (backIcon != nullptr)
        backIcon->drawAt (g, 5.0f, (float) (int) ((header - h) / 2 - 3), 1.0f);

    g.setColour (titleColour);
    // The header is free up to the buttons at its right end: the title box grows to the whole title.
    const auto titleWidth = std::max (120.0f, std::ceil (TextFitting::widthOf (g.getCurrentFont(), title)));
    g.drawText (title, juce::Rectangle<float> (37.0f, (float) (int) ((header - h) / 2), titleWidth, h), juce::Justification::centredLeft, true);

    g.setColour (brighter (text));
    // PACK NAME and IMAGE share the row at header + 16; CREATOR sits at twice (header + 20): with
    // a header of 40 that is y 56 and y 120.
    g.drawText ("PACK NAME", juce::Rectangle<float> (13.0f, (float) (int) (h + header - 2), 120.0f, h), juce::Justification::centredLeft, true);
    g.drawText ("IMAGE", juce::Rectangle<float> ((float) (int) (iw / 2 + 12), (float) (int) (h + header - 2), 120.0f, h), juce::Justification::centredLeft, true);
    g.drawText ("CREATOR", juce::Rectangle<float> (13.0f, (float) (int) ((header + h + 2) * 2), 120.0f, h), juce::Justification::centredLeft, true);

    g.setColour (line);
    // Matches the bounds resized gives imageContainer: x iw/2 + 12, y H/3, width iw/2 - 24, height
    // 186.
    g.drawRoundedRectangle ((float) iw / 2 + 12, (float) H / 3, (float) iw / 2 - 24, 186.0f, 4.0f, 0.8f);

    // Along the bottom, 30 px above the dialog's lower edge, from x 13 to 13 px short of the inner
    // width.
    paintFailure (g, sourceInfo, failureText, { 13.0f, (float) H - 30.0f, (float) iw - 26.0f, 18.0f }, font);
}

void paintFailure (juce::Graphics& g, const SourceInfo& sourceInfo, const juce::String& text, juce::Rectangle<float> area, const juce::Font& font)
{
    // Empty text draws nothing, which is how showFailure ({}) clears the line.
    if (text.isEmpty())
        return;
    // One line, in the warning red of either theme; a text too long for it ends in an ellipsis.
    g.setColour (sourceInfo.isLight() ? juce::Colour (0xffc0392bu) : juce::Colour (0xffff6b6bu));
    g.setFont (font.withHeight (13.0f));
    g.drawText (text, area, juce::Justification::centredLeft, true);
}
