#pragma once

// Fills numbered placeholders into a text. A placeholder is '%', the argument number (1..99),
// an optional label of ASCII letters, digits and '_', and a closing '%': "%1%", "%2DAMAGE%".
// Any other '%' is ordinary text. Placeholders may repeat and come in any order.

#include <span>
#include <string>
#include <string_view>

#include "engine/localizer/localeformat.h"
#include "engine/localizer/locargument.h"

namespace loc
{
class TextFormatter
{
public:
    static constexpr int kMaxArgumentNumber = 99;

    // Integers are written with the locale's grouping, floats with up to two decimals (trailing
    // zeros dropped). A placeholder without an argument stays in the output as written; that
    // and a float that is not finite (written "NaN", "Inf", "-Inf") make the result false.
    static bool Expand(std::u16string_view format, std::span<const LocArgument> args,
                       const LocaleFormat& locale, std::u16string& out);

    // The highest argument number the text uses (0 for none).
    static int CountArgsUsed(std::u16string_view format);

private:
    // Matches a placeholder at format[pos] ('%'); gives its argument number and length.
    static bool MatchPlaceholder(std::u16string_view format, size_t pos, int& number,
                                 size_t& length);
};
}  // namespace loc
