#pragma once

// The library "modcommand": scripts give orders as a player's input does. Each function builds
// one world command (the attack forms one per squad) with its code, receivers and custom-data
// record and hands it to ModWorld::DoCommand inside the step. The first argument is always the
// issuing player; squad forms order every squad of the SGroup that is in the world (members
// that left are skipped), entity forms every entity of the EGroup, player forms the second
// player. A target group's first member is its first spawned one.
//   Command_Player(p, r, code)                 Command_PlayerExt(p, r, code, flags, flag)
//   Command_PlayerPos(p, r, code, pos)         Command_PlayerPosExt(p, r, code, pos, flags, flag)
//   Command_PlayerAbility(p, r, id, skip)      Command_PlayerPosAbility(p, r, pos, id, skip)
//   Command_PlayerPosDirAbility(p, r, pos, dir, id, skip)
//   Command_Squad(p, g, code, flag)            Command_SquadExt(p, g, code, flags, flag)
//   Command_SquadPos(p, g, code, pos, flag)    Command_SquadPosExt(p, g, code, pos, flags, flag)
//   Command_SquadPosOffset(p, g, code, pos, dir, eighths, distance, flag)
//   Command_SquadPosPos(p, g, code, a, b, flag)  Command_SquadPosDir(p, g, code, pos, dir, flag)
//   Command_SquadEntity/SquadSquad(p, g, code, target, flag) and their Ext forms (flags, flag)
//   Command_SquadAttackMovePos(p, g, unused, pos, flag)             always SCMD_AttackMove
//   Command_SquadPositionAttack / SquadEntityAttack / SquadSquadAttack(p, g, target, attack,
//     stationary, flag)                        one command per squad, the closest target member
//   Command_SquadSquadLoad / SquadEntityLoad(p, g, code, target, load, flag)
//   Command_SquadAbility(p, g, id, skip), Command_SquadPosAbility(p, g, pos, id, skip),
//   Command_SquadEntityAbility(p, g, entity, id, skip), Command_SquadSquadAbility(p, g, t, id,
//     skip)                                    a directional ability adds the direction
//   Command_SquadPath(p, g, name, fromClosest, loop, attackMove, pause)  quiet without a path
//   Command_Entity(p, e, code), Command_EntityPos(p, e, code, pos), Command_EntityEntity(p, e,
//   code, t), Command_EntitySquad(p, e, code, t), Command_EntityPosSquad(p, e, code, pos, t),
//   Command_EntityExt(p, e, code, flags, flag)
// and the PCMD_, SCMD_, CMD_ and RangeStance_ constants. An empty commanded group is a script
// error naming the function; an empty target group issues nothing. The issuing player and the
// receiving player must be players of the match (the converters resolve them in the world), so
// no command ever names a receiver that is gone. Scenario state only during a step
// (SimulationGuard).

#include <functional>
#include <memory>
#include <string>

#include "engine/math/matrix.h"
#include "engine/velloc/lualibrary.h"

class WorldCommand;

class LuaCommand : public LuaLibrary
{
public:
    static constexpr const char* kName = "modcommand";
    bool Register(Velloc& state) override;

    // Sees every command the library hands to the world, before the world executes it (the
    // match summary counts them; tests read them). Null removes it.
    using Observer = std::function<void(const WorldCommand&)>;
    static void SetObserver(Observer observer);

    // Where the structures the construction functions plan go as ghosts: the planning
    // player's id, the structure blueprint's id, its art name and the ghost's transform. The
    // functions run inside the step; each ghost reaches the sink later, on the main thread,
    // as a call of the animator dispatch, so nothing of the presentation is made in the step.
    // The in-game interface keeps those of its local player. Null removes it (main thread).
    using PlannedStructureSink =
        std::function<void(uint32_t player, uint32_t blueprint, const std::string& art,
                           const Math::Matrix43f& transform)>;
    static void SetPlannedStructureSink(PlannedStructureSink sink);

    // Hands a command another library made to the world as this library's own functions do
    // (noted as a script command, observed, executed). A null command or a record that does
    // not pack is the script error `error`.
    static void IssueScriptCommand(std::unique_ptr<WorldCommand> command,
                                   const std::function<bool(WorldCommand&)>& pack,
                                   const char* error);
};
