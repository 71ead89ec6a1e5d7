/*
 * Runs another blueprint's action list like a function call. Load keeps the blueprint and
 * PostLoadValidate fetches its bag; the methods that check, visit, gather and execute depend on
 * that bag and refuse without it. Execute builds a separate environment in a single CallFrame and
 * launches the list with it, while visiting and gathering walk the same list under a guard against
 * recursion.
 */
#include "game/gamemod/simulation/actions/functional/callinstance.h"

#include <string>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"

namespace FunctionalActions
{
namespace
{
constexpr size_t kMaxFunctionNameLength = 256;

// Sets a guard for its life.
class GuardScope
{
public:
    // The destructor sets the guard to false rather than to its earlier value, so create one only
    // after testing that the flag is not set.
    explicit GuardScope(bool& guard) : m_guard(guard) { m_guard = true; }
    ~GuardScope() { m_guard = false; }
    GuardScope(const GuardScope&) = delete;
    GuardScope& operator=(const GuardScope&) = delete;

private:
    bool& m_guard;
};
}  // namespace

bool CallInstance::Load(AttributesInterface& attributes)
{
    attributes.EnterTable("arguments");
    ReadNamedValueList(attributes, arguments);
    attributes.LeaveTable();
    LoadExecuterAndTarget(attributes, GetReservedKeys().target);
    LoadTiming(attributes);
    std::string name;
    prop::GetStringWithDefault(attributes, "function", "", kMaxFunctionNameLength, name);
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    function = !name.empty() && groups != nullptr ? groups->GetGroup(name) : nullptr;
    return true;
}

bool CallInstance::PostLoadValidate(const PropertyBagGroup&)
{
    // Load accepts a missing or unknown function name; it is refused here.
    if (function == nullptr)
    {
        return false;
    }
    bag = RequireActionInstanceBag(*function);
    return true;
}

bool CallInstance::CheckTarget(const ConstOwnerPointer&, const Target&) const
{
    return bag != nullptr;
}

bool CallInstance::VisitChildren(IActionInfoCallback& callback) const
{
    if (bag == nullptr)
    {
        return false;
    }
    if (m_visiting)
    {
        return true;  // a program that reaches itself is visited once
    }
    const GuardScope guard(m_visiting);
    return VisitActionList(bag->function, callback);
}

bool CallInstance::Gather(const ConstOwnerPointer& owner, int32_t queryKind,
                          const ActionQueryOutput& output, int32_t mode) const
{
    // Reaching this call again while it gathers ends that branch with false, where visiting
    // answers true.
    if (bag == nullptr || m_gathering)
    {
        return false;
    }
    const GuardScope guard(m_gathering);
    return GatherFromActionList(bag->function, owner, queryKind, output, mode);
}

std::unique_ptr<Action> CallInstance::Execute(const ConstOwnerPointer& owner, const Target& target,
                                              const ActionExecuteContext& context) const
{
    // The limit itself is allowed: depth 256 still runs and 257 is refused.
    if (!CheckTarget(owner, target) || context.GetCallDepth() > kMaxCallDepth)
    {
        return nullptr;
    }
    const Target executer = ResolveExecuter(owner, context);
    const Target resolved = ResolveTarget(target, context);
    if (!AcceptsExecuter(executer, resolved))
    {
        return nullptr;
    }
    // Resolved with the caller's context, so the arguments evaluated below cannot influence the
    // timing.
    const int32_t delay = ResolveTicks(m_delay, context);
    const int32_t duration = ResolveTicks(m_duration, context);

    std::vector<CallFrame> frames(1);
    CallFrame& frame = frames[0];
    // A map of its own keeps the entries written below out of the caller's environment.
    frame.environment = std::make_shared<ContextMap>();
    if (context.GetEnvironment() != nullptr)
    {
        CopyContextMap(*frame.environment, *context.GetEnvironment());
    }
    const ReservedKeys& keys = GetReservedKeys();
    (*frame.environment)[keys.executer] = MakeValue(executer);
    (*frame.environment)[keys.target] = MakeValue(resolved);
    // Evaluated after the two reserved keys are set, so arguments that read them get this call's
    // executer and target.
    EvaluateNamedValues(arguments, *frame.environment);
    frame.context = DeeperContext(context);
    frame.context.SetEnvironment(frame.environment);
    return Launch(executer, resolved, std::move(frames), {{&bag->function, delay, duration}});
}
}  // namespace FunctionalActions
