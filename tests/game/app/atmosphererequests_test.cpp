// The scenario scripts' atmosphere requests: Game_LoadAtmosphere and
// Game_AtmosphereChangeOverTime cross on the presentation hand-off, reach the match's visual
// side when the records execute, and load or blend the world scene's atmosphere. The weather
// requests (Weather_*) reach the world render context's rain and splash maker.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apptestfolder.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/ramstream.h"
#include "engine/prismel/shaderglobals.h"
#include "engine/velloc/velloc.h"
#include "fakeluasession.h"
#include "game/game/src/app/lua/gamelib.h"
#include "game/game/src/app/lua/gamemisclib.h"
#include "game/game/src/app/lua/matchvisualside.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/animatorrecordingsink.h"
#include "game/viz/atmosphereblender.h"
#include "game/viz/worldviscontext.h"
#include "shared/renderanim/atmospherefile.h"
#include "shared/renderanim/lightmanager.h"
#include "shared/renderanim/rainparticles.h"
#include "shared/renderanim/rainsplashmaker.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace
{
// Runs script requests against a fake match session and checks what arrives at the visual side. A
// script text goes through Run, which leaves either records in the animator dispatcher or work
// with the session; ExecuteRecords or the session's RunAll then carries it to whatever
// session.visuals points at. That is a recording fake by default, and the weather test swaps in a
// real MatchVisualSide. The dispatcher, the script libraries' session and the path aliases are
// process-wide, so SetUp and TearDown must leave them empty for the next test.
class AtmosphereRequestsTest : public AppTestFolder
{
protected:
    void SetUp() override
    {
        AppTestFolder::SetUp();
        // Records left by an earlier test would otherwise be counted by this test's first flush.
        AnimatorDispatch::Instance().Clear();
        LuaGame::Instance();
        LuaGameMisc::Instance();
        session.visuals = &visuals;
        std::filesystem::create_directories(m_root / "data");
        ASSERT_TRUE(fs::FilePath::AddAlias("data", "hd", (m_root / "data").string() + "/", 100));
    }
    void TearDown() override
    {
        AnimatorDispatch::Instance().Clear();
        // The session is a member of the fixture, so the library must drop its pointer before the
        // fixture is destroyed.
        LuaGame::SetSession(nullptr);
        fs::FilePath::RemoveAlias("data");
        AppTestFolder::TearDown();
    }

    // Gives an empty text on success and the script error otherwise, so a comparison with ""
    // prints the error when it fails.
    static std::string Run(Velloc& state, const std::string& text)
    {
        return state.RunString(text.c_str(), false) ? std::string() : state.GetLastError();
    }
    // Flushes the pending records through a throwaway sink and returns how many ran. A second call
    // with nothing new requested returns 0.
    static uint32_t ExecuteRecords()
    {
        AnimatorRecordingSink sink;
        return AnimatorDispatch::Instance().Flush(sink);
    }

    FakeSession session;
    FakeVisuals visuals;
};

// An atmosphere file ("APRE" around "ATMO") with the sun at the pitch and the fog's start.
std::string AtmosphereFileBytes(float pitch, float fogStart)
{
    ra::Atmosphere atmosphere;
    atmosphere.GetData().sun.pitch = pitch;
    atmosphere.GetData().fog.start = fogStart;
    fs::RamStream stream;
    stream.Open(256);
    {
        // The inner scope ends the chunk writer before the stream's buffer is read below.
        fs::Chunky chunky(stream);
        chunky.WriteFolderChunk("APRE", ra::kAtmosphereFileVersion);
        ra::WriteAtmosphere(chunky, atmosphere, nullptr);
        chunky.PopChunk();
    }
    // The length is passed explicitly because the binary data may hold zero bytes, which would cut
    // a plain C string short.
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetBufferLength());
}
}  // namespace

