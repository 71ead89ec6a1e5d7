/*
 * Wraps Localizer for scripts: it formats texts by id, times and numbers, and converts between
 * plain and localised text. A text that needs more arguments than it was given raises a script
 * error, while a formatting that fails after that check is logged and yields the empty text, so
 * the script goes on. The Loc_FormatText functions share Format, and FormatTime builds its parts
 * with Field.
 */
#include "game/gamemod/scripting/lualocalizer.h"

#include <string>

#include "engine/base/asciicase.h"
#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/vesk.h"
#include "shared/velloc/binding/locstringparmtraits.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
constexpr uint32_t kTimeWithHours = 1254;
constexpr uint32_t kTimeWithoutHours = 1272;
constexpr size_t kNumberCharacters = 24;
constexpr size_t kTimeFieldCharacters = 8;

// The last text Loc_ToAnsi gave (valid until its next call).
std::string g_ansi;

// Falls back to the trace output without a world or a scripting system. The text is passed through
// "%s", so percent signs in a script's argument are not read as format directives.
void Log(const char* text)
{
    ModWorld* world = ModWorld::Instance();
    if (Vesk* vesk = world != nullptr ? world->GetVesk() : nullptr)
    {
        vesk->LogMessage(Vesk::kLogWarning, "%s", text);
        return;
    }
    dbTracef("VESK -- warning: %s", text);
}

std::string Narrow(const LocString& text)
{
    return Localizer::LocString2String(text);
}

void CheckArguments(int id, int given, const std::string& texts)
{
    // Only too few arguments are an error: a text that uses three throws when given two, but
    // accepts four.
    if (Localizer::GetArgsUsed(static_cast<uint32_t>(id)) > given)
    {
        ThrowLuaBindingException("Error formatting text (not enough args) '%d'%s", id,
                                 texts.c_str());
    }
}

template <class... Texts>
LocString Format(int id, const Texts&... texts)
{
    // Built before the outcome is known because both error paths quote it; the arguments "a" and
    // "b" give " - 'a' - 'b'".
    std::string list;
    ((list += " - '" + Narrow(texts) + "'"), ...);
    CheckArguments(id, static_cast<int>(sizeof...(Texts)), list);
    LocString out;
    if (!Localizer::FormatText(out, static_cast<uint32_t>(id), texts...))
    {
        Log(("Error formatting text '" + std::to_string(id) + "'" + list).c_str());
        return LocString::EmptyString();
    }
    return out;
}

LocString FormatText1(int id, const LocString& a)
{
    return Format(id, a);
}
LocString FormatText2(int id, const LocString& a, const LocString& b)
{
    return Format(id, a, b);
}
LocString FormatText3(int id, const LocString& a, const LocString& b, const LocString& c)
{
    return Format(id, a, b, c);
}
LocString FormatText4(int id, const LocString& a, const LocString& b, const LocString& c,
                      const LocString& d)
{
    return Format(id, a, b, c, d);
}

LocString Field(int value, const char* format)
{
    // Zeroed because the view below reads up to the first null, so a conversion that writes
    // nothing gives an empty field.
    char16_t buffer[kTimeFieldCharacters] = {};
    Localizer::ConvertNumber2Localized(value, format, buffer, kTimeFieldCharacters);
    return LocString(std::u16string_view(buffer));
}

LocString FormatTime(int seconds, bool showHours, bool padLeading)
{
    // Without the hours shown the minutes count them too (3725 s is 62:05, not 2:05).
    const int hours =
        showHours ? static_cast<int>(static_cast<float>(seconds) * 0.00027777778f) : 0;
    const int minutes = static_cast<int>(
        (static_cast<float>(seconds) - static_cast<float>(hours * 3600)) * 0.016666668f);
    // Taken from the full total in whole numbers, so the fields add up to it again. For 3725 s
    // with hours shown, hours is 1, minutes 2 and this is 3725 - 62 * 60 = 5.
    const int secs = seconds - (hours * 60 + minutes) * 60;
    // Padding is optional only for the first field shown: 65 s starts with 1 or 01, and its
    // seconds are 05 either way.
    const char* leading = padLeading ? "%02d" : "%d";
    LocString out;
    bool ok = false;
    if (showHours)
    {
        ok = Localizer::FormatText(out, kTimeWithHours, Field(hours, leading),
                                   Field(minutes, "%02d"), Field(secs, "%02d"));
    }
    else
    {
        ok = Localizer::FormatText(out, kTimeWithoutHours, Field(minutes, leading),
                                   Field(secs, "%02d"));
    }
    if (!ok)
    {
        Log("Error formatting time");
        return LocString::EmptyString();
    }
    return out;
}

LocString ConvertNumber(int n)
{
    char16_t buffer[kNumberCharacters] = {};
    if (!Localizer::ConvertNumber2Localized(n, buffer, kNumberCharacters))
    {
        Log(("Error converting number '" + std::to_string(n) + "'").c_str());
        return LocString::EmptyString();
    }
    return LocString(std::u16string_view(buffer));
}

LocString Empty()
{
    return LocString::EmptyString();
}

// Looks up no id: the script's own text is converted behind the "LOC: " mark.
LocString Loc(const char* text)
{
    return Localizer::String2LocString(std::string("LOC: ") + text);
}

const char* ToAnsi(int id)
{
    // The returned pointer must outlive this call, which the temporary from Narrow would not, so
    // the text is kept in the shared string.
    g_ansi = Narrow(Localizer::GetString(static_cast<uint32_t>(id)));
    return g_ansi.c_str();
}
}  // namespace

// Whole names are compared without regard to case: "german" gives false, "Polish" true.
bool LuaLocalizer::TolvikShouldBeVisible(std::string_view localeName)
{
    for (const char* language : {"English", "French", "Spanish", "German", "Russian"})
    {
        if (base::EqualsNoCase(localeName, language))
        {
            return false;
        }
    }
    return true;
}

bool LuaLocalizer::Register(Velloc& state)
{
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Loc_FormatText1", &FormatText1));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Loc_FormatText2", &FormatText2));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Loc_FormatText3", &FormatText3));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Loc_FormatText4", &FormatText4));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Loc_FormatTime", &FormatTime));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Loc_ConvertNumber", &ConvertNumber));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Loc_Empty", &Empty));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "LOC", &Loc));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Loc_ToAnsi", &ToAnsi));
    return true;
}
