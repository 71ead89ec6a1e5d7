// Player commands as every machine runs them: the world's custom-data check before a command
// reaches a player, the sender rules, donations, cheats and their gates, the ping's
// presentation task, the concession slot, and the wait objects they report.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "blueprintfolder.h"
#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/command/flagdata.h"
#include "engine/corvane/command/targetdatarecords.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/commandinterface.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/worldcommand.h"
#include "game/gameengine/dcainterface.h"
#include "game/gamemod/mod/commanddatacheck.h"
#include "game/gamemod/mod/mecommanddispatch.h"
#include "game/gamemod/mod/mecommandimp.h"
#include "game/gamemod/mod/mecommandplayercommand.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/objectivemanager.h"
#include "game/gamemod/mod/playercommandservices.h"
#include "game/gamemod/mod/waitobjectsync.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "recordingmedispatch.h"
#include "shared/assist/taskinterface.h"
#include "support/asvector.h"
#include "support/tracecapture.h"

namespace
{
using testsupport::TraceCapture;
constexpr uint32_t kBase = Player::Base_PlayerID;
constexpr uint32_t kCheatsOption = 0x43484541;  // "CHEA"
constexpr int32_t kSkirmish = 4;                // not competitive: cheat commands pass the world
constexpr int32_t kRanked = 0x10;               // competitive

// Builds a command around exactly the bytes given, so a test can make payloads that no sender
// would pack. With kNoCustomData the setter is skipped, because carrying no data is a different
// case from carrying data of length zero. The check is an EXPECT since a fatal assertion cannot be
// used in a function that returns a value.
WorldCommand Raw(uint32_t code, uint8_t kind, const std::vector<uint8_t>& bytes)
{
    WorldCommand command(code, WorldCommand::PT_Immediate, kBase);
    if (kind != WorldCommand::kNoCustomData)
    {
        EXPECT_TRUE(command.SetCustomDataRaw(kind, bytes.data(), bytes.size()));
    }
    return command;
}

// Writes the low byte first, whatever the host's own order: 500 becomes F4 01 00 00. The truncated
// payload {0xF4, 1} in a later test is the first half of that same value.
std::vector<uint8_t> U32(uint32_t value)
{
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

// Takes its first argument by value and appends to that copy, so a caller can go on using its own
// vector and calls can be nested to spell out a record field by field.
std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Turns calls into short strings in the order they arrive. Tests compare the list as a whole, so
// an extra call, a missing one or a changed order fails as surely as a wrong argument.
struct Services : PlayerCommandServices
{
    void PlaceStructure(ModPlayer& player, int32_t, const PropertyBagGroup&,
                        const StructurePlacementData&, bool instant, bool) override
    {
        calls.push_back("place " + std::to_string(player.GetID()) + (instant ? " instant" : ""));
    }
    void UseAbility(ModPlayer&, const PropertyBagGroup&, bool cheat) override
    {
        calls.push_back(cheat ? "ability cheat" : "ability");
    }
    // Both flags go into the text because the cheat gate shows only in them: the same upgrade
    // reads "upgrade queued any" with cheats allowed and "upgrade queued" without.
    void ProduceUpgrade(ModPlayer&, const PropertyBagGroup&, bool instant,
                        bool allowUnoffered) override
    {
        calls.push_back(std::string(instant ? "upgrade instant" : "upgrade queued") +
                        (allowUnoffered ? " any" : ""));
    }
    void ResurrectHero(ModPlayer& player, const Squad& squad, const Math::Vector3f&) override
    {
        calls.push_back("resurrect " + std::to_string(squad.GetID()) + " by " +
                        std::to_string(player.GetID()));
    }
    void NotifyComputerPlayerPing(uint32_t playerID, const Math::Vector3f&, int32_t kind) override
    {
        calls.push_back("ai ping " + std::to_string(playerID) + " " + std::to_string(kind));
    }
    // Answers true so that a ping's task can go on to ShowMinimapPing; the ping test expects a
    // minimap line after the sound for kind 3.
    bool HasMinimap() const override { return true; }
    void PlaySound(const char* name) override { calls.push_back(std::string("sound ") + name); }
    void ShowMinimapPing(const Math::Vector3f&, int32_t kind) override
    {
        calls.push_back("minimap " + std::to_string(kind));
    }
    std::vector<std::string> calls;
};

// Stores tasks and runs none of them, so a test can look at what a command did inside the step
// before it calls Execute itself.
struct Tasks : TaskInterface
{
    int32_t AddTask(std::unique_ptr<Task> task) override
    {
        // The channel has to be read before the move on the next line, which leaves the task
        // pointer null.
        channels.push_back(task->GetChannel());
        tasks.push_back(std::move(task));
        // The size after the push serves as the task's number, so the first task gets 1 and 0 is
        // not handed out.
        return static_cast<int32_t>(tasks.size());
    }
    bool IsTaskPending(int, int32_t) override { return false; }
    void CancelTask(int, int32_t) override {}
    void ClearAll() override { tasks.clear(); }
    std::vector<std::unique_ptr<Task>> tasks;
    std::vector<int> channels;
};

// Takes ownership of issued commands and does not pass them to the world. A test can therefore
// inspect a command first and deliver it by hand, as the wait object test does.
struct Commands : CommandInterface
{
    void DoCommand(std::unique_ptr<WorldCommand> command) override
    {
        issued.push_back(std::move(command));
    }
    std::vector<std::unique_ptr<WorldCommand>> issued;
};

struct Events : GameEventSys::Listener
{
    void OnGameEvent(const GameEventSys::Event& event) override
    {
        codes.push_back(event.code);
        // Most tests set no callback, and calling an empty std::function throws, hence the second
        // half of the condition.
        if (event.code == GameEventSys::GE_PlayerCheat && onCheat)
        {
            onCheat();
        }
        if (event.code == GameEventSys::GE_PlayerDonation)
        {
            // The event's code is the only sign of its concrete type, so the downcast is valid
            // just under this test of the code. The field keeps the latest gift only.
            gift = static_cast<const PlayerDonationEvent&>(event).gift;
        }
    }
    std::vector<int32_t> codes;
    ResourceAmount gift;
    std::function<void()> onCheat;  // run as a cheat is told
};

// Four players: 1000 and 1001 on team 0, 1002 and 1003 on team 1; 1000 is local and 1003 a
// computer player. Cheats allowed by the set-up unless a test says otherwise.
class PlayerCommandsTest : public ::testing::Test
{
protected:
    // Order matters here: the blueprints and the match set-up are in place, and the set-up is the
    // current instance, before the world is built. The players exist before teams are updated and
    // before player 0 is attached as the local one.
    void SetUp() override
    {
        m_blueprints.Write("Tuning/tuning.attr",
                           "player = { donation_penalty_percentage = 0.25 }\n");
        m_blueprints.Write("EBPs/bunker.attr", "entity_blueprint_ext = { art_name = \"x\" }\n");
        m_blueprints.Write("Upgrade/armour.attr", "upgrade_bag = {}\n");
        m_blueprints.Write("Ability/flare.attr", "ability_bag = {}\n");
        m_blueprints.Load();  // the tuning file lacks its other tables
        m_setup.Reset();
        m_setup.SetGameType(kSkirmish);
        m_setup.SetSlotCount(4);
        m_setup.SetSlotComputer(3);
        // The option reads the other way round from its name: 0 lets cheats through and 1 stops
        // them, as the cheat tests show by switching between the two.
        m_setup.SetOption(kCheatsOption, 0);
        m_setup.SetPlayerMap(
            {{0, kBase, 0}, {1, kBase + 1, 0}, {2, kBase + 2, 1}, {3, kBase + 3, 1}});
        ModSetup::SetInstance(&m_setup);
        m_world = std::make_unique<ModWorld>();
        for (uint32_t i = 0; i < 4; ++i)
        {
            m_world->AddPlayer(m_world->CreateModPlayer(kBase + i));
        }
        m_world->GetAlliance().UpdateGameTeams(m_setup, false);
        ModGameInterface& holder = CreateModGameInterface();
        holder.AttachLocalPlayer(P(0));
        holder.SetTaskInterface(&m_tasks);
        holder.SetCommandInterface(&m_commands);
        GameEventSys::Instance()->AddListener(&m_events);
        PlayerCommandServices::SetInstance(&m_services);
        // The fixed starting stock behind the sums in the tests: 100 requisition, 100 power and
        // nothing of the last two kinds. A cheat of 500 therefore ends at 600, 600, 500, 500.
        for (size_t i = 0; i < 4; ++i)
        {
            P(i)->SetResources({100.0f, 100.0f, 0.0f, 0.0f});
        }
    }
    // Takes things down before what they point to. The services and the game interface, which was
    // given a player of the world, go first, then the world, and last the set-up it was built
    // under.
    void TearDown() override
    {
        PlayerCommandServices::SetInstance(nullptr);
        DestroyModGameInterface();
        m_world.reset();
        ModSetup::SetInstance(nullptr);
    }

    // Players were added in ID order, so index i is the player with ID kBase + i. The cast gives
    // null for anything that is not a ModPlayer, and callers use the result without a test.
    ModPlayer* P(size_t i) { return dynamic_cast<ModPlayer*>(m_world->GetPlayerAt(i)); }
    // Looks up a blueprint by its loaded name, which is lower case with a backslash:
    // EBPs/bunker.attr is found as "ebps\\bunker". A missing group fails the test but returns 0,
    // so no null pointer is followed.
    uint32_t GroupID(const char* name)
    {
        const PropertyBagGroup* group = PropertyBagGroupManager::Instance()->GetGroup(name);
        EXPECT_NE(group, nullptr) << name;
        return group != nullptr ? group->GetID() : 0;
    }

    // Runs a command from `sender` to `receiver` through the world as the step does.
    void Run(uint32_t code, size_t sender, size_t receiver,
             uint8_t kind = WorldCommand::kNoCustomData, const std::vector<uint8_t>& bytes = {},
             bool queued = false)
    {
        std::unique_ptr<WorldCommand> command =
            WorldDoCommandPlayer(code, queued, P(sender), *P(receiver));
        if (kind != WorldCommand::kNoCustomData)
        {
            // A fatal assertion leaves only this helper, not the test that called it. The command
            // is then not run, and the caller's later expectations still execute.
            ASSERT_TRUE(command->SetCustomDataRaw(kind, bytes.data(), bytes.size()));
        }
        // The scope lasts to the end of the function, so events raised while the world handles the
        // command are raised inside the simulation.
        GameEventSys::SimulationScope scope;
        m_world->DoCommand(*command);
    }
    // Shorthand for kind 5, whose payload is a single 32-bit value: an amount, a blueprint ID, a
    // switch or packed flags, depending on the code.
    void RunFlag(uint32_t code, size_t sender, size_t receiver, uint32_t value)
    {
        Run(code, sender, receiver, 5, U32(value));
    }

    testsupport::BlueprintFolder m_blueprints;
    ModSetup m_setup;
    std::unique_ptr<ModWorld> m_world;
    Services m_services;
    Tasks m_tasks;
    Commands m_commands;
    Events m_events;
};

// A plain TEST without the fixture: the check judges a command from its code, kind and bytes
// alone, with no world, player or set-up behind it.
TEST(CommandDataCheck, KindsAndLayoutsBeforeAnyReceiver)
{
    // One path point of zeros. Behind the 8-byte header it makes 36 bytes, and (36 - 8) / 28 = 1,
    // so a count of 1 passes and a count of 2 is too large.
    const std::vector<uint8_t> point(SimPathPoint::kWireSize, 0);
    struct Case
    {
        uint32_t code;
        uint8_t kind;
        std::vector<uint8_t> bytes;
        CommandDataCheck::Result expected;
    } cases[] = {
        {PCMD_RequisitionDonation, 5, U32(7), CommandDataCheck::CR_Ok},
        {PCMD_RequisitionDonation, 41, U32(7), CommandDataCheck::CR_WrongKind},
        {PCMD_RequisitionDonation, WorldCommand::kNoCustomData, {}, CommandDataCheck::CR_WrongKind},
        {PCMD_RequisitionDonation, 5, {1, 2, 3}, CommandDataCheck::CR_BadLayout},
        {PCMD_RequisitionDonation, 5, Concat(U32(7), {0}), CommandDataCheck::CR_BadLayout},
        {PCMD_CheatRevealAll, WorldCommand::kNoCustomData, {}, CommandDataCheck::CR_Ok},
        {PCMD_CheatRevealAll, 5, U32(1), CommandDataCheck::CR_WrongKind},
        {PCMD_CheatKillSelf, 5, U32(1), CommandDataCheck::CR_Ok},  // any kind
        {PCMD_CheatKillSelf, 5, {1}, CommandDataCheck::CR_BadLayout},
        {PCMD_WaitObjectDone, 40, U32(9), CommandDataCheck::CR_Ok},
        {PCMD_WaitObjectDone, 5, U32(9), CommandDataCheck::CR_WrongKind},
        {PCMD_ConcessionSuccessful, 41, U32(2), CommandDataCheck::CR_Ok},
        {PCMD_Ping, 39, std::vector<uint8_t>(16, 0), CommandDataCheck::CR_Ok},
        {PCMD_Ping, 39, std::vector<uint8_t>(15, 0), CommandDataCheck::CR_BadLayout},
        // A script callback: a one-letter name and no argument; a cut name; another kind.
        {PCMD_ScriptCallback, 48, {1, 'f', 0}, CommandDataCheck::CR_Ok},
        {PCMD_ScriptCallback, 48, {2, 'f', 0}, CommandDataCheck::CR_BadLayout},
        {PCMD_ScriptCallback, 5, U32(1), CommandDataCheck::CR_WrongKind},
        // Kind 31 on any code: n = 0 is 8 bytes; n is bounded by (length - 8) / 28.
        {60, 31, Concat(U32(0), U32(0)), CommandDataCheck::CR_Ok},
        {60, 31, Concat(Concat(U32(0), U32(1)), point), CommandDataCheck::CR_Ok},
        {60, 31, Concat(Concat(U32(0), U32(2)), point), CommandDataCheck::CR_CountTooLarge},
        {60, 31, Concat(U32(0), U32(1u << 30)), CommandDataCheck::CR_CountTooLarge},
        {60, 31, Concat(U32(0), U32(0xFFFFFFFFu)), CommandDataCheck::CR_CountTooLarge},
        {60, 31, U32(0), CommandDataCheck::CR_BadLayout},
        {60, 9, {1, 2}, CommandDataCheck::CR_NoRecord},
        {60, 250, {}, CommandDataCheck::CR_NoRecord},
        {60, WorldCommand::kNoCustomData, {}, CommandDataCheck::CR_Ok},
    };
    // The count 1u << 30 is there for overflow: 28 x 2^30 is 7 x 2^32, which is 0 in 32 bits, so a
    // bound that multiplied the count would take the bare header for a full record. Dividing the
    // length, as the bound does, cannot wrap that way.
    for (const Case& c : cases)
    {
        EXPECT_EQ(CommandDataCheck::Check(Raw(c.code, c.kind, c.bytes)), c.expected)
            << "code " << c.code << " kind " << int(c.kind) << " bytes " << c.bytes.size();
    }
    // The division rounds down: 8 + 84 + 27 = 119 bytes leave 111 after the header, which holds 3
    // whole points with 27 bytes over. A length shorter than the header must give 0, not a wrapped
    // difference.
    EXPECT_EQ(CommandDataCheck::MaxSimPathPoints(8 + 28 * 3 + 27), 3u);
    EXPECT_EQ(CommandDataCheck::MaxSimPathPoints(7), 0u);
}

// Sends a resource cheat that would be allowed from this sender, so only the data can be the
// reason it fails. Two refusals must give exactly two traced lines, each with its own reason, and
// leave the stock at 100.
TEST_F(PlayerCommandsTest, ARefusedCommandNeverReachesThePlayerAndIsTracedOnce)
{
    TraceCapture trace("dropped command");
    Run(PCMD_CheatResources, 0, 0, 41, U32(500));  // wrong kind
    Run(PCMD_CheatResources, 0, 0, 5, {0xF4, 1});  // truncated
    EXPECT_EQ(P(0)->GetResources().requisition, 100.0f);
    ASSERT_EQ(trace.Lines().size(), 2u);
    EXPECT_NE(trace.Lines()[0].find("not the custom-data kind of its code"), std::string::npos);
    EXPECT_NE(trace.Lines()[1].find("does not read as its kind"), std::string::npos);
}

// The sender is the donor and the receiver gets the gift. The donor loses the full capped amount
// while the receiver gets it less the penalty, so the two changes differ.
TEST_F(PlayerCommandsTest, ADonationIsCappedByTheDonorsStockAndReducedByThePenalty)
{
    P(1)->SetResources({40.0f, 100.0f, 0.0f, 0.0f});
    // Asks for 200 with 40 in stock: 40 leaves the donor, 40 x 0.75 = 30 arrives, and the receiver
    // goes from 100 to 130.
    RunFlag(PCMD_RequisitionDonation, 1, 0, 200);
    EXPECT_EQ(P(1)->GetResources().requisition, 0.0f);
    EXPECT_EQ(P(1)->GetResources().power, 100.0f);
    EXPECT_EQ(P(0)->GetResources().requisition, 130.0f);  // 40 x (1 - 0.25)
    // The event reports what arrived, 30, and not the 40 given or the 200 asked for.
    EXPECT_EQ(m_events.gift, (ResourceAmount{30.0f, 0.0f, 0.0f, 0.0f}));
    RunFlag(PCMD_MunitionDonation, 2, 0, 10);  // any other player may donate
    // The munition order moves the power field: 10 x 0.75 = 7.5 on top of 100. These fractions are
    // exact in binary, so comparing floats for equality holds.
    EXPECT_EQ(P(0)->GetResources().power, 107.5f);
    // This player cannot donate to itself, nor a killed donor give.
    RunFlag(PCMD_MunitionDonation, 0, 0, 10);
    P(3)->KillPlayer(0);
    RunFlag(PCMD_MunitionDonation, 3, 0, 10);
    EXPECT_EQ(P(0)->GetResources().power, 107.5f);
    EXPECT_EQ(P(3)->GetResources().power, 100.0f);
}

TEST_F(PlayerCommandsTest, CheatResourcesAddToEveryKindAndRaiseThePersonnelCap)
{
    // Copied before the cheat runs, so the later lines measure the change and do not depend on the
    // default cap.
    const PopulationPair cap = P(0)->GetBasePopulationCap();
    TraceCapture trace("(CHEAT)");
    RunFlag(PCMD_CheatResources, 0, 0, 500);
    EXPECT_EQ(P(0)->GetResources(), (ResourceAmount{600.0f, 600.0f, 500.0f, 500.0f}));
    EXPECT_EQ(P(0)->GetBasePopulationCap().personnel, cap.personnel + 100);
    EXPECT_EQ(P(0)->GetBasePopulationCap().vehicle, cap.vehicle);
    EXPECT_EQ(trace.Lines(),
              std::vector<std::string>{"(CHEAT) player 1000 added 500.00, 500.00, 100"});
    EXPECT_EQ(m_events.codes, std::vector<int32_t>{GameEventSys::GE_PlayerCheat});
    // The set-up's cheats option, then a competitive game type, each stop it.
    m_setup.SetOption(kCheatsOption, 1);
    RunFlag(PCMD_CheatResources, 0, 0, 500);
    m_setup.SetOption(kCheatsOption, 0);
    m_setup.SetGameType(kRanked);
    RunFlag(PCMD_CheatResources, 0, 0, 500);
    EXPECT_EQ(P(0)->GetResources().requisition, 600.0f);
}

// A mission-editor command list travels as a player order and runs on the world's command
// interface inside the step; a competitive game drops it as a cheat.
TEST_F(PlayerCommandsTest, MECommandListsRunAsAPlayerOrder)
{
    MECommand::PlayerCommandList list;
    list.kind = MECommand::PlayerCommandList::RK_Point;
    // Row 3 of the transform is its position. The dispatched record's point must show the same x
    // of 7 and z of -3.
    list.transform.SetRow(3, {7.0f, 1.0f, -3.0f});
    MECommand::Command impulse;
    impulse.id = MECommand::kSphereImpulse;
    for (const char* name : {"Radius", "CenterStrength", "OuterStrength"})
    {
        impulse.parameters.push_back({name, MECommand::PT_Float, 2.0f});
    }
    list.commands = {impulse};
    // This command serves only to produce the packed bytes and their kind. They are then sent
    // through Run, so the list takes the same way through the world as other player commands and
    // can be damaged on the way.
    WorldCommand packed(PCMD_MECommands, WorldCommand::PT_Immediate, kBase);
    ASSERT_TRUE(MECommand::PackPlayerCommandList(packed, list));
    const std::vector<uint8_t> bytes(packed.GetCustomData().begin(), packed.GetCustomData().end());
    const uint8_t kind = packed.GetCustomDataType();

    RecordingMEDispatch mainThread;
    // Empties what building the world may have queued, so the next Deliver returns only what the
    // command list caused.
    mainThread.Deliver();
    Run(PCMD_MECommands, 0, 0, kind, bytes);
    const std::vector<RecordingMEDispatch::Ran> ran = mainThread.Deliver();
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].kind, MECommand::DispatchRecord::DR_SphereImpulse);
    EXPECT_EQ(ran[0].record.point.x, 7.0f);
    EXPECT_EQ(ran[0].record.point.z, -3.0f);

