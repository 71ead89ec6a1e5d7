/*
 * Turns a Lua script into a filled settings record and answers lookups on that record.
 * CreatePhysicsSettings must come first, because the readers overwrite only what the script
 * supplies acceptably and otherwise leave the field as it was. Both load functions run the script
 * in a Velloc state of their own and then hand its globals to ReadSettings, so a script that does
 * not run never touches the record. The material list stays sorted by dictionary key throughout,
 * which the binary searches in both the merging and the finding code depend on.
 */
#include "shared/havok/physicssettings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"

namespace Phy
{
namespace
{
// A name's position here is used directly as the index into specLimits, so the order must follow
// PhysicsSpecLevel.
constexpr const char* kSpecLevelNames[kPhysicsSpecLevelCount] = {"MinSpec", "MidSpec", "HighSpec"};
// Runs parallel to kSpecValueLimits and follows PhysicsSpecValue; a key added or moved here needs
// the same change in the limits and the defaults.
constexpr const char* kSpecValueKeys[kPhysicsSpecValueCount] = {
    "numAllowedOrphans", "numAllowedOrphansAlt1", "numAllowedPhyFX", "numAllowedPhantoms"};
constexpr uint32_t kSpecValueLimits[kPhysicsSpecValueCount] = {2000, 2000, 2147483647u,
                                                               2147483647u};
constexpr PhysicsSettings::SpecLimits kDefaultSpecLimits = {100, 15, 100, 100};

bool SameTextIgnoringCase(std::string_view a, std::string_view b)
{
    // Comparing sizes first keeps std::equal from reading past the end of a shorter b.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y)
                      {
                          // The cast matters because std::tolower is undefined for negative values
                          // other than EOF, which a signed char above 127 would give.
                          return std::tolower(static_cast<unsigned char>(x)) ==
                                 std::tolower(static_cast<unsigned char>(y));
                      });
}

// A finite number of the current table as float; false (out untouched) otherwise.
bool ReadFiniteFloat(const Velloc& state, const char* key, float& out)
{
    double value = 0.0;
    // The explicit type test refuses a string such as "12", which Lua would otherwise be willing
    // to convert. The 3.0e38 bound lies just under the largest float, so the narrowing below
    // cannot overflow.
    if (state.GetType(key) != LUA_TNUMBER || !state.GetNumber(key, value) ||
        !std::isfinite(value) || std::fabs(value) > 3.0e38)
    {
        return false;
    }
    out = static_cast<float>(value);
    return true;
}

// A count cut toward zero; a negative, non-finite or oversized number keeps the default.
void ReadCount(const Velloc& state, const char* key, uint32_t& out)
{
    double value = 0.0;
    // Written as negated comparisons so that NaN, which fails every comparison, is refused too.
    // The upper bound is 2^32, which keeps the cast defined: 4.9 gives 4, while -0.5 leaves out
    // untouched.
    if (state.GetType(key) != LUA_TNUMBER || !state.GetNumber(key, value) || !(value >= 0.0) ||
        !(value < 4294967296.0))
    {
        return;
    }
    out = static_cast<uint32_t>(value);
}

// A spec limit cut toward zero and held to `limit`; a negative number (above the limit as an
// unsigned value) and an infinite one become the limit, a NaN keeps the default.
void ReadSpecValue(const Velloc& state, const char* key, uint32_t limit, uint32_t& out)
{
    double value = 0.0;
    if (state.GetType(key) != LUA_TNUMBER || !state.GetNumber(key, value) || std::isnan(value))
    {
        return;
    }
    // Cutting comes before the range test, so with a limit of 2000 a value of -0.5 becomes 0 and
    // 2000.7 becomes 2000, while -1 and 2001 both become 2000.
    const double cut = std::trunc(value);
    out = (cut < 0.0 || cut > static_cast<double>(limit)) ? limit : static_cast<uint32_t>(cut);
}

// The entry of the current table under the list index, as a number.
bool ReadListNumber(Velloc& state, int index, double& out)
{
    lua_State* lua = state.GetState();
    lua_rawgeti(lua, state.GetCurrentTableIndex(), index);
    const bool number = lua_type(lua, -1) == LUA_TNUMBER;
    if (number)
    {
        out = lua_tonumber(lua, -1);
    }
    // Balances the rawgeti for non-numbers as well, so the current table is back on top of the
    // stack for the next read.
    lua_pop(lua, 1);
    return number;
}

// Takes all three components or none: they gather in a local array, so a list such as {0, -5}
// leaves the old gravity whole instead of half replaced.
void ReadGravity(Velloc& state, PhysicsSettings& settings)
{
    if (state.GetType("gravityVector") != LUA_TTABLE || !state.PushTable("gravityVector"))
    {
        return;
    }
    float gravity[3] = {};
    int read = 0;
    for (; read < 3; ++read)
    {
        double value = 0.0;
        if (!ReadListNumber(state, read + 1, value) || !std::isfinite(value) ||
            std::fabs(value) > 1.0e6)
        {
            break;
        }
        gravity[read] = static_cast<float>(value);
    }
    // Runs after an early break too; otherwise the later readers would look up their keys inside
    // the gravity table.
    state.PopTable();
    if (read == 3)
    {
        std::copy(gravity, gravity + 3, settings.gravity);
    }
}

void ReadSpecs(Velloc& state, PhysicsSettings& settings)
{
    if (state.GetType("SystemSpecs") != LUA_TTABLE || !state.PushTable("SystemSpecs"))
    {
        return;
    }
    for (Velloc::Iterator it = state.IterateBegin(); it != state.IterateEnd(); ++it)
    {
        const std::string_view name = it.GetName();
        const auto* level =
            std::find_if(std::begin(kSpecLevelNames), std::end(kSpecLevelNames),
                         [name](const char* known) { return SameTextIgnoringCase(name, known); });
        // PushTable comes last in the chain, so an entry skipped by any earlier test has pushed
        // nothing and needs no pop.
        if (name.empty() || level == std::end(kSpecLevelNames) || it.GetType() != LUA_TTABLE ||
            !state.PushTable(it))
        {
            continue;
        }
        PhysicsSettings::SpecLimits& limits =
            settings.specLimits[static_cast<size_t>(level - std::begin(kSpecLevelNames))];
        for (uint32_t value = 0; value < kPhysicsSpecValueCount; ++value)
        {
            // Limits absent from the script's level table keep their earlier value, so a level may
            // list only some of the four keys.
            ReadSpecValue(state, kSpecValueKeys[value], kSpecValueLimits[value], limits[value]);
        }
        state.PopTable();
    }
    state.PopTable();
}

// A material's restitution or friction; -1 when missing, so that it ends the list.
float ReadUnitValue(const Velloc& state, const char* key)
{
    double value = -1.0;
    if (state.GetType(key) != LUA_TNUMBER || !state.GetNumber(key, value))
    {
        return -1.0f;
    }
    // NaN fails both comparisons and so gives -1 like any value outside 0 to 1; the caller needs
    // only a sign test.
    return (value >= 0.0 && value <= 1.0) ? static_cast<float>(value) : -1.0f;
}

// Inserts at the lower bound to keep the list sorted, or overwrites in place when the key exists.
// A script can therefore change the numbers of "<default>" without creating a second entry for it.
void PutMaterial(PhysicsSettings& settings, const PhysicsMaterial& material)
{
    auto& map = settings.materials;
    auto at =
        std::lower_bound(map.begin(), map.end(), material.name,
                         [](const auto& entry, Dictionary::Key key) { return entry.first < key; });
    if (at != map.end() && at->first == material.name)
    {
        at->second.restitution = material.restitution;
        at->second.friction = material.friction;
        return;
    }
    map.insert(at, {material.name, material});
}

void ReadMaterials(Velloc& state, PhysicsSettings& settings)
{
    if (state.GetType("terrainMaterials") != LUA_TTABLE || !state.PushTable("terrainMaterials"))
    {
        return;
    }
    // Entries are merged in list order once the table is closed, so when a name occurs twice the
    // later one wins.
    std::vector<PhysicsMaterial> read;
    lua_State* lua = state.GetState();
    for (int index = 1;; ++index)
    {
        // Looks at the entry's type and pops it again before PushTable opens it, so the end of the
        // list leaves the stack level.
        lua_rawgeti(lua, state.GetCurrentTableIndex(), index);
        const bool isTable = lua_istable(lua, -1);
        lua_pop(lua, 1);
        if (!isTable || !state.PushTable(index))
        {
            break;
        }
        std::string name;
        const bool named = state.GetType("name") == LUA_TSTRING && state.GetString("name", name);
        const float restitution = ReadUnitValue(state, "restitution");
        const float friction = ReadUnitValue(state, "friction");
        state.PopTable();
        // An unacceptable entry ends the list instead of being skipped: if the second of three has
        // friction 1.5, only the first is merged.
        if (!named || name.empty() || restitution < 0.0f || friction < 0.0f)
        {
            break;
        }
        read.push_back({Dictionary::Instance().GetKey(name), restitution, friction});
    }
    state.PopTable();
    for (const PhysicsMaterial& material : read)
    {
        PutMaterial(settings, material);
    }
}

void ReadSettings(Velloc& state, PhysicsSettings& settings)
{
    ReadGravity(state, settings);
    float worldSize = 0.0f;
    // Read into a local because the range test is stricter than ReadFiniteFloat's own; zero,
    // negative and oversized worlds must not reach the record.
    if (ReadFiniteFloat(state, "maxWorldSize", worldSize) && worldSize > 0.0f &&
        worldSize <= kMaxPhysicsWorldSize)
    {
        settings.maxWorldSize = worldSize;
    }
    ReadSpecs(state, settings);
    ReadMaterials(state, settings);
    // The results from here on can be ignored, since a failed read leaves its field unchanged.
    ReadFiniteFloat(state, "minImpactNormImpulse", settings.minImpactNormImpulse);
    ReadFiniteFloat(state, "minImpactNormVelocity", settings.minImpactNormVelocity);
    ReadFiniteFloat(state, "impactTimeout", settings.impactTimeout);
    ReadFiniteFloat(state, "minScrapeTangentVelocity", settings.minScrapeTangentVelocity);
    ReadFiniteFloat(state, "maxScrapeInactiveTimer", settings.maxScrapeInactiveTimer);
    ReadFiniteFloat(state, "minScrapeStartTimer", settings.minScrapeStartTimer);
    ReadFiniteFloat(state, "maxScrapeStaleContactInfo", settings.maxScrapeStaleContactInfo);
    ReadCount(state, "maxNumImpacts", settings.maxNumImpacts);
    ReadCount(state, "maxNumScrapes", settings.maxNumScrapes);
    ReadCount(state, "maxMassSmall", settings.maxMassSmall);
    ReadCount(state, "maxMassMedium", settings.maxMassMedium);
    // Says that the script ran, not that it held any particular key; an empty script sets it as
    // well.
    settings.loaded = true;
}
}  // namespace

