/*
 * Fills in the educational tooltip texts of the modulatable parameters. The HostParameters
 * constructor calls this last, after createParameters and addFurtherScalingOptions, so every
 * pointer in set is already in place. Each call of the local helper writes one string into every
 * parameter it is given. Parameters that appear in no list keep whatever text their construction
 * left.
 */
#include "processor/HostParameters.h"

#include <initializer_list>

// The explanations that the modulatable controls show as their educational tooltips. Written once
// here; nothing (a state restore or a preset load included) changes them later. The envelope
// tensions, "pitch slide amount", "morph", "global gain", both repitch parameters and the effects'
// parameters have none.
void HostParameters::setEducationalTexts()
{
    auto& s = set;
    // Takes a list so that the three LFO or envelope instances, or several modulators, can share
    // one string. Each pointer is dereferenced without a check, so every one of them must already
    // have been made by createParameters.
    const auto write = [] (std::initializer_list<QuenloftCore::MPF*> parameters, const char* text)
    {
        for (auto* p : parameters)
            p->educationalText = text;
    };

    write ({ s.rate }, "Set the speed at which new grains are generated");
    write ({ s.sizeRatio }, "Set the length of each grain as multiple of their distance apart from one another");
    write ({ s.scan }, "Move the generation point of consecutive grains through the sample");
    write ({ s.scatter }, "Introduce randomness to the grain generation position");
    write ({ s.gain }, "Set the overall level of the generated grain");
    write ({ s.pan }, "Set the stereo position of each grain");
    write ({ s.pitch }, "Adjust the pitch of the generated grains");
    write ({ s.windowShape }, "Add a gradual fade-in and fade-out to each grain");
    write ({ s.position1 }, "Set the grain generation position of sample 1");
    write ({ s.position2 }, "Set the grain generation position of sample 2");
    write ({ s.filterCutoff }, "Set the cutoff frequency of the per-grain filter");
    write ({ s.filterResonance }, "Set the resonance of the per-grain filter");
    write ({ s.compressorVertical }, "Scale up the loudness of individual grains");
    write ({ s.compressorHorizontal }, "Set the intensity of compression across the duration of each grain");
    write ({ s.blurFeedback }, "Set the level of feedback to the grain generation engine");
    write ({ s.blurWarp }, "Add downwards pitch modulation to the feedback path");
    // The blank at the end is part of the text.
    write ({ s.lfoRate[0], s.lfoRate[1], s.lfoRate[2] }, "Set the duration of one cycle of the LFO ");
    write ({ s.lfoGain[0], s.lfoGain[1], s.lfoGain[2] }, "Set the amplitude of the LFO for all destinations");
    write ({ s.lfoPhase[0], s.lfoPhase[1], s.lfoPhase[2] }, "Set the starting position of the LFO cycle");
    write ({ s.lfoModulus[0], s.lfoModulus[1], s.lfoModulus[2] }, "Multiply the LFO shape upward and wrap it back around into range");
    write ({ s.envelopeAttack[0], s.envelopeAttack[1], s.envelopeAttack[2] }, "How slowly envelope ramps up");
    write ({ s.envelopeDecay[0], s.envelopeDecay[1], s.envelopeDecay[2] }, "How slowly envelope decays after its attack");
    write ({ s.envelopeSustain[0], s.envelopeSustain[1], s.envelopeSustain[2] }, "The resting amplitude of envelope after its decay");
    write ({ s.envelopeRelease[0], s.envelopeRelease[1], s.envelopeRelease[2] }, "How slowly envelope decays after a note is released");
    // One string serves all four smoothing controls. The next call does the same for all eight
    // modulator amounts, so editing a text here changes it for every parameter in its list.
    write ({ s.rand1Smoothing, s.rand2Smoothing, s.cachedRandomSmoothing, s.envFSmoothing },
           "Soften the transition between values for all linked destinations");
    write ({ s.rand1Amount, s.rand2Amount, s.cachedRandomAmount, s.envFAmount, s.noteNumberAmount, s.noteVelocityAmount,
             s.modKnobAmount, s.pitchKnobAmount },
           "Set the modulation amount applied to all destinations");
    // These are the four macros, made in createParameters with knob ids 116 to 119.
    write ({ s.macros[0], s.macros[1], s.macros[2], s.macros[3] }, "High level controls linked to multiple parameters within the preset");
}
