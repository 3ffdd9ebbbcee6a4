/*
 * Tests the single-effect editor panel on the real processor's parameters: the labels and combo
 * items it derives, which knobs show for a type or sync value, its pixel layout and child order,
 * dimming by the effect toggle and the chain switch, icon recolouring across theme swaps, and
 * teardown with parameter updates still queued. Every panel comes from EditorRig, which finds
 * effects and parameters by name in the live chain and drains the message queue after building, so
 * updates the constructor posted have run before any check. A parameter change made from another
 * thread reaches a panel only once drainMessages runs, which is why most checks follow a drain.
 */
#include "ui/fx/FXEditorInstance.h"

#include "ui/fx/FxPanelTestSupport.h"
#include "ui/lookandfeel/MyComboLAF.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using quenloft_test::drainMessages;

namespace
{
// Adds lookups by name to the shared services, so cases can say "reverb" or "delay sync on/off"
// instead of holding pointers into the chain.
struct EditorRig : quenloft_test::PanelServices
{
    FXModel& chain() { return *host->fxModel; }
    // Linear search by effect name. It returns null when no instance matches, and make would then
    // hand that null to the panel constructor.
    FXModelInstance* effect (const juce::String& name)
    {
        for (auto& i : chain().instances)
            if (i->name == name)
                return i.get();
        return nullptr;
    }
    // Compares getName (100) against the display name across every instance's MPFs. The first
    // match wins, and null means no such name.
    QuenloftCore::MPF* parameter (const juce::String& displayName)
    {
        for (auto& i : chain().instances)
            for (auto* p : i->getMPFs())
                if (p->getName (100) == displayName)
                    return p;
        return nullptr;
    }
    std::unique_ptr<FXEditorInstance> make (const juce::String& name)
    {
        // The panel is built on the rig's own model, theme, timer and drag manager, so every panel
        // made by one rig shares one drag broadcast.
        auto panel = std::make_unique<FXEditorInstance> (effect (name), &model(), theme.source, timer, manager);
        panel->setSize (133, 619);
        // Sized to the 133 x 619 panel the layout test measures, then drained so posted visibility
        // and alpha updates are already applied.
        drainMessages();
        return panel;
    }
};

// Names of the visible knobs, sorted so a comparison with sorted () ignores the order the panel
// holds them in.
juce::StringArray visibleKnobs (const FXEditorInstance& panel)
{
    juce::StringArray shown;
    for (auto* k : panel.knobs)
        if (k->isVisible())
            shown.add (k->name);
    shown.sort (false);
    return shown;
}

// Takes its argument by value, so the case's own list stays unchanged.
juce::StringArray sorted (juce::StringArray a)
{
    a.sort (false);
    return a;
}
} // namespace

TEST (FXEditorInstanceTest, KnobLabelsAndComboItems)
{
    const std::pair<const char*, const char*> labels[] = {
        { "OTT high", "high" }, { "compressor sc tone", "sc tone" }, { "reverb pre-delay", "pre-delay" },
        { "delay sync on/off", "sync on/off" }, { "eq tone cut", "tone cut" }, { "chorus mix", "mix" },
    };
    for (auto [displayName, label] : labels)
    {
        // The effect is the text before the first space. For example, "reverb pre-delay" gives
        // "reverb", and knobLabel must then leave "pre-delay".
        const juce::String effect = juce::String (displayName).upToFirstOccurrenceOf (" ", false, false);
        EXPECT_EQ (FXEditorInstance::knobLabel (displayName, effect), label) << displayName;
    }

    EditorRig rig;
    // Each effect's first combo box is named "<effect> type" and lists these items in this order,
    // with index i read back by getItemText (i).
    const std::pair<const char*, juce::StringArray> boxes[] = {
        { "eq", { "EQ", "FILTER 12", "FILTER 24" } },
        { "compressor", { "COMP", "OTT" } },
        { "distortion", { "SOFT CLIP", "HARD CLIP", "RECT CLIP", "FOLD CLIP", "TRAFO SAT", "SILICON FUZZ" } },
        { "delay", { "DELAY", "REV DELAY" } },
        { "chorus", { "CHORUS", "PHASER", "FLANGER" } },
        { "reverb", { "REVERB", "SHIMMER" } },
    };
    for (const auto& [name, items] : boxes)
    {
        SCOPED_TRACE (name);
        auto panel = rig.make (name);
        ASSERT_GE (panel->comboBoxes.size(), 1);
        auto* box = panel->comboBoxes[0];
        EXPECT_EQ (box->getName(), juce::String (name) + " type");
        ASSERT_EQ (box->getNumItems(), items.size());
        for (int i = 0; i < items.size(); ++i)
            EXPECT_EQ (box->getItemText (i), items[i]);
        // The type parameter appears only as the box. A knob for it as well would give the same
        // parameter two controls.
        EXPECT_EQ (panel->findKnob ("type"), nullptr) << "the type is a box, not a knob";
    }
}

