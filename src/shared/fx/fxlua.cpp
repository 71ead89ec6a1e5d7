/*
 * Reads effect properties out of Lua data, where the current table is a list of entries, each a
 * table with a "name", a "type" and its data. LoadValue and ReadTimeVarying go through
 * ReadProperty, which enters the matching entry, runs the reading step for that kind of value and
 * leaves again. The reader's current table is the shared state, so every table entered has to be
 * left on each path, failures included. Numbers pass through float, and integers come from
 * truncating them. Curves are collected in local vectors and reach the member only once the whole
 * entry has been read.
 */
#include "shared/fx/fxlua.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"

namespace
{
constexpr size_t kNameSize = 512;
constexpr size_t kTypeSize = 256;
constexpr size_t kValueSize = 260;
// Longest string kept from a "value", whatever more the slightly larger buffer could hold.
constexpr size_t kStoredStringLength = 255;
constexpr float kTimeScale = 0.003921569f;  // 1/255: file times run from 0 to 255

// Missing and Refused are kept apart because the VARYING curve forms accept an absent or broken
// array as zeros, yet still reject one that is too long.
enum class ArrayRead
{
    Read,     // every wanted entry the table holds was read
    Missing,  // no table, or an entry is not a number
    Refused,  // the table holds more entries than the limit
};

// Copies up to `wanted` numbers from the named table. A short table still counts as Read and
// leaves the rest of the destination untouched: 2 entries with 3 wanted fill two slots. Entries
// beyond `wanted` are ignored as long as the total stays within `limit`.
ArrayRead ReadArray(FXLuaReader& reader, const char* name, float* destination, size_t wanted,
                    size_t limit)
{
    if (!reader.IsTable(name) || !reader.EnterTable(name))
        return ArrayRead::Missing;
    const size_t entries = reader.GetEntryCount();
    if (entries > limit)
    {
        reader.Leave();
        return ArrayRead::Refused;
    }
    const size_t count = std::min(wanted, entries);
    bool all = true;
    // Stops at the first entry that is not a number, with the earlier ones already written, so
    // callers pass a local buffer and not the member.
    for (size_t i = 0; i < count && all; ++i) all = reader.ReadNumberAt(i, destination[i]);
    reader.Leave();
    return all ? ArrayRead::Read : ArrayRead::Missing;
}

// Truncation toward zero of a number that fits an int64; false for NaN, infinities and
// numbers too large, which have no integer.
bool Truncate(float value, int64_t& out)
{
    // The bound lies just under 2^63 (about 9.22e18), as casting a larger float to int64 is
    // undefined. Below it, 2.9 becomes 2 and -2.7 becomes -2.
    if (!std::isfinite(value) || std::fabs(value) >= 9.0e18f)
        return false;
    out = static_cast<int64_t>(value);
    return true;
}

// Folds the ASCII letters A to Z and nothing else, independent of the locale. Strings of different
// length differ where one has its terminator and the other a character.
bool EqualsIgnoringCase(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        char x = *a;
        char y = *b;
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
        if (x == '\0')
            return true;
    }
}

// Finds the property table, reads its "value" with `read`, leaves the table.
template <class Read>
bool ReadProperty(FXLuaReader& reader, const FXMetaProperty& meta, Read read)
{
    VarType type = VarType::Empty;
    // On success the reader now stands inside the entry, which the Leave below undoes. On failure
    // it is back where it started, so nothing is left here.
    if (!FindPropertyTable(reader, meta, type))
        return false;
    // The step has to leave whatever tables it enters itself; otherwise the Leave that follows
    // would step out of the wrong one.
    const bool done = read(type);
    reader.Leave();
    return done;
}

