/*
 * Gives Lua scripts the functions that order players, squads and entities about and have
 * structures built, with the command codes they use. A binding resolves its group to world
 * objects, turns its arguments into a Target or data record, and wraps that in a Pack closure. The
 * IssueTo helpers check the simulation guard and the players, create the command and pass it with
 * the Pack to Issue, which packs it, shows it to the observer and lets the world execute it.
 * Construction bindings first check or plan the placement and offer ghosts. The observer and the
 * ghost sink are shared by the whole process.
 */
#include "game/gamemod/scripting/luacommand.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/corvane/worldcommand.h"
#include "engine/math/basis.h"
#include "engine/numbrel/detmath.h"
#include "game/gameengine/waypointinterface.h"
#include "game/gamemod/mod/groupmanagerbase.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/structureplacement.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemod/scripting/luaconstants.h"
#include "game/gamemod/scripting/scriptargs.h"
#include "game/gamemod/scripting/scriptworld.h"
#include "game/gamemod/scripting/simulationguard.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/dynamics/worldwaypoints.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
// These codes are sent by bindings that pick the code themselves. Apart from the patrol code they
// repeat numbers that kConstants gives to scripts, such as 85 for PCMD_Ability, so a changed
// number has to change in both places.
constexpr uint32_t kPlayerAbility = 85;
constexpr uint32_t kSquadAttack = 48;
constexpr uint32_t kSquadAttackMove = 52;
constexpr uint32_t kSquadAbility = 53;
constexpr uint32_t kSquadPatrol = 66;
constexpr uint32_t kSquadStationaryAttack = 68;
// Values of an ability bag's directionalType that IssueSquadAbility looks for; with other values
// the command goes out without a direction.
constexpr int32_t kExecuterToTarget = 3;
constexpr int32_t kTargetToExecuter = 4;

// The static sits inside the function, so it is built on first use and can be set before or after
// Register. It starts empty, which is why Issue tests it before calling. Returning a reference
// lets SetObserver replace the stored function in place.
LuaCommand::Observer& TheObserver()
{
    static LuaCommand::Observer observer;
    return observer;
}

// Works like TheObserver and also starts empty. It is read inside the dispatched call of
// OfferPlannedGhosts, so an unset sink simply drops the ghosts.
LuaCommand::PlannedStructureSink& TheGhostSink()
{
    static LuaCommand::PlannedStructureSink sink;
    return sink;
}

// The ghosts of a planned structure, as copies, for the main thread: a blueprint that names no
// art gets none.
void OfferPlannedGhosts(const Player* player, const PropertyBagGroup& blueprint,
                        const std::vector<Math::Matrix43f>& transforms)
{
    std::string art;
    // The art lookup stands last in the condition, so a null player or an empty list returns
    // before it, and `art` is filled by the same call that tests for it.
    if (player == nullptr || transforms.empty() || !ModActor::GetAnimatorName(&blueprint, art))
    {
        return;
    }
    const uint32_t playerID = player->GetID();
    const uint32_t blueprintID = blueprint.GetID();
    for (const Math::Matrix43f& transform : transforms)
    {
        // One call is made per transform, so a layout of four placed pieces gives four calls. The
        // closure holds the ids, the art name and the matrix by value instead of the player or
        // blueprint pointers, so it does not depend on those objects when it runs.
        AnimatorDispatch::Instance().IssueCall(
            [playerID, blueprintID, art, transform]
            {
                // The sink is read when the call runs, not when it is handed over, so a sink
                // replaced or cleared in between also decides for the ghosts still waiting.
                if (const LuaCommand::PlannedStructureSink& sink = TheGhostSink())
                {
                    sink(playerID, blueprintID, art, transform);
                }
            });
    }
}

// The issuing or receiving player: the converter resolved it in the world, so it is one of the
// match's players; a player the match has killed gives no orders and takes none.
void CheckPlayer(const Player* player, const char* function)
{
    // The null test has to come first because IsKilled is called through the pointer. Code after
    // this check may dereference the player, as IssueToPlayer does with the receiver.
    if (player == nullptr || player->IsKilled())
    {
        ThrowLuaBindingException("%s: the player is not in the match", function);
    }
}

// The group yields ids, so the squads are looked up afresh on each call. An id that finds no squad
// is skipped: the result keeps the order of the ids, holds no null, and can be shorter than the
// group or empty.
std::vector<Squad*> SquadsOf(const SGroupRef& group)
{
    std::vector<Squad*> squads;
    for (uint32_t id : group.group->GetMemberIDs())
    {
        if (Squad* squad = ScriptWorld().GetSquadFromID(id))
        {
            squads.push_back(squad);
        }
    }
    return squads;
}

// Follows the same rules as SquadsOf: for ids 4, 9 and 12 where 9 finds no entity, the result
// holds the entities of 4 and 12 in that order. Spawned state is not looked at here; callers that
// care filter for it.
std::vector<Entity*> EntitiesOf(const EGroupRef& group)
{
    std::vector<Entity*> entities;
    for (uint32_t id : group.group->GetMemberIDs())
    {
        if (Entity* entity = ScriptWorld().GetEntityFromID(id))
        {
            entities.push_back(entity);
        }
    }
    return entities;
}

// One spawned member is enough. Ids that find no entity are passed over, and a squad without
// members counts as not spawned.
bool IsSpawned(const Squad& squad)
{
    for (uint32_t id : squad.GetMemberIDs())
    {
        const Entity* member = ScriptWorld().GetEntityFromID(id);
        if (member != nullptr && member->HasEntityFlag(Entity::EF_Spawned))
        {
            return true;
        }
    }
    return false;
}

// The first spawned member of a target group; null when there is none.
Squad* FirstSquad(const SGroupRef& group)
{
    for (Squad* squad : SquadsOf(group))
    {
        if (IsSpawned(*squad))
        {
            return squad;
        }
    }
    return nullptr;
}
// Takes the first spawned entity in group order, not the nearest one. The flag belongs to the
// entity itself, so no search through members is needed as in FirstSquad.
Entity* FirstEntity(const EGroupRef& group)
{
    for (Entity* entity : EntitiesOf(group))
    {
        if (entity->HasEntityFlag(Entity::EF_Spawned))
        {
            return entity;
        }
    }
    return nullptr;
}