// The knobs that each effect shows for its type or sync value.
TEST (FXEditorInstanceTest, VisibleKnobsFollowTypeAndSync)
{
    EditorRig rig;
    struct Case
    {
        const char* effect;
        const char* parameter;
        float value;
        juce::StringArray shown;
    };
    // Shared expected sets. The eq and compressor each switch between two sets of five knobs on
    // their type value.
    const juce::StringArray eqBands { "mix", "high", "mid", "low", "tone cut" };
    const juce::StringArray eqFilter { "mix", "filter type", "cutoff", "resonance", "tilt" };
    const juce::StringArray comp { "mix", "threshold", "attack", "release", "sc tone" };
    const juce::StringArray ott { "mix", "high", "mid", "low", "time" };
    const juce::StringArray chorus { "frequency", "depth", "feedback", "spread", "mix" };
    // The pairs around each boundary pin where it lies. The eq shows its bands at 0.25 and its
    // filter at 0.75. The compressor shows OTT from 0.5 but not at 0.49. Delay sync at 0.3 still
    // shows the free rate.
    const Case cases[] = {
        { "eq", "eq type", 0.0f, eqBands },
        { "eq", "eq type", 0.25f, eqBands },
        { "eq", "eq type", 0.75f, eqFilter },
        { "eq", "eq type", 1.0f, eqFilter },
        { "compressor", "compressor type", 0.49f, comp },
        { "compressor", "compressor type", 0.5f, ott },
        { "delay", "delay sync on/off", 0.0f, { "mode", "rate free", "feedback", "tone", "mix" } },
        { "delay", "delay sync on/off", 0.3f, { "mode", "rate free", "feedback", "tone", "mix" } },
        { "delay", "delay sync on/off", 1.0f, { "mode", "rate sync", "feedback", "tone", "mix" } },
        { "chorus", "chorus type", 0.0f, chorus },
        { "chorus", "chorus type", 1.0f, chorus },
        { "distortion", "distortion type", 0.6f, { "drive", "tone", "resonance", "gain", "mix" } },
        { "reverb", "reverb type", 1.0f, { "pre-delay", "size", "time", "tone", "mix" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.effect) + " " + juce::String (c.value));
        auto* p = rig.parameter (c.parameter);
        ASSERT_NE (p, nullptr);
        // Resetting to 0 before the panel exists and setting the case value afterwards tests the
        // panel's reaction to a change, not just its initial state.
        p->setValueNotifyingHost (0.0f);
        auto panel = rig.make (c.effect);
        p->setValueNotifyingHost (c.value);
        // The new knob set appears only after the posted update has run.
        ASSERT_TRUE (drainMessages());
        EXPECT_EQ (visibleKnobs (*panel), sorted (c.shown));
        // Only the delay has a rate sync knob, and its scaling chooser stays hidden whenever that
        // knob exists.
        if (auto* rateSync = panel->findKnob ("rate sync"))
        {
            EXPECT_FALSE (rateSync->scalingChooser.isVisible());
        }
    }
    // Outside the type's values the eq shows its mix alone.
    EXPECT_EQ (FXEditorInstance::knobsShownFor ("eq", 1.6f), juce::StringArray { "mix" });
    // Reverb gets an empty list here, although its panel above shows five knobs.
    EXPECT_TRUE (FXEditorInstance::knobsShownFor ("reverb", 1.0f).isEmpty());
}