// Packs red, green, blue, alpha into one value with alpha in the top byte. Saturating affects just
// values above 255: {300, 128, 0, 255} gives 0xFFFF8000 with it and 0xFF2C8000 without, since 300
// & 0xFF is 44. Negative values wrap either way, so -1 becomes 255.
uint32_t PackColourBytes(const int64_t (&rgba)[4], bool saturate)
{
    uint32_t bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = saturate && rgba[i] > 255 ? 255u : static_cast<uint32_t>(rgba[i] & 0xFF);
    return bytes[3] << 24 | bytes[0] << 16 | bytes[1] << 8 | bytes[2];
}

// A time-varying colour component: truncated, above 255 packed as 255, else its low 8 bits.
bool PackCurveColour(const float* rgba, uint32_t& out)
{
    int64_t whole[4];
    for (int i = 0; i < 4; ++i)
    {
        if (!Truncate(rgba[i], whole[i]))
            return false;
    }
    // Written after all four components converted, so a NaN or infinity leaves `out` alone.
    out = PackColourBytes(whole, true);
    return true;
}

// "key_num" and "mode" of a VARYING form; false when either is missing, the mode is above
// `maxMode`, or the key count is out of 2 to the bound.
bool ReadVaryingHeader(FXLuaReader& reader, int32_t maxMode, size_t& keys, uint8_t& mode)
{
    int32_t count = 0;
    int32_t m = 0;
    if (!reader.ReadInt("key_num", count) || !reader.ReadInt("mode", m))
        return false;
    // The lower bound on the count is tested before the cast, so a negative number cannot turn
    // into a huge size. The count sizes the vectors of the functions that follow.
    if (m < 0 || m > maxMode || count < 2 || static_cast<size_t>(count) > kMaxTimeVaryingKeys)
        return false;
    keys = static_cast<size_t>(count);
    mode = static_cast<uint8_t>(m);
    return true;
}

// "time_array" of n keys, scaled to 0 to 1; entries it does not supply stay 0.
bool ReadVaryingTimes(FXLuaReader& reader, size_t keys, std::vector<float>& times)
{
    times.assign(keys, 0.0f);
    // A missing table or an entry that is not a number is accepted here and leaves zeros; a list
    // above the limit is the one failure.
    const ArrayRead read = ReadArray(reader, "time_array", times.data(), keys, kMaxTimeVaryingKeys);
    // A file time of 51 becomes 0.2 and 255 becomes 1. This applies to the VARYING forms; the list
    // forms store their times ready to use.
    for (float& time : times) time *= kTimeScale;
    return read != ArrayRead::Refused;
}

// "knot_array" of n keys of `width` numbers each; entries it does not supply stay 0.
bool ReadVaryingKnots(FXLuaReader& reader, size_t keys, size_t width, std::vector<float>& knots)
{
    // The numbers lie key after key: with width 3, key 2 starts at index 6. The limit grows with
    // the width, so it still bounds the number of keys.
    knots.assign(keys * width, 0.0f);
    return ReadArray(reader, "knot_array", knots.data(), keys * width,
                     kMaxTimeVaryingKeys * width) != ArrayRead::Refused;
}

// The entries "entry_00", "entry_01", ... of the current table, each a list of `width`
// numbers; false when there are more than the bound or one is short.
bool ReadNamedEntries(FXLuaReader& reader, size_t width, std::vector<float>& numbers)
{
    numbers.clear();
    for (size_t index = 0;; ++index)
    {
        char name[32];
        // Two digits at least, so the names run entry_09, entry_10 and, past 99, entry_100.
        std::snprintf(name, sizeof(name), "entry_%02zu", index);
        // The first missing name ends the list, so entry_00 followed by entry_02 yields one entry.
        // An empty list also succeeds here; Build turns it down later for having too few keys.
        if (!reader.IsTable(name))
            return true;
        // Tested after the table was found, so exactly kMaxTimeVaryingKeys entries pass and one
        // more is refused.
        if (index == kMaxTimeVaryingKeys)
            return false;
        // Grown before data() is taken below, because resizing can move the storage.
        numbers.resize(numbers.size() + width, 0.0f);
        if (ReadArray(reader, name, numbers.data() + index * width, width, kMaxTimeVaryingKeys) !=
                ArrayRead::Read ||
            !reader.EnterTable(name))
            return false;
        // ReadArray reports a short list as Read, so the entry is entered a second time to check
        // its length. Without this a missing component would pass as 0.
        const bool complete = reader.GetEntryCount() >= width;
        reader.Leave();
        if (!complete)
            return false;
    }
}

