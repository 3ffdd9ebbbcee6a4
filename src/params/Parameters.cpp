/*
 * Binds the host parameters of one sound and builds its modulators. Two maps are filled: modifiers
 * by modulator id and knobs by knob id, and routing requests are checked against both before
 * modMatrix stores them. For each voice, getFrame glides the note, evaluates every frame parameter
 * with that voice's ModifiersState, and returns the one member frame, so each call overwrites the
 * previous result. The other methods pass in sample rate, tempo, wheel and pitch values, and rest
 * returns every display to its unmodulated value.
 */
#include "params/Parameters.h"

#include "platform/Approx.h"
#include "platform/RandomSource.h"
#include "platform/UnitClamp.h"

#include <algorithm>
#include <cmath>

namespace
{
template <typename Array>
bool allSet (const Array& pointers) noexcept
{
    // True only if no pointer is null.
    return std::all_of (pointers.begin(), pointers.end(), [] (const auto* p) { return p != nullptr; });
}
} // namespace

bool Parameters::ParameterSet::isComplete() const noexcept
{
    // The 37 single parameters. Each array member below is checked element by element.
    const std::array<const void*, 37> single {
        position1, position2, morph, gain, pan, rate, sizeRatio, windowShape, pitch, scan, scatter,
        compressorOnOff, compressorVertical, compressorHorizontal, compressorType,
        filterOnOff, filterCutoff, filterResonance, filterType,
        blurOnOff, blurFeedback, blurWarp, blurType,
        rand1Amount, rand1Smoothing, rand2Amount, rand2Smoothing, cachedRandomAmount, cachedRandomSmoothing,
        envFAmount, envFSmoothing, noteVelocityAmount, noteNumberAmount, modKnobAmount, pitchKnobAmount,
        pitchSlideAmount, grainTiedToAmpEnv
    };

    return allSet (single) && allSet (lfoRate) && allSet (lfoGain) && allSet (lfoPhase) && allSet (lfoModulus)
        && allSet (envelopeAttack) && allSet (envelopeDecay) && allSet (envelopeSustain) && allSet (envelopeRelease)
        && allSet (attackTension) && allSet (decayTension) && allSet (releaseTension) && allSet (macros);
}

