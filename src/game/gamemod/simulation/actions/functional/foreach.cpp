/*
 * Execute turns a group value into a list of targets, builds one call frame per member and hands
 * the frames to a CallState with a single step, the action list. Whatever is shared by the runs
 * (the group, the timing, an executer or target that is not the member) is resolved first in the
 * caller's environment. The other methods pass the same action list to the shared list helpers for
 * validation, visiting and gathering.
 */
#include "game/gamemod/simulation/actions/functional/foreach.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/actions/functional/contextmap.h"
#include "game/gamemod/simulation/actions/functional/targetexpression.h"

namespace FunctionalActions
{
namespace
{
// Tests the operand as loaded, before any resolving. An expression that merely yields the value of
// "it" does not count, and is resolved once in the caller's environment.
bool IsItKey(const ValuePtr& value)
{
    return value != nullptr && value->GetKind() == Value::VK_Key &&
           value->GetKey() == GetReservedKeys().it;
}

// The members of a group value in group order, each as a target; none for other kinds.
std::vector<Target> Snapshot(const Value& group)
{
    std::vector<Target> members;
    switch (group.GetKind())
    {
        case Value::VK_EntityGroup:
            for (const uint32_t id : group.GetEntityIDs())
            {
                // An ID that the world no longer resolves is skipped, so a group of three with one
                // entity gone gives two runs. Without a world there are none.
                if (const Entity* entity =
                        g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr)
                {
                    members.emplace_back().SetEntity(*entity);
                }
            }
            break;
        case Value::VK_SquadGroup:
            for (const uint32_t id : group.GetSquadIDs())
            {
                if (const Squad* squad = g_World != nullptr ? g_World->GetSquadFromID(id) : nullptr)
                {
                    members.emplace_back().SetSquad(*squad);
                }
            }
            break;
        case Value::VK_PositionsGroup:
            for (const Math::Vector3f& point : group.GetPositions())
            {
                members.push_back(PositionTarget(point));
            }
            break;
        default:
            break;
    }
    return members;
}
}  // namespace

bool ForEach::Load(AttributesInterface& attributes)
{
    LoadExecuterAndTarget(attributes, GetReservedKeys().it);
    LoadTiming(attributes);
    group = ReadKeyOrExpression("in_group", attributes, GetReservedKeys().targets);
    LoadActionListInTable(actions, attributes, ActionInfoRegistry::Global(), "actions");
    return true;
}

bool ForEach::PostLoadValidate(const PropertyBagGroup& owner)
{
    return ValidateChildLists(owner, {&actions});
}

bool ForEach::VisitChildren(IActionInfoCallback& callback) const
{
    return VisitActionList(actions, callback);
}

bool ForEach::Gather(const ConstOwnerPointer& owner, int32_t queryKind,
                     const ActionQueryOutput& output, int32_t mode) const
{
    return GatherFromActionList(actions, owner, queryKind, output, mode);
}

std::unique_ptr<Action> ForEach::Execute(const ConstOwnerPointer& owner, const Target& target,
                                         const ActionExecuteContext& context) const
{
    const ContextMap* environment = context.GetEnvironment().get();
    if (environment == nullptr)
    {
        return nullptr;
    }
    // The caller's environment is used here, so in a nested loop an "it" inside the group operand
    // means the outer loop's member.
    const ValuePtr resolvedGroup = ResolveValue(group, *environment);
    // Delay and duration are resolved once, so every member gets the same ticks.
    const int32_t delay = ResolveTicks(m_delay, context);
    const int32_t duration = ResolveTicks(m_duration, context);
    const bool executerIsMember = IsItKey(m_executer);
    const bool targetIsMember = IsItKey(m_target);
    // When the member takes the role, this value serves only as the state's initial executer; the
    // frames below store the member instead. The target follows the same pattern.
    const Target initialExecuter =
        executerIsMember ? OwnerAsTarget(owner) : ResolveExecuter(owner, context);
    const Target initialTarget = targetIsMember ? target : ResolveTarget(target, context);

    const std::vector<Target> members = Snapshot(*resolvedGroup);
    if (members.empty())
    {
        return nullptr;
    }
    const ReservedKeys& keys = GetReservedKeys();
    // The vector gets its full size up front and never grows, so the reference to each frame stays
    // valid while it is filled.
    std::vector<CallFrame> frames(members.size());
    for (size_t i = 0; i < members.size(); ++i)
    {
        CallFrame& frame = frames[i];
        frame.environment = std::make_shared<ContextMap>();
        // Each member starts from its own copy, so the writes to the three reserved keys below
        // reach neither the caller's map nor another member's.
        CopyContextMap(*frame.environment, *environment);
        (*frame.environment)[keys.executer] =
            MakeValue(executerIsMember ? members[i] : initialExecuter);
        (*frame.environment)[keys.target] = MakeValue(targetIsMember ? members[i] : initialTarget);
        (*frame.environment)[keys.it] = MakeValue(members[i]);
        frame.context = DeeperContext(context);
        // This must follow the assignment above, which would otherwise overwrite the member's
        // environment with the one from the caller's context.
        frame.context.SetEnvironment(frame.environment);
        frame.fromEnvironment = true;
    }
    // The step receives the address of this object's list, not a copy of it.
    return std::make_unique<CallState>(initialExecuter, initialTarget, std::move(frames),
                                       std::vector<CallStep>{{&actions, delay, duration}});
}
}  // namespace FunctionalActions
