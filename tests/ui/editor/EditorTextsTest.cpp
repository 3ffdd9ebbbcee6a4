/*
 * Builds the plugin editor at its smallest and largest scale in each of two themes, adds
 * long-named content, and walks every shown component, collecting text faults as strings. Walk
 * holds one editor, its scale, a sorted set of faults and a count of texts seen. check is the core
 * test and checkAndSnap adds an editor snapshot. checkChoices steps each combo box through its
 * items and rechecks the box's parent after each one. The test then drives the three views, each
 * modulator tab, every help-strip sentence and each pop-up with one and with two samples. Only
 * after all of that does it require many texts seen and no faults.
 */
#include "ui/editor/PluginEditor.h"

#include "files/AudioFileTestSupport.h"
#include "support/DrawnText.h"
#include "support/ProcessorHarness.h"
#include "support/UiTestSupport.h"
#include "ui/presets/EditPresetComponent.h"
#include "ui/widgets/TooltipClients.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>

// Every text the editor draws, in every view and pop-up, every choice of every chooser, and every
// help sentence, in both themes at the smallest and the largest scale: none ends in an ellipsis
// and none runs out of its box, unless it stands in a list that shows its scroll bar.
namespace
{
using namespace quenloft_test;

// Texts that end in three dots of their own.
const juce::StringArray textsEndingInDots { "SEARCH SAMPLES...", "SEARCH PRESETS..." };

// One Walk serves every scene of a setting, so faults from all scenes gather in one set. Each
// fault string carries its scene, which means only identical findings in the same scene collapse.
struct Walk
{
    // Keeps a reference, so the editor must outlive the Walk; the scale is passed on to
    // textDrawnBy when measuring drawn text.
    Walk (DravikAudioProcessorEditor& e, float s) : editor (e), scale (s) {}

    // Also saves the editor as it looks, for whoever looks at the snapshots.
    void checkAndSnap (const juce::String& scene, const juce::String& name)
    {
        // The check runs first and the image is taken at scale 1.0 with children included, named
        // with an "editor-texts-" prefix.
        check (editor, scene);
        saveSnapshot (editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f), "editor-texts-" + name);
    }

    // scene labels every fault found under top, so the report shows where each cut text appeared.
    void check (juce::Component& top, const juce::String& scene)
    {
        forEachShownComponent (top, [&] (juce::Component& c)
        {
            // A viewport that hides content without a scroll bar is a fault of its own, whether or
            // not it holds text.
            if (auto* viewport = dynamic_cast<juce::Viewport*> (&c); viewport != nullptr && ! showsAllOrScrolls (*viewport))
                faults.insert ((scene + ": a list hides part of its content and shows no scroll bar (" + pathOf (c, editor) + ")").toStdString());

            // The else-if chain records at most one fault per text, and an ellipsis outranks the
            // other two. Texts listed in textsEndingInDots are exempt from the ellipsis test, and
            // clipping by a parent is excused inside a scrolling viewport.
            for (const auto& t : textDrawnBy (c, editor, scale))
            {
                // Counts every text piece, faulty or not; the test's final lower bound on
                // textsSeen depends on this.
                ++textsSeen;
                juce::String fault;
                if (t.endsInEllipsis (textsEndingInDots))
                    fault = "ends in an ellipsis";
                else if (t.outsideComponent)
                    fault = "runs out of its component";
                else if (t.outsideShownPart && ! insideScrollingViewport (c, editor))
                    fault = "is cut by a parent that shows no scroll bar";
                if (fault.isNotEmpty())
                    faults.insert ((scene + ": \"" + t.text + "\" " + fault + " (" + pathOf (c, editor) + ")").toStdString());
            }
        });
    }

    // Every choice of each chooser under top, made as the user makes it (a choice may show other
    // controls beside it), then the first choice back.
    void checkChoices (juce::Component& top, const juce::String& scene)
    {
        // Boxes are gathered before any is changed, so choices that add or remove components
        // cannot disturb the walk under way. SafePointer turns null if a choice deletes a box.
        std::vector<juce::Component::SafePointer<juce::ComboBox>> boxes;
        forEachShownComponent (top, [&] (juce::Component& c)
        {
            if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
                boxes.emplace_back (box);
        });
        for (auto& box : boxes)
        {
            // Skips boxes already deleted or detached by an earlier box's choice.
            if (box == nullptr || box->getParentComponent() == nullptr)
                continue;
            // Saved so the box can be put back afterwards. JUCE gives 0 here when nothing is
            // selected, and setting 0 clears the selection again.
            const auto was = box->getSelectedId();
            // The condition rechecks box each step because the previous choice may have deleted
            // it.
            for (int i = 0; i < box->getNumItems() && box != nullptr; ++i)
            {
                const auto choice = box->getItemText (i);
                // A synchronous notification runs the box's listener right here, and the drain
                // then flushes any asynchronous layout it caused. Checking the parent covers
                // controls the choice shows beside the box.
                box->setSelectedItemIndex (i, juce::sendNotificationSync);
                drainMessages();
                if (box != nullptr && box->getParentComponent() != nullptr)
                    check (*box->getParentComponent(), scene + " choice " + choice);
            }
            if (box != nullptr)
                box->setSelectedId (was, juce::sendNotificationSync);
            // Drains even when the box is gone, so the next box starts from a settled tree.
            drainMessages();
        }
    }

