/*
 * Tests how a preset pack is exported to a ".zorrin" zip archive through PresetBrowserModel.
 * buildPackArchive writes the archive into the presets root, or returns an empty File and keeps no
 * archive when it fails. completeExport then moves that archive into a chosen folder, or deletes
 * it when no folder is given. The tests check which entries the archive holds and that importing
 * it gives the pack back. They also check that unreadable, missing, linked or non-regular files
 * never leave a broken archive behind or block the export.
 */
#include "files/AudioFileTestSupport.h"
#include "library/PackTestSupport.h"
#include "files/RegularFile.h"
#include "library/PresetBrowserModel.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace packtest;

namespace
{
// The pack Drums with a preset, a sample copy, a hidden file and an empty folder.
juce::File addDrums (const Library& lib)
{
    // The first test's entry list shows this gives the pack a preset "Keys 1.orrin" next to its
    // metadata.json and metadataPack.json.
    const auto drums = lib.addPack ("Drums", "Keys 1");
    writeText (drums.getChildFile ("sampleDependencies/kick.wav"), "RIFF-kick");
    writeText (drums.getChildFile (".hidden"), "view settings");
    // A zip holds no entry for an empty folder, so import does not bring this folder back (checked
    // after the import in the first test).
    drums.getChildFile ("empty").createDirectory();
    return drums;
}
} // namespace

TEST (PackExport, ExportThenImportGivesBackThePackAndItsThumbnail)
{
    Library lib;
    const auto drums = addDrums (lib);
    const auto thumbnail = pngBytes (juce::Colours::orange);
    writeFile (lib.thumbs().getChildFile ("Drums.png"), thumbnail);
    auto& model = lib.model();
    const auto original = fileSnapshot (drums);

    const auto archive = model.buildPackArchive ("Drums");
    // The archive is named after the pack with ".zorrin" and sits directly in the presets root.
    ASSERT_EQ (archive, lib.root().getChildFile ("Drums.zorrin"));
    // The hidden file is kept, the thumbnail from thumbs is added at the top level, and the empty
    // folder has no entry.
    EXPECT_EQ (entryNames (archive),
               juce::StringArray (".hidden", "Drums.png", "Keys 1.orrin", "metadata.json", "metadataPack.json", "sampleDependencies/kick.wav"));
    // Putting the thumbnail into the archive must not copy it into the pack folder.
    EXPECT_EQ (snapshot (drums).count ("Drums.png"), 0u);

    const auto outbox = lib.home.dir.getChildFile ("outbox");
    outbox.createDirectory();
    // A successful completion moves the archive: the built file is gone and the copy is in the
    // chosen folder.
    ASSERT_TRUE (model.completeExport (archive, outbox));
    EXPECT_FALSE (archive.exists());
    const auto exported = outbox.getChildFile ("Drums.zorrin");
    ASSERT_TRUE (exported.existsAsFile());

    drums.deleteRecursively();
    lib.thumbs().getChildFile ("Drums.png").deleteFile();
    // The import restores the pack folder and also puts the thumbnail back into thumbs.
    model.importChosenArchives ({ exported });

    EXPECT_EQ (fileSnapshot (drums), original);
    EXPECT_FALSE (drums.getChildFile ("empty").exists());
    EXPECT_EQ (readBytes (lib.thumbs().getChildFile ("Drums.png")), toString (thumbnail));
    EXPECT_TRUE (lib.alerts.empty());
}

TEST (PackExport, ThumbnailEntryComesFromThumbsOnly)
{
    Library lib;
    const auto drums = lib.addPack ("Drums");
    const auto keys = lib.addPack ("Keys");
    // This file has the thumbnail's name inside the pack folder, so it must not become the
    // archive's thumbnail entry.
    writeText (drums.getChildFile ("Drums.png"), "the pack's own file");
    writeText (lib.thumbs().getChildFile ("Drums.png"), "thumbnail");
    auto& model = lib.model();

    const auto drumsArchive = model.buildPackArchive ("Drums");
    juce::ZipFile zip (drumsArchive);
    // The entries are Lead.orrin, the two metadata files and one Drums.png, so the pack's own file
    // of that name is not packed.
    ASSERT_EQ (zip.getNumEntries(), 4);
    std::unique_ptr<juce::InputStream> thumb (zip.createStreamForEntry (zip.getIndexOfFileName ("Drums.png")));
    ASSERT_NE (thumb, nullptr);
    EXPECT_EQ (thumb->readEntireStreamAsString(), "thumbnail");
    EXPECT_EQ (readBytes (drums.getChildFile ("Drums.png")), "the pack's own file");

    // A pack without a file in thumbs gets no png entry.
    EXPECT_EQ (entryNames (model.buildPackArchive ("Keys")), juce::StringArray ("Lead.orrin", "metadata.json", "metadataPack.json"));
}

