// The application's Lua libraries "game_misc", "GameNIS" and "game_dev", and the session's
// cinematic owner GameNIS they drive.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "apptestfolder.h"
#include "engine/corvane/player.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/ramstream.h"
#include "engine/math/camera.h"
#include "engine/murmel/audiodriver.h"
#include "engine/murmel/containerpool.h"
#include "engine/murmel/murmel.h"
#include "engine/murmel/singleton.h"
#include "engine/prismel/device.h"
#include "engine/velloc/velloc.h"
#include "fakeluasession.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/lua/gamedevlib.h"
#include "game/game/src/app/lua/gamemisclib.h"
#include "game/game/src/app/lua/gamenislib.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/game/src/gameobj/gamenis.h"
#include "game/game/src/gameobj/gamenispictures.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/nis/cinematic.h"
#include "game/nis/controller.h"
#include "game/nis/streamfactory.h"
#include "game/nis/streams/kindstreams.h"
#include "game/nis/streams/streaminfos.h"
#include "game/viz/screenoverlays.h"
#include "shared/renderanim/cameramanager.h"
#include "support/chunkbytes.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace
{
class GameMiscLibsTest : public AppTestFolder
{
protected:
    void SetUp() override
    {
        AppTestFolder::SetUp();
        LuaGameMisc::Instance();
        LuaGameNISLib::Instance();
        LuaGameDev::Instance();
        // The session is wired up but not installed. A test starts outside a match and enters one
        // by calling LuaGame::SetSession(&session), which lets it compare both situations with the
        // same Lua state.
        session.visuals = &visuals;
        session.nis = &nis;
    }
    void TearDown() override
    {
        // The session points at members of this fixture, so it is taken out first. The profile
        // manager and the "data" alias are cleared here for every test, although just some of them
        // create these.
        LuaGame::SetSession(nullptr);
        PlayerProfileMan::Destroy();
        fs::FilePath::RemoveAlias("data");
        AppTestFolder::TearDown();
    }

    static std::string Run(Velloc& state, const std::string& text)
    {
        // An empty string means the script ran through; otherwise this is the error text. A failed
        // Lua assert is an error too, so comparing with "" also proves the condition inside the
        // script.
        return state.RunString(text.c_str(), false) ? std::string() : state.GetLastError();
    }

    // A state with the three libraries, developer functions bound.
    std::unique_ptr<Velloc> MakeState()
    {
        // The caller owns the state. Libraries are bound before any session is set, which works
        // because the functions look for the session when they are called, not when they are
        // registered.
        auto state = std::make_unique<Velloc>("misc test", false);
        LuaGameMisc::Instance().RegisterWith(*state, true);
        LuaGameDev::Instance().RegisterWith(*state, true);
        state->RegisterLibrary(LuaGameNISLib::kName);
        return state;
    }

    // "data:" over a scratch folder, with cinematic files of the given times in "Maps".
    void MakeDataFolder()
    {
        // Creates the folder empty and maps "data:" to it; WriteCinematic fills it later. The
        // ASSERT ends just this helper, so a failed alias is reported but the calling test goes
        // on.
        const std::filesystem::path data = m_root / "data";
        std::filesystem::create_directories(data / "Maps");
        ASSERT_TRUE(fs::FilePath::AddAlias("data", "hd", data.string() + "/", 100));
    }
    static std::string CinematicBytes(float start, float end)
    {
        // Writes the header alone, with the times exactly as given and no check of their order.
        // CinematicBytes(2, 1) yields length 2, start 2 and end 1, a header that the real writer's
        // helper below is not used for. That makes it fit for damaged input, while CinematicFile
        // builds something that can be played.
        fs::RamStream stream;
        stream.Open(64);
        {
            fs::Chunky chunky(stream);
            // The root and its header (frame rate, length, start, end, flag); the header is
            // all the length query reads.
            chunky.WriteFolderChunk("NIS ", NIS::kCinematicRootVersion);
            chunky.WriteDataChunk("DATA", NIS::kCinematicHeaderVersion);
            chunky.GetAdapter().WriteUInt32(8);
            chunky.GetAdapter().WriteFloat(std::max(start, end));
            chunky.GetAdapter().WriteFloat(start);
            chunky.GetAdapter().WriteFloat(end);
            chunky.GetAdapter().WriteUInt8(0);
            // The data chunk is closed first and the root folder after it, the reverse of how they
            // were opened.
            chunky.PopChunk();
            chunky.PopChunk();
        }
        // The buffer is copied after the inner block has ended, so the chunk writer is gone by the
        // time the bytes are taken.
        return std::string(reinterpret_cast<const char*>(stream.GetBuffer()),
                           stream.GetBufferLength());
    }
    // A whole cinematic file from `start` to `end` at 8 fps; with `camera` one camera stream
    // placed at `x` with a field of view of `degrees`.
    static std::string CinematicFile(float start, float end, bool camera = false, float x = 10.0f,
                                     float degrees = 30.0f)
    {
        // The registry is declared before the cinematic that keeps a pointer to it, so it is
        // destroyed later. Saving through the real classes gives bytes that GameNIS::Load accepts.
        NIS::StreamFactoryRegistry registry;
        NIS::RegisterStreamFactories(registry, nullptr);
        NIS::Cinematic cinematic(&registry);
        NIS::CinematicHeader header;
        header.startTime = start;
        // Length is the end time, not the span. For a start of 1 and an end of 3.5 the header
        // holds length 3.5, while the length query answers the span of 2.5.
        header.length = header.endTime = end;
        cinematic.SetHeader(header);
        if (camera)
        {
            auto stream =
                std::make_unique<NIS::CameraStream>(1, NIS::CameraStreamInfo::CreateDefault("Cam"));
            // Row 3 of the matrix is the translation, so the camera sits at (x, 0, 0) and a test
            // can follow a blend by the x coordinate alone.
            Math::Matrix43f placed;
            placed.SetRow(3, {x, 0.0f, 0.0f});
            stream->GetTransformController()->SetInitialValue(placed);
            const float values[] = {degrees, 2.0f, 500.0f};
            // Controller slots 1 to 3 take values[0] to values[2], so `degrees` lands in slot 1.
            for (uint32_t slot = 1; slot <= 3; ++slot)
            {
                auto* c =
                    dynamic_cast<NIS::FloatController*>(stream->GetInfo()->GetController(slot));
                // An ASSERT cannot be used in a function that returns a value, so the failure is
                // recorded here and the following test for null keeps the helper from crashing.
                EXPECT_NE(c, nullptr);
                if (c != nullptr)
                {
                    c->SetInitialValue(values[slot - 1]);
                }
            }
            EXPECT_TRUE(cinematic.AddStream(std::move(stream)));
            // An empty cut track: the first camera is live throughout.
            EXPECT_TRUE(cinematic.AddStream(std::make_unique<NIS::CameraCutStream>(
                2, NIS::CameraCutStreamInfo::CreateDefault())));
        }
        const testsupport::Bytes bytes =
            testsupport::Write([&](fs::Chunky& chunky) { EXPECT_TRUE(cinematic.Save(chunky)); });
        return std::string(bytes.begin(), bytes.end());
    }
    void WriteCinematic(const std::string& name, const std::string& bytes)
    {
        // Just puts the bytes on disk; nothing is loaded until a script or a test asks for it.
        WriteFile(m_root / "data" / "Maps" / (name + ".nis"), bytes);
    }

    FakeSession session;
    FakeVisuals visuals;
    GameNIS nis;
};

// Runs the same calls outside and inside a match, then shows that fades act at once while weather
// changes wait in the session's task queue until RunAll.
TEST_F(GameMiscLibsTest, WeatherAndFadesGoThroughTheVisualSide)
{
    auto state = MakeState();
    // Outside a match: no fade controller, fades answer 0.
    ASSERT_EQ(Run(*state, "assert(Misc_ScreenFadeStart('black', 1, 2, 3) == 0)"), "");
    LuaGame::SetSession(&session);
    ASSERT_EQ(Run(*state, "id = Misc_ScreenFadeStart('black', 1, 2, 3)"), "");
    // The fake hands out 11 as the fade's id. Changing a known id answers 1, an unknown one such
    // as 99 answers 0.
    ASSERT_EQ(Run(*state, "assert(id == 11 and Misc_ScreenFadeChange(id, 0, 0, 0) == 1)"), "");
    ASSERT_EQ(Run(*state, "assert(Misc_ScreenFadeChange(99, 0, 0, 0) == 0)"), "");
    ASSERT_EQ(Run(*state, "Misc_ScreenFadeRemove(id)"), "");
    // One entry although the script has started a fade twice: the first call came before
    // SetSession and reached no visual side.
    EXPECT_THAT(visuals.started, ElementsAre("black 6.000000"));
    EXPECT_THAT(visuals.removed, ElementsAre(11u));
    // In Lua 0/0 is NaN. It is refused as a script error before anything is started.
    EXPECT_THAT(Run(*state, "Misc_ScreenFadeStart('x', 0/0, 0, 0)"), HasSubstr("not a finite"));
    // With the fake's fades switched off a start answers 0 even inside a match, the same answer as
    // without a session.
    visuals.fades = false;
    ASSERT_EQ(Run(*state, "assert(Misc_ScreenFadeStart('x', 1, 1, 1) == 0)"), "");

    // Splash quality 4 is ignored: nothing queued, nothing changed.
    ASSERT_EQ(Run(*state, "Weather_SetSplashQuality(4)"), "");
    // Quality 4 is dropped in the call itself, so not even a task without effect is queued.
    EXPECT_TRUE(session.tasks.empty());
    ASSERT_EQ(Run(*state, "Weather_SetSplashQuality(3); Weather_SetEnabled(true)"), "");
    // Two tasks, both on channel 0. The quality still reads 1 on the next line because the calls
    // have only been queued.
    EXPECT_THAT(session.channels, ElementsAre(0, 0));
    EXPECT_EQ(visuals.quality, 1);  // queued, not yet run
    session.RunAll();
    EXPECT_EQ(visuals.quality, 3);
    EXPECT_EQ(visuals.rain, 3);
    EXPECT_EQ(visuals.cleared, 1);
    ASSERT_EQ(Run(*state, "assert(Weather_GetEnabled() and Weather_GetSplashQuality() == 3)"), "");
    ASSERT_EQ(Run(*state, "Weather_SetEnabled(false)"), "");
    session.RunAll();
    ASSERT_EQ(Run(*state, "assert(not Weather_GetEnabled())"), "");
    ASSERT_EQ(Run(*state, "assert(GD_EASY == 0 and GD_EXPERT == 3)"), "");
}

// Derives its test points from the camera's own frustum, so it holds for whatever default camera
// the fake has.
TEST_F(GameMiscLibsTest, PositionOnScreenTestsTheCameraFrustum)
{
    auto state = MakeState();
    // Turns a vector into the text of a Lua table. std::to_string keeps six decimals, so the
    // script sees slightly rounded coordinates, which does not matter for points that lie well
    // away from the frustum's planes.
    const auto table = [](const Math::Vector3f& v)
    {
        return "{x = " + std::to_string(v.x) + ", y = " + std::to_string(v.y) +
               ", z = " + std::to_string(v.z) + "}";
    };
    const Math::Frustum& frustum = visuals.camera.GetFrustum();
    // The mean of two opposite corners is the middle of that rectangle. From the apex, half the
    // way to it lies inside the view, the same distance backwards lies behind the camera, and
    // twice the way lies past the far side.
    const Math::Vector3f centre = (frustum.worldCorners[0] + frustum.worldCorners[2]) * 0.5f;
    const Math::Vector3f ahead = frustum.worldApex + (centre - frustum.worldApex) * 0.5f;
    const Math::Vector3f behind = frustum.worldApex - (centre - frustum.worldApex) * 0.5f;
    const Math::Vector3f beyond = frustum.worldApex + (centre - frustum.worldApex) * 2.0f;
    // Without a camera nothing is on screen.
    ASSERT_EQ(Run(*state, "assert(not Misc_IsPosOnScreen(" + table(ahead) + "))"), "");
    LuaGame::SetSession(&session);
    ASSERT_EQ(Run(*state, "assert(Misc_IsPosOnScreen(" + table(ahead) + "))"), "");
    ASSERT_EQ(Run(*state, "assert(not Misc_IsPosOnScreen(" + table(behind) + "))"), "");
    ASSERT_EQ(Run(*state, "assert(not Misc_IsPosOnScreen(" + table(beyond) + "))"), "");
    EXPECT_THAT(Run(*state, "Misc_IsPosOnScreen({x = 0/0, y = 0, z = 0})"),
                HasSubstr("not a finite"));
}

// Counts keys carefully: reading and writing both create them, and the limit applies to both.
TEST_F(GameMiscLibsTest, ProfileVariablesAreBoundedAndSaved)
{
    auto state = MakeState();
    // No profile manager exists yet, so the call ends as a script error that names the function.
    EXPECT_THAT(Run(*state, "PlayerProfile_GetVar('a')"),
                HasSubstr("PlayerProfile_GetVar: no current profile!"));
    const std::string folder = (m_root / "settings").string() + "/";
    ASSERT_TRUE(PlayerProfileMan::Create(folder));
    ASSERT_TRUE(PlayerProfileMan::Instance()->CreateProfile(u"Tester"));
    ASSERT_TRUE(PlayerProfileMan::Instance()->SetCurrentProfile(u"Tester"));
    PlayerProfile& profile = *PlayerProfileMan::Instance()->GetCurrentProfile();

    // A key never set reads as "" and exists afterwards.
    ASSERT_EQ(Run(*state, "assert(PlayerProfile_GetVar('new') == '')"), "");
    // The mere read has created the key. It is the first of the keys counted against the limit
    // below.
    EXPECT_TRUE(profile.HasKey("VESK", "new"));
    ASSERT_EQ(Run(*state, "PlayerProfile_SetVar('level', 'three')"), "");
    // The value is already in the settings file, so SetVar saves by itself and needs no further
    // call.
    EXPECT_THAT(ReadFile(profile.GetSettingsPath()), HasSubstr("three"));
    ASSERT_EQ(Run(*state, "assert(PlayerProfile_GetVar('level') == 'three')"), "");

    // Refused: a key too long, a value too long, a new key past the limit.
    const std::string longKey(LuaGameMisc::kMaxProfileKey + 1, 'k');
    const std::string longValue(LuaGameMisc::kMaxProfileValue + 1, 'v');
    EXPECT_THAT(Run(*state, "PlayerProfile_SetVar('" + longKey + "', 'x')"), HasSubstr("key"));
    EXPECT_THAT(Run(*state, "PlayerProfile_SetVar('level', '" + longValue + "')"),
                HasSubstr("value"));
    // A value of exactly the maximum length is accepted; the refused one above was a single
    // character longer.
    EXPECT_EQ(Run(*state, "PlayerProfile_SetVar('level', '" +
                              std::string(LuaGameMisc::kMaxProfileValue, 'v') + "')"),
              "");
    // Two keys exist already, 'new' and 'level', so counting from 3 up to the limit fills it
    // exactly. With a limit of 256 the loop adds 254 keys.
    ASSERT_EQ(Run(*state, "for i = 3, " + std::to_string(LuaGameMisc::kMaxProfileKeys) +
                              " do PlayerProfile_SetVar('k' .. i, 'x') end"),
              "");
    EXPECT_EQ(profile.CountKeys("VESK"), LuaGameMisc::kMaxProfileKeys);
    EXPECT_THAT(Run(*state, "PlayerProfile_SetVar('one_more', 'x')"), HasSubstr("256"));
    // Reading an unknown key is refused as well once the limit is reached, because the read would
    // have to create it.
    EXPECT_THAT(Run(*state, "PlayerProfile_GetVar('one_more')"), HasSubstr("256"));
    // A full profile still lets existing keys change, and the count stays where it was.
    EXPECT_EQ(Run(*state, "PlayerProfile_SetVar('k3', 'changed')"), "");  // an existing key
    EXPECT_EQ(profile.CountKeys("VESK"), LuaGameMisc::kMaxProfileKeys);
    // A refused key leaves no trace behind, neither from the write nor from the read.
    EXPECT_FALSE(profile.HasKey("VESK", "one_more"));
}

TEST_F(GameMiscLibsTest, PlayersByNameSlotAndKind)
{
    GameEventSys::SimulationScope simulation;
    ModSetup setup;
    ModSetup::SetInstance(&setup);
    // The mod setup comes first, then the game interface, then the world. They are taken down in
    // the opposite order at the end of the test.
    CreateModGameInterface();
    {
        auto world = std::make_unique<ModWorld>();
        for (uint32_t id :
             {Player::Base_PlayerID, Player::Base_PlayerID + 1, Player::Base_PlayerID + 2})
        {
            world->AddPlayer(world->CreateModPlayer(id));
        }
        auto state = MakeState();
        ASSERT_EQ(Run(*state, "assert(Misc_GetLocalPlayerID() == -1)"), "");
        LuaGame::SetSession(&session);
        // A session without match information gives this error, which differs from the one for a
        // name that no slot has.
        EXPECT_THAT(Run(*state, "Misc_GetPlayerFromName('Ann')"),
                    HasSubstr("Player's name could not be retrieved"));
        GameInfo info;
        ASSERT_TRUE(info.SetPlayerCount(3));
        // Slots and player ids deliberately do not run in parallel: slot 0 is the base id plus 1,
        // slot 1 the base id, slot 2 the base id plus 2. A lookup that took the slot number for
        // the player id would return the wrong player.
        const struct
        {
            const char16_t* name;
            GameInfo::PlayerKind kind;
            uint32_t id;
        } slots[] = {{u"Bob", GameInfo::LocalComputer, Player::Base_PlayerID + 1},
                     {u"Ann", GameInfo::RemoteHuman, Player::Base_PlayerID},
                     {u"Bob", GameInfo::LocalHuman, Player::Base_PlayerID + 2}};
        for (size_t i = 0; i < std::size(slots); ++i)
        {
            info.GetPlayer(i).name = slots[i].name;
            info.GetPlayer(i).kind = slots[i].kind;
            info.GetPlayer(i).playerId = static_cast<int32_t>(slots[i].id);
        }
        session.info = &info;
        session.localPlayer = static_cast<int32_t>(Player::Base_PlayerID);
        // "Bob" is slots 0 (a computer) and 2 (a human): the lower slot's player.
        ASSERT_EQ(Run(*state, "p = Misc_GetPlayerFromName('Bob')"), "");
        ASSERT_EQ(Run(*state, "assert(Misc_GetPlayerName(p) == 'Bob')"), "");
        // This is what tells the two Bobs apart. Slot 0 is a computer; had the search returned
        // slot 2, the answer would be a human.
        ASSERT_EQ(Run(*state, "assert(not Misc_IsHumanPlayer(p))"), "");
        ASSERT_EQ(Run(*state, "assert(Misc_GetPlayerName(Misc_GetPlayerFromName('Ann')) == 'Ann')"),
                  "");
        // Ann is a RemoteHuman, so a human on another machine counts as human too.
        ASSERT_EQ(Run(*state, "assert(Misc_IsHumanPlayer(Misc_GetPlayerFromName('Ann')))"), "");
        EXPECT_THAT(Run(*state, "Misc_GetPlayerFromName('Eve')"),
                    HasSubstr("Could not find player by name:Eve"));
        ASSERT_EQ(Run(*state, "assert(Misc_GetLocalPlayerID() == " +
                                  std::to_string(Player::Base_PlayerID) + ")"),
                  "");
        // The state and the world are released explicitly here, the world last, before the game
        // interface is destroyed below.
        state.reset();
        world.reset();
    }
    DestroyModGameInterface();
    ModSetup::SetInstance(nullptr);
}

// Runs a set of names that are not plain file names through the functions that take a name, and
// expects an error from each pairing.
TEST_F(GameMiscLibsTest, HostileNamesAreScriptErrors)
{
    auto state = MakeState();
    LuaGame::SetSession(&session);
    // One character above the longest plain name allowed, with nothing else wrong about it.
    const std::string longName(fs::FilePath::kMaxPlainNameLength + 1, 'n');
    // The backslash is escaped twice: C++ turns four into two, and the Lua string then reads a\b
    // with a single one.
    for (const std::string& name :
         {std::string("../x"), std::string("a/b"), std::string("a\\\\b"), std::string("data:x"),
          std::string("c:x"), std::string(".."), longName})
    {
        for (const char* function : {"nis_load", "nis_play", "nis_exists", "nis_getlength",
                                     "nis_setouttransitionnis", "Misc_Screenshot", "Stamp_Place"})
        {
            const std::string error = Run(*state, std::string(function) + "('" + name + "')");
            EXPECT_FALSE(error.empty()) << function << " " << name;
        }
        // The first name is fine here, so the error shows that the second argument is examined as
        // well.
        EXPECT_FALSE(Run(*state, "nis_play2('a', '" + name + "')").empty()) << name;
    }
    // The names are refused in the call itself. Had they been examined later in the task, the
    // queue would not be empty here.
    EXPECT_TRUE(session.tasks.empty());
    EXPECT_TRUE(visuals.screenshots.empty());
    // A plain name passes.
    ASSERT_EQ(Run(*state, "Misc_Screenshot('shot_01')"), "");
    EXPECT_THAT(visuals.screenshots, ElementsAre("shot_01"));
}

// Follows one controller through script calls alone: queries answer at once, commands act when the
// session's tasks run, and nis.Update moves the playback.
TEST_F(GameMiscLibsTest, CinematicQueriesAndTasks)
{
    MakeDataFolder();
    auto state = MakeState();
    // nis_exists with an empty name touches no file; a missing file's length is 0, traced once.
    ASSERT_EQ(Run(*state, "assert(nis_exists('') == false)"), "");
    ASSERT_EQ(Run(*state, "assert(nis_getlength('missing') == 0)"), "");
    EXPECT_EQ(std::count_if(m_trace.begin(), m_trace.end(),
                            [](const std::string& line) {
                                return line.find("Could not get length for NIS 'missing'.") !=
                                       std::string::npos;
                            }),
              1);
    // The span from 1.0 to 3.5 gives the length of 2.5 asked for below; the start time is not
    // counted.
    WriteCinematic("intro", CinematicFile(1.0f, 3.5f));
    WriteCinematic("outro", CinematicFile(0.0f, 1.0f));
    ASSERT_EQ(Run(*state, "assert(nis_exists('intro') and nis_getlength('intro') == 2.5)"), "");

    // Without a match the tasks do nothing.
    ASSERT_EQ(Run(*state, "nis_play('intro')"), "");
    // No session means no task, so nothing could be played, and the same script line has to be
    // repeated later inside the match.
    EXPECT_FALSE(nis.IsPlaying());
    LuaGame::SetSession(&session);
    // Skip with nothing playing has no effect.
    ASSERT_EQ(Run(*state, "nis_skip()"), "");
    session.RunAll();
    EXPECT_FALSE(nis.IsPlaying());
    EXPECT_FALSE(nis.WasSkipped());

    // A cinematic plays only once loaded.
    ASSERT_EQ(Run(*state, "nis_play('intro')"), "");
    session.RunAll();
    EXPECT_FALSE(nis.IsPlaying());
    ASSERT_EQ(Run(*state, "nis_load('intro'); nis_load('outro')"), "");
    session.RunAll();
    ASSERT_EQ(Run(*state, "nis_setintransitiontime(0.5); nis_play2('intro', 'outro')"), "");
    // Six entries for the commands since SetSession: skip, play, two loads, the transition time
    // and play2. The record of channels is not emptied by RunAll, unlike the tasks.
    EXPECT_THAT(session.channels, ElementsAre(0, 0, 0, 0, 0, 0));
    session.RunAll();
    // The task only prepares the playback. The first Update enters the blend, and after the second
    // 0.6 s have passed, more than the blend of 0.5 s, so playback has begun.
    EXPECT_EQ(nis.GetState(), GameNIS::kStarting);
    nis.Update(0.1f);
    EXPECT_EQ(nis.GetState(), GameNIS::kBlendingIn);
    nis.Update(0.5f);
    EXPECT_EQ(nis.GetState(), GameNIS::kPlaying);
    ASSERT_EQ(Run(*state, "nis_settime(99)"), "");
    session.RunAll();
    // Time counts from 0 at the cinematic's start, so 99 is held at 2.5, the end of a file that
    // runs from 1.0 to 3.5.
    EXPECT_EQ(nis.GetTime(), 2.5f);  // kept within the cinematic
    nis.Update(0.1f);
    // The second one follows at once, without blending out and in again.
    EXPECT_EQ(nis.GetCurrentName(), "outro");
    EXPECT_EQ(nis.GetState(), GameNIS::kPlaying);
    ASSERT_EQ(Run(*state, "nis_pause()"), "");
    session.RunAll();
    EXPECT_TRUE(nis.IsPaused());
    // Taken after the pause has run, so the following half second of Update must leave it exactly
    // equal.
    const float paused = nis.GetTime();
    nis.Update(0.5f);
    EXPECT_EQ(nis.GetTime(), paused);
    ASSERT_EQ(Run(*state, "nis_skip()"), "");
    session.RunAll();
    EXPECT_TRUE(nis.WasSkipped());
    // The skip is recorded at once, and this next Update brings the playback to its end.
    nis.Update(0.1f);
    EXPECT_FALSE(nis.IsPlaying());

    // A file that does not load is traced and plays nothing.
    WriteCinematic("broken", CinematicBytes(2.0f, 1.0f));
    ASSERT_EQ(Run(*state,
                  "nis_load('broken'); nis_play('broken'); nis_clearmarker(); "
                  "nis_usegamecamera(true)"),
              "");
    session.RunAll();
    EXPECT_FALSE(nis.IsPlaying());
    // The later tasks of the same script still ran, although the load before them failed.
    EXPECT_TRUE(nis.GetUseGameCamera());
    EXPECT_THAT(m_trace, ::testing::Contains(HasSubstr("NIS file 'broken' could not be loaded")));
    EXPECT_THAT(Run(*state, "nis_settime(0/0)"), HasSubstr("not a finite"));
}

// The length query has to reject a damaged header instead of returning a number from it, since
// scripts use the answer directly.
TEST_F(GameMiscLibsTest, CinematicFileReaderRefusesDamage)
{
    MakeDataFolder();
    // The header alone is enough here, since ReadLength looks no further.
    const std::string good = CinematicBytes(0.0f, 2.0f);
    WriteCinematic("good", good);
    EXPECT_EQ(GameNIS::ReadLength(GameNIS::MakePath("good")), 2.0f);
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"truncated", good.substr(0, good.size() - 3)},
        {"garbage", std::string(40, '\x7F')},
        {"too long", CinematicBytes(0.0f, GameNIS::kMaxLength + 10.0f)},
        {"not finite", CinematicBytes(0.0f, std::numeric_limits<float>::infinity())},
    };
    for (const auto& entry : cases)
    {
        // Each case overwrites the same name, so every read sees the bytes of the current case.
        WriteCinematic("bad", entry.bytes);
        EXPECT_FALSE(GameNIS::ReadLength(GameNIS::MakePath("bad"))) << entry.what;
    }
    // A name that leaves the folder gives an empty path rather than a corrected one.
    EXPECT_EQ(GameNIS::MakePath("../bad"), "");
}