// Reads the position through a Target, so the distances and directions worked out below use the
// same point that a command aimed at this squad gets from its own target.
Math::Vector3f SquadPosition(const Squad& squad)
{
    Target target;
    target.SetSquad(squad);
    return target.GetPosition();
}

// An order never carries a position that is not a number: the movement would follow it.
Target PositionTarget(const Math::Vector3f& position)
{
    if (!ScriptArgs::IsFinite(position))
    {
        ThrowLuaBindingException("The command's position is not a finite number");
    }
    Target target;
    target.SetPosition(position);
    return target;
}
// Null gives a Target with nothing set instead of an error. The nearest-entity search in
// CommandSquadEntityAttack can pass null when no candidate beats its starting bound.
Target EntityTarget(const Entity* entity)
{
    Target target;
    if (entity != nullptr)
    {
        target.SetEntity(*entity);
    }
    return target;
}
// Null is an ordinary input here: CommandEntityPosSquad passes it when the target group has no
// spawned squad, and the command then carries an unset second target.
Target SquadTarget(const Squad* squad)
{
    Target target;
    if (squad != nullptr)
    {
        target.SetSquad(*squad);
    }
    return target;
}
// Only finiteness is checked. The length is left alone, so a zero or non-unit vector goes through
// as given; callers that want unit length run Normalised first.
Target DirectionTarget(const Math::Vector3f& direction)
{
    if (!ScriptArgs::IsFinite(direction))
    {
        ThrowLuaBindingException("The command's direction is not a finite number");
    }
    Target target;
    target.SetDirection(direction);
    return target;
}

// Scales a vector to length one: (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8). An infinite
// component gives an infinite length and an inverse of 0, and infinity times 0 is NaN, so
// DirectionTarget then rejects the result.
Math::Vector3f Normalised(const Math::Vector3f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // The comparison is negated so that a NaN length takes this branch too; a test for length <= 0
    // would be false for NaN and let it reach the division.
    if (!(length > 0.0f))
    {
        // A zero direction stays zero: nothing to turn towards.
        return Math::Vector3f{};
    }
    const float inverse = 1.0f / length;
    return Math::Vector3f{v.x * inverse, v.y * inverse, v.z * inverse};
}

// Steps 4 to 6: the command for the receivers, the record packed, the world executing it.
using Pack = std::function<bool(WorldCommand&)>;
// The common end of all the issuing paths. It owns the command and destroys it on return. `error`
// is the text the script sees both when there is no command and when packing fails.
void Issue(std::unique_ptr<WorldCommand> command, const Pack& pack, const char* error)
{
    // A null command stops the test before `pack` would dereference it, and an empty `pack` means
    // the command needs no data. Throwing here happens before the world or the observer has been
    // told anything, so a failed command leaves no trace in them.
    if (command == nullptr || (pack && !pack(*command)))
    {
        ThrowLuaBindingException("%s", error);
    }
    ModWorld& world = ScriptWorld();
    // Packing is finished by now, so the world's note and the observer both get the complete
    // command, and both get it before DoCommand acts on it. Moving DoCommand up would show the
    // observer a world that has already changed.
    world.NoteScriptCommand(*command);
    if (TheObserver())
    {
        // The reference is good only during this call, since the command dies with this function;
        // an observer that needs it later has to copy what it wants.
        TheObserver()(*command);
    }
    world.DoCommand(*command);
}

// Sends one command to all the given squads together. The guard is asked first, then the player,
// so nothing is created when either refuses. `function` is the Lua name used in their messages and
// should match the name bound in Register.
void IssueToSquads(const char* function, Player* player, const std::vector<Squad*>& squads,
                   uint32_t code, bool flag, const Pack& pack, const char* error)
{
    SimulationGuard::CheckChange(function);
    CheckPlayer(player, function);
    SquadGroupTemp receivers;
    for (Squad* squad : squads)
    {
        receivers.push_back(squad);
    }
    // An empty list makes no command at all; the null travels to Issue, which turns it into the
    // `error` text. Callers that went through RequireSquads never get here with an empty list.
    Issue(receivers.empty() ? nullptr : WorldDoCommandSquads(code, flag, player, receivers), pack,
          error);
}

// The entity form of IssueToSquads, with the same order of checks and the same handling of an
// empty list.
void IssueToEntities(const char* function, Player* player, const std::vector<Entity*>& entities,
                     uint32_t code, bool flag, const Pack& pack, const char* error)
{
    SimulationGuard::CheckChange(function);
    CheckPlayer(player, function);
    EntityGroupTemp receivers;
    for (Entity* entity : entities)
    {
        receivers.push_back(entity);
    }
    Issue(receivers.empty() ? nullptr : WorldDoCommandEntities(code, flag, player, receivers), pack,
          error);
}

// Issuer and receiver are checked separately, since a script may name two different players. The
// second check also makes the dereference of `receiver` below valid. Construction passes the same
// player for both.
void IssueToPlayer(const char* function, Player* player, Player* receiver, uint32_t code, bool flag,
                   const Pack& pack, const char* error)
{
    SimulationGuard::CheckChange(function);
    CheckPlayer(player, function);
    CheckPlayer(receiver, function);
    Issue(WorldDoCommandPlayer(code, flag, player, *receiver), pack, error);
}

// Step 1: the commanded group must hold a member.
std::vector<Squad*> RequireSquads(const SGroupRef& group, const char* function)
{
    std::vector<Squad*> squads = SquadsOf(group);
    // Tests the resolved list and not the group's ids, so a group whose ids all fail to resolve is
    // reported as empty as well. Callers rely on this when they call front() on the result.
    if (squads.empty())
    {
        ThrowLuaBindingException("SGroup parameter for function %s() does not contain any squads",
                                 function);
    }
    return squads;
}
// Members that are not spawned still count and are still commanded; the spawned test applies to
// targets, not to receivers.
std::vector<Entity*> RequireEntities(const EGroupRef& group, const char* function)
{
    std::vector<Entity*> entities = EntitiesOf(group);
    if (entities.empty())
    {
        ThrowLuaBindingException("EGroup parameter for function %s() does not contain any entities",
                                 function);
    }
    return entities;
}

