#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A warning with one "OK" button, in the look's own alert box, that fits the window it is shown
// over: as wide as the look's alerts make a text of its length, and never wider than that
// window. Its lines break between words only; a path it names (between quotes) stands on one
// line, folders from its middle left out for an ellipsis where the whole path is wider than a
// line, as the preset and pack dialogs shorten it (PresetDialogFrame::shortenPaths). The
// message stays whole for a screen reader. Message thread only.
class NoticeAlert : public juce::AlertWindow
{
public:
    // Puts the alert up, modal, centred over the window of `over` (over the screen when that is
    // null or not on it); it deletes itself when dismissed. Alerts are put up one at a time, in
    // the order they were asked for: while one put up here is shown, the next waits (and this
    // answers null) until that one is dismissed, so that none is hidden under a later one.
    static NoticeAlert* show (const juce::String& title, const juce::String& message, juce::Component* over);
    // How many alerts wait behind the one shown.
    static int waiting();
    // Runs then once every alert shown or waiting now has been dismissed, in its turn as an alert
    // asked for now would be shown; at once when there is none. An answer told in place rather
    // than in an alert (a dialog's failure line) so comes after the notice its change gave.
    static void afterAlerts (std::function<void()> then);

    NoticeAlert (const juce::String& title, const juce::String& message, juce::Component* over);
    ~NoticeAlert() override;

    void paint (juce::Graphics&) override;

    // The message as it is drawn, one entry a line.
    juce::StringArray lines;
    // Where the lines are drawn; no line is wider.
    juce::Rectangle<int> textArea;

    // Room the alert leaves on either side of the window it is shown over.
    static constexpr int windowMargin = 16;

protected:
    void lookAndFeelChanged() override;

private:
    // Lays the message out for the window's width and sizes the box around it.
    void layOut();

    juce::String message;
    juce::Component::SafePointer<juce::Component> over;
    juce::TextLayout layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoticeAlert)
};
