/*
 * Builds one effect's panel. Each type parameter gets a combo box and every other parameter a big
 * knob, alongside a power toggle, a move grip, a frame overlay and a drag cover. Notices from the
 * effect's toggle and from its rule parameter (delay sync, or the compressor or eq type) may
 * arrive on another thread. Each is posted into its own slot and applied on the message thread by
 * handleAsyncUpdate, which dims the knobs or shows the knobs the rule value selects. resized
 * places the knobs in fixed rows by label, and paint draws the effect's icon, recoloured for theme
 * 1.
 */
#include "ui/fx/FXEditorInstance.h"

#include "params/Parameters.h"
#include "ui/lookandfeel/MyComboLAF.h"

#include <BinaryData.h>

#include <cmath>

namespace
{
const juce::Colour effectIconColour { 0xb2ffffff };
const juce::Colour moveIconColour { 0x66ffffff };
// Rows start at y = 135 + 91 * (row - 1): 135, 226, 317, 408 and 499 for rows 1 to 5.
constexpr int cellWidth = 65, cellHeight = 95, firstRowY = 135, rowPitch = 91;

struct IconInfo
{
    const char* name;
    const char* data;
    int size;
    // x is where paint draws this effect's icon.
    float x;
};

const IconInfo icons[] = {
    { "eq", BinaryData::fxeq_svg, BinaryData::fxeq_svgSize, 55.5f },
    { "compressor", BinaryData::fxcompressor_svg, BinaryData::fxcompressor_svgSize, 56.5f },
    { "distortion", BinaryData::fxdistortion_svg, BinaryData::fxdistortion_svgSize, 49.5f },
    { "delay", BinaryData::fxdelay_svg, BinaryData::fxdelay_svgSize, 33.5f },
    { "chorus", BinaryData::fxchorus_svg, BinaryData::fxchorus_svgSize, 52.5f },
    { "reverb", BinaryData::fxreverb_svg, BinaryData::fxreverb_svgSize, 33.5f },
};

// Names match exactly; an unknown effect gets no icon, and paint then draws nothing.
const IconInfo* iconFor (const juce::String& name)
{
    for (const auto& i : icons)
        if (name == i.name)
            return &i;
    return nullptr;
}

bool isTypeParameter (const juce::String& displayName)
{
    for (const auto* n : { "distortion type", "compressor type", "chorus type", "eq type", "reverb type", "delay type" })
        if (displayName == n)
            return true;
    return false;
}

// Switch and sync parameters deliver raw values from a learned controller; they count as on
// from 0.5, as the parameters' own get() does.
bool isOn (float value) noexcept { return value >= 0.5f; }
} // namespace

//==============================================================================
MoveModule::MoveModule() : icon (juce::Drawable::createFromImageData (BinaryData::fxmove_svg, BinaryData::fxmove_svgSize))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void MoveModule::paint (juce::Graphics& g)
{
    if (icon != nullptr)
        icon->draw (g, 1.0f);
}

RModOverlay::RModOverlay (SourceInfo& source) : sourceInfo (source)
{
    setInterceptsMouseClicks (false, false);
}

juce::Rectangle<float> RModOverlay::innerArea (int w, int h) const
{
    // A flagged edge is inset 1 px and an unflagged one 2 px. With all four flags set and a size
    // of 130x613, the inner area is {2, 1, 126, 609}.
    const auto l = left ? 1 : 2, r = right ? 1 : 2, t = top ? 1 : 2, b = bottom ? 1 : 2;
    return { (float) (1 + l), (float) t, (float) (std::max (w - 2, 0) - l - r), (float) (std::max (h - 2, 0) - t - b) };
}

void RModOverlay::paint (juce::Graphics& g)
{
    juce::Path frame;
    frame.addRectangle (getLocalBounds().toFloat());
    frame.addRoundedRectangle (innerArea (getWidth(), getHeight()), 6.0f);
    // Even-odd filling makes the rounded inner rectangle a hole, so only the rim and the corners
    // outside its rounding are painted.
    frame.setUsingNonZeroWinding (false);
    g.setColour (sourceInfo.colour (37));
    g.fillPath (frame);
}

//==============================================================================
juce::String FXEditorInstance::knobLabel (const juce::String& displayName, const juce::String& effectName)
{
    // Compressor and OTT labels lose those prefixes; any other label loses the effect name and a
    // space. For example, "delay feedback" in delay becomes "feedback". replace removes every
    // occurrence, not just a leading one.
    if (displayName.contains ("compressor") || displayName.contains ("OTT "))
        return displayName.replace ("compressor ", "").replace ("OTT ", "");
    return displayName.replace (effectName + " ", "");
}

