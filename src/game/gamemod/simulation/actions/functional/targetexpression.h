#pragma once

// The expressions over targets and positions: whether a target is valid, the position of a
// target, a position from three numbers, the sum and difference of two positions, and the
// empty groups and target. A target "with a position" is one of any kind but none, direction
// and player.
//
//   <types\actions\value_expressions\targets\create_position> { x = <...>, y = <...>, z = <...> }

#include <string>

#include "game/gamemod/simulation/actions/functional/expression.h"

namespace FunctionalActions
{
// Whether the target has a position to read.
bool TargetHasPosition(const Target& target);
// A position target at the point.
Target PositionTarget(const Math::Vector3f& point);

// The one "target" operand (ReadKeyOrExpression, default "_target") shared by the target
// expressions and most value getters; the derived class computes from the resolved value.
class SingleTargetExpression : public Expression
{
public:
    bool Load(AttributesInterface& attributes) override;
    ValuePtr Evaluate(const ContextMap& environment) const override;
    void AppendDebugString(std::string& text) const override;

protected:
    // "Name(%s)" by default.
    virtual const char* GetDebugFormat() const = 0;
    virtual ValuePtr EvaluateTarget(const Value& resolved) const = 0;
    const ValuePtr& GetOperand() const { return m_target; }

private:
    ValuePtr m_target;
};

// True for a Target value of any kind but none and invalid.
class IsValidTargetExpression final : public SingleTargetExpression
{
protected:
    const char* GetDebugFormat() const override { return "IsValidTarget(%s)"; }
    ValuePtr EvaluateTarget(const Value& resolved) const override;
};

// A position target at the target's position (not clamped); an empty target otherwise.
class GetPositionFromTarget final : public SingleTargetExpression
{
protected:
    const char* GetDebugFormat() const override { return "GetPositionFromTarget(target:%s)"; }
    ValuePtr EvaluateTarget(const Value& resolved) const override;
};

// "x", "y", "z" (ReadFloatValue): a position target clamped inside the world when all three
// are numbers, an empty target otherwise.
class CreatePosition final : public Expression
{
public:
    bool Load(AttributesInterface& attributes) override;
    ValuePtr Evaluate(const ContextMap& environment) const override;
    void AppendDebugString(std::string& text) const override;

private:
    ValuePtr m_x;
    ValuePtr m_y;
    ValuePtr m_z;
};

// "position_1" and "position_2" (ReadKeyOrExpression, default "it"): the component-wise sum or
// difference of two targets with positions, clamped inside the world; an empty target
// otherwise.
class PositionArithmetic final : public Expression
{
public:
    explicit PositionArithmetic(bool subtract) : m_subtract(subtract) {}

    bool Load(AttributesInterface& attributes) override;
    ValuePtr Evaluate(const ContextMap& environment) const override;
    void AppendDebugString(std::string& text) const override;

private:
    bool m_subtract;
    ValuePtr m_first;
    ValuePtr m_second;
};

// A new empty value of one kind: an entity, squad or positions group, or a target of kind none.
class EmptyValueExpression final : public Expression
{
public:
    explicit EmptyValueExpression(Value::Kind kind) : m_kind(kind) {}

    bool Load(AttributesInterface&) override { return true; }
    ValuePtr Evaluate(const ContextMap& environment) const override;
    void AppendDebugString(std::string& text) const override;

private:
    Value::Kind m_kind;
};
}  // namespace FunctionalActions
