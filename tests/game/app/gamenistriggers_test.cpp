// A cinematic's triggers in the match: the scenario state's nis_play starts them in the world's
// schedule (the presentation script's fires nothing), script text runs in the scenario state
// (an error is a logged script warning and the step goes on), a match saved between two
// triggers and loaded again fires the second at the same tick with equal checksums, and the
// remains of a cinematic whose squad blueprint is unknown make nothing.

#include <gtest/gtest.h>

#include <lua.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "apptestfolder.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/crc/crcblock.h"
#include "engine/velloc/velloc.h"
#include "fakeluasession.h"
#include "game/dirt/flatterrain.h"
#include "game/dirt/terrain.h"
#include "game/game/src/app/lua/gamenislib.h"
#include "game/gamemod/mod/modnistriggers.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/vesk.h"
#include "game/nis/cinematic.h"
#include "game/nis/eventcontroller.h"
#include "game/nis/nisevents.h"
#include "game/nis/simtriggerschedule.h"
#include "game/nis/streamfactory.h"
#include "game/nis/streams/kindstreams.h"
#include "game/nis/streams/streaminfos.h"
#include "support/chunkbytes.h"
#include "support/sampleblueprints.h"

namespace
{
// Each test gets its own data folder, mod setup, fake session and flat terrain, and builds its
// worlds from them with NewWorld(). Scripts go in through Run(), time moves through Steps() or
// TriggerSteps(), and results come back through Global(), Token() or the schedule itself. Whether
// the world's random is locked matters throughout: a nis_play made while it is locked puts nothing
// into the schedule, so tests unlock it around script calls that must count as part of a step.
class GameNISTriggersTest : public AppTestFolder
{
protected:
    void SetUp() override
    {
        // The base comes first because m_root is used below to build the data folder.
        AppTestFolder::SetUp();
        m_setup.Reset();
        ModSetup::SetInstance(&m_setup);
        LuaGameNISLib::Instance();
        LuaGame::SetSession(&m_session);
        const std::filesystem::path data = m_root / "data";
        std::filesystem::create_directories(data / "Maps");
        // With this alias in place, nis_play('intro') can find Maps/intro.nis, which is written
        // just below into the folder the alias names.
        ASSERT_TRUE(fs::FilePath::AddAlias("data", "hd", data.string() + "/", 100));
        WriteFile(data / "Maps" / "intro.nis", CinematicFile());
    }
    void TearDown() override
    {
        // The session and setup pointers refer to members of this fixture, so they are cleared
        // here, before those members are destroyed. The base goes last, mirroring SetUp.
        LuaGame::SetSession(nullptr);
        fs::FilePath::RemoveAlias("data");
        ModSetup::SetInstance(nullptr);
        AppTestFolder::TearDown();
    }

