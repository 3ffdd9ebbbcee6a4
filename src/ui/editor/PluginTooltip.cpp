#include "ui/editor/PluginTooltip.h"

#include "ui/theme/InterfaceTypeface.h"
#include "ui/widgets/TooltipClients.h"

#include <algorithm>
#include <cmath>

namespace
{
// Controls that show modulation sources get no hover tooltip.
bool isFiltered (const juce::String& s)
{
    return s.contains ("rand") || s.contains ("env") || s.contains ("lfo");
}

bool containsAnyCase (const juce::String& s, const char* part)
{
    return s.containsIgnoreCase (part);
}

int openSampleBrowserShift (int x)
{
    return x < 400 ? 100 : 280;
}
} // namespace

PluginTooltip::PluginTooltip()
    : typeface (interfaceTypeface()),
      font (typeface)
{
    // The box never takes the pointer itself, so it cannot hide the client it describes.
    setInterceptsMouseClicks (false, false);
}

PluginTooltip::~PluginTooltip()
{
    for (auto& component : keptClear)
        if (component != nullptr)
            component->removeComponentListener (this);
}

void PluginTooltip::keepClearOf (juce::Component& component)
{
    keptClear.emplace_back (&component);
    component.addComponentListener (this);
}

void PluginTooltip::componentVisibilityChanged (juce::Component&)
{
    if (isVisible())
        updateBounds();
}

void PluginTooltip::componentMovedOrResized (juce::Component&, bool, bool)
{
    if (isVisible())
        updateBounds();
}

int PluginTooltip::clearOfKeptAreas (juce::Rectangle<int> box, juce::Rectangle<int> clientArea) const
{
    auto* parent = getParentComponent();
    const auto showsInParent = [parent] (juce::Component* component)
    {
        for (; component != nullptr && component != parent; component = component->getParentComponent())
            if (! component->isVisible())
                return false;
        return component != nullptr;
    };

    constexpr int gap = 2;
    for (const auto& component : keptClear)
    {
        if (! showsInParent (component.getComponent()))
            continue;
        const auto area = parent->getLocalArea (component.getComponent(), component->getLocalBounds());
        if (! box.intersects (area))
            continue;

        // Away from the client first, so that the box still reads as its own; the other side
        // where the editor has no room there.
        const int past = area.getBottom() + gap, before = area.getY() - gap - box.getHeight();
        const bool clientAbove = clientArea.getCentreY() < area.getCentreY();
        for (const int y : { clientAbove ? past : before, clientAbove ? before : past })
            if (y >= 0 && y + box.getHeight() <= parent->getHeight())
            {
                box.setY (y);
                break;
            }
    }
    return box.getY();
}

void PluginTooltip::mouseDown (const juce::MouseEvent& e)
{
    // A knob keeps its box: it shows the value while it is dragged.
    auto* pressed = e.originalComponent;
    if (pressed != nullptr && pressed == hoveredComponent.getComponent() && dynamic_cast<juce::Button*> (pressed) != nullptr)
        setVisible (false);
}

bool PluginTooltip::poll (juce::Component* underPointer)
{
    switch (follow (underPointer, &PluginTooltipClient::getTooltipText))
    {
        case Step::none:
            return false;
        case Step::left:
            setVisible (false);
            break;
        case Step::entered:
            if (isFiltered (text))
            {
                setVisible (false);
                return true;
            }
            setVisible (true);
            updateBounds();
            break;
        case Step::textChanged:
            updateBounds();
            break;
    }
    repaint();
    return true;
}

int PluginTooltip::boxWidthFor (const juce::String& s) const
{
    return (int) std::ceil (font.withHeight (fontHeight).getStringWidthFloat (s)) + 20;
}