TEST_F(AtmosphereRequestsTest, ScriptRequestsWaitForTheHandOffAndReachTheVisualSide)
{
    // The content need not be a valid atmosphere, since the fake visual side only notes the path.
    // The file must exist, though, because the load request refuses a missing one.
    WriteFile(m_root / "data" / "day.atmosphere", "x");
    LuaGame::SetSession(&session);
    Velloc state("atmosphere test", false);
    ASSERT_TRUE(state.RegisterLibrary("game"));
    LuaGameMisc::Instance().RegisterWith(state, false);
    ASSERT_EQ(Run(state, "Game_AtmosphereChangeOverTime('art/test_rain', 2)"), "");
    ASSERT_EQ(Run(state, "Game_AtmosphereChangeOverTime('test_rain', 0.5)"), "");
    ASSERT_EQ(Run(state, "Game_LoadAtmosphere('data:day.atmosphere')"), "");
    // Not on the task queue, and nothing has run before the records execute.
    EXPECT_TRUE(session.tasks.empty());
    EXPECT_TRUE(visuals.blends.empty());
    EXPECT_TRUE(visuals.atmospheres.empty());
    EXPECT_EQ(ExecuteRecords(), 3u);
    // A name with a folder only gets the "DATA:" prefix, while the bare 'test_rain' is expanded to
    // the scenario atmospheres folder and given its extension.
    EXPECT_THAT(visuals.blends,
                ElementsAre("DATA:art/test_rain 2.000000",
                            "DATA:art/scenarios/atmospheres/test_rain.atmosphere 0.500000"));
    EXPECT_THAT(visuals.atmospheres, ElementsAre("data:day.atmosphere"));

    EXPECT_THAT(Run(state, "Game_AtmosphereChangeOverTime('" + std::string(300, 'a') + "', 1)"),
                HasSubstr("path too long"));
    EXPECT_THAT(Run(state, "Game_LoadAtmosphere('no such file')"), HasSubstr("file not found"));
    // Both refused calls failed inside the script, so neither left a record behind.
    EXPECT_EQ(ExecuteRecords(), 0u);
}

TEST_F(AtmosphereRequestsTest, TheMatchVisualSideLoadsAndBlendsTheWorldSceneAtmosphere)
{
    pm::ShaderGlobals::Reset();
    ASSERT_TRUE(LightManager::Create());
    const std::string day = "data:day.atmosphere";
    const std::string dusk = "data:dusk.atmosphere";
    const std::string broken = "data:broken.atmosphere";
    WriteFile(m_root / "data" / "day.atmosphere", AtmosphereFileBytes(50.0f, 20.0f));
    WriteFile(m_root / "data" / "dusk.atmosphere", AtmosphereFileBytes(70.0f, 60.0f));
    // Starts with the right tag but has no readable chunk behind it, so loading fails after the
    // file was found.
    WriteFile(m_root / "data" / "broken.atmosphere", "APRE and nothing after it");
    {
        // Declared before the context, so the context is destroyed first and the side last; the
        // blender is gone once both are.
        MatchVisualSide side;
        // Without a world scene nothing happens.
        side.LoadAtmosphereFile(day);
        side.ChangeAtmosphereOverTime(dusk, 2.0f);
        EXPECT_FALSE(BlenderExists());

        WorldVisContext context;
        context.SetAtmosphere(std::make_unique<ra::Atmosphere>());
        ra::Atmosphere& world = *context.GetAtmosphere();
        side.LoadAtmosphereFile(day);
        EXPECT_EQ(world.GetData().sun.pitch, 50.0f);
        EXPECT_EQ(world.GetFogStart(), 20.0f);
        // A failed load must keep the atmosphere already in place, here the pitch of 50 from the
        // day file.
        side.LoadAtmosphereFile(broken);
        EXPECT_EQ(world.GetData().sun.pitch, 50.0f);

        side.ChangeAtmosphereOverTime(dusk, 2.0f);
        ASSERT_TRUE(BlenderExists());
        ASSERT_TRUE(GetBlender()->IsBlending());
        // One second of a two second blend is halfway: pitch 50 + (70 - 50) / 2 = 60 and fog start
        // 20 + (60 - 20) / 2 = 40.
        GetBlender()->UpdateBlend(1.0f);
        float heading = 0.0f;
        float pitch = 0.0f;
        world.GetSunDirection(heading, pitch);
        EXPECT_FLOAT_EQ(pitch, 60.0f);
        EXPECT_FLOAT_EQ(world.GetFogStart(), 40.0f);
        // The second step reaches the full two seconds, which ends the blend exactly on the target
        // values.
        GetBlender()->UpdateBlend(1.0f);
        EXPECT_FALSE(GetBlender()->IsBlending());
        EXPECT_EQ(world.GetData().sun.pitch, 70.0f);
        // A file that does not load starts nothing.
        side.ChangeAtmosphereOverTime(broken, 1.0f);
        EXPECT_FALSE(GetBlender()->IsBlending());
    }
    EXPECT_FALSE(BlenderExists());
    LightManager::Destroy();
    pm::ShaderGlobals::Reset();
}