    // A world whose scenario state has the library, as the match's load steps give it.
    std::unique_ptr<ModWorld> NewWorld()
    {
        auto world = std::make_unique<ModWorld>();
        // The world gets a plain pointer; the fixture keeps ownership. Worlds are locals of a test
        // body, so they are gone before m_terrain is.
        world->SetTerrain(m_terrain.get());
        world->GetVesk()->GetState().RegisterLibrary(LuaGameNISLib::kName);
        // hits stays unset until the first call, so a test can tell "never fired" (nil) from
        // "fired once" (1).
        EXPECT_EQ(Run(*world, "function Intro_Triggered() hits = (hits or 0) + 1 end"), "");
        return world;
    }
    // Returns an empty string on success and the state's last error otherwise, so comparing the
    // result with "" prints the script error when a test fails.
    static std::string Run(Velloc& state, const std::string& text)
    {
        return state.RunString(text.c_str(), false) ? std::string() : state.GetLastError();
    }
    static std::string Run(ModWorld& world, const std::string& text)
    {
        return Run(world.GetVesk()->GetState(), text);
    }
    // A scenario global as text ("nil" when unset).
    static std::string Global(ModWorld& world, const char* name)
    {
        // tostring runs inside the script, so numbers, booleans and nil all come back as text. The
        // result goes through a global named probe, which scenario scripts in these tests must
        // therefore not use.
        EXPECT_EQ(Run(world, std::string("probe = tostring(") + name + ")"), "");
        lua_State* state = world.GetVesk()->GetState().GetState();
        lua_getglobal(state, "probe");
        const char* text = lua_tostring(state, -1);
        // The text belongs to the Lua state and may be collected once popped, so it is copied
        // before lua_pop.
        std::string value = text != nullptr ? text : "";
        lua_pop(state, 1);
        return value;
    }
    // The trigger steps of the world from `from` through `to`.
    // The world's steps of the ticks `from` through `to` (the schedule fires in each after the
    // scenario rules).
    static void Steps(ModWorld& world, uint32_t from, uint32_t to)
    {
        world.MakeCurrent();
        // Both ends are inclusive, so the world stands at tick to + 1 afterwards and the next call
        // must start there: Steps(0, 7) is followed by Steps(8, ...). A mismatch ends this helper,
        // not the calling test.
        ASSERT_EQ(world.GetTick(), from);
        while (world.GetTick() <= to)
        {
            world.Simulate();
        }
    }
    // Only the schedule's part of the steps `from` through `to`: the world's own save chunk holds
    // no tick (the session's save does), so a world loaded from it is stepped this way.
    static void TriggerSteps(ModWorld& world, uint32_t from, uint32_t to)
    {
        world.MakeCurrent();
        // The schedule is driven directly here, without Simulate(), so the helper opens and closes
        // the random lock itself around the updates. The world's own tick is not moved; the tick
        // is passed in.
        world.UnLockRandom();
        for (uint32_t tick = from; tick <= to; ++tick)
        {
            world.GetNISSchedule().Update(tick, world.GetNISTriggers());
        }
        world.LockRandom();
    }
    // Condenses the world's sync token into one CRC, so two worlds can be compared with a single
    // number at each tick.
    static uint32_t Token(const ModWorld& world)
    {
        CRCBlock block;
        world.GetSyncToken(block);
        return block.GetCRCValue();
    }

    // "intro": 0 to 4 s at 8 fps with script events at 1 s (Intro_Triggered()), 2 s (an
    // error), 2.5 s (a syntax error) and 3 s (second = true).
    static std::string CinematicFile()
    {
        NIS::StreamFactoryRegistry registry;
        NIS::RegisterStreamFactories(registry, nullptr);
        // The cinematic is given a pointer to the registry, so the registry is declared first and
        // destroyed last.
        NIS::Cinematic cinematic(&registry);
        NIS::CinematicHeader header;
        header.length = header.endTime = 4.0f;
        cinematic.SetHeader(header);
        auto info = NIS::SimTriggerStreamInfo::CreateDefault();
        // The cast is unchecked: controller 2 of the default info has to be the one that takes
        // EventVesk keys. The pointer is borrowed from info and used only before info is moved
        // into the stream.
        auto* vesk = static_cast<NIS::EventController*>(info->GetController(2));
        const std::pair<float, const char*> events[] = {{1.0f, "Intro_Triggered()"},
                                                        {2.0f, "error('boom')"},
                                                        {2.5f, "this is no script"},
                                                        {3.0f, "second = true"}};
        for (const auto& [time, text] : events)
        {
            auto event = std::make_unique<NIS::EventVesk>(NIS::EventIdCounter::Next(), time);
            event->functionName = text;
            vesk->GetChannel()->AddKey(std::move(event));
        }
        EXPECT_TRUE(
            cinematic.AddStream(std::make_unique<NIS::SimTriggerStream>(1, std::move(info))));
        const testsupport::Bytes bytes =
            testsupport::Write([&](fs::Chunky& chunky) { EXPECT_TRUE(cinematic.Save(chunky)); });
        // Built from a range rather than a C string, so zero bytes in the binary data are kept.
        return std::string(bytes.begin(), bytes.end());
    }

