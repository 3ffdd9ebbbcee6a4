/*
 * The preset browser: a search field over a row of tags, then a packs column, a presets column
 * with favourite stars and a panel describing one preset. Its state comes from PresetBrowserModel.
 * Each list takes its state from the model, updatePresets rebuilds the preset rows from
 * getPresetsWithPack, and recallAndUpdatePosition then marks and scrolls to the row named by
 * lastPresetPackNName. Clicks go back through the model (togglePack, toggleCategory,
 * setFavourite), and a click on a preset only asks the processor for a fade. Menus, pack import
 * and the new-pack dialog come from the hooks. Callbacks that may run after the browser has closed
 * hold a WeakReference to it.
 */
#include "ui/presets/PresetSelectionComponent.h"

#include "library/LibraryFolders.h"
#include "library/PresetMetadata.h"
#include "ui/presets/NoticeAlert.h"
#include "ui/presets/PresetArtwork.h"
#include "ui/theme/InterfaceTypeface.h"
#include "ui/theme/SourceInfo.h"
#include "ui/theme/ThemeColours.h"

#include <cmath>
#include <utility>

//==============================================================================
DescriptionComponent::DescriptionComponent (SourceInfo& source)
    : sourceInfo (&source), scrollbarLookAndFeel (source),
      typeface (interfaceTypeface()),
      font (juce::Font (typeface).withHeight (16.0f))
{
    // The description's scroll bar draws its thumb; of the two list frames, only the presets frame
    // does the same.
    scrollbarLookAndFeel.showThumb = true;
    // The box only displays text: it wraps words, scrolls vertically, shows no caret and never
    // takes keyboard focus.
    descriptionBox.setMultiLine (true, true);
    descriptionBox.setReturnKeyStartsNewLine (true);
    descriptionBox.setReadOnly (true);
    descriptionBox.setScrollbarsShown (true);
    descriptionBox.setCaretVisible (false);
    descriptionBox.setWantsKeyboardFocus (false);
    // The editor keeps a pointer to this look-and-feel, so the destructor clears it before the
    // member is destroyed.
    descriptionBox.setLookAndFeel (&scrollbarLookAndFeel);
    descriptionBox.setFont (font);
    descriptionBox.setColour (juce::TextEditor::textColourId, ThemeColours::brighter (source.colour (36)));
    // Transparent fills and outlines let the panel painted by the browser show through the box.
    for (auto id : { juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                     juce::TextEditor::focusedOutlineColourId, juce::TextEditor::shadowColourId })
        descriptionBox.setColour (id, juce::Colours::transparentBlack);
    // With no border, the text starts at the box's own edge, which resized places at x = 9.
    descriptionBox.setBorder (juce::BorderSize<int> (0));
    addAndMakeVisible (descriptionBox);
}

DescriptionComponent::~DescriptionComponent()
{
    descriptionBox.setLookAndFeel (nullptr);
}

void DescriptionComponent::setContent (juce::String pack, juce::String creator, juce::String descriptionValue)
{
    // An empty field is shown as "-", so no value line is ever blank.
    const auto orDash = [] (const juce::String& s) { return s.isEmpty() ? juce::String ("-") : s; };
    packText = orDash (pack);
    creatorText = orDash (creator);
    descriptionText = orDash (descriptionValue);
    descriptionBox.setText (descriptionText, false);
    repaint();
}