    // Damaged lists, another kind and a competitive game run nothing.
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 3);
    Run(PCMD_MECommands, 0, 0, kind, cut);
    Run(PCMD_MECommands, 0, 0, 5, U32(1));
    m_setup.SetGameType(kRanked);
    Run(PCMD_MECommands, 0, 0, kind, bytes);
    // One delivery covers the three commands above, as whatever any of them had dispatched would
    // still be waiting here.
    EXPECT_TRUE(mainThread.Deliver().empty());
}

// At the start the world's command interface leaves the editor mode (no editor is attached in
// play) and applies the stored entity commands again, quietly.
TEST_F(PlayerCommandsTest, TheStartReappliesEntityCommandsOutsideTheEditor)
{
    MECommand::MECommandImp& commands = m_world->GetMECommands();
    Entity* entity = m_world->CreateEntity(nullptr, kBase, {5.0f, 0.0f, 0.0f});
    MECommand::Command variable;
    variable.id = MECommand::kDCAVariable;
    variable.target = "speed";
    variable.parameters.push_back({"Value", MECommand::PT_Float, 1.0f});
    // The random lock is lifted only for storing the entity's commands and is back in place before
    // the start is simulated.
    m_world->UnLockRandom();
    commands.SetEntityCommands(entity->GetID(), {variable});
    m_world->LockRandom();
    // Turned on beforehand so that finding it off after the start shows a real change.
    commands.SetEditorMode(true);
    // Records the function switches in order as "name=value". The two animator queries answer that
    // nothing was found.
    struct Options : DCAInterface
    {
        void SetCommandFunctionOption(const char* name, uint8_t value) override
        {
            set.push_back(std::string(name) + "=" + std::to_string(value));
        }
        bool GetAnimatorStates(const char*, std::vector<AnimatorStateDefinition>&) override
        {
            return false;
        }
        bool GetAnimatorVariables(const char*, std::vector<AnimatorVariableDefinition>&) override
        {
            return false;
        }
        void SetInWorldStartup(uint8_t) override {}
        std::vector<std::string> set;
    } options;
    RecordingMEDispatch mainThread(&options);
    // Storing the commands may already have dispatched something. Both the queue and the recorded
    // switches are emptied, so what follows comes from the start alone.
    mainThread.Deliver();
    options.set.clear();

    m_world->OnSimulatePrePostEntities();
    EXPECT_FALSE(commands.IsEditorMode());
    // On the main thread the replay holds back the six effect and sound functions.
    const std::vector<RecordingMEDispatch::Ran> ran = mainThread.Deliver();
    ASSERT_EQ(ran.size(), 2u);
    EXPECT_EQ(ran[0].kind, MECommand::DispatchRecord::DR_QuietBegin);
    EXPECT_EQ(ran[1].kind, MECommand::DispatchRecord::DR_QuietEnd);
    // Six functions are switched on before the replay and the same six off after it, in the same
    // order. Index 2 and index 2 + 6 = 8 are therefore the two settings of one function.
    ASSERT_EQ(options.set.size(), 12u);
    EXPECT_EQ(options.set[2], "sound_attach=1");
    EXPECT_EQ(options.set[8], "sound_attach=0");
}

