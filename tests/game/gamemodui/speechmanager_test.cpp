// The speech manager over a small world: switches, selection lines and annoyance, the
// acknowledging squad, cool-downs and disabled events, the file fall-backs, scripted lines,
// the speech log, announcer and chatter rules, and the hand-over of events from a stepping
// thread.

#include "game/gamemodui/speechmanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "../gamemod/mod/blueprintfolder.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/platform/options.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignplanet.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaigntestsupport.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/abilities/ability.h"
#include "game/gamemod/simulation/abilities/abilitycontainer.h"
#include "game/gamemod/simulation/abilities/abilityevent.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/speechactions.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/abilityext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/squadabilityext.h"
#include "game/gamemod/simulation/extensions/squadloadoutext.h"
#include "game/gamemod/simulation/fakerecords.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccessimpl.h"
#include "game/gamemod/simulation/queries/elementrecord.h"
#include "game/gamemod/simulation/states/statemove.h"
#include "game/gamemodui/eventgeneratorcommandproxy.h"
#include "game/gamemodui/speechgenerators.h"
#include "game/gamemodui/speechrequest.h"
#include "game/gamemodui/speechtokens.h"
#include "speechtesting.h"

namespace
{
// The two players of each test have consecutive ids: kBase sits at index 0 of the world and kBase
// + 1 at index 1. The managers here are built for GetPlayerAt(0), so kBase is the local player.
// The other player is an enemy until a test puts both in team 0.
constexpr uint32_t kBase = Player::Base_PlayerID;

// Replaces the command line of the whole process, so switches set by one test would reach the
// next. SetUp and TearDown therefore both call it with an empty list, which leaves the program
// name alone.
void SetOptions(std::initializer_list<const char*> options)
{
    // Argument 0 is the program name by convention, so the options start at index 1. For
    // {"-nospeech"} the count passed on is 2.
    std::vector<const char*> argv = {"afl2"};
    argv.insert(argv.end(), options.begin(), options.end());
    Plat::Options::SetCommandLine(static_cast<int>(argv.size()), argv.data());
}

// The UI selection a manager speaks for: the test sets it and tells the observers.
class TestSelection : public LocalSelection
{
public:
    std::vector<uint32_t> GetSelectedEntityIDs() const override { return ids; }
    int32_t GetSelectedUnitCount() const override { return count; }
    // Stores the ids and the unit count before it notifies, so an observer that reads the
    // selection back from the notification sees the new one. The count is given apart from the
    // ids, because one selected id may stand for several units.
    void Select(std::vector<uint32_t> entities, int32_t units)
    {
        ids = std::move(entities);
        count = units;
        // The flag tells whether anything is selected now. An empty list passes false, which the
        // manager must not take as something to speak about.
        NotifySelectionChanged(!ids.empty());
    }

    // Public along with count, so that a test can fill in a selection without telling anyone. It
    // then calls NotifySelectionChanged from a thread of its own, or SpeakSelection directly.
    std::vector<uint32_t> ids;
    int32_t count = 0;
};

// Builds a match of two players with a handful of blueprints and, on demand, one speech manager
// for the first player. Tests that need another tuning, game type or file list build a local
// manager over the same world and leave the shared one alone.
class SpeechManagerTest : public ::testing::Test
{
protected:
    // The order matters: blueprints are written before Load, since groups are looked up by name
    // afterwards, and the setup is filled in and made the instance before the world and its
    // players are created. Teams are worked out last, when both players exist.
    void SetUp() override
    {
        // The squad has three distinct codes so that a test can tell where a token came from:
        // "sgt" is its own voice, "rif" the generic voice used when the first has no file, and
        // "rfl" the code that names the squad inside a line.
        const std::string squad =
            "squad_loadout_ext = {}\nsquad_formation_ext = {}\n"
            "squad_ui_ext = { speech = { speaker_specific = { codes = { \"sgt\" } },\n"
            "    speaker_generic = { codes = { \"rif\" } }, speech_code_3 = { codes = { \"rfl\" } "
            "} } }\n";
        m_blueprints.Write("SBPs/rifles.attr", squad);
        // The unit's code "hvy" differs from its squad's "rfl" on purpose. An expected token of
        // "hvy" means the line was built from the entity, and "rfl" that it was built from the
        // squad.
        m_blueprints.Write("EBPs/rifleman.attr",
                           "entity_blueprint_ext = { art_name = \"x\" }\n"
                           "ui_ext = { speech = { speech_code_3 = { codes = { \"hvy\" } } } }\n");
        // The hero can fall unconscious on death. The announcer counts kills for such a unit, so
        // the tests of killing streaks use it as the killer where a plain rifleman would count
        // nothing.
        m_blueprints.Write("EBPs/hero.attr",
                           "entity_blueprint_ext = { art_name = \"x\" }\n"
                           "health_ext = { unconscious_on_death = { enabled = true } }\n");
        // The structure extension is what makes this a building for speech: its lines use the
        // building character, with "kep" as the voice when a file for that code is there.
        m_blueprints.Write("EBPs/keep.attr",
                           "entity_blueprint_ext = { art_name = \"x\" }\nstructure_ext = {}\n"
                           "ui_ext = { speech = { speech_code_3 = { codes = { \"kep\" } } } }\n");
        // Tests that write further blueprints call Load again before they look up the new groups.
        ASSERT_TRUE(m_blueprints.Load());
        m_setup.Reset();
        m_setup.AddRace(RaceBlueprint{0, "vendrake", "", {}});
        m_setup.SetGameType(4);
        m_setup.SetSlotCount(2);
        // The last number of each entry is the team. Here the players are in teams 0 and 1, hence
        // enemies; tests about allies set the map again with 0 for both.
        m_setup.SetPlayerMap({{0, kBase, 0}, {1, kBase + 1, 1}});
        // The instance is a plain pointer to a member of the fixture, so TearDown has to clear it
        // before the fixture goes away.
        ModSetup::SetInstance(&m_setup);
        m_world = std::make_unique<ModWorld>();
        for (uint32_t i = 0; i < 2; ++i)
        {
            m_world->AddPlayer(m_world->CreateModPlayer(kBase + i));
            // Race 0 is the "vendrake" race added above. Its name is also the one the tunings are
            // built with and the one that speaker overrides are matched against.
            static_cast<ModPlayer*>(m_world->GetPlayerAt(i))->SetRace(0, false);
        }
        // Teams are worked out from the setup at this call. A test that changes the player map
        // must call it again, or the world keeps the old teams.
        m_world->GetAlliance().UpdateGameTeams(m_setup, false);
        SetOptions({});
        // Only the path is given, so the other values keep their defaults, such as the five quick
        // selections before annoyance. Loading any text also matters in itself: speech stays off
        // for a tuning that was never loaded unless the command line asks for it.
        ASSERT_TRUE(m_tuning.LoadText("speech_path = 'speech'\n", "tuning"));
    }
    // The manager goes before the world, because it was given a pointer to the world and to one of
    // its players. The setup instance and the command line are process-wide and are put back for
    // the next test.
    void TearDown() override
    {
        m_manager.reset();
        m_world.reset();
        ModSetup::SetInstance(nullptr);
        SetOptions({});
    }

    // Builds the shared manager at the first call and returns the same one afterwards. From that
    // call on it observes m_selection, so a selection told earlier goes unheard. The 4 is the game
    // type that SetUp also gives the match.
    SpeechManager& Manager()
    {
        if (m_manager == nullptr)
        {
            m_manager = std::make_unique<SpeechManager>(m_world.get(), m_world->GetPlayerAt(0),
                                                        m_tuning, 4, m_selection);
            // A fixed seed makes the manager's random choices the same in each run of a test.
            m_manager->SetRandomSeed(7);
            // A line is logged as spoken when a file for it is known, so the common ones are
            // registered here. In a name the second field is the code of the speech event ("sel"
            // for 11, "sla" for the annoyed 12, "mov" for 9) and the third the voice. Fields of
            // "xxx" do not prevent a match when the line carries tokens of its own.
            for (const char* file : {"100_sel_sgt_xxx_xxx_xxx_xxx_xxx_xxx_01",
                                     "100_sla_sgt_xxx_xxx_xxx_xxx_xxx_xxx_01",
                                     "100_mov_sgt_xxx_xxx_xxx_xxx_xxx_xxx_01",
                                     "100_sel_bld_xxx_xxx_xxx_xxx_xxx_xxx_01",
                                     "100_lev_ven_xxx_xxx_xxx_xxx_xxx_xxx_01",
                                     "100_che_hvy_xxx_xxx_xxx_xxx_xxx_xxx_01"})
            {
                m_manager->GetFileSelector().AddFile(file);
            }
        }
        return *m_manager;
    }
    // Puts the members one unit apart along x, starting at x, so the offset a test passes keeps
    // squads away from each other. Members are added in creation order, which is the order
    // Member() counts in.
    Squad* MakeSquad(uint32_t owner, int members, float x = 0.0f)
    {
        Squad* squad = m_world->CreateSquad(
            PropertyBagGroupManager::Instance()->GetGroup("sbps\\rifles"), owner);
        for (int i = 0; i < members; ++i)
        {
            Entity* entity = m_world->CreateEntity(
                PropertyBagGroupManager::Instance()->GetGroup("ebps\\rifleman"), owner,
                {x + static_cast<float>(i), 0.0f, 0.0f});
            // These entities are never passed to SpawnEntity, so both flags are set by hand to
            // make them count as alive and present. A test in which speech must search the
            // surroundings of a place needs MakeSpawnedSquad instead.
            entity->SetEntityFlag(Entity::EF_Alive | Entity::EF_Spawned);
            squad->AddEntity(*entity);
        }
        return squad;
    }
    // Members entered into the world's collision grid, so that speech finds them near a place.
    Squad* MakeSpawnedSquad(uint32_t owner, int members, float x)
    {
        Squad* squad = m_world->CreateSquad(
            PropertyBagGroupManager::Instance()->GetGroup("sbps\\rifles"), owner);
        for (int i = 0; i < members; ++i)
        {
            const Math::Vector3f at{x + static_cast<float>(i), 0.0f, 10.0f};
            Entity* entity = m_world->CreateEntity(
                PropertyBagGroupManager::Instance()->GetGroup("ebps\\rifleman"), owner, at);
            entity->SetEntityFlag(Entity::EF_Alive);
            // SpawnEntity does the entering into the world here, so just EF_Alive was set by hand,
            // unlike in MakeSquad. With x = 10 and two members they stand at (10, 0, 10) and (11,
            // 0, 10), which the distances in the later tests are built on.
            m_world->SpawnEntity(*entity, at);
            squad->AddEntity(*entity);
        }
        return squad;
    }
    // The index follows the order in which members joined and must be below the squad's member
    // count, as nothing checks it.
    uint32_t Member(const Squad* squad, size_t index = 0) const
    {
        return squad->GetMemberIDs()[index];
    }
    // Makes sure the manager exists before the selection changes, since it can only hear of
    // changes it is already observing. One member's id is enough to select its squad. Nothing is
    // spoken yet: the change is noted, and the next Frame speaks it.
    void Select(const Squad* squad)
    {
        Manager();
        m_selection.Select({squad->GetMemberIDs().front()}, 1);
    }
    void Frame(float seconds = 0.1f) { Manager().Frame(seconds); }
    // The speech events of the logged lines, oldest first, so back() is the latest. It reads
    // m_manager directly, so Manager() must have been called before.
    std::vector<int32_t> LoggedEvents() const
    {
        std::vector<int32_t> events;
        for (const auto& line : m_manager->GetLog())
        {
            events.push_back(line.event);
        }
        return events;
    }