// The camera blend: position and field of view move linearly, t beyond 0..1 is held.
TEST(GameNISBlend, PairGivesLinearPositionAndFieldOfView)
{
    // `from` stays at the origin with a field of view of 1, `to` sits at x = 10 with 0.5. At t =
    // 0.5 that gives x = 5 and 0.75; t = 1.5 gives the same as 1, and t = -2 the same as 0.
    Math::Camera from;
    Math::Camera to;
    Math::Matrix4f placed;
    placed.SetRow3(3, {10.0f, 0.0f, 0.0f});
    to.SetTransform(placed);
    from.SetFOV(1.0f);
    to.SetFOV(0.5f);
    const GameNIS::BlendPair pair = GameNIS::BlendPair::Make(from, to);
    const struct
    {
        float t;
        float x;
        float fov;
    } cases[] = {{0.5f, 5.0f, 0.75f}, {1.5f, 10.0f, 0.5f}, {0.0f, 0.0f, 1.0f}, {-2.0f, 0.0f, 1.0f}};
    for (const auto& c : cases)
    {
        Math::Camera camera;
        pair.Apply(c.t, camera);
        EXPECT_NEAR(camera.GetPosition().x, c.x, 1e-5f) << c.t;
        EXPECT_NEAR(camera.GetPosition().y, 0.0f, 1e-5f) << c.t;
        EXPECT_NEAR(camera.GetFOV(), c.fov, 1e-5f) << c.t;
    }
}