Parameters::Parameters (Transporter* transporter, float* noteFrequencyOutToUse, const ParameterSet& p)
    : sizeRatio (p.sizeRatio),
      position1 (p.position1),
      position2 (p.position2),
      morph (p.morph),
      rate (p.rate),
      gain (p.gain),
      pan (p.pan),
      windowShape (p.windowShape),
      scan (p.scan),
      pitch (p.pitch),
      scatter (p.scatter),
      compressorOnOff (p.compressorOnOff),
      compressorVertical (p.compressorVertical),
      compressorHorizontal (p.compressorHorizontal),
      filterOnOff (p.filterOnOff),
      filterCutoff (p.filterCutoff),
      filterResonance (p.filterResonance),
      blurOnOff (p.blurOnOff),
      blurFeedback (p.blurFeedback),
      blurWarp (p.blurWarp),
      filterType (p.filterType),
      blurType (p.blurType),
      compressorType (p.compressorType),
      grainTiedToAmpEnv (p.grainTiedToAmpEnv),
      lfo1 (1, 0, p.lfoModulus[0], p.lfoPhase[0], p.lfoRate[0], p.lfoGain[0], &lfoShape1),
      lfo2 (2, 1, p.lfoModulus[1], p.lfoPhase[1], p.lfoRate[1], p.lfoGain[1], &lfoShape2),
      lfo3 (3, 2, p.lfoModulus[2], p.lfoPhase[2], p.lfoRate[2], p.lfoGain[2], &lfoShape3),
      random1 (7, 0, p.rand1Amount, p.rand1Smoothing),
      random2 (8, 1, p.rand2Amount, p.rand2Smoothing),
      cachedRandom (13, p.cachedRandomAmount, p.cachedRandomSmoothing),
      velocityMod (10, p.noteVelocityAmount),
      noteMod (9, p.noteNumberAmount),
      modWheel (11, false, p.modKnobAmount),
      pitchWheel (12, true, p.pitchKnobAmount),
      macro1 (16, p.macros[0]),
      macro2 (17, p.macros[1]),
      macro3 (18, p.macros[2]),
      macro4 (19, p.macros[3]),
      envelope1 (4, 0, p.envelopeAttack[0], p.envelopeDecay[0], p.envelopeSustain[0], p.envelopeRelease[0],
                 p.attackTension[0], p.decayTension[0], p.releaseTension[0]),
      envelope2 (5, 1, p.envelopeAttack[1], p.envelopeDecay[1], p.envelopeSustain[1], p.envelopeRelease[1],
                 p.attackTension[1], p.decayTension[1], p.releaseTension[1]),
      envelope3 (6, 2, p.envelopeAttack[2], p.envelopeDecay[2], p.envelopeSustain[2], p.envelopeRelease[2],
                 p.attackTension[2], p.decayTension[2], p.releaseTension[2]),
      envelopeFollower (14, p.envFAmount, p.envFSmoothing),
      ampTieSource (&envelope1),
      ampTieTarget (&frame.gain),
      noteFrequencyOut (noteFrequencyOutToUse),
      pitchSlide (p.pitchSlideAmount)
{
    // The set must be complete and the frequency output non-null. jassert checks this only in
    // debug builds.
    jassert (p.isComplete());
    jassert (noteFrequencyOut != nullptr);

    velocityMod.velocity = 50;
    noteMod.note = 50.0f;
    modWheel.wheelValue = 1.0f;
    pitchWheel.wheelValue = 1.0f;
    // These two keep one walk per destination knob, so the same voice and t can give different
    // values on different knobs. The memo is indexed only by modulator id and cannot tell those
    // knobs apart.
    random1.cacheByTime = false;
    random2.cacheByTime = false;

    // The keys match the ids passed to the constructors above, which lie in 1..maxModifierId so
    // they can index the memo arrays.
    modifiers = { { 1, &lfo1 }, { 2, &lfo2 }, { 3, &lfo3 },
                  { 4, &envelope1 }, { 5, &envelope2 }, { 6, &envelope3 },
                  { 7, &random1 }, { 8, &random2 }, { 9, &noteMod }, { 10, &velocityMod },
                  { 11, &modWheel }, { 12, &pitchWheel }, { 13, &cachedRandom }, { 14, &envelopeFollower },
                  { 16, &macro1 }, { 17, &macro2 }, { 18, &macro3 }, { 19, &macro4 } };

    // std::map::emplace leaves an existing entry alone. If a parameter's own knobId equals a key
    // already entered, the earlier parameter stays.
    const auto addKnob = [this] (int knobId, MPF* parameter) { knobs.emplace (knobId, parameter); };
    const auto addOwnKnob = [this] (MPF* parameter) { knobs.emplace (parameter->knobId, parameter); };

    addKnob (1, gain);
    addKnob (2, pan);
    addKnob (3, rate);
    addKnob (4, sizeRatio);
    addKnob (5, windowShape);
    addKnob (6, pitch);
    addKnob (7, scan);
    addKnob (8, scatter);
    addKnob (9, compressorVertical);
    addKnob (10, compressorHorizontal);
    addKnob (11, filterCutoff);
    addKnob (12, filterResonance);
    addKnob (13, blurFeedback);
    addKnob (14, blurWarp);
    addKnob (17, morph);

    addOwnKnob (position1);
    addOwnKnob (position2);
    for (size_t i = 0; i < 3; ++i)
    {
        addOwnKnob (p.lfoRate[i]);
        addOwnKnob (p.lfoGain[i]);
        addOwnKnob (p.lfoPhase[i]);
    }
    for (size_t i = 0; i < 3; ++i)
    {
        addOwnKnob (p.envelopeAttack[i]);
        addOwnKnob (p.envelopeDecay[i]);
        addOwnKnob (p.envelopeSustain[i]);
        addOwnKnob (p.envelopeRelease[i]);
    }
    for (auto* parameter : { p.rand1Amount, p.rand1Smoothing, p.rand2Amount, p.rand2Smoothing,
                             p.cachedRandomAmount, p.cachedRandomSmoothing, p.envFAmount, p.envFSmoothing,
                             p.noteVelocityAmount, p.noteNumberAmount, p.modKnobAmount, p.pitchKnobAmount,
                             p.pitchSlideAmount })
        addOwnKnob (parameter);

    // The transporter stores the addresses of these curves and reads them in place.
    if (transporter != nullptr)
    {
        transporter->random1Curve = &random1.curve;
        transporter->random2Curve = &random2.curve;
        transporter->cachedRandomCurve = &cachedRandom.curve;
        transporter->envelopeFollowerCurve = &envelopeFollower.curve;
        transporter->noteNumberCurve = &noteMod.curve;
        transporter->velocityCurve = &velocityMod.curve;
        transporter->modWheelCurve = &modWheel.curve;
        transporter->pitchWheelCurve = &pitchWheel.curve;
    }
}

