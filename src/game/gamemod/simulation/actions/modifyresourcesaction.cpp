/*
 * Gives resources to the target's player or takes them, then announces the change when the target
 * is an entity. The sign of the loaded amounts picks the path: one negative amount sends the whole
 * set through SubtractResources, otherwise AddResources gets it. Execute runs CheckTarget itself,
 * so a target that fails the check changes nothing and sends nothing. The work is finished within
 * the call and no running action is returned.
 */
#include "game/gamemod/simulation/actions/modifyresourcesaction.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/world.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/core/action.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/player/playerresources.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"

namespace
{
const Player* TargetPlayer(const Target& target)
{
    // Going through the owner form gives one player lookup for the different kinds of target.
    return TargetAsOwner(target).GetOwningPlayer();
}

bool TakesAnything(const ResourceAmount& amounts)
{
    for (size_t kind = 0; kind < ResourceAmount::kKinds; ++kind)
    {
        if (amounts[kind] < 0.0f)
        {
            return true;
        }
    }
    return false;
}

void SendNotices(const Player& player, const ResourceAmount& amounts, const Entity& entity,
                 const Math::Vector3f& position, bool teamShared)
{
    GameEventSys* events = GameEventSys::Instance();
    if (events == nullptr)
    {
        return;
    }
    // The notices differ only in the player they are addressed to; amounts, entity and position
    // are shared.
    const auto send = [&](const Player* to)
    {
        events->SendEvent(ResourceNoticeEvent(to, amounts, ModifyResourcesAction::kNoticeValue,
                                              entity.GetID(), position));
    };
    if (!teamShared || g_World == nullptr)
    {
        send(&player);
        return;
    }
    const ModMatchRules& rules = ModMatchRules::Instance();
    const int32_t team = rules.GetGameTeamID(player.GetID());
    for (size_t i = 0; i < g_World->GetPlayerCount(); ++i)
    {
        const Player* member = g_World->GetPlayerAt(i);
        // An empty player slot counts as kNoPlayerGameTeam, so it does not match a player who is
        // on a real team.
        const int32_t memberTeam =
            member != nullptr ? rules.GetGameTeamID(member->GetID()) : kNoPlayerGameTeam;
        if (memberTeam == team)
        {
            send(member);
        }
    }
}
}  // namespace

bool ModifyResourcesAction::Load(AttributesInterface& attributes)
{
    prop::GetFloatWithDefault(attributes, "requisition", 0.0f, amounts.requisition);
    prop::GetFloatWithDefault(attributes, "power", 0.0f, amounts.power);
    // The loops here run over all resource kinds, so the two that are not loaded must be 0 to
    // count as neither taken nor given.
    amounts.popcap = 0.0f;
    amounts.grakka = 0.0f;
    return true;
}

bool ModifyResourcesAction::CheckTarget(const ConstOwnerPointer&, const Target& target) const
{
    const PlayerResources* resources = PlayerResources::Of(TargetPlayer(target));
    if (resources == nullptr)
    {
        return false;
    }
    if (!TakesAnything(amounts))
    {
        return true;
    }
    const ResourceAmount held = resources->GetResources();
    for (size_t kind = 0; kind < ResourceAmount::kKinds; ++kind)
    {
        if (held[kind] > amounts[kind])
        {
            return true;
        }
    }
    return false;
}

std::unique_ptr<Action> ModifyResourcesAction::Execute(const ConstOwnerPointer& owner,
                                                       const Target& target,
                                                       const ActionExecuteContext&) const
{
    const Player* player = TargetPlayer(target);
    PlayerResources* resources = PlayerResources::Of(player);
    if (resources == nullptr || !CheckTarget(owner, target))
    {
        return nullptr;
    }
    if (TakesAnything(amounts))
    {
        // SubtractResources expects what to take as positive values, so the signs are flipped. For
        // requisition -50 and power 20 it gets 50 and -20, which takes 50 requisition and adds 20
        // power.
        ResourceAmount negated;
        for (size_t kind = 0; kind < ResourceAmount::kKinds; ++kind)
        {
            negated[kind] = -amounts[kind];
        }
        resources->SubtractResources(negated);
    }
    else
    {
        resources->AddResources(PlayerResources::RK_Gift, amounts);
    }
    if (target.GetKind() == Target::TK_Entity)
    {
        // The notice carries the configured amounts, not the change that took place: a player who
        // held 30 and is charged 50 is still told -50. It needs an entity's ID, which is why other
        // target kinds send none.
        SendNotices(*player, amounts, *target.GetEntity(), target.GetPosition(),
                    resources->UsesTeamResources());
    }
    return nullptr;
}