void PluginTooltip::updateBounds()
{
    auto* component = hoveredComponent.getComponent();
    auto* client = dynamic_cast<PluginTooltipClient*> (component);
    auto* parent = getParentComponent();

    if (client == nullptr || parent == nullptr)
        return;

    // Integer divisions below truncate toward zero, as C++ does.
    const int W = boxWidthFor (text);
    const auto R = parent->getLocalArea (component, component->getLocalBounds());
    const int rw = R.getWidth(), rh = R.getHeight();
    const int w = component->getWidth(), h = component->getHeight();
    const int pw = parent->getWidth(), ph = parent->getHeight();

    int x = 0, y = 0, width = W, height = boxHeight;

    const auto fitIntoParent = [&]
    {
        width = std::min (W, pw);
        height = std::min (boxHeight, ph);
        x = juce::jlimit (0, std::max (pw - W, 0), x);
        y = juce::jlimit (0, std::max (ph - boxHeight, 0), y);
    };

    if (client->tooltipLeft)
    {
        x = R.getX() + (rw - W) / 2 - W / 2 - w / 2 - 6;
        y = R.getY() + (rh - boxHeight) / 2;
        fitIntoParent();
        x -= 2;

        if (client->tooltipLower)
            y += 12;
    }
    else if (client->tooltipAbove)
    {
        const int k = (int) (-h / 1.1);
        const int lift = k < -20 ? k : k - 10;

        x = R.getX() + (rw - W) / 2;
        const int yc = R.getY() + (rh - boxHeight) / 2;
        y = yc + lift;

        const bool outside = x < 0 || y < 0 || x + W > pw || y + boxHeight > ph;

        // A value in semitones belongs above its control even when it has to be squeezed in.
        if (outside && ! text.contains ("semitones"))
            y = yc + h / 2;

        fitIntoParent();

        // Individual controls of the editor whose surroundings need the box elsewhere. The steps
        // add up: "Previous sample" ends 38 px higher, and so does "Play/Stop Sample".
        if (text.contains ("Output:"))
            y += 18;

        if (text.contains ("Bypass"))
        {
            x -= 4;
            y += 14;
        }

        if (text == "Browser" || text == "Previous Preset" || text == "Next Preset" || text == "Save"
            || text == "Settings" || text == "Play/Stop Sample")
            y += 12;

        if (client->tooltipLower)
            y += 12;

        if (client->tooltipNudge)
        {
            x -= x < 950 ? 16 : 4;
            y -= 8;
        }

        if (containsAnyCase (text, "Auto Pitch") || containsAnyCase (text, "Normalization"))
            y -= 10;

        if (containsAnyCase (text, "Remove Sample"))
            y -= 2;

        if (containsAnyCase (text, "Previous sample") || containsAnyCase (text, "Add Sample"))
            y -= 36;

        if (containsAnyCase (text, "Play/Stop Sample"))
            y -= 50;

        if (containsAnyCase (text, "Previous Sample"))
            y -= 2;

        if (containsAnyCase (text, "Sample Lock"))
            y -= 7;

        if (containsAnyCase (text, "Open Sample Browser"))
            x -= openSampleBrowserShift (x);
    }
    else
    {
        x = R.getX() + (rw - W) / 2;
        y = R.getY() + (rh - boxHeight) / 2 + h + 6;

        // Only the first matching control applies.
        if (text.contains ("Amp Env"))
            x -= 32;
        else if (containsAnyCase (text, "Previous sample") || containsAnyCase (text, "Add Sample"))
            x += 24;
        else if (containsAnyCase (text, "Sample Lock"))
            y -= 4;
        else if (containsAnyCase (text, "Open Sample Browser"))
            x -= openSampleBrowserShift (x);

        if (client->tooltipNudge)
        {
            x -= 16;
            y += 7;
        }

        if (client->tooltipLower)
            y += 12;

        if (client->tooltipLowerWhenBelow)
            y += 12;
    }

    // Whatever moved it, the box stays inside the editor: one at a window edge is read whole.
    width = std::min (width, pw);
    height = std::min (height, ph);
    x = juce::jlimit (0, std::max (pw - width, 0), x);
    y = juce::jlimit (0, std::max (ph - height, 0), y);
    y = clearOfKeptAreas ({ x, y, width, height }, R);

    setBounds (x, y, width, height);
}

void PluginTooltip::paint (juce::Graphics& g)
{
    // A client whose text became empty: the box goes away until another client is hovered.
    if (text.isEmpty())
    {
        setVisible (false);
        return;
    }

    // These colours stay the same in both themes.
    const auto bounds = getLocalBounds().toFloat();
    const juce::Rectangle<float> box (bounds.getX() + 2.0f, bounds.getY() + 1.0f,
                                      std::max (0.0f, bounds.getWidth() - 4.0f),
                                      std::max (0.0f, bounds.getHeight() - 2.0f));
    g.setColour (juce::Colour (0xff222326));
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (juce::Colour (0xff2c2d30));
    g.drawRoundedRectangle (box, 4.0f, 1.0f);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xcc));
    g.setFont (font.withHeight (fontHeight));
    g.drawText (text, getLocalBounds(), juce::Justification::centred, false);
}