// The reveal cheat opens the whole map to the player's fog of war for ever, and to nobody else.
TEST_F(PlayerCommandsTest, CheatRevealAllRevealsTheWholeMapForEver)
{
    TraceCapture trace("(CHEAT)");
    Run(PCMD_CheatRevealAll, 0, 0);
    const std::vector<FOWRevealArea>& areas = P(0)->GetFOW().GetRevealAreas();
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].expiry, PlayerFOW::kNever);
    EXPECT_EQ(areas[0].channel, PlayerFOW::kChannelRevealAll);
    EXPECT_EQ(areas[0].radius, PlayerFOW::kWholeMap);
    // Player 1 is on the same team, so the reveal is not shared even with an ally.
    EXPECT_TRUE(P(1)->GetFOW().GetRevealAreas().empty());
    EXPECT_EQ(trace.Lines(), std::vector<std::string>{"(CHEAT) player 1000 revealed fow"});
    EXPECT_EQ(m_events.codes, std::vector<int32_t>{GameEventSys::GE_PlayerCheat});
}

// Listeners hear of the reveal and build-time cheats before either takes effect.
TEST_F(PlayerCommandsTest, TheCheatEventComesBeforeTheRevealAndTheBuildTimeSwitch)
{
    std::vector<std::string> seen;
    // Runs at the moment the event is told and notes the number of reveal areas and the build mode
    // as they stand then, which is what makes the order visible.
    m_events.onCheat = [&]
    {
        seen.push_back(std::to_string(P(0)->GetFOW().GetRevealAreas().size()) +
                       (P(0)->IsInstantBuild() ? " instant" : " normal"));
    };
    Run(PCMD_CheatRevealAll, 0, 0);
    Run(PCMD_CheatBuildTime, 0, 0);
    Run(PCMD_CheatBuildTime, 0, 0);
    // The reveal is told with 0 areas present. The first build-time cheat is told while still
    // normal and the second while instant, since the command is a toggle, and so the mode ends as
    // normal.
    EXPECT_EQ(seen, (std::vector<std::string>{"0 normal", "1 normal", "1 instant"}));
    EXPECT_FALSE(P(0)->IsInstantBuild());
    // The callback refers to the local list, which is gone once the test body ends, while the
    // listener lives on through TearDown.
    m_events.onCheat = nullptr;
}

