#include "app/MainWindow.h"

#include "processor/PluginProcessor.h"
#include "ui/lookandfeel/PopupClickShield.h"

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

    // Before the editor exists, so that it opens knowing whether there is sound.
    if (auto* processor = dynamic_cast<DravikAudioProcessor*> (getAudioProcessor()))
        outputWatch = std::make_unique<AudioOutputWatch> (pluginHolder->deviceManager, processor->audioOutput,
                                                          [this] { openAudioSettingsDialog(); });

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

    // The largest scale makes a window taller than many screens: it is made to fit the screen it
    // goes to before it is placed there, or its bottom strip would lie below the screen's edge.
    const auto& displays = juce::Desktop::getInstance().getDisplays().displays;
    fitSizeWithin (usableAreaFor (stored, getWidth(), getHeight(), displays));

    const auto position = chooseWindowPosition (stored, getWidth(), getHeight(), displays);
    setBoundsConstrained ({ position.x, position.y, getWidth(), getHeight() });
}

void ORStandaloneFilterWindow::fitSizeWithin (juce::Rectangle<int> area)
{
    if (area.isEmpty() || (getWidth() <= area.getWidth() && getHeight() <= area.getHeight()))
        return;

    const auto border = getContentComponentBorder();
    const auto content = border.subtractedFrom (getLocalBounds());
    const auto room = border.subtractedFrom (area);

    if (content.isEmpty() || room.isEmpty())
        return;

    // The editor rounds each side to its aspect ratio, which may add a pixel: one is kept spare.
    const double factor = juce::jmin ((room.getWidth() - 1) / (double) content.getWidth(),
                                      (room.getHeight() - 1) / (double) content.getHeight());
    setSize (border.getLeftAndRight() + (int) (content.getWidth() * factor),
             border.getTopAndBottom() + (int) (content.getHeight() * factor));
}

juce::Rectangle<int> ORStandaloneFilterWindow::usableAreaFor (juce::Point<int> stored, int w, int h,
                                                             const juce::Array<juce::Displays::Display>& displays)
{
    if (displays.isEmpty())
        return {};

    if (stored.x == unsetPosition || stored.y == unsetPosition)
    {
        // Desktops always mark a main display; should one not, the first stands in for it.
        for (const auto& d : displays)
            if (d.isMain)
                return d.userArea;

        return displays.getReference (0).userArea;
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

    return best->userArea;
}

ORStandaloneFilterWindow::~ORStandaloneFilterWindow()
{
    if (auto* props = pluginHolder->settings.get())
    {
        props->setValue ("windowX", getX());
        props->setValue ("windowY", getY());
    }

    pluginHolder->stopPlaying();

    // The Options menu's cover, should the window go with the menu open, leaves with it (it
    // deletes itself once the menu has gone): a window ends with no child of its own.
    for (int i = getNumChildComponents(); --i >= 0;)
        if (auto* shield = dynamic_cast<PopupClickShield*> (getChildComponent (i)))
            removeChildComponent (shield);

    decoratorConstrainer.mainContent = nullptr;
    clearContentComponent();
    outputWatch = nullptr;

    pluginHolder = nullptr;

    // Every component still on the desktop drops its cached pointer to our look-and-feel here,
    // before the member goes.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

void ORStandaloneFilterWindow::resized()
{
    juce::DocumentWindow::resized();
    optionsButton.setBounds (8, 6, 60, getTitleBarHeight() - 8);

    // The editor rounds its size to its ratio after the window has been placed, which can take the
    // window a pixel past the screen's edge: it is moved back in.
    if (isOnDesktop())
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getBounds()))
            if (const auto inside = getBounds().constrainedWithin (display->userArea); inside != getBounds())
                setTopLeftPosition (inside.getPosition());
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

    const auto user = usableAreaFor (stored, w, h, displays);

    if (stored.x == unsetPosition || stored.y == unsetPosition)
        return { user.getX() + user.getWidth() / 2 - w / 2, user.getY() + user.getHeight() / 2 - h / 2 };

    return { juce::jlimit (user.getX(), juce::jmax (user.getX(), user.getRight() - w), stored.x),
             juce::jlimit (user.getY(), juce::jmax (user.getY(), user.getBottom() - h), stored.y) };
}
