/*
 * Carries effect fields between their owners' members and tagged values, and resolves references
 * between effect objects by name. A mapped property copies its member into an FXVarValue and takes
 * one back only when the type tag matches. A node property turns a string or key value into a
 * name, fetches the object through the installed lookup, checks its category against its rule and
 * hands it to the derived class to store. The lookup is one process-wide pointer without a lock,
 * so it has to be installed before names are resolved.
 */
#include "shared/fx/fxproperties.h"

#include <cctype>
#include <cstring>

#include "engine/debug/trace.h"

namespace
{
// While this is null every name counts as not found, so setting a node property by name clears its
// reference.
FXNodeLookup g_nodeLookup = nullptr;

// A message of the node rules with its one "%s" replaced by the name.
std::string WithName(const char* message, const char* name)
{
    std::string text = message;
    const size_t at = text.find("%s");
    if (at != std::string::npos)
    {
        // A null name becomes empty text, since std::string::replace cannot take a null pointer.
        // Callers trace the finished text through their own "%s", so a percent sign inside a name
        // is not read as a format.
        text.replace(at, 2, name != nullptr ? name : "");
    }
    return text;
}

const char* NameOf(const FXNodeObject& object)
{
    return Dictionary::Instance().GetString(object.GetNameKey());
}
}  // namespace

void SetFXNodeLookup(FXNodeLookup lookup)
{
    g_nodeLookup = lookup;
}

FXNodeLookup GetFXNodeLookup()
{
    return g_nodeLookup;
}

// ---- Meta-properties ---------------------------------------------------------------------------

FXMetaProperty::FXMetaProperty(const char* name, const char* help)
    : m_name(Dictionary::Instance().GetKey(name)), m_help(help != nullptr ? help : "")
{
}

// Only the key is kept, so the text comes from the dictionary on each call.
const char* FXMetaProperty::GetName() const
{
    return Dictionary::Instance().GetString(m_name);
}

FXEnumMetaProperty::FXEnumMetaProperty(const char* name, const char* help,
                                       std::vector<std::string> valueNames)
    : FXMetaProperty(name, help), m_valueNames(std::move(valueNames))
{
}