// ---- Routings ----

bool Parameters::findRoute (int modifierId, int knobId, QuenloftCore::Modifier*& modifier, MPF*& destination) const
{
    // Refused when the knob refuses modulation, when the source or destination is unknown or null,
    // when the matrix already holds maxModifications routings, or when this modulator is already
    // routed to this knob. The outputs are written before the duplicate test, so use them only
    // after a true result.
    if (refusesModulation (knobId))
        return false;

    const auto source = modifiers.find (modifierId);
    const auto target = knobs.find (knobId);
    if (source == modifiers.end() || target == knobs.end() || source->second == nullptr || target->second == nullptr)
        return false;

    if (static_cast<int> (modMatrix.modifications.size()) >= modMatrix.maxModifications)
        return false;

    modifier = source->second;
    destination = target->second;

    const int sourceId = modifier->id;
    const int destinationId = destination->knobId;
    return std::none_of (modMatrix.modifications.begin(), modMatrix.modifications.end(),
                         [sourceId, destinationId] (const QuenloftCore::Mod& m)
                         { return m.modifierId == sourceId && m.knobId == destinationId; });
}

void Parameters::addModification (int modifierId, int knobId)
{
    QuenloftCore::Modifier* modifier = nullptr;
    MPF* destination = nullptr;
    if (! findRoute (modifierId, knobId, modifier, destination))
        return;

    // Knob 2, the pan, always starts bipolar; other knobs take the modulator's default. Each new
    // routing starts at amount 0.25 with the lowest free id.
    const bool bipolar = destination->knobId == 2 || modifier->defaultBipolar;
    modMatrix.loadMod (modMatrix.lowestFreeId(), modifier, 0.25f, destination, bipolar);
}

int Parameters::restoreModification (int id, int modifierId, int knobId, float amount, bool bipolar, bool active)
{
    // A non-finite saved amount restores nothing. The function returns 0, which no routing uses as
    // an id.
    if (! std::isfinite (amount))
        return 0;

    QuenloftCore::Modifier* modifier = nullptr;
    MPF* destination = nullptr;
    if (! findRoute (modifierId, knobId, modifier, destination))
        return 0;

    // Selection and removal go by id, so ids must be positive and unique.
    const bool taken = std::any_of (modMatrix.modifications.begin(), modMatrix.modifications.end(),
                                    [id] (const QuenloftCore::Mod& m) { return m.id == id; });
    if (id <= 0 || taken)
        id = modMatrix.lowestFreeId();

    // The amount is clamped to -1..1, so 1.7 becomes 1. loadMod makes the routing active and
    // selected, and the saved active flag is applied after that. The returned id may differ from
    // the saved one.
    modMatrix.loadMod (id, modifier, std::clamp (amount, -1.0f, 1.0f), destination, bipolar);
    modMatrix.editActiveStateFromId (id, active);
    return id;
}

// ---- Frame evaluation ----

float Parameters::glidedNote (float t, QuenloftCore::ModifiersState& state) noexcept
{
    const float n = noteNumber;
    const float v = pitchSlide->get();
    // A slide amount of zero jumps straight to the note and leaves the voice's glide state
    // untouched.
    if (v == 0.0f)
        return n;

    // The glide lasts v cubed times five seconds of samples. For example, v = 0.5 at 48000 Hz
    // gives 30000 samples, and a move from note 60 to 72 then rises by 0.0004 per sample.
    const float duration = v * v * v * 5.0f * sampleRate;
    const float slope = (n - static_cast<float> (previousNote)) / duration;
    const float g = state.glideNote + slope * (t - state.glideTime);

    // A glide too short to represent (a tiny slide amount, no sample rate yet) gives an infinite
    // slope and, at the glide's own time, inf * 0 = NaN: that glide has arrived already. A NaN
    // note would reach every key-mapped curve and the grain spacing.
    float c;
    // A glide that passes its target in the direction of travel stops at the note: rising from 60
    // to 72, a computed 72.3 becomes 72.
    if (! std::isfinite (g) || (slope > 0.0f && g > n) || (slope <= 0.0f && g < n))
        c = n;
    else
        c = g;

    // Stored in this voice's state, so the next call measures from here.
    state.glideTime = t;
    state.glideNote = c;
    return c;
}

