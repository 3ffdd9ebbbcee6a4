#include "ui/editor/PluginEditor.h"

#include <algorithm>
#include <cmath>

namespace
{
// The size's sides from a factor: products in double precision, truncated, with a margin for a
// factor that was itself computed from a size (w / 1045 times 1045 may land just below w).
int sideFor (int base, double scale)
{
    return (int) (base * scale + 1.0e-3);
}

int roundHalfEven (float value)
{
    return (int) std::nearbyint (value);
}
} // namespace

//==============================================================================
juce::Point<int> DravikAudioProcessorEditor::sizeForScale (float uiscale)
{
    const double scale = std::isfinite (uiscale) ? std::clamp ((double) uiscale, (double) minimumScale, (double) maximumScale) : 1.0;
    // The limits themselves: the base size times 0.79 and 1.3, truncated.
    const int minW = (int) (1045.0f * minimumScale), minH = (int) (710.0f * minimumScale);
    const int maxW = (int) (1045.0f * maximumScale), maxH = (int) (710.0f * maximumScale);
    return { std::clamp (sideFor (1045, scale), minW, maxW), std::clamp (sideFor (710, scale), minH, maxH) };
}

float DravikAudioProcessorEditor::scaleForSize (int width, int height)
{
    // The smallest factor whose sides truncate to the size, when one exists; otherwise the
    // vertical factor. Either is held within the limits, which still give back the limit sizes.
    const double horizontal = width / 1045.0, vertical = height / 710.0;
    double scale = std::max (horizontal, vertical);
    if (sideFor (1045, scale) != width || sideFor (710, scale) != height)
        scale = vertical;
    return (float) std::clamp (scale, (double) minimumScale, (double) maximumScale);
}

juce::Rectangle<int> DravikAudioProcessorEditor::viewportFor (juce::Rectangle<int> area, int editorHeight, float s)
{
    const int x = roundHalfEven ((float) area.getX() * s);
    const int y = roundHalfEven ((float) area.getY() * s);
    const int w = roundHalfEven ((float) area.getWidth() * s);
    const int h = roundHalfEven ((float) area.getHeight() * s);
    const int total = roundHalfEven ((float) editorHeight * s);
    return { x, total - (y + h), w, h };
}

