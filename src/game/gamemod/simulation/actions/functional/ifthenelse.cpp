/*
 * Holds two child action lists and starts one of them through Launch. Load fills the condition and
 * both lists, and validation, visiting and gathering are given both, because the choice between
 * them is made only in Execute. Timing read by Load is turned into ticks at execution and goes
 * with the chosen list.
 */
#include "game/gamemod/simulation/actions/functional/ifthenelse.h"

#include "game/gamemod/simulation/actions/functional/contextmap.h"

namespace FunctionalActions
{
bool IfThenElse::Load(AttributesInterface& attributes)
{
    LoadExecuterAndTarget(attributes, GetReservedKeys().target);
    LoadTiming(attributes);
    condition = ReadBoolValue("condition", attributes);
    LoadActionListInTable(thenActions, attributes, ActionInfoRegistry::Global(), "then");
    LoadActionListInTable(elseActions, attributes, ActionInfoRegistry::Global(), "else");
    return true;
}

bool IfThenElse::PostLoadValidate(const PropertyBagGroup& group)
{
    return ValidateChildLists(group, {&thenActions, &elseActions});
}

bool IfThenElse::VisitChildren(IActionInfoCallback& callback) const
{
    // A false from the first list ends the visit, so the "else" list is not reached.
    return VisitActionList(thenActions, callback) && VisitActionList(elseActions, callback);
}

bool IfThenElse::Gather(const ConstOwnerPointer& owner, int32_t queryKind,
                        const ActionQueryOutput& output, int32_t mode) const
{
    if (mode == AGM_First)
    {
        return GatherFirstFromActionList(thenActions, owner, queryKind, output) ||
               GatherFirstFromActionList(elseActions, owner, queryKind, output);
    }
    if (mode == AGM_All)
    {
        // The "then" result is stored first so that the "else" list is gathered even when "then"
        // already gave something; a plain || of the two calls would skip it.
        const bool fromThen = GatherAllFromActionList(thenActions, owner, queryKind, output);
        return GatherAllFromActionList(elseActions, owner, queryKind, output) || fromThen;
    }
    return false;
}

std::unique_ptr<Action> IfThenElse::Execute(const ConstOwnerPointer& owner, const Target& target,
                                            const ActionExecuteContext& context) const
{
    const Target executer = ResolveExecuter(owner, context);
    const Target resolved = ResolveTarget(target, context);
    // Starts false so that a condition which gives no value selects the "else" list.
    bool holds = false;
    GetBoolValue(condition, context.GetEnvironment().get(), holds);
    if (!AcceptsExecuter(executer, resolved))
    {
        return nullptr;
    }
    return Launch(executer, resolved, context,
                  {{holds ? &thenActions : &elseActions, ResolveTicks(m_delay, context),
                    ResolveTicks(m_duration, context)}});
}
}  // namespace FunctionalActions
