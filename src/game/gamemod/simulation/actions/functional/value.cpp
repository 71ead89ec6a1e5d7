/*
 * Implements reading and printing of the language's immutable values, plus the default evaluation
 * helpers of Expression. The getters never fail: asked for a payload the value does not hold, they
 * return a neutral result, so callers that must tell a real zero or empty from a mismatch check
 * the kind first. Getters returning references hand out either the payload, valid as long as the
 * value lives, or a function-local static that lasts for the program. EvaluateNumber and
 * EvaluateBool build on this by checking the kind of an expression's result before reading it.
 */
#include "game/gamemod/simulation/actions/functional/value.h"

#include <string>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/debug/format.h"
#include "game/gamemod/simulation/actions/functional/expression.h"

namespace FunctionalActions
{
namespace
{
// One shared empty list lets the id getters return a reference even when the value holds no such
// group.
const std::vector<uint32_t>& NoIDs()
{
    static const std::vector<uint32_t> kNone;
    return kNone;
}

// Works for entities and squads alike, since both offer GetBlueprint and GetID. A null object is
// printed as a placeholder instead of being left out, so the text shows that an id no longer
// resolves.
template <class Object>
void AppendMember(std::string& text, const Object* object)
{
    if (object == nullptr)
    {
        text += "(<null>)";
        return;
    }
    // An object without a blueprint still prints its id, followed by an empty name.
    const char* name =
        object->GetBlueprint() != nullptr ? object->GetBlueprint()->GetFilename().c_str() : "";
    text += db::Format("(id:%d, %s)", static_cast<int32_t>(object->GetID()), name);
}

// Debug text is made of single bytes, so every UTF-16 unit from 0x80 up becomes a question mark. A
// character stored as a surrogate pair therefore gives two of them.
std::string Narrow(const std::u16string& text)
{
    std::string narrow;
    for (const char16_t c : text)
    {
        narrow += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return narrow;
}
}  // namespace

ValuePtr MakeInvalid()
{
    return std::make_shared<const Value>();
}

float Value::GetFloat() const
{
    if (const float* number = std::get_if<float>(&m_payload))
    {
        return *number;
    }
    if (const int32_t* number = std::get_if<int32_t>(&m_payload))
    {
        return static_cast<float>(*number);
    }
    return 0.0f;
}

// The range tests come before the cast because converting a float outside the int32 range is
// undefined behaviour in C++. For example, 2.9 gives 2, -2.9 gives -2 and 3e9 gives INT32_MAX.
int32_t Value::GetInt() const
{
    if (const float* number = std::get_if<float>(&m_payload))
    {
        // Truncated toward zero, saturating where the float is beyond the integer range.
        if (!(*number > -2147483648.0f))
        {
            // The negated comparison above also lets NaN in here, since every ordered comparison
            // with NaN is false. NaN is the one value unequal to itself and becomes 0; the rest
            // are at or below the minimum.
            return *number != *number ? 0 : INT32_MIN;
        }
        // 2147483648 is exactly representable as a float while INT32_MAX is not, so the limit is
        // written as the first value that no longer fits.
        if (*number >= 2147483648.0f)
        {
            return INT32_MAX;
        }
        return static_cast<int32_t>(*number);
    }
    if (const int32_t* number = std::get_if<int32_t>(&m_payload))
    {
        return *number;
    }
    return 0;
}

bool Value::GetBool() const
{
    if (const float* number = std::get_if<float>(&m_payload))
    {
        // So 0 reads as true and 3 as false, the reverse of C++; code that needs the usual meaning
        // must not go through this getter for numbers. Negative zero also compares equal to zero.
        return *number == 0.0f;
    }
    if (const int32_t* number = std::get_if<int32_t>(&m_payload))
    {
        return *number == 0;
    }
    if (const bool* flag = std::get_if<bool>(&m_payload))
    {
        return *flag;
    }
    return false;
}

const ::Target& Value::GetTarget() const
{
    static const ::Target kEmpty;
    const ::Target* target = std::get_if<::Target>(&m_payload);
    return target != nullptr ? *target : kEmpty;
}

const ExpressionPtr& Value::GetExpression() const
{
    static const ExpressionPtr kEmpty;
    const ExpressionPtr* expression = std::get_if<ExpressionPtr>(&m_payload);
    return expression != nullptr ? *expression : kEmpty;
}

Dictionary::Key Value::GetKey() const
{
    const Dictionary::Key* key = std::get_if<Dictionary::Key>(&m_payload);
    return key != nullptr ? *key : Dictionary::Key::INVALID;
}

const std::string& Value::GetString() const
{
    static const std::string kEmpty;
    const std::string* text = std::get_if<std::string>(&m_payload);
    return text != nullptr ? *text : kEmpty;
}

const std::vector<uint32_t>& Value::GetEntityIDs() const
{
    const EntityGroup* group = std::get_if<EntityGroup>(&m_payload);
    return group != nullptr ? group->ids : NoIDs();
}

const std::vector<uint32_t>& Value::GetSquadIDs() const
{
    const SquadGroup* group = std::get_if<SquadGroup>(&m_payload);
    return group != nullptr ? group->ids : NoIDs();
}

const PositionsGroup& Value::GetPositions() const
{
    static const PositionsGroup kNone;
    const PositionsGroup* positions = std::get_if<PositionsGroup>(&m_payload);
    return positions != nullptr ? *positions : kNone;
}

void Value::AppendDebugString(std::string& text) const
{
    // GetKind is the index of the active variant member, so the enumerators have to stay in the
    // same order as the variant's types; otherwise the std::get calls below would throw.
    switch (GetKind())
    {
        case VK_Invalid:
            text += "<invalid>";
            return;
        case VK_Float:
            text += db::Format("%.2f", static_cast<double>(std::get<float>(m_payload)));
            return;
        case VK_Int:
            text += db::Format("%d", std::get<int32_t>(m_payload));
            return;
        case VK_Bool:
            text += std::get<bool>(m_payload) ? "true" : "false";
            return;
        case VK_String:
            text += "\"" + std::get<std::string>(m_payload) + "\"";
            return;
        case VK_LocString:
            text += "\"" + Narrow(std::get<LocString>(m_payload).GetText()) + "\"";
            return;
        case VK_Target:
            text += "Target:" + std::get<::Target>(m_payload).GetDebugString();
            return;
        case VK_EntityGroup:
        case VK_SquadGroup:
        {
            // Both group kinds share this loop; the flag picks the label, the id list and the
            // world lookup.
            const bool entities = GetKind() == VK_EntityGroup;
            text += entities ? "EntityGroup:<" : "SquadGroup:<";
            const std::vector<uint32_t>& ids = entities ? GetEntityIDs() : GetSquadIDs();
            for (size_t i = 0; i < ids.size(); ++i)
            {
                text += i > 0 ? ", " : "";
                if (entities)
                {
                    // Without a world no id can be looked up, so each member prints as null rather
                    // than the call failing.
                    AppendMember(text, g_World != nullptr ? g_World->GetEntityFromID(ids[i])
                                                          : static_cast<Entity*>(nullptr));
                }
                else
                {
                    AppendMember(text, g_World != nullptr ? g_World->GetSquadFromID(ids[i])
                                                          : static_cast<Squad*>(nullptr));
                }
            }
            text += ">";
            return;
        }
        case VK_PositionsGroup:
        {
            text += "PositionsGroup:<";
            const PositionsGroup& positions = GetPositions();
            for (size_t i = 0; i < positions.size(); ++i)
            {
                text += i > 0 ? ", " : "";
                text += db::Format("<%.2f,%.2f,%.2f>", static_cast<double>(positions[i].x),
                                   static_cast<double>(positions[i].y),
                                   static_cast<double>(positions[i].z));
            }
            text += ">";
            return;
        }
        case VK_Expression:
        {
            const ExpressionPtr& expression = GetExpression();
            std::string inner;
            if (expression != nullptr)
            {
                // The expression prints its own operands in turn, so nested expressions appear
                // inside one another's brackets.
                expression->AppendDebugString(inner);
            }
            else
            {
                inner = "<null>";
            }
            text += "Expression:[" + inner + "]";
            return;
        }
        case VK_Key:
            text += std::string("Key:") + Dictionary::Instance().GetString(GetKey());
            return;
    }
    // Reached only by a kind that matches no enumerator, such as the index of a variant left
    // without a value by an exception.
    text += "<invalid> Missing Value type.";
}

bool Expression::EvaluateNumber(const ContextMap& environment, float& out) const
{
    // The expression is evaluated once and its result kept, so the check and the read see the same
    // value. On failure out is left untouched, so the caller has to test the return value.
    const ValuePtr result = Evaluate(environment);
    if (result == nullptr || !result->IsNumber())
    {
        return false;
    }
    out = result->GetFloat();
    return true;
}

bool Expression::EvaluateBool(const ContextMap& environment, bool& out) const
{
    const ValuePtr result = Evaluate(environment);
    // Numbers are accepted beside flags and follow GetBool's rule, so a result of 0 sets out to
    // true. Every other kind is a failure, not false.
    if (result == nullptr || (!result->IsNumber() && result->GetKind() != Value::VK_Bool))
    {
        return false;
    }
    out = result->GetBool();
    return true;
}

// The base class adds nothing to the program and says so with false; an expression that can be
// expressed there overrides this.
bool Expression::AppendToProgram(ExpressionProgramBuilder&, ExpressionProgram::Reading) const
{
    return false;
}

std::string OperandText(const ValuePtr& operand)
{
    std::string text;
    // Debug printing must work for an operand that was never loaded, so a null pointer gets a
    // marker.
    if (operand == nullptr)
    {
        return "<null>";
    }
    operand->AppendDebugString(text);
    return text;
}
}  // namespace FunctionalActions
