// A small match of two squads whose controllers get test-only states from the state creator
// registry: an idle state, a walk of a fixed number of ticks, a timed wait (internal-state kind
// 2) and a nested pair, under ids of the squad prioritiser's tables, which picks them for their
// commands. Commands go through the simulation controller (CommandInterface) and the
// echo strategy and are recorded; two runs give the same checksums, and the replay plays back
// with no checksum error and the same states.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/command/flagdata.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/modsquadstate.h"
#include "game/gamemod/simulation/states/statecreatorregistry.h"
#include "game/gameobj/controllermatch.h"
#include "game/gameobj/replaytestsupport.h"

namespace
{
using namespace replaytest;

// Commands and state ids of the test states: the idle slot, then slots of the squad command
// table (move, stop, combat, capture), each test state accepting only its own command.
constexpr uint32_t kWalk = SCMD_Move;
constexpr uint32_t kWait = 46;
constexpr uint32_t kNested = 47;
constexpr int32_t kIdleID = 0;
constexpr int32_t kWalkID = 1;
constexpr int32_t kWaitID = 2;
constexpr int32_t kOuterID = 3;
constexpr int32_t kInnerID = 4;
constexpr int kWalkTicks = 5;
constexpr int kInnerTicks = 3;
constexpr int kFrames = 30;

// What the states did, in order; one per match.
std::vector<std::string>* g_events = nullptr;
// How far the walk goes per update (a playback with another stride must diverge).
float g_stride = 1.0f;
const float kNoStride = 0.0f;

void Note(const std::string& event)
{
    if (g_events != nullptr)
    {
        g_events->push_back(std::to_string(g_World->GetTick() + 1) + " " + event);
    }
}

// Moves every member of the squad by (dx, 0, dz).
void Step(const Squad& squad, float dx, float dz)
{
    for (uint32_t id : squad.GetMemberIDs())
    {
        if (Entity* member = g_World->GetEntityFromID(id))
        {
            const Math::Vector3f at = member->GetPosition();
            member->SetPosition({at.x + dx, at.y, at.z + dz});
        }
    }
}

class TestIdleState : public ModSquadState
{
public:
    explicit TestIdleState(SquadController& controller)
        : ModSquadState(controller, kIdleID, "TestIdleState")
    {
        AddInternalState(0, 0, IK_Plain, nullptr, "STATE_IDLE");
    }
    bool AcceptsCommand(const WorldCommand* command) const override { return command == nullptr; }
};

// Walks the members (dx, dz) per update for a number of updates, then ends.
class TestStrideState : public ModSquadState
{
public:
    TestStrideState(SquadController& controller, int32_t id, const char* name, int32_t ticks,
                    const float& dx, float dz)
        : ModSquadState(controller, id, name)
    {
        AddInternalState(
            0, 0, IK_Plain,
            [this, ticks, &dx, dz](const Event& event)
            {
                if (event.type == SEV_Enter)
                {
                    m_left = ticks;
                }
                if (event.type != SEV_Update)
                {
                    return NO_TRANSITION;
                }
                Step(GetSquad(), dx, dz);
                return --m_left == 0 ? END_STATE : NO_TRANSITION;
            },
            "STATE_STRIDE");
    }

protected:
    void GetStateSyncValues(CRCBlock& block) const override
    {
        AddCRCValue(block, keyedCRCEntry::s_dictionary.GetKey("Ticks Left"), m_left);
    }

private:
    int32_t m_left = 0;
};

// Walks the members g_stride along x per update, for kWalkTicks updates.
class TestWalkState : public TestStrideState
{
public:
    explicit TestWalkState(SquadController& controller)
        : TestStrideState(controller, kWalkID, "TestWalkState", kWalkTicks, g_stride, 0.0f)
    {
    }
    bool AcceptsCommand(const WorldCommand* command) const override
    {
        return command != nullptr && command->GetCommandID() == kWalk;
    }
};

// Waits the ticks its command's flag data names: its one timed internal state is registered
// again with that value at every start.
class TestWaitState : public ModSquadState
{
public:
    explicit TestWaitState(SquadController& controller)
        : ModSquadState(controller, kWaitID, "TestWaitState")
    {
        Register(0);
    }
    bool AcceptsCommand(const WorldCommand* command) const override
    {
        FlagData ticks;
        return command != nullptr && command->GetCommandID() == kWait &&
               FlagData::Read(*command, ticks);
    }
    int32_t Begin(const WorldCommand* command) override
    {
        FlagData ticks;
        if (command == nullptr || !FlagData::Read(*command, ticks))
        {
            return NO_TRANSITION;
        }
        Register(static_cast<int32_t>(ticks.GetFlags()));
        return 0;
    }

private:
    void Register(int32_t ticks)
    {
        AddInternalState(
            0, ticks, IK_Timed,
            [](const Event& event)
            {
                if (event.type == SEV_News)
                {
                    Note("wait done");
                    return END_STATE;
                }
                return NO_TRANSITION;
            },
            "STATE_WAIT");
    }
};

// Runs the inner state nested until it ends.
class TestOuterState : public ModSquadState
{
public:
    explicit TestOuterState(SquadController& controller)
        : ModSquadState(controller, kOuterID, "TestOuterState")
    {
        AddInternalState(
            0, kInnerID, IK_Nested,
            [](const Event& event)
            {
                if (event.type != SEV_News)
                {
                    return NO_TRANSITION;
                }
                Note(event.done ? "news done" : "news running");
                return event.done ? END_STATE : NO_TRANSITION;
            },
            "STATE_NESTED");
    }
    bool AcceptsCommand(const WorldCommand* command) const override
    {
        return command != nullptr && command->GetCommandID() == kNested;
    }
};

// Takes no command; runs only nested: walks the members along z for kInnerTicks updates.
class TestInnerState : public TestStrideState
{
public:
    explicit TestInnerState(SquadController& controller)
        : TestStrideState(controller, kInnerID, "TestInnerState", kInnerTicks, kNoStride, 1.0f)
    {
    }
};

template <typename State>
std::unique_ptr<BaseState> Make(SquadController& controller)
{
    return std::make_unique<State>(controller);
}

const SquadStateCreator kCreators[] = {
    {"TestIdleState", &Make<TestIdleState>},   {"TestWalkState", &Make<TestWalkState>},
    {"TestWaitState", &Make<TestWaitState>},   {"TestOuterState", &Make<TestOuterState>},
    {"TestInnerState", &Make<TestInnerState>},
};

// Two squads from small fixture blueprints: A of player 1000 with two members, B of player
// 1001 with three.
class StateMatch
{
public:
    explicit StateMatch(uint32_t seed)
    {
        g_events = &events;
        for (const SquadStateCreator& creator : kCreators)
        {
            StateCreatorRegistry::RegisterStateCreator(creator);
        }
        GameEventSys::SetInstance(&eventSys);
        ModMatchRules::SetInstance(&rules);
        world.SetEntityFactory(&entityFactory);
        world.SetSquadFactory(&squadFactory);
        world.SetRandomSeed(seed);
        const PropertyBagGroup* squadBlueprint = blueprints.Make(
            "sbps/test_squad", {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext"});
        const PropertyBagGroup* member = blueprints.Make("ebps/test_member", {});
        a = MakeSquad(squadBlueprint, member, kFirst, 2, 0.0f);
        b = MakeSquad(squadBlueprint, member, kFirst + 1, 3, 20.0f);
    }
    ~StateMatch()
    {
        world.DestroyWorld();
        ModMatchRules::SetInstance(nullptr);
        GameEventSys::SetInstance(nullptr);
        for (const SquadStateCreator& creator : kCreators)
        {
            StateCreatorRegistry::UnregisterStateCreator(creator);
        }
        g_events = nullptr;
    }
    StateMatch(const StateMatch&) = delete;
    StateMatch& operator=(const StateMatch&) = delete;

    // "A <state>.<internal> B <state>.<internal>" (-1 when none runs).
    std::string Describe() const
    {
        const auto describe = [](const Squad* squad)
        {
            const BaseState* state = squad->GetController()->GetStateProcessor().GetCurrentState();
            return state == nullptr ? std::string("-1")
                                    : std::to_string(state->GetStateID()) + "." +
                                          std::to_string(state->GetCurrentState());
        };
        return "A " + describe(a) + " B " + describe(b);
    }
    uint32_t Checksum() const
    {
        CRCBlock block;
        world.GetSyncToken(block);
        return block.GetCRCValue();
    }

    std::vector<std::string> events;
    GameEventSys::SimulationScope simulation;
    simtest::TestBlueprints blueprints;
    GameEventSys eventSys;
    simtest::TestRules rules;
    EntityFactoryImp entityFactory;
    SquadFactoryImp squadFactory;
    corvanetest::TestWorld world{2};
    Squad* a = nullptr;
    Squad* b = nullptr;

private:
    Squad* MakeSquad(const PropertyBagGroup* squadBlueprint, const PropertyBagGroup* member,
                     uint32_t owner, int count, float x)
    {
        Squad* squad = world.CreateSquad(squadBlueprint, owner);
        for (int i = 0; i < count; ++i)
        {
            const Math::Vector3f at{x + static_cast<float>(i), 0.0f, 0.0f};
            Entity* entity = world.CreateEntity(member, owner, at);
            entity->SetEntityFlag(Entity::EF_Alive);
            world.SpawnEntity(*entity, at);
            squad->AddEntity(*entity);
        }
        squad->GetController()->RefreshStateProcessingRequired();  // idle from the first step
        return squad;
    }
};

// What one match did, frame by frame.
struct MatchRun
{
    std::vector<uint32_t> checksums;  // the world's after each frame
    std::vector<std::string> states;  // StateMatch::Describe after each frame
    std::vector<std::string> events;
    std::vector<uint32_t> pushed;  // what the echo strategy was handed (recording only)
    size_t syncErrors = 0;
};

std::unique_ptr<WorldCommand> Order(const StateMatch& match, uint32_t id, bool queued,
                                    const Squad& squad, int32_t ticks = -1)
{
    const Player* player = match.world.GetPlayerFromID(squad.GetOwnerID());
    std::unique_ptr<WorldCommand> command = WorldDoCommandSquad(id, queued, player, squad);
    if (ticks >= 0)
    {
        EXPECT_TRUE(FlagData(static_cast<uint32_t>(ticks)).Write(*command));
    }
    return command;
}

// The orders of the match before their frame: A walks, then waits 3 ticks (queued); B runs the
// nested pair, later walks and then waits 0 ticks (queued); A waits 1 tick at last.
void IssueOrders(const StateMatch& match, CommandInterface& commands, int frame)
{
    switch (frame)
    {
        case 1:
            commands.DoCommand(Order(match, kWalk, false, *match.a));
            commands.DoCommand(Order(match, kWait, true, *match.a, 3));
            break;
        case 2:
            commands.DoCommand(Order(match, kNested, false, *match.b));
            break;
        case 12:
            commands.DoCommand(Order(match, kWalk, false, *match.b));
            break;
        case 13:
            commands.DoCommand(Order(match, kWait, true, *match.b, 0));
            break;
        case 20:
            commands.DoCommand(Order(match, kWait, false, *match.a, 1));
            break;
        default:
            break;
    }
}

void Observe(const StateMatch& match, MatchRun& run)
{
    run.checksums.push_back(match.Checksum());
    run.states.push_back(match.Describe());
}

MatchRun RecordMatch(GameRecorder* recorder, const GameInfo& info)
{
    StateMatch match(info.GetRandomSeed());
    MatchRun run;
    run.syncErrors = RecordThroughController(
        recorder, info, kFrames,
        [&](CommandInterface& commands, int frame) { IssueOrders(match, commands, frame); },
        [&](int /*frame*/) { Observe(match, run); }, nullptr, &run.pushed);
    run.events = match.events;
    return run;
}

MatchRun PlayMatch(GameRecorder& recorder, const GameInfo& info)
{
    StateMatch match(info.GetRandomSeed());
    MatchRun run;
    run.syncErrors =
        PlayThroughController(recorder, info, kFrames, [&](int /*frame*/) { Observe(match, run); });
    run.events = match.events;
    return run;
}

class StateWorldTest : public ReplayTest
{
};

TEST_F(StateWorldTest, StatesRunFromCommandsAndFallBackToQueuedOrdersThenIdle)
{
    const MatchRun run = RecordMatch(nullptr, SinglePlayerInfo());
    ASSERT_EQ(run.states.size(), static_cast<size_t>(kFrames));
    // The running state after chosen frames. A walks 5 updates from frame 1; its queued wait of
    // 3 ticks starts at the update the walk ends and runs out at its third update (frame 8);
    // idle follows. B idles, runs the nested pair from frame 2 (its inner state ends at its
    // third update, and the outer one hears it in the same update), walks from frame 12, and
    // its queued wait of 0 ticks ends at its first update.
    const struct
    {
        int frame;
        const char* states;
    } expected[] = {
        {1, "A 1.0 B 0.0"},  {2, "A 1.0 B 3.0"},  {4, "A 1.0 B 0.0"},  {5, "A 2.0 B 0.0"},
        {7, "A 2.0 B 0.0"},  {8, "A 0.0 B 0.0"},  {12, "A 0.0 B 1.0"}, {16, "A 0.0 B 2.0"},
        {17, "A 0.0 B 0.0"}, {20, "A 0.0 B 0.0"}, {30, "A 0.0 B 0.0"},
    };
    for (const auto& e : expected)
    {
        EXPECT_EQ(run.states[static_cast<size_t>(e.frame - 1)], e.states) << "frame " << e.frame;
    }
    EXPECT_EQ(run.events,
              (std::vector<std::string>{"2 news running", "3 news running", "4 news done",
                                        "8 wait done", "17 wait done", "20 wait done"}));
    // Every checksum the strategy was handed is the world's after that frame.
    ASSERT_EQ(run.pushed.size(), run.checksums.size() + 1);  // the initial state first
    EXPECT_EQ(std::vector<uint32_t>(run.pushed.begin() + 1, run.pushed.end()), run.checksums);
}

TEST_F(StateWorldTest, TwoRunsGiveTheSameChecksumsAndTheReplayPlaysBack)
{
    const auto runs =
        RecordTwiceAndPlayBack(m_recorder, SinglePlayerInfo(), kFrames, &RecordMatch, &PlayMatch);
    EXPECT_EQ(runs.again.pushed, runs.recorded.pushed);
    ExpectSameChecksumsAndNoSyncErrors(runs);
    EXPECT_EQ(runs.played.states, runs.recorded.states);
    EXPECT_EQ(runs.played.events, runs.recorded.events);

    // The playback checks the checksums: a world that walks farther is caught.
    GameRecorder farther;
    GameInfo read;
    ASSERT_EQ(farther.OpenForRead(GameRecorder::kTempReplayPath, read),
              static_cast<uint32_t>(kFrames));
    g_stride = 2.0f;
    const MatchRun diverged = PlayMatch(farther, read);
    g_stride = 1.0f;
    EXPECT_GT(diverged.syncErrors, 0u);

    // A match with another seed diverges: the checksums see the stream.
    const MatchRun other = RecordMatch(
        nullptr,
        MakeGameInfo(GT_SINGLEPLAYER_SKIRMISH,
                     {{GameInfo::LocalHuman, 0, 1000}, {GameInfo::LocalComputer, 0, 1001}}, 99));
    EXPECT_NE(other.checksums, runs.recorded.checksums);
    EXPECT_EQ(other.states, runs.recorded.states);
}
}  // namespace
