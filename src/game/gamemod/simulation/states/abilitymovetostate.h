#pragma once

// The first link of the squad ability chain: brings the casters within the ability's range of
// the target. A caster is claimed (and ordered to move) while it stands beyond the outer radius,
// or, with the line-of-fire flag, while its line of fire to the target is blocked; never within
// the inner radius. A member ordered once since the chain was entered is not ordered again.
//
// Sync token: section "AbilityMoveToState": the CommonMoveToState token, section "Casters" with
// the casters' ids (or the comment "No Casters"), "Squad Abil".

#include <cstdint>
#include <vector>

#include "game/gamemod/simulation/states/commonmovetostate.h"

class Squad;

class AbilityMoveToState final : public CommonMoveToState
{
public:
    explicit AbilityMoveToState(const Squad& squad) : m_squad(squad) {}

    // The caster ids (not owned: the squad state keeps them); null for none.
    void SetCasters(const std::vector<uint32_t>* casters) { m_casters = casters; }
    const std::vector<uint32_t>* GetCasters() const { return m_casters; }
    void SetSquadAbility(bool squadAbility) { m_squadAbility = squadAbility; }
    void SetLineOfFire(bool lineOfFire) { m_lineOfFire = lineOfFire; }
    // Members never to be ordered again (the ability has started for them).
    void AddOrdered(uint32_t id);
    const std::vector<uint32_t>& GetOrdered() const { return m_ordered; }

    void Enter() override;
    bool HasWorkFor(const Entity& member) const override;
    void Update(const std::vector<Entity*>& members) override;
    void GetSyncToken(CRCBlock& block) const override;
    // A saved game: the base's groups, the target, reissue, inner and outer radius, the squad
    // ability and line-of-fire switches and the members ordered; the casters are the owner's
    // to set again.
    void SaveTo(WorldCommandWriteStream& stream) const override;
    void LoadFrom(WorldCommandReadStream& stream) override;

private:
    bool IsCaster(uint32_t id) const;

    const Squad& m_squad;
    const std::vector<uint32_t>* m_casters = nullptr;
    bool m_squadAbility = false;
    bool m_lineOfFire = false;
    std::vector<uint32_t> m_ordered;
};
