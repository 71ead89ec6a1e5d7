// The material interaction manager: registrations, the interaction keys of two materials and
// of a material over the terrain's material map.
#include "game/simvis/materialmanager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/util/dcakey.h"
#include "engine/util/dictionary.h"
#include "game/dirt/terrainmaterial.h"

namespace
{
// Keys come from the process-wide dictionary, so the same text gives an equal key on every call.
// The duplicate registrations below rest on that.
Dictionary::Key Name(const char* text)
{
    return Dictionary::Instance().GetKey(text);
}

// Turns an interaction key back into its text, so that the tests can check the order of the names
// inside it and a failure prints something readable.
std::string Text(dca::Key key)
{
    return dca::GetString(key);
}

// A material map with a fixed name table.
class NamedTerrain final : public TerrainMaterialInterface
{
public:
    explicit NamedTerrain(std::vector<std::string> names) : m_names(std::move(names)) {}
    uint32_t GetGridWidth() const override { return 0; }
    uint32_t GetGridHeight() const override { return 0; }
    uint8_t GetMaterialAt(float, float) const override { return kNoMaterial; }
    const char* GetMaterialName(uint8_t index) const override
    {
        // The name and the key share one bound, so an index either has both or has neither. With
        // {"mud", "gravel"} the first index refused is 2.
        return index < m_names.size() ? m_names[index].c_str() : nullptr;
    }
    uint8_t GetMaterialAtCell(uint32_t, uint32_t) const override { return kNoMaterial; }
    dca::Key GetMaterialKey(uint8_t index) const override
    {
        return index < m_names.size() ? dca::GetKey(m_names[index]) : dca::Key::INVALID;
    }
    bool FindMaterial(const char*, uint8_t&) const override { return false; }
    int32_t GetMaterialCount() const override { return static_cast<int32_t>(m_names.size()); }

private:
    std::vector<std::string> m_names;
};

// Each test gets a manager of its own, so indices start again at 0. The literal indices in the
// tests, such as 3 for the first unused material, depend on this.
class MaterialManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Create refuses while a manager exists, so a test that left one behind would fail here,
        // before the pointer is fetched.
        ASSERT_TRUE(MaterialManager::Create());
        manager = MaterialManager::Instance();
    }
    void TearDown() override { MaterialManager::Destroy(); }
    MaterialManager* manager = nullptr;
};

TEST_F(MaterialManagerTest, LifetimeAndRegistrations)
{
    EXPECT_FALSE(MaterialManager::Create());
    EXPECT_EQ(MaterialManager::Instance(), manager);

    // The refused key takes no slot: the next material still gets index 0.
    EXPECT_EQ(manager->AddMaterial(Dictionary::Key::INVALID), -1);
    EXPECT_EQ(manager->AddMaterial(Name("Steel")), 0);
    EXPECT_EQ(manager->AddMaterial(Name("flesh")), 1);
    // Registering a name again returns its first index, and the count below stays at 2.
    EXPECT_EQ(manager->AddMaterial(Name("Steel")), 0);
    EXPECT_EQ(manager->GetMaterialCount(), 2);
    EXPECT_EQ(manager->FindMaterial(Name("flesh")), 1);
    EXPECT_EQ(manager->FindMaterial(Name("stone")), -1);
    EXPECT_STREQ(manager->GetMaterialName(1), "flesh");
    EXPECT_EQ(manager->GetMaterialName(2), nullptr);
    // The -1 of a failed search becomes the largest uint32_t here, so it must fall to the same
    // range check as index 2.
    EXPECT_EQ(manager->GetMaterialName(static_cast<uint32_t>(-1)), nullptr);
    EXPECT_EQ(manager->GetMaterialKey(0), Name("Steel"));
    EXPECT_EQ(manager->GetMaterialKey(7), Dictionary::Key::INVALID);

    EXPECT_EQ(manager->AddInteraction(Name("hit")), 0);
    EXPECT_EQ(manager->AddInteraction(Name("hit")), 0);
    EXPECT_EQ(manager->FindInteraction(Name("hit")), 0);
    EXPECT_EQ(manager->FindInteraction(Dictionary::Key::INVALID), -1);
    // A terrain type needs a terrain material source.
    EXPECT_EQ(manager->AddTerrainInteraction(Name("footfall")), -1);
    // The refused terrain type must leave no entry behind, not merely return -1.
    EXPECT_EQ(manager->FindInteraction(Name("footfall")), -1);
}