// Step consumes time from `remaining` and answers true when the blend is over. Steps of 0.5 s out
// of 2 s advance t by 0.25, so x runs through 2, 4, 6 and 8, and just the fourth call answers
// true.
TEST(GameNISBlend, TwoSecondsInHalfSecondStepsEndOnTheFourth)
{
    Math::Camera to;
    Math::Matrix4f placed;
    placed.SetRow3(3, {8.0f, 0.0f, 0.0f});
    to.SetTransform(placed);
    GameNIS::Transition transition;
    transition.mode = GameNIS::kBlendIn;
    // Duration and remaining start equal; their relation gives the position in the blend, so
    // setting one alone would start it somewhere in the middle.
    transition.duration = transition.remaining = 2.0f;
    transition.pair = std::make_unique<GameNIS::BlendPair>(GameNIS::BlendPair::Make({}, to));
    Math::Camera camera;
    const float expected[] = {2.0f, 4.0f, 6.0f, 8.0f};  // t = 0.25, 0.5, 0.75, 1
    for (int step = 0; step < 4; ++step)
    {
        EXPECT_EQ(transition.Step(0.5f, camera), step == 3) << step;
        EXPECT_NEAR(camera.GetPosition().x, expected[step], 1e-5f) << step;
    }
    EXPECT_EQ(transition.mode, GameNIS::kBlendDone);

    // Without a duration the blend is done at once at t = 1, its mode left as it was.
    GameNIS::Transition instant;
    instant.mode = GameNIS::kBlendOut;
    instant.pair = std::make_unique<GameNIS::BlendPair>(GameNIS::BlendPair::Make({}, to));
    Math::Camera jumped;
    // A caller has to go by the return value to notice the end, because the mode does not change
    // to kBlendDone on this path.
    EXPECT_TRUE(instant.Step(0.1f, jumped));
    EXPECT_NEAR(jumped.GetPosition().x, 8.0f, 1e-5f);
    EXPECT_EQ(instant.mode, GameNIS::kBlendOut);
}