// The attack-ground cheat sets the match's switch to the value it carries, which the world's
// rules answer to every weapon; the set-up's cheats option, a competitive game type, another
// player's command and a command without its value leave it as it was.
TEST_F(PlayerCommandsTest, TheAttackGroundCheatSetsTheMatchsSwitchToItsValue)
{
    TraceCapture trace("(CHEAT)");
    EXPECT_FALSE(m_world->DoAllWeaponsAttackGround());
    RunFlag(PCMD_CheatAllWeaponsAttackGround, 0, 0, 1);
    EXPECT_TRUE(m_world->DoAllWeaponsAttackGround());
    EXPECT_TRUE(ModMatchRules::Instance().DoAllWeaponsAttackGround());
    RunFlag(PCMD_CheatAllWeaponsAttackGround, 0, 0, 1);  // the value, not a toggle
    EXPECT_TRUE(m_world->DoAllWeaponsAttackGround());
    EXPECT_EQ(trace.Lines(), (std::vector<std::string>{
                                 "(CHEAT) player 1000: every weapon may attack the ground",
                                 "(CHEAT) player 1000: every weapon may attack the ground"}));
    EXPECT_EQ(m_events.codes,
              (std::vector<int32_t>{GameEventSys::GE_PlayerCheat, GameEventSys::GE_PlayerCheat}));
    // The refused commands that carry a value all carry 0, which would clear the switch if one got
    // through. A single check that it is still on therefore covers the whole run.
    RunFlag(PCMD_CheatAllWeaponsAttackGround, 1, 0, 0);  // sent to another player
    Run(PCMD_CheatAllWeaponsAttackGround, 0, 0);         // no value
    m_setup.SetOption(kCheatsOption, 1);
    RunFlag(PCMD_CheatAllWeaponsAttackGround, 0, 0, 0);
    m_setup.SetOption(kCheatsOption, 0);
    m_setup.SetGameType(kRanked);
    RunFlag(PCMD_CheatAllWeaponsAttackGround, 0, 0, 0);
    EXPECT_TRUE(m_world->DoAllWeaponsAttackGround());
    m_setup.SetGameType(kSkirmish);
    // The same command with the gates open again does clear the switch, so the refusals above were
    // not due to the value 0.
    RunFlag(PCMD_CheatAllWeaponsAttackGround, 0, 0, 0);
    EXPECT_FALSE(m_world->DoAllWeaponsAttackGround());
    EXPECT_EQ(trace.Lines().back(),
              "(CHEAT) player 1000: only weapons made for it attack the ground");
}

