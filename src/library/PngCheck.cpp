#include "library/PngCheck.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace
{
struct Source
{
    const png_byte* data;
    size_t size;
    size_t position;
};

void readFromSource (png_structp png, png_bytep out, png_size_t length)
{
    auto* source = static_cast<Source*> (png_get_io_ptr (png));

    if (length > source->size - source->position)
        png_error (png, "truncated");

    std::memcpy (out, source->data + source->position, length);
    source->position += length;
}

// Quiet: a broken image is an expected outcome here, not something to print.
void failQuietly (png_structp png, png_const_charp)
{
    png_longjmp (png, 1);
}

void ignoreWarning (png_structp, png_const_charp) {}

// Reads every row of every pass into one row buffer. Everything with a destructor lives in the
// caller, so the jump back on an error skips none.
bool readWholeImage (png_structp png, png_infop info, Source& source, juce::HeapBlock<png_byte>& row)
{
    if (setjmp (png_jmpbuf (png)) != 0)
        return false;

    png_set_read_fn (png, &source, readFromSource);
    // libpng refuses a larger header itself, before it allocates anything for the rows.
    png_set_user_limits (png, PngCheck::maxSide, PngCheck::maxSide);
    png_read_info (png, info);

    if (png_get_image_width (png, info) > PngCheck::maxSide || png_get_image_height (png, info) > PngCheck::maxSide)
        return false;

    const int passes = png_set_interlace_handling (png);
    png_read_update_info (png, info);

    row.malloc (png_get_rowbytes (png, info));
    const auto height = png_get_image_height (png, info);

    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row (png, row.get(), nullptr);

    png_read_end (png, nullptr);
    return true;
}
} // namespace

namespace PngCheck
{
bool decodes (const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const png_byte*> (bytes.getData());

    if (bytes.getSize() < 8 || png_sig_cmp (data, 0, 8) != 0)
        return false;

    png_structp png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, failQuietly, ignoreWarning);
    if (png == nullptr)
        return false;

    png_infop info = png_create_info_struct (png);
    Source source { data, bytes.getSize(), 0 };
    juce::HeapBlock<png_byte> row;

    const bool whole = info != nullptr && readWholeImage (png, info, source, row);

    png_destroy_read_struct (&png, info != nullptr ? &info : nullptr, nullptr);
    return whole;
}
} // namespace PngCheck
