#pragma once

// The sample match's world on ash_fields (AshFieldsMatch, also the skirmish benchmark's), and
// the start of a six-player match on it: the sample blueprints and races, six computer slots
// (Vendrake and Ordovar in turn, each with its first hero), the players assigned to the map's
// start positions, then the first step, in which every player's starting markers place their
// units. What was spawned is read back with the positions as float bit
// patterns, and the world's checksum over a few further steps. Shared by the sanitizer test
// and the release benchmark, so the one pinned table is checked in both builds.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/filepath.h"
#include "engine/util/crc/crcblock.h"
#include "game/gameengine/engineworld.h"
#include "game/gameengine/siminterfaceimp.h"
#include "game/gameengine/worldmanager.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/raceblueprintloader.h"
#include "game/gamemod/simulation/actions/registereffectactions.h"
#include "game/gamemod/simulation/extensions/extensionregistry.h"
#include "game/gamemod/simulation/states/statecreators.h"
#include "sampleblueprints.h"

namespace testsupport
{
struct SpawnedUnit
{
    uint32_t entity;
    uint32_t owner;
    uint32_t squad;
    uint32_t xBits;
    uint32_t zBits;
    friend bool operator==(const SpawnedUnit&, const SpawnedUnit&) = default;
};

struct AshFieldsStart
{
    bool loaded = false;
    std::vector<SpawnedUnit> units;  // every squad member, in entity id order
    size_t squads = 0;
    std::vector<uint32_t> checksums;  // the world's after the first step and each further one
    // The maps once the scenario is loaded: impass and cover bytes row by row, the precise
    // map's first layer.
    int32_t impassWidth = 0;
    std::vector<uint8_t> impass;
    bool impassLoaded = false;
    std::vector<uint8_t> cover;
    bool coverLoaded = false;
    std::vector<uint8_t> preciseLand;
};

inline uint32_t FloatBits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The sample match's world on ash_fields as the game sets it up: the sample blueprints and
// races, `slots` computer slots (Vendrake and Ordovar in turn, each with its first hero, the
// teams alternating) assigned to the map's start positions (the map has six). The world waits
// for its first step; GetWorld is null when anything failed. One at a time.
class AshFieldsMatch
{
public:
    // With `saved`, the world is the one of that saved game of this match (its description as
    // SavedGames::ReadSavedGame gives it) instead of the map's start.
    AshFieldsMatch(const std::string& dataFolder, size_t slots, const ScenarioInfo* saved = nullptr)
        : m_dataFolder(dataFolder)
    {
        fs::FilePath::AddAlias("Data", "ash fields start", dataFolder, 0);
        // The game's factories and extensions, as the mod's start-up gives them.
        RegisterExtensionCreators();
        RegisterStateCreators();
        GetSimInterfaceImp().CreateEntityFactory();
        GetSimInterfaceImp().CreateSquadFactory();
        // The blueprints' actions find their descriptions in the template table, as in the game.
        GameActions::RegisterEffectActionCreators();
        // With the family tables, as the game loads them first: without them every squad type,
        // armour, cover and wargear drop name would fall back to its default.
        m_blueprints = std::make_unique<SampleBlueprints>(dataFolder, true);
        if (!m_blueprints->IsLoaded() ||
            RaceBlueprintLoader::LoadRaces(m_setup, *PropertyBagGroupManager::Instance()) != 2)
        {
            return;
        }
        m_setup.Reset();
        m_setup.SetSlotCount(static_cast<uint32_t>(slots));
        for (size_t i = 0; i < slots; ++i)
        {
            m_setup.SetSlotComputer(i);
            m_setup.SetSlotTeam(i, static_cast<uint32_t>(i % 2));
            m_setup.SetSlotRaceByName(i, i % 2 == 0 ? "vendrake" : "ordovar");
            m_setup.SetSlotHeroIndex(i, 0);
        }
        ModSetup::SetInstance(&m_setup);
        WorldManager worlds;
        m_scenario = worlds.FindScenarioByFileName("ash_fields", true);
        if (saved != nullptr)
        {
            m_engineWorld = worlds.LoadGameWorld(*saved);
        }
        else if (worlds.PreloadScenario(m_scenario))
        {
            m_engineWorld = worlds.LoadGameWorld(m_scenario);
        }
        ModWorld* world = m_engineWorld != nullptr ? m_engineWorld->GetModWorld() : nullptr;
        if (world != nullptr && m_setup.AssignPlayers(*world))
        {
            m_world = world;
        }
    }
    ~AshFieldsMatch()
    {
        m_world = nullptr;
        m_engineWorld.reset();
        ModSetup::SetInstance(nullptr);
        m_blueprints.reset();
        GetSimInterfaceImp().DestroySquadFactory();
        GetSimInterfaceImp().DestroyEntityFactory();
        UnregisterStateCreators();
        UnregisterExtensionCreators();
        fs::FilePath::RemoveAlias("Data", "ash fields start");
    }
    AshFieldsMatch(const AshFieldsMatch&) = delete;
    AshFieldsMatch& operator=(const AshFieldsMatch&) = delete;