// Last step of the three curve readers and the first to touch the member, so any earlier failure
// keeps the old curve. The key count is taken from `times`, and `values` must hold as many
// elements. Fewer than two keys are refused.
template <class Curve, class Value>
bool Build(Curve& member, uint8_t mode, const std::vector<float>& times,
           const std::vector<Value>& values)
{
    if (times.size() < 2)
        return false;
    member.mode = mode;
    member.BuildCurve(times.size(), times.data(), values.data());
    return true;
}
}  // namespace

// ---- The reader over a Lua state -------------------------------------------------------------

bool FXVellocLuaReader::ReadNumber(const char* name, float& out)
{
    return VellocGetFloat(m_state, name, out);
}

// The number comes as a float and is truncated, so -3.9 reads as -3, and whole numbers beyond 2^24
// can lose their last digits: 16777217 reads as 16777216. `out` is written only when the result
// fits an int32.
bool FXVellocLuaReader::ReadInt(const char* name, int32_t& out)
{
    float number = 0.0f;
    int64_t whole = 0;
    if (!ReadNumber(name, number) || !Truncate(number, whole) || whole < INT32_MIN ||
        whole > INT32_MAX)
        return false;
    out = static_cast<int32_t>(whole);
    return true;
}

bool FXVellocLuaReader::ReadString(const char* name, char* buffer, size_t size)
{
    // The type test refuses a number, which Lua itself would readily convert to a string.
    return m_state.GetType(name) == LUA_TSTRING && m_state.GetString(name, buffer, size);
}

bool FXVellocLuaReader::IsTable(const char* name)
{
    return m_state.GetType(name) == LUA_TTABLE;
}

bool FXVellocLuaReader::EnterTable(const char* name)
{
    return m_state.PushTable(name);
}

bool FXVellocLuaReader::EnterEntry(size_t index)
{
    // Indices here count from 0 and Lua's from 1, so index 0 asks for entry 1.
    return index < GetEntryCount() && m_state.PushTable(static_cast<int>(index + 1));
}

void FXVellocLuaReader::Leave()
{
    m_state.PopTable();
}

size_t FXVellocLuaReader::GetEntryCount()
{
    const int count = m_state.CountEntry();
    // A negative count would become an enormous size_t, so it is taken as 0.
    return count > 0 ? static_cast<size_t>(count) : 0;
}

bool FXVellocLuaReader::ReadNumberAt(size_t index, float& out)
{
    if (index >= GetEntryCount())
        return false;
    lua_State* lua = m_state.GetState();
    // A raw get, so no metamethod runs. It pushes one value whatever it finds, nil included, and
    // the pop below has to run on both outcomes to keep the stack level.
    lua_rawgeti(lua, m_state.GetCurrentTableIndex(), static_cast<int>(index + 1));
    // lua_type is strict where lua_isnumber is not: the string "3" is refused here.
    const bool found = lua_type(lua, -1) == LUA_TNUMBER;
    if (found)
        out = static_cast<float>(lua_tonumber(lua, -1));
    lua_pop(lua, 1);
    return found;
}

// Loads the text as data, then steps into the named table. After true the state stands inside that
// table and the caller has to pop it; a failed load skips the push.
bool EnterFXLuaTable(Velloc& state, const char* text, const char* tableName)
{
    return VellocSave::LoadLuaText(state, text, tableName, VellocSave::Mode::Data) &&
           state.PushTable(tableName);
}

// ---- Property tables -------------------------------------------------------------------------