TEST_F(MaterialManagerTest, InteractionKeysOrderNamesIgnoringCase)
{
    const int32_t hit = manager->AddInteraction(Name("hit"));
    const int32_t steel = manager->AddMaterial(Name("steel"));
    const int32_t flesh = manager->AddMaterial(Name("Flesh"));
    const int32_t wood = manager->AddMaterial(Name("wood"));
    struct Case
    {
        int32_t a, b;
        const char* key;
    };
    // Each unequal pair of steel with another material comes in both argument orders and must give
    // one key. A material paired with itself names itself twice.
    const Case cases[] = {
        {steel, flesh, "hit_Flesh_steel"}, {flesh, steel, "hit_Flesh_steel"},
        {wood, steel, "hit_steel_wood"},   {steel, wood, "hit_steel_wood"},
        {wood, wood, "hit_wood_wood"},     {flesh, wood, "hit_Flesh_wood"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Text(manager->GetInteractionKey(hit, c.a, c.b)), c.key) << c.a << "," << c.b;
    }
    // Outside the tables: the invalid key.
    EXPECT_EQ(manager->GetInteractionKey(hit, -1, steel), dca::Key::INVALID);
    EXPECT_EQ(manager->GetInteractionKey(hit, steel, 3), dca::Key::INVALID);
    EXPECT_EQ(manager->GetInteractionKey(1, steel, wood), dca::Key::INVALID);
    EXPECT_EQ(manager->GetInteractionKey(-1, steel, wood), dca::Key::INVALID);

    // A new material (and a new type) rebuild every table on the next lookup.
    const int32_t ash = manager->AddMaterial(Name("ASH"));
    // The lookups above ran while there were three materials, so stale tables would have no room
    // for indices 3 and 4. The old indices stay valid and are used again below.
    const int32_t zinc = manager->AddMaterial(Name("Zinc"));
    const int32_t scrape = manager->AddInteraction(Name("scrape"));
    // ASH has a higher index than wood yet stands first: the texts decide the order, not the
    // indices.
    EXPECT_EQ(Text(manager->GetInteractionKey(hit, wood, ash)), "hit_ASH_wood");
    // Byte order would put "Zinc" before "wood".
    EXPECT_EQ(Text(manager->GetInteractionKey(hit, zinc, wood)), "hit_wood_Zinc");
    EXPECT_EQ(Text(manager->GetInteractionKey(hit, steel, flesh)), "hit_Flesh_steel");
    EXPECT_EQ(Text(manager->GetInteractionKey(scrape, ash, flesh)), "scrape_ASH_Flesh");
}

TEST_F(MaterialManagerTest, LongNamesAreNotCut)
{
    // The key comes to 4 + 300 + 1 + 300 = 605 characters, so a short fixed buffer on the way
    // would show as a cut text.
    const std::string longName(300, 'm');
    const int32_t hit = manager->AddInteraction(Name("hit"));
    const int32_t a = manager->AddMaterial(Name(longName.c_str()));
    EXPECT_EQ(Text(manager->GetInteractionKey(hit, a, a)), "hit_" + longName + "_" + longName);
}

TEST_F(MaterialManagerTest, TerrainInteractionKeys)
{
    const NamedTerrain terrain({"mud", "gravel"});
    const NamedTerrain empty({});
    const int32_t steel = manager->AddMaterial(Name("steel"));
    const int32_t hit = manager->AddInteraction(Name("hit"));
    // The manager keeps the address it is given, as the next line shows, so the source must live
    // for as long as it is set. It also has to be set before a terrain type is added.
    manager->SetTerrainMaterials(&terrain);
    EXPECT_EQ(manager->GetTerrainMaterials(), &terrain);
    const int32_t footfall = manager->AddTerrainInteraction(Name("footfall"));
    // Terrain types share one index sequence with the plain types: hit took 0, so footfall gets 1.
    // The cases below need both values.
    ASSERT_EQ(footfall, 1);

    // The terrain name stands last, whatever the order of the texts.
    EXPECT_EQ(Text(manager->GetTerrainInteractionKey(footfall, steel, 0)), "footfall_steel_mud");
    EXPECT_EQ(Text(manager->GetTerrainInteractionKey(footfall, steel, 1)), "footfall_steel_gravel");
    struct Case
    {
        int32_t type, material;
        uint8_t terrain;
    };
    const Case invalid[] = {
        {footfall, steel, 2},    // beyond the map
        {footfall, steel, 255},  // no material
        {footfall, -1, 0},       // no unit material
        {hit, steel, 0},         // not a terrain type
        {5, steel, 0},           // no such type
    };
    for (const Case& c : invalid)
    {
        // The terrain index is widened to int for the message, because a uint8_t would be printed
        // as a character.
        EXPECT_EQ(manager->GetTerrainInteractionKey(c.type, c.material, c.terrain),
                  dca::Key::INVALID)
            << c.type << "," << c.material << "," << int{c.terrain};
    }

    // A map without materials makes the terrain type unusable; the world's end clears it.
    manager->SetTerrainMaterials(&empty);
    EXPECT_EQ(manager->GetTerrainInteractionKey(footfall, steel, 0), dca::Key::INVALID);
    // The pair lookup refuses the terrain type too, although steel itself is a valid material.
    EXPECT_EQ(manager->GetInteractionKey(footfall, steel, steel), dca::Key::INVALID);
    manager->ResetForWorld();
    EXPECT_EQ(manager->GetTerrainMaterials(), nullptr);
    EXPECT_EQ(manager->GetTerrainInteractionKey(footfall, steel, 0), dca::Key::INVALID);
    // The reset dropped the source, so new terrain types are refused just as they were before one
    // was set.
    EXPECT_EQ(manager->AddTerrainInteraction(Name("bodyfall")), -1);
    // Materials and plain types survive the reset: the indices taken before it still give their
    // key.
    EXPECT_EQ(Text(manager->GetInteractionKey(hit, steel, steel)), "hit_steel_steel");
}
}  // namespace
