/*
 * Hover pop-up that lists the modulation routings of the control under the pointer. pollPointer,
 * run through pointerPoll on the service given to pollOn, feeds hoverTick. hoverTick keeps the
 * pop-up while the pointer is on the control, on the pop-up or in the triangles between them;
 * otherwise it switches to a new ModulationPopupClient or hides. Switching registers this object
 * as the knob's listener on the matrix, and updateModifications rebuilds the list a message later.
 * updateModulatorList fills the list, places it with placeFor relative to referenceComponent, then
 * scales it about an anchor.
 */
#include "ui/modulation/ModulationPopups.h"

#include <algorithm>

ModulationPopups::ModulationPopups (SourceInfo& sourceInfo, ModMatrix& matrixToUse)
    : matrix (matrixToUse),
      list (
          sourceInfo, matrixToUse,
          [this] (float value, bool bipolar)
          {
              // While a row is dragged, the client shows the arc, and rowDragActive keeps
              // hoverTick from switching or hiding.
              if (auto* c = clientInterface())
                  c->showRelativeArcValue (value, bipolar);
              rowDragActive = true;
          },
          [this]
          {
              if (auto* c = clientInterface())
                  c->clearRelativeArc();
              rowDragActive = false;
          })
{
    addAndMakeVisible (list);
    setAlwaysOnTop (true);
    // Stays hidden until hoverTick finds a control with a knob id.
    setVisible (false);
}

ModulationPopups::~ModulationPopups()
{
    // Frees the matrix's listener entry, so the matrix is not left holding this object.
    if (knobId >= 0)
        matrix.freeKnobListener (knobId, this);
    if (pollingService != nullptr)
        pollingService->removeCustomCallback (&pointerPoll);
}

void ModulationPopups::pollOn (TimerService& service)
{
    // Only one service polls at a time; calling pollOn again moves the poll to the new service.
    if (pollingService != nullptr)
        pollingService->removeCustomCallback (&pointerPoll);
    pollingService = &service;
    service.addCustomCallback (&pointerPoll);
}

void ModulationPopups::resized()
{
    list.setBounds (getLocalBounds());
}

void ModulationPopups::updateModifications()
{
    // A row's own action is what told the matrix: rebuild once it has returned, so the row is
    // never destroyed under its own callback.
    juce::MessageManager::callAsync ([safe = juce::WeakReference<ModulationPopups> (this)]
                                     {
                                         // If the pop-up was destroyed before the message ran, the
                                         // weak reference is null and nothing happens.
                                         if (safe != nullptr)
                                             safe->updateModulatorList();
                                     });
}

ModulationPopups::Placement ModulationPopups::placeFor (juce::Rectangle<int> control, int refW, int refH, int height,
                                                        bool side, float scaleToUse, int width)
{
    // By default the pop-up is centred above the control with a 10-pixel gap. For example, a
    // control at x 100, width 40, y 300 with height 90 and width 200 gives cx 120, x 20, y 200.
    const auto cx = control.getX() + control.getWidth() / 2;
    auto x = cx - width / 2;
    auto y = control.getY() - height - 10;
    if (side)
    {
        // Side placement shifts 122 pixels left and drops the pop-up so its bottom lies 170 pixels
        // below the control's top.
        x -= 122;
        y = control.getY() - height + 170;
    }
    // With no room above, the pop-up moves 10 pixels below the control.
    if (y < 0)
        y = control.getBottom() + 10;

    const auto w = std::min (width, refW);
    const auto h = std::min (height, refH);
    // The max(0, ...) keeps each upper bound at or above the lower one when the pop-up is larger
    // than the reference, as std::clamp requires.
    juce::Rectangle<int> bounds (std::clamp (x, 0, std::max (0, refW - width)), std::clamp (y, 0, std::max (0, refH - height)), w, h);

    // A non-positive scale is treated as 1.
    const auto s = scaleToUse > 0.0f ? scaleToUse : 1.0f;
    const auto half = s * (float) width * 0.5f;
    const auto lo = 48.0f * s + half;
    const auto hi = (float) refW - half;
    // This keeps the scaled pop-up at least 48 * s from the left edge and inside the right edge.
    // With s = 1, width 200 and refW 800, lo = 148 and hi = 700, so cx 120 becomes 148 and xf 48.
    // If the reference is too narrow for both, the pop-up centres on it.
    const auto c = lo <= hi ? std::clamp ((float) cx, lo, hi) : (float) (refW / 2);
    const auto xf = c - (float) width * 0.5f;

    // This x replaces the clamped x from above; in side placement the y is fixed at 180 * s.
    if (! side)
        bounds.setX (juce::roundToInt (xf));
    else
    {
        bounds.setX (juce::roundToInt (xf - 122.0f * s));
        bounds.setY ((int) (180.0f * s));
    }

    const auto ax = (float) bounds.getX() + (float) bounds.getWidth() * 0.5f;
    // The anchor is the edge facing the control: the bottom when the pop-up sits at or above the
    // control's top, otherwise the top. Scaling about it keeps that edge in place.
    const auto ay = bounds.getY() <= control.getY() ? (float) bounds.getBottom() : (float) bounds.getY();
    return { bounds, { ax, ay }, juce::AffineTransform::scale (s, s, ax, ay) };
}