    ModSetup m_setup;
    FakeSession m_session;
    const std::unique_ptr<Dirt::Terrain> m_terrain = Dirt::BuildFlatTerrain(32, 24);
};

TEST_F(GameNISTriggersTest, OnlyTheScenarioStatesCinematicsFireTriggers)
{
    std::unique_ptr<ModWorld> world = NewWorld();
    // The presentation script (another state) plays the visuals only.
    Velloc presentation("presentation", false);
    presentation.RegisterLibrary(LuaGameNISLib::kName);
    // Random is unlocked for the presentation call, so the lock cannot be the reason that nothing
    // is scheduled; only the calling state differs from the successful play below.
    world->UnLockRandom();
    ASSERT_EQ(Run(presentation, "nis_play('intro')"), "");
    EXPECT_FALSE(world->GetNISSchedule().IsActive());
    // Outside a step the scenario state schedules nothing either.
    world->LockRandom();
    ASSERT_EQ(Run(*world, "nis_play('intro')"), "");
    EXPECT_FALSE(world->GetNISSchedule().IsActive());

    world->UnLockRandom();
    // The in-transition pushes every trigger back by half a second: the script event at 1 s
    // becomes due at 1.5 s, the one at 3 s at 3.5 s.
    ASSERT_EQ(Run(*world, "nis_setintransitiontime(0.5); nis_play('intro')"), "");
    world->LockRandom();
    ASSERT_TRUE(world->GetNISSchedule().IsActive());
    std::vector<uint32_t> ticks;
    for (const auto& trigger : world->GetNISSchedule().GetPlaybacks().front().triggers)
    {
        ticks.push_back(trigger.tick);
    }
    // In-transition, then the times of 1, 2, 2.5 and 3 s at the world's rate.
    const float rate = world->GetTickRate();
    const auto at = [rate](float seconds)
    { return NIS::SimTriggerSchedule::SecondsToTicks(seconds, rate); };
    EXPECT_EQ(ticks, (std::vector<uint32_t>{at(1.5f), at(2.5f), at(3.0f), at(3.5f)}));
    // Both plays queued their visuals.
    EXPECT_EQ(m_session.tasks.size(), 4u);

    // Script errors are logged warnings; the step goes on to the next trigger.
    Steps(*world, 0, at(1.5f) - 1);
    EXPECT_EQ(Global(*world, "hits"), "nil");
    Steps(*world, at(1.5f), at(1.5f));
    EXPECT_EQ(Global(*world, "hits"), "1");
    // 4.5 s is the 0.5 s in-transition plus the 4 s length, so the playback has run out by then
    // and the schedule must be inactive.
    Steps(*world, at(1.5f) + 1, at(4.5f));
    EXPECT_EQ(Global(*world, "second"), "true");
    size_t failures = 0;
    for (const std::string& line : world->GetVesk()->GetLog())
    {
        // A line counts only if it also names the cinematic. Two are expected: the runtime error
        // at 2 s and the syntax error at 2.5 s. That second became true at 3 s shows neither
        // stopped the later trigger.
        failures += line.find("cinematic script") != std::string::npos &&
                            line.find("intro") != std::string::npos
                        ? 1
                        : 0;
    }
    EXPECT_EQ(failures, 2u);
    EXPECT_FALSE(world->GetNISSchedule().IsActive());
}

TEST_F(GameNISTriggersTest, TheScenarioStatesCallsMoveTheSchedule)
{
    struct Case
    {
        // The held, skip and next values are compared only when active is true, since a stopped
        // schedule has no playback to look at.
        const char* call;
        bool active;
        bool held;
        bool skip;
        size_t next;  // the first trigger left to fire
    };
    // Called in the step after the first trigger (at 1 s) fired.
    const Case cases[] = {
        {"nis_stop()", false, false, false, 0},    {"nis_pause()", true, true, false, 1},
        {"nis_skip()", true, false, true, 1},      {"nis_settime(2.2)", true, false, false, 2},
        {"nis_settime(0)", true, false, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        // A fresh world for each case keeps one call's effect on the schedule out of the next.
        std::unique_ptr<ModWorld> world = NewWorld();
        world->UnLockRandom();
        ASSERT_EQ(Run(*world, "nis_play('intro')"), "");
        const uint32_t first = NIS::SimTriggerSchedule::SecondsToTicks(1.0f, world->GetTickRate());
        Steps(*world, 0, first);
        world->UnLockRandom();
        ASSERT_EQ(Run(*world, c.call), "");
        world->LockRandom();
        const NIS::SimTriggerSchedule& schedule = world->GetNISSchedule();
        ASSERT_EQ(schedule.IsActive(), c.active);
        if (c.active)
        {
            EXPECT_EQ(schedule.GetPlaybacks().front().held, c.held);
            EXPECT_EQ(schedule.IsSkipPending(), c.skip);
            EXPECT_EQ(schedule.GetPlaybacks().front().next, c.next);
        }
    }
}

TEST_F(GameNISTriggersTest, AMatchSavedBetweenTwoTriggersGoesOnAlike)
{
    std::unique_ptr<ModWorld> played = NewWorld();
    played->UnLockRandom();
    ASSERT_EQ(Run(*played, "nis_play('intro')"), "");
    played->LockRandom();
    const uint32_t second = NIS::SimTriggerSchedule::SecondsToTicks(3.0f, played->GetTickRate());
    const uint32_t end = NIS::SimTriggerSchedule::SecondsToTicks(4.0f, played->GetTickRate());
    // A third of the 3 s tick is the tick of the first trigger: at 8 ticks a second, second is 24
    // and this runs 0 through 8. The save therefore falls after the trigger at 1 s and before the
    // one at 2 s.
    TriggerSteps(*played, 0, second / 3);
    ASSERT_EQ(Global(*played, "hits"), "1");
    const testsupport::Bytes saved =
        testsupport::Write([&](fs::Chunky& c) { played->OnSave(c, true); });

    std::unique_ptr<ModWorld> resumed = NewWorld();
    testsupport::Read(saved, [&](fs::Chunky& c) { resumed->OnLoad(c); });
    // Compared before any further step, so a difference caused by saving or loading is not
    // mistaken for one that arises while stepping.
    EXPECT_EQ(Token(*resumed), Token(*played));
    for (uint32_t tick = second / 3 + 1; tick <= end; ++tick)
    {
        // The two worlds advance in turn, one tick each. TriggerSteps makes its world current
        // every time, which this alternation depends on.
        TriggerSteps(*played, tick, tick);
        TriggerSteps(*resumed, tick, tick);
        ASSERT_EQ(Token(*resumed), Token(*played)) << tick;
        ASSERT_EQ(Global(*resumed, "second"), Global(*played, "second")) << tick;
        // Equality alone would also hold if neither world fired, so the value itself is checked:
        // nil before the trigger's tick, true from it on.
        ASSERT_EQ(Global(*resumed, "second"), tick >= second ? "true" : "nil") << tick;
    }
}

TEST_F(GameNISTriggersTest, RemainsOfAnUnknownSquadBlueprintMakeNothing)
{
    std::unique_ptr<ModWorld> world = NewWorld();
    NIS::SimRemainActor actor;
    actor.name = "Leader";
    actor.squadName = "Line";
    actor.ebpName = "ebps\\none";
    world->UnLockRandom();
    world->GetNISTriggers().CreateRemaining({actor}, {{"Line", "sbps\\none", "group", 1}});
    world->LockRandom();
    EXPECT_EQ(world->GetNISTriggers().GetLastRemains().squads, 0u);
    EXPECT_EQ(world->GetNISTriggers().GetLastRemains().entities, 0u);
    // The entry names a group, so this also checks that no empty group is left behind for a squad
    // that was not made.
    EXPECT_EQ(world->GetVesk()->GetSGroupManager().GetGroupCount(), 0u);
}
TEST_F(GameNISTriggersTest, RemainsBecomeSquadsOfTheirBlueprintsWithTheirActors)
{
    testsupport::SampleBlueprints blueprints(AFL2_SAMPLE_DATA);
    ASSERT_TRUE(blueprints.IsLoaded());
    std::unique_ptr<ModWorld> world = NewWorld();
    ASSERT_TRUE(world->AddPlayer(world->CreateModPlayer(Player::Base_PlayerID)));
    NIS::SimRemainActor leader;
    leader.name = "Leader";
    leader.ebpName = "ebps\\ordovar\\quarry_slinger";
    leader.squadName = "LINE";  // the squad "Line", without letter case
    leader.entityGroup = "intro_leaders";
    leader.transform.SetRow(3, {3.0f, 0.0f, 4.0f});
    // A copy of the leader with the same squad and entity group, but with an entity blueprint and
    // a model name that are both unknown. It is passed ahead of the leader, so dropping it must
    // not stop the actor after it.
    NIS::SimRemainActor lost = leader;
    lost.name = "Lost";
    lost.ebpName = "ebps\\none";
    lost.blueprintName = "no_such_model";
    const std::vector<NIS::RemainSquadEntry> squads = {
        {"Line", "sbps\\ordovar\\quarry_line", "intro_line", 0},
        {"Empty", "sbps\\ordovar\\quarry_line", "", 0},  // no actor joins it
        {"Unknown", "sbps\\none", "", 0}};
    // Counted beforehand so that the check does not rely on the world starting without squads.
    const size_t squadsBefore = world->GetSquadsInIdOrder().size();
    world->UnLockRandom();
    world->GetNISTriggers().CreateRemaining({lost, leader}, squads);
    world->LockRandom();
    // Of the three entries only "Line" yields a squad: "Empty" has no actor and "Unknown" has no
    // blueprint. Of the two actors only the leader yields an entity.
    EXPECT_EQ(world->GetNISTriggers().GetLastRemains().squads, 1u);
    EXPECT_EQ(world->GetNISTriggers().GetLastRemains().entities, 1u);
    ASSERT_EQ(world->GetSquadsInIdOrder().size(), squadsBefore + 1);

    const GMGroupBase* line = world->GetVesk()->GetSGroupManager().FindGroup("intro_line");
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->GetMemberIDs().size(), 1u);
    const Squad* squad = world->GetSquadFromID(line->GetMemberIDs().front());
    ASSERT_NE(squad, nullptr);
    EXPECT_EQ(squad->GetOwnerID(), Player::Base_PlayerID);
    ASSERT_EQ(squad->GetMemberIDs().size(), 1u);
    const GMGroupBase* leaders = world->GetVesk()->GetEGroupManager().FindGroup("intro_leaders");
    ASSERT_NE(leaders, nullptr);
    // The entity group must hold exactly the squad's one member, which also shows that the lost
    // actor, sharing that group name, added nothing.
    ASSERT_EQ(leaders->GetMemberIDs(), squad->GetMemberIDs());
    const Entity* entity = world->GetEntityFromID(squad->GetMemberIDs().front());
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->GetOwnerID(), Player::Base_PlayerID);
    // Row 3 of the actor's transform is its translation, so the entity has to stand at x 3 and z
    // 4.
    EXPECT_FLOAT_EQ(entity->GetPosition().x, 3.0f);
    EXPECT_FLOAT_EQ(entity->GetPosition().z, 4.0f);
}
// Needs no world or fixture: the sample file is read into memory and parsed straight into a
// playback.
TEST(GameNISTriggersSample, TheIntrosTriggersAndRemainsAreRead)
{
    std::ifstream in(std::string(AFL2_SAMPLE_DATA) + "/Maps/ash_fields_intro.nis",
                     std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    // A file that cannot be opened gives an empty vector, so a missing sample ends the test here.
    ASSERT_FALSE(file.empty());
    fs::RamStream stream;
    ASSERT_TRUE(stream.Attach(file.data(), file.size()));
    const auto playback = NIS::SimTriggerSchedule::Read(stream, "ash_fields_intro");
    ASSERT_TRUE(playback.has_value());
    using Kind = NIS::SimTriggerSchedule::TriggerKind;
    ASSERT_EQ(playback->triggers.size(), 3u);
    EXPECT_EQ(playback->triggers[0].kind, Kind::Script);
    EXPECT_EQ(playback->triggers[0].text, "Intro_Triggered()");
    EXPECT_EQ(playback->triggers[1].kind, Kind::Point);
    EXPECT_EQ(playback->triggers[2].kind, Kind::Explosion);
    // Starts at 1 because the first trigger is the script; the point and the explosion are the
    // ones expected to have a place and one command each.
    for (size_t i = 1; i < 3; ++i)
    {
        EXPECT_TRUE(playback->triggers[i].located) << i;
        EXPECT_EQ(playback->triggers[i].commands.size(), 1u) << i;
    }
    // The walking leader remains where its walk ends; the two squads of the section.
    ASSERT_EQ(playback->actors.size(), 1u);
    EXPECT_EQ(playback->actors[0].squadName, "intro_quarry");
    EXPECT_NEAR(playback->actors[0].transform.Row(3).x, 22.0f, 1e-3f);
    EXPECT_EQ(playback->squads.size(), 2u);
}
}  // namespace