    ModWorld* GetWorld() const { return m_world; }
    EngineWorld* GetEngineWorld() const { return m_engineWorld.get(); }
    // The match's set-up (its seed, its slots), which the computer players read.
    ModSetup& GetSetup() { return m_setup; }
    // The map's description.
    const ScenarioInfo& GetScenario() const { return m_scenario; }

private:
    std::string m_dataFolder;
    std::unique_ptr<SampleBlueprints> m_blueprints;
    ModSetup m_setup;
    ScenarioInfo m_scenario;
    std::unique_ptr<EngineWorld> m_engineWorld;
    ModWorld* m_world = nullptr;
};

inline uint32_t WorldChecksum(const World& world)
{
    CRCBlock block;
    world.GetSyncToken(block);
    return block.GetCRCValue();
}

inline AshFieldsStart RunAshFieldsStart(const std::string& dataFolder, int furtherSteps)
{
    AshFieldsStart result;
    const AshFieldsMatch match(dataFolder, 6);
    ModWorld* world = match.GetWorld();
    if (world == nullptr)
    {
        return result;
    }
    result.loaded = true;
    // The maps as the scenario brought them, before anything moved.
    const ImpassMap& impass = world->GetImpassMap();
    result.impassWidth = impass.GetWidth();
    for (int32_t y = 0; y < impass.GetHeight(); ++y)
    {
        for (int32_t x = 0; x < impass.GetWidth(); ++x)
        {
            result.impass.push_back(impass.GetCell(x, y));
        }
    }
    result.impassLoaded = impass.IsLoaded();
    result.cover = world->GetTerrainCoverMap().GetGrid().GetCells();
    result.coverLoaded = world->GetTerrainCoverMap().IsLoaded();
    result.preciseLand.clear();
    if (const Pathfinder* pathfinder = world->GetPathfinder())
    {
        result.preciseLand = pathfinder->GetPreciseMap().GetLayerCount() > 0
                                 ? pathfinder->GetPreciseMap().GetLayer(0).GetCells()
                                 : std::vector<uint8_t>{};
    }
    world->SimulatePre(true);
    world->Simulate();
    result.checksums.push_back(WorldChecksum(*world));
    for (const Entity* entity : world->GetEntitiesInIdOrder())
    {
        if (entity->GetSquadID() != 0)
        {
            result.units.push_back({entity->GetID(), entity->GetOwnerID(), entity->GetSquadID(),
                                    FloatBits(entity->GetPosition().x),
                                    FloatBits(entity->GetPosition().z)});
        }
    }
    result.squads = world->GetSquadCount();
    for (int i = 0; i < furtherSteps; ++i)
    {
        world->Simulate();
        result.checksums.push_back(WorldChecksum(*world));
    }
    return result;
}

// The pinned start: what RunAshFieldsStart spawns on the sample data.
inline const std::vector<SpawnedUnit>& AshFieldsPinnedUnits()
{
    // entity, owner, squad, x bits, z bits
    static const std::vector<SpawnedUnit> kUnits = {
        {11u, 1000u, 1u, 0x42360000u, 0x3FC00000u},  {12u, 1000u, 1u, 0x42320000u, 0x3F000000u},
        {13u, 1000u, 1u, 0x423E0000u, 0x3F000000u},  {14u, 1000u, 2u, 0x42360000u, 0xC0600000u},
        {15u, 1000u, 2u, 0x423E0000u, 0xBFC00000u},  {16u, 1000u, 2u, 0x42260000u, 0xC0200000u},
        {17u, 1000u, 2u, 0x42460000u, 0xC0200000u},  {18u, 1000u, 3u, 0x42360000u, 0xC0600000u},
        {19u, 1000u, 3u, 0x423E0000u, 0xBFC00000u},  {20u, 1000u, 3u, 0x42260000u, 0xC0200000u},
        {21u, 1000u, 3u, 0x42460000u, 0xC0200000u},  {22u, 1000u, 3u, 0x42320000u, 0xBFC00000u},
        {24u, 1001u, 4u, 0x41B40000u, 0x42220000u},  {25u, 1001u, 4u, 0x41B40000u, 0x421A0000u},
        {26u, 1001u, 4u, 0x41C40000u, 0x42220000u},  {27u, 1001u, 5u, 0x41B40000u, 0x420E0000u},
        {28u, 1001u, 5u, 0x41C40000u, 0x42120000u},  {29u, 1001u, 5u, 0x41940000u, 0x42120000u},
        {30u, 1001u, 5u, 0x41D40000u, 0x42120000u},  {31u, 1001u, 6u, 0x41B40000u, 0x420E0000u},
        {32u, 1001u, 6u, 0x41C40000u, 0x42120000u},  {33u, 1001u, 6u, 0x41940000u, 0x42120000u},
        {34u, 1001u, 6u, 0x41D40000u, 0x42120000u},  {35u, 1001u, 6u, 0x41AC0000u, 0x42160000u},
        {37u, 1002u, 7u, 0xC1B40000u, 0x42220000u},  {38u, 1002u, 7u, 0xC1C40000u, 0x42220000u},
        {39u, 1002u, 7u, 0xC1B40000u, 0x421A0000u},  {40u, 1002u, 8u, 0xC1B40000u, 0x420E0000u},
        {41u, 1002u, 8u, 0xC1AC0000u, 0x42160000u},  {42u, 1002u, 8u, 0xC1D40000u, 0x42120000u},
        {43u, 1002u, 8u, 0xC1940000u, 0x42120000u},  {44u, 1002u, 9u, 0xC1B40000u, 0x420E0000u},
        {45u, 1002u, 9u, 0xC1AC0000u, 0x42160000u},  {46u, 1002u, 9u, 0xC1D40000u, 0x42120000u},
        {47u, 1002u, 9u, 0xC1940000u, 0x42120000u},  {48u, 1002u, 9u, 0xC1C40000u, 0x42120000u},
        {50u, 1003u, 10u, 0xC21E0000u, 0xC0900000u}, {51u, 1003u, 10u, 0xC2260000u, 0xC0900000u},
        {52u, 1003u, 10u, 0xC2160000u, 0xC1080000u}, {53u, 1003u, 10u, 0xC22E0000u, 0xC0200000u},
        {54u, 1003u, 11u, 0xC21E0000u, 0xC0200000u}, {55u, 1003u, 11u, 0xC2260000u, 0xC0600000u},
        {56u, 1003u, 11u, 0xC21A0000u, 0xC0900000u}, {58u, 1004u, 12u, 0xC1680000u, 0xC2120000u},
        {59u, 1004u, 12u, 0xC1840000u, 0xC20E0000u}, {60u, 1004u, 12u, 0xC1780000u, 0xC2220000u},
        {61u, 1004u, 12u, 0xC1780000u, 0xC2020000u}, {62u, 1004u, 13u, 0xC1680000u, 0xC20A0000u},
        {63u, 1004u, 13u, 0xC1840000u, 0xC20E0000u}, {64u, 1004u, 13u, 0xC1580000u, 0xC2120000u},
        {66u, 1005u, 14u, 0x41CC0000u, 0xC1F40000u}, {67u, 1005u, 14u, 0x41C40000u, 0xC1E40000u},
        {68u, 1005u, 14u, 0x41C40000u, 0xC20A0000u}, {69u, 1005u, 14u, 0x41C40000u, 0xC1D40000u},
        {70u, 1005u, 15u, 0x41CC0000u, 0xC1E40000u}, {71u, 1005u, 15u, 0x41BC0000u, 0xC1EC0000u},
        {72u, 1005u, 15u, 0x41D40000u, 0xC1F40000u},
    };
    return kUnits;
}
}  // namespace testsupport
