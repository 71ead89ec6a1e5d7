// The entity and squad command prioritisers, the stop and flush routes through the state
// processor, the state creators' conditions and start-up list, and the registries' counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/fatalhandler.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/modcommandprioritizer.h"
#include "game/gamemod/simulation/states/modentitystate.h"
#include "game/gamemod/simulation/states/modsquadcommandprioritizer.h"
#include "game/gamemod/simulation/states/modsquadstate.h"
#include "game/gamemod/simulation/states/statecreatorregistry.h"
#include "game/gamemod/simulation/states/statecreators.h"
#include "support/tracelines.h"

namespace
{
using simtest::kPlayerA;

// What a probe state answers and how it runs.
struct ProbeSetup
{
    // Returns the same object, so setters chain in one expression, as in
    // Probe().Idle(true).Accepts({CMD_Attack}). It governs just the answer to a null command and
    // adds nothing to the accepted commands.
    ProbeSetup& Idle(bool accepts)
    {
        idle = accepts;
        return *this;
    }
    // Replaces the whole list, unlike Absorbs, which adds one id per call. A second Accepts in a
    // chain would drop the ids of the first.
    ProbeSetup& Accepts(std::vector<uint32_t> commands)
    {
        accepts = std::move(commands);
        return *this;
    }
    ProbeSetup& Default(uint32_t command)
    {
        defaultCommand = command;
        return *this;
    }
    // The stop test passes 0 here to mean that nothing is absorbed, which works because no command
    // with id 0 is offered to the probe there.
    ProbeSetup& Absorbs(uint32_t command)
    {
        absorbs.insert(command);
        return *this;
    }
    // Zero counts as timed too, since the constructor tests for ticks >= 0. Leave the call out to
    // keep -1 and get a plain state that stays until asked to leave.
    ProbeSetup& Ticks(int32_t count)
    {
        ticks = count;
        return *this;
    }

    bool idle = false;              // accepts the null command (may serve as the idle state)
    std::vector<uint32_t> accepts;  // the commands it takes
    uint32_t defaultCommand = 0;    // its DefaultCommand for any target
    std::set<uint32_t> absorbs;     // the commands HandleCommand consumes while it runs
    int32_t ticks = -1;             // >= 0: a timed internal state of that many ticks
};

// Starts a chain on a temporary. The setters return references into it, so the result must be
// passed on by value within the same expression; a reference kept longer would dangle.
ProbeSetup Probe()
{
    return ProbeSetup();
}

// What a probe state heard.
struct ProbeLog
{
    // The counters run for the probe's whole life and are not reset, so a test that cares about
    // one step takes a reading first and compares the difference.
    int entered = 0;
    int exits = 0;
    // Overwritten by each exit with the next state the event names. It starts as NO_TRANSITION, so
    // a probe that was not left still shows that value.
    int32_t lastExitNext = BaseState::NO_TRANSITION;
    std::vector<uint32_t> handled;  // every command offered to HandleCommand
};

// A state of either base that answers as its setup says and records what it hears. It runs
// until its timer ends (timed) or until it is asked to leave (plain).
template <typename Base, typename Controller>
class ProbeState : public Base
{
public:
    // The event handler captures this, so a probe has to stay at the address where it was built.
    // That is why probes are made on the heap and handed over by pointer.
    ProbeState(Controller& controller, int32_t id, ProbeSetup setup)
        : Base(controller, id, "Probe"), m_setup(std::move(setup))
    {
        // Reads m_setup and not the parameter, which has already been moved from at this point.
        const bool timed = m_setup.ticks >= 0;
        this->AddInternalState(
            0, timed ? m_setup.ticks : 0, timed ? BaseState::IK_Timed : BaseState::IK_Plain,
            [this](const BaseState::Event& event) { return OnEvent(event); }, "STATE_PROBE");
    }

    // The null command is the question whether this state may serve as the idle state. A probe set
    // up with Accepts alone answers no to it, and one set up with Idle alone refuses every real
    // command.
    bool AcceptsCommand(const WorldCommand* command) const override
    {
        if (command == nullptr)
        {
            return m_setup.idle;
        }
        return std::find(m_setup.accepts.begin(), m_setup.accepts.end(), command->GetCommandID()) !=
               m_setup.accepts.end();
    }
    bool HandleCommand(const WorldCommand& command, bool /*queued*/) override
    {
        // Logged before the answer is worked out, so declined commands show up as well. The stop
        // test relies on this to see that CMD_Stop was offered to a state that then refused it.
        log.handled.push_back(command.GetCommandID());
        return m_setup.absorbs.count(command.GetCommandID()) != 0;
    }
    // The same answer for any target and position, so a test's result depends on the order in
    // which states are asked and not on the world. 0 stands for no proposal.
    uint32_t DefaultCommand(const Entity* /*target*/,
                            const Math::Vector3f& /*position*/) const override
    {
        return m_setup.defaultCommand;
    }

    ProbeLog log;

private:
    int32_t OnEvent(const BaseState::Event& event)
    {
        switch (event.type)
        {
            case BaseState::SEV_Enter:
                ++log.entered;
                return BaseState::NO_TRANSITION;
            case BaseState::SEV_Exit:
                ++log.exits;
                log.lastExitNext = event.nextState;
                return BaseState::NO_TRANSITION;
            // Agrees to leave at once. A probe that answered NO_TRANSITION here would not consent
            // to go, and the stop test could not reach its idle state this way.
            case BaseState::SEV_ExitRequested:
                return BaseState::END_STATE;
            case BaseState::SEV_News:
                // News with done set is how a timed probe learns that its time is up; other news
                // leaves it running.
                return event.done ? BaseState::END_STATE : BaseState::NO_TRANSITION;
            default:
                return BaseState::NO_TRANSITION;
        }
    }

