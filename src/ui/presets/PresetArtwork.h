#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <initializer_list>
#include <memory>

class SourceInfo;

// The embedded pictures of the preset browser and the preset dialogs.
namespace PresetArtwork
{
enum class Icon
{
    dots,
    outlineStar,
    filledStar,
    check,
    magnifier,
    importPack,
    importPackHover,
    addPack,
    addPackHover,
    saveActive,
    saveInactive,
    cancel
};

std::unique_ptr<juce::Drawable> make (Icon icon);
// The generic pack picture (910 x 200), decoded once.
juce::Image genericPackImage();

// The stored white shades of the pictures, and the colour the light theme swaps in for them.
inline const juce::Colour dimWhite { 0x66ffffffu };
inline const juce::Colour faintWhite { 0x1affffffu };
juce::Colour lightAccent (const SourceInfo& sourceInfo);

// Light theme: `stored` becomes light-theme colour 36; dark theme: back again. The drawable keeps
// the result, so the swap has to be made on every paint.
void followTheme (juce::Drawable& drawable, const SourceInfo& sourceInfo, juce::Colour stored);

// A stored white shade becomes light-theme colour 36 in the light theme. Once two shades share
// that colour they cannot be told apart again, so the picture is rebuilt by make at every call and
// the shades replaced afresh.
void followLightAccent (std::unique_ptr<juce::Drawable>& image, const std::function<std::unique_ptr<juce::Drawable>()>& make,
                        const SourceInfo& sourceInfo, std::initializer_list<juce::uint32> shades);

// The thumbnail file of a pack: name + ".png" in "thumbs" of the settings folder, or no file for a
// name that would lead out of that folder.
juce::File thumbnailFile (const juce::File& settingsFolder, const juce::String& pack);

// A pack thumbnail through the checked reader (a PNG of at most 4096 a side); otherwise an invalid
// image. Decoded once per change of the file (ThumbnailCache), however often it is shown.
juce::Image loadCheckedImage (const juce::File& file);
} // namespace PresetArtwork
