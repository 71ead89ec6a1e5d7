#pragma once

// The fields of the effect classes as an editor and the loaders see them: the static
// meta-properties of each class (name, help text, type, range or value names), the tagged value
// (FXVarValue) a field is read and written through, and the per-object properties that map one
// member of their owner (FXMappedProperty) or hold a reference to another effect object (the
// node properties). Used on the thread that loads and edits effects.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/util/dictionary.h"
#include "shared/fx/timevarying.h"

class FXBase;

// The least of an effect object that a reference between effect objects needs: its category
// (1 effect type, 2 shader, 4 environment, 5 component) and its name. The effect base class
// derives from it.
class FXNodeObject
{
public:
    virtual ~FXNodeObject() = default;
    virtual int32_t GetTypeId() const = 0;
    virtual Dictionary::Key GetNameKey() const = 0;
};

// The effect manager's get-or-load by name, which node properties fetch their objects through.
// Null (the default) finds nothing.
using FXNodeLookup = FXNodeObject* (*)(const char* name);
void SetFXNodeLookup(FXNodeLookup lookup);
FXNodeLookup GetFXNodeLookup();

// ---- Meta-properties ---------------------------------------------------------------------------

enum class FXMetaType : int32_t
{
    Deprecated = 1,
    Node = 2,
    Bool = 3,
    Float = 4,
    Vector = 5,
    Enum = 6,
    Texture = 7,
    Mesh = 8,
    Colour = 9,
    Variant = 10,
};

class FXMetaProperty
{
public:
    FXMetaProperty(const char* name, const char* help);
    virtual ~FXMetaProperty() = default;
    FXMetaProperty(const FXMetaProperty&) = delete;
    FXMetaProperty& operator=(const FXMetaProperty&) = delete;

    virtual FXMetaType GetType() const = 0;

    Dictionary::Key GetNameKey() const { return m_name; }
    const char* GetName() const;
    const char* GetHelp() const { return m_help; }

private:
    Dictionary::Key m_name;
    const char* m_help;
};

class FXDeprecatedMetaProperty : public FXMetaProperty
{
public:
    explicit FXDeprecatedMetaProperty(const char* name) : FXMetaProperty(name, "Deprecated.") {}
    FXMetaType GetType() const override { return FXMetaType::Deprecated; }
};

// Meta-properties with no members beyond the name and the help text.
template <FXMetaType Type>
class FXPlainMetaProperty : public FXMetaProperty
{
public:
    using FXMetaProperty::FXMetaProperty;
    FXMetaType GetType() const override { return Type; }
};
using FXNodeMetaProperty = FXPlainMetaProperty<FXMetaType::Node>;
using FXBoolMetaProperty = FXPlainMetaProperty<FXMetaType::Bool>;
using FXMeshMetaProperty = FXPlainMetaProperty<FXMetaType::Mesh>;
using FXColourMetaProperty = FXPlainMetaProperty<FXMetaType::Colour>;

class FXVariantMetaProperty : public FXMetaProperty
{
public:
    using FXMetaProperty::FXMetaProperty;
    FXMetaType GetType() const override { return FXMetaType::Variant; }
};

class FXTextureMetaProperty : public FXVariantMetaProperty
{
public:
    using FXVariantMetaProperty::FXVariantMetaProperty;
    FXMetaType GetType() const override { return FXMetaType::Texture; }
};

// Float and vector ranges are editing limits only: no loader clamps to them.
template <FXMetaType Type>
class FXRangeMetaProperty : public FXMetaProperty
{
public:
    FXRangeMetaProperty(const char* name, const char* help, float minimum, float maximum)
        : FXMetaProperty(name, help), m_minimum(minimum), m_maximum(maximum)
    {
    }
    FXMetaType GetType() const override { return Type; }
    float GetMinimum() const { return m_minimum; }
    float GetMaximum() const { return m_maximum; }

private:
    float m_minimum;
    float m_maximum;
};
using FXFloatMetaProperty = FXRangeMetaProperty<FXMetaType::Float>;
using FXVectorMetaProperty = FXRangeMetaProperty<FXMetaType::Vector>;

// The stored value is the index of its name in the list.
class FXEnumMetaProperty : public FXMetaProperty
{
public:
    FXEnumMetaProperty(const char* name, const char* help, std::vector<std::string> valueNames);
    FXMetaType GetType() const override { return FXMetaType::Enum; }
    const std::vector<std::string>& GetValueNames() const { return m_valueNames; }

private:
    std::vector<std::string> m_valueNames;
};

// Index of the first name equal to text without regard to case; -1 when none.
int32_t FindEnumName(const std::vector<std::string>& names, std::string_view text);

// ---- Values ------------------------------------------------------------------------------------

