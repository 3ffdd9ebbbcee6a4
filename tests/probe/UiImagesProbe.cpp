#include "probe/Probe.h"

#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <BinaryData.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

// The interface's raster images, drawn from formulas and written as PNG into the folder given (the
// repository's resources/ui):
//     quenloft_probe make_ui_images resources/ui
// and a sheet of every embedded icon on the dark and light panel colours, to look at the artwork:
//     quenloft_probe show_ui_artwork /tmp/artwork.png [ZOOM]
namespace
{
float smoothstep (float edge0, float edge1, float x)
{
    const float t = std::clamp ((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

struct Rgb
{
    float r, g, b;
};

Rgb rgb (juce::uint32 argb)
{
    const juce::Colour c (argb);
    return { (float) c.getRed(), (float) c.getGreen(), (float) c.getBlue() };
}

Rgb mix (Rgb a, Rgb b, float t)
{
    return { a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t };
}

// Fills an ARGB image pixel by pixel from a function giving straight (not premultiplied) colour and
// alpha in 0..255 / 0..1. Each channel is rounded to a multiple of `step`: the images are only ever
// shown scaled down, where such steps cannot be seen, and the long runs of equal bytes keep the
// PNG files small.
juce::Image paint (int width, int height, int step, const std::function<void (float x, float y, Rgb&, float& alpha)>& f)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    const auto quantise = [step] (float v)
    {
        const int q = (int) std::lround (std::clamp (v, 0.0f, 255.0f) / (float) step) * step;
        return (juce::uint8) std::min (q, 255);
    };

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            Rgb c { 0.0f, 0.0f, 0.0f };
            float alpha = 0.0f;
            f ((float) x + 0.5f, (float) y + 0.5f, c, alpha);

            const auto a = quantise (alpha * 255.0f);
            auto* p = reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y));

            if (a == 0)
                p->setARGB (0, 0, 0, 0);
            else
            {
                p->setARGB (a, quantise (c.r), quantise (c.g), quantise (c.b));
                p->premultiply();
            }
        }

    return image;
}

// The morph slider's track texture. The slider shows only the region (872, 180, 1100, 2400) of it,
// stretched over its 72 x 212 track, a capsule with fully rounded ends; the texture is therefore
// drawn in the coordinates of that track (u across, v down, in track pixels): a swirl of the first
// sample's pinks over the second sample's blues whose edge fades out just inside the capsule, so
// that the rectangle of the image never shows past the rounded track. Outside the region it is clear.
juce::Image morphTrackTexture()
{
    constexpr float regionX = 872.0f, regionY = 180.0f, regionW = 1100.0f, regionH = 2400.0f;
    constexpr float trackW = 72.0f, trackH = 212.0f, radius = trackW / 2.0f;

    const Rgb plum = rgb (0xff764074), violet = rgb (0xff5742b3), pink = rgb (0xfffa4dc6), purple = rgb (0xffae44ff);
    const Rgb sky = rgb (0xff558ce4), blue = rgb (0xff3663e1), deep = rgb (0xff1241c2);

    return paint (3000, 3000, 4, [&] (float x, float y, Rgb& c, float& alpha)
    {
        const float u = (x - regionX) / regionW * trackW;
        const float v = (y - regionY) / regionH * trackH;

        // Signed distance to the capsule's outline (negative inside).
        const float axisY = std::clamp (v, radius, trackH - radius);
        const float inside = std::hypot (u - radius, v - axisY) - radius;
        const float mask = 1.0f - smoothstep (-9.0f, -1.0f, inside);

        if (mask <= 0.0f)
            return;

        // Turn the plane about the centre, most strongly in the middle: the border between the
        // halves becomes an S and the colour bands curl round it.
        const float cx = u - radius, cy = v - trackH / 2.0f;
        const float turn = 1.7f * std::exp (-(cx * cx + cy * cy) / (55.0f * 55.0f));
        const float wu = cx * std::cos (turn) - cy * std::sin (turn);
        const float wv = cx * std::sin (turn) + cy * std::cos (turn);

        const float bands = 0.5f + 0.5f * std::sin (wu / 11.0f + wv / 19.0f);
        const float glow = 0.5f + 0.5f * std::sin (wu / 17.0f - wv / 13.0f + 1.3f);

        const Rgb upper = mix (mix (purple, pink, bands), plum, 0.45f * (1.0f - glow));
        const Rgb lower = mix (mix (blue, sky, bands), deep, 0.5f * (1.0f - glow));

        const float side = smoothstep (-20.0f, 20.0f, wv);
        c = mix (upper, lower, side);
        // A darker seam where the two halves meet.
        c = mix (c, violet, 0.6f * (1.0f - std::abs (2.0f * side - 1.0f)));

        alpha = mask * (0.72f + 0.28f * glow);
    });
}

// The morph slider's thumb grip: a softly glowing purple-blue disc with three horizontal grip lines.
// Shown 60 px wide on a 52-px thumb: the disc covers more than half of the thumb's width, and the
// glow fades out within the image.
juce::Image morphThumbGrip()
{
    constexpr float cx = 124.0f, cy = 93.5f, discR = 64.0f;
    const Rgb purple = rgb (0xffae44ff), violet = rgb (0xff5742b3), sky = rgb (0xff558ce4), white { 255.0f, 255.0f, 255.0f };

    return paint (248, 187, 1, [&] (float x, float y, Rgb& c, float& alpha)
    {
        const float dx = x - cx, dy = y - cy;
        const float r = std::hypot (dx, dy);

        // The disc: purple at the upper left turning blue at the lower right, lit from above.
        const float diagonal = std::clamp (0.5f + (dx + dy) / (2.8f * discR), 0.0f, 1.0f);
        Rgb disc = mix (purple, sky, diagonal);
        disc = mix (disc, white, 0.22f * std::clamp (-dy / discR, 0.0f, 1.0f));
        disc = mix (disc, violet, 0.35f * smoothstep (0.6f * discR, discR, r));
        const float discAlpha = 1.0f - smoothstep (discR - 1.5f, discR + 0.5f, r);

        // The glow around it fades out before the image's edge.
        const float glowAlpha = 0.55f * std::exp (-std::pow (std::max (0.0f, r - discR) / 13.0f, 1.6f))
                              * (1.0f - smoothstep (86.0f, 93.0f, r));

        c = mix (mix (purple, sky, diagonal), disc, discAlpha);
        alpha = discAlpha + glowAlpha * (1.0f - discAlpha);

        // Three grip lines with round ends, the middle one longest.
        for (const auto& [lineY, halfLength] : { std::pair { -18.0f, 18.0f }, std::pair { 0.0f, 24.0f }, std::pair { 18.0f, 18.0f } })
        {
            const float along = std::max (0.0f, std::abs (dx) - halfLength);
            const float distance = std::hypot (along, dy - lineY);
            const float line = 1.0f - smoothstep (3.5f, 5.0f, distance);
            c = mix (c, white, 0.92f * line);
        }
    });
}

