#pragma once

// The variables of a view by path, and its array variables apart (the root return array).
// Reads hand out values that point into copies kept until the next read, so a text read stays
// valid while the variable is set again.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "kits/gfx/gfxvalue.h"

class GFxVariables
{
public:
    // The most elements an array variable holds; longer arrays are cut.
    static constexpr size_t kMaxArrayLength = 256;

    const GFxStoredValue* Find(std::string_view path) const;
    // False when the variable is not set; `value` may be null to ask only that.
    bool Get(GFxValue* value, std::string_view path) const;
    // `count` elements from `index`; false (nothing written) when they are not all there.
    bool GetArray(std::string_view path, uint32_t index, GFxValue* values, uint32_t count) const;
    // The same as numbers; false (nothing written) when one is no finite number.
    bool GetArray(std::string_view path, uint32_t index, float* values, uint32_t count) const;

    // "name[3]" sets one element of an array (growing it); undefined unsets the variable and
    // the array of that name. False for an empty path or a bad or too large element index.
    bool Set(std::string_view path, const GFxValue& value);
    void Store(std::string_view path, GFxStoredValue value);
    void SetArray(std::string_view path, std::vector<GFxStoredValue> values);

private:
    std::map<std::string, GFxStoredValue, std::less<>> m_variables;
    std::map<std::string, std::vector<GFxStoredValue>, std::less<>> m_arrays;
    mutable std::vector<GFxStoredValue> m_lastRead;
};
