/*
 * Checks the dialog that edits a preset's name, author, description, tags and pack, opened over
 * the preset browser on DialogRig's library of pack folders. EditRig builds the browser, opens the
 * dialog through openEditPresetDialog and drains messages before reading it back from the
 * browser's editDialog slot. record reads a preset's entry from a pack's metadata.json to see what
 * was written. The dialog's closing is posted to the message loop, which is why most steps drain
 * messages before checking.
 */
#include "ui/presets/PresetDialogsTestSupport.h"

#include "files/JsonReader.h"
#include "support/UiTestSupport.h"
#include "ui/presets/PackMenus.h"
#include "ui/presets/PresetSelectionComponent.h"

#include <gtest/gtest.h>

using namespace presetdialogs_test;
using quenloft_test::drainMessages;

namespace
{
// The browser over the rig's library, with the edit dialog of one preset opened on it.
struct EditRig : DialogRig
{
    EditRig()
    {
        browser = std::make_unique<PresetSelectionComponent> (model(), *source);
        browser->setBounds (0, 0, 1047, 415);
    }

    EditPresetComponent* open (const juce::String& name, const juce::String& pack)
    {
        openEditPresetDialog (*browser, name, pack);
        drainMessages();
        // dynamic_cast gives nullptr when the slot is empty or holds another kind of dialog.
        return dynamic_cast<EditPresetComponent*> (browser->editDialog.get());
    }

    // Returns the first entry whose name matches exactly, or a void var when the file is not an
    // array or holds no such name.
    juce::var record (const juce::String& pack, const juce::String& name)
    {
        const auto all = JsonReader::readFile (file (pack + "/metadata.json"));
        if (auto* a = all.getArray())
            for (const auto& r : *a)
                if (r.getProperty ("name", {}).toString() == name)
                    return r;
        return {};
    }

    std::unique_ptr<PresetSelectionComponent> browser;
};

void typeName (EditPresetComponent& d, const juce::String& name)
{
    // true sends the change notification, so the dialog updates SAVE as it would for typing.
    d.nameEditor.setText (name, true);
    drainMessages();
}
} // namespace

TEST (EditPresetDialog, OpensOverTheBrowserFilledFromTheRecord)
{
    EditRig rig;
    auto* d = rig.open ("A", "P");
    ASSERT_NE (d, nullptr);
    EXPECT_EQ (d->getParentComponent(), rig.browser.get());
    EXPECT_EQ (d->getBounds(), rig.browser->getLocalBounds());
    EXPECT_EQ (d->nameEditor.getText(), "A");
    EXPECT_EQ (d->creatorEditor.getText(), "Ann");
    EXPECT_EQ (d->descriptionEditor.getText(), "Soft.");
    EXPECT_EQ (d->chosenPack(), "P");
    EXPECT_EQ (selectedTags (d->tagOptions), juce::StringArray ({ "Bass", "Pad" }));
    EXPECT_TRUE (d->saveButton.active);
    // The factory pack is not offered as a destination, in any case of its name.
    for (const auto& p : d->packSelector.packs)
        EXPECT_FALSE (p.equalsIgnoreCase ("factory"));

    // No record: every field empty, SAVE inactive.
    auto* empty = rig.open ("Nothing", "P");
    EXPECT_TRUE (empty->nameEditor.isEmpty());
    EXPECT_TRUE (empty->creatorEditor.isEmpty());
    EXPECT_TRUE (selectedTags (empty->tagOptions).isEmpty());
    EXPECT_FALSE (empty->saveButton.active);
    typeName (*empty, "  ");
    EXPECT_FALSE (empty->saveButton.active) << "blanks are no name";
}

TEST (EditPresetDialog, RenamingMovesThePresetAndItsRecord)
{
    EditRig rig;
    rig.model().lastTags = { "Misc" };
    auto* d = rig.open ("A", "P");
    // The blanks around B are trimmed before the file and record are named.
    typeName (*d, " B ");
    // With no chip selected the record gets its tags from lastTags, which then ends up empty.
    d->tagOptions.options.setSelectedNames ({});
    pressButton (d->saveButton);
    EXPECT_FALSE (d->isVisible());
    drainMessages();
    EXPECT_EQ (rig.browser->editDialog, nullptr) << "the posted close deleted it";
    EXPECT_TRUE (rig.file ("P/B.orrin").existsAsFile()) << "trimmed like the save dialog";
    EXPECT_FALSE (rig.file ("P/A.orrin").exists());
    EXPECT_FALSE (rig.file ("P/ B .orrin").exists());
    const auto record = rig.record ("P", "B");
    ASSERT_TRUE (record.isObject());
    EXPECT_EQ (PresetMetadata::toStringArray (record.getProperty ("tags", {})), juce::StringArray ("Misc"));
    EXPECT_TRUE (rig.model().lastTags.isEmpty());
    EXPECT_EQ (rig.model().lastPresetName2, "B");
}