// The shadow under the big knobs: black, densest in the middle and fading to nothing at the rim,
// its centre a little below the image's so that it falls under the knob's lower edge.
juce::Image knobShadow()
{
    constexpr float cx = 147.5f, cy = 151.0f, outer = 143.0f;

    return paint (295, 296, 1, [&] (float x, float y, Rgb& c, float& alpha)
    {
        const float r = std::hypot (x - cx, y - cy) / outer;
        c = { 0.0f, 0.0f, 0.0f };
        alpha = 0.6f * (1.0f - smoothstep (0.45f, 1.0f, r)) * (1.0f - smoothstep (0.8f, 1.0f, r));
    });
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;

    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
    {
        std::fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
        return false;
    }

    std::printf ("%s %d x %d\n", file.getFileName().toRawUTF8(), image.getWidth(), image.getHeight());
    return true;
}

// ---- The instrument-off overlay: an SVG of view box 1734 x 956 whose words are outlines. ----

// A number for SVG text, rounded to two decimals.
juce::String number (float v)
{
    return juce::String (std::round (v * 100.0f) / 100.0f);
}

// A path as SVG path data, its numbers rounded to the given decimals.
juce::String svgPathData (const juce::Path& path, int decimals)
{
    const auto scale = std::pow (10.0f, (float) decimals);
    const auto n = [scale] (float v) { return juce::String (std::round (v * scale) / scale); };
    juce::String d;
    for (juce::Path::Iterator i (path); i.next();)
    {
        using E = juce::Path::Iterator::PathElementType;
        switch (i.elementType)
        {
            case E::startNewSubPath: d << "M" << n (i.x1) << " " << n (i.y1); break;
            case E::lineTo: d << "L" << n (i.x1) << " " << n (i.y1); break;
            case E::quadraticTo: d << "Q" << n (i.x1) << " " << n (i.y1) << " " << n (i.x2) << " " << n (i.y2); break;
            case E::cubicTo:
                d << "C" << n (i.x1) << " " << n (i.y1) << " " << n (i.x2) << " " << n (i.y2) << " " << n (i.x3) << " " << n (i.y3);
                break;
            case E::closePath: d << "Z"; break;
        }
    }
    return d;
}

// The outline of a line of text in the interface font, scaled so that its ink is `height` tall
// (ascender of the capitals to the lowest descender) with its left edge at x and its top at y.
juce::Path textOutline (const juce::String& text, float x, float y, float height, float kerning = 0.0f)
{
    const auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::InterRegular_otf,
                                                                  (size_t) BinaryData::InterRegular_otfSize);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (juce::Font (typeface).withHeight (100.0f).withExtraKerningFactor (kerning), text, 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath (outline);
    const auto ink = outline.getBounds();
    const float scale = height / ink.getHeight();
    outline.applyTransform (juce::AffineTransform::translation (-ink.getX(), -ink.getY()).scaled (scale).translated (x, y));
    return outline;
}

// A line of text and what goes before it, centred as a group on the view box's middle.
float centredStart (float groupWidth) { return 867.0f - groupWidth / 2.0f; }

juce::String bypassOverlaySvg()
{
    constexpr float middle = 867.0f;

    // "Plugin bypassed", its ink between y 457 and 496, centred.
    auto title = textOutline ("Plugin bypassed", 0.0f, 457.0f, 39.0f);
    title.applyTransform (juce::AffineTransform::translation (middle - title.getBounds().getCentreX(), 0.0f));

    // The pointer and "Click anywhere to activate" below it, y 513 to 542.
    auto hint = textOutline ("Click anywhere to activate", 0.0f, 513.0f, 29.0f);
    juce::Path pointer;
    pointer.startNewSubPath (0.0f, 0.0f);
    for (const auto& [px, py] : { std::pair { 0.0f, 22.0f }, { 5.6f, 16.8f }, { 9.4f, 25.4f }, { 12.8f, 23.9f }, { 9.1f, 15.5f }, { 16.6f, 15.5f } })
        pointer.lineTo (px, py);
    pointer.closeSubPath();
    pointer.applyTransform (juce::AffineTransform::scale (29.0f / 25.4f));
    const float gap = 12.0f;
    const float left = centredStart (pointer.getBounds().getWidth() + gap + hint.getBounds().getWidth());
    pointer.applyTransform (juce::AffineTransform::translation (left, 513.0f));
    hint.applyTransform (juce::AffineTransform::translation (left + pointer.getBounds().getWidth() + gap - hint.getBounds().getX(), 0.0f));

    // The logo above: a ring of seven grains and the name, y 416 to 436.
    auto name = textOutline ("QUENLOFT", 0.0f, 419.0f, 14.0f, 0.35f);
    juce::Path grains;
    for (int i = 0; i < 7; ++i)
    {
        const float angle = juce::MathConstants<float>::twoPi * (float) i / 7.0f;
        const float r = 1.6f + 0.25f * (float) i;
        grains.addEllipse (10.0f + 7.5f * std::sin (angle) - r, 10.0f - 7.5f * std::cos (angle) - r, 2.0f * r, 2.0f * r);
    }
    grains.addEllipse (8.0f, 8.0f, 4.0f, 4.0f);
    const float logoLeft = centredStart (20.0f + 10.0f + name.getBounds().getWidth());
    grains.applyTransform (juce::AffineTransform::translation (logoLeft, 416.0f));
    name.applyTransform (juce::AffineTransform::translation (logoLeft + 30.0f - name.getBounds().getX(), 0.0f));

    juce::String svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1734\" height=\"956\" viewBox=\"0 0 1734 956\">\n"
        << "  <rect width=\"1734\" height=\"956\" fill=\"#000000\" fill-opacity=\"0.9\"/>\n"
        << "  <path d=\"M340.2 473.2H517.5M1217.2 473.2H1394.5\" fill=\"none\" stroke=\"#666666\" stroke-width=\"3.8\"/>\n"
        << "  <path fill=\"#666666\" d=\"" << svgPathData (grains, 1) << "\"/>\n"
        << "  <path fill=\"#666666\" d=\"" << svgPathData (name, 1) << "\"/>\n"
        << "  <path fill=\"#E6E6E6\" d=\"" << svgPathData (title, 1) << "\"/>\n"
        << "  <path fill=\"#52FEA3\" d=\"" << svgPathData (pointer, 1) << "\"/>\n"
        << "  <path fill=\"#666666\" d=\"" << svgPathData (hint, 1) << "\"/>\n"
        << "</svg>\n";
    return svg;
}

