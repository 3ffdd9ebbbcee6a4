/*
 * Two list box models for the sample browser. PackListComponent paints each pack row itself: tile,
 * picture, name, count and the check. Its rows get only an empty component that passes clicks
 * through. A selection change calls onPackChanged, writes model.selectedPack and broadcasts a
 * change. SampleListComponent gives each row a SampleRowComponent bound to an item pointer and
 * sends its play and stop to the owner's callbacks. User selections go through report to onSelect.
 * setItems, highlight and selectQuietly raise quietSelection around the selection changes they
 * cause, so selectedRowsChanged reports none of those.
 */
#include "ui/sample/SampleBrowserLists.h"

#include "ui/sample/SampleRowComponent.h"
#include "ui/theme/ThemeColours.h"
#include "ui/widgets/TextFitting.h"

#include <BinaryData.h>

//==============================================================================
PackListComponent::PackListComponent (SampleBrowserModel& browserModel, SourceInfo& source)
    : model (browserModel), listBox ("PacksList", this), sourceInfo (source)
{
    addAndMakeVisible (listBox);
    listBox.setRowHeight (54);
    listBox.setOutlineThickness (0);
    // The icon may fail to load; paintListBoxItem draws the check only when it exists.
    checkIcon = juce::Drawable::createFromImageData (BinaryData::packcheck_svg, (size_t) BinaryData::packcheck_svgSize);
}

PackListComponent::~PackListComponent()
{
    // The list box is destroyed after this body runs, so its model is cleared first and it makes
    // no further calls into this half-destroyed object.
    listBox.setModel (nullptr);
}

void PackListComponent::resized()
{
    listBox.setBounds (getLocalBounds());
}

int PackListComponent::getNumRows()
{
    return model.packs.size();
}

juce::MouseCursor PackListComponent::getMouseCursorForRow (int)
{
    // The row components let clicks through to the list's rows, whose cursor is this one.
    return juce::MouseCursor::PointingHandCursor;
}

juce::Component* PackListComponent::refreshComponentForRow (int, bool, juce::Component* existing)
{
    // A plain component is enough: all drawing happens in paintListBoxItem. This one only sets the
    // hand cursor and lets clicks reach the row beneath. An existing component is reused as it is.
    auto* component = existing != nullptr ? existing : new juce::Component();
    component->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    component->setInterceptsMouseClicks (false, false);
    return component;
}

