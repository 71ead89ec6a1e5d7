/*
 * Works out whether a squad can get one more member, then creates that member and sends it to the
 * squad. Plan makes the checks and fills a Reinforcement; CheckTarget keeps only its yes or no,
 * while Execute runs Plan again and acts on the result, so both follow the same rules. The work is
 * finished within Execute, which returns null on success as well as on failure.
 */
#include "game/gamemod/simulation/actions/reinforcementaction.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/simulation/controllers/spawnhelpers.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/squadloadoutext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/statemove.h"

namespace
{
const FourLetterID kSpreadDraw("RFAJ");
constexpr float kSpread = 3.0f;
constexpr float kApproachDistance = 3.0f;
constexpr float kSpeedMultiplier = 1.5f;

// What the check finds and the execution uses.
struct Reinforcement
{
    // The fields count only when Plan returned true: the spawn position may already be written
    // when the later cost check refuses.
    Squad* squad = nullptr;
    const PropertyBagGroup* member = nullptr;
    Math::Vector3f spawnPosition;
};

// Takes the first member whose ID still resolves to an entity. When none does, the result is a
// default vector and not a real place.
Math::Vector3f SquadPosition(const Squad& squad)
{
    for (uint32_t id : squad.GetMemberIDs())
    {
        if (const Entity* member = g_World->GetEntityFromID(id))
        {
            return member->GetPosition();
        }
    }
    return {};
}

bool Plan(const ConstOwnerPointer& owner, const Target& target, Reinforcement& out)
{
    // The world is tested first because SquadPosition and FindMissingMember's count look entities
    // up through it.
    if (g_World == nullptr || target.GetKind() != Target::TK_Squad || target.GetSquad() == nullptr)
    {
        return false;
    }
    Squad& squad = *target.GetSquad();
    if (IsAnySquadMemberUnconscious(&squad))
    {
        return false;
    }
    // Two players can be involved: the reinforce point is sought for the player of the action's
    // owner, while the cost below is tested against the player who owns the squad.
    const Player* player = owner.GetOwningPlayer();
    const ModMatchRules& rules = ModMatchRules::Instance();
    const Entity* point = player != nullptr
                              ? rules.FindAlliedReinforcePoint(
                                    player->GetID(), SquadPosition(squad), squad.GetBlueprint())
                              : nullptr;
    if (point == nullptr)
    {
        return false;
    }
    const PropertyBagGroup* member = ReinforcementAction::FindMissingMember(squad);
    if (member == nullptr || !FindSpawnablePosition(target.GetPosition(), member,
                                                    point->GetPosition(), out.spawnPosition))
    {
        return false;
    }
    // A squad that belongs to no player skips the cost test.
    if (squad.GetOwnerID() != Player::InvalidID &&
        !rules.CanPlayerAfford(
            squad.GetOwnerID(),
            GetSquadReinforceCost(squad.GetBlueprint(),
                                  g_World->GetPlayerFromID(squad.GetOwnerID()), &squad)))
    {
        return false;
    }
    out.squad = &squad;
    out.member = member;
    return true;
}
}  // namespace

const PropertyBagGroup* ReinforcementAction::FindMissingMember(const Squad& squad)
{
    const SquadController* controller = squad.GetController();
    const auto* loadout =
        controller != nullptr
            ? ExtensionCast<const SquadLoadoutExt*>(controller->QI(SEXTID_Loadout))
            : nullptr;
    if (loadout == nullptr || g_World == nullptr)
    {
        return nullptr;
    }
    const SquadLoadout entries = BlueprintAccess::Instance().GetSquadLoadout(squad.GetBlueprint());
    // The index i pairs a loadout entry with its limit in the extension, so entries without a
    // blueprint are skipped in place rather than removed.
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const PropertyBagGroup* blueprint = entries[i].entityBlueprint;
        if (blueprint == nullptr)
        {
            continue;
        }
        const auto& ids = squad.GetMemberIDs();
        const int32_t current = static_cast<int32_t>(
            std::count_if(ids.begin(), ids.end(),
                          [&](uint32_t id)
                          {
                              const Entity* entity = g_World->GetEntityFromID(id);
                              return entity != nullptr && entity->GetBlueprint() == blueprint;
                          }));
        // Loadout order decides who comes first. With limits 1 and 4 and a squad holding 1 and 3
        // of them, the first entry is full (1 < 1 fails) and the second one's blueprint is
        // returned.
        if (current < loadout->GetLoadoutLimit(i))
        {
            return blueprint;
        }
    }
    return nullptr;
}

bool ReinforcementAction::CheckTarget(const ConstOwnerPointer& owner, const Target& target) const
{
    Reinforcement plan;
    return Plan(owner, target, plan);
}

std::unique_ptr<Action> ReinforcementAction::Execute(const ConstOwnerPointer& owner,
                                                     const Target& target,
                                                     const ActionExecuteContext&) const
{
    Reinforcement plan;
    if (!Plan(owner, target, plan))
    {
        return nullptr;
    }
    Squad& squad = *plan.squad;
    // Taken before the new member joins, since afterwards the squad would no longer count as empty
    // and the fallback to the target's position would be lost.
    const Math::Vector3f goalBase =
        squad.GetMemberCount() > 0 ? SquadPosition(squad) : target.GetPosition();
    // The new entity belongs to the squad's player, not to the action's owner.
    Entity* entity = CreateEntityOnGround(plan.member, squad.GetOwnerID(), plan.spawnPosition);
    if (entity == nullptr)
    {
        return nullptr;
    }
    squad.AddEntity(*entity);
    g_World->SpawnEntity(*entity, entity->GetPosition());

    Math::Vector3f goal = goalBase;
    // x is drawn before z from the same stream, so swapping the two lines changes the result. A
    // first member at x = 10 gives a goal x between 7 and 13.
    goal.x += g_World->GetRandRange(-kSpread, kSpread, kSpreadDraw);
    goal.z += g_World->GetRandRange(-kSpread, kSpread, kSpreadDraw);
    // The clamp has to follow the offsets, which can push a goal near the border out of the world.
    GroundDynamicsUtils::ClampPositionInsideWorld(goal);
    Target where;
    where.SetPosition(goal);
    MoveTarget move = InitMoveTarget(where);
    move.approachDistance = kApproachDistance;
    move.speedMultiplier = kSpeedMultiplier;
    WorldCommand command(CMD_Move, WorldCommand::PT_Immediate, squad.GetOwnerID());
    // Only the new entity receives the move; the rest of the squad gets no order. If the move
    // cannot be packed, the member stays where it spawned.
    command.AddReceiver(WorldCommandReceiver::RT_Entity, entity->GetID());
    if (PackMoveTarget(command, move))
    {
        g_World->DoCommand(command);
    }
    return nullptr;
}