bool writeText (const juce::String& text, const juce::File& file)
{
    if (! file.replaceWithText (text))
    {
        std::fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
        return false;
    }
    std::printf ("%s %d bytes\n", file.getFileName().toRawUTF8(), (int) file.getSize());
    return true;
}
} // namespace

// The sample browser's icons, written as SVG text: the rows' play and stop (24 x 24, white at
// opacity 0.7), the selected pack's check (13 x 13, opaque white) and the search field's magnifier
// (16 x 16, white at opacity 0.4). The controls swap those exact stroke colours for theme colours.
namespace
{
bool writeSvg (const juce::File& file, const juce::String& svg)
{
    if (! file.replaceWithText (svg, false, false, "\n"))
    {
        std::fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
        return false;
    }

    std::printf ("%s\n", file.getFileName().toRawUTF8());
    return true;
}

juce::String svgDocument (int size, const juce::String& strokeAttributes, const juce::String& shapes)
{
    const auto n = juce::String (size);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + n + "\" height=\"" + n + "\" viewBox=\"0 0 " + n + " " + n + "\">\n"
         + "  <g fill=\"none\" stroke=\"white\" " + strokeAttributes + " stroke-linecap=\"round\" stroke-linejoin=\"round\">\n"
         + shapes
         + "  </g>\n</svg>\n";
}

bool writeSampleBrowserIcons (const juce::File& folder)
{
    return writeSvg (folder.getChildFile ("playsample.svg"),
                     svgDocument (24, "stroke-opacity=\"0.7\" stroke-width=\"2\"", "    <path d=\"M7 4L7 20L20 12Z\"/>\n"))
        && writeSvg (folder.getChildFile ("stopsample.svg"),
                     svgDocument (24, "stroke-opacity=\"0.7\" stroke-width=\"2\"", "    <rect x=\"5\" y=\"5\" width=\"14\" height=\"14\" rx=\"2\" ry=\"2\"/>\n"))
        && writeSvg (folder.getChildFile ("packcheck.svg"),
                     svgDocument (13, "stroke-width=\"1\"", "    <circle cx=\"6.5\" cy=\"6.5\" r=\"6\"/>\n    <path d=\"M4.5 6.5L5.83 7.83L8.5 5.17\"/>\n"))
        && writeSvg (folder.getChildFile ("magnifier.svg"),
                     svgDocument (16, "stroke-opacity=\"0.4\" stroke-width=\"1.33\"", "    <circle cx=\"6.67\" cy=\"6.67\" r=\"4.67\"/>\n    <path d=\"M10 10L14 14\"/>\n"));
}
} // namespace

// The preset bar's artwork, written as SVG text. The name box's chevrons and save icon are stroked
// in the placeholder #994A8A, which the bar swaps for the theme's text colour; the FX bypass icons,
// the menu icon and the two logos carry their own colours.
namespace
{
juce::String presetBarSvg (int width, int height, const juce::String& body)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + juce::String (width) + "\" height=\"" + juce::String (height)
         + "\" viewBox=\"0 0 " + juce::String (width) + " " + juce::String (height) + "\">\n" + body + "</svg>\n";
}

juce::String placeholderStroke (const juce::String& shapes)
{
    return "  <g fill=\"none\" stroke=\"#994A8A\" stroke-width=\"1.5\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n" + shapes + "  </g>\n";
}

// The word mark: a round grain cluster, then QUENLOFT in stroked capitals 9 wide and 13 high.
juce::String logo (const juce::String& colour)
{
    juce::String letters;
    float x = 36.0f;
    const auto X = [&x] (float dx) { return juce::String (x + dx, 1); };
    const char* word = "QUENLOFT";
    for (const char* c = word; *c != 0; ++c, x += 11.5f)
    {
        switch (*c)
        {
            case 'Q': letters << "    <ellipse cx=\"" << X (4.5f) << "\" cy=\"15.5\" rx=\"4.5\" ry=\"6.5\"/>\n    <path d=\"M" << X (6) << " 19L" << X (9.5f) << " 23\"/>\n"; break;
            case 'U': letters << "    <path d=\"M" << X (0) << " 9V17.5A4.5 4.5 0 0 0 " << X (9) << " 17.5V9\"/>\n"; break;
            case 'E': letters << "    <path d=\"M" << X (9) << " 9H" << X (0) << "V22H" << X (9) << "M" << X (0) << " 15.5H" << X (7) << "\"/>\n"; break;
            case 'N': letters << "    <path d=\"M" << X (0) << " 22V9L" << X (9) << " 22V9\"/>\n"; break;
            case 'L': letters << "    <path d=\"M" << X (0) << " 9V22H" << X (9) << "\"/>\n"; break;
            case 'O': letters << "    <ellipse cx=\"" << X (4.5f) << "\" cy=\"15.5\" rx=\"4.5\" ry=\"6.5\"/>\n"; break;
            case 'F': letters << "    <path d=\"M" << X (9) << " 9H" << X (0) << "V22M" << X (0) << " 15.5H" << X (7) << "\"/>\n"; break;
            case 'T': letters << "    <path d=\"M" << X (0) << " 9H" << X (9) << "M" << X (4.5f) << " 9V22\"/>\n"; break;
            default: break;
        }
    }

    return presetBarSvg (129, 31,
                         "  <g opacity=\"0.5\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n"
                             "    <circle cx=\"15.5\" cy=\"15.5\" r=\"11\"/>\n"
                             "    <circle cx=\"11.5\" cy=\"13\" r=\"2.5\" fill=\"" + colour + "\"/>\n"
                             "    <circle cx=\"19\" cy=\"12\" r=\"1.5\" fill=\"" + colour + "\"/>\n"
                             "    <circle cx=\"16.5\" cy=\"19.5\" r=\"2\" fill=\"" + colour + "\"/>\n"
                             + letters + "  </g>\n");
}

