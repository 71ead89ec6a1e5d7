/*
 * Compiles a tree of expressions into a flat list of register operations and runs it. The builder
 * works like a stack machine: PushOperand puts operands on a stack, Apply replaces the top entries
 * by their result, Read adapts the top entry to the wanted reading, and Finish turns the single
 * remaining entry into a program. Registers are floats laid out as constants, then variables, then
 * temporaries, with booleans held as 1 or 0. Run fills the first two groups and executes the
 * operations in order, leaving the program itself unchanged.
 */
#include "game/gamemod/simulation/actions/functional/expressionprogram.h"

#include <algorithm>

#include "game/gamemod/simulation/actions/functional/contextmap.h"
#include "game/gamemod/simulation/actions/functional/expression.h"
#include "game/gamemod/simulation/actions/functional/operatorexpression.h"

namespace FunctionalActions
{
namespace
{
using Op = ExpressionProgram::Op;
using Reading = ExpressionProgram::Reading;

// Relies on the declaration order of Op: the operations that answer 1 or 0 must lie between And
// and IsZero. The builder marks its stack entries as boolean by this test, and Read decides on
// conversions by that mark.
bool IsBoolOp(Op op)
{
    return op >= Op::And && op <= Op::IsZero;
}

// One operation on register values, by the operators' own functions. Booleans arrive as 1 or 0.
inline float Compute(Op op, float lhs, float rhs)
{
    // Serves both the folding of constants in the builder and the less common operations in Run,
    // so a folded result equals the one computed at run time.
    switch (op)
    {
        case Op::Add:
            return Operators::Add::Apply(lhs, rhs);
        case Op::Subtract:
            return Operators::Subtract::Apply(lhs, rhs);
        case Op::Multiply:
            return Operators::Multiply::Apply(lhs, rhs);
        case Op::Divide:
            return Operators::Divide::Apply(lhs, rhs);
        case Op::Min:
            return Operators::Min::Apply(lhs, rhs);
        case Op::Max:
            return Operators::Max::Apply(lhs, rhs);
        case Op::Negate:
            return Operators::Negate::Apply(lhs);
        case Op::And:
            return ProgramBool(Operators::And::Apply(lhs != 0.0f, rhs != 0.0f));
        case Op::Or:
            return ProgramBool(Operators::Or::Apply(lhs != 0.0f, rhs != 0.0f));
        case Op::Not:
            return ProgramBool(Operators::Not::Apply(lhs != 0.0f));
        case Op::Equal:
            return ProgramBool(Operators::Equal::Apply(lhs, rhs));
        case Op::GreaterThan:
            return ProgramBool(Operators::GreaterThan::Apply(lhs, rhs));
        case Op::GreaterThanEqual:
            return ProgramBool(Operators::GreaterThanEqual::Apply(lhs, rhs));
        case Op::LessThan:
            return ProgramBool(Operators::LessThan::Apply(lhs, rhs));
        case Op::LessThanEqual:
            return ProgramBool(Operators::LessThanEqual::Apply(lhs, rhs));
        case Op::IsZero:
            return ProgramBool(lhs == 0.0f);
        // Needs the environment and the list of evaluated operands, which are not available here;
        // Run handles this operation itself.
        case Op::EvaluateRead:
            break;
    }
    return 0.0f;
}

// A variable read as the operators read a key operand.
float ReadVariable(Dictionary::Key key, Reading reading, const ContextMap& environment)
{
    const auto found = environment.find(key);
    const Value* value = found != environment.end() ? found->second.get() : nullptr;
    if (value == nullptr)
    {
        // An absent variable reads as 0, which is also false for a boolean reading.
        return 0.0f;
    }
    if (reading == Reading::Number)
    {
        return value->IsNumber() ? value->GetFloat() : 0.0f;
    }
    // The kind is tested before GetBool, so a variable of another kind, such as a target, reads as
    // 0.
    return ProgramBool((value->IsNumber() || value->GetKind() == Value::VK_Bool) &&
                       value->GetBool());
}

// Any operand read through the getters, as the operators read theirs.
float ReadOperand(const ValuePtr& operand, Reading reading, const ContextMap& environment)
{
    if (reading == Reading::Number)
    {
        // The getters write only on success, so the initial value is the answer for an operand
        // that is no number.
        float number = 0.0f;
        GetFloatValue(operand, environment, number);
        return number;
    }
    bool flag = false;
    GetBoolValue(operand, environment, flag);
    return ProgramBool(flag);
}
}  // namespace

float ExpressionProgram::Run(const ContextMap& environment) const
{
    // Every register an instruction reads is written before: constants, variables, then the
    // instructions' results in order.
    float registers[ExpressionProgramBuilder::kMaxRegisters];
    std::copy(m_constants.begin(), m_constants.end(), registers);
    float* variables = registers + m_constants.size();
    for (const VariableRead& read : m_variables)
    {
        *variables++ = ReadVariable(read.key, read.reading, environment);
    }
    // The common arithmetic is dispatched here directly; an evaluated operand reads no register.
    for (const Instruction& instruction : m_code)
    {
        // Only addresses are formed here. For EvaluateRead the lhs field is no register but an
        // index into m_evaluated, and the register at that position may not have been written yet.
        const float* lhs = registers + instruction.lhs;
        const float* rhs = registers + instruction.rhs;
        float& result = registers[instruction.result];
        switch (instruction.op)
        {
            case Op::Add:
                result = Operators::Add::Apply(*lhs, *rhs);
                break;
            case Op::Subtract:
                result = Operators::Subtract::Apply(*lhs, *rhs);
                break;
            case Op::Multiply:
                result = Operators::Multiply::Apply(*lhs, *rhs);
                break;
            case Op::Divide:
                result = Operators::Divide::Apply(*lhs, *rhs);
                break;
            case Op::EvaluateRead:
            {
                const EvaluatedRead& read = m_evaluated[instruction.lhs];
                result = ReadOperand(read.operand, read.reading, environment);
                break;
            }
            default:
                result = Compute(instruction.op, *lhs, *rhs);
                break;
        }
    }
    return registers[m_resultRegister];
}

// Leaves one more entry on the stack, whichever kind of operand it gets. Keys become variable
// registers, expressions either append their own operations or are evaluated at run time, and
// everything else is read now as a constant.
void ExpressionProgramBuilder::PushOperand(const ValuePtr& operand, Reading reading)
{
    const bool boolean = reading == Reading::Bool;
    if (Full())
    {
        // Past the bound the program is dropped; the entry only keeps the stack's shape.
        m_overflow = true;
        Push({Space::Constant, boolean, 0, 0.0f});
        return;
    }
    const Value* value = operand.get();
    if (value != nullptr && value->GetKind() == Value::VK_Key)
    {
        std::vector<ExpressionProgram::VariableRead>& variables = m_program.m_variables;
        // A variable is shared only between reads of the same key with the same reading, since its
        // register holds the converted value. A key used once as a number and once as a bool
        // therefore takes two registers.
        const auto found =
            std::find_if(variables.begin(), variables.end(),
                         [&](const ExpressionProgram::VariableRead& read)
                         { return read.key == value->GetKey() && read.reading == reading; });
        const size_t index = static_cast<size_t>(found - variables.begin());
        if (found == variables.end())
        {
            variables.push_back({value->GetKey(), reading});
        }
        Push({Space::Variable, boolean, static_cast<uint16_t>(index), 0.0f});
        return;
    }
    if (value != nullptr && value->GetKind() == Value::VK_Expression &&
        value->GetExpression() != nullptr)
    {
        // On success the nested expression has already left its result on the stack, so nothing
        // more is pushed.
        if (value->GetExpression()->AppendToProgram(*this, reading))
        {
            return;
        }
        const size_t index = m_program.m_evaluated.size();
        m_program.m_evaluated.push_back({operand, reading});
        const uint16_t result = NewTemporary();
        // The index is labelled Constant because that space starts at register 0, so registerOf in
        // Finish passes it through unshifted. It is not the number of a constant.
        m_code.push_back({Op::EvaluateRead,
                          result,
                          {Space::Constant, static_cast<uint16_t>(index)},
                          {Space::Constant, 0}});
        Push({Space::Temporary, boolean, result, 0.0f});
        return;
    }
    // Every other operand is a constant: the getters read it without looking at variables.
    static const ContextMap kNoVariables;
    Push({Space::Constant, boolean, 0, ReadOperand(operand, reading, kNoVariables)});
}

// Takes the operands off in reverse order: the right one was pushed last. The arity is 1 or 2, and
// a unary operation gets a constant placeholder on the right so that folding depends on its one
// real operand.
void ExpressionProgramBuilder::Apply(Op op, int arity)
{
    if (m_stack.size() < static_cast<size_t>(arity))
    {
        m_overflow = true;  // unreachable by the operators' use
        return;
    }
    const Entry rhs = arity == 2 ? m_stack.back() : Entry{Space::Constant, false, 0, 0.0f};
    if (arity == 2)
    {
        m_stack.pop_back();
    }
    const Entry lhs = m_stack.back();
    m_stack.pop_back();
    const bool boolean = IsBoolOp(op);
    // Two constants are computed at once and take neither an instruction nor a register: pushing 2
    // and 3 and applying Add leaves the constant 5.
    if (lhs.space == Space::Constant && rhs.space == Space::Constant)
    {
        Push({Space::Constant, boolean, 0, Compute(op, lhs.constant, rhs.constant)});
        return;
    }
    const Operand lhsOperand = Place(lhs);
    // A unary operation repeats its left operand, because Run loads both registers before calling
    // Compute and the right one must hold a written value.
    const Operand rhsOperand = arity == 2 ? Place(rhs) : lhsOperand;
    const uint16_t result = NewTemporary();
    m_code.push_back({op, result, lhsOperand, rhsOperand});
    Push({Space::Temporary, boolean, result, 0.0f});
}

// Changes the top entry only when its type differs from the wanted reading. A boolean asked for as
// a number becomes the constant 0, as the getters accept no Bool there. A number asked for as a
// bool goes through IsZero, which gives 1 for 0 and 0 for 5.
void ExpressionProgramBuilder::Read(Reading reading)
{
    if (m_stack.empty())
    {
        return;
    }
    const bool boolean = m_stack.back().boolean;
    if (reading == Reading::Number && boolean)
    {
        // What computed the boolean still runs: an evaluated operand may draw or look.
        m_stack.back() = {Space::Constant, false, 0, 0.0f};
    }
    else if (reading == Reading::Bool && !boolean)
    {
        Apply(Op::IsZero, 1);
    }
}

std::unique_ptr<const ExpressionProgram> ExpressionProgramBuilder::Finish()
{
    // Exactly one entry must remain, the result; an empty stack or left-over operands give no
    // program.
    if (m_overflow || m_stack.size() != 1)
    {
        return nullptr;
    }
    const Entry top = m_stack.back();
    // The result is placed before the constants are counted, because a result that was folded
    // completely gets its register only here.
    const Operand result = Place(top);
    const size_t constants = m_program.m_constants.size();
    const size_t variables = m_program.m_variables.size();
    if (constants + variables + m_temporaries > kMaxRegisters)
    {
        return nullptr;
    }
    // Register numbers can be fixed only now, since constants and variables were still being added
    // while operations were appended. With one constant and two variables, variable 0 is register
    // 1 and temporary 0 is register 3. The narrowing to uint8_t requires kMaxRegisters to be at
    // most 256.
    const auto registerOf = [&](const Operand& operand)
    {
        size_t index = operand.index;
        if (operand.space == Space::Variable)
        {
            index += constants;
        }
        else if (operand.space == Space::Temporary)
        {
            index += constants + variables;
        }
        return static_cast<uint8_t>(index);
    };
    m_program.m_code.reserve(m_code.size());
    for (const Pending& pending : m_code)
    {
        const Operand resultOperand{Space::Temporary, pending.result};
        m_program.m_code.push_back({pending.op, registerOf(resultOperand), registerOf(pending.lhs),
                                    registerOf(pending.rhs)});
    }
    m_program.m_resultRegister = registerOf(result);
    m_program.m_boolResult = top.boolean;
    // Moves the collected program out, so a builder can deliver only one.
    return std::make_unique<const ExpressionProgram>(std::move(m_program));
}

// Gives an operand its place in one of the three spaces. Constants are stored only here, when an
// instruction or the final result needs them, so those consumed by folding cost no register. Equal
// constants are not merged.
ExpressionProgramBuilder::Operand ExpressionProgramBuilder::Place(const Entry& entry)
{
    if (entry.space != Space::Constant)
    {
        return {entry.space, entry.index};
    }
    if (Full())
    {
        m_overflow = true;
        return {Space::Constant, 0};
    }
    m_program.m_constants.push_back(entry.constant);
    return {Space::Constant, static_cast<uint16_t>(m_program.m_constants.size() - 1)};
}

void ExpressionProgramBuilder::Push(Entry entry)
{
    m_stack.push_back(entry);
}

uint16_t ExpressionProgramBuilder::NewTemporary()
{
    if (Full())
    {
        m_overflow = true;
        return 0;
    }
    // Temporaries are numbered in the order of their instructions and never reused, so an
    // instruction reads only results written before it.
    return m_temporaries++;
}

bool ExpressionProgramBuilder::Full() const
{
    // Counts the registers claimed so far; constants that are still only on the stack are not
    // included.
    return m_program.m_constants.size() + m_program.m_variables.size() + m_temporaries >=
           kMaxRegisters;
}
}  // namespace FunctionalActions
