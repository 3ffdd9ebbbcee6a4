#pragma once

#include "library/LibraryJournal.h"

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

// What the start's files share (LibraryJournalRecovery.cpp, which settles a record;
// LibraryJournalKept.cpp, which keeps aside what it cannot settle and says so;
// LibraryJournalStrays.cpp, which sets aside what the journal never makes in its folder;
// LibraryJournalGivingBack.cpp, which gives back what plainly belongs in the library). What they
// say is composed in LibraryJournalNotices.cpp.
namespace JournalStart
{
// In a note of what a start set aside without a record: the name of what is not text.
inline const juce::String notText;
// What a settled record that would not go is called where it is kept aside.
inline const juce::String settledRecordName { "settled record" };

// A process dying inside a start, for the tests: what a killed process leaves.
inline void recoveryStopPoint()
{
    if (LibraryJournal::stopDead != nullptr && LibraryJournal::stopDead())
        throw LibraryJournal::StoppedDead {};
}

// The copies of old bytes below a journal's folder (or a folder it was kept aside as), each at its
// place; and the file of the library whose old bytes a copy holds.
juce::Array<juce::File> copiesIn (const juce::File& journalFolder);
juce::File targetOf (const juce::File& copy, const juce::File& journalFolder, const juce::File& presetsRoot, const juce::File& settingsFolder);
// Everything of the journal's own kinds in its folder but its records removed; the first error of
// what would not go.
std::error_code clearJournalKinds (const juce::File& folder);

// A folder of the presets root for what a start keeps aside, under a name no folder has.
juce::File newKeptFolder (const juce::File& presetsRoot);
// A note of a notice owed, as the one line of an array that begins with its kind, written whole
// into the folder and on the disk; and read back, if it proves itself whole.
bool writeNoteLine (const juce::File& folder, const juce::Array<juce::var>& items);
std::optional<juce::var> readNoteLine (const juce::File& file);
// The hidden file of a note whose write never reached its rename: no note.
bool isInterruptedNote (const juce::File& file);
// Whether the folder's note reads whole and was written for no record that stands beside it: one
// copied from elsewhere, a stray.
bool isStrayNote (const juce::File& folder);

// What the journal never makes in its folder, set aside into a new kept folder, its note added to
// notes: the notice of it, empty when nothing went aside (see JournalNotices::setAsideNotice).
juce::String keepStraysAside (const juce::File& presetsRoot, juce::Array<juce::File>& notes);
// The packs a change had set aside in the scratch folder, where no record is left to say what of
// them, kept aside the same way: the notice of it, empty when none went.
juce::String keepPacksSetAsideAside (const juce::File& presetsRoot, juce::Array<juce::File>& notes);
// What a change that was made could not clear away (trees of the scratch folder), kept aside the
// same way, its note naming the change and why: the notice of it, empty when nothing went.
// kept: the kept folder to make, named in the change's record before anything moves there.
juce::String keepLeftoversAside (const juce::File& presetsRoot, const juce::String& operation, const juce::Array<juce::File>& trees,
                                 const juce::String& cause, juce::Array<juce::File>& notes, const juce::File& kept);
// What of the journal's own kinds a settled change leaves in its folder that will not go (a copy or a
// mark the disk refuses to remove, and settledRecord, where given, the change's own record, which
// goes under another name), with no other record left that needs it, kept aside the same way, its
// note naming the change (empty where it is not known) and why: the notice of it, empty when
// nothing went.
juce::String keepJournalsOwnAside (const juce::File& presetsRoot, const juce::String& operation, const juce::String& cause,
                                   juce::Array<juce::File>& notes, const juce::File& settledRecord = {});

// The pack folders the start gave back the names they had before a rename, by their places among
// the copies ("presets/Big Again" as "presets/Big Pack"); a copy's place, and its file in the
// library, as the library stands after the start.
using PlacesMovedBack = std::vector<std::pair<juce::String, juce::String>>;
juce::String placeAsLeft (const juce::String& place, const PlacesMovedBack& movedBack);
juce::File copyTargetAsLeft (const juce::File& copy, const juce::File& journalFolder, const PlacesMovedBack& movedBack,
                             const juce::File& presetsRoot, const juce::File& settingsFolder);

// A start that died as it kept a record aside: what it began goes on. Answers why the record still
// cannot go aside; empty when it went, or had not begun to.
juce::String goOnKeepingAside (const juce::File& presetsRoot);
// The kept folders that a start made and died before it put anything there (they hold nothing, or
// only the hidden file of a note never written), removed without a word: what they were made for is
// still where it was, for this start to set aside as its own.
void removeUnusedKeptFolders (const juce::File& presetsRoot);
// What a notice's title says, from the least to the most the user is to look at.
int headingRank (const juce::String& heading);
// The notices that starts which kept records aside owe and have not yet given, before this one's.
void tellOwed (LibraryJournal::Recovery& result, const juce::File& presetsRoot);

// The name of the pack a change set aside in the scratch folder, as the folder's name carries it;
// and whether a folder of the scratch folder is such a pack.
juce::String packSetAside (const juce::String& folderName);
bool isPackSetAside (const juce::File& folder);
// What of before only the kept folder holds, where it is the stars of a pack.
juce::String starsAsTheyWere (const juce::String& pack);
} // namespace JournalStart
