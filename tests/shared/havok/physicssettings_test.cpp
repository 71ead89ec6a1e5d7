/*
 * Runs small Lua texts through the physics settings reader and checks which values reach the
 * record and which leave a default standing. Nearly every test starts from CreatePhysicsSettings,
 * which supplies the defaults, and then reads a text over them. Unusable values inside a text that
 * runs still count as a successful read, while a text that fails to run must leave the record as
 * it was. Material names become keys through one shared dictionary, and a lookup that misses
 * returns the default material, so the tests compare names to tell a hit from a miss.
 */
#include "shared/havok/physicssettings.h"

#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace
{
using Phy::PhysicsSettings;

Dictionary::Key Key(const char* name)
{
    return Dictionary::Instance().GetKey(name);
}

// Unknown names give the default material, so a caller that needs to know whether the entry exists
// has to compare the name of the result. The result is passed on by reference, so keep the
// settings alive while using it.
const Phy::PhysicsMaterial& Material(const PhysicsSettings& settings, const char* name)
{
    return Phy::FindMaterialByKey(settings, Key(name));
}

// Reads the text over fresh defaults and expects success. A failure is reported with the text, but
// the settings are still returned and the calling test goes on.
PhysicsSettings Read(const std::string& text)
{
    PhysicsSettings settings = Phy::CreatePhysicsSettings();
    EXPECT_TRUE(Phy::ReadPhysicsSettingsText(settings, text, "test")) << text;
    EXPECT_TRUE(settings.loaded);
    return settings;
}

TEST(PhysicsSettings, DefaultsHoldOnlyTheDefaultMaterial)
{
    const PhysicsSettings settings = Phy::CreatePhysicsSettings();
    // Stops here if the list is not exactly one long, as the next lines index its first entry.
    ASSERT_EQ(settings.materials.size(), 1u);
    EXPECT_EQ(settings.materials[0].first, Key("<default>"));
    EXPECT_FLOAT_EQ(settings.materials[0].second.restitution, 0.4f);
    EXPECT_FLOAT_EQ(settings.materials[0].second.friction, 0.5f);
    EXPECT_FALSE(settings.loaded);
    EXPECT_FLOAT_EQ(settings.gravity[1], -9.8f);
    EXPECT_FLOAT_EQ(settings.maxWorldSize, 1000.0f);
    for (const auto& level : settings.specLimits)
    {
        // The four numbers stand in the order the spec cases index them: numAllowedOrphans,
        // numAllowedOrphansAlt1, numAllowedPhyFX, numAllowedPhantoms.
        EXPECT_EQ(level, (PhysicsSettings::SpecLimits{100, 15, 100, 100}));
    }
    EXPECT_EQ(settings.maxNumImpacts, 4u);
    EXPECT_EQ(settings.maxMassMedium, 75u);
}

struct MaterialCase
{
    const char* name;
    const char* text;
    // Expected materials after "<default>": name, restitution, friction.
    std::vector<std::tuple<const char*, float, float>> materials;
    // Given for each case because a list may contain an entry named "<default>", which replaces
    // the built-in values.
    float defaultRestitution;
    float defaultFriction;
};

// The material list: what ends it, and a name that is known already.
TEST(PhysicsSettings, TerrainMaterialsReadUpToTheFirstBadEntry)
{
    // Restitution and friction must lie within 0 and 1, ends included. In "second bad ends it" the
    // friction of 1.5 stops the reading: m_one stays, and m_three is not read although it is good
    // by itself.
    const MaterialCase cases[] = {
        {"no list", "maxWorldSize = 500", {}, 0.4f, 0.5f},
        {"default replaced",
         "terrainMaterials = { { name = '<default>', restitution = 0.2, friction = 0.9 } }",
         {},
         0.2f,
         0.9f},
        {"second bad ends it",
         "terrainMaterials = { { name = 'm_one', restitution = 0.1, friction = 0.2 },"
         " { name = 'm_two', restitution = 0.3, friction = 1.5 },"
         " { name = 'm_three', restitution = 0.5, friction = 0.6 } }",
         {{"m_one", 0.1f, 0.2f}},
         0.4f,
         0.5f},
        {"missing restitution",
         "terrainMaterials = { { name = 'm_four', friction = 0.2 } }",
         {},
         0.4f,
         0.5f},
        {"empty name",
         "terrainMaterials = { { name = '', restitution = 0, friction = 1 } }",
         {},
         0.4f,
         0.5f},
        {"bounds are inside",
         "terrainMaterials = { { name = 'm_five', restitution = 0, friction = 1 } }",
         {{"m_five", 0.0f, 1.0f}},
         0.4f,
         0.5f},
        {"not a table", "terrainMaterials = 3", {}, 0.4f, 0.5f},
    };
    for (const MaterialCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        const PhysicsSettings settings = Read(row.text);
        // The 1 stands for "<default>", which is present in each case. Replacing it must not add a
        // second entry, so "default replaced" still expects a size of 1.
        EXPECT_EQ(settings.materials.size(), 1 + row.materials.size());
        EXPECT_FLOAT_EQ(Material(settings, "<default>").restitution, row.defaultRestitution);
        EXPECT_FLOAT_EQ(Material(settings, "<default>").friction, row.defaultFriction);
        for (const auto& [name, restitution, friction] : row.materials)
        {
            const Phy::PhysicsMaterial& material = Material(settings, name);
            // Without this check a missing material could go unnoticed, because the lookup would
            // hand back the default.
            EXPECT_EQ(material.name, Key(name));
            EXPECT_FLOAT_EQ(material.restitution, restitution);
            EXPECT_FLOAT_EQ(material.friction, friction);
        }
    }
    // The map stays ordered by key, so that lookups find every entry.
    const PhysicsSettings settings = Read(
        "terrainMaterials = { { name = 'zz_late', restitution = 0.1, friction = 0.1 },"
        " { name = 'aa_early', restitution = 0.2, friction = 0.2 } }");
    // Strictly less, so this rules out two entries with one key as well as a wrong order. The
    // order is that of the keys, not of the names.
    for (size_t i = 1; i < settings.materials.size(); ++i)
    {
        EXPECT_LT(settings.materials[i - 1].first, settings.materials[i].first);
    }
    EXPECT_FLOAT_EQ(Material(settings, "aa_early").friction, 0.2f);
}

struct SpecCase
{
    const char* text;
    // Level 0 is MinSpec, 1 is MidSpec and 2 is HighSpec; the value below is the position within
    // that level's four limits.
    uint32_t level;
    uint32_t value;
    uint32_t expected;
};

// Spec limits: the level names in any case, values cut and held to their limits.
TEST(PhysicsSettings, SpecLimitsAreCutAndHeld)
{
    // Fractions are cut, so 12.9 gives 12. Orphans are held to 2000, and -3 also ends there, not
    // at 0. The PhyFX count has a higher limit: 3e9 and infinity both become 2147483647. NaN and
    // text are no numbers to hold, so they leave the default of 100.
    const SpecCase cases[] = {
        {"SystemSpecs = { MidSpec = { numAllowedOrphans = 5000 } }", 1, 0, 2000},
        {"SystemSpecs = { MidSpec = { numAllowedOrphans = -3 } }", 1, 0, 2000},
        {"SystemSpecs = { MidSpec = { numAllowedPhantoms = 12.9 } }", 1, 3, 12},
        {"SystemSpecs = { midspec = { numAllowedOrphansAlt1 = 7 } }", 1, 1, 7},
        {"SystemSpecs = { HIGHSPEC = { numAllowedPhyFX = 3e9 } }", 2, 2, 2147483647u},
        {"SystemSpecs = { MinSpec = { numAllowedPhyFX = 1/0 } }", 0, 2, 2147483647u},
        {"SystemSpecs = { MinSpec = { numAllowedPhyFX = 0/0 } }", 0, 2, 100},
        {"SystemSpecs = { MinSpec = { numAllowedOrphans = 'many' } }", 0, 0, 100},
    };
    for (const SpecCase& row : cases)
    {
        SCOPED_TRACE(row.text);
        const PhysicsSettings settings = Read(row.text);
        EXPECT_EQ(settings.specLimits[row.level][row.value], row.expected);
    }
    // An unknown level changes nothing.
    const PhysicsSettings settings = Read(
        "SystemSpecs = { UltraSpec = { numAllowedOrphans = 1 }, [''] = { numAllowedOrphans "
        "= 2 } }");
    // Neither the made-up level nor the empty name may be matched to one of the three real levels.
    for (const auto& level : settings.specLimits)
    {
        EXPECT_EQ(level, (PhysicsSettings::SpecLimits{100, 15, 100, 100}));
    }
}

// The fields differ in type, so each case brings its own check instead of an expected value.
struct ScalarCase
{
    const char* text;
    std::function<bool(const PhysicsSettings&)> holds;
};

// Gravity, world size, thresholds and counts: an unusable value keeps the default.
TEST(PhysicsSettings, ScalarsKeepTheirDefaultsUnlessUsable)
{
    // Gravity is taken whole or not at all: two components leave all three defaults in place.
    // Unlike the spec limits, counts out of range are not held to a limit, so -1 keeps 4 and 5e12
    // keeps 20, while 9.7 is still cut to 9. The string '90' is not converted to a number.
    const ScalarCase cases[] = {
        {"gravityVector = { 1, -20, 3 }", [](const PhysicsSettings& s)
         { return s.gravity[0] == 1.0f && s.gravity[1] == -20.0f && s.gravity[2] == 3.0f; }},
        {"gravityVector = { 1, -20 }", [](const PhysicsSettings& s)
         { return s.gravity[0] == 0.0f && s.gravity[1] == -9.8f && s.gravity[2] == 0.0f; }},
        {"gravityVector = { 0, 0/0, 0 }",
         [](const PhysicsSettings& s) { return s.gravity[1] == -9.8f; }},
        {"gravityVector = 'down'", [](const PhysicsSettings& s) { return s.gravity[1] == -9.8f; }},
        {"maxWorldSize = 256", [](const PhysicsSettings& s) { return s.maxWorldSize == 256.0f; }},
        {"maxWorldSize = 0", [](const PhysicsSettings& s) { return s.maxWorldSize == 1000.0f; }},
        {"maxWorldSize = -5", [](const PhysicsSettings& s) { return s.maxWorldSize == 1000.0f; }},
        {"maxWorldSize = 1e30", [](const PhysicsSettings& s) { return s.maxWorldSize == 1000.0f; }},
        {"impactTimeout = 1.5", [](const PhysicsSettings& s) { return s.impactTimeout == 1.5f; }},
        {"minImpactNormImpulse = 1/0",
         [](const PhysicsSettings& s) { return s.minImpactNormImpulse == 250.0f; }},
        {"maxNumImpacts = 9.7", [](const PhysicsSettings& s) { return s.maxNumImpacts == 9u; }},
        {"maxNumScrapes = -1", [](const PhysicsSettings& s) { return s.maxNumScrapes == 4u; }},
        {"maxMassSmall = 5e12", [](const PhysicsSettings& s) { return s.maxMassSmall == 20u; }},
        {"maxMassMedium = '90'", [](const PhysicsSettings& s) { return s.maxMassMedium == 75u; }},
    };
    for (const ScalarCase& row : cases)
    {
        SCOPED_TRACE(row.text);
        EXPECT_TRUE(row.holds(Read(row.text)));
    }
}

// A file that does not run changes nothing; its prints go nowhere.
TEST(PhysicsSettings, AFailedReadLeavesTheRecordAlone)
{
    // Three ways to fail: a text that does not parse, one that stops with an error after an
    // assignment, and one that never ends, which the reader has to break off itself.
    for (const char* text :
         {"maxWorldSize = ", "maxWorldSize = 5 error('stop')", "while true do end"})
    {
        SCOPED_TRACE(text);
        PhysicsSettings settings = Phy::CreatePhysicsSettings();
        EXPECT_FALSE(Phy::ReadPhysicsSettingsText(settings, text, "test"));
        EXPECT_FALSE(settings.loaded);
        // The second text had already set maxWorldSize to 5 when it failed. The record still holds
        // 1000, so nothing may be copied into it before the whole text has run.
        EXPECT_FLOAT_EQ(settings.maxWorldSize, 1000.0f);
    }
    PhysicsSettings settings = Phy::CreatePhysicsSettings();
    EXPECT_FALSE(Phy::LoadPhysicsSettings(settings, "/nonexistent/physics_globals.lua"));
    EXPECT_FALSE(settings.loaded);
    // The same record can be read into after a failed load, and a call to print does not make the
    // text fail.
    EXPECT_TRUE(Phy::ReadPhysicsSettingsText(settings, "print('hello') maxNumImpacts = 2", "t"));
    EXPECT_EQ(settings.maxNumImpacts, 2u);
}

TEST(PhysicsSettings, MaterialLookupsFallBackToTheDefault)
{
    const PhysicsSettings settings =
        Read("terrainMaterials = { { name = 'lookup_rock', restitution = 0.6, friction = 0.7 } }");
    EXPECT_FLOAT_EQ(Phy::FindMaterialByName("lookup_rock", settings).friction, 0.7f);
    // Counted before the lookup by an unknown name, to show that merely asking does not make the
    // dictionary grow.
    const size_t keys = Dictionary::Instance().GetCount();
    // This name must not be passed to Key anywhere in the tests; once it had a key, the count
    // below would prove nothing.
    EXPECT_EQ(Phy::FindMaterialByName("never_a_key_material_name", settings).name,
              Key("<default>"));
    EXPECT_EQ(Dictionary::Instance().GetCount(), keys);  // the name was not added
    EXPECT_EQ(Phy::FindMaterialByName(nullptr, settings).name, Key("<default>"));
    // The other kind of miss: the name goes through Key and has a key, but no material is stored
    // under it.
    EXPECT_EQ(Material(settings, "known_but_not_a_material").name, Key("<default>"));
}

TEST(PhysicsSettings, MassClasses)
{
    const PhysicsSettings settings = Phy::CreatePhysicsSettings();
    // The upper limits belong to the lighter class. With the defaults of 20 and 75, a mass of 20
    // is class 0, 20.5 and 75 are class 1, and 75.1 is class 2.
    const std::pair<float, uint32_t> cases[] = {{0.0f, 0},  {20.0f, 0}, {20.5f, 1},
                                                {75.0f, 1}, {75.1f, 2}, {1e6f, 2}};
    for (const auto& [mass, expected] : cases)
    {
        EXPECT_EQ(Phy::ClassifyMass(settings, mass), expected) << mass;
    }
}

// Our own file loads whole: every terrain material of the sample maps and the three levels.
TEST(PhysicsSettings, TheShippedFileLoads)
{
    const char* source = std::getenv("AFL2_SOURCE_DIR");
    // Must stop the test, since building a std::string from a null pointer below is undefined.
    ASSERT_NE(source, nullptr);
    PhysicsSettings settings = Phy::CreatePhysicsSettings();
    ASSERT_TRUE(Phy::LoadPhysicsSettings(
        settings,
        (std::string(source) + "/data/GameAssets/Data/config/physics_globals.lua").c_str()));
    EXPECT_TRUE(settings.loaded);
    for (const char* name : {"dirt", "ash", "road_ash", "ridge_rock", "pond_mud"})
    {
        // Comparing the name shows that the entry itself was found and not the default in its
        // place.
        EXPECT_EQ(Material(settings, name).name, Key(name)) << name;
    }
    EXPECT_EQ(settings.specLimits[Phy::kPhysicsMidSpec][Phy::kNumAllowedPhantoms], 100u);
    // 200 differs from the built-in 100, so this value can only have come from the file. The
    // phantom limit above equals its default.
    EXPECT_EQ(settings.specLimits[Phy::kPhysicsHighSpec][Phy::kNumAllowedOrphans], 200u);
}
}  // namespace