void DescriptionComponent::paint (juce::Graphics& g)
{
    // Any field left empty since setContent is given its dash again before painting.
    for (auto* text : { &creatorText, &descriptionText, &packText })
        if (text->isEmpty())
            *text = "-";

    // In the light theme, labels and values take the colour (1, n) shades; in the dark theme,
    // labels take colour 36 darkened twice and values take it brightened.
    const bool light = sourceInfo->isLight();
    const auto label = light ? sourceInfo->colour (1, 36) : ThemeColours::darker (sourceInfo->colour (36), 2);
    const auto value = light ? sourceInfo->colour (1, 47) : ThemeColours::brighter (sourceInfo->colour (36));
    // The box's text colour is set again at each paint, so a theme change reaches it on the next
    // repaint.
    descriptionBox.setColour (juce::TextEditor::textColourId, ThemeColours::brighter (sourceInfo->colour (36)));

    // The kerning factor is set, not added, so repeated paints keep it at 0.02.
    font = font.withExtraKerningFactor (0.02f);
    g.setFont (font);
    const int width = juce::jmax (getWidth() - 6, 0);
    const float h = font.getHeight();
    // Rows are spaced by a quarter of the inner height less 15. For a height of 204: inner 200, q
    // = 46.25, PACK at 17 with its value at 33, CREATOR at 63.25 with its value at 79.25,
    // DESCRIPTION at 109.5.
    const float q = (float) (juce::jmax (getHeight() - 4, 0) - 15) / 4.0f;
    // Each line is drawn from x = 12, 6 px narrower than the component, with an ellipsis when it
    // is too long.
    const auto line = [&] (const juce::String& text, juce::Colour colour, float y)
    {
        g.setColour (colour);
        g.drawText (text, 12, (int) y, width, (int) h, juce::Justification::centredLeft, true);
    };
    line ("PACK", label, 17.0f);
    line (packText, value, 17.0f + h);
    line ("CREATOR", label, 17.0f + q);
    line (creatorText, value, 17.0f + q + h);
    // DESCRIPTION has no painted value: descriptionBox, placed by resized, shows the text below
    // this label.
    line ("DESCRIPTION", label, 17.0f + 2.0f * q);
}

void DescriptionComponent::resized()
{
    // This mirrors paint's spacing, with r as q rounded. For a height of 204: r = 46, h = 16, so
    // the box runs from y = 123 with a height of 77, ending at the inner height of 200.
    const int inner = juce::jmax (getHeight() - 4, 0);
    const int r = juce::roundToInt ((float) (inner - 15) * 0.25f);
    const int h = (int) std::ceil (font.getHeight());
    descriptionBox.setBounds (9, 15 + h + 2 * r, juce::jmax (getWidth() - 6, 0) - 6, inner - 15 - h - 2 * r);
}

//==============================================================================
MultiSelectTitle::MultiSelectTitle (SourceInfo& source, juce::String text)
    : title (std::move (text)), sourceInfo (&source), border (source)
{
    // The border only draws its outline; clicks pass through it to the title.
    border.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (border);
}

void MultiSelectTitle::resized()
{
    border.setBounds (getLocalBounds());
}

void MultiSelectTitle::paint (juce::Graphics& g)
{
    // A faint wash of palette colour 3, then the title centred in bold 18 px in palette colour 1.
    g.fillAll (sourceInfo->paletteColour (3).withAlpha ((juce::uint8) 0x33));
    g.setColour (sourceInfo->paletteColour (1));
    g.setFont (juce::Font (18.0f, juce::Font::bold));
    g.drawText (title, getLocalBounds(), juce::Justification::centred, true);
}

void MultiSelectTitle::Border::paint (juce::Graphics& g)
{
    // A one-pixel outline in colour 44 around the whole title.
    g.setColour (sourceInfo->colour (44));
    g.drawRect (getLocalBounds(), 1);
}

//==============================================================================
MultiSelectScrollableWithTitle::MultiSelectScrollableWithTitle (MultiSelectComponent* listToShow, MultiSelectTitle* titleBar, SourceInfo& source)
    : list (listToShow), title (titleBar), scrollbarLookAndFeel (source), sourceInfo (&source)
{
    // The viewport does not own the list: the browser owns both list and title as members and
    // passes them in by pointer.
    viewport.setViewedComponent (list, false);
    addAndMakeVisible (viewport);
    if (title != nullptr)
        addAndMakeVisible (title);
    // Only a vertical scroll bar; the list is always sized to the frame's width.
    viewport.setScrollBarsShown (true, false);
    // Only the frame titled "presets" shows a scroll thumb.
    if (title != nullptr && title->title == "presets")
        scrollbarLookAndFeel.showThumb = true;
    viewport.setLookAndFeel (&scrollbarLookAndFeel);
}

