// The sample scenario script with and without a visual side: the scripted two-player match on
// ash_fields, with a presentation rule that starts and removes a fade, switches the weather,
// asks for an atmosphere blend and whether a point is on screen each second, runs once
// headless (every answer "none") and once with a visual side that answers. What the visual side
// answers differs between the runs, as it differs between machines; the checksum stream and the
// scripted end must not.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fakeluasession.h"
#include "game/game/src/app/lua/gamelib.h"
#include "game/game/src/app/lua/gamemisclib.h"
#include "game/game/src/app/lua/gamenislib.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/scripting/scriptinglibraries.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/animatorrecordingsink.h"
#include "support/ashfieldsscript.h"
#include "support/ashfieldsstart.h"

namespace
{
constexpr int kMaxFrames = 600;

constexpr const char* kPresentationRule = R"(
function AshFieldsTest_Visuals()
	local fade = Misc_ScreenFadeStart("black", 0, 0.5, 0)
	Misc_ScreenFadeRemove(fade)
	Weather_SetEnabled(not Weather_GetEnabled())
	Game_AtmosphereChangeOverTime("test_rain", 2)
	print(string.format("VISUALS -- fade %d, on screen %s", fade,
		tostring(Misc_IsPosOnScreen(World_Pos(0, 0, 0)))))
end
Rule_AddInterval(AshFieldsTest_Visuals, 1)
)";

struct ScriptedRun
{
    bool loaded = false;
    std::vector<uint32_t> checksums;  // after every step
    int gameOverFrame = -1;
};

// The scripted match until its game over (at most kMaxFrames), with the session's tasks run
// after every step when there is a session.
ScriptedRun RunScriptedMatch(FakeSession* session)
{
    ScriptedRun run;
    AnimatorDispatch::Instance().Clear();
    LuaGame::SetSession(session);
    {
        const testsupport::AshFieldsMatch match(AFL2_SAMPLE_DATA, 2);
        ModWorld* world = match.GetWorld();
        if (world != nullptr && world->GetVesk() != nullptr &&
            testsupport::LoadAshFieldsScript(*world->GetVesk()) &&
            world->GetVesk()->GetState().RunString(kPresentationRule, false))
        {
            run.loaded = true;
            world->SimulatePre(true);
            for (int frame = 1; frame <= kMaxFrames && run.gameOverFrame < 0; ++frame)
            {
                world->Simulate();
                run.checksums.push_back(testsupport::WorldChecksum(*world));
                if (session != nullptr)
                {
                    session->RunAll();
                    AnimatorRecordingSink sink;
                    AnimatorDispatch::Instance().Flush(sink);
                }
                if (world->IsGameOver())
                {
                    run.gameOverFrame = frame;
                }
            }
        }
    }
    LuaGame::SetSession(nullptr);
    return run;
}

TEST(ScenarioScriptVisuals, TheVisualSideChangesNothingOfTheScriptedMatch)
{
    LuaGame::Instance();
    LuaGameMisc::Instance();
    LuaGameNISLib::Instance();
    ScriptingLibraries::Register();
    const ScriptedRun headless = RunScriptedMatch(nullptr);
    FakeSession session;
    FakeVisuals visuals;
    session.visuals = &visuals;
    const ScriptedRun shown = RunScriptedMatch(&session);
    ScriptingLibraries::Unregister();

    ASSERT_TRUE(headless.loaded);
    ASSERT_TRUE(shown.loaded);
    EXPECT_GT(headless.gameOverFrame, 0) << "the script ends the match";
    EXPECT_EQ(shown.gameOverFrame, headless.gameOverFrame);
    EXPECT_EQ(shown.checksums, headless.checksums);
    // The visual side was asked: a fade a second, each removed, and the weather switched.
    EXPECT_FALSE(visuals.started.empty());
    EXPECT_EQ(visuals.removed.size(), visuals.started.size());
    EXPECT_GT(visuals.cleared, 0);
    ASSERT_FALSE(visuals.blends.empty());
    EXPECT_EQ(visuals.blends.front(),
              "DATA:art/scenarios/atmospheres/test_rain.atmosphere 2.000000");
}
}  // namespace
