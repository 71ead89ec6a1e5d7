/*
 * Turns lists of entity ids into move, face and stop commands, and answers the questions about
 * single entities that decide who needs an order. MakeEntityGroupCommand addresses one command to
 * the whole list; the order functions pack a target into it where one is needed and pass it to
 * g_World. FilterNewcomers selects the ids to order, and MarkMovesStale affects that selection by
 * flagging moves already under way. Nothing is stored here between calls, since entities are
 * looked up by id each time.
 */
#include "game/gamemod/simulation/states/entitygrouporders.h"

#include <algorithm>

#include "engine/corvane/controller/controllerbase.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/movingext.h"
#include "game/gamemod/simulation/extensions/postureext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/states/statemove.h"
#include "game/gamemod/simulation/weapon/combatweaponsrecord.h"
#include "game/gamemod/simulation/weapon/weapon.h"

namespace
{
constexpr uint32_t kCampaignGameTypes = 2u | 8u;

Entity* FindEntity(uint32_t id)
{
    return g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
}
}  // namespace

// The first id alone decides the issuing player. If it finds no entity the player is 0, and the id
// is still added as a receiver. An empty list gives no command, which is why the order functions
// test the result before using it.
std::optional<WorldCommand> MakeEntityGroupCommand(uint32_t commandID,
                                                   std::span<const uint32_t> entityIDs)
{
    if (entityIDs.empty())
    {
        return std::nullopt;
    }
    const Entity* first = FindEntity(entityIDs.front());
    const uint32_t player = first != nullptr ? first->GetOwnerID() : 0;
    std::optional<WorldCommand> command(std::in_place, commandID, WorldCommand::PT_Immediate,
                                        player);
    for (uint32_t id : entityIDs)
    {
        command->AddReceiver(WorldCommandReceiver::RT_Entity, id);
    }
    return command;
}

std::optional<WorldCommand> MakeEntityGroupCommand(uint32_t commandID, uint32_t entityID)
{
    // The span points at this function's own parameter, so it is valid only for the duration of
    // the call.
    return MakeEntityGroupCommand(commandID, std::span<const uint32_t>(&entityID, 1));
}

void OrderEntityGroupMove(const std::vector<uint32_t>& entityIDs, const Target& target,
                          float approachDistance, uint32_t moveType)
{
    std::optional<WorldCommand> command = MakeEntityGroupCommand(CMD_Move, entityIDs);
    if (!command || g_World == nullptr)
    {
        return;
    }
    MoveTarget record = InitMoveTarget(target);
    record.approachDistance = approachDistance;
    record.moveType = static_cast<int32_t>(moveType);
    // A command whose target could not be packed is dropped, so no receiver gets a move without
    // its destination.
    if (PackMoveTarget(*command, record))
    {
        g_World->QueueStepCommand(*command);
    }
}

void OrderEntityGroupFace(const std::vector<uint32_t>& entityIDs, const Math::Vector3f& position)
{
    std::optional<WorldCommand> command = MakeEntityGroupCommand(CMD_Face, entityIDs);
    if (!command || g_World == nullptr)
    {
        return;
    }
    Target target;
    target.SetPosition(position);
    if (PackMoveTarget(*command, InitMoveTarget(target)))
    {
        g_World->QueueStepCommand(*command);
    }
}

void OrderEntityGroupStop(const std::vector<uint32_t>& entityIDs)
{
    std::optional<WorldCommand> command = MakeEntityGroupCommand(CMD_Stop, entityIDs);
    // A stop carries no target, so nothing is packed. Unlike the move and face orders it goes
    // through DoCommand and not the step queue.
    if (command.has_value() && g_World != nullptr)
    {
        g_World->DoCommand(*command);
    }
}

// Needs `previous` in ascending order for the binary search; the result keeps the order of
// `current`. With current {3, 5, 9} and previous {3, 9}, only 5 is returned. With `reissue` on, 3
// is returned too if its current state is not `stateID`, or is a stale move.
std::vector<uint32_t> FilterNewcomers(const std::vector<uint32_t>& current,
                                      const std::vector<uint32_t>& previous, int32_t stateID,
                                      bool reissue)
{
    std::vector<uint32_t> out;  // most steps find none: no memory taken then
    for (uint32_t id : current)
    {
        if (!std::binary_search(previous.begin(), previous.end(), id))
        {
            out.push_back(id);
            continue;
        }
        if (!reissue)
        {
            continue;
        }
        const Entity* entity = FindEntity(id);
        const BaseState* state =
            entity != nullptr && entity->GetController() != nullptr
                ? entity->GetController()->GetStateProcessor().GetCurrentState()
                : nullptr;
        // A known member without an entity, controller or current state cannot be judged and is
        // left out. Newcomers were already added above without this check.
        if (state == nullptr)
        {
            continue;
        }
        // The id test must come first, since the cast is valid only for a move state. Staleness
        // counts even when `stateID` is ESID_Move, so a member still moving can be ordered anew.
        const bool staleMove =
            state->GetStateID() == ESID_Move && static_cast<const StateMove*>(state)->IsStale();
        if (state->GetStateID() != stateID || staleMove)
        {
            out.push_back(id);
        }
    }
    return out;
}

