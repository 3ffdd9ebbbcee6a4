#include "library/ImageReader.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace
{
using ImageReader::maxSide;

const juce::String damagedPicture ("The picture is damaged or not a picture this program reads.");

// Where a decoder puts its pixels: sized by the decoder once the header has been read and the
// size settled. It lives in the caller's frame, so a jump back on an error skips no destructor.
struct PixelSink
{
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

// Counted, not printed: what libpng only warns about is fine before the image data (a colour
// profile slightly off), but after it means chunks that are out of place or broken.
void countPngWarning (png_structp png, png_const_charp)
{
    if (auto* warnings = static_cast<int*> (png_get_error_ptr (png)))
        ++*warnings;
}

enum class Outcome
{
    ok,
    damaged,
    tooLarge,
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
    // Ancillary chunks (text, colour profiles) are kept small and few: a file could otherwise ask
    // for gigabytes of them before the first pixel.
    png_set_chunk_malloc_max (png, 8 * 1024 * 1024);
    png_set_chunk_cache_max (png, 256);
    // A damaged chunk of any kind refuses the file. What libpng counts as benign (a colour
    // profile it knows to be slightly off, common in pictures from photo editors) only drops that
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

Outcome decodePng (const void* data, size_t size, PixelSink& sink)
{
    int warnings = 0;
    png_structp png = png_create_read_struct (PNG_LIBPNG_VER_STRING, &warnings, failPng, countPngWarning);
    if (png == nullptr)
        return Outcome::noMemory;

    png_infop info = png_create_info_struct (png);
    png_infop endInfo = png_create_info_struct (png);
    PngSource source { static_cast<const png_byte*> (data), size, 0 };

    const auto outcome = info != nullptr && endInfo != nullptr ? readPng (png, info, endInfo, source, sink, warnings) : Outcome::noMemory;

    png_destroy_read_struct (&png, info != nullptr ? &info : nullptr, endInfo != nullptr ? &endInfo : nullptr);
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
// go on with made-up pixels, so it refuses the file like an error. Trace messages pass.
void jpegMessage (j_common_ptr info, int level)
{
    if (level < 0)
        failJpeg (info);
}

void quietJpegOutput (j_common_ptr) {}

// A progressive file may hold thousands of tiny scans, each a pass over the whole picture.
constexpr int maxScans = 500;

void limitScans (j_common_ptr info)
{
    if (info->is_decompressor && reinterpret_cast<j_decompress_ptr> (info)->input_scan_number > maxScans)
        failJpeg (info);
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
    progress.progress_monitor = limitScans;
    jpeg.progress = &progress;

    jpeg_mem_src (&jpeg, static_cast<const unsigned char*> (data), (unsigned long) size);

    if (jpeg_read_header (&jpeg, TRUE) != JPEG_HEADER_OK)
        return Outcome::damaged;
    if (jpeg.image_width < 1 || jpeg.image_height < 1)
        return Outcome::damaged;

    jpeg.out_color_space = JCS_RGB;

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

    if (jpeg.output_components != 3 || jpeg.output_width < 1 || jpeg.output_height < 1
        || jpeg.output_width > (JDIMENSION) maxSide || jpeg.output_height > (JDIMENSION) maxSide)
        return Outcome::damaged;

    failure = (int) Outcome::noMemory;
    if (! sink.allocate (jpeg.output_width, jpeg.output_height, 3))
        return Outcome::noMemory;
    failure = (int) Outcome::damaged;

    while (jpeg.output_scanline < jpeg.output_height)
        if (jpeg_read_scanlines (&jpeg, sink.rows.get() + jpeg.output_scanline, jpeg.output_height - jpeg.output_scanline) == 0)
            return Outcome::damaged;

    // Reads on to the end marker, which checks the rest of the file.
    jpeg_finish_decompress (&jpeg);
    return Outcome::ok;
}

Outcome decodeJpeg (const void* data, size_t size, PixelSink& sink)
{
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

juce::Image toImage (const PixelSink& sink, Format format)
{
    juce::Image image (juce::Image::ARGB, sink.width, sink.height, false);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < sink.height; ++y)
    {
        const auto* row = sink.rows[y];
        for (int x = 0; x < sink.width; ++x)
        {
            juce::PixelARGB pixel;
            if (format == Format::png)
                pixel = juce::PixelARGB (row[4 * x + 3], row[4 * x + 2], row[4 * x + 1], row[4 * x]);
            else
                pixel = juce::PixelARGB (0xff, row[3 * x], row[3 * x + 1], row[3 * x + 2]);
            pixel.premultiply();
            *reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y)) = pixel;
        }
    }
    return image;
}

ImageReader::Result refused (const juce::String& reason)
{
    return { {}, reason };
}
} // namespace

namespace ImageReader
{
Result decode (const void* data, size_t size, Role role)
{
    if (data == nullptr || size == 0)
        return refused ("The file is empty.");
    if ((juce::int64) size > maxFileBytes)
        return refused ("The file is larger than 4 MB.");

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
    const auto outcome = format == Format::png ? decodePng (data, size, sink) : decodeJpeg (data, size, sink);

    switch (outcome)
    {
        case Outcome::ok:       return { toImage (sink, format), {} };
        case Outcome::tooLarge: return refused ("The picture is larger than " + juce::String (maxSide) + " pixels a side.");
        case Outcome::noMemory: return refused ("There is not enough memory for the picture.");
        case Outcome::damaged:  break;
    }
    return refused (damagedPicture);
}

Result read (const juce::File& file, Role role)
{
    if (! file.existsAsFile())
        return refused ("The file does not exist.");
    if (file.getSize() > maxFileBytes)
        return refused ("The file is larger than 4 MB.");

    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return refused ("The file cannot be read.");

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