bool GetPropType(FXLuaReader& reader, VarType& type)
{
    type = VarType::Empty;
    char text[kTypeSize] = {};
    if (!reader.ReadString("type", text, sizeof(text)))
        return false;
    // Empty serves both as the "unknown" result and as the end of the codes that are tried. The
    // comparison is exact, so unlike a property's name its type must match in case.
    for (int32_t code = 0; code < static_cast<int32_t>(VarType::Empty); ++code)
    {
        const char* name = GetVarTypeName(static_cast<VarType>(code));
        if (name != nullptr && std::string_view(name) == text)
        {
            type = static_cast<VarType>(code);
            return true;
        }
    }
    return false;
}

// Walks the numbered entries and, on success, returns with the reader still inside the matching
// one; ReadProperty leaves it. With duplicates the first entry that has both the name and a known
// type wins.
bool FindPropertyTable(FXLuaReader& reader, const FXMetaProperty& meta, VarType& type)
{
    const char* wanted = meta.GetName();
    if (wanted == nullptr)
        return false;
    const size_t entries = reader.GetEntryCount();
    for (size_t i = 0; i < entries; ++i)
    {
        // An entry that cannot be entered is skipped without a Leave, as there is nothing to step
        // out of.
        if (!reader.EnterEntry(i))
            continue;
        char name[kNameSize] = {};
        // The type is part of the match: an entry with the right name but an unknown type is left,
        // and the search goes on.
        if (reader.ReadString("name", name, sizeof(name)) && EqualsIgnoringCase(name, wanted) &&
            GetPropType(reader, type))
            return true;
        reader.Leave();
    }
    type = VarType::Empty;
    return false;
}

bool ReadNumberArray(FXLuaReader& reader, const char* name, float* destination, size_t wanted,
                     size_t limit)
{
    // Folds an absent, a broken and an oversized table into false. A short table still gives true,
    // so callers must prepare the destination for entries that are not there.
    return ReadArray(reader, name, destination, wanted, limit) == ArrayRead::Read;
}

// ---- Plain values ----------------------------------------------------------------------------

bool LoadValue(FXLuaReader& reader, const FXMetaProperty& meta, float& member)
{
    // The type is ignored, here and in the other plain overloads: an entry counts by its name and
    // by whether its "value" can be read, though its type still has to be a known one.
    return ReadProperty(reader, meta, [&](VarType) { return reader.ReadNumber("value", member); });
}

bool LoadValue(FXLuaReader& reader, const FXMetaProperty& meta, bool& member)
{
    return ReadProperty(reader, meta,
                        [&](VarType)
                        {
                            float number = 0.0f;
                            if (!reader.ReadNumber("value", number))
                                return false;
                            // Anything but zero is true, 0.5 included, as the number is not
                            // truncated first.
                            member = number != 0.0f;
                            return true;
                        });
}

bool LoadValue(FXLuaReader& reader, const FXMetaProperty& meta, int32_t& member)
{
    return ReadProperty(reader, meta, [&](VarType) { return reader.ReadInt("value", member); });
}

bool LoadValue(FXLuaReader& reader, const FXMetaProperty& meta, char& member)
{
    return ReadProperty(reader, meta,
                        [&](VarType)
                        {
                            int32_t number = 0;
                            if (!reader.ReadInt("value", number))
                                return false;
                            // Keeps the low 8 bits, so 7 stays 7 and 263 becomes 7 as well. The
                            // range is not checked.
                            member = static_cast<char>(static_cast<uint8_t>(number & 0xFF));
                            return true;
                        });
}

bool LoadValue(FXLuaReader& reader, const FXMetaProperty& meta, std::string& member)
{
    return ReadProperty(reader, meta,
                        [&](VarType)
                        {
                            char text[kValueSize] = {};
                            if (!reader.ReadString("value", text, sizeof(text)))
                                return false;
                            // Of a text that fills the buffer, the first 255 characters are kept.
                            member.assign(
                                text, std::min(std::string_view(text).size(), kStoredStringLength));
                            return true;
                        });
}

