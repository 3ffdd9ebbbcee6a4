/*
 * Lays out and paints the sample browser panel and ties its parts to the shared model. The tag
 * selector and pack list write the model and broadcast; each broadcast brings updateFromModel back
 * to refill both lists. Sample choices arrive at sampleReported, which passes each new file for
 * targetSlot to onSampleChosen once. Plays, stops and close go out through the owner's callbacks.
 * queryForFieldText turns the search field's placeholder into an empty query. A failure line in
 * the title row makes watchPresses attach pressWatch to the whole view, starting from the message
 * after the line appears.
 */
#include "ui/sample/SampleBrowserView.h"

#include "ui/sample/SampleRowComponent.h"
#include "ui/theme/ThemeColours.h"

#include <BinaryData.h>

namespace
{
const juce::Colour magnifierStroke (0x66ffffff);

// Truncates toward zero, so truncated (0.27f, 500) = 135.
int truncated (float factor, int value)
{
    return (int) (factor * (float) value);
}
} // namespace

const juce::String SampleBrowserView::searchPlaceholder ("SEARCH SAMPLES...");
// The leading spaces indent the title. failureArea measures the same string, spaces included, so
// the failure line starts after the drawn text.
const juce::String SampleBrowserView::titleText ("   CHOOSE A SAMPLE");

SampleBrowserView::SampleBrowserView (SampleBrowserModel& browserModel, SourceInfo& source)
    : model (browserModel),
      packLookAndFeel (source),
      sampleLookAndFeel (source),
      tagSelector (source),
      packList (browserModel, source),
      sampleList (browserModel, source),
      closeButton ("X"),
      sourceInfo (source),
      searchLabel ({}, {})
{
    // The view starts hidden; visibilityChanged does the per-visit setup each time it is shown.
    setVisible (false);

    addAndMakeVisible (tagSelector);
    addAndMakeVisible (packList);
    addAndMakeVisible (sampleList);
    addAndMakeVisible (closeButton);

    // Registered before the first updateFromModel, so later broadcasts refill the lists.
    model.addChangeListener (this);

    tagSelector.onTagSelected = [this] (juce::String tag)
    {
        model.selectedTag = tag;
        model.sendChangeMessage();
        if (onFilterChanged != nullptr)
            onFilterChanged();
    };
    packList.onPackChanged = [this]
    {
        // The line told of a sample of the pack the list no longer shows.
        showFailure ({});
        if (onFilterChanged != nullptr)
            onFilterChanged();
    };
    sampleList.onPlay = [this] (const juce::File& file)
    {
        // Playing a sample clears any earlier failure line and failedLoad.
        showFailure ({});
        if (onPlaySample != nullptr)
            onPlaySample (file);
    };
    sampleList.onStop = [this] (const juce::File& file)
    {
        if (onStopSample != nullptr)
            onStopSample (file);
    };
    closeButton.onClick = [this]
    {
        if (onClose != nullptr)
            onClose();
    };

    // The button stays clickable but draws nothing; paint draws the "X" over its bounds.
    closeButton.setAlpha (0.0f);
    closeButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);

    packLookAndFeel.hideScrollbars = false;
    sampleLookAndFeel.handCursor = true;
    sampleLookAndFeel.hideScrollbars = false;
    sampleList.setLookAndFeel (&sampleLookAndFeel);
    packList.setLookAndFeel (&packLookAndFeel);

    // onSelect is attached only after this first fill, so nothing the fill selects can reach
    // sampleReported.
    updateFromModel();

    sampleList.onSelect = [this] (juce::File& file) { sampleReported (file); };
    sampleList.onDoubleClick = [this]
    {
        stopEverything();
        // After a double click the browser hides. It stays open only when showLoadFailure recorded
        // a failure for the very file the double click selected, so the failure line stays
        // visible.
        if (failedLoad == juce::File() || failedLoad != sampleList.selectedFile)
            setVisible (false);
    };

    searchIcon = juce::Drawable::createFromImageData (BinaryData::magnifier_svg, (size_t) BinaryData::magnifier_svgSize);

    searchLabel.setFont (sourceInfo.interfaceFont (16.0f).withExtraKerningFactor (0.1f));
    searchLabel.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    searchLabel.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    searchLabel.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    searchLabel.setColour (juce::CaretComponent::caretColourId, juce::Colours::grey);
    searchLabel.setColour (juce::TextEditor::highlightColourId, juce::Colours::grey.withAlpha ((juce::uint8) 0x59));
    searchLabel.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::grey);

    setWantsKeyboardFocus (true);

    searchLabel.setText (searchPlaceholder, juce::dontSendNotification);
    // Editing starts on a single or a double click, and losing focus keeps the typed text.
    searchLabel.setEditable (true, true, false);
    searchLabel.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    searchLabel.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    searchLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    searchLabel.setJustificationType (juce::Justification::centredLeft);

    searchLabel.onEditorShow = [this]
    {
        auto* editor = searchLabel.getCurrentTextEditor();
        if (editor == nullptr)
            return;

        // Only the untouched placeholder is cleared; whatever the user typed stays to be edited.
        if (searchLabel.getText() == searchPlaceholder)
            editor->setText ({}, false);

        // The model follows every keystroke. The editor pointer is captured and stays valid while
        // the editor is open; onEditorHide takes over when it closes.
        editor->onTextChange = [this, editor] { model.setSearchQuery (queryForFieldText (editor->getText())); };
    };
    // Escape restores the previous text and a commit stores the edited one: either way the query
    // follows the text the field then shows.
    searchLabel.onEditorHide = [this] { followSearchField(); };
    searchLabel.onTextChange = [this] { followSearchField(); };

    addAndMakeVisible (searchLabel);
}

