#pragma once

#include <juce_graphics/juce_graphics.h>

// The interface's embedded typeface (Inter). It is parsed once, on first use, and then shared by
// every control, look-and-feel and dialog for the rest of the process: each parse holds its own
// copy of the font file, so loading it per component multiplied the cost by every list row.
juce::Typeface::Ptr interfaceTypeface();
