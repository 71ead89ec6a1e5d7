#pragma once

// Squad parallel sub-state: moves the entities that are far from the squad's target across the
// map in formation, through its SquadMovement. An entity farther than the outer radius from the
// target joins; once moving it stays until the squad's virtual leader has arrived within the
// inner radius. Entities with a deployed weapon are never taken.
//
// Sync token: the section "FormationMovementState": the base's token, the target's token,
// "bReissue", "innerRadius", "outerRadius", "moveType", "Has Squad Movement Failed", the squad
// movement's token, and the ids of the four scratch groups (empty between ticks).

#include <cstdint>
#include <vector>

#include "engine/corvane/state/squadparallelstate.h"
#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/squadmove/squadmovement.h"

class Squad;

class FormationMovementState : public SquadParallelState
{
public:
    explicit FormationMovementState(const Squad& squad);

    // The destination and the two radii; the squad movement starts afresh on it.
    void SetTarget(const Target& target, float outerRadius, float innerRadius);
    const Target& GetTarget() const { return m_target; }
    float GetOuterRadius() const { return m_outerRadius; }
    float GetInnerRadius() const { return m_innerRadius; }
    void SetReissue(bool reissue) { m_reissue = reissue; }
    bool HasSquadMovementFailed() const { return m_hasSquadMovementFailed; }
    // No condition of formation movement turns the destination formation off.
    bool ShouldDisableDestinationFormation() const { return false; }
    // The squad leader the movement found this tick, else the squad's leader when the target
    // was set.
    uint32_t GetLeaderID() const;
    const SquadMovement& GetSquadMovement() const { return m_squadMovement; }
    SquadMovement& GetSquadMovement() { return m_squadMovement; }

    bool HasWorkFor(const Entity& member) const override;
    void Update(const std::vector<Entity*>& members) override;
    void Exit() override;
    void GetSyncToken(CRCBlock& block) const override;
    void SaveTo(WorldCommandWriteStream& stream) const override;
    void LoadFrom(WorldCommandReadStream& stream) override;

protected:
    // The newly assigned entities of this tick (also those not taken for a deployed weapon).
    virtual void OnEntitiesAdded(const std::vector<uint32_t>& added);

private:
    const Squad& m_squad;
    Target m_target;
    bool m_reissue = false;
    float m_innerRadius = -1.0f;
    float m_outerRadius = -1.0f;
    uint32_t m_moveType = 0xFFFFFFFF;
    uint32_t m_leaderAtTarget = 0;
    SquadMovement m_squadMovement;
    bool m_hasSquadMovementFailed = false;
    // Scratch groups of Update.
    std::vector<uint32_t> m_added;
    std::vector<uint32_t> m_released;
    std::vector<uint32_t> m_continuing;
    std::vector<uint32_t> m_kept;
};