juce::StringArray FXEditorInstance::comboItems (const juce::String& displayName)
{
    if (displayName == "eq type")
        return { "EQ", "FILTER 12", "FILTER 24" };
    if (displayName == "compressor type")
        return { "COMP", "OTT" };
    if (displayName == "distortion type")
        return { "SOFT CLIP", "HARD CLIP", "RECT CLIP", "FOLD CLIP", "TRAFO SAT", "SILICON FUZZ" };
    if (displayName == "delay type")
        return { "DELAY", "REV DELAY" };
    if (displayName == "chorus type")
        return { "CHORUS", "PHASER", "FLANGER" };
    if (displayName == "reverb type")
        return { "REVERB", "SHIMMER" };
    if (displayName == "delay sync on/off")
        return { "FREE", "SYNC" };
    return {};
}

juce::StringArray FXEditorInstance::knobsShownFor (const juce::String& effectName, float value)
{
    if (effectName == "delay")
        return { isOn (value) ? "rate sync" : "rate free" };
    if (effectName == "compressor")
        return isOn (value) ? juce::StringArray { "mix", "high", "mid", "low", "time" }
                            : juce::StringArray { "mix", "threshold", "attack", "release", "sc tone" };
    if (effectName == "eq")
    {
        // For example, 0.4 gives 0, so the EQ knobs show; 0.5 and 1.0 give 1 and 2, so the filter
        // knobs show.
        const auto t = (int) (value * 2.0f); // truncated, as the equaliser reads its type
        if (t == 0)
            return { "mix", "high", "mid", "low", "tone cut" };
        if (t == 1 || t == 2)
            return { "mix", "filter type", "cutoff", "resonance", "tilt" };
        return { "mix" };
    }
    return {};
}

FXEditorInstance::FXEditorInstance (FXModelInstance* effectToShow, Parameters* parametersToUse, SourceInfo& source,
                                    TimerService& timerService, DragAndDropManager& dragManager)
    : effect (effectToShow),
      sourceInfo (source),
      timers (timerService),
      parameters (parametersToUse),
      drags (dragManager),
      frameOverlay (source),
      dropdownLook (source),
      dragCover (source),
      hoverButton ({}, "Sets the delay time in free or sync'd mode.")
{
    // The same chain switch goes to every knob and to the power toggle.
    auto* chainSwitch = effect->chainSwitch;

    for (auto* mpf : effect->getMPFs())
    {
        const auto displayName = mpf->getName (100);
        if (isTypeParameter (displayName))
        {
            auto* box = comboBoxes.add (new HandCursorComboBox (displayName));
            addAndMakeVisible (box);
            // The bindings live in comboBindings, and the destructor frees them before the boxes.
            comboBindings.add (new QuantizedComboAttachment (*mpf, *box, comboItems (displayName), sourceInfo));
            continue;
        }
        auto* knob = knobs.add (new RBigKnob (parameters, sourceInfo, timers, mpf->knobId, *mpf,
                                              knobLabel (displayName, effect->name), 0.5f, chainSwitch));
        // Knobs are registered as drop destinations with the drag manager; the destructor removes
        // each one.
        drags.addDestinationListener (knob);
        addAndMakeVisible (knob);
    }

    addAndMakeVisible (frameOverlay);
    // All four edges flagged gives a 1 px inset all round.
    frameOverlay.left = frameOverlay.right = frameOverlay.top = frameOverlay.bottom = true;

    name = effect->name;
    if (const auto* info = iconFor (name))
        icon = juce::Drawable::createFromImageData (info->data, (size_t) info->size);

    powerToggle = std::make_unique<RToggle> (sourceInfo, effect->toggle, chainSwitch);

    // The weak-reference master and everything the notices touch exist before listening starts.
    effect->toggle->addListener (this);
    addAndMakeVisible (*powerToggle);

    if (name == "delay" || name == "compressor" || name == "eq")
    {
        // The rule parameter is matched by full display name; if several match, the last one wins.
        const juce::String ruleName = name == "delay" ? "delay sync on/off" : name + " type";
        for (auto* mpf : effect->getMPFs())
            if (mpf->getName (100) == ruleName)
                ruleParameter = mpf;
    }

    if (name == "delay" && ruleParameter != nullptr)
    {
        // For delay this box becomes comboBoxes[1], which the hover button and resized refer to.
        auto* chooser = comboBoxes.add (new ScalingOptionsComponent (sourceInfo));
        addAndMakeVisible (chooser);
        comboBindings.add (new QuantizedComboAttachment (*static_cast<QuenloftCore::MPF*> (ruleParameter), *chooser,
                                                         comboItems ("delay sync on/off"), sourceInfo));
        chooser->setLookAndFeel (&dropdownLook);
    }
    if (ruleParameter != nullptr)
    {
        ruleParameter->addListener (this);
        // The current rule value is posted at once, so the first async pass shows the right knobs.
        post (1, ruleParameter->getValue());
    }

    addAndMakeVisible (moveGrip);

    for (auto* knob : knobs)
    {
        knob->setKnobPadding (4.0f);
        knob->placeInEffectPanel();
    }

    // The start-up value is posted as 0 or 1, while later notices post the raw value; applyOnOff
    // applies the 0.5 threshold to both.
    post (0, isOn (static_cast<juce::AudioProcessorParameter*> (effect->toggle)->getValue()) ? 1.0f : 0.0f);

    // The drag cover is added hidden, on top of everything added before it.
    addChildComponent (dragCover);

    for (auto* box : comboBoxes)
        box->setMouseCursor (juce::MouseCursor::PointingHandCursor);

    if (name == "delay" && comboBoxes.size() > 1)
    {
        addAndMakeVisible (hoverButton);
        // The button opens the delay's sync chooser; the size is checked again when clicked.
        hoverButton.onClick = [this] {
            if (comboBoxes.size() > 1)
                comboBoxes[1]->showPopup();
        };
        hoverButton.tooltipAbove = false;
    }
}