bool writePresetBarIcons (const juce::File& folder)
{
    const juce::String power ("    <path d=\"M5.4 5.2A3.6 3.6 0 1 0 10.6 5.2\"/>\n    <path d=\"M8 3.6V8\"/>\n");
    return writeSvg (folder.getChildFile ("presetdown.svg"), presetBarSvg (24, 29, placeholderStroke ("    <path d=\"M8 12.5L12 16.5L16 12.5\"/>\n")))
        && writeSvg (folder.getChildFile ("presetleft.svg"), presetBarSvg (24, 25, placeholderStroke ("    <path d=\"M14 8.5L10 12.5L14 16.5\"/>\n")))
        && writeSvg (folder.getChildFile ("presetright.svg"), presetBarSvg (24, 25, placeholderStroke ("    <path d=\"M10 8.5L14 12.5L10 16.5\"/>\n")))
        && writeSvg (folder.getChildFile ("presetsave.svg"),
                     presetBarSvg (24, 25, placeholderStroke ("    <path d=\"M6 5.5H15.5L18 8V19.5H6Z\"/>\n    <path d=\"M9 5.5V9H14V5.5\"/>\n"
                                                              "    <circle cx=\"12\" cy=\"15\" r=\"2\"/>\n")))
        && writeSvg (folder.getChildFile ("fxon.svg"),
                     presetBarSvg (16, 16, "  <circle cx=\"8\" cy=\"8\" r=\"8\" fill=\"#9A57FF\"/>\n"
                                           "  <g fill=\"none\" stroke=\"white\" stroke-width=\"1.3\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n" + power + "  </g>\n"))
        && writeSvg (folder.getChildFile ("fxoff.svg"),
                     presetBarSvg (16, 16, "  <g fill=\"none\" stroke=\"white\" stroke-opacity=\"0.4\" stroke-width=\"1.3\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n" + power + "  </g>\n"))
        && writeSvg (folder.getChildFile ("menuicon.svg"),
                     svgDocument (24, "stroke-opacity=\"0.7\" stroke-width=\"1.5\"", "    <path d=\"M6.66667 8H17.3333M6.66667 12H17.3333M6.66667 16H17.3333\"/>\n"))
        && writeSvg (folder.getChildFile ("logodark.svg"), logo ("#8A8A8A"))
        && writeSvg (folder.getChildFile ("logolight.svg"), logo ("#5A6B85"));
}
} // namespace