// This and the next helpers return closures that Issue runs later, once the command exists. They
// capture by value because the arguments they were made from are often temporaries.
Pack SingleTarget(const Target& target)
{
    return [target](WorldCommand& command) { return SetCommandSingleTargetData(command, target); };
}
// Lua bindings take the flags as unsigned long, but the command stores 32 bits. Where unsigned
// long is 64 bits wide the upper half is dropped: 0x100000005 is sent as 5.
Pack Flags(unsigned long flags)
{
    return [flags](WorldCommand& command)
    { return SetCommandFlagData(command, static_cast<uint32_t>(flags)); };
}
Pack FlagTarget(unsigned long flags, const Target& target)
{
    return [flags, target](WorldCommand& command)
    { return PackCommandFlagTarget(command, static_cast<uint32_t>(flags), target); };
}
// The order of the two targets is part of the data. All callers here put the position first,
// followed by a second position, a direction or a squad.
Pack DualTarget(const Target& first, const Target& second)
{
    return [first, second](WorldCommand& command)
    { return PackCommandDualTarget(command, first, second); };
}
// Packs a copy of a whole record. `kind` defaults to the first kind the record type lists; a
// record type that serves several kinds, such as AbilityCommandData with or without a direction,
// needs the kind named by the caller.
template <typename Record>
Pack Record_(const Record& record, CustomDataKind kind = Record::kDataTypes[0])
{
    return [record, kind](WorldCommand& command) { return PackCustomData(command, record, kind); };
}

// Players
void CommandPlayer(Player* player, Player* receiver, unsigned code)
{
    // The nullptr becomes an empty Pack, so the command goes out with its code only and Issue
    // skips the packing step.
    IssueToPlayer("Command_Player", player, receiver, code, false, nullptr,
                  "Invalid player command");
}
void CommandPlayerExt(Player* player, Player* receiver, unsigned code, unsigned long flags,
                      bool flag)
{
    IssueToPlayer("Command_PlayerExt", player, receiver, code, flag, Flags(flags),
                  "Invalid player command");
}
void CommandPlayerPos(Player* player, Player* receiver, unsigned code, Math::Vector3f position)
{
    // PositionTarget runs while the arguments are being evaluated, so a position that is not
    // finite is reported before the guard and the players are checked.
    IssueToPlayer("Command_PlayerPos", player, receiver, code, false,
                  SingleTarget(PositionTarget(position)), "Invalid player position command");
}
void CommandPlayerPosExt(Player* player, Player* receiver, unsigned code, Math::Vector3f position,
                         unsigned long flags, bool flag)
{
    IssueToPlayer("Command_PlayerPosExt", player, receiver, code, flag,
                  FlagTarget(flags, PositionTarget(position)), "Invalid player position command");
}
// An ability without a target uses the small id record, where `skip` goes into `flag`. The records
// with a target put it into `value` instead; see AbilityRecord.
void CommandPlayerAbility(Player* player, Player* receiver, unsigned long ability, bool skip)
{
    AbilityIdData record;
    record.abilityID = static_cast<uint32_t>(ability);
    record.flag = skip;
    IssueToPlayer("Command_PlayerAbility", player, receiver, kPlayerAbility, false, Record_(record),
                  "Invalid player command");
}
// Shared by the player and squad abilities that have a target. `skip` is stored in `value` while
// `flag` is held at false, and `direction` keeps its default until a caller fills it in and
// selects the matching kind.
AbilityCommandData AbilityRecord(unsigned long ability, bool skip, const Target& target)
{
    AbilityCommandData record;
    record.abilityID = static_cast<uint32_t>(ability);
    record.flag = false;
    record.value = skip;
    record.target = target;
    return record;
}
void CommandPlayerPosAbility(Player* player, Player* receiver, Math::Vector3f position,
                             unsigned long ability, bool skip)
{
    IssueToPlayer("Command_PlayerPosAbility", player, receiver, kPlayerAbility, false,
                  Record_(AbilityRecord(ability, skip, PositionTarget(position))),
                  "Invalid player position command");
}
void CommandPlayerPosDirAbility(Player* player, Player* receiver, Math::Vector3f position,
                                Math::Vector3f direction, unsigned long ability, bool skip)
{
    AbilityCommandData record = AbilityRecord(ability, skip, PositionTarget(position));
    // The direction comes straight from the script here, and the kind with a direction is always
    // used; the ability's blueprint is not consulted as it is in IssueSquadAbility. Normalising
    // first means that only the heading counts, not the vector's length.
    record.direction = DirectionTarget(Normalised(direction));
    IssueToPlayer("Command_PlayerPosDirAbility", player, receiver, kPlayerAbility, false,
                  Record_(record, CustomDataKind::AbilityCommandDirectionData),
                  "Invalid player position command");
}

