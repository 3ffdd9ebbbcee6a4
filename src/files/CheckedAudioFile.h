#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>

// An audio file opened for reading, whose header is believed only as far as the file bears it
// out. Both the sample slots and the audition of the sample library read files through it.
//
// Only a regular file is read: it is opened once (RegularFile), a FIFO, a device or a folder is
// refused unread whenever it took the file's place, and nothing is read past largestFileBytes.
// The header must claim a rate a sample slot takes, a channel count that makes sense, ten minutes
// of audio at most and no more samples than mostSamples; a WAV or AIFF file must also hold every
// frame its header claims, in a sample width its reader converts (8, 16, 24 or 32 bits). Its
// reader is shown only the chunks that describe the audio and the audio itself: markers,
// comments, loop and instrument data and text lists never reach it, since JUCE's readers take the
// counts and lengths inside them at their word. A compressed file cannot be measured that way,
// and its decoder fills whatever the file lacks with silence: the reads watch the file's bytes
// instead, and once the decoder has asked for bytes past the end of the file, no more than a
// decoder's look-ahead is read beyond that point.
//
// A read the file fails to serve (an error, or fewer bytes than the file holds there) fails the
// read, rather than reaching the decoder as the end of the audio. Read samples that are not
// finite become 0, and none is louder than loudestSample.
//
// Threads: one thread at a time.
class CheckedAudioFile
{
public:
    static constexpr double longestSeconds = 600.0;
    // The most audio a file may have: the frames times the file's channels its header may claim,
    // what ten minutes of stereo at 192 kHz hold. Every channel counts, since the decoders work
    // through each even when a slot keeps two: this bounds the work of a whole read, and the buffer
    // readAll fills (921.6 MB as 32-bit floats). What a sample slot pays in memory for the file is
    // the slot's own budget (Sample::whyNotLoadable).
    static constexpr juce::int64 mostSamples = juce::int64 (600) * 192000 * 2;
    // No file is read past this: the most samples at 32 bits, with room for tags and pictures.
    static constexpr juce::int64 largestFileBytes = juce::int64 (1) << 30;
    // The engine plays two channels: a file with more gives its first two. A header claiming more
    // than this is taken as broken; readers that walk whole frames through a fixed buffer would not
    // even advance through frames that wide.
    static constexpr unsigned int mostChannels = 64;
    // Frames a decoder may have decoded beyond the last frame asked of it: the MP3 reader one frame
    // of 1152. The Ogg Vorbis and FLAC readers hold their streams to the length they found
    // themselves and refuse a stream that ends early.
    static constexpr int decoderLookAhead = 16384;
    // A float file may go over full scale, but not by more than this (+24 dB).
    static constexpr float loudestSample = 16.0f;
    // The frames read at once when a whole file is read.
    static constexpr int chunkFrames = 65536;

    // The working memory a decoder may take for a file of this many channels: the FLAC decoder's
    // largest block (65535 frames of 32-bit samples) about five times over per channel, between
    // libFLAC's buffers and JUCE's reservoir. The other decoders take less.
    static constexpr juce::int64 decoderBytes (int channels) noexcept { return juce::int64 (channels) * 5 * 65536 * 4; }
    // What the decoder may take for this file: the above, and what an Ogg Vorbis file's headers
    // (tags, pictures, codebooks) have libvorbis hold while the file is open.
    juce::int64 getDecoderBytes() const;

    ~CheckedAudioFile();

    // Registers the formats the program reads: WAV, AIFF, FLAC through libFLAC (LibFlacAudioFormat,
    // whose length counted from the frames stops at the limits here), Ogg Vorbis through
    // libvorbisfile (VorbisAudioFormat), and MP3 through libmpg123 (Mpg123AudioFormat).
    static void registerFormats (juce::AudioFormatManager& formats);

    // The file through the first registered format that handles its extension and reads it; null
    // when none does, or when the header claims more than the file can hold or a slot takes. Then
    // refusal, when given, receives the reason in a few words.
    static std::unique_ptr<CheckedAudioFile> open (juce::AudioFormatManager& formats, const juce::File& file,
                                                   juce::String* refusal = nullptr);

