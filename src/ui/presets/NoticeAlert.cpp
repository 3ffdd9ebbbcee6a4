#include "ui/presets/NoticeAlert.h"

#include "ui/presets/PresetDialogFrame.h"
#include "ui/widgets/TextFitting.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace
{
// What the look's alert box keeps around its text: the icon's column on the left (the text
// starts past it) and the gaps, as juce::AlertWindow lays it out; the text's top as the look
// draws it.
constexpr int iconSpace = 80;
constexpr int edgeGaps = 40;
constexpr int textTop = 30;
constexpr int narrowest = 350;

const juce::juce_wchar noBreakSpace = 0xa0;

// The word a path stands in: from the blank before its opening quote to the blank after its
// closing one, with whatever stands against the quotes.
juce::Range<int> wordOf (const juce::String& text, juce::Range<int> path)
{
    const int start = text.substring (0, path.getStart()).lastIndexOfChar (' ') + 1;
    const int end = text.indexOfChar (path.getEnd(), ' ');
    return { start, end < 0 ? text.length() : end };
}
} // namespace

namespace
{
// An alert asked for, or what is to run once those before it have been dismissed.
struct Waiting
{
    juce::String title, message;
    juce::Component::SafePointer<juce::Component> over;
    std::function<void()> then;
};

// The alert show put up and that is still there, and those asked for after it. Message thread only.
struct Queue
{
    juce::Component::SafePointer<NoticeAlert> shown;
    std::deque<Waiting> waiting;
};

Queue& queue()
{
    static Queue instance;
    return instance;
}

NoticeAlert* putUp (const juce::String& title, const juce::String& message, juce::Component* over)
{
    auto* alert = new NoticeAlert (title, message, over);
    queue().shown = alert;
    alert->enterModalState (true, nullptr, true);
    return alert;
}

// The next one waiting, once the one shown has gone; one whose component has gone since is put
// up over the screen rather than lost.
void showNext()
{
    auto& q = queue();
    while (q.shown == nullptr && ! q.waiting.empty())
    {
        const auto next = q.waiting.front();
        q.waiting.pop_front();
        if (next.then)
            next.then();
        else
            putUp (next.title, next.message, next.over.getComponent());
    }
}
} // namespace

NoticeAlert* NoticeAlert::show (const juce::String& title, const juce::String& message, juce::Component* over)
{
    auto& q = queue();
    if (q.shown != nullptr || ! q.waiting.empty())
    {
        q.waiting.push_back ({ title, message, over, {} });
        return nullptr;
    }
    return putUp (title, message, over);
}

int NoticeAlert::waiting()
{
    const auto& pending = queue().waiting;
    return (int) std::count_if (pending.begin(), pending.end(), [] (const Waiting& next) { return next.then == nullptr; });
}

void NoticeAlert::afterAlerts (std::function<void()> then)
{
    if (then == nullptr)
        return;
    auto& q = queue();
    if (q.shown != nullptr || ! q.waiting.empty())
        q.waiting.push_back ({ {}, {}, nullptr, std::move (then) });
    else
        then();
}

NoticeAlert::NoticeAlert (const juce::String& title, const juce::String& notice, juce::Component* shownOver)
    : juce::AlertWindow (title, notice, juce::MessageBoxIconType::WarningIcon, shownOver),
      message (notice),
      over (shownOver)
{
    addButton ("OK", 0, juce::KeyPress (juce::KeyPress::escapeKey), juce::KeyPress (juce::KeyPress::returnKey));
    layOut();
}

NoticeAlert::~NoticeAlert()
{
    // The next one a message later: not while this one is taken down.
    if (queue().shown == this)
    {
        queue().shown = nullptr;
        if (! queue().waiting.empty())
            juce::MessageManager::callAsync (showNext);
    }
}

void NoticeAlert::lookAndFeelChanged()
{
    juce::AlertWindow::lookAndFeelChanged();
    // The base lays its own text out again; called from its constructor, before the message is
    // known here.
    if (message.isNotEmpty())
        layOut();
}