TEST_F(PlayerCommandsTest, AnObjectiveVisibilityOrderChangesTheMatchsTable)
{
    ObjectiveManager& objectives = m_world->GetObjectives();
    int32_t id = 0;
    {
        GameEventSys::SimulationScope scope;
        id = objectives.Create(ObjectiveData::OT_Primary);
        // Hidden to begin with, so that the first order has something to change.
        objectives.SetVisible(id, false);
    }
    // The payload is the objective's ID times two, with visibility in the lowest bit. For ID 3, 6
    // hides it and 7 shows it.
    const uint32_t flags = static_cast<uint32_t>(id) * 2u;
    bool visible = false;
    RunFlag(PCMD_ObjectiveVisible, 0, 0, flags + 1u);
    ASSERT_TRUE(objectives.GetVisible(id, visible));
    EXPECT_TRUE(visible);
    RunFlag(PCMD_ObjectiveVisible, 1, 1, flags);  // any player's HUD may send it
    ASSERT_TRUE(objectives.GetVisible(id, visible));
    EXPECT_FALSE(visible);
    // 201 = 2 x 100 + 1, so this asks to show the objective whose ID is 100 higher, which does not
    // exist.
    RunFlag(PCMD_ObjectiveVisible, 0, 0, flags + 201u);  // no such objective: nothing changes
    Run(PCMD_ObjectiveVisible, 0, 0);                    // no flags: nothing changes
    ASSERT_TRUE(objectives.GetVisible(id, visible));
    EXPECT_FALSE(visible);
}

