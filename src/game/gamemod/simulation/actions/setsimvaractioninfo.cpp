/*
 * Changes one number in the simulation variable table of an entity, a squad or a player. Load
 * turns the variable's name into a family index, GetSimVarContainer finds the table for the
 * target's kind, and Execute sets the value or lets Step move it up or down. Only a step can leave
 * a running SetSimVarActionState behind, and only when shouldUndo is set. ApplySimVarOperation
 * performs the same arithmetic on a table the caller already has.
 */
#include "game/gamemod/simulation/actions/setsimvaractioninfo.h"

#include <strings.h>
#include <string>

#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/setsimvaractionstate.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/modifierext.h"
#include "game/gamemod/simulation/extensions/squadmodifierext.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/simvarcont.h"
#include "game/gamemod/simulation/propertybags/simvarholder.h"

namespace
{
constexpr size_t kMaxTextLength = 256;

// The value after an increment or decrement of the variable's present value (0 when absent).
void Step(const SetSimVarActionInfo& action, SimVarCont& table)
{
    // Reading through GetSimVar first makes an absent variable count from 0: a decrement by 5 then
    // stores -5.
    const float old = table.GetSimVar(action.variable);
    // Whatever is not an increment is subtracted, so callers must rule out OP_Set before they get
    // here.
    table.GetOrInsert(action.variable) = action.operation == SetSimVarActionInfo::OP_Increment
                                             ? old + action.amount
                                             : old - action.amount;
}
}  // namespace

// Each kind has its own route to a table, and each step of a route is tested for null, so callers
// need only test the result. They do not own the table it points to.
SimVarCont* GetSimVarContainer(const Target& target)
{
    switch (target.GetKind())
    {
        case Target::TK_Entity:
        {
            const Entity* entity = target.GetEntity();
            EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
            auto* ext = controller != nullptr
                            ? ExtensionCast<ModifierExt*>(controller->QI(EXTID_Modifier))
                            : nullptr;
            return ext != nullptr ? &ext->GetSimVars() : nullptr;
        }
        case Target::TK_Squad:
        {
            const Squad* squad = target.GetSquad();
            SquadController* controller = squad != nullptr ? squad->GetController() : nullptr;
            auto* ext = controller != nullptr
                            ? ExtensionCast<SquadModifierExt*>(controller->QI(SEXTID_Modifier))
                            : nullptr;
            return ext != nullptr ? &ext->GetSimVars() : nullptr;
        }
        case Target::TK_Player:
        {
            // The cast gives null for a null player as well as for a player object that is no
            // SimVarHolder.
            auto* holder = dynamic_cast<SimVarHolder*>(target.GetPlayer());
            return holder != nullptr ? &holder->GetSimVars() : nullptr;
        }
        default:
            return nullptr;
    }
}

// Takes no notice of shouldUndo, since there is no state here that could undo anything.
void ApplySimVarOperation(const SetSimVarActionInfo& action, SimVarCont& table)
{
    switch (action.operation)
    {
        case SetSimVarActionInfo::OP_Set:
            table.GetOrInsert(action.variable) = action.amount;
            break;
        // Both share Step, which tells them apart by the operation itself.
        case SetSimVarActionInfo::OP_Increment:
        case SetSimVarActionInfo::OP_Decrement:
            Step(action, table);
            break;
        default:
            break;
    }
}

bool SetSimVarActionInfo::Load(AttributesInterface& attributes)
{
    prop::GetFloatWithDefault(attributes, "value", 0.0f, amount);
    prop::GetBoolWithDefault(attributes, "should_undo", true, shouldUndo);
    std::string name;
    prop::GetStringWithDefault(attributes, "sim_variable", "", kMaxTextLength, name);
    const FamilyManager* families = FamilyManager::Instance();
    const int32_t index =
        families != nullptr
            ? FindFamilyTypeIndex(families->GetFamily(FamilyManager::kSimVariable), name)
            : -1;
    // Covers a missing family manager as well as a name without an index. The test must come
    // before the cast, which would turn -1 into 4294967295.
    if (index < 0)
    {
        return false;
    }
    variable = static_cast<uint32_t>(index);
    std::string op;
    prop::GetStringWithDefault(attributes, "sim_var_op", "set", kMaxTextLength, op);
    // The default "set" is not compared: it falls through to OP_Set like other unmatched text, so
    // a misspelt operation still loads.
    operation = strcasecmp(op.c_str(), "increment") == 0   ? OP_Increment
                : strcasecmp(op.c_str(), "decrement") == 0 ? OP_Decrement
                                                           : OP_Set;
    return true;
}

bool SetSimVarActionInfo::CheckTarget(const ConstOwnerPointer&, const Target& target) const
{
    // A player passes on its kind alone; Execute still looks for the table and changes nothing if
    // there is none.
    return target.GetKind() == Target::TK_Player || GetSimVarContainer(target) != nullptr;
}

std::unique_ptr<Action> SetSimVarActionInfo::Execute(const ConstOwnerPointer& owner,
                                                     const Target& target,
                                                     const ActionExecuteContext&) const
{
    SimVarCont* table = GetSimVarContainer(target);
    if (table == nullptr)
    {
        return nullptr;
    }
    // The old value is overwritten without being kept, so a set returns no state even when
    // shouldUndo is true.
    if (operation == OP_Set)
    {
        table->GetOrInsert(variable) = amount;
        return nullptr;
    }
    // OP_Set has returned above, and Load yields no other operation than the two that Step
    // handles.
    Step(*this, *table);
    if (!shouldUndo)
    {
        return nullptr;
    }
    // The state gets this description, from which it knows what to undo: after an increment of 5,
    // the variable and the 5 are both found there.
    auto state = std::make_unique<SetSimVarActionState>(OwnerAsTarget(owner), target, *this);
    state->SetSavedSource(this);
    return state;
}

// The undo keeps nothing of its own: the amount and the variable are the description's.
std::unique_ptr<Action> SetSimVarActionInfo::RestoreRunning(const Target& owner,
                                                            const Target& target, fs::Chunky&) const
{
    // Unlike Execute, this does not call Step: it rebuilds the running state alone, because
    // stepping again would count the amount twice.
    return std::make_unique<SetSimVarActionState>(owner, target, *this);
}

std::unique_ptr<Action> SetSimVarActionInfo::ExecuteOnTarget(const Target&) const
{
    return nullptr;
}
