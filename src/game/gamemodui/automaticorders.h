#pragma once

// Orders the interface keeps giving by itself for the local player: squads marked for automatic
// reinforcement get one reinforcement whenever their production queue (the proxy's prediction,
// pending orders included) is empty and the production checks allow it; buildings marked for
// repeated production get one more unit of the chosen blueprint whenever their queue is empty.
// The orders go through the command proxy, so they are ordinary player commands. Marks are kept
// by id and dropped once their squad or building is gone. Main thread.

#include <cstdint>
#include <map>
#include <vector>

class CommandIssueProxy;
class PropertyBagGroup;
class World;

class AutomaticOrders
{
public:
    AutomaticOrders() = default;
    AutomaticOrders(const AutomaticOrders&) = delete;
    AutomaticOrders& operator=(const AutomaticOrders&) = delete;

    // Unmarks the squad when marked, marks it otherwise.
    void ToggleSquad(uint32_t squadID);
    bool IsSquadMarked(uint32_t squadID) const;
    const std::vector<uint32_t>& GetMarkedSquads() const { return m_squads; }

    // Marks the building to repeat the blueprint, replacing another blueprint; choosing the
    // blueprint it already repeats turns repetition off. A null blueprint only unmarks.
    void ToggleRepeatProduction(uint32_t buildingID, const PropertyBagGroup* blueprint);
    // The blueprint the building repeats, or null.
    const PropertyBagGroup* GetRepeatProduction(uint32_t buildingID) const;
    bool HasRepeatProduction() const { return !m_repeat.empty(); }

    // Once per frame. Squads that are gone or empty are unmarked; a retreating squad waits.
    void UpdateReinforcement(const World* world, CommandIssueProxy& proxy);
    // Once per frame. Buildings that are no longer alive and spawned are unmarked.
    void UpdateRepeatProduction(const World* world, CommandIssueProxy& proxy);

private:
    std::vector<uint32_t> m_squads;
    std::map<uint32_t, const PropertyBagGroup*> m_repeat;
};
