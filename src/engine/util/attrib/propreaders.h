#pragma once

// The readers every blueprint bag reads its attributes with. Each takes the cursor, a label
// (or a child position, the ...AtIndex forms) and a default, and stores a usable value in any
// case; it returns true when the value was present and read as it stands.
//
// - Absent (or inside a table that is absent): the default, silently.
// - A value of the wrong kind (a string where a number is read, ...): the default, with a
//   warning.
// - A number outside the reader's limits: clamped to the nearest limit, with a warning.
// - A number with a fraction read as an integer: truncated toward zero, with a warning; the
//   conversion saturates at the int32 range.
// - A number that does not fit a float (overflows to infinity): the default, with a warning.
// - Texts are cut to their maximum length in bytes (never inside a UTF-8 character).
//
// Warnings are content messages (dbContent::LogMessage, message type 0, content type 2) whose
// source is the blueprint's relative name and whose text begins with the table path and key.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/debug/format.h"
#include "engine/localizer/locstring.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/dcakey.h"

namespace prop
{
// Messages
// "<table path>.<key>: <text>", or "<table path>: <text>" for an empty key.
void WarningText(const AttributesInterface& attributes, std::string_view key,
                 const std::string& text);
// A message naming a source of the caller's choice (a fixed table name, a file).
void WarningText(const char* source, const std::string& text);

template <class... Args>
void Warning(const AttributesInterface& attributes,
             db::FormatString<std::type_identity_t<Args>...> fmt, const Args&... args)
{
    WarningText(attributes, {}, db::FormatUnchecked(fmt.Get(), args...));
}
template <class... Args>
void Warning(const char* source, db::FormatString<std::type_identity_t<Args>...> fmt,
             const Args&... args)
{
    WarningText(source, db::FormatUnchecked(fmt.Get(), args...));
}

// Numbers
bool GetIntWithDefault(const AttributesInterface& attributes, std::string_view name,
                       int32_t defaultValue, int32_t& out);
bool GetIntWithDefault(const AttributesInterface& attributes, std::string_view name,
                       int32_t minimum, int32_t maximum, int32_t defaultValue, int32_t& out);
bool GetIntAtIndexWithDefault(const AttributesInterface& attributes, size_t index,
                              int32_t defaultValue, int32_t& out);
bool GetFloatWithDefault(const AttributesInterface& attributes, std::string_view name,
                         float defaultValue, float& out);
bool GetFloatAtIndexWithDefault(const AttributesInterface& attributes, size_t index,
                                float defaultValue, float& out);
// The two-number form: the default, and a maximum (no minimum).
bool GetFloatWithDefault(const AttributesInterface& attributes, std::string_view name,
                         float defaultValue, float maximum, float& out);
bool GetFloatWithDefault(const AttributesInterface& attributes, std::string_view name,
                         float minimum, float maximum, float defaultValue, float& out);

// Booleans and texts
bool GetBoolWithDefault(const AttributesInterface& attributes, std::string_view name,
                        bool defaultValue, bool& out);
bool GetStringWithDefault(const AttributesInterface& attributes, std::string_view name,
                          std::string_view defaultValue, size_t maxLength, std::string& out);
bool GetStringAtIndexWithDefault(const AttributesInterface& attributes, size_t index,
                                 std::string_view defaultValue, size_t maxLength, std::string& out);
bool GetFieldLabelAtIndexWithDefault(const AttributesInterface& attributes, size_t index,
                                     std::string_view defaultValue, size_t maxLength,
                                     std::string& out);
// The template reference of the child table `name`.
bool GetTableValueWithDefault(const AttributesInterface& attributes, std::string_view name,
                              std::string_view defaultValue, size_t maxLength, std::string& out);

// Localised texts: loc(n) gives the string table's text of id n, a plain string an
// unlocalised text; absent gives the empty text.
LocString GetLocString(const AttributesInterface& attributes, std::string_view name);
LocString GetLocStringAtIndex(const AttributesInterface& attributes, size_t index);

// Data-condition-action keys: the key of a string value; INVALID when absent or empty.
// LoadDCAKeyFromAnyString also takes numbers and booleans as their text.
bool LoadDCAKey(const AttributesInterface& attributes, std::string_view name, dca::Key& out);
bool LoadDCAKeyFromAnyString(const AttributesInterface& attributes, std::string_view name,
                             dca::Key& out);

// Colours as packed 0xAARRGGBB values. LoadColourWithDefault takes a table of "r", "g", "b"
// and "a" (0 to 255; a missing one keeps the default's) or the legacy 32-bit number;
// LoadColourLegacy only the number.
bool LoadColourWithDefault(AttributesInterface& attributes, std::string_view name,
                           uint32_t defaultColour, uint32_t& out);
bool LoadColourLegacy(const AttributesInterface& attributes, std::string_view name,
                      uint32_t defaultColour, uint32_t& out);

// Vectors: a table of "x", "y", "z" (as many as `out` holds) or of that many numbers in
// order; each component missing keeps its default. The second form clamps every component.
bool LoadVector(AttributesInterface& attributes, std::string_view name, std::span<float> out,
                std::span<const float> defaults);
bool LoadVector(AttributesInterface& attributes, std::string_view name, std::span<float> out,
                std::span<const float> defaults, float minimum, float maximum);
}  // namespace prop