FXEditorInstance::~FXEditorInstance()
{
    // Off the parameters first: once removed, no notice is in flight on another thread.
    effect->toggle->removeListener (this);
    if (ruleParameter != nullptr)
        ruleParameter->removeListener (this);
    // Cancelled after the listeners are removed, so no notice can post a fresh update.
    cancelPendingUpdate();

    // Each box lets go of its look before any look goes: the dropdown look is destroyed before
    // the boxes, the bindings' looks with the bindings.
    for (auto* box : comboBoxes)
        box->setLookAndFeel (nullptr);
    comboBindings.clear();

    for (auto* knob : knobs)
        drags.removeDestinationListener (knob);
}

RBigKnob* FXEditorInstance::findKnob (const juce::String& label) const
{
    for (auto* knob : knobs)
        if (knob->name == label)
            return knob;
    return nullptr;
}

void FXEditorInstance::parameterValueChanged (int parameterIndex, float newValue)
{
    // Notices are routed by parameter index: the toggle goes to slot 0, the rule parameter to slot
    // 1, and any other index is dropped.
    if (parameterIndex == effect->toggle->getParameterIndex())
        post (0, newValue);
    else if (ruleParameter != nullptr && parameterIndex == ruleParameter->getParameterIndex())
        post (1, newValue);
}

void FXEditorInstance::post (int slot, float value)
{
    // The value is stored before the trigger, so the pass the trigger leads to finds it.
    postedValue[slot].post (value);
    triggerAsyncUpdate();
}

void FXEditorInstance::handleAsyncUpdate()
{
    // The toggle is applied before the rule, each only when its slot holds a value.
    if (const auto onOff = postedValue[0].take())
        applyOnOff (*onOff);
    if (const auto rule = postedValue[1].take())
        applyRule (*rule);
}

void FXEditorInstance::applyOnOff (float value)
{
    effectOn = isOn (value);
    for (auto* knob : knobs)
    {
        // groupOn is set before setGlobalAplha, which is called after it.
        knob->groupOn = effectOn;
        knob->setGlobalAplha();
        knob->repaint();
    }
}

void FXEditorInstance::applyRule (float value)
{
    const auto shown = knobsShownFor (name, value);
    // For delay only the two rate knobs change, and the sync knob's scaling chooser stays hidden.
    if (name == "delay")
    {
        if (auto* k = findKnob ("rate free"))
            k->setVisible (shown.contains ("rate free"));
        if (auto* k = findKnob ("rate sync"))
        {
            k->setVisible (shown.contains ("rate sync"));
            k->scalingChooser.setVisible (false);
        }
        return;
    }
    // Other effects have no rule, so nothing changes.
    if (name == "compressor" || name == "eq")
        for (auto* knob : knobs)
            knob->setVisible (shown.contains (knob->name));
}

