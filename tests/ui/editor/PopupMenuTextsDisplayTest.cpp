/*
 * Opens each enabled combo box's pop-ups, and those behind each modulator page's tabs and the save
 * dialog, at three scales and two themes, and collects every menu row whose drawn text is cut.
 * MenuWalk holds the editor and its scale. checkEveryBoxUnder gathers the boxes first and then
 * opens each one through forEachPopupOf. For every opened state it calls checkOpenMenus, which
 * runs checkTexts over each menu window and call-out box. Faults and the menu and row counts build
 * up over every scene of one setting, so the test reads them only once all views, tabs and the
 * save dialog have been walked.
 */
#include "ui/editor/PluginEditor.h"

#include "support/DrawnText.h"
#include "support/ProcessorHarness.h"
#include "support/UiTestSupport.h"
#include "ui/modulation/RMetaLFO.h"
#include "ui/presets/SavePresetComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

// Every pop-up menu of the editor, opened as the user opens it, its rows read as the look-and-feel
// draws them on screen: in both themes at the smallest, the usual and the largest scale, no row
// ends in an ellipsis and none runs out of its row or out of the menu.
namespace
{
using namespace quenloft_test;

// Walks one editor's pop-ups at one scale. faults is a std::set, so reports come out sorted and
// exact repeats are dropped.
struct MenuWalk
{
    MenuWalk (DravikAudioProcessorEditor& e, float s) : editor (e), scale (s) {}

    // Reports a scene in which neither a menu window nor a call-out box came up. It counts each
    // menu window, requires it to be a child of the editor and checks its rows, then also checks
    // every shown call-out box.
    void checkOpenMenus (const juce::String& scene)
    {
        const auto windows = openMenuWindows (editor);
        // A call-out box counts as an opened pop-up, so a scene that shows only a call-out is not
        // reported as empty.
        if (windows.empty() && ! callOutOpen())
            faults.insert ((scene + ": no pop-up opened").toStdString());
        for (auto* window : windows)
        {
            ++menusSeen;
            if (! editor.isParentOf (window))
                faults.insert ((scene + ": the menu opens in a window of its own, not inside the editor").toStdString());
            checkTexts (*window, scene);
        }
        // Call-out boxes are found among the editor's shown children rather than through
        // openMenuWindows, so each one is counted and checked here.
        forEachShownComponent (editor, [&] (juce::Component& c)
        {
            if (dynamic_cast<juce::CallOutBox*> (&c) != nullptr)
            {
                ++menusSeen;
                checkTexts (c, scene);
            }
        });
    }

    bool callOutOpen()
    {
        bool open = false;
        // The flag sticks once set, so the walk visits every component but the result is the same
        // as stopping at the first call-out box.
        forEachShownComponent (editor, [&] (juce::Component& c) { open = open || dynamic_cast<juce::CallOutBox*> (&c) != nullptr; });
        return open;
    }

    void checkTexts (juce::Component& popup, const juce::String& scene)
    {
        // A pop-up inside the editor is measured against the editor at the editor's scale. A
        // pop-up in a window of its own is measured against itself at scale 1. The two conditions
        // always agree.
        const auto& top = editor.isParentOf (&popup) ? static_cast<juce::Component&> (editor) : popup;
        forEachShownComponent (popup, [&] (juce::Component& c)
        {
            for (const auto& t : textDrawnBy (c, top, editor.isParentOf (&popup) ? scale : 1.0f))
            {
                ++rowsSeen;
                juce::String fault;
                // Each row reports only its first fault, checked in this order: an ellipsis, then
                // overflowing its own component, then falling outside the shown part of the top
                // component. The last one is excused when insideScrollingViewport says the row
                // lies in a scrolling viewport.
                if (t.endsInEllipsis ({}))
                    fault = "ends in an ellipsis";
                else if (t.outsideComponent)
                    fault = "runs out of its row";
                else if (t.outsideShownPart && ! insideScrollingViewport (c, top))
                    fault = "is cut by the menu";
                if (fault.isNotEmpty())
                    faults.insert ((scene + ": \"" + t.text + "\" " + fault + " (" + pathOf (c, top) + ")").toStdString());
            }
        });
    }

