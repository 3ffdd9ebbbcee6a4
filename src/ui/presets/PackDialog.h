#pragma once

#include "library/PresetBrowserModel.h"
#include "ui/lookandfeel/PresetsTextEditorLookAndFeel.h"
#include "ui/presets/DialogWidgets.h"
#include "ui/presets/ImageContainer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class SourceInfo;

// What the new-pack and the edit-pack dialogs share: the pack name and creator fields, the image
// picker, CANCEL and the confirm pill in the header, the back arrow, the reserved-name card and
// the failure line, all painted under the one title "NEW PRESET PACK". Its owner shows it; it
// hides itself on CANCEL and on the back arrow and never deletes itself.
class PackDialog : public juce::Component
{
public:
    ~PackDialog() override;

    // "all" and "factory" in any case: a pack of either name would break the pack filter.
    static bool isReservedPackName (const juce::String& name);
    // The names the reserved-name card answers: those above and the import's scratch folder.
    static bool isRefusedPackName (const juce::String& trimmedName);

    // Shows why the last action failed in the header between the title and CANCEL; empty clears
    // it.
    void showFailure (const juce::String& text);
    juce::String failureText;
    juce::Rectangle<float> failureArea() const;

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

    PresetsCancelButton cancelButton;
    // The SAVE pill: it creates the pack or saves the changes, and is active while the name is not
    // blank. Each dialog gives it its action.
    PresetSaveButton confirmButton;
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
    PackDialog (SourceInfo& sourceInfo, PresetBrowserModel& model);

    void showReservedNameWarning();

    // After the model has answered the confirm pill: a refusal is told in the failure line and the
    // dialog stays; a write clears the line, hides the dialog and then calls done. done is taken
    // by value, as the owner may delete this dialog from inside the call.
    void settle (bool written, std::function<void()> done);

private:
    // The one title of both pack dialogs, from past the back arrow.
    static inline const juce::String title { "NEW PRESET PACK" };
    static constexpr float titleX = 37.0f;

    JUCE_DECLARE_NON_COPYABLE (PackDialog)
};