SampleBrowserView::~SampleBrowserView()
{
    watchPresses (false);
    sampleList.setLookAndFeel (nullptr);
    packList.setLookAndFeel (nullptr);
    model.removeChangeListener (this);
}

juce::String SampleBrowserView::queryForFieldText (const juce::String& fieldText)
{
    // Text that equals the placeholder, even if typed by hand, searches for nothing.
    return fieldText == searchPlaceholder ? juce::String() : fieldText;
}

void SampleBrowserView::followSearchField()
{
    model.setSearchQuery (queryForFieldText (searchLabel.getText()));
}

void SampleBrowserView::visibilityChanged()
{
    if (! isVisible())
        return;

    // A new visit: the slot may have been given other samples since.
    lastRequested.clear();
    showFailure ({});

    // Samples copied into the library while the program runs are there when the browser opens.
    // The lists hold pointers into the old scan, so they follow at once rather than at the
    // model's asynchronous broadcast.
    if (model.rescanIfChanged())
    {
        updateFromModel();
        sampleList.refresh();
    }
}

void SampleBrowserView::sampleReported (juce::File& file)
{
    const auto previous = lastRequested.find (targetSlot);
    // One file is remembered per slot. The second report of the same file, for example a click
    // that also moved the selection, stops here.
    if (previous != lastRequested.end() && previous->second == file)
        return;

    lastRequested[targetSlot] = file;
    showFailure ({});

    if (onSampleChosen != nullptr)
        onSampleChosen (file);

    // Once chosen, the file's audition is stopped through the same path as a row's stop button.
    if (sampleList.onStop != nullptr)
        sampleList.onStop (file);
}

void SampleBrowserView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateFromModel();
}

void SampleBrowserView::updateFromModel()
{
    // The pack count may have changed, so the content is updated before the selection. An index
    // outside the new rows leaves the list's selection as it is.
    packList.listBox.updateContent();

    if (juce::isPositiveAndBelow (model.selectedPack, packList.getNumRows()))
        packList.listBox.selectRow (model.selectedPack, false, true);

    // Another pack or filter: the row at the old place is another sample.
    sampleList.setItems (model.getVisibleSamples());
    // With no slotSample provider the highlight is cleared.
    sampleList.highlight (slotSample != nullptr ? slotSample() : juce::File());
}

void SampleBrowserView::stopEverything()
{
    sampleList.playingFile = juce::File();
    // Only rows that currently have components are reset. Rows scrolled out of view pick up their
    // state again through playingFile when they are refreshed.
    for (int row = 0; row < sampleList.getNumRows(); ++row)
        if (auto* rowComponent = dynamic_cast<SampleRowComponent*> (sampleList.listBox.getComponentForRowNumber (row)))
            rowComponent->isPlaying = false;
}