// With duplicate names the lowest index wins. The length test comes first, so "Add" does not match
// "Additive" and the character loop never reads past the end of text.
int32_t FindEnumName(const std::vector<std::string>& names, std::string_view text)
{
    for (size_t i = 0; i < names.size(); ++i)
    {
        const std::string& name = names[i];
        if (name.size() != text.size())
        {
            continue;
        }
        bool equal = true;
        for (size_t c = 0; c < name.size() && equal; ++c)
        {
            // std::tolower is undefined for negative values other than EOF, which a plain char
            // above 127 could give; hence the casts.
            equal = std::tolower(static_cast<unsigned char>(name[c])) ==
                    std::tolower(static_cast<unsigned char>(text[c]));
        }
        if (equal)
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// ---- Values ------------------------------------------------------------------------------------

const char* GetVarTypeName(VarType type)
{
    // Indexed by the VarType code, so the order has to follow the enum. Empty is 13, one past the
    // last entry, and gives null; a negative code turns into a large unsigned index and does too.
    static constexpr std::array<const char*, 13> kNames = {
        "VARTYPE_FLOAT",
        "VARTYPE_BOOL",
        "VARTYPE_INT",
        "VARTYPE_VECTOR3",
        "VARTYPE_STRING",
        "VARTYPE_KEY",
        "VARTYPE_COLOUR",
        "VARTYPE_ARRAY_TIMEFLOAT",
        "VARTYPE_ARRAY_TIMEVECTOR3",
        "VARTYPE_ARRAY_TIMECOLOUR",
        "VARTYPE_VARYING_FLOAT",
        "VARTYPE_VARYING_VECTOR",
        "VARTYPE_VARYING_COLOUR",
    };
    const auto index = static_cast<uint32_t>(type);
    return index < kNames.size() ? kNames[index] : nullptr;
}

// The reset before the copy matters: it zeroes the whole payload, so bytes beyond sizeof(T) read
// as zero when the value is later loaded as a wider type. T is copied byte by byte and must be
// trivially copyable.
template <class T>
void FXVarValue::Store(VarType type, const T& value)
{
    static_assert(sizeof(T) <= kPayloadSize);
    Reset();
    m_type = type;
    std::memcpy(m_payload.data(), &value, sizeof(T));
}

// Copies the bytes out instead of casting the pointer, which keeps clear of alignment and aliasing
// rules. The type tag is not checked, and a string or curve value loads as zero because its
// payload stays cleared.
template <class T>
T FXVarValue::Load() const
{
    static_assert(sizeof(T) <= kPayloadSize);
    T value;
    std::memcpy(&value, m_payload.data(), sizeof(T));
    return value;
}

void FXVarValue::Reset()
{
    m_type = VarType::Empty;
    m_payload.fill(std::byte{0});
    m_string.clear();
    // clear() alone keeps the capacity; this asks for the memory back as well.
    m_string.shrink_to_fit();
    m_curve = std::monostate{};
}

void FXVarValue::SetTimeVaryingFloat(const TimeVaryingFloat& curve)
{
    Reset();
    m_type = VarType::VaryingFloat;
    m_curve = curve;
}

void FXVarValue::SetTimeVaryingVector(const TimeVaryingVector& curve)
{
    Reset();
    m_type = VarType::VaryingVector;
    m_curve = curve;
}

void FXVarValue::SetTimeVaryingColour(const TimeVaryingColour& curve)
{
    Reset();
    m_type = VarType::VaryingColour;
    m_curve = curve;
}

const TimeVaryingFloat* FXVarValue::GetTimeVaryingFloat() const
{
    // Null unless the variant holds this curve type. The pointer leads into this value and is good
    // only until the next Set or Reset.
    return std::get_if<TimeVaryingFloat>(&m_curve);
}

const TimeVaryingVector* FXVarValue::GetTimeVaryingVector() const
{
    return std::get_if<TimeVaryingVector>(&m_curve);
}

const TimeVaryingColour* FXVarValue::GetTimeVaryingColour() const
{
    return std::get_if<TimeVaryingColour>(&m_curve);
}

void FXVarValue::SetFloat(float value)
{
    Store(VarType::Float, value);
}

void FXVarValue::SetBool(bool value)
{
    // Stored as one byte; GetBool reads four, and the other three are zero from the reset in
    // Store.
    Store(VarType::Bool, static_cast<uint8_t>(value ? 1 : 0));
}

void FXVarValue::SetInt(int32_t value)
{
    Store(VarType::Int, value);
}

void FXVarValue::SetVector(const std::array<float, 3>& value)
{
    Store(VarType::Vector3, value);
}

void FXVarValue::SetString(std::string_view text)
{
    Reset();
    m_type = VarType::String;
    // Up to the first NUL, as the text is kept NUL-terminated.
    m_string.assign(text.substr(0, text.find('\0')));
}

void FXVarValue::SetKey(uint32_t keyValue)
{
    Store(VarType::Key, keyValue);
}

void FXVarValue::SetColour(uint32_t packed)
{
    Store(VarType::Colour, packed);
}

float FXVarValue::GetFloat() const
{
    return Load<float>();
}

// The mask drops only the sign bit, so -0.0 (0x80000000) reads false, while a stored true has a
// non-zero bit in either byte order.
bool FXVarValue::GetBool() const
{
    // The float's bits without its sign: a non-zero denormal counts as not zero even where the
    // floating-point state would flush it.
    return (Load<uint32_t>() & 0x7FFFFFFFu) != 0;
}

int32_t FXVarValue::GetInt() const
{
    return Load<int32_t>();
}

std::array<float, 3> FXVarValue::GetVector() const
{
    return Load<std::array<float, 3>>();
}

uint32_t FXVarValue::GetKey() const
{
    return Load<uint32_t>();
}

uint32_t FXVarValue::GetColour() const
{
    return Load<uint32_t>();
}

// The result points into this value or into the dictionary, so the caller does not own it. A
// string value's text lasts only until the value changes.
const char* FXVarValue::AsName() const
{
    if (m_type == VarType::String)
    {
        return m_string.c_str();
    }
    if (m_type == VarType::Key)
    {
        Dictionary& dictionary = Dictionary::Instance();
        Dictionary::Key key;
        // A key is only a number; one the dictionary does not know yields null, which makes a node
        // property refuse the value instead of clearing its reference.
        if (dictionary.FindKey(GetKey(), key) && key.IsValid())
        {
            return dictionary.GetString(key);
        }
    }
    return nullptr;
}

// ---- Properties --------------------------------------------------------------------------------

int32_t GetTypeIdOfNodeKind(FXNodeKind kind)
{
    // Node kinds and type ids are numbered differently, so a cast will not do: Environment is kind
    // 3 but type id 4, Component kind 4 but type id 5.
    switch (kind)
    {
        case FXNodeKind::Type:
            return 1;
        case FXNodeKind::Shader:
            return 2;
        case FXNodeKind::Environment:
            return 4;
        case FXNodeKind::Component:
            return 5;
        case FXNodeKind::None:
            break;
    }
    return 0;
}

void FXProperty::SetNode(FXNodeObject* /*object*/)
{
    dbTracef("SetNode is not allowed on not node properties.");
}

FXNodeObject* FXProperty::GetNode()
{
    dbTracef("GetNode is not allowed on not node properties.");
    return nullptr;
}

const FXNodeObject* FXProperty::GetNode() const
{
    dbTracef("GetNode is not allowed on not node properties.");
    return nullptr;
}

// None is ruled out first because its type id is 0, and a typeId of 0 would otherwise match. The
// class key plays no part here; FXComponentProperty overrides this to compare it.
bool FXProperty::AcceptsNode(int32_t typeId, Dictionary::Key /*classKey*/) const
{
    const FXNodeKind kind = GetNodeKind();
    return kind != FXNodeKind::None && GetTypeIdOfNodeKind(kind) == typeId;
}

// The branch is picked at compile time from T, so each instantiation holds a single setter call. A
// T without a branch gives an empty value.
template <class T>
void FXMappedProperty<T>::GetValue(FXVarValue& out) const
{
    if constexpr (std::is_same_v<T, float>)
    {
        out.SetFloat(*m_member);
    }
    else if constexpr (std::is_same_v<T, bool>)
    {
        out.SetBool(*m_member);
    }
    else if constexpr (std::is_same_v<T, char>)
    {
        // Sign-extended whatever the signedness of char: 0xFF reads -1.
        out.SetInt(static_cast<int32_t>(static_cast<int8_t>(*m_member)));
    }
    else if constexpr (std::is_same_v<T, int32_t>)
    {
        out.SetInt(*m_member);
    }
    else if constexpr (std::is_same_v<T, std::string>)
    {
        out.SetString(*m_member);
    }
    else if constexpr (std::is_same_v<T, TimeVaryingFloat>)
    {
        out.SetTimeVaryingFloat(*m_member);
    }
    else if constexpr (std::is_same_v<T, TimeVaryingVector>)
    {
        out.SetTimeVaryingVector(*m_member);
    }
    else if constexpr (std::is_same_v<T, TimeVaryingColour>)
    {
        out.SetTimeVaryingColour(*m_member);
    }
    else
    {
        out.Reset();
    }
}

// The tag has to match exactly and nothing is converted: an Int of 1 is refused by a float member
// and by a bool member. Curve members test the held curve instead of the tag, which comes to the
// same.
template <class T>
bool FXMappedProperty<T>::SetValue(const FXVarValue& value)
{
    if constexpr (std::is_same_v<T, float>)
    {
        if (value.GetType() == VarType::Float)
        {
            *m_member = value.GetFloat();
            return true;
        }
    }
    else if constexpr (std::is_same_v<T, bool>)
    {
        if (value.GetType() == VarType::Bool)
        {
            *m_member = value.GetBool();
            return true;
        }
    }
    else if constexpr (std::is_same_v<T, char>)
    {
        // Only the low byte is kept: 300 is stored as 44, and -1 as 0xFF, which GetValue reads
        // back as -1.
        if (value.GetType() == VarType::Int)
        {
            *m_member = static_cast<char>(static_cast<uint8_t>(value.GetInt() & 0xFF));
            return true;
        }
    }
    else if constexpr (std::is_same_v<T, int32_t>)
    {
        if (value.GetType() == VarType::Int)
        {
            *m_member = value.GetInt();
            return true;
        }
    }
    else if constexpr (std::is_same_v<T, std::string>)
    {
        if (value.GetType() == VarType::String)
        {
            *m_member = value.GetString();
            return true;
        }
    }
    else if constexpr (std::is_same_v<T, TimeVaryingFloat>)
    {
        if (const TimeVaryingFloat* curve = value.GetTimeVaryingFloat())
        {
            *m_member = *curve;
            return true;
        }
    }
    else if constexpr (std::is_same_v<T, TimeVaryingVector>)
    {
        if (const TimeVaryingVector* curve = value.GetTimeVaryingVector())
        {
            *m_member = *curve;
            return true;
        }
    }
    else if constexpr (std::is_same_v<T, TimeVaryingColour>)
    {
        if (const TimeVaryingColour* curve = value.GetTimeVaryingColour())
        {
            *m_member = *curve;
            return true;
        }
    }
    return false;
}

// The template bodies are visible only here and the header declares these instantiations extern. A
// new member type needs a line in both places and a branch in GetValue and in SetValue.
template class FXMappedProperty<float>;
template class FXMappedProperty<bool>;
template class FXMappedProperty<char>;
template class FXMappedProperty<int32_t>;
template class FXMappedProperty<std::string>;
template class FXMappedProperty<TimeVaryingFloat>;
template class FXMappedProperty<TimeVaryingVector>;
template class FXMappedProperty<TimeVaryingColour>;

namespace FXNodeRules
{
// Properties keep a reference to their rule, so a rule has to outlive them. Its type id must agree
// with GetTypeIdOfNodeKind for its kind: SetValue and SetNode test the former, AcceptsNode the
// latter.
const FXNodeRule kType{FXNodeKind::Type, 1, "FXTypeProperty::SetValue: '%s' is not a valid type.",
                       "FXPropSubType::SetValue: '%s' is not a valid type."};
const FXNodeRule kShader{FXNodeKind::Shader, 2,
                         "ShaderProperty::SetValue: '%s' is not a valid shader.",
                         "ShaderProperty::SetNode: '%s' is not a valid shader."};
// Differs from kShader only in the message that SetNode traces.
const FXNodeRule kDisplacementShader{
    FXNodeKind::Shader, 2, "ShaderProperty::SetValue: '%s' is not a valid shader.",
    "DisplacementShaderProperty::SetNode: '%s' is not a valid shader."};
const FXNodeRule kEnvironment{FXNodeKind::Environment, 4,
                              "FXEnvironmentProperty::SetValue: '%s' is not a valid environment.",
                              "FXEnvironmentProperty::SetNode: '%s' is not a valid environment."};
const FXNodeRule kComponent{FXNodeKind::Component, 5,
                            "FXComponentProperty::SetValue: '%s' is not a valid type.",
                            "FXPropSubType::SetValue: '%s' is not a valid type."};
}  // namespace FXNodeRules

FXNodePropertyBase::FXNodePropertyBase(const FXMetaProperty* meta, const FXNodeRule& rule,
                                       FXBase* owner)
    : FXProperty(meta), m_rule(rule), m_owner(owner)
{
}

// Three outcomes: no name in the value returns false, an object of the wrong category is traced
// and returns false, and anything else is assigned. Both refusals come before Assign, so the old
// reference stays.
bool FXNodePropertyBase::SetValue(const FXVarValue& value)
{
    const char* name = value.AsName();
    if (name == nullptr)
    {
        return false;
    }
    FXNodeObject* object = g_nodeLookup != nullptr ? g_nodeLookup(name) : nullptr;
    if (object != nullptr && object->GetTypeId() != m_rule.typeId)
    {
        dbTracef("%s", WithName(m_rule.setValueMessage, NameOf(*object)).c_str());
        return false;
    }
    // The category test has to come first, because Assign downcasts with static_cast and has no
    // check of its own. Null passes through and clears the reference.
    Assign(object);
    return true;
}

// Takes the object directly, without the lookup. A refusal shows only in the trace, as there is no
// result to test.
void FXNodePropertyBase::SetNode(FXNodeObject* object)
{
    if (object != nullptr && object->GetTypeId() != m_rule.typeId)
    {
        dbTracef("%s", WithName(m_rule.setNodeMessage, NameOf(*object)).c_str());
        return;
    }
    Assign(object);
}

void FXNodePropertyBase::GetValue(FXVarValue& out) const
{
    const FXNodeObject* object = Referenced();
    if (object == nullptr)
    {
        out.SetString("");
        return;
    }
    // Gives just the number of the name key. SetValue can take it back, since AsName finds the
    // text through the dictionary.
    out.SetKey(object->GetNameKey().GetValue());
}
