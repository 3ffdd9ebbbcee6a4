#include <BinaryData.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace
{
struct IconCase
{
    const char* name;
    const char* data;
    int size;
    juce::uint32 strokeColour; // the colour the controls replace (or, for the file icon, draw as is)
    float viewBoxWidth, viewBoxHeight;
};

#define ICON(resource, colour, w, h) IconCase { #resource, BinaryData::resource, BinaryData::resource##Size, colour, w, h }

constexpr juce::uint32 white70 = 0xb2ffffff, white40 = 0x66ffffff, comboPink = 0xff994a8a, black = 0xff000000;

const IconCase icons[] = {
    // Sample slot toggles
    ICON (normalize_svg, white70, 16, 16),
    ICON (lockpitchcorrect_svg, white70, 16, 16),
    ICON (locked_svg, white70, 16, 16),
    ICON (lockunlocked_svg, white70, 16, 16),
    ICON (envmethod_svg, white70, 16, 16),
    ICON (openbrowser_svg, white70, 16, 16),
    ICON (iconleft_svg, white70, 16, 16),
    ICON (iconright_svg, white70, 16, 16),
    ICON (iconx_svg, white70, 16, 16),
    ICON (plus_svg, white70, 16, 16),
    // Drop-down menu marks, power button
    ICON (checkmark_svg, white70, 12, 12),
    ICON (submenuchevron_svg, white70, 16, 16),
    ICON (power_svg, white70, 12, 13),
    // Combo box chevron, tab move icon
    ICON (combochevron_svg, comboPink, 24, 29),
    ICON (move_svg, black, 14, 14),
    // Scaling options dots, "NEW PACK" plus, the sample drop overlay's file icon
    ICON (scalingdots_svg, white40, 12, 12),
    ICON (newpackplus_svg, white40, 16, 16),
    ICON (samplefile_svg, white40, 40, 40),
    // Editor content
    ICON (warning_svg, white40, 16, 16),
    ICON (cornergrip_svg, white40, 16, 16),
    ICON (questionmark_svg, white40, 16, 16),
    ICON (templategrain_svg, white40, 16, 16),
    ICON (templatetonal_svg, white40, 16, 16),
    ICON (templatestretch_svg, white40, 16, 16),
    ICON (templateslice_svg, white40, 16, 16),
    ICON (templatechaos_svg, white40, 16, 16),
    ICON (templaterhythmic_svg, white40, 16, 16),
    ICON (templateinit_svg, white40, 24, 24),
};

#undef ICON

std::unique_ptr<juce::Drawable> parse (const IconCase& icon)
{
    return juce::Drawable::createFromImageData (icon.data, (size_t) icon.size);
}

juce::Image imageFrom (const char* data, int size)
{
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

float alphaAt (const juce::Image& image, float x, float y)
{
    return image.getPixelAt ((int) x, (int) y).getFloatAlpha();
}
} // namespace

TEST (Artwork, EveryIconIsStrokedInTheColourItsControlReplaces)
{
    const juce::Colour other (0xff30c060);

    for (const auto& icon : icons)
    {
        SCOPED_TRACE (icon.name);
        auto drawable = parse (icon);
        ASSERT_NE (drawable, nullptr);

        // The view box is the drawable's own area (the pack list sizes its plus icon from it).
        auto* composite = dynamic_cast<juce::DrawableComposite*> (drawable.get());
        ASSERT_NE (composite, nullptr);
        EXPECT_EQ (composite->getContentArea(), juce::Rectangle<float> (0.0f, 0.0f, icon.viewBoxWidth, icon.viewBoxHeight));

        // Everything drawn lies inside the view box, strokes included.
        const auto drawn = drawable->getDrawableBounds();
        EXPECT_FALSE (drawn.isEmpty());
        EXPECT_TRUE (composite->getContentArea().contains (drawn)) << drawn.toString().toStdString();

        // One colour for the whole icon: after replacing it nothing of it is left, and none of the
        // other recolourable colours is present.
        EXPECT_TRUE (drawable->replaceColour (juce::Colour (icon.strokeColour), other));
        EXPECT_FALSE (drawable->replaceColour (juce::Colour (icon.strokeColour), other));
        for (const auto colour : { white70, white40, comboPink, black })
            EXPECT_FALSE (drawable->replaceColour (juce::Colour (colour), juce::Colours::red)) << juce::String::toHexString ((int) colour);

        // It draws something in the new colour where a control would put it (14 px, centred).
        juce::Image image (juce::Image::ARGB, 24, 24, true);
        {
            juce::Graphics g (image);
            drawable->drawWithin (g, { 5.0f, 5.0f, 14.0f, 14.0f }, juce::RectanglePlacement::centred, 1.0f);
        }

        // Premultiplied storage rounds the channels of partly covered pixels: compare the well
        // covered ones, with a little tolerance.
        int strong = 0, offColour = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                if (pixel.getAlpha() <= 0xc0)
                    continue;

                ++strong;
                if (std::abs (pixel.getRed() - other.getRed()) > 6 || std::abs (pixel.getGreen() - other.getGreen()) > 6
                    || std::abs (pixel.getBlue() - other.getBlue()) > 6)
                    ++offColour;
            }

        EXPECT_EQ (offColour, 0);
        EXPECT_GE (strong, 4);
    }
}

