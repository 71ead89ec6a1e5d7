#pragma once

// Spawns a squad of a blueprint for the owner's player at the target's position, facing that
// point, then runs its sub-actions with the new squad as owner and target.
//
//   <actions\ability\spawn_squad> { squad_name = "sbps\\vendrake\\ember_riflemen",
//       spawn_count = -1, spawn_with_level_of_executor = true, subactions = { ... } },
//
// "spawn_count" n against the loadout's units t: 0 the blueprint's own count, n > 0 at most t,
// n < 0 t less n, but at least one. A target without a position (a player) spawns nothing.
// A squad spawned for a player who holds a reservation of its blueprint (an ability's) gives
// one back.

#include <cstddef>
#include <cstdint>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class SpawnSquadAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\spawn_squad";
    static constexpr size_t kMaxNameLength = 255;

    // "squad_name" (a name that is no squad blueprint refuses the load), "spawn_count" (-100 to
    // 100, default 0), "spawn_with_level_of_executor" (default false), "subactions".
    bool Load(AttributesInterface& attributes) override;
    uint32_t GetExecutionMask() const override { return 2; }
    // A squad blueprint is set and the owner has a player.
    bool CheckOwner(const ConstOwnerPointer& owner) const override;
    bool PostLoadValidate(const PropertyBagGroup& group) override;
    bool VisitChildren(IActionInfoCallback& callback) const override;
    void CollectDependencies(IPBGDependencyCollector& collector) const override;
    // AQ_Population: the squad's population (its loadout) and the blueprint; answers true.
    bool Gather(const ConstOwnerPointer& owner, int32_t queryKind, const ActionQueryOutput& output,
                int32_t mode) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
    // The members to spawn for the loadout's unit total (0: the blueprint's own count).
    static int32_t MemberCount(int32_t spawnCount, int32_t loadoutTotal);

    const PropertyBagGroup* squadBlueprint = nullptr;
    int32_t spawnCount = 0;
    bool spawnWithLevelOfExecutor = false;
    ActionList subActions;
};
