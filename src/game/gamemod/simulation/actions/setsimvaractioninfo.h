#pragma once

// Sets, increments or decrements a simulation variable of an entity, a squad or a player; an
// increment or decrement may be undone by its running state.
//
//   <actions\ability\set_sim_var_action> { sim_variable = "zeal", value = 5,
//                                          sim_var_op = "increment", should_undo = true },

#include <cstdint>
#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class SimVarCont;

class SetSimVarActionInfo final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\set_sim_var_action";

    enum Operation : int32_t
    {
        OP_Set = 0,
        OP_Increment = 1,
        OP_Decrement = 2,
    };

    // "value" (0), "should_undo" (true), "sim_variable" (an index of the "sim_variable"
    // family; false for an unknown name) and "sim_var_op" ("increment" and "decrement",
    // ignoring case; any other text sets).
    bool Load(AttributesInterface& attributes) override;
    // An entity with a ModifierExt, a squad with a SquadModifierExt, or any player.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    // Changes the target's variable; a SetSimVarActionState for an increment or decrement
    // that should be undone, else none.
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
    // A saved game's running action, as Execute left it.
    std::unique_ptr<Action> RestoreRunning(const Target& owner, const Target& target,
                                           fs::Chunky& chunky) const override;
    // Does nothing.
    std::unique_ptr<Action> ExecuteOnTarget(const Target& target) const override;

    uint32_t variable = 0;
    float amount = 0.0f;
    int32_t operation = OP_Set;
    bool shouldUndo = true;
};

// The variable table of an entity (its ModifierExt), a squad (its SquadModifierExt) or a player;
// null for other kinds and for a missing object or extension.
SimVarCont* GetSimVarContainer(const Target& target);
// The action's operation on the table, without any state (replaying stored actions); an
// unknown operation changes nothing.
void ApplySimVarOperation(const SetSimVarActionInfo& action, SimVarCont& table);