// The preset browser's and preset dialogs' artwork: row dots and stars, the pack buttons, the
// SAVE and CANCEL pills (their words as outlines of the interface font, so that they need no font
// at run time) and the generic pack picture. The controls swap the exact colours written here.
namespace
{
juce::String svgOpen (int width, int height)
{
    const auto w = juce::String (width), h = juce::String (height);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h + "\">\n";
}

juce::String strokedGroup (const juce::String& attributes, const juce::String& shapes)
{
    return "  <g fill=\"none\" stroke=\"white\" " + attributes + " stroke-linecap=\"round\" stroke-linejoin=\"round\">\n" + shapes + "  </g>\n";
}

// The word in capitals of the interface font, 8.6 px high from y 12.5, centred in the width.
juce::String wordOutline (const juce::String& word, int width)
{
    const auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::InterRegular_otf, (size_t) BinaryData::InterRegular_otfSize);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (juce::Font (typeface).withHeight (100.0f).withExtraKerningFactor (0.06f), word, 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath (outline);
    const auto bounds = outline.getBounds();
    const float scale = 8.6f / bounds.getHeight();
    outline.applyTransform (juce::AffineTransform::translation (-bounds.getX(), -bounds.getY())
                                .scaled (scale)
                                .translated (((float) width - bounds.getWidth() * scale) * 0.5f, 12.5f));
    return svgPathData (outline, 2);
}

juce::String starPath (float cx, float cy, float outer, float inner)
{
    juce::Path star;
    star.addStar ({ cx, cy }, 5, inner, outer, 0.0f);
    return svgPathData (star, 2);
}

juce::Image genericPackImage()
{
    const Rgb left = rgb (0xff3a2a5c), right = rgb (0xff1d3f5e), glow = rgb (0xff9a57ff);
    return paint (910, 200, 4, [&] (float x, float y, Rgb& c, float& alpha)
    {
        const float u = x / 910.0f, v = y / 200.0f;
        c = mix (left, right, smoothstep (0.0f, 1.0f, u));
        const float dx = (u - 0.72f) * 4.55f, dy = v - 0.35f;
        c = mix (c, glow, 0.55f * std::exp (-(dx * dx + dy * dy) * 3.0f));
        const float wave = 0.5f + 0.5f * std::sin (u * 18.0f + v * 5.0f);
        c = mix (c, rgb (0xff000000), 0.12f * wave * v);
        alpha = 1.0f;
    });
}

bool writePresetBrowserArtwork (const juce::File& folder)
{
    const juce::String importShape = "    <path d=\"M4.5 4V1.5H10.5V7.5H8\"/>\n    <path d=\"M1.5 10.5L7 5M3.5 5H7V8.5\"/>\n";
    const juce::String addShape = "    <rect x=\"6.5\" y=\"6.5\" width=\"11\" height=\"11\" rx=\"1.5\" ry=\"1.5\"/>\n    <path d=\"M12 9.5V14.5M9.5 12H14.5\"/>\n";
    const juce::String disc = "  <circle cx=\"12\" cy=\"12\" r=\"12\" fill=\"white\" fill-opacity=\"0.1\"/>\n";
    const juce::String pill = "<rect x=\"0\" y=\"0\" width=\"51\" height=\"32\" rx=\"16\" ry=\"16\" ";

    const bool icons =
        writeSvg (folder.getChildFile ("presetdots.svg"),
                  svgOpen (24, 25) + strokedGroup ("stroke-opacity=\"0.4\" stroke-width=\"2\"", "    <path d=\"M12 6.5V7.5M12 11.5V12.5M12 16.5V17.5\"/>\n") + "</svg>\n")
        && writeSvg (folder.getChildFile ("staroutline.svg"),
                     svgOpen (16, 16) + strokedGroup ("stroke-opacity=\"0.4\" stroke-width=\"1\"", "    <path d=\"" + starPath (8.0f, 8.6f, 6.8f, 2.9f) + "\"/>\n") + "</svg>\n")
        && writeSvg (folder.getChildFile ("starfilled.svg"),
                     svgOpen (14, 13) + "  <path fill=\"#FFC518\" d=\"" + starPath (7.0f, 7.0f, 6.9f, 2.95f) + "\"/>\n</svg>\n")
        && writeSvg (folder.getChildFile ("importpack.svg"),
                     svgOpen (12, 12) + strokedGroup ("stroke-opacity=\"0.4\" stroke-width=\"1\"", importShape) + "</svg>\n")
        && writeSvg (folder.getChildFile ("importpackhover.svg"),
                     svgOpen (24, 24) + disc + "  <g transform=\"translate(6 6)\">\n"
                         + strokedGroup ("stroke-opacity=\"0.702\" stroke-width=\"1\"", importShape) + "  </g>\n</svg>\n")
        && writeSvg (folder.getChildFile ("addpack.svg"),
                     svgOpen (24, 24) + strokedGroup ("stroke-opacity=\"0.4\" stroke-width=\"1\"", addShape) + "</svg>\n")
        && writeSvg (folder.getChildFile ("addpackhover.svg"),
                     svgOpen (24, 24) + disc + strokedGroup ("stroke-opacity=\"0.4\" stroke-width=\"1\"", addShape) + "</svg>\n")
        && writeSvg (folder.getChildFile ("savepillactive.svg"),
                     svgOpen (51, 32) + "  " + pill + "fill=\"#9A57FF\"/>\n  <path fill=\"white\" d=\"" + wordOutline ("SAVE", 51) + "\"/>\n</svg>\n")
        && writeSvg (folder.getChildFile ("savepillinactive.svg"),
                     svgOpen (51, 32) + "  " + pill + "fill=\"white\" fill-opacity=\"0.05\"/>\n  <path fill=\"white\" fill-opacity=\"0.15\" d=\""
                         + wordOutline ("SAVE", 51) + "\"/>\n</svg>\n")
        && writeSvg (folder.getChildFile ("cancelpill.svg"),
                     svgOpen (67, 32) + "  <rect x=\"0.5\" y=\"0.5\" width=\"66\" height=\"31\" rx=\"15.5\" ry=\"15.5\" fill=\"none\" stroke=\"white\" stroke-opacity=\"0.15\" stroke-width=\"1\"/>\n"
                         + "  <path fill=\"white\" fill-opacity=\"0.7\" d=\"" + wordOutline ("CANCEL", 67) + "\"/>\n</svg>\n");

    return icons && writePng (genericPackImage(), folder.getChildFile ("genericpack.png"));
}
} // namespace

// The preset dialogs' message cards, 273 x 202: a dark card with a title, a message and the pills
// that the overlays' invisible buttons lie over. Every word is an outline of the interface font.
namespace
{
// The text centred on cx with its baseline at y, in the interface font at that pixel height.
juce::String centredTextOutline (const juce::String& text, float height, float cx, float baseline)
{
    const auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::InterRegular_otf, (size_t) BinaryData::InterRegular_otfSize);
    const auto font = juce::Font (typeface).withHeight (height).withExtraKerningFactor (0.02f);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, cx - font.getStringWidthFloat (text) * 0.5f, baseline);
    juce::Path outline;
    glyphs.createPath (outline);
    return svgPathData (outline, 2);
}

// Greedy wrap of the words into lines no wider than maxWidth.
juce::StringArray wrapWords (const juce::String& text, float height, float maxWidth)
{
    const auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::InterRegular_otf, (size_t) BinaryData::InterRegular_otfSize);
    const auto font = juce::Font (typeface).withHeight (height).withExtraKerningFactor (0.02f);
    juce::StringArray lines;
    juce::String line;
    for (const auto& word : juce::StringArray::fromTokens (text, " ", ""))
    {
        const auto candidate = line.isEmpty() ? word : line + " " + word;
        if (line.isNotEmpty() && font.getStringWidthFloat (candidate) > maxWidth)
        {
            lines.add (line);
            line = word;
        }
        else
        {
            line = candidate;
        }
    }
    if (line.isNotEmpty())
        lines.add (line);
    return lines;
}

juce::String textPath (const juce::String& fill, float opacity, const juce::String& data)
{
    return "  <path fill=\"" + fill + "\" fill-opacity=\"" + number (opacity) + "\" d=\"" + data + "\"/>\n";
}

juce::String cardPill (float x, float y, float w, float h, const juce::String& word)
{
    return "  <rect x=\"" + number (x) + "\" y=\"" + number (y) + "\" width=\"" + number (w) + "\" height=\"" + number (h) + "\" rx=\""
         + number (h * 0.5f) + "\" ry=\"" + number (h * 0.5f) + "\" fill=\"none\" stroke=\"white\" stroke-opacity=\"0.15\" stroke-width=\"1\"/>\n"
         + textPath ("white", 0.7f, centredTextOutline (word, 11.0f, x + w * 0.5f, y + h * 0.5f + 4.0f));
}

