/*
 * A pack chooser whose combo box opens, instead of its own menu, a call-out box holding a list of
 * packs with their covers. Ids follow one rule: NEW PACK is 1 and pack i is 100 + i, and
 * selectedId mirrors the combo box's selection as such an id. In the list, row 0 is NEW PACK, row
 * 1 the section heading and row r from 2 on pack r − 2, so a pack's row and id differ by 98. Both
 * the combo box and the list report choices through onNewPack and onPackSelected. The call-out box
 * is closed through the message queue, and the list reaches the selector only through a
 * SafePointer, so it does nothing once the selector is gone.
 */
#include "ui/presets/PackSelector.h"

#include "library/LibraryFolders.h"
#include "library/PresetMetadata.h"
#include "ui/lookandfeel/PopupClickShield.h"
#include "ui/presets/PresetArtwork.h"
#include "ui/theme/SourceInfo.h"

PackSelector::PackSelector (SourceInfo& source, std::vector<juce::String> packNames)
    : packLookAndFeel (source), sourceInfo (source), packs (std::move (packNames))
{
    // Lets the combo box's showPopup open the call-out list instead of its own menu.
    comboBox.owner = this;
    addAndMakeVisible (comboBox);
    comboBox.addListener (this);
    addItems();
    comboBox.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // With no packs selectedId stays 0, and chosenPack returns an empty text.
    if (! packs.empty())
    {
        selectedId = firstPackId;
        comboBox.setSelectedId (firstPackId, juce::dontSendNotification);
    }
    loadThumbnails();
    comboBox.setLookAndFeel (&packLookAndFeel);
}

PackSelector::~PackSelector()
{
    // An open pop-up goes with its selector; it is deleted a message later, by then detached.
    if (auto* box = popupBox.getComponent())
    {
        // Hidden now, since the dismissal only takes effect a message later.
        box->setVisible (false);
        box->dismiss();
    }
    comboBox.setLookAndFeel (nullptr);
}

void PackSelector::addItems()
{
    // The separator and heading take no id; with packs Bass and Keys the items are NEW PACK (1),
    // Bass (100) and Keys (101).
    comboBox.addItem ("NEW PACK", newPackId);
    comboBox.addSeparator();
    comboBox.addSectionHeading ("MY PRESET PACKS");
    for (size_t i = 0; i < packs.size(); ++i)
        comboBox.addItem (packs[i], firstPackId + (int) i);
}

void PackSelector::loadThumbnails()
{
    const auto thumbs = presetConst::SETTING_FOLDER().getChildFile ("thumbs");
    for (const auto& pack : packs)
    {
        // A pack name comes from an imported archive: one that would lead out of "thumbs" gets the
        // generic cover.
        auto file = LibraryFolders::childInside (thumbs, pack + ".png");
        // A pack without its own PNG in "thumbs" gets the generic cover.
        if (file == juce::File() || ! file.existsAsFile())
            file = thumbs.getChildFile (LibraryFiles::genericThumbnailName);
        // Covers are keyed by pack name, so loading again replaces a pack's earlier image.
        packLookAndFeel.coverImages.set (pack, PresetArtwork::loadCheckedImage (file));
    }
}

juce::String PackSelector::chosenPack() const
{
    // With two packs, selectedId 101 gives packs[1] and 102 gives an empty text.
    return isPackId (selectedId) ? packs[(size_t) (selectedId - firstPackId)] : juce::String();
}

void PackSelector::update (std::vector<juce::String> packNames, juce::String nameToChoose)
{
    // Hidden while its items are rebuilt, and shown again at the end.
    comboBox.setVisible (false);
    packs.clear();
    // "factory" and "all" are dropped in any letter case.
    for (auto& name : packNames)
        if (! name.equalsIgnoreCase ("factory") && ! name.equalsIgnoreCase ("all"))
            packs.push_back (name);

    // The cleared box reports id 0 later through comboBoxChanged, which ignores it: 0 is neither
    // NEW PACK nor a pack id.
    comboBox.clear (juce::sendNotificationAsync);
    addItems();
    // Without a match selectedId keeps its previous value, and the cleared combo box shows no
    // selection.
    for (size_t i = 0; i < packs.size(); ++i)
        if (packs[i].equalsIgnoreCase (nameToChoose))
        {
            selectedId = firstPackId + (int) i;
            // The notification arrives through comboBoxChanged a message later and then calls
            // onPackSelected.
            comboBox.setSelectedId (selectedId, juce::sendNotificationAsync);
            break;
        }
    loadThumbnails();
    comboBox.setVisible (true);
}

