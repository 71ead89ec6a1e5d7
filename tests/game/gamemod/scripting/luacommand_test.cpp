// The command library: each form builds its code, receivers and custom data; empty commanded
// groups are script errors naming the function, empty targets issue nothing, members that left
// the world are skipped, and a player that is gone is refused.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/command/singletargetdata.h"
#include "engine/corvane/command/targetdatarecords.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/worldcommand.h"
#include "game/gameengine/waypointinterface.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/scripting/luacommand.h"
#include "game/gamemod/scripting/scriptinglibraries.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/dynamics/worldwaypoints.h"
#include "support/asvector.h"

namespace
{
// A copy of what the observer saw. The observer gets a reference to the command, so the values and
// the custom data bytes are copied out for checks after the script has returned.
struct Seen
{
    uint32_t code;
    bool queued;
    size_t receivers;
    // The custom data type, which says how data is to be read; 0xFF is what a command without
    // custom data reports.
    uint8_t kind;
    std::vector<uint8_t> data;
};

// Builds a world with one player and three squads and records the commands that LuaCommand issues.
// Scripts run in the world's own Lua state.
class CommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The setup instance and the game interface are in place before the world is created, and
        // TearDown takes them away after the world is gone.
        ModSetup::SetInstance(&m_setup);
        CreateModGameInterface();
        ScriptingLibraries::Register();
        m_world = std::make_unique<ModWorld>();
        m_world->GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        ASSERT_TRUE(m_world->AddPlayer(m_world->CreateModPlayer(Player::Base_PlayerID)));
        // Three entities at x = 0, 4 and 8, each in a squad of its own, so an order to all squads
        // has three receivers.
        for (int i = 0; i < 3; ++i)
        {
            const Math::Vector3f position{4.0f * static_cast<float>(i), 0.0f, 0.0f};
            Entity* entity = m_world->CreateEntity(nullptr, Player::Base_PlayerID, position);
            ASSERT_TRUE(m_world->SpawnEntity(*entity, position));
            m_world->CreateSquad(nullptr, Player::Base_PlayerID)->AddEntity(*entity);
        }
        Velloc& state = m_world->GetVesk()->GetState();
        for (const char* name : {"modworld", "simgroup", "modcommand"})
        {
            ASSERT_TRUE(state.RegisterLibrary(name)) << name;
        }
        // The observer is set through a static function and captures this fixture, so TearDown
        // must clear it before the fixture is destroyed.
        LuaCommand::SetObserver(
            [this](const WorldCommand& command)
            {
                m_seen.push_back({command.GetCommandID(),
                                  command.GetProcessType() == WorldCommand::PT_Queued,
                                  command.GetReceiverCount(), command.GetCustomDataType(),
                                  testsupport::AsVector(command.GetCustomData())});
            });
        // p and all are Lua globals that the tests' later scripts use. all starts empty; a test
        // that needs members calls AddSquadsTo.
        ASSERT_EQ(Run("p = World_GetPlayerAt(1) all = SGroup_Create('all')"), "");
    }
    void TearDown() override
    {
        LuaCommand::SetObserver(nullptr);
        // Destroys the world now, because as a member it would otherwise live on until after
        // TearDown, past the interface and setup removed below.
        m_world.reset();
        ScriptingLibraries::Unregister();
        DestroyModGameInterface();
        ModSetup::SetInstance(nullptr);
    }
    // Returns an empty string on success or the Lua error, so a test can compare with "" or search
    // for a message.
    std::string Run(const std::string& text)
    {
        Velloc& state = m_world->GetVesk()->GetState();
        return state.RunString(text.c_str(), false) ? std::string() : state.GetLastError();
    }
    // Fills a group the script has already created; an unknown name fails the test. Members are
    // added by id, not by pointer, so a group can still name a squad that has been deleted.
    void AddSquadsTo(const char* group)
    {
        GMGroupBase* g = m_world->GetVesk()->GetSGroupManager().FindGroup(group);
        ASSERT_NE(g, nullptr);
        for (Squad* squad : m_world->GetSquadsInIdOrder())
        {
            g->Add(squad->GetID());
        }
    }

    // Declared first, so the simulation scope is entered before the other members are constructed
    // and left after they are destroyed.
    GameEventSys::SimulationScope m_simulation;
    ModSetup m_setup;
    std::unique_ptr<ModWorld> m_world;
    std::vector<Seen> m_seen;
};

