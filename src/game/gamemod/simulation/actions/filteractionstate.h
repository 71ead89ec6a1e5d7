#pragma once

// The running filter: it owns an updater with one group per unit the filter's list ran on, and
// while it watches players (only with "apply_to_future_units") it runs the list on each
// matching squad spawned and entity announced for them. Stop (and the destructor) ends the
// watching and clears the updater, which stops every action the list left running.

#include <cstdint>
#include <string>
#include <vector>

#include "game/gamemod/simulation/actions/actionstate.h"
#include "game/gamemod/simulation/actions/core/actionupdater.h"
#include "game/gamemod/simulation/player/playerunitarrivals.h"

class Entity;
class FilterAction;
class Squad;

class FilterActionState final : public ActionState, public IPlayerUnitObserver
{
public:
    // "FAS1": watching the owner's player; "FAS2": watching every player.
    static constexpr uint32_t kTagLocal = 0x46415331;
    static constexpr uint32_t kTagAll = 0x46415332;

    FilterActionState(const Target& owner, const Target& target, const FilterAction& info);
    ~FilterActionState() override;

    bool Update() override;
    void Stop() override;
    const char* GetName() const override { return "FilterActionState"; }
    void AppendDebugDetails(std::string& text) const override;
    void GetSyncToken(CRCBlock& block) const override;

    // Attaches to the owner's player (or every player), as the filter asks.
    void StartObserving();
    // The existing units, player by player.
    void ApplyToExisting();

    void OnSquadAdded(uint32_t playerID, Squad& squad) override;
    void OnEntityAnnounced(uint32_t playerID, Entity& entity) override;

    bool IsObserving() const { return m_observing; }
    const ActionUpdater& GetUpdater() const { return m_updater; }

private:
    void StopObserving();
    void RunOn(const Target& unit);
    void ExamineEntity(Entity& entity);
    bool OwnerUsable() const;

    const FilterAction& m_info;
    ActionUpdater m_updater;
    bool m_observing = false;
    std::vector<uint32_t> m_observedPlayers;
};