// Two names that first differ after character 259 end up as the same key, as the last comparison
// shows: the "x" and the "y" are both cut off.
TEST(GameNISNames, KeysAreCaseBlindAndCutAt259)
{
    EXPECT_EQ(GameNIS::NormaliseName("Ash_Fields_INTRO"), "ash_fields_intro");
    const std::string longName = std::string(300, 'A');
    EXPECT_EQ(GameNIS::NormaliseName(longName), std::string(259, 'a'));
    EXPECT_EQ(GameNIS::NormaliseName(std::string(259, 'b') + "x"),
              GameNIS::NormaliseName(std::string(259, 'B') + "y"));
}

// GameNIS over cinematic files in "data:Maps", the camera stack and a screen overlay.
class GameNISTest : public GameMiscLibsTest
{
protected:
    void SetUp() override
    {
        GameMiscLibsTest::SetUp();
        MakeDataFolder();
        ra::CameraManager::Create();
        nis.SetScreenOverlays(&overlays);
    }
    void TearDown() override
    {
        // Stop alone does not finish; the Update that follows carries the controller back to idle
        // while the camera manager still exists.
        nis.Stop();
        nis.Update(0.0f);
        // The overlays belong to this class and are destroyed before `nis`, a member of the base
        // class. Without this line the controller would keep a pointer to an object that is gone.
        nis.SetScreenOverlays(nullptr);
        ra::CameraManager::Destroy();
        GameMiscLibsTest::TearDown();
    }