// Only sets the flag and issues no order. Members in another state, or without a controller, are
// passed over.
void MarkMovesStale(std::span<const uint32_t> entityIDs)
{
    for (uint32_t id : entityIDs)
    {
        Entity* entity = FindEntity(id);
        BaseState* state = entity != nullptr && entity->GetController() != nullptr
                               ? entity->GetController()->GetStateProcessor().GetCurrentState()
                               : nullptr;
        if (state != nullptr && state->GetStateID() == ESID_Move)
        {
            static_cast<StateMove*>(state)->SetStale(true);
        }
    }
}

float DistanceSqr2D(const Math::Vector3f& a, const Math::Vector3f& b)
{
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

bool IsWithinDist(const Math::Vector3f& a, const Math::Vector3f& b, float distance)
{
    // Comparing squares avoids a root, and the boundary counts as within: offsets of 3 in x and 4
    // in z give 25, which passes for a distance of 5. Height plays no part.
    return DistanceSqr2D(a, b) <= distance * distance;
}

bool HasMoveCapabilityZero(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    const auto* moving = controller != nullptr
                             ? ExtensionCast<const MovingExt*>(controller->QI(EXTID_Moving))
                             : nullptr;
    // An entity without the moving extension gives false, the same answer as one with a non-zero
    // capability.
    return moving != nullptr && moving->GetCapability() == 0;
}

bool HasDeployedWeapon(const Entity& entity)
{
    return !CanEntityFireWithoutSetup(&entity, false, true);
}

void RequestSetupWeaponsTearDown(const Entity& entity, bool tearDown)
{
    const CombatExt* combat = CombatExt::Of(entity);
    if (combat == nullptr)
    {
        return;
    }
    for (Weapon* weapon : combat->GetActiveWeapons())
    {
        // Weapons that need no set-up are skipped in both directions, as are empty entries in the
        // list.
        if (weapon == nullptr || !WeaponNeedsSetup(weapon))
        {
            continue;
        }
        if (tearDown)
        {
            weapon->RequestTeardown();
        }
        else
        {
            weapon->RequestSetup();
        }
    }
}

bool IsDecisionDelayed(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    const auto* posture = controller != nullptr
                              ? ExtensionCast<const PostureExt*>(controller->QI(EXTID_Posture))
                              : nullptr;
    return posture != nullptr && posture->GetDecisionDelay() > 0;
}

int32_t GetEntityStateID(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    const BaseState* state =
        controller != nullptr ? controller->GetStateProcessor().GetCurrentState() : nullptr;
    // -1 stands for an entity with no controller or no current state.
    return state != nullptr ? state->GetStateID() : -1;
}

bool IsSquadOrderFromOwnerOrCampaign(const Squad& squad, const WorldCommand& command)
{
    // The mask is 10, so game types 2 and 8 accept an order from any player. Type 4 shares no bit
    // with it, and there the command's player must own the squad.
    return command.GetPlayerID() == squad.GetOwnerID() ||
           (ModMatchRules::Instance().GetGameType() & kCampaignGameTypes) != 0;
}

void SetEntitySetupWeaponsMode(const Entity& entity, int32_t mode, int32_t flag)
{
    const EntityController* controller = entity.GetController();
    auto* weapons = controller != nullptr
                        ? ExtensionCast<CombatWeaponsRecord*>(controller->QI(EXTID_Combat))
                        : nullptr;
    if (weapons != nullptr)
    {
        weapons->SetSetupWeaponsMode(mode, flag);
    }
}

void SetSquadSetupWeaponsMode(const Squad& squad, int32_t mode, int32_t flag)
{
    for (uint32_t id : squad.GetMemberIDs())
    {
        const Entity* entity = FindEntity(id);
        // Members that are not spawned keep their mode; a later spawn needs another call to
        // receive it.
        if (entity != nullptr && entity->HasEntityFlag(Entity::EF_Spawned))
        {
            SetEntitySetupWeaponsMode(*entity, mode, flag);
        }
    }
}