    // Opens a stream on a file; null when it cannot. An empty one opens the regular file through
    // RegularFile; tests give streams that fail.
    using Opener = std::function<std::unique_ptr<juce::InputStream> (const juce::File&)>;
    static std::unique_ptr<CheckedAudioFile> open (juce::AudioFormatManager& formats, const juce::File& file,
                                                   juce::String* refusal, const Opener& openStream);

    // A whole file as a sample slot takes it.
    struct Whole
    {
        juce::AudioBuffer<float> audio;  // at most two channels
        double sampleRate = 0.0;
        // Empty when the file was read; otherwise why not. readFailed tells a file that opened
        // but could not be read whole from one that was refused at its header.
        juce::String refusal;
        bool readFailed = false;
    };

    // What a whole read of the file would be, judged from its header before any audio is read:
    // gets the rate, the file's channels, its frames and the decoder's memory (getDecoderBytes),
    // and returns an empty text to go on or the refusal. The reader's own checks come first.
    using Admission = std::function<juce::String (double rate, int channels, juce::int64 frames, juce::int64 decoderBytes)>;

    // Opens the file and reads it whole (readAll), an allocation that fails counting as a failed
    // read. With a margin, the audio lies between margin frames of silence on either side; with
    // an admission, it is read only when the admission lets it.
    static Whole readWhole (juce::AudioFormatManager& formats, const juce::File& file, int margin = 0,
                            const Admission& admit = {});
    static Whole readWhole (juce::AudioFormatManager& formats, const juce::File& file, const Opener& openStream,
                            int margin = 0, const Admission& admit = {});

    double getSampleRate() const noexcept { return reader->sampleRate; }
    int getNumChannels() const noexcept { return (int) reader->numChannels; }
    // The frames the file may still turn out to hold: the header's length, until a decoder runs
    // out of bytes.
    juce::int64 getLength() const noexcept { return length; }
    // True once the file has ended before the length its header claims.
    bool endedEarly() const noexcept { return length < reader->lengthInSamples; }
    // The metadata entries the reader found in the file.
    int getMetadataCount() const noexcept { return reader->metadataValues.size(); }

    // Reads up to count frames from frame start into dest from destStart on (a mono file into
    // every channel of dest, any other into its first two). Frames past getLength() are not read.
    // The frames are cleared first, so what a reader leaves unwritten is silence. Returns the
    // frames read, 0 past the end, or -1 when the reader fails.
    int read (juce::AudioBuffer<float>& dest, int destStart, juce::int64 start, int count);

    // Why the reads so far show that the file cannot be read whole, in the words readWhole
    // refuses it with: "a read failed", "ends before its header's length", or what the FLAC reader
    // found wrong ("its audio is damaged", "fewer frames than its header claims", ...). Empty while
    // nothing is wrong.
    juce::String getProblem() const;

    // The whole file, at most two channels, read a chunk at a time into one buffer allocated
    // from the header's length (which mostSamples bounds). False, with the buffer emptied, when a
    // read fails or the file ends before its header's length (a file cut short is refused, like a
    // WAV or AIFF file that lacks frames), or when the FLAC reader found the stream's length not
    // the header's. With a margin, the buffer is that many frames longer
    // on either side, the margins silent.
    bool readAll (juce::AudioBuffer<float>& audio, int margin = 0);

    // Zeroes every sample that is not finite and limits the rest to +-loudestSample.
    static void sanitise (juce::AudioBuffer<float>& audio, int start, int count) noexcept;

private:
    class WatchedInput;

    CheckedAudioFile (std::unique_ptr<juce::InputStream> fileStream, std::unique_ptr<juce::AudioFormatReader> fileReader,
                      WatchedInput& fileInput);

    // The opened file; the reader's streams read it without owning it, and go first.
    std::unique_ptr<juce::InputStream> stream;
    std::unique_ptr<juce::AudioFormatReader> reader;
    WatchedInput& input;  // owned by the reader
    juce::int64 length = 0;
    // The end of the furthest read so far.
    juce::int64 furthest = 0;
    bool endSeen = false;
    // A read failed.
    bool readFailed = false;

    JUCE_DECLARE_NON_COPYABLE (CheckedAudioFile)
};