TEST_F(AtmosphereRequestsTest, TheSampleRainAtmosphereSwitchesTheWeatherAndBlendsTheSun)
{
    pm::ShaderGlobals::Reset();
    ASSERT_TRUE(LightManager::Create());
    ASSERT_TRUE(fs::FilePath::AddAlias("DATA", "sample", std::string(AFL2_SAMPLE_DATA) + "/", 50));
    {
        MatchVisualSide side;
        WorldVisContext context;
        context.SetAtmosphere(std::make_unique<ra::Atmosphere>());
        ra::Atmosphere& world = *context.GetAtmosphere();
        // A known starting pitch is needed for the halfway value of 60 checked below.
        world.SetSunDirection(30.0f, 50.0f);
        side.ChangeAtmosphereOverTime(ra::AtmosphereFilePath("test_rain"), 2.0f);
        ASSERT_TRUE(BlenderExists());
        ASSERT_TRUE(GetBlender()->IsBlending());
        // The weather switches at once, the sun moves from 50 to the file's 70.
        EXPECT_EQ(world.GetData().weather.weatherType, "rain1");
        EXPECT_EQ(world.GetData().weather.splashRate, 50.0f);
        GetBlender()->UpdateBlend(1.0f);
        float heading = 0.0f;
        float pitch = 0.0f;
        world.GetSunDirection(heading, pitch);
        EXPECT_FLOAT_EQ(pitch, 60.0f);
        GetBlender()->UpdateBlend(1.0f);
        EXPECT_FALSE(GetBlender()->IsBlending());
        EXPECT_EQ(world.GetFogEnd(), 180.0f);
        EXPECT_EQ(world.GetSunColour(), 0xFFB4B8C0u);
    }
    // Names the entry as well as the alias, so only the sample folder added by this test is
    // removed here.
    fs::FilePath::RemoveAlias("DATA", "sample");
    LightManager::Destroy();
    pm::ShaderGlobals::Reset();
}

TEST_F(AtmosphereRequestsTest, WeatherRequestsReachTheRainAndTheSplashMaker)
{
    MatchVisualSide side;
    session.visuals = &side;
    LuaGame::SetSession(&session);
    Velloc state("weather test", false);
    LuaGameMisc::Instance().RegisterWith(state, false);
    // Runs a script and then the work it left with the session. Results are therefore checked in a
    // later call than the request. A failing Lua assert also shows up here, as a non-empty error.
    const auto script = [&](const std::string& text)
    {
        EXPECT_EQ(Run(state, text), "") << text;
        session.RunAll();
    };
    // Without a world render context nothing changes and everything answers 0.
    script("Weather_SetSplashQuality(3); Weather_SetEnabled(true)");
    script("assert(Weather_GetSplashQuality() == 0 and not Weather_GetEnabled())");
    {
        WorldVisContext context;
        ra::RainParticles& rain = *context.GetRain();
        ra::RainSplashMaker& splashes = *context.GetRainSplashes();
        // The starting details differ, 3 for rain and 2 for splashes, so setting the splash
        // quality to 3 is a visible change.
        ASSERT_EQ(rain.GetRainDetail(), 3);
        ASSERT_EQ(splashes.GetRainDetail(), 2);
        script("Weather_SetSplashQuality(3)");
        EXPECT_EQ(splashes.GetRainDetail(), 3);
        script("assert(Weather_GetSplashQuality() == 3 and Weather_GetEnabled())");
        script("Weather_SetSplashQuality(4)");  // ignored
        EXPECT_EQ(splashes.GetRainDetail(), 3);
        // Off: the streaks stop and the splashes are cleared.
        script("Weather_SetEnabled(false)");
        EXPECT_EQ(rain.GetRainDetail(), 0);
        EXPECT_EQ(splashes.GetRainDetail(), 0);
        script("assert(not Weather_GetEnabled() and Weather_GetSplashQuality() == 0)");
        // On again: the streaks return; the splashes stay cleared until their quality is set.
        script("Weather_SetSplashQuality(2); Weather_SetEnabled(true)");
        EXPECT_EQ(rain.GetRainDetail(), 3);
        EXPECT_EQ(splashes.GetRainDetail(), 0);
    }
    // With the context destroyed, the getters fall back to the same answers as before it existed.
    script("assert(Weather_GetSplashQuality() == 0 and not Weather_GetEnabled())");
    // The side is local to this test while the session lives on into TearDown, so the pointer is
    // set back before the side goes away.
    session.visuals = &visuals;
}
