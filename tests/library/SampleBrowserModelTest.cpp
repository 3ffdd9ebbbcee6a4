/*
 * Tests SampleBrowserModel against real folders built in temporary directories. scanLibrary turns
 * each subfolder of the library root into a pack: its items come from metadata.json when that
 * parses as a samples array, and otherwise from the folder's own audio files. Each pack's
 * thumb.png is loaded only within size, dimension and format limits. After a scan, selectedPack,
 * selectedTag and the query given to setSearchQuery decide what getVisibleSamples returns, as
 * pointers into the model's packs. rescanIfChanged reads the library again only after its files
 * change, an optional ThumbnailCache spares repeated picture decodes, and setSearchQuery
 * broadcasts only when the normalised query differs.
 */
#include "library/SampleBrowserModel.h"
#include "files/AudioFileTestSupport.h"
#include "library/PackImages.h"
#include "files/HostileFiles.h"
#include "files/HostileImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace quenloft_test;

namespace
{
// Gives each sample file real WAV content; the scan is judged only on which files it lists, so one
// short quiet square wave serves every file.
void touchWav (const juce::File& file)
{
    writeWav (file, makeSquare (1, 64, 0.01f));
}

// Creates the parent folder first, so a file can be written where no folder exists yet.
void writeText (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text);
}

// Keeps the items' order, so tests can check the sorting as well as the membership.
std::vector<std::string> fileNames (const juce::Array<SampleItem>& items)
{
    std::vector<std::string> names;
    for (const auto& item : items)
        names.push_back (item.fileName.toStdString());
    return names;
}

// The overload for getVisibleSamples, which returns pointers into the model rather than copies.
std::vector<std::string> fileNames (const juce::Array<const SampleItem*>& items)
{
    std::vector<std::string> names;
    for (const auto* item : items)
        names.push_back (item->fileName.toStdString());
    return names;
}

// Converting to std::vector lets EXPECT_EQ compare element by element and print both sides
// readably on failure.
std::vector<std::string> strings (const juce::StringArray& array)
{
    std::vector<std::string> result;
    for (const auto& s : array)
        result.push_back (s.toStdString());
    return result;
}

// Looks packs up by name because their order follows the folder listing, which the tests do not
// fix; nullptr shows that a pack is gone.
const SamplePack* findPack (const SampleBrowserModel& model, const juce::String& name)
{
    for (const auto& pack : model.packs)
        if (pack.name == name)
            return &pack;
    return nullptr;
}

// Counts delivered change messages; broadcasts are asynchronous, so tests call deliverMessages
// before reading count.
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

// Drums: metadata with sorted, tagged and skipped entries. Keys: no metadata, files of every
// listed extension plus some that are not listed.
struct Library
{
    Library()
    {
        auto drums = root.dir.getChildFile ("Drums");
        touchWav (root.file ("Drums/kick.wav"));
        touchWav (root.file ("Drums/Snare.wav"));
        touchWav (root.file ("Drums/one-shots/hit.wav"));
        touchWav (root.file ("Drums/Kick 01.wav"));
        // A folder with an audio extension, so that a metadata entry naming it points at something
        // that is not a file.
        root.file ("Drums/folder.wav").createDirectory();
        // The top-level "name" is not used as the pack's name, which stays the folder's. Four
        // entries are usable. The rest are left out for different reasons: a file that is absent,
        // a name that is a folder, an empty filename, an entry without one, a bare string and a
        // number.
        writeText (drums.getChildFile ("metadata.json"), R"({"name": "ignored", "samples": [
            {"filename": "kick.wav", "alias": "Big Kick", "tags": ["Drums", "Percussion"]},
            {"filename": "Snare.wav", "tags": ["Drums", "Drums"]},
            {"filename": "one-shots/hit.wav", "alias": "", "tags": [3, "drums"]},
            {"filename": "Kick 01.wav", "alias": "Roomy", "tags": "Drums"},
            {"filename": "missing.wav", "alias": "Gone"},
            {"filename": "folder.wav"},
            {"filename": ""},
            {"alias": "no file"},
            "kick.wav",
            7
        ]})");

        // All seven hold WAV data whatever their extension, including the upper-case ".WAV", so
        // the fallback is shown to go by file name.
        for (auto name : { "piano.wav", "organ.aif", "strings.aiff", "loop.flac", "pad.ogg", "lead.mp3", "LOUD.WAV" })
            touchWav (root.file (juce::String ("Keys/") + name));
        // Not audio by name, so the fallback must leave it out.
        writeText (root.file ("Keys/readme.txt"), "not audio");
        // One level down: the fallback lists only the pack folder's top level, so deep.wav must
        // not appear.
        touchWav (root.file ("Keys/nested/deep.wav"));
    }

    TempFolder root;
};
} // namespace

