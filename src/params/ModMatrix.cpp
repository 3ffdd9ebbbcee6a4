/*
 * Keeps every modulation routing in a std::list, whose records stay at the same address while
 * others are added or erased, so a destination can hold a record's address. Each edit finds a
 * routing by its id, may change the knob's entry in selectedModForKnob, and then tells that knob's
 * listeners through notifyKnob. Removal detaches the record from its destination before erasing
 * it.
 */
#include "params/ModMatrix.h"

#include <algorithm>

using QuenloftCore::Mod;

QuenloftCore::Mod* ModMatrix::findMod (int id)
{
    const auto found = std::find_if (modifications.begin(), modifications.end(), [id] (const Mod& m) { return m.id == id; });
    return found != modifications.end() ? &*found : nullptr;
}

void ModMatrix::notifyKnob (int knobId)
{
    const auto entry = knobListeners.find (knobId);
    if (entry == knobListeners.end())
        return;

    // A control rebuilding its rows may register or free listeners while it is being told: walk
    // a copy, and skip any listener that has been freed in the meantime.
    const auto& live = entry->second;
    const auto listeners = live;
    for (auto* listener : listeners)
        if (std::find (live.begin(), live.end(), listener) != live.end())
            listener->updateModifications();
}

int ModMatrix::lowestFreeId() const
{
    // The loop always ends because only a finite number of ids are in use. With ids 1, 2 and 4
    // taken, it returns 3.
    for (int id = 1;; ++id)
        if (std::none_of (modifications.begin(), modifications.end(), [id] (const Mod& m) { return m.id == id; }))
            return id;
}

void ModMatrix::loadMod (int id, QuenloftCore::Modifier* modifier, float amount, QuenloftCore::MPF* destination, bool bipolar)
{
    if (modifier == nullptr || destination == nullptr)
        return;

    // Every field is filled before addModulation hands the record over, so the audio thread never
    // sees a half-filled record.
    auto& mod = modifications.emplace_back();
    mod.id = id;
    mod.modifierId = modifier->id;
    mod.modifier = modifier;
    mod.amount = amount;
    mod.knobId = destination->knobId;
    mod.destination = destination;
    mod.bipolar = bipolar;
    mod.active = true;

    destination->addModulation (&mod);
    selectedModForKnob[mod.knobId] = id;
    notifyKnob (mod.knobId);
}

std::vector<QuenloftCore::Mod> ModMatrix::getModListForKnob (int knobId) const
{
    std::vector<Mod> result;
    for (const auto& mod : modifications)
        if (mod.knobId == knobId)
            result.push_back (mod);
    return result;
}

QuenloftCore::Mod ModMatrix::getSelectedModForKnob (int knobId)
{
    // operator[] adds a 0 entry for a knob it has not seen, and 0 means no selection. A selected
    // id whose routing is gone also gives the empty record.
    const int selected = selectedModForKnob[knobId];
    if (selected != 0)
        if (const auto* mod = findMod (selected))
            return *mod;

    return {};
}

void ModMatrix::editModAmountFromKnob (int knobId, float v)
{
    const int selected = selectedModForKnob[knobId];
    if (selected == 0)
        return;

    if (auto* mod = findMod (selected))
        mod->amount = 2.0f * v - 1.0f;
}

void ModMatrix::selectNewKnob (int id, int knobId)
{
    if (id == 0)
        return;

    selectedModForKnob[knobId] = id;
    notifyKnob (knobId);
}

void ModMatrix::removeModification (int id)
{
    const auto found = std::find_if (modifications.begin(), modifications.end(), [id] (const Mod& m) { return m.id == id; });
    if (found == modifications.end())
        return;

    const int knobId = found->knobId;

    // Returns once the audio thread can no longer reach the record, so it may be freed now.
    if (found->destination != nullptr)
        found->destination->removeModulation (&*found);

    modifications.erase (found);

    // Routings are appended in creation order, so the first match is the knob's oldest remaining
    // routing. If none is left, the selection becomes 0.
    const auto oldest = std::find_if (modifications.begin(), modifications.end(), [knobId] (const Mod& m) { return m.knobId == knobId; });
    selectedModForKnob[knobId] = oldest != modifications.end() ? oldest->id : 0;
    notifyKnob (knobId);
}

void ModMatrix::editActiveStateFromId (int id, bool active)
{
    auto* mod = findMod (id);
    if (mod == nullptr)
        return;

    // Listeners are told here and again by selectNewKnob, which also makes this routing the knob's
    // selection.
    mod->active = active;
    const int knobId = mod->knobId;
    notifyKnob (knobId);
    selectNewKnob (id, knobId);
}

void ModMatrix::editBipolarStateFromId (int id, bool bipolar)
{
    auto* mod = findMod (id);
    if (mod == nullptr)
        return;

    mod->bipolar = bipolar;
    const int knobId = mod->knobId;
    notifyKnob (knobId);
    selectNewKnob (id, knobId);
}

void ModMatrix::addKnobListener (int knobId, ModificationListener* listener)
{
    knobListeners[knobId].push_back (listener);
}

void ModMatrix::freeKnobListener (int knobId, ModificationListener* listener)
{
    const auto entry = knobListeners.find (knobId);
    if (entry == knobListeners.end())
        return;

    auto& listeners = entry->second;
    // Removes every occurrence of the listener. The knob's map entry stays, even if it is now
    // empty.
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}
