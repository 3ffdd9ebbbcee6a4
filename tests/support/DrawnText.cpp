/*
 * Catches the text a component draws by painting it into a GlyphRecorder, a software renderer
 * whose drawGlyph notes each glyph's character, font, ink, origin and clip and then draws it as
 * usual. group joins consecutive glyphs of one font and line into DrawnText runs, puts a blank
 * where the gap is wide, and marks runs whose ink leaves the component or its shown part.
 * shownPart, forEachShownComponent and the viewport checks judge what a user could see. The popup
 * helpers open combo box menus, run the message loop so their windows appear, and close them
 * again.
 */
#include "support/DrawnText.h"

#include "support/UiTestSupport.h"

#include <cxxabi.h>
#include <cstdlib>
#include <map>
#include <typeinfo>

namespace quenloft_test
{
namespace
{
// The characters a typeface's glyph numbers stand for, worked out once per typeface from the
// printable ASCII range and the few other characters the interface writes.
juce::juce_wchar characterOf (const juce::Font& font, int glyph)
{
    // The tables last for the whole process and are keyed by typeface name and style. Fonts
    // without a typeface share the table under "?".
    static std::map<juce::String, std::map<int, juce::juce_wchar>> tables;
    auto* typeface = font.getTypefacePtr().get();
    const auto key = typeface != nullptr ? typeface->getName() + "/" + typeface->getStyle() : juce::String ("?");
    auto& table = tables[key];
    // Each character is shaped alone and kept only when it yields exactly one glyph, so characters
    // without a glyph are left out. When two characters give the same glyph number, the first one
    // stays, because emplace does not overwrite.
    if (table.empty())
    {
        juce::String characters;
        for (juce::juce_wchar c = 33; c < 127; ++c)
            characters += juce::String::charToString (c);
        characters += juce::String (juce::CharPointer_UTF8 ("\xc3\xa9\xc3\xa8\xc3\xbc\xc3\xb6\xc3\xa4\xe2\x80\xa6\xc2\xb0\xc3\x97\xe2\x80\x93"));
        for (auto p = characters.getCharPointer(); ! p.isEmpty(); ++p)
        {
            juce::Array<int> glyphs;
            juce::Array<float> offsets;
            font.getGlyphPositions (juce::String::charToString (*p), glyphs, offsets);
            if (glyphs.size() == 1)
                table.emplace (glyphs[0], *p);
        }
    }
    const auto found = table.find (glyph);
    return found != table.end() ? found->second : (juce::juce_wchar) '?';
}

juce::Rectangle<float> inkOf (const juce::Font& font, int glyph, const juce::AffineTransform& transform)
{
    auto typeface = font.getTypefacePtr();
    if (typeface == nullptr)
        return {};
    juce::Path outline;
    typeface->getOutlineForGlyph (glyph, outline);
    if (outline.isEmpty())
        return {};
    // Outlines are in units of the font height. They are scaled by the height, and across by the
    // horizontal scale, before the draw transform places them: at height 14, an outline 0.5 units
    // wide becomes 7 pixels.
    const auto h = font.getHeight();
    return outline.getBounds().transformedBy (juce::AffineTransform::scale (h * font.getHorizontalScale(), h).followedBy (transform));
}

// A software renderer that notes each glyph it draws with where it lands and the clip it met.
class GlyphRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    struct Glyph
    {
        juce::juce_wchar character;
        juce::Font font;
        juce::Rectangle<float> ink;
        juce::Point<float> origin;
        juce::Rectangle<int> clip;
    };

    void drawGlyph (int glyphNumber, const juce::AffineTransform& transform) override
    {
        const auto& font = getFont();
        // The origin is the transform's translation, which is where this glyph is placed after
        // every transform the Graphics applied.
        glyphs.push_back ({ characterOf (font, glyphNumber), font, inkOf (font, glyphNumber, transform),
                            { transform.getTranslationX(), transform.getTranslationY() }, getClipBounds() });
        // The base renderer still draws the glyph, so the image is a real rendering.
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, transform);
    }