juce::String messageCard (const juce::String& title, const juce::StringArray& message, const juce::String& pills)
{
    juce::String svg = svgOpen (273, 202);
    svg << "  <defs>\n    <linearGradient id=\"card\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">\n"
        << "      <stop offset=\"0\" stop-color=\"#303136\"/>\n      <stop offset=\"1\" stop-color=\"#2C2D30\"/>\n"
        << "    </linearGradient>\n  </defs>\n"
        << "  <rect x=\"20.6\" y=\"16.6\" width=\"231\" height=\"160\" rx=\"4\" ry=\"4\" fill=\"url(#card)\" stroke=\"white\" stroke-opacity=\"0.05\" stroke-width=\"1\"/>\n"
        << textPath ("white", 0.7f, centredTextOutline (title, 14.0f, 136.5f, 47.0f));
    float baseline = 72.0f;
    for (const auto& line : message)
    {
        svg << textPath ("white", 0.4f, centredTextOutline (line, 11.5f, 136.5f, baseline));
        baseline += 15.0f;
    }
    return svg + pills + "</svg>\n";
}

bool writePresetMessageCards (const juce::File& folder)
{
    const auto initCard = messageCard ("INVALID PRESET NAME",
                                       { "You can't name a preset \"init\".", "Please choose a different name." },
                                       cardPill (98.9f, 124.9f, 66.0f, 31.0f, "CANCEL"));
    const auto continuePill = juce::String ("  <rect x=\"111.6\" y=\"128.6\" width=\"124\" height=\"32\" rx=\"16\" ry=\"16\" fill=\"#9A57FF\"/>\n")
                            + textPath ("white", 1.0f, centredTextOutline ("CONTINUE & SAVE", 11.0f, 111.6f + 62.0f, 128.6f + 20.0f));
    const auto overwriteCard = messageCard ("OVERWRITE PRESET?",
                                            wrapWords ("This preset name is already used in this pack. Saving will overwrite the preset.", 11.5f, 200.0f),
                                            cardPill (37.1f, 129.1f, 66.0f, 31.0f, "CANCEL") + continuePill);
    return writeSvg (folder.getChildFile ("initwarning.svg"), initCard)
        && writeSvg (folder.getChildFile ("overwritepres.svg"), overwriteCard);
}
} // namespace