TEST_F(PlayerCommandsTest, SenderRules)
{
    const uint32_t squadFor = [&]
    {
        Squad* squad = m_world->CreateSquad(nullptr, kBase);
        return squad->GetID();
    }();
    Entity* point = m_world->CreateEntity(nullptr, kBase, {5.0f, 0.0f, 0.0f});
    // These two flags are what count as being in the world: the entity near the end of this test
    // lacks them and is refused as a retreat point.
    point->SetEntityFlag(Entity::EF_Alive | Entity::EF_Spawned);
    // The hero order's record is the squad's ID followed by a position of 12 bytes, left at zero
    // here.
    std::vector<uint8_t> squadData = U32(squadFor);
    squadData = Concat(squadData, std::vector<uint8_t>(12, 0));
    struct Case
    {
        uint32_t code;
        size_t sender;
        bool acts;
    } cases[] = {
        {PCMD_CheatKillSelf, 1, false},  // a team mate cannot kill this player
        {PCMD_CheatKillSelf, 2, false},
        {PCMD_CheatBastionSelfInvulnerability, 1, false},
        {PCMD_CheatBastionSelfInvulnerability, 0, true},
        {PCMD_SetPreferredRetreatTarget, 2, false},  // an enemy
        {PCMD_SetPreferredRetreatTarget, 1, true},   // a team mate
        {PCMD_ResurrectHero, 3, false},
        {PCMD_ResurrectHero, 1, true},
        {PCMD_CheatBuildTime, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " from " << c.sender);
        // The cases share one player and earlier ones leave their mark, so state is taken afresh
        // and compared for change, not for a fixed value. An accepted invulnerability cheat, for
        // example, stays on for the later cases.
        const bool invulnerable = P(0)->IsBastionInvulnerable();
        const bool instant = P(0)->IsInstantBuild();
        P(0)->GetRetreatTarget().Reset();
        m_services.calls.clear();
        switch (c.code)
        {
            case PCMD_SetPreferredRetreatTarget:
                Run(c.code, c.sender, 0, 46, U32(point->GetID()));
                EXPECT_EQ(P(0)->GetRetreatTarget().GetKind() == Target::TK_Entity, c.acts);
                break;
            case PCMD_ResurrectHero:
                Run(c.code, c.sender, 0, 12, squadData);
                EXPECT_EQ(m_services.calls.size(), c.acts ? 1u : 0u);
                break;
            default:
                Run(c.code, c.sender, 0);
                // One test serves the three self-directed cheats: a change in either switch, or a
                // killed player, means the command acted.
                EXPECT_EQ(P(0)->IsBastionInvulnerable() != invulnerable ||
                              P(0)->IsInstantBuild() != instant || P(0)->IsKilled(),
                          c.acts);
        }
    }
    // The retreat point follows only an entity in the world.
    P(0)->GetRetreatTarget().Reset();
    Run(PCMD_SetPreferredRetreatTarget, 0, 0, 46,
        U32(m_world->CreateEntity(nullptr, kBase, {})->GetID()));
    EXPECT_EQ(P(0)->GetRetreatTarget().GetKind(), Target::TK_None);
    // The accepted kill comes last and outside the table, because a killed player ignores further
    // commands and would spoil the cases after it.
    Run(PCMD_CheatKillSelf, 0, 0);
    EXPECT_TRUE(P(0)->IsKilled());
}

TEST_F(PlayerCommandsTest, AKilledPlayerAcceptsAndIgnoresEverything)
{
    P(0)->KillPlayer(0);
    EXPECT_EQ(m_events.codes, std::vector<int32_t>{GameEventSys::GE_PlayerKilled});
    // Drops the event of the kill itself, so the list must stay empty through the four commands
    // below.
    m_events.codes.clear();
    RunFlag(PCMD_CheatResources, 0, 0, 500);
    RunFlag(PCMD_RequisitionDonation, 1, 0, 50);
    Run(PCMD_CheatBuildTime, 0, 0);
    Run(PCMD_ChangeAlliance, 0, 0);
    EXPECT_EQ(P(0)->GetResources().requisition, 100.0f);
    // The donor is alive, yet it keeps its stock: nothing is taken when the receiver has been
    // killed.
    EXPECT_EQ(P(1)->GetResources().requisition, 100.0f);
    EXPECT_FALSE(P(0)->IsInstantBuild());
    EXPECT_TRUE(m_events.codes.empty());
}