void PackListComponent::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    // Rows outside the pack array paint nothing.
    if (! juce::isPositiveAndBelow (row, model.packs.size()))
        return;

    const auto& pack = model.packs.getReference (row);
    // The tile is inset 2 px at each side and 6 px at top and bottom, so a 54 px row gets a 42 px
    // tile.
    const float tw = (float) juce::jmax (0, width - 4), th = (float) juce::jmax (0, height - 12);

    juce::Path tile;
    tile.addRoundedRectangle (2.0f, 6.0f, tw, th, 6.0f);

    if (pack.thumbnail.isValid())
    {
        const float iw = (float) pack.thumbnail.getWidth(), ih = (float) pack.thumbnail.getHeight();
        // The larger ratio makes the picture cover the whole tile, centred, with the tile path
        // clipping the overflow. A 400 x 400 picture on a 200 x 42 tile scales by 0.5 to 200 x
        // 200, shifted up by (42 - 200) / 2 + 6 = -73.
        const float scale = juce::jmax (tw / iw, th / ih);
        const auto transform = juce::AffineTransform::scale (scale).translated ((tw - iw * scale) / 2.0f + 2.0f,
                                                                                (th - ih * scale) / 2.0f + 6.0f);
        g.setFillType (juce::FillType (pack.thumbnail, transform));
        g.fillPath (tile);
        g.setColour (juce::Colour (0x59ffffff));
        g.strokePath (tile, juce::PathStrokeType (0.75f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
    else
    {
        g.setColour (juce::Colour (0x1fffffff));
        g.fillPath (tile);
    }

    // White reads on a picture and on the dark ground; a plain tile on the light ground takes the
    // theme's text colour instead, as the tag pills above it do.
    const bool darkText = sourceInfo.isLight() && ! pack.thumbnail.isValid();
    // The darkened theme colour is forced fully opaque.
    const auto textColour = darkText ? sourceInfo.colour (36).darker (0.12f).withAlpha ((juce::uint8) 0xff) : juce::Colours::white;

    if (rowIsSelected)
    {
        g.setColour (juce::Colour (0x14ffffff));
        g.fillPath (tile);

        if (checkIcon != nullptr)
        {
            // The icon is drawn white by default. For dark text it is recoloured just for this
            // draw and set back to white afterwards, so the next row starts from white again.
            if (darkText)
                checkIcon->replaceColour (juce::Colours::white, textColour);
            // The check sits 20 px in from the tile's right edge, centred in the tile's height.
            checkIcon->drawAt (g, tw - 20.0f, (float) ((height - 12) / 2), 1.0f);
            if (darkText)
                checkIcon->replaceColour (textColour, juce::Colours::white);
        }
    }

    const int itw = juce::jmax (0, width - 4), ith = juce::jmax (0, height - 12);
    // The name is inset by up to 8 px, less on a tile narrower than that.
    const int m = juce::jmin (itw, 8);
    const juce::Rectangle<int> nameArea (2 + m, 6, itw - m, ith);

    // A long name shrinks to stay whole, clear of the check.
    g.setColour (textColour);
    const auto name = pack.name.toUpperCase();
    const auto nameBox = nameArea.toFloat();
    // The name's right limit is the check's left edge minus the neighbour gap. It applies on every
    // row, so names line up whether or not the row is selected.
    TextFitting::draw (g, name,
                       TextFitting::place (sourceInfo.interfaceFont (16.0f).withExtraKerningFactor (0.1f), name, nameBox,
                                           juce::Justification::centredLeft, { nameBox.getX(), tw - 20.0f - TextFitting::neighbourGap }),
                       juce::Justification::centredLeft);

    // The count fills the bottom 18 px of the name area, while the name is centred in the whole
    // area. On a 54 px row the count box runs from y 30 to 48.
    const int countHeight = juce::jmin (ith, 18);
    g.setColour (darkText ? textColour : juce::Colour (0x99ffffff));
    g.setFont (sourceInfo.interfaceFont (12.0f).withExtraKerningFactor (0.1f));
    g.drawText (countText (pack.items.size()), nameArea.withTrimmedTop (ith - countHeight),
                juce::Justification::centredLeft, true);
}

juce::String PackListComponent::countText (int numberOfSamples)
{
    // Only exactly 1 takes the singular; 0 gives "0 samples".
    return juce::String (numberOfSamples) + (numberOfSamples == 1 ? " sample" : " samples");
}

void PackListComponent::backgroundClicked (const juce::MouseEvent&)
{
    listBox.deselectAllRows();
}

void PackListComponent::selectedRowsChanged (int lastRowSelected)
{
    // Called before selectedPack changes, as the header promises. lastRowSelected may be -1 when
    // the selection is cleared, and that is written as it is.
    if (onPackChanged != nullptr)
        onPackChanged();

    model.selectedPack = lastRowSelected;
    // The broadcast is asynchronous; listeners such as the browser view refresh both lists when it
    // arrives.
    model.sendChangeMessage();
}

//==============================================================================
SampleListComponent::SampleListComponent (SampleBrowserModel& browserModel, SourceInfo& source)
    : model (browserModel), listBox ("SamplesList", this), sourceInfo (source)
{
    addAndMakeVisible (listBox);
    listBox.setRowHeight (32);
    listBox.setOutlineThickness (0);
    // Rows take their own clicks; the list box itself is only hit below the last row.
    listBox.addMouseListener (this, false);
}

SampleListComponent::~SampleListComponent()
{
    // Removed before the list box goes, matching the addMouseListener in the constructor.
    listBox.removeMouseListener (this);
    listBox.setModel (nullptr);
}

void SampleListComponent::resized()
{
    listBox.setBounds (getLocalBounds());
}

int SampleListComponent::getNumRows()
{
    return items.size();
}

juce::Component* SampleListComponent::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    // The list box may hand over nothing, or a component of another type. Either one is replaced,
    // and the old one is deleted here because the list box would otherwise lose it.
    auto* rowComponent = dynamic_cast<SampleRowComponent*> (existing);
    if (rowComponent == nullptr)
    {
        delete existing;
        rowComponent = new SampleRowComponent (sourceInfo, SampleRowComponent::SampleType::browser);
    }

    // Rows past the items get a null item, and their play and stop callbacks then do nothing.
    const SampleItem* item = juce::isPositiveAndBelow (row, items.size()) ? items.getUnchecked (row) : nullptr;
    rowComponent->setData (item);
    // An empty playingFile never matches, so after a reset no row shows the stop icon.
    rowComponent->showPlaying (item != nullptr && playingFile != juce::File() && item->file == playingFile);
    rowComponent->setMouseCursor (juce::MouseCursor::PointingHandCursor);

    // Each refresh binds the row's callbacks to the row's current item. A component moved to
    // another row therefore never plays the file of its former row.
    rowComponent->onPlay = [this, item]
    {
        if (item != nullptr && onPlay != nullptr)
        {
            // The owner resets every row before it plays; the row then shows it plays.
            onPlay (item->file);
            // playingFile is set only after onPlay returns, so a reset the owner makes inside
            // onPlay (stopEverything clears playingFile) cannot wipe it.
            playingFile = item->file;
        }
    };
    rowComponent->onStop = [this, item]
    {
        if (item != nullptr && onStop != nullptr)
            onStop (item->file);
    };

    return rowComponent;
}

void SampleListComponent::paintListBoxItem (int, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    // Unselected rows draw nothing behind their row component.
    if (! rowIsSelected)
        return;

    const auto fill = sourceInfo.isLight() ? ThemeColours::brighter (sourceInfo.colour (47), 2)
                                           : juce::Colour (0x0fffffff);
    g.setColour (fill);
    g.fillRoundedRectangle (2.0f, 2.0f, (float) (width - 2), (float) (height - 2), 6.0f);
}

void SampleListComponent::report (int row)
{
    // Row -1 (selection cleared), rows past the end and null items report nothing, and
    // selectedFile keeps its last value.
    if (! juce::isPositiveAndBelow (row, items.size()) || items.getUnchecked (row) == nullptr)
        return;

    // onSelect receives selectedFile itself, by non-const reference.
    selectedFile = items.getUnchecked (row)->file;
    if (onSelect != nullptr)
        onSelect (selectedFile);
}

void SampleListComponent::selectedRowsChanged (int lastRowSelected)
{
    // Selection moves the list makes itself are dropped here. Clicks still report through
    // listBoxItemClicked.
    if (quietSelection == 0)
        report (lastRowSelected);
}

void SampleListComponent::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    // A click on the row that is already selected changes no selection, so this call is its only
    // report. A click that also moves the selection reports twice, and the browser view drops the
    // repeat of the same file.
    report (row);
}