    // Writes and loads in one go. Using a name a second time reloads it, which matters when that
    // cinematic is playing.
    void Add(const std::string& name, const std::string& bytes)
    {
        WriteCinematic(name, bytes);
        ASSERT_TRUE(nis.Load(name)) << name;
    }
    // Compared by address: when it equals &nis.GetCamera(), the cinematic's view is the one on
    // top, whatever the two cameras contain.
    const Math::Camera* Top() const { return &ra::CameraManager::Instance()->GetCurrentCamera(); }

    ScreenOverlays overlays;
};

// Traces the full path from idle through blending in and playing back to idle, watching the
// position and the camera stack on the way.
TEST_F(GameNISTest, InBlendPlaybackAndOutBlendFollowTheStates)
{
    Add("flyby", CinematicFile(0.0f, 1.0f, true));
    // Play needs a loaded cinematic; a refusal leaves the state as it was.
    EXPECT_FALSE(nis.Play("never_loaded"));
    EXPECT_EQ(nis.GetState(), GameNIS::kIdle);

    // A 2 s in-blend in 0.5 s steps moves the pinned camera to the cinematic's first camera.
    nis.SetInTransitionTime(2.0f);
    nis.SetOutTransitionTime(0.0f);
    ASSERT_TRUE(nis.Play("FlyBy"));
    // The view is pinned by Play itself, before the first Update has moved anything.
    EXPECT_EQ(Top(), &nis.GetCamera());
    // The blend starts at x = 0 and heads for the file's camera at x = 10. Half a second of two is
    // a quarter, hence steps of 2.5.
    const float x[] = {2.5f, 5.0f, 7.5f};
    for (const float expected : x)
    {
        nis.Update(0.5f);
        EXPECT_EQ(nis.GetState(), GameNIS::kBlendingIn);
        EXPECT_NEAR(nis.GetCamera().GetPosition().x, expected, 1e-4f);
        EXPECT_EQ(Top(), &nis.GetCamera());
    }
    // The fourth step completes the 2 s and enters playback in the same call.
    nis.Update(0.5f);
    EXPECT_EQ(nis.GetState(), GameNIS::kPlaying);
    EXPECT_NEAR(nis.GetCamera().GetPosition().x, 10.0f, 1e-4f);
    // The file stores degrees, the camera radians: 30 times pi / 180 is about 0.5236.
    EXPECT_NEAR(nis.GetCamera().GetFOV(), 30.0f * 0.017453292f, 1e-5f);
    EXPECT_EQ(nis.GetTransition().mode, GameNIS::kBlendDone);

    // The end with no out-blend: back to idle and the game camera on top again.
    nis.Update(1.0f);
    // The cinematic lasts 1 s, so this one Update reaches its end, and with an out-blend of zero
    // it goes on to idle without a stop in between.
    EXPECT_EQ(nis.GetState(), GameNIS::kIdle);
    EXPECT_FALSE(nis.IsViewPinned());
    EXPECT_NE(Top(), &nis.GetCamera());
}

