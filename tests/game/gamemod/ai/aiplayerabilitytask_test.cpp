// The player-ability and script tasks of a computer player in a small world of our own: the
// orders the ability task sends (its further targets, its facing), its cost and validity; the
// script task's four callbacks, its handle and its removal by its own callback; the requests
// that file both; and the script functions over blueprints and abilities.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/commandinterface.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/corvane/vesk/veskmetatype.h"
#include "engine/corvane/worldcommand.h"
#include "engine/filesystem/filepath.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/ai/aiabilitytargets.h"
#include "game/gamemod/ai/aicommand.h"
#include "game/gamemod/ai/aicommandsender.h"
#include "game/gamemod/ai/ailuablueprint.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aiplayerabilitytask.h"
#include "game/gamemod/ai/aiscripttask.h"
#include "game/gamemod/ai/aitestsupport.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/scripting/scriptinglibraries.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemodui/commandproxy.h"
#include "support/aiskirmish.h"
#include "support/tempfolder.h"
#include "support/tracecapture.h"

namespace
{
// One ID ties the fixture together: the world's single player is added under it, created entities
// are owned by it, and the AI host is started for it.
constexpr uint32_t kHost = Player::Base_PlayerID;
constexpr uint32_t kGroup = 7;

// Takes the place of the simulation behind the host. It takes ownership of each command and keeps
// it without running it, so an order stays in flight until a test reports it done and activates
// the ability by hand.
struct SentCommands final : CommandInterface
{
    void DoCommand(std::unique_ptr<WorldCommand> command) override
    {
        sent.push_back(std::move(command));
    }
    // Kept in the order of sending, so back() is the latest order. It is not emptied between the
    // cases of one test, which is why readers compare sizes before and after.
    std::vector<std::unique_ptr<WorldCommand>> sent;
};

using aitest::PlanarDistance;

const auto At = &aitest::PositionTarget;

// Far above the 20 requisition that the flare costs, so a start tried with this purse is decided
// by something other than money.
ResourceAmount Plenty()
{
    ResourceAmount amount;
    amount.requisition = 1000.0f;
    amount.power = 1000.0f;
    return amount;
}

// Builds the pieces in the order they depend on each other: blueprints, the mod setup with its
// race, the script folder behind the DATA alias, the world with its player, and at last the AI
// host. Tests then drive tasks directly or through scripts run in the host's Lua state, and read
// the results from m_commands.
class AbilityTaskTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each pair is a name and the body of its ability_bag. The bodies differ in the fields
        // that steer targeting: the activation, the target kind, the range and min_range, the
        // number of targets, the directional type and the box placement. Changing one shifts the
        // expected answers of both the order test and the query test.
        const char* const abilities[][2] = {
            {"flare",
             "activation = \"timed\", duration_time = 20, "
             "targeted = { target = \"position\", range_ignore = true }, "
             "cost = { requisition = 20, power = 0, popcap = 0, grakka = 0 }, "
             "user_interface = { is_global_mp = true }"},
            {"barrage",
             "activation = \"targeted\", targeted = { target = \"position\", "
             "range = 30, min_range = 10, number_of_targets = 3 }"},
            {"sweep",
             "activation = \"targeted\", targeted = { target = \"position\", "
             "range = 30, directional_type = \"user_specified\", "
             "number_of_targets = 2 }"},
            {"aimed",
             "activation = \"targeted\", targeted = { target = \"position\", "
             "directional_type = \"user_specified\" }"},
            {"grab",
             "activation = \"targeted\", targeted = { target = \"entity_and_position\", "
             "directional_type = \"executer_to_target\" }"},
            {"storm",
             "activation = \"toggled\", targeted = { target = \"any\" }, "
             "ui = { ui_box_placement = true }"},
            {"vigil",
             "activation = \"timed\", targeted = { target = \"squad\", "
             "directional_type = \"user_specified_no_facing\" }"},
        };
        // The pair becomes the file Ability/<name>.attr, which the tests later look up as
        // ability\<name>. The squad_caster field is common to all of them and is added here.
        for (const auto& [name, body] : abilities)
        {
            m_blueprints.Write(
                std::string("Ability/") + name + ".attr",
                std::string("ability_bag = { squad_caster = \"squad\", ") + body + " }\n");
        }
        // The keep has a structure_ext and the soldier has none. The keep also serves as the
        // blueprint that is no ability in the tests of refused arguments.
        m_blueprints.Write("EBPs/keep.attr", "entity_blueprint_ext = {}\nstructure_ext = {}\n");
        m_blueprints.Write("EBPs/soldier.attr", "entity_blueprint_ext = {}\n");
        // Both squads share this text, so the strategic point extension added to the capturers is
        // the single difference behind PBG_CanCaptureEver answering true for them and false for
        // the walkers.
        const std::string squad =
            "squad_loadout_ext = { unit_list = { { type = \"ebps\\soldier\", "
            "max = 2, num = 2 } } }\nsquad_ui_ext = {}\n"
            "squad_formation_ext = {}\n";
        m_blueprints.Write("SBPs/capturers.attr",
                           squad + "squad_capture_strategic_point_ext = {}\n");
        m_blueprints.Write("SBPs/walkers.attr", squad);
        // The race lists the flare alone. That makes AIAbility_GetPlayerCount answer 1, with index
        // 0 as the one valid index.
        m_blueprints.Write("RaceBPs/marchers.attr",
                           "race_bag = { race_id = 0, abilities = { \"ability\\flare\" } }\n");
        {
            // The traces are captured during loading so that a blueprint that fails to load
            // reports its messages in the assertion. The block ends the capture before the rest of
            // the setup runs.
            testsupport::TraceCapture trace;
            const bool loaded = m_blueprints.Load();
            std::string lines;
            for (const std::string& line : trace.Lines())
            {
                lines += line + "\n";
            }
            ASSERT_TRUE(loaded) << lines;
        }

