#include "library/LibraryJournal.h"

#include "files/Utf8Text.h"
#include "library/JournalRecord.h"
#include "library/LibraryJournalNotices.h"
#include "library/LibraryJournalStart.h"
#include "library/PackFiles.h"
#include "library/PresetWrites.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

// What a start finds in the journal's folder that the journal never makes there, set aside for the
// user into a kept folder of its own, with a note of what went there until the notice of it has
// been shown.

using namespace JournalRecord;
using namespace JournalNotices;

namespace
{
// What stands in the journal's folder that is not of a kind the journal makes there: a folder or a
// link under the name of a copy or a mark, a file of another name, a link in a copies' tree; and
// the scratch folder or a start's notice with no record beside them, which a start only ever
// moves in beside a record it keeps aside (a pack in that scratch folder would otherwise stand in
// the way of every change, and never be named). Never read, written through or swept: the start
// sets it aside for the user. Paths as the system gives them: a name need not be text.
std::vector<std::filesystem::path> notTheJournals (const juce::File& folder)
{
    std::vector<std::filesystem::path> found;
    std::error_code error;
    const std::filesystem::path top (folder.getFullPathName().toStdString());
    const bool recordThere = standsThere (folder.getChildFile (recordName)) || standsThere (folder.getChildFile (committedRecordName));
    for (std::filesystem::directory_iterator entry (top, error), end; ! error && entry != end; entry.increment (error))
    {
        const auto status = entry->symlink_status (error);
        const auto name = Utf8Text::from (entry->path().filename().string());
        const bool isFolder = std::filesystem::is_directory (status), isFile = std::filesystem::is_regular_file (status);
        if ((! isFolder && ! isFile) || ! name || ! isJournalEntry (*name, isFolder)
            || (! recordThere && (*name == PackFiles::tempFolderName || *name == noticeName))
            || (*name == noticeName && isFile && JournalStart::isStrayNote (folder)))
        {
            found.push_back (entry->path());
            continue;
        }
        if (! isFolder || *name == PackFiles::tempFolderName)
            continue;
        for (std::filesystem::recursive_directory_iterator inside (entry->path(), error), last; ! error && inside != last; inside.increment (error))
        {
            const auto kind = inside->symlink_status (error);
            if ((! std::filesystem::is_directory (kind) && ! std::filesystem::is_regular_file (kind))
                || ! Utf8Text::isValid (inside->path().filename().string()))
            {
                found.push_back (inside->path());
                inside.disable_recursion_pending();
            }
        }
    }
    return found;
}

} // namespace