// Every playback starts the sync tone "dev/440hz" in the cinematics' group; a second playback
// replaces the first one's tone. Without the audio library nothing plays.
TEST_F(GameNISTest, EveryPlaybackStartsTheSyncTone)
{
    Add("quick", CinematicFile(0.0f, 2.0f, false));
    ASSERT_TRUE(nis.Play("quick"));
    nis.Update(0.25f);
    EXPECT_EQ(nis.GetState(), GameNIS::kPlaying);
    nis.Stop();
    nis.Update(0.0f);

    // The driver is created and initialised before the library starts, and at the end the library
    // shuts down before the driver is released.
    ASSERT_TRUE(murmel::AudioDriver::Create()->init(false, 44100, 32, 16, 2, 0, 0));
    ASSERT_TRUE(murmel::startup(murmel::Setup{}));
    const murmel::ContainerPool& pool = murmel::Singleton<murmel::ContainerPool>::instance();
    // The second run makes the difference: a tone left over from the first would raise the count
    // to 2.
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run);
        ASSERT_TRUE(nis.Play("quick"));
        nis.Update(0.25f);
        EXPECT_EQ(nis.GetState(), GameNIS::kPlaying);
        EXPECT_EQ(pool.playingCount(), 1u);  // the tone (the cinematic has no sound of its own)
        nis.Stop();
        nis.Update(0.0f);
    }
    murmel::shutdown();
    murmel::AudioDriver::Release();
}

// The in-blend is left at its default here, so one Update both starts the playback and advances it
// by the full 0.25 s.
TEST_F(GameNISTest, ZeroInBlendReachesPlaybackInOneUpdate)
{
    Add("quick", CinematicFile(0.0f, 2.0f, false));
    ASSERT_TRUE(nis.Play("quick"));
    nis.Update(0.25f);
    EXPECT_EQ(nis.GetState(), GameNIS::kPlaying);
    EXPECT_FLOAT_EQ(nis.GetTime(), 0.25f);

    // Loading another one meanwhile leaves it playing; reloading it ends it.
    Add("other", CinematicFile(0.0f, 1.0f));
    nis.Update(0.25f);
    EXPECT_EQ(nis.GetState(), GameNIS::kPlaying);
    EXPECT_FLOAT_EQ(nis.GetTime(), 0.5f);
    // Loading replaces the cinematic that is being played. The player therefore lets go of it at
    // once, which is why its cinematic is null and the state is already kEnding before the next
    // Update.
    Add("quick", CinematicFile(0.0f, 2.0f));
    EXPECT_EQ(nis.GetState(), GameNIS::kEnding);
    EXPECT_EQ(nis.GetPlayer()->GetCinematic(), nullptr);
    nis.Update(0.25f);
    EXPECT_EQ(nis.GetState(), GameNIS::kIdle);
}

// A skip in the middle of the in-blend never passes through kPlaying: it covers the screen in
// black, ends the player and starts the out-blend directly.
TEST_F(GameNISTest, SkipWhileBlendingInGoesBlackAndBlendsOut)
{
    Add("long", CinematicFile(0.0f, 4.0f, true));
    nis.SetInTransitionTime(1.0f);
    nis.SetOutTransitionTime(1.0f);
    EXPECT_FALSE(nis.Skip());  // idle
    ASSERT_TRUE(nis.Play("long"));
    nis.Update(0.25f);
    ASSERT_EQ(nis.GetState(), GameNIS::kBlendingIn);
    EXPECT_TRUE(nis.Skip());
    EXPECT_TRUE(nis.WasSkipped());
    EXPECT_EQ(nis.GetState(), GameNIS::kBlendingOut);
    EXPECT_EQ(nis.GetPlayer()->GetState(), NIS::PlaybackState::Ended);
    // Component 3 is the opacity and component 0 a colour channel, so 1 and 0 mean opaque black.
    const ScreenOverlays::FadeSlot black = overlays.GetFadeSlot(GameNIS::kSkipFadeSlot);
    EXPECT_EQ(black.current[3], 1.0f);
    EXPECT_EQ(black.current[0], 0.0f);
    // The state is already kBlendingOut, so a second skip is refused and cannot restart the blend.
    EXPECT_FALSE(nis.Skip());  // blending out

    nis.Update(1.0f);
    EXPECT_EQ(nis.GetState(), GameNIS::kIdle);
    // The black fades back to transparent over 2 seconds.
    const ScreenOverlays::FadeSlot back = overlays.GetFadeSlot(GameNIS::kSkipFadeSlot);
    // The fade back begins when the out-blend is over, so the jump of the view stays hidden until
    // the game camera has returned.
    EXPECT_EQ(back.duration, GameNIS::kSkipFadeBackSeconds);
    EXPECT_EQ(back.target[3], 0.0f);
}

TEST_F(GameNISTest, PlayAndQueueStartsTheSecondWithoutBlending)
{
    Add("first", CinematicFile(0.0f, 1.0f, true, 4.0f));
    Add("second", CinematicFile(0.0f, 1.0f, true, 6.0f));
    // Both names are required. An empty one on either side refuses the whole call, so the first
    // cinematic does not start alone.
    EXPECT_FALSE(nis.PlayAndQueue("first", ""));
    EXPECT_FALSE(nis.PlayAndQueue("", "second"));
    nis.SetInTransitionTime(0.5f);
    nis.SetOutTransitionTime(0.5f);
    ASSERT_TRUE(nis.PlayAndQueue("first", "second"));
    nis.Update(0.5f);
    EXPECT_EQ(nis.GetState(), GameNIS::kPlaying);
    // This second consumes the whole first cinematic, and the switch to the queued one happens
    // within the same Update. The state reads kPlaying on both sides of it.
    nis.Update(1.0f);
    EXPECT_EQ(nis.GetState(), GameNIS::kPlaying);
    EXPECT_EQ(nis.GetCurrentName(), "second");
    EXPECT_FALSE(nis.GetQueued());
    EXPECT_EQ(nis.GetTransition().mode, GameNIS::kBlendDone);  // no blend ran between them
    EXPECT_EQ(nis.GetPlayer()->GetState(), NIS::PlaybackState::Playing);
    // The queue is empty now, so this end leads into the out-blend of 0.5 s instead of another
    // cinematic.
    nis.Update(1.0f);
    EXPECT_EQ(nis.GetState(), GameNIS::kBlendingOut);
}

// Uses three cinematics: one with a camera at x = 3, one without a camera and one that ends at x =
// 10. The outcome of SetOutTransitionNis depends on which kind is named.
TEST_F(GameNISTest, OutTransitionCameraIsTakenCaseBlind)
{
    Add("Next_Shot", CinematicFile(0.0f, 1.0f, true, 3.0f, 45.0f));
    Add("blind", CinematicFile(0.0f, 1.0f, false));
    Add("mover", CinematicFile(0.0f, 1.0f, true, 10.0f));
    EXPECT_TRUE(nis.IsLoaded("NEXT_shot"));
    EXPECT_FALSE(nis.SetOutTransitionNis("unknown"));
    EXPECT_FALSE(nis.IsOutCameraKnown());

    ASSERT_TRUE(nis.SetOutTransitionNis("next_SHOT"));
    EXPECT_TRUE(nis.IsOutCameraKnown());
    EXPECT_NEAR(nis.GetTransition().outCamera.GetPosition().x, 3.0f, 1e-5f);
    // A failed start camera leaves the flag clear although it was set.
    EXPECT_FALSE(nis.SetOutTransitionNis("BLIND"));
    EXPECT_FALSE(nis.IsOutCameraKnown());
    EXPECT_THAT(m_trace, ::testing::Contains(HasSubstr(
                             "Error, could not determine initial camera for out transition.")));
    // An unknown name changes nothing.
    ASSERT_TRUE(nis.SetOutTransitionNis("next_shot"));
    EXPECT_FALSE(nis.SetOutTransitionNis("unknown"));
    EXPECT_TRUE(nis.IsOutCameraKnown());

    // The out-blend ends at that camera and the view stays pinned after the end.
    nis.SetOutTransitionTime(0.5f);
    ASSERT_TRUE(nis.Play("mover"));
    // Play takes the prepared camera for this playback and clears the flag, so it has to be set
    // again before another one.
    EXPECT_FALSE(nis.IsOutCameraKnown());
    // With no in-blend the whole second goes to playback, and the next half second to the
    // out-blend. The view ends at x = 3, the prepared camera, not at 10 where the cinematic
    // stopped.
    nis.Update(1.0f);
    EXPECT_EQ(nis.GetState(), GameNIS::kBlendingOut);
    nis.Update(0.5f);
    EXPECT_EQ(nis.GetState(), GameNIS::kIdle);
    EXPECT_NEAR(nis.GetCamera().GetPosition().x, 3.0f, 1e-4f);
    EXPECT_TRUE(nis.IsViewPinned());
    EXPECT_EQ(Top(), &nis.GetCamera());
}