    ProbeSetup m_setup;
};

using EntityProbe = ProbeState<ModEntityState, EntityController>;
using SquadProbe = ProbeState<ModSquadState, SquadController>;

// Returns the probe's own type because the log is not reachable through the BaseState pointer that
// the state processor gives back. The id should be one the controller has no state for, which is
// what NewEntity and NewSquad prepare.
EntityProbe& AddProbe(EntityController& controller, int32_t id, ProbeSetup setup = {})
{
    auto* state = new EntityProbe(controller, id, std::move(setup));
    controller.AddState(state, true);
    return *state;
}

SquadProbe& AddProbe(SquadController& controller, int32_t id, ProbeSetup setup = {})
{
    auto* state = new SquadProbe(controller, id, std::move(setup));
    controller.AddState(state, true);
    return *state;
}

// Immediate by default, so AcceptCommand acts on it straight away. Tests that want a waiting order
// pass PT_Queued and push it into the queue themselves.
WorldCommand Command(uint32_t id, WorldCommand::ProcessType type = WorldCommand::PT_Immediate)
{
    return WorldCommand(id, type, kPlayerA);
}

// GoogleTest builds a new fixture for every test, so the world and the name counter start afresh
// each time, while the two prioritisers are shared instances. Controllers handed out by the
// helpers belong to sim's world and must not be used beyond the test.
class Prioritizers : public ::testing::Test
{
protected:
    // An entity whose controller lacks the states every entity has (idle and dead), so the
    // probes added take their ids; with `realStates` it keeps them.
    EntityController& NewEntity(const std::vector<std::string>& bags = {}, bool realStates = false)
    {
        // The counter is shared with NewSquad, so no two blueprints of a test get the same name.
        // The numbers also appear in the fatal messages that one test compares.
        const PropertyBagGroup* blueprint =
            sim.blueprints.Make("unit" + std::to_string(++m_made), bags);
        // These three kinds suit even an entity without any bags, so they have to be held back by
        // hand. Other kinds are kept away simply by not giving the blueprint their bag.
        const EntityStateCreator* always[] = {&GetEntityStateCreator(ESID_Idle),
                                              &GetEntityStateCreator(ESID_Dead),
                                              &GetEntityStateCreator(ESID_Unconscious)};
        if (!realStates)
        {
            for (const EntityStateCreator* creator : always)
            {
                // Has to happen before the spawn, because the controller gets its states from the
                // registered creators then. Unregistering gives up one use, so a creator
                // registered twice would still be listed and its state still made.
                StateCreatorRegistry::UnregisterStateCreator(*creator);
            }
        }
        // Spawned while the creators are out of the registry. Putting them back afterwards does
        // not give this controller the states it missed.
        EntityController& controller = *sim.Spawn(blueprint, kPlayerA, 0.0f, 0.0f)->GetController();
        if (!realStates)
        {
            for (const EntityStateCreator* creator : always)
            {
                // Restores the registry for later spawns, such as the walker that needs its real
                // states. A creator that had left the list returns at its end, so the registry's
                // order after this call differs from the start-up order.
                StateCreatorRegistry::RegisterStateCreator(*creator);
            }
        }
        return controller;
    }
    // A squad whose controller lacks the states every squad has (idle, hunker-down and stop),
    // so the probes added take their ids.
    SquadController& NewSquad(const std::vector<std::string>& bags = {})
    {
        // Combat is held back too, since two tests add a probe of their own under SSID_Combat.
        const SquadStateCreator* always[] = {
            &GetSquadStateCreator(SSID_Idle), &GetSquadStateCreator(SSID_HunkerDown),
            &GetSquadStateCreator(SSID_Stop), &GetSquadStateCreator(SSID_Combat)};
        for (const SquadStateCreator* creator : always)
        {
            StateCreatorRegistry::UnregisterStateCreator(*creator);
        }
        // One spawned member: a squad without any takes no command.
        ++m_made;
        // Just the squad creators are out of the registry here, so the member is spawned with its
        // normal entity states.
        Squad* squad = sim.SpawnSquad(sim.SquadBlueprint("squad" + std::to_string(m_made), bags),
                                      sim.blueprints.Make("member" + std::to_string(m_made), {}),
                                      kPlayerA, 1, 0.0f, 0.0f);
        for (const SquadStateCreator* creator : always)
        {
            StateCreatorRegistry::RegisterStateCreator(*creator);
        }
        return *squad->GetController();
    }

