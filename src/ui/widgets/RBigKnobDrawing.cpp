#include "ui/widgets/RBigKnob.h"

void RBigKnob::paintOverChildren (juce::Graphics&) {}

void RBigKnob::prepareDrawing() {}

void RBigKnob::drawKnobDesign (juce::Graphics&) {}

void RBigKnob::drawKnobDesign_Spacing (juce::Graphics&) {}

void RBigKnob::drawSizeDesign (juce::Graphics&) {}

void RBigKnob::drawScatterDesign (juce::Graphics&) {}

void RBigKnob::drawScanDesign (juce::Graphics&) {}

void RBigKnob::drawMacroDesign (juce::Graphics&) {}

void RBigKnob::drawSpacingBand (juce::Graphics&, juce::Rectangle<float>, float, juce::Colour, juce::Colour) {}

void RBigKnob::drawRings (juce::Graphics&) {}

void RBigKnob::strokeRing (juce::Graphics&, float, float, juce::Colour, juce::PathStrokeType::EndCapStyle) {}

float RBigKnob::scaledValue() const { return 0.0f; }

RBigKnob::RingGeometry RBigKnob::ringGeometry() const { return {}; }

std::pair<float, float> RBigKnob::valueRingAngles() const { return {}; }

std::pair<float, float> RBigKnob::editedAmountRingAngles() const { return {}; }

std::optional<std::pair<float, float>> RBigKnob::liveModulationRingAngles() const { return std::nullopt; }