void SampleBrowserView::showFailure (const juce::String& text)
{
    // Every call clears failedLoad; showLoadFailure sets it again after this returns.
    failedLoad = juce::File();
    // A line shown while a press is being handed out (a row chosen as the button goes down) must
    // not be taken away by that same press: presses are watched from the next message on.
    watchPresses (false);
    // The deferred call checks that the view still exists and that the same text is still shown,
    // so a line replaced or cleared in the meantime never starts watching.
    if (text.isNotEmpty())
        juce::MessageManager::callAsync ([weak = juce::Component::SafePointer<SampleBrowserView> (this), text]
        {
            if (weak != nullptr && weak->failureText == text)
                weak->watchPresses (true);
        });

    // Same text: no repaint is needed, though the press watch above was still restarted.
    if (text == failureText)
        return;

    failureText = text;
    repaint (failureArea());
}

void SampleBrowserView::watchPresses (bool shouldWatch)
{
    // Repeating the current state does nothing, so pressWatch is never added twice.
    if (shouldWatch == pressesWatched)
        return;
    pressesWatched = shouldWatch;
    if (shouldWatch)
        addMouseListener (&pressWatch, true);
    else
        removeMouseListener (&pressWatch);
}

void SampleBrowserView::showLoadFailure (const juce::File& file, const juce::String& text)
{
    showFailure (text);
    failedLoad = file;
}

juce::Rectangle<int> SampleBrowserView::failureArea() const
{
    // The title as paint draws it, then a gap; two lines of the failure font fit the row.
    const int titleEnd = titleArea.getX() + juce::roundToInt (sourceInfo.interfaceFont (18.0f).getStringWidthFloat (titleText)) + 24;
    // The failure area ends 8 px before the close button or at the title's right edge, whichever
    // comes first. Its width drops to 0 when the title crowds it out.
    const int end = juce::jmin (titleArea.getRight(), closeButton.getX() - 8);
    return { titleEnd, titleArea.getY(), juce::jmax (0, end - titleEnd), titleArea.getHeight() };
}

void SampleBrowserView::resized()
{
    const int W = getWidth(), H = getHeight();
    const int w = juce::jmax (0, W - 4), h = juce::jmax (0, H - 4);
    // The top three rows (title, search, tags) are a ninth of the height each, reduced when the
    // view is small. For H = 454: h = 450, r = 50, rest = 300, y3 = 153.
    const int r = h / 9;

    const int h1 = juce::jmin (h, r);
    const int h2 = juce::jmin (h - h1, r);
    const int h3 = juce::jmin (h - h1 - h2, r);
    const int rest = h - h1 - h2 - h3;
    const int y3 = h1 + h2 + h3 + 3;

    // The title takes 94% of the width; the close button takes the last twentieth of the first
    // row.
    titleArea = { 3, 3, juce::jmax (0, truncated (0.94f, w)), h1 };
    closeButton.setBounds (w - w / 20, 0, w / 20, r);
    // The field starts at x 33, leaving room for the magnifier drawn at x 12.
    searchLabel.setBounds (33, h1 + 3, juce::jmax (0, W - 34), h2);
    tagSelector.setBounds (3, h1 + h2 + 3, w, h3);

    const int p = juce::jmin (w, truncated (0.27f, w));
    // The pack column is 27% of the width. Its header is 16.6% of the full height, capped at what
    // is left. With W = 604 and H = 454: p = 162, e = 75, the pack list sits at y 232 and is 217
    // high, and the sample list sits at x 169 and is 430 wide.
    const int e = juce::jmin (rest, truncated (0.166f, H));

    packHeaderArea = { 3, y3, p, e };
    packList.setBounds (3, y3 + e + 4, juce::jmax (0, p), juce::jmax (0, rest - e - 8));
    sampleList.setBounds (p + 7, y3 + 4, juce::jmax (0, w - p - 8), juce::jmax (0, rest - 2));

    // Keeps the field above its siblings without taking focus.
    searchLabel.toFront (false);
}