// The order is fixed rather than alphabetical: "Tonal" comes before "Textural".
TEST (SampleBrowserModel, TagPillsAreTheEighteenNamesInOrder)
{
    EXPECT_EQ (strings (SampleBrowserModel::tags),
               (std::vector<std::string> { "Bass", "Brass", "Drums", "FX", "Field", "Foley", "Guitar", "Industrial", "Keys",
                                           "Noise", "Organic", "Percussion", "Strings", "Synth", "Tonal", "Textural",
                                           "Vox", "Wind" }));
}

TEST (SampleBrowserModel, ScanReadsMetadataPacksAndFallsBackToTheFolder)
{
    Library library;
    SampleBrowserModel model (library.root.dir);
    // Constructing the model reads nothing; libraryRoot stays an empty File until the first scan.
    EXPECT_TRUE (model.packs.isEmpty());
    EXPECT_EQ (model.libraryRoot, juce::File());

    model.scanLibrary();

    EXPECT_EQ (model.libraryRoot, library.root.dir);
    ASSERT_EQ (model.packs.size(), 2);
    // With packs found, the default selection 0 is kept.
    EXPECT_EQ (model.selectedPack, 0);
    // Pack order is whatever the directory listing gives first, not sorted by name.
    EXPECT_EQ (model.packs[0].name, library.root.dir.findChildFiles (juce::File::findDirectories, false, "*")[0].getFileName());

    const auto* drums = findPack (model, "Drums");
    ASSERT_NE (drums, nullptr);
    EXPECT_EQ (drums->folder, library.root.dir.getChildFile ("Drums"));
    EXPECT_EQ (drums->metadataFile, drums->folder.getChildFile ("metadata.json"));
    EXPECT_EQ (drums->thumbnailFile, drums->folder.getChildFile ("thumb.png"));
    // No thumb.png exists in Drums, so the path is set but no image is loaded.
    EXPECT_FALSE (drums->thumbnail.isValid());

    // Sorted by file name ignoring case; missing files, folders, empty names and non-objects left out.
    EXPECT_EQ (fileNames (drums->items),
               (std::vector<std::string> { "hit.wav", "Kick 01.wav", "kick.wav", "Snare.wav" }));
    // "hit.wav" sorts first even though its metadata entry has a subfolder path. "Kick 01.wav"
    // comes before "kick.wav" because, with case ignored, the space (0x20) sorts before the dot
    // (0x2E).
    const auto& hit = drums->items.getReference (0);
    EXPECT_EQ (hit.file, drums->folder.getChildFile ("one-shots/hit.wav"));
    // An empty alias falls back to the bare file name, not the "one-shots/hit.wav" path.
    EXPECT_EQ (hit.alias, "hit.wav");
    // A numeric tag is kept as its text "3".
    EXPECT_EQ (strings (hit.tags), (std::vector<std::string> { "3", "drums" }));
    EXPECT_EQ (drums->items[1].alias, "Roomy");
    EXPECT_TRUE (drums->items[1].tags.isEmpty());  // "tags" not an array
    EXPECT_EQ (drums->items[2].alias, "Big Kick");
    // Duplicate tags are kept within one item.
    EXPECT_EQ (strings (drums->items[3].tags), (std::vector<std::string> { "Drums", "Drums" }));
    // The pack's tag list collapses duplicates only of exact spelling. "Drums", carried by two
    // items, appears once, while "drums" stays separate.
    EXPECT_EQ (strings (drums->tags), (std::vector<std::string> { "3", "drums", "Drums", "Percussion" }));

    const auto* keys = findPack (model, "Keys");
    ASSERT_NE (keys, nullptr);
    const auto keyNames = fileNames (keys->items);
    EXPECT_EQ (std::set<std::string> (keyNames.begin(), keyNames.end()),
               (std::set<std::string> { "piano.wav", "organ.aif", "strings.aiff", "loop.flac", "pad.ogg", "lead.mp3", "LOUD.WAV" }));
    // Unsorted: as the folder listing returns them.
    std::vector<std::string> listed;
    for (const auto& file : keys->folder.findChildFiles (juce::File::findFiles, false, "*"))
        if (file.getFileName() != "readme.txt")
            listed.push_back (file.getFileName().toStdString());
    // The fallback keeps the listing's order and leaves readme.txt out.
    EXPECT_EQ (keyNames, listed);
    for (const auto& item : keys->items)
    {
        // Without metadata, each alias is the file name and no item has tags.
        EXPECT_EQ (item.alias, item.fileName);
        EXPECT_EQ (item.file, keys->folder.getChildFile (item.fileName));
        EXPECT_TRUE (item.tags.isEmpty());
    }
    EXPECT_TRUE (keys->tags.isEmpty());
}