TEST (Artwork, ImagesHaveTheirSizesAndStayWithinTheirShapes)
{
    const auto track = imageFrom (BinaryData::morphtrack_png, BinaryData::morphtrack_pngSize);
    const auto thumb = imageFrom (BinaryData::morphthumb_png, BinaryData::morphthumb_pngSize);
    const auto shadow = imageFrom (BinaryData::knobshadow_png, BinaryData::knobshadow_pngSize);

    struct Case
    {
        const char* name;
        const juce::Image& image;
        int width, height;
    };

    for (const auto& c : { Case { "track", track, 3000, 3000 }, Case { "thumb", thumb, 248, 187 }, Case { "shadow", shadow, 295, 296 } })
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (c.image.isValid());
        EXPECT_EQ (c.image.getWidth(), c.width);
        EXPECT_EQ (c.image.getHeight(), c.height);
        EXPECT_TRUE (c.image.hasAlphaChannel());

        // Soft shapes: clear at the image's corners, so no edge of the rectangle shows.
        for (const auto corner : { juce::Point<int> (0, 0), { c.width - 1, 0 }, { 0, c.height - 1 }, { c.width - 1, c.height - 1 } })
            EXPECT_EQ (c.image.getPixelAt (corner.x, corner.y).getAlpha(), 0) << corner.toString();
    }

    // The track shows the region (872, 180, 1100, 2400) stretched over a 72 x 212 capsule: the
    // region's corners are outside the capsule and must be clear, its middle covered; pink above,
    // blue below.
    const juce::Rectangle<float> region (872.0f, 180.0f, 1100.0f, 2400.0f);
    const auto at = [&] (float u, float v) { return juce::Point<float> (region.getX() + u / 72.0f * region.getWidth(), region.getY() + v / 212.0f * region.getHeight()); };

    for (const auto corner : { at (3, 3), at (69, 3), at (3, 209), at (69, 209) })
        EXPECT_EQ (alphaAt (track, corner.x, corner.y), 0.0f) << corner.toString();

    juce::Colour upper, lower;
    for (const auto& [v, colour] : { std::pair { 50.0f, &upper }, std::pair { 162.0f, &lower } })
    {
        const auto p = at (36.0f, v);
        *colour = track.getPixelAt ((int) p.x, (int) p.y);
        EXPECT_GT (colour->getFloatAlpha(), 0.5f) << v;
    }
    EXPECT_GT (upper.getRed(), upper.getGreen() + 60);
    EXPECT_GT (lower.getBlue(), lower.getRed() + 60);
    EXPECT_GT (upper.getRed(), lower.getRed() + 60);

    // The thumb grip: an opaque disc in the middle, its glow fading out; the shadow: darkest in the
    // middle, black throughout.
    EXPECT_EQ (thumb.getPixelAt (124, 120).getAlpha(), 255);
    EXPECT_GT (alphaAt (thumb, 124, 93), alphaAt (thumb, 124, 170));
    EXPECT_GT (alphaAt (shadow, 147, 150), 0.5f);
    EXPECT_GT (alphaAt (shadow, 147, 150), alphaAt (shadow, 147, 270));
    EXPECT_EQ (shadow.getPixelAt (147, 150).withAlpha ((juce::uint8) 255), juce::Colours::black);
}

TEST (Artwork, InterfaceFontLoadsFromItsEmbeddedBytes)
{
    auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::InterRegular_otf, (size_t) BinaryData::InterRegular_otfSize);
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), "Inter");

    const auto font = juce::Font (typeface).withHeight (16.0f).withExtraKerningFactor (0.1f);
    EXPECT_GT (font.getStringWidthFloat ("MORPH"), 0.0f);
    EXPECT_LT (font.getStringWidthFloat ("I"), font.getStringWidthFloat ("MORPH"));
}