//==============================================================================
DravikAudioProcessorEditor::DravikAudioProcessorEditor (DravikAudioProcessor& p, Parameters& parameters, float uiscale, int uimode)
    : juce::AudioProcessorEditor (p),
      audioProcessor (p),
      scalable (p, parameters, openGLContext, p.sampleBrowserModel, p.samplePlayer),
      modulationPopups (scalable.sourceInfo, parameters.modMatrix),
      openGLSwitch (*p.settingsTree.getSwitch (SettingsTree::openGLId))
{
    setSize (baseWidth, 716);
    setWantsKeyboardFocus (false);

    addAndMakeVisible (scalable);
    // Visible or not as the status says; added after the content so that it lies over it.
    addChildComponent (noOutputLine);

    addChildComponent (modulationPopups);
    modulationPopups.referenceComponent = this;
    modulationPopups.setAlwaysOnTop (true);
    modulationPopups.setVisible (true);
    modulationPopups.pollOn (scalable.timerService);

    addAndMakeVisible (bypassButton);
    bypassButton.setAlpha (0.0f);
    bypassButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    bypassButton.onClick = [this] { bypassComponent.setVisible (! bypassComponent.isVisible()); };

    addChildComponent (bypassComponent);
    bypassComponent.setVisible (false);
    bypassComponent.onVisibilityChanged = [this] (bool shown) { overlayVisibilityChanged (shown); };

    // Neither the corner button nor the overlay takes the keyboard away from the host.
    for (juce::Component* c : { (juce::Component*) &bypassButton, (juce::Component*) &bypassComponent })
    {
        c->setWantsKeyboardFocus (false);
        c->setMouseClickGrabsKeyboardFocus (false);
    }

    openGLContext.setOpenGLVersionRequired (juce::OpenGLContext::openGL3_2);
    openGLContext.setRenderer (this);
    openGLContext.attachTo (*this);
    openGLContext.setComponentPaintingEnabled (true);
    openGLContext.setContinuousRepainting (false);

    scalable.setBounds (0, 0, baseWidth, baseHeight);
    bypassComponent.setBounds (0, 0, baseWidth, 716);
    noOutputLine.setBounds (noOutputLineX, noOutputLineY, noOutputLineWidth, noOutputLineHeight);
    bypassButton.setBounds (4, 0, 140, 25);

    setResizable (true, true);
    const auto smallest = sizeForScale (minimumScale), largest = sizeForScale (maximumScale);
    setResizeLimits (smallest.x, smallest.y, largest.x, largest.y);
    getConstrainer()->setFixedAspectRatio ((double) ((float) baseWidth / (float) baseHeight));
    setBufferedToImage (true);

    const auto size = sizeForScale (uiscale);
    setBounds (0, 0, size.x, size.y);

    scalable.viewSelection (uimode);
    if (resizableCorner != nullptr)
        resizableCorner->setAlpha (0.0f);

    openGLSwitch.addListener (this);
    openGLRequested.store (openGLSwitch.get());
    applyOpenGLSwitch (openGLSwitch.get());

    // The preset name follows every restored state; the content posts the call to this thread.
    scalable.afterStateRestored = [this] (const juce::String& presetName) { setPresetName (presetName); };

    // The frame of the visualiser is cached here, for the render thread.
    scalable.sampleWindow.addComponentListener (this);
    scalable.sampleWindow.glslVisualizer.addComponentListener (this);
    cacheVisualiserGeometry();

    // An instrument switched off before this editor existed shows its overlay.
    if (audioProcessor.instrumentOff.load())
        bypassComponent.setVisible (true);

    addMouseListener (this, true);
    // The content wakes its shared ticks for the pointer over itself; these lie beside it.
    for (auto* c : pointerWakeSources())
        c->addMouseListener (&scalable.pointerWake, true);
    bypassButton.addMouseListener (&scalable.pluginTooltip, false);

    // Pointer events another X call pulled into the queue are taken within a tick, not at the
    // pointer's next move. After the pointer polls on the tick: their round trips, run after the
    // wake, could read it off the socket before the message loop polls it.
    scalable.timerService.addCustomCallback (&takeQueuedXEvents);
}

DravikAudioProcessorEditor::~DravikAudioProcessorEditor()
{
    removeMouseListener (this);
    for (auto* c : pointerWakeSources())
        c->removeMouseListener (&scalable.pointerWake);
    bypassButton.removeMouseListener (&scalable.pluginTooltip);
    scalable.timerService.removeCustomCallback (&takeQueuedXEvents);
    // The render thread stops here, before any child it draws goes away.
    openGLContext.detach();
    // Nothing the processor posts from now on reaches this editor.
    audioProcessor.editorBeingDeleted (this);
    openGLSwitch.removeListener (this);
    cancelPendingUpdate();
    scalable.afterStateRestored = nullptr;
    bypassComponent.onVisibilityChanged = nullptr;
    scalable.sampleWindow.glslVisualizer.removeComponentListener (this);
    scalable.sampleWindow.removeComponentListener (this);
}

//==============================================================================
void DravikAudioProcessorEditor::resized()
{
    juce::PopupMenu::dismissAllActiveMenus();

    const float sx = (float) getWidth() / (float) baseWidth;
    const float sy = (float) getHeight() / (float) baseHeight;
    const auto transform = juce::AffineTransform::scale (sx, sy);
    scalable.setTransform (transform);
    bypassComponent.setTransform (transform);
    bypassButton.setTransform (transform);
    noOutputLine.setTransform (transform);

    modulationPopups.scale = sx;
    audioProcessor.uiScale = scaleForSize (getWidth(), getHeight());
    scalable.presetBar.mainMenu.scale = sx;

    cacheVisualiserGeometry();
}

