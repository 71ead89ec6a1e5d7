#pragma once

// The compiled form of an operator expression: the tree of arithmetic, boolean and comparison
// operators below it, flattened when it loads into a short list of register operations.
// Constants sit in registers filled by one copy, operators over constants alone are folded
// into one constant, each variable is looked up once per run, and operands of other kinds
// (value getters, target queries...) are evaluated by their own expression, in the tree's
// order. A run makes no values and allocates nothing; its results are the bits the tree gives,
// since every operator runs the same function on the same operands.
//
// Registers hold floats; a boolean is 1 or 0.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/util/dictionary.h"
#include "game/gamemod/simulation/actions/core/environment.h"

namespace FunctionalActions
{
class ExpressionProgram
{
public:
    // The operations. The first fifteen are the operators' own.
    enum class Op : uint8_t
    {
        Add,
        Subtract,
        Multiply,
        Divide,
        Min,
        Max,
        Negate,
        And,
        Or,
        Not,
        Equal,
        GreaterThan,
        GreaterThanEqual,
        LessThan,
        LessThanEqual,
        IsZero,        // a number read by the bool rule
        EvaluateRead,  // an operand evaluated by its own expression
    };
    // How an operand is read: as a number (anything else is 0) or by the bool rule.
    enum class Reading : uint8_t
    {
        Number,
        Bool,
    };

    // Runs the program: a number result, or a boolean one as 1 or 0.
    float Run(const ContextMap& environment) const;
    bool HasBoolResult() const { return m_boolResult; }

private:
    friend class ExpressionProgramBuilder;

    struct Instruction
    {
        Op op;
        uint8_t result;
        uint8_t lhs;  // for EvaluateRead: the index into m_evaluated
        uint8_t rhs;
    };
    struct VariableRead
    {
        Dictionary::Key key;
        Reading reading;
    };
    struct EvaluatedRead
    {
        ValuePtr operand;
        Reading reading;
    };

    // Registers: the constants, then the variables, then one per instruction.
    std::vector<float> m_constants;
    std::vector<VariableRead> m_variables;
    std::vector<EvaluatedRead> m_evaluated;
    std::vector<Instruction> m_code;
    uint8_t m_resultRegister = 0;
    bool m_boolResult = false;
};

// Builds a program in operand order: operands are pushed, operators take theirs from the top
// and push their result. The operator expressions drive it (Expression::AppendToProgram).
class ExpressionProgramBuilder
{
public:
    // The register file's size; a tree that needs more is not compiled and walks itself.
    static constexpr size_t kMaxRegisters = 256;

    // A constant, a variable, an operator sub-tree inlined, or any other operand evaluated.
    void PushOperand(const ValuePtr& operand, ExpressionProgram::Reading reading);
    // Replaces the top `arity` entries (one or two) by the operation's result.
    void Apply(ExpressionProgram::Op op, int arity);
    // Converts the top entry from its kind to the reading asked for: a number read by the bool
    // rule is true when zero; a boolean read as a number is 0.
    void Read(ExpressionProgram::Reading reading);

    // The program of the one entry left; null when the tree passed the register bound.
    std::unique_ptr<const ExpressionProgram> Finish();

private:
    enum class Space : uint8_t
    {
        Constant,
        Variable,
        Temporary,
    };
    struct Entry
    {
        Space space;
        bool boolean;
        uint16_t index;  // a variable's or a temporary's number; unused for a constant
        float constant;
    };
    struct Operand
    {
        Space space;
        uint16_t index;
    };
    struct Pending
    {
        ExpressionProgram::Op op;
        uint16_t result;  // temporary
        Operand lhs;
        Operand rhs;
    };

    // The register operand of an entry, giving a constant its register.
    Operand Place(const Entry& entry);
    void Push(Entry entry);
    uint16_t NewTemporary();
    bool Full() const;

    ExpressionProgram m_program;
    std::vector<Entry> m_stack;
    std::vector<Pending> m_code;
    uint16_t m_temporaries = 0;
    bool m_overflow = false;
};

// Floats for the registers' booleans.
inline float ProgramBool(bool flag)
{
    return flag ? 1.0f : 0.0f;
}
}  // namespace FunctionalActions