    // Declared first, so it is constructed before the other members and destroyed after them. A
    // manager held by the fixture thus has audio running for its whole life.
    speechtest::AudioRunning m_audio{0.0f};
    testsupport::BlueprintFolder m_blueprints;
    ModSetup m_setup;
    std::unique_ptr<ModWorld> m_world;
    SpeechTuning m_tuning{{"vendrake"}};
    // Declared before m_manager, so it outlives the manager, which detaches itself from the
    // selection in its destructor.
    TestSelection m_selection;
    std::unique_ptr<SpeechManager> m_manager;
    // Squad ids shared by the repeated runs of one test. Both runs look up the same two squads, so
    // they differ in nothing but the manager they build.
    uint32_t m_killer = 0;
    uint32_t m_victim = 0;
};

TEST_F(SpeechManagerTest, SwitchesDecideWhetherSpeechRuns)
{
    // LoadText is never called on this one, which is what makes the second case disabled. The last
    // case uses it too, to show that "-speech" turns speech on without a loaded tuning and even
    // next to "-nospeech".
    SpeechTuning unloaded({"vendrake"});
    struct Case
    {
        std::initializer_list<const char*> options;
        const SpeechTuning* tuning;
        bool enabled;
    };
    const Case cases[] = {
        {{}, &m_tuning, true},
        {{}, &unloaded, false},
        {{"-nospeech"}, &m_tuning, false},
        {{"-nosound"}, &m_tuning, false},
        {{"-speech", "-nospeech"}, &unloaded, true},
    };
    for (const Case& c : cases)
    {
        // The switches are read from the command line that is current at the call, so each case
        // sets its own before asking.
        SetOptions(c.options);
        EXPECT_EQ(IsSpeechEnabled(c.tuning), c.enabled);
    }
    SetOptions({"-nospeech"});
    SpeechManager off(m_world.get(), m_world->GetPlayerAt(0), m_tuning, 4);
    EXPECT_FALSE(off.IsEnabled());
    // A manager that is switched off still takes requests. The call is harmless and leaves no line
    // in the log, even after a full second.
    off.RequestPlayerSpeech(70, {}, {}, {}, {});
    off.Frame(1.0f);
    EXPECT_TRUE(off.GetLog().empty());
}

TEST_F(SpeechManagerTest, SelectionSpeaksAndGetsAnnoyed)
{
    const Squad* squad = MakeSquad(kBase, 2);
    Select(squad);
    Frame();
    ASSERT_EQ(Manager().GetLog().size(), 1u);
    // This is a reference into the log, so the checks on it come before later frames add more
    // lines.
    const SpeechManager::LogLine& line = Manager().GetLog().front();
    EXPECT_EQ(line.event, 11);
    EXPECT_EQ(line.speaker, (SpeakerKey{SK_Squad, squad->GetID()}));
    EXPECT_EQ(line.character, 0);  // "sgt"
    // The path is built from the tuned path "speech", the folder of the voice code, the folder of
    // the event and the file name. With no part between the tuned path and the voice, two slashes
    // meet.
    EXPECT_EQ(line.path, "speech//sgt/select/100_sel_sgt_xxx_xxx_xxx_xxx_xxx_xxx_01");
    EXPECT_EQ(line.slot, 0);
    EXPECT_EQ(Manager().GetAcknowledgingSquad(), squad);
    // Quick re-selections: the fifth is annoyed (the default count 5).
    for (int i = 0; i < 5; ++i)
    {
        Select(squad);
        Frame(0.1f);
    }
    const std::vector<int32_t> events = LoggedEvents();
    EXPECT_EQ(events.back(), 12);
    EXPECT_EQ(std::count(events.begin(), events.end(), 12), 1);

    // An enemy's squad alone says nothing and is no acknowledging squad.
    const Squad* enemy = MakeSquad(kBase + 1, 1, 50.0f);
    // The log keeps its earlier lines, so silence is shown by an unchanged size. Selecting the
    // enemy also clears the acknowledging squad that the first part had set.
    const size_t before = Manager().GetLog().size();
    Select(enemy);
    Frame();
    EXPECT_EQ(Manager().GetLog().size(), before);
    EXPECT_EQ(Manager().GetAcknowledgingSquad(), nullptr);
}

TEST_F(SpeechManagerTest, StructureSelectionUsesTheBuildingCharacter)
{
    Entity* keep = m_world->CreateEntity(
        PropertyBagGroupManager::Instance()->GetGroup("ebps\\keep"), kBase, {5.0f, 0.0f, 5.0f});
    keep->SetEntityFlag(Entity::EF_Alive | Entity::EF_Spawned);
    // The shared list already has a building file under "bld". With this one added, the keep's own
    // code "kep" has a file too, and the expected path shows that the structure's own voice is the
    // one played.
    Manager().GetFileSelector().AddFile("100_sel_kep_xxx_xxx_xxx_xxx_xxx_xxx_02");
    m_selection.Select({keep->GetID()}, 1);
    Frame();
    ASSERT_EQ(Manager().GetLog().size(), 1u);
    EXPECT_EQ(Manager().GetLog().front().character, kSpeechCharacterBuilding);
    EXPECT_EQ(Manager().GetLog().front().path,
              "speech//kep/select/100_sel_kep_xxx_xxx_xxx_xxx_xxx_xxx_02");
}

// An order is answered when it was given by the local player to the acknowledging squad. The same
// event is sent three times: with the wrong squad, with the right squad but the wrong player, and
// with both right. Just the last adds event 9 to the log.
TEST_F(SpeechManagerTest, OnlyTheAcknowledgingSquadAnswersOrders)
{
    const Squad* a = MakeSquad(kBase, 2);
    const Squad* b = MakeSquad(kBase, 2, 20.0f);
    Select(a);
    Frame();
    QueuedGameEvent move;
    move.code = kGameEventSquadCommand;
    move.playerID = kBase;
    move.kind = SCMD_Move;
    move.target.SetPosition({3.0f, 0.0f, 4.0f});
    move.squadID = b->GetID();
    // OnUIGameEvent hands the event to speech at once, without the intake. The line it asks for
    // waits in the queue until the next frame plays it.
    Manager().OnUIGameEvent(move);
    Frame();
    EXPECT_EQ(LoggedEvents(), (std::vector<int32_t>{11}));
    move.squadID = a->GetID();
    move.playerID = kBase + 1;  // not the local player's order
    Manager().OnUIGameEvent(move);
    Frame();
    EXPECT_EQ(LoggedEvents(), (std::vector<int32_t>{11}));
    move.playerID = kBase;
    Manager().OnUIGameEvent(move);
    Frame();
    EXPECT_EQ(LoggedEvents(), (std::vector<int32_t>{11, 9}));
}

// The interface's proxy tells speech of each order it sends, at once.
TEST_F(SpeechManagerTest, TheInterfaceProxysOrdersAreAcknowledged)
{
    // Receives the proxy's commands and keeps them instead of running them, so the test can count
    // them and look at the command id without a simulation step.
    struct Kept final : CommandInterface
    {
        void DoCommand(std::unique_ptr<WorldCommand> command) override
        {
            commands.push_back(std::move(command));
        }
        std::vector<std::unique_ptr<WorldCommand>> commands;
    } submitted;
    const Squad* a = MakeSquad(kBase, 2);
    Select(a);
    Frame();
    const size_t before = LoggedEvents().size();
    EventGeneratorCommandProxy proxy(m_world->GetPlayerAt(0), submitted);
    // Issuing a move returns 0 on success. This first order goes out before the proxy knows a
    // speech manager, so the command is sent but nothing may be spoken.
    ASSERT_EQ(proxy.IssueMove({m_world->GetEntityFromID(Member(a))}, {3.0f, 0.0f, 4.0f},
                              {0.0f, 0.0f, 1.0f}, m_world->GetPlayerAt(0), false, false),
              0);
    Frame();
    EXPECT_EQ(LoggedEvents().size(), before) << "without a speech manager nothing is said";
    proxy.SetSpeechManager(&Manager());
    ASSERT_EQ(proxy.IssueMove({m_world->GetEntityFromID(Member(a))}, {3.0f, 0.0f, 4.0f},
                              {0.0f, 0.0f, 1.0f}, m_world->GetPlayerAt(0), false, false),
              0);
    Frame();
    // Both orders were submitted, so the missing line after the first one was due to speech alone
    // and not to a lost command.
    ASSERT_EQ(submitted.commands.size(), 2u);
    EXPECT_EQ(submitted.commands[1]->GetCommandID(), uint32_t{SCMD_Move});
    ASSERT_EQ(LoggedEvents().size(), before + 1);
    EXPECT_EQ(LoggedEvents().back(), 9) << "the squad's move acknowledgement";
}

TEST_F(SpeechManagerTest, CoolDownsDisabledEventsAndTheAnnouncer)
{
    // A tuning of its own gives the announcer's "lev" event, number 70, a cool-down of 10 seconds.
    // The first request is queued, the second comes at the same moment and is refused, and after
    // an 11 second frame the third is accepted. The queued count runs on, so it goes from 1 to 2.
    SpeechTuning tuning({"vendrake"});
    ASSERT_TRUE(
        tuning.LoadText("event_tuning_default = { { category = 'IE', { evt = 'lev', "
                        "min_freq = 10, priority = 1 } } }\n",
                        "tuning"));
    SpeechManager manager(m_world.get(), m_world->GetPlayerAt(0), tuning, 4);
    manager.GetFileSelector().AddFile("100_lev_ven_xxx_xxx_xxx_xxx_xxx_xxx_01");
    EXPECT_TRUE(manager.CanSpeak(kSpeechCharacterAnnouncer, 70, {SK_Player, kBase}));
    manager.RequestPlayerSpeech(70, {}, {}, {}, {});
    manager.RequestPlayerSpeech(70, {}, {}, {}, {});  // within min_freq: refused
    EXPECT_EQ(manager.GetCounts().queued, 1u);
    manager.Frame(11.0f);
    manager.RequestPlayerSpeech(70, {}, {}, {}, {});
    EXPECT_EQ(manager.GetCounts().queued, 2u);
    // Disabling the same event twice has to be as good as once.
    manager.DisableSpeechEvent(70);
    manager.DisableSpeechEvent(70);
    // By now the cool-down of 10 seconds has passed as well, and the check below asks for another
    // player as speaker. The refusal can therefore only come from the disabled event.
    manager.Frame(20.0f);
    EXPECT_FALSE(manager.CanSpeak(kSpeechCharacterAnnouncer, 70, {SK_Player, kBase + 1}));
    // The two counts are one past the last valid character and event. CanSpeak has to turn such
    // numbers down rather than look them up.
    EXPECT_FALSE(manager.CanSpeak(kSpeechCharacterCount, 11, {SK_Player, kBase}));
    EXPECT_FALSE(manager.CanSpeak(0, kSpeechEventCount, {SK_Player, kBase}));
}

TEST_F(SpeechManagerTest, ScriptedLineDucksAndRestores)
{
    SpeechManager& manager = Manager();
    murmel::PooledHandle scripted;
    // Without a path there is nothing to play, so the call reports failure. The ducking is checked
    // only for the second call, which does start a line.
    EXPECT_FALSE(manager.PlayScriptedSpeech(2, {}, "", scripted, false));
    ASSERT_TRUE(manager.PlayScriptedSpeech(2, {}, "speech/nis/line", scripted, false));
    // Compared with the tuning's own value instead of a number, so the check holds whatever the
    // default is.
    EXPECT_FLOAT_EQ(manager.GetChannel().GetVolume(), m_tuning.GetValues().veskDuckingPercentage);
    EXPECT_FALSE(manager.CanSpeak(0, 11, {SK_Squad, 5}));
    // Ends the scripted line by giving its handle back. One frame later the channel is at full
    // volume again, and the squad refused above may speak.
    murmel::free(scripted, 1);
    manager.Frame(0.1f);
    EXPECT_FLOAT_EQ(manager.GetChannel().GetVolume(), 1.0f);
    EXPECT_TRUE(manager.CanSpeak(0, 11, {SK_Squad, 5}));
}

TEST_F(SpeechManagerTest, KillCountsAreKeyedByIdAndForgottenOnDeath)
{
    SpeechTuning tuning({"vendrake"});
    ASSERT_TRUE(tuning.LoadText("Killing_Streak = { { value = 2, code = 'ks2' } }\n", "tuning"));
    SpeechManager manager(m_world.get(), m_world->GetPlayerAt(0), tuning, 4);
    // The announcer is expected at index 2 of the manager's generators. If their order changes the
    // cast gives null, and the test stops here instead of dereferencing it.
    auto* announcer = dynamic_cast<SpeechGeneratorIE*>(manager.GetGenerator(2));
    ASSERT_NE(announcer, nullptr);
    Entity* hero = m_world->CreateEntity(
        PropertyBagGroupManager::Instance()->GetGroup("ebps\\hero"), kBase, {0.0f, 0.0f, 0.0f});
    hero->SetEntityFlag(Entity::EF_Alive | Entity::EF_Spawned);
    const Squad* theirs = MakeSquad(kBase + 1, 3, 5.0f);
    // Sends the event alone: the dead unit stays in the world and in its squad. The dead go in
    // entityID and the killer in otherID, and counts are kept under the killer's id.
    auto kill = [&](uint32_t dead, uint32_t killer)
    {
        QueuedGameEvent event;
        event.code = GameEventSys::GE_EntityKilled;
        event.playerID = kBase + 1;
        event.entityID = dead;
        event.otherID = killer;
        manager.OnUIGameEvent(event);
    };
    kill(theirs->GetMemberIDs()[0], hero->GetID());
    EXPECT_EQ(announcer->GetKillCount(hero->GetID()), 1);
    kill(theirs->GetMemberIDs()[1], hero->GetID());
    EXPECT_EQ(announcer->GetKillCount(hero->GetID()), 2);
    bool streak = false;
    // The announcer may have queued other lines for these kills, so the whole queue is searched
    // for event 71 with the tuned code as its second token. With the entry at value 2, it is the
    // second kill that brings it.
    for (const auto& entry : manager.GetMainQueue().GetEntries())
    {
        streak =
            streak || (entry->event == 71 && entry->tokens[1].GetFirst() == ParseSpeechCode("ks2"));
    }
    EXPECT_TRUE(streak);
    // A killer without unconsciousness counts nothing; the dead hero's count goes.
    const uint32_t rifleman = theirs->GetMemberIDs()[2];
    // Two rules in one event. The rifleman has no unconsciousness and stays at 0, while the hero's
    // count drops from 2 to 0 because the hero is now the dead one.
    kill(hero->GetID(), rifleman);
    EXPECT_EQ(announcer->GetKillCount(rifleman), 0);
    EXPECT_EQ(announcer->GetKillCount(hero->GetID()), 0);
}

TEST_F(SpeechManagerTest, LevelUpCodeInANonCampaignMatch)
{
    const Squad* ours = MakeSquad(kBase, 2);
    // The level is spoken as a code of three digits with leading zeros: 5 becomes "005" and 12
    // becomes "012".
    for (const auto& [level, code] : {std::pair{5, "005"}, std::pair{12, "012"}})
    {
        // A fresh manager for each level starts with an empty queue and no cool-downs, so exactly
        // one entry is expected. The game event 61 turns into the speech event 70.
        SpeechManager manager(m_world.get(), m_world->GetPlayerAt(0), m_tuning, 4);
        QueuedGameEvent event;
        event.code = 61;
        event.playerID = kBase;
        event.squadID = ours->GetID();
        event.value = level;
        manager.OnUIGameEvent(event);
        ASSERT_EQ(manager.GetMainQueue().GetSize(), 1u);
        EXPECT_EQ(manager.GetMainQueue().GetEntries().front()->event, 70);
        EXPECT_EQ(manager.GetMainQueue().GetEntries().front()->tokens[1].GetFirst(),
                  ParseSpeechCode(code));
        // A campaign (game type 2) has no level-up lines.
        SpeechManager campaign(m_world.get(), m_world->GetPlayerAt(0), m_tuning, 2);
        campaign.OnUIGameEvent(event);
        EXPECT_TRUE(campaign.GetMainQueue().IsEmpty());
    }
}

TEST(SpeechEventIntakeTest, AFullIntakeDropsItsOldestEvents)
{
    SpeechEventIntake intake;
    // Each event carries its number as its code, from 0 up to the limit plus 2. The three pushed
    // beyond the limit force out codes 0, 1 and 2, so the first one left is 3.
    for (size_t i = 0; i < SpeechEventIntake::kMaxEvents + 3; ++i)
    {
        QueuedGameEvent event;
        event.code = static_cast<int32_t>(i);
        intake.Push(event);
    }
    const std::deque<QueuedGameEvent> events = intake.Drain();
    ASSERT_EQ(events.size(), SpeechEventIntake::kMaxEvents);
    EXPECT_EQ(events.front().code, 3);
    // Taking the drop count also resets it, so the second call gives 0. Drain likewise leaves the
    // intake empty.
    EXPECT_EQ(intake.TakeDropCount(), 3u);
    EXPECT_EQ(intake.TakeDropCount(), 0u);
    EXPECT_TRUE(intake.Drain().empty());
    // A copied event keeps ids and numbers, no pointer into the simulation.
    EntityAttackedGameEvent attacked(GameEventSys::GE_EntityAttacked, nullptr, 7, 9, 2.5f);
    QueuedGameEvent copy;
    ASSERT_TRUE(CopyGameEvent(attacked, copy));
    EXPECT_EQ(copy.otherID, 7u);
    EXPECT_EQ(copy.entityID, 9u);
    EXPECT_FLOAT_EQ(copy.amount, 2.5f);
    EXPECT_EQ(copy.playerID, Player::InvalidID);
}

// A squad in combat asks for a file of mood 0 in its own voice, then mood 1, then tries the
// generic voice in the same two moods. Each case registers a single file, so it proves that this
// file can be reached; it does not compare two of them.
TEST_F(SpeechManagerTest, MissingFilesFallBackToMoodOneThenTheGenericVoice)
{
    const Squad* squad = MakeSquad(kBase, 2);
    Target at;
    at.SetSquad(*squad);
    // The members have no health data: no intense lines.
    SpeechTuning tuning({"vendrake"});
    // Members without health data count as having health 0, which is not below a limit of 0. Any
    // higher limit would turn these lines into intense ones and look for other files.
    ASSERT_TRUE(tuning.LoadText("speech_intense_health_percentage = 0\n", "tuning"));
    struct Case
    {
        const char* file;
        const char* expected;  // the voice folder and file played; null: nothing
    };
    const Case cases[] = {
        {"000_sel_sgt_xxx_xxx_xxx_xxx_xxx_xxx_05", "sgt/select/000_sel_sgt"},  // in combat
        {"100_sel_sgt_xxx_xxx_xxx_xxx_xxx_xxx_05", "sgt/select/100_sel_sgt"},  // mood 1
        {"000_sel_rif_xxx_xxx_xxx_xxx_xxx_xxx_05", "rif/select/000_sel_rif"},  // voice B
        {"100_sel_rif_xxx_xxx_xxx_xxx_xxx_xxx_05", "rif/select/100_sel_rif"},  // B in mood 1
        {"200_sel_sgt_xxx_xxx_xxx_xxx_xxx_xxx_05", nullptr},                   // stealthed only
    };
    for (const Case& c : cases)
    {
        // Built anew for each case, so that no file, cool-down or log line of an earlier case
        // remains. It must exist before the selection below changes, or it would not hear of it.
        SpeechManager manager(m_world.get(), m_world->GetPlayerAt(0), tuning, 4, m_selection);
        manager.GetFileSelector().AddFile(c.file);
        // An attack recorded at the squad's own position makes it count as being in combat, which
        // selects the files starting with 000.
        manager.GetCombatZones().AddAttack(at.GetPosition());  // the squad is in combat
        m_selection.Select({squad->GetMemberIDs().front()}, 1);
        manager.Frame(0.1f);
        if (c.expected == nullptr)
        {
            EXPECT_TRUE(manager.GetLog().empty()) << c.file;
            // A line with no file at all is counted as dropped and does not wait in the queue for
            // another try.
            EXPECT_EQ(manager.GetCounts().dropped, 1u);
            continue;
        }
        ASSERT_EQ(manager.GetLog().size(), 1u) << c.file;
        EXPECT_NE(manager.GetLog().front().path.find(c.expected), std::string::npos)
            << manager.GetLog().front().path;
    }
}

TEST_F(SpeechManagerTest, IntenseLinesInCombatAndTheirFallBack)
{
    const Squad* squad = MakeSquad(kBase, 2);
    Target at;
    at.SetSquad(*squad);
    // Health 0 of no health data is below any intense percentage above 0.
    for (const auto& [fallback, file] : {std::pair{"0", "010_sel_sgt_xxx_xxx_xxx_xxx_xxx_xxx_07"},
                                         std::pair{"1", "000_sel_sgt_xxx_xxx_xxx_xxx_xxx_xxx_07"}})
    {
        SpeechTuning tuning({"vendrake"});
        ASSERT_TRUE(tuning.LoadText(std::string("speech_intense_health_percentage = 1\n"
                                                "speech_intense_fallback_percentage = ") +
                                        fallback,
                                    "tuning"));
        SpeechManager manager(m_world.get(), m_world->GetPlayerAt(0), tuning, 4, m_selection);
        manager.SetRandomSeed(3);
        // Both files are registered in both passes. The path therefore shows which kind of line
        // was asked for, not merely which file happened to exist.
        manager.GetFileSelector().AddFile("010_sel_sgt_xxx_xxx_xxx_xxx_xxx_xxx_07");
        manager.GetFileSelector().AddFile("000_sel_sgt_xxx_xxx_xxx_xxx_xxx_xxx_07");
        manager.GetCombatZones().AddAttack(at.GetPosition());
        m_selection.Select({squad->GetMemberIDs().front()}, 1);
        manager.Frame(0.1f);
        ASSERT_EQ(manager.GetLog().size(), 1u) << fallback;
        EXPECT_NE(manager.GetLog().front().path.find(file), std::string::npos)
            << manager.GetLog().front().path;
    }
}

TEST_F(SpeechManagerTest, TheFifthChatterWaits)
{
    SpeechManager& manager = Manager();
    manager.GetFileSelector().AddFile("100_cex_hvy_xxx_xxx_xxx_xxx_xxx_che_01");
    const Squad* killer = MakeSquad(kBase, 2);
    const Squad* victim = MakeSquad(kBase + 1, 2, 3.0f);
    // The first pass uses the killer made above and later ones the squad made in that pass, so the
    // five cheers have five different speakers. A shared speaker could hold a line back for
    // another reason than the limit on chatter.
    for (int i = 0; i < 5; ++i)
    {
        // Five killers' cheers in one frame (each its own speaker).
        const Squad* mates = MakeSquad(kBase, 2, 10.0f * static_cast<float>(i + 1));
        QueuedGameEvent kill;
        kill.code = GameEventSys::GE_EntitySyncKillBegin;
        kill.entityID = victim->GetMemberIDs().front();
        kill.otherID = (i == 0 ? killer : mates)->GetMemberIDs().front();
        manager.OnUIGameEvent(kill);
    }
    manager.Frame(0.1f);
    // Four lines play at once, and the fifth is neither dropped nor played: it stays in the queue
    // until a place is free.
    EXPECT_EQ(manager.GetActiveChatterCount(), 4u);
    EXPECT_EQ(manager.GetChatterQueue().GetSize(), 1u);
}

// Events sent from a stepping thread reach the speech only through the intake, and selection
// changes from a UI thread only through the flag; the main thread runs speech frames meanwhile.
TEST_F(SpeechManagerTest, EventsFromAStepThreadAreHandedOver)
{
    SpeechManager& manager = Manager();
    const Squad* ours = MakeSquad(kBase, 2);
    const Squad* theirs = MakeSquad(kBase + 1, 2, 8.0f);
    const uint32_t attacker = theirs->GetMemberIDs().front();
    const uint32_t attacked = ours->GetMemberIDs().front();
    // The fields are set before either thread starts and stay unchanged while they run. The
    // threads below only raise events and the change flag, so the frames can read the selection
    // without a lock.
    m_selection.ids = {attacked};
    m_selection.count = 1;
    std::atomic<bool> done{false};
    std::thread step(
        [&]
        {
            // Marks this thread as stepping the simulation for as long as the events are sent.
            GameEventSys::SimulationScope scope;
            for (int i = 0; i < 2000; ++i)
            {
                EntityAttackedGameEvent event(GameEventSys::GE_EntityAttacked,
                                              m_world->GetPlayerAt(0), attacker, attacked, 1.0f);
                // Goes to the intake and not to OnUIGameEvent. The intake copies ids and numbers,
                // and the main thread takes them out in Frame, so the generators never run on this
                // thread.
                manager.GetIntake().OnGameEvent(event);
            }
            done = true;
        });
    // The UI tells of selection changes on a thread of its own.
    std::thread ui(
        [&]
        {
            for (int i = 0; i < 200; ++i)
            {
                m_selection.NotifySelectionChanged(true);
            }
        });
    int frames = 0;
    // At least three frames run even if the stepping thread is done before the loop begins.
    while (!done || frames < 3)
    {
        manager.Frame(0.05f);
        ++frames;
    }
    step.join();
    ui.join();
    // Runs after both threads have ended, so it picks up whatever was pushed after the last frame
    // of the loop.
    manager.Frame(0.05f);
    EXPECT_GT(manager.GetCombatZones().GetActiveSlots().size(), 0u);
    // Two thousand attacks must not grow the queue beyond its limit.
    EXPECT_LE(manager.GetMainQueue().GetSize(), SpeechQueue::kMaxSize);
}

TEST_F(SpeechManagerTest, ChatterGateSlotsChanceAndSpeakers)
{
    // The low and high ends of each timer are equal and the chances are 0 or 1, so the outcome
    // does not depend on the random numbers. Attacking gets timers of 3 seconds, idle ones of 4,
    // and the last two speakers of a type are remembered.
    SpeechTuning tuning({"vendrake"});
    ASSERT_TRUE(
        tuning.LoadText("speech_max_battle_chatter_speakers = 2\n"
                        "battle_chatter_tuning = {\n"
                        "  { evt = BCT_Attacking, min_freq = { low = 3, high = 3 }, chance = 1 },\n"
                        "  { evt = BCT_Idle, min_freq = { low = 4, high = 4 }, chance = 0 } }\n",
                        "tuning"));
    SpeechManager manager(m_world.get(), m_world->GetPlayerAt(0), tuning, 4);
    // A generator of the test's own, driven directly with TryChatter and Update, so that its
    // timers and speaker lists can be read after each step.
    SpeechGeneratorBC chatter(manager);
    const Squad* a = MakeSquad(kBase, 2);
    const Squad* b = MakeSquad(kBase, 2, 10.0f);
    const Squad* c = MakeSquad(kBase, 2, 20.0f);
    const Squad* single = MakeSquad(kBase, 1, 30.0f);
    auto member = [&](const Squad* s)
    { return m_world->GetEntityFromID(s->GetMemberIDs().front()); };

    // A squad of one has nobody to chatter to, so it is refused before it takes a slot: the next
    // call still finds slot 0 free.
    EXPECT_FALSE(chatter.TryChatter(member(single), BCT_Attacking));
    EXPECT_TRUE(chatter.TryChatter(member(a), BCT_Attacking));
    EXPECT_FLOAT_EQ(chatter.GetTimer(BCT_Attacking, 0), 3.0f);
    EXPECT_FALSE(chatter.TryChatter(member(a), BCT_Attacking));  // a spoke the type recently
    EXPECT_TRUE(chatter.TryChatter(member(b), BCT_Attacking));
    EXPECT_FLOAT_EQ(chatter.GetTimer(BCT_Attacking, 1), 3.0f);
    EXPECT_FALSE(chatter.TryChatter(member(c), BCT_Attacking));  // both slots busy
    // Three seconds bring both timers from 3 to 0. Squad c, refused a moment ago, can then take a
    // slot, and as the third speaker it pushes a out of the list of two.
    chatter.Update(3.0f);
    EXPECT_TRUE(chatter.TryChatter(member(c), BCT_Attacking));
    // The limit 2 drops the oldest speaker.
    EXPECT_EQ(chatter.GetRecentSpeakers(BCT_Attacking),
              (std::vector<uint32_t>{b->GetID(), c->GetID()}));
    // Chance 0 never speaks but still takes a slot.
    EXPECT_FALSE(chatter.TryChatter(member(a), BCT_Idle));
    EXPECT_FLOAT_EQ(chatter.GetTimer(BCT_Idle, 0), 4.0f);
}

TEST_F(SpeechManagerTest, FinishingKillAlwaysCheersAndLogsAreRepeatable)
{
    // Plays six kills through a new manager and returns the paths it logged. The two registered
    // files differ only in their number, so the order of the paths comes from the random choice
    // and has to be the same for the same seed.
    auto run = [&](uint32_t seed)
    {
        SpeechManager manager(m_world.get(), m_world->GetPlayerAt(0), m_tuning, 4);
        manager.SetRandomSeed(seed);
        manager.GetFileSelector().AddFile("100_cex_hvy_xxx_xxx_xxx_xxx_xxx_che_01");
        manager.GetFileSelector().AddFile("100_cex_hvy_xxx_xxx_xxx_xxx_xxx_che_02");
        const Squad* killer = m_world->GetSquadFromID(m_killer);
        const Squad* victim = m_world->GetSquadFromID(m_victim);
        // Lines last one second here, and each pass first moves the audio on by two. The cheer of
        // the previous kill is thus over before the next kill arrives.
        murmel::setPlayLength(1.0f);
        for (int i = 0; i < 6; ++i)
        {
            murmel::update(2.0f);
            ObjectsGameEvent kill(GameEventSys::GE_EntitySyncKillBegin, m_world->GetPlayerAt(0),
                                  victim->GetMemberIDs().front(), killer->GetMemberIDs()[0]);
            manager.GetIntake().OnGameEvent(kill);
            // The long frame moves the manager's own clock on by 40 seconds, so the six kills are
            // well apart and each one gets its cheer.
            manager.Frame(40.0f);
        }
        // The play length belongs to the audio and not to the manager, so it is set back for what
        // runs afterwards.
        murmel::setPlayLength(0.0f);
        std::vector<std::string> paths;
        for (const auto& line : manager.GetLog())
        {
            paths.push_back(line.path);
            EXPECT_EQ(line.event, 42);
            EXPECT_EQ(line.slot, 2);
        }
        return paths;
    };
    m_killer = MakeSquad(kBase, 2)->GetID();
    m_victim = MakeSquad(kBase + 1, 2, 3.0f)->GetID();
    const std::vector<std::string> first = run(11);
    EXPECT_EQ(first.size(), 6u);
    EXPECT_EQ(first, run(11));
}
}  // namespace

