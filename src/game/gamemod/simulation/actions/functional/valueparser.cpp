// Value::Parse, the typed readers and the named-value lists.

#include <string>

#include "engine/base/asciicase.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/functional/contextmap.h"
#include "game/gamemod/simulation/actions/functional/expression.h"
#include "game/gamemod/simulation/actions/functional/expressionfactory.h"
#include "game/gamemod/simulation/actions/functional/value.h"

namespace FunctionalActions
{
namespace
{
// These caps bound the strings read from the attribute tables. The constant cap also clips the
// reference name that ReadNamedValueList logs.
constexpr size_t kMaxTemplateLength = 512;
constexpr size_t kMaxKeyNameLength = 64;
constexpr size_t kMaxConstantLength = 256;

// How deep Parse runs inside itself; per thread, since loader threads read side by side.
thread_local int32_t t_valueDepth = 0;

// Counts one open Parse call for as long as the guard lives, so every way out of the scope gives
// the level back. Copying is deleted because a copied guard would decrement on destruction without
// having incremented.
class ValueDepthScope
{
public:
    ValueDepthScope() { ++t_valueDepth; }
    ~ValueDepthScope() { --t_valueDepth; }
    ValueDepthScope(const ValueDepthScope&) = delete;
    ValueDepthScope& operator=(const ValueDepthScope&) = delete;
};

// Maps null as well as empty text to a placeholder, so a %s in the log calls never receives a null
// pointer.
const char* Shown(const char* text)
{
    return text != nullptr && *text != '\0' ? text : "<invalid>";
}

// Expects the value's table to be entered already and leaves the cursor there; Value::Parse does
// the entering and leaving. The template name alone picks the kind, ignoring case: key and
// constants first, then whatever the expression factory knows. A constant table without "constant"
// still yields a valid value: 0, false or an empty string.
ValuePtr ParseTable(AttributesInterface& attributes, const char* name,
                    const std::string& templateName)
{
    if (base::EqualsNoCase(templateName, "types\\actions\\key"))
    {
        std::string keyName;
        prop::GetStringWithDefault(attributes, "name", "it", kMaxKeyNameLength, keyName);
        return MakeValue(Dictionary::Instance().GetKey(keyName));
    }
    if (base::EqualsNoCase(templateName, "types\\actions\\value_constants\\float"))
    {
        float constant = 0.0f;
        prop::GetFloatWithDefault(attributes, "constant", 0.0f, constant);
        return MakeValue(constant);
    }
    if (base::EqualsNoCase(templateName, "types\\actions\\value_constants\\int"))
    {
        int32_t constant = 0;
        prop::GetIntWithDefault(attributes, "constant", 0, constant);
        return MakeValue(constant);
    }
    if (base::EqualsNoCase(templateName, "types\\actions\\value_constants\\bool"))
    {
        bool constant = false;
        prop::GetBoolWithDefault(attributes, "constant", false, constant);
        return MakeValue(constant);
    }
    if (base::EqualsNoCase(templateName, "types\\actions\\value_constants\\string"))
    {
        std::string constant;
        prop::GetStringWithDefault(attributes, "constant", "", kMaxConstantLength, constant);
        return MakeValue(std::move(constant));
    }
    if (std::shared_ptr<Expression> expression = CreateExpression(templateName))
    {
        // Operands are read here, which can re-enter Value::Parse one level deeper through the
        // typed readers below. This is the recursion that the depth counter bounds.
        expression->Load(attributes);  // its answer is not looked at
        return MakeValue(ExpressionPtr(std::move(expression)));
    }
    dbContent::LogMessage(
        dbContent::MT_Error, dbContent::CT_Blueprint, attributes.GetRelativeName().c_str(),
        "Unsupported Value Type (%s) for (%s).", Shown(templateName.c_str()), Shown(name));
    return MakeInvalid();
}

// An expression value with a null pointer does not count, so the typed readers replace it with
// their default.
bool IsKeyOrExpression(const Value& value)
{
    return value.GetKind() == Value::VK_Key ||
           (value.GetKind() == Value::VK_Expression && value.GetExpression() != nullptr);
}

// Prints the kind as its enum number. When Parse has already failed and logged its own error, the
// reader's call here adds a second message for the same operand.
void ReportKind(const AttributesInterface& attributes, const Value& value, const char* name,
                const char* expected)
{
    dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                          attributes.GetRelativeName().c_str(),
                          "Invalid Value type (%d) for (%s).  Expected %s!",
                          static_cast<int32_t>(value.GetKind()), Shown(name), expected);
}
}  // namespace

