/*
 * Builds on the palette-bar look and leaves its combo box blank by drawing nothing in it.
 */
#include "ui/lookandfeel/ModAmountLookAndFeel.h"

ModAmountLookAndFeel::ModAmountLookAndFeel (SourceInfo& s) : PaletteBarLookAndFeel (s) {}

void ModAmountLookAndFeel::drawComboBox (juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&) {}
