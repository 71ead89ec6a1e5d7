/*
 * Adds or removes a list of upgrades on every container a target stands for. Load resolves names
 * to upgrade blueprints and drops the rest, CollectContainers turns the target into containers,
 * and Execute applies each upgrade to each container, checking the completed count first. The
 * owner plays no part: only the target decides who is affected. Everything happens in one call and
 * nothing stays running.
 */
#include "game/gamemod/simulation/actions/grantremoveupgradeaction.h"

#include <string>

#include "engine/base/asciicase.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/world.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/abilities/ownerwithplayer.h"
#include "game/gamemod/simulation/extensions/upgradelookups.h"
#include "game/gamemod/simulation/prerequisites/targetkinds.h"
#include "game/gamemod/simulation/propertybags/upgradebag.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/upgrades/upgradecontainer.h"

namespace
{

// Squads, lone entities and players all get their container through this one lookup, with the
// owner paired with the player it belongs to.
UpgradeContainer* OwnContainer(const ConstOwnerPointer& owner)
{
    return GetUpgradeContainer(UpgradeBag::OT_Self,
                               OwnerWithPlayer{owner, owner.GetOwningPlayer()});
}
}  // namespace

bool GrantRemoveUpgradeAction::Load(AttributesInterface& attributes)
{
    std::string mode;
    prop::GetStringWithDefault(attributes, "do", "grant", kMaxDoLength, mode);
    remove = !base::EqualsNoCase(mode, "grant");
    prop::GetBoolWithDefault(attributes, "to_team_if_player", false, toTeamIfPlayer);
    upgrades.clear();
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    // Without the table the list stays empty, and Execute then changes nothing.
    if (attributes.HasTable("upgrades"))
    {
        attributes.EnterTable("upgrades");
        for (size_t i = 0; i < attributes.GetChildCount(); ++i)
        {
            std::string name;
            prop::GetStringAtIndexWithDefault(attributes, i, "", kMaxNameLength, name);
            const PropertyBagGroup* group =
                groups != nullptr && !name.empty() ? groups->GetGroup(name) : nullptr;
            // A name that resolves to another kind of blueprint is skipped as well, so
            // CollectDependencies and Execute can rely on the list holding non-null upgrade
            // blueprints.
            if (group != nullptr && group->GetType() == BGT_Upgrade)
            {
                upgrades.push_back(group);
            }
        }
        attributes.LeaveTable();
    }
    return true;
}

void GrantRemoveUpgradeAction::CollectDependencies(IPBGDependencyCollector& collector) const
{
    for (const PropertyBagGroup* upgrade : upgrades)
    {
        collector.AddGroup(upgrade);
    }
}

std::vector<UpgradeContainer*> GrantRemoveUpgradeAction::CollectContainers(
    const Target& target) const
{
    std::vector<UpgradeContainer*> containers;
    const auto add = [&containers](UpgradeContainer* container)
    {
        if (container != nullptr)
        {
            containers.push_back(container);
        }
    };
    switch (target.GetKind())
    {
        case Target::TK_Entity:
        case Target::TK_Squad:
        {
            const Target squad = ConvertTarget(TKD_Squad, target);
            // An entity outside any squad has no squad to convert to, so it is used as the owner
            // itself.
            add(OwnContainer(TargetAsOwner(squad.IsSet() ? squad : target)));
            break;
        }
        case Target::TK_Player:
        {
            const Player* player = target.GetPlayer();
            const int32_t team = GetPlayerTeamID(player);
            // Without the team option the player's own container is taken even if that player is
            // out of the game. With it, the player is only found again by the loop below and must
            // pass the same tests as the teammates.
            if (!toTeamIfPlayer)
            {
                // Neutral players do not form a team, so for a neutral target the team option
                // collects nothing, not even the target's own container.
                add(OwnContainer(ConstOwnerPointer(player)));
            }
            else if (team != ModMatchRules::kTeamNeutral && g_World != nullptr)
            {
                // With four players on teams A, B, A, B and the first as target, the first and
                // third containers are collected. If the third is out of the game, only the first
                // remains.
                for (size_t i = 0; i < g_World->GetPlayerCount(); ++i)
                {
                    const Player* member = g_World->GetPlayerAt(i);
                    if (member != nullptr && !member->IsOutOfGame() &&
                        GetPlayerTeamID(member) == team)
                    {
                        add(OwnContainer(ConstOwnerPointer(member)));
                    }
                }
            }
            break;
        }
        default:
            break;
    }
    return containers;
}

std::unique_ptr<Action> GrantRemoveUpgradeAction::Execute(const ConstOwnerPointer&,
                                                          const Target& target,
                                                          const ActionExecuteContext&) const
{
    const std::vector<UpgradeContainer*> containers = CollectContainers(target);
    for (const PropertyBagGroup* upgrade : upgrades)
    {
        for (UpgradeContainer* container : containers)
        {
            // The count is read again for each pair of upgrade and container, so one container's
            // holdings do not affect another. In a team where one player already has the upgrade,
            // a grant reaches only the others. A removal from a container holding none does
            // nothing.
            const bool completed = container->CountUpgrade(upgrade) > 0;
            if (!remove && !completed)
            {
                container->ApplyUpgrade(upgrade);
            }
            else if (remove && completed)
            {
                container->RemoveUpgrade(upgrade);
            }
        }
    }
    return nullptr;
}
