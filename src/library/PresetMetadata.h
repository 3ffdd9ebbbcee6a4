#pragma once

#include "library/LibraryFolders.h"

#include <juce_core/juce_core.h>

// One preset's record as kept in its pack's "metadata.json".
struct PresetMetadata
{
    PresetMetadata();

    // The value's array elements as texts, in order; empty when the value holds no array.
    static juce::StringArray toStringArray (const juce::var& value);

    // The record of one element of "metadata.json". Missing texts read as empty, and "tags" that
    // is not an array means no tags. plugin keeps the product name.
    static PresetMetadata fromVar (const juce::var& element);

    // Every record of a "metadata.json" in file order; elements that are not objects are skipped,
    // and a missing file, a text that does not parse or a root that is not an array hold none.
    static juce::Array<PresetMetadata> readAll (const juce::File& metadataFile);

    // The object a writer stores: "name", "author", "pack", "description", "tags", in that order.
    // plugin stays out of the file.
    juce::var toVar() const;

    juce::String name;
    juce::String author;
    juce::String pack;
    juce::StringArray tags;
    juce::String description;
    juce::String plugin;
};

// One pack's record.
struct PackMetadata
{
    PackMetadata();

    juce::String name;
    juce::String author;
    juce::String plugin;
};

// Reading and writing the library's JSON files. Reads never fail loudly: absence and bad content
// give the empty value. Writes replace the whole file and report only through their result, which
// the library's callers ignore.
namespace LibraryFiles
{
inline constexpr const char* presetExtension = "orrin";
inline constexpr const char* metadataFileName = "metadata.json";
inline constexpr const char* packMetadataFileName = "metadataPack.json";
inline constexpr const char* favouritesFileName = "favsCache.json";
inline constexpr const char* authorCacheFileName = "helpfulCache.json";
inline constexpr const char* globalCacheFileName = "globalCache.json";
inline constexpr const char* colorCacheFileName = "colorCache.json";
inline constexpr const char* midiFileName = "midi.json";
inline constexpr const char* thumbsFolderName = "thumbs";
inline constexpr const char* genericThumbnailName = "_generic.png";
inline constexpr const char* samplesFolderName = "samples";

// What the pack scan writes into a pack folder that lacks "metadataPack.json", byte for byte as
// every earlier release wrote it (the blanks around the comma included).
inline constexpr const char* defaultPackRecordText = "[{\"author\": \"Orrin Audio\"} ,  {\"plugin\":\"grain\"}]";

// The parsed text of a file, or a void var when it is not a regular file, does not parse or is
// refused by JsonReader.
juce::var readJson (const juce::File& file);

// The file's JSON array, or an empty array when the file is missing, does not parse or holds
// something other than an array at its root.
juce::var readArray (const juce::File& file);

// Replaces the file with the value in the JSON writer's one-line form (UTF-8, no byte-order mark).
bool writeSingleLine (const juce::File& file, const juce::var& value);

// The "pack/preset" texts of the favourites file; elements that are not strings are ignored.
juce::StringArray readFavourites (const juce::File& favouritesFile);

// Full path of a pack folder's thumbnail: thumbs/{folder name without its last extension}.png in
// the settings folder, else thumbs/_generic.png, else empty text.
juce::String thumbnailFor (const juce::File& settingsFolder, const juce::File& packFolder);
} // namespace LibraryFiles
