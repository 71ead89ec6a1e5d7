/*
 * Builds modifiers at run time and hands them to the plain ::ApplyModifiersAction, which does the
 * applying. Load keeps each definition apart from its value operand; Execute resolves the operands
 * in the caller's context, asks the ModifierManager for a modifier per resolved entry and runs the
 * result on the resolved target.
 */
#include "game/gamemod/simulation/actions/functional/applymodifiersaction.h"

#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/applymodifiersaction.h"
#include "game/gamemod/simulation/actions/functional/contextmap.h"
#include "game/gamemod/simulation/actions/functional/functionalaction.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"

namespace FunctionalActions
{
bool ApplyModifiersAction::Load(AttributesInterface& attributes)
{
    target = ReadTargetValue("target", attributes, Target());
    prop::GetBoolWithDefault(attributes, "permanent", false, permanent);
    source = attributes.GetRelativeName();
    // Cleared so that loading again replaces the entries instead of adding to them.
    entries.clear();
    if (!attributes.HasTable("modifiers"))
    {
        return true;
    }
    attributes.EnterTable("modifiers");
    for (size_t i = 0; i < attributes.GetChildCount(); ++i)
    {
        attributes.EnterChild(i);
        FunctionalModifierEntry entry;
        entry.value = ReadFloatValue("value", attributes);
        prop::GetStringWithDefault(attributes, "name", "nil", kMaxNameLength, entry.name);
        if (ReadModifierDefinition(attributes, entry.name, false, entry.definition))
        {
            entries.push_back(std::move(entry));
        }
        // Runs for a refused entry too; otherwise the next EnterChild would start one level too
        // deep.
        attributes.LeaveTable();
    }
    attributes.LeaveTable();
    return true;
}

std::unique_ptr<Action> ApplyModifiersAction::Execute(const ConstOwnerPointer& owner,
                                                      const Target& given,
                                                      const ActionExecuteContext& context) const
{
    const Target applied = ResolveTargetOperand(target, given, context);
    ::ApplyModifiersAction run;
    run.permanent = permanent;
    run.duration = 0;  // no limit: each stays while its target is valid
    ModifierManager* manager = ModifierManager::Instance();
    for (const FunctionalModifierEntry& entry : entries)
    {
        // The resolved value goes into a copy, because the stored entry is shared by later runs
        // that may resolve differently.
        Modifier::Definition definition = entry.definition;
        if (manager == nullptr || !ResolveNumber(entry.value, context, definition.value))
        {
            continue;
        }
        if (const Modifier* modifier =
                manager->GetOrCreateModifier(definition, entry.name, source.c_str()))
        {
            run.modifiers.push_back(modifier);
        }
    }
    // With three entries of which only the second fails to resolve, at most two modifiers arrive
    // here.
    return run.Run(owner, applied);
}
}  // namespace FunctionalActions