void NoticeAlert::layOut()
{
    auto& lf = getLookAndFeel();
    const auto font = lf.getAlertWindowMessageFont();

    // The window's width in the alert's own units: the alert is drawn at the scale of the
    // component it is shown over, as the window's content is.
    auto* window = over != nullptr ? over->getTopLevelComponent() : nullptr;
    if (window != nullptr && ! window->isOnDesktop())
        window = nullptr;
    // With no window, as the look's alerts fit the screen.
    int widest = (int) ((float) getParentWidth() * 0.7f);
    if (window != nullptr)
        widest = (int) ((float) window->getWidth() * getApproximateScaleFactorForComponent (window)
                        / std::max (0.01f, getApproximateScaleFactorForComponent (over)))
                 - 2 * windowMargin;
    widest = std::max (narrowest, widest);

    // As wide as the look makes an alert for a text of this length, where the window has room.
    const float lineWidth = std::max (100.0f, std::min (300.0f + 2.0f * std::sqrt (font.getHeight() * TextFitting::widthOf (font, message)),
                                                        (float) (widest - iconSpace - edgeGaps)));

    // Each path on a line of its own length at most: blanks inside it do not break.
    const auto fits = [&font, lineWidth] (const juce::String& shown)
    {
        for (const auto& path : PresetDialogFrame::pathsIn (shown))
        {
            const auto word = wordOf (shown, path);
            if (TextFitting::widthOf (font, shown.substring (word.getStart(), word.getEnd())) > lineWidth)
                return false;
        }
        return true;
    };
    auto shown = PresetDialogFrame::shortenPaths (message, fits).text;
    const auto paths = PresetDialogFrame::pathsIn (shown);
    for (auto path = paths.rbegin(); path != paths.rend(); ++path)
        shown = shown.replaceSection (path->getStart(), path->getLength(),
                                      shown.substring (path->getStart(), path->getEnd()).replaceCharacter (' ', noBreakSpace));

    lines.clear();
    for (const auto& paragraph : juce::StringArray::fromLines (shown))
    {
        const auto wrapped = PresetDialogFrame::wrapWords (paragraph, font, lineWidth);
        if (wrapped.isEmpty())
            lines.add ({});
        lines.addArray (wrapped);
    }

    // Laid out wider than any line, so that the layout keeps the lines as they are.
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::topLeft);
    attributed.append (getName(), lf.getAlertWindowTitleFont());
    attributed.append ("\n\n" + lines.joinIntoString ("\n"), font);
    attributed.setColour (findColour (textColourId));
    layout.createLayout (attributed, (float) widest);

    const int textWidth = (int) std::ceil (layout.getWidth());
    const int textHeight = (int) std::ceil (layout.getHeight());
    textArea = { iconSpace + 1, textTop, textWidth, textHeight };

    int buttonsWidth = -16;
    int buttonHeight = 0;
    juce::Array<juce::Button*> okButtons;
    for (auto* child : getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
        {
            okButtons.add (button);
            buttonsWidth += button->getWidth() + 16;
            buttonHeight = std::max (buttonHeight, button->getHeight());
        }

    const int w = std::min (widest, std::max (narrowest, textWidth + iconSpace + edgeGaps));
    const int h = textTop + textHeight + 20 + buttonHeight + 14;
    if (isVisible())
        setBounds (getBounds().withSizeKeepingCentre (w, h));
    else
        centreAroundComponent (window, w, h);

    int x = (w - buttonsWidth) / 2;
    for (auto* button : okButtons)
    {
        button->setTopLeftPosition (x, h - 14 - button->getHeight());
        x += button->getWidth() + 16;
    }
}

void NoticeAlert::paint (juce::Graphics& g)
{
    getLookAndFeel().drawAlertBox (g, *this, textArea, layout);
}