TEST (PackExport, FolderEntriesAreRelativeAndLeaveLinksOut)
{
    Library lib;
    const auto drums = lib.addPack ("Drums");
    writeText (drums.getChildFile ("sampleDependencies/kick.wav"), "RIFF");
    writeText (lib.home.dir.getChildFile ("private/id_key"), "secret key");
    // The first link points outside the library at a secret, and the second loops back to the pack
    // itself; neither may be followed into the archive.
    juce::File::createSymbolicLink (drums.getChildFile ("key.txt"), lib.home.dir.getChildFile ("private/id_key").getFullPathName(), true);
    juce::File::createSymbolicLink (drums.getChildFile ("loop"), drums.getFullPathName(), true);

    EXPECT_EQ (entryNames (lib.model().buildPackArchive ("Drums")),
               juce::StringArray ("Lead.orrin", "metadata.json", "metadataPack.json", "sampleDependencies/kick.wav"));

    juce::ZipFile::Builder builder;
    // Entry names are made relative to the third argument, so a folder added against the presets
    // root is prefixed with the pack's name.
    PresetBrowserModel::addFolderToZipBuilder (builder, drums.getChildFile ("sampleDependencies"), lib.root());
    const auto archive = lib.archives().getChildFile ("part.zip");
    archive.getParentDirectory().createDirectory();
    {
        juce::FileOutputStream out (archive);
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
    }
    EXPECT_EQ (entryNames (archive), juce::StringArray ("Drums/sampleDependencies/kick.wav"));
}

TEST (PackExport, PacksThatCannotBeFoundWriteNothing)
{
    Library lib;
    lib.addPack ("Drums");
    auto& model = lib.model();
    // The pack is deleted after the model exists, so the model has to find at build time that its
    // folder is missing.
    lib.root().getChildFile ("Drums").deleteRecursively();

    EXPECT_EQ (model.buildPackArchive ("Nope"), juce::File());
    EXPECT_EQ (model.buildPackArchive ("Drums"), juce::File());
    // Neither failed call leaves an archive, not even an empty one.
    EXPECT_TRUE (lib.root().findChildFiles (juce::File::findFiles, false, "*.zorrin").isEmpty());
}

TEST (PackExport, APackWithADotInItsNameIsFoundByItsWholeName)
{
    Library lib;
    lib.addPack ("My.Pack");
    auto& model = lib.model();

    // A name is matched whole, so "My" must not find "My.Pack" by cutting at the dot.
    EXPECT_EQ (model.buildPackArchive ("My"), juce::File());
    const auto archive = model.buildPackArchive ("My.Pack");
    ASSERT_TRUE (archive.existsAsFile());
    EXPECT_EQ (archive.getFileName(), "My.Pack.zorrin");
    EXPECT_TRUE (entryNames (archive).contains ("metadataPack.json"));
}

TEST (PackExport, AnArchiveThatCannotBeWrittenIsNotKept)
{
    Library lib;
    const auto drums = lib.addPack ("Drums");
    auto& model = lib.model();

    // A folder in the archive's place.
    lib.root().getChildFile ("Drums.zorrin").createDirectory();
    EXPECT_EQ (model.buildPackArchive ("Drums"), juce::File());
    lib.root().getChildFile ("Drums.zorrin").deleteRecursively();

    // A disk that fills part way: the system cuts the archive's last write short, and the stream
    // says nothing of it.
    {
        // With writes capped at 100 bytes the archive cannot be complete, so the build has to
        // notice the short file and remove it.
        const librarytest::FileSizeLimit limit (100);
        EXPECT_EQ (model.buildPackArchive ("Drums"), juce::File());
    }
    EXPECT_FALSE (lib.root().getChildFile ("Drums.zorrin").exists());

    // Mode 0 does not stop root from reading the file, so this case could not fail the build.
    if (::geteuid() == 0)
        GTEST_SKIP() << "file permissions do not stop root";

    // A file the builder cannot read fails the write half way.
    const auto unreadable = drums.getChildFile ("locked.wav");
    writeText (unreadable, "data");
    // Mode 0 makes the file unreadable even to its owner, so the builder fails partway through the
    // write.
    ASSERT_EQ (::chmod (unreadable.getFullPathName().toRawUTF8(), 0), 0);
    EXPECT_EQ (model.buildPackArchive ("Drums"), juce::File());
    EXPECT_FALSE (lib.root().getChildFile ("Drums.zorrin").exists());
}