// Squads
void CommandSquad(Player* player, SGroupRef group, unsigned code, bool flag)
{
    // RequireSquads is evaluated before IssueToSquads is entered, so an empty group gets its own
    // message naming the function. The general text at the end is left for a command that cannot
    // be created or packed.
    IssueToSquads("Command_Squad", player, RequireSquads(group, "Command_Squad"), code, flag,
                  nullptr, "Invalid squad command");
}
void CommandSquadExt(Player* player, SGroupRef group, unsigned code, unsigned long flags, bool flag)
{
    IssueToSquads("Command_SquadExt", player, RequireSquads(group, "Command_SquadExt"), code, flag,
                  Flags(flags), "Invalid squad command");
}
void CommandSquadPos(Player* player, SGroupRef group, unsigned code, Math::Vector3f position,
                     bool flag)
{
    IssueToSquads("Command_SquadPos", player, RequireSquads(group, "Command_SquadPos"), code, flag,
                  SingleTarget(PositionTarget(position)), "Invalid squad position command");
}
// Moves the target point away from `position` by `distance`, along `direction` turned about the
// vertical axis in steps of an eighth of a turn. The height stays that of `position`, and
// direction.y plays no part.
void CommandSquadPosOffset(Player* player, SGroupRef group, unsigned code, Math::Vector3f position,
                           Math::Vector3f direction, int offset, float distance, bool flag)
{
    // Eight steps make a full circle, and values outside 0 to 7 simply wrap round. With direction
    // (0, 0, 1) and distance 10, offset 0 adds 10 to z, offset 2 (a quarter turn, c = 0 and s = 1)
    // adds 10 to x, and offset 4 takes 10 from z.
    const float angle = static_cast<float>(offset) * 0.125f * 6.2831855f;
    const float c = Numbrel::Cos(angle);
    const float s = Numbrel::Sin(angle);
    // `direction` is not normalised, so its length multiplies the distance: a direction of length
    // 2 with distance 10 lands 20 away.
    const Math::Vector3f target{position.x + distance * (c * direction.x + s * direction.z),
                                position.y + distance * 0.0f,
                                position.z + distance * (-s * direction.x + c * direction.z)};
    // SquadsOf is used here without the empty check, so an empty group reaches Issue as a null
    // command and the script gets the text given here.
    IssueToSquads("Command_SquadPosOffset", player, SquadsOf(group), code, flag,
                  SingleTarget(PositionTarget(target)), "Invalid command CMD_Move for squad");
}
void CommandSquadPosExt(Player* player, SGroupRef group, unsigned code, Math::Vector3f position,
                        unsigned long flags, bool flag)
{
    IssueToSquads("Command_SquadPosExt", player, RequireSquads(group, "Command_SquadPosExt"), code,
                  flag, FlagTarget(flags, PositionTarget(position)),
                  "Invalid squad position command");
}
void CommandSquadPosPos(Player* player, SGroupRef group, unsigned code, Math::Vector3f first,
                        Math::Vector3f second, bool flag)
{
    IssueToSquads("Command_SquadPosPos", player, RequireSquads(group, "Command_SquadPosPos"), code,
                  flag, DualTarget(PositionTarget(first), PositionTarget(second)),
                  "Invalid squad position command");
}
void CommandSquadPosDir(Player* player, SGroupRef group, unsigned code, Math::Vector3f position,
                        Math::Vector3f direction, bool flag)
{
    // The direction is sent as the script gave it, without normalising, unlike the directions of
    // the ability commands.
    IssueToSquads("Command_SquadPosDir", player, RequireSquads(group, "Command_SquadPosDir"), code,
                  flag, DualTarget(PositionTarget(position), DirectionTarget(direction)),
                  "Invalid squad position command");
}
// The two groups are treated differently: an empty commanded group is a script error, raised even
// if there is no target either, while a target group without a spawned entity makes the call do
// nothing. The other bindings that pick a first target follow the same pattern.
void CommandSquadEntity(Player* player, SGroupRef group, unsigned code, EGroupRef target, bool flag)
{
    const std::vector<Squad*> squads = RequireSquads(group, "Command_SquadEntity");
    if (Entity* first = FirstEntity(target))
    {
        IssueToSquads("Command_SquadEntity", player, squads, code, flag,
                      SingleTarget(EntityTarget(first)), "Invalid squad entity command");
    }
}
void CommandSquadEntityExt(Player* player, SGroupRef group, unsigned code, EGroupRef target,
                           unsigned long flags, bool flag)
{
    const std::vector<Squad*> squads = RequireSquads(group, "Command_SquadEntityExt");
    if (Entity* first = FirstEntity(target))
    {
        IssueToSquads("Command_SquadEntityExt", player, squads, code, flag,
                      FlagTarget(flags, EntityTarget(first)), "Invalid squad entity ext command");
    }
}
// Only the first spawned squad of the target group is aimed at, and all commanded squads share it.
// CommandSquadSquadAttack is the form that picks a target for each squad.
void CommandSquadSquad(Player* player, SGroupRef group, unsigned code, SGroupRef target, bool flag)
{
    const std::vector<Squad*> squads = RequireSquads(group, "Command_SquadSquad");
    if (Squad* first = FirstSquad(target))
    {
        IssueToSquads("Command_SquadSquad", player, squads, code, flag,
                      SingleTarget(SquadTarget(first)), "Invalid squad squad command");
    }
}
void CommandSquadSquadExt(Player* player, SGroupRef group, unsigned code, SGroupRef target,
                          unsigned long flags, bool flag)
{
    const std::vector<Squad*> squads = RequireSquads(group, "Command_SquadSquadExt");
    if (Squad* first = FirstSquad(target))
    {
        IssueToSquads("Command_SquadSquadExt", player, squads, code, flag,
                      FlagTarget(flags, SquadTarget(first)), "Invalid squad squad ext command");
    }
}
// The script passes a code to keep the argument order of the other position commands, but it is
// ignored and the attack-move code is sent whatever its value.
void CommandSquadAttackMovePos(Player* player, SGroupRef group, unsigned /*code*/,
                               Math::Vector3f position, bool flag)
{
    FlagTargetBoolData record;
    record.target = PositionTarget(position);
    record.flag = true;
    IssueToSquads("Command_SquadAttackMovePos", player,
                  RequireSquads(group, "Command_SquadAttackMovePos"), kSquadAttackMove, flag,
                  Record_(record), "Invalid squad position command");
}