void PackSelector::selectPack (juce::String name)
{
    // Matched in exact case; with no match nothing changes and the pop-up stays open.
    for (size_t i = 0; i < packs.size(); ++i)
        if (packs[i] == name)
        {
            selectedId = firstPackId + (int) i;
            comboBox.setSelectedId (selectedId, juce::dontSendNotification);
            dismissPopupAsync();
            return;
        }
}

void PackSelector::dismissPopupAsync()
{
    // The member is cleared first, so the destructor no longer hides or dismisses a box this call
    // has already posted for.
    auto box = popupBox;
    popupBox = nullptr;
    juce::MessageManager::callAsync ([box]
    {
        if (auto* b = box.getComponent())
            b->dismiss();
    });
}

void PackSelector::resized()
{
    comboBox.setBounds (getLocalBounds());
}

void PackSelector::comboBoxChanged (juce::ComboBox* changed)
{
    if (changed != &comboBox)
        return;

    const int id = comboBox.getSelectedId();
    // NEW PACK is never kept as the selection: the combo box goes back to the previous id before
    // onNewPack runs.
    if (id == newPackId)
    {
        comboBox.setSelectedId (selectedId, juce::dontSendNotification);
        if (onNewPack)
            onNewPack();
    }
    else if (id >= firstPackId)
    {
        // selectedId follows any id from 100 up; isPackId keeps onPackSelected to ids that name a
        // pack.
        selectedId = id;
        if (isPackId (id) && onPackSelected)
            onPackSelected (packs[(size_t) (id - firstPackId)]);
    }
}

void PackSelector::showPackPopup()
{
    auto popup = std::make_unique<PackPopup> (*this);
    popup->setSize (comboBox.getWidth(), popupHeight);
    // Inside the editor rather than in a window of its own: a window of its own would take the
    // keyboard from the editor's, and the first click into a field after it closed would be
    // spent giving it back.
    auto* host = PopupClickShield::hostFor (&comboBox);
    // With a host the target is in the host's coordinates; without one it is in screen coordinates
    // and the box gets no parent.
    const auto target = host != nullptr ? host->getLocalArea (&comboBox, comboBox.getLocalBounds()) : comboBox.getScreenBounds();

    // The box takes ownership of the list and deletes it when dismissed.
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (popup), target.translated (-20, -16), host);
    popupBox = &box;
    box.setLookAndFeel (&packLookAndFeel);
    // A click that closes the box goes to nothing beneath it.
    box.setDismissalMouseClicksAreAlwaysConsumed (true);
    box.setTopLeftPosition (target.getX() - 20, target.getBottom() - 16);
    // The call-out border is 20 px: the list then starts at the combo box's left edge, 4 px below it.
    box.setArrowSize (0.0f);
    box.repaint();
}

void PackSelector::HandComboBox::mouseEnter (const juce::MouseEvent& e)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    juce::ComboBox::mouseEnter (e);
}

void PackSelector::HandComboBox::mouseExit (const juce::MouseEvent& e)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
    juce::ComboBox::mouseExit (e);
}

void PackSelector::HandComboBox::showPopup()
{
    // A combo box with no owner keeps the standard menu.
    if (owner == nullptr)
    {
        juce::ComboBox::showPopup();
        return;
    }
    // Any menu the base class counts as open is closed before the call-out list appears.
    hidePopup();
    owner->showPackPopup();
}

PackSelector::PackPopup::PackPopup (PackSelector& ownerSelector)
    : owner (&ownerSelector)
{
    listBox.setMultipleSelectionEnabled (false);
    listBox.setRowHeight (popupRowHeight);
    listBox.setLookAndFeel (&owner->packLookAndFeel);
    addAndMakeVisible (listBox);
    // Pack id to row: id 101 is row 101 − 100 + 2 = 3.
    if (owner->selectedId >= firstPackId)
        listBox.selectRow (owner->selectedId - firstPackId + 2);
    setOpaque (true);
}

