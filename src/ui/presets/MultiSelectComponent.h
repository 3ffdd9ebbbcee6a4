#pragma once

#include "library/PresetBrowserModel.h"
#include "ui/widgets/TextFitting.h"
#include "ui/widgets/TooltipClients.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class SourceInfo;
class MultiSelectComponent;

// The three-dots options button of pack and preset rows: any press reports itself.
class TDButton : public juce::Component
{
public:
    explicit TDButton (SourceInfo& sourceInfo);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override {}

    std::function<void (const juce::MouseEvent&)> onPress;
    // Cleared in pack rows, whose dots stay opaque white over the cover.
    bool followsTheme = true;
    SourceInfo& sourceInfo;
    std::unique_ptr<juce::Drawable> icon;
};

// The favourite star of a preset row.
class StarButton : public juce::ToggleButton
{
public:
    explicit StarButton (SourceInfo& sourceInfo);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    SourceInfo& sourceInfo;
    std::unique_ptr<juce::Drawable> filledStar;
    std::unique_ptr<juce::Drawable> outlineStar;
};

// One row of a list (a chip in the tags list), identified by its (name, pack).
class MultiSelectChild : public juce::Component,
                         public EducationalTooltipClient
{
public:
    MultiSelectChild (MultiSelectComponent& owner, SourceInfo& sourceInfo, juce::String name, bool selected, juce::String pack);

    // What a vertical list does with its entry's cover: a path to load, or empty for the
    // generic picture.
    void applyThumbnail (const juce::String& thumbnailPath);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    juce::String getEducationalTooltipText() override { return tooltipText; }

    // The text a pack row hands to the drawing for a given text-rectangle width: the name cut to
    // a length that depends on the width, "..." only when something was cut.
    static juce::String packRowText (const juce::String& name, int textWidth);

    // Where a preset row draws its name: the whole name, in a smaller font when it is long, left
    // of the star and the option dots.
    TextFitting::Placement presetNamePlacement() const;

    juce::String tooltipText;
    juce::String name;
    juce::String pack;
    bool selected = false;
    bool hovered = false;
    bool drawsOutline = true;
    bool isTag = false;
    bool isPack = false;
    SourceInfo& sourceInfo;
    MultiSelectComponent& owner;
    TDButton dotsButton;
    juce::Image thumbnailImage;
    StarButton starButton;
    bool hasThumbnail = false;
};

// One selectable list of the preset browser: packs, tags (chips in one line) or presets. It keeps
// no model: the owner hands the entries and their marks back through setState.
class MultiSelectComponent : public juce::Component
{
public:
    enum Orientation
    {
        horizontal = 0,
        vertical = 1,
        verticalWithFavourites = 2
    };

    MultiSelectComponent (juce::String name, SourceInfo& sourceInfo,
                          std::function<void (juce::String, juce::String)> toggleCallback, Orientation orientation);

    void setState (std::vector<PresetBrowserModel::Info> entries);
    void childToggled (juce::String name, juce::String pack);

    void paint (juce::Graphics&) override {}
    void resized() override;

    // The chips' natural widths at a measuring-font height, and where the chip layout lands.
    int naturalChipWidth (const juce::String& chipName, float fontHeight) const;

    std::function<void (juce::String name, juce::String pack)> toggleCallback;
    std::function<void (juce::String name, juce::String pack)> hoverCallback;
    std::function<void()> doubleClickCallback;
    std::function<void (juce::String name, juce::String pack, bool isFavourite)> favouriteToggleCallback;
    std::function<bool (juce::String name, juce::String pack)> isFavouriteCallback;
    std::function<void (const juce::String& name, const juce::String& pack, juce::MouseEvent event)> rightClickCallback;
    std::vector<std::unique_ptr<MultiSelectChild>> rows;
    SourceInfo& sourceInfo;
    int rowHeight;
    Orientation orientation;
    // The font height the chips were sized for (a horizontal list shrinks it to fit its width).
    float chipFontHeight = 16.0f;

private:
    void layOutChips();
};