        m_setup.AddRace(RaceBlueprint{0, "marchers", "", {}});
        m_setup.SetRaceResourceInfo(0, RaceResourceInfo{});
        // The setup instance is global while m_setup lives only as long as this test, so the
        // earlier pointer is kept and put back in TearDown. Without that, later tests would reach
        // a destroyed object.
        m_previousSetup = ModSetup::Instance();
        ModSetup::SetInstance(&m_setup);

        ScriptingLibraries::Register();
        // The script holds a comment and no code, so the host starts with no tasks of its own and
        // the task counts in the tests begin at zero.
        m_scripts.Write("Simulation/AI/default.ai", "-- thinks nothing\n");
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", "abilitytask", m_scripts.Path(), 0));
        m_world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        m_world.SetTick(100);
        ASSERT_TRUE(m_world.AddPlayer(std::make_unique<ModPlayer>(kHost)));
        // The race must already be in the setup and the player in the world here, since Player()
        // looks the player up by ID at every call.
        Player()->SetRace(0, false);
        Player()->AddResourcesRaw(Plenty());
        ASSERT_NE(m_world.CreateEntity(nullptr, kHost, {}), nullptr);
        // The host starts once the libraries, the script file and the player are in place. Its Lua
        // state has to exist before SetGlobal can push anything into it.
        m_host.Init(&m_commands, static_cast<int32_t>(kHost), GameAI::kDefaultScript);
        ASSERT_NE(m_host.GetState(), nullptr);
        SetGlobal("flare", Ability("flare"));
    }
    // The host shuts down first, while the world, the player and the installed setup still stand.
    void TearDown() override
    {
        m_host.Shutdown();
        fs::FilePath::RemoveAlias("DATA");
        ModSetup::SetInstance(m_previousSetup);
    }

    // The cast is unchecked. It holds because SetUp adds a ModPlayer under kHost.
    ModPlayer* Player() const { return static_cast<ModPlayer*>(m_world.GetPlayerFromID(kHost)); }
    static const PropertyBagGroup* Ability(const char* name)
    {
        // Group names use backslashes and drop the extension: "flare" gives ability\flare, loaded
        // from Ability/flare.attr.
        return PropertyBagGroupManager::Instance()->GetGroup(std::string("ability\\") + name);
    }
    template <class T>
    void SetGlobal(const char* name, const T& value)
    {
        // The static type T selects the traits and with them the type that scripts see.
        // lua_setglobal pops the pushed value again, so the stack keeps its height, which the
        // script task test checks to be zero.
        LuaBinding::ParmTraits<T>::Push(value, m_host.GetState()->GetState());
        lua_setglobal(m_host.GetState()->GetState(), name);
    }
    // The host's state: the error text of running the text ("" when it ran), and the value of
    // an expression as tostring writes it.
    std::string Run(const std::string& text) { return aitest::RunError(*m_host.GetState(), text); }
    std::string Text(const std::string& expression)
    {
        return aitest::Evaluate(*m_host.GetState(), expression);
    }
    // The ability order the task sent once started; false when none was sent.
    bool StartAndRead(AIPlayerAbilityTask& task, AbilityTargetListData& data)
    {
        // The count is taken first so that an order left by an earlier case is not read as this
        // one. The list must grow by exactly one, and only then is back() the order of this task.
        const size_t before = m_commands.sent.size();
        // A wrong status is recorded without stopping here, while a missing or unreadable order
        // comes back as false for the caller to assert on.
        task.HostTryStart(Plenty());
        EXPECT_EQ(task.GetStatus(), AITask::TS_Running);
        return m_commands.sent.size() == before + 1 &&
               UnpackCustomData(*m_commands.sent.back(), data);
    }

    testsupport::BlueprintFolder m_blueprints;
    testsupport::TempFolder m_scripts;
    ModSetup m_setup;
    ModSetup* m_previousSetup = nullptr;
    ModWorld m_world;
    SentCommands m_commands;
    // Declared last and so destroyed first, before the command sink whose address Init was given.
    AIPlayer m_host;
};

