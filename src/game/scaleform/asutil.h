#pragma once

// Argument lists for calls into a movie: a growable array of tagged values whose texts are
// owned copies, so that the values stay valid after the caller's texts are gone. Values keep
// their push order; Data() and Size() give the array a movie call takes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kits/gfx/gfxvalue.h"

namespace ASUtil
{
// The kit's tagged value (types 0..5: undefined, null, boolean, number, text, wide text).
using GFxValue = ::GFxValue;

class GFxValueCopyVector
{
public:
    GFxValueCopyVector() = default;
    // Re-pushes the booleans, numbers and texts of `other` (texts copied again); values of
    // any other type are left out.
    GFxValueCopyVector(const GFxValueCopyVector& other);
    GFxValueCopyVector& operator=(const GFxValueCopyVector&) = delete;
    ~GFxValueCopyVector() = default;

    void PushBool(bool value);
    void PushNumber(double value);
    void PushString(const char* text);  // null pushes the empty text
    void PushString(const std::string& text);
    void PushStringW(const char16_t* text);  // null pushes the empty text
    void PushStringW(const std::u16string& text);

    const GFxValue* Data() const { return m_values.data(); }
    size_t Size() const { return m_values.size(); }
    const GFxValue& operator[](size_t index) const { return m_values[index]; }

private:
    std::vector<GFxValue> m_values;
    // One buffer per text pushed; a buffer never moves once made.
    std::vector<std::unique_ptr<std::string>> m_strings;
    std::vector<std::unique_ptr<std::u16string>> m_stringsW;
};
}  // namespace ASUtil
