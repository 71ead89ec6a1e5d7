#pragma once

// The start of a six-player match on the sample map ash_fields: the sample blueprints and races,
// six computer slots (Vendrake and Ordovar in turn, each with its first hero), the players
// assigned to the map's start positions, then the first step, in which every player's starting
// markers place their units. What was spawned is read back with the positions as float bit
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
#include "game/gamemod/simulation/extensionregistry.h"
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
};

inline uint32_t FloatBits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

inline AshFieldsStart RunAshFieldsStart(const std::string& dataFolder, int furtherSteps)
{
    AshFieldsStart result;
    fs::FilePath::AddAlias("Data", "ash fields start", dataFolder, 0);
    // The game's factories and extensions, as the mod's start-up gives them.
    RegisterExtensionCreators();
    RegisterStateCreators();
    GetSimInterfaceImp().CreateEntityFactory();
    GetSimInterfaceImp().CreateSquadFactory();
    {
        const SampleBlueprints blueprints(dataFolder);
        ModSetup setup;
        if (blueprints.IsLoaded() &&
            RaceBlueprintLoader::LoadRaces(setup, *PropertyBagGroupManager::Instance()) == 2)
        {
            setup.Reset();
            setup.SetSlotCount(6);
            for (size_t i = 0; i < 6; ++i)
            {
                setup.SetSlotComputer(i);
                setup.SetSlotTeam(i, static_cast<uint32_t>(i % 2));
                setup.SetSlotRaceByName(i, i % 2 == 0 ? "vendrake" : "ordovar");
                setup.SetSlotHeroIndex(i, 0);
            }
            ModSetup::SetInstance(&setup);
            WorldManager worlds;
            const ScenarioInfo map = worlds.FindScenarioByFileName("ash_fields", true);
            std::unique_ptr<EngineWorld> engineWorld;
            if (worlds.PreloadScenario(map))
            {
                engineWorld = worlds.LoadGameWorld(map);
            }
            ModWorld* world = engineWorld != nullptr ? engineWorld->GetModWorld() : nullptr;
            if (world != nullptr && setup.AssignPlayers(*world))
            {
                result.loaded = true;
                auto checksum = [&]()
                {
                    CRCBlock block;
                    world->GetSyncToken(block);
                    return block.GetCRCValue();
                };
                world->SimulatePre(true);
                world->Simulate();
                result.checksums.push_back(checksum());
                for (const Entity* entity : world->GetEntitiesInIdOrder())
                {
                    if (entity->GetSquadID() != 0)
                    {
                        result.units.push_back({entity->GetID(), entity->GetOwnerID(),
                                                entity->GetSquadID(),
                                                FloatBits(entity->GetPosition().x),
                                                FloatBits(entity->GetPosition().z)});
                    }
                }
                result.squads = world->GetSquadCount();
                for (int i = 0; i < furtherSteps; ++i)
                {
                    world->Simulate();
                    result.checksums.push_back(checksum());
                }
            }
            engineWorld.reset();
            ModSetup::SetInstance(nullptr);
        }
    }
    GetSimInterfaceImp().DestroySquadFactory();
    GetSimInterfaceImp().DestroyEntityFactory();
    UnregisterStateCreators();
    UnregisterExtensionCreators();
    fs::FilePath::RemoveAlias("Data", "ash fields start");
    return result;
}

