// The hand-out of the host's rifle lines in a small world of the sample content: lines that
// fight count as combatants (and so set the target cap), and a line whose combat task holds a
// listed target worth at least the new one less 10 stays with it.

#include <gtest/gtest.h>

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
#include "game/gamemod/ai/aicombattask.h"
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

namespace
{
constexpr uint32_t kHost = Player::Base_PlayerID;
constexpr uint32_t kEnemy = Player::Base_PlayerID + 1;
constexpr uint32_t kAttack = AISquadRegistry::MTARGET_Attack;

std::string SampleData()
{
    const char* root = std::getenv("AFL2_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") + "/data/GameAssets/Data";
}

class NullSubmitter final : public CommandInterface
{
public:
    void DoCommand(std::unique_ptr<WorldCommand>) override {}
};

class SquadHandOutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_blueprints.IsLoaded());
        RegisterExtensionCreators();
        RegisterStateCreators();
        ScriptingLibraries::Register();
        m_folder.Write("Simulation/AI/default.ai", "-- nothing\n");
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", "aisquadhandout", m_folder.Path(), 0));
        m_world = std::make_unique<ModWorld>();
        m_world->SetEntityFactory(&m_entities);
        m_world->SetSquadFactory(&m_squads);
        m_world->GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        for (uint32_t id : {kHost, kEnemy})
        {
            ASSERT_TRUE(m_world->AddPlayer(std::make_unique<ModPlayer>(id)));
            m_world->GetAlliance().SetPlayerTeam(
                static_cast<ModPlayer*>(m_world->GetPlayerFromID(id)), id == kHost ? 0 : 1);
        }
        Spawn("ebps\\vendrake\\ashkeep", kHost, {-100.0f, 0.0f, 0.0f});
        m_guarded = Spawn("ebps\\vendrake\\ashkeep", kEnemy, {100.0f, 0.0f, 0.0f})->GetID();
        m_other = Spawn("ebps\\vendrake\\ashkeep", kEnemy, {100.0f, 0.0f, 80.0f})->GetID();
        m_world->SetTick(100);
    }
    void TearDown() override
    {
        if (m_host != nullptr)
        {
            m_host->Shutdown();
        }
        m_host.reset();
        m_world.reset();
        fs::FilePath::RemoveAlias("DATA");
        UnregisterStateCreators();
        UnregisterExtensionCreators();
    }

    Entity* Spawn(const char* blueprint, uint32_t owner, const Math::Vector3f& at)
    {
        Entity* entity = m_world->CreateEntity(
            PropertyBagGroupManager::Instance()->GetGroup(blueprint), owner, at);
        EXPECT_NE(entity, nullptr);
        entity->SetEntityFlag(Entity::EF_Alive);
        m_world->SpawnEntity(*entity, at);
        return entity;
    }
    Squad* MakeLine(uint32_t owner, const Math::Vector3f& at)
    {
        Squad* squad = m_world->CreateSquad(
            PropertyBagGroupManager::Instance()->GetGroup("sbps\\vendrake\\ember_line"), owner);
        for (int i = 0; i < 3; ++i)
        {
            squad->AddEntity(*Spawn("ebps\\vendrake\\ember_rifleman", owner,
                                    {at.x + static_cast<float>(i), at.y, at.z}));
        }
        return squad;
    }
    // The host, thinking a few turns so that its statistics, squads and threat map stand.
    void StartHost()
    {
        m_host = std::make_unique<AIPlayer>();
        m_host->Init(&m_commands, static_cast<int32_t>(kHost), GameAI::kDefaultScript);
        ASSERT_TRUE(m_host->IsEnabled());
        for (int step = 0; step < 8; ++step)
        {
            m_world->SetTick(m_world->GetTick() + 1);
            m_host->Simulate(static_cast<float>(m_world->GetTick()) * 0.1f);
        }
    }
    AISquadRegistry& Registry() const { return *m_host->GetSquadRegistry(); }
    AIStatsMilitaryPoint* EnemyPoint(uint32_t entity) const
    {
        const AIPlayerStats* stats = m_host->GetSharedStatistics()->FindPlayerStats(kEnemy);
        return stats != nullptr ? stats->GetMilitaryPoints().FindById(entity) : nullptr;
    }

    testsupport::SampleBlueprints m_blueprints{SampleData()};
    testsupport::TempFolder m_folder;
    EntityFactoryImp m_entities;
    SquadFactoryImp m_squads;
    std::unique_ptr<ModWorld> m_world;
    NullSubmitter m_commands;
    std::unique_ptr<AIPlayer> m_host;
    uint32_t m_guarded = 0;
    uint32_t m_other = 0;
};