// One command per squad, each aimed at what `aim` picks for that squad.
template <typename Aim>
void AttackEach(const char* function, Player* player, const std::vector<Squad*>& squads,
                bool attack, bool stationary, bool flag, const Aim& aim, const char* error)
{
    // `stationary` chooses the command code, while `attack` only travels in the record, so the two
    // can be combined freely.
    const uint32_t code = stationary ? kSquadStationaryAttack : kSquadAttack;
    for (Squad* squad : squads)
    {
        SingleTargetBoolData record;
        // `aim` runs inside the loop, just before the squad's own command is issued, so each
        // choice sees the world as the earlier commands in the loop have left it.
        record.target = aim(*squad);
        record.flag = attack;
        // The braces build a list of one squad. Each command is executed before the next one is
        // made, so an error at the third squad leaves the orders of the first two standing.
        IssueToSquads(function, player, {squad}, code, flag, Record_(record), error);
    }
}
void CommandSquadPositionAttack(Player* player, SGroupRef group, Math::Vector3f position,
                                bool attack, bool stationary, bool flag)
{
    // All squads get the same point. A position that is not finite throws at the first squad,
    // before any command has been issued. Capturing by reference is enough because the lambda is
    // used only while AttackEach runs.
    AttackEach(
        "Command_SquadPositionAttack", player, RequireSquads(group, "Command_SquadPositionAttack"),
        attack, stationary, flag, [&](const Squad&) { return PositionTarget(position); },
        "Invalid squad command");
}
void CommandSquadEntityAttack(Player* player, SGroupRef group, EGroupRef targets, bool attack,
                              bool stationary, bool flag)
{
    const std::vector<Squad*> squads = RequireSquads(group, "Command_SquadEntityAttack");
    // The spawned entities are collected once and reused for each squad; only the distance is
    // measured per squad.
    std::vector<Entity*> candidates;
    for (Entity* entity : EntitiesOf(targets))
    {
        if (entity->HasEntityFlag(Entity::EF_Spawned))
        {
            candidates.push_back(entity);
        }
    }
    if (candidates.empty())
    {
        return;
    }
    AttackEach(
        "Command_SquadEntityAttack", player, squads, attack, stationary, flag,
        [&](const Squad& squad)
        {
            const Math::Vector3f at = SquadPosition(squad);
            const Entity* closest = nullptr;
            // The starting bound is the largest finite float, so any ordinary distance beats it.
            float best = 3.4028235e38f;
            for (const Entity* entity : candidates)
            {
                const float d = Math::LengthSq(entity->GetPosition() - at);
                // Squared distances order the same way as distances, so no root is needed:
                // candidates 5 and 3 away compare as 25 and 9, and the second wins. The strict
                // comparison keeps the earlier one in group order on a tie, which makes the choice
                // repeatable.
                if (d < best)
                {
                    best = d;
                    closest = entity;
                }
            }
            return EntityTarget(closest);
        },
        "Invalid squad command");
}
void CommandSquadSquadAttack(Player* player, SGroupRef group, SGroupRef targets, bool attack,
                             bool stationary, bool flag)
{
    const std::vector<Squad*> squads = RequireSquads(group, "Command_SquadSquadAttack");
    // Squads are taken as they resolve, without the spawned test that FirstSquad and the entity
    // form apply.
    const std::vector<Squad*> candidates = SquadsOf(targets);
    if (candidates.empty())
    {
        return;
    }
    AttackEach(
        "Command_SquadSquadAttack", player, squads, attack, stationary, flag,
        [&](const Squad& squad)
        {
            // Both ends of the distance go through SquadPosition, so squad is measured against
            // squad by the same kind of point. The search is otherwise that of
            // CommandSquadEntityAttack, ties included.
            const Math::Vector3f at = SquadPosition(squad);
            const Squad* closest = nullptr;
            float best = 3.4028235e38f;
            for (const Squad* candidate : candidates)
            {
                const float d = Math::LengthSq(SquadPosition(*candidate) - at);
                if (d < best)
                {
                    best = d;
                    closest = candidate;
                }
            }
            return SquadTarget(closest);
        },
        "Invalid squad squad command");
}
// Shared by the squad and entity load commands. The script has no say in the facing, which is
// fixed along the x axis; its `load` argument ends up in `overload`.
LoadData LoadRecord(const Target& target, bool load)
{
    LoadData record;
    record.target = target;
    record.facing = Math::Vector3f{1.0f, 0.0f, 0.0f};
    record.overload = load;
    return record;
}
void CommandSquadSquadLoad(Player* player, SGroupRef group, unsigned code, SGroupRef target,
                           bool load, bool flag)
{
    const std::vector<Squad*> squads = RequireSquads(group, "Command_SquadSquadLoad");
    if (Squad* first = FirstSquad(target))
    {
        // The code comes from the script, so this binding serves any command that takes load data,
        // for instance SCMD_Load or SCMD_InstantLoad.
        IssueToSquads("Command_SquadSquadLoad", player, squads, code, flag,
                      Record_(LoadRecord(SquadTarget(first), load)), "Invalid squad squad command");
    }
}
void CommandSquadEntityLoad(Player* player, SGroupRef group, unsigned code, EGroupRef target,
                            bool load, bool flag)
{
    const std::vector<Squad*> squads = RequireSquads(group, "Command_SquadEntityLoad");
    if (Entity* first = FirstEntity(target))
    {
        IssueToSquads("Command_SquadEntityLoad", player, squads, code, flag,
                      Record_(LoadRecord(EntityTarget(first), load)),
                      "Invalid squad entity command");
    }
}
void CommandSquadAbility(Player* player, SGroupRef group, unsigned long ability, bool skip)
{
    AbilityIdData record;
    record.abilityID = static_cast<uint32_t>(ability);
    record.flag = skip;
    IssueToSquads("Command_SquadAbility", player, RequireSquads(group, "Command_SquadAbility"),
                  kSquadAbility, false, Record_(record), "Invalid squad command");
}
// Kind 27 with the direction for the ability's directional types, else kind 26. An id that
// names no ability blueprint has no direction to add.
void IssueSquadAbility(const char* function, Player* player, const std::vector<Squad*>& squads,
                       unsigned long ability, bool skip, const Target& target)
{
    // `squads` must not be empty, because the direction is measured from its front; the callers
    // make sure of it with RequireSquads.
    AbilityCommandData record = AbilityRecord(ability, skip, target);
    CustomDataKind kind = CustomDataKind::AbilityCommandData;
    const PropertyBagGroupManager* blueprints = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* group =
        blueprints != nullptr ? blueprints->GetGroup(BGT_Ability, static_cast<uint32_t>(ability))
                              : nullptr;
    // Each lookup tolerates failure: without the manager, the group or the bag, `bag` is null and
    // the command is still issued with the plain kind.
    const AbilityBag* bag = group != nullptr ? RequireAbilityBag(*group) : nullptr;
    if (bag != nullptr &&
        (bag->directionalType == kExecuterToTarget || bag->directionalType == kTargetToExecuter))
    {
        // One direction serves the whole command, measured from the first squad even when several
        // are ordered. With that squad at (0, 0, 0) and the target at (3, 0, 4), type 3 gives
        // (0.6, 0, 0.8) and type 4 the opposite. If both points coincide the direction is zero.
        const Math::Vector3f from = SquadPosition(*squads.front());
        const Math::Vector3f to = target.GetPosition();
        record.direction = DirectionTarget(
            Normalised(bag->directionalType == kExecuterToTarget ? to - from : from - to));
        // The kind has to change together with the direction field, since it is the kind that
        // tells the packing which form of the record is being sent.
        kind = CustomDataKind::AbilityCommandDirectionData;
    }
    IssueToSquads(function, player, squads, kSquadAbility, false, Record_(record, kind),
                  "Invalid squad ability command");
}
void CommandSquadPosAbility(Player* player, SGroupRef group, Math::Vector3f position,
                            unsigned long ability, bool skip)
{
    IssueSquadAbility("Command_SquadPosAbility", player,
                      RequireSquads(group, "Command_SquadPosAbility"), ability, skip,
                      PositionTarget(position));
}
// The target is a single entity here, not a group as in the other entity commands. A null, dead or
// unspawned target ends the call quietly, but only after the commanded group has been checked.
void CommandSquadEntityAbility(Player* player, SGroupRef group, Entity* target,
                               unsigned long ability, bool skip)
{
    const std::vector<Squad*> squads = RequireSquads(group, "Command_SquadEntityAbility");
    if (target != nullptr && target->IsAliveAndSpawned())
    {
        IssueSquadAbility("Command_SquadEntityAbility", player, squads, ability, skip,
                          EntityTarget(target));
    }
}
void CommandSquadSquadAbility(Player* player, SGroupRef group, SGroupRef target,
                              unsigned long ability, bool skip)
{
    const std::vector<Squad*> squads = RequireSquads(group, "Command_SquadSquadAbility");
    if (Squad* first = FirstSquad(target))
    {
        IssueSquadAbility("Command_SquadSquadAbility", player, squads, ability, skip,
                          SquadTarget(first));
    }
}
// The patrol (code 66) along the world's waypoint path of that name; nothing for a name the
// world does not know.
void CommandSquadPath(Player* player, SGroupRef group, const char* name, bool fromClosest,
                      bool loop, bool attackMove, float pause)
{
    // IssueToSquads checks the player again, but an unknown path name returns before that, so
    // without this line a killed player would go unreported in that case.
    CheckPlayer(player, "Command_SquadPath");
    const std::vector<Squad*> squads = RequireSquads(group, "Command_SquadPath");
    const WaypointInterface* waypoints = GetWorldWaypoints();
    // A world without waypoints and a null name are folded into the invalid id, so the one test
    // below covers them together with a name that is not found.
    const uint32_t id = waypoints != nullptr && name != nullptr ? waypoints->FindPath(name)
                                                                : WaypointInterface::kInvalidPath;
    if (id == WaypointInterface::kInvalidPath)
    {
        return;
    }
    // The values are matched to the fields by position. Three of them in a row are bools, so
    // exchanging two would still compile and quietly change the patrol.
    const PatrolPathData data{id, fromClosest, loop, attackMove, pause};
    IssueToSquads(
        "Command_SquadPath", player, squads, kSquadPatrol, false,
        [data](WorldCommand& command) { return PackCustomData(command, data); },
        "Invalid squad command");
}

