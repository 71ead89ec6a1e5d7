#pragma once

// The middle link of the squad ability chain, for a squad sitting in a hold: casters move to
// firing slots of the hold. On its first update with newcomers the sub-state remembers the
// squad's hold (a squad settled in it, neither entering nor leaving); each newcomer that does
// not yet sit in a combat slot with a clear line to the target gets a placement request in the
// hold's combat slot manager, which serves requests first, and its placement state becomes
// "requested". A caster is claimed until the hold is remembered and the caster either has no
// request under way or already sits placed; once the manager reports it in place (state 2) it
// passes on to the ability link, which waits for it to stand in its slot. Exit takes the
// squad's requests back and clears its members' placement states.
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
    // The caster ids SetUp was given (not owned: the squad state keeps them); null for none.
    void SetCasters(const std::vector<uint32_t>* casters) { m_casters = casters; }
    const std::vector<uint32_t>* GetCasters() const { return m_casters; }

    void Enter() override;
    bool HasWorkFor(const Entity& member) const override;
    void Update(const std::vector<Entity*>& members) override;
    void Exit() override;
    void GetSyncToken(CRCBlock& block) const override;
    // A saved game: the base's groups, the squad ability switch, the target and the hold's id;
    // the casters are the owner's to set again.
    void SaveTo(WorldCommandWriteStream& stream) const override;
    void LoadFrom(WorldCommandReadStream& stream) override;

private:
    // The remembered hold's entity, or null (none, or gone).
    Entity* FindHold() const;
    // The member sits in an enabled combat slot of the hold with a clear line to the target.
    bool IsPlaced(const Entity& member, const Entity& hold) const;

    const Squad& m_squad;
    const std::vector<uint32_t>* m_casters = nullptr;
    bool m_squadAbility = false;
    Target m_target;
    uint32_t m_holdID = 0;  // the remembered hold, 0 none
};
