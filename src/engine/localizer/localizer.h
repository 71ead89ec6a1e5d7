#pragma once

// The localised string table and text services: string lookup by id, formatting with numbered
// arguments, and numbers, dates and times written the way the current locale writes them.
//
// Several compiled tables can be loaded at once (each under a name: the path it came from, or
// the name given for a memory load); a lookup searches the most recently loaded table first.
// Missing ids never fail hard: they answer the text "$<id> no key". Id 0 is the empty text.
// All functions are thread-safe.
//
// Buffer forms take the capacity in UTF-16 units including the terminating NUL. They return
// false when the result does not fit: texts are then cut (never inside a surrogate pair),
// numbers, dates and times are left empty.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/localizer/localeformat.h"
#include "engine/localizer/locargument.h"
#include "engine/localizer/locstring.h"

class Localizer
{
public:
    using DateTime = loc::DateTime;

    // Operating modes (what GetString answers for a known id)
    static constexpr int kModeNormal = 0;   // the text
    static constexpr int kModeShowIDs = 1;  // "$<id>"
    static constexpr int kModeStamp = 2;    // "[<id>] <text>", for testers' reports

    // String tables. ResLoad takes a compiled table file or a folder, whose "*.stb" files load
    // in name order; all of them load or none does. A folder (or a file's folder) named after
    // a known locale also selects that locale's conventions. Loading a name again replaces it.
    static bool ResLoad(const std::string& path, std::string* error = nullptr);
    static bool ResLoadFromMemory(std::span<const uint8_t> bytes, const std::string& name,
                                  std::string* error = nullptr);
    // Unloads the tables loaded under a name; false when there were none.
    static bool ResUnload(const std::string& name);
    static void ResUnload();

    // Locale conventions for numbers, dates and times; false (English kept) for an unknown
    // name.
    static bool SetLocale(std::string_view localeName);
    static std::string GetLocale();

    // False (mode kept) for an unknown mode.
    static bool SetOperatingMode(int mode);
    static int GetOperatingMode();

    // Strings
    static LocString GetString(uint32_t id);
    // False when the id is in no loaded table (out then holds the "no key" text).
    static bool GetString(LocString& out, uint32_t id);
    static uint32_t GetStringKey(const LocString& text);
    // "$<digits>" becomes that string; any other text is kept as unlocalised text.
    static LocString ConvertLocIDToString(std::u16string_view text);
    // The highest argument number a text uses (0 for an unknown id).
    static int GetArgsUsed(uint32_t formatId);
    static int GetArgsUsed(std::u16string_view format);

    // Narrow (UTF-8) text to and from localised text
    static LocString String2LocString(std::string_view utf8);
    static bool String2LocString(char16_t* buffer, size_t capacity, std::string_view utf8);
    static std::string LocString2String(const LocString& text);

    // Formatting with numbered arguments (see textformatter.h for the placeholder form).
    // False for an unknown format id (the result is its "no key" text), a missing argument
    // (its placeholder stays in the result), a float that is not finite, or a cut result.
    template <typename... Args>
    static bool FormatText(LocString& out, uint32_t formatId, const Args&... args);
    template <typename... Args>
    static bool FormatText(LocString& out, std::u16string_view format, const Args&... args);
    template <typename... Args>
    static bool FormatText(char16_t* buffer, size_t capacity, uint32_t formatId,
                           const Args&... args);
    template <typename... Args>
    static bool FormatText(char16_t* buffer, size_t capacity, std::u16string_view format,
                           const Args&... args);
    static bool FormatTextArgs(LocString& out, uint32_t formatId,
                               std::span<const LocArgument> args);
    static bool FormatTextArgs(LocString& out, std::u16string_view format,
                               std::span<const LocArgument> args);