    void checkEveryBoxUnder (juce::Component& area, const juce::String& scene)
    {
        // The boxes are collected as SafePointers before any is opened. A box destroyed while an
        // earlier box's menus were open becomes null, and the check below skips it along with any
        // box that is no longer showing.
        std::vector<juce::Component::SafePointer<juce::ComboBox>> boxes;
        forEachShownComponent (area, [&] (juce::Component& c)
        {
            if (auto* box = dynamic_cast<juce::ComboBox*> (&c); box != nullptr && box->isEnabled())
                boxes.emplace_back (box);
        });
        for (auto& box : boxes)
            if (box != nullptr && box->isShowing())
                forEachPopupOf (*box, editor, [&] (const juce::String& menu) { checkOpenMenus (scene + ", " + pathOf (*box, editor) + " " + menu); });
    }

    DravikAudioProcessorEditor& editor;
    float scale;
    std::set<std::string> faults;
    int menusSeen = 0, rowsSeen = 0;
};

// Joins the faults one per line, in the set's sorted order, for the failure message.
juce::String report (const std::set<std::string>& faults)
{
    juce::StringArray lines;
    for (const auto& f : faults)
        lines.add (f);
    return lines.joinIntoString ("\n");
}
} // namespace

TEST (PopupMenuTextsDisplayTest, EveryMenuRowIsWholeInEveryViewThemeAndScale)
{
    QUENLOFT_REQUIRE_DISPLAY();
    // Each scale and theme gets a fresh processor and editor, so nothing one setting opens or
    // changes carries into the next.
    for (const float scale : { DravikAudioProcessorEditor::minimumScale, 1.0f, DravikAudioProcessorEditor::maximumScale })
        for (const int theme : { 0, 1 })
        {
            const auto setting = "scale " + juce::String (scale) + ", theme " + juce::String (theme);
            SCOPED_TRACE (setting);
            ProcessorHarness host;
            // The palette parameter is set before the editor is built, so the editor starts in
            // that theme.
            host->host.palettePicker->setValueNotifyingHost ((float) theme);
            auto editor = std::make_unique<DravikAudioProcessorEditor> (*host, host->parameters, scale, 1);
            ScopedDesktopWindow window (*editor, { 20, 20, editor->getWidth(), editor->getHeight() });
            // The editor must be on the desktop and showing before any of its menus can open.
            // drainMessages then lets pending layout and paint messages run.
            ASSERT_TRUE (runMessageLoopUntil ([&] { return editor->isShowing(); }));
            drainMessages();
            auto& s = editor->scalable;
            MenuWalk walk (*editor, scale);

            for (const int view : { 0, 1, 2 })
            {
                // Each view is selected through the scalable content, and its messages are drained
                // before its boxes are walked.
                s.viewSelection (view);
                drainMessages();
                const auto scene = setting + ", view " + juce::String (view);
                walk.checkEveryBoxUnder (*editor, scene);

                // The choosers behind each modulator page's tab.
                std::vector<juce::Component::SafePointer<RMetaLFO>> tabbed;
                forEachShownComponent (*editor, [&] (juce::Component& c)
                {
                    if (auto* meta = dynamic_cast<RMetaLFO*> (&c))
                        tabbed.emplace_back (meta);
                });
                for (auto& meta : tabbed)
                {
                    // Tab 1 is already covered by the view's own walk, so tabs 2 up to the tab
                    // count are walked here. The null test stops the loop if switching tabs
                    // destroyed the page.
                    for (int tab = 2; meta != nullptr && tab <= (int) meta->tabs.size(); ++tab)
                    {
                        meta->lfoSelectionChange (tab);
                        walk.checkEveryBoxUnder (*meta, scene + " tab " + juce::String (tab));
                    }
                    if (meta != nullptr)
                        meta->lfoSelectionChange (1);
                }
            }

            // The save dialog's pack chooser.
            s.viewSelection (1);
            // The save dialog opens inside popupHolder, so only the boxes under popupHolder are
            // walked. It is closed again before the counts are read.
            s.presetBar.showSavePresetComponent();
            drainMessages();
            walk.checkEveryBoxUnder (s.popupHolder, setting + ", save dialog");
            s.popupHolder.closeChild();
            drainMessages();

            // These floors on the counts catch a walk that opened too few menus or read too few
            // rows, which would otherwise pass with no faults.
            EXPECT_GT (walk.menusSeen, 20);
            EXPECT_GE (walk.rowsSeen, 100);
            EXPECT_TRUE (walk.faults.empty()) << walk.faults.size() << " cut menu rows:\n" << report (walk.faults);
        }
}
