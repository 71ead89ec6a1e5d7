#pragma once

// Calls a function of the scenario's scripts. The plain form calls "function_name" once,
// without arguments, when the action executes. The parameter form calls
// "function_name_params" with the executer and the target, and for as long as the function
// answers true keeps a running action that calls it again every update
// (VeskFunctionCallActionState); when both are given only the plain call is made.
//
//   <actions\ability\vesk_function_call> { function_name_params = "Scenario.KeepBurning" },
//
// Both names must be dotted paths of identifiers ("Name" or "Table.Name"): they are looked up
// in the scenario script state's tables, never compiled, and any other text refuses the load
// with a content message. A path that leads to nothing is ignored; one that leads to a value
// that is not a function, a script error and an answer that is neither a boolean nor a number
// are reported as fatal script errors.

#include <memory>
#include <string>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class VeskFunctionCallAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\vesk_function_call";
    static constexpr const char* kErrorFormat =
        "Error running function \"%s\" from VeskFunctionCallAction.";

    bool Load(AttributesInterface& attributes) override;
    // At least one name.
    bool CheckOwner(const ConstOwnerPointer& owner) const override;
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
    std::unique_ptr<Action> ExecuteOnTarget(const Target& target) const override;
    bool Gather(const ConstOwnerPointer&, int32_t, const ActionQueryOutput&, int32_t) const override
    {
        return false;
    }

    // Calls the parameter function with the executer (an entity, squad or player; anything
    // else is passed as a null entity) and the target (an entity, squad or position; any
    // other kind is a failure). Failures are reported; the answer is false for them.
    bool CallParameterFunction(const Target& executer, const Target& target) const;

    std::string functionName;
    std::string parameterFunctionName;
};
