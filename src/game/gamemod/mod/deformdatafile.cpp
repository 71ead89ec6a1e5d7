/*
 * Turns the text of a Lua data file into a TerrainDeformKind. Load checks the name, fetches the
 * file's text and passes it to Parse, which runs it in a state of its own and lets ReadKind
 * collect the fields of the deform_data table. The readers look fields up in the table pushed
 * last, so every push needs its pop before the next lookup. The first problem fills a Failure and
 * ends the reading, and the caller's kind is assigned only once everything has passed.
 */
#include "game/gamemod/mod/deformdatafile.h"

#include <cmath>
#include <utility>
#include <vector>

#include "engine/debug/content.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocfile.h"
#include "engine/velloc/vellocsave.h"

namespace DeformData
{
namespace
{
constexpr const char* kTableName = "deform_data";
// The position in this table is the number stored as deformType, so the order matters. Entry 0
// applies when the file names no type, and the search in ReadKind runs over exactly these four.
constexpr const char* kDeformTypes[] = {"additive", "additive_from_center", "additive_from_average",
                                        "additive_from_min"};

// The field at fault and a text that continues it, such as "map_width" and "is missing". Load
// joins the two with a space.
struct Failure
{
    std::string key;
    std::string error;
};

// A number field of the current table within [minimum, maximum]; `fallback` when absent and
// a fallback is allowed.
bool ReadNumber(const Velloc& state, const char* name, double minimum, double maximum,
                const double* fallback, double& out, Failure& failure)
{
    const int type = state.GetType(name);
    // Only an absent field takes the fallback, which is not range checked; a field of the wrong
    // type is an error even when it is optional.
    if (type == LUA_TNIL && fallback != nullptr)
    {
        out = *fallback;
        return true;
    }
    double value = 0.0;
    if (type != LUA_TNUMBER || !state.GetNumber(name, value))
    {
        failure = {name, type == LUA_TNIL ? "is missing" : "is not a number"};
        return false;
    }
    // The negated test also refuses NaN, for which both comparisons are false.
    if (!(value >= minimum && value <= maximum))
    {
        failure = {name,
                   "is not within " + std::to_string(minimum) + " .. " + std::to_string(maximum)};
        return false;
    }
    out = value;
    return true;
}

// Goes through ReadNumber in double, which holds every int32_t exactly. The range is therefore
// checked before the cast at the end, which cannot overflow. For a range of 1 .. 4, 2.5 passes the
// range check but fails the comparison with its floor.
bool ReadInteger(const Velloc& state, const char* name, int32_t minimum, int32_t maximum,
                 const int32_t* fallback, int32_t& out, Failure& failure)
{
    // ReadNumber takes its fallback by pointer to double, so the widened copy has to live here. A
    // null fallback is passed on as null and keeps the field mandatory.
    const double wide = fallback != nullptr ? static_cast<double>(*fallback) : 0.0;
    double value = 0.0;
    if (!ReadNumber(state, name, minimum, maximum, fallback != nullptr ? &wide : nullptr, value,
                    failure))
    {
        return false;
    }
    if (value != std::floor(value))
    {
        failure = {name, "is not a whole number"};
        return false;
    }
    out = static_cast<int32_t>(value);
    return true;
}

// The layers: 1 .. 4 tables of exactly width x height numbers.
bool ReadLayers(Velloc& state, int32_t width, int32_t height,
                std::vector<std::vector<float>>& layers, Failure& failure)
{
    if (state.GetType("layers") != LUA_TTABLE || !state.PushTable("layers"))
    {
        failure = {"layers", "is not a table"};
        return false;
    }
    lua_State* lua = state.GetState();
    const int count = state.CountEntry();
    bool ok = count >= 1 && count <= TerrainDeformKind::kMaxLayers;
    if (!ok)
    {
        failure = {"layers", "holds " + std::to_string(count) + " layers, not 1 .. " +
                                 std::to_string(TerrainDeformKind::kMaxLayers)};
    }
    // Both sides were bounded by ReadKind before this call. A 3 x 2 map, for example, needs
    // exactly 6 values in each layer.
    const size_t cells = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (int layer = 1; ok && layer <= count; ++layer)
    {
        const std::string key = "layers[" + std::to_string(layer) + "]";
        if (!state.PushTable(layer))
        {
            failure = {key, "is not a table"};
            ok = false;
            break;
        }
        if (state.CountEntry() != static_cast<int>(cells))
        {
            failure = {key, "holds " + std::to_string(state.CountEntry()) + " values, not " +
                                std::to_string(cells)};
            ok = false;
        }
        std::vector<float> values;
        values.reserve(ok ? cells : 0);
        const int table = state.GetCurrentTableIndex();
        // The entry count alone does not prove that the keys run from 1 to cells. A gap comes back
        // from lua_rawgeti as nil and is reported as not a number.
        for (size_t i = 0; ok && i < cells; ++i)
        {
            lua_rawgeti(lua, table, static_cast<int>(i + 1));
            const bool number = lua_type(lua, -1) == LUA_TNUMBER;
            const double value = number ? lua_tonumber(lua, -1) : 0.0;
            // Popping in the same round keeps the Lua stack from growing with the cells and leaves
            // it as PopTable needs it.
            lua_pop(lua, 1);
            // Written so that NaN fails too. The message spells the bound out, so it has to change
            // together with kMaxValue.
            if (!number || !(std::fabs(value) <= static_cast<double>(TerrainDeformKind::kMaxValue)))
            {
                failure = {key + "[" + std::to_string(i + 1) + "]",
                           number ? "is beyond +-100" : "is not a number"};
                ok = false;
                break;
            }
            values.push_back(static_cast<float>(value));
        }
        // Reached after a bad value as well, so the push is always undone. A partly filled layer
        // may then be appended, but the false result makes ReadKind drop the whole definition.
        state.PopTable();
        layers.push_back(std::move(values));
    }
    state.PopTable();
    return ok;
}

// Gathers the fields in a local definition and leaves the last word to TerrainDeformKind::Make.
// The map's sides are mandatory and must be read before the layers, whose size is checked against
// them. Cover kind, cover radius, deform type and the limited flag may be left out.
bool ReadKind(Velloc& state, TerrainDeformKind& kind, Failure& failure)
{
    TerrainDeformKind::Definition definition;
    const int32_t noCover = TerrainDeformKind::kNoCover;
    const double noRadius = 0.0;
    double radius = 0.0;
    if (!ReadInteger(state, "map_width", 1, TerrainDeformKind::kMaxMapSide, nullptr,
                     definition.mapWidth, failure) ||
        !ReadInteger(state, "map_height", 1, TerrainDeformKind::kMaxMapSide, nullptr,
                     definition.mapHeight, failure) ||
        !ReadInteger(state, "cover_kind", TerrainDeformKind::kNoCover,
                     TerrainDeformKind::kMaxCoverKind, &noCover, definition.coverKind, failure) ||
        !ReadNumber(state, "cover_radius", 0.0,
                    static_cast<double>(TerrainDeformKind::kMaxCoverRadius), &noRadius, radius,
                    failure))
    {
        return false;
    }
    definition.coverRadius = static_cast<float>(radius);
    std::string type = kDeformTypes[0];
    if (state.GetType("deform_type") != LUA_TNIL &&
        (state.GetType("deform_type") != LUA_TSTRING || !state.GetString("deform_type", type)))
    {
        failure = {"deform_type", "is not a string"};
        return false;
    }
    // Stays -1 when no name matches, which is how an unknown type is told from entry 0.
    definition.deformType = -1;
    for (int32_t i = 0; i < 4; ++i)
    {
        if (type == kDeformTypes[i])
        {
            definition.deformType = i;
        }
    }
    if (definition.deformType < 0)
    {
        // Only the first 64 characters of the file's string are quoted, which keeps the message
        // short.
        failure = {"deform_type", "names no deform type (" + type.substr(0, 64) + ")"};
        return false;
    }
    // When the field is absent, the definition keeps its own initial value.
    const int limitedType = state.GetType("limited");
    if (limitedType != LUA_TNIL &&
        (limitedType != LUA_TBOOLEAN || !state.GetBoolean("limited", definition.limited)))
    {
        failure = {"limited", "is not a boolean"};
        return false;
    }
    if (!ReadLayers(state, definition.mapWidth, definition.mapHeight, definition.layers, failure))
    {
        return false;
    }
    std::string error;
    if (!TerrainDeformKind::Make(std::move(definition), kind, error))
    {
        // An error from Make may concern several fields together, so it is reported under the
        // table's name.
        failure = {kTableName, error};
        return false;
    }
    return true;
}
}  // namespace

// Compares plain character ranges, so the result does not depend on the locale, and bytes outside
// ASCII match none of them. Dots, slashes and colons are refused as well: "../x" fails at its
// first character.
bool IsValidName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxNameLength)
    {
        return false;
    }
    for (const char c : name)
    {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!plain)
        {
            return false;
        }
    }
    return true;
}

