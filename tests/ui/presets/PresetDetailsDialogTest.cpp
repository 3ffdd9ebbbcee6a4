#include "ui/presets/PresetDialogsTestSupport.h"

#include "files/JsonReader.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace presetdialogs_test;
using quenloft_test::drainMessages;

// A second question asked before the first one's prompt is taken down reuses the prompt: its
// answer must write the record of the second question, not the first.
TEST (PresetDetailsDialog, TheOverwriteAnswerWritesTheRecordAskedAboutLast)
{
    DialogRig rig;
    auto* d = rig.openSaveDialog();
    choosePack (d->packSelector, "P");
    d->nameEditor.setText ("A", true);
    d->descriptionEditor.setText ("First words.");
    drainMessages();
    d->save();
    ASSERT_NE (d->overwritePrompt, nullptr);
    pressButton (d->overwritePrompt->cancelButton);

    d->descriptionEditor.setText ("Second words.");
    d->save();
    ASSERT_NE (d->overwritePrompt, nullptr);
    EXPECT_TRUE (d->overwritePrompt->isVisible());
    pressButton (d->overwritePrompt->continueButton);
    drainMessages();
    EXPECT_EQ (rig.holder.child, nullptr);
    const auto records = JsonReader::readFile (rig.file ("P/metadata.json"));
    ASSERT_TRUE (records.isArray());
    ASSERT_EQ (records.size(), 1);
    EXPECT_EQ (records[0].getProperty ("description", {}).toString(), "Second words.");
}
