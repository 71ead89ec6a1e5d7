/*
 * Turns grass blade and type data files, which are Lua tables, into plain structs. A public Parse
 * or Load call makes its own Velloc state, runs the text or file in it and hands the state to
 * ReadBlade or ReadType, so both routes apply the same defaults and limits. A script that does not
 * run gives nullopt, whereas absent or odd fields fall back to defaults. The helpers at the end
 * build the paths and texture names that go with a blade or type name.
 */
#include "game/dirt/grassfiles.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"

namespace Dirt
{
namespace
{
// The low bits of a number as Lua text reads it; 0 for what no integer stands for.
int64_t TruncatedInteger(double value)
{
    // Casting a double outside the int64_t range is undefined, so the bounds stop just short of
    // 2^63, about 9.22e18.
    if (!std::isfinite(value) || value >= 9.2e18 || value <= -9.2e18)
    {
        return 0;
    }
    return static_cast<int64_t>(value);
}

// An unsigned count or index from a number field; 0 when absent, negative or not a number.
uint32_t ReadUnsigned(const Velloc& state, const char* name)
{
    double value = 0.0;
    // The comparison is negated so that NaN, for which value >= 0.0 is false, also gives 0.
    if (!state.GetNumber(name, value) || !(value >= 0.0))
    {
        return 0;
    }
    // Too large a number saturates instead of overflowing the cast; 2.9 becomes 2.
    return value >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(value);
}

float ReadScale(const Velloc& state)
{
    float scale = 1.0f;
    VellocGetFloat(state, "scale", scale);
    return std::isfinite(scale) ? scale : 1.0f;
}

// Entries 1 to 4 of the table `name` packed as 0xAARRGGBB (R, G, B, A), each its low 8
// bits; a missing entry (or table) gives `missing` for its channel.
uint32_t ReadColour(Velloc& state, const char* name, uint8_t missing)
{
    uint32_t channels[4] = {missing, missing, missing, missing};
    if (state.PushTable(name))
    {
        lua_State* lua = state.GetState();
        for (int entry = 1; entry <= 4; ++entry)
        {
            lua_rawgeti(lua, state.GetCurrentTableIndex(), entry);
            // The exact type is tested because lua_isnumber would also accept numeric strings. The
            // mask wraps the value, so 300 is kept as 44 and -1 as 255.
            if (lua_type(lua, -1) == LUA_TNUMBER)
            {
                channels[entry - 1] =
                    static_cast<uint32_t>(TruncatedInteger(lua_tonumber(lua, -1)) & 0xFF);
            }
            lua_pop(lua, 1);
        }
        state.PopTable();
    }
    // With `missing` at 255, a table of 255, 128, 0 packs to 0xFFFF8000.
    return channels[3] << 24 | channels[0] << 16 | channels[1] << 8 | channels[2];
}

// The numbers of the table `name` in iterator order, up to the first that is not one.
void ReadHeights(Velloc& state, std::vector<float>& heights)
{
    if (!state.PushTable("blade_heights"))
    {
        return;
    }
    lua_State* lua = state.GetState();
    for (Velloc::Iterator it = state.IterateBegin(); it != state.IterateEnd(); ++it)
    {
        // An eighth number ends the walk just as a non-number does.
        if (it.GetType() != LUA_TNUMBER || heights.size() >= GrassTypeFile::kMaxHeights)
        {
            break;
        }
        it.PushValue();
        heights.push_back(static_cast<float>(lua_tonumber(lua, -1)));
        lua_pop(lua, 1);
    }
    state.PopTable();
}

bool Run(Velloc& state, std::string_view text, const char* chunkName)
{
    return VellocSave::LoadLuaText(state, text, chunkName);
}

std::optional<GrassBladeFile> ReadBlade(Velloc& state)
{
    GrassBladeFile blade;
    blade.scale = ReadScale(state);
    blade.tint = ReadColour(state, "tint", 0xFF);
    blade.tintVariation = ReadColour(state, "tint_variation", 0);
    return blade;
}

std::optional<GrassTypeFile> ReadType(Velloc& state)
{
    GrassTypeFile type;
    type.scale = ReadScale(state);
    if (!state.PushTable("blades"))
    {
        // A file without the table is still a valid type, with its scale and no entries.
        return type;
    }
    for (Velloc::Iterator it = state.IterateBegin(); it != state.IterateEnd(); ++it)
    {
        if (it.GetType() != LUA_TTABLE || !state.PushTable(it))
        {
            break;
        }
        std::string name;
        state.GetString("blade_name", name);
        // An unnamed entry still takes its slot in `entries`; just the name list skips it.
        if (!name.empty())
        {
            // Copied here, because the entry below moves `name` away.
            type.allBladeNames.push_back(name);
        }
        // From the 33rd table on, the walk continues for the names alone.
        if (type.entries.size() < GrassTypeFile::kMaxEntries)
        {
            GrassTypeFile::Entry entry;
            entry.bladeName = std::move(name);
            entry.mesh = ReadUnsigned(state, "mesh");
            entry.tufts = ReadUnsigned(state, "num_tufts");
            ReadHeights(state, entry.heights);
            type.entries.push_back(std::move(entry));
        }
        // Closes the entry's table before the iterator steps on in "blades".
        state.PopTable();
    }
    state.PopTable();
    return type;
}

std::string WithSuffix(std::string_view folder, std::string_view name, const char* suffix)
{
    std::string path(folder);
    path.append(name);
    path.append(suffix);
    return path;
}
}  // namespace

std::optional<GrassBladeFile> ParseGrassBladeFile(std::string_view text, const char* chunkName)
{
    Velloc state("grass blade");
    if (!Run(state, text, chunkName))
    {
        return std::nullopt;
    }
    return ReadBlade(state);
}

std::optional<GrassTypeFile> ParseGrassTypeFile(std::string_view text, const char* chunkName)
{
    Velloc state("grass type");
    if (!Run(state, text, chunkName))
    {
        return std::nullopt;
    }
    return ReadType(state);
}

std::optional<GrassBladeFile> LoadGrassBladeFile(std::string_view bladeName)
{
    Velloc state("grass blade");
    if (!VellocSave::LoadLua(state, GrassBladePath(bladeName).c_str()))
    {
        return std::nullopt;
    }
    return ReadBlade(state);
}

std::optional<GrassTypeFile> LoadGrassTypeFile(std::string_view typeName)
{
    Velloc state("grass type");
    if (!VellocSave::LoadLua(state, GrassTypePath(typeName).c_str()))
    {
        return std::nullopt;
    }
    return ReadType(state);
}

std::string GrassBladePath(std::string_view bladeName)
{
    return WithSuffix(kGrassBladeFolder, bladeName, ".bdf");
}

std::string GrassTypePath(std::string_view typeName)
{
    return WithSuffix(kGrassTypeFolder, typeName, ".gdf");
}

std::string GrassBladeTextureName(std::string_view bladeName, uint32_t texture)
{
    static constexpr const char* kSuffixes[3] = {"_", "_crushed_", "_burnt_"};
    std::string name(bladeName);
    // An index above 2 falls back to the normal texture. Blade "fern" with texture 1 gives
    // "fern_crushed_01.dds".
    name.append(kSuffixes[texture < 3 ? texture : 0]);
    name.append("01.dds");
    return name;
}
}  // namespace Dirt