GrainFrame* Parameters::getFrame (float t, QuenloftCore::ModifiersState& state)
{
    wake();

    const float c = glidedNote (t, state);
    // Set before any parameter is executed, so routings from the note modulator read this frame's
    // glided note.
    noteMod.note = c;

    // Equal temperament with note 57 at 440 Hz, so note 69 gives 880 Hz.
    noteFrequency = static_cast<float> (440.0 * std::pow (2.0, static_cast<double> (c - 57.0f) / 12.0));
    if (noteFrequencyOut != nullptr)
        *noteFrequencyOut = noteFrequency;

    frame.gain = gain->execute (t, state);
    if (state.grainTiedToAmpEnv && ampTieEnabled)
    {
        // ampTieTarget points at frame.gain, so the gain just computed is multiplied by (2·sqrt(e)
        // − e) times ampTieDepth. For example, e = 0.25 gives a factor of 0.75 · depth and e = 0
        // gives 0.
        const float e = ampTieSource->valueAt (t, state);
        *ampTieTarget *= (2.0f * std::sqrt (e) - e) * ampTieDepth;
    }
    // A negative gain becomes 0, and so does NaN, because the comparison is false.
    frame.gain = frame.gain > 0.0f ? frame.gain : 0.0f;

    frame.morph = morph->execute (t, state);
    // Spacing is stored in samples and must be known before grainSize. For example, a rate of 0.01
    // at 48000 Hz gives 480 samples, and a size ratio of 2 then gives 960.
    frame.spacing = rate->execute (t, state) * sampleRate;
    state.grainSpacing = frame.spacing;
    frame.pan = pan->execute (t, state);
    frame.grainSize = sizeRatio->execute (t, state) * frame.spacing;
    frame.windowShape = windowShape->execute (t, state);
    frame.pitch = pitch->execute (t, state);
    frame.scan = scan->execute (t, state);
    // Clamped before it sets the width of the position offset below.
    frame.scatter = QuenloftCore::clampToUnit (scatter->execute (t, state));

    frame.compressorVertical = compressorVertical->execute (t, state);
    frame.compressorHorizontal = compressorHorizontal->execute (t, state);
    // The type choices here and the switches below are read straight from the host, without
    // modulation.
    frame.compressorType = compressorType->getIndex();

    frame.filterCutoff = filterCutoff->execute (t, state);
    frame.filterResonance = filterResonance->execute (t, state);
    frame.filterType = filterType->getIndex();

    frame.blurFeedback = blurFeedback->execute (t, state);
    frame.blurWarp = blurWarp->execute (t, state);
    frame.blurType = blurType->getIndex();

    frame.compressorOn = compressorOnOff->get();
    frame.filterOn = filterOnOff->get();
    frame.blurOn = blurOnOff->get();

    const float p1 = position1->execute (t, state);
    const float p2 = position2->execute (t, state);

    // One draw moves both positions by the same offset in -scatter..scatter.
    const float r = (static_cast<float> (QuenloftCore::rand31()) * 9.313225746154785e-10f - 1.0f) * frame.scatter;
    // Each position is clamped after the offset is added, so 0.95 plus 0.1 gives 1.
    frame.position1 = QuenloftCore::clampToUnit (p1 + r);
    frame.position2 = QuenloftCore::clampToUnit (p2 + r);

    frame.morphScaling = morph->getSelectedScalingOption();

    // Only the display voice drives the effect modulations.
    if (state.isDisplayVoice)
        handleFXModulations (t, state);

    return &frame;
}

void Parameters::handleFXModulations (float t, QuenloftCore::ModifiersState& state)
{
    if (fxModel != nullptr)
        fxModel->applyModulations (t, state);
}

void Parameters::handleFXStaticValues()
{
    if (fxModel != nullptr)
        fxModel->applyDisplayValues();
}

// ---- Inputs from the voices and the processor ----

void Parameters::endOfBuffer (int numSamples)
{
    // Only the LFOs' shared phases move per block; no other modulator keeps time of its own here.
    lfo1.endOfBuffer (numSamples);
    lfo2.endOfBuffer (numSamples);
    lfo3.endOfBuffer (numSamples);
}

void Parameters::setSamplePitch (float value)
{
    // NaN is ignored. Other values are clamped to 0..1 and sent to the host only when
    // approxEqualJ8 finds them different from the current value, so an unchanged value notifies
    // nobody.
    if (std::isnan (value))
        return;

    if (! QuenloftCore::approxEqualJ8 (value, pitch->get()))
        pitch->setValueNotifyingHost (std::clamp (value, 0.0f, 1.0f));
}