namespace
{
// A spoken line of an ability reaches the UI's speech queue through the game event and the
// intake; a line without a string key is not sent; speech off does not stop it.
TEST_F(SpeechManagerTest, PlaySpeechActionPostsToTheUISpeechQueue)
{
    // The action posts its line through the event system instance. The instance is set before the
    // manager of the inner block is built and cleared after that manager is gone, because the
    // object is local to this test.
    GameEventSys events;
    GameEventSys::SetInstance(&events);
    SetOptions({"-nospeech"});
    {
        SpeechManager manager(m_world.get(), m_world->GetPlayerAt(0), m_tuning, 4);
        // The request queue is shared by the whole process, so anything left by an earlier test is
        // taken out first; the count below relies on it.
        SpeechRequestQueue::Instance().TakeAll();
        PlaySpeechAction action;
        action.icon = "vendrake_warden";
        const OwnerPointer owner(m_world->GetPlayerAt(0));
        const ActionExecuteContext context;
        {
            GameEventSys::SimulationScope step;
            // Plain text without a string key. The target check accepts it, but executing the
            // action sends nothing, as there is no key to name the sound by.
            action.speech = LocString(std::u16string_view(u"unlocalised"));
            EXPECT_TRUE(action.CheckTarget(owner, Target()));
            action.Execute(owner, Target(), context);
            // With a key the line is sent: the sound is named "$" followed by the key, "$12041",
            // and the text becomes the subtitle.
            action.speech = LocString(12041, u"Hold the line!");
            action.Execute(owner, Target(), context);
            action.Execute(OwnerPointer(m_world->GetPlayerAt(1)), Target(), context);  // not ours
        }
        // The events wait in the intake until this frame passes them on as requests. It does so
        // although speech is switched off.
        manager.Frame(0.1f);
        // Three executions leave one request: the first had no key and the third belonged to the
        // other player.
        const std::vector<SpeechRequest> requests = SpeechRequestQueue::Instance().TakeAll();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].actorName, "vendrake_warden");
        EXPECT_EQ(requests[0].soundName, "$12041");
        EXPECT_EQ(requests[0].subtitle, u"Hold the line!");
        action.speech = LocString();
        EXPECT_FALSE(action.CheckTarget(owner, Target()));
    }
    GameEventSys::SetInstance(nullptr);
}
}  // namespace

