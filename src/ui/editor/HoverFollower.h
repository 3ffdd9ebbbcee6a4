#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What the hover displays share: the client under the pointer they describe and its text, followed
// by one polling step at a time.
class HoverFollower
{
public:
    // A deleted client reads as null, so a new client built at its address counts as new.
    juce::Component::SafePointer<juce::Component> hoveredComponent;
    juce::String text;

    // The component under the main pointer (null: none); JUCE keeps it from the window's pointer
    // events, so asking costs no round trip to the display.
    static juce::Component* componentUnderPointer()
    {
        return juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    }

protected:
    enum class Step
    {
        none,        // nothing new to show
        left,        // the pointer left the last client: no client, no text
        entered,     // a new client, with its text
        textChanged  // the same client, with another text
    };

    // One polling step for the component under the pointer (null: none); a component that is no
    // Client counts as none.
    template <typename Client>
    Step follow (juce::Component* underPointer, juce::String (Client::*readText)())
    {
        auto* client = dynamic_cast<Client*> (underPointer);

        if (client == nullptr)
        {
            if (! clientStored)
                return Step::none;
            forget();
            return Step::left;
        }

        if (underPointer != hoveredComponent.getComponent())
        {
            hoveredComponent = underPointer;
            clientStored = true;
            text = (client->*readText)();
            return Step::entered;
        }

        if (auto newText = (client->*readText)(); newText != text)
        {
            text = newText;
            return Step::textChanged;
        }
        return Step::none;
    }

    void forget()
    {
        hoveredComponent = nullptr;
        clientStored = false;
        text.clear();
    }

private:
    // A client was seen and not yet left, even if it has been deleted since.
    bool clientStored = false;
};