MultiSelectScrollableWithTitle::~MultiSelectScrollableWithTitle()
{
    viewport.setLookAndFeel (nullptr);
}

void MultiSelectScrollableWithTitle::resized()
{
    if (list != nullptr)
    {
        // The list is 20 px tall per child, so 30 rows make it 600 px and the viewport scrolls.
        // Its width leaves 6 px for a shown thumb, else 1.
        list->setBounds (list->getX(), list->getY(), getWidth() - (scrollbarLookAndFeel.showThumb ? 6 : 1), 20 * list->getNumChildComponents());
        // Called directly, so the rows are laid out again even when setBounds left the size
        // unchanged.
        list->resized();
    }
    viewport.setBounds (getLocalBounds());
}

//==============================================================================
PresetSelectionComponent::PresetSelectionComponent (PresetBrowserModel& browserModel, SourceInfo& source, PresetBrowserHooks browserHooks)
    : hooks (std::move (browserHooks)),
      packsList ("packs", source, [this] (juce::String name, juce::String) { togglePack (name); }, MultiSelectComponent::vertical),
      packsTitle (source, "packs"),
      tagsList ("tags", source, [this] (juce::String name, juce::String)
                {
                    // A tag click toggles the category in the model, shows the new set and
                    // rebuilds the preset rows.
                    model.toggleCategory (name);
                    tagsList.setState (model.categories);
                    updatePresets();
                },
                MultiSelectComponent::horizontal),
      presetsList ("presets", source,
                   // Only the fade request reaches the audio thread; the preset loads behind the fade.
                   [this] (juce::String name, juce::String pack) { model.processor.requestPresetFade (name, pack); },
                   MultiSelectComponent::verticalWithFavourites),
      presetsTitle (source, "presets"),
      packsFrame (&packsList, &packsTitle, source),
      presetsFrame (&presetsList, &presetsTitle, source),
      sourceInfo (source),
      model (browserModel),
      description (source),
      packImportButton (source),
      packAddButton (source),
      searchButton (source),
      closeButton (source)
{
    // The stars go through the model and the favourites file, not through the row's own state.
    presetsList.favouriteToggleCallback = [this] (juce::String name, juce::String pack, bool on) { setFavourite (name, pack, on); };
    presetsList.isFavouriteCallback = [this] (juce::String name, juce::String pack) { return isFavourite (name, pack); };

    // Both lists start from the model's current packs and categories.
    packsList.setState (model.packs);
    tagsList.setState (model.categories);

    addAndMakeVisible (packsFrame);
    addAndMakeVisible (tagsList);
    addAndMakeVisible (presetsFrame);
    addAndMakeVisible (description);

    updatePresets();

    presetsList.hoverCallback = [this] (juce::String name, juce::String pack)
    {
        // Hovering a preset shows its pack, author and description until another hover or
        // recallAndUpdatePosition replaces them.
        const auto [text, author] = model.getPresetDecriptionFromMetadata (name, pack);
        description.setContent (pack, author, text);
        description.repaint();
    };
    // Without a packMenu hook, a right-click on a pack does nothing; the same holds for presets
    // with presetMenu.
    packsList.rightClickCallback = [this] (const juce::String& name, const juce::String& pack, juce::MouseEvent e)
    {
        if (auto menu = hooks.packMenu)
            menu (*this, name, pack, e);
    };
    presetsList.rightClickCallback = [this] (const juce::String& name, const juce::String& pack, juce::MouseEvent e)
    {
        if (auto menu = hooks.presetMenu)
            menu (*this, name, pack, e);
    };

    addAndMakeVisible (packImportButton);
    packImportButton.onClick = [this]
    {
        // Pack import exists only when the hooks supply it.
        if (auto import = hooks.importPacks)
            import (*this);
    };
    addAndMakeVisible (packAddButton);
    packAddButton.onClick = [this] { openNewPackDialog(); };

    // The model outlives the browser: its callback must not reach a browser already closed.
    model.onPacksChanged = [weak = juce::WeakReference<PresetSelectionComponent> (this)]
    {
        if (auto* browser = weak.get())
            browser->refreshPacks();
    };
    // While it is open, the browser tells the notices given beside a change (another copy's
    // crash that the change settled, say) as it tells a change's failure, over itself: from the
    // next message on, once its owner has put it on the screen.
    juce::MessageManager::callAsync ([weak = juce::WeakReference<PresetSelectionComponent> (this)]
    {
        if (auto* browser = weak.get())
            browser->model.attachNoticeShower (browser, [browser] (const juce::String& heading, const juce::String& notice)
                                               { browser->tell (heading, notice); });
    });
    presetsList.doubleClickCallback = [this]
    {
        // The close action deletes this browser: nothing of it is touched afterwards.
        if (auto close = closeCallback)
            close();
    };

    addAndMakeVisible (searchField);
    // The field is single-line, and Return and Escape are not consumed, so they reach other key
    // handlers.
    searchField.setReturnKeyStartsNewLine (false);
    searchField.setMultiLine (false);
    searchField.setSelectAllWhenFocused (true);
    searchField.setEscapeAndReturnKeysConsumed (false);
    searchField.setFont (sourceInfo.interfaceFont (16.0f).withExtraKerningFactor (0.1f));
    // These colours are only a start: paint sets the caret, highlight and text colours again for
    // the current theme.
    searchField.setTextToShowWhenEmpty ("SEARCH PRESETS...", juce::Colours::grey);
    searchField.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    for (auto id : { juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId, juce::TextEditor::focusedOutlineColourId })
        searchField.setColour (id, juce::Colours::transparentBlack);
    searchField.setColour (juce::CaretComponent::caretColourId, juce::Colours::grey);
    searchField.setColour (juce::TextEditor::highlightColourId, juce::Colours::grey.withAlpha ((juce::uint8) 0x59));
    searchField.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::grey);
    // Every edit filters the preset rows again.
    searchField.onTextChange = [this] { search(); };

    addAndMakeVisible (searchButton);
    searchButton.onClick = [this] { clearSearch(); };
    addAndMakeVisible (closeButton);
    closeButton.showIcon = false;
}

