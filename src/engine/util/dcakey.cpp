/*
 * Turns texts and numbers into keys of one private dictionary and reads keys back as text, float
 * or int32. Numbers are formatted to text before interning, and parsed again from that text on
 * every read. KeyToFloat and KeyToInt share the same trimming and hex test, and call each other:
 * hex texts go to KeyToInt, decimal texts with a fraction or exponent go to KeyToFloat, so the two
 * never loop.
 */
#include "engine/util/dcakey.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/util/dictionary.h"

namespace dca
{
namespace
{
// Built on the first call, so a static initialiser elsewhere may already intern keys.
Dictionary& KeyDictionary()
{
    // Never destroyed, like the process-wide dictionary.
    static Dictionary* const dictionary = new Dictionary(true);
    return *dictionary;
}

// The text without leading blanks and without one leading '+'.
std::string_view NumberStart(std::string_view text)
{
    size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t'))
    {
        ++start;
    }
    // from_chars accepts neither blanks nor '+', so both go here, while a '-' stays for it to
    // read: "  +5" becomes "5".
    text.remove_prefix(start);
    if (!text.empty() && text.front() == '+')
    {
        text.remove_prefix(1);
    }
    return text;
}

bool IsHexStart(std::string_view text)
{
    // At least one character must follow the prefix; a bare "0x" is read as decimal and gives 0.
    return text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// What a text beyond the float range reads as: an infinity when its magnitude is large, a
// zero when it is tiny (from_chars leaves its output alone in both cases).
float OutOfRangeFloat(std::string_view text)
{
    const bool negative = !text.empty() && text.front() == '-';
    double wide = 0.0;
    // A double's wider range settles most cases: "1e-50" reads as a tiny double and gives zero,
    // "1e50" as a large one and gives infinity.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), wide);
    bool tiny = false;
    if (result.ec == std::errc())
    {
        tiny = std::fabs(wide) < 1.0;
    }
    else
    {
        // Beyond even a double, the exponent's sign decides: "1e-999" is tiny, "1e999" is not.
        const size_t exponent = text.find_first_of("eE");
        tiny = exponent != std::string_view::npos && exponent + 1 < text.size() &&
               text[exponent + 1] == '-';
    }
    if (tiny)
    {
        return negative ? -0.0f : 0.0f;
    }
    return negative ? -std::numeric_limits<float>::infinity()
                    : std::numeric_limits<float>::infinity();
}

int32_t ClampToInt32(int64_t value)
{
    if (value > static_cast<int64_t>(std::numeric_limits<uint32_t>::max()))
    {
        return std::numeric_limits<int32_t>::max();
    }
    // Between the int32 and uint32 maxima the bits are kept: 4294967295 gives -1.
    if (value > static_cast<int64_t>(std::numeric_limits<int32_t>::max()))
    {
        return static_cast<int32_t>(static_cast<uint32_t>(value));
    }
    if (value < static_cast<int64_t>(std::numeric_limits<int32_t>::min()))
    {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}
}  // namespace

Key GetKey(const char* text)
{
    // Both key types carry the same index; only the type changes.
    return Key(KeyDictionary().GetKey(text).GetValue());
}

Key GetKey(std::string_view text)
{
    return Key(KeyDictionary().GetKey(text).GetValue());
}

// On a miss `out` is left as it was.
bool FindKey(const char* text, Key& out)
{
    Dictionary::Key found;
    if (!KeyDictionary().FindKey(text, found))
    {
        return false;
    }
    out = Key(found.GetValue());
    return true;
}

const char* GetString(Key key)
{
    // An interned text never changes or moves, so each thread keeps those it has read, by key,
    // and reads them again without the dictionary's lock (a step and its sync token read many).
    // Only known keys are kept: the table grows no larger than the dictionary.
    thread_local std::vector<const char*> t_texts;
    const uint32_t value = key.GetValue();
    if (value < t_texts.size() && t_texts[value] != nullptr)
    {
        return t_texts[value];
    }
    const char* const text = KeyDictionary().GetString(Dictionary::Key(value));
    if (text[0] != '\0')
    {
        if (value >= t_texts.size())
        {
            t_texts.resize(std::max<size_t>(value + 1, t_texts.size() * 2), nullptr);
        }
        t_texts[value] = text;
    }
    return text;
}

Key FloatToKey(float value)
{
    if (std::isnan(value))
    {
        // All NaNs share this one key, whatever their sign or payload.
        return GetKey("nan");
    }
    char buffer[32];
    // The shortest form of a float takes at most 15 characters, as in "-1.17549435e-38", so the
    // conversion cannot run out of room.
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return GetKey(std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
}

Key GetKeyForNumber(int32_t value)
{
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return GetKey(std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
}

float KeyToFloat(Key key)
{
    const std::string_view text = NumberStart(GetString(key));
    if (IsHexStart(text))
    {
        // The hex value passes through int32 first, so "0xFFFFFFFF" gives -1.0f.
        return static_cast<float>(KeyToInt(key));
    }
    float value = 0.0f;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range)
    {
        return OutOfRangeFloat(text);
    }
    return result.ec == std::errc() ? value : 0.0f;
}

int32_t KeyToInt(Key key)
{
    const std::string_view text = NumberStart(GetString(key));
    int64_t value = 0;
    if (IsHexStart(text))
    {
        uint64_t hex = 0;
        const auto result = std::from_chars(text.data() + 2, text.data() + text.size(), hex, 16);
        if (result.ec == std::errc::result_out_of_range ||
            hex > std::numeric_limits<uint32_t>::max())
        {
            return std::numeric_limits<int32_t>::max();
        }
        return result.ec == std::errc() ? static_cast<int32_t>(static_cast<uint32_t>(hex)) : 0;
    }
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range)
    {
        return (!text.empty() && text.front() == '-') ? std::numeric_limits<int32_t>::min()
                                                      : std::numeric_limits<int32_t>::max();
    }
    // "inf" and "nan" also end here and give 0, though KeyToFloat reads them.
    if (result.ec != std::errc())
    {
        // ".5", "-.5": no integer part.
        return 0;
    }
    const char* end = result.ptr;
    // The integer parse stops at the '.' or exponent, so "1.5e3" would give 1; reading the whole
    // text as a float gives 1500.
    if (end != text.data() + text.size() && (*end == '.' || *end == 'e' || *end == 'E'))
    {
        const float real = KeyToFloat(key);
        // Bounds the value, infinities included, before the cast to int64, which is undefined for
        // values out of its range. "1e10" stops here, while "3e9" passes and ClampToInt32 turns it
        // into -1294967296.
        if (!(std::fabs(real) < 4294967296.0f))
        {
            return real < 0.0f ? std::numeric_limits<int32_t>::min()
                               : std::numeric_limits<int32_t>::max();
        }
        return ClampToInt32(static_cast<int64_t>(real));
    }
    return ClampToInt32(value);
}
}  // namespace dca
