#pragma once

// Grants or removes upgrades on the target's upgrade containers: a unit's (an entity with a
// squad counts as its squad), a player's, or with "to_team_if_player" every player in the
// target player's game team that is still in the match. A grant skips a container that holds
// the upgrade completed already; a removal takes one completed copy out.
//
//   <actions\upgrade\grant_remove_upgrade> { do = "grant", upgrades = { "upgrade\vendrake\x" },
//                                            to_team_if_player = false },

#include <cstddef>
#include <vector>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class UpgradeContainer;

class GrantRemoveUpgradeAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\upgrade\\grant_remove_upgrade";
    static constexpr size_t kMaxDoLength = 63;
    static constexpr size_t kMaxNameLength = 511;

    // "do" ("grant", ignoring case, grants; any other text removes), "upgrades" (upgrade
    // blueprint names; unknown ones are left out), "to_team_if_player" (default false).
    bool Load(AttributesInterface& attributes) override;
    void CollectDependencies(IPBGDependencyCollector& collector) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
    // The containers the target stands for, in player order for a team.
    std::vector<UpgradeContainer*> CollectContainers(const Target& target) const;

    bool remove = false;
    std::vector<const PropertyBagGroup*> upgrades;
    bool toTeamIfPlayer = false;
};
