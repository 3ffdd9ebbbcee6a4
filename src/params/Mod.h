#pragma once

#include "params/RelaxedAtomic.h"

namespace QuenloftCore
{
class Modifier;
class MPF;

// One modulation routing. The matrix owns it; its destination keeps its address and reads it on
// the audio thread, so the fields the user interface edits while audio runs are atomic.
struct Mod
{
    int id = 0;
    int modifierId = 0;
    Modifier* modifier = nullptr;
    RelaxedAtomic<float> amount { 0.0f };
    int knobId = 0;
    MPF* destination = nullptr;
    RelaxedAtomic<bool> bipolar { false };
    RelaxedAtomic<bool> active { true };
};
} // namespace QuenloftCore
