#pragma once

// Squad parallel sub-state that lets members fight from where they stand. While its fire
// switch is on and it has a target, it claims every member with a combat extension, and each
// newcomer gets the attack order on the target at once: the forced attack (CMD_AttackForced)
// with the forced-target switch, else CMD_Attack. The weapons then fire through the members'
// combat extensions. Without a target it claims nobody.
//
// Sync token: the base's, then "Fire", "ForcedTarget".

#include "engine/corvane/state/squadparallelstate.h"
#include "engine/corvane/target/target.h"

class CombatState : public SquadParallelState
{
public:
    CombatState();

    void SetFire(bool fire) { m_fire = fire; }
    bool GetFire() const { return m_fire; }
    void SetForcedTarget(bool forced) { m_forcedTarget = forced; }
    bool GetForcedTarget() const { return m_forcedTarget; }
    // The target newcomers are ordered to attack; an empty one claims nobody.
    void SetTarget(const Target& target) { m_target = target; }
    const Target& GetTarget() const { return m_target; }

    bool HasWorkFor(const Entity& member) const override;
    void Update(const std::vector<Entity*>& members) override;
    void GetSyncToken(CRCBlock& block) const override;
    void SaveTo(WorldCommandWriteStream& stream) const override;
    void LoadFrom(WorldCommandReadStream& stream) override;

private:
    bool m_fire = true;
    bool m_forcedTarget = false;
    Target m_target;
};
