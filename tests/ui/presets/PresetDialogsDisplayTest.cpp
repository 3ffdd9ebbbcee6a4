#include "ui/presets/PresetDialogsTestSupport.h"

#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace presetdialogs_test;
using namespace quenloft_test;

TEST (PresetDialogsDisplayTest, SavingFromTheBarWithTypedTextAndAChosenPack)
{
    QUENLOFT_REQUIRE_DISPLAY();
    DialogRig rig;
    juce::Component editor;
    editor.setSize (1045, 770);
    editor.addAndMakeVisible (*rig.bar);
    rig.holder.setBounds (0, 58, 1045, 710);
    editor.addAndMakeVisible (rig.holder);
    ScopedDesktopWindow window (editor, { 100, 100, 1045, 770 });
    drainMessages();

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
