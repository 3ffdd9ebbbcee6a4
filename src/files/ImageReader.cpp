#include "files/ImageReader.h"

#include "files/RegularFile.h"

#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

namespace
{
using ImageReader::maxSide;

const juce::String damagedPicture ("The picture is damaged or not a picture this program reads.");
const juce::String tooLargeFile ("The file is larger than 4 MB.");

// Where a decoder puts its pixels: sized by the decoder once the header has been read and the
// size settled. It lives in the caller's frame, so a jump back on an error skips no destructor.
struct PixelSink
{
    // How the decoder lays out a pixel.
    enum class Layout
    {
        bgra,
        rgb,
        // Ink amounts, 0 for none. Files written by Adobe's programs store them inverted.
        cmyk,
        invertedCmyk
    };

    bool allocate (unsigned int pixelsWide, unsigned int pixelsHigh, unsigned int bytesPerPixel)
    {
        width = (int) pixelsWide;
        height = (int) pixelsHigh;
        stride = (size_t) pixelsWide * bytesPerPixel;
        // calloc: a picture whose data end early shows zeros, never what the memory held.
        pixels.calloc ((size_t) height * stride);
        rows.calloc ((size_t) height);
        if (pixels == nullptr || rows == nullptr)
            return false;
        for (size_t y = 0; y < (size_t) height; ++y)
            rows[y] = pixels + y * stride;
        return true;
    }

