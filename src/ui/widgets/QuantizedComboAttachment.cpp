/*
 * Ties a parameter to a combo box in both directions, and adds a combo box that gives its open
 * pop-up the pointing-hand cursor. Box edits go out at once as a one-step gesture. Parameter
 * changes from any thread only post an item index and trigger the async update, which selects the
 * item on the message thread without notification, so a box edit never loops back into a second
 * write.
 */
#include "ui/widgets/QuantizedComboAttachment.h"

#include <cmath>

QuantizedComboAttachment::QuantizedComboAttachment (juce::RangedAudioParameter& p, juce::ComboBox& b,
                                                    const juce::StringArray& c, SourceInfo& source)
    : parameter (p), box (b), safeBox (&b), choices (c), lookAndFeel (source)
{
    // Item ids start at 1 because a combo box uses id 0 for "nothing selected".
    box.clear (juce::dontSendNotification);
    for (int i = 0; i < choices.size(); ++i)
        box.addItem (choices[i], i + 1);

    effectName = effectNameFor (box.getName());
    showsWholePart = effectName == "eq";
    // With five choices, value 0.5 scales to 2 and selects id 3.
    box.setSelectedId (indexForValue (parameter.getValue(), choices.size(), showsWholePart) + 1,
                       juce::dontSendNotification);

    // Listeners last: the initial selection neither writes the parameter nor comes back.
    box.setLookAndFeel (&lookAndFeel);
    box.addListener (this);
    parameter.addListener (this);
}

QuantizedComboAttachment::~QuantizedComboAttachment()
{
    // Off the parameter first: once this returns no change is in flight on another thread.
    parameter.removeListener (this);
    cancelPendingUpdate();
    // An open menu is drawn with the look that goes with this attachment.
    box.hidePopup();
    box.setLookAndFeel (nullptr);
    box.removeListener (this);
}

juce::String QuantizedComboAttachment::effectNameFor (const juce::String& boxName)
{
    // Only an exact "<effect> type" name matches, so "reverb type" gives "reverb" and "Reverb
    // type" gives nothing.
    for (const auto* effect : { "compressor", "chorus", "eq", "reverb", "delay" })
        if (boxName == juce::String (effect) + " type")
            return effect;
    return {};
}

int QuantizedComboAttachment::indexForValue (float value, int numChoices, bool wholePart)
{
    if (numChoices < 1)
        return 0;
    // Six choices at value 0.5 scale to 2.5: the whole-part box shows index 2, the other boxes
    // index 3. The final limit keeps values outside 0..1 on the first or last item.
    const auto scaled = (float) (numChoices - 1) * value;
    // Halves go up (2.5 of six choices is item 4), which the framework's rounding would not give.
    const auto index = wholePart ? (int) std::floor (scaled) : (int) std::lround (scaled);
    return juce::jlimit (0, numChoices - 1, index);
}

float QuantizedComboAttachment::valueForId (int selectedId, int numChoices)
{
    if (numChoices < 2)
        return 0.0f;
    // An id of 0 or below reads as the first item, and an id past the end as the last. With five
    // choices, id 3 writes 2 / 4 = 0.5.
    const int index = selectedId >= 1 ? juce::jmin (selectedId - 1, numChoices - 1) : 0;
    return (float) index / (float) (numChoices - 1);
}

void QuantizedComboAttachment::comboBoxChanged (juce::ComboBox* changed)
{
    if (changed != &box)
        return;

    const auto value = valueForId (box.getSelectedId(), choices.size());
    // The gesture brackets the single write, so a host records one edit for each selection.
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (value);
    parameter.endChangeGesture();
}

void QuantizedComboAttachment::parameterValueChanged (int, float newValue)
{
    // Runs on whatever thread changed the parameter, so it only posts the index; the box is
    // touched later, in handleAsyncUpdate.
    pendingIndex.post (indexForValue (newValue, choices.size(), showsWholePart));
    triggerAsyncUpdate();
}

void QuantizedComboAttachment::handleAsyncUpdate()
{
    // Only the latest posted index is applied. The safe pointer skips the update if the box has
    // already been deleted.
    if (const auto index = pendingIndex.take())
        if (auto* target = safeBox.getComponent())
            target->setSelectedId (*index + 1, juce::dontSendNotification);
}

HandCursorComboBox::HandCursorComboBox (const juce::String& name) : juce::ComboBox (name) {}

void HandCursorComboBox::showPopup()
{
    juce::ComboBox::showPopup();
    // Each opening restarts the count, so a reopened pop-up gets the full run of ticks again.
    tickCount = 0;
    startTimer (33);
}

void HandCursorComboBox::timerCallback()
{
    ++tickCount;

    auto& desktop = juce::Desktop::getInstance();
    // Searches from the last desktop window back and treats the first visible always-on-top one as
    // the pop-up.
    for (int i = desktop.getNumComponents(); --i >= 0;)
    {
        auto* window = desktop.getComponent (i);
        if (window != nullptr && window->isVisible() && window->isAlwaysOnTop())
        {
            applyCursorRecursive (*window);
            // Once the pop-up is found, the cursor is reapplied on each tick until tick 7, about
            // 230 ms at 33 ms, to catch items the menu adds late.
            if (tickCount > 6)
                stopTimer();
            return;
        }
    }

    // If no such window appears, the timer gives up after 11 ticks, about 360 ms.
    if (tickCount >= 11)
        stopTimer();
}

void HandCursorComboBox::applyCursorRecursive (juce::Component& component)
{
    component.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    for (auto* child : component.getChildren())
        if (child != nullptr)
            applyCursorRecursive (*child);
}