TEST (EditPresetDialog, TheUnchangedNameAsksAndContinueRewritesTheRecord)
{
    EditRig rig;
    auto* d = rig.open ("A", "P");
    d->creatorEditor.setText ("Bo");
    d->descriptionEditor.setText ("Harder.");
    d->tagOptions.options.setSelectedNames ({ "Lead" });
    // Keeping the name A means saving over an existing preset, so a prompt appears and nothing is
    // written until it is answered.
    d->save();
    ASSERT_NE (d->overwritePrompt, nullptr);
    pressButton (d->overwritePrompt->cancelButton);
    drainMessages();
    EXPECT_EQ (d->overwritePrompt, nullptr);
    EXPECT_EQ (rig.browser->editDialog.get(), d);
    // Cancel leaves the dialog open and the record as it was.
    EXPECT_EQ (rig.record ("P", "A").getProperty ("author", {}).toString(), "Ann");

    d->save();
    pressButton (d->overwritePrompt->continueButton);
    drainMessages();
    EXPECT_EQ (rig.browser->editDialog, nullptr);
    const auto record = rig.record ("P", "A");
    EXPECT_EQ (record.getProperty ("author", {}).toString(), "Bo");
    EXPECT_EQ (record.getProperty ("description", {}).toString(), "Harder.");
    EXPECT_EQ (PresetMetadata::toStringArray (record.getProperty ("tags", {})), juce::StringArray ("Lead"));
    EXPECT_TRUE (rig.file ("P/A.orrin").existsAsFile());
}

TEST (EditPresetDialog, AFactoryPresetIsCopiedIntoTheChosenPack)
{
    EditRig rig;
    // A factory preset keeps its own file; saving writes a copy into the chosen pack.
    auto* d = rig.open ("init", "factory");
    ASSERT_NE (d, nullptr);
    EXPECT_EQ (d->chosenPack(), "P") << "factory is not offered: the first pack";
    typeName (*d, "My Init Copy");
    d->save();
    drainMessages();
    EXPECT_TRUE (rig.file ("P/My Init Copy.orrin").existsAsFile());
    EXPECT_TRUE (rig.file ("factory/init.orrin").existsAsFile());
}

TEST (EditPresetDialog, InitIsRefusedAndNothingIsRemembered)
{
    // The check ignores case and surrounding blanks.
    for (const auto* typed : { "init", "INIT", " Init " })
    {
        SCOPED_TRACE (typed);
        EditRig rig;
        rig.model().lastPresetName2 = "before";
        rig.model().lastTags = { "Pad" };
        auto* d = rig.open ("A", "P");
        typeName (*d, typed);
        d->save();
        ASSERT_NE (d->initWarning, nullptr);
        EXPECT_TRUE (d->initWarning->isVisible());
        EXPECT_EQ (rig.model().lastPresetName2, "before");
        EXPECT_EQ (rig.model().lastTags, juce::StringArray ("Pad"));
        EXPECT_TRUE (rig.file ("P/A.orrin").existsAsFile());
        // A click on the warning dismisses it while the dialog stays open for another name.
        d->initWarning->mouseDown (quenloft_test::mouseEventAt (*d->initWarning, { 500.0f, 5.0f }));
        drainMessages();
        EXPECT_EQ (d->initWarning, nullptr);
        EXPECT_EQ (rig.browser->editDialog.get(), d);
    }
}

TEST (EditPresetDialog, TheCloseResetsTheBrowserAndSparesWhatOutlivedIt)
{
    {
        EditRig rig;
        rig.browser->togglePack ("P");
        auto* d = rig.open ("A", "P");
        pressButton (d->cancelButton);
        EXPECT_FALSE (d->isVisible());
        drainMessages();
        EXPECT_EQ (rig.browser->editDialog, nullptr);
        EXPECT_TRUE (rig.file ("P/A.orrin").existsAsFile());
    }
    {
        // The browser goes before the posted close runs.
        EditRig rig;
        auto* d = rig.open ("A", "P");
        pressButton (d->cancelButton);
        // Deleting the browser before the posted close runs must not make the close touch it; the
        // test passes by not crashing.
        rig.browser.reset();
        drainMessages();
        SUCCEED();
    }
    {
        // A newer dialog in the slot survives the older one's close.
        EditRig rig;
        auto* first = rig.open ("A", "P");
        pressButton (first->cancelButton);
        // A second dialog replaces the first in the slot before the first one's close has run.
        openEditPresetDialog (*rig.browser, "A", "P");
        auto* second = rig.browser->editDialog.get();
        drainMessages();
        EXPECT_EQ (rig.browser->editDialog.get(), second);
    }
}

TEST (EditPresetDialog, AFailedMoveKeepsTheDialogOpen)
{
    EditRig rig;
    auto* d = rig.open ("A", "P");
    choosePack (d->packSelector, "Q");
    // Q is replaced by a plain file, so moving the preset into it fails.
    ASSERT_TRUE (rig.file ("Q").deleteRecursively());
    ASSERT_TRUE (rig.file ("Q").replaceWithText ("not a folder"));
    d->save();
    drainMessages();
    EXPECT_EQ (rig.browser->editDialog.get(), d);
    EXPECT_TRUE (d->isVisible());
    EXPECT_TRUE (rig.file ("P/A.orrin").existsAsFile());
}

TEST (EditPresetDialog, ThePresetMenusEditEntryOpensIt)
{
    EditRig rig;
    auto open = PackMenus::makeBrowserHooks().editPreset;
    ASSERT_TRUE (open);
    // The hook opens the dialog at once: it is checked without draining messages.
    open (*rig.browser, "A", "P");
    auto* d = dynamic_cast<EditPresetComponent*> (rig.browser->editDialog.get());
    ASSERT_NE (d, nullptr);
    EXPECT_TRUE (d->isVisible());
    EXPECT_EQ (d->nameEditor.getText(), "A");
}