// The pack dialogs' artwork: the back chevron, the UPLOAD and REPLACE pills of the image picker
// and the card that refuses a reserved pack name. Words are outlines of the interface font.
namespace
{
// A line of text in the interface font, capHeight px high from the top y, centred on cx.
juce::String lineOutline (const juce::String& text, float capHeight, float cx, float top, float maxWidth = 250.0f)
{
    const auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::InterRegular_otf, (size_t) BinaryData::InterRegular_otfSize);
    juce::GlyphArrangement capitals;
    capitals.addLineOfText (juce::Font (typeface).withHeight (100.0f), "H", 0.0f, 0.0f);
    juce::Path reference;
    capitals.createPath (reference);
    float scale = capHeight / reference.getBounds().getHeight();

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (juce::Font (typeface).withHeight (100.0f).withExtraKerningFactor (0.02f), text, 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath (outline);
    const auto bounds = outline.getBounds();
    scale = juce::jmin (scale, maxWidth / bounds.getWidth());
    outline.applyTransform (juce::AffineTransform::translation (-bounds.getX(), -reference.getBounds().getY())
                                .scaled (scale)
                                .translated (cx - bounds.getWidth() * scale * 0.5f, top));
    return svgPathData (outline, 2);
}

juce::String outlinedPill (int width, const juce::String& word)
{
    const auto w = juce::String (width - 1);
    return svgOpen (width, 32) + "  <rect x=\"0.5\" y=\"0.5\" width=\"" + w + "\" height=\"31\" rx=\"15.5\" ry=\"15.5\" fill=\"none\" stroke=\"white\" stroke-opacity=\"0.15\" stroke-width=\"1\"/>\n"
         + "  <path fill=\"white\" fill-opacity=\"0.7\" d=\"" + wordOutline (word, width) + "\"/>\n</svg>\n";
}

juce::String reservedNameCard()
{
    juce::String svg = svgOpen (273, 202);
    svg << "  <defs>\n"
           "    <linearGradient id=\"card\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\"><stop offset=\"0\" stop-color=\"#303136\"/><stop offset=\"1\" stop-color=\"#2C2D30\"/></linearGradient>\n"
           "  </defs>\n"
           // The soft shadow: a few widening, fading copies of the card below it.
           "  <rect x=\"18.6\" y=\"20.6\" width=\"235\" height=\"164\" rx=\"6\" fill=\"black\" fill-opacity=\"0.12\"/>\n"
           "  <rect x=\"16.6\" y=\"20.6\" width=\"239\" height=\"168\" rx=\"8\" fill=\"black\" fill-opacity=\"0.08\"/>\n"
           "  <rect x=\"14.6\" y=\"20.6\" width=\"243\" height=\"172\" rx=\"10\" fill=\"black\" fill-opacity=\"0.05\"/>\n"
           "  <rect x=\"20.6\" y=\"16.6\" width=\"231\" height=\"160\" rx=\"4\" fill=\"url(#card)\" stroke=\"white\" stroke-opacity=\"0.05\" stroke-width=\"1\"/>\n";
    // The card is 231 wide; its texts keep 16 clear on either side.
    constexpr float cardText = 199.0f;
    svg << "  <path fill=\"white\" fill-opacity=\"0.7\" d=\"" << lineOutline ("INVALID PACK NAME", 10.0f, 136.1f, 36.0f, cardText) << "\"/>\n";
    // Every name the card refuses, each line well inside the card.
    svg << "  <path fill=\"white\" fill-opacity=\"0.4\" d=\"" << lineOutline ("\"all\", \"factory\" and \"_temp_\"", 8.0f, 136.1f, 64.0f, cardText)
        << lineOutline ("are kept for the program.", 8.0f, 136.1f, 80.0f, cardText)
        << lineOutline ("Please choose a different name.", 8.0f, 136.1f, 96.0f, cardText) << "\"/>\n";
    svg << "  <g transform=\"translate(103.1 129.1)\">\n"
           "    <rect x=\"0.5\" y=\"0.5\" width=\"66\" height=\"31\" rx=\"15.5\" ry=\"15.5\" fill=\"none\" stroke=\"white\" stroke-opacity=\"0.15\" stroke-width=\"1\"/>\n"
           "    <path fill=\"white\" fill-opacity=\"0.7\" d=\"" << wordOutline ("CANCEL", 67) << "\"/>\n  </g>\n</svg>\n";
    return svg;
}

// A centred pill with its word, outlined (CANCEL) or filled.
juce::String pillAt (float x, float y, int width, int height, const juce::String& word, const juce::String& fill)
{
    juce::String svg;
    svg << "  <g transform=\"translate(" << number (x) << " " << number (y) << ")\">\n";
    if (fill.isEmpty())
        svg << "    <rect x=\"0.5\" y=\"0.5\" width=\"" << (width - 1) << "\" height=\"" << (height - 1) << "\" rx=\"15.5\" ry=\"15.5\" fill=\"none\" stroke=\"white\" stroke-opacity=\"0.15\" stroke-width=\"1\"/>\n"
            << "    <path fill=\"white\" fill-opacity=\"0.7\" d=\"" << wordOutline (word, width) << "\"/>\n";
    else
        svg << "    <rect width=\"" << width << "\" height=\"" << height << "\" rx=\"16\" ry=\"16\" fill=\"" << fill << "\"/>\n"
            << "    <path fill=\"white\" d=\"" << wordOutline (word, width) << "\"/>\n";
    return svg + "  </g>\n";
}

// The delete confirmation's message: bin, two lines, CANCEL and the red pill.
juce::String deleteMessage (int width, const juce::String& first, const juce::String& second, float cancelX, float redX, int redWidth, const juce::String& redWord)
{
    const float cx = (float) width * 0.5f;
    juce::String svg = svgOpen (width, 120);
    // A clear backdrop: the confirmation centres the picture by its content, which is then all of it.
    svg << "  <rect width=\"" << width << "\" height=\"120\" fill=\"black\" fill-opacity=\"0\"/>\n";
    svg << "  <g transform=\"translate(" << number (cx - 8.0f) << " 3)\">\n"
        << strokedGroup ("stroke-opacity=\"0.7\" stroke-width=\"1.3\"", "    <path d=\"M1 4H15M5.5 4V1.5H10.5V4M3 4L4 17H12L13 4M6.5 7.5V13.5M9.5 7.5V13.5\"/>\n")
        << "  </g>\n";
    svg << "  <path fill=\"white\" d=\"" << lineOutline (first, 8.0f, cx, 45.0f, (float) width - 8.0f) << lineOutline (second, 8.0f, cx, 62.0f, (float) width - 8.0f) << "\"/>\n";
    svg << pillAt (cancelX, 88.5f, 67, 32, "CANCEL", {}) << pillAt (redX, 88.0f, redWidth, 32, redWord, "#FF5757") << "</svg>\n";
    return svg;
}

juce::String overwritePackCard()
{
    juce::String svg = svgOpen (273, 202);
    svg << "  <defs>\n"
           "    <linearGradient id=\"card\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\"><stop offset=\"0\" stop-color=\"#303136\"/><stop offset=\"1\" stop-color=\"#2C2D30\"/></linearGradient>\n"
           "  </defs>\n"
           "  <rect x=\"20.6\" y=\"16.6\" width=\"231\" height=\"160\" rx=\"4\" fill=\"url(#card)\" stroke=\"white\" stroke-opacity=\"0.05\" stroke-width=\"1\"/>\n";
    svg << "  <path fill=\"white\" fill-opacity=\"0.7\" d=\"" << lineOutline ("OVERWRITE PACK?", 10.0f, 136.1f, 40.0f) << "\"/>\n";
    svg << "  <path fill=\"white\" fill-opacity=\"0.4\" d=\"" << lineOutline ("This pack name is already in use. ", 8.0f, 136.1f, 72.0f)
        << lineOutline ("Saving will overwrite the pack.", 8.0f, 136.1f, 88.0f) << "\"/>\n";
    svg << pillAt (37.1f, 129.1f, 67, 32, "CANCEL", {}) << pillAt (111.6f, 128.6f, 124, 32, "CONTINUE & SAVE", "#9A57FF") << "</svg>\n";
    return svg;
}

bool writePackDialogArtwork (const juce::File& folder)
{
    const bool messages = writeSvg (folder.getChildFile ("deletepresetmessage.svg"),
                                    deleteMessage (224, "Are you sure you want to delete this preset?", juce::CharPointer_UTF8 ("This can\xe2\x80\x99t be undone."),
                                                   21.66f, 96.16f, 110, "DELETE PRESET"))
                       && writeSvg (folder.getChildFile ("deletepackmessage.svg"),
                                    deleteMessage (263, "Are you sure you want to delete this pack?",
                                                   juce::CharPointer_UTF8 ("All it\xe2\x80\x99s presets will be deleted. This can\xe2\x80\x99t be undone."),
                                                   13.62f, 88.12f, 162, "DELETE PACK & PRESETS"))
                       && writeSvg (folder.getChildFile ("overwritepack.svg"), overwritePackCard());
    if (! messages)
        return false;

    return writeSvg (folder.getChildFile ("backchevron.svg"),
                     svgOpen (24, 24) + strokedGroup ("stroke-opacity=\"0.7\" stroke-width=\"1.5\"", "    <path d=\"M14.5 7L9.5 12L14.5 17\"/>\n") + "</svg>\n")
        && writeSvg (folder.getChildFile ("uploadpill.svg"), outlinedPill (67, "UPLOAD"))
        && writeSvg (folder.getChildFile ("replacepill.svg"), outlinedPill (72, "REPLACE"))
        && writeSvg (folder.getChildFile ("packnamewarning.svg"), reservedNameCard());
}
} // namespace

