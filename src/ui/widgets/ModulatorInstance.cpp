/*
 * Builds the widgets of one routing row and the small text button it uses for the modulator's name
 * and polarity. The row's amount knob writes the stored routing's amount straight into the matrix
 * record and reports each change through the callbacks it was given. Polarity, power and remove go
 * through matrix calls that may rebuild the list and destroy the row, so their handlers copy what
 * they need first. Layout is a fixed left-to-right strip, and the bin icon is recoloured whenever
 * the palette changes.
 */
#include "ui/widgets/ModulatorInstance.h"

#include "ui/theme/InterfaceTypeface.h"

#include <BinaryData.h>

#include <algorithm>

DropdownButton::DropdownButton (SourceInfo& source, juce::String textToShow)
    : sourceInfo (source),
      text (std::move (textToShow)),
      typeface (interfaceTypeface()),
      font (juce::Font (typeface).withHeight (8.0f))
{
}

void DropdownButton::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void DropdownButton::paint (juce::Graphics& g)
{
    // The text is clipped to the bounds and ends in an ellipsis when it does not fit.
    g.setColour (sourceInfo.colour (colourIndex));
    g.setFont (font);
    g.drawText (text, getLocalBounds().toFloat(), justification, true);
}

namespace
{
// Both labels of a row share this font, spaced out slightly, at their own heights.
juce::Font rowFont (SourceInfo& source, float height)
{
    auto font = source.interfaceFont (height);
    font.setExtraKerningFactor (0.1f);
    return font;
}
} // namespace

// The row keeps only the record's id and reads the record's fields once, here; the matrix is
// queried by id afterwards.
ModulatorInstance::ModulatorInstance (SourceInfo& source, QuenloftCore::Mod& record, ModMatrix& matrixToUse,
                                      std::function<void (float, bool)> amountChange, std::function<void()> amountDragEnd)
    : sourceName (source, source.sourceName (record.modifierId).toUpperCase()),
      polarity (source, record.bipolar ? juce::String (juce::CharPointer_UTF8 ("\xe2\x86\x94")) : juce::String (juce::CharPointer_UTF8 ("\xe2\x86\x92"))),
      powerButton (source),
      removeButton ("remove" + juce::String (record.id), juce::DrawableButton::ImageFitted),
      amountKnob (source),
      matrix (matrixToUse),
      sourceInfo (source),
      modId (record.id),
      onAmountChange (std::move (amountChange)),
      onAmountDragEnd (std::move (amountDragEnd)),
      paletteRegistration (source, this)
{
    sourceName.font = rowFont (source, 16.0f);
    sourceName.justification = juce::Justification::centredLeft;

    polarity.font = rowFont (source, 19.0f);
    polarity.justification = juce::Justification::centred;
    polarity.setMouseCursor (juce::MouseCursor::PointingHandCursor);

    // Initial states are set without notification so that building a row never writes back to the
    // matrix.
    powerButton.setToggleState (record.active, juce::dontSendNotification);

    removeButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);

    // Amount -1, 0 and 1 put the knob at 0, 0.5 and 1.
    amountKnob.setValue (knobValueForAmount (record.amount), juce::dontSendNotification);
    amountKnob.centred = true;
    amountKnob.hideCursorWhileDragging = true;
    amountKnob.arcColourIndex = 31;
    amountKnob.tooltipLeft = true;

    // With nested events on, pointer moves over the child widgets reach this row too, so the hover
    // highlight stays while the pointer is over any part of it.
    addMouseListener (this, true);
    addAndMakeVisible (sourceName);
    addAndMakeVisible (polarity);
    addAndMakeVisible (removeButton);
    addAndMakeVisible (amountKnob);
    addAndMakeVisible (powerButton);

    // The drag start reports the current value at once, so the preview appears before the knob has
    // moved.
    amountKnob.onDragStart = [this] { onAmountChange ((float) amountKnob.getValue(), currentBipolar()); };
    amountKnob.onValueChange = [this]
    {
        // Knob 0.75 stores amount 0.5. If the routing has gone from the matrix, only the callback
        // runs.
        const auto v = amountKnob.getValue();
        // The record itself, which the audio thread reads: an atomic store, nobody told.
        if (auto* stored = matrix.getModFromId (modId))
            stored->amount = amountForKnobValue (v);
        onAmountChange ((float) v, currentBipolar());
    };
    amountKnob.onDragEnd = [this] { onAmountDragEnd(); };

    // The three actions below may see the row destroyed inside the matrix call: everything is
    // copied into locals first.
    polarity.onClick = [this, flag = ! record.bipolar]
    {
        auto& m = matrix;
        const auto id = modId;
        const auto bipolar = flag;
        m.editBipolarStateFromId (id, bipolar);
    };
    removeButton.onClick = [this]
    {
        auto& m = matrix;
        const auto id = modId;
        m.removeModification (id);
        // A static call that touches nothing of the row, so it stays valid even if the row is
        // already gone.
        juce::PopupMenu::dismissAllActiveMenus();
    };
    powerButton.onClick = [this]
    {
        auto& m = matrix;
        const auto id = modId;
        // The toggle state is read before the matrix call, because the button may not exist after
        // it.
        const auto active = powerButton.getToggleState();
        m.editActiveStateFromId (id, active);
    };

    // Called once here so the bin has its icon before the first palette change arrives.
    manageColors();
}

ModulatorInstance::~ModulatorInstance()
{
    // Undoes the listener added in the constructor.
    removeMouseListener (this);
}

bool ModulatorInstance::currentBipolar()
{
    // Looked up afresh each time, so that a polarity edit made since the row was built is reported
    // correctly.
    const auto* stored = matrix.getModFromId (modId);
    return stored != nullptr && (bool) stored->bipolar;
}

void ModulatorInstance::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void ModulatorInstance::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void ModulatorInstance::paint (juce::Graphics& g)
{
    polarity.colourIndex = 47;
    if (hovered)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 13));
        // Inset by 4 px so that neighbouring rows' highlights stay apart.
        g.fillRoundedRectangle (getLocalBounds().reduced (4).toFloat(), 4.0f);
    }
}

void ModulatorInstance::resized()
{
    auto area = getLocalBounds().withTrimmedLeft (4).withTrimmedRight (4);
    const auto h = getHeight();
    // Each piece is cut from the left and clamped to the width that is left. A row too narrow for
    // the strip gives the later widgets zero width rather than negative bounds.
    const auto take = [&area] (int width) { return area.removeFromLeft (std::clamp (width, 0, std::max (0, area.getWidth()))); };
    const auto place = [&take, h] (juce::Component& c, int width, int height)
    { c.setBounds (take (width).withHeight (std::max (0, height)).withY (0)); };

    // The gaps and widths add up to 146 px inside the 4 px margins, so the list's 156 px row
    // leaves 2 px spare.
    take (4);
    place (amountKnob, 20, h);
    take (4);
    place (polarity, 20, h - 5);
    take (4);
    place (sourceName, 48, h - 2);
    take (6);
    place (removeButton, 16, h - 1);
    take (8);
    place (powerButton, 16, h - 1);
}

void ModulatorInstance::manageColors()
{
    // The SVG is parsed again on each call; if it fails to parse, the button keeps its previous
    // images.
    auto icon = juce::Drawable::createFromImageData (BinaryData::bin_svg, (size_t) BinaryData::bin_svgSize);
    if (icon == nullptr)
        return;
    icon->replaceColour (juce::Colour (0x66ffffff), sourceInfo.colour (47));
    removeButton.setImages (icon.get());
}
