#include "ui/theme/InterfaceTypeface.h"

#include <BinaryData.h>

juce::Typeface::Ptr interfaceTypeface()
{
    // A function-local static is built once even when two threads ask at the same moment, and
    // the typeface's reference count is atomic, so handing out pointers is safe from any thread.
    static const juce::Typeface::Ptr shared =
        juce::Typeface::createSystemTypefaceFor (BinaryData::InterRegular_otf, (size_t) BinaryData::InterRegular_otfSize);
    return shared;
}