TEST (FXEditorInstanceTest, LayoutOfThePanel)
{
    EditorRig rig;
    struct Case
    {
        const char* effect;
        int comboX, comboWidth;
        std::vector<std::pair<const char*, int>> rows;
    };
    // The combo is always centred on x 66: 26 + 80 / 2 and 21 + 90 / 2 both give 66, in a 133-wide
    // panel.
    const Case cases[] = {
        { "eq", 26, 80, { { "high", 1 }, { "filter type", 1 }, { "cutoff", 2 }, { "tone cut", 4 }, { "mix", 5 } } },
        { "compressor", 26, 80, { { "threshold", 1 }, { "high", 1 }, { "release", 3 }, { "time", 4 }, { "mix", 5 } } },
        { "distortion", 21, 90, { { "drive", 1 }, { "tone", 2 }, { "resonance", 3 }, { "gain", 4 }, { "mix", 5 } } },
        { "delay", 21, 90, { { "mode", 1 }, { "rate free", 2 }, { "rate sync", 2 }, { "feedback", 3 }, { "tone", 4 }, { "mix", 5 } } },
        { "chorus", 26, 80, { { "frequency", 1 }, { "depth", 2 }, { "feedback", 3 }, { "spread", 4 }, { "mix", 5 } } },
        { "reverb", 21, 90, { { "pre-delay", 1 }, { "size", 2 }, { "time", 3 }, { "tone", 4 }, { "mix", 5 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.effect);
        auto panel = rig.make (c.effect);
        auto* box = panel->comboBoxes[0];
        EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (c.comboX, 60, c.comboWidth, 26));
        auto* look = dynamic_cast<MyComboLAF*> (&box->getLookAndFeel());
        ASSERT_NE (look, nullptr);
        // The pop-up items take the box's own width and a height of 26, so each pop-up matches the
        // box it drops from.
        EXPECT_EQ (look->itemWidth, (float) c.comboWidth) << "pop-up items as large as the box";
        EXPECT_EQ (look->itemHeight, 26.0f);
        for (auto [label, row] : c.rows)
        {
            auto* knob = panel->findKnob (label);
            ASSERT_NE (knob, nullptr) << label;
            // Rows are 91 px apart but knobs are 95 tall, so neighbours overlap by 4 px. Row 5
            // starts at 135 + 4 * 91 = 499 and ends at 594, inside the 619 height.
            EXPECT_EQ (knob->getBounds(), juce::Rectangle<int> (34, 135 + 91 * (row - 1), 65, 95)) << label;
            EXPECT_EQ (knob->knobSlider.getBounds(), juce::Rectangle<int> (13, 13, 39, 49)) << label;
            EXPECT_EQ (knob->nameLabel.getBounds(), juce::Rectangle<int> (0, 68, 65, 11)) << label;
        }
        EXPECT_EQ (panel->powerToggle->getBounds(), juce::Rectangle<int> (54, 97, 24, 15));
        EXPECT_EQ (panel->moveGrip.getBounds(), juce::Rectangle<int> (108, 8, 32, 32));
        EXPECT_EQ (panel->frameOverlay.getBounds(), juce::Rectangle<int> (0, 0, 133, 619));
        EXPECT_EQ (panel->dragCover.getBounds(), juce::Rectangle<int> (0, 0, 133, 619));
        EXPECT_FALSE (panel->dragCover.isVisible());
        // Both flags start true, so the check fails unless the overlay actually reports false for
        // both.
        bool self = true, children = true;
        panel->frameOverlay.getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self || children);
        // Back to front: ..., overlay, toggle, (chooser), grip, cover, (hover button).
        const auto last = panel->getNumChildComponents() - 1;
        const bool delay = juce::String (c.effect) == "delay";
        EXPECT_EQ (panel->getChildComponent (last - (delay ? 1 : 0)), &panel->dragCover);
        EXPECT_EQ (panel->getChildComponent (last - (delay ? 2 : 1)), &panel->moveGrip);
    }

    auto delay = rig.make ("delay");
    ASSERT_EQ (delay->comboBoxes.size(), 2);
    // The delay's second box is a small 20 x 20 chooser placed by hand, away from the knob rows.
    EXPECT_EQ (delay->comboBoxes[1]->getBounds(), juce::Rectangle<int> (90, 290, 20, 20));
    auto* rateFree = delay->findKnob ("rate free");
    // The hover button lies exactly over the rate-free knob's name label, mapped from the knob's
    // coordinates into the panel's.
    EXPECT_EQ (delay->hoverButton.getBounds(), delay->getLocalArea (rateFree, rateFree->nameLabel.getBounds()));
    EXPECT_EQ (delay->hoverButton.getEducationalTooltipText(), "Sets the delay time in free or sync'd mode.");
    EXPECT_FALSE (delay->hoverButton.tooltipAbove);
    EXPECT_EQ (delay->getChildComponent (delay->getNumChildComponents() - 1), &delay->hoverButton);
    EXPECT_EQ (&delay->comboBoxes[1]->getLookAndFeel(), &delay->dropdownLook);

    // The pre-delay knob carries the knob id that refuses routings.
    auto reverb = rig.make ("reverb");
    EXPECT_TRUE (Parameters::refusesModulation (reverb->findKnob ("pre-delay")->knobId));
}

