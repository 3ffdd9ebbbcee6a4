#include "ui/presets/PresetDialogsTestSupport.h"

#include "library/LibraryJournal.h"
#include "library/LibraryLock.h"
#include "ui/presets/NoticeAlert.h"

#include "support/TwoSlotHost.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace presetdialogs_test;
using namespace quenloft_test;

namespace
{
// The preset bar above the dialogs' holder, in a window of the editor's size, as the editor lays
// them out.
struct BarWindow
{
    explicit BarWindow (DialogRig& rig)
    {
        editor.setSize (1045, 770);
        editor.addAndMakeVisible (*rig.bar);
        rig.holder.setBounds (0, 58, 1045, 710);
        editor.addAndMakeVisible (rig.holder);
        window = std::make_unique<ScopedDesktopWindow> (editor, juce::Rectangle<int> { 100, 100, 1045, 770 });
        drainMessages();
    }

    juce::Component editor;
    std::unique_ptr<ScopedDesktopWindow> window;
};
} // namespace

TEST (PresetDialogsDisplayTest, SavingFromTheBarWithTypedTextAndAChosenPack)
{
    QUENLOFT_REQUIRE_DISPLAY();
    DialogRig rig;
    BarWindow shown (rig);

    rig.bar->saveButton.onClick();
    auto* dialog = dynamic_cast<SavePresetComponent*> (rig.holder.child.get());
    ASSERT_NE (dialog, nullptr);
    ASSERT_TRUE (dialog->isShowing());
    dialog->nameEditor.grabKeyboardFocus();
    dialog->nameEditor.insertTextAtCaret ("Night Drive");
    dialog->creatorEditor.setText ("Me");
    dialog->descriptionEditor.setText ("A slow pad that keeps moving.");
    choosePack (dialog->packSelector, "P");
    dialog->tagOptions.options.setSelectedNames ({ "Pad", "Evolving" });
    drainMessages();
    ASSERT_TRUE (dialog->saveButton.active);
    saveSnapshot (renderComponent (*dialog), "save-preset-dialog");

    // A name already in the pack asks first.
    dialog->nameEditor.setText ("A", true);
    drainMessages();
    dialog->save();
    ASSERT_NE (dialog->overwritePrompt, nullptr);
    EXPECT_TRUE (dialog->overwritePrompt->isShowing());
    saveSnapshot (renderComponent (*dialog), "save-preset-overwrite");
    pressButton (dialog->overwritePrompt->cancelButton);
    drainMessages();

    dialog->nameEditor.setText ("init", true);
    drainMessages();
    dialog->save();
    ASSERT_NE (dialog->initWarning, nullptr);
    saveSnapshot (renderComponent (*dialog), "save-preset-init-warning");
    dialog->initWarning->mouseDown (mouseEventAt (*dialog->initWarning, { 2.0f, 2.0f }));
    drainMessages();

    dialog->nameEditor.setText ("Night Drive", true);
    drainMessages();
    pressButton (dialog->saveButton);
    drainMessages();
    EXPECT_EQ (rig.holder.child, nullptr);
    EXPECT_TRUE (rig.file ("P/Night Drive.orrin").existsAsFile());
    EXPECT_EQ (rig.bar->presetSelection.presetName, "NIGHT DRIVE");
}

