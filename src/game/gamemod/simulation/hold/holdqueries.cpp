/*
 * Answers questions about squads and holds from their present state and, in one case, gives the
 * load order that follows from the answer. The squad's side comes from its SquadHoldableExt (hold
 * entity and holdable state), the hold's side from the lists behind its HoldExt; some tests go by
 * the state and others by the lists, so they need not agree while a squad walks in or out.
 * CanSquadEnterHold joins both sides with modifiers and visibility, and OrderSquadIntoHold asks it
 * before building a command.
 */
#include "game/gamemod/simulation/hold/holdqueries.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/queries/healthrecord.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/playervisibility.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

namespace
{
// Names the two states that do not count, so a state added to the extension later would count as
// held.
bool IsHeldState(int32_t state)
{
    return state != SquadHoldableExt::HS_Loading && state != SquadHoldableExt::HS_Unloading;
}

Squad* SquadOf(const Entity* entity)
{
    return entity != nullptr ? GetEntitySquad(*entity) : nullptr;
}
}  // namespace

bool IsSquadHeldBy(const Squad* squad, const Entity* hold)
{
    if (hold == nullptr)
    {
        return false;
    }
    const SquadHoldableExt* holdable = GetSquadHoldableExt(squad);
    // Goes by the squad's own record and compares ids; the hold's lists are not asked.
    return holdable != nullptr && holdable->GetHoldEntityID() == hold->GetID() &&
           IsHeldState(holdable->GetHoldableState());
}

bool IsEntitySquadHeldBy(const Entity* entity, const Entity* hold)
{
    return IsSquadHeldBy(SquadOf(entity), hold);
}

bool IsSquadLoadingIntoItsHold(const Squad* squad)
{
    const SquadHoldableExt* holdable = GetSquadHoldableExt(squad);
    const HoldExt* hold =
        holdable != nullptr ? GetEntityHoldExt(holdable->GetHoldEntity()) : nullptr;
    // The held list is asked too, so a squad found on both lists counts as held and not as
    // loading.
    return hold != nullptr && !hold->IsSquadHeld(*squad) && hold->IsSquadLoading(*squad);
}

bool IsSquadListedInItsHold(const Squad* squad)
{
    const SquadHoldableExt* holdable = GetSquadHoldableExt(squad);
    const HoldExt* hold =
        holdable != nullptr ? GetEntityHoldExt(holdable->GetHoldEntity()) : nullptr;
    return hold != nullptr && hold->IsSquadHeld(*squad);
}

bool IsHoldUsable(const Entity* entity)
{
    // The alive test leads because the construction test at the end dereferences the entity.
    return IsEntityAliveAndSpawned(entity) &&
           BlueprintCostModifiers::Instance().IsEntityModifierEnabled(entity, kHoldEnableModifier,
                                                                      true) &&
           GetEntityHoldExt(entity) != nullptr && !IsEntityUnderConstruction(*entity);
}

bool IsHoldOccupied(const Entity* entity)
{
    const HoldExt* hold = GetEntityHoldExt(entity);
    return hold != nullptr && hold->HasHeldSquad();
}

bool IsAnyMemberHoldOccupied(const Squad* squad)
{
    for (const Entity* member : GetSquadMembers(squad, true))
    {
        if (IsHoldOccupied(member))
        {
            return true;
        }
    }
    return false;
}

bool HasHoldReadyToUnload(const Squad* squad)
{
    for (const Entity* member : GetSquadMembers(squad, true))
    {
        const HoldExt* hold = IsEntityAliveAndSpawned(member) ? GetEntityHoldExt(member) : nullptr;
        if (hold != nullptr && hold->HasSquadReadyToLeave())
        {
            return true;
        }
    }
    return false;
}

