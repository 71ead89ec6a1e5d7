#pragma once

// The arithmetic, boolean and comparison expressions: one or two operands read by the
// operator's reader and combined by the operator. Numbers are read as 32-bit floats (an Int is
// converted, anything else counts as 0) and every arithmetic result is a new Float; booleans are
// read by the language's bool rule (anything unreadable counts as false) and both operands are
// always evaluated; comparisons read numbers and give a new Bool. Each operator compiles the
// operator tree below it when it loads (expressionprogram.h) and runs that program; a tree too
// big for one program walks its operands.
//
//   <types\actions\value_expressions\numeric\div> { lhs = <...> {...}, rhs = <...> {...} }

#include <memory>
#include <string>
#include <type_traits>

#include "engine/debug/format.h"
#include "game/gamemod/simulation/actions/functional/expression.h"
#include "game/gamemod/simulation/actions/functional/expressionprogram.h"

namespace FunctionalActions
{
namespace Operators
{
// Operands read as numbers (ReadIntValue: a wrong operand becomes the Int 0).
struct NumberOperand
{
    using Type = float;
    static constexpr ExpressionProgram::Reading kReading = ExpressionProgram::Reading::Number;
    static ValuePtr Read(const char* name, AttributesInterface& attributes)
    {
        return ReadIntValue(name, attributes);
    }
    static float Get(const ValuePtr& operand, const ContextMap& environment)
    {
        float number = 0.0f;
        GetFloatValue(operand, environment, number);
        return number;
    }
};
// Operands read as booleans (ReadBoolValue: a wrong operand becomes false).
struct BoolOperand
{
    using Type = bool;
    static constexpr ExpressionProgram::Reading kReading = ExpressionProgram::Reading::Bool;
    static ValuePtr Read(const char* name, AttributesInterface& attributes)
    {
        return ReadBoolValue(name, attributes);
    }
    static bool Get(const ValuePtr& operand, const ContextMap& environment)
    {
        bool flag = false;
        GetBoolValue(operand, environment, flag);
        return flag;
    }
};

struct Add : NumberOperand
{
    static constexpr ExpressionProgram::Op kCode = ExpressionProgram::Op::Add;
    static constexpr const char* kFormat = "+(%s, %s)";
    static float Apply(float lhs, float rhs) { return lhs + rhs; }
};
struct Subtract : NumberOperand
{
    static constexpr ExpressionProgram::Op kCode = ExpressionProgram::Op::Subtract;
    static constexpr const char* kFormat = "-(%s, %s)";
    static float Apply(float lhs, float rhs) { return lhs - rhs; }
};
struct Multiply : NumberOperand
{
    static constexpr ExpressionProgram::Op kCode = ExpressionProgram::Op::Multiply;
    static constexpr const char* kFormat = "*(%s, %s)";
    static float Apply(float lhs, float rhs) { return lhs * rhs; }
};
// A divisor within 0.000001 of zero becomes +0.000001 (also for -0) or -0.000001; NaN stays.
struct Divide : NumberOperand
{
    static constexpr ExpressionProgram::Op kCode = ExpressionProgram::Op::Divide;
    static constexpr const char* kFormat = "/(%s, %s)";
    static float Apply(float lhs, float rhs)
    {
        constexpr float kSmallest = 0.000001f;
        if ((rhs < 0.0f ? -rhs : rhs) <= kSmallest)
        {
            rhs = rhs < 0.0f ? -kSmallest : kSmallest;
        }
        return lhs / rhs;
    }
};
// Ties and NaN give the left operand.
struct Min : NumberOperand
{
    static constexpr ExpressionProgram::Op kCode = ExpressionProgram::Op::Min;
    static constexpr const char* kFormat = "min(%s, %s)";
    static float Apply(float lhs, float rhs) { return lhs > rhs ? rhs : lhs; }
};
struct Max : NumberOperand
{
    static constexpr ExpressionProgram::Op kCode = ExpressionProgram::Op::Max;
    static constexpr const char* kFormat = "max(%s, %s)";
    static float Apply(float lhs, float rhs) { return rhs > lhs ? rhs : lhs; }
};
struct Negate : NumberOperand
{
    static constexpr ExpressionProgram::Op kCode = ExpressionProgram::Op::Negate;
    static constexpr const char* kFormat = "-(%s)";
    static float Apply(float operand) { return -operand; }
};
struct And : BoolOperand
{
    static constexpr ExpressionProgram::Op kCode = ExpressionProgram::Op::And;
    static constexpr const char* kFormat = "And(%s, %s)";
    static bool Apply(bool lhs, bool rhs) { return lhs && rhs; }
};
struct Or : BoolOperand
{
    static constexpr ExpressionProgram::Op kCode = ExpressionProgram::Op::Or;
    static constexpr const char* kFormat = "Or(%s, %s)";
    static bool Apply(bool lhs, bool rhs) { return lhs || rhs; }
};
struct Not : BoolOperand
{
    static constexpr ExpressionProgram::Op kCode = ExpressionProgram::Op::Not;
    static constexpr const char* kFormat = "Not(%s)";
    static bool Apply(bool operand) { return !operand; }
};
struct Equal : NumberOperand
{
    static constexpr ExpressionProgram::Op kCode = ExpressionProgram::Op::Equal;
    static constexpr const char* kFormat = "==(%s, %s)";
    static bool Apply(float lhs, float rhs) { return lhs == rhs; }
};
struct GreaterThan : NumberOperand
{
    static constexpr ExpressionProgram::Op kCode = ExpressionProgram::Op::GreaterThan;
    static constexpr const char* kFormat = ">(%s, %s)";
    static bool Apply(float lhs, float rhs) { return lhs > rhs; }
};
struct GreaterThanEqual : NumberOperand
{
    static constexpr ExpressionProgram::Op kCode = ExpressionProgram::Op::GreaterThanEqual;
    static constexpr const char* kFormat = ">=(%s, %s)";
    static bool Apply(float lhs, float rhs) { return lhs >= rhs; }
};
struct LessThan : NumberOperand
{
    static constexpr ExpressionProgram::Op kCode = ExpressionProgram::Op::LessThan;
    static constexpr const char* kFormat = "<(%s, %s)";
    static bool Apply(float lhs, float rhs) { return lhs < rhs; }
};
struct LessThanEqual : NumberOperand
{
    static constexpr ExpressionProgram::Op kCode = ExpressionProgram::Op::LessThanEqual;
    static constexpr const char* kFormat = "<=(%s, %s)";
    static bool Apply(float lhs, float rhs) { return lhs <= rhs; }
};

// How a result answers the allocation-free reads: a Float result is a number, and by the bool
// rule true exactly when it is zero; a Bool result is no number.
inline bool AnswerNumber(float result, float& out)
{
    out = result;
    return true;
}
inline bool AnswerNumber(bool, float&)
{
    return false;
}
inline bool AnswerBool(float result, bool& out)
{
    out = result == 0.0f;
    return true;
}
inline bool AnswerBool(bool result, bool& out)
{
    out = result;
    return true;
}

// The result of an operator from its program's register (a boolean is 1 or 0).
template <class Result>
Result FromRegister(float value)
{
    if constexpr (std::is_same_v<Result, bool>)
    {
        return value != 0.0f;
    }
    else
    {
        return value;
    }
}
}  // namespace Operators

// What both operator expressions share: the tree below them compiled once into a program at
// load, run in place of walking the operands; `Derived` gives its operands to the program
// (AppendOwn) and walks them when there is no program (Walk).
template <class Derived, class Result>
class CompiledOperatorExpression : public Expression
{
public:
    ValuePtr Evaluate(const ContextMap& environment) const override
    {
        return MakeValue(Compute(environment));
    }
    bool EvaluateNumber(const ContextMap& environment, float& out) const override
    {
        return Operators::AnswerNumber(Compute(environment), out);
    }
    bool EvaluateBool(const ContextMap& environment, bool& out) const override
    {
        return Operators::AnswerBool(Compute(environment), out);
    }
    bool AppendToProgram(ExpressionProgramBuilder& builder,
                         ExpressionProgram::Reading reading) const override
    {
        Self().AppendOwn(builder);
        builder.Read(reading);
        return true;
    }

protected:
    // Once the operands are read.
    void Compile()
    {
        ExpressionProgramBuilder builder;
        Self().AppendOwn(builder);
        m_program = builder.Finish();
    }

private:
    const Derived& Self() const { return static_cast<const Derived&>(*this); }
    Result Compute(const ContextMap& environment) const
    {
        if (m_program != nullptr)
        {
            return Operators::FromRegister<Result>(m_program->Run(environment));
        }
        return Self().Walk(environment);
    }