    DravikAudioProcessorEditor& editor;
    float scale;
    // A std::set keeps the report sorted and free of exact duplicates.
    std::set<std::string> faults;
    int textsSeen = 0;
};

// A preset whose name is as long as the name field takes, in a pack of its own, and a sample pack
// with long names, put into the library after start as a user would copy one in.
void addLongNamedContent (DravikAudioProcessor& processor)
{
    // The pack must exist before a preset can name it. ASSERT_TRUE in this void helper returns
    // only from the helper, not from the test.
    PackMetadata pack;
    pack.name = "Evening Sketches";
    pack.author = "Someone";
    ASSERT_TRUE (processor.presetBrowserModel.createPack (pack));
    PresetMetadata record;
    // 30 characters long.
    record.name = "Midnight Glass Choir Swell 202";
    record.author = "Someone With A Long Name";
    record.pack = pack.name;
    record.tags = { "Pad", "Texture", "Evolving" };
    record.description = "A slow swell of glassy voices that opens over several seconds and leaves a long tail behind it.";
    ASSERT_TRUE (processor.presetBrowserModel.savePresetWithMetadata (record));

    // Written straight to disk after the processor has started, so the library has to discover
    // these files itself.
    const auto samples = PresetBrowserModel::SAMPLES_FOLDER().getChildFile ("Field Recordings From The Coast");
    for (const auto* name : { "rain on a tin roof at night, close.wav", "gulls.wav" })
        writeWav (samples.getChildFile (name), makeSquare (1, 64, 0.1f));
    // The first entry gives a long alias and tags; the second has tags but no alias.
    samples.getChildFile ("metadata.json").replaceWithText (R"({"samples": [
        {"filename": "rain on a tin roof at night, close.wav", "alias": "Rain On A Tin Roof At Night", "tags": ["Field", "Textural"]},
        {"filename": "gulls.wav", "tags": ["Field"]}]})");
}

// One fault per line, in the set's sorted order.
juce::String report (const std::set<std::string>& faults)
{
    juce::StringArray lines;
    for (const auto& f : faults)
        lines.add (f);
    return lines.joinIntoString ("\n");
}
} // namespace

