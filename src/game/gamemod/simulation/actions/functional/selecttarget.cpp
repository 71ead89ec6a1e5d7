/*
 * Evaluates to a target chosen from a group, or to the group of units close to a squad.
 * SelectTarget turns its blueprint priorities into a compact list at load; Evaluate then builds a
 * target for each member of the group, and Score sums the priorities for it against the
 * environment. CloseUnitsExpression goes from a target to its squad's controller and takes one of
 * that controller's two lists. Group ids are looked up in the world at each evaluation, so members
 * that no longer exist drop out.
 */
#include "game/gamemod/simulation/actions/functional/selecttarget.h"

#include <cmath>

#include "engine/base/asciicase.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/debug/content.h"
#include "engine/debug/format.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/functional/targetexpression.h"
#include "game/gamemod/simulation/actions/functional/valuegetter.h"
#include "game/gamemod/simulation/actions/setsimvaractioninfo.h"
#include "game/gamemod/simulation/controllers/modsquadcontroller.h"
#include "game/gamemod/simulation/propertybags/simvarcont.h"

namespace FunctionalActions
{
namespace
{
// The floor a score must beat. With weight -1 on squared distance, a member 200000 units away
// scores -4e10 and cannot be chosen, even if it is the only one.
constexpr float kLowestScore = -1e10f;
constexpr size_t kMaxNameLength = 256;
constexpr size_t kMaxKeyNameLength = 64;

void Report(const AttributesInterface& attributes, const std::string& text)
{
    dbContent::LogMessage(1, 2, attributes.GetRelativeName().c_str(), "%s", text.c_str());
}

// Gives an empty name a visible text in the log. The pointer may point into the argument, so it is
// valid only while that string lives unchanged.
const char* Shown(const std::string& text)
{
    return text.empty() ? "<invalid>" : text.c_str();
}
}  // namespace

bool SelectTarget::Load(AttributesInterface& attributes)
{
    m_targets = ReadKeyOrExpression("targets", attributes, GetReservedKeys().targets);
    // Cleared so that a repeated load does not add to the earlier priorities.
    m_priorities.clear();
    attributes.EnterTable("priorities");
    const size_t count = attributes.GetChildCount();
    m_priorities.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        attributes.EnterChild(i);
        Priority priority;
        prop::GetFloatWithDefault(attributes, "weight", 0.0f, priority.weight);
        // A zero weight could not change a sum, so the entry is dropped before its priority is
        // read.
        if (priority.weight == 0.0f)
        {
            Report(attributes, db::Format("Zero Weight at index (%d), Priority ignored.",
                                          static_cast<int32_t>(i)));
            // Only the child has been entered at this point, so one LeaveTable is enough; the
            // normal path below needs two.
            attributes.LeaveTable();
            continue;
        }
        std::string kind;
        // The kind is the value of "priority" itself, so it is read before that same name is
        // entered as a table for its fields.
        attributes.GetTableValue("priority", kind, kMaxNameLength);
        attributes.EnterTable("priority");
        const bool distance = base::EqualsNoCase(kind, "types\\priorities\\distance");
        if (distance || base::EqualsNoCase(kind, "types\\priorities\\distance_squared"))
        {
            priority.kind = distance ? PK_Distance : PK_DistanceSquared;
            std::string name;
            attributes.EnterTable("position_target");
            prop::GetStringWithDefault(attributes, "name", "it", kMaxKeyNameLength, name);
            attributes.LeaveTable();
            // The name becomes a dictionary key at load, so scoring looks the reference up without
            // handling strings.
            priority.reference = Dictionary::Instance().GetKey(name);
            m_priorities.push_back(priority);
        }
        else if (base::EqualsNoCase(kind, "types\\priorities\\has_simvar"))
        {
            priority.kind = PK_HasSimVariable;
            std::string name;
            prop::GetStringWithDefault(attributes, "sim_variable", "", kMaxNameLength, name);
            // A negative index means the name is unknown. Such a priority is reported and not
            // stored, which makes the cast to unsigned in Score valid.
            priority.simVariable = FindSimVariable(name);
            if (priority.simVariable >= 0)
            {
                m_priorities.push_back(priority);
            }
            else
            {
                Report(attributes, db::Format("Invalid Sim Variable (%s).", Shown(name)));
            }
        }
        else
        {
            Report(attributes, db::Format("Unsupported Priority Type (%s).", Shown(kind)));
        }
        // Leaves the "priority" table, then the child entered at the top of the loop, so the next
        // EnterChild starts from "priorities" again.
        attributes.LeaveTable();
        attributes.LeaveTable();
    }
    attributes.LeaveTable();
    return true;
}