TEST (FXEditorInstanceTest, FrameOverlayLeavesTheRoundedInsideClear)
{
    quenloft_test::ThemeRig theme;
    RModOverlay overlay (theme.source);
    overlay.left = overlay.right = overlay.top = overlay.bottom = true;
    // With all four edge flags set, the inner rectangle grows by one pixel on each side compared
    // with the clear overlay: x 2 instead of 3, top 1 instead of 2.
    EXPECT_EQ (overlay.innerArea (133, 619), juce::Rectangle<float> (2.0f, 1.0f, 129.0f, 615.0f));
    RModOverlay clear (theme.source);
    EXPECT_EQ (clear.innerArea (133, 619), juce::Rectangle<float> (3.0f, 2.0f, 127.0f, 613.0f));

    overlay.setSize (133, 619);
    const auto image = quenloft_test::renderComponent (overlay);
    const auto frame = theme.source.colour (37);
    // A default juce::Colour is transparent. The points check frame colour 37 on the outer pixels
    // (x 0 and 1, row 0, row 616, x 131) and nothing painted just inside them or in the middle.
    EXPECT_TRUE (quenloft_test::coloursAt (image, { { { 0, 300 }, frame }, { { 1, 300 }, frame }, { { 3, 300 }, {} },
                                                    { { 60, 0 }, frame }, { { 60, 1 }, {} }, { { 60, 616 }, frame },
                                                    { { 60, 614 }, {} }, { { 131, 300 }, frame }, { { 66, 300 }, {} } }));
}

// An effect switched off by a learned controller's raw value dims its knobs, not its box,
// toggle or icon; the chain switch dims every knob.
TEST (FXEditorInstanceTest, SwitchesDimTheKnobsToHalf)
{
    EditorRig rig;
    auto* toggle = rig.effect ("reverb")->toggle;
    // The effect starts switched on, so the first check sees full alpha on every knob.
    toggle->setValueNotifyingHost (1.0f);
    auto panel = rig.make ("reverb");
    const auto allKnobsAt = [&] (float alpha) {
        for (auto* k : panel->knobs)
            if (std::abs (k->getAlpha() - alpha) > 0.01f)
                return false;
        return true;
    };
    EXPECT_TRUE (allKnobsAt (1.0f));

    // The call runs on a separate thread, as a controller's value would. The value 20/127 is a raw
    // controller value that this effect reads as off.
    std::thread controller ([&] { toggle->setValueNotifyingHost (20.0f / 127.0f); });
    controller.join();
    EXPECT_TRUE (allKnobsAt (1.0f)) << "nothing changes before the message thread runs";
    ASSERT_TRUE (drainMessages());
    EXPECT_FALSE (panel->isEffectOn());
    EXPECT_TRUE (allKnobsAt (0.5f));
    // Only the knobs dim. The type box, the power toggle and the panel itself keep full alpha.
    EXPECT_EQ (panel->comboBoxes[0]->getAlpha(), 1.0f);
    EXPECT_EQ (panel->powerToggle->getAlpha(), 1.0f);
    EXPECT_EQ (panel->getAlpha(), 1.0f);

    toggle->setValueNotifyingHost (1.0f);
    ASSERT_TRUE (drainMessages());
    EXPECT_TRUE (allKnobsAt (1.0f));

    // With the effect's own toggle back on, the chain switch alone still halves every knob.
    rig.chain().chainSwitch->setValueNotifyingHost (0.0f);
    ASSERT_TRUE (drainMessages());
    EXPECT_TRUE (allKnobsAt (0.5f));
    rig.chain().chainSwitch->setValueNotifyingHost (1.0f);
    ASSERT_TRUE (drainMessages());
    EXPECT_TRUE (allKnobsAt (1.0f));
}

