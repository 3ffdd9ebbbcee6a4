#pragma once

#include "library/PresetBrowserModel.h"
#include "ui/lookandfeel/PresetsTextEditorLookAndFeel.h"
#include "ui/presets/DialogWidgets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class SourceInfo;

// A failure in one line over area, in the warning colour of the theme; nothing for an empty text.
void paintFailure (juce::Graphics&, const SourceInfo&, const juce::String& text, juce::Rectangle<float> area, const juce::Font&);

// The UPLOAD / REPLACE pill of the image picker.
class UploadReplaceButton : public juce::ToggleButton
{
public:
    explicit UploadReplaceButton (SourceInfo& sourceInfo);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    SourceInfo& sourceInfo;
    bool showUpload = true;
    int iconWidth = 0, iconHeight = 0;
    std::unique_ptr<juce::Drawable> uploadIcon;
    std::unique_ptr<juce::Drawable> replaceIcon;
};

// The IMAGE area of the pack dialogs: picks a picture file for a pack's thumbnail and shows it.
// It writes nothing; the dialog converts imageFile when the user confirms.
class ImageContainer : public juce::Component
{
public:
    explicit ImageContainer (SourceInfo& sourceInfo);
    ~ImageContainer() override;

    void openFileChooser();
    // What the chooser does with the chosen file (an empty File when cancelled).
    void handleChosenFile (const juce::File& chosen);

    void paint (juce::Graphics&) override;
    void resized() override;

    // The refusal of a file over maxFileSize; a JUCE warning box unless replaced.
    std::function<void (const juce::String& title, const juce::String& message)> showAlert;
    // Told why a chosen picture was refused, in one line, or an empty text once one is taken.
    std::function<void (const juce::String& reason)> onRefused;

    juce::Typeface::Ptr typeface;
    juce::int64 maxFileSize = 4194304;
    juce::Image image;
    juce::File imageFile;
    UploadReplaceButton uploadReplaceButton;
    std::unique_ptr<juce::FileChooser> fileChooser;
    SourceInfo& sourceInfo;
};

// The "NEW PRESET PACK" dialog. Its owner shows it; it hides itself on CANCEL, on the back arrow
// and after a creation, and never deletes itself.
class SavePackComponent : public juce::Component
{
public:
    SavePackComponent (SourceInfo& sourceInfo, PresetBrowserModel& model);
    ~SavePackComponent() override;

    // The create button's action: checks the name, writes the thumbnail and the pack, then hides
    // the dialog and calls onPackCreated.
    void createPack();
    // "all" and "factory" in any case: a pack of either name would break the pack filter.
    static bool isReservedPackName (const juce::String& name);
    // The names the reserved-name card answers: those above and the import's scratch folder.
    static bool isRefusedPackName (const juce::String& trimmedName);

    // Shows why the last action failed in one line at the foot of the dialog; empty clears it.
    void showFailure (const juce::String& text);
    juce::String failureText;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Covers the dialog with the refusal of a reserved name until the next click on it.
    class AllFactoryWarningComponent : public juce::Component
    {
    public:
        AllFactoryWarningComponent();
        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        void resized() override {}

        std::unique_ptr<juce::Drawable> card;
    };

    std::function<void()> onPackCreated;
    PresetsCancelButton cancelButton;
    PresetSaveButton createButton;
    juce::TextEditor packNameEditor;
    juce::TextEditor creatorEditor;
    int lastTheme = -1;
    PresetBrowserModel& model;
    SourceInfo& sourceInfo;
    PresetsTextEditorLookAndFeel textEditorLookAndFeel;
    juce::Typeface::Ptr typeface;
    juce::Font font;
    std::unique_ptr<juce::Drawable> backIcon;
    PresetsCancelButton backButton;
    ImageContainer imageContainer;
    AllFactoryWarningComponent allFactoryWarning;

protected:
    // The header, labels and image outline under a title; the edit-pack dialog shares them.
    void paintDialog (juce::Graphics&, const juce::String& title);
};