    simtest::SimWorld sim;
    const ModCommandPrioritizer& entities = ModCommandPrioritizer::Instance();
    const ModSquadCommandPrioritizer& squads = ModSquadCommandPrioritizer::Instance();

private:
    // Raised by NewEntity and NewSquad alike: an entity made first is unit1 and a squad made next
    // is squad2, not squad1.
    int m_made = 0;
};

TEST_F(Prioritizers, PickDefaultCommandAnswersTheMostPreferredCandidate)
{
    struct Case
    {
        bool squad;
        std::vector<uint32_t> candidates;
        uint32_t picked;
    };
    // An answer of 0 means no default command. It comes back for an empty list and also for a list
    // in which no id has a place in the preference table. The row with CMD_Attack twice shows that
    // a repeated candidate gains no weight over CMD_Evacuate.
    const Case cases[] = {
        {true, {SCMD_Move, SCMD_Attack}, SCMD_Attack},
        {false, {CMD_Move, CMD_RallyPoint}, CMD_Move},
        {false, {CMD_RallyPoint, CMD_Move}, CMD_Move},  // the order of the candidates is no matter
        {true, {}, 0},
        {false, {}, 0},
        {false, {CMD_Attack, CMD_Evacuate, CMD_Attack}, CMD_Evacuate},
        {true, {SCMD_Move, SCMD_Capture, SCMD_Pickup}, SCMD_Capture},
        {true, {SCMD_Stop, SCMD_Patrol}, 0},  // none of the preference table
        {false, {SCMD_Attack, CMD_Halt}, 0},  // a squad command means nothing to entities
        {true, {CMD_Capture, SCMD_Melee}, SCMD_Melee},
    };
    for (const Case& c : cases)
    {
        const uint32_t picked = c.squad ? squads.PickDefaultCommand(c.candidates)
                                        : entities.PickDefaultCommand(c.candidates);
        // On failure the message gives the kind of prioritiser and the number of candidates, not
        // the candidates themselves.
        EXPECT_EQ(picked, c.picked) << (c.squad ? "squad " : "entity ") << c.candidates.size();
    }
}

TEST_F(Prioritizers, TheIdleStateIsTheFirstOfTheIdleTableThatAcceptsANullCommand)
{
    struct Case
    {
        bool repairEngineer, unconscious, idle;  // which idle-table states accept
        int32_t expected;
    };
    // Repair engineer goes before unconscious and unconscious before idle, so the first row, where
    // all three accept, gives the repair engineer. A row where all three refuse is absent because
    // that is a fatal stop, which the next test covers.
    const Case cases[] = {
        {true, true, true, ESID_RepairEngineer},
        {false, true, true, ESID_Unconscious},
        {true, false, true, ESID_RepairEngineer},
        {false, false, true, ESID_Idle},
    };
    for (const Case& c : cases)
    {
        // A new entity for every row, because a probe's setup is fixed once it has been built.
        EntityController& controller = NewEntity();
        // Added in an order of their own: the table decides, not the controller's order.
        AddProbe(controller, ESID_Idle, Probe().Idle(c.idle));
        AddProbe(controller, ESID_Unconscious, Probe().Idle(c.unconscious));
        AddProbe(controller, ESID_RepairEngineer, Probe().Idle(c.repairEngineer));
        // Accepts the null command in every row, so a search through all of the controller's
        // states could pick it. The expected ids show that it is not considered.
        AddProbe(controller, ESID_Move, Probe().Idle(true));  // not an idle-table state
        ASSERT_NE(entities.GetIdleState(controller), nullptr);
        EXPECT_EQ(entities.GetIdleState(controller)->GetStateID(), c.expected);
    }
    // Squads: hunker-down before idle.
    SquadController& hunkered = NewSquad();
    // Added before hunker-down and just as willing, so the answer below can come from the table's
    // order alone.
    AddProbe(hunkered, SSID_Idle, Probe().Idle(true));
    AddProbe(hunkered, SSID_HunkerDown, Probe().Idle(true));
    EXPECT_EQ(squads.GetIdleState(hunkered)->GetStateID(), SSID_HunkerDown);
    SquadController& plain = NewSquad();
    // The opposite case: the preferred state exists but refuses, and the search goes on to the
    // idle state.
    AddProbe(plain, SSID_HunkerDown, Probe().Idle(false));
    AddProbe(plain, SSID_Idle, Probe().Idle(true));
    EXPECT_EQ(squads.GetIdleState(plain)->GetStateID(), SSID_Idle);

    // An entity's idle state starts when nothing runs.
    EntityController& idler = NewEntity();
    EntityProbe& idle = AddProbe(idler, ESID_Idle, Probe().Idle(true));
    idler.RefreshStateProcessingRequired();
    // No command has been given, so the idle probe that now runs was chosen by the state processor
    // itself, and a single update is enough to enter it.
    idler.GetStateProcessor().Update();
    EXPECT_EQ(idler.GetStateProcessor().GetCurrentState(), &idle);
    EXPECT_EQ(idle.log.entered, 1);
}

TEST_F(Prioritizers, AControllerWhoseIdleStatesAllRefuseStopsTheProgram)
{
    // Turns a fatal stop into an exception for as long as this object lives, so it has to stay in
    // scope for both try blocks. The checks further down run under it too.
    dbFatal::ScopedThrowingHandler fatal;
    EntityController& entity = NewEntity();
    AddProbe(entity, ESID_Idle, Probe().Idle(false));
    AddProbe(entity, ESID_Unconscious, Probe().Idle(false));
    try
    {
        entities.GetIdleState(entity);
        // Reached only if the call above returned, which would mean that the refusal was let
        // through.
        ADD_FAILURE() << "no fatal stop";
    }
    catch (const dbFatal::FatalException& stop)
    {
        // unit1 is the first name the fixture hands out. Making another entity or squad before
        // this one changes the expected text here and below.
        EXPECT_STREQ(stop.what(), "MOD -- No idle state for controller unit1");
    }
    SquadController& squad = NewSquad();
    AddProbe(squad, SSID_Idle, Probe().Idle(false));
    try
    {
        // The squad has one idle-table state and it refuses, which is enough: the stop depends on
        // none accepting, not on how many were asked.
        squads.GetIdleState(squad);
        ADD_FAILURE() << "no fatal stop";
    }
    catch (const dbFatal::FatalException& stop)
    {
        EXPECT_STREQ(stop.what(), "MOD -- No idle state for controller squad2");
    }
    // A controller without any of the idle table's states has no idle state and runs none.
    EntityController& bare = NewEntity({"moving_ext"});
    // Having no idle-table state and having such states that all refuse are different cases: the
    // first gives null quietly, the second is fatal. The moving bag brings states such as move,
    // but none that the idle table names.
    EXPECT_EQ(entities.GetIdleState(bare), nullptr);
    bare.RefreshStateProcessingRequired();
    bare.GetStateProcessor().Update();
    EXPECT_EQ(bare.GetStateProcessor().GetCurrentState(), nullptr);
    // Every entity of the program has StateIdle, which is then what runs.
    EntityController& walker = NewEntity({"moving_ext"}, true);
    ASSERT_NE(entities.GetIdleState(walker), nullptr);
    // The unconscious state is asked before the idle one, so this answer also shows that no state
    // earlier in the table accepted the null command.
    EXPECT_STREQ(entities.GetIdleState(walker)->GetName(), "StateIdle");
    walker.RefreshStateProcessingRequired();
    walker.GetStateProcessor().Update();
    EXPECT_EQ(walker.GetStateProcessor().GetCurrentState(), walker.QIState(ESID_Idle));
}

TEST_F(Prioritizers, TheFirstStateOfTheCommandTableThatAcceptsTakesTheCommand)
{
    EntityController& entity = NewEntity();
    // The move state is asked before the melee state; the idle state is never asked.
    AddProbe(entity, ESID_Melee, Probe().Accepts({CMD_Move, CMD_MeleeAttack}));
    AddProbe(entity, ESID_Move, Probe().Accepts({CMD_Move}));
    // Would accept CMD_Attack if asked, yet the row for that command expects -1, because the
    // command table leaves the idle state out.
    AddProbe(entity, ESID_Idle, Probe().Idle(true).Accepts({CMD_Attack}));
    AddProbe(entity, ESID_OutOfControl, Probe().Accepts({CMD_Face}));  // not in the table
    struct Case
    {
        uint32_t command;
        int32_t state;  // -1 none
    };
    const Case cases[] = {
        {CMD_Move, ESID_Move}, {CMD_MeleeAttack, ESID_Melee}, {CMD_Attack, -1}, {CMD_Face, -1}};
    for (const Case& c : cases)
    {
        const BaseState* state =
            ModCommandPrioritizer::Instance().GetCommandState(entity, Command(c.command));
        EXPECT_EQ(state != nullptr ? state->GetStateID() : -1, c.state) << c.command;
    }

    // Squads: the weapon transition first, the move last.
    SquadController& squad = NewSquad();
    // Both squad probes accept SCMD_Attack and the move probe is added first. Combat is still the
    // answer, as the move stands last in the table.
    AddProbe(squad, SSID_Move, Probe().Accepts({SCMD_Move, SCMD_Attack}));
    AddProbe(squad, SSID_Combat, Probe().Accepts({SCMD_Attack}));
    const BaseState* attack =
        ModSquadCommandPrioritizer::Instance().GetCommandState(squad, Command(SCMD_Attack));
    ASSERT_NE(attack, nullptr);
    EXPECT_EQ(attack->GetStateID(), SSID_Combat);
}

// An extension of a given id that proposes a fixed default command.
class ProposingExt : public Extension
{
public:
    // The id decides where in the prioritiser's extension table the object falls, so one class can
    // stand in for several kinds of extension.
    ProposingExt(int32_t id, uint32_t command) : Extension(0), m_id(id), m_command(command) {}
    int32_t GetExtensionID() const override { return m_id; }
    const char* GetName() const override { return "ProposingExt"; }
    uint32_t DefaultCommand(const Entity* /*entity*/,
                            const Math::Vector3f& /*position*/) const override
    {
        return m_command;
    }

private:
    int32_t m_id;
    uint32_t m_command;
};

TEST_F(Prioritizers, DefaultCommandsComeFromTheStatesThenTheExtensionsInTableOrder)
{
    EntityController& entity = NewEntity();
    // With no state or extension to propose anything, the answer is 0 and not an error.
    EXPECT_EQ(entities.GetDefaultCommand(entity, nullptr, {}), 0u);
    // Extensions in the table's order (combat, hold, production queue), not in id order.
    ASSERT_TRUE(entity.AddExtension(std::make_unique<ProposingExt>(EXTID_Hold, CMD_Load)));
    ASSERT_TRUE(
        entity.AddExtension(std::make_unique<ProposingExt>(EXTID_ProductionQueue, CMD_RallyPoint)));
    // Sight is not among the extensions the table names, so its CMD_Face turns up in neither of
    // the two checks below.
    ASSERT_TRUE(entity.AddExtension(std::make_unique<ProposingExt>(EXTID_Sight, CMD_Face)));
    EXPECT_EQ(entities.GetDefaultCommand(entity, nullptr, {}), CMD_Load);
    // A disabled extension is passed over although it is still attached, and the production
    // queue's proposal takes its place.
    entity.SetEnabledExtension(EXTID_Hold, false);
    EXPECT_EQ(entities.GetDefaultCommand(entity, nullptr, {}), CMD_RallyPoint);
    // The states come first.
    AddProbe(entity, ESID_Melee, Probe().Default(CMD_MeleeAttack));
    // A proposal of 0 counts as none and does not hide the melee probe's command.
    AddProbe(entity, ESID_Capture, Probe().Default(0));
    EXPECT_EQ(entities.GetDefaultCommand(entity, nullptr, {}), CMD_MeleeAttack);
    // Added last but asked before melee, so its proposal replaces the earlier answer.
    AddProbe(entity, ESID_Move, Probe().Default(CMD_Move));
    EXPECT_EQ(entities.GetDefaultCommand(entity, nullptr, {}), CMD_Move);
    SquadController& squad = NewSquad();
    // The squad's move probe is added first, yet capture is asked earlier and its command is the
    // result.
    AddProbe(squad, SSID_Move, Probe().Default(SCMD_Move));
    AddProbe(squad, SSID_Capture, Probe().Default(SCMD_Capture));
    EXPECT_EQ(squads.GetDefaultCommand(squad, nullptr, {}), SCMD_Capture);
}

TEST_F(Prioritizers, CanTakeNewState)
{
    EntityController& entity = NewEntity();
    AddProbe(entity, ESID_Dead);
    AddProbe(entity, ESID_Move);
    EXPECT_TRUE(entities.CanTakeNewState(entity));  // nothing active
    // Changes the state directly, without a command. These probes have an empty setup and would
    // refuse any command sent to start them.
    entity.GetStateProcessor().ChangeStateNow(entity.QIState(ESID_Move), nullptr);
    EXPECT_TRUE(entities.CanTakeNewState(entity));
    // Being dead is what blocks a new state for the entity; the same call returned true while the
    // move probe was running.
    entity.GetStateProcessor().ChangeStateNow(entity.QIState(ESID_Dead), nullptr);
    EXPECT_FALSE(entities.CanTakeNewState(entity));

    SquadController& squad = NewSquad();
    AddProbe(squad, SSID_Combat);
    EXPECT_TRUE(squads.CanTakeNewState(squad));
    squad.GetStateProcessor().ChangeStateNow(squad.QIState(SSID_Combat), nullptr);
    // Guards the check below: with nothing active the prioritiser answers true, so the refusal
    // makes sense only once combat has really started.
    ASSERT_NE(squad.GetStateProcessor().GetCurrentState(), nullptr);
    EXPECT_FALSE(squads.CanTakeNewState(squad));
}

// The entity's stop: offered to the running state; declined, the queue and the command in
// flight are dropped, the running state is left and the idle state starts.
TEST_F(Prioritizers, StopLeavesTheRunningStateForTheIdleState)
{
    struct Case
    {
        const char* name;
        bool running;  // a timed state runs when the stop comes
        bool absorbs;  // the running state consumes CMD_Stop
        int queued;    // orders queued behind it
        bool dead;     // the dead state runs instead
    };
    const Case cases[] = {
        {"nothing active", false, false, 0, false},
        {"timed state", true, false, 0, false},
        {"timed state with queued orders", true, false, 2, false},
        {"state that takes the stop", true, true, 2, false},
        {"dead", false, false, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EntityController& entity = NewEntity();
        EntityProbe& idle = AddProbe(entity, ESID_Idle, Probe().Idle(true));
        // No update runs in this test, so the 50 ticks cannot pass. If the probe is left, the stop
        // did it and not the timer.
        EntityProbe& timed =
            AddProbe(entity, ESID_Move,
                     Probe().Accepts({CMD_Move}).Absorbs(c.absorbs ? CMD_Stop : 0u).Ticks(50));
        EntityProbe& dead = AddProbe(entity, ESID_Dead, Probe().Accepts({CMD_Death}));
        if (c.running)
        {
            // An immediate command starts its state within the call, so the probe is already
            // current on the next line.
            ASSERT_TRUE(entity.AcceptCommand(Command(CMD_Move)));
            ASSERT_EQ(entity.GetStateProcessor().GetCurrentState(), &timed);
        }
        if (c.dead)
        {
            ASSERT_TRUE(entity.AcceptCommand(Command(CMD_Death)));
            ASSERT_EQ(entity.GetStateProcessor().GetCurrentState(), &dead);
        }
        for (int i = 0; i < c.queued; ++i)
        {
            // Pushed straight into the queue, past the controller's own handling of commands, so
            // exactly c.queued orders are waiting when the stop arrives.
            ASSERT_TRUE(entity.GetCommandQueue().Push(Command(CMD_Move, WorldCommand::PT_Queued)));
        }
        const int idleEntered = idle.log.entered;

        // True in all five cases, even for the dead entity and for one with nothing to stop. The
        // result therefore does not tell whether anything was stopped; the checks below do.
        EXPECT_TRUE(entity.AcceptCommand(Command(CMD_Stop)));

        const BaseState* now = entity.GetStateProcessor().GetCurrentState();
        if (c.absorbs)
        {
            EXPECT_EQ(now, &timed);
            // Absorbing the stop leaves everything as it was: both queued orders, the command in
            // flight and the running state.
            EXPECT_EQ(entity.GetCommandQueue().GetQueuedCount(), static_cast<size_t>(c.queued));
            EXPECT_NE(entity.GetCommandQueue().GetCurrentCommand(), nullptr);
            EXPECT_EQ(timed.log.exits, 0);
        }
        else if (c.dead)
        {
            // A dead entity neither stops nor idles.
            EXPECT_EQ(now, &dead);
            EXPECT_EQ(entity.GetCommandQueue().GetQueuedCount(), static_cast<size_t>(c.queued));
            EXPECT_EQ(idle.log.entered, idleEntered);
        }
        else
        {
            EXPECT_EQ(now, &idle);
            EXPECT_EQ(idle.log.entered, idleEntered + 1);
            EXPECT_EQ(entity.GetCommandQueue().GetQueuedCount(), 0u);
            EXPECT_EQ(entity.GetCommandQueue().GetCurrentCommand(), nullptr);
            // Leaving must happen exactly once. Where no timed state ran there is nothing to
            // leave, and the count stays at 0.
            EXPECT_EQ(timed.log.exits, c.running ? 1 : 0);
            if (c.running)
            {
                // The state is told that it ends, not that the idle state follows it.
                EXPECT_EQ(timed.log.lastExitNext, BaseState::END_STATE);
                // The log holds the single CMD_Stop, offered once and declined. The CMD_Move that
                // started the probe is missing because a starting command does not go through
                // HandleCommand.
                EXPECT_EQ(timed.log.handled, std::vector<uint32_t>{CMD_Stop});
            }
        }
        // No state took CMD_Stop through the prioritiser.
        EXPECT_EQ(ModCommandPrioritizer::Instance().GetCommandState(entity, Command(CMD_Stop)),
                  nullptr);
    }
}

TEST_F(Prioritizers, FlushQueueDropsTheQueueAndReachesNoState)
{
    SquadController& squad = NewSquad();
    // Accepts SCMD_FlushQueue on purpose. If the flush were looked up like other commands it could
    // reach this probe, and the empty log below shows that it did not.
    SquadProbe& moving = AddProbe(squad, SSID_Stop, Probe().Accepts({SCMD_Stop, SCMD_FlushQueue}));
    ASSERT_TRUE(squad.AcceptCommand(Command(SCMD_Stop)));
    ASSERT_EQ(squad.GetStateProcessor().GetCurrentState(), &moving);
    ASSERT_TRUE(squad.GetCommandQueue().Push(Command(SCMD_Move, WorldCommand::PT_Queued)));
    ASSERT_TRUE(squad.GetCommandQueue().Push(Command(SCMD_Stop, WorldCommand::PT_Queued)));

    // Drops both waiting orders but, unlike the entity's stop, leaves the running state and its
    // current command alone.
    EXPECT_TRUE(squad.AcceptCommand(Command(SCMD_FlushQueue)));
    EXPECT_EQ(squad.GetCommandQueue().GetQueuedCount(), 0u);
    EXPECT_EQ(squad.GetStateProcessor().GetCurrentState(), &moving);
    EXPECT_NE(squad.GetCommandQueue().GetCurrentCommand(), nullptr);
    EXPECT_TRUE(moving.log.handled.empty());
    EXPECT_EQ(moving.log.exits, 0);
    // Player commands never reach a state either.
    EXPECT_FALSE(squad.AcceptCommand(Command(PCMD_Ping)));
    EXPECT_TRUE(moving.log.handled.empty());
}

// A squad capture state for the squads whose blueprint calls for one.
std::unique_ptr<BaseState> CreateCaptureProbe(SquadController& controller)
{
    return std::make_unique<SquadProbe>(controller, SSID_Capture, Probe().Accepts({SCMD_Capture}));
}

TEST(StateCreators, ASquadWithoutTheCaptureBagNeverTakesCapture)
{
    // Takes its condition from the game's own capture creator and only the state it makes is a
    // probe, so the test checks the real rule about the bag.
    const SquadStateCreator capture{"SquadStateCapture", &CreateCaptureProbe,
                                    GetSquadStateCreator(SSID_Capture).suits};
    // The registry refers to this local object, so it has to be registered before the squads are
    // spawned and unregistered before the function ends. The inner block destroys the world first,
    // while the creator is still registered.
    StateCreatorRegistry::RegisterStateCreator(capture);
    {
        simtest::SimWorld sim;
        struct Case
        {
            std::vector<std::string> bags;
            bool takes;
        };
        const Case cases[] = {{{}, false}, {{"squad_capture_strategic_point_ext"}, true}};
        int made = 0;
        for (const Case& c : cases)
        {
            ++made;
            Squad* squad = sim.SpawnSquad(
                sim.SquadBlueprint("squad" + std::to_string(made), c.bags),
                sim.blueprints.Make("member" + std::to_string(made), {}), kPlayerA, 1, 0.0f, 0.0f);
            SquadController& controller = *squad->GetController();
            // Without the bag the state is not made at all, so the refusals below come from a
            // missing state and not from one that says no.
            EXPECT_EQ(controller.QIState(SSID_Capture) != nullptr, c.takes);
            // The record's filter passes every controller; the bag decides.
            EXPECT_TRUE(capture.PassesFilter(controller));
            const WorldCommand command = Command(SCMD_Capture);
            EXPECT_EQ(ModSquadCommandPrioritizer::Instance().GetCommandState(controller, command) !=
                          nullptr,
                      c.takes);
            EXPECT_EQ(controller.AcceptCommand(command), c.takes);
            // Acceptance alone would not show that capture began; with the bag the state must also
            // be active right after the call.
            EXPECT_EQ(controller.IsStateActive(SSID_Capture) != nullptr, c.takes);
        }
    }
    StateCreatorRegistry::UnregisterStateCreator(capture);
}

// Which state kinds' conditions a controller of those bags meets (a null condition: always).
std::set<int32_t> SuitedEntityStates(simtest::SimWorld& sim, const std::string& name,
                                     const std::vector<std::string>& bags)
{
    const EntityController& controller =
        *sim.Spawn(sim.blueprints.Make(name, bags), kPlayerA, 0.0f, 0.0f)->GetController();
    // Asks the conditions directly instead of looking at the states the controller holds, so the
    // result does not depend on which creators are registered at the time.
    std::set<int32_t> suited;
    for (int32_t id = 0; id < ESID_Count; ++id)
    {
        const EntityStateCreator& creator = GetEntityStateCreator(static_cast<EntityStateID>(id));
        if (creator.suits == nullptr || creator.suits(controller))
        {
            suited.insert(id);
        }
    }
    return suited;
}

TEST(StateCreators, EachEntityStateKindFollowsItsBlueprint)
{
    simtest::SimWorld sim;
    const std::set<int32_t> always = {ESID_Dead, ESID_Idle, ESID_Unconscious};
    // Takes its set by value and adds the three kinds every entity has, so a row lists just what
    // its bags bring.
    auto with = [&always](std::set<int32_t> more)
    {
        more.insert(always.begin(), always.end());
        return more;
    };
    struct Case
    {
        std::vector<std::string> bags;
        std::set<int32_t> suited;
    };
    // The sets are compared whole, so a kind too many fails as surely as a kind too few. The two
    // melee rows show that the melee bag alone adds nothing, while melee and combat bags together
    // add ESID_Melee.
    const Case cases[] = {
        {{}, always},
        {{"moving_ext"},
         with({ESID_Move, ESID_Evacuate, ESID_Capture, ESID_Garrison, ESID_OutOfControl,
               ESID_Jump})},
        {{"melee_ext"}, always},  // the melee bag without the melee extension
        {{"melee_ext", "combat_ext"}, with({ESID_Melee})},
        {{"ability_ext"}, with({ESID_Ability})},
        {{"construction_ext", "engineer_ext", "projectile_ext", "hold_ext", "repair_engineer_ext",
          "knockback_ext"},
         with({ESID_StructureBuilding, ESID_Construction, ESID_Projectile, ESID_HoldUnload,
               ESID_RepairEngineer, ESID_Knockback})},
    };
    int made = 0;
    for (const Case& c : cases)
    {
        // Counted up here, so the number printed on failure is the row's place in the table,
        // starting at 1.
        EXPECT_EQ(SuitedEntityStates(sim, "unit" + std::to_string(++made), c.bags), c.suited)
            << made;
    }
}

TEST(StateCreators, EachSquadStateKindFollowsItsBlueprint)
{
    simtest::SimWorld sim;
    struct Case
    {
        std::vector<std::string> bags;
        bool capture, attackMove;
    };
    const Case cases[] = {{{}, false, false},
                          {{"squad_capture_strategic_point_ext"}, true, false},
                          {{"squad_combat_behaviour_ext"}, false, true}};
    int made = 0;
    for (const Case& c : cases)
    {
        // Made without members, which is enough here because just the conditions are asked and no
        // command is sent.
        Squad* squad = sim.world.CreateSquad(
            sim.SquadBlueprint("squad" + std::to_string(++made), c.bags), kPlayerA);
        const SquadController& controller = *squad->GetController();
        for (int32_t id = 0; id < SSID_Count; ++id)
        {
            const SquadStateCreator& creator = GetSquadStateCreator(static_cast<SquadStateID>(id));
            // Capture and attack-move are the two kinds tied to a bag. Every other kind must suit
            // every squad, so a new kind with a condition needs its own branch here.
            const bool expected = id == SSID_Capture      ? c.capture
                                  : id == SSID_AttackMove ? c.attackMove
                                                          : true;
            EXPECT_EQ(creator.suits == nullptr || creator.suits(controller), expected)
                << made << " " << creator.name;
        }
    }
}

TEST(StateCreators, TheStartUpListHasEveryKindOnceInRegistrationOrder)
{
    // Compared as a whole list, so a missing, repeated or misplaced name each makes the test fail.
    // A new kind has to be entered at the place where it is registered.
    const std::vector<std::string> entityOrder = {"StateJump",         "StateDead",
                                                  "StateKnockback",    "StateGarrison",
                                                  "StateMelee",        "StateMove",
                                                  "StateOutOfControl", "StateUnconscious",
                                                  "StateAbility",      "StateStructureBuilding",
                                                  "StateIdle",         "StateEvacuate",
                                                  "StateCapture",      "StateConstruction",
                                                  "StateHoldUnload",   "StateRepairEngineer",
                                                  "StateProjectile"};
    const std::vector<std::string> squadOrder = {
        "SquadStateRetreat", "SquadStateMove",       "SquadStateWeaponTransition",
        "SquadStateCombat",  "SquadStateAbility",    "SquadStateConstruction",
        "SquadStateIdle",    "SquadStateHunkerDown", "SquadStateCapture",
        "SquadStateLoad",    "SquadStateHoldUnload", "SquadStateUnload",
        "SquadStateStop",    "SquadStateAttackMove", "SquadStatePatrol",
        "SquadStateMelee",   "SquadStateJump",       "SquadStatePickup",
        "SquadStatePlan",    "SquadStateWorship"};
    std::vector<std::string> entityNames;
    for (const EntityStateCreator* creator : GetEntityStateCreatorList())
    {
        entityNames.emplace_back(creator->name);
    }
    std::vector<std::string> squadNames;
    for (const SquadStateCreator* creator : GetSquadStateCreatorList())
    {
        squadNames.emplace_back(creator->name);
    }
    EXPECT_EQ(entityNames, entityOrder);
    EXPECT_EQ(squadNames, squadOrder);
    // Each id's creator carries that id's class name, and the states made carry the id.
    for (int32_t id = 0; id < ESID_Count; ++id)
    {
        // Checks the lookup by id separately, because the ids do not follow the registration
        // order: the list above starts with StateJump whatever number its id has.
        EXPECT_STREQ(GetEntityStateCreator(static_cast<EntityStateID>(id)).name,
                     kEntityStateClassNames[static_cast<size_t>(id)]);
    }
    for (int32_t id = 0; id < SSID_Count; ++id)
    {
        EXPECT_STREQ(GetSquadStateCreator(static_cast<SquadStateID>(id)).name,
                     kSquadStateClassNames[static_cast<size_t>(id)]);
    }
    simtest::SimWorld sim;
    // The moving bag suits the jump state, so this entity gets one, while the post below has no
    // bags and must have none.
    const EntityController& walker =
        *sim.Spawn(sim.blueprints.Make("walker", {"moving_ext"}), kPlayerA, 0.0f, 0.0f)
             ->GetController();
    ASSERT_NE(walker.QIState(ESID_Jump), nullptr);
    EXPECT_STREQ(walker.QIState(ESID_Jump)->GetName(), "StateJump");
    const EntityController& post =
        *sim.Spawn(sim.blueprints.Make("post", {}), kPlayerA, 0.0f, 0.0f)->GetController();
    EXPECT_EQ(post.QIState(ESID_Jump), nullptr);
}

// Gives the two creators below something to point at. That test spawns no entity, so the function
// is not called there.
std::unique_ptr<BaseState> CreateEntityProbe(EntityController& controller)
{
    return std::make_unique<EntityProbe>(controller, ESID_Idle, Probe().Idle(true));
}

TEST(StateCreatorRegistry, EachCreatorIsListedOnceUntilItsLastUnitLetsGo)
{
    const EntityStateCreator first{"First", &CreateEntityProbe};
    const EntityStateCreator second{"Second", &CreateEntityProbe};
    // Picks out the two creators by address, because the registry is shared by the whole program
    // and may hold others. The order in the list is kept.
    auto listed = [&first, &second]
    {
        std::vector<const char*> names;
        for (const EntityStateCreator* creator : StateCreatorRegistry::GetEntityCreators())
        {
            if (creator == &first || creator == &second)
            {
                names.push_back(creator->name);
            }
        }
        return names;
    };
    StateCreatorRegistry::RegisterStateCreator(first);
    StateCreatorRegistry::RegisterStateCreator(second);
    // Raises the use count to 2 without a second entry and without moving the first one.
    StateCreatorRegistry::RegisterStateCreator(first);
    EXPECT_EQ(listed(), (std::vector<const char*>{"First", "Second"}));
    EXPECT_EQ(StateCreatorRegistry::GetUseCount(first), 2);
    EXPECT_EQ(StateCreatorRegistry::GetUseCount(second), 1);
    // Takes the count from 2 to 1, so the creator stays listed. The next call takes it to 0 and
    // removes it.
    StateCreatorRegistry::UnregisterStateCreator(first);
    EXPECT_EQ(listed(), (std::vector<const char*>{"First", "Second"}));
    StateCreatorRegistry::UnregisterStateCreator(first);
    EXPECT_EQ(listed(), (std::vector<const char*>{"Second"}));
    EXPECT_EQ(StateCreatorRegistry::GetUseCount(first), 0);
    // Registered again, it goes to the end.
    StateCreatorRegistry::RegisterStateCreator(first);
    EXPECT_EQ(listed(), (std::vector<const char*>{"Second", "First"}));
    // Both creators are local objects, so their last uses must be given back before the test ends.
    StateCreatorRegistry::UnregisterStateCreator(first);
    StateCreatorRegistry::UnregisterStateCreator(second);
    StateCreatorRegistry::UnregisterStateCreator(second);  // one too many changes nothing
    EXPECT_TRUE(listed().empty());
}

TEST(StateCreators, TheBagKindsTheStatesNeedAreCheckedInTheBagRegistry)
{
    // Nothing of the game's bag table is registered yet in this test program.
    {
        // Collects the trace lines that begin with this text while it is in scope; the block ends
        // it before the second collector is made.
        testsupport::TraceLines missing("MOD -- Bag kind ");
        EXPECT_FALSE(CheckStateBagKinds());
        // One line for each kind needed. It is an assertion that ends the test on failure, because
        // the next check reads the line at index 1.
        ASSERT_EQ(missing.Count(), GetStateBagKinds().size());
        EXPECT_EQ(missing.Lines()[1],
                  "MOD -- Bag kind material_bag (group type 8) the states need is not registered");
    }
    ASSERT_TRUE(GameBlueprints::RegisterGameBagKinds());
    testsupport::TraceLines missing("MOD -- Bag kind ");
    EXPECT_TRUE(CheckStateBagKinds());
    // The check reports only missing kinds, so success must leave no line behind.
    EXPECT_EQ(missing.Count(), 0u);
    // The bag registry outlives this test. Leaving the kinds in it would break the first half of
    // the test if it ran again in the same process.
    GameBlueprints::UnregisterGameBagKinds();
}
}  // namespace