namespace
{
// A request reduced to what the tables below compare: t1 to t4 are the first codes of its four
// tokens as text, empty where a token has none. The event stays -1 when no line was found.
struct QueuedLine
{
    int32_t event = -1;
    uint32_t speaker = 0;
    std::string t1;
    std::string t2;
    std::string t3;
    std::string t4;
};

// What the last request of a queue for the speech event asked for (any event for -1); event
// -1 when there is none.
QueuedLine LastQueued(const SpeechQueue& queue, int32_t event = -1)
{
    QueuedLine line;
    // Walks from the back, where the newest entry is. The values are copied out, so the result
    // stays usable after the queue has changed.
    for (auto it = queue.GetEntries().rbegin(); it != queue.GetEntries().rend(); ++it)
    {
        const SpeechQueueEntry& entry = **it;
        if (event != -1 && entry.event != event)
        {
            continue;
        }
        line.event = entry.event;
        line.speaker = entry.speakerID;
        line.t1 = SpeechCodeText(entry.tokens[0].GetFirst());
        line.t2 = SpeechCodeText(entry.tokens[1].GetFirst());
        line.t3 = SpeechCodeText(entry.tokens[2].GetFirst());
        line.t4 = SpeechCodeText(entry.tokens[3].GetFirst());
        break;
    }
    return line;
}

// Hands the event to the manager at once and answers the newest main-queue line of the
// expected speech event (the announcer may add lines of its own); when none is expected (-1),
// checks that nothing was queued.
QueuedLine HandOver(SpeechManager& manager, const QueuedGameEvent& event, int32_t expected)
{
    // No frame runs between the cases of a table, so the lines of earlier cases stay in the queue.
    // Growth, and not the content, tells whether this event added something.
    const size_t before = manager.GetMainQueue().GetSize();
    manager.OnUIGameEvent(event);
    if (expected < 0)
    {
        EXPECT_EQ(manager.GetMainQueue().GetSize(), before);
        return QueuedLine{};
    }
    EXPECT_GT(manager.GetMainQueue().GetSize(), before);
    return LastQueued(manager.GetMainQueue(), expected);
}

// How many entries of the speech event the queue holds.
size_t CountQueued(const SpeechQueue& queue, int32_t event)
{
    const auto& entries = queue.GetEntries();
    return static_cast<size_t>(std::count_if(entries.begin(), entries.end(),
                                             [event](const auto& e) { return e->event == event; }));
}

// The first id is the unit the event reports on and the second the other party, such as the killer
// or the attacker. For a death it is Event(code, owner of the dead, dead, killer). An id of 0
// stands for none.
QueuedGameEvent Event(int32_t code, uint32_t player, uint32_t entity = 0, uint32_t other = 0)
{
    QueuedGameEvent event;
    event.code = code;
    event.playerID = player;
    event.entityID = entity;
    event.otherID = other;
    return event;
}

// Battle chatter rules over two armies near each other, with every gate open (chance 1, no
// timer, no recent-speaker limit): who speaks which line, and who stays silent.
TEST_F(SpeechManagerTest, ChatterOfDeathsDownedIdlePushesAndExpressions)
{
    m_blueprints.Write(
        "Ability/flare.attr",
        "ability_bag = { ui = { speech = { speech_code_3 = { codes = { \"flr\" } } } } }\n");
    ASSERT_TRUE(m_blueprints.Load());
    const PropertyBagGroup* flare = PropertyBagGroupManager::Instance()->GetGroup("ability\\flare");
    ASSERT_NE(flare, nullptr);
    SpeechTuning tuning({"vendrake"});
    std::string chatter = "speech_max_battle_chatter_speakers = 0\nbattle_chatter_tuning = {\n";
    // A type left out of the text would keep its default chance and timer, so the types this test
    // needs are each listed. Equal ends of 0 mean the timer never holds a line back.
    for (const char* type : {"BCT_Expression", "BCT_Idle", "BCT_InfantryPushed", "BCT_Casualty",
                             "BCT_LOSMove", "BCT_Ability"})
    {
        chatter += std::string("  { evt = ") + type +
                   ", min_freq = { low = 0, high = 0 }, chance = 1 },\n";
    }
    ASSERT_TRUE(tuning.LoadText(chatter + "}\n", "tuning"));
    SpeechManager manager(m_world.get(), m_world->GetPlayerAt(0), tuning, 4);
    // Our squad stands at x 10 and 11 and theirs at 14 and 15, close enough to notice each other.
    // The lone unit at 40 is away from both.
    const Squad* ours = MakeSpawnedSquad(kBase, 2, 10.0f);
    const Squad* theirs = MakeSpawnedSquad(kBase + 1, 2, 14.0f);
    const Squad* lone = MakeSpawnedSquad(kBase, 1, 40.0f);
    // A chatter line may come from any suitable member of the squad, so the tests check membership
    // and not one exact id.
    auto isMember = [](const Squad* squad, uint32_t id)
    {
        const auto& members = squad->GetMemberIDs();
        return std::find(members.begin(), members.end(), id) != members.end();
    };
    QueuedGameEvent expression = Event(kGameEventSpeechExpression, kBase);
    expression.target.SetSquad(*ours);
    expression.codes = SpeechLiteral("hrr");
    QueuedGameEvent idle = Event(GameEventSys::GE_SquadIdle, kBase);
    idle.squadID = ours->GetID();
    QueuedGameEvent loneIdle = idle;
    loneIdle.squadID = lone->GetID();
    // The kind says what sort of owner used the ability, here a squad, and squadID says which. The
    // two variants below each change what should silence it: the player is the local one, or there
    // is no blueprint to take a code from.
    QueuedGameEvent ability = Event(GameEventSys::GE_AbilityExecuted, kBase + 1);
    ability.kind = ConstOwnerPointer::OP_Squad;
    ability.squadID = theirs->GetID();
    ability.blueprint = flare;
    QueuedGameEvent ourAbility = ability;
    ourAbility.playerID = kBase;
    ourAbility.squadID = ours->GetID();
    QueuedGameEvent silentAbility = ability;
    silentAbility.blueprint = nullptr;
    struct Case
    {
        const char* what;
        QueuedGameEvent event;
        int32_t line;            // -1: nothing new is queued
        const Squad* speakerOf;  // the speaker is one of its members
        const char* t4;
    } cases[] = {
        {"our unit downed: the attacker gloats, ungated",
         Event(GameEventSys::GE_EntityUnconscious, kBase, Member(ours), Member(theirs)), 42, theirs,
         "pos"},
        {"their unit downed: one of theirs nearby laments",
         Event(GameEventSys::GE_EntityUnconscious, kBase + 1, Member(theirs, 1), Member(ours, 1)),
         42, theirs, "neg"},
        {"an idle squad with an enemy in the match", idle, 38, ours, "nno"},
        {"a lone squad never chatters", loneIdle, -1, nullptr, ""},
        {"pushed aside by an enemy",
         Event(kGameEventInfantryPushed, kBase, Member(theirs), Member(ours, 1)), 46, ours, "nno"},
        {"an expression carries its code", expression, 42, ours, "hrr"},
        {"a casualty", Event(GameEventSys::GE_EntityKilled, kBase, Member(ours), Member(theirs)),
         39, ours, ""},
        {"another player's squad calls its ability", ability, 44, theirs, "ass"},
        {"the local player's own ability: no chatter", ourAbility, -1, nullptr, ""},
        {"an ability without a speech code", silentAbility, -1, nullptr, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const size_t before = manager.GetChatterQueue().GetSize();
        manager.OnUIGameEvent(c.event);
        if (c.line < 0)
        {
            EXPECT_EQ(manager.GetChatterQueue().GetSize(), before);
            continue;
        }
        ASSERT_EQ(manager.GetChatterQueue().GetSize(), before + 1);
        const QueuedLine line = LastQueued(manager.GetChatterQueue());
        EXPECT_EQ(line.event, c.line);
        EXPECT_TRUE(isMember(c.speakerOf, line.speaker));
        EXPECT_EQ(line.t4, c.t4);
    }
    // No enemy left in the match: an idle squad keeps quiet.
    m_world->GetPlayerAt(1)->RestoreOutcome(true, 0, false, false);
    const size_t before = manager.GetChatterQueue().GetSize();
    manager.OnUIGameEvent(idle);
    EXPECT_EQ(manager.GetChatterQueue().GetSize(), before);
}

// A loaded campaign: the won match of a campaign marked complete is not announced (the
// campaign's own ending follows), and idle chatter names the progress of its current planet.
TEST_F(SpeechManagerTest, ALoadedCampaignsEndingAndProgress)
{
    SpeechTuning tuning({"vendrake"});
    ASSERT_TRUE(
        tuning.LoadText("speech_max_battle_chatter_speakers = 0\n"
                        "battle_chatter_tuning = { { evt = BCT_Idle, min_freq = { low = "
                        "0, high = 0 }, chance = 1 } }\n",
                        "tuning"));
    testsupport::CampaignDataFolder data;
    ASSERT_TRUE(data.IsMounted());
    data.Write("campaign/tc/planets.lua",
               R"(planets = { { id = "Cinder", locations = { { id = "Ridge" } } } })");
    CampaignManager::Create();
    // Builds a campaign state and makes it the current one, replacing the one before. The planets
    // are loaded under the id before planet 0 is chosen, since the rating is written to the
    // current planet.
    const auto load = [](bool complete)
    {
        auto state = std::make_unique<CampaignState>(
            nullptr, CampaignManager::Instance()->GetRandom(), true);
        state->SetCampaignId("tc");
        state->LoadCampaignPlanets("tc");
        state->ChangePlanet(0);
        if (CampaignPlanet* planet = state->GetCurrentPlanet())
        {
            planet->vyrmidRating = 12;  // 0.6 of the way
        }
        if (complete)
        {
            state->SetCompleteExtended(1, 2, 3);
        }
        CampaignManager::Instance()->SetCurrentState(std::move(state));
    };
    const QueuedGameEvent won = Event(GameEventSys::GE_PlayerWin, kBase);
    load(true);
    // The same win is sent twice with different campaigns loaded. For the complete one nothing may
    // be queued; for the other the announcer adds event 50 with "won".
    HandOver(Manager(), won, -1);
    load(false);
    EXPECT_EQ(HandOver(Manager(), won, 50).t4, "won");

    SpeechManager manager(m_world.get(), m_world->GetPlayerAt(0), tuning, 2);
    const Squad* ours = MakeSpawnedSquad(kBase, 2, 10.0f);
    MakeSpawnedSquad(kBase + 1, 2, 14.0f);
    QueuedGameEvent idle = Event(GameEventSys::GE_SquadIdle, kBase);
    idle.squadID = ours->GetID();
    manager.OnUIGameEvent(idle);
    // A rating of 12 is 0.6 of the way, yet the code is "050" and not "060": progress is spoken in
    // steps, and the value is brought down to the step below it.
    EXPECT_EQ(LastQueued(manager.GetChatterQueue(), 38).t3, "050");

    // No campaign loaded: no progress code.
    CampaignManager::Destroy();
    // A first code of -1 means the token is empty, so a match without a campaign adds nothing to
    // the line.
    EXPECT_EQ(GetCampaignSpeechToken().GetFirst(), -1);
}

// A hold that names the squads it holds.
class HoldingSquads : public HoldExt
{
public:
    explicit HoldingSquads(EntityController& controller) : HoldExt(controller) {}
    // Returns what the test put into held, so a unit or building can hold squads without any
    // loading taking place.
    std::vector<uint32_t> GetHeldSquadIDs() const override { return held; }
    std::vector<uint32_t> held;
};

// Unit events of the local player's squads: obstacles, downed and revived units, vehicle lines,
// a lone unit falling, and warnings of enemy shells and of actions near a squad of ours.
TEST_F(SpeechManagerTest, UnitEventsOfOurSquads)
{
    m_blueprints.Write("Upgrade/armour.attr",
                       "upgrade_bag = { speech = { speech_code_3 = { codes = { \"arm\" } } } }\n");
    ASSERT_TRUE(m_blueprints.Load());
    // The distances decide who answers. Ours is at x 10 and 11, the lone unit at 20 and theirs at
    // 50 and 51, each at z 10.
    const Squad* ours = MakeSpawnedSquad(kBase, 2, 10.0f);
    const Squad* lone = MakeSpawnedSquad(kBase, 1, 20.0f);
    const Squad* theirs = MakeSpawnedSquad(kBase + 1, 2, 50.0f);
    QueuedGameEvent vehicle = Event(kGameEventSpeechVehicle, kBase);
    vehicle.target.SetSquad(*ours);
    vehicle.codes = SpeechLiteral("eng");
    QueuedGameEvent falling = Event(kGameEventEntityCommand, kBase, Member(lone));
    falling.kind = 40;
    QueuedGameEvent fallingInSquad = Event(kGameEventEntityCommand, kBase, Member(ours, 1));
    fallingInSquad.kind = 40;
    QueuedGameEvent shells = Event(GameEventSys::GE_ArtilleryFired, kBase + 1, Member(theirs));
    // The near shells land at (12, 12), a little over 2 units from our member at (11, 10). The far
    // ones at (60, 60) are about 64 units from the lone unit, the nearest of ours, and must stay
    // silent.
    shells.target.SetPosition({12.0f, 0.0f, 12.0f});
    QueuedGameEvent farShells = shells;
    farShells.target.SetPosition({60.0f, 0.0f, 60.0f});
    QueuedGameEvent warning = Event(kGameEventSpeechWarning, Player::InvalidID);
    // One unit from the lone unit at x 20 and ten from our nearest other member at x 11, so it is
    // the lone squad that gives the warning.
    warning.target.SetPosition({21.0f, 0.0f, 10.0f});
    warning.amount = 3.0f;
    warning.codes = SpeechLiteral("gas");
    // A structure of theirs destroyed by one of ours: named as guarded.
    const Entity* ruin =
        m_world->CreateEntity(PropertyBagGroupManager::Instance()->GetGroup("ebps\\keep"),
                              kBase + 1, {55.0f, 0.0f, 5.0f});
    const QueuedGameEvent destroyed =
        Event(GameEventSys::GE_EntityKilled, kBase + 1, ruin->GetID(), Member(ours));
    // An upgrade of a building of ours that holds our squad: that squad announces it.
    Entity* bunker = m_world->CreateEntity(
        PropertyBagGroupManager::Instance()->GetGroup("ebps\\keep"), kBase, {15.0f, 0.0f, 5.0f});
    // The building itself does not speak about its upgrade. Holding our squad is what gives the
    // line a speaker, so the case expects that squad's id.
    simtest::Install<HoldingSquads>(*bunker->GetController()).held = {ours->GetID()};
    QueuedGameEvent upgraded = Event(GameEventSys::GE_UpgradeComplete, kBase, bunker->GetID());
    upgraded.blueprint = PropertyBagGroupManager::Instance()->GetGroup("upgrade\\armour");
    // The speaker is a squad id in most rows, but the revived unit speaks for itself, so that row
    // expects the id of the entity. Empty tokens are compared as well, which catches a code put
    // into the wrong place.
    struct Case
    {
        const char* what;
        QueuedGameEvent event;
        int32_t line;  // -1: nothing new is queued
        uint32_t speaker;
        const char* t1;
        const char* t2;
        const char* t4;
    } cases[] = {
        {"no way found", Event(StateMove::kGameEventCantPath, kBase, Member(ours)), 18,
         ours->GetID(), "rfl", "", ""},
        {"a unit downed",
         Event(GameEventSys::GE_EntityUnconscious, kBase, Member(ours), Member(theirs)), 19,
         ours->GetID(), "hvy", "veh", "snn"},
        {"a unit revived", Event(GameEventSys::GE_EntityRevived, kBase, Member(ours, 1), 77), 28,
         Member(ours, 1), "hvy", "", "rev"},
        {"a vehicle line", vehicle, 20, ours->GetID(), "rfl", "", "eng"},
        {"a lone unit falls", falling, 19, lone->GetID(), "rfl", "fal", "inn"},
        {"a unit of a larger squad falls", fallingInSquad, -1, 0, "", "", ""},
        {"enemy shells near us", shells, 32, ours->GetID(), "art", "", ""},
        {"enemy shells far away", farShells, -1, 0, "", "", ""},
        {"an action's warning", warning, 32, lone->GetID(), "", "gas", ""},
        {"their structure destroyed", destroyed, 22, ours->GetID(), "hvy", "gud", "nno"},
        {"our building's upgrade", upgraded, 30, ours->GetID(), "", "arm", "com"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const QueuedLine line = HandOver(Manager(), c.event, c.line);
        if (c.line < 0)
        {
            continue;
        }
        EXPECT_EQ(line.event, c.line);
        EXPECT_EQ(line.speaker, c.speaker);
        EXPECT_EQ(line.t1, c.t1);
        EXPECT_EQ(line.t2, c.t2);
        EXPECT_EQ(line.t4, c.t4);
    }
}
}  // namespace

namespace
{
// The announcer: an ally's downed, revived and spotting units, the local player's tiers and
// abilities (a squad's ended ability is its own line, a refunded one is silent).
TEST_F(SpeechManagerTest, AnnouncerOfAlliesTiersAndAbilities)
{
    m_blueprints.Write(
        "Ability/flare.attr",
        "ability_bag = { ui = { speech = { speech_code_3 = { codes = { \"flr\" } } } } }\n");
    ASSERT_TRUE(m_blueprints.Load());
    const PropertyBagGroup* flare = PropertyBagGroupManager::Instance()->GetGroup("ability\\flare");
    ASSERT_NE(flare, nullptr);
    // Puts both players into team 0 and works the teams out again, so that the events of the
    // second player are those of an ally.
    m_setup.SetPlayerMap({{0, kBase, 0}, {1, kBase + 1, 0}});
    m_world->GetAlliance().UpdateGameTeams(m_setup, false);
    const Squad* ours = MakeSquad(kBase, 2);
    const Squad* allied = MakeSquad(kBase + 1, 2, 5.0f);
    QueuedGameEvent tier = Event(GameEventSys::GE_CustomUIEvent, kBase);
    // A custom event of kind 4 reports a tier in its value. The value 7 is above the highest
    // spoken tier, so the line says "4".
    tier.kind = 4;
    tier.value = 7;
    QueuedGameEvent activated = Event(AbilityEvent::kActivated, kBase);
    activated.blueprint = flare;
    QueuedGameEvent ended = Event(AbilityEvent::kEnded, kBase);
    ended.blueprint = flare;
    // The squad id makes this a squad's ability, spoken as event 15. The activated event above has
    // none and goes to the announcer as event 51.
    ended.squadID = ours->GetID();
    QueuedGameEvent refunded = ended;
    // The value 1 marks the end as a refund. It is the one field that differs from the spoken
    // case, so the silence can be put down to it.
    refunded.value = 1;
    struct Case
    {
        const char* what;
        QueuedGameEvent event;
        int32_t line;  // -1: nothing new is queued
        const char* t2;
        const char* t3;
        const char* t4;
    } cases[] = {
        {"an ally's unit downed",
         Event(GameEventSys::GE_EntityUnconscious, kBase + 1, Member(allied), Member(ours)), 57,
         "hvy", "", "yes"},
        {"an ally's unit revived by another",
         Event(GameEventSys::GE_EntityRevived, kBase + 1, Member(allied, 1), 99), 68, "", "snn",
         "ars"},
        {"an ally's unit spots one of ours",
         Event(GameEventSys::GE_EntitySpottedTarget, kBase + 1, Member(allied), Member(ours, 1)),
         56, "rfl", "", "own"},
        {"a tier reached, capped at 4", tier, 48, "ti", "4", ""},
        {"a player ability activated", activated, 51, "flr", "", "com"},
        {"a refunded ability is silent", refunded, -1, "", "", ""},
        {"a squad ability ended", ended, 15, "flr", "", "com"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const QueuedLine line = HandOver(Manager(), c.event, c.line);
        if (c.line < 0)
        {
            continue;
        }
        EXPECT_EQ(line.event, c.line);
        EXPECT_EQ(line.t2, c.t2);
        EXPECT_EQ(line.t3, c.t3);
        EXPECT_EQ(line.t4, c.t4);
    }
}
}  // namespace

namespace
{
// Ability and camouflage-stance orders are acknowledged when the command proxy resolved what
// they use; an ability without a speech code, or none resolved, is silent. The announcer tells
// of a player ability ordered and of wargear picked up, unless it is consumable. A move into
// object cover names the cover.
TEST_F(SpeechManagerTest, AbilityAndStanceOrders)
{
    m_blueprints.Write(
        "Ability/flare.attr",
        "ability_bag = { ui = { speech = { speech_code_3 = { codes = { \"flr\" } } } } }\n");
    // The bag exists but names no speech code, which is a different case from an order whose
    // ability could not be resolved at all. Both must be silent.
    m_blueprints.Write("Ability/quiet.attr", "ability_bag = {}\n");
    m_blueprints.Write("EBPs/wall.attr",
                       "entity_blueprint_ext = { art_name = \"x\" }\n"
                       "obj_cover_ext = { is_obj_cover = true }\n"
                       "ui_ext = { speech = { speech_code_cover = { codes = { \"wal\" } } } }\n");
    m_blueprints.Write("wargear/wargear/charm.attr", "wargear = { type = \"armour\" }\n");
    m_blueprints.Write("wargear/wargear/salve.attr", "wargear = { type = \"consumable\" }\n");
    ASSERT_TRUE(m_blueprints.Load());
    const PropertyBagGroupManager& database = *PropertyBagGroupManager::Instance();
    // This test selects nothing, so no squad has been named to acknowledge, and orders to either
    // squad are answered. With a selection, orders to the other squad would be silent.
    const Squad* first = MakeSquad(kBase, 2);
    const Squad* second = MakeSquad(kBase, 2, 5.0f);
    // Builds a squad order as the command proxy would report it. A null blueprint name leaves the
    // ability unresolved; a name is looked up in the loaded database.
    auto order = [&](const Squad* squad, uint32_t command, const char* blueprint)
    {
        QueuedGameEvent event = Event(kGameEventSquadCommand, kBase);
        event.squadID = squad->GetID();
        event.kind = static_cast<int32_t>(command);
        event.blueprint = blueprint != nullptr ? database.GetGroup(blueprint) : nullptr;
        return event;
    };
    QueuedGameEvent playerOrder = Event(kGameEventPlayerCommand, kBase);
    playerOrder.kind = static_cast<int32_t>(PCMD_Ability);
    playerOrder.blueprint = database.GetGroup("ability\\flare");
    auto pickUp = [&](const Squad* squad, const char* wargear)
    {
        QueuedGameEvent event = Event(GameEventSys::GE_WargearAcquired, kBase);
        event.squadID = squad->GetID();
        event.blueprint = database.GetGroup(wargear);
        return event;
    };
    // The stance row uses the ability without a speech code and still expects "hfr". A stance
    // order needs its ability to be resolved but does not take the spoken code from it.
    struct Case
    {
        const char* what;
        QueuedGameEvent event;
        int32_t line;  // -1: nothing new is queued
        const char* t1;
        const char* t2;
        const char* t4;
    } cases[] = {
        {"an ability without a code", order(first, SCMD_Ability, "ability\\quiet"), -1, "", "", ""},
        {"an ability not resolved", order(first, SCMD_Ability, nullptr), -1, "", "", ""},
        {"an ability", order(first, SCMD_Ability, "ability\\flare"), 0, "rfl", "flr", "ass"},
        {"a camouflage stance", order(second, SCMD_SetCamouflageStance, "ability\\quiet"), 0, "hfr",
         "", ""},
        {"a player ability ordered", playerOrder, 51, "", "flr", "ass"},
        {"consumable wargear picked up", pickUp(first, "wargear\\wargear\\salve"), -1, "", "", ""},
        // The squad acknowledges, the announcer tells of it.
        {"wargear picked up", pickUp(first, "wargear\\wargear\\charm"), 64, "rfl", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const QueuedLine line = HandOver(Manager(), c.event, c.line);
        if (c.line < 0)
        {
            continue;
        }
        EXPECT_EQ(line.event, c.line);
        EXPECT_EQ(line.t1, c.t1);
        EXPECT_EQ(line.t2, c.t2);
        EXPECT_EQ(line.t4, c.t4);
    }
    // A move into a wall's cover names the wall's cover code.
    BlueprintAccessImpl access;
    // Set just for the move into cover, and cleared at the end of the test because the object is
    // local.
    BlueprintAccess::SetInstance(&access);
    const Entity* wall =
        m_world->CreateEntity(database.GetGroup("ebps\\wall"), kBase, {3.0f, 0.0f, 3.0f});
    QueuedGameEvent move = order(second, SCMD_Move, nullptr);
    move.target.SetEntity(*wall);
    Manager().OnUIGameEvent(move);
    // The order's newest entry is at the back of the queue. The cover code sits in the third
    // token, which the table above does not compare.
    const SpeechQueueEntry& moved = *Manager().GetMainQueue().GetEntries().back();
    EXPECT_EQ(moved.event, 9);
    EXPECT_EQ(SpeechCodeText(moved.tokens[2].GetFirst()), "wal");
    BlueprintAccess::SetInstance(nullptr);
}
}  // namespace

namespace
{
// Gives a unit an element number of the test's choosing. It answers to the id of the element
// extension and is an ElementRecord as well, so code that looks the extension up by id can read
// the number from it.
class ElementStandIn : public EntityExtension, public ElementRecord
{
public:
    explicit ElementStandIn(EntityController& controller) : EntityExtension(controller, EXTF_None)
    {
    }
    int32_t GetExtensionID() const override { return EXTID_Element; }
    const char* GetName() const override { return "ElementStandIn"; }
    int32_t GetElementID() const override { return element; }
    int32_t element = 0;
};

// A flank element lost: a member of another element names the open side, unless the element
// has a living member left; a unit going down says nothing; a unit without squad that fights
// answers fire itself.
TEST_F(SpeechManagerTest, LostFlanksUnitsGoingDownAndLoneFighters)
{
    SpeechTuning tuning({"vendrake"});
    ASSERT_TRUE(tuning.LoadText(
        "speech_max_battle_chatter_speakers = 0\nbattle_chatter_tuning = {\n"
        "  { evt = BCT_Casualty, min_freq = { low = 0, high = 0 }, chance = 1 },\n"
        "  { evt = BCT_FlankKilled, min_freq = { low = 0, high = 0 }, chance = 1 } }\n",
        "tuning"));
    SpeechManager manager(m_world.get(), m_world->GetPlayerAt(0), tuning, 4);
    // Makes one member for each number in the list, in that order. Member 0 thus always has the
    // first number, and it is the one flankLines reports killed.
    auto withElements = [&](std::initializer_list<int32_t> elements, float x)
    {
        const Squad* squad = MakeSpawnedSquad(kBase, static_cast<int>(elements.size()), x);
        size_t i = 0;
        for (int32_t element : elements)
        {
            Entity* member = m_world->GetEntityFromID(Member(squad, i++));
            simtest::Install<ElementStandIn>(*member->GetController()).element = element;
        }
        return squad;
    };
    const Squad* theirs = MakeSpawnedSquad(kBase + 1, 2, 40.0f);
    auto flankLines = [&](const Squad* squad)
    {
        std::vector<std::pair<uint32_t, std::string>> lines;
        // Only the event is sent, so the victim is still a member and flagged alive when the rule
        // runs. It must not count as the living member that keeps the flank covered.
        manager.OnUIGameEvent(
            Event(GameEventSys::GE_EntityKilled, kBase, Member(squad), Member(theirs)));
        // Collects the flank lines of the whole queue, including those of earlier calls. The later
        // checks therefore expect the size to stay at 1 and not to be 0.
        for (const auto& entry : manager.GetChatterQueue().GetEntries())
        {
            if (entry->event == 40)
            {
                lines.emplace_back(entry->speakerID, SpeechCodeText(entry->tokens[3].GetFirst()));
            }
        }
        return lines;
    };
    // The victim has element 2, and the next member, of element 0, names the open side as "lef".
    const Squad* left = withElements({2, 0, 1}, 0.0f);
    EXPECT_EQ(flankLines(left),
              (std::vector<std::pair<uint32_t, std::string>>{{Member(left, 1), "lef"}}));
    const Squad* covered = withElements({3, 3, 0}, 10.0f);
    EXPECT_EQ(flankLines(covered).size(), 1u);  // no new line: the flank still stands
    const Squad* downed = withElements({3, 0}, 20.0f);
    // The only possible speaker is made unconscious, so the lost flank goes unmentioned although
    // no one is left to hold it.
    simtest::Install<simtest::FakeHealth>(
        *m_world->GetEntityFromID(Member(downed, 1))->GetController())
        .unconscious = true;
    EXPECT_EQ(flankLines(downed).size(), 1u);  // the mate is going down

    Entity* gunner =
        m_world->CreateEntity(PropertyBagGroupManager::Instance()->GetGroup("ebps\\rifleman"),
                              kBase, {30.0f, 0.0f, 30.0f});
    gunner->SetEntityFlag(Entity::EF_Alive);
    m_world->SpawnEntity(*gunner, {30.0f, 0.0f, 30.0f});
    const QueuedGameEvent shot =
        Event(GameEventSys::GE_EntityAttacked, kBase, gunner->GetID(), Member(theirs));
    // The same shot is sent twice. Before the gunner has a combat extension it does not count as a
    // fighter and stays silent; afterwards it answers with its own entity id, as it has no squad
    // to speak for it.
    Manager().OnUIGameEvent(shot);
    EXPECT_EQ(LastQueued(Manager().GetMainQueue(), 23).event, -1);  // it has no weapons
    simtest::Install<simtest::FakeEntityCombat>(*gunner->GetController());
    Manager().OnUIGameEvent(shot);
    const QueuedLine line = LastQueued(Manager().GetMainQueue(), 23);
    EXPECT_EQ(line.speaker, gunner->GetID());
    EXPECT_EQ(line.t2, "rfl");  // the attacker's squad
}
}  // namespace

namespace
{
// The manager observes the UI selection: it attaches for its life, a change to a non-empty
// selection (told on any thread) is spoken at the next frame and only once, and clearing the
// selection says nothing. The group token counts the selected units.
TEST_F(SpeechManagerTest, SelectionChangesAreSpokenAtTheNextFrame)
{
    {
        // Lives only in this block, to show that the constructor attaches to the selection and the
        // destructor detaches. A manager that stayed attached would be notified after its death.
        SpeechManager other(m_world.get(), m_world->GetPlayerAt(0), m_tuning, 4, m_selection);
        EXPECT_EQ(m_selection.GetObserverCount(), 1u);
    }
    EXPECT_EQ(m_selection.GetObserverCount(), 0u);
    const Squad* lone = MakeSquad(kBase, 1);
    Manager();
    // An empty selection is told to the manager too, but it must not raise the flag, or the next
    // frame would try to speak for nobody.
    m_selection.Select({}, 0);
    EXPECT_FALSE(Manager().IsSelectionChanged());
    m_selection.ids = {Member(lone)};
    m_selection.count = 1;
    // Joined at once, so the flag is surely set when it is read below. The notification itself
    // speaks nothing; the log is filled by the frame.
    std::thread ui([&] { m_selection.NotifySelectionChanged(true); });
    ui.join();
    EXPECT_TRUE(Manager().IsSelectionChanged());
    Frame();
    EXPECT_FALSE(Manager().IsSelectionChanged());
    EXPECT_EQ(LoggedEvents(), (std::vector<int32_t>{11}));
    // The flag was cleared when the line was spoken, so another frame without a new change adds
    // nothing.
    Frame();
    EXPECT_EQ(LoggedEvents().size(), 1u);
    // One unit among three selected speaks for a group.
    for (const auto& [units, group] : {std::pair{1, "inn"}, std::pair{3, "snn"}})
    {
        m_selection.ids = {Member(lone)};
        m_selection.count = units;
        // Called directly and without a frame, so the line stays in the queue where its tokens can
        // be read. The third token depends on the unit count: "inn" for 1 and "snn" for 3,
        // although the selected id is the same.
        Manager().SpeakSelection(true);
        EXPECT_EQ(LastQueued(Manager().GetMainQueue(), 11).t3, group) << units;
        EXPECT_EQ(Manager().GetSelectionCount(), units);
    }
    // With speech off a change is noted but never spoken.
    SetOptions({"-nospeech"});
    SpeechManager off(m_world.get(), m_world->GetPlayerAt(0), m_tuning, 4, m_selection);
    m_selection.Select({Member(lone)}, 1);
    off.Frame(0.1f);
    EXPECT_TRUE(off.GetLog().empty());
}

// Who speaks for a selection: the most expensive squad new to it, else the most expensive of
// all (the earlier on a tie); the squads a selected hold holds; a structure when no squad of
// ours may speak.
TEST_F(SpeechManagerTest, SelectionOfSeveralSquadsHoldsAndStructures)
{
    const std::string speech =
        "squad_ui_ext = { speech = { speaker_specific = { codes = { \"sgt\" } } } }\n";
    m_blueprints.Write("SBPs/heavies.attr",
                       "squad_loadout_ext = { unit_list = { { type = \"ebps\\costly\", max = 2, "
                       "num = 2 } } }\nsquad_formation_ext = {}\n" +
                           speech);
    // This cost of 300 is what makes the squads expensive. The rifles' blueprint has no cost, so a
    // squad of them loses the comparison.
    m_blueprints.Write("EBPs/costly.attr",
                       "entity_blueprint_ext = { art_name = \"x\" }\n"
                       "cost_ext = { time_cost = { cost = { requisition = 300 } } }\n");
    ASSERT_TRUE(m_blueprints.Load());
    // Set for the length of the test and cleared at its end, because the object is local and the
    // instance is shared.
    BlueprintAccessImpl access;
    BlueprintAccess::SetInstance(&access);
    auto heavies = [&](float x)
    {
        Squad* squad = m_world->CreateSquad(
            PropertyBagGroupManager::Instance()->GetGroup("sbps\\heavies"), kBase);
        Entity* entity = m_world->CreateEntity(
            PropertyBagGroupManager::Instance()->GetGroup("ebps\\costly"), kBase, {x, 0.0f, 0.0f});
        entity->SetEntityFlag(Entity::EF_Alive | Entity::EF_Spawned);
        squad->AddEntity(*entity);
        return squad;
    };
    const Squad* cheap = MakeSquad(kBase, 1);
    const Squad* dear = heavies(10.0f);
    const Squad* dearToo = heavies(20.0f);
    const Squad* theirs = MakeSquad(kBase + 1, 1, 30.0f);
    Entity* keep = m_world->CreateEntity(
        PropertyBagGroupManager::Instance()->GetGroup("ebps\\keep"), kBase, {5.0f, 0.0f, 5.0f});
    keep->SetEntityFlag(Entity::EF_Alive | Entity::EF_Spawned);
    Entity* bunker = m_world->CreateEntity(
        PropertyBagGroupManager::Instance()->GetGroup("ebps\\keep"), kBase, {8.0f, 0.0f, 8.0f});
    bunker->SetEntityFlag(Entity::EF_Alive | Entity::EF_Spawned);
    simtest::Install<HoldingSquads>(*bunker->GetController()).held = {cheap->GetID()};
    // The rows build on each other and their order must be kept. After row one the cheap squad and
    // the first dear one are known, so in row two only the second dear one is new. Row three
    // repeats the selection, nothing is new, and the tie at equal cost goes to the earlier.
    struct Case
    {
        const char* what;
        std::vector<uint32_t> selected;
        const Squad* speaker;  // the acknowledging squad; null: none
        bool structureLine;
    } cases[] = {
        {"the most expensive of a new selection", {Member(cheap), Member(dear)}, dear, false},
        {"the one squad new to it", {Member(cheap), Member(dear), Member(dearToo)}, dearToo, false},
        {"none new: the earlier of the dearest",
         {Member(cheap), Member(dear), Member(dearToo)},
         dear,
         false},
        {"a hold stands for the squads it holds", {bunker->GetID()}, cheap, false},
        {"another player's squad and a structure", {Member(theirs), keep->GetID()}, nullptr, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_selection.ids = c.selected;
        m_selection.count = static_cast<int32_t>(c.selected.size());
        Manager().SpeakSelection(true);
        EXPECT_EQ(Manager().GetAcknowledgingSquad(), c.speaker);
        const QueuedLine line = LastQueued(Manager().GetMainQueue());
        EXPECT_EQ(line.event, 11);
        // A structure speaks under its entity id and a squad under its squad id. The structure
        // case is tested first, since its row has no squad to take an id from.
        EXPECT_EQ(line.speaker, c.structureLine ? keep->GetID() : c.speaker->GetID());
    }
    BlueprintAccess::SetInstance(nullptr);
}

// A stand-in use of an ability whose status the test sets.
class StatusAbility : public Ability
{
public:
    // The blueprint must have an ability bag, because the result of the lookup is dereferenced for
    // the base class. The status is fixed for the object's life, so a test that needs another one
    // adds a new object.
    StatusAbility(const PropertyBagGroup& blueprint, int32_t status)
        : Ability(blueprint, *RequireAbilityBag(blueprint), OwnerWithPlayer{}, AbilityTargets{},
                  nullptr, true),
          m_status(status)
    {
    }
    int32_t GetStatus() const override { return m_status; }

protected:
    // Does nothing: the tests ask for the status and never rely on an effect.
    void DoActivate() override {}

private:
    int32_t m_status;
};

// A toggled ability with a two-character code speaks that code and the switch the order makes:
// "0" while the ability is active (switched off), "1" otherwise (switched on). The squad's own
// container decides, or its first member's for an ability of the members. The order
// acknowledgement carries the code.
TEST_F(SpeechManagerTest, ToggledAbilitiesSpeakWhetherTheyAreOn)
{
    // Both a two-character and a three-character code are given, and they differ. "grd" in a
    // result means the plain code was used, while "gd" with a digit means the ability was treated
    // as toggled.
    const std::string codes =
        "ui = { speech = { speech_code_2 = { codes = { \"gd\" } }, speech_code_3 = { codes = { "
        "\"grd\" } } } }";
    m_blueprints.Write("Ability/guard.attr",
                       "ability_bag = { activation = \"toggled\", "
                       "squad_caster = \"squad\", " +
                           codes + " }\n");
    m_blueprints.Write("Ability/brace.attr",
                       "ability_bag = { activation = \"toggled\", "
                       "squad_caster = \"all_entities\", " +
                           codes + " }\n");
    m_blueprints.Write(
        "Ability/timed.attr",
        "ability_bag = { activation = \"timed\", squad_caster = \"squad\", " + codes + " }\n");
    m_blueprints.Write("Ability/plain.attr",
                       "ability_bag = { activation = \"toggled\", squad_caster = \"squad\", ui = { "
                       "speech = { speech_code_3 = { codes = { \"pln\" } } } } }\n");
    ASSERT_TRUE(m_blueprints.Load());
    const PropertyBagGroupManager& database = *PropertyBagGroupManager::Instance();
    const PropertyBagGroup* guard = database.GetGroup("ability\\guard");
    const PropertyBagGroup* brace = database.GetGroup("ability\\brace");
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(brace, nullptr);
    Squad* bare = MakeSquad(kBase, 2);
    Squad* squad = MakeSquad(kBase, 2, 10.0f);
    SquadController& controller = *squad->GetController();
    // The squad's existing extension is taken off first, so that the one added below is the one
    // found under that id.
    controller.RemoveExtension(SEXTID_Ability);
    auto made = std::make_unique<SquadAbilityExt>(controller);
    // The reference is taken before the extension is handed over. The move passes on ownership but
    // leaves the object where it is, so the reference stays good while the controller keeps it.
    AbilityContainer& own = made->GetAbilities();
    controller.AddExtension(std::move(made));
    Entity* first = m_world->GetEntityFromID(Member(squad));
    first->GetController()->RemoveExtension(EXTID_Ability);
    auto member = std::make_unique<AbilityExt>(*first->GetController());
    AbilityContainer& firsts = member->GetAbilities();
    first->GetController()->AddExtension(std::move(member));

    auto code = [](const Squad* s, const PropertyBagGroup* ability)
    { return SpeechCodeText(GetSquadAbilitySpeechCode(s, ability).GetFirst()); };
    EXPECT_EQ(code(nullptr, guard), "");
    EXPECT_EQ(code(squad, nullptr), "");
    EXPECT_EQ(code(bare, guard), "grd");  // no ability extension
    EXPECT_EQ(code(squad, database.GetGroup("ability\\timed")), "grd");
    EXPECT_EQ(code(squad, database.GetGroup("ability\\plain")), "pln");  // no two-letter code
    EXPECT_EQ(code(squad, guard), "gd1");  // no record: the order switches it on
    own.AddAbility(std::make_unique<StatusAbility>(*guard, AbilityContainer::kRecharging));
    EXPECT_EQ(code(squad, guard), "gd1");
    // Removes the recharging use first, so that the container holds a single record of this
    // ability with one clear status.
    own.Clear(false);
    own.AddAbility(std::make_unique<StatusAbility>(*guard, AbilityContainer::kActive));
    EXPECT_EQ(code(squad, guard), "gd0");  // active: the order switches it off
    // The guard ability is still active in the squad's container, but this one is cast by the
    // members. The first member's container is empty, hence "gd1"; adding an active use there
    // changes it to "gd0".
    EXPECT_EQ(code(squad, brace), "gd1");  // the members' ability: the first member's state
    firsts.AddAbility(std::make_unique<StatusAbility>(*brace, AbilityContainer::kActive));
    EXPECT_EQ(code(squad, brace), "gd0");

    QueuedGameEvent order = Event(kGameEventSquadCommand, kBase);
    order.squadID = squad->GetID();
    order.kind = static_cast<int32_t>(SCMD_Ability);
    order.blueprint = guard;
    // The same code has to reach the order's acknowledgement, as its second token. The guard is
    // still active in the squad's container, so it is "gd0".
    Manager().OnUIGameEvent(order);
    EXPECT_EQ(LastQueued(Manager().GetMainQueue(), 0).t2, "gd0");
    // Takes the test's uses out again before the fixture tears down the world whose controllers
    // own both containers.
    own.Clear(false);
    firsts.Clear(false);
}

// Answers the default action as the squad's state processor would: an attack on an enemy's
// entity, a move anywhere else.
class DefaultActionStandIn : public SquadExtension
{
public:
    explicit DefaultActionStandIn(SquadController& controller)
        : SquadExtension(controller, EXTF_None)
    {
    }
    // Takes the place of the squad's formation extension by using its id, since that is where the
    // default command is asked for.
    int32_t GetExtensionID() const override { return SEXTID_Formation; }
    const char* GetName() const override { return "DefaultActionStandIn"; }
    uint32_t DefaultCommand(const Entity* entity, const Math::Vector3f& /*position*/) const override
    {
        // An entity that is not the local player's gives an attack. No entity, or one of our own,
        // gives a move, and the position plays no part.
        return entity != nullptr && entity->GetOwnerID() != kBase ? SCMD_Attack : SCMD_Move;
    }
};

// Orders: the default action is acknowledged as what it resolves to; loading and unloading;
// an upgrade without a speech code is silent.
TEST_F(SpeechManagerTest, DefaultActionsLoadsAndUpgradeOrders)
{
    m_blueprints.Write("Upgrade/quiet.attr", "upgrade_bag = {}\n");
    m_blueprints.Write("Upgrade/armour.attr",
                       "upgrade_bag = { speech = { speech_code_3 = { codes = { \"arm\" } } } }\n");
    ASSERT_TRUE(m_blueprints.Load());
    const PropertyBagGroupManager& database = *PropertyBagGroupManager::Instance();
    Squad* ours = MakeSquad(kBase, 2);
    simtest::Install<DefaultActionStandIn>(*ours->GetController());
    const Squad* theirs = MakeSquad(kBase + 1, 2, 20.0f);
    Entity* keep =
        m_world->CreateEntity(database.GetGroup("ebps\\keep"), kBase, {5.0f, 0.0f, 5.0f});
    keep->SetEntityFlag(Entity::EF_Alive | Entity::EF_Spawned);
    auto order = [&](uint32_t command)
    {
        QueuedGameEvent event = Event(kGameEventSquadCommand, kBase);
        event.squadID = ours->GetID();
        event.kind = static_cast<int32_t>(command);
        return event;
    };
    QueuedGameEvent onEnemy = order(SCMD_DefaultAction);
    // The order names no attack itself. The extension installed above resolves it, so the expected
    // line is event 2 with the unit's own code "hvy".
    onEnemy.target.SetEntity(*m_world->GetEntityFromID(Member(theirs)));
    QueuedGameEvent onGround = order(SCMD_DefaultAction);
    onGround.target.SetPosition({3.0f, 0.0f, 3.0f});
    QueuedGameEvent load = order(SCMD_Load);
    load.target.SetEntity(*keep);
    // An unload order goes to the transport's squad; the squad it lets out answers, naming the
    // carrying unit by its codes.
    Squad* carrier = MakeSquad(kBase, 1, 30.0f);
    // The hold sits on the carrier's single unit, as with a transport, and names our squad. The
    // event goes to the carrier, while the expected speaker is the squad being let out.
    simtest::Install<HoldingSquads>(*m_world->GetEntityFromID(Member(carrier))->GetController())
        .held = {ours->GetID()};
    QueuedGameEvent unload = order(SCMD_UnloadSquads);
    unload.squadID = carrier->GetID();
    // Sent to our own squad, which holds nobody. With no squad to let out there is no one to
    // answer.
    QueuedGameEvent unloadWithoutHold = order(SCMD_UnloadSquads);
    unloadWithoutHold.target.SetEntity(*keep);
    QueuedGameEvent quiet = order(SCMD_Upgrade);
    quiet.blueprint = database.GetGroup("upgrade\\quiet");
    QueuedGameEvent armour = order(SCMD_Upgrade);
    armour.blueprint = database.GetGroup("upgrade\\armour");
    struct Case
    {
        const char* what;
        QueuedGameEvent event;
        int32_t line;  // -1: nothing new is queued
        const char* t2;
        const char* t3;
    } cases[] = {
        {"the default action on an enemy: an attack", onEnemy, 2, "hvy", "ema"},
        {"the default action on the ground: a move", onGround, 9, "snn", ""},
        {"load", load, 8, "kep", "lod"},
        {"unload", unload, 13, "hvy", "uld"},
        {"an unload order to a squad without a hold", unloadWithoutHold, -1, "", ""},
        {"an upgrade without a speech code", quiet, -1, "", ""},
        {"an upgrade", armour, 14, "arm", "snn"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const QueuedLine line = HandOver(Manager(), c.event, c.line);
        if (c.line < 0)
        {
            continue;
        }
        EXPECT_EQ(line.event, c.line);
        // The same speaker is expected in each spoken row, including the unload that was ordered
        // to the carrier.
        EXPECT_EQ(line.speaker, ours->GetID());
        EXPECT_EQ(line.t2, c.t2);
        EXPECT_EQ(line.t3, c.t3);
    }
}

// Unit events of other players and of our squads: a squad wiped out is mourned though no member
// is conscious; spotting a structure or a unit; a sniper's aim at a squad of two or more; a
// reinforcement voiced only when the squad is full; friendly fire that did nothing is silent.
TEST_F(SpeechManagerTest, UnitEventsOfLossesSpottingSnipersAndReinforcements)
{
    m_blueprints.Write("SBPs/pair.attr",
                       "squad_loadout_ext = { unit_list = { { type = \"ebps\\rifleman\", max = 2, "
                       "num = 2 } } }\nsquad_formation_ext = {}\n"
                       "squad_ui_ext = { speech = { speaker_specific = { codes = { \"sgt\" } }, "
                       "speech_code_3 = { codes = { \"par\" } } } }\n");
    ASSERT_TRUE(m_blueprints.Load());
    const PropertyBagGroupManager& database = *PropertyBagGroupManager::Instance();
    BlueprintAccessImpl access;
    BlueprintAccess::SetInstance(&access);
    const Squad* ours = MakeSquad(kBase, 2);
    const Squad* lone = MakeSquad(kBase, 1, 10.0f);
    const Squad* wiped = MakeSquad(kBase, 2, 20.0f);
    // Gives health to the members of this squad alone. The two rows about it rely on that to have
    // no conscious member: its loss is still mourned, but it can spot nothing. The other squads
    // have no health data and count as able to speak.
    for (uint32_t id : wiped->GetMemberIDs())
    {
        simtest::Install<simtest::FakeHealth>(*m_world->GetEntityFromID(id)->GetController());
    }
    const Squad* theirs = MakeSquad(kBase + 1, 2, 40.0f);
    Entity* keep =
        m_world->CreateEntity(database.GetGroup("ebps\\keep"), kBase + 1, {50.0f, 0.0f, 5.0f});
    keep->SetEntityFlag(Entity::EF_Alive | Entity::EF_Spawned);
    // The event carries no valid player, so the squad has to be found through squadID for the line
    // to be recognised as ours.
    QueuedGameEvent mourned =
        Event(GameEventSys::GE_SquadKilled, Player::InvalidID, Member(wiped, 1));
    mourned.squadID = wiped->GetID();
    QueuedGameEvent unconsciousSpots =
        Event(GameEventSys::GE_SquadSpottedTarget, kBase, Member(theirs));
    unconsciousSpots.squadID = wiped->GetID();
    // Each of these copies changes one thing: first the squad that spots, then what is spotted. A
    // differing result is thereby due to that one field.
    QueuedGameEvent spotsUnit = unconsciousSpots;
    spotsUnit.squadID = ours->GetID();
    QueuedGameEvent spotsKeep = spotsUnit;
    spotsKeep.entityID = keep->GetID();
    QueuedGameEvent sniperOnLone = Event(GameEventSys::GE_CustomUIEvent, kBase + 1);
    sniperOnLone.kind = 2;
    // The two sniper events name their target in different ways, here as a squad and below as an
    // entity. For the entity the squad is found from the unit, so its size of two counts and not
    // the single unit aimed at.
    sniperOnLone.target.SetSquad(*lone);
    QueuedGameEvent sniperOnPair = sniperOnLone;
    sniperOnPair.target.SetEntity(*m_world->GetEntityFromID(Member(ours)));
    struct Case
    {
        const char* what;
        QueuedGameEvent event;
        int32_t line;  // -1: nothing new of ours is queued
        uint32_t speaker;
        const char* t2;
        const char* t4;
    };
    const std::vector<Case> cases = {
        {"a squad wiped out is mourned", mourned, 19, wiped->GetID(), "veh", "snn"},
        {"an unconscious squad spots nothing", unconsciousSpots, -1, 0, "", ""},
        {"a unit spotted", spotsUnit, 34, ours->GetID(), "rfl", "nno"},
        {"a structure spotted", spotsKeep, 33, ours->GetID(), "kep", "snn"},
        {"a sniper aims at a lone unit", sniperOnLone, -1, 0, "", ""},
        {"a sniper aims at a squad of two", sniperOnPair, 32, ours->GetID(), "sni", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const QueuedLine line = HandOver(Manager(), c.event, c.line);
        if (c.line < 0)
        {
            continue;
        }
        EXPECT_EQ(line.speaker, c.speaker);
        EXPECT_EQ(line.t2, c.t2);
        EXPECT_EQ(line.t4, c.t4);
    }
    // A reinforcement is voiced only when the squad is full: as many members as its loadout has
    // held at most.
    Squad* pair = m_world->CreateSquad(database.GetGroup("sbps\\pair"), kBase);
    for (int i = 0; i < 2; ++i)
    {
        Entity* entity = m_world->CreateEntity(database.GetGroup("ebps\\rifleman"), kBase,
                                               {30.0f + static_cast<float>(i), 0.0f, 0.0f});
        entity->SetEntityFlag(Entity::EF_Alive | Entity::EF_Spawned);
        pair->AddEntity(*entity);
    }
    // The loadout counts its squad's members again, so it knows the two that were just added by
    // hand. The blueprint allows 2, which makes the squad full.
    simtest::Install<SquadLoadoutExt>(*pair->GetController())
        .OnEvent(SimEvent(SimEvent::SE_LoadoutRecount));
    QueuedGameEvent reinforced = Event(GameEventSys::GE_SquadProduction, kBase);
    reinforced.squadID = pair->GetID();
    EXPECT_EQ(HandOver(Manager(), reinforced, 27).t4, "rar");
    // With one of two members left, the same event must be silent.
    pair->RemoveEntity(*m_world->GetEntityFromID(Member(pair, 1)));
    HandOver(Manager(), reinforced, -1);
    // Friendly fire: nothing when it did nothing, an under-fire line when it hurt.
    m_setup.SetPlayerMap({{0, kBase, 0}, {1, kBase + 1, 0}});
    m_world->GetAlliance().UpdateGameTeams(m_setup, false);
    for (const auto& [amount, lines] : {std::pair{0.0f, 0}, std::pair{5.0f, 1}})
    {
        // A new manager for each amount, so that neither a cool-down nor a queued line of the
        // first pass affects the second. An amount of 0 expects no line of event 23, and 5 expects
        // one.
        SpeechManager manager(m_world.get(), m_world->GetPlayerAt(0), m_tuning, 4, m_selection);
        QueuedGameEvent shot =
            Event(GameEventSys::GE_EntityAttacked, kBase, Member(ours), Member(theirs));
        shot.amount = amount;
        manager.OnUIGameEvent(shot);
        EXPECT_EQ(CountQueued(manager.GetMainQueue(), 23), static_cast<size_t>(lines)) << amount;
    }
    BlueprintAccess::SetInstance(nullptr);
}

// The announcer: streak entries 3 and 5 fire at those kills only, and a campaign has none; a
// second ticker standing within the cool-down is silent.
TEST_F(SpeechManagerTest, KillingStreaksAndTheTickerCoolDown)
{
    SpeechTuning tuning({"vendrake"});
    ASSERT_TRUE(tuning.LoadText(
        "speech_ticker_status_timer = 60\n"
        "Killing_Streak = { { value = 3, code = 'ks3' }, { value = 5, code = 'ks5' } }\n",
        "tuning"));
    Entity* hero = m_world->CreateEntity(
        PropertyBagGroupManager::Instance()->GetGroup("ebps\\hero"), kBase, {0.0f, 0.0f, 0.0f});
    hero->SetEntityFlag(Entity::EF_Alive | Entity::EF_Spawned);
    const Squad* theirs = MakeSquad(kBase + 1, 6, 5.0f);
    // Six kills in a row for each game type. In type 4 the third and fifth kill bring a line and
    // the ones between stay empty, so an entry fires when its value is reached and not again above
    // it. In a campaign, type 2, the six stay empty.
    for (const auto& [gameType, expected] :
         {std::pair{4, std::vector<std::string>{"", "", "ks3", "", "ks5", ""}},
          std::pair{2, std::vector<std::string>(6, "")}})
    {
        SpeechManager manager(m_world.get(), m_world->GetPlayerAt(0), tuning, gameType,
                              m_selection);
        std::vector<std::string> streaks;
        size_t seen = 0;
        for (uint32_t dead : theirs->GetMemberIDs())
        {
            manager.OnUIGameEvent(
                Event(GameEventSys::GE_EntityKilled, kBase + 1, dead, hero->GetID()));
            // The streak line of this kill, if any, is the newest of its event.
            const size_t lines = CountQueued(manager.GetMainQueue(), 71);
            streaks.push_back(lines > seen ? LastQueued(manager.GetMainQueue(), 71).t2 : "");
            seen = lines;
        }
        EXPECT_EQ(streaks, expected) << gameType;
    }
    SpeechManager manager(m_world.get(), m_world->GetPlayerAt(0), tuning, 4, m_selection);
    // Sends the standing of our team with the values 30 and 36 and answers the code the announcer
    // queued, or "silent" when the queue did not grow. The team is asked from the world, so it
    // matches the teams as they are set up.
    auto standing = [&]
    {
        QueuedGameEvent event = Event(kGameEventTickerStanding, Player::InvalidID);
        event.kind = m_world->GetAlliance().GetGameTeamID(kBase);
        event.value = 30;
        event.value2 = 36;
        const size_t before = manager.GetMainQueue().GetSize();
        manager.OnUIGameEvent(event);
        return manager.GetMainQueue().GetSize() > before
                   ? SpeechCodeText(
                         manager.GetMainQueue().GetEntries().back()->tokens[1].GetFirst())
                   : std::string("silent");
    };
    EXPECT_EQ(standing(), "wsl");
    // The tuned cool-down is 60 seconds. After 59 the second standing is refused, and the one
    // second more brings the total to exactly 60, which is enough.
    manager.Frame(59.0f);
    EXPECT_EQ(standing(), "silent");
    manager.Frame(1.0f);
    EXPECT_EQ(standing(), "wsl");
}

// The main queue with both channel slots busy: a front line neither slot takes is dropped and
// the rest waits for the next frame; a disabled manager hands no event to its generators.
TEST_F(SpeechManagerTest, BusySlotsDropTheFrontLineAndTheRestWaits)
{
    // Priorities: a select line 1 (tuned), a unit event 100, orders 1000.
    SpeechTuning tuning({"vendrake"});
    ASSERT_TRUE(
        tuning.LoadText("speech_path = 'speech'\nevent_tuning_default = { { category = "
                        "'OC', { evt = 'sel', priority = 1 } } }\n",
                        "tuning"));
    SpeechManager manager(m_world.get(), m_world->GetPlayerAt(0), tuning, 4, m_selection);
    for (const char* file :
         {"100_sel_sgt_xxx_xxx_xxx_xxx_xxx_xxx_01", "100_obc_sgt_xxx_xxx_xxx_xxx_xxx_xxx_01",
          "100_mov_sgt_xxx_xxx_xxx_xxx_xxx_xxx_01"})
    {
        manager.GetFileSelector().AddFile(file);
    }
    const Squad* a = MakeSquad(kBase, 2);
    const Squad* b = MakeSquad(kBase, 2, 10.0f);
    const Squad* c = MakeSquad(kBase, 2, 20.0f);
    const SpeechCodeList none;
    // Three squads are used, so the lines compete for slots and not for a speaker. The four
    // requests are queued in this order, which is also the order of their priorities.
    manager.RequestSquadSpeech(11, a, none, none, none, none, nullptr);
    // The inline request is what may use the secondary slot. The select line before it takes the
    // primary, so both play in the same frame.
    manager.RequestSquadSpeechInline(18, b, none, none, none, none, nullptr);
    manager.RequestSquadSpeech(9, c, none, none, none, none, nullptr);
    manager.RequestSquadSpeech(7, c, none, none, none, none, nullptr);
    ASSERT_EQ(manager.GetMainQueue().GetSize(), 4u);
    manager.Frame(0.1f);
    EXPECT_EQ(manager.GetChannel().GetSlot(SpeechChannel::kPrimary).event, 11);
    EXPECT_EQ(manager.GetChannel().GetSlot(SpeechChannel::kSecondary).event, 18);
    // The move reached the front with both slots taken, so it was dropped. That ends the frame's
    // work, and the stop behind it is not tried and stays queued.
    ASSERT_EQ(manager.GetMainQueue().GetSize(), 1u);  // the move was dropped, the stop waits
    EXPECT_EQ(manager.GetMainQueue().GetEntries().front()->event, 7);
    EXPECT_EQ(manager.GetCounts().dropped, 1u);
    EXPECT_EQ(manager.GetCounts().played, 2u);

    SetOptions({"-nospeech"});
    SpeechManager off(m_world.get(), m_world->GetPlayerAt(0), m_tuning, 4, m_selection);
    const Squad* squad = MakeSquad(kBase, 2);
    QueuedGameEvent level = Event(61, kBase);
    level.squadID = squad->GetID();
    level.value = 5;
    off.OnUIGameEvent(level);
    // The same event is also put into the intake, so both ways in are covered. The event count of
    // 0 shows that neither reached the generators, not merely that no line came of it.
    off.GetIntake().Push(level);
    off.Frame(0.1f);
    EXPECT_TRUE(off.GetMainQueue().IsEmpty());
    EXPECT_EQ(off.GetCounts().events, 0u);
}
}  // namespace

namespace
{
// A squad's speaker list is the override named after its player's race (any case), else the
// blueprint's default.
TEST_F(SpeechManagerTest, SpeakerOverridesFollowThePlayersRace)
{
    // The first override names a race the player does not have and must be passed over. The second
    // differs from "vendrake" only in case and has to match. No generic voice is overridden, so
    // that one keeps the default "rif".
    m_blueprints.Write("SBPs/raced.attr",
                       "squad_loadout_ext = {}\nsquad_formation_ext = {}\n"
                       "squad_ui_ext = { speech = { speaker_specific = { codes = { \"sgt\" } },\n"
                       "  speaker_generic = { codes = { \"rif\" } },\n"
                       "  speaker_specific_chapter_overrides = {\n"
                       "    { chapter_key_name = \"ordovar\", speaker_specific = { codes = { "
                       "\"zzz\" } } },\n"
                       "    { chapter_key_name = \"VENDRAKE\", speaker_specific = { codes = { "
                       "\"hvy\" } } } } } }\n");
    ASSERT_TRUE(m_blueprints.Load());
    const Squad* raced =
        m_world->CreateSquad(PropertyBagGroupManager::Instance()->GetGroup("sbps\\raced"), kBase);
    EXPECT_EQ(SpeechCodeText(GetSquadPrimarySpeechCode(raced)), "hvy");
    EXPECT_EQ(SpeechCodeText(GetSquadSecondarySpeechCode(raced)), "rif");
    // Without a setup the player's race has no name to compare, so the default "sgt" is used. The
    // instance is put back right after, since the fixture's teardown still has the world to
    // destroy.
    ModSetup::SetInstance(nullptr);
    EXPECT_EQ(SpeechCodeText(GetSquadPrimarySpeechCode(raced)), "sgt");
    ModSetup::SetInstance(&m_setup);
}
}  // namespace