PackSelector::PackPopup::~PackPopup()
{
    listBox.setLookAndFeel (nullptr);
    // A pop-up the combo box still counts as open is closed with the list.
    if (owner != nullptr && owner->comboBox.isPopupActive())
        owner->comboBox.hidePopup();
}

void PackSelector::PackPopup::paint (juce::Graphics& g)
{
    if (owner == nullptr)
        return;
    owner->packLookAndFeel.drawPopupMenuBackground (g, getWidth(), getHeight());
}

void PackSelector::PackPopup::resized()
{
    // Inset 6 px top and bottom: in the 242 px pop-up the list is 230 px tall, room for five 46 px
    // rows.
    listBox.setBounds (0, 6, juce::jmax (0, getWidth()), juce::jmax (0, getHeight() - 12));
    listBox.updateContent();
}

int PackSelector::PackPopup::getNumRows()
{
    // The pack rows plus NEW PACK and the heading.
    return owner == nullptr ? 0 : (int) owner->packs.size() + 2;
}

void PackSelector::PackPopup::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (owner == nullptr)
        return;
    const juce::Rectangle<int> area (0, 0, width, height);
    // A pack row is drawn highlighted when selected in the list, and ticked when its id equals
    // selectedId.
    if (row == 1)
        owner->packLookAndFeel.drawPopupMenuSectionHeader (g, area, "MY PRESET PACKS");
    else if (row == 0)
        owner->packLookAndFeel.drawPopupMenuItem (g, area, false, true, rowIsSelected, false, false, "NEW PACK", {}, nullptr, nullptr);
    else if (row - 2 < (int) owner->packs.size())
        owner->packLookAndFeel.drawPopupMenuItem (g, area, false, true, rowIsSelected, firstPackId + row - 2 == owner->selectedId, false,
                                                 owner->packs[(size_t) (row - 2)], {}, nullptr, nullptr);
}

void PackSelector::PackPopup::selectedRowsChanged (int lastRowSelected)
{
    if (owner == nullptr)
        return;
    if (lastRowSelected == 0)
    {
        // The list goes at once, before the new-pack dialog shows. Its dismissal only comes
        // through the message queue, behind whatever else waits there; until then the box would
        // stand over the dialog and, being modal, swallow the first clicks into its fields.
        auto* box = findParentComponentOfClass<juce::CallOutBox>();
        if (box != nullptr)
        {
            box->setVisible (false);
            box->exitModalState (0);
        }
        // As with the combo box, NEW PACK does not become the selection.
        owner->comboBox.setSelectedId (owner->selectedId, juce::dontSendNotification);
        if (owner->onNewPack)
            owner->onNewPack();
        if (box != nullptr)
            box->dismiss();
    }
    else if (lastRowSelected == 1)
    {
        // The heading cannot stay selected.
        listBox.deselectAllRows();
    }
    else if (lastRowSelected >= 2 && lastRowSelected - 2 < (int) owner->packs.size())
    {
        // Row to id: row 3 gives 100 + 3 − 2 = 101.
        owner->selectedId = firstPackId + lastRowSelected - 2;
        owner->comboBox.setSelectedId (owner->selectedId, juce::dontSendNotification);
        if (owner->onPackSelected)
            owner->onPackSelected (owner->packs[(size_t) (lastRowSelected - 2)]);
    }
}

void PackSelector::PackPopup::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    // Any row but the heading closes the box one message later, after the click has been handled;
    // the heading leaves it open.
    if (row != 1)
        dismissCalloutAsync();
}

void PackSelector::PackPopup::dismissCalloutAsync()
{
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
    {
        // The box may already be gone when the posted call runs, so it is held weakly.
        juce::Component::SafePointer<juce::CallOutBox> weak (box);
        juce::MessageManager::callAsync ([weak]
        {
            if (auto* b = weak.getComponent())
                b->dismiss();
        });
    }
}