QL_PROBE (make_ui_images)
{
    if (argc < 1)
    {
        std::fprintf (stderr, "usage: make_ui_images OUTPUT_FOLDER\n");
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (argv[0]);
    output.createDirectory();
    if (! writeSampleBrowserIcons (output))
        return 1;
    if (! writePresetBarIcons (output))
        return 1;
    if (! writePresetBrowserArtwork (output))
        return 1;
    if (! writePresetMessageCards (output))
        return 1;
    if (! writePackDialogArtwork (output))
        return 1;

    const bool written = writeText (bypassOverlaySvg(), output.getChildFile ("bypassoverlay.svg")) && writePng (morphTrackTexture(), output.getChildFile ("morphtrack.png"))
                      && writePng (morphThumbGrip(), output.getChildFile ("morphthumb.png"))
                      && writePng (knobShadow(), output.getChildFile ("knobshadow.png"));
    return written ? 0 : 1;
}

QL_PROBE (show_ui_artwork)
{
    if (argc < 1)
    {
        std::fprintf (stderr, "usage: show_ui_artwork OUTPUT_PNG [ZOOM]\n");
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;

    std::vector<std::pair<juce::String, juce::MemoryBlock>> icons;
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        if (juce::String (BinaryData::originalFilenames[i]).endsWith (".svg"))
        {
            int bytes = 0;
            const char* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], bytes);
            icons.emplace_back (BinaryData::originalFilenames[i], juce::MemoryBlock (data, (size_t) bytes));
        }

    // Each icon at the sizes the controls draw it (about 10 to 16 px) and large, on the dark and
    // light panel colours, recoloured to a light and a dark text colour like the controls do.
    constexpr int sizes[] = { 10, 14, 20, 48 };
    constexpr int cell = 64, label = 150;
    const int columns = (int) std::size (sizes) * 2;
    constexpr int imageBand = 250;
    const int iconsHeight = (int) icons.size() * cell;
    juce::Image sheet (juce::Image::RGB, label + columns * cell, iconsHeight + imageBand, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff303136));
    g.setColour (juce::Colour (0xffe2e8f0));
    g.fillRect (label + (int) std::size (sizes) * cell, 0, (int) std::size (sizes) * cell, sheet.getHeight());

    for (size_t row = 0; row < icons.size(); ++row)
    {
        const int y = (int) row * cell;
        g.setColour (juce::Colours::white);
        g.setFont (14.0f);
        g.drawText (icons[row].first, 6, y, label - 8, cell, juce::Justification::centredLeft);

        for (int column = 0; column < columns; ++column)
        {
            auto drawable = juce::Drawable::createFromImageData (icons[row].second.getData(), icons[row].second.getSize());
            if (drawable == nullptr)
                continue;

            const bool light = column >= (int) std::size (sizes);
            const auto target = light ? juce::Colour (0xff62748e) : juce::Colour (0xb2ffffff);
            for (const auto from : { juce::Colour (0x66ffffff), juce::Colour (0xb2ffffff), juce::Colour (0xff994a8a), juce::Colours::black })
                drawable->replaceColour (from, target);

            const int size = sizes[column % (int) std::size (sizes)];
            const auto area = juce::Rectangle<float> ((float) (label + column * cell + (cell - size) / 2), (float) (y + (cell - size) / 2), (float) size, (float) size);
            drawable->drawWithin (g, area, juce::RectanglePlacement::centred, 1.0f);
        }
    }

    // Below the icons, the images as the controls show them: the morph track cut from its texture
    // and faded, with the thumb and its grip, and a big knob's body over its shadow.
    auto track = juce::ImageFileFormat::loadFrom (BinaryData::morphtrack_png, BinaryData::morphtrack_pngSize)
                           .getClippedImage ({ 872, 180, 1100, 2400 });
    track.multiplyAllAlphas (0.6f);
    const auto grip = juce::ImageFileFormat::loadFrom (BinaryData::morphthumb_png, BinaryData::morphthumb_pngSize);
    const auto shadow = juce::ImageFileFormat::loadFrom (BinaryData::knobshadow_png, BinaryData::knobshadow_pngSize);

    const struct
    {
        int x;
        juce::Colour display, line, thumb, ring;
    } themes[] = { { label + 20, juce::Colour (0xff222326), juce::Colour (0x26ffffff), juce::Colour (0xff3c3c3e), juce::Colour (0x1affffff) },
                   { label + (int) std::size (sizes) * cell + 20, juce::Colour (0xffe2e8f0), juce::Colour (0x1a000000), juce::Colour (0xffedf2f7), juce::Colour (0x1affffff) } };

    for (const auto& theme : themes)
    {
        const juce::Rectangle<float> trackArea ((float) theme.x, (float) iconsHeight + 20.0f, 72.0f, 212.0f);
        g.setColour (theme.display);
        g.fillRoundedRectangle (trackArea, 36.0f);
        g.drawImage (track, trackArea);
        g.setColour (theme.line);
        g.drawRoundedRectangle (trackArea, 36.0f, 1.0f);

        const float cx = trackArea.getX() + 36.0f, cy = trackArea.getY() + 36.0f + 140.0f * 0.3f;
        g.setColour (theme.thumb);
        g.fillEllipse (cx - 26.0f, cy - 26.0f, 52.0f, 52.0f);
        g.setColour (theme.ring);
        g.drawEllipse (cx - 26.0f, cy - 26.0f, 52.0f, 52.0f, 1.0f);
        g.setOpacity (1.0f);
        g.drawImageWithin (grip, (int) (cx - 30.0f), (int) (cy - 30.0f), 60, 60, juce::RectanglePlacement::centred);

        const juce::Rectangle<float> knob ((float) theme.x + 110.0f, (float) iconsHeight + 60.0f, 120.0f, 120.0f);
        g.drawImage (shadow, knob.reduced (8.0f));
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff55565e), knob.getCentreX(), knob.getY(), juce::Colour (0xff2f3033), knob.getCentreX(), knob.getBottom(), false));
        g.fillEllipse (knob.reduced (22.0f));
    }

    // An optional whole-number zoom shows the pixels of the small sizes.
    const int zoom = argc > 1 ? std::clamp (juce::String (argv[1]).getIntValue(), 1, 8) : 1;
    juce::Image shown (juce::Image::RGB, sheet.getWidth() * zoom, sheet.getHeight() * zoom, false);
    {
        juce::Graphics z (shown);
        z.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        z.drawImageTransformed (sheet, juce::AffineTransform::scale ((float) zoom));
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (argv[0]);
    return writePng (shown, file) ? 0 : 1;
}