// The pinned start: what RunAshFieldsStart spawns on the sample data.
inline const std::vector<SpawnedUnit>& AshFieldsPinnedUnits()
{
    // entity, owner, squad, x bits, z bits
    static const std::vector<SpawnedUnit> kUnits = {
        {7u, 1000u, 1u, 0x421C0000u, 0x00000000u},   {8u, 1000u, 1u, 0x42240000u, 0x00000000u},
        {9u, 1000u, 1u, 0x42200000u, 0xC0000000u},   {10u, 1000u, 2u, 0x421280DDu, 0x4080759Du},
        {11u, 1000u, 2u, 0x42197F23u, 0x409F8A63u},  {12u, 1000u, 2u, 0x42166376u, 0x401106D8u},
        {13u, 1000u, 2u, 0x421D61BCu, 0x404F3064u},  {14u, 1000u, 3u, 0x4227AF68u, 0x40B74ACEu},
        {15u, 1000u, 3u, 0x422E0000u, 0x40900000u},  {16u, 1000u, 3u, 0x42345098u, 0x40516A65u},
        {17u, 1000u, 3u, 0x4225EE5Au, 0x40624150u},  {18u, 1000u, 3u, 0x422C3EF2u, 0x4013ABB4u},
        {19u, 1001u, 4u, 0x41980000u, 0x420A0000u},  {20u, 1001u, 4u, 0x41A80000u, 0x420A0000u},
        {21u, 1001u, 4u, 0x41A00000u, 0x42020000u},  {22u, 1001u, 5u, 0x4185374Du, 0x4217E148u},
        {23u, 1001u, 5u, 0x4192C8B3u, 0x421C1EB8u},  {24u, 1001u, 5u, 0x418DB22Du, 0x42111895u},
        {25u, 1001u, 5u, 0x419B4393u, 0x42155605u},  {26u, 1001u, 6u, 0x41AFF572u, 0x421F449Eu},
        {27u, 1001u, 6u, 0x41BC0000u, 0x421A0000u},  {28u, 1001u, 6u, 0x41C80A8Eu, 0x4214BB62u},
        {29u, 1001u, 6u, 0x41AB717Du, 0x42169D08u},  {30u, 1001u, 6u, 0x41B77C0Bu, 0x4211586Au},
        {31u, 1002u, 7u, 0xC1A80000u, 0x420A0000u},  {32u, 1002u, 7u, 0xC1980000u, 0x420A0000u},
        {33u, 1002u, 7u, 0xC1A00000u, 0x42020000u},  {34u, 1002u, 8u, 0xC1BAC8B3u, 0x4217E148u},
        {35u, 1002u, 8u, 0xC1AD374Du, 0x421C1EB8u},  {36u, 1002u, 8u, 0xC1B24DD3u, 0x42111895u},
        {37u, 1002u, 8u, 0xC1A4BC6Du, 0x42155605u},  {38u, 1002u, 9u, 0xC1900A8Eu, 0x421F449Eu},
        {39u, 1002u, 9u, 0xC1840000u, 0x421A0000u},  {40u, 1002u, 9u, 0xC16FEAE4u, 0x4214BB62u},
        {41u, 1002u, 9u, 0xC1948E83u, 0x42169D08u},  {42u, 1002u, 9u, 0xC18883F5u, 0x4211586Au},
        {43u, 1003u, 10u, 0xC2240000u, 0x00000000u}, {44u, 1003u, 10u, 0xC21C0000u, 0x00000000u},
        {45u, 1003u, 10u, 0xC2240000u, 0xC0000000u}, {46u, 1003u, 10u, 0xC21C0000u, 0xC0000000u},
        {47u, 1003u, 11u, 0xC229AD34u, 0x4046CA07u}, {48u, 1003u, 11u, 0xC22252CCu, 0x407935F9u},
        {49u, 1003u, 11u, 0xC222D941u, 0x3FD4B2E9u}, {50u, 1004u, 12u, 0xC1A80000u, 0xC20A0000u},
        {51u, 1004u, 12u, 0xC1980000u, 0xC20A0000u}, {52u, 1004u, 12u, 0xC1A80000u, 0xC2120000u},
        {53u, 1004u, 12u, 0xC1980000u, 0xC2120000u}, {54u, 1004u, 13u, 0xC1B327C9u, 0xC1FF93E5u},
        {55u, 1004u, 13u, 0xC1A4D837u, 0xC1F86C1Bu}, {56u, 1004u, 13u, 0xC1A4D837u, 0xC20527C9u},
        {57u, 1005u, 14u, 0x41980000u, 0xC20A0000u}, {58u, 1005u, 14u, 0x41A80000u, 0xC20A0000u},
        {59u, 1005u, 14u, 0x41980000u, 0xC2120000u}, {60u, 1005u, 14u, 0x41A80000u, 0xC2120000u},
        {61u, 1005u, 15u, 0x418CD837u, 0xC1FF93E5u}, {62u, 1005u, 15u, 0x419B27C9u, 0xC1F86C1Bu},
        {63u, 1005u, 15u, 0x419B27C9u, 0xC20527C9u},
    };
    return kUnits;
}
}  // namespace testsupport