// Adds up weight times value over the priorities. One that cannot be measured adds 0 and does not
// exclude the candidate, so with no usable priority the score is 0.
float SelectTarget::Score(const Target& candidate, const ContextMap& environment) const
{
    float score = 0.0f;
    for (const Priority& priority : m_priorities)
    {
        // A candidate without a variable container gets nothing from this priority.
        if (priority.kind == PK_HasSimVariable)
        {
            if (SimVarCont* table = GetSimVarContainer(candidate))
            {
                score +=
                    priority.weight * table->GetSimVar(static_cast<uint32_t>(priority.simVariable));
            }
            continue;
        }
        Target reference;
        // Both ends need a position before one is read, and the reference must be found in the
        // environment.
        if (!TargetHasPosition(candidate) ||
            !LookupEnvironmentTarget(priority.reference, environment, reference) ||
            !TargetHasPosition(reference))
        {
            continue;
        }
        const Math::Vector3f a = candidate.GetPosition();
        const Math::Vector3f b = reference.GetPosition();
        const float dx = a.x - b.x;
        const float dy = a.y - b.y;
        const float dz = a.z - b.z;
        const float squared = dx * dx + dy * dy + dz * dz;
        // Weight -1 prefers the nearest: offsets (3, 4, 0) and (6, 8, 0) give distances 5 and 10,
        // so scores -5 and -10, and the first wins. Squared, they give -25 and -100, which saves
        // the square root and keeps the order when this is the only priority.
        score += priority.weight * (priority.kind == PK_Distance ? std::sqrt(squared) : squared);
    }
    return score;
}

ValuePtr SelectTarget::Evaluate(const ContextMap& environment) const
{
    const ValuePtr group = ResolveValue(m_targets, environment);
    std::vector<Target> candidates;
    // The group kind decides how members become targets; other kinds of value give an empty
    // target.
    switch (group->GetKind())
    {
        case Value::VK_EntityGroup:
            for (const uint32_t id : group->GetEntityIDs())
            {
                if (const Entity* entity =
                        g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr)
                {
                    candidates.emplace_back().SetEntity(*entity);
                }
            }
            break;
        case Value::VK_SquadGroup:
            for (const uint32_t id : group->GetSquadIDs())
            {
                if (const Squad* squad = g_World != nullptr ? g_World->GetSquadFromID(id) : nullptr)
                {
                    candidates.emplace_back().SetSquad(*squad);
                }
            }
            break;
        case Value::VK_PositionsGroup:
            for (const Math::Vector3f& point : group->GetPositions())
            {
                candidates.push_back(PositionTarget(point));
            }
            break;
        default:
            return MakeValue(Target());
    }
    Target best;
    float bestScore = kLowestScore;
    for (const Target& candidate : candidates)
    {
        const float score = Score(candidate, environment);
        // Strictly greater, so a member listed twice cannot replace itself, and a NaN score fails
        // the comparison.
        if (score > bestScore)
        {
            best = candidate;
            bestScore = score;
        }
    }
    // Still the empty target when the group had no members or no score beat the floor.
    return MakeValue(best);
}

bool CloseUnitsExpression::Load(AttributesInterface& attributes)
{
    m_squad = ReadKeyOrExpression("for_squad", attributes, GetReservedKeys().executer);
    return true;
}

ValuePtr CloseUnitsExpression::Evaluate(const ContextMap& environment) const
{
    Target target;
    EntityGroup group;
    // Position targets and empty targets are turned away here, before a squad is looked for.
    if (GetTargetValue(m_squad, environment, target) &&
        (target.GetKind() == Target::TK_Entity || target.GetKind() == Target::TK_Squad))
    {
        const Squad* squad = GetTargetSquad(target);
        // The cast gives null for a missing controller as well as for one of another type, so one
        // check below covers both, and the result is then an empty group.
        const auto* controller =
            squad != nullptr ? dynamic_cast<const ModSquadController*>(squad->GetController())
                             : nullptr;
        if (controller != nullptr)
        {
            group.ids =
                (m_enemies ? controller->GetCloseEnemies() : controller->GetCloseAllies()).GetIDs();
        }
    }
    return MakeValue(std::move(group));
}

void CloseUnitsExpression::AppendDebugString(std::string& text) const
{
    text += db::FormatUnchecked(
        m_enemies ? "GetCloseEnemies(executer:%s)" : "GetCloseAllies(executer:%s)",
        OperandText(m_squad).c_str());
}
}  // namespace FunctionalActions
