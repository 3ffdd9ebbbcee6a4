#pragma once

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

class ThumbnailCache;

// One sample of a pack in the sample library.
struct SampleItem
{
    juce::File file;
    juce::String alias;      // shown as the row's title: the metadata's "alias", else the file name
    juce::String fileName;   // the audio file's name with extension
    juce::StringArray tags;  // metadata order, duplicates kept; empty for packs without metadata
};

// One folder of the sample library.
struct SamplePack
{
    juce::String name;
    juce::File folder;
    juce::File metadataFile;   // folder/"metadata.json", whether or not it exists
    juce::File thumbnailFile;  // folder/"thumb.png", whether or not it exists
    juce::Image thumbnail;     // null when the file is absent, too large or unreadable
    juce::Array<SampleItem> items;
    juce::StringArray tags;    // distinct item tags, first met first; only for packs read from metadata
};

// The model behind the sample browser: the library's packs, read at start-up and again when the
// browser opens on a library that changed since, plus the browser's selection and search state.
// The view writes selectedPack and selectedTag itself and then calls sendChangeMessage(); every
// change reaches the listeners asynchronously.
//
// Message thread only.
class SampleBrowserModel : public juce::ChangeBroadcaster
{
public:
    // libraryFolder: the folder scanLibrary reads (the settings folder's "samples"). The packs'
    // pictures are decoded through thumbnails, or the shared ThumbnailCache when none is given.
    explicit SampleBrowserModel (juce::File libraryFolder, ThumbnailCache* thumbnails = nullptr);
    ~SampleBrowserModel() override;

    // Reads the library folder into packs and clamps the selected pack; broadcasts a change.
    void scanLibrary();

    // Reads the library again when its pack folders or the files directly in them changed since
    // the last scan (a pack added, removed or renamed, a file copied in, replaced or deleted);
    // the selected pack stays selected while its folder is still there. True when it read again:
    // every pointer that getVisibleSamples handed out is then stale.
    bool rescanIfChanged();

    // The selected pack's items that pass the tag and text filters, in the pack's order. The
    // pointers stay valid while packs is left alone.
    juce::Array<const SampleItem*> getVisibleSamples() const;

    // Stores the trimmed, lower-cased text; broadcasts a change when that differs from the query.
    void setSearchQuery (const juce::String& text);

    // Lists the readable audio files directly inside the pack's folder, unsorted and untagged.
    void addAudioFilesFallback (SamplePack& pack);

    struct SampleItemFilenameComparator
    {
        static int compareElements (const SampleItem& first, const SampleItem& second);
    };

    // The tag pills, in display order.
    static const juce::StringArray tags;

    juce::String searchQuery;  // trimmed, lower case; empty = no text filter
    juce::File libraryRoot;
    juce::Array<SamplePack> packs;
    juce::String selectedTag;  // empty = no tag filter; compared exactly
    // Index into packs: 0 before the scan, -1 after a scan of a library folder without packs.
    // Test it against packs.size() before use: a missing library leaves 0 with no packs.
    int selectedPack = 0;

private:
    // What a scan depends on: the pack folders and, in each, the names, sizes and times of the
    // files and folders directly inside.
    juce::String librarySignature() const;

    juce::File libraryFolder;
    ThumbnailCache* thumbnails;
    juce::String scannedSignature;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleBrowserModel)
};
