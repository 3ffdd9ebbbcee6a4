/*
 * Tests for the preset and pack records and the LibraryFiles helpers: their defaults, how tags and
 * favourites are turned into text, the one-line record form and reading it back, tolerance of
 * broken metadata files, and the thumbnail lookup for a pack folder. Each file test works inside a
 * TempHome folder and writes its input with writeText.
 */
#include "library/PresetMetadata.h"
#include "library/LibraryTestSupport.h"

#include <gtest/gtest.h>

using namespace librarytest;

TEST (PresetMetadata, DefaultRecords)
{
    const PresetMetadata preset;
    EXPECT_TRUE (preset.name.isEmpty() && preset.author.isEmpty() && preset.pack.isEmpty());
    EXPECT_TRUE (preset.description.isEmpty());
    EXPECT_TRUE (preset.tags.isEmpty());
    // A default record of either type carries the product name in its plugin field.
    EXPECT_EQ (preset.plugin, "Quenloft");

    const PackMetadata pack;
    EXPECT_TRUE (pack.name.isEmpty() && pack.author.isEmpty());
    EXPECT_EQ (pack.plugin, "Quenloft");
}

TEST (PresetMetadata, TagsAreTextsOfAnArray)
{
    const struct
    {
        const char* json;
        juce::StringArray expected;
    } cases[] = {
        { R"(["Pad", "Texture"])", { "Pad", "Texture" } },
        { R"([3, "Bass", 2.5])", { "3", "Bass", "2.5" } },
        { R"([])", {} },
        { R"("Pad")", {} },
        { R"({"a": 1})", {} },
        { R"(7)", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        EXPECT_EQ (PresetMetadata::toStringArray (juce::JSON::parse (c.json)), c.expected);
    }
    // An undefined var also gives no tags.
    EXPECT_TRUE (PresetMetadata::toStringArray (juce::var()).isEmpty());
}

TEST (PresetMetadata, WritesTheOneLineFormAndReadsItBack)
{
    TempHome home;
    const auto file = home.dir.getChildFile ("factory/metadata.json");

    PresetMetadata init;
    init.name = "init";
    init.author = "Orrin Audio";
    init.pack = "factory";
    init.tags = { "Pad", "Texture" };

    PresetMetadata odd;
    // The name holds a UTF-8 accented letter and quotes, the author a backslash and the
    // description a newline, so each one must be escaped to stay on one line.
    odd.name = juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \"quoted\""));
    odd.author = "back\\slash";
    odd.pack = "factory";
    odd.description = "two\nlines";

    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (LibraryFiles::writeSingleLine (file, juce::var (juce::Array<juce::var> { init.toVar() })));
    EXPECT_EQ (readBytes (file),
               R"([{"name": "init", "author": "Orrin Audio", "pack": "factory", "description": "", "tags": ["Pad", "Texture"]}])");

    // Escaped characters stay on one line and come back unchanged.
    ASSERT_TRUE (LibraryFiles::writeSingleLine (file, juce::var (juce::Array<juce::var> { init.toVar(), odd.toVar() })));
    // The newline in the description is written escaped, so the file has no line break.
    EXPECT_EQ (readBytes (file).find ('\n'), std::string::npos);

    const auto records = PresetMetadata::readAll (file);
    ASSERT_EQ (records.size(), 2);
    for (int i = 0; i < 2; ++i)
    {
        const auto& expected = i == 0 ? init : odd;
        EXPECT_EQ (records[i].name, expected.name);
        EXPECT_EQ (records[i].author, expected.author);
        EXPECT_EQ (records[i].pack, expected.pack);
        EXPECT_EQ (records[i].description, expected.description);
        EXPECT_EQ (records[i].tags, expected.tags);
        // The plugin field is not written, yet each record read back has the default.
        EXPECT_EQ (records[i].plugin, "Quenloft");
    }
}

TEST (PresetMetadata, BadContentHoldsNoRecords)
{
    TempHome home;
    const auto file = home.dir.getChildFile ("metadata.json");

    EXPECT_TRUE (PresetMetadata::readAll (file).isEmpty()); // missing

    // Empty, truncated, object-shaped or non-array text all yield no records.
    for (const char* text : { "", "{}", "not json", "[{\"name\": \"a\"", "\"[]\"", "42", "{\"name\": \"a\"}" })
    {
        SCOPED_TRACE (text);
        writeText (file, text);
        EXPECT_TRUE (PresetMetadata::readAll (file).isEmpty());
        // readArray returns an array even for bad content, so callers can walk it without
        // checking.
        EXPECT_TRUE (LibraryFiles::readArray (file).isArray());
    }

    // A folder where the file should be.
    file.deleteFile();
    // A folder at the file's path also reads as no records.
    file.createDirectory();
    EXPECT_TRUE (PresetMetadata::readAll (file).isEmpty());
}

