/*
 * Copies property values into and out of a type-tagged FXVarValue. GetValue picks a Store overload
 * by the type of the held value, and that overload calls the matching setter. SetValue goes
 * through the Take overload for the same type, which tests the tag before it writes. The texture
 * property handles its string directly, without these helpers.
 */
#include "shared/fx/fxvarproperty.h"

namespace
{
void Store(FXVarValue& out, bool value)
{
    out.SetBool(value);
}
void Store(FXVarValue& out, int32_t value)
{
    out.SetInt(value);
}
void Store(FXVarValue& out, float value)
{
    out.SetFloat(value);
}
void Store(FXVarValue& out, const Math::Colour& value)
{
    out.SetColour(value.Packed());
}
void Store(FXVarValue& out, const Math::Vector3f& value)
{
    out.SetVector({value.x, value.y, value.z});
}

// Take converts nothing: an Int value offered to a float property is refused, and the held value
// keeps its old content.
bool Take(const FXVarValue& in, bool& value)
{
    if (in.GetType() != VarType::Bool)
        return false;
    value = in.GetBool();
    return true;
}
bool Take(const FXVarValue& in, int32_t& value)
{
    if (in.GetType() != VarType::Int)
        return false;
    value = in.GetInt();
    return true;
}
bool Take(const FXVarValue& in, float& value)
{
    if (in.GetType() != VarType::Float)
        return false;
    value = in.GetFloat();
    return true;
}
bool Take(const FXVarValue& in, Math::Colour& value)
{
    if (in.GetType() != VarType::Colour)
        return false;
    const uint32_t packed = in.GetColour();
    // Lowest byte first: 0x04030201 gives the components 1, 2, 3, 4. The order has to mirror
    // Packed(), or a colour changes on its way through Store and Take.
    value = {static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8),
             static_cast<uint8_t>(packed >> 16), static_cast<uint8_t>(packed >> 24)};
    return true;
}
bool Take(const FXVarValue& in, Math::Vector3f& value)
{
    if (in.GetType() != VarType::Vector3)
        return false;
    const std::array<float, 3> vector = in.GetVector();
    value = {vector[0], vector[1], vector[2]};
    return true;
}
}  // namespace

template <class T>
void FXVarProperty<T>::GetValue(FXVarValue& out) const
{
    Store(out, m_value);
}

template <class T>
bool FXVarProperty<T>::SetValue(const FXVarValue& value)
{
    return Take(value, m_value);
}

// The member bodies are defined only here, so a further value type needs its own Store and Take
// overloads and a line in this list.
template class FXVarProperty<bool>;
template class FXVarProperty<int32_t>;
template class FXVarProperty<float>;
template class FXVarProperty<Math::Colour>;
template class FXVarProperty<Math::Vector3f>;

void FXTextureVarProperty::GetValue(FXVarValue& out) const
{
    out.SetString(m_value);
}

bool FXTextureVarProperty::SetValue(const FXVarValue& value)
{
    if (value.GetType() != VarType::String)
        return false;
    m_value = value.GetString();
    return true;
}