void SampleBrowserView::paint (juce::Graphics& g)
{
    const int theme = sourceInfo.currentTheme();
    auto background = sourceInfo.colour (46);
    // Every theme but 1 darkens the background to two thirds per channel, so a channel of 90
    // becomes 60. The alpha is forced opaque when filling.
    if (theme != 1)
        background = juce::Colour ((juce::uint8) (background.getRed() * 2.0f / 3.0f),
                                   (juce::uint8) (background.getGreen() * 2.0f / 3.0f),
                                   (juce::uint8) (background.getBlue() * 2.0f / 3.0f),
                                   background.getAlpha());
    g.fillAll (background.withAlpha ((juce::uint8) 0xff));

    const auto text = sourceInfo.colour (36);
    g.setFont (sourceInfo.interfaceFont (18.0f));
    g.setColour (text);
    g.drawText ("X", closeButton.getBounds(), juce::Justification::centred, true);
    g.drawText (titleText, titleArea, juce::Justification::centredLeft, true);
    g.drawText ("   MY SAMPLES", packHeaderArea, juce::Justification::centredLeft, true);

    if (failureText.isNotEmpty())
    {
        // The failure lines' red and size; a text too long for two lines ends in an ellipsis.
        g.setColour (ThemeColours::warning (sourceInfo.isLight()));
        g.setFont (sourceInfo.interfaceFont (13.0f));
        // At most two lines, with no horizontal squeezing (scale 1.0).
        g.drawFittedText (failureText, failureArea(), juce::Justification::centredLeft, 2, 1.0f);
    }

    g.setColour (text.withAlpha ((juce::uint8) 0x33));
    if (getWidth() > 0)
        for (const int y : { titleArea.getHeight(), searchLabel.getBottom(), tagSelector.getBottom() })
            g.fillRect (0, y, getWidth(), 1);

    const auto frame = juce::Rectangle<int> (packHeaderArea.getX() + 2, packHeaderArea.getY() + 6,
                                             juce::jmax (0, packHeaderArea.getWidth() - 4), juce::jmax (0, packHeaderArea.getHeight() - 12));
    g.drawRoundedRectangle (frame.toFloat(), 6.0f, 0.75f);

    const auto fieldFont = sourceInfo.interfaceFont (16.0f).withExtraKerningFactor (0.1f);
    // Re-read each paint so the field follows the theme's font, but set only when it differs.
    if (searchLabel.getFont() != fieldFont)
        searchLabel.setFont (fieldFont);

    const auto lightText = sourceInfo.colour (1, 36);
    auto* editor = searchLabel.getCurrentTextEditor();
    // An open editor keeps its own colours, so each colour is set on both the label and the
    // editor.
    auto setFieldColour = [&] (int id, juce::Colour c)
    {
        searchLabel.setColour (id, c);
        if (editor != nullptr)
            editor->setColour (id, c);
    };

    if (theme == 1)
    {
        // Each branch swaps back the colour the other branch put in, so the icon flips correctly
        // whenever the theme changes between paints.
        if (searchIcon != nullptr)
            searchIcon->replaceColour (magnifierStroke, lightText);
        setFieldColour (juce::CaretComponent::caretColourId, lightText.withAlpha ((juce::uint8) 0xb2));
        setFieldColour (juce::TextEditor::highlightColourId, lightText.withAlpha ((juce::uint8) 0x33));
        setFieldColour (juce::TextEditor::highlightedTextColourId, lightText);
        setFieldColour (juce::TextEditor::textColourId, lightText);
        searchLabel.setColour (juce::Label::textColourId, lightText);
        searchLabel.setColour (juce::Label::textWhenEditingColourId, lightText);
    }
    else
    {
        if (searchIcon != nullptr)
            searchIcon->replaceColour (lightText, magnifierStroke);
        setFieldColour (juce::CaretComponent::caretColourId, juce::Colours::grey);
        setFieldColour (juce::TextEditor::highlightColourId, juce::Colours::grey.withAlpha ((juce::uint8) 0x59));
        setFieldColour (juce::TextEditor::highlightedTextColourId, juce::Colours::grey);
        setFieldColour (juce::TextEditor::textColourId, juce::Colours::white);
        searchLabel.setColour (juce::Label::textColourId, juce::Colours::white);
        searchLabel.setColour (juce::Label::textWhenEditingColourId, juce::Colours::white);
    }

    if (searchIcon != nullptr)
    {
        const auto iconBounds = searchIcon->getDrawableBounds();
        const int iconHeight = (int) iconBounds.getHeight();
        // Vertically centred on the search field, using the icon's own height.
        searchIcon->drawAt (g, 12.0f, (float) (searchLabel.getY() + (searchLabel.getHeight() - iconHeight) / 2), 1.0f);
    }

    if (theme != lastThemeIndex)
    {
        // The pack tiles' text colour depends on the theme, so the pack list repaints once after
        // each theme change.
        packList.repaint();
        lastThemeIndex = theme;
    }
}