// An ambient cinematic can be skipped just with the developer switch on. The second and third
// cases differ in that switch alone, apart from the spelling of the name, and only the third can
// be skipped.
TEST_F(GameNISTest, AmbientFlagFollowsPlayAndLimitsSkipping)
{
    Add("ambient", CinematicFile(0.0f, 1.0f, false));
    const struct
    {
        const char* name;
        bool dev;
        bool played;
        bool skipped;
    } cases[] = {
        {"missing", false, false, false},
        {"AMBIENT", false, true, false},
        {"ambient", true, true, true},
    };
    for (const auto& c : cases)
    {
        nis.SetDevSwitch(c.dev);
        EXPECT_EQ(nis.PlayAmbient(c.name), c.played) << c.name;
        // A failed start must not leave the flag set, so it is expected to equal the result of
        // PlayAmbient.
        EXPECT_EQ(nis.IsAmbient(), c.played) << c.name;
        EXPECT_EQ(nis.Skip(), c.skipped) << c.name;
        // Returns to idle, so the next case does not begin on top of this playback.
        nis.Stop();
        nis.Update(0.0f);
        EXPECT_EQ(nis.GetState(), GameNIS::kIdle) << c.name;
    }
}

TEST_F(GameNISTest, SampleIntroPlaysPinnedToItsEnd)
{
    // The sample is copied from the source tree named by this environment variable; without the
    // variable the test fails at once.
    const char* source = std::getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::filesystem::copy_file(
        std::filesystem::path(source) / "data/GameAssets/Data/Maps/ash_fields_intro.nis",
        m_root / "data" / "Maps" / "ash_fields_intro.nis");
    ASSERT_TRUE(nis.Load("ash_fields_intro"));
    // A picture of the scripts' own stays on the overlay throughout.
    ScreenOverlays::OverlayParameters own;
    own.texture = "art/ui/own";
    const int32_t ownId = overlays.AddOverlay(own);
    ASSERT_TRUE(nis.Play("ash_fields_intro"));
    size_t most = 0;
    // Forty frames of 0.125 s are 5 s, enough for a sample of 4 s. The limit keeps a playback that
    // never ends from hanging the test.
    for (int frame = 0; frame < 40 && nis.GetState() != GameNIS::kIdle; ++frame)
    {
        nis.Update(0.125f);
        most = std::max(most, overlays.GetOverlayCount());
        if (nis.GetState() == GameNIS::kPlaying)
        {
            EXPECT_EQ(Top(), &nis.GetCamera()) << frame;
        }
    }
    // One of the two is the script's own picture, which was there before, so the playback added a
    // single overlay at its peak.
    EXPECT_EQ(most, 2u);  // the title card came and went
    EXPECT_EQ(nis.GetState(), GameNIS::kIdle);
    const GameNIS::PlayRecord& record = nis.GetPlayRecord();
    EXPECT_EQ(record.name, "ash_fields_intro");
    EXPECT_TRUE(record.ended);
    EXPECT_FLOAT_EQ(record.length, 4.0f);
    EXPECT_EQ(record.frameRate, 8u);
    // Four seconds at 8 frames per second.
    EXPECT_EQ(record.frames, 32u);
    EXPECT_EQ(record.actors, 1u);
    EXPECT_EQ(record.sounds, 3u);  // the drone, the chime and the theme
    EXPECT_EQ(record.cuts, 1u);
    EXPECT_EQ(record.fades, 2u);
    EXPECT_EQ(record.cards, 1u);
    // Equal to the number of frames, so the view was pinned for the whole length.
    EXPECT_EQ(record.pinnedFrames, 32u);
    // The fades ended transparent and the title card is gone.
    EXPECT_EQ(overlays.GetFadeSlot(0).current[3], 0.0f);
    // The one left is the script's own picture, whose texture is looked up below; ending the
    // cinematic removed nothing that it had not added.
    EXPECT_EQ(overlays.GetOverlayCount(), 1u);
    bool found = false;
    EXPECT_EQ(overlays.GetOverlayTexture(ownId, found), "art/ui/own");
    EXPECT_TRUE(found);
}