// Each case constructs a task, starts it, unpacks the order it sent and checks every target slot,
// used or not. The task belongs to the test and is never filed with the host, so nothing but the
// test updates it.
TEST_F(AbilityTaskTest, TheOrderCarriesTheTargetsTheAbilityTakes)
{
    const Math::Vector3f spot{10.0f, 0.0f, -20.0f};
    struct Case
    {
        const char* ability;
        Math::Vector3f second;  // the second target of a dual task; NaN x: a single target
        size_t targets;         // targets sent
        float minDistance;      // of the further targets from the first
        Math::Vector3f firstDirection;
    };
    // Any finite coordinate could be a real target, so NaN marks the missing second one. It has to
    // be tested with isnan, because NaN compares unequal even to itself.
    const float single = std::nanf("");
    // A facing is the unit vector from the first target to the second. For the second "aimed" row,
    // (10, 0, -30) less (10, 0, -20) is (0, 0, -10), which gives (0, 0, -1). For "sweep", (20, 0,
    // -20) less the same spot is (10, 0, 0), which gives (1, 0, 0).
    const Case cases[] = {
        // "number_of_targets" 1: no further targets.
        {"flare", {single, 0.0f, 0.0f}, 1, 0.0f, {}},
        // Three targets: two scattered between min_range and range of the first.
        {"barrage", {single, 0.0f, 0.0f}, 3, 10.0f, {}},
        // Both targets on one spot: the facing point moves one unit along x.
        {"aimed", spot, 1, 0.0f, {1.0f, 0.0f, 0.0f}},
        {"aimed", {10.0f, 0.0f, -30.0f}, 1, 0.0f, {0.0f, 0.0f, -1.0f}},
        // Two targets with facings: the second one's facing jittered one metre.
        {"sweep", {20.0f, 0.0f, -20.0f}, 2, 0.0f, {1.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        const bool dual = !std::isnan(c.second.x);
        // The constructor overload decides the mode: a second target as the last argument makes a
        // dual task, and leaving it out makes a single one.
        auto made = dual ? std::make_unique<AIPlayerAbilityTask>(Ability(c.ability), At(spot), 1.0f,
                                                                 &m_host, At(c.second))
                         : std::make_unique<AIPlayerAbilityTask>(Ability(c.ability), At(spot), 1.0f,
                                                                 &m_host);
        AIPlayerAbilityTask& task = *made;
        AbilityTargetListData data;
        ASSERT_TRUE(StartAndRead(task, data)) << c.ability;
        EXPECT_EQ(data.abilityID, Ability(c.ability)->GetID());
        // The first target must arrive exactly as given; only the further ones are scattered.
        EXPECT_EQ(data.targets[0].GetPosition(), spot) << c.ability;
        // Runs over all slots and not just the filled ones. For "barrage" slots 1 and 2 must hold
        // positions and every later slot must be TK_None, while for "flare" everything from slot 1
        // on must be empty.
        for (size_t i = 1; i < AbilityTargetListData::kMaxTargets; ++i)
        {
            if (i >= c.targets)
            {
                EXPECT_EQ(data.targets[i].GetKind(), Target::TK_None) << c.ability << i;
                continue;
            }
            // The scatter is random, so only its bounds are checked: at least min_range and at
            // most the range of 30 that both "barrage" and "sweep" declare. The small tolerance
            // absorbs float rounding.
            const float distance = PlanarDistance(data.targets[i].GetPosition(), spot);
            EXPECT_GE(distance, c.minDistance - 1e-3f) << c.ability << i;
            EXPECT_LE(distance, 30.0f + 1e-3f) << c.ability << i;
            if (dual)
            {
                // The jitter makes the exact facing of a further target unknown, so only its unit
                // length can be tested.
                const Math::Vector3f direction = data.directions[i].GetPosition();
                EXPECT_NEAR(std::sqrt(Math::LengthSq(direction)), 1.0f, 1e-5f) << c.ability << i;
            }
        }
        if (dual)
        {
            // Asserted before the vector is read, since GetPosition is used here to fetch a
            // direction and means that only for a target of this kind.
            ASSERT_EQ(data.directions[0].GetKind(), Target::TK_Direction) << c.ability;
            const Math::Vector3f direction = data.directions[0].GetPosition();
            EXPECT_NEAR(direction.x, c.firstDirection.x, 1e-6f) << c.ability;
            EXPECT_NEAR(direction.z, c.firstDirection.z, 1e-6f) << c.ability;
        }
        // Until the player's ability runs, the task waits for its order.
        EXPECT_EQ(task.UpdateTask(), AITaskState::SR_Running) << c.ability;
    }
}

// Covers the two questions asked of a task around its start: whether the purse covers the cost,
// and whether the targets still allow the order.
TEST_F(AbilityTaskTest, ItStartsWhenAffordableAndStaysValidWhileItsTargetsStand)
{
    // Built without a target, which gives a task in the no-target mode. Its cost comes from the
    // blueprint's cost table.
    AIPlayerAbilityTask none(Ability("flare"), 1.0f, &m_host);
    EXPECT_EQ(none.GetCost().requisition, 20.0f);
    ResourceAmount short_;
    // The two values sit on either side of the limit: 19 is refused, and 20, exactly the cost, is
    // enough.
    short_.requisition = 19.0f;
    EXPECT_EQ(none.TryStart(short_), AITask::SC_NotNow);
    short_.requisition = 20.0f;
    EXPECT_EQ(none.TryStart(short_), AITask::SC_Ready);

    // A target left at its default stands for no target, the same state the unused slots of an
    // order have.
    Target empty;
    Target direction;
    direction.SetDirection({0.0f, 0.0f, 1.0f});
    struct Case
    {
        Target first;
        Target second;
        int32_t mode;
        bool valid;
    };
    // A single target may be a position or a direction but not empty. A dual task needs a first
    // target that is present, and a plain direction is refused as its second. In the single rows
    // the second field is never passed to the task.
    const Case cases[] = {
        {At({1.0f, 0.0f, 1.0f}), {}, AIPlayerAbilityTask::MODE_SingleTarget, true},
        {empty, {}, AIPlayerAbilityTask::MODE_SingleTarget, false},
        {direction, {}, AIPlayerAbilityTask::MODE_SingleTarget, true},
        {At({1.0f, 0.0f, 1.0f}), At({2.0f, 0.0f, 2.0f}), AIPlayerAbilityTask::MODE_DualTarget,
         true},
        {At({1.0f, 0.0f, 1.0f}), direction, AIPlayerAbilityTask::MODE_DualTarget, false},
        {empty, At({2.0f, 0.0f, 2.0f}), AIPlayerAbilityTask::MODE_DualTarget, false},
    };
    // Without a target there is nothing that could be lost, so the task stays valid.
    EXPECT_TRUE(none.IsStillValid());
    for (const Case& c : cases)
    {
        auto task =
            c.mode == AIPlayerAbilityTask::MODE_DualTarget
                ? std::make_unique<AIPlayerAbilityTask>(Ability("flare"), c.first, 1.0f, &m_host,
                                                        c.second)
                : std::make_unique<AIPlayerAbilityTask>(Ability("flare"), c.first, 1.0f, &m_host);
        // The loop variable refers into the array, so the pointer difference prints the index of
        // the failing row.
        EXPECT_EQ(task->IsStillValid(), c.valid) << &c - cases;
    }
}

// Plays the life of one order by hand: the task sends it, the proxy is told it was done, the
// ability is activated, and the next update ends the task. A second task then loses its queued
// order and has to file it again.
TEST_F(AbilityTaskTest, AnOrderThePlayerTookUpEndsTheTaskAndCountsACast)
{
    AIPlayerAbilityTask task(Ability("flare"), At({5.0f, 0.0f, 5.0f}), 1.0f, &m_host);
    AbilityTargetListData data;
    ASSERT_TRUE(StartAndRead(task, data));
    EXPECT_FALSE(CanCastPlayerAbility(m_host, Ability("flare"))) << "its order is in flight";
    // The simulation runs the order: the player's ability runs.
    m_host.GetCommandProxy()->OnCommandDone(*m_commands.sent.back());
    // The command sink runs nothing, so the activation is made here with the target the order
    // carried, as if the simulation had read it from the command.
    AbilityTargets targets;
    targets[0] = data.targets[0];
    Player()->GetAbilities().ActivateAbility(Ability("flare"), targets, false, Player());
    // The clock moves on by a whole send interval so that the sender is due again when Update is
    // called.
    m_world.SetTick(m_world.GetTick() + AICommandSenderImp::kSendInterval);
    m_host.GetCommandSender()->Update();
    // With the ability running the task reports itself done, and the host's count of casts stands
    // at one.
    EXPECT_EQ(task.UpdateTask(), AITaskState::SR_Done);
    EXPECT_EQ(m_host.GetPlayerAbilitiesCast(), 1u);

    // Without an order queued (another task took the sender) the task queues its own again.
    AIPlayerAbilityTask again(Ability("flare"), At({5.0f, 0.0f, 5.0f}), 1.0f, &m_host);
    again.HostTryStart(Plenty());
    // Drops the queued order while the task is still running, which is the state left behind when
    // another task takes the sender.
    m_host.GetCommandSender()->ClearCommands(false);
    EXPECT_EQ(again.UpdateTask(), AITaskState::SR_Running);
    // The task stayed in its state and queued anew. Had it only waited, no last command would be
    // found and it would wait for an order that nobody sends.
    EXPECT_NE(m_host.GetCommandSender()->GetLastCommand(), nullptr);
}

// Script tasks

class ScriptTaskTest : public AbilityTaskTest
{
protected:
    // A script task over the global table `name`.
    std::unique_ptr<AIScriptTask> Over(const char* name)
    {
        // The global is pushed, referenced at the top of the stack and popped again, so the stack
        // ends at the height it began with.
        lua_State* state = m_host.GetState()->GetState();
        lua_getglobal(state, name);
        Velloc::RefTable table = Velloc::CreateRefTable(state, -1);
        lua_pop(state, 1);
        return std::make_unique<AIScriptTask>(&m_host, table, 1.0f);
    }
};

// Puts each table through the whole sequence of a task: try to start, validate, begin the machine,
// ask for the bonus, step. Tables with missing, wrong or failing callbacks must give the same
// answers as ones that say no.
TEST_F(ScriptTaskTest, TheCallbacksDecideAndOnlyTrueCountsAsYes)
{
    // Each expected value belongs to one callback: start to obtainResources, valid to
    // validateResources, bonus to calcPriorityBonus and step to updateState.
    struct Case
    {
        const char* table;
        int32_t start;
        bool valid;
        float bonus;
        int32_t step;
    };
    // Only the boolean true is a yes. The number 1 and the text 'yes' are truthy in Lua, yet they
    // count as no here. The no of each callback is SC_NotNow, false, a bonus of 0 and SR_Running,
    // and an absent callback gives the same.
    const Case cases[] = {
        {"{ obtainResources = function() return true end, "
         "validateResources = function() return true end, "
         "calcPriorityBonus = function() return true end, "
         "updateState = function() return true end }",
         AITask::SC_Ready, true, 1.0f, AITaskState::SR_Done},
        // A number is no true: no bonus.
        {"{ obtainResources = function() return true end, "
         "calcPriorityBonus = function() return 1 end }",
         AITask::SC_Ready, false, 0.0f, AITaskState::SR_Running},
        // No "updateState": the task stays in its state.
        {"{ obtainResources = function() return 1 end, "
         "validateResources = function() return 'yes' end }",
         AITask::SC_NotNow, false, 0.0f, AITaskState::SR_Running},
        // An error counts as no.
        {"{ obtainResources = function() error('broken') end, "
         "validateResources = function() error('broken') end, "
         "calcPriorityBonus = function() error('broken') end, "
         "updateState = function() error('broken') end }",
         AITask::SC_NotNow, false, 0.0f, AITaskState::SR_Running},
        // Functions found through the table's metatable count, and so does an endless one's
        // budget running out (an error).
        {"setmetatable({}, { __index = { obtainResources = function() return true end, "
         "updateState = function() while true do end end } })",
         AITask::SC_Ready, false, 0.0f, AITaskState::SR_Running},
        // A callback field that is no function, and a table whose field read fails.
        {"{ obtainResources = true, updateState = 'done' }", AITask::SC_NotNow, false, 0.0f,
         AITaskState::SR_Running},
        {"setmetatable({}, { __index = function() error('no fields') end })", AITask::SC_NotNow,
         false, 0.0f, AITaskState::SR_Running},
    };
    for (const Case& c : cases)
    {
        // The global is overwritten for every row. An empty error text shows that the table itself
        // was built, so a later no comes from its callbacks.
        ASSERT_EQ(Run(std::string("script = ") + c.table), "") << c.table;
        std::unique_ptr<AIScriptTask> task = Over("script");
        // Holds even for the first row, whose bonus callback returns true: the bonus counts only
        // once the machine has begun.
        EXPECT_EQ(task->GetPriorityBonus(), 0.0f) << "no bonus before it starts";
        EXPECT_EQ(task->TryStart(Plenty()), c.start) << c.table;
        EXPECT_EQ(task->IsStillValid(), c.valid) << c.table;
        // Begun by hand for every row, including those whose start was refused, so that the bonus
        // and the step are tested for each table.
        ASSERT_TRUE(task->BeginMachine());
        EXPECT_EQ(task->GetPriorityBonus(), c.bonus) << c.table;
        EXPECT_EQ(task->Step(), c.step) << c.table;
        // Callbacks that fail must clean up as well. A value left behind at each call would let
        // the stack of the shared state grow with every update.
        EXPECT_EQ(lua_gettop(m_host.GetState()->GetState()), 0) << "stack kept: " << c.table;
    }

    // A nil table answers no to everything: the task never starts.
    AIScriptTask nil(&m_host, Velloc::RefTable{}, 1.0f);
    EXPECT_EQ(nil.TryStart(Plenty()), AITask::SC_NotNow);
    EXPECT_FALSE(nil.IsStillValid());
}

TEST_F(ScriptTaskTest, AKeptHandleFindsNoTaskOnceTheTaskIsDeleted)
{
    // The table is empty on purpose. Constructing the task over it is what adds the this_task
    // field, so the handle can be read only after Over has run.
    ASSERT_EQ(Run("script = {}"), "");
    std::unique_ptr<AIScriptTask> task = Over("script");
    // Taken before ownership moves to the host. After the removal the pointer must not be
    // followed; it serves only for the comparison made while the task lives.
    AIScriptTask* const address = task.get();
    ASSERT_EQ(Run("kept = script.this_task"), "");
    EXPECT_EQ(Text("getmetatype(kept) == VESKTYPE_AISCRIPTTASK"), "true");
    lua_State* state = m_host.GetState()->GetState();
    // Reports two things apart: Pop must succeed, as the value is still a handle of the right
    // type, and the pointer it yields tells whether the task behind it still exists.
    const auto resolve = [state]()
    {
        lua_getglobal(state, "kept");
        AIScriptTask* found = nullptr;
        const bool ok = LuaBinding::ParmTraits<AIScriptTask*>::Pop(found, state, -1);
        lua_pop(state, 1);
        EXPECT_TRUE(ok);
        return found;
    };
    EXPECT_EQ(resolve(), address);
    // The host now owns the task, and removing its group deletes it. The Lua value in "kept"
    // outlives it and must resolve to null instead of the old address.
    ASSERT_TRUE(m_host.AddTask(kGroup, std::move(task)));
    m_host.RemoveTaskGroup(kGroup);
    EXPECT_EQ(resolve(), nullptr);
}

// The failing task is filed first, the one that removes itself second and the counter last. The
// counter therefore rises only if the walk over the tasks gets past both an error and a removal
// made from inside a callback.
TEST_F(ScriptTaskTest, CallbacksMayRemoveTasksAndAnErrorLeavesTheWalkWhole)
{
    ASSERT_EQ(Run("ai = AIPlayer_GetLocal(AI_GetPlayerID())\n"
                  "ran = 0\n"
                  "function yes() return true end\n"
                  "broken = { obtainResources = yes, validateResources = yes,\n"
                  "  updateState = function() error('broken') end }\n"
                  "quitter = { obtainResources = yes, validateResources = yes,\n"
                  "  updateState = function() Task_KillGroup(ai, 8); return false end }\n"
                  "counter = { obtainResources = yes, validateResources = yes,\n"
                  "  updateState = function() ran = ran + 1; return false end }\n"
                  "AIPlayer_AddAIScriptTask(ai, 7, 30, broken)\n"
                  "AIPlayer_AddAIScriptTask(ai, 8, 20, quitter)\n"
                  "AIPlayer_AddAIScriptTask(ai, 9, 10, counter)\n"),
              "");
    ASSERT_EQ(Text("Task_Count(ai, TASK_Script)"), "3");
    m_host.UpdateTasks();
    EXPECT_EQ(Text("ran"), "1") << "the task after the failing one was updated";
    EXPECT_EQ(Text("Task_CountInGroup(ai, 8)"), "0") << "the quitter removed itself";
    // The failing task is still active, since an error in updateState leaves a task in its state,
    // and the counter is the other one.
    EXPECT_EQ(Text("Task_CountActive(ai, TASK_Script, true)"), "2");
    // A second walk must work as the first did: the broken task fails again and the counter still
    // gets its turn.
    m_host.UpdateTasks();
    EXPECT_EQ(Text("ran"), "2");
}

// Requests

TEST_F(ScriptTaskTest, RequestsFileTasksAndCheckTheirArguments)
{
    SetGlobal("keep", PropertyBagGroupManager::Instance()->GetGroup("ebps\\keep"));
    // Three of these calls file a task. The two entity requests with a nil entity do nothing and
    // raise no error, so the whole script runs through.
    ASSERT_EQ(Run("ai = AIPlayer_GetLocal(AI_GetPlayerID())\n"
                  "Request_PlayerAbility(ai, 1, 5, flare)\n"
                  "Request_PlayerAbilitySingleTarget(ai, 1, 5, flare, World_Pos(1, 0, 2))\n"
                  "Request_PlayerAbilityDualTarget(ai, 2, 5, flare, World_Pos(1, 0, 2),\n"
                  "  World_Pos(3, 0, 4))\n"
                  "Request_EntityAbility(ai, 3, 5, nil, flare)\n"
                  "Request_EntityAbility(ai, 3, 5, nil, nil)\n"),
              "");
    EXPECT_EQ(Text("Task_Count(ai, TASK_PlayerAbility)"), "3");
    EXPECT_EQ(Text("Task_CountPBG(ai, flare)"), "3");
    // Filing does not start a task. The host has not updated its tasks yet, so none is active and
    // no command has been sent.
    EXPECT_EQ(Text("Task_CountActivePBG(ai, flare, 'any')"), "0");
    EXPECT_EQ(Text("Task_CountInGroup(ai, 3)"), "0") << "an entity ability files no task";
    EXPECT_TRUE(m_commands.sent.empty());
    const auto& tasks = m_host.GetTasks();
    ASSERT_EQ(tasks.size(), 3u);
    // The modes are listed in the order of the calls above, and the tasks are expected in that
    // same order.
    const int32_t modes[] = {AIPlayerAbilityTask::MODE_NoTarget,
                             AIPlayerAbilityTask::MODE_SingleTarget,
                             AIPlayerAbilityTask::MODE_DualTarget};
    for (size_t i = 0; i < tasks.size(); ++i)
    {
        // The cast is unchecked and rests on the counts above: three tasks in all, and three of
        // the player-ability type.
        const auto& task = static_cast<const AIPlayerAbilityTask&>(*tasks[i].task);
        EXPECT_EQ(task.GetMode(), modes[i]);
    }
    const auto& dual = static_cast<const AIPlayerAbilityTask&>(*tasks[2].task);
    EXPECT_EQ(dual.GetSecondTarget().GetPosition(), Math::Vector3f(3.0f, 0.0f, 4.0f));

    // An entity's ability is ordered at once, with no task.
    Entity* entity = m_world.CreateEntity(nullptr, kHost, {2.0f, 0.0f, 2.0f});
    ASSERT_NE(entity, nullptr);
    SetGlobal("unit", static_cast<const Entity*>(entity));
    ASSERT_EQ(Run("Request_EntityAbility(ai, 3, 5, unit, flare)"), "");
    ASSERT_EQ(m_commands.sent.size(), 1u);
    // An entity's order is read as an ability ID with a flag, unlike the target list that a
    // player-ability task sends.
    AbilityIdData order;
    ASSERT_TRUE(UnpackCustomData(*m_commands.sent.back(), order));
    EXPECT_EQ(order.abilityID, Ability("flare")->GetID());
    EXPECT_FALSE(order.flag);
    EXPECT_EQ(m_host.GetTasks().size(), 3u);

    struct Case
    {
        const char* call;
        const char* error;
    };
    // The errors are matched as substrings, so a row may stop before the part that does not
    // matter. 0/0 is NaN, which Lua treats as a number but the float parameter refuses.
    const Case cases[] = {
        {"Request_PlayerAbility(ai, 1, 5, keep)",
         "Request_PlayerAbility: blueprint 'ebps\\keep' is not an ability"},
        {"Request_PlayerAbilitySingleTarget(ai, 1, 5, flare, 3)",
         "Invalid parameter 5 (type expected=Math::Vector3f, received=number)"},
        {"AIPlayer_AddAIScriptTask(ai, 1, 5, nil)",
         "Invalid parameter 4 (type expected=Velloc::RefTable, received=nil)"},
        {"AIPlayer_AddAIScriptTask(ai, 1, 0/0, {})", "Invalid parameter 3 (type expected=float"},
        {"Request_EntityAbility(ai, 1, 5, 7, flare)", "Invalid parameter 4"},
    };
    for (const Case& c : cases)
    {
        // The second Run is evaluated only when the check fails, as part of the message, so a
        // passing row makes its call once.
        EXPECT_NE(Run(c.call).find(c.error), std::string::npos) << c.call << ": " << Run(c.call);
    }
    EXPECT_EQ(m_host.GetTasks().size(), 3u) << "a refused request files nothing";
}

// The blueprint and ability queries

TEST_F(ScriptTaskTest, BlueprintAndAbilityQueriesAnswerAndRefuse)
{
    SetGlobal("keep", PropertyBagGroupManager::Instance()->GetGroup("ebps\\keep"));
    SetGlobal("capturers", PropertyBagGroupManager::Instance()->GetGroup("sbps\\capturers"));
    SetGlobal("walkers", PropertyBagGroupManager::Instance()->GetGroup("sbps\\walkers"));
    // The backslashes pass through two languages: four in the C++ text become two in the Lua
    // source and one in the name, so A('flare') asks for ability\flare.
    ASSERT_EQ(Run("ai = AIPlayer_GetLocal(AI_GetPlayerID())\n"
                  "player = AI_GetPlayer()\n"
                  "function A(name) return PBG_Get('ability\\\\' .. name) end"),
              "");
    struct Case
    {
        const char* expression;
        const char* answer;
    };
    // The flare is "timed", so it is not targeted although it has a targeted block. Facing holds
    // for both user_specified kinds and also for box placement, which is how the storm gets it
    // without a directional_type; executer_to_target does not count. Target "any" answers true for
    // entity, squad and position, while "entity_and_position" leaves the squad out. PBG_GetID(nil)
    // gives 4294967295, the largest 32-bit unsigned value.
    const Case cases[] = {
        // A null blueprint (an unknown name) gets the neutral answers.
        {"PBG_Get('no such blueprint')", "nil"},
        {"PBG_GetName(PBG_Get('no such blueprint'))", "invalid-pbg"},
        {"PBG_GetID(nil)", "4294967295"},
        {"PBG_IsStructure(nil)", "false"},
        {"PBG_CanCaptureEver(nil)", "false"},
        {"PBG_CanCapture(ai, nil)", "false"},
        {"AIAbility_IsTargeted(nil)", "false"},
        {"AIAbility_IsFacing(nil)", "false"},
        {"AIAbility_DoesTargetEntity(nil)", "false"},
        {"AIAbility_GetCost(player, nil).requisition", "0"},
        {"AIAbility_GetFilterFunc(nil)", ""},
        {"AIPlayer_CanPlayerCastAbility(ai, nil)", "false"},
        // Blueprints
        {"PBG_GetName(keep)", "ebps\\keep"},
        {"PBG_GetID(flare) == PBG_GetID(A('flare'))", "true"},
        {"PBG_IsSame(A('flare'), A('flare'))", "true"},
        {"PBG_IsSame(A('flare'), A('storm'))", "false"},
        {"PBG_IsStructure(keep)", "true"},
        {"PBG_IsStructure(capturers)", "false"},
        {"PBG_GetDefencePriority(keep)", "0"},
        {"PBG_CanCaptureEver(capturers)", "true"},
        {"PBG_CanCaptureEver(walkers)", "false"},
        {"PBG_CanCapture(ai, capturers)", "true"},
        // Abilities
        {"AIAbility_GetCost(player, flare).requisition", "20"},
        {"AIAbility_GetPlayerCount(ai)", "1"},
        {"PBG_IsSame(AIAbility_GetPlayerAt(ai, 0), flare)", "true"},
        {"AIAbility_IsTargeted(A('barrage'))", "true"},
        {"AIAbility_IsTargeted(flare)", "false"},
        {"AIAbility_IsFacing(A('aimed'))", "true"},
        {"AIAbility_IsFacing(A('vigil'))", "true"},
        {"AIAbility_IsFacing(A('storm'))", "true"},
        {"AIAbility_IsFacing(A('grab'))", "false"},
        {"AIAbility_DoesTargetEntity(A('grab'))", "true"},
        {"AIAbility_DoesTargetPosition(A('grab'))", "true"},
        {"AIAbility_DoesTargetSquad(A('grab'))", "false"},
        {"AIAbility_DoesTargetEntity(A('storm'))", "true"},
        {"AIAbility_DoesTargetSquad(A('storm'))", "true"},
        {"AIAbility_DoesTargetPosition(A('storm'))", "true"},
        {"AIAbility_GetDemandFunc(flare)", ""},
        {"AIPlayer_CanPlayerCastAbility(ai, flare)", "true"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Text(c.expression), c.answer) << c.expression;
    }

    // The same struct is used with another meaning: answer is now a part of the expected error.
    // Index 1 passes the parameter check and is refused by the function, as the player has one
    // ability, while -1 already fails as a parameter.
    const Case refusals[] = {
        {"AIAbility_GetPlayerAt(ai, 1)", "AIAbility_GetPlayerAt: index 1 out of range"},
        {"AIAbility_IsTargeted(keep)",
         "AIAbility_IsTargeted: blueprint 'ebps\\keep' is not an ability"},
        {"AIAbility_GetCost(player, keep)", "is not an ability"},
        {"AIAbility_GetSquadFunc(walkers)", "is not an ability"},
        {"AIAbility_DoesTargetPosition(capturers)", "is not an ability"},
        {"PBG_GetName(5)", "Invalid parameter 1 (type expected=const PropertyBagGroup*"},
        {"PBG_Get(nil)", "Invalid parameter 1"},
        {"PBG_IsSame(flare, 'flare')", "Invalid parameter 2"},
        {"AIAbility_GetPlayerCount(nil)", "AIPlayer* cannot be nil!"},
        {"AIAbility_GetPlayerAt(ai, -1)", "Invalid parameter 2"},
    };
    for (const Case& c : refusals)
    {
        EXPECT_NE(Run(c.expression).find(c.answer), std::string::npos)
            << c.expression << ": " << Run(c.expression);
    }
}
// The sample skirmish: the Vendrake computer player fires its watch flare, and the player takes
// the order up; the Ordovar have no player ability and fire nothing.
TEST(PlayerAbilitySkirmish, TheVendrakeFireTheirFlareOverTheEnemy)
{
    // Without the variable the path is relative, so the test then has to be run from the root of
    // the source tree.
    const char* root = std::getenv("AFL2_SOURCE_DIR");
    testsupport::AISkirmish skirmish(
        std::string(root != nullptr ? root : ".") + "/data/GameAssets/Data",
        testsupport::AISkirmish::Options{});
    ASSERT_NE(skirmish.GetWorld(), nullptr);
    ASSERT_EQ(skirmish.GetHosts().size(), 2u);
    const auto cast = [&skirmish](size_t host)
    { return skirmish.GetHosts()[host]->GetPlayerAbilitiesCast(); };
    // Stops at the first cast by either host, or after 1200 frames. The bound turns a flare that
    // is never fired into a failed check instead of an endless loop.
    for (int frame = 0; frame < 1200 && cast(0) + cast(1) == 0; ++frame)
    {
        skirmish.Step();
    }
    for (size_t host = 0; host < 2; ++host)
    {
        const ModPlayer* player = skirmish.GetHosts()[host]->GetPlayer();
        ASSERT_NE(player, nullptr);
        // The expected count follows from whether the player has any ability, not from its place
        // in the list, so the order of the two hosts does not matter.
        EXPECT_EQ(cast(host), GetPlayerAbilityList(*player).empty() ? 0u : 1u) << host;
    }
}
}  // namespace
