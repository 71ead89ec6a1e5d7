/*
 * Loads a list of timed action entries and turns them into steps for a running call. Load fills
 * sequence; validation, visiting and queries then walk it in order. Execute resolves the delays
 * and durations once, at launch, and passes the steps to Launch. The steps point into sequence, so
 * the entries must stay in place while a launched run still uses them.
 */
#include "game/gamemod/simulation/actions/functional/callsequential.h"

#include "engine/util/attrib/attributesinterface.h"
#include "game/gamemod/simulation/actions/functional/contextmap.h"

namespace FunctionalActions
{
bool CallSequential::Load(AttributesInterface& attributes)
{
    LoadExecuterAndTarget(attributes, GetReservedKeys().target);
    // Clearing first gives each entry a fresh start; resize alone would keep entries of an earlier
    // load.
    sequence.clear();
    attributes.EnterTable("sequential_actions");
    const size_t count = attributes.GetChildCount();
    sequence.resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        attributes.EnterChild(i);
        sequence[i].delay = ReadFloatValue("delay", attributes);
        sequence[i].duration = ReadFloatValue("duration", attributes);
        LoadActionListInTable(sequence[i].actions, attributes, ActionInfoRegistry::Global(),
                              "actions");
        attributes.LeaveTable();
    }
    attributes.LeaveTable();
    return true;
}

bool CallSequential::PostLoadValidate(const PropertyBagGroup& group)
{
    for (SequentialEntry& entry : sequence)
    {
        ValidateChildLists(group, {&entry.actions});
    }
    return true;
}

bool CallSequential::VisitChildren(IActionInfoCallback& callback) const
{
    for (const SequentialEntry& entry : sequence)
    {
        if (!VisitActionList(entry.actions, callback))
        {
            return false;
        }
    }
    return true;
}

bool CallSequential::Gather(const ConstOwnerPointer& owner, int32_t queryKind,
                            const ActionQueryOutput& output, int32_t mode) const
{
    // A mode other than these two is refused before the output is touched.
    if (mode != AGM_First && mode != AGM_All)
    {
        return false;
    }
    bool answered = false;
    for (const SequentialEntry& entry : sequence)
    {
        if (mode == AGM_First && GatherFirstFromActionList(entry.actions, owner, queryKind, output))
        {
            return true;
        }
        if (mode == AGM_All)
        {
            // The gather call stands left of the || so that it runs for each entry. With the
            // operands swapped, the first answer would short-circuit the rest.
            answered = GatherAllFromActionList(entry.actions, owner, queryKind, output) || answered;
        }
    }
    return answered;
}

std::unique_ptr<Action> CallSequential::Execute(const ConstOwnerPointer& owner,
                                                const Target& target,
                                                const ActionExecuteContext& context) const
{
    const Target executer = ResolveExecuter(owner, context);
    const Target resolved = ResolveTarget(target, context);
    if (!AcceptsExecuter(executer, resolved))
    {
        return nullptr;
    }
    std::vector<CallStep> steps;
    steps.reserve(sequence.size());
    for (const SequentialEntry& entry : sequence)
    {
        // Only the address of the action list is stored, while both times become plain tick counts
        // that later environment changes cannot alter.
        steps.push_back({&entry.actions, ResolveTicks(entry.delay, context),
                         ResolveTicks(entry.duration, context)});
    }
    return Launch(executer, resolved, context, std::move(steps));
}
}  // namespace FunctionalActions
