#pragma once

// An expression of the functional action language: a node of an evaluation tree whose
// operands are values (constants, keys or further expressions). It is created by the value
// parser from its template name, loaded once, and never changed afterwards; Evaluate reads the
// operands and the environment, writes nothing, and returns a fresh value.

#include <string>

#include "game/gamemod/simulation/actions/functional/contextmap.h"
#include "game/gamemod/simulation/actions/functional/expressionprogram.h"
#include "game/gamemod/simulation/actions/functional/value.h"

class AttributesInterface;

namespace FunctionalActions
{
class Expression
{
public:
    virtual ~Expression() = default;

    // Reads the operands from the expression's own table.
    virtual bool Load(AttributesInterface& attributes) = 0;
    virtual ValuePtr Evaluate(const ContextMap& environment) const = 0;
    virtual void AppendDebugString(std::string& text) const = 0;

    // Evaluate read as a number (a Float, or an Int converted) or as a bool (the language's
    // bool rule): false when the result is not of such a kind. The operators answer without
    // making a value; the default evaluates.
    virtual bool EvaluateNumber(const ContextMap& environment, float& out) const;
    virtual bool EvaluateBool(const ContextMap& environment, bool& out) const;

    // Appends the expression's own operations to a program being compiled, read as asked;
    // false (and nothing appended) for expressions the program evaluates as they are.
    virtual bool AppendToProgram(ExpressionProgramBuilder& builder,
                                 ExpressionProgram::Reading reading) const;
};

// The printed form of an operand: its value's, or "<null>" for an empty operand.
std::string OperandText(const ValuePtr& operand);
}  // namespace FunctionalActions