TEST (EditorTexts, EveryTextIsWholeInEveryViewThemeAndScale)
{
    // Two scales times two themes gives four settings. Each gets a fresh harness and editor, so no
    // state carries over between them.
    for (const float scale : { DravikAudioProcessorEditor::minimumScale, DravikAudioProcessorEditor::maximumScale })
        for (const int theme : { 0, 1 })
        {
            const auto setting = "scale " + juce::String (scale) + ", theme " + juce::String (theme);
            // For example, the minimum scale with theme 1 gives "small-theme1".
            const auto suffix = juce::String (scale == DravikAudioProcessorEditor::minimumScale ? "small" : "large") + "-theme" + juce::String (theme);
            SCOPED_TRACE (setting);
            ProcessorHarness host;
            // Set before the editor is built, so the editor starts in that theme.
            host->host.palettePicker->setValueNotifyingHost ((float) theme);
            addLongNamedContent (*host);
            auto editor = std::make_unique<DravikAudioProcessorEditor> (*host, host->parameters, scale, 1);
            editor->setVisible (true);
            drainMessages();
            auto& s = editor->scalable;
            Walk walk (*editor, scale);

            for (const int view : { 0, 1, 2 })
            {
                s.viewSelection (view);
                drainMessages();
                const auto scene = setting + ", view " + juce::String (view);
                walk.checkAndSnap (scene, suffix + "-view" + juce::String (view));

                // Each modulator page behind its tab.
                std::vector<RMetaLFO*> tabbed;
                // Gathered first because switching tabs changes which components are shown.
                forEachShownComponent (*editor, [&] (juce::Component& c)
                {
                    if (auto* meta = dynamic_cast<RMetaLFO*> (&c))
                        tabbed.push_back (meta);
                });
                for (auto* meta : tabbed)
                {
                    // Tabs are numbered from 1 up to tabs.size().
                    for (int tab = 1; tab <= (int) meta->tabs.size(); ++tab)
                    {
                        meta->lfoSelectionChange (tab);
                        walk.check (*meta, scene + " tab " + juce::String (tab));
                        walk.checkChoices (*meta, scene + " tab " + juce::String (tab));
                    }
                    // Back to the first tab, so later scenes and snapshots see the default page.
                    meta->lfoSelectionChange (1);
                }
                // Editor-wide choices are checked last, after the tabs have been reset.
                walk.checkChoices (*editor, scene);
            }

            // The help strip's sentence for each control that has one.
            s.viewSelection (1);
            std::set<juce::String> sentences;
            // The sentences of all three views go into one set, so a sentence shared by several
            // controls is checked once.
            for (const int view : { 0, 1, 2 })
            {
                s.viewSelection (view);
                forEachShownComponent (*editor, [&] (juce::Component& c)
                {
                    if (auto* client = dynamic_cast<EducationalTooltipClient*> (&c))
                        sentences.insert (client->getEducationalTooltipText());
                });
            }
            s.viewSelection (1);
            for (const auto& sentence : sentences)
            {
                // Setting the text directly checks each sentence in the strip without hovering its
                // control.
                s.educationalTooltips.text = sentence;
                walk.check (s.educationalTooltips, setting + ", help strip");
            }
            // The longest, as it shows in the bottom strip.
            s.educationalTooltips.text = *std::max_element (sentences.begin(), sentences.end(), [] (const auto& a, const auto& b) { return a.length() < b.length(); });
            saveSnapshot (s.createComponentSnapshot ({ 0, 660, 1045, 50 }, true, scale), "editor-texts-" + suffix + "-help-strip");
            // Cleared so the sentence does not appear in the pop-up scenes that follow.
            s.educationalTooltips.text.clear();

            // The pop-ups over the panels, with one sample and with two (the pop-ups are narrower
            // beside the morph slider).
            for (const bool second : { false, true })
            {
                // updateMorphExistence and resized apply the layout with or without the morph
                // slider before any pop-up opens.
                s.sampleWindow.hasSecondSample = second;
                s.updateMorphExistence();
                s.resized();
                const auto popups = setting + (second ? ", two samples" : "");
                const auto name = suffix + (second ? "-two" : "");
                s.sampleWindow.openBrowser (1);
                drainMessages();
                walk.checkAndSnap (popups + ", sample browser", name + "-sample-browser");
                // Hidden so the next pop-up is checked alone.
                s.sampleWindow.browser.setVisible (false);

                s.presetBar.mainMenu.setVisible (true);
                // false keeps keyboard focus where it is.
                s.presetBar.mainMenu.toFront (false);
                walk.checkAndSnap (popups + ", main menu", name + "-main-menu");
                s.presetBar.mainMenu.setVisible (false);

                // The same call hides the pop-up again later, both after the edit dialog and after
                // the save dialog.
                s.presetBar.showOrNotPresetSelectionComponent();
                drainMessages();
                walk.checkAndSnap (popups + ", preset browser", name + "-preset-browser");
                PresetSelectionComponent* browser = nullptr;
                // Finds the preset browser among the pop-ups; if several matched, the last one
                // would win.
                forEachShownComponent (s.popupHolder, [&] (juce::Component& c)
                {
                    if (auto* b = dynamic_cast<PresetSelectionComponent*> (&c))
                        browser = b;
                });
                EXPECT_NE (browser, nullptr);
                // The edit dialog is only reachable from a listed preset, so it is skipped when
                // the list is empty.
                if (browser != nullptr && ! browser->presetsList.rows.empty())
                {
                    const auto& first = *browser->presetsList.rows.front();
                    openEditPresetDialog (*browser, first.name, first.pack);
                    drainMessages();
                    walk.checkAndSnap (popups + ", edit dialog", name + "-edit-dialog");
                    walk.checkChoices (*browser->editDialog, popups + ", edit dialog");
                    // Destroys the dialog so it does not linger into the save-dialog scene.
                    browser->editDialog.reset();
                }
                s.presetBar.showOrNotPresetSelectionComponent();
                drainMessages();

                s.presetBar.showSavePresetComponent();
                drainMessages();
                walk.checkAndSnap (popups + ", save dialog", name + "-save-dialog");
                // The save dialog's choosers live under popupHolder, so their choices are walked
                // from there.
                walk.checkChoices (s.popupHolder, popups + ", save dialog");
                s.presetBar.showOrNotPresetSelectionComponent();
                drainMessages();
            }

            // The walk saw the editor's texts at all.
            EXPECT_GT (walk.textsSeen, 300);
            EXPECT_TRUE (walk.faults.empty()) << walk.faults.size() << " cut texts:\n" << report (walk.faults);
        }
}