void SampleListComponent::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    // Reporting first means selectedFile names this row before onDoubleClick runs.
    report (row);
    if (onDoubleClick != nullptr)
        onDoubleClick();
}

void SampleListComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The listener was added without nested children, and this test keeps only events on the list
    // box itself, that is, below the last row.
    if (e.eventComponent == &listBox && onDoubleClick != nullptr)
        onDoubleClick();
}

void SampleListComponent::selectQuietly (int row)
{
    // A counter rather than a flag, so quiet sections may nest.
    ++quietSelection;
    listBox.selectRow (row, false, true);
    --quietSelection;
}

void SampleListComponent::setItems (const juce::Array<const SampleItem*>& newItems)
{
    items = newItems;
    ++quietSelection;
    // updateContent may trim a selection past the new row count. That is reported to
    // selectedRowsChanged, which stays silent while the counter is up.
    listBox.updateContent();
    --quietSelection;
    listBox.repaint();
}

void SampleListComponent::refresh()
{
    setItems (model.getVisibleSamples());
    // A selected file that no longer exists on disk clears the highlight instead.
    highlight (selectedFile.existsAsFile() ? selectedFile : juce::File());
}

void SampleListComponent::highlight (const juce::File& file)
{
    // Compared as the file system compares names: two files of a pack may differ only in case.
    if (file != juce::File())
        for (int row = 0; row < items.size(); ++row)
            if (items.getUnchecked (row) != nullptr && items.getUnchecked (row)->file == file)
            {
                selectQuietly (row);
                return;
            }

    // No row shows the file, or no file was given: the selection is cleared, still without
    // reporting.
    ++quietSelection;
    listBox.deselectAllRows();
    --quietSelection;
}