TEST_F(SquadHandOutTest, FightingLinesAreCombatantsThatSetTheCap)
{
    for (float z : {-10.0f, 0.0f, 10.0f})
    {
        MakeLine(kHost, {-60.0f, 0.0f, z});
    }
    StartHost();
    ASSERT_EQ(Registry().GetCombatantCount(), 3u);
    EXPECT_EQ(Registry().GetCandidates().size(), 3u);
    struct Case
    {
        int32_t difficulty;
        size_t cap;
    };
    // Base 3; a third of 3 combatants is 1.
    for (const Case& c : {Case{3, 1}, Case{2, 2}, Case{1, 4}, Case{0, 6}})
    {
        m_host->SetDifficulty(c.difficulty);
        EXPECT_EQ(Registry().GetTargetCap(kAttack), c.cap) << c.difficulty;
    }
}

TEST_F(SquadHandOutTest, ALineKeepsAListedTargetWorthTheNewOneLessTen)
{
    Squad* line = MakeLine(kHost, {-60.0f, 0.0f, 0.0f});
    MakeLine(kEnemy, {96.0f, 0.0f, 4.0f});  // the guard of the first keep
    StartHost();
    AIStatsMilitaryPoint* guarded = EnemyPoint(m_guarded);
    AIStatsMilitaryPoint* other = EnemyPoint(m_other);
    ASSERT_NE(guarded, nullptr);
    ASSERT_NE(other, nullptr);
    AISquad* record = Registry().FindBySquadID(line->GetID());
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(Registry().GetCandidates(), std::vector<AISquad*>{record});
    AIClassRating forces;
    AIClassRating deaths;
    Registry().GetRatingsAtMilitaryPoint(*guarded, forces, deaths);
    ASSERT_GT(forces.GetTotalRangedDamage(), 0.0f) << "the guard stands at the keep";

    // The line's combat task holds the other keep.
    record->SetMilitaryTarget(other);
    AICombatTask task(m_host.get(), AICombatStyle{AICombatTask::COMBAT_Attack, 0, 0, 0}, record);
    ASSERT_EQ(task.GetTarget(), other);
    m_host->SetDifficulty(0);
    m_host->GetMilitary().advanceRatingPercentage = 0.0f;  // one line is enough anywhere
    struct Case
    {
        float otherImportance;
        AIStatsMilitaryPoint* given;
    };
    // Worth 40: it stays, and the other keep's first pass takes it there.
    for (const Case& c : {Case{40.0f, other}, Case{39.0f, guarded}})
    {
        SCOPED_TRACE(c.otherImportance);
        Registry().ClearTargets(kAttack);
        Registry().AddTarget(kAttack, guarded, 50.0f);
        Registry().AddTarget(kAttack, other, c.otherImportance);
        Registry().SortAndCapTargets(kAttack);
        Registry().GetCandidates() = {record};
        Registry().SuggestSquadTargets();
        EXPECT_EQ(record->GetMilitaryTarget(), c.given);
        EXPECT_TRUE(Registry().GetCandidates().empty()) << "taken off the free squads";
    }
}
}  // namespace
