#pragma once

class Formula;

// Where the editor's remap panels find the remap curves of the modulators that Parameters owns.
// The processor owns the record; Parameters fills it once, when it is built.
struct Transporter
{
    Formula* random1Curve = nullptr;
    Formula* random2Curve = nullptr;
    Formula* cachedRandomCurve = nullptr;
    Formula* envelopeFollowerCurve = nullptr;
    Formula* noteNumberCurve = nullptr;
    Formula* velocityCurve = nullptr;
    Formula* modWheelCurve = nullptr;
    Formula* pitchWheelCurve = nullptr;
};
