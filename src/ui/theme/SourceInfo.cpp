/*
 * Holds the editor's colours and font and broadcasts theme changes. Two 62-colour themes are built
 * from packed ARGB tables at construction, and colour(n) reads from the one the atomic theme
 * names. Eight static five-colour accent palettes are picked by paletteIndex.
 * parameterValueChanged stores the new theme at once and leaves the broadcast to the message
 * thread, where deliver recolours each listener still registered and then calls onChange.
 * PaletteListenerRegistration ties a listener's time on the list to its own lifetime.
 */
#include "ui/theme/SourceInfo.h"

#include "ui/theme/InterfaceTypeface.h"

#include <algorithm>
#include <cmath>

namespace
{
// aarrggbb, theme colours 0 to 61, six to a row.
constexpr juce::uint32 darkTheme[SourceInfo::numThemeColours] = {
    0x26ffffff, 0x0dffffff, 0xffa86eff, 0xffcf66c9, 0x29ee84e9, 0xfff279ec,
    0x00ff47f6, 0xffff47f6, 0x00cf92cc, 0xff474dff, 0x4c4d51c5, 0xff474dff,
    0x00474dff, 0x004747ff, 0xff4747ff, 0x339747ff, 0x009747ff, 0x1affffff,
    0xffff47f6, 0xff474dff, 0xff474dff, 0xffff47f6, 0xffff47f6, 0xff4759ff,
    0x1affffff, 0x00ffffff, 0x66ffffff, 0xff3c3c3e, 0xff55565e, 0xff3c3d44,
    0xff2f3033, 0xff0fff97, 0x1a0fff97, 0x000fff97, 0xff999999, 0x26ffffff,
    0xb2ffffff, 0xff18181b, 0x33000000, 0xff303136, 0xff2c2d30, 0xff222326,
    0x33000000, 0xff3a3a40, 0x80000000, 0xffffffff, 0xff303136, 0x66ffffff,
    0xff1b171a, 0xff764074, 0xff5742b3, 0xfffa4dc6, 0xffae44ff, 0xff282126,
    0xff6763ab, 0xff558ce4, 0xff3663e1, 0xff1241c2, 0xff000000, 0xffffffff,
    0x36000000, 0xffffffff,
};

constexpr juce::uint32 lightTheme[SourceInfo::numThemeColours] = {
    0x1a000000, 0x0d000000, 0xff8b51ff, 0xffeb2ae2, 0x29ee84e9, 0xff000000,
    0xff000000, 0xff000000, 0xff000000, 0xff0cb1fd, 0x4c4d51c5, 0xff000000,
    0xff000000, 0xff000000, 0xff000000, 0x339747ff, 0x009747ff, 0x1affffff,
    0xffff47f6, 0xff474dff, 0xff474dff, 0xffff47f6, 0xffff47f6, 0xff4759ff,
    0x1affffff, 0x00ffffff, 0x66000000, 0xffedf2f7, 0xffedf2f7, 0xffedf2f7,
    0xffedf2f7, 0xff02cc60, 0x1a0fff97, 0x000fff97, 0xff90a1b9, 0x1a000000,
    0xff62748e, 0xffcad5e2, 0x14020618, 0xffe2e8f0, 0xffe2e8f0, 0xffe2e8f0,
    0x33000000, 0xffe2e8f0, 0x1a000000, 0xfff8fafc, 0xffe2e8f0, 0xff708195,
    0xffd5e0ee, 0xff764074, 0xff5742b3, 0xfffa4dc6, 0xffae44ff, 0xff000000,
    0xff6763ab, 0xff558ce4, 0xff3663e1, 0xff1241c2, 0x80000000, 0xff5f5f5f,
    0x4f000000, 0xff6cabe2,
};

// The table is taken by reference to an array of exactly numThemeColours entries, so a table of
// another size does not compile. Entry n becomes theme colour n.
SourceInfo::Theme makeTheme (const juce::uint32 (&argb)[SourceInfo::numThemeColours])
{
    SourceInfo::Theme theme;
    std::transform (std::begin (argb), std::end (argb), theme.begin(), [] (juce::uint32 c) { return juce::Colour (c); });
    return theme;
}

ColorPalette palette (juce::uint32 c0, juce::uint32 c1, juce::uint32 c2, juce::uint32 c3, juce::uint32 c4)
{
    return { { juce::Colour (c0), juce::Colour (c1), juce::Colour (c2), juce::Colour (c3), juce::Colour (c4) } };
}
} // namespace

const ColorPalette SourceInfo::pink = palette (0xffff9ce7, 0xffb623a0, 0xff6b4c65, 0xffffdbf7, 0xffc2cacd);
const ColorPalette SourceInfo::cute = palette (0xffd5b7be, 0xff814d61, 0xff764153, 0xffe7ddd3, 0xff709472);
const ColorPalette SourceInfo::bluey = palette (0xff547497, 0xffbfd9fa, 0xffdae5e8, 0xff2f4862, 0xff727479);
const ColorPalette SourceInfo::purp = palette (0xffa180c4, 0xff5e416f, 0xff443954, 0xffd5bad0, 0xff827f9a);
const ColorPalette SourceInfo::salmon = palette (0xffdc9494, 0xff934b4b, 0xff513636, 0xffc59c82, 0xff94a591);
const ColorPalette SourceInfo::bluey2 = palette (0xff7ca9cb, 0xff3e6185, 0xff34486c, 0xff9d9d9d, 0xffb7ced3);
const ColorPalette SourceInfo::black = palette (0xff252525, 0xff6a6a6a, 0xffa7a7a7, 0xff000000, 0xff3e2c3d);
const ColorPalette SourceInfo::darkPink = palette (0xff560f49, 0xff9d2d7f, 0xffd052aa, 0xff38102e, 0xff556f66);