// Entities
void CommandEntity(Player* player, EGroupRef group, unsigned code)
{
    IssueToEntities("Command_Entity", player, RequireEntities(group, "Command_Entity"), code, false,
                    nullptr, "Invalid entity command");
}
void CommandEntityPos(Player* player, EGroupRef group, unsigned code, Math::Vector3f position)
{
    IssueToEntities("Command_EntityPos", player, RequireEntities(group, "Command_EntityPos"), code,
                    false, SingleTarget(PositionTarget(position)),
                    "Invalid entity position command");
}
// Works like CommandSquadEntity with entities as receivers: the commanded group must hold a
// member, and a target group without a spawned entity means that no command is sent.
void CommandEntityEntity(Player* player, EGroupRef group, unsigned code, EGroupRef target)
{
    const std::vector<Entity*> entities = RequireEntities(group, "Command_EntityEntity");
    if (Entity* first = FirstEntity(target))
    {
        IssueToEntities("Command_EntityEntity", player, entities, code, false,
                        SingleTarget(EntityTarget(first)), "Invalid entity entity command");
    }
}
void CommandEntitySquad(Player* player, EGroupRef group, unsigned code, SGroupRef target)
{
    const std::vector<Entity*> entities = RequireEntities(group, "Command_EntitySquad");
    if (Squad* first = FirstSquad(target))
    {
        IssueToEntities("Command_EntitySquad", player, entities, code, false,
                        SingleTarget(SquadTarget(first)), "Invalid entity squad command");
    }
}
// Unlike the bindings with a squad target alone, this one still issues the command when the target
// group has no spawned squad, because the position is a target in its own right. The second target
// is then left unset.
void CommandEntityPosSquad(Player* player, EGroupRef group, unsigned code, Math::Vector3f position,
                           SGroupRef target)
{
    IssueToEntities("Command_EntityPosSquad", player,
                    RequireEntities(group, "Command_EntityPosSquad"), code, false,
                    DualTarget(PositionTarget(position), SquadTarget(FirstSquad(target))),
                    "Invalid entity position command");
}
void CommandEntityExt(Player* player, EGroupRef group, unsigned code, unsigned long flags,
                      bool flag)
{
    IssueToEntities("Command_EntityExt", player, RequireEntities(group, "Command_EntityExt"), code,
                    flag, Flags(flags), "Invalid entity command");
}

// The prefixes are separate numberings, so a value means nothing without its prefix: stop is 43 as
// SCMD_Stop but 1 as CMD_Stop, and 0 stands for both default actions and for RangeStance_Range.
// The entries are not in numeric order.
const LuaConstant kConstants[] = {
    {"PCMD_Ability", 85},
    {"PCMD_Upgrade", 87},
    {"PCMD_InstantUpgrade", 88},
    {"SCMD_DefaultAction", 0},
    {"SCMD_Move", 44},
    {"SCMD_Stop", 43},
    {"SCMD_Destroy", 45},
    {"SCMD_BuildStructure", 46},
    {"SCMD_Capture", 47},
    {"SCMD_Attack", 48},
    {"SCMD_ReinforceUnit", 49},
    {"SCMD_Upgrade", 50},
    {"SCMD_CancelProduction", 51},
    {"SCMD_AttackMove", 52},
    {"SCMD_Ability", 53},
    {"SCMD_Attach", 54},
    {"SCMD_Detach", 55},
    {"SCMD_Load", 56},
    {"SCMD_InstantLoad", 57},
    {"SCMD_SlotItemRemove", 60},
    {"SCMD_Retreat", 61},
    {"SCMD_Melee", 70},
    {"SCMD_InstantReinforceUnit", 63},
    {"SCMD_InstantUpgrade", 64},
    {"SCMD_SetCamouflageStance", 65},
    {"SCMD_StationaryAttack", 68},
    {"SCMD_Jump", 72},
    {"SCMD_SetWeaponStance", 71},
    {"SCMD_UnloadSquads", 58},
    {"RangeStance_Range", 0},
    {"RangeStance_Melee", 1},
    {"CMD_DefaultAction", 0},
    {"CMD_Stop", 1},
    {"CMD_Destroy", 2},
    {"CMD_BuildSquad", 3},
    {"CMD_InstantBuildSquad", 4},
    {"CMD_CancelProduction", 5},
    {"CMD_RallyPoint", 11},
    {"CMD_Upgrade", 15},
    {"CMD_InstantUpgrade", 16},
    {"CMD_Ability", 13},
    {"CMD_AttackForced", 25},
    {"CMD_UnloadSquads", 23},
};