    // Numbers. Integers with the locale's thousands grouping; floats with a fixed number of
    // decimals (0..6, rounded half away from zero); the format form lays an integer out by a
    // printf-style "%d" conversion with optional '0'/'-' flags and width ("%02d"), without
    // grouping.
    template <LocInteger T>
    static bool ConvertNumber2Localized(T value, char16_t* buffer, size_t capacity);
    static bool ConvertNumber2Localized(float value, int decimals, char16_t* buffer,
                                        size_t capacity);
    template <LocInteger T>
    static bool ConvertNumber2Localized(T value, const char* format, char16_t* buffer,
                                        size_t capacity);

    // Dates and times, now (local time) or of a given moment
    static DateTime GetCurrentDateTime();
    static bool GetLocalizedDate(char16_t* buffer, size_t capacity);
    static bool GetLocalizedDate(const DateTime& when, char16_t* buffer, size_t capacity);
    static bool GetLocalizedTime(char16_t* buffer, size_t capacity);
    static bool GetLocalizedTime(const DateTime& when, char16_t* buffer, size_t capacity);
    static bool GetLocalizedDateTime(char16_t* buffer, size_t capacity);
    static bool GetLocalizedDateTime(const DateTime& when, char16_t* buffer, size_t capacity);

private:
    static bool FormatTextArgs(char16_t* buffer, size_t capacity, uint32_t formatId,
                               std::span<const LocArgument> args);
    static bool FormatTextArgs(char16_t* buffer, size_t capacity, std::u16string_view format,
                               std::span<const LocArgument> args);
    static bool ConvertSigned(int64_t value, char16_t* buffer, size_t capacity);
    static bool ConvertUnsigned(uint64_t value, char16_t* buffer, size_t capacity);
    static bool ConvertWithFormat(uint64_t magnitude, bool negative, const char* format,
                                  char16_t* buffer, size_t capacity);
};

template <typename... Args>
bool Localizer::FormatText(LocString& out, uint32_t formatId, const Args&... args)
{
    const std::array<LocArgument, sizeof...(Args)> list{LocArgument(args)...};
    return FormatTextArgs(out, formatId, std::span<const LocArgument>(list));
}

template <typename... Args>
bool Localizer::FormatText(LocString& out, std::u16string_view format, const Args&... args)
{
    const std::array<LocArgument, sizeof...(Args)> list{LocArgument(args)...};
    return FormatTextArgs(out, format, std::span<const LocArgument>(list));
}

template <typename... Args>
bool Localizer::FormatText(char16_t* buffer, size_t capacity, uint32_t formatId,
                           const Args&... args)
{
    const std::array<LocArgument, sizeof...(Args)> list{LocArgument(args)...};
    return FormatTextArgs(buffer, capacity, formatId, std::span<const LocArgument>(list));
}

template <typename... Args>
bool Localizer::FormatText(char16_t* buffer, size_t capacity, std::u16string_view format,
                           const Args&... args)
{
    const std::array<LocArgument, sizeof...(Args)> list{LocArgument(args)...};
    return FormatTextArgs(buffer, capacity, format, std::span<const LocArgument>(list));
}

template <LocInteger T>
bool Localizer::ConvertNumber2Localized(T value, char16_t* buffer, size_t capacity)
{
    if constexpr (std::is_signed_v<T>)
    {
        return ConvertSigned(value, buffer, capacity);
    }
    else
    {
        return ConvertUnsigned(value, buffer, capacity);
    }
}

template <LocInteger T>
bool Localizer::ConvertNumber2Localized(T value, const char* format, char16_t* buffer,
                                        size_t capacity)
{
    bool negative = false;
    if constexpr (std::is_signed_v<T>)
    {
        negative = value < 0;
    }
    // Negate in unsigned arithmetic so the most negative value works.
    const uint64_t magnitude =
        negative ? ~static_cast<uint64_t>(value) + 1 : static_cast<uint64_t>(value);
    return ConvertWithFormat(magnitude, negative, format, buffer, capacity);
}
