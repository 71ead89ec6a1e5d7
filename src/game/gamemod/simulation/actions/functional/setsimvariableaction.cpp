/*
 * Writes one simulation variable of the resolved target, as a number or as a target. Load turns
 * the variable's name into an index, and Execute finds the holder's container and stores the value
 * under that index. The kind of the resolved value, not a setting, decides between the two forms.
 * The write is finished inside Execute, so it returns null in every case.
 */
#include "game/gamemod/simulation/actions/functional/setsimvariableaction.h"

#include <algorithm>
#include <string>

#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/functional/contextmap.h"
#include "game/gamemod/simulation/actions/functional/functionalaction.h"
#include "game/gamemod/simulation/actions/functional/valuegetter.h"
#include "game/gamemod/simulation/actions/setsimvaractioninfo.h"
#include "game/gamemod/simulation/propertybags/simvarcont.h"

namespace FunctionalActions
{
namespace
{
constexpr size_t kMaxNameLength = 256;

// The target variable of the index, inserted (empty) at its ordered place when absent.
Target& GetOrInsertTarget(SimVarCont& table, uint32_t index)
{
    // The search relies on the entries being ordered by index, and inserting at the found place
    // keeps them so. With indices 2, 5 and 9, a search for 7 stops at 9 and inserts before it,
    // giving 2, 5, 7, 9.
    auto at = std::lower_bound(table.targets.begin(), table.targets.end(), index,
                               [](const auto& entry, uint32_t key) { return entry.first < key; });
    if (at == table.targets.end() || at->first != index)
    {
        // The iterator is replaced by the one insert returns, since the insertion may invalidate
        // the old one.
        at = table.targets.insert(at, {index, Target()});
    }
    return at->second;
}
}  // namespace

bool SetSimVariableAction::Load(AttributesInterface& attributes)
{
    target = ReadTargetValue("target", attributes, Target());
    value = ReadFloatValue("value", attributes);
    std::string name;
    prop::GetStringWithDefault(attributes, "sim_variable", "", kMaxNameLength, name);
    variable = FindSimVariable(name);
    // Loading still succeeds with an unknown name; the negative index stays and makes Execute stop
    // before it writes.
    if (variable < 0)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(), "Invalid Sim Variable (%s).",
                              name.empty() ? "<invalid>" : name.c_str());
    }
    return true;
}

std::unique_ptr<Action> SetSimVariableAction::Execute(const ConstOwnerPointer&, const Target& given,
                                                      const ActionExecuteContext& context) const
{
    const Target holder = ResolveTargetOperand(target, given, context);
    if (holder.GetKind() == Target::TK_None)
    {
        ReportActionProblem("SetSimVariableAction invalid target error",
                            "Expected unit or player.");
        return nullptr;
    }
    SimVarCont* table = GetSimVarContainer(holder);
    if (table == nullptr)
    {
        ReportActionProblem("SetSimVariableAction invalid target error",
                            "Expected target with sim var container.");
        return nullptr;
    }
    // Must come before the cast below, which would turn -1 into a huge index.
    if (variable < 0)
    {
        return nullptr;  // reported at load
    }
    const auto index = static_cast<uint32_t>(variable);
    const ContextMap* environment = context.GetEnvironment().get();
    // An expression needs an environment to be resolved; without one the value is taken as it was
    // loaded.
    const ValuePtr resolved = environment != nullptr ? ResolveValue(value, *environment) : value;
    // A target value goes to the container's target entries and returns, so the numeric write
    // below is not reached.
    if (resolved->GetKind() == Value::VK_Target)
    {
        GetOrInsertTarget(*table, index) = resolved->GetTarget();
        return nullptr;
    }
    // Starts at 0, which is what gets stored when no number is read.
    float number = 0.0f;
    if (environment != nullptr)
    {
        GetFloatValue(resolved, *environment, number);
    }
    table->GetOrInsert(index) = number;
    return nullptr;
}
}  // namespace FunctionalActions