// The position in this array is the paletteIndex that paletteColour() reads: 0 is pink and 7 is
// darkPink.
const std::array<ColorPalette, 8> SourceInfo::palettes { pink, cute, bluey, purp, salmon, bluey2, black, darkPink };

SourceInfo::SourceInfo (juce::AudioParameterChoice* palettePickerToFollow, std::function<void()> changeCallback)
    : palettePicker (palettePickerToFollow),
      themes { makeTheme (darkTheme), makeTheme (lightTheme) }
{
    jassert (palettePicker != nullptr);
    JUCE_ASSERT_MESSAGE_THREAD

    // The weak-reference master is made here, on the message thread, not lazily by the first post.
    masterReference.getSharedPointer (this);

    // The typeface is the process-wide shared one. font is built from it once, and interfaceFont()
    // hands out copies of it.
    typeface = interfaceTypeface();
    font = juce::Font (typeface);

    palettePicker->addListener (this);
    onChange = std::move (changeCallback);
    // This applies the parameter's current index through the normal path. Index 0 matches the
    // initial theme 0 and returns at once. Index 1 stores the light theme and posts a broadcast,
    // which reaches onChange because onChange was moved in just before.
    parameterValueChanged (0, (float) palettePicker->getIndex());

    sourceNames = { { 1, "lfo1" }, { 2, "lfo2" }, { 3, "lfo3" }, { 4, "env1" }, { 5, "env2" },
                    { 6, "env3" }, { 7, "rand1" }, { 8, "rand2" }, { 9, "note" }, { 10, "velo" },
                    { 11, "mod" }, { 12, "pitch" }, { 13, "cRand" }, { 14, "envF" }, { 15, "caRand" },
                    { 16, "macro1" }, { 17, "macro2" }, { 18, "macro3" }, { 19, "macro4" } };
}

SourceInfo::~SourceInfo()
{
    // Once the parameter's listener lock lets go of us no change is in flight; then the coalesced
    // update is cancelled, and posted broadcasts find the weak reference cleared.
    palettePicker->removeListener (this);
    cancelPendingUpdate();
}

juce::String SourceInfo::sourceName (int modulatorId) const
{
    const auto found = sourceNames.find (modulatorId);
    return found != sourceNames.end() ? found->second : juce::String();
}

void SourceInfo::addListener (PaletteListener* listener)
{
    if (listener != nullptr && std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back (listener);
}

void SourceInfo::removeListener (PaletteListener* listener)
{
    // A listener that is not on the list leaves the list unchanged.
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

void SourceInfo::parameterValueChanged (int, float newValue)
{
    const auto n = juce::jlimit (0, 1, (int) std::round (newValue)); // halves away from zero: 0.5 is light
    // exchange stores the new theme and returns the old one. When the two match, nothing changed,
    // so no broadcast is posted and the listeners do not recolour for a repeated value.
    if (theme.exchange (n) == n)
        return;

    // On the message thread, each change gets its own posted call carrying a copy of the listener
    // list taken now. The weak reference lets that call find that this object has gone and do
    // nothing.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // Told after the current event, with the listeners registered now.
        juce::MessageManager::callAsync ([self = juce::WeakReference<SourceInfo> (this), snapshot = listeners]
                                         {
                                             if (auto* source = self.get())
                                                 source->deliver (snapshot);
                                         });
    }
    else
    {
        // From any other thread, changes made before the message thread gets to the update
        // collapse into one handleAsyncUpdate, which reads the list as it is then.
        triggerAsyncUpdate();
    }
}

void SourceInfo::handleAsyncUpdate()
{
    // The list is copied because deliver walks its snapshot while listeners may add or remove
    // entries in the live vector.
    deliver (std::vector<PaletteListener*> (listeners));
}

void SourceInfo::deliver (const std::vector<PaletteListener*>& snapshot)
{
    // A listener may take others off the list, or end this object, while it recolours itself.
    const juce::WeakReference<SourceInfo> self (this);
    for (auto* listener : snapshot)
    {
        // A listener taken off the list since the snapshot was made is skipped, so a control that
        // removed itself is not called.
        if (std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
            continue;
        listener->manageColors();
        // If a listener's manageColors() destroyed this object, neither the remaining listeners
        // nor onChange are touched.
        if (self.get() == nullptr)
            return;
    }

    // onChange runs once per delivery, after every listener has recoloured.
    if (onChange)
        onChange();
}

// The source is kept as a pointer, and it must outlive the registration because the destructor
// calls into it.
PaletteListenerRegistration::PaletteListenerRegistration (SourceInfo& sourceToJoin, PaletteListener* listenerToAdd)
    : source (&sourceToJoin),
      listener (listenerToAdd)
{
    source->addListener (listener);
}

PaletteListenerRegistration::~PaletteListenerRegistration()
{
    source->removeListener (listener);
}