// A FIFO or a device never holds the export up: one lying in the pack folder is no file of the
// pack, and one put in a file's place after the folder was listed (here: just before the open)
// fails the export at once instead of waiting for a writer.
TEST (PackExport, AFileThatIsNoRegularFileNeverHoldsTheExportUp)
{
    Library lib;
    const auto drums = addDrums (lib);
    auto& model = lib.model();
    const auto pipe = drums.getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    // If the FIFO were opened for reading, the open would wait for a writer. It has to be left out
    // instead.
    const auto archive = quenloft_test::withinAMinute (pipe, [&] { return model.buildPackArchive ("Drums"); });
    ASSERT_NE (archive, juce::File());
    EXPECT_FALSE (entryNames (archive).contains ("pipe.wav"));
    EXPECT_TRUE (entryNames (archive).contains ("sampleDependencies/kick.wav"));
    archive.deleteFile();

    const auto kick = drums.getChildFile ("sampleDependencies/kick.wav");
    bool swapped = false;
    // The hook runs just before a file is opened. Here it replaces kick.wav with a FIFO once,
    // after the folder has already been listed.
    const RegularFile::ScopedBeforeOpen seam ([&] (const juce::File& opening)
    {
        if (opening == kick && ! swapped)
            swapped = kick.deleteFile() && ::mkfifo (kick.getFullPathName().toRawUTF8(), 0600) == 0;
    });
    // The swapped-in FIFO must make the build fail at once rather than wait for a writer.
    EXPECT_EQ (quenloft_test::withinAMinute (kick, [&] { return model.buildPackArchive ("Drums"); }), juce::File());
    EXPECT_TRUE (swapped);
    EXPECT_FALSE (lib.root().getChildFile ("Drums.zorrin").exists());
}

TEST (PackExport, CompletingTheExport)
{
    Library lib;
    lib.addPack ("Drums");
    auto& model = lib.model();
    const auto outbox = lib.home.dir.getChildFile ("outbox");
    outbox.createDirectory();

    // Cancelled: no archive stays behind.
    auto archive = model.buildPackArchive ("Drums");
    // An empty destination means the user cancelled: the result is false and the built archive is
    // deleted.
    EXPECT_FALSE (model.completeExport (archive, {}));
    EXPECT_FALSE (archive.exists());

    // The presets root itself: the archive stays where it is.
    archive = model.buildPackArchive ("Drums");
    const auto bytes = readBytes (archive);
    // When the destination is the folder the archive already sits in, the result is true and the
    // file is left as it was.
    EXPECT_TRUE (model.completeExport (archive, lib.root()));
    EXPECT_EQ (readBytes (archive), bytes);

    // An older export of the pack is replaced.
    writeText (outbox.getChildFile ("Drums.zorrin"), "older export");
    // An existing file of the same name is overwritten with the new archive.
    EXPECT_TRUE (model.completeExport (archive, outbox));
    EXPECT_EQ (readBytes (outbox.getChildFile ("Drums.zorrin")), bytes);
    EXPECT_FALSE (archive.exists());

    // A folder of that name is not replaced; the archive stays for the user to try again.
    archive = model.buildPackArchive ("Drums");
    const auto blocked = lib.home.dir.getChildFile ("blocked");
    blocked.getChildFile ("Drums.zorrin").createDirectory();
    // A folder of the same name is not replaced: the result is false, and the archive is kept so
    // the user can try again.
    EXPECT_FALSE (model.completeExport (archive, blocked));
    EXPECT_TRUE (archive.existsAsFile());
    EXPECT_TRUE (blocked.getChildFile ("Drums.zorrin").isDirectory());
}
