#include "ui/presets/ImageContainer.h"

#include "files/ImageReader.h"
#include "ui/lookandfeel/PopupClickShield.h"
#include "ui/theme/InterfaceTypeface.h"
#include "ui/theme/SourceInfo.h"
#include "ui/theme/ThemeColours.h"

ImageContainer::ImageContainer (SourceInfo& source)
    : typeface (interfaceTypeface()),
      uploadReplaceButton (source), sourceInfo (source)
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
    // Inside the editor, not in a window of its own, which would take the keyboard from the
    // editor's window: once the chooser closed, the first click into a text field would then
    // find the window getting the keyboard back and handing it to what held it before.
    fileChooser = std::make_unique<juce::FileChooser> ("Choose an image...", juce::File(), "*.png;*.jpg;*.jpeg", false, false,
                                                       PopupClickShield::hostFor (this));
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [this] (const juce::FileChooser& chooser) { handleChosenFile (chooser.getResult()); });
}

void ImageContainer::handleChosenFile (const juce::File& chosen)
{
    if (chosen != juce::File() && chosen.existsAsFile())
    {
        if (chosen.getSize() > maxFileSize)
        {
            const juce::String title ("File Too Large"), message ("The selected file exceeds the maximum allowed size of 4 MB.");
            if (showAlert)
                showAlert (title, message);
            else
                juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, "OK", nullptr, nullptr);
        }
        else if (auto picture = ImageReader::read (chosen, ImageReader::Role::cover); picture.ok())
        {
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
        if (weak != nullptr && weak->fileChooser.get() == chooser)
            weak->fileChooser.reset();
    });
}

void ImageContainer::resized()
{
    const int iw = uploadReplaceButton.iconWidth, ih = uploadReplaceButton.iconHeight;
    uploadReplaceButton.setBounds ((getWidth() - iw) / 2 - 2, (getHeight() - ih) / 2, iw + 4, ih);
}

void ImageContainer::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float iw = (float) uploadReplaceButton.iconWidth, ih = (float) uploadReplaceButton.iconHeight;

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

    const float aw = w / 1.3f;
    const juce::Rectangle<float> area ((w - aw) / 2, (h - 60) / 2, aw, 60);
    const auto base = sourceInfo.colour (36);
    const auto frame = sourceInfo.isLight() ? ThemeColours::brighter (base, 2) : ThemeColours::darker (base, 2);

    {
        juce::Graphics::ScopedSaveState state (g);
        juce::Path clip;
        clip.addRoundedRectangle (area, 4.0f);
        g.reduceClipRegion (clip);
        g.setColour (frame);
        g.setOpacity (0.33f);
        g.drawImage (image, area, juce::RectanglePlacement::stretchToFit);
        g.drawRoundedRectangle (area, 6.0f, 4.0f);
    }

    uploadReplaceButton.showUpload = false;
    uploadReplaceButton.setTopLeftPosition ((int) ((w - iw) / 2 - 1), (int) (area.getY() + 60 + 30));
}
