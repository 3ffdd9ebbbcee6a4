/*
 * Converts preset records to and from the JSON objects of a pack's "metadata.json", and gives the
 * library's small file helpers. readAll reads the file through LibraryFiles::readArray, keeps only
 * object elements and turns each into a record with fromVar; toVar builds the object that goes
 * back into the file. The LibraryFiles functions read JSON, write a value on one line, list
 * favourites and choose a pack's thumbnail.
 */
#include "library/PresetMetadata.h"

#include "files/JsonReader.h"

PresetMetadata::PresetMetadata()
    : plugin (presetConst::pluginName)
{
}

juce::StringArray PresetMetadata::toStringArray (const juce::var& value)
{
    juce::StringArray result;

    // getArray gives null for anything but an array, so "tags": "bass" yields no tags rather than
    // one.
    if (const auto* elements = value.getArray())
        for (const auto& element : *elements)
            result.add (element.toString());

    return result;
}

PresetMetadata PresetMetadata::fromVar (const juce::var& element)
{
    PresetMetadata record;
    // The void default reads as empty text, so a missing key gives an empty field.
    record.name = element.getProperty ("name", {}).toString();
    record.author = element.getProperty ("author", {}).toString();
    record.pack = element.getProperty ("pack", {}).toString();
    record.description = element.getProperty ("description", {}).toString();
    record.tags = toStringArray (element.getProperty ("tags", {}));
    return record;
}

juce::Array<PresetMetadata> PresetMetadata::readAll (const juce::File& metadataFile)
{
    juce::Array<PresetMetadata> records;
    // readArray hands back an array in every case, so dereferencing getArray below needs no null
    // check.
    const auto root = LibraryFiles::readArray (metadataFile);

    // JUCE counts arrays as objects too: only a JSON object is a record.
    for (const auto& element : *root.getArray())
        if (element.getDynamicObject() != nullptr)
            records.add (fromVar (element));

    return records;
}

juce::var PresetMetadata::toVar() const
{
    juce::Array<juce::var> tagValues;
    for (const auto& tag : tags)
        tagValues.add (tag);

    // The var takes over the released object and keeps it alive by its reference count.
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("name", name);
    object->setProperty ("author", author);
    object->setProperty ("pack", pack);
    object->setProperty ("description", description);
    object->setProperty ("tags", tagValues);
    return juce::var (object.release());
}

PackMetadata::PackMetadata()
    : plugin (presetConst::pluginName)
{
}

namespace LibraryFiles
{
juce::var readJson (const juce::File& file)
{
    return JsonReader::readFile (file);
}

juce::var readArray (const juce::File& file)
{
    auto parsed = readJson (file);
    // An empty array instead of a void var lets every caller walk getArray() directly.
    return parsed.isArray() ? parsed : juce::var (juce::Array<juce::var>());
}

bool writeSingleLine (const juce::File& file, const juce::var& value)
{
    // One-line JSON with CRLF line endings and no byte-order mark. The result is only the write's
    // success.
    return file.replaceWithText (juce::JSON::toString (value, true), false, false, "\r\n");
}

juce::StringArray readFavourites (const juce::File& favouritesFile)
{
    juce::StringArray favourites;
    const auto root = readArray (favouritesFile);

    // [ "Pack/Lead", 3 ] yields just "Pack/Lead".
    for (const auto& element : *root.getArray())
        if (element.isString())
            favourites.add (element.toString());

    return favourites;
}

juce::String thumbnailFor (const juce::File& settingsFolder, const juce::File& packFolder)
{
    const auto thumbs = settingsFolder.getChildFile (thumbsFolderName);

    // A folder name is never "..", but one starting with "~" must still not leave thumbs/.
    const auto own = LibraryFolders::childInside (thumbs, packFolder.getFileNameWithoutExtension() + ".png");
    // Only when the pack has no picture of its own does the shared generic one stand in.
    if (own.existsAsFile())
        return own.getFullPathName();

    const auto generic = thumbs.getChildFile (genericThumbnailName);
    if (generic.existsAsFile())
        return generic.getFullPathName();

    return {};
}
} // namespace LibraryFiles
