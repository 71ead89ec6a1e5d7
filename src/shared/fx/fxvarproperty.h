#pragma once

// The properties through which an effect shader's script variables are edited and stored: one
// per variable, each with its own meta-property named after the variable (help text ""). The
// typed ones hold a bool, an int, a float, a colour or a vector and accept only a value of
// their own type; the texture property holds a texture name. Owned by the shader's property
// list.

#include <cstdint>
#include <string>

#include "engine/math/colour.h"
#include "engine/math/vector.h"
#include "shared/fx/fxproperties.h"

template <class T>
class FXVarProperty : public FXProperty
{
public:
    FXVarProperty(const char* name, const T& value)
        : FXProperty(nullptr), m_meta(name, ""), m_value(value)
    {
    }

    const FXMetaProperty* GetMetaProperty() const override { return &m_meta; }
    void GetValue(FXVarValue& out) const override;
    // Only a value of the property's own type; false and no change for any other.
    bool SetValue(const FXVarValue& value) override;
    size_t GetSize() const override { return sizeof(*this); }

    const T& Get() const { return m_value; }

private:
    FXVariantMetaProperty m_meta;
    T m_value;
};

extern template class FXVarProperty<bool>;
extern template class FXVarProperty<int32_t>;
extern template class FXVarProperty<float>;
extern template class FXVarProperty<Math::Colour>;
extern template class FXVarProperty<Math::Vector3f>;

class FXTextureVarProperty : public FXProperty
{
public:
    FXTextureVarProperty(const char* name, std::string value)
        : FXProperty(nullptr), m_meta(name, ""), m_value(std::move(value))
    {
    }

    const FXMetaProperty* GetMetaProperty() const override { return &m_meta; }
    // A string value with a copy of the name.
    void GetValue(FXVarValue& out) const override;
    // Only a string value: its text is copied.
    bool SetValue(const FXVarValue& value) override;
    size_t GetSize() const override { return sizeof(*this) + m_value.size(); }

    const std::string& Get() const { return m_value; }

private:
    FXTextureMetaProperty m_meta;
    std::string m_value;
};
