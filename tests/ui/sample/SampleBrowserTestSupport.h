#pragma once

#include "files/AudioFileTestSupport.h"
#include "library/SampleBrowserModel.h"
#include "support/UiTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace quenloft_test
{
// A small sample library in a temporary folder, scanned by the real model:
//   "Alpha": metadata; keys.wav (Keys), kick.wav (alias "Big Kick", Drums), pad.wav (Keys, Tonal),
//            and a red thumbnail;
//   "Empty": no samples;
//   "Solo":  one.wav, no metadata.
struct SampleLibrary
{
    SampleLibrary()
    {
        for (const auto* name : { "Alpha/keys.wav", "Alpha/kick.wav", "Alpha/pad.wav", "Solo/one.wav" })
            writeWav (root.getChildFile (name), makeSquare (1, 64, 0.1f));
        root.getChildFile ("Empty").createDirectory();
        root.getChildFile ("Alpha/metadata.json").replaceWithText (R"({"samples": [
            {"filename": "kick.wav", "alias": "Big Kick", "tags": ["Drums"]},
            {"filename": "pad.wav", "tags": ["Keys", "Tonal"]},
            {"filename": "keys.wav", "tags": ["Keys"]}]})");

        juce::Image thumb (juce::Image::ARGB, 8, 4, true);
        thumb.clear (thumb.getBounds(), juce::Colours::red);
        juce::FileOutputStream stream (root.getChildFile ("Alpha/thumb.png"));
        juce::PNGImageFormat().writeImageToStream (thumb, stream);
        stream.flush();

        model.scanLibrary();
        drainMessages();
    }

    ~SampleLibrary() { root.deleteRecursively(); }

    int packIndex (const juce::String& name) const
    {
        for (int i = 0; i < model.packs.size(); ++i)
            if (model.packs.getReference (i).name == name)
                return i;
        return -1;
    }

    juce::File file (const juce::String& relativePath) const { return root.getChildFile (relativePath); }

    static juce::File makeRoot()
    {
        auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("ql-samplebrowser-" + juce::Uuid().toString());
        dir.createDirectory();
        return dir;
    }

    juce::File root = makeRoot();
    SampleBrowserModel model { root };
};

// The file names of a list of items, in order.
inline std::vector<std::string> namesOf (const juce::Array<const SampleItem*>& items)
{
    std::vector<std::string> names;
    for (const auto* item : items)
        names.push_back (item != nullptr ? item->fileName.toStdString() : std::string ("<none>"));
    return names;
}

// The most opaque pixel of an area (unpremultiplied): over a clear background, antialiased text or
// strokes keep their colour's red, green and blue at every coverage, and reach its alpha where fully
// covered.
inline juce::Colour strongestPixel (const juce::Image& image, juce::Rectangle<int> area)
{
    juce::Colour strongest = juce::Colours::transparentBlack;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > strongest.getAlpha())
                strongest = image.getPixelAt (x, y);
    return strongest;
}

// Red, green and blue within the tolerance, alpha at most the colour's (and not faint).
inline ::testing::AssertionResult drawnIn (juce::Colour pixel, juce::Colour colour)
{
    const auto near = [] (int a, int b) { return std::abs (a - b) <= 6; };
    if (near (pixel.getRed(), colour.getRed()) && near (pixel.getGreen(), colour.getGreen()) && near (pixel.getBlue(), colour.getBlue())
        && pixel.getAlpha() <= colour.getAlpha() + 2 && pixel.getAlpha() >= colour.getAlpha() / 2)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << pixel.toDisplayString (true) << " is not drawn in " << colour.toDisplayString (true);
}

// Mouse events delivered straight to a list box's row (the component under a click), in the
// order the framework sends them.
struct RowMouse
{
    explicit RowMouse (juce::ListBox& listBox) : box (listBox) {}

    // The framework's own row component (the parent of the model's row component).
    juce::Component& row (int index)
    {
        auto* custom = box.getComponentForRowNumber (index);
        jassert (custom != nullptr);
        return *custom->getParentComponent();
    }

    void click (int index) { press (row (index), 1); }

    void doubleClick (int index)
    {
        auto& r = row (index);
        press (r, 1);
        press (r, 2);
        r.mouseDoubleClick (event (r, 2, false));
    }

    // A click on the list box itself, where no row lies (below the last one).
    void clickBelowTheRows() { press (box, 1); }
    void doubleClickBelowTheRows (juce::Component& listener)
    {
        press (box, 1);
        press (box, 2);
        listener.mouseDoubleClick (event (box, 2, false)); // what the list box passes on to its mouse listeners
    }

    // A press that moves before it is released.
    static void drag (juce::Component& c)
    {
        c.mouseDown (event (c, 1, false));
        c.mouseUp (event (c, 1, true));
    }

    static void press (juce::Component& c, int clicks)
    {
        c.mouseDown (event (c, clicks, false));
        c.mouseUp (event (c, clicks, false));
    }

    static juce::MouseEvent event (juce::Component& c, int clicks, bool dragged)
    {
        const auto at = c.getLocalBounds().getCentre().toFloat();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), dragged ? at + juce::Point<float> (20.0f, 0.0f) : at,
                                 juce::ModifierKeys(), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, at, now, clicks, dragged);
    }

    juce::ListBox& box;
};
} // namespace quenloft_test