    Layout layout = Layout::bgra;
    int width = 0, height = 0;
    size_t stride = 0;
    juce::HeapBlock<unsigned char> pixels;
    juce::HeapBlock<unsigned char*> rows;
};

//==============================================================================
// PNG through libpng. Everything with a destructor lives outside the functions that call setjmp.
struct PngSource
{
    const png_byte* data;
    size_t size;
    size_t position;
};

void readPngBytes (png_structp png, png_bytep out, png_size_t length)
{
    auto* source = static_cast<PngSource*> (png_get_io_ptr (png));
    if (length > source->size - source->position)
        png_error (png, "truncated");
    std::memcpy (out, source->data + source->position, length);
    source->position += length;
}

// Quiet: a broken picture is an expected outcome here, not something to print.
void failPng (png_structp png, png_const_charp)
{
    png_longjmp (png, 1);
}

// Counted, not printed: what libpng only warns about is fine before the image data (a time
// stamp of the wrong length), but after it means chunks that are out of place or broken.
void countPngWarning (png_structp png, png_const_charp)
{
    if (auto* warnings = static_cast<int*> (png_get_error_ptr (png)))
        ++*warnings;
}

// What libpng itself holds at once, the pixels aside: its rows and the inflater take well under
// a megabyte, the chunks it keeps a few kilobytes.
constexpr size_t maxPngLibraryBytes = 16 * 1024 * 1024;

// libpng's allocations, counted and held to maxPngLibraryBytes.
struct PngMemory
{
    size_t held = 0;
    size_t total = 0;
    bool refused = false;
};

constexpr size_t pngBlockHeader = alignof (std::max_align_t);

png_voidp allocateForPng (png_structp png, png_alloc_size_t size)
{
    auto* memory = static_cast<PngMemory*> (png_get_mem_ptr (png));
    if (size > maxPngLibraryBytes - memory->held)
    {
        memory->refused = true;
        return nullptr;
    }
    auto* block = static_cast<unsigned char*> (std::malloc (pngBlockHeader + size));
    if (block == nullptr)
        return nullptr;
    std::memcpy (block, &size, sizeof (size));
    memory->held += size;
    memory->total += size;
    return block + pngBlockHeader;
}

void freeForPng (png_structp png, png_voidp pointer)
{
    if (pointer == nullptr)
        return;
    auto* block = static_cast<unsigned char*> (pointer) - pngBlockHeader;
    png_alloc_size_t size;
    std::memcpy (&size, block, sizeof (size));
    static_cast<PngMemory*> (png_get_mem_ptr (png))->held -= size;
    std::free (block);
}

// Every chunk's claimed length against the bytes that follow it, up to the end chunk, before
// libpng sees the file: a chunk claiming more than the file holds would otherwise be allocated
// (libpng only warns that it is large) before the short read is found. The chunks after the image
// data are checked as well.
bool pngChunksFit (const unsigned char* bytes, size_t size)
{
    for (size_t position = 8; size - position >= 12;)
    {
        const size_t length = png_get_uint_32 (bytes + position);
        if (length > PNG_UINT_31_MAX || length > size - position - 12)
            return false;
        if (std::memcmp (bytes + position + 4, "IEND", 4) == 0)
            return true;
        position += 12 + length;
    }
    return false;
}

// Chunks the program never uses, skipped whole: their checksums are still checked, but nothing
// in them is inflated or kept (a compressed text chunk of a few kilobytes inflates to megabytes,
// and a file may hold hundreds). Unknown ancillary chunks are skipped too; an unknown critical
// chunk still refuses the file.
const png_byte unusedPngChunks[] = { 't', 'E', 'X', 't', '\0', 'z', 'T', 'X', 't', '\0', 'i', 'T', 'X', 't', '\0',
                                     'i', 'C', 'C', 'P', '\0', 's', 'P', 'L', 'T', '\0', 'e', 'X', 'I', 'f', '\0' };

enum class Outcome
{
    ok,
    damaged,
    tooLarge,
    tooCostly,
    noMemory
};

Outcome readPng (png_structp png, png_infop info, png_infop endInfo, PngSource& source, PixelSink& sink, int& warnings)
{
    // A plain int, not the Outcome being built: it must keep its value across the jump.
    volatile int failure = (int) Outcome::damaged;

    if (setjmp (png_jmpbuf (png)) != 0)
        return (Outcome) failure;

    png_set_read_fn (png, &source, readPngBytes);
    // libpng refuses a larger header itself, before it allocates anything for the rows.
    png_set_user_limits (png, (png_uint_32) maxSide, (png_uint_32) maxSide);
    // The chunks libpng still keeps are small by their kind, and kept few.
    png_set_chunk_malloc_max (png, 8 * 1024 * 1024);
    png_set_chunk_cache_max (png, 256);
    png_set_keep_unknown_chunks (png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks (png, PNG_HANDLE_CHUNK_NEVER, unusedPngChunks, (int) (sizeof (unusedPngChunks) / 5));
    // A damaged chunk of any kind refuses the file. What libpng counts as benign (a time stamp
    // or colour value of the wrong length, found in pictures from some editors) only drops that
    // chunk's information.
    png_set_crc_action (png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);

    png_read_info (png, info);

    const auto width = png_get_image_width (png, info);
    const auto height = png_get_image_height (png, info);
    if (width < 1 || height < 1)
        return Outcome::damaged;
    if (width > (png_uint_32) maxSide || height > (png_uint_32) maxSide)
        return Outcome::tooLarge;

    // Whatever the file holds becomes 8-bit BGRA, the byte order of JUCE's ARGB pixels here.
    png_set_expand (png);
    png_set_strip_16 (png);
    png_set_gray_to_rgb (png);
    png_set_add_alpha (png, 0xff, PNG_FILLER_AFTER);
    png_set_bgr (png);
    png_set_interlace_handling (png);
    png_read_update_info (png, info);

    if (png_get_rowbytes (png, info) != (size_t) width * 4)
        return Outcome::damaged;

    failure = (int) Outcome::noMemory;
    if (! sink.allocate (width, height, 4))
        return Outcome::noMemory;
    failure = (int) Outcome::damaged;

    png_read_image (png, sink.rows.get());
    // With an info struct of its own, every chunk after the image data is read and checked too.
    warnings = 0;
    png_read_end (png, endInfo);
    return warnings == 0 ? Outcome::ok : Outcome::damaged;
}

Outcome decodePng (const void* data, size_t size, PixelSink& sink, size_t& libraryBytes)
{
    if (! pngChunksFit (static_cast<const unsigned char*> (data), size))
        return Outcome::damaged;

    int warnings = 0;
    PngMemory memory;
    png_structp png = png_create_read_struct_2 (PNG_LIBPNG_VER_STRING, &warnings, failPng, countPngWarning,
                                                &memory, allocateForPng, freeForPng);
    if (png == nullptr)
        return Outcome::noMemory;

    png_infop info = png_create_info_struct (png);
    png_infop endInfo = png_create_info_struct (png);
    PngSource source { static_cast<const png_byte*> (data), size, 0 };

    auto outcome = info != nullptr && endInfo != nullptr ? readPng (png, info, endInfo, source, sink, warnings) : Outcome::noMemory;

    png_destroy_read_struct (&png, info != nullptr ? &info : nullptr, endInfo != nullptr ? &endInfo : nullptr);
    libraryBytes = memory.total;
    if (memory.refused && outcome != Outcome::ok)
        outcome = Outcome::tooCostly;
    return outcome;
}

//==============================================================================
// JPEG through libjpeg.
struct JpegErrors
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void failJpeg (j_common_ptr info)
{
    std::longjmp (reinterpret_cast<JpegErrors*> (info->err)->jump, 1);
}

// A warning is corrupt data (a premature end, a bad Huffman code, a missing marker): libjpeg would
// go on with made-up pixels, so it refuses the file like an error. Stray bytes between two
// segments are the exception: libjpeg skips them and loses nothing of the picture, and many
// editors leave a few. Trace messages pass.
void jpegMessage (j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code != JWRN_EXTRANEOUS_DATA)
        failJpeg (info);
}

void quietJpegOutput (j_common_ptr) {}

// A progressive file may hold thousands of tiny scans, each a pass over the whole picture, and a
// few bytes of one can skip thousands of blocks: the decoding work is set by the size and scans
// the file claims, not by its length. Both are bounded before any decoding. The largest photos a
// camera takes, progressive, need a few million block passes; the whole-picture buffer that a
// progressive file needs (limited below) holds at most two million blocks.
constexpr int maxScans = 500;
constexpr juce::int64 maxBlockPasses = 32 * 1024 * 1024;

void limitScans (j_common_ptr info)
{
    if (info->is_decompressor && reinterpret_cast<j_decompress_ptr> (info)->input_scan_number > maxScans)
        failJpeg (info);
}

// The scans of a JPEG and the blocks they decode between them, from its markers, walked as libjpeg
// will meet them. What the walk cannot make sense of is left for libjpeg to refuse.
struct JpegWork
{
    int scans = 0;
    juce::int64 blockPasses = 0;
};

JpegWork jpegWork (const unsigned char* bytes, size_t size)
{
    struct Component
    {
        int id = -1;
        juce::int64 blocks = 0;
    };
    Component components[MAX_COMPONENTS];
    int numComponents = 0;
    JpegWork work;

    size_t position = 2;
    while (position < size)
    {
        // libjpeg skips stray bytes before a marker and any number of fill bytes.
        if (bytes[position] != 0xff)
        {
            ++position;
            continue;
        }
        while (position < size && bytes[position] == 0xff)
            ++position;
        if (position >= size)
            break;
        const auto marker = bytes[position++];
        if (marker == 0xd9)
            break;
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
            continue;
        if (size - position < 2)
            break;
        const size_t length = (size_t) (bytes[position] << 8 | bytes[position + 1]);
        if (length < 2 || length > size - position)
            break;
        const auto* segment = bytes + position + 2;
        const auto segmentLength = length - 2;
        position += length;

        const bool startOfFrame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (startOfFrame && segmentLength >= 6)
        {
            const juce::int64 height = segment[1] << 8 | segment[2];
            const juce::int64 width = segment[3] << 8 | segment[4];
            numComponents = juce::jmin ((int) segment[5], (int) MAX_COMPONENTS, (int) (segmentLength - 6) / 3);
            int maxH = 1, maxV = 1;
            for (int i = 0; i < numComponents; ++i)
            {
                maxH = juce::jmax (maxH, segment[7 + 3 * i] >> 4);
                maxV = juce::jmax (maxV, segment[7 + 3 * i] & 15);
            }
            for (int i = 0; i < numComponents; ++i)
            {
                const juce::int64 h = juce::jmax (1, segment[7 + 3 * i] >> 4);
                const juce::int64 v = juce::jmax (1, segment[7 + 3 * i] & 15);
                const auto blocksWide = ((width * h + maxH - 1) / maxH + 7) / 8;
                const auto blocksHigh = ((height * v + maxV - 1) / maxV + 7) / 8;
                components[i] = { segment[6 + 3 * i], blocksWide * blocksHigh };
            }
        }
        else if (marker == 0xda && segmentLength >= 1)
        {
            ++work.scans;
            const int inScan = juce::jmin ((int) segment[0], (int) (segmentLength - 1) / 2);
            for (int s = 0; s < inScan; ++s)
                for (int i = 0; i < numComponents; ++i)
                    if (components[i].id == segment[1 + 2 * s])
                        work.blockPasses += components[i].blocks;

            // The coded data run to the next marker: 0xff followed by neither a stuffed zero nor
            // a restart marker.
            while (size - position >= 2
                   && ! (bytes[position] == 0xff && bytes[position + 1] != 0x00 && (bytes[position + 1] < 0xd0 || bytes[position + 1] > 0xd7)))
                ++position;
        }
    }
    return work;
}

Outcome readJpeg (jpeg_decompress_struct& jpeg, JpegErrors& errors, jpeg_progress_mgr& progress,
                  const void* data, size_t size, PixelSink& sink)
{
    volatile int failure = (int) Outcome::damaged;

    if (setjmp (errors.jump) != 0)
        return (Outcome) failure;

    jpeg_create_decompress (&jpeg);
    // The whole-picture buffers of a progressive file count against this; with no backing store,
    // going past it is an error rather than a swap to disk.
    jpeg.mem->max_memory_to_use = 256L * 1024 * 1024;
    // The walk of the markers has counted the scans; this is the guard should libjpeg meet more.
    progress.progress_monitor = limitScans;
    jpeg.progress = &progress;

    jpeg_mem_src (&jpeg, static_cast<const unsigned char*> (data), (unsigned long) size);

    if (jpeg_read_header (&jpeg, TRUE) != JPEG_HEADER_OK)
        return Outcome::damaged;
    if (jpeg.image_width < 1 || jpeg.image_height < 1)
        return Outcome::damaged;

    // Print work: libjpeg hands CMYK (and turns YCCK into it); the pixels are made RGB below.
    const bool cmyk = jpeg.jpeg_color_space == JCS_CMYK || jpeg.jpeg_color_space == JCS_YCCK;
    jpeg.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;

    // The largest of libjpeg's eighths that fits: the decoder reads a large picture scaled down
    // from the start, never at the size the header claims.
    bool fits = false;
    for (unsigned int eighths = 8; eighths >= 1 && ! fits; --eighths)
    {
        jpeg.scale_num = eighths;
        jpeg.scale_denom = 8;
        jpeg_calc_output_dimensions (&jpeg);
        fits = jpeg.output_width <= (JDIMENSION) maxSide && jpeg.output_height <= (JDIMENSION) maxSide;
    }
    if (! fits)
        return Outcome::tooLarge;

    jpeg_start_decompress (&jpeg);

    const int components = cmyk ? 4 : 3;
    if (jpeg.output_components != components || jpeg.output_width < 1 || jpeg.output_height < 1
        || jpeg.output_width > (JDIMENSION) maxSide || jpeg.output_height > (JDIMENSION) maxSide)
        return Outcome::damaged;

    failure = (int) Outcome::noMemory;
    if (! sink.allocate (jpeg.output_width, jpeg.output_height, (unsigned int) components))
        return Outcome::noMemory;
    failure = (int) Outcome::damaged;
    // Adobe's programs, which write nearly all CMYK files, store the inks inverted and say so
    // with their marker.
    sink.layout = ! cmyk ? PixelSink::Layout::rgb : jpeg.saw_Adobe_marker ? PixelSink::Layout::invertedCmyk : PixelSink::Layout::cmyk;

    while (jpeg.output_scanline < jpeg.output_height)
        if (jpeg_read_scanlines (&jpeg, sink.rows.get() + jpeg.output_scanline, jpeg.output_height - jpeg.output_scanline) == 0)
            return Outcome::damaged;

    // Reads on to the end marker, which checks the rest of the file.
    jpeg_finish_decompress (&jpeg);
    return Outcome::ok;
}

Outcome decodeJpeg (const void* data, size_t size, PixelSink& sink)
{
    const auto work = jpegWork (static_cast<const unsigned char*> (data), size);
    if (work.scans > maxScans || work.blockPasses > maxBlockPasses)
        return Outcome::tooCostly;

    jpeg_decompress_struct jpeg {};
    JpegErrors errors {};
    jpeg_progress_mgr progress {};

    jpeg.err = jpeg_std_error (&errors.manager);
    errors.manager.error_exit = failJpeg;
    errors.manager.emit_message = jpegMessage;
    errors.manager.output_message = quietJpegOutput;

    const auto outcome = readJpeg (jpeg, errors, progress, data, size, sink);
    jpeg_destroy_decompress (&jpeg);
    return outcome;
}

//==============================================================================
enum class Format
{
    png,
    jpeg,
    gif,
    other
};

Format formatOf (const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*> (data);
    if (size >= 8 && png_sig_cmp (bytes, 0, 8) == 0)
        return Format::png;
    if (size >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff)
        return Format::jpeg;
    if (size >= 6 && (std::memcmp (bytes, "GIF87a", 6) == 0 || std::memcmp (bytes, "GIF89a", 6) == 0))
        return Format::gif;
    return Format::other;
}

juce::Image toImage (const PixelSink& sink)
{
    using Layout = PixelSink::Layout;
    juce::Image image (juce::Image::ARGB, sink.width, sink.height, false);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    // Paper lit through its inks: each ink takes its share of what its colour and black leave.
    const auto throughInk = [] (int ink, int black) { return (juce::uint8) ((255 - ink) * (255 - black) / 255); };

    for (int y = 0; y < sink.height; ++y)
    {
        const auto* row = sink.rows[y];
        for (int x = 0; x < sink.width; ++x)
        {
            juce::PixelARGB pixel;
            switch (sink.layout)
            {
                case Layout::bgra:
                    pixel = juce::PixelARGB (row[4 * x + 3], row[4 * x + 2], row[4 * x + 1], row[4 * x]);
                    break;
                case Layout::rgb:
                    pixel = juce::PixelARGB (0xff, row[3 * x], row[3 * x + 1], row[3 * x + 2]);
                    break;
                case Layout::cmyk:
                case Layout::invertedCmyk:
                {
                    const auto* inks = row + 4 * x;
                    const int flip = sink.layout == Layout::invertedCmyk ? 255 : 0;
                    const int black = flip ^ inks[3];
                    pixel = juce::PixelARGB (0xff, throughInk (flip ^ inks[0], black), throughInk (flip ^ inks[1], black),
                                             throughInk (flip ^ inks[2], black));
                    break;
                }
            }
            pixel.premultiply();
            *reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y)) = pixel;
        }
    }
    return image;
}