bool LoadValue(FXLuaReader& reader, const FXMetaProperty& meta, Math::Vector3f& member)
{
    return ReadProperty(reader, meta,
                        [&](VarType)
                        {
                            // Starts from the present value, so a short table replaces just the
                            // leading components: {5} changes x and keeps y and z.
                            float xyz[3] = {member.x, member.y, member.z};
                            if (!ReadNumberArray(reader, "value", xyz, 3, kMaxTimeVaryingKeys))
                                return false;
                            member = Math::Vector3f{xyz[0], xyz[1], xyz[2]};
                            return true;
                        });
}

bool LoadColourValue(FXLuaReader& reader, const FXMetaProperty& meta, uint32_t& member)
{
    return ReadProperty(reader, meta,
                        [&](VarType)
                        {
                            // Starts from zero, unlike the vector: a list of {255} alone gives
                            // 0x00FF0000, with alpha 0.
                            float rgba[4] = {};
                            if (!ReadNumberArray(reader, "value", rgba, 4, kMaxTimeVaryingKeys))
                                return false;
                            int64_t whole[4];
                            for (int i = 0; i < 4; ++i)
                            {
                                if (!Truncate(rgba[i], whole[i]))
                                    return false;
                            }
                            // No saturation for a plain colour, so 256 wraps to 0; in a curve the
                            // same number would give 255.
                            member = PackColourBytes(whole, false);
                            return true;
                        });
}

// The value is a node's name, which is passed to the node property. Success is whatever that
// property's SetValue reports, and an empty name fails before it is asked.
bool LoadValue(FXLuaReader& reader, const FXMetaProperty& meta, FXProperty& nodeProperty)
{
    return ReadProperty(reader, meta,
                        [&](VarType)
                        {
                            char name[kValueSize] = {};
                            if (!reader.ReadString("value", name, sizeof(name)) || name[0] == '\0')
                                return false;
                            // Applies the same 255-character limit as the string overload.
                            name[kStoredStringLength] = '\0';
                            FXVarValue value;
                            value.SetString(name);
                            return nodeProperty.SetValue(value);
                        });
}

// ---- Time-varying values ---------------------------------------------------------------------

bool ReadTimeVarying(FXLuaReader& reader, const FXMetaProperty& meta, TimeVaryingFloat& member)
{
    // Accepts two forms: a flat "value" list of alternating times and values, or the VARYING form,
    // whose arrays sit directly in the property table. Any other type fails and keeps the curve.
    return ReadProperty(reader, meta,
                        [&](VarType type)
                        {
                            std::vector<float> times;
                            std::vector<float> values;
                            if (type == VarType::ArrayTimeFloat)
                            {
                                if (!reader.IsTable("value") || !reader.EnterTable("value"))
                                    return false;
                                const size_t entries = reader.GetEntryCount();
                                // Two numbers per key, hence the doubled bound. A list that is too
                                // long skips the loop but still reaches the Leave.
                                bool read = entries <= 2 * kMaxTimeVaryingKeys;
                                // {0, 1, 1, 0} gives the keys (0, 1) and (1, 0). A trailing number
                                // without a partner is dropped: 5 entries make 2 keys.
                                for (size_t key = 0; read && key < entries / 2; ++key)
                                {
                                    float time = 0.0f;
                                    float value = 0.0f;
                                    read = reader.ReadNumberAt(2 * key, time) &&
                                           reader.ReadNumberAt(2 * key + 1, value);
                                    times.push_back(time);
                                    values.push_back(value);
                                }
                                reader.Leave();
                                return read && Build(member, 0, times, values);
                            }
                            if (type != VarType::VaryingFloat)
                                return false;
                            size_t keys = 0;
                            uint8_t mode = 0;
                            // The header has to come first, as it supplies the key count that
                            // sizes both arrays. Modes 0 to 2 are accepted here; the vector and
                            // colour readers take just 0.
                            if (!ReadVaryingHeader(reader, 2, keys, mode) ||
                                !ReadVaryingTimes(reader, keys, times) ||
                                !ReadVaryingKnots(reader, keys, 1, values))
                                return false;
                            return Build(member, mode, times, values);
                        });
}

