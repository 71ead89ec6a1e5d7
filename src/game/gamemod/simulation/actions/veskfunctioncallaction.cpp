/*
 * Bridges actions to functions of the scenario's scripts. Load accepts the names, Execute makes
 * the first call through the ScenarioScriptHost singleton, and for the parameter form
 * CallParameterFunction is shared with the running state, which repeats it on each update. Without
 * a host nothing is called and no action starts.
 */
#include "game/gamemod/simulation/actions/veskfunctioncallaction.h"

#include "engine/debug/content.h"
#include "engine/debug/format.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/scenarioscripthost.h"
#include "game/gamemod/simulation/actions/veskfunctioncallactionstate.h"

namespace
{
// The name of the key, or false (with the content message) for text that is not a path.
bool ReadPath(AttributesInterface& attributes, const char* key, std::string& out)
{
    prop::GetStringWithDefault(attributes, key, "", ScenarioScriptHost::kMaxPathLength, out);
    // An empty name is acceptable here, since either form may be left out; CheckOwner later
    // requires one of the two.
    if (out.empty() || IsScriptFunctionPath(out))
    {
        return true;
    }
    dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                          attributes.GetRelativeName().c_str(),
                          "VeskFunctionCallAction: %s \"%s\" is not a script function name (a "
                          "dotted path of identifiers, such as Name or Table.Name)",
                          key, out.c_str());
    // Clearing the refused text keeps it from ever being looked up as a function, even if the
    // caller goes on using the action.
    out.clear();
    return false;
}

void Report(ScenarioScriptHost& host, const std::string& name)
{
    host.FatalError(db::Format(VeskFunctionCallAction::kErrorFormat, name.c_str()));
}

ScriptArgument ExecuterArgument(const Target& executer)
{
    // The argument starts out describing an entity, so the entity case only fills in the pointer,
    // and the default case leaves it null.
    ScriptArgument argument;
    switch (executer.GetKind())
    {
        case Target::TK_Entity:
            argument.entity = executer.GetEntity();
            break;
        case Target::TK_Squad:
            argument.kind = ScriptArgument::SA_Squad;
            argument.squad = executer.GetSquad();
            break;
        case Target::TK_Player:
            argument.kind = ScriptArgument::SA_Player;
            argument.player = executer.GetPlayer();
            break;
        default:
            break;  // a null entity
    }
    return argument;
}

// Returns false for kinds the scripts cannot receive as a target, a player among them; the caller
// turns that into a reported failure.
bool TargetArgument(const Target& target, ScriptArgument& out)
{
    switch (target.GetKind())
    {
        case Target::TK_Entity:
            out.entity = target.GetEntity();
            return true;
        case Target::TK_Squad:
            out.kind = ScriptArgument::SA_Squad;
            out.squad = target.GetSquad();
            return true;
        case Target::TK_Position:
            out.kind = ScriptArgument::SA_Position;
            out.position = target.GetPosition();
            return true;
        default:
            return false;
    }
}
}  // namespace

bool VeskFunctionCallAction::Load(AttributesInterface& attributes)
{
    // Both names are read before the results are combined, so a bad first name does not hide the
    // message about a bad second one.
    const bool plain = ReadPath(attributes, "function_name", functionName);
    const bool withParameters = ReadPath(attributes, "function_name_params", parameterFunctionName);
    return plain && withParameters;
}

bool VeskFunctionCallAction::CheckOwner(const ConstOwnerPointer&) const
{
    return !functionName.empty() || !parameterFunctionName.empty();
}

bool VeskFunctionCallAction::CheckTarget(const ConstOwnerPointer& owner, const Target&) const
{
    return CheckOwner(owner);
}

bool VeskFunctionCallAction::CallParameterFunction(const Target& executer,
                                                   const Target& target) const
{
    // The name is checked again on each call because the field is public and can be set without
    // going through Load.
    ScenarioScriptHost* host = ScenarioScriptHost::Instance();
    if (host == nullptr || !IsScriptFunctionPath(parameterFunctionName))
    {
        return false;
    }
    ScriptArgument second;
    if (!TargetArgument(target, second))
    {
        Report(*host, parameterFunctionName);
        return false;
    }
    // The second argument is built before this call, so a target of an unsupported kind is
    // reported without the script running.
    switch (host->CallPredicate(parameterFunctionName, ExecuterArgument(executer), second))
    {
        case ScenarioScriptHost::CR_True:
            return true;
        case ScenarioScriptHost::CR_False:
        case ScenarioScriptHost::CR_NoFunction:  // nothing there: false, without a message
            return false;
        default:
            Report(*host, parameterFunctionName);
            return false;
    }
}

std::unique_ptr<Action> VeskFunctionCallAction::Execute(const ConstOwnerPointer& owner,
                                                        const Target& target,
                                                        const ActionExecuteContext&) const
{
    if (!CheckTarget(owner, target))
    {
        return nullptr;
    }
    ScenarioScriptHost* host = ScenarioScriptHost::Instance();
    if (host == nullptr)
    {
        return nullptr;
    }
    // The plain form is finished within this call: it returns null whatever the outcome, so no
    // state is left to update. A missing function stays silent, and results other than CR_True are
    // reported.
    if (!functionName.empty())
    {
        const ScenarioScriptHost::CallResult result = host->CallPlain(functionName);
        if (result != ScenarioScriptHost::CR_NoFunction && result != ScenarioScriptHost::CR_True)
        {
            Report(*host, functionName);
        }
        return nullptr;
    }
    // An entity owner whose entity is gone ends the parameter form before the script is called.
    if (owner.GetKind() == ConstOwnerPointer::OP_Entity && owner.GetEntity() == nullptr)
    {
        return nullptr;
    }
    const Target executer = OwnerAsTarget(owner);
    // This is already the first call of the function. A state is created only when it answers
    // true, so a function that answers false at once is called a single time.
    if (!CallParameterFunction(executer, target))
    {
        return nullptr;
    }
    // The state keeps a reference to this action, so the action must outlive it.
    return std::make_unique<VeskFunctionCallActionState>(executer, target, *this);
}

std::unique_ptr<Action> VeskFunctionCallAction::ExecuteOnTarget(const Target& target) const
{
    return Execute(ConstOwnerPointer(), target, DefaultActionExecuteContext());
}