ImageReader::Result refused (const juce::String& reason, size_t libraryBytes = 0)
{
    return { {}, reason, libraryBytes };
}
} // namespace

namespace ImageReader
{
Result decode (const void* data, size_t size, Role role)
{
    if (data == nullptr || size == 0)
        return refused ("The file is empty.");
    if ((juce::int64) size > maxFileBytes)
        return refused (tooLargeFile);

    const auto format = formatOf (data, size);

    if (format == Format::gif)
        return refused ("GIF pictures are not taken: choose a PNG or JPEG.");
    if (role == Role::thumbnail && format != Format::png)
        return refused ("A thumbnail must be a PNG picture.");
    if (format == Format::other)
        return refused ("Not a PNG or JPEG picture.");

    // A PNG claiming more than the limit is told apart from a damaged one by its header's size.
    if (format == Format::png && size >= 24 && std::memcmp (static_cast<const char*> (data) + 12, "IHDR", 4) == 0)
    {
        const auto* header = static_cast<const unsigned char*> (data) + 16;
        if (png_get_uint_32 (header) > (png_uint_32) maxSide || png_get_uint_32 (header + 4) > (png_uint_32) maxSide)
            return refused ("The picture is larger than " + juce::String (maxSide) + " pixels a side.");
    }

    PixelSink sink;
    size_t libraryBytes = 0;
    const auto outcome = format == Format::png ? decodePng (data, size, sink, libraryBytes) : decodeJpeg (data, size, sink);

    switch (outcome)
    {
        case Outcome::ok:        return { toImage (sink), {}, libraryBytes };
        case Outcome::tooLarge:  return refused ("The picture is larger than " + juce::String (maxSide) + " pixels a side.", libraryBytes);
        case Outcome::tooCostly: return refused ("The picture asks for far more decoding work or memory than its size needs.", libraryBytes);
        case Outcome::noMemory:  return refused ("There is not enough memory for the picture.", libraryBytes);
        case Outcome::damaged:   break;
    }
    return refused (damagedPicture, libraryBytes);
}

Result read (const juce::File& file, Role role)
{
    RegularFile::Failure failure;
    const auto in = RegularFile::open (file, &failure);
    if (in == nullptr)
    {
        switch (failure)
        {
            case RegularFile::Failure::missing:    return refused ("The file does not exist.");
            // A link to a device or a pipe named like a picture would be read for ever, or wait
            // for ever.
            case RegularFile::Failure::notRegular: return refused ("The file is not a regular file.");
            case RegularFile::Failure::unreadable:
            case RegularFile::Failure::none:       break;
        }
        return refused ("The file cannot be read.");
    }
    return read (*in, role);
}

Result read (RegularFile::Input& in, Role role)
{
    if (in.getTotalLength() > maxFileBytes)
        return refused (tooLargeFile);

    // The stream gives no more than the file held when opened; the bound stays all the same.
    juce::MemoryBlock bytes;
    in.setPosition (0);
    in.readIntoMemoryBlock (bytes, (ssize_t) maxFileBytes + 1);
    if (in.readFailed())
        return refused ("The file cannot be read.");
    if ((juce::int64) bytes.getSize() > maxFileBytes)
        return refused (tooLargeFile);

    return decode (bytes.getData(), bytes.getSize(), role);
}

bool roleFromName (const juce::String& name, Role& role)
{
    if (name == "cover")
        role = Role::cover;
    else if (name == "thumbnail")
        role = Role::thumbnail;
    else
        return false;
    return true;
}
} // namespace ImageReader