    std::vector<Glyph> glyphs;
};

juce::String demangled (const char* name)
{
    int status = 0;
    char* readable = abi::__cxa_demangle (name, nullptr, nullptr, &status);
    // __cxa_demangle returns a malloc'd string or null. On failure the raw type name is used, and
    // std::free of null does nothing.
    const juce::String result (status == 0 && readable != nullptr ? readable : name);
    std::free (readable);
    return result;
}

bool sameLine (const GlyphRecorder::Glyph& a, const GlyphRecorder::Glyph& b)
{
    // At height 14 a glyph still joins the run when its origin lies up to 16.8 pixels past the
    // previous glyph's ink, on the same baseline to within half a pixel.
    return a.font.getTypefaceName() == b.font.getTypefaceName() && std::abs (a.font.getHeight() - b.font.getHeight()) < 0.01f
        && std::abs (a.origin.y - b.origin.y) < 0.5f && b.origin.x >= a.origin.x
        && b.origin.x <= a.ink.getRight() + 1.2f * a.font.getHeight();
}

bool outside (juce::Rectangle<float> ink, juce::Rectangle<float> area)
{
    // Antialiasing and rounding of the outline's bounds: a hair over the edge is no cut.
    constexpr float tolerance = 1.0f;
    // Empty ink, as from a glyph with no outline, never counts as outside.
    return ! ink.isEmpty()
        && (ink.getX() < area.getX() - tolerance || ink.getRight() > area.getRight() + tolerance
            || ink.getY() < area.getY() - tolerance || ink.getBottom() > area.getBottom() + tolerance);
}

// A scroll bar that draws something a user can see: a look-and-feel may leave it blank.
bool barShows (juce::ScrollBar& bar)
{
    // Bars under two pixels across are judged not shown without painting them.
    if (bar.getWidth() < 2 || bar.getHeight() < 2)
        return false;
    juce::Image image (juce::Image::ARGB, bar.getWidth(), bar.getHeight(), true);
    {
        juce::Graphics g (image);
        bar.paintEntireComponent (g, true);
    }
    // Any pixel of the transparent image at least half opaque counts as drawn.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() >= 0x80)
                return true;
    return false;
}

// The part of the component that it and its ancestors up to top leave on screen, in its coordinates.
juce::Rectangle<int> shownPart (const juce::Component& component, const juce::Component& top)
{
    auto area = component.getLocalBounds();
    for (auto* p = component.getParentComponent(); p != nullptr; p = p->getParentComponent())
    {
        // Each ancestor's bounds are mapped into the component's coordinates and intersected with
        // the area. The loop stops after top, so ancestors above it never clip. If top is not an
        // ancestor, every ancestor up to the root is applied.
        area = area.getIntersection (component.getLocalArea (p, p->getLocalBounds()));
        if (p == &top)
            break;
    }
    return area;
}
} // namespace