enum class VarType : int32_t
{
    Float = 0,
    Bool = 1,
    Int = 2,
    Vector3 = 3,
    String = 4,
    Key = 5,
    Colour = 6,
    ArrayTimeFloat = 7,
    ArrayTimeVector3 = 8,
    ArrayTimeColour = 9,
    VaryingFloat = 10,
    VaryingVector = 11,
    VaryingColour = 12,
    Empty = 13,
};

// "VARTYPE_FLOAT" ... "VARTYPE_VARYING_COLOUR"; null for Empty and unknown codes.
const char* GetVarTypeName(VarType type);

// A type and a 32-byte payload, or a held curve (types 10 to 12, a copy the value owns). Every
// assignment resets the value first; a new value is empty.
class FXVarValue
{
public:
    static constexpr size_t kPayloadSize = 32;

    FXVarValue() = default;
    FXVarValue(const FXVarValue& other) = default;
    FXVarValue& operator=(const FXVarValue& other) = default;

    void Reset();

    void SetFloat(float value);
    void SetBool(bool value);
    void SetInt(int32_t value);
    void SetVector(const std::array<float, 3>& value);
    void SetString(std::string_view text);
    void SetKey(uint32_t keyValue);
    // Alpha in the top byte, then red, green, blue.
    void SetColour(uint32_t packed);
    void SetTimeVaryingFloat(const TimeVaryingFloat& curve);
    void SetTimeVaryingVector(const TimeVaryingVector& curve);
    void SetTimeVaryingColour(const TimeVaryingColour& curve);

    VarType GetType() const { return m_type; }
    // The payload read as each type, whatever the value's type.
    float GetFloat() const;
    // True when the first four payload bytes, read as a float, are not zero (either sign).
    bool GetBool() const;
    int32_t GetInt() const;
    std::array<float, 3> GetVector() const;
    const char* GetString() const { return m_string.c_str(); }
    uint32_t GetKey() const;
    uint32_t GetColour() const;
    // The held curve of a value of that type; null for any other type.
    const TimeVaryingFloat* GetTimeVaryingFloat() const;
    const TimeVaryingVector* GetTimeVaryingVector() const;
    const TimeVaryingColour* GetTimeVaryingColour() const;

    // The text of a string value, or of a key value the process dictionary knows; else null.
    const char* AsName() const;

private:
    template <class T>
    void Store(VarType type, const T& value);
    template <class T>
    T Load() const;

    VarType m_type = VarType::Empty;
    std::array<std::byte, kPayloadSize> m_payload{};
    std::string m_string;  // the owned copy of a string value
    std::variant<std::monostate, TimeVaryingFloat, TimeVaryingVector, TimeVaryingColour> m_curve;
};

// ---- Properties --------------------------------------------------------------------------------

// Kinds of reference a node property holds.
enum class FXNodeKind : int32_t
{
    None = 0,
    Type = 1,
    Shader = 2,
    Environment = 3,
    Component = 4,
};

// The category of effect object a node kind refers to; 0 for None.
int32_t GetTypeIdOfNodeKind(FXNodeKind kind);

// One field of one effect object. The object owns its properties; a property never owns the
// member it maps.
class FXProperty
{
public:
    explicit FXProperty(const FXMetaProperty* meta) : m_meta(meta) {}
    virtual ~FXProperty() = default;
    FXProperty(const FXProperty&) = delete;
    FXProperty& operator=(const FXProperty&) = delete;

    virtual const FXMetaProperty* GetMetaProperty() const { return m_meta; }
    virtual void GetValue(FXVarValue& out) const = 0;
    // True when the value was accepted; a refused value leaves the member unchanged.
    virtual bool SetValue(const FXVarValue& value) = 0;

    // References: the base traces that it holds none.
    virtual void SetNode(FXNodeObject* object);
    virtual FXNodeObject* GetNode();
    virtual const FXNodeObject* GetNode() const;
    virtual FXNodeKind GetNodeKind() const { return FXNodeKind::None; }
    virtual FXBase* GetOwner() { return nullptr; }
    virtual const FXBase* GetOwner() const { return nullptr; }
    // Whether an object of that category (and class key) may be referenced.
    virtual bool AcceptsNode(int32_t typeId, Dictionary::Key classKey) const;

    // Bytes counted for the memory statistics.
    virtual size_t GetSize() const = 0;

private:
    const FXMetaProperty* m_meta;
};

// A property over a member of type T of its owner: float, bool, char, int32_t, std::string and
// the three time-varying curves (a curve member takes a copy of a held curve of its kind).
// Values of any other type are refused.
template <class T>
class FXMappedProperty : public FXProperty
{
public:
    FXMappedProperty(const FXMetaProperty* meta, T* member) : FXProperty(meta), m_member(member) {}

    void GetValue(FXVarValue& out) const override;
    bool SetValue(const FXVarValue& value) override;
    size_t GetSize() const override { return sizeof(*this); }

private:
    T* m_member;
};

