#pragma once

// The values of the functional action language: constants, keys naming variables of the
// running environment, expressions computed when an action runs, and the targets, groups and
// positions those produce. A value is never changed after construction and is shared through
// ValuePtr between a description's operands, environments and the results of expressions.
//
//   <types\actions\value_constants\float> { constant = 2.5 }
//   <types\actions\key> { name = "_target" }
//   <types\actions\value_expressions\numeric\add> { lhs = <...> {...}, rhs = <...> {...} }
//
// Groups hold ids and are read through the world, so a member that is gone is skipped.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/corvane/target/target.h"
#include "engine/localizer/locstring.h"
#include "engine/math/vector.h"
#include "engine/util/dictionary.h"

class AttributesInterface;

namespace FunctionalActions
{
class Expression;
class Value;
using ValuePtr = std::shared_ptr<const Value>;
using ExpressionPtr = std::shared_ptr<const Expression>;

struct EntityGroup
{
    std::vector<uint32_t> ids;
};
struct SquadGroup
{
    std::vector<uint32_t> ids;
};
using PositionsGroup = std::vector<Math::Vector3f>;

class Value
{
public:
    // The kind numbers appear in content messages and are fixed.
    enum Kind : int32_t
    {
        VK_Invalid = 0,
        VK_Float = 1,
        VK_Int = 2,
        VK_Bool = 3,
        VK_String = 4,
        VK_LocString = 5,
        VK_Target = 6,
        VK_EntityGroup = 7,
        VK_SquadGroup = 8,
        VK_PositionsGroup = 9,
        VK_Expression = 10,
        VK_Key = 11,
    };

    // Invalid.
    Value() = default;
    explicit Value(float number) : m_payload(number) {}
    explicit Value(int32_t number) : m_payload(number) {}
    explicit Value(bool flag) : m_payload(flag) {}
    explicit Value(std::string text) : m_payload(std::move(text)) {}
    explicit Value(LocString text) : m_payload(std::move(text)) {}
    explicit Value(const ::Target& target) : m_payload(target) {}
    explicit Value(EntityGroup group) : m_payload(std::move(group)) {}
    explicit Value(SquadGroup group) : m_payload(std::move(group)) {}
    explicit Value(PositionsGroup positions) : m_payload(std::move(positions)) {}
    explicit Value(ExpressionPtr expression) : m_payload(std::move(expression)) {}
    explicit Value(Dictionary::Key key) : m_payload(key) {}

    Kind GetKind() const { return static_cast<Kind>(m_payload.index()); }
    bool IsNumber() const { return GetKind() == VK_Float || GetKind() == VK_Int; }

    // Float as it is, Int converted; 0 otherwise.
    float GetFloat() const;
    // Float truncated toward zero, Int as it is; 0 otherwise.
    int32_t GetInt() const;
    // A number is true exactly when it is zero (the language's own rule); a Bool its flag;
    // false otherwise.
    bool GetBool() const;
    // The target of a Target value; otherwise one shared empty target.
    const ::Target& GetTarget() const;
    // The expression of an Expression value; otherwise an empty pointer.
    const ExpressionPtr& GetExpression() const;
    // The key of a Key value; otherwise the invalid key.
    Dictionary::Key GetKey() const;
    const std::string& GetString() const;
    // The members of a group of the kind; empty for other kinds.
    const std::vector<uint32_t>& GetEntityIDs() const;
    const std::vector<uint32_t>& GetSquadIDs() const;
    const PositionsGroup& GetPositions() const;

    // Appends the printed form ("<invalid>", "%.2f", "Target:...", "EntityGroup:<...>", ...).
    void AppendDebugString(std::string& text) const;

    // Parses the value table `name` of the current table (see valueparser.cpp); Invalid, with
    // a content message, for a missing table, an unknown template or a table nested too deep.
    static ValuePtr Parse(AttributesInterface& attributes, const char* name);

private:
    std::variant<std::monostate, float, int32_t, bool, std::string, LocString, ::Target,
                 EntityGroup, SquadGroup, PositionsGroup, ExpressionPtr, Dictionary::Key>
        m_payload;
};

// A new value of the payload.
template <class Payload>
ValuePtr MakeValue(Payload payload)
{
    return std::make_shared<const Value>(std::move(payload));
}
// A new Invalid value.
ValuePtr MakeInvalid();

// How deep value tables may nest inside each other; a deeper one is reported and Invalid.
inline constexpr int32_t kMaxValueDepth = 64;
}  // namespace FunctionalActions