// Does not check the name itself; callers have to pass it through IsValidName first, as Load does.
std::string MakePath(std::string_view name)
{
    return "data:simulation\\deformdata\\" + std::string(name) + ".lua";
}

bool Parse(std::string_view text, const char* chunkName, TerrainDeformKind& kind, std::string& key,
           std::string& error)
{
    // Tested before a Lua state is created, so an oversized text costs nothing more.
    if (text.size() > kMaxFileBytes)
    {
        key.clear();
        error = "the file is larger than " + std::to_string(kMaxFileBytes) + " bytes";
        return false;
    }
    Velloc state("deform_data", false);
    // The limit counts from what the new state already uses, so the file gets the full 48 MiB
    // whatever the state's own set-up took.
    state.SetMemoryLimit(state.GetMemoryUsed() + kMaxMemoryBytes);
    if (!VellocSave::LoadLuaText(state, text, chunkName, VellocSave::Mode::Data))
    {
        key.clear();
        error = state.GetLastError();
        return false;
    }
    if (state.GetType(kTableName) != LUA_TTABLE || !state.PushTable(kTableName))
    {
        key = kTableName;
        error = "is not a table";
        return false;
    }
    Failure failure;
    // Read into a local and moved out at the very end, which is what leaves the caller's kind
    // untouched on failure.
    TerrainDeformKind read;
    const bool ok = ReadKind(state, read, failure);
    state.PopTable();
    if (!ok)
    {
        key = failure.key;
        error = failure.error;
        return false;
    }
    kind = std::move(read);
    return true;
}

bool Load(const std::string& name, TerrainDeformKind& kind)
{
    if (!IsValidName(name))
    {
        // The name has just failed the check and may have any length, so the message shows at most
        // kMaxNameLength characters of it.
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Data, "deformdata",
                              "the deformation name '%s' is no plain file name",
                              name.substr(0, kMaxNameLength).c_str());
        return false;
    }
    const std::string path = MakePath(name);
    std::string text;
    std::string key;
    std::string error;
    // If reading the file fails, Parse is not run and the key stays empty, so the message holds
    // the reason alone. The leading "@" is Lua's mark for a chunk name that is a file name.
    if (!velloc::ReadSourceFile(path, kMaxFileBytes, text, error) ||
        !Parse(text, ("@" + path).c_str(), kind, key, error))
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Data, path.c_str(),
                              "%s%s%s - no deformation kind '%s'", key.c_str(),
                              key.empty() ? "" : " ", error.c_str(), name.c_str());
        return false;
    }
    return true;
}
}  // namespace DeformData