void FXEditorInstance::resized()
{
    const auto W = getWidth(), H = getHeight();
    // Knob cells are centred: a 133 px panel gives cellX = (133 - 65) / 2 = 34.
    const auto cellX = (W - cellWidth) / 2;
    const auto place = [&] (const juce::String& label, int row) {
        if (auto* knob = findKnob (label))
            knob->setBounds (cellX, firstRowY + rowPitch * (row - 1), cellWidth, cellHeight);
    };
    const auto placeRows = [&] (std::initializer_list<juce::StringArray> rows) {
        int row = 1;
        for (const auto& labels : rows)
        {
            for (const auto& label : labels)
                place (label, row);
            ++row;
        }
    };
    const auto hideAllThenShow = [&] (const juce::StringArray& labels) {
        for (auto* knob : knobs)
            knob->setVisible (false);
        for (const auto& label : labels)
            if (auto* knob = findKnob (label))
                knob->setVisible (true);
    };

    const auto comboWidth = (name == "eq" || name == "compressor" || name == "chorus") ? 80 : 90;
    for (int i = 0; i < comboBoxes.size(); ++i)
    {
        // Only eq and compressor place more than the first box here; the delay's second box is
        // placed further down.
        if (i > 0 && name != "eq" && name != "compressor")
            break;
        auto* box = comboBoxes[i];
        // Boxes are centred at y 60; a 90 px box in a 133 px panel gets x = 21.
        box->setBounds ((W - comboWidth) / 2, 60, comboWidth, 26);
        // The pop-up's items as large as the box.
        if (auto* look = dynamic_cast<MyComboLAF*> (&box->getLookAndFeel()))
        {
            look->itemWidth = (float) box->getWidth();
            look->itemHeight = (float) box->getHeight();
        }
    }

    // Two labels in a row share one cell, and applyRule shows only one of each pair. A knob whose
    // label is in no row keeps its old bounds.
    if (name == "eq")
        placeRows ({ { "high", "filter type" }, { "mid", "cutoff" }, { "low", "resonance" }, { "tone cut", "tilt" }, { "mix" } });
    else if (name == "compressor")
        placeRows ({ { "threshold", "high" }, { "attack", "mid" }, { "release", "low" }, { "sc tone", "time" }, { "mix" } });
    else if (name == "distortion")
    {
        placeRows ({ { "drive" }, { "tone" }, { "resonance" }, { "gain" }, { "mix" } });
        hideAllThenShow ({ "drive", "tone", "resonance", "gain", "mix" });
    }
    else if (name == "delay")
    {
        placeRows ({ { "mode" }, { "rate free", "rate sync" }, { "feedback" }, { "tone" }, { "mix" } });
        // Rate knob visibility is computed again from the current sync value, as applyRule does,
        // since hideAllThenShow first hides every knob.
        const auto syncValue = ruleParameter != nullptr ? ruleParameter->getValue() : 0.0f;
        auto shown = knobsShownFor (name, syncValue);
        shown.addArray ({ "mode", "feedback", "tone", "mix" });
        hideAllThenShow (shown);
    }
    else if (name == "chorus" || name == "reverb")
    {
        // Chorus keeps its first three knobs other than mix and spread, in knob order, then spread
        // and mix, and hides the rest. Reverb places all knobs but mix in order, then mix. For
        // chorus knobs a, b, c, d, spread and mix, d is hidden.
        juce::StringArray order;
        for (auto* knob : knobs)
            if (knob->name != "mix" && (name == "reverb" || knob->name != "spread"))
                if (name == "reverb" || order.size() < 3)
                    order.add (knob->name);
        if (name == "chorus")
            order.add ("spread");
        order.add ("mix");
        for (int i = 0; i < order.size(); ++i)
            place (order[i], i + 1);
        if (name == "chorus")
            hideAllThenShow (order);
    }

    if (name == "delay" && comboBoxes.size() > 1)
    {
        // The small sync chooser sits at a fixed spot in the panel.
        comboBoxes[1]->setBounds (90, 290, 20, 20);
        if (auto* rateFree = findKnob ("rate free"))
            hoverButton.setBounds (getLocalArea (rateFree, rateFree->nameLabel.getBounds()));
    }

    frameOverlay.setBounds (0, 0, W, H);
    powerToggle->setBounds ((W - 24) / 2, 97, 24, 15);
    moveGrip.setBounds (108, 8, 32, 32);
    dragCover.setBounds (0, 0, W, H);
}

void FXEditorInstance::paint (juce::Graphics& g)
{
    const auto* info = iconFor (name);
    if (icon == nullptr || info == nullptr)
        return;

    const auto light = sourceInfo.colour (1, 36);
    // replaceColour changes the drawable itself, so theme 1 swaps the fixed icon colours for the
    // theme colour and other themes swap them back.
    if (sourceInfo.currentTheme() == 1)
    {
        icon->replaceColour (effectIconColour, light);
        if (moveGrip.icon != nullptr)
            moveGrip.icon->replaceColour (moveIconColour, light);
    }
    else
    {
        icon->replaceColour (light, effectIconColour);
        if (moveGrip.icon != nullptr)
            moveGrip.icon->replaceColour (light, moveIconColour);
    }
    // The icon is drawn at its table x and 16 px down.
    icon->draw (g, 1.0f, juce::AffineTransform::translation (info->x, 16.0f));
}