TEST_F(CommandTest, FormsBuildTheirCodeReceiversAndRecord)
{
    AddSquadsTo("all");
    ASSERT_EQ(Run("empty = SGroup_Create('empty') targets = SGroup_Create('targets')"), "");
    // One call and what it must produce. The last four fields are compared for each command
    // issued, so they do not matter when commands is 0.
    struct Case
    {
        const char* call;
        size_t commands;  // issued by the call
        uint32_t code;
        size_t receivers;
        uint8_t kind;
        bool queued;
    };
    // SCMD_Stop is 43 and SCMD_Move is 44, but the form may choose the code itself: the attack
    // move is given SCMD_Move and issues 52. A position attack issues one command per squad, hence
    // 3 commands with 1 receiver, and its second flag switches the code from 48 to 68. Abilities
    // use 53 for squads and 85 for players, with kind 25 for no target, 26 for a position and 27
    // for a position with a direction.
    const Case cases[] = {
        {"Command_SquadPos(p, all, SCMD_Move, {x=1, y=0, z=2}, false)", 1, 44, 3, 1, false},
        {"Command_SquadPos(p, all, SCMD_Move, {x=1, y=0, z=2}, true)", 1, 44, 3, 1, true},
        {"Command_Squad(p, all, SCMD_Stop, false)", 1, 43, 3, 0xFF, false},
        {"Command_SquadExt(p, all, SCMD_Stop, 7, false)", 1, 43, 3, 5, false},
        {"Command_SquadPosExt(p, all, SCMD_Move, {x=1, y=0, z=2}, 3, false)", 1, 44, 3, 6, false},
        {"Command_SquadPosPos(p, all, SCMD_Move, {x=1, y=0, z=2}, {x=3, y=0, z=4}, false)", 1, 44,
         3, 3, false},
        {"Command_SquadAttackMovePos(p, all, SCMD_Move, {x=1, y=0, z=2}, false)", 1, 52, 3, 7,
         false},
        {"Command_SquadPositionAttack(p, all, {x=1, y=0, z=2}, true, false, false)", 3, 48, 1, 2,
         false},
        {"Command_SquadPositionAttack(p, all, {x=1, y=0, z=2}, true, true, false)", 3, 68, 1, 2,
         false},
        {"Command_SquadAbility(p, all, 12345, false)", 1, 53, 3, 25, false},
        {"Command_SquadPosAbility(p, all, {x=1, y=0, z=2}, 12345, false)", 1, 53, 3, 26, false},
        {"Command_PlayerAbility(p, p, 12345, true)", 1, 85, 1, 25, false},
        {"Command_PlayerPosDirAbility(p, p, {x=1, y=0, z=2}, {x=0, y=0, z=2}, 1, false)", 1, 85, 1,
         27, false},
        // An empty target group issues nothing, without an error.
        {"Command_SquadSquad(p, all, SCMD_Attack, empty, false)", 0, 0, 0, 0, false},
        {"Command_SquadSquadAttack(p, all, empty, true, false, false)", 0, 0, 0, 0, false},
        {"Command_SquadPath(p, all, 'no_path', true, true, false, 1)", 0, 0, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        // Cleared for each case, so the size check below counts the commands of this call alone.
        m_seen.clear();
        ASSERT_EQ(Run(c.call), "") << c.call;
        ASSERT_EQ(m_seen.size(), c.commands) << c.call;
        for (const Seen& seen : m_seen)
        {
            EXPECT_EQ(seen.code, c.code) << c.call;
            EXPECT_EQ(seen.receivers, c.receivers) << c.call;
            EXPECT_EQ(seen.kind, c.kind) << c.call;
            EXPECT_EQ(seen.queued, c.queued) << c.call;
        }
    }
    // Four of the calls above end up as code 44: the plain and the queued position order, the one
    // with an extra value and the one with two positions. The attack move is counted under 52.
    EXPECT_EQ(m_world->GetScriptCommandCounts().at(44), 4u);
    // The match summary lists them by code.
    EXPECT_NE(m_world->DescribeMatchState().find(
                  "; script: 17 commands (code 43 x2, 44 x4, 48 x3, 52 x1, 53 x2, 68 x3, 85 x2), "
                  "objective states none"),
              std::string::npos)
        << m_world->DescribeMatchState();
}

TEST_F(CommandTest, APathPatrolNamesTheWorldsPathAndItsSettings)
{
    AddSquadsTo("all");
    // One path, "ring", with id 2.
    class Ring : public WaypointInterface
    {
    public:
        const char* GetPathName(uint32_t id) const override { return id == 2 ? "ring" : nullptr; }
        const Path* GetPath(uint32_t id) const override { return id == 2 ? &m_points : nullptr; }
        Path* GetPath(uint32_t id) override { return id == 2 ? &m_points : nullptr; }
        size_t GetPathCount() const override { return 1; }
        // The path sits at index 0 but has id 2, so code that mixed up index and id would not find
        // it.
        uint32_t GetPathIdAt(size_t index) const override { return index == 0 ? 2 : kInvalidPath; }
        uint32_t FindPath(const char* name) const override
        {
            return std::string(name) == "ring" ? 2 : kInvalidPath;
        }

    private:
        Path m_points{{1.0f, 2.0f}};
    } waypoints;
    const uint32_t id = 2;
    // The world is given a pointer to a local object, so it is set back to null before the object
    // goes out of scope.
    SetWorldWaypoints(&waypoints);
    ASSERT_EQ(Run("Command_SquadPath(p, all, 'ring', true, false, true, 1.5)"), "");
    // An unknown path name is no script error; it issues nothing, which is why a single command is
    // expected below.
    ASSERT_EQ(Run("Command_SquadPath(p, all, 'unknown', true, false, true, 1.5)"), "");
    SetWorldWaypoints(nullptr);
    ASSERT_EQ(m_seen.size(), 1u);
    EXPECT_EQ(m_seen[0].code, 66u);
    // Seen keeps the bytes but not the command, so a command with the same code is rebuilt around
    // them for UnpackCustomData to read.
    WorldCommand command(66, WorldCommand::PT_Immediate, Player::Base_PlayerID);
    ASSERT_TRUE(
        command.SetCustomDataRaw(m_seen[0].kind, m_seen[0].data.data(), m_seen[0].data.size()));
    PatrolPathData data;
    ASSERT_TRUE(UnpackCustomData(command, data));
    EXPECT_EQ(data.pathID, id);
    // The script passed true, false, true and 1.5; the false one must land in loop, and the number
    // in pauseTime.
    EXPECT_TRUE(data.startAtNearest);
    EXPECT_FALSE(data.loop);
    EXPECT_TRUE(data.attack);
    EXPECT_FLOAT_EQ(data.pauseTime, 1.5f);
}

TEST_F(CommandTest, OffsetTurnsByEighthsAndKeepsTheHeight)
{
    AddSquadsTo("all");
    // The second vector points along +x from the position. An offset of 2 eighths is 2 * 45 = 90
    // degrees, which turns +x to -z, and the distance 10 then gives z = -10.
    ASSERT_EQ(Run("Command_SquadPosOffset(p, all, SCMD_Move, {x=0, y=5, z=0}, {x=1, y=7, z=0}, "
                  "2, 10, false)"),
              "");
    ASSERT_EQ(m_seen.size(), 1u);
    WorldCommand command(44, WorldCommand::PT_Immediate, Player::Base_PlayerID);
    ASSERT_TRUE(
        command.SetCustomDataRaw(m_seen[0].kind, m_seen[0].data.data(), m_seen[0].data.size()));
    Target target;
    ASSERT_TRUE(UnpackCommandSingleTarget(command, target));
    EXPECT_NEAR(target.GetPosition().x, 0.0f, 1e-4f);
    // The height stays that of the position, 5; the 7 of the second vector has no part in the
    // result.
    EXPECT_FLOAT_EQ(target.GetPosition().y, 5.0f);
    EXPECT_NEAR(target.GetPosition().z, -10.0f, 1e-4f);
}

TEST_F(CommandTest, EmptyGroupsAndGoneReceiversAreRefusedOrSkipped)
{
    ASSERT_EQ(Run("empty = SGroup_Create('empty') none = EGroup_Create('none')"), "");
    struct Case
    {
        const char* call;
        const char* error;
    };
    // The error must name the function the script called. In the last case both the player and the
    // group are bad, and the message about the player shows that it is checked first.
    const Case cases[] = {
        {"Command_SquadPos(p, empty, SCMD_Move, {x=1, y=0, z=2}, false)",
         "SGroup parameter for function Command_SquadPos() does not contain any squads"},
        {"Command_Entity(p, none, CMD_Stop)",
         "EGroup parameter for function Command_Entity() does not contain any entities"},
        {"Command_SquadPos(nil, empty, SCMD_Move, {x=1, y=0, z=2}, false)", "Player*"},
    };
    for (const Case& c : cases)
    {
        const std::string error = Run(c.call);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.call << ": " << error;
    }
    // A squad that left the world is skipped; the others are ordered.
    AddSquadsTo("all");
    // The group still holds the id of the deleted squad, so the order goes out with 2 receivers
    // instead of 3 and without an error.
    m_world->DeleteSquad(m_world->GetSquadsInIdOrder()[0]->GetID());
    m_seen.clear();
    ASSERT_EQ(Run("Command_SquadPos(p, all, SCMD_Move, {x=1, y=0, z=2}, false)"), "");
    ASSERT_EQ(m_seen.size(), 1u);
    EXPECT_EQ(m_seen[0].receivers, 2u);
    // A position that is not a number is refused before any command is made.
    m_seen.clear();
    // In Lua 0/0 is NaN. In the second call the inputs are finite, but working out the offset is
    // not: 1e30 times 1e30 is 1e60, and a float ends near 3.4e38. So the computed position is
    // checked too, not just the arguments.
    for (const char* call :
         {"Command_SquadPos(p, all, SCMD_Move, {x=0/0, y=0, z=0}, false)",
          "Command_SquadPosOffset(p, all, SCMD_Move, {x=0, y=0, z=0}, {x=1e30, y=0, z=0}, 1, 1e30, "
          "false)"})
    {
        EXPECT_NE(Run(call).find("not a finite number"), std::string::npos) << call;
    }
    EXPECT_TRUE(m_seen.empty());
}
TEST_F(CommandTest, ConstructionCommandsNeedOneBuilderSquadAndAStructureBlueprint)
{
    ASSERT_EQ(Run("empty = SGroup_Create('empty') two = SGroup_Create('two')"), "");
    AddSquadsTo("two");
    struct Case
    {
        const char* call;
        const char* error;
    };
    // The wording differs between functions, "has multiple squads" for the building and "contains
    // multiple squads" for the field, and the test matches the text exactly.
    const Case cases[] = {
        {"Command_PlayerSquadConstructBuilding(p, empty, 0, {x=1, y=0, z=2}, {x=1, y=0, z=3}, "
         "false)",
         "SGroup parameter for function Command_PlayerSquadConstructBuilding() does not contain "
         "any squads"},
        {"Command_PlayerSquadConstructFence(p, empty, 0, {x=1, y=0, z=2}, {x=1, y=0, z=3}, false)",
         "SGroup parameter for function Command_PlayerSquadConstructFence() does not contain any "
         "squads"},
        {"Command_PlayerSquadConstructField(p, empty, 0, {x=1, y=0, z=2}, {x=1, y=0, z=3}, false)",
         "SGroup parameter for function Command_PlayerSquadConstructField() does not contain any "
         "squads"},
        // Two squads are refused before the blueprint is looked up.
        {"Command_PlayerSquadConstructBuilding(p, two, -1, {x=1, y=0, z=2}, {x=1, y=0, z=3}, "
         "false)",
         "SGroup parameter for function Command_PlayerSquadConstructBuilding() has multiple "
         "squads"},
        {"Command_PlayerSquadConstructField(p, two, -1, {x=1, y=0, z=2}, {x=1, y=0, z=3}, false)",
         "SGroup parameter for function Command_PlayerSquadConstructField() contains multiple "
         "squads"},
    };
    for (const Case& c : cases)
    {
        const std::string error = Run(c.call);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.call << ": " << error;
    }
    // A group with exactly one squad passes the group checks, so the call gets as far as the
    // blueprint lookup, where the unknown id 123456 is refused.
    ASSERT_EQ(Run("one = SGroup_Create('one')"), "");
    m_world->GetVesk()->GetSGroupManager().FindGroup("one")->Add(
        m_world->GetSquadsInIdOrder()[0]->GetID());
    const std::string error =
        Run("Command_PlayerSquadConstructFence(p, one, 123456, {x=1, y=0, z=2}, {x=1, y=0, z=3}, "
            "false)");
    EXPECT_NE(error.find("structureBlueprint parameter for function "
                         "Command_PlayerSquadConstructFence() is not valid"),
              std::string::npos)
        << error;
    // None of the refused calls in this test got as far as issuing a command.
    EXPECT_TRUE(m_seen.empty());
}
}  // namespace
