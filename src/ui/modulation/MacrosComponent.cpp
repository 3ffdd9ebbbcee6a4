/*
 * Builds the macro strip: one handle per macro, bound to the model's macro parameters, a title,
 * and an overlay added last so it lies above them. The title colour comes from manageColors, which
 * the palette registration calls on palette changes, and paintOverChildren outlines the strip.
 * resized lays everything out left to right at fixed widths.
 */
#include "ui/modulation/MacrosComponent.h"

#include <algorithm>

MacrosComponent::MacrosComponent (SourceInfo& source, Parameters* parameters, DragAndDropManager& drags)
    : overlay (source), sourceInfo (&source), paletteRegistration (source, this)
{
    // parameters is dereferenced without a check, so it must be non-null.
    const MacroMod* macros[] = { &parameters->macro1, &parameters->macro2, &parameters->macro3, &parameters->macro4 };
    for (int i = 0; i < 4; ++i)
    {
        // The handles get labels "1" to "4" and ids firstMacroId + i, i.e. 16 to 19.
        auto& handle = *handles.emplace_back (std::make_unique<SimpleSourceComponent> (
            source, juce::String (i + 1), firstMacroId + i, drags, *macros[i]->macro));
        addAndMakeVisible (handle);
        handle.educationalText = "Click and drag to assign parameters to Macro controls";
    }

    title.setText ("MACROS", juce::dontSendNotification);
    title.setFont (source.interfaceFont (16.0f).withExtraKerningFactor (0.1f));
    addAndMakeVisible (title);

    addAndMakeVisible (overlay);
    overlay.thinLeft = true;
    overlay.thinTop = true;
    overlay.thinBottom = true;
    overlay.thinRight = false;

    // Called once here so the title is coloured before any palette notification arrives.
    manageColors();
}

MacrosComponent::~MacrosComponent()
{
    // The handles go last to first.
    while (! handles.empty())
        handles.pop_back();
}

void MacrosComponent::manageColors()
{
    title.setColour (juce::Label::textColourId, sourceInfo->colour (36));
}

void MacrosComponent::paintOverChildren (juce::Graphics& g)
{
    g.setColour (sourceInfo->colour (37));
    g.drawRoundedRectangle (getLocalBounds().toFloat(), 4.0f, 2.0f);
}

void MacrosComponent::resized()
{
    // The widths sum to 8 + 57 + 4 + 4 * 44 = 245 pixels. A wider strip leaves empty space at the
    // right; a narrower one shrinks the last handles.
    auto area = getLocalBounds();
    area.removeFromLeft (8);
    title.setBounds (area.removeFromLeft (57));
    area.removeFromLeft (4);
    for (auto& handle : handles)
        handle->setBounds (area.removeFromLeft (44));
    overlay.setBounds (getLocalBounds());
}