PhysicsSettings CreatePhysicsSettings()
{
    PhysicsSettings settings;
    settings.defaultMaterialName = Dictionary::Instance().GetKey(kDefaultMaterialName);
    settings.materials.push_back(
        {settings.defaultMaterialName, PhysicsMaterial{settings.defaultMaterialName, 0.4f, 0.5f}});
    settings.specLimits.fill(kDefaultSpecLimits);
    return settings;
}

bool LoadPhysicsSettings(PhysicsSettings& settings, const char* path)
{
    Velloc state("");
    // Set before loading because the script's prints happen while it runs.
    state.SetOnPrint([](const char*) {}, false);
    if (path == nullptr || !VellocSave::LoadLua(state, path))
    {
        return false;
    }
    ReadSettings(state, settings);
    return true;
}

bool ReadPhysicsSettingsText(PhysicsSettings& settings, std::string_view text,
                             const char* chunkName)
{
    Velloc state("");
    state.SetOnPrint([](const char*) {}, false);
    if (!VellocSave::LoadLuaText(state, text, chunkName))
    {
        return false;
    }
    ReadSettings(state, settings);
    return true;
}

// The reference usually points into settings.materials, so it lasts only as long as the record and
// until its material list is next changed.
const PhysicsMaterial& FindMaterialByKey(const PhysicsSettings& settings, Dictionary::Key key)
{
    const auto& map = settings.materials;
    const auto find = [&map](Dictionary::Key wanted)
    {
        auto at =
            std::lower_bound(map.begin(), map.end(), wanted,
                             [](const auto& entry, Dictionary::Key k) { return entry.first < k; });
        // lower_bound gives the first key not less than the wanted one, which may be a different
        // key or the end, hence both tests.
        return (at != map.end() && at->first == wanted) ? &at->second : nullptr;
    };
    if (const PhysicsMaterial* material = find(key))
    {
        return *material;
    }
    if (const PhysicsMaterial* material = find(settings.defaultMaterialName))
    {
        return *material;
    }
    // A record not made by CreatePhysicsSettings: the built-in default.
    static const PhysicsMaterial kBuiltIn{};
    return kBuiltIn;
}

const PhysicsMaterial& FindMaterialByName(const char* name, const PhysicsSettings& settings)
{
    Dictionary::Key key;
    if (name == nullptr || !Dictionary::Instance().FindKey(name, key))
    {
        return FindMaterialByKey(settings, settings.defaultMaterialName);
    }
    return FindMaterialByKey(settings, key);
}

uint32_t ClassifyMass(const PhysicsSettings& settings, float mass)
{
    // The negated test puts a NaN mass in class 0. With the default limits 20 and 75, a mass of 20
    // gives 0, 20.5 and 75 give 1, and 75.5 gives 2.
    if (!(mass > static_cast<float>(settings.maxMassSmall)))
    {
        return 0;
    }
    return mass > static_cast<float>(settings.maxMassMedium) ? 2 : 1;
}
}  // namespace Phy