Player* FindSharedHoldOwner(const Squad* squad)
{
    if (squad == nullptr || g_World == nullptr)
    {
        return nullptr;
    }
    const ModMatchRules& rules = ModMatchRules::Instance();
    const Player* owner = g_World->GetPlayerFromID(squad->GetOwnerID());
    // A squad without a player gets a game team number of its own, 10000, so the loop passes over
    // players of any other team before asking for their pool.
    const int32_t team = owner != nullptr ? rules.GetGameTeamID(owner->GetID()) : kNoPlayerGameTeam;
    for (size_t i = 0; i < g_World->GetPlayerCount(); ++i)
    {
        Player* player = g_World->GetPlayerAt(i);
        if (player == nullptr || player->IsOutOfGame() ||
            rules.GetGameTeamID(player->GetID()) != team)
        {
            continue;
        }
        if (rules.IsSquadInSharedHold(player->GetID(), *squad))
        {
            return player;
        }
    }
    return nullptr;
}

// With `checkSquad` and `checkVisibility` both false, only the null checks, the hold's own test
// and the test for unconscious members remain.
bool CanSquadEnterHold(const Entity* hold, const Squad* squad, bool checkSquad, bool ignoreCapacity,
                       bool checkVisibility)
{
    // 1. The hold
    HoldExt* holdExt = IsEntityAliveAndSpawned(hold) ? GetEntityHoldExt(hold) : nullptr;
    if (holdExt == nullptr || squad == nullptr)
    {
        return false;
    }
    // 2. The squad
    if (checkSquad)
    {
        // A squad already loading passes even if its garrison modifier is off by now; without
        // this, switching the modifier off would refuse a squad on its way in.
        const bool mayGarrison = BlueprintCostModifiers::Instance().IsSquadModifierEnabled(
                                     squad, kGarrisonEnableSquadModifier, true) ||
                                 IsSquadLoadingIntoItsHold(squad);
        if (!IsAnySquadMemberAliveAndSpawned(squad) || !mayGarrison || IsSquadInHold(squad) ||
            !IsSquadMobile(squad, true))
        {
            return false;
        }
    }
    // 3. What the squad's player knows of the hold
    bool fullInformation = true;
    // Without this check the hold's test is told that the information is full.
    if (checkVisibility)
    {
        const Player* player =
            g_World != nullptr ? g_World->GetPlayerFromID(squad->GetOwnerID()) : nullptr;
        // A hold the player does not see is not refused at this point; the answer is handed on to
        // CanLoadSquad.
        fullInformation = IsEntityVisibleToPlayer(player, hold, true, true);
    }
    // 4. The hold's own test, 5. no member unconscious
    return holdExt->CanLoadSquad(*squad, ignoreCapacity, fullInformation) &&
           !IsAnySquadMemberUnconscious(squad);
}

bool OrderSquadIntoHold(const Squad& squad, const Entity& hold)
{
    // Capacity counts here. Visibility is not checked, so the hold's test works with full
    // information whatever the player sees.
    if (g_World == nullptr || !CanSquadEnterHold(&hold, &squad, true, false, false))
    {
        return false;
    }
    WorldCommand command(SCMD_Load, WorldCommand::PT_Immediate, squad.GetOwnerID());
    command.AddReceiver(WorldCommandReceiver::RT_Squad, squad.GetID());
    Target target;
    target.SetEntity(hold);
    if (!SetCommandSingleTargetData(command, target))
    {
        return false;
    }
    // The outcome of the command is not read back: true tells that the order was given, not that
    // the squad is inside.
    g_World->DoCommand(command);
    return true;
}

Entity* GetEntityHolderEntity(const Entity& entity)
{
    const SquadHoldableExt* holdable = GetSquadHoldableExt(GetEntitySquad(entity));
    if (holdable == nullptr)
    {
        return nullptr;
    }
    // The extension can name a hold entity while the squad is still on its way in or out, so the
    // state is read before that entity is handed back.
    const int32_t state = holdable->GetHoldableState();
    return state == 1 || state == 3 ? nullptr : holdable->GetHoldEntity();
}
