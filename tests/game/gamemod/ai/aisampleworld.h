#pragma once

// A small world of the sample content for the AI's tests: two players on two teams (the host
// and its enemy), the game's factories and extensions, a host whose scripts do nothing (the
// tests drive it), its rifle lines and structures placed where a test wants them.

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/commandinterface.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/worldcommand.h"
#include "engine/filesystem/filepath.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aiplayerstats.h"
#include "game/gamemod/ai/aisharedstatistics.h"
#include "game/gamemod/ai/aisquadregistry.h"
#include "game/gamemod/ai/aistatsmilitarypoint.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/scripting/scriptinglibraries.h"
#include "game/gamemod/simulation/controllers/entityfactoryimp.h"
#include "game/gamemod/simulation/controllers/squadfactoryimp.h"
#include "game/gamemod/simulation/extensions/extensionregistry.h"
#include "game/gamemod/simulation/states/statecreators.h"
#include "support/sampleblueprints.h"
#include "support/tempfolder.h"

namespace aitest
{
inline std::string SampleData()
{
    const char* root = std::getenv("AFL2_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") + "/data/GameAssets/Data";
}

class SampleWorld
{
public:
    static constexpr uint32_t kHost = Player::Base_PlayerID;
    static constexpr uint32_t kEnemy = Player::Base_PlayerID + 1;

    struct SentCommands final : CommandInterface
    {
        void DoCommand(std::unique_ptr<WorldCommand> command) override
        {
            sent.push_back(std::move(command));
        }
        std::vector<std::unique_ptr<WorldCommand>> sent;
    };

    // `alias` names the scripts' folder for this test; `withFamilies` loads the family type
    // tables (unit classes, construction menus) with the blueprints.
    explicit SampleWorld(const char* alias, bool withFamilies = false)
        : blueprints(SampleData(), withFamilies)
    {
        RegisterExtensionCreators();
        RegisterStateCreators();
        ScriptingLibraries::Register();
        folder.Write("Simulation/AI/default.ai", "-- nothing\n");
        ready = blueprints.IsLoaded() && fs::FilePath::AddAlias("DATA", alias, folder.Path(), 0);
        world = std::make_unique<ModWorld>();
        world->SetEntityFactory(&entities);
        world->SetSquadFactory(&squads);
        world->GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        for (uint32_t id : {kHost, kEnemy})
        {
            ready = ready && world->AddPlayer(std::make_unique<ModPlayer>(id));
            world->GetAlliance().SetPlayerTeam(static_cast<ModPlayer*>(world->GetPlayerFromID(id)),
                                               id == kHost ? 0 : 1);
        }
        world->SetTick(100);
    }
    ~SampleWorld()
    {
        if (host != nullptr)
        {
            host->Shutdown();
        }
        host.reset();
        world.reset();
        fs::FilePath::RemoveAlias("DATA");
        UnregisterStateCreators();
        UnregisterExtensionCreators();
    }
    SampleWorld(const SampleWorld&) = delete;
    SampleWorld& operator=(const SampleWorld&) = delete;

    Entity* Spawn(const char* blueprint, uint32_t owner, const Math::Vector3f& at)
    {
        Entity* entity = world->CreateEntity(
            PropertyBagGroupManager::Instance()->GetGroup(blueprint), owner, at);
        if (entity != nullptr)
        {
            entity->SetEntityFlag(Entity::EF_Alive);
            world->SpawnEntity(*entity, at);
        }
        return entity;
    }
    // A squad of `count` members of the entity blueprint from `at` along x.
    Squad* MakeSquad(const char* squadBlueprint, const char* entityBlueprint, uint32_t owner,
                     const Math::Vector3f& at, int count)
    {
        Squad* squad = world->CreateSquad(
            PropertyBagGroupManager::Instance()->GetGroup(squadBlueprint), owner);
        for (int i = 0; i < count; ++i)
        {
            squad->AddEntity(
                *Spawn(entityBlueprint, owner, {at.x + static_cast<float>(i), at.y, at.z}));
        }
        return squad;
    }
    // A line of three riflemen.
    Squad* MakeLine(uint32_t owner, const Math::Vector3f& at)
    {
        return MakeSquad("sbps\\vendrake\\ember_line", "ebps\\vendrake\\ember_rifleman", owner, at,
                         3);
    }
    // The host, thinking a few turns so that its statistics, squads and threat map stand.
    bool StartHost()
    {
        host = std::make_unique<AIPlayer>();
        host->Init(&commands, static_cast<int32_t>(kHost), GameAI::kDefaultScript);
        Think(8);
        return host->IsEnabled();
    }
    void Think(int steps)
    {
        for (int step = 0; step < steps; ++step)
        {
            world->SetTick(world->GetTick() + 1);
            host->Simulate(static_cast<float>(world->GetTick()) * 0.1f);
        }
    }
    AISquadRegistry& Registry() const { return *host->GetSquadRegistry(); }
    AIStatsMilitaryPoint* PointOf(uint32_t owner, uint32_t entity) const
    {
        const AIPlayerStats* stats = host->GetSharedStatistics()->FindPlayerStats(owner);
        return stats != nullptr ? stats->GetMilitaryPoints().FindById(entity) : nullptr;
    }

    testsupport::SampleBlueprints blueprints{SampleData()};
    testsupport::TempFolder folder;
    EntityFactoryImp entities;
    SquadFactoryImp squads;
    std::unique_ptr<ModWorld> world;
    SentCommands commands;
    std::unique_ptr<AIPlayer> host;
    bool ready = false;
};
}  // namespace aitest
