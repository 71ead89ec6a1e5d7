// A request of an AI script, all the way out: a host whose script files Request_Production for
// the sample Vendrake keep's mortar team takes the keep as producer and sends the order through
// its command path; a script that asks for what nothing of its player trains sends nothing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/commandinterface.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/worldcommand.h"
#include "engine/filesystem/filepath.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aiproductionqueue.h"
#include "game/gamemod/ai/aiproductiontask.h"
#include "game/gamemod/ai/aitrace.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/scripting/scriptinglibraries.h"
#include "game/gamemod/simulation/controllers/entityfactoryimp.h"
#include "game/gamemod/simulation/controllers/squadfactoryimp.h"
#include "game/gamemod/simulation/extensions/extensionregistry.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/states/statecreators.h"
#include "support/sampleblueprints.h"
#include "support/tempfolder.h"

namespace
{
constexpr uint32_t kPlayer = Player::Base_PlayerID;

std::string SampleData()
{
    const char* root = std::getenv("AFL2_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") + "/data/GameAssets/Data";
}

// The trace handler is a plain function and cannot carry a test object with it, so the text is
// gathered in a global that Start clears before each use.
std::string g_traces;
void KeepTrace(const char* text)
{
    g_traces += text;
    g_traces += '\n';
}

// Keeps the orders without running them, so the keep never begins to build and the producing task
// stays in its running state.
struct SentCommands final : CommandInterface
{
    void DoCommand(std::unique_ptr<WorldCommand> command) override
    {
        sent.push_back(std::move(command));
    }
    std::vector<std::unique_ptr<WorldCommand>> sent;
};

// Sets up a world with one player who owns one finished keep, then starts a host whose script
// files a single request. The tests advance the clock and look at the task and at the commands
// that came out.
class ProductionHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_blueprints.IsLoaded());
        // The creators are registered before the first entity is created and unregistered only
        // after the host and the world are gone.
        RegisterExtensionCreators();
        RegisterStateCreators();
        ScriptingLibraries::Register();
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", "aiproductionhost", m_folder.Path(), 0));
        m_world = std::make_unique<ModWorld>();
        m_world->SetEntityFactory(&m_entities);
        m_world->SetSquadFactory(&m_squads);
        auto player = std::make_unique<ModPlayer>(kPlayer);
        ResourceAmount plenty;
        // Resources and population are generous, so neither can hold the request back. What
        // remains is whether a producer is found.
        plenty.requisition = plenty.power = 5000.0f;
        player->SetResources(plenty);
        player->SetForcedPopulationCap(PopulationPair{50, 50});
        ASSERT_TRUE(m_world->AddPlayer(std::move(player)));
        const Math::Vector3f at{20.0f, 0.0f, 20.0f};
        Entity* keep = m_world->CreateEntity(
            PropertyBagGroupManager::Instance()->GetGroup("ebps\\vendrake\\ashkeep"), kPlayer, at);
        ASSERT_NE(keep, nullptr);
        keep->SetEntityFlag(Entity::EF_Alive);
        m_world->SpawnEntity(*keep, at);
        // The ID is kept for comparing with the owner of the queue that the task chooses.
        m_keep = keep->GetID();
        m_world->SetTick(100);
    }
    void TearDown() override
    {
        // The host and the world are held by pointers so that they can be destroyed here, in this
        // order and before the registrations they were built with are withdrawn.
        m_host.reset();
        m_world.reset();
        fs::FilePath::RemoveAlias("DATA");
        UnregisterStateCreators();
        UnregisterExtensionCreators();
    }

    // Starts the host on a script that files one production request of `squad` at load.
    void Start(const char* squad)
    {
        // The request runs while the script loads, so the file has to be written before Init. The
        // long brackets [[ ]] take backslashes literally, which lets a name such as
        // sbps\vendrake\ember_line go in without escaping.
        m_folder.Write("Simulation/AI/default.ai",
                       std::string("local ai = AIPlayer_GetLocal(AI_GetPlayerID())\n"
                                   "Request_Production(ai, 1, 10, PITEM_Spawn, World_GetPBG([[") +
                           squad + "]]))\n");
        g_traces.clear();
        // Installed only around Init and removed before the assertions, so a failed check cannot
        // leave it behind.
        SetAITraceHandler(&KeepTrace);
        m_host = std::make_unique<AIPlayer>();
        m_host->Init(&m_commands, static_cast<int32_t>(kPlayer), GameAI::kDefaultScript);
        SetAITraceHandler(nullptr);
        ASSERT_TRUE(m_host->IsEnabled())
            << g_traces
            << (m_host->GetState() != nullptr ? m_host->GetState()->GetLastError() : "");
        ASSERT_EQ(m_host->GetTasks().size(), 1u);
    }
    void Think(int steps)
    {
        for (int step = 0; step < steps; ++step)
        {
            m_world->SetTick(m_world->GetTick() + 1);
            // The time handed over is a tenth of a second per tick. From tick 100, three steps
            // simulate at 10.1, 10.2 and 10.3.
            m_host->Simulate(static_cast<float>(m_world->GetTick()) * 0.1f);
        }
    }
    const AIProductionTask* Task() const
    {
        // Gives null for a task of another type. front() needs a task to be there, so the tests
        // check the list first.
        return dynamic_cast<const AIProductionTask*>(m_host->GetTasks().front().task.get());
    }

    testsupport::SampleBlueprints m_blueprints{SampleData()};
    testsupport::TempFolder m_folder;
    // The factories are declared before the world that is given their addresses, so they outlive
    // it.
    EntityFactoryImp m_entities;
    SquadFactoryImp m_squads;
    std::unique_ptr<ModWorld> m_world;
    SentCommands m_commands;
    std::unique_ptr<AIPlayer> m_host;
    uint32_t m_keep = 0;
};

TEST_F(ProductionHostTest, ARequestTakesTheKeepAndSendsItsOrder)
{
    Start("sbps\\vendrake\\ember_mortar_team");
    // Three steps and not one, so that an order sent again at every update would show up in the
    // count below.
    Think(3);
    ASSERT_FALSE(m_host->GetTasks().empty());
    const AIProductionTask* task = Task();
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->GetStatus(), AITask::TS_Running);
    ASSERT_NE(task->GetQueue(), nullptr);
    EXPECT_EQ(task->GetQueue()->GetOwnerPointer().GetID(), m_keep);
    ASSERT_EQ(m_commands.sent.size(), 1u) << "the order went out on the command path, once";
    EXPECT_EQ(m_commands.sent.front()->GetCommandID(), static_cast<uint32_t>(CMD_BuildSquad));
}

// The squad is asked for like the other one, but the keep does not train it and the player has
// nothing else. The request must wait quietly.
TEST_F(ProductionHostTest, ARequestNothingTrainsWaitsAndSendsNothing)
{
    Start("sbps\\vendrake\\ember_line");
    Think(3);
    // The task stays filed instead of being dropped, which also makes the calls to Task() below
    // valid.
    ASSERT_EQ(m_host->GetTasks().size(), 1u);
    EXPECT_EQ(Task()->GetStatus(), AITask::TS_Idle);
    // The error pins the reason: no production queue was found, rather than a lack of resources or
    // population.
    EXPECT_EQ(Task()->GetError(), AIProductionTask::EC_NoFindProductionQueue);
    EXPECT_TRUE(m_commands.sent.empty());
}
}  // namespace