// Construction: one builder squad, a structure blueprint, the points on the terrain, the
// placement checked (or the layout planned) before anything is issued.
constexpr uint32_t kConstructStructure = 78;
// Each construction code is paired with its own placement kind where the command is issued.
// Scripts do not get these codes from kConstants; they reach them through the construction
// bindings.
constexpr uint32_t kConstructFence = 89;
constexpr uint32_t kConstructField = 90;
constexpr uint32_t kTerrainMask = 3;

// `multiple` is the verb of the message, so "has" yields "SGroup parameter for function X() has
// multiple squads" and "contains" the other wording. The front() call is valid because
// RequireSquads has already refused an empty group.
Squad* RequireOneBuilder(const SGroupRef& group, const char* function, const char* multiple)
{
    const std::vector<Squad*> squads = RequireSquads(group, function);
    if (squads.size() > 1)
    {
        ThrowLuaBindingException("SGroup parameter for function %s() %s multiple squads", function,
                                 multiple);
    }
    return squads.front();
}

// The negative test must come before the cast, or -1 would be looked up as 4294967295. The lookup
// is limited to entity blueprints, so an id of another type is refused as well. The reference
// returned is never null.
const PropertyBagGroup& RequireStructureBlueprint(int id, const char* function)
{
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* group = groups != nullptr && id >= 0
                                        ? groups->GetGroup(BGT_Entity, static_cast<uint32_t>(id))
                                        : nullptr;
    if (group == nullptr)
    {
        ThrowLuaBindingException("structureBlueprint parameter for function %s() is not valid",
                                 function);
    }
    return *group;
}

Math::Vector3f OnTerrain(Math::Vector3f point)
{
    if (!ScriptArgs::IsFinite(point))
    {
        ThrowLuaBindingException("The command's position is not a finite number");
    }
    point.y = ScriptWorld().GetCollisionSystem().QueryTerrainHeight(point.x, point.z, kTerrainMask);
    return point;
}

// Used where a construction is refused for its place: the script gets a log line and goes on,
// instead of the error that a bad argument raises. Without a Vesk the text is dropped. Passing it
// through "%s" keeps a percent sign in it from being read as a format.
void ScriptWarning(const char* text)
{
    if (Vesk* vesk = ScriptWorld().GetVesk())
    {
        vesk->LogMessage(2, "%s", text);
    }
}

// The command goes from the player to the same player, and the builder travels inside the record
// instead of being a receiver. The two points share the fields position and heading: for a
// building they are place and facing, for a fence or field the two points of the layout. `kind`
// tells which.
void IssueConstruction(const char* function, Player* player, Squad& builder, uint32_t code,
                       CustomDataKind kind, uint32_t blueprintID, const Math::Vector3f& first,
                       const Math::Vector3f& second, bool flag)
{
    StructurePlacementData record;
    record.blueprintID = blueprintID;
    record.position = first;
    record.heading = second;
    record.flag = true;  // scripted
    record.squad = ConstSquadPointer(&builder);
    IssueToPlayer(function, player, player, code, flag, Record_(record, kind),
                  "Invalid player command");
}

void CommandPlayerSquadConstructBuilding(Player* player, SGroupRef group, int blueprintID,
                                         Math::Vector3f position, Math::Vector3f facing, bool flag)
{
    const char* function = "Command_PlayerSquadConstructBuilding";
    Squad* builder = RequireOneBuilder(group, function, "has");
    const PropertyBagGroup& blueprint = RequireStructureBlueprint(blueprintID, function);
    // IssueConstruction makes these two checks again, but the placement test and the ghosts come
    // before it, so a call that is not allowed has to be stopped here first.
    SimulationGuard::CheckChange(function);
    CheckPlayer(player, function);
    position = OnTerrain(position);
    if (!ScriptArgs::IsFinite(facing))
    {
        ThrowLuaBindingException("The command's position is not a finite number");
    }
    // Raising the facing point to the height of the building keeps the line between them level, so
    // the structure turns towards it without tilting. The record carries this adjusted point too.
    facing.y = position.y;
    Math::Matrix43f transform;
    Math::Matrix43LookAt(facing, transform, position, {0.0f, 1.0f, 0.0f});
    // CheckPlayer has ruled out a null player, so the cast gives null only for a player that is
    // not a ModPlayer. That null is passed on to the placement check.
    const auto* modPlayer = dynamic_cast<const ModPlayer*>(player);
    // A player without a fog-of-war map sees everywhere; no player sees nothing.
    const bool visible = modPlayer != nullptr && (modPlayer->GetFOW().GetGrid() == nullptr ||
                                                  modPlayer->GetFOW().IsPositionVisible(position));
    // Any result other than PR_Ok is handled as a warning and a plain return, so the script keeps
    // running and neither a ghost nor a command is made.
    if (CheckBlueprintPlacement(&blueprint, {}, modPlayer, transform, false, visible, nullptr,
                                nullptr) != PR_Ok)
    {
        ScriptWarning(
            "Command_PlayerSquadConstructBuilding() cannot build the structure at the "
            "location");
        return;
    }
    // The ghost gets the position with an identity rotation; the facing is not part of it.
    Math::Matrix43f ghost;
    ghost.SetIdentityWithTranslation(position);
    OfferPlannedGhosts(player, blueprint, {ghost});
    IssueConstruction(function, player, *builder, kConstructStructure,
                      CustomDataKind::StructurePlacementData, blueprint.GetID(), position, facing,
                      flag);
}