void ModulationPopups::updateModulatorList()
{
    // Without a knob there is nothing to list, and the bounds are left as they were.
    if (knobId < 0)
        return;

    list.setState (matrix.getModListForKnob (knobId), 0);

    if (client == nullptr || referenceComponent == nullptr)
        return;

    const auto control = referenceComponent->getLocalArea (client, client->getLocalBounds());
    // The client's popupOffset chooses side placement; without a client interface the previous
    // choice stays.
    if (auto* c = clientInterface())
        sidePlacement = c->popupOffset;

    // The height is one rowHeight per row, so an empty list gives a zero-height pop-up.
    const auto height = (int) list.rows.size() * list.rowHeight;
    const auto placement = placeFor (control, referenceComponent->getWidth(), referenceComponent->getHeight(), height,
                                     sidePlacement, scale, popupWidth);
    popupBounds = placement.bounds;
    setTransform ({});
    setBounds (popupBounds);
    repaint();
    setTransform (placement.transform);
}

// v runs from 0 at 10 pixels above the control's top to 1 at its bottom, and w from 0 at the
// pop-up's left plus 8 to 1 at the control's left. Accepting w >= v keeps the triangle that
// narrows towards the control. This covers the path from the control diagonally up to the pop-up's
// left part.
bool ModulationPopups::inLeftTriangle (juce::Point<int> m, juce::Rectangle<int> c, juce::Rectangle<int> p)
{
    const auto vDen = (float) (c.getHeight() + 10);
    const auto wDen = (float) (c.getX() - (p.getX() + 8));
    // Zero denominators, such as a control whose left edge is at the pop-up's left plus 8, count
    // as outside.
    if (vDen == 0.0f || wDen == 0.0f)
        return false;
    const auto v = (float) (m.y - (c.getY() - 10)) / vDen;
    const auto w = (float) (m.x - (p.getX() + 8)) / wDen;
    return w >= 0.0f && w <= 1.0f && v >= 0.0f && v <= 1.0f && w >= v;
}

bool ModulationPopups::inRightTriangle (juce::Point<int> m, juce::Rectangle<int> c, juce::Rectangle<int> p)
{
    const auto vDen = (float) (c.getHeight() + 10);
    const auto uDen = (float) ((p.getRight() - 8) - c.getRight());
    if (vDen == 0.0f || uDen == 0.0f)
        return false;
    const auto v = (float) (m.y - (c.getY() - 10)) / vDen;
    const auto u = (float) (m.x - c.getRight()) / uDen;
    // This mirrors the left triangle: u runs from the control's right edge to the pop-up's right
    // minus 8, and 1 - u >= v keeps the half that narrows towards the control.
    return u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f && 1.0f - u >= v;
}

bool ModulationPopups::keepsOpen (juce::Point<int> m, juce::Rectangle<int> c, juce::Rectangle<int> p, int gapBelow)
{
    // The pop-up is extended downward by gapBelow, so the strip just below it also keeps it open.
    if (p.withHeight (p.getHeight() + gapBelow).contains (m))
        return true;
    if (c.contains (m))
        return true;
    return inLeftTriangle (m, c, p) || inRightTriangle (m, c, p);
}

void ModulationPopups::leaveKnob()
{
    if (knobId >= 0)
        matrix.freeKnobListener (knobId, this);
}

void ModulationPopups::hoverTick (juce::Point<int> mouse, juce::Component* under)
{
    // The pop-up is kept open only while a client exists and the list has rows; an empty list
    // gives way at once.
    if (client != nullptr && ! list.rows.empty()
        && keepsOpen (mouse, client->getScreenBounds(), getScreenBounds(), gap))
        return;

    // A row drag freezes switching even when the pointer leaves the kept area.
    if (rowDragActive)
        return;

    if (auto* newClient = dynamic_cast<ModulationPopupClient*> (under))
    {
        // Hovering the control already served changes nothing.
        if (under == client)
            return;

        setVisible (false);
        if (auto* old = clientInterface())
            old->mpc_unfocus();

        client = under;
        newClient->mpc_focus ([] {});
        // Must run before knobId is overwritten, since leaveKnob frees the previous knob's
        // listener by that id.
        leaveKnob();

        knobId = newClient->getKnobID();
        if (knobId >= 0)
        {
            matrix.addKnobListener (knobId, this);
            updateModulatorList();
            setVisible (true);
        }
        else
        {
            // A control without a knob id has no routings to show: never the previous control's.
            list.setState ({}, 0);
        }
        return;
    }

    // A served control that has gone away still leaves its knob's listeners here.
    if (client != nullptr || knobId >= 0)
    {
        // Unfocuses the old control when it still exists, then clears the knob and the client so
        // the next hover starts fresh.
        if (auto* old = clientInterface())
            old->mpc_unfocus();
        leaveKnob();
        client = nullptr;
        knobId = -1;
        setVisible (false);
        repaint();
    }
}

bool ModulationPopups::pollPointer()
{
    const auto* before = client.getComponent();
    const bool shown = isVisible();
    const auto mouseSource = juce::Desktop::getInstance().getMainMouseSource();
    hoverTick (mouseSource.getScreenPosition().roundToInt(), mouseSource.getComponentUnderMouse());
    // Reports true only when the served control or the pop-up's visibility changed in this poll.
    return client.getComponent() != before || isVisible() != shown;
}