PresetSelectionComponent::~PresetSelectionComponent()
{
    // The model stops sending notices to this browser, and the browser is removed as a global
    // mouse listener in case it is still registered for an open context menu.
    model.detachNoticeShower (this);
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

std::vector<PresetBrowserModel::Info> PresetSelectionComponent::presetEntries (const juce::String& filter) const
{
    // A preset is kept when the filter is empty or appears in its name or pack, ignoring case;
    // "pad" keeps every preset of a pack named "Pads".
    std::vector<PresetBrowserModel::Info> entries;
    for (const auto& [name, pack] : model.getPresetsWithPack())
        if (filter.isEmpty() || name.containsIgnoreCase (filter) || pack.containsIgnoreCase (filter))
            entries.push_back ({ name, false, {}, pack });
    return entries;
}

void PresetSelectionComponent::updatePresets()
{
    // Always the full list: any search text is not applied here; togglePack applies it again
    // afterwards.
    presetsList.setState (presetEntries ({}));
    resized();
    recallAndUpdatePosition (true);
}

void PresetSelectionComponent::recallAndUpdatePosition (bool scrollToPreset)
{
    // The current preset as "pack/name". If the extension is "orrin", "Pads/Warm.orrin" gives pack
    // "Pads" and key "Warm"; a path without "/" leaves the pack empty.
    const auto path = model.lastPresetPackNName;
    juce::String pack, name = path;
    if (path.contains ("/"))
    {
        pack = path.upToFirstOccurrenceOf ("/", false, false);
        name = path.fromFirstOccurrenceOf ("/", false, false);
    }
    // Only the file's own extension goes: a name may hold the same letters elsewhere.
    const auto extension = "." + model.presetExtension;
    const auto key = name.endsWith (extension) ? name.dropLastCharacters (extension.length()) : name;

    // Every row is compared, so at most the matching row stays selected. Its y is the scroll
    // target, for example row 5 at a row height of 20 gives 100; with no match the list scrolls to
    // the top.
    int y = 0;
    for (size_t i = 0; i < presetsList.rows.size(); ++i)
    {
        auto& row = *presetsList.rows[i];
        row.selected = row.name == key && row.pack == pack;
        if (row.selected)
            y = presetsList.rowHeight * (int) i;
    }

    if (scrollToPreset && presetsFrame.viewport.getViewedComponent() != nullptr)
        presetsFrame.viewport.setViewPosition (0, y);

    // The description follows the current preset even when the filter hides its row.
    const auto [text, author] = model.getPresetDecriptionFromMetadata (key, pack);
    description.setContent (pack, author, text);
    description.repaint();
}

void PresetSelectionComponent::togglePack (juce::String packName)
{
    model.togglePack (packName);
    packsList.setState (model.packs);
    updatePresets();
    // updatePresets has just shown every preset, so the search text is applied again.
    if (searchField.onTextChange)
        searchField.onTextChange();
}

void PresetSelectionComponent::refreshPacks()
{
    // Each pack row takes its picture from "thumbs/<pack>.png" in the settings folder. A default
    // File from childInside, a missing file or an image that fails the check leaves the row as it
    // was.
    const auto thumbs = model.settingsFolder.getChildFile ("thumbs");
    for (auto& row : packsList.rows)
    {
        const auto file = LibraryFolders::childInside (thumbs, row->name + ".png");
        if (file == juce::File() || ! file.existsAsFile())
            continue;
        if (auto image = PresetArtwork::loadCheckedImage (file); image.isValid())
        {
            row->thumbnailImage = image;
            row->hasThumbnail = true;
        }
    }
    packsList.setState (model.packs);
    updatePresets();
    presetsList.repaint();
}

void PresetSelectionComponent::search()
{
    const auto text = searchField.getText();
    // The field's button shows its icon only while the field is empty.
    searchButton.showIcon = text.isEmpty();
    searchButton.repaint();

    if (text.isEmpty())
    {
        // An empty search goes back to the full list, with the current preset marked again.
        updatePresets();
    }
    else
    {
        presetsList.setState (presetEntries (text));
        resized();
        recallAndUpdatePosition (true);
    }
    presetsList.repaint();
}

void PresetSelectionComponent::clearSearch()
{
    // Nothing to clear: the focus is left alone as well.
    if (searchField.isEmpty())
        return;
    searchField.clear();
    updatePresets();
    searchButton.showIcon = true;
    // Taking focus away hides the caret, so the empty field shows its prompt again.
    juce::Component::unfocusAllComponents();
}

void PresetSelectionComponent::openNewPackDialog()
{
    // No hook means no new-pack button action; a hook that returns null shows nothing either.
    auto make = hooks.makeNewPackDialog;
    if (! make)
        return;

    // Any earlier dialog goes before a new one is made.
    newPackDialog.reset();
    newPackDialog = make (sourceInfo, model, [weak = juce::WeakReference<PresetSelectionComponent> (this)]
    {
        if (auto* browser = weak.get())
        {
            browser->refreshPacks();
            // Last: this runs inside the dialog's own callback.
            browser->newPackDialog.reset();
        }
    });
    if (newPackDialog == nullptr)
        return;

    // The dialog covers the whole browser and is brought to the front.
    newPackDialog->setBounds (getLocalBounds());
    addAndMakeVisible (*newPackDialog);
    newPackDialog->toFront (true);
    repaint();
}

bool PresetSelectionComponent::isFavourite (const juce::String& name, const juce::String& pack) const
{
    // The file is read at every call; a key is "pack/name", and an unset or missing file means no
    // favourites.
    const auto& file = model.favouritesFile;
    if (file == juce::File() || ! file.existsAsFile())
        return false;
    return LibraryFiles::readFavourites (file).contains (pack + "/" + name);
}

void PresetSelectionComponent::setFavourite (const juce::String& name, const juce::String& pack, bool favourite)
{
    // This runs in the star's own click: a refresh now would take its row away under it. What the
    // refused star found (a preset or pack gone), or a library the star's settling of another
    // copy's crash read again, is shown one message later.
    bool reread = false;
    // While the model changes the favourite, its pack callback only raises a flag; the browser's
    // own callback is put back right after.
    const auto told = std::exchange (model.onPacksChanged, [&reread] { reread = true; });
    const bool done = model.setFavourite (name, pack, favourite);
    model.onPacksChanged = told;
    if (done)
    {
        if (reread)
            juce::MessageManager::callAsync ([weak = juce::WeakReference<PresetSelectionComponent> (this)]
            {
                if (auto* browser = weak.get())
                    browser->refreshPacks();
            });
        return;
    }

    // The reason is copied now, as the model may record another failure before the posted message
    // runs.
    const auto why = model.lastFailure;
    juce::MessageManager::callAsync ([weak = juce::WeakReference<PresetSelectionComponent> (this), name, pack, why]
    {
        auto* browser = weak.get();
        if (browser == nullptr)
            return;
        browser->refreshPacks();
        // A row that stays shows the star the file holds, not the click.
        for (auto& row : browser->presetsList.rows)
            if (row->name == name && row->pack == pack)
                row->starButton.setToggleState (browser->isFavourite (name, pack), juce::dontSendNotification);

        // The refusal is told over the browser after the refresh, so the rows already show what
        // the file holds.
        browser->tell ("Favourite Not Changed", why);
    });
}

void PresetSelectionComponent::tell (const juce::String& title, const juce::String& message)
{
    // The model's alert when one is set, else a NoticeAlert over this browser.
    if (model.showAlert)
        model.showAlert (title, message);
    else
        NoticeAlert::show (title, message, this);
}

void PresetSelectionComponent::setVisible (bool shouldBeVisible)
{
    // Showing or hiding rebuilds the full list, dropping any search filter from the rows.
    updatePresets();
    juce::Component::setVisible (shouldBeVisible);
}

void PresetSelectionComponent::closeContextMenuOnOutsideEvent()
{
    // The context popup closes only when the mouse is outside its screen bounds, and the global
    // listener goes with it.
    if (contextPopup == nullptr)
        return;
    const auto mouse = juce::Desktop::getMousePosition();
    if (contextPopup->getScreenBounds().contains (mouse))
        return;
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    contextPopup.reset();
}

void PresetSelectionComponent::mouseDown (const juce::MouseEvent& e)
{
    // Right-button or Ctrl presses are ignored, so the press that opens a context menu does not
    // also close one.
    if (e.mods.isPopupMenu() || e.mods.isCtrlDown())
        return;
    closeContextMenuOnOutsideEvent();
}

void PresetSelectionComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails&)
{
    // A wheel turn while the right button is down keeps the menu open.
    if (e.mods.isRightButtonDown())
        return;
    closeContextMenuOnOutsideEvent();
}