TEST_F(PlayerCommandsTest, APingTellsTheComputerPlayerAndTheLocalPresentation)
{
    // The record is a 12-byte position and then the kind, 16 bytes in all. Kind -1 travels as
    // 0xFFFFFFFF and must come back as -1.
    const auto ping = [](int32_t kind)
    { return Concat(std::vector<uint8_t>(12, 0), U32(static_cast<uint32_t>(kind))); };
    struct Case
    {
        size_t receiver;
        int32_t kind;
        std::vector<std::string> presented;
    } cases[] = {
        {0, 2, {}},
        {0, -1, {"sound ui/alerts/x_x_ui_map_ping"}},
        {0, 3, {"sound ui/alerts/x_x_ui_map_ping", "minimap 3"}},
        {3, 0, {}},  // not the local player: no task
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        m_services.calls.clear();
        m_tasks.tasks.clear();
        Run(PCMD_Ping, 2, c.receiver, 39, ping(c.kind));  // any sender may ping
        // The computer player's side is told inside the step whoever receives the ping, including
        // the human player 1000. Only the sound and the minimap wait for a task.
        ASSERT_EQ(m_services.calls.size(), 1u);
        EXPECT_EQ(m_services.calls[0],
                  "ai ping " + std::to_string(kBase + c.receiver) + " " + std::to_string(c.kind));
        ASSERT_EQ(m_tasks.tasks.size(), c.receiver == 0 ? 1u : 0u);
        // Removes the notice just checked, leaving only what the task itself presents to compare.
        m_services.calls.clear();
        for (const auto& task : m_tasks.tasks)
        {
            EXPECT_EQ(task->GetChannel(), 0);
            task->Execute();
        }
        // Kind decides what is shown: 2 gives nothing, -1 the sound alone, 3 the sound and then
        // the minimap.
        EXPECT_EQ(m_services.calls, c.presented);
    }
}

TEST_F(PlayerCommandsTest, InstantBuildsUpgradesAndAbilityCheatsNeedTheSetupsCheatsToo)
{
    const uint32_t bunker = GroupID("ebps\\bunker");
    const uint32_t armour = GroupID("upgrade\\armour");
    const uint32_t flare = GroupID("ability\\flare");
    // Blueprint ID, 24 bytes of position and heading, the instant flag, then target entity and
    // builder squad, both 0 for none: 4 + 24 + 1 + 4 + 4 = 37 bytes.
    std::vector<uint8_t> placement = Concat(U32(bunker), std::vector<uint8_t>(24, 0));
    placement.push_back(1);  // instant
    placement = Concat(placement, Concat(U32(0), U32(0)));
    std::vector<uint8_t> ability = U32(flare);
    ability.push_back(1);  // cheat flag
    for (const int32_t option : {0, 1})
    {
        SCOPED_TRACE(option);
        m_setup.SetOption(kCheatsOption, option);
        m_services.calls.clear();
        Run(PCMD_ConstructStructure, 0, 0, 15, placement);
        RunFlag(PCMD_InstantUpgrade, 0, 0, armour);
        RunFlag(PCMD_Upgrade, 0, 0, armour);
        Run(PCMD_Ability, 0, 0, 25, ability);
        RunFlag(PCMD_Upgrade, 0, 0, 0x7FFFFFF0);  // no such upgrade
        // With cheats refused, an instant placement and a cheat ability still go through as
        // ordinary ones, but the instant upgrade is dropped. The one upgrade left is the ordinary
        // order, now limited to what is offered. The unknown upgrade adds no line in either round.
        const std::vector<std::string> expected =
            option == 0 ? std::vector<std::string>{"place 1000 instant", "upgrade instant any",
                                                   "upgrade queued any", "ability cheat"}
                        : std::vector<std::string>{"place 1000", "upgrade queued", "ability"};
        EXPECT_EQ(m_services.calls, expected);
    }
}

TEST_F(PlayerCommandsTest, AFailedPlacementIsShownToTheHUDsFeedbackAndItsEventCue)
{
    // The game's own placement behind the command, with the HUD's two elements recorded.
    struct Placing : PlayerCommandServices
    {
        void ShowPlacementFeedback(uint32_t playerID, const PropertyBagGroup& structure,
                                   const Math::Vector3f& position) override
        {
            Record("feedback", playerID, structure, position);
        }
        void CuePlacementFailure(uint32_t playerID, const PropertyBagGroup& structure,
                                 const Math::Vector3f& position) override
        {
            Record("cue", playerID, structure, position);
        }
        void Record(const char* element, uint32_t playerID, const PropertyBagGroup& structure,
                    const Math::Vector3f& position)
        {
            calls.push_back(std::string(element) + " " + std::to_string(playerID) + " " +
                            structure.GetFilename() + " x" +
                            std::to_string(static_cast<int>(position.x)));
        }
        std::vector<std::string> calls;
    } placing;
    PlayerCommandServices::SetInstance(&placing);
    const uint32_t bunker = GroupID("ebps\\bunker");
    const uint32_t foreignSquad = m_world->CreateSquad(nullptr, kBase + 2)->GetID();
    Entity* plain = m_world->CreateEntity(nullptr, kBase, {5.0f, 0.0f, 0.0f});
    plain->SetEntityFlag(Entity::EF_Alive | Entity::EF_Spawned);
    // The record: blueprint, position (x 7), heading, instant flag, target entity, builder.
    const auto Placement = [&](uint32_t entity, uint32_t squad)
    {
        std::vector<uint8_t> bytes = U32(bunker);
        const float x = 7.0f;
        // Position and heading together. Only the first float is filled in, so the x of 7 in the
        // recorded text proves that the position came through the record.
        std::vector<uint8_t> position(24, 0);
        std::memcpy(position.data(), &x, sizeof x);
        bytes = Concat(bytes, position);
        bytes.push_back(0);
        return Concat(bytes, Concat(U32(entity), U32(squad)));
    };
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"another player's squad as builder", Placement(0, foreignSquad)},
        {"onto an entity that is no strategic point", Placement(plain->GetID(), 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        placing.calls.clear();
        // Clears out records left by the set-up or the case before, so the flush below shows this
        // failure only.
        AnimatorDispatch::Instance().Clear();
        Run(PCMD_ConstructStructure, 0, 0, 15, c.bytes);
        EXPECT_TRUE(placing.calls.empty()) << "nothing shown inside the step";
        ActorAnimator frameBoundary;
        // The failure is queued during the step and shown when the dispatcher is flushed at the
        // frame boundary, feedback first and cue second.
        AnimatorDispatch::Instance().Flush(frameBoundary);
        const std::string said = std::to_string(kBase) + " ebps\\bunker x7";
        EXPECT_EQ(placing.calls, (std::vector<std::string>{"feedback " + said, "cue " + said}));
    }
    // The local recorder is about to go out of scope, so the fixture's services are put back
    // before the pointer to it would dangle.
    PlayerCommandServices::SetInstance(&m_services);
}