bool ReadTimeVarying(FXLuaReader& reader, const FXMetaProperty& meta, TimeVaryingVector& member)
{
    return ReadProperty(reader, meta,
                        [&](VarType type)
                        {
                            std::vector<float> times;
                            std::vector<float> numbers;
                            uint8_t mode = 0;
                            size_t width = 3;
                            if (type == VarType::ArrayTimeVector3)
                            {
                                if (!reader.IsTable("value") || !reader.EnterTable("value"))
                                    return false;
                                // Each entry holds time, x, y, z. The result is checked after the
                                // Leave, so a bad entry does not leave the reader inside "value".
                                const bool read = ReadNamedEntries(reader, 4, numbers);
                                reader.Leave();
                                if (!read)
                                    return false;
                                for (size_t i = 0; i < numbers.size(); i += 4)
                                    times.push_back(numbers[i]);
                                width = 4;
                            }
                            else if (type == VarType::VaryingVector)
                            {
                                size_t keys = 0;
                                if (!ReadVaryingHeader(reader, 0, keys, mode) ||
                                    !ReadVaryingTimes(reader, keys, times) ||
                                    !ReadVaryingKnots(reader, keys, 3, numbers))
                                    return false;
                            }
                            else
                                return false;
                            const size_t first =
                                width - 3;  // the list form leads each key with its time
                            std::vector<Math::Vector3f> values;
                            for (size_t key = 0; key < times.size(); ++key)
                            {
                                // For key 1 the list form starts at 1 * 4 + 1 = 5, past the time,
                                // and the VARYING form at 1 * 3 + 0 = 3.
                                const float* xyz = numbers.data() + key * width + first;
                                values.push_back(Math::Vector3f{xyz[0], xyz[1], xyz[2]});
                            }
                            return Build(member, mode, times, values);
                        });
}

bool ReadTimeVarying(FXLuaReader& reader, const FXMetaProperty& meta, TimeVaryingColour& member)
{
    return ReadProperty(reader, meta,
                        [&](VarType type)
                        {
                            std::vector<float> times;
                            std::vector<float> numbers;
                            uint8_t mode = 0;
                            size_t width = 4;
                            if (type == VarType::ArrayTimeColour)
                            {
                                if (!reader.IsTable("value") || !reader.EnterTable("value"))
                                    return false;
                                // As for vectors, with five numbers per entry: the time, then red,
                                // green, blue and alpha.
                                const bool read = ReadNamedEntries(reader, 5, numbers);
                                reader.Leave();
                                if (!read)
                                    return false;
                                for (size_t i = 0; i < numbers.size(); i += 5)
                                    times.push_back(numbers[i]);
                                width = 5;
                            }
                            else if (type == VarType::VaryingColour)
                            {
                                size_t keys = 0;
                                if (!ReadVaryingHeader(reader, 0, keys, mode) ||
                                    !ReadVaryingTimes(reader, keys, times) ||
                                    !ReadVaryingKnots(reader, keys, 4, numbers))
                                    return false;
                            }
                            else
                                return false;
                            // 1 for the list form, to step over the time, and 0 for the VARYING
                            // form, whose times were read separately.
                            const size_t first = width - 4;
                            std::vector<uint32_t> values;
                            for (size_t key = 0; key < times.size(); ++key)
                            {
                                uint32_t packed = 0;
                                // One component that is NaN, infinite or too large refuses the
                                // whole curve, and the member stays as it was.
                                if (!PackCurveColour(numbers.data() + key * width + first, packed))
                                    return false;
                                values.push_back(packed);
                            }
                            return Build(member, mode, times, values);
                        });
}