void PresetSelectionComponent::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const bool light = sourceInfo.isLight();

    // An outer rounded rectangle in colour 37, then the inner panel 4 px in from the left and 2 px
    // from the top.
    g.setColour (sourceInfo.colour (37));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 6.0f);
    g.setColour (light ? sourceInfo.colour (1, 46) : sourceInfo.colour (46).darker (0.22f));
    g.fillRoundedRectangle (4.0f, 2.0f, (float) juce::jmax (w - 6, 0), (float) juce::jmax (h - 4, 0), 6.0f);

    // Separator lines in colour 35: one halfway down the tag row's height, under the search field,
    // and one just below the tags.
    const int b = tagsList.getBottom();
    g.setColour (sourceInfo.colour (35));
    if (w >= 2)
    {
        g.fillRect (0, (b + 1) / 2, w - 1, 1);
        g.fillRect (0, b + 1, w - 1, 1);
    }
    // Vertical lines right of the packs and presets frames, from b + 2 down past the presets
    // frame. At b = 100 with a frame height of 348, they end at 458.
    const int lineEnd = b + 10 + presetsFrame.getHeight();
    if (lineEnd > b + 2)
    {
        g.fillRect (packsFrame.getRight() + 1, b + 2, 1, lineEnd - (b + 2));
        g.fillRect (presetsFrame.getRight() + 1, b + 2, 1, lineEnd - (b + 2));
    }

    g.setFont (sourceInfo.interfaceFont (16.0f).withExtraKerningFactor (0.04f));
    g.setColour (sourceInfo.colour (36).darker (0.118f));
    // The PACKS heading sits above the packs frame, which starts 40 px below the tags.
    g.drawText ("PACKS", 10, b + 10, packsFrame.getWidth(), 2 * titleHeight, juce::Justification::centredLeft, true);

    const auto accent = sourceInfo.colour (1, 36);
    // The search field's colours follow the theme: the accent shade in the light theme, grey and
    // white in the dark one.
    searchField.setColour (juce::CaretComponent::caretColourId, light ? accent.withAlpha ((juce::uint8) 0xb2) : juce::Colours::grey);
    searchField.setColour (juce::TextEditor::highlightColourId, light ? accent.withAlpha ((juce::uint8) 0x33) : juce::Colours::grey.withAlpha ((juce::uint8) 0x59));
    searchField.setColour (juce::TextEditor::highlightedTextColourId, light ? accent : juce::Colours::grey);
    searchField.setColour (juce::TextEditor::textColourId, light ? accent : juce::Colours::white);
    searchField.applyColourToAllText (light ? accent : juce::Colours::white, true);
}

void PresetSelectionComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    // Tags take h / 4.6 of the height. For w = 1000 and h = 460: tags 100, gap 2, y0 102, rest
    // 358.
    const int tagsHeight = juce::jmin ((int) ((float) h / 4.6f), h);
    tagsList.setBounds (4, 0, juce::jmax (w - 4, 0), juce::jmax (tagsHeight, 0));

    const int gap = juce::jmin (2, h - tagsHeight);
    const int y0 = tagsHeight + gap;
    const int rest = h - tagsHeight - gap;

    // With the same numbers, packs are 240 wide (frame at 5, 142, 234 x 314), presets take q = 380
    // (frame at 240, 110, 380 x 348) and the description fills 620 to 1000.
    const int packWidth = juce::jmin ((int) (0.24f * (float) w), w);
    packsFrame.setBounds (5, y0 + 40, juce::jmax (packWidth - 6, 0), juce::jmax (rest - 44, 0));

    const int q = (int) (0.38 * (double) (float) w);
    const int presetWidth = juce::jmin (q, w - packWidth);
    presetsFrame.setBounds (packWidth, y0 + 8, juce::jmax (presetWidth, 0), juce::jmax (rest - 10, 0));

    description.setBounds (packWidth + presetWidth, y0, juce::jmin (w - packWidth - presetWidth, q), rest);

    const int frameWidth = packsFrame.getWidth(), b = tagsList.getBottom();
    // The add and import buttons sit at the packs frame's right end, level with the PACKS heading;
    // for a frame width of 234, at x 190 and 214, y = b + 20.
    packImportButton.setBounds (frameWidth - 20, b + 20, 20, 20);
    packAddButton.setBounds (frameWidth - 44, b + 20, 20, 20);

    // The search field spans from x = 36 to 4 px short of the right edge, half the tag row tall
    // less 6 (44 px for a tag height of 100).
    searchField.setBounds (36, 4, (int) (float) (w - 40), tagsList.getHeight() / 2 - 6);
    searchButton.setBounds (12, 8, 16, 16);
    closeButton.setBounds (w - 24, 8, 16, 16);
}
