#pragma once

// A small world of both races for the construction and ability checks: players 1000
// (vendrake) and 1001 (ordovar) with 500 requisition and power and a population cap of 20,
// over blueprints the test writes before calling Start, or over the sample mod (or a copy of
// its blueprints that the test altered). SampleModWorld holds it for a match a test makes more
// than once; ChecksWorld is the fixture over it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "blueprintfolder.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/filesystem/filepath.h"
#include "game/dirt/flatterrain.h"
#include "game/dirt/terrain.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/controllers/modprerequisiteownerqueries.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"
#include "game/gamemod/simulation/prerequisites/prerequisiteownerqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccessimpl.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"

namespace checkstest
{
constexpr uint32_t kVendrake = Player::Base_PlayerID;
constexpr uint32_t kOrdovar = Player::Base_PlayerID + 1;

class SampleModWorld
{
public:
    SampleModWorld() = default;
    virtual ~SampleModWorld() = default;
    SampleModWorld(const SampleModWorld&) = delete;
    SampleModWorld& operator=(const SampleModWorld&) = delete;

    // The sample mod's blueprint folder (from AFL2_SOURCE_DIR).
    static std::filesystem::path SampleAttribFolder()
    {
        const char* source = std::getenv("AFL2_SOURCE_DIR");
        return source != nullptr
                   ? std::filesystem::path(source) / "data/GameAssets/Data/Simulation/Attrib"
                   : std::filesystem::path();
    }

    // Loads what the test wrote and makes the world.
    void Start()
    {
        m_folder.Write("RaceBPs/vendrake.attr", "race_bag = { race_id = 0 }");
        m_folder.Write("RaceBPs/ordovar.attr", "race_bag = { race_id = 1 }");
        ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
        m_folder.Load();
        MakeWorld();
    }
    // Loads the sample mod instead, its blueprints from `attrib` when given, and makes the world.
    void StartWithSampleMod(const std::filesystem::path& attrib = {})
    {
        const std::filesystem::path sample = SampleAttribFolder();
        ASSERT_FALSE(sample.empty());
        ASSERT_TRUE(GameBlueprints::RegisterGameBagKinds());
        fs::FilePath::AddAlias("DATA", "sample", (sample / ".." / "..").string(), 0);
        fs::FilePath::AddAlias("BagSample", "folder", (attrib.empty() ? sample : attrib).string(),
                               0);
        m_sampleMod = true;
        ASSERT_TRUE(ModifierManager::Create());
        ASSERT_TRUE(FamilyManager::Create("BagSample:"));
        PropertyBagGroupManager& manager = PropertyBagGroupManager::Create();
        GameBlueprints::SetUpDatabase(manager, "BagSample:");
        ASSERT_TRUE(manager.LoadAll());
        MakeWorld();
    }
    void MakeWorld()
    {
        BlueprintAccess::SetInstance(&m_access);
        // Requirements ask the world's extensions and players, as the game's start-up has it.
        PrerequisiteOwnerQueries::Install(&ModPrerequisiteOwnerQueries::Get());
        m_setup.Reset();
        ModSetup::SetInstance(&m_setup);
        m_world = std::make_unique<ModWorld>();
        m_world->SetTerrain(m_terrain.get());
        for (uint32_t id : {kVendrake, kOrdovar})
        {
            ASSERT_TRUE(m_world->AddPlayer(std::make_unique<ModPlayer>(id)));
            Player(id).SetRace(id == kVendrake ? 0 : 1, false);
            Player(id).SetResources({500.0f, 500.0f, 0.0f, 0.0f});
            Player(id).SetForcedPopulationCap({20, 20});
        }
    }
    void Unload()
    {
        m_world.reset();
        ModSetup::SetInstance(nullptr);
        PrerequisiteOwnerQueries::Install(nullptr);
        BlueprintAccess::SetInstance(nullptr);
        FamilyManager::Destroy();
        if (m_sampleMod)
        {
            ModifierManager::Destroy();
            fs::FilePath::RemoveAlias("BagSample");
            fs::FilePath::RemoveAlias("DATA", "sample");
            m_sampleMod = false;
        }
    }
    static const PropertyBagGroup* Group(const char* name)
    {
        const PropertyBagGroup* group = PropertyBagGroupManager::Instance()->GetGroup(name);
        EXPECT_NE(group, nullptr) << name;
        return group;
    }
    ModPlayer& Player(uint32_t id)
    {
        return *static_cast<ModPlayer*>(m_world->GetPlayerFromID(id));
    }
    Entity* Spawn(const char* blueprint, uint32_t owner, float x)
    {
        Entity* entity = m_world->CreateEntity(Group(blueprint), owner, {x, 0.0f, 8.0f});
        entity->SetEntityFlag(Entity::EF_Alive);
        m_world->SpawnEntity(*entity, {x, 0.0f, 8.0f});
        return entity;
    }
    Squad* SquadOf(std::vector<const char*> members, uint32_t owner)
    {
        Squad* squad = m_world->CreateSquad(nullptr, owner);
        float x = 4.0f;
        for (const char* member : members)
        {
            squad->AddEntity(*Spawn(member, owner, x));
            x += 2.0f;
        }
        return squad;
    }

    testsupport::BlueprintFolder m_folder;
    BlueprintAccessImpl m_access;
    ModSetup m_setup;
    std::unique_ptr<Dirt::Terrain> m_terrain = Dirt::BuildFlatTerrain(64, 64);
    std::unique_ptr<ModWorld> m_world;
    bool m_sampleMod = false;
};

class ChecksWorld : public ::testing::Test, public SampleModWorld
{
protected:
    void TearDown() override { Unload(); }
};
}  // namespace checkstest