// Both icons are stroked in the colours the theme swap replaces, and a round trip drifts nothing.
TEST (FXEditorInstanceTest, ThemeRoundTripRecoloursBothIcons)
{
    EditorRig rig;
    const juce::Colour effectStroke (0xb2ffffff), moveStroke (0x66ffffff);
    const auto light36 = rig.theme.source.colour (1, 36);
    // Probes a copy: replaceColour returns whether the colour was found, and working on a copy
    // leaves the icon untouched.
    const auto has = [] (const std::unique_ptr<juce::Drawable>& d, juce::Colour c) { return d->createCopy()->replaceColour (c, juce::Colours::red); };

    for (const char* name : { "eq", "compressor", "distortion", "delay", "chorus", "reverb" })
    {
        SCOPED_TRACE (name);
        auto panel = rig.make (name);
        ASSERT_NE (panel->icon, nullptr);
        ASSERT_NE (panel->moveGrip.icon, nullptr);
        EXPECT_TRUE (has (panel->icon, effectStroke));
        EXPECT_TRUE (has (panel->moveGrip.icon, moveStroke));

        // Two full round trips, so any colour drift left by the first swap back would show in the
        // second.
        for (int round = 0; round < 2; ++round)
        {
            // Each swap is followed by a render before the icons are checked.
            rig.theme.setTheme (1);
            (void) quenloft_test::renderComponent (*panel);
            EXPECT_FALSE (has (panel->icon, effectStroke));
            EXPECT_TRUE (has (panel->icon, light36));
            EXPECT_TRUE (has (panel->moveGrip.icon, light36));
            rig.theme.setTheme (0);
            (void) quenloft_test::renderComponent (*panel);
            EXPECT_TRUE (has (panel->icon, effectStroke));
            EXPECT_TRUE (has (panel->moveGrip.icon, moveStroke));
            EXPECT_FALSE (has (panel->icon, light36));
        }
    }
}

TEST (FXEditorInstanceTest, DestroyedWithUpdatesPendingLeavesThemHarmless)
{
    EditorRig rig;
    auto panel = rig.make ("delay");
    auto* sync = rig.parameter ("delay sync on/off");
    auto* toggle = rig.effect ("delay")->toggle;
    const auto knobs = panel->knobs.size();
    // Each knob registers one destination with the drag manager, so the counts must match while
    // the panel lives.
    EXPECT_EQ ((int) rig.manager.destinations.size(), knobs);
    // Queues a toggle change and a sync change from another thread. Both are still pending when
    // the panel is destroyed.
    std::thread controller ([&] {
        toggle->setValueNotifyingHost (0.0f);
        sync->setValueNotifyingHost (1.0f);
    });
    controller.join();
    panel.reset();
    // Running the queued updates after the panel is gone must neither touch it nor fail the drain.
    EXPECT_TRUE (drainMessages());
    EXPECT_TRUE (rig.manager.destinations.empty()) << "the knobs leave the drag broadcast with the panel";
}