// Fence and field share this body because they differ only in planner, code, record kind and
// texts. `fence` selects all of these together, so the planner that approves a layout always
// belongs to the command sent.
void CommandPlayerSquadConstructLayout(const char* function, const char* multiple, bool fence,
                                       Player* player, SGroupRef group, int blueprintID,
                                       Math::Vector3f first, Math::Vector3f second, bool flag)
{
    Squad* builder = RequireOneBuilder(group, function, multiple);
    const PropertyBagGroup& blueprint = RequireStructureBlueprint(blueprintID, function);
    SimulationGuard::CheckChange(function);
    CheckPlayer(player, function);
    first = OnTerrain(first);
    second = OnTerrain(second);
    const auto* modPlayer = dynamic_cast<const ModPlayer*>(player);
    std::vector<PlacementRecord> layout;
    const bool planned =
        fence ? PlanLinePlacement(second, blueprint, modPlayer, first, false, layout)
              : PlanAreaPlacement(second, blueprint, modPlayer, first, false, layout);
    if (!planned)
    {
        ScriptWarning(fence ? "Command_PlayerSquadConstructFence() cannot build the fence on this "
                              "line"
                            : "Command_PlayerSquadConstructField() cannot build the field on this "
                              "area");
        return;
    }
    std::vector<Math::Matrix43f> ghosts;
    for (const PlacementRecord& record : layout)
    {
        // Only pieces the planner marked as good get a ghost: a layout of five records with two
        // not ok offers three ghosts. The command is issued all the same.
        if (record.ok)
        {
            ghosts.push_back(record.transform);
        }
    }
    OfferPlannedGhosts(player, blueprint, ghosts);
    // The planned layout itself is not sent. The command holds just the blueprint and the two
    // points on the terrain, and `layout` serves for the decision and the ghosts alone.
    IssueConstruction(
        function, player, *builder, fence ? kConstructFence : kConstructField,
        fence ? CustomDataKind::FencePlacementData : CustomDataKind::FieldPlacementData,
        blueprint.GetID(), first, second, flag);
}

void CommandPlayerSquadConstructFence(Player* player, SGroupRef group, int blueprintID,
                                      Math::Vector3f first, Math::Vector3f second, bool flag)
{
    CommandPlayerSquadConstructLayout("Command_PlayerSquadConstructFence", "has", true, player,
                                      group, blueprintID, first, second, flag);
}

void CommandPlayerSquadConstructField(Player* player, SGroupRef group, int blueprintID,
                                      Math::Vector3f first, Math::Vector3f second, bool flag)
{
    CommandPlayerSquadConstructLayout("Command_PlayerSquadConstructField", "contains", false,
                                      player, group, blueprintID, first, second, flag);
}
}  // namespace

// There is one observer at a time, and setting a new one replaces the old. An empty function
// switches observing off, since Issue tests for it.
void LuaCommand::SetObserver(Observer observer)
{
    TheObserver() = std::move(observer);
}

// Replaces the sink for all ghosts handed over from now on and for those whose calls have not run
// yet. An empty function means that ghosts are dropped.
void LuaCommand::SetPlannedStructureSink(PlannedStructureSink sink)
{
    TheGhostSink() = std::move(sink);
}

// Lets other code send a ready-made command along the same path as the bindings, so that it is
// noted and observed too. Neither the simulation guard nor the players are checked here, which
// leaves both to the caller. A null command throws `error`.
void LuaCommand::IssueScriptCommand(std::unique_ptr<WorldCommand> command,
                                    const std::function<bool(WorldCommand&)>& pack,
                                    const char* error)
{
    Issue(std::move(command), pack, error);
}

bool LuaCommand::Register(Velloc& state)
{
    SetLuaConstants(state, kConstants);
    // `auto` lets each function keep its own signature, from which Bind can work out the Lua
    // arguments. The binding objects are handed to the state for keeping.
    const auto bind = [&](const char* name, auto function)
    { StoreLuaBindingObj(state, LuaBinding::Bind(state, name, function)); };
    // Each name here is repeated as a literal inside its function for error messages, so renaming
    // a binding means changing both.
    bind("Command_Player", &CommandPlayer);
    bind("Command_PlayerExt", &CommandPlayerExt);
    bind("Command_PlayerPos", &CommandPlayerPos);
    bind("Command_PlayerPosExt", &CommandPlayerPosExt);
    bind("Command_PlayerAbility", &CommandPlayerAbility);
    bind("Command_PlayerPosAbility", &CommandPlayerPosAbility);
    bind("Command_PlayerPosDirAbility", &CommandPlayerPosDirAbility);
    bind("Command_Squad", &CommandSquad);
    bind("Command_SquadExt", &CommandSquadExt);
    bind("Command_SquadPos", &CommandSquadPos);
    bind("Command_SquadPosOffset", &CommandSquadPosOffset);
    bind("Command_SquadPosExt", &CommandSquadPosExt);
    bind("Command_SquadPosPos", &CommandSquadPosPos);
    bind("Command_SquadPosDir", &CommandSquadPosDir);
    bind("Command_SquadEntity", &CommandSquadEntity);
    bind("Command_SquadEntityExt", &CommandSquadEntityExt);
    bind("Command_SquadSquad", &CommandSquadSquad);
    bind("Command_SquadSquadExt", &CommandSquadSquadExt);
    bind("Command_SquadAttackMovePos", &CommandSquadAttackMovePos);
    bind("Command_SquadPositionAttack", &CommandSquadPositionAttack);
    bind("Command_SquadEntityAttack", &CommandSquadEntityAttack);
    bind("Command_SquadSquadAttack", &CommandSquadSquadAttack);
    bind("Command_SquadSquadLoad", &CommandSquadSquadLoad);
    bind("Command_SquadEntityLoad", &CommandSquadEntityLoad);
    bind("Command_SquadAbility", &CommandSquadAbility);
    bind("Command_SquadPosAbility", &CommandSquadPosAbility);
    bind("Command_SquadEntityAbility", &CommandSquadEntityAbility);
    bind("Command_SquadSquadAbility", &CommandSquadSquadAbility);
    bind("Command_SquadPath", &CommandSquadPath);
    bind("Command_Entity", &CommandEntity);
    bind("Command_EntityPos", &CommandEntityPos);
    bind("Command_EntityEntity", &CommandEntityEntity);
    bind("Command_EntitySquad", &CommandEntitySquad);
    bind("Command_EntityPosSquad", &CommandEntityPosSquad);
    bind("Command_EntityExt", &CommandEntityExt);
    bind("Command_PlayerSquadConstructBuilding", &CommandPlayerSquadConstructBuilding);
    bind("Command_PlayerSquadConstructFence", &CommandPlayerSquadConstructFence);
    bind("Command_PlayerSquadConstructField", &CommandPlayerSquadConstructField);
    return true;
}
