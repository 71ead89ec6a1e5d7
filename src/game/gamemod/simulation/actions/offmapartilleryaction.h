#pragma once

// An off-map barrage ("actions\ability\off_map_artillery"): "num_salvo" shells of the weapon's
// projectile fall at random points of a disc of "radius" around the target, each launched from
// the same disc around the target plus "source_offset", one every few ticks (a time drawn from
// the synchronised stream between the shortest and the longest time between shells, at least
// one tick). The first shell falls at the first update. A weapon without a loaded projectile
// ends the barrage at its first update; a shell whose projectile makes no entity with a
// projectile extension is skipped and the barrage goes on.
//
//   <actions\ability\off_map_artillery> { weapon_name = "weapons\weapon\mortar_shell",
//       radius = 25, num_salvo = 25, time_range_between_shells_min = 0.125,
//       time_range_between_shells_max = 1, source_offset_y = 60 },

#include <cstdint>
#include <memory>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/actions/actionstate.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class OffMapArtilleryAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\off_map_artillery";

    // False when "weapon_name" names no weapon blueprint.
    bool Load(AttributesInterface& attributes) override;
    bool IsTargetAction() const override { return true; }
    // The owner has a player.
    bool CheckOwner(const ConstOwnerPointer& owner) const override;
    // And the target has a position, an entity or a squad.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    void CollectDependencies(IPBGDependencyCollector& collector) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    float radius = 1.0f;
    uint32_t salvoes = 0;
    const PropertyBagGroup* weapon = nullptr;
    uint32_t shortestTicks = 0;
    uint32_t longestTicks = 0;
    Math::Vector3f sourceOffset;
};

class OffMapArtilleryActionState final : public ActionState
{
public:
    OffMapArtilleryActionState(const Target& owner, const Target& target,
                               const OffMapArtilleryAction& action);

    // Whether the barrage goes on.
    bool Update() override;
    const char* GetName() const override { return "OffMapArtilleryActionState"; }
    // "OffMapArtilleryActionState": the target's and owner's tokens, "AreaExtent",
    // "SalvoCount", "Tick Count", "Next Tick Limit", "Valid", the target and source positions.
    void GetSyncToken(CRCBlock& block) const override;

    bool IsValid() const { return m_valid; }
    uint32_t GetSalvoCount() const { return m_salvoCount; }
    uint32_t GetNextTickLimit() const { return m_nextTickLimit; }

private:
    uint32_t DrawTickLimit() const;
    void FireShell() const;

    const OffMapArtilleryAction& m_action;
    Math::Vector3f m_targetPosition;
    Math::Vector3f m_sourcePosition;
    uint32_t m_playerID = 0;
    const PropertyBagGroup* m_projectile = nullptr;
    float m_areaExtent = 0.0f;
    uint32_t m_salvoCount = 1;
    uint32_t m_tickCount = 0;
    uint32_t m_nextTickLimit = 1;
    bool m_valid = false;
};
