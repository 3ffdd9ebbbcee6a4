#pragma once

#include "library/LibraryJournal.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <set>
#include <utility>
#include <vector>

// What the journal says (LibraryJournalNotices.cpp): the sentences of the notices a start gives of
// what it settled and kept aside, and of the failures a change reports. Each is composed from what
// the journal's other files found and decided, so that their words read in one place and none of
// those files mixes a decision with its telling.
namespace JournalNotices
{
// Items as a sentence lists them: "a", "a and b", "a, b and c" (with a comma before the "and" of
// items that hold one of their own).
juce::String listed (const juce::StringArray& items, bool serialComma = false);
// A count as the user reads it: "1,787".
juce::String countOf (int number);
// A few files by name and the rest by their number.
juce::String someFiles (const juce::StringArray& names, int unnamed);
// A kept folder as a notice names it, saying where the user finds it.
juce::String keptFolderNamed (const juce::File& kept);

// ---- a change's failures

// Why an operation failed, followed by the files its rollback could not put back, if any.
juce::String failureText (const juce::String& why, const juce::StringArray& notPutBack);
// Why a change does not begin beside the record an earlier one left.
juce::String earlierRecordLeftText();
// What stands in the journal's folder where the change would keep a copy or a mark.
juce::String notTheJournalsText (const juce::File& what);
// A change made whose scratch trees could neither be removed nor kept aside: they stay, named.
juce::String notClearedText (const juce::String& operation, const juce::Array<juce::File>& trees, const juce::String& cause);

// ---- the start's notices

// What stopped a change, or could not be done at the time: the first words of what a start says of
// the record it left.
juce::String openingOf (const juce::String& operation, bool unfinished, bool committed);
// A record that cannot be read at all.
juce::String unreadableRecordText();
// A change put back whole: by this start, or at the time, only its record left.
juce::String putBackNotice (const juce::String& operation, const juce::String& opening, bool unfinished, bool atTheTime);

// What the start found of a committed change it finished, for the notice that tells of it.
struct Finished
{
    juce::String operation, opening;
    bool unfinished = false, damaged = false, partUnreadable = false;
    // Whether anything was left to clear away, and whether the record named anything to.
    bool anyToClear = false, anyNamed = false;
    // What still stands where it was, named; the notice of what went aside now.
    juce::StringArray notCleared;
    juce::String leftovers;
    // Where what would not go was taken by an earlier keeping aside of this change (none where none
    // was), and whether its own note, still owed, says the rest.
    juce::File wentAside;
    bool wentAsideOwed = false;
};
juce::String finishedNotice (const Finished& finished);

// What the start found of a record it settled, or keeps aside, for the notice that tells of it:
// gathered by LibraryJournal::tellOf before a word of it is composed.
struct Settled
{
    // The notice's first words (what stopped), and whether no crash left the record.
    juce::String opening;
    bool unfinished = false;
    // A line of the record that does not prove itself.
    bool damaged = false;
    // A record read and not committed with a file not put back or a pack that stays renamed: the
    // notice says the library could not be put back as it was.
    bool notRestored = false;
    // The pack folders that stay where the change moved them: renamed (its name, the name it has
    // now), or out of the library (its name, where it is); and the files not put back.
    std::vector<std::pair<juce::String, juce::String>> renamedPacks;
    std::vector<std::pair<juce::String, juce::File>> packsOut;
    juce::StringArray files;

    // The rest is of a record kept aside, with files not put back: where it goes (none when it
    // cannot go now), and what goes with it.
    bool keptAside = false;
    juce::File keptIn;
    juce::StringArray copyPlaces;
    int unnamedCopies = 0;
    bool scratchHolds = false;
    // Whether a pack goes into the kept folder, which the user then may still want.
    bool packKept = false;
    // The packs the change set aside: back in the library by name; still aside, or found aside
    // with nothing to show the change put them there, with where they are.
    struct PackAside
    {
        juce::String name;
        juce::File place;
        // A pack of its name stands in the library, and the kept folder's copy of its picture (none
        // where it holds none).
        bool namesakeStands = false;
        juce::File picture;
    };
    juce::StringArray packsBack;
    std::vector<PackAside> packsAside, packsFound;
    // The copies no line names, by their places; the presets that lost their sample, told;
    // what of before only the kept folder holds; and whether nothing of the library was removed.
    juce::StringArray passedByPlaces;
    int passedBy = 0;
    juce::String missingSamples;
    juce::StringArray onlyKept;
    bool nothingRemoved = false;
};
// The notice of a record settled or kept aside, composed into heading and notice from what they
// hold already; answers where the sentence on the kept folder begins (see keepRecordAside), or -1
// where nothing is kept aside.
int tellSettled (juce::String& heading, juce::String& notice, const Settled& settled);

// The presets of the packs that name a sample that is not there, as the user reads them, and a pack
// that seems renamed part way, with how to mend it; the stars that mend gives back are taken out of
// onlyKept.
juce::String presetsMissingSamples (const std::set<juce::String>& packs, const juce::File& presetsRoot, const juce::File& settingsFolder,
                                    const juce::StringArray& starsLost, juce::StringArray& onlyKept);

// A record settled whole that cannot be removed: why, as the change refused beside it says it; and
// the notice, which tells only that where what was done was told before.
juce::String recordCannotGoText (const juce::File& record, const juce::String& cause);
void recordStaysNotice (LibraryJournal::Recovery& result, const juce::File& record, bool toldBefore, const juce::String& cause);
// A settled record that would not go, set aside with what else of the journal's own stood beside it:
// told alone where what was done was told before, else after it.
void recordSetAsideNotice (LibraryJournal::Recovery& result, bool toldBefore, const juce::String& aside);
// What of the journal's own, with no record left that needs it, can neither be removed nor moved
// aside: why no change goes, and the notice that says so.
juce::String journalStuckText (const juce::File& journalFolder, const juce::String& cause);
juce::String journalStuckNotice (const juce::String& why);
// The notice a kept folder's note of what a start set aside without a record gives (strays, packs
// set aside with no record, a change's leftovers, the journal's own): what of it stands there
// (empty when nothing does), or nothing where the note is not of these kinds.
std::optional<juce::String> setAsideNotice (const juce::var& note, const juce::File& kept, const juce::File& presetsRoot);
// A start that had begun to keep a record aside, which still cannot go into the kept folder.
juce::String cannotKeepAsideText (const juce::File& journalFolder, const juce::File& kept, const juce::String& cause);
// A kept folder whose note cannot be read: of strays set aside, or of a record kept aside with the
// packs its scratch folder holds (their names quoted).
juce::String unreadableStraysNoteText (const juce::File& kept);
juce::String unreadableRecordNoteText (const juce::File& kept, const juce::StringArray& packs);
} // namespace JournalNotices