// The pictures of the presented run: the playback is held at each chosen time, whatever the
// frame step, and the frame drawn there is written once; with the first frame not held, time 0
// is reached by a seek; a time beyond the end is left out, and so is a picture whose frame is
// never drawn (the cinematic then plays on); frames shown again after a seek are pinned once;
// a later cinematic is not pictured.
TEST_F(GameNISTest, SampleIntroPicturesAreTakenAtTheirTimes)
{
    const char* source = std::getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::filesystem::path maps = m_root / "data" / "Maps";
    std::filesystem::copy_file(
        std::filesystem::path(source) / "data/GameAssets/Data/Maps/ash_fields_intro.nis",
        maps / "ash_fields_intro.nis");
    // The same content under a second name, so any difference in how it is treated comes from the
    // name and the order of playing.
    std::filesystem::copy_file(maps / "ash_fields_intro.nis", maps / "second_intro.nis");
    ASSERT_TRUE(nis.Load("ash_fields_intro"));
    ASSERT_TRUE(nis.Load("second_intro"));
    const std::filesystem::path screens = m_root / "screens";
    ASSERT_TRUE(fs::FilePath::AddAlias("SCREEN", "nis-pictures", screens.string(), 0));
    pm::Device::FrameGrab grab;
    grab.width = 2;
    grab.height = 1;
    grab.pixels = {0xFF000000u, 0xFFFFFFFFu};
    const struct
    {
        const char* what;
        float step;
        bool holdFirst;
        bool drawn;  // the frames are drawn (PrepareFrame and WriteFrame are called)
        std::vector<float> times;
        std::vector<float> want;  // the times pictured
    } cases[] = {
        {"short steps", 0.3f, true, true, {0.0f, 1.25f, 2.5f}, {0.0f, 1.25f, 2.5f}},
        {"wide steps, unsorted", 1.7f, true, true, {2.5f, 0.0f, 1.25f}, {0.0f, 1.25f, 2.5f}},
        {"first frame not held", 0.3f, false, true, {0.0f, 2.5f}, {0.0f, 2.5f}},
        {"beyond the end", 0.125f, true, true, {1.0f, 9.0f}, {1.0f}},
        {"never drawn", 0.3f, true, false, {0.0f, 1.25f}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Made anew for each case and removed at the end of it, so a picture from an earlier case
        // cannot satisfy the search for the file below.
        std::filesystem::create_directories(screens);
        nis.SetHoldFirstFrame(c.holdFirst);
        GameNISPictures pictures(c.times);
        // Nothing has been prepared yet, and WriteFrame writes just after PrepareFrame has chosen
        // a frame.
        EXPECT_FALSE(pictures.WriteFrame(grab));  // no frame chosen
        ASSERT_TRUE(nis.Play("ash_fields_intro"));
        std::vector<float> pictured;
        int frames = 0;
        for (; frames < 200 && nis.GetState() != GameNIS::kIdle; ++frames)
        {
            if (c.drawn && pictures.PrepareFrame(nis))
            {
                pictured.push_back(nis.GetTime());
                EXPECT_TRUE(pictures.WriteFrame(grab));
                EXPECT_FALSE(pictures.WriteFrame(grab));  // once per chosen frame
            }
            // LimitAdvance shortens a step that would pass a chosen time. In the case with wide
            // steps, 1.7 s from time 0 would jump over 1.25, so the playback is brought to that
            // time first. The limit has to be applied to every Update for the times to be met.
            nis.Update(pictures.LimitAdvance(nis, c.step));
        }
        EXPECT_LT(frames, 200);  // the cinematic ended
        // Has to stop the test on a mismatch, because the loop after it uses the same index for
        // both lists.
        ASSERT_EQ(pictured.size(), c.want.size());
        for (size_t i = 0; i < pictured.size(); ++i)
        {
            EXPECT_NEAR(pictured[i], c.want[i], GameNISPictures::kReachSeconds) << i;
        }
        ASSERT_EQ(pictures.GetWritten().size(), c.want.size());
        if (!c.want.empty())
        {
            EXPECT_EQ(pictures.GetWritten().front(), "SCREEN:ash_fields_intro_1.png");
            EXPECT_TRUE(std::filesystem::exists(screens / "ash_fields_intro_1.png"));
        }
        // The count follows the frames of the cinematic and not the updates, so steps of 0.3 s and
        // of 1.7 s both give 32.
        EXPECT_EQ(nis.GetPlayRecord().pinnedFrames, 32u);
        // A second cinematic is not pictured, even with times left.
        ASSERT_TRUE(nis.Play("second_intro"));
        for (int frame = 0; frame < 100 && nis.GetState() != GameNIS::kIdle; ++frame)
        {
            // PrepareFrame is called here just when frames are drawn and the pictures already
            // belong to a cinematic; it must then refuse the second one.
            EXPECT_FALSE(c.drawn && !pictures.GetCinematic().empty() && pictures.PrepareFrame(nis));
            nis.Update(pictures.LimitAdvance(nis, c.step));
        }
        EXPECT_EQ(pictures.GetWritten().size(), c.want.size());
        std::filesystem::remove_all(screens);
    }
    nis.SetHoldFirstFrame(false);
    fs::FilePath::RemoveAlias("SCREEN", "nis-pictures");
    // Names that are not plain file names stay out of the path.
    const struct
    {
        const char* name;
        const char* path;
    } paths[] = {
        {"ash_fields_intro", "SCREEN:ash_fields_intro_2.png"},
        {"../up", "SCREEN:cinematic_2.png"},
        {"maps/intro", "SCREEN:cinematic_2.png"},
        {"DATA:intro", "SCREEN:cinematic_2.png"},
        {"", "SCREEN:cinematic_2.png"},
    };
    for (const auto& p : paths)
    {
        // The number goes into the name as given. A name with a folder, an alias or nothing in it
        // is replaced by "cinematic" as a whole, not trimmed to its valid part.
        EXPECT_EQ(GameNISPictures::PicturePath(p.name, 2), p.path) << p.name;
    }
}

// Registers the libraries with and without the developer flag and compares which globals exist.
TEST_F(GameMiscLibsTest, DeveloperFunctionsOfGameDev)
{
    for (const bool developer : {false, true})
    {
        Velloc state("dev test", false);
        LuaGameDev::Instance().RegisterWith(state, developer);
        LuaGameMisc::Instance().RegisterWith(state, developer);
        EXPECT_EQ(state.GetType("Game_GetRenderFrameCount"), LUA_TFUNCTION);
        for (const char* name : {"Misc_Screenshot", "Misc_SuperScreenshot", "Misc_GetCameraPos",
                                 "Misc_SpawnEffect", "Misc_AIControlLocalPlayer"})
        {
            // Without the flag the name is not bound at all, so a script finds nil there and not a
            // function that refuses.
            EXPECT_EQ(state.GetType(name), developer ? LUA_TFUNCTION : LUA_TNIL) << name;
        }
    }
    auto state = MakeState();
    // Outside a match the super screenshot does nothing; in one it uses size 0 until set.
    ASSERT_EQ(Run(*state, "Misc_SuperScreenshot()"), "");
    EXPECT_TRUE(visuals.superSizes.empty());
    LuaGame::SetSession(&session);
    ASSERT_EQ(Run(*state,
                  "Misc_SuperScreenshot(); Misc_SetSuperScreenshotSize(4096); "
                  "Misc_SuperScreenshot()"),
              "");
    // Two sizes for two calls inside the match; the call made before SetSession left no record.
    EXPECT_THAT(visuals.superSizes, ElementsAre(0u, 4096u));
    EXPECT_THAT(Run(*state, "Misc_SpawnEffect('fx', 0/0, 0, 0)"), HasSubstr("not a finite"));
    ASSERT_EQ(Run(*state, "assert(DM_UseShortNames == 8 and Game_GetRenderFrameCount() == 0)"), "");
}
}  // namespace

namespace
{
// The in-transition time reaches the running session's cinematic controller only when the
// queued task runs; without a session nothing is queued.
TEST_F(GameMiscLibsTest, InTransitionTimeIsStoredByTheQueuedTask)
{
    // Sets the time from a script in four variants and looks at the controller before and after
    // the task runs.
    auto state = MakeState();
    ASSERT_EQ(Run(*state, "nis_setintransitiontime(3)"), "");
    EXPECT_TRUE(session.tasks.empty());
    LuaGame::SetSession(&session);
    struct Case
    {
        const char* argument;
        float stored;
    };
    const Case cases[] = {{"0.5", 0.5f}, {"2.25", 2.25f}, {"0", 0.0f}, {"-1", 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.argument);
        // A value that none of the cases uses. It shows that the call alone changes nothing, and
        // keeps the cases with a result of 0 from passing on a value left over from before.
        nis.SetInTransitionTime(7.0f);
        ASSERT_EQ(Run(*state, std::string("nis_setintransitiontime(") + c.argument + ")"), "");
        EXPECT_EQ(nis.GetInTransitionTime(), 7.0f);
        // RunAll has emptied the queue in the round before, so exactly one task belongs to this
        // call.
        ASSERT_EQ(session.tasks.size(), 1u);
        session.RunAll();
        // A negative time is stored as 0, so "-1" means no blend rather than an error.
        EXPECT_EQ(nis.GetInTransitionTime(), c.stored);
        EXPECT_EQ(nis.GetTransition().inDuration, c.stored);
    }
}
}  // namespace