void Parameters::setPitch (float frequency)
{
    // This frequency holds until the next getFrame recalculates it from the glided note.
    noteFrequency = frequency;
    if (noteFrequencyOut != nullptr)
        *noteFrequencyOut = frequency;
}

void Parameters::setPitchWheel (float bend, int)
{
    // Maps bend b to b/2 + 0.5, so -1 gives 0, 0 gives 0.5 and 1 gives 1.
    pitchWheel.wheelValue = static_cast<float> (static_cast<double> (bend) * 0.5 + 0.5);
}

void Parameters::setModWheel (float position, int)
{
    modWheel.wheelValue = position;
}

void Parameters::resetSamplePosition()
{
    // position1's normalised value in samples: 0.25 of a 96000-sample buffer gives 24000.
    currentSamplePosition = position1->get() * sampleLength;
}

void Parameters::setBpm (float newBpm)
{
    bpm = newBpm;
    lfo1.bpm = newBpm;
    lfo2.bpm = newBpm;
    lfo3.bpm = newBpm;
}

float Parameters::getInitialPosition()
{
    // Never below 0, even if the length or the position is negative.
    return std::max (position1->get() * sampleLength, 0.0f);
}

void Parameters::setSampleRate (int newRate)
{
    sampleRate = static_cast<float> (newRate);
    envelope1.sampleRate = newRate;
    envelope2.sampleRate = newRate;
    envelope3.sampleRate = newRate;
    lfo1.sampleRate = static_cast<float> (newRate);
    lfo2.sampleRate = static_cast<float> (newRate);
    lfo3.sampleRate = static_cast<float> (newRate);
}

void Parameters::resetPlayback()
{
    // Only the shared free-running phases restart. Each voice's LFO phases are kept in its own
    // ModifiersState.
    lfo1.freePhase = 0.0;
    lfo2.freePhase = 0.0;
    lfo3.freePhase = 0.0;
}

void Parameters::rest()
{
    rate->displayValue = rate->get();
    rate->resting = true;

    resting = true;

    lfoShape1.calculatePoint (0.0f, true);
    lfoShape2.calculatePoint (0.0f, true);
    lfoShape3.calculatePoint (0.0f, true);

    // The envelope displays go back to the start of the attack.
    for (const auto* envelope : { &envelope1, &envelope2, &envelope3 })
        envelope->forEachFormula ([] (EnvelopeFormula& formula) { formula.recordPosition (0.0f); });

    for (const auto* curve : { &random1.curve, &random2.curve, &cachedRandom.curve, &envelopeFollower.curve,
                               &velocityMod.curve, &noteMod.curve, &modWheel.curve, &pitchWheel.curve })
        curve->calculatePoint (0.0f, true);

    // Every routable knob, including rate a second time, shows its host value and stays resting
    // until a display voice evaluates it.
    for (auto& [knobId, parameter] : knobs)
    {
        juce::ignoreUnused (knobId);
        parameter->displayValue = parameter->get();
        parameter->resting = true;
    }
}

float Parameters::getFinalEnvValue (float t, QuenloftCore::ModifiersState& state)
{
    const bool wasDisplayVoice = state.isDisplayVoice;
    // Reads envelope1 without moving it: the display flag is cleared, and the stage, progress and
    // last time are saved first and put back after. Those three fields and the flag are the only
    // ones restored.
    state.isDisplayVoice = false;

    const auto k = static_cast<size_t> (envelope1.index);
    const int stage = state.envStage[k];
    const float progress = state.envProgress[k];
    const float lastTime = state.envLastTime[k];

    const float v = envelope1.valueAt (t, state);

    state.envStage[k] = stage;
    state.envProgress[k] = progress;
    state.envLastTime[k] = lastTime;
    state.isDisplayVoice = wasDisplayVoice;
    return v;
}

float Parameters::getSingleEnvValue (float t, QuenloftCore::ModifiersState& state)
{
    // Unlike getFinalEnvValue, any change valueAt makes to the voice's state stays in place.
    return envelope1.valueAt (t, state);
}

bool Parameters::getGrainTiedToAmpEnv()
{
    // This is the host switch; getFrame checks the separate per-voice field
    // state.grainTiedToAmpEnv.
    return grainTiedToAmpEnv->get();
}