TEST_F(PlayerCommandsTest, TheConcessionWinnerMustBeASlotOfTheMatch)
{
    // Four slots number 0 to 3, so 4 is one past the end, and 0xFFFFFFFF is -1 when read as
    // signed, just below the start. The valid slot comes last because it is the one that changes
    // the stored winner.
    Run(PCMD_ConcessionSuccessful, 0, 0, 41, U32(4));
    EXPECT_EQ(m_world->GetConcessionWinningPlayerSlot(), -1);
    Run(PCMD_ConcessionSuccessful, 0, 0, 41, U32(0xFFFFFFFFu));
    EXPECT_EQ(m_world->GetConcessionWinningPlayerSlot(), -1);
    Run(PCMD_ConcessionSuccessful, 0, 0, 41, U32(3));
    EXPECT_EQ(m_world->GetConcessionWinningPlayerSlot(), 3);
}

TEST_F(PlayerCommandsTest, AWaitObjectGoesOnOnceEveryLivingHumanReported)
{
    VeskEventSystem& events = m_world->GetEventSystem();
    ASSERT_TRUE(events.BeginWait(77));
    // A wait already under way cannot be begun again under the same ID.
    EXPECT_FALSE(events.BeginWait(77));
    // This machine's report is a command from the local player to itself, kind 40.
    events.SignalDone(77);
    ASSERT_EQ(m_commands.issued.size(), 1u);
    const WorldCommand& report = *m_commands.issued[0];
    EXPECT_EQ(report.GetCommandID(), static_cast<uint32_t>(PCMD_WaitObjectDone));
    EXPECT_EQ(report.GetPlayerID(), kBase);
    EXPECT_EQ(report.GetCustomDataType(), 40);
    EXPECT_EQ(testsupport::AsVector(report.GetCustomData()), U32(77));
    m_world->DoCommand(report);
    EXPECT_FALSE(events.IsWaitDone(77));  // 1001 and 1002 are human too
    Run(PCMD_WaitObjectDone, 1, 1, 40, U32(77));
    Run(PCMD_WaitObjectDone, 1, 1, 40, U32(77));  // twice: kept twice, nothing changes
    // Player 2 sends a report addressed to player 1. It does not count for player 2, so the wait
    // is still open for that player.
    Run(PCMD_WaitObjectDone, 2, 1, 40, U32(77));  // another sender than the receiver
    EXPECT_FALSE(events.IsWaitDone(77));
    P(2)->KillPlayer(0);  // a killed player no longer counts; the computer player never did
    // 1000 and 1001 have reported and 1002 is killed, so nobody is left to wait for, and no
    // further report is needed to finish it. The ID 78 was never begun and does not read as done.
    EXPECT_TRUE(events.IsWaitDone(77));
    EXPECT_FALSE(events.IsWaitDone(78));
}

TEST_F(PlayerCommandsTest, WaitObjectSyncCountsOnlyLivingHumans)
{
    struct Case
    {
        std::vector<size_t> computers;
        std::vector<uint32_t> reported;
        bool done;
    } cases[] = {
        {{1, 2, 3}, {kBase}, true},                  // one human and computer players
        {{1, 2, 3}, {kBase + 1, kBase + 1}, false},  // duplicates of another player
        {{0, 1, 2, 3}, {}, true},                    // no human
        {{3}, {kBase, kBase + 1, kBase + 2}, true},
        {{3}, {kBase, kBase, kBase + 2}, false},
    };
    for (const Case& c : cases)
    {
        // The slots are laid out afresh each round: the fourth case needs slots 0 to 2 to be human
        // again after the third made them computer players.
        m_setup.SetSlotCount(4);
        m_setup.SetPlayerMap(
            {{0, kBase, 0}, {1, kBase + 1, 0}, {2, kBase + 2, 1}, {3, kBase + 3, 1}});
        for (const size_t slot : c.computers)
        {
            m_setup.SetSlotComputer(slot);
        }
        WaitObjectSync sync;
        for (const uint32_t id : c.reported)
        {
            sync.AddPlayer(id);
        }
        // Reports are matched by player and not counted. The last case has three reports for three
        // humans, but 1000 reported twice and 1001 is missing, so it is not done. With no humans
        // at all there is nothing to wait for, and the answer is true at once.
        EXPECT_EQ(sync.AllPlayersDone(), c.done) << c.computers.size() << " " << c.reported.size();
    }
}
}  // namespace