TEST (PresetMetadata, ReadingSkipsNonObjectsAndDefaultsMissingProperties)
{
    TempHome home;
    const auto file = home.dir.getChildFile ("metadata.json");
    // Eight elements: 1, "x", null and [] are skipped, leaving four object records.
    writeText (file, R"([1, "x", null, [], {"tags": "Pad", "extra": true},
                         {"name": 12, "author": "A", "pack": "p", "description": "d", "tags": [3, "Bass"]},
                         {"name": "dup", "tags": ["Pad"]}, {"name": "dup", "tags": ["Lead"]}])");

    const auto records = PresetMetadata::readAll (file);
    ASSERT_EQ (records.size(), 4);

    EXPECT_TRUE (records[0].name.isEmpty());
    EXPECT_TRUE (records[0].author.isEmpty());
    EXPECT_TRUE (records[0].tags.isEmpty()); // "tags" as a string means no tags

    // A numeric name is kept as its text.
    EXPECT_EQ (records[1].name, "12");
    EXPECT_EQ (records[1].author, "A");
    EXPECT_EQ (records[1].pack, "p");
    EXPECT_EQ (records[1].description, "d");
    EXPECT_EQ (records[1].tags, (juce::StringArray { "3", "Bass" }));

    // Both records of the same name are kept, in file order.
    EXPECT_EQ (records[2].tags, juce::StringArray ("Pad"));
    EXPECT_EQ (records[3].tags, juce::StringArray ("Lead"));
}

TEST (PresetMetadata, FavouritesAreTheStringsOfAnArray)
{
    TempHome home;
    const auto file = home.dir.getChildFile ("favsCache.json");

    EXPECT_TRUE (LibraryFiles::readFavourites (file).isEmpty());

    writeText (file, R"(["factory/init", 3, {"a": "b"}, "user/Pad One", null])");
    // Non-string entries are dropped and the order of the strings is kept.
    EXPECT_EQ (LibraryFiles::readFavourites (file), (juce::StringArray { "factory/init", "user/Pad One" }));

    // Any top level that is not an array gives no favourites.
    for (const char* text : { "{\"factory/init\": 1}", "garbage", "\"factory/init\"" })
    {
        SCOPED_TRACE (text);
        writeText (file, text);
        EXPECT_TRUE (LibraryFiles::readFavourites (file).isEmpty());
    }
}

TEST (PresetMetadata, ThumbnailRule)
{
    TempHome home;
    const auto settings = home.settings();
    const auto thumbs = settings.getChildFile ("thumbs");
    const auto packs = home.presets();

    // Nothing at all: no thumbnail.
    EXPECT_EQ (LibraryFiles::thumbnailFor (settings, packs.getChildFile ("drums")), "");

    writeText (thumbs.getChildFile ("drums.png"), "png");
    writeText (thumbs.getChildFile ("Vol.2.png"), "png");
    EXPECT_EQ (LibraryFiles::thumbnailFor (settings, packs.getChildFile ("drums")), thumbs.getChildFile ("drums.png").getFullPathName());
    // No own thumbnail and no generic one yet, so the result is empty.
    EXPECT_EQ (LibraryFiles::thumbnailFor (settings, packs.getChildFile ("ambient")), "");

    writeText (thumbs.getChildFile ("_generic.png"), "png");
    const auto generic = thumbs.getChildFile ("_generic.png").getFullPathName();
    EXPECT_EQ (LibraryFiles::thumbnailFor (settings, packs.getChildFile ("ambient")), generic);

    // Only the name without its last extension is looked for: Vol.2 wants Vol.png.
    EXPECT_EQ (LibraryFiles::thumbnailFor (settings, packs.getChildFile ("Vol.2")), generic);
    writeText (thumbs.getChildFile ("Vol.png"), "png");
    EXPECT_EQ (LibraryFiles::thumbnailFor (settings, packs.getChildFile ("Vol.2")), thumbs.getChildFile ("Vol.png").getFullPathName());

    // A folder where a thumbnail should be does not count.
    thumbs.getChildFile ("folder.png").createDirectory();
    // folder.png is a directory, so the generic image is returned instead.
    EXPECT_EQ (LibraryFiles::thumbnailFor (settings, packs.getChildFile ("folder")), generic);
}
