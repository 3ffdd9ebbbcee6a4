#pragma once

#include "ui/lookandfeel/PackLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class SourceInfo;

// The pack chooser of the preset dialogs: a combo box whose click opens the packs with their
// covers in a call-out box right under it. The chosen pack is packs[selectedId - 100]; read it
// through chosenPack(), which checks the id.
class PackSelector : public juce::Component,
                     public juce::ComboBox::Listener
{
public:
    PackSelector (SourceInfo& sourceInfo, std::vector<juce::String> packNames);
    ~PackSelector() override;

    void update (std::vector<juce::String> packNames, juce::String nameToChoose);
    void selectPack (juce::String name);
    void dismissPopupAsync();
    void showPackPopup();

    // The chosen pack, or empty when selectedId names none (no pack, or an update without a match).
    juce::String chosenPack() const;

    void resized() override;
    void comboBoxChanged (juce::ComboBox*) override;

    class HandComboBox : public juce::ComboBox
    {
    public:
        HandComboBox() : juce::ComboBox (juce::String()) {}
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void showPopup() override;

        PackSelector* owner = nullptr;
    };

    class PackPopup : public juce::Component,
                      public juce::ListBoxModel
    {
    public:
        explicit PackPopup (PackSelector& owner);
        ~PackPopup() override;

        void paint (juce::Graphics&) override;
        void resized() override;
        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
        void selectedRowsChanged (int lastRowSelected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent&) override;
        void dismissCalloutAsync();

        juce::ListBox listBox { "PackPopupList", this };
        // The call-out box may outlive its selector by a message: the pop-up then does nothing.
        juce::Component::SafePointer<PackSelector> owner;
    };

    static constexpr int newPackId = 1;
    static constexpr int firstPackId = 100;
    static constexpr int popupHeight = 242;
    static constexpr int popupRowHeight = 46;

    std::function<void()> onNewPack;
    std::function<void (const juce::String&)> onPackSelected;
    PackLookAndFeel packLookAndFeel;
    juce::Component::SafePointer<juce::CallOutBox> popupBox;
    SourceInfo& sourceInfo;
    HandComboBox comboBox;
    int selectedId = 0;
    std::vector<juce::String> packs;

private:
    bool isPackId (int id) const noexcept { return id >= firstPackId && id - firstPackId < (int) packs.size(); }
    void addItems();
    void loadThumbnails();
};
