/*
 * Computes targets and positions for the action language. Load stores operands, and Evaluate
 * resolves them in the given environment and returns a newly made value. Input that does not fit
 * is no error here: the position expressions answer with an empty target, which a caller can
 * detect with IsValidTargetExpression. Positions calculated from numbers or arithmetic are clamped
 * to the world before they are wrapped.
 */
#include "game/gamemod/simulation/actions/functional/targetexpression.h"

#include "engine/debug/format.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"

namespace FunctionalActions
{
// Callers test this before GetPosition, because a none, direction or player target holds no point
// to read.
bool TargetHasPosition(const Target& target)
{
    const Target::Kind kind = target.GetKind();
    return kind != Target::TK_None && kind != Target::TK_Direction && kind != Target::TK_Player;
}

Target PositionTarget(const Math::Vector3f& point)
{
    Target target;
    target.SetPosition(point);
    return target;
}

bool SingleTargetExpression::Load(AttributesInterface& attributes)
{
    m_target = ReadKeyOrExpression("target", attributes, GetReservedKeys().target);
    return true;
}

ValuePtr SingleTargetExpression::Evaluate(const ContextMap& environment) const
{
    // The dereference relies on ResolveValue returning a non-null pointer. That temporary pointer
    // lives until EvaluateTarget returns, so the derived class may use references into the value
    // but must not keep them.
    return EvaluateTarget(*ResolveValue(m_target, environment));
}

void SingleTargetExpression::AppendDebugString(std::string& text) const
{
    // The format comes from a virtual call and receives exactly one string, so each format used
    // here needs a single %s. A derived class with more arguments has to override this method too.
    text += db::FormatUnchecked(GetDebugFormat(), OperandText(m_target).c_str());
}

ValuePtr IsValidTargetExpression::EvaluateTarget(const Value& resolved) const
{
    // The kind is tested first because GetTarget also answers for other kinds, with the shared
    // empty target.
    return MakeValue(resolved.GetKind() == Value::VK_Target && resolved.GetTarget().IsSet());
}

ValuePtr GetPositionFromTarget::EvaluateTarget(const Value& resolved) const
{
    if (resolved.GetKind() == Value::VK_Target && TargetHasPosition(resolved.GetTarget()))
    {
        return MakeValue(PositionTarget(resolved.GetTarget().GetPosition()));
    }
    return MakeValue(Target());
}

bool CreatePosition::Load(AttributesInterface& attributes)
{
    m_x = ReadFloatValue("x", attributes);
    m_y = ReadFloatValue("y", attributes);
    m_z = ReadFloatValue("z", attributes);
    return true;
}

ValuePtr CreatePosition::Evaluate(const ContextMap& environment) const
{
    Math::Vector3f point;
    // Evaluation stops at the first coordinate that is no number, so a half-filled point is never
    // used.
    if (!GetFloatValue(m_x, environment, point.x) || !GetFloatValue(m_y, environment, point.y) ||
        !GetFloatValue(m_z, environment, point.z))
    {
        return MakeValue(Target());
    }
    GroundDynamicsUtils::ClampPositionInsideWorld(point);
    return MakeValue(PositionTarget(point));
}

void CreatePosition::AppendDebugString(std::string& text) const
{
    text += db::Format("CreatePosition(x:%s, y:%s, z:%s)", OperandText(m_x).c_str(),
                       OperandText(m_y).c_str(), OperandText(m_z).c_str());
}

bool PositionArithmetic::Load(AttributesInterface& attributes)
{
    m_first = ReadKeyOrExpression("position_1", attributes, GetReservedKeys().it);
    m_second = ReadKeyOrExpression("position_2", attributes, GetReservedKeys().it);
    return true;
}

ValuePtr PositionArithmetic::Evaluate(const ContextMap& environment) const
{
    Target first;
    Target second;
    // Both operands must resolve to targets and both must have a position; the order matters, as
    // the position test reads what GetTargetValue stored.
    if (!GetTargetValue(m_first, environment, first) ||
        !GetTargetValue(m_second, environment, second) || !TargetHasPosition(first) ||
        !TargetHasPosition(second))
    {
        return MakeValue(Target());
    }
    const Math::Vector3f a = first.GetPosition();
    const Math::Vector3f b = second.GetPosition();
    // With a = (5, 0, 2) and b = (1, 0, 3), subtracting gives (4, 0, -1) and adding gives (6, 0,
    // 5), each before clamping. Even a difference is treated as a world point, so it is clamped as
    // well.
    Math::Vector3f point = m_subtract ? Math::Vector3f{a.x - b.x, a.y - b.y, a.z - b.z}
                                      : Math::Vector3f{a.x + b.x, a.y + b.y, a.z + b.z};
    GroundDynamicsUtils::ClampPositionInsideWorld(point);
    return MakeValue(PositionTarget(point));
}

void PositionArithmetic::AppendDebugString(std::string& text) const
{
    text += db::FormatUnchecked(
        m_subtract ? "SubtractPositions(pos1:%s, pos2:%s)" : "AddPositions(pos1:%s, pos2:%s)",
        OperandText(m_first).c_str(), OperandText(m_second).c_str());
}

ValuePtr EmptyValueExpression::Evaluate(const ContextMap&) const
{
    switch (m_kind)
    {
        case Value::VK_EntityGroup:
            return MakeValue(EntityGroup{});
        case Value::VK_SquadGroup:
            return MakeValue(SquadGroup{});
        case Value::VK_PositionsGroup:
            return MakeValue(PositionsGroup{});
        // Any kind other than the three groups yields an empty target, matching the default in
        // AppendDebugString.
        default:
            return MakeValue(Target());
    }
}

void EmptyValueExpression::AppendDebugString(std::string& text) const
{
    switch (m_kind)
    {
        case Value::VK_EntityGroup:
            text += "EmptyEntityGroup()";
            return;
        case Value::VK_SquadGroup:
            text += "EmptySquadGroup()";
            return;
        case Value::VK_PositionsGroup:
            text += "EmptyPositionGroup()";
            return;
        default:
            text += "EmptyTarget()";
            return;
    }
}
}  // namespace FunctionalActions