bool DrawnText::endsInEllipsis (const juce::StringArray& textsEndingInDots) const
{
    // Both three full stops and the single ellipsis character count, once trailing whitespace is
    // trimmed.
    if (! text.trimEnd().endsWith ("...") && ! text.trimEnd().endsWith (juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6"))))
        return false;
    // Texts that end in dots on purpose are compared trimmed and without regard to case, and such
    // a text is not reported.
    for (const auto& allowed : textsEndingInDots)
        if (text.trim().equalsIgnoreCase (allowed.trim()))
            return false;
    return true;
}

namespace
{
std::vector<DrawnText> group (const std::vector<GlyphRecorder::Glyph>& glyphs, juce::Rectangle<float> bounds, juce::Rectangle<float> shown)
{
    std::vector<DrawnText> texts;
    const GlyphRecorder::Glyph* previous = nullptr;
    for (const auto& glyph : glyphs)
    {
        // A run starts at the first glyph and wherever sameLine fails. Inside a run, a gap wider
        // than 0.2 font heights after the previous ink becomes one blank, which at height 14 means
        // more than 2.8 pixels.
        if (previous == nullptr || ! sameLine (*previous, glyph))
            texts.push_back ({ {}, glyph.ink, glyph.font.getHeight() });
        else if (glyph.origin.x > previous->ink.getRight() + 0.2f * glyph.font.getHeight())
            texts.back().text << ' ';

        auto& t = texts.back();
        t.text << juce::String::charToString (glyph.character);
        // A run that began with empty ink takes the first non-empty ink instead of a union with an
        // empty rectangle.
        t.ink = t.ink.isEmpty() ? glyph.ink : t.ink.getUnion (glyph.ink);
        // The flags stick: one glyph past an edge marks the whole run.
        t.outsideComponent = t.outsideComponent || outside (glyph.ink, bounds);
        t.outsideShownPart = t.outsideShownPart || outside (glyph.ink, shown);
        previous = &glyph;
    }
    return texts;
}
} // namespace

std::vector<DrawnText> textDrawnBy (juce::Component& component, const juce::Component& top, float scale)
{
    const auto shown = shownPart (component, top);
    // A component with nothing left visible draws no text.
    if (shown.isEmpty())
        return {};

    const auto size = component.getLocalBounds().toFloat() * scale;
    // Each side of the image is at least one pixel, so a zero-sized component still gets an image.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt (size.getWidth())), juce::jmax (1, juce::roundToInt (size.getHeight())), true);
    GlyphRecorder recorder (image);
    {
        juce::Graphics g (recorder);
        g.addTransform (juce::AffineTransform::scale (scale));
        // The clip is set after the scale, so the shown part is given in component coordinates.
        g.reduceClipRegion (shown);
        // A known default font is set before paint, for text drawn without choosing one.
        g.setFont (juce::Font (14.0f));
        // paint and paintOverChildren are called directly, not paintEntireComponent, so children's
        // text stays out.
        component.paint (g);
        component.paintOverChildren (g);
    }
    return group (recorder.glyphs, component.getLocalBounds().toFloat(), shown.toFloat());
}

std::vector<DrawnText> textDrawnWith (const std::function<void (juce::Graphics&)>& paint, juce::Rectangle<int> area)
{
    // The image reaches from the origin to the area's far corner, so drawing at the area's own
    // coordinates lands inside it. The area serves as both the component's bounds and its shown
    // part.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, area.getRight()), juce::jmax (1, area.getBottom()), true);
    GlyphRecorder recorder (image);
    {
        juce::Graphics g (recorder);
        g.reduceClipRegion (area);
        paint (g);
    }
    return group (recorder.glyphs, area.toFloat(), area.toFloat());
}

void forEachShownComponent (juce::Component& top, const std::function<void (juce::Component&)>& visit)
{
    std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
    {
        // A hidden, zero-sized or fully clipped component is skipped together with all of its
        // descendants.
        if (! c.isVisible() || c.getWidth() <= 0 || c.getHeight() <= 0 || shownPart (c, top).isEmpty())
            return;
        visit (c);
        for (auto* child : c.getChildren())
            walk (*child);
    };
    walk (top);
}

bool insideScrollingViewport (const juce::Component& component, const juce::Component& top)
{
    for (auto* p = component.getParentComponent(); p != nullptr && p != &top; p = p->getParentComponent())
    {
        if (auto* viewport = dynamic_cast<juce::Viewport*> (p))
        {
            // Only ancestors below top are checked. A bar counts when it is visible and barShows
            // finds paint in it.
            for (auto* bar : { &viewport->getVerticalScrollBar(), &viewport->getHorizontalScrollBar() })
                if (bar->isVisible() && barShows (*bar))
                    return true;
        }
    }
    return false;
}

bool showsAllOrScrolls (juce::Viewport& viewport)
{
    auto* content = viewport.getViewedComponent();
    if (content == nullptr)
        return true;
    // One pixel of slack is allowed: content 301 pixels tall in a 300-pixel view needs no bar, but
    // 302 does.
    const bool tall = content->getHeight() > viewport.getHeight() + 1;
    const bool wide = content->getWidth() > viewport.getWidth() + 1;
    auto& vertical = viewport.getVerticalScrollBar();
    auto& horizontal = viewport.getHorizontalScrollBar();
    return (! tall || (vertical.isVisible() && barShows (vertical))) && (! wide || (horizontal.isVisible() && barShows (horizontal)));
}

namespace
{
bool isMenuWindow (const juce::Component& c)
{
    // JUCE's menu window is a class of its own, named so and always on top.
    return c.getName() == "menu" && c.isAlwaysOnTop();
}

void closeEveryPopup (juce::Component& host)
{
    juce::PopupMenu::dismissAllActiveMenus();
    // SafePointers are kept because dismissing one call-out may delete another before the loop
    // reaches it.
    std::vector<juce::Component::SafePointer<juce::CallOutBox>> boxes;
    forEachShownComponent (host, [&] (juce::Component& c)
    {
        if (auto* box = dynamic_cast<juce::CallOutBox*> (&c))
            boxes.emplace_back (box);
    });
    // Call-outs may sit on the desktop as well as inside host, so both places are searched.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::CallOutBox*> (juce::Desktop::getInstance().getComponent (i)))
            boxes.emplace_back (box);
    // After the dismissals, the wait below runs up to 20 rounds of 20 ms, until no menu window is
    // left.
    for (auto& box : boxes)
        if (box != nullptr)
            box->dismiss();
    // Menus and call-outs go through the message queue.
    for (int round = 0; round < 20 && ! openMenuWindows (host).empty(); ++round)
        runMessageLoopFor (20);
    runMessageLoopFor (10);
}
} // namespace

std::vector<juce::Component*> openMenuWindows (juce::Component& host)
{
    std::vector<juce::Component*> found;
    forEachShownComponent (host, [&] (juce::Component& c)
    {
        if (isMenuWindow (c))
            found.push_back (&c);
    });
    // Only visible desktop windows are taken. Those inside host have already passed
    // forEachShownComponent.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* c = juce::Desktop::getInstance().getComponent (i); c != nullptr && c->isVisible() && isMenuWindow (*c))
            found.push_back (c);
    return found;
}

void forEachPopupOf (juce::ComboBox& box, juce::Component& host, const std::function<void (const juce::String&)>& visit)
{
    // The box may be deleted while its menu is open or being closed, so it is held by a
    // SafePointer and checked after each close.
    juce::Component::SafePointer<juce::ComboBox> safe (&box);
    box.showPopup();
    runMessageLoopFor (10);
    visit (box.getName() + " menu");
    closeEveryPopup (host);

    if (safe == nullptr)
        return;
    // Combo box menu options need the box's label. The last Label child is used, and without one
    // no sub-menus are opened.
    juce::Label* label = nullptr;
    for (auto* child : box.getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (child))
            label = l;
    if (label == nullptr)
        return;
    for (juce::PopupMenu::MenuItemIterator items (*box.getRootMenu()); items.next();)
    {
        auto& item = items.getItem();
        if (item.subMenu == nullptr)
            continue;
        // The sub-menu is copied into a menu of its own and shown with the box's look-and-feel and
        // options.
        juce::PopupMenu sub (*item.subMenu);
        sub.setLookAndFeel (&box.getLookAndFeel());
        sub.showMenuAsync (box.getLookAndFeel().getOptionsForComboBoxPopupMenu (box, *label));
        runMessageLoopFor (10);
        visit (box.getName() + " menu > " + item.text);
        closeEveryPopup (host);
        if (safe == nullptr)
            return;
    }
}

juce::String pathOf (const juce::Component& component, const juce::Component& top)
{
    juce::StringArray names;
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
    {
        // Each step is named by its name, else its component ID, else its demangled class name.
        // Names are inserted at the front so the path reads from top down. Without top in the
        // chain, the path runs to the root.
        const auto name = c->getName().isNotEmpty() ? c->getName() : (c->getComponentID().isNotEmpty() ? c->getComponentID() : demangled (typeid (*c).name()));
        names.insert (0, name);
        if (c == &top)
            break;
    }
    return names.joinIntoString (" > ");
}
} // namespace quenloft_test
