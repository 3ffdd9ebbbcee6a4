#include "app/MainWindow.h"

//==============================================================================
// Hosts the editor and keeps its own size equal to the editor's, so that the window, which fits
// its content, follows the editor and the editor follows the window.
class ORStandaloneFilterWindow::MainContentComponent : public juce::Component,
                                                      private juce::ComponentListener
{
public:
    explicit MainContentComponent (ORStandaloneFilterWindow& window)
        : owner (window)
    {
        if (auto* processor = owner.getAudioProcessor(); processor != nullptr && processor->hasEditor())
            editor.reset (processor->createEditorIfNeeded());

        if (editor != nullptr)
        {
            editor->addComponentListener (this);
            fitToEditor();
            addAndMakeVisible (*editor);
        }
    }

    ~MainContentComponent() override
    {
        if (editor != nullptr)
        {
            editor->removeComponentListener (this);

            if (auto* processor = owner.getAudioProcessor())
                processor->editorBeingDeleted (editor.get());

            editor = nullptr;
        }
    }

    void resized() override
    {
        if (editor == nullptr)
            return;

        const auto origin = juce::Point<float>().transformedBy (editor->getTransform().inverted());

        if (preventResizingEditor)
            editor->setTopLeftPosition (origin.roundToInt());
        else
            editor->setBoundsConstrained (editor->getLocalArea (this, getLocalBounds().toFloat())
                                              .withPosition (origin)
                                              .toNearestInt());
    }

    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }
    ORStandaloneFilterWindow& getOwner() const noexcept { return owner; }

private:
    void componentMovedOrResized (juce::Component&, bool, bool) override { fitToEditor(); }

    // The editor's bounds in our coordinates, so that a scaling transform on the editor counts.
    void fitToEditor()
    {
        const juce::ScopedValueSetter<bool> scope (preventResizingEditor, true);
        const auto area = getLocalArea (editor.get(), editor->getLocalBounds());
        setSize (area.getWidth(), area.getHeight());
    }

    ORStandaloneFilterWindow& owner;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool preventResizingEditor = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainContentComponent)
};

//==============================================================================
juce::ComponentBoundsConstrainer* ORStandaloneFilterWindow::DecoratorConstrainer::getWrappedConstrainer() const
{
    if (mainContent != nullptr)
        if (auto* editor = mainContent->getEditor())
            return editor->getConstrainer();

    return nullptr;
}

juce::BorderSize<int> ORStandaloneFilterWindow::DecoratorConstrainer::getAdditionalBorder() const
{
    if (mainContent == nullptr)
        return {};

    auto& window = mainContent->getOwner();
    juce::BorderSize<int> frame;

    // Without a window manager (a bare X server) the peer knows no frame, and the border is only
    // what the window draws itself.
    if (auto* peer = window.getPeer())
        if (const auto size = peer->getFrameSizeIfPresent())
            frame = *size;

    return frame.addedTo (window.getContentComponentBorder());
}

//==============================================================================
ORStandaloneFilterWindow::ORStandaloneFilterWindow (std::unique_ptr<juce::StandalonePluginHolder> holder)
    : juce::DocumentWindow ({}, juce::Colours::black, juce::DocumentWindow::closeButton, true),
      pluginHolder (std::move (holder)),
      optionsButton ("Options")
{
    jassert (pluginHolder != nullptr);

    juce::LookAndFeel::setDefaultLookAndFeel (&standaloneLookAndFeel);
    setConstrainer (&decoratorConstrainer);
    setUsingNativeTitleBar (false);
    setTitleBarButtonsRequired (juce::DocumentWindow::closeButton, false);

    // Component's own add: ResizableWindow's would put the button into the content component.
    juce::Component::addAndMakeVisible (optionsButton);
    optionsButton.addListener (this);
    optionsButton.setTriggeredOnMouseDown (true);
    optionsButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);

    auto* content = new MainContentComponent (*this);
    decoratorConstrainer.mainContent = content;
    setContentOwned (content, true);

    // A resizable border is thicker than a fixed one, and changing it resizes the window around its
    // content. Done after placing, a centred window would end up off centre and a clamped one would
    // reach past the edge of the screen.
    if (auto* processor = getAudioProcessor())
        if (auto* editor = processor->getActiveEditor())
            setResizable (editor->isResizable(), false);

    juce::Point<int> stored { unsetPosition, unsetPosition };

    if (auto* props = pluginHolder->settings.get())
        stored = { props->getIntValue ("windowX", unsetPosition), props->getIntValue ("windowY", unsetPosition) };

    const auto position = chooseWindowPosition (stored, getWidth(), getHeight(),
                                                juce::Desktop::getInstance().getDisplays().displays);
    setBoundsConstrained ({ position.x, position.y, getWidth(), getHeight() });
}

ORStandaloneFilterWindow::~ORStandaloneFilterWindow()
{
    if (auto* props = pluginHolder->settings.get())
    {
        props->setValue ("windowX", getX());
        props->setValue ("windowY", getY());
    }

    pluginHolder->stopPlaying();

    decoratorConstrainer.mainContent = nullptr;
    clearContentComponent();

    pluginHolder = nullptr;

    // Every component still on the desktop drops its cached pointer to our look-and-feel here,
    // before the member goes.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

void ORStandaloneFilterWindow::resized()
{
    juce::DocumentWindow::resized();
    optionsButton.setBounds (8, 6, 60, getTitleBarHeight() - 8);
}

void ORStandaloneFilterWindow::closeButtonPressed()
{
    pluginHolder->savePluginState();
    juce::JUCEApplicationBase::quit();
}

juce::Point<int> ORStandaloneFilterWindow::chooseWindowPosition (juce::Point<int> stored, int w, int h,
                                                                 const juce::Array<juce::Displays::Display>& displays)
{
    if (displays.isEmpty())
        return stored.x == unsetPosition || stored.y == unsetPosition ? juce::Point<int>() : stored;

    if (stored.x == unsetPosition || stored.y == unsetPosition)
    {
        // Desktops always mark a main display; should one not, the first stands in for it.
        const auto* primary = &displays.getReference (0);

        for (const auto& d : displays)
        {
            if (d.isMain)
            {
                primary = &d;
                break;
            }
        }

        const auto area = primary->userArea;
        return { area.getX() + area.getWidth() / 2 - w / 2, area.getY() + area.getHeight() / 2 - h / 2 };
    }

    const juce::Rectangle<int> wanted (stored.x, stored.y, w, h);
    const juce::Displays::Display* best = nullptr;
    long long bestArea = -1;

    for (const auto& d : displays)
    {
        const auto overlap = d.totalArea.getIntersection (wanted);
        const auto area = (long long) overlap.getWidth() * (long long) overlap.getHeight();

        if (area >= bestArea)
        {
            bestArea = area;
            best = &d;
        }
    }

    const auto user = best->userArea;
    return { juce::jlimit (user.getX(), juce::jmax (user.getX(), user.getRight() - w), stored.x),
             juce::jlimit (user.getY(), juce::jmax (user.getY(), user.getBottom() - h), stored.y) };
}