void DravikAudioProcessorEditor::cacheVisualiserGeometry()
{
    auto& visualiser = scalable.sampleWindow.glslVisualizer;
    Geometry g;
    g.visualiserArea = getLocalArea (&visualiser, visualiser.getLocalBounds());
    g.editorHeight = getHeight();
    // Visible up to the editor: the window's own state does not matter, it renders nothing hidden.
    g.visualiserShown = true;
    for (juce::Component* c = &visualiser; c != nullptr && c != this; c = c->getParentComponent())
        g.visualiserShown = g.visualiserShown && c->isVisible();
    const juce::SpinLock::ScopedLockType lock (geometryLock);
    geometry = g;
}

//==============================================================================
void DravikAudioProcessorEditor::parameterValueChanged (int, float newValue)
{
    openGLRequested.store (newValue >= 0.5f);
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        cancelPendingUpdate();
        handleAsyncUpdate();
    }
    else
    {
        triggerAsyncUpdate();
    }
}

void DravikAudioProcessorEditor::handleAsyncUpdate()
{
    applyOpenGLSwitch (openGLRequested.load());
}

void DravikAudioProcessorEditor::applyOpenGLSwitch (bool on)
{
    on = on && shaderAllowed();
    openGLOn = on;
    if (on)
    {
        openGLContext.attachTo (*this);
    }
    else
    {
        openGLContext.detach();
        // The window still holds the context's last frame: draw the editor afresh without it.
        repaint();
    }

    auto& panel = scalable.sampleWindow;
    panel.softwareView = ! on;
    // Only the display in use watches for grains.
    panel.glslVisualizer.setFrameDriverRunning (on);
    panel.waveform.grainView1.setAnimating (! on);
    panel.waveform.grainView2.setAnimating (! on);
    // The waveform shows only while nothing (dialog, drag, overlay) holds the display back.
    scalable.applyLiveViewState();
    panel.resized();
}

//==============================================================================
bool DravikAudioProcessorEditor::shaderAllowed() const noexcept
{
    return ! softwareRasteriser.load() || keepsOpenGLOnSoftwareRasteriser.load();
}

void DravikAudioProcessorEditor::newOpenGLContextCreated()
{
    // Told here, before the first frame: the frames that come before the message thread has
    // detached the context draw nothing of the shader, which is not even built.
    if (GLSLGrainVisualizer::currentRendererIsSoftware())
        softwareRasteriser.store (true);
    if (! shaderAllowed())
    {
        // Detached from the message thread, which may be waiting for this thread.
        triggerAsyncUpdate();
        return;
    }
    scalable.sampleWindow.glslVisualizer.newOpenGLContextCreated();
}

void DravikAudioProcessorEditor::renderOpenGL()
{
    Geometry g;
    {
        const juce::SpinLock::ScopedLockType lock (geometryLock);
        g = geometry;
    }
    framesRendered.fetch_add (1);
    // A display that is not on screen (another view, a closed window) or not to be drawn with
    // OpenGL draws nothing: the frame is only for the components, which cover the whole editor.
    if (! g.visualiserShown || ! shaderAllowed())
    {
        using namespace juce::gl;
        glClearColor (0.0f, 0.0f, 0.0f, 0.0f);
        glClear (GL_COLOR_BUFFER_BIT);
        return;
    }
    auto& visualiser = scalable.sampleWindow.glslVisualizer;
    visualiser.viewport = viewportFor (g.visualiserArea, g.editorHeight, (float) openGLContext.getRenderingScale());
    visualiser.renderOpenGL();
}

void DravikAudioProcessorEditor::openGLContextClosing()
{
    scalable.sampleWindow.glslVisualizer.openGLContextClosing();
}

//==============================================================================
void DravikAudioProcessorEditor::overlayVisibilityChanged (bool shown)
{
    // The overlay holds the sample display back while it is shown, as a dialog does; it resumes
    // only what it suspended itself.
    if (shown != overlaySuspends)
    {
        overlaySuspends = shown;
        shown ? scalable.suspendLiveView() : scalable.resumeLiveView();
    }
    audioProcessor.instrumentOff.store (bypassComponent.isVisible());
}

