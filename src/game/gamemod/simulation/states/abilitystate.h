#pragma once

// The last link of the squad ability chain: hands each new caster the entity ability order
// (CMD_Ability) through the world's step list. The payload kind follows the targets: one
// target 26 (27 with a direction), several 28 (29 with directions). A member whose ability state
// reports the ability finished, or that was given the order and no longer has it waiting, is
// no longer claimed.
//
// Sync token: section "AbilityState": the base's, section "Casters" with one "Ent ID" per caster
// (or the comment "No Casters"), "Squad Abil", sections "Targets" and "Directions",
// "AbilityGroupID" (0xFFFFFFFF without ability), "SkipCostPrereq".

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/corvane/state/squadparallelstate.h"
#include "engine/corvane/target/target.h"

class PropertyBagGroup;
class Squad;
class WorldCommand;

class AbilityState final : public SquadParallelState
{
public:
    static constexpr size_t kTargets = 5;
    using Targets = std::array<Target, kTargets>;
    // The ability id of none, in the sync token and in saved games.
    static constexpr uint32_t kNoSavedAbility = 0xFFFFFFFFu;

    explicit AbilityState(const Squad& squad);

    void SetUp(const std::vector<uint32_t>* casters, bool squadAbility,
               const PropertyBagGroup* ability, bool skip, const Targets& primary,
               const Targets* secondary);
    // The order one caster group is given (null for no newcomer or no ability).
    std::unique_ptr<WorldCommand> MakeOrder(const std::vector<uint32_t>& casters) const;
    // The caster ids SetUp was given (not owned: the squad state keeps them); null for none.
    void SetCasters(const std::vector<uint32_t>* casters) { m_casters = casters; }
    const std::vector<uint32_t>* GetCasters() const { return m_casters; }

    bool HasWorkFor(const Entity& member) const override;
    void Update(const std::vector<Entity*>& members) override;
    void GetSyncToken(CRCBlock& block) const override;
    // A saved game: the base's groups, the squad ability switch, the targets, the two-targets
    // switch, the ability's id (0xFFFFFFFF none; one the blueprints lack refuses the record) and
    // the skip-cost switch; the casters are the owner's to set again.
    void SaveTo(WorldCommandWriteStream& stream) const override;
    void LoadFrom(WorldCommandReadStream& stream) override;

private:
    bool IsCaster(uint32_t id) const;

    const Squad& m_squad;
    const std::vector<uint32_t>* m_casters = nullptr;
    bool m_squadAbility = false;
    Targets m_primary;
    Targets m_secondary;
    bool m_twoTargets = false;
    const PropertyBagGroup* m_ability = nullptr;
    bool m_skip = false;
};
