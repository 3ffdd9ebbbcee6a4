/*
 * Builds the embedded pictures of the preset browser and dialogs from BinaryData and fits them to
 * the theme. make and genericPackImage decode the embedded SVGs and the PNG. followTheme recolours
 * a kept drawable in place, in both directions, while followLightAccent rebuilds a picture and
 * recolours it only for the light theme. thumbnailFile and loadCheckedImage find and read a pack's
 * thumbnail, the reading going through the shared ThumbnailCache.
 */
#include "ui/presets/PresetArtwork.h"

#include "library/LibraryFolders.h"
#include "library/PackImages.h"
#include "library/PresetMetadata.h"
#include "ui/theme/SourceInfo.h"

#include <BinaryData.h>

namespace PresetArtwork
{
std::unique_ptr<juce::Drawable> make (Icon icon)
{
    // createFromImageData yields nullptr for data it cannot parse, so a caller must check what
    // make returns.
    const auto decode = [] (const char* data, int size) { return juce::Drawable::createFromImageData (data, (size_t) size); };

    switch (icon)
    {
        case Icon::dots:            return decode (BinaryData::presetdots_svg, BinaryData::presetdots_svgSize);
        case Icon::outlineStar:     return decode (BinaryData::staroutline_svg, BinaryData::staroutline_svgSize);
        case Icon::filledStar:      return decode (BinaryData::starfilled_svg, BinaryData::starfilled_svgSize);
        case Icon::check:           return decode (BinaryData::packcheck_svg, BinaryData::packcheck_svgSize);
        case Icon::magnifier:       return decode (BinaryData::magnifier_svg, BinaryData::magnifier_svgSize);
        case Icon::importPack:      return decode (BinaryData::importpack_svg, BinaryData::importpack_svgSize);
        case Icon::importPackHover: return decode (BinaryData::importpackhover_svg, BinaryData::importpackhover_svgSize);
        case Icon::addPack:         return decode (BinaryData::addpack_svg, BinaryData::addpack_svgSize);
        case Icon::addPackHover:    return decode (BinaryData::addpackhover_svg, BinaryData::addpackhover_svgSize);
        case Icon::saveActive:      return decode (BinaryData::savepillactive_svg, BinaryData::savepillactive_svgSize);
        case Icon::saveInactive:    return decode (BinaryData::savepillinactive_svg, BinaryData::savepillinactive_svgSize);
        case Icon::cancel:          return decode (BinaryData::cancelpill_svg, BinaryData::cancelpill_svgSize);
    }
    // Reached only for a value outside the enumerators; the caller then gets nullptr.
    return {};
}

juce::Image genericPackImage()
{
    // The image cache keeps one decoded copy for every row that shows it.
    return juce::ImageCache::getFromMemory (BinaryData::genericpack_png, BinaryData::genericpack_pngSize);
}

juce::Colour lightAccent (const SourceInfo& sourceInfo)
{
    return sourceInfo.colour (1, 36);
}

void followTheme (juce::Drawable& drawable, const SourceInfo& sourceInfo, juce::Colour stored)
{
    const auto accent = lightAccent (sourceInfo);
    // The dark branch turns the accent back into stored, so a drawable recoloured under the light
    // theme returns to its stored shade.
    if (sourceInfo.isLight())
        drawable.replaceColour (stored, accent);
    else
        drawable.replaceColour (accent, stored);
}

void followLightAccent (std::unique_ptr<juce::Drawable>& image, const std::function<std::unique_ptr<juce::Drawable>()>& make,
                        const SourceInfo& sourceInfo, std::initializer_list<juce::uint32> shades)
{
    // A fresh picture on every call: after a light-theme swap the shades are merged into one
    // colour and could not be split again, so the dark theme just keeps this new copy.
    image = make();
    if (image == nullptr || ! sourceInfo.isLight())
        return;
    const auto accent = sourceInfo.colour (1, 36);
    for (auto shade : shades)
        image->replaceColour (juce::Colour (shade), accent);
}

juce::File thumbnailFile (const juce::File& settingsFolder, const juce::String& pack)
{
    return LibraryFolders::childInside (settingsFolder.getChildFile (LibraryFiles::thumbsFolderName), pack + ".png");
}

juce::Image loadCheckedImage (const juce::File& file)
{
    return ThumbnailCache::shared().get (file);
}
} // namespace PresetArtwork