//==============================================================================
void DravikAudioProcessorEditor::mouseMove (const juce::MouseEvent&)
{
    refreshBrowserDescription (juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse());
}

void DravikAudioProcessorEditor::refreshBrowserDescription (juce::Component* under)
{
    if (under == nullptr)
        return;

    for (auto* c = under; c != nullptr; c = c->getParentComponent())
        if (dynamic_cast<MultiSelectChild*> (c) != nullptr)
            if (auto* list = dynamic_cast<MultiSelectComponent*> (c->getParentComponent()))
            {
                // Over the presets list the row's own hover shows its description.
                if (list->orientation == 2)
                    return;
                if (auto* browser = dynamic_cast<PresetSelectionComponent*> (list->getParentComponent()))
                    browser->recallAndUpdatePosition (false);
            }

    for (auto* c = under; c != nullptr; c = c->getParentComponent())
        if (auto* browser = dynamic_cast<PresetSelectionComponent*> (c))
        {
            browser->recallAndUpdatePosition (false);
            return;
        }

    if (auto* browser = findChildOfTypeRecursive<PresetSelectionComponent> (this))
        browser->recallAndUpdatePosition (false);
}

//==============================================================================
void DravikAudioProcessorEditor::giveWaveformData (QuenloftCore::WaveformData data, int editorSlot)
{
    auto& panel = scalable.sampleWindow;

    audioProcessor.samplePlayer.transport.stop();
    panel.browser.stopEverything();

    if (editorSlot == 2)
        panel.hasSecondSample = true;

    // Slot 2's levels mark the second sample in the same hand-over to the render thread.
    panel.glslVisualizer.setWaveform (editorSlot == 1 ? 1 : 2, data.levels);

    auto reduced = Waveform::cleanWaveformData (data);
    auto& software = panel.waveform;
    if (editorSlot == 1)
    {
        software.waveformData1 = std::move (reduced);
    }
    else
    {
        const bool wasEmpty = software.waveformData2.levelCount == 0;
        software.waveformData2 = std::move (reduced);
        if (wasEmpty)
            software.resized();
    }

    if (panel.softwareView)
        software.repaint();

    (editorSlot == 1 ? panel.fileManagement1 : panel.fileManagement2).setFileDisplayName (data.fileName);
    panel.resized();

    scalable.updateMorphExistence();
    scalable.repaint();
    scalable.resized();

    auto& host = scalable.popupHolder;
    if (host.child != nullptr && host.child->isVisible() && scalable.currentView != 0)
        host.setBounds (host.getX(), host.getY(), scalable.hasSecondSample ? 705 : 795, 296);

    repaint();
    resized();
}

void DravikAudioProcessorEditor::removeSecondSample()
{
    auto& panel = scalable.sampleWindow;
    panel.waveform.waveformData2 = {};
    panel.waveform.resized();
    panel.glslVisualizer.removeSecondSample();
    panel.fileManagement2.setFileDisplayName ({});
    panel.hasSecondSample = false;
    panel.resized();

    scalable.updateMorphExistence();
    scalable.resized();
}

void DravikAudioProcessorEditor::setSampleToggles (int editorSlot, bool normalise, bool autoPitch)
{
    if (editorSlot != 1 && editorSlot != 2)
        return;
    // Without notification: a switch set from the slot's flags must not reload the sample.
    auto& header = editorSlot == 1 ? scalable.sampleWindow.fileManagement1 : scalable.sampleWindow.fileManagement2;
    header.normaliseToggle.setToggleState (normalise, juce::dontSendNotification);
    header.autoPitchToggle.setToggleState (autoPitch, juce::dontSendNotification);
}

void DravikAudioProcessorEditor::setPresetName (const juce::String& name)
{
    auto& nameBox = scalable.presetBar.presetSelection;
    nameBox.presetName = name;
    nameBox.repaint();
    scalable.presetBar.repaint();
}
