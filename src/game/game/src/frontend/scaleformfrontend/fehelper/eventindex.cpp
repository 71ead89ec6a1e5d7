/*
 * Reads a leading decimal number from an event's text with std::from_chars, adding the blank and
 * plus handling that from_chars lacks.
 */
#include "game/game/src/frontend/scaleformfrontend/fehelper/eventindex.h"

#include <charconv>
#include <cstring>
#include <system_error>

namespace FEHelper
{
bool ReadEventIndex(const char* text, int32_t& out)
{
    if (text == nullptr)
    {
        out = 0;
        return true;
    }
    const char* end = text + std::strlen(text);
    while (text < end && (*text == ' ' || (*text >= '\t' && *text <= '\r')))
    {
        ++text;
    }
    // from_chars accepts a minus but no plus, so the plus is skipped by hand: "+7" reads 7.
    if (text < end && *text == '+')
    {
        ++text;
        if (text < end && *text == '-')
        {
            out = 0;  // "+-" starts no number
            return true;
        }
    }
    int32_t value = 0;
    const auto [next, error] = std::from_chars(text, end, value);
    if (error == std::errc::result_out_of_range)
    {
        return false;
    }
    out = error == std::errc() ? value : 0;
    return true;
}
}  // namespace FEHelper