    std::unique_ptr<const ExpressionProgram> m_program;
};

// "lhs" and "rhs" combined by the operator.
template <class Operator>
class BinaryOperatorExpression final
    : public CompiledOperatorExpression<BinaryOperatorExpression<Operator>,
                                        decltype(Operator::Apply(typename Operator::Type{},
                                                                 typename Operator::Type{}))>
{
public:
    bool Load(AttributesInterface& attributes) override
    {
        m_lhs = Operator::Read("lhs", attributes);
        m_rhs = Operator::Read("rhs", attributes);
        this->Compile();
        return true;
    }
    void AppendDebugString(std::string& text) const override
    {
        text += db::FormatUnchecked(Operator::kFormat, OperandText(m_lhs).c_str(),
                                    OperandText(m_rhs).c_str());
    }
    void AppendOwn(ExpressionProgramBuilder& builder) const
    {
        builder.PushOperand(m_lhs, Operator::kReading);
        builder.PushOperand(m_rhs, Operator::kReading);
        builder.Apply(Operator::kCode, 2);
    }
    auto Walk(const ContextMap& environment) const
    {
        // Both operands are evaluated, left first: no short-circuit.
        const auto lhs = Operator::Get(m_lhs, environment);
        const auto rhs = Operator::Get(m_rhs, environment);
        return Operator::Apply(lhs, rhs);
    }

private:
    ValuePtr m_lhs;
    ValuePtr m_rhs;
};

// "lhs" alone, changed by the operator.
template <class Operator>
class UnaryOperatorExpression final
    : public CompiledOperatorExpression<UnaryOperatorExpression<Operator>,
                                        decltype(Operator::Apply(typename Operator::Type{}))>
{
public:
    bool Load(AttributesInterface& attributes) override
    {
        m_operand = Operator::Read("lhs", attributes);
        this->Compile();
        return true;
    }
    void AppendDebugString(std::string& text) const override
    {
        text += db::FormatUnchecked(Operator::kFormat, OperandText(m_operand).c_str());
    }
    void AppendOwn(ExpressionProgramBuilder& builder) const
    {
        builder.PushOperand(m_operand, Operator::kReading);
        builder.Apply(Operator::kCode, 1);
    }
    auto Walk(const ContextMap& environment) const
    {
        return Operator::Apply(Operator::Get(m_operand, environment));
    }

private:
    ValuePtr m_operand;
};

using AddExpression = BinaryOperatorExpression<Operators::Add>;
using SubtractExpression = BinaryOperatorExpression<Operators::Subtract>;
using MultiplyExpression = BinaryOperatorExpression<Operators::Multiply>;
using DivideExpression = BinaryOperatorExpression<Operators::Divide>;
using MinExpression = BinaryOperatorExpression<Operators::Min>;
using MaxExpression = BinaryOperatorExpression<Operators::Max>;
using NegateExpression = UnaryOperatorExpression<Operators::Negate>;
using AndExpression = BinaryOperatorExpression<Operators::And>;
using OrExpression = BinaryOperatorExpression<Operators::Or>;
using NotExpression = UnaryOperatorExpression<Operators::Not>;
using EqualExpression = BinaryOperatorExpression<Operators::Equal>;
using GreaterThanExpression = BinaryOperatorExpression<Operators::GreaterThan>;
using GreaterThanEqualExpression = BinaryOperatorExpression<Operators::GreaterThanEqual>;
using LessThanExpression = BinaryOperatorExpression<Operators::LessThan>;
using LessThanEqualExpression = BinaryOperatorExpression<Operators::LessThanEqual>;
}  // namespace FunctionalActions
