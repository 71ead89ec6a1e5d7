#pragma once

// An argument list for a form's clip function that owns its texts: the values point into
// buffers that live as long as the list, so a list can be built entry by entry and sent once.
// Texts are sent as they stand: a movie shows them as plain text, so names and texts that
// come from other machines are never read as markup. Main thread.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "kits/gfx/gfxvalue.h"

namespace FEHelpers
{
class FormArguments
{
public:
    FormArguments& Bool(bool value)
    {
        m_values.push_back(GFxValue::MakeBool(value));
        return *this;
    }
    FormArguments& Number(double value)
    {
        m_values.push_back(GFxValue::MakeNumber(value));
        return *this;
    }
    FormArguments& String(std::string_view text)
    {
        m_values.push_back(GFxValue::MakeString(m_narrow.emplace_back(text).c_str()));
        return *this;
    }
    FormArguments& Wide(std::u16string_view text)
    {
        m_values.push_back(GFxValue::MakeStringW(m_wide.emplace_back(text).c_str()));
        return *this;
    }

    size_t Size() const { return m_values.size(); }
    // Invokes the form's clip function with the list; false when the clip lacks it.
    bool Send(BaseForm& form, const char* function)
    {
        return form.Invoke(function, nullptr, m_values.empty() ? nullptr : m_values.data(),
                           static_cast<uint32_t>(m_values.size()));
    }

private:
    // Deques keep their elements in place as they grow.
    std::deque<std::string> m_narrow;
    std::deque<std::u16string> m_wide;
    std::vector<GFxValue> m_values;
};
}  // namespace FEHelpers
