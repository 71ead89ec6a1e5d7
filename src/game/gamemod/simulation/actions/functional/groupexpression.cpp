/*
 * Evaluate resolves both operands, fixes one kind for the result, and gathers items of that kind
 * into an Items set that MakeGroup turns back into a value. ForEachObject walks what an operand
 * holds, and ForEachItem sits on top of it to convert each object to the chosen kind. Union and
 * difference share this path and part only after the left side has been collected. Membership is
 * tested by linear search, so the cost grows with the product of the group sizes.
 */
#include "game/gamemod/simulation/actions/functional/groupexpression.h"

#include <algorithm>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/debug/format.h"

namespace FunctionalActions
{
namespace
{
// The items of one kind, without duplicates, in the order of addition.
struct Items
{
    Value::Kind kind = Value::VK_Invalid;
    std::vector<uint32_t> ids;
    PositionsGroup positions;

    void AddID(uint32_t id)
    {
        // The first occurrence keeps its place: adding 7, 3, 7 leaves 7, 3.
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
        {
            ids.push_back(id);
        }
    }
    void AddPosition(const Math::Vector3f& point)
    {
        // Coordinates are compared exactly, with no tolerance, so two points that differ by the
        // smallest step both stay.
        const auto same = [&point](const Math::Vector3f& other)
        { return other.x == point.x && other.y == point.y && other.z == point.z; };
        if (std::none_of(positions.begin(), positions.end(), same))
        {
            positions.push_back(point);
        }
    }
    bool HasID(uint32_t id) const { return std::find(ids.begin(), ids.end(), id) != ids.end(); }
    bool HasPosition(const Math::Vector3f& point) const
    {
        return std::any_of(
            positions.begin(), positions.end(),
            [&point](const Math::Vector3f& other)
            { return other.x == point.x && other.y == point.y && other.z == point.z; });
    }
};

// The kind depends on the operand's type and not on its contents. An empty squad group still
// counts as one, and on the left it makes a union turn the right side's entities into their
// squads.
Value::Kind KindOf(const Value& value)
{
    switch (value.GetKind())
    {
        case Value::VK_EntityGroup:
        case Value::VK_SquadGroup:
        case Value::VK_PositionsGroup:
            return value.GetKind();
        case Value::VK_Target:
            switch (value.GetTarget().GetKind())
            {
                case Target::TK_Entity:
                    return Value::VK_EntityGroup;
                case Target::TK_Squad:
                    return Value::VK_SquadGroup;
                case Target::TK_Position:
                    return Value::VK_PositionsGroup;
                default:
                    return Value::VK_Invalid;
            }
        default:
            return Value::VK_Invalid;
    }
}

const Entity* EntityOf(uint32_t id)
{
    return g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
}
const Squad* SquadOf(uint32_t id)
{
    return g_World != nullptr ? g_World->GetSquadFromID(id) : nullptr;
}

// Calls `add` with (entity, squad) for each object the operand stands for; the positions kind
// also takes the position of a target that is neither an entity nor a squad.
template <class AddEntity, class AddSquad, class AddPosition>
void ForEachObject(const Value& operand, const AddEntity& addEntity, const AddSquad& addSquad,
                   const AddPosition& addPosition)
{
    switch (operand.GetKind())
    {
        case Value::VK_EntityGroup:
            for (const uint32_t id : operand.GetEntityIDs())
            {
                // IDs that no longer resolve drop out here, so even the union of a group with
                // itself can come out smaller than the group.
                if (const Entity* entity = EntityOf(id))
                {
                    addEntity(*entity);
                }
            }
            return;
        case Value::VK_SquadGroup:
            for (const uint32_t id : operand.GetSquadIDs())
            {
                if (const Squad* squad = SquadOf(id))
                {
                    addSquad(*squad);
                }
            }
            return;
        case Value::VK_PositionsGroup:
            for (const Math::Vector3f& point : operand.GetPositions())
            {
                addPosition(point);
            }
            return;
        case Value::VK_Target:
        {
            const Target& target = operand.GetTarget();
            if (const Entity* entity = target.GetEntity())
            {
                addEntity(*entity);
            }
            else if (const Squad* squad = target.GetSquad())
            {
                addSquad(*squad);
            }
            else if (target.GetKind() == Target::TK_Position ||
                     target.GetKind() == Target::TK_Invalid)
            {
                addPosition(target.GetPosition());
            }
            return;
        }
        default:
            return;
    }
}

// The items of the kind the operand stands for, passed to `add` (an id or a position).
template <class AddID, class AddPoint>
void ForEachItem(const Value& operand, Value::Kind kind, const AddID& addID,
                 const AddPoint& addPoint)
{
    const auto onEntity = [&](const Entity& entity)
    {
        if (kind == Value::VK_EntityGroup)
        {
            addID(entity.GetID());
        }
        else if (kind == Value::VK_SquadGroup)
        {
            // An entity outside any squad, or whose squad no longer resolves, adds nothing to a
            // squad group. Several entities of one squad yield the same ID, which the set keeps
            // once.
            if (entity.GetSquadID() != Squad::InvalidID && SquadOf(entity.GetSquadID()) != nullptr)
            {
                addID(entity.GetSquadID());
            }
        }
        else
        {
            addPoint(entity.GetPosition());
        }
    };
    const auto onSquad = [&](const Squad& squad)
    {
        if (kind == Value::VK_EntityGroup)
        {
            for (const uint32_t id : squad.GetMemberIDs())
            {
                // Members are looked up too, so that only entities the world still knows enter the
                // result.
                if (EntityOf(id) != nullptr)
                {
                    addID(id);
                }
            }
        }
        else if (kind == Value::VK_SquadGroup)
        {
            addID(squad.GetID());
        }
        else
        {
            // The squad is wrapped in a target to obtain its position, so it gives the same point
            // as a target operand would.
            Target target;
            target.SetSquad(squad);
            addPoint(target.GetPosition());
        }
    };
    const auto onPosition = [&](const Math::Vector3f& point)
    {
        // A bare point cannot be turned into an entity or a squad, so it is dropped for those
        // kinds.
        if (kind == Value::VK_PositionsGroup)
        {
            addPoint(point);
        }
    };
    ForEachObject(operand, onEntity, onSquad, onPosition);
}

Items Collect(const Value& operand, Value::Kind kind)
{
    Items items;
    items.kind = kind;
    ForEachItem(
        operand, kind, [&items](uint32_t id) { items.AddID(id); },
        [&items](const Math::Vector3f& point) { items.AddPosition(point); });
    return items;
}

ValuePtr MakeGroup(Items&& items)
{
    // Evaluate has already returned for the invalid kind, which leaves positions as the only case
    // for the default branch. The items are moved out, so the set is spent afterwards.
    switch (items.kind)
    {
        case Value::VK_EntityGroup:
            return MakeValue(EntityGroup{std::move(items.ids)});
        case Value::VK_SquadGroup:
            return MakeValue(SquadGroup{std::move(items.ids)});
        default:
            return MakeValue(std::move(items.positions));
    }
}
}  // namespace

bool GroupSetExpression::Load(AttributesInterface& attributes)
{
    m_lhs = Value::Parse(attributes, "lhs");
    m_rhs = Value::Parse(attributes, "rhs");
    return true;
}

ValuePtr GroupSetExpression::Evaluate(const ContextMap& environment) const
{
    const ValuePtr lhs = ResolveValue(m_lhs, environment);
    const ValuePtr rhs = ResolveValue(m_rhs, environment);
    // The left operand decides whenever it has a kind. If only the right one has, a difference
    // normally ends as an empty group of that kind, not as Invalid.
    Value::Kind kind = KindOf(*lhs);
    if (kind == Value::VK_Invalid)
    {
        kind = KindOf(*rhs);
    }
    if (kind == Value::VK_Invalid)
    {
        return MakeInvalid();
    }
    Items result = Collect(*lhs, kind);
    if (!m_difference)
    {
        // The right items go into the set that already holds the left ones, so left order comes
        // first: 1, 2 with 2, 3 gives 1, 2, 3.
        ForEachItem(
            *rhs, kind, [&result](uint32_t id) { result.AddID(id); },
            [&result](const Math::Vector3f& point) { result.AddPosition(point); });
        return MakeGroup(std::move(result));
    }
    // The right side is converted to the result's kind before comparing. With entities 1, 2, 5 on
    // the left and a squad of 2 and 5 on the right, only 1 is kept.
    const Items removed = Collect(*rhs, kind);
    Items kept;
    kept.kind = kind;
    // The kind fills either the IDs or the positions, so one of these two loops has nothing to do.
    for (const uint32_t id : result.ids)
    {
        if (!removed.HasID(id))
        {
            kept.AddID(id);
        }
    }
    for (const Math::Vector3f& point : result.positions)
    {
        if (!removed.HasPosition(point))
        {
            kept.AddPosition(point);
        }
    }
    return MakeGroup(std::move(kept));
}

void GroupSetExpression::AppendDebugString(std::string& text) const
{
    // Both formats take the same two strings in the same order, which any change to either must
    // preserve.
    text += db::FormatUnchecked(m_difference ? "DifferenceGroup(%s, %s)" : "UnionGroup(%s, %s)",
                                OperandText(m_lhs).c_str(), OperandText(m_rhs).c_str());
}
}  // namespace FunctionalActions
