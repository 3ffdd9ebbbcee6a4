/*
 * A look-and-feel whose scroll bars draw only a rounded thumb in a brightened theme colour, and
 * nothing while showThumb is off.
 */
#include "ui/lookandfeel/CustomScrollbar.h"

#include "ui/theme/SourceInfo.h"

CustomScrollbar::CustomScrollbar (SourceInfo& source) : sourceInfo (source) {}

void CustomScrollbar::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int, int width, int,
                                     bool, int thumbStartPosition, int thumbSize, bool, bool)
{
    if (! showThumb)
        return;

    g.setColour (sourceInfo.colour (36).brighter (0.22f));
    // The thumb is drawn at 98% of its length, leaving a small gap at its end.
    g.fillRoundedRectangle ((float) x, (float) thumbStartPosition, (float) width, (float) thumbSize * 0.98f, 4.0f);
}

int CustomScrollbar::getDefaultScrollbarWidth() { return showThumb ? 6 : 1; }