TEST (SampleBrowserModel, MetadataThatIsNoSampleListFallsBack)
{
    struct Case
    {
        const char* what;
        // The last case uses an empty string to mean that metadata.json is made as a folder
        // instead of a file.
        juce::String metadata;  // empty: metadata.json is a folder
        std::vector<std::string> expected;
    };
    // Metadata that parses as a samples array is used even when it yields nothing. "no usable
    // entry" gives an empty pack, because gone.wav is missing and 4 is no object. Anything else,
    // from broken JSON to a folder, falls back to listing A.wav and b.wav.
    const std::vector<Case> cases {
        { "empty samples array", R"({"samples": []})", {} },
        { "no usable entry", R"({"samples": [{"filename": "gone.wav"}, 4]})", {} },
        { "invalid JSON", R"({"samples": [)", { "A.wav", "b.wav" } },
        { "samples not an array", R"({"samples": {"filename": "b.wav"}})", { "A.wav", "b.wav" } },
        { "no samples key", R"({"files": []})", { "A.wav", "b.wav" } },
        { "top level not an object", R"([{"filename": "b.wav"}])", { "A.wav", "b.wav" } },
        { "50 KB of nesting", hostile::nestedJson(), { "A.wav", "b.wav" } },
        { "overlong number", R"({"samples": [{"filename": "b.wav", "n": 123456789012345678901234}]})", { "A.wav", "b.wav" } },
        { "metadata.json is a folder", {}, { "A.wav", "b.wav" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TempFolder root;
        touchWav (root.file ("Pack/b.wav"));
        touchWav (root.file ("Pack/A.wav"));
        // A folder named metadata.json must be handled like unreadable metadata.
        if (c.metadata.isEmpty())
            root.file ("Pack/metadata.json").createDirectory();
        else
            writeText (root.file ("Pack/metadata.json"), c.metadata);

        SampleBrowserModel model (root.dir);
        model.scanLibrary();
        ASSERT_EQ (model.packs.size(), 1);
        auto names = fileNames (model.packs[0].items);
        // Sorted here because the fallback order is the listing's.
        std::sort (names.begin(), names.end());
        EXPECT_EQ (names, c.expected);
        EXPECT_TRUE (model.packs[0].tags.isEmpty());
    }
}

// Entries escape in several ways: through "..", through a path leading back out after entering
// sub, through the library root, through an absolute path or "~" outside, and through ".." alone.
// The entries that stay are the ones whose resolved location lies inside the pack, however they
// are spelled.
TEST (SampleBrowserModel, MetadataCannotReachFilesOutsideItsPack)
{
    TempFolder root;
    TempFolder outside;
    touchWav (root.file ("Other/secret.wav"));
    touchWav (root.file ("Pack/sub/inside.wav"));
    touchWav (root.file ("Pack/ok.wav"));
    const auto absoluteInside = root.file ("Pack/sub/absolute.wav");
    touchWav (absoluteInside);
    const auto stray = outside.file ("stray.wav");
    touchWav (stray);
    touchWav (root.file ("top.wav"));

    // Built as JSON objects and serialised with juce::JSON, so absolute paths are escaped as JSON
    // needs.
    juce::Array<juce::var> samples;
    for (auto path : { juce::String ("../Other/secret.wav"), juce::String ("sub/../../Other/secret.wav"),
                       juce::String ("../top.wav"), stray.getFullPathName(), juce::String ("~/stray.wav"),
                       juce::String (".."), juce::String ("sub/../ok.wav"), juce::String ("./sub/inside.wav"),
                       absoluteInside.getFullPathName() })
    {
        auto entry = std::make_unique<juce::DynamicObject>();
        entry->setProperty ("filename", path);
        samples.add (juce::var (entry.release()));
    }
    auto metadata = std::make_unique<juce::DynamicObject>();
    metadata->setProperty ("samples", samples);
    writeText (root.file ("Pack/metadata.json"), juce::JSON::toString (juce::var (metadata.release())));

    SampleBrowserModel model (root.dir);
    model.scanLibrary();
    const auto* pack = findPack (model, "Pack");
    ASSERT_NE (pack, nullptr);
    // Where the file lies counts, not how its path is written.
    EXPECT_EQ (fileNames (pack->items), (std::vector<std::string> { "absolute.wav", "inside.wav", "ok.wav" }));
    for (const auto& item : pack->items)
        EXPECT_TRUE (item.file.isAChildOf (pack->folder));
}

TEST (SampleBrowserModel, ThumbnailsLoadWithinTheSizeLimit)
{
    TempFolder root;
    // An 8 by 6 image; loaded thumbnails are compared against these bounds.
    juce::Image image (juce::Image::RGB, 8, 6, true);
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (image, png);
    ASSERT_GT (png.getDataSize(), 0u);

    // A valid image padded with trailing bytes up to the given file size.
    const auto writePadded = [&] (const juce::File& file, size_t size) {
        juce::MemoryBlock data (png.getData(), png.getDataSize());
        data.ensureSize (size, true);
        file.replaceWithData (data.getData(), data.getSize());
    };

    root.file ("Plain/thumb.png").replaceWithData (png.getData(), png.getDataSize());
    // 4194304 bytes loads and 4194305 does not, so the limit is on file size and includes its
    // bound.
    writePadded (root.file ("AtLimit/thumb.png"), 4194304);
    writePadded (root.file ("Oversized/thumb.png"), 4194305);
    root.file ("Garbage/thumb.png").replaceWithText ("not an image");
    // A PNG cut short after its header: JUCE's own decoder would crash on it.
    root.file ("Broken/thumb.png").replaceWithData (png.getData(), 60);
    root.file ("Folder/thumb.png").createDirectory();
    // A pack with no thumb.png at all, made to exist through an empty subfolder.
    root.file ("None/x").createDirectory();

    // Small files claiming large images: decoded, the first would take gigabytes.
    const auto bomb = hostile::pngHeader (30000, 30000);
    root.file ("Bomb/thumb.png").replaceWithData (bomb.getData(), bomb.getSize());
    const auto writeImage = [&] (const juce::File& file, int width, int height)
    {
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (juce::Image (juce::Image::RGB, width, height, true), out);
        file.replaceWithData (out.getData(), out.getDataSize());
    };
    // Chunks after the image data that only a reader going on to the end meets, and pictures
    // that are no PNG whatever their name says.
    const auto writeBlock = [&] (const juce::File& file, const juce::MemoryBlock& bytes) { file.replaceWithData (bytes.getData(), bytes.getSize()); };
    writeBlock (root.file ("TrailingCritical/thumb.png"), hostile::pngWithTrailingChunks ({ hostile::PngChunk { "ZxZx", "boom" } }));
    writeBlock (root.file ("SecondPalette/thumb.png"), hostile::pngWithTrailingChunks ({ hostile::PngChunk { "PLTE", std::string (6, '\0') } }, true));
    writeBlock (root.file ("Jpeg/thumb.png"), hostile::jpegOf (8, 6));
    writeBlock (root.file ("Gif/thumb.png"), hostile::gif (16, 16, 14));
    // 4096 pixels wide is the most allowed; 4097 in either dimension is refused.
    writeImage (root.file ("Widest/thumb.png"), 4096, 1);
    writeImage (root.file ("TooWide/thumb.png"), 4097, 1);
    writeImage (root.file ("TooTall/thumb.png"), 1, 4097);

    SampleBrowserModel model (root.dir);
    model.scanLibrary();
    // Every folder is a pack, even those without a single sample.
    ASSERT_EQ (model.packs.size(), 15);

    for (const auto& [name, loads] : std::vector<std::pair<const char*, bool>> {
             { "Plain", true }, { "AtLimit", true }, { "Oversized", false },
             { "Garbage", false }, { "Broken", false }, { "Folder", false }, { "None", false },
             { "Bomb", false }, { "Widest", true }, { "TooWide", false }, { "TooTall", false },
             { "TrailingCritical", false }, { "SecondPalette", false }, { "Jpeg", false }, { "Gif", false } })
    {
        SCOPED_TRACE (name);
        const auto* pack = findPack (model, name);
        ASSERT_NE (pack, nullptr);
        EXPECT_EQ (pack->thumbnail.isValid(), loads);
        // Widest has other bounds than the 8 by 6 image, so only the others are compared.
        if (loads && juce::String (name) != "Widest")
        {
            EXPECT_EQ (pack->thumbnail.getBounds(), image.getBounds());
        }
    }
}

// Sample folders copied from older systems often hold Latin-1 names: JUCE's own listing
// overflowed the heap on them.
TEST (SampleBrowserModel, APackPictureIsDecodedOncePerChangeOfItsFile)
{
    TempFolder root;
    const auto writePicture = [&] (const juce::File& file, juce::Colour colour, int width)
    {
        juce::Image image (juce::Image::RGB, width, 4, true);
        image.clear (image.getBounds(), colour);
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (image, out);
        file.getParentDirectory().createDirectory();
        file.replaceWithData (out.getData(), out.getDataSize());
    };
    writePicture (root.file ("One/thumb.png"), juce::Colours::red, 4);
    writePicture (root.file ("Two/thumb.png"), juce::Colours::blue, 4);
    writeText (root.file ("Bad/thumb.png"), "not a picture");
    touchWav (root.file ("Bare/a.wav"));

    // The cache is lent to the model by pointer and counts the decodes it performs.
    ThumbnailCache cache;
    SampleBrowserModel model (root.dir, &cache);
    const auto colourOf = [&] (const char* pack) { return findPack (model, pack)->thumbnail.getPixelAt (1, 1); };

    // Every scan lists every pack; each picture is decoded at the first only, a refused one too.
    for (int scan = 0; scan < 2; ++scan)
    {
        model.scanLibrary();
        ASSERT_EQ (model.packs.size(), 4);
        EXPECT_EQ (colourOf ("One"), juce::Colours::red);
        EXPECT_EQ (colourOf ("Two"), juce::Colours::blue);
        EXPECT_FALSE (findPack (model, "Bad")->thumbnail.isValid());
        EXPECT_FALSE (findPack (model, "Bare")->thumbnail.isValid());
    }
    // Three decodes: One, Two and the unreadable Bad, each decoded once over both scans. Bare has
    // no picture, so it costs nothing.
    EXPECT_EQ (cache.decodes(), 3);

    // A new picture in one file: that one is decoded again, at the rescan it causes.
    writePicture (root.file ("One/thumb.png"), juce::Colours::green, 8);
    ASSERT_TRUE (model.rescanIfChanged());
    EXPECT_EQ (colourOf ("One"), juce::Colours::green);
    EXPECT_EQ (colourOf ("Two"), juce::Colours::blue);
    // Only One is decoded again: four in all.
    EXPECT_EQ (cache.decodes(), 4);
}

TEST (SampleBrowserModel, NamesThatAreNotUtf8AreLeftOut)
{
    TempFolder root;
    touchWav (root.file ("Pack/A.wav"));
    // A file whose name is not valid UTF-8, beside a normal one.
    hostile::writeRaw (hostile::pathOf (root.dir) / "Pack" / hostile::latin1Name, "RIFF");
    // A whole pack folder whose name is not valid UTF-8.
    hostile::writeRaw (hostile::pathOf (root.dir) / "Caf\xe9 Pack" / "b.wav", "RIFF");

    SampleBrowserModel model (root.dir);
    model.scanLibrary();

    // The badly named folder is left out as a pack, not renamed.
    ASSERT_EQ (model.packs.size(), 1);
    EXPECT_EQ (model.packs[0].name, "Pack");
    EXPECT_EQ (fileNames (model.packs[0].items), std::vector<std::string> { "A.wav" });
}

TEST (SampleBrowserModel, SelectedPackAfterScan)
{
    {
        SCOPED_TRACE ("no library folder");
        TempFolder root;
        // When the root does not exist, the scan finds no packs and leaves the selection
        // untouched, even 3.
        SampleBrowserModel model (root.dir.getChildFile ("missing"));
        model.selectedPack = 3;
        model.scanLibrary();
        EXPECT_TRUE (model.packs.isEmpty());
        EXPECT_EQ (model.selectedPack, 3);
        EXPECT_TRUE (model.getVisibleSamples().isEmpty());
    }
    {
        SCOPED_TRACE ("library is a file");
        TempFolder root;
        touchWav (root.file ("samples"));
        SampleBrowserModel model (root.dir.getChildFile ("samples"));
        model.scanLibrary();
        EXPECT_TRUE (model.packs.isEmpty());
        // A root that is a file also finds no packs; the selection stays at its initial 0.
        EXPECT_EQ (model.selectedPack, 0);
    }
    {
        SCOPED_TRACE ("library without packs");
        TempFolder root;
        touchWav (root.file ("loose.wav"));
        SampleBrowserModel model (root.dir);
        model.scanLibrary();
        EXPECT_TRUE (model.packs.isEmpty());
        // An existing root without subfolders sets the selection to -1; a loose file at the root
        // is no pack.
        EXPECT_EQ (model.selectedPack, -1);
        EXPECT_TRUE (model.getVisibleSamples().isEmpty());
    }
    // A selection below range goes to 0 and one above goes to the last index: with two packs, 9
    // becomes 1.
    for (const auto& [before, after] : std::vector<std::pair<int, int>> { { 0, 0 }, { -4, 0 }, { 1, 1 }, { 9, 1 } })
    {
        SCOPED_TRACE (before);
        TempFolder root;
        root.file ("One/x").createDirectory();
        root.file ("Two/x").createDirectory();
        SampleBrowserModel model (root.dir);
        model.selectedPack = before;
        model.scanLibrary();
        EXPECT_EQ (model.packs.size(), 2);  // also the packs without items
        EXPECT_EQ (model.selectedPack, after);
    }
}

TEST (SampleBrowserModel, VisibleSamplesFollowTagAndSearch)
{
    Library library;
    SampleBrowserModel model (library.root.dir);
    model.scanLibrary();
    const auto* drums = findPack (model, "Drums");
    ASSERT_NE (drums, nullptr);
    // Pointer difference from packs.begin() gives the pack's index.
    model.selectedPack = (int) (drums - model.packs.begin());

    struct Case
    {
        const char* tag;
        const char* query;
        std::vector<std::string> expected;
    };
    // Tag matching is case-sensitive and needs an array of tags, while the query matches file name
    // or alias in any case. Tag and query must both match, so "Drums" with "kick" leaves only
    // kick.wav, since Snare.wav fails the query and Kick 01.wav the tag.
    const std::vector<Case> cases {
        { "", "", { "hit.wav", "Kick 01.wav", "kick.wav", "Snare.wav" } },
        { "Drums", "", { "kick.wav", "Snare.wav" } },      // "drums" and a non-array "tags" do not match
        { "drums", "", { "hit.wav" } },
        { "Percussion", "", { "kick.wav" } },
        { "Keys", "", {} },
        { "", "  KICK ", { "Kick 01.wav", "kick.wav" } },   // file names in any letter case
        { "", "big", { "kick.wav" } },                      // alias "Big Kick"
        { "", "room", { "Kick 01.wav" } },                  // alias "Roomy"
        { "", ".WAV", { "hit.wav", "Kick 01.wav", "kick.wav", "Snare.wav" } },
        { "", "one-shots", {} },                            // the folder is not part of the name
        { "Drums", "kick", { "kick.wav" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.tag) + " / " + c.query);
        model.selectedTag = c.tag;
        model.setSearchQuery (c.query);
        EXPECT_EQ (fileNames (model.getVisibleSamples()), c.expected);
    }

    model.selectedTag = {};
    model.setSearchQuery ({});
    const auto visible = model.getVisibleSamples();
    ASSERT_EQ (visible.size(), drums->items.size());
    EXPECT_EQ (visible[0], &drums->items.getReference (0));  // pointers into the model, no copies

    // Out-of-range indices give an empty list: -1, as a scan without packs sets, and 2 with only
    // two packs.
    for (int index : { -1, 2, 50 })
    {
        model.selectedPack = index;
        EXPECT_TRUE (model.getVisibleSamples().isEmpty()) << index;
    }
}

TEST (SampleBrowserModel, SearchQueryIsTrimmedLowerCaseAndBroadcastOnlyOnChange)
{
    Library library;
    SampleBrowserModel model (library.root.dir);
    ChangeCounter counter;
    model.addChangeListener (&counter);

    model.scanLibrary();
    deliverMessages();
    // A scan broadcasts once.
    EXPECT_EQ (counter.count, 1);

    model.setSearchQuery ("  KICK ");
    EXPECT_EQ (model.searchQuery, "kick");
    deliverMessages();
    EXPECT_EQ (counter.count, 2);

    // Both normalise to "kick", tab and newline trimmed too, so neither counts as a change.
    model.setSearchQuery ("kick");
    model.setSearchQuery ("\tKick\n");
    deliverMessages();
    EXPECT_EQ (counter.count, 2);

    // Several broadcasts before delivery arrive once.
    model.setSearchQuery ("snare");
    model.setSearchQuery ("");
    EXPECT_EQ (model.searchQuery, "");
    deliverMessages();
    EXPECT_EQ (counter.count, 3);

    // The view's own writes broadcast through sendChangeMessage, even without a change.
    model.selectedTag = "Drums";
    model.sendChangeMessage();
    deliverMessages();
    EXPECT_EQ (counter.count, 4);

    model.removeChangeListener (&counter);
}

TEST (SampleBrowserModel, ARescanReadsTheLibraryAgainOnlyAfterItChanged)
{
    TempFolder root;
    touchWav (root.file ("One/a.wav"));
    touchWav (root.file ("Two/b.wav"));
    SampleBrowserModel model (root.dir);
    model.scanLibrary();
    ASSERT_EQ (model.packs.size(), 2);
    model.selectedPack = (int) (findPack (model, "Two") - model.packs.begin());

    // Straight after a scan nothing has changed, so nothing is read.
    EXPECT_FALSE (model.rescanIfChanged());

    // Each change is made within the second of the scan before it, as a user copying files in
    // while the program runs would; each one is seen once.
    const struct
    {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> twoHolds;
        int packs;
    } changes[] = {
        { "a file copied into a pack", [&] { touchWav (root.file ("Two/c.wav")); }, { "b.wav", "c.wav" }, 2 },
        { "a file replaced by a longer one", [&] { writeWav (root.file ("Two/c.wav"), makeSquare (1, 640, 0.01f)); }, { "b.wav", "c.wav" }, 2 },
        { "a new pack folder", [&] { touchWav (root.file ("Three/d.wav")); }, { "b.wav", "c.wav" }, 3 },
        { "a file deleted", [&] { root.file ("Two/b.wav").deleteFile(); }, { "c.wav" }, 3 },
        { "metadata written", [&] { writeText (root.file ("Two/metadata.json"), R"({"samples": [{"filename": "c.wav"}]})"); }, { "c.wav" }, 3 },
    };
    for (const auto& c : changes)
    {
        SCOPED_TRACE (c.what);
        c.change();
        ASSERT_TRUE (model.rescanIfChanged());
        EXPECT_EQ (model.packs.size(), c.packs);
        // The selection stays on its pack whatever order the folder listing now gives.
        ASSERT_TRUE (juce::isPositiveAndBelow (model.selectedPack, model.packs.size()));
        EXPECT_EQ (model.packs[model.selectedPack].name, "Two");
        std::vector<std::string> names;
        for (const auto* item : model.getVisibleSamples())
            names.push_back (item->fileName.toStdString());
        std::sort (names.begin(), names.end());
        EXPECT_EQ (names, c.twoHolds);
        // Each change is seen once: a second call with nothing new returns false.
        EXPECT_FALSE (model.rescanIfChanged());
    }

    // A removed selected pack leaves the index clamped, as after any scan.
    model.selectedPack = model.packs.size() - 1;
    const auto last = model.packs.getLast().name;
    model.packs.getLast().folder.deleteRecursively();
    ASSERT_TRUE (model.rescanIfChanged());
    EXPECT_EQ (model.packs.size(), 2);
    EXPECT_EQ (findPack (model, last), nullptr);
    // With two packs left, the index is clamped to 1.
    EXPECT_EQ (model.selectedPack, 1);
}