extern template class FXMappedProperty<float>;
extern template class FXMappedProperty<bool>;
extern template class FXMappedProperty<char>;
extern template class FXMappedProperty<int32_t>;
extern template class FXMappedProperty<std::string>;
extern template class FXMappedProperty<TimeVaryingFloat>;
extern template class FXMappedProperty<TimeVaryingVector>;
extern template class FXMappedProperty<TimeVaryingColour>;

// What differs between the node property classes: the kind, the category they require and the
// two messages traced on an object of the wrong category ("%s" is the object's name).
struct FXNodeRule
{
    FXNodeKind kind;
    int32_t typeId;
    const char* setValueMessage;
    const char* setNodeMessage;
};

namespace FXNodeRules
{
extern const FXNodeRule kType;
extern const FXNodeRule kShader;
extern const FXNodeRule kDisplacementShader;
extern const FXNodeRule kEnvironment;
extern const FXNodeRule kComponent;
}  // namespace FXNodeRules

// The part of a node property that does not depend on its owner's reference member.
class FXNodePropertyBase : public FXProperty
{
public:
    FXNodePropertyBase(const FXMetaProperty* meta, const FXNodeRule& rule, FXBase* owner);

    // The name of the value is fetched through the node lookup; a name nothing is found under
    // clears the reference and is accepted, an object of another category is refused.
    bool SetValue(const FXVarValue& value) override;
    void SetNode(FXNodeObject* object) override;
    // A key value with the referenced object's name; an empty string when there is none.
    void GetValue(FXVarValue& out) const override;
    FXNodeKind GetNodeKind() const override { return m_rule.kind; }
    FXBase* GetOwner() override { return m_owner; }
    const FXBase* GetOwner() const override { return m_owner; }

protected:
    virtual void Assign(FXNodeObject* object) = 0;
    virtual FXNodeObject* Referenced() const = 0;

private:
    const FXNodeRule& m_rule;
    FXBase* m_owner;
};

// A node property over a reference member of type Ptr (the owner's counted pointer: Get() gives
// the object, assignment from a pointer of its element type takes a reference).
template <class Ptr>
class FXNodeProperty : public FXNodePropertyBase
{
public:
    using Object = typename Ptr::element_type;

    FXNodeProperty(const FXMetaProperty* meta, const FXNodeRule& rule, FXBase* owner, Ptr* member)
        : FXNodePropertyBase(meta, rule, owner), m_member(member)
    {
    }

    FXNodeObject* GetNode() override { return Referenced(); }
    const FXNodeObject* GetNode() const override { return Referenced(); }
    size_t GetSize() const override { return sizeof(*this); }

protected:
    void Assign(FXNodeObject* object) override { *m_member = static_cast<Object*>(object); }
    FXNodeObject* Referenced() const override { return m_member->Get(); }

private:
    Ptr* m_member;
};

template <class Ptr>
class FXTypeProperty : public FXNodeProperty<Ptr>
{
public:
    FXTypeProperty(const FXMetaProperty* meta, FXBase* owner, Ptr* member)
        : FXNodeProperty<Ptr>(meta, FXNodeRules::kType, owner, member)
    {
    }
};

template <class Ptr>
class FXShaderProperty : public FXNodeProperty<Ptr>
{
public:
    FXShaderProperty(const FXMetaProperty* meta, FXBase* owner, Ptr* member)
        : FXNodeProperty<Ptr>(meta, FXNodeRules::kShader, owner, member)
    {
    }
};

template <class Ptr>
class FXDisplacementShaderProperty : public FXNodeProperty<Ptr>
{
public:
    FXDisplacementShaderProperty(const FXMetaProperty* meta, FXBase* owner, Ptr* member)
        : FXNodeProperty<Ptr>(meta, FXNodeRules::kDisplacementShader, owner, member)
    {
    }
};

template <class Ptr>
class FXEnvironmentProperty : public FXNodeProperty<Ptr>
{
public:
    FXEnvironmentProperty(const FXMetaProperty* meta, FXBase* owner, Ptr* member)
        : FXNodeProperty<Ptr>(meta, FXNodeRules::kEnvironment, owner, member)
    {
    }
};

// Accepts only components of one class.
template <class Ptr>
class FXComponentProperty : public FXNodeProperty<Ptr>
{
public:
    FXComponentProperty(const FXMetaProperty* meta, Dictionary::Key componentClass, FXBase* owner,
                        Ptr* member)
        : FXNodeProperty<Ptr>(meta, FXNodeRules::kComponent, owner, member),
          m_componentClass(componentClass)
    {
    }

    bool AcceptsNode(int32_t typeId, Dictionary::Key classKey) const override
    {
        return typeId == FXNodeRules::kComponent.typeId && classKey == m_componentClass;
    }
    size_t GetSize() const override { return sizeof(*this); }

private:
    Dictionary::Key m_componentClass;
};
