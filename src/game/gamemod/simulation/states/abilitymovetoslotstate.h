#pragma once

// The middle link of the squad ability chain, for a squad sitting in a hold: casters are to move
// to firing slots of the hold. A caster is claimed until the hold is remembered and the caster
// either has no slot move under way or already sits placed. The hold has no combat slot manager
// yet, so no placement is requested: a caster passes on after the first update.
//
// Sync token: section "AbilityMoveToSlotState": the base's, "Casters" ids (or "No Casters"),
// "Squad Abil".

#include <cstdint>
#include <vector>

#include "engine/corvane/state/squadparallelstate.h"
#include "engine/corvane/target/target.h"

class Entity;
class Squad;

class AbilityMoveToSlotState final : public SquadParallelState
{
public:
    explicit AbilityMoveToSlotState(const Squad& squad);

    void SetUp(const std::vector<uint32_t>* casters, bool squadAbility, const Target& target);
    uint32_t GetHoldID() const { return m_holdID; }

    void Enter() override;
    bool HasWorkFor(const Entity& member) const override;
    void Update(const std::vector<Entity*>& members) override;
    void Exit() override;
    void GetSyncToken(CRCBlock& block) const override;

private:
    const Squad& m_squad;
    const std::vector<uint32_t>* m_casters = nullptr;
    bool m_squadAbility = false;
    Target m_target;
    uint32_t m_holdID = 0;  // the remembered hold, 0 none
};