namespace JournalStart
{
namespace
{
// What was found, moved into a new kept folder under its place below from, with a note of its kind
// written there before anything moves that names each item by its place; the notice names only
// what stands there. A start that dies on the way leaves the rest where it was for the next one,
// which sets it aside into a folder of its own: each item is named once, where it is.
// The note is [kind, [the names], more...].
juce::String keepAsideFrom (const juce::String& kind, const std::vector<std::filesystem::path>& found, const juce::File& fromFolder,
                            const juce::File& presetsRoot, juce::Array<juce::File>& notes, const juce::Array<juce::var>& more = {},
                            const juce::File& keptChosen = {})
{
    if (found.empty())
        return {};
    const auto kept = keptChosen != juce::File() && ! standsThere (keptChosen) ? keptChosen : newKeptFolder (presetsRoot);
    if (! kept.createDirectory().wasOk())
        return {};
    recoveryStopPoint();
    const std::filesystem::path from (fromFolder.getFullPathName().toStdString()), to (kept.getFullPathName().toStdString());

    // The kept folder's own note has the name of a notice: one found without its record goes to a
    // name nothing else takes there, once everything else has moved.
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> moves;
    std::set<std::filesystem::path> taken;
    std::filesystem::path notice;
    for (const auto& item : found)
    {
        const auto relative = item.lexically_relative (from);
        if (relative == std::filesystem::path (noticeName.toStdString()))
            notice = item;
        else if (kind == "own" && (relative == std::filesystem::path (recordName.toStdString())
                                   || relative == std::filesystem::path (committedRecordName.toStdString())))
            // A settled record, which no start is to take for one to settle, nor the note's for it.
            moves.emplace_back (item, settledRecordName.toStdString());
        else
            moves.emplace_back (item, relative);
        taken.insert (*relative.begin());
    }
    if (! notice.empty())
    {
        std::filesystem::path name ("found " + noticeName.toStdString());
        for (int number = 2; taken.count (name) > 0; ++number)
            name = "found " + noticeName.toStdString() + " (" + std::to_string (number) + ")";
        moves.emplace_back (notice, name);
    }

    juce::Array<juce::var> names;
    for (const auto& move : moves)
        names.add (Utf8Text::from (move.second.string()).value_or (notText));
    juce::Array<juce::var> noteItems { kind, names };
    noteItems.addArray (more);
    const bool noted = writeNoteLine (kept, noteItems);
    recoveryStopPoint();

    bool moved = false;
    for (const auto& [item, relative] : moves)
    {
        std::error_code error;
        std::filesystem::create_directories ((to / relative).parent_path(), error);
        std::filesystem::rename (item, to / relative, error);
        moved = moved || ! error;
        recoveryStopPoint();
    }
    PresetWrites::syncToDisk (fromFolder);
    PresetWrites::syncToDisk (kept);

    const auto note = kept.getChildFile (noticeName);
    if (! moved)
    {
        note.deleteFile();
        kept.deleteFile();
        return {};
    }
    if (noted)
        notes.add (note);
    PresetWrites::syncToDisk (presetsRoot);
    return setAsideNotice (noteItems, kept, presetsRoot).value_or (juce::String());
}
} // namespace

juce::String keepStraysAside (const juce::File& presetsRoot, juce::Array<juce::File>& notes)
{
    const auto folder = journalFolderIn (presetsRoot);
    return keepAsideFrom ("strays", notTheJournals (folder), folder, presetsRoot, notes);
}

// With no record left, nothing says whether a pack in the scratch folder was to go or to come back
// (a deletion that answered ok and could not remove it, or a record lost with a journal's folder
// that was a link): it is kept for the user rather than swept with the rest.
juce::String keepPacksSetAsideAside (const juce::File& presetsRoot, juce::Array<juce::File>& notes)
{
    const auto scratch = presetsRoot.getChildFile (PackFiles::tempFolderName);
    std::vector<std::filesystem::path> packs;
    for (const auto& folder : LibraryFolders::childrenOf (scratch, juce::File::findDirectories))
        if (isPackSetAside (folder))
            packs.emplace_back (folder.getFullPathName().toStdString());
    std::sort (packs.begin(), packs.end());
    return keepAsideFrom ("packs", packs, scratch, presetsRoot, notes);
}

// What a change that was made could not clear away, moved out of the scratch folder into a kept
// folder whose note names the change: no later start takes it for a pack that was to go or to come
// back, and one file that will not go stands in the way of no change.
juce::String keepLeftoversAside (const juce::File& presetsRoot, const juce::String& operation, const juce::Array<juce::File>& trees,
                                 const juce::String& cause, juce::Array<juce::File>& notes, const juce::File& kept)
{
    const auto scratch = presetsRoot.getChildFile (PackFiles::tempFolderName);
    std::vector<std::filesystem::path> left;
    for (const auto& tree : trees)
    {
        if (tree == scratch)
        {
            for (const auto& inside : LibraryFolders::childrenOf (scratch, juce::File::findFilesAndDirectories))
                left.emplace_back (inside.getFullPathName().toStdString());
        }
        else if (tree.isAChildOf (scratch) && standsThere (tree))
        {
            left.emplace_back (tree.getFullPathName().toStdString());
        }
    }
    std::sort (left.begin(), left.end());
    left.erase (std::unique (left.begin(), left.end()), left.end());
    const auto told = keepAsideFrom ("leftovers", left, scratch, presetsRoot, notes, { operation, cause }, kept);
    // Emptied, the scratch folder goes too.
    scratch.deleteFile();
    return told;
}

juce::String keepJournalsOwnAside (const juce::File& presetsRoot, const juce::String& operation, const juce::String& cause,
                                   juce::Array<juce::File>& notes, const juce::File& settledRecord)
{
    const auto folder = journalFolderIn (presetsRoot);
    if (! LibraryFolders::isRealFolder (folder))
        return {};
    // Any other record still needs what stands beside it.
    for (const auto& record : { folder.getChildFile (recordName), folder.getChildFile (committedRecordName) })
        if (record != settledRecord && standsThere (record))
            return {};
    std::vector<std::filesystem::path> left;
    for (const auto& item : LibraryFolders::childrenOf (folder, juce::File::findFilesAndDirectories))
        left.emplace_back (item.getFullPathName().toStdString());
    std::sort (left.begin(), left.end());
    const auto told = keepAsideFrom ("own", left, folder, presetsRoot, notes, { operation, cause });
    folder.deleteFile(); // only when emptied
    return told;
}

} // namespace JournalStart