// Every path returns a value object, failures included, because the typed readers dereference the
// result without a null check.
ValuePtr Value::Parse(AttributesInterface& attributes, const char* name)
{
    if (name == nullptr || *name == '\0' || !attributes.HasTable(name))
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(), "Missing table (%s).",
                              Shown(name));
        return MakeInvalid();
    }
    // Mods can supply the tables: a tree nested beyond the bound is refused, not recursed.
    if (t_valueDepth >= kMaxValueDepth)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "Value tables nested deeper than %d levels (%s) - value ignored.",
                              kMaxValueDepth, attributes.GetTablePath().c_str());
        return MakeInvalid();
    }
    // Taken only after the bound check, so a refused call changes no count. The outermost call
    // sees depth 0, so with a bound of N, N nested calls pass and the next one is refused.
    const ValueDepthScope depth;
    std::string templateName;
    // The template name is the table's own value, addressed by name from the parent, so it is read
    // before the table is entered.
    attributes.GetTableValue(name, templateName, kMaxTemplateLength);
    attributes.EnterTable(name);
    ValuePtr value = ParseTable(attributes, name, templateName);
    // Puts the cursor back on the parent, so the caller can read its next operand from the same
    // table.
    attributes.LeaveTable();
    return value;
}

// Constants are refused here: a float table, for example, is reported and replaced by the default
// key.
ValuePtr ReadKeyOrExpression(const char* name, AttributesInterface& attributes,
                             Dictionary::Key defaultKey)
{
    ValuePtr value = Value::Parse(attributes, name);
    if (IsKeyOrExpression(*value))
    {
        return value;
    }
    ReportKind(attributes, *value, name, "Key or Expression");
    return MakeValue(defaultKey);
}

ValuePtr ReadTargetValue(const char* name, AttributesInterface& attributes,
                         const Target& defaultTarget)
{
    ValuePtr value = Value::Parse(attributes, name);
    if (value->GetKind() == Value::VK_Target || IsKeyOrExpression(*value))
    {
        return value;
    }
    ReportKind(attributes, *value, name, "Target, Key or Expression");
    return MakeValue(defaultTarget);
}

// Checks the kind but does not convert: an int constant 3 passes through still as an Int, so code
// using the result must handle both number kinds as well as keys and expressions, whose result is
// known only at evaluation.
ValuePtr ReadFloatValue(const char* name, AttributesInterface& attributes)
{
    ValuePtr value = Value::Parse(attributes, name);
    if (value->IsNumber() || IsKeyOrExpression(*value))
    {
        return value;
    }
    ReportKind(attributes, *value, name, "Number, Key or Expression");
    return MakeValue(0.0f);
}

// A float constant such as 2.7 is accepted and returned unchanged; truncating it is left to
// whoever evaluates it. Only the fallback is certain to be an Int.
ValuePtr ReadIntValue(const char* name, AttributesInterface& attributes)
{
    ValuePtr value = Value::Parse(attributes, name);
    if (value->IsNumber() || IsKeyOrExpression(*value))
    {
        return value;
    }
    ReportKind(attributes, *value, name, "Number, Key or Expression");
    return MakeValue(int32_t{0});
}

// Numbers pass as well as booleans and are not turned into a Bool here; a string constant is
// reported and becomes false.
ValuePtr ReadBoolValue(const char* name, AttributesInterface& attributes)
{
    ValuePtr value = Value::Parse(attributes, name);
    if (value->IsNumber() || value->GetKind() == Value::VK_Bool || IsKeyOrExpression(*value))
    {
        return value;
    }
    ReportKind(attributes, *value, name, "Boolean, Key or Expression");
    return MakeValue(false);
}

// Replaces the list's former content. Entries keep the order of the children, and a repeated key
// is appended again, not merged. Bad entries are skipped, so the list can end up shorter than the
// child count.
void ReadNamedValueList(AttributesInterface& attributes, NamedValueList& list)
{
    list.clear();
    const size_t count = attributes.GetChildCount();
    list.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        attributes.EnterChild(i);  // matched by the LeaveTable below in any case
        if (attributes.HasTable("key") && attributes.HasTable("value"))
        {
            // The key is read directly, not through Parse, so its template name is not checked; a
            // key table without "name" gives the key "it".
            std::string keyName;
            attributes.EnterTable("key");
            prop::GetStringWithDefault(attributes, "name", "it", kMaxKeyNameLength, keyName);
            attributes.LeaveTable();
            // The value sits two levels down: the entry's "value" table must itself hold a table
            // "value", which Parse looks up by name. If the inner one is missing, Parse logs it
            // and returns an invalid value.
            attributes.EnterTable("value");
            ValuePtr value = Value::Parse(attributes, "value");
            attributes.LeaveTable();
            // Parse has already reported an invalid value, so the entry is dropped without another
            // message.
            if (value != nullptr && value->GetKind() != Value::VK_Invalid)
            {
                list.push_back({Dictionary::Instance().GetKey(keyName), std::move(value)});
            }
        }
        else
        {
            // Without both tables the entry has no key to name it by, so the message shows its
            // reference attribute, or the placeholder when that is absent or not a string.
            std::string reference;
            const AttrNode* node =
                attributes.FindValue(AttributesInterface::GetReferenceAttributeName());
            if (node != nullptr && node->kind == AttrKind::String)
            {
                reference = std::string(attributes.GetText(*node).substr(0, kMaxConstantLength));
            }
            dbContent::LogMessage(
                dbContent::MT_Error, dbContent::CT_Blueprint, attributes.GetRelativeName().c_str(),
                "Missing \"key\" and \"value\"tables in (%s).", Shown(reference.c_str()));
        }
        attributes.LeaveTable();
    }
}
}  // namespace FunctionalActions