// In the editor's Design view the save dialog, and the new-pack dialog over it, are 296 px high:
// a failure is told in the header, where it fits whole, in both themes.
TEST (PresetDialogsDisplayTest, AFailureIsToldInTheHeaderOfTheDesignViewsDialogs)
{
    QUENLOFT_REQUIRE_DISPLAY();
    for (const int theme : { 0, 1 })
    {
        DialogRig rig;
        auto& picker = *rig.processor().host.palettePicker;
        picker.setValueNotifyingHost (picker.convertTo0to1 ((float) theme));
        juce::Component editor;
        editor.setSize (795, 354);
        editor.addAndMakeVisible (*rig.bar);
        rig.holder.setBounds (0, 58, 795, 296);
        editor.addAndMakeVisible (rig.holder);
        ScopedDesktopWindow window (editor, { 100, 100, 795, 354 });
        drainMessages();
        const juce::String suffix = theme == 0 ? "dark" : "light";

        auto* dialog = rig.openSaveDialog();
        ASSERT_NE (dialog, nullptr);
        ASSERT_EQ (dialog->getBounds(), juce::Rectangle<int> (0, 0, 795, 296));
        dialog->nameEditor.setText ("Night Drive", true);
        choosePack (dialog->packSelector, "Q");
        // Another copy renamed the pack after the dialog listed it.
        ASSERT_TRUE (rig.file ("Q").moveFileTo (rig.file ("Q Two")));
        pressButton (dialog->saveButton);
        drainMessages();
        ASSERT_TRUE (dialog->failureText.contains ("no longer there"));
        saveSnapshot (editor.createComponentSnapshot (editor.getLocalBounds()), "save-preset-failure-" + suffix);

        // Another copy holds the library while a new pack is asked for.
        const LibraryLock otherCopy (rig.model().presetFolder);
        ASSERT_TRUE (otherCopy.held());
        const juce::ScopedValueSetter<int> shortWait (LibraryLock::waitMilliseconds, 0);
        dialog->packSelector.comboBox.setSelectedId (PackSelector::newPackId, juce::sendNotificationSync);
        auto& newPack = dialog->savePackComponent;
        ASSERT_TRUE (newPack.isVisible());
        newPack.packNameEditor.setText ("Evening Pads And Slow Textures", true);
        drainMessages();
        pressButton (newPack.confirmButton);
        drainMessages();
        EXPECT_EQ (newPack.failureText, LibraryLock::busyText);
        saveSnapshot (editor.createComponentSnapshot (editor.getLocalBounds()), "new-pack-busy-" + suffix);
    }
}

// Another copy died deleting the preset "A" of "P", once its file was gone. A save of a new "A"
// into "P" settles that crash, which puts "A" back: the notice of what the settling did comes
// first, and the dialog's own refusal (that "P" holds an "A" again) only once that notice has been
// dismissed. The dialog stays open with its fields.
TEST (PresetDialogsDisplayTest, ASaveThatSettlesAnotherCopysCrashTellsItsRefusalOnlyAfterTheNotice)
{
    QUENLOFT_REQUIRE_DISPLAY();
    DialogRig rig;
    BarWindow shown (rig);

    auto& model = rig.model();
    const auto preset = rig.file ("P/A.orrin");
    TwoSlotHost otherHost (model.presetFolder, model.settingsFolder);
    PresetBrowserModel other (otherHost, PresetBrowserModel::presetCategoryNames(), model.presetFolder, model.settingsFolder);
    {
        const juce::ScopedValueSetter<std::function<bool()>> dies (LibraryJournal::stopDead, [preset] { return ! preset.exists(); });
        EXPECT_THROW (other.deletePreset ("A", "P"), LibraryJournal::StoppedDead);
    }
    ASSERT_FALSE (preset.exists());
    ASSERT_TRUE (LibraryJournal::recordLeft (model.presetFolder));

    juce::Component::SafePointer<SavePresetComponent> dialog (rig.openSaveDialog());
    ASSERT_NE (dialog, nullptr);
    dialog->nameEditor.setText ("A", true);
    choosePack (dialog->packSelector, "P");
    drainMessages();
    ASSERT_TRUE (dialog->saveButton.active);
    pressButton (dialog->saveButton);

    const auto modalAlert = [] { return dynamic_cast<NoticeAlert*> (juce::Component::getCurrentlyModalComponent()); };
    juce::Component::SafePointer<NoticeAlert> notice (modalAlert());
    ASSERT_NE (notice, nullptr);
    EXPECT_EQ (notice->getName(), LibraryJournal::Recovery::restoredHeading);
    EXPECT_TRUE (preset.existsAsFile()) << "the settling put the preset back";
    ASSERT_TRUE (runMessageLoopUntil ([&] { return notice->isShowing(); }));
    drainMessages();
    EXPECT_EQ (dialog->failureText, "") << "the refusal waits behind the notice";
    EXPECT_EQ (modalAlert(), notice.getComponent());

    ASSERT_TRUE (notice->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return notice == nullptr && dialog->failureText.isNotEmpty(); }));
    EXPECT_EQ (dialog->failureText, "The pack \"P\" now holds a preset \"A\", which was not there when you chose the name: nothing "
                                    "was saved. Save again to replace it, or choose another name.");
    EXPECT_EQ (modalAlert(), nullptr);
    EXPECT_EQ (rig.holder.child.get(), dialog.getComponent());
    EXPECT_TRUE (dialog->isShowing());
    EXPECT_FALSE (LibraryJournal::recordLeft (model.presetFolder));
    EXPECT_TRUE (model.noticesWaiting.empty());
}
