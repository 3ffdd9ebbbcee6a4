#pragma once

#include "params/MPF.h"
#include "params/Mod.h"
#include "params/Modifier.h"

#include <list>
#include <map>
#include <vector>

// Told after the routings of the knob it registered under have changed.
class ModificationListener
{
public:
    virtual ~ModificationListener() = default;
    virtual void updateModifications() = 0;
};

// Every modulation routing of the instrument, the selected routing of each knob and the controls
// to tell when a knob's routings change. Edited on the message thread only; the destinations'
// routing lists carry the records to the audio thread.
class ModMatrix
{
public:
    ModMatrix() = default;
    ~ModMatrix() = default;

    // Appends a routing (active) and selects it on its knob. The caller has made sure of a free
    // id, room in the matrix and no routing of the same modulator to the same knob.
    void loadMod (int id, QuenloftCore::Modifier* modifier, float amount, QuenloftCore::MPF* destination, bool bipolar);

    // Copies of the knob's routings, oldest first.
    std::vector<QuenloftCore::Mod> getModListForKnob (int knobId) const;

    // A copy of the knob's selected routing; a record with id 0 when the knob has none.
    QuenloftCore::Mod getSelectedModForKnob (int knobId);

    // v is the position 0..1 of the knob's amount control: 0.5 means no modulation.
    void editModAmountFromKnob (int knobId, float v);

    void selectNewKnob (int id, int knobId);
    void removeModification (int id);
    void editActiveStateFromId (int id, bool active);
    // Stores the flag, tells the knob's listeners, then selects the routing on its knob (which
    // tells them again). An unknown id changes nothing.
    void editBipolarStateFromId (int id, bool bipolar);

    // The stored routing itself, for reading and editing its atomic fields in place (the audio
    // thread reads the same record); null for an unknown id. Tells nobody.
    QuenloftCore::Mod* getModFromId (int id) { return findMod (id); }

    // The smallest positive id that no routing uses: the id of the next routing created.
    int lowestFreeId() const;

    void addKnobListener (int knobId, ModificationListener* listener);
    void freeKnobListener (int knobId, ModificationListener* listener);

    std::map<int, int> selectedModForKnob;
    std::list<QuenloftCore::Mod> modifications;
    std::map<int, std::vector<ModificationListener*>> knobListeners;
    int maxModifications = 50;

private:
    QuenloftCore::Mod* findMod (int id);
    void notifyKnob (int knobId);

    JUCE_DECLARE_NON_COPYABLE (ModMatrix)
};
