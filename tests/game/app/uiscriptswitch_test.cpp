// The switch "uiscript": a UI script run by the program on its movies, and the exit code
// that tells whether every step ran and passed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include "game/game/src/app/appmain.h"
#include "game/game/src/app/gameapp.h"
#include "gameapptestsupport.h"

namespace
{
class UIScriptSwitchTest : public AppTestFolder
{
protected:
    void SetUp() override
    {
        AppTestFolder::SetUp();
        WriteInstallation();
        const char* source = std::getenv("AFL2_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        std::filesystem::copy(std::filesystem::path(source) / "data/GameAssets/Data/UI",
                              "GameAssets/Data/UI",
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
    }
};

struct ScriptCase
{
    const char* name;
    bool developer;
    const char* script;  // null: no script file is written
    int32_t exitCode;
    const char* traced;
};

void PrintTo(const ScriptCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr const char* kCard = "step { frame = 1, open = 'ui/movies/test_card' }\n";

class UIScriptSwitchRuns : public UIScriptSwitchTest, public testing::WithParamInterface<ScriptCase>
{
};

TEST_P(UIScriptSwitchRuns, WithItsExitCode)
{
    const ScriptCase& c = GetParam();
    if (c.script != nullptr)
    {
        WriteFile("card.lua", c.script);
    }
    if (c.developer)
    {
        SetSwitches({"-dev", "-frontendframes", "12", "-uiscript", "card.lua"});
    }
    else
    {
        SetSwitches({"-frontendframes", "12", "-uiscript", "card.lua"});
    }
    TestApp app;
    app.realFrontEnd = true;
    EXPECT_EQ(AppMain(nullptr), c.exitCode);
    EXPECT_TRUE(Traced(c.traced)) << c.traced;
}

INSTANTIATE_TEST_SUITE_P(
    Table, UIScriptSwitchRuns,
    testing::Values(
        // Above the front end's own movies (its loading screen takes the clicks while it
        // shows).
        ScriptCase{"Clicked", true,
                   "step { frame = 1, open = 'ui/movies/test_card', layer = 9 }\n"
                   "step { frame = 3, click = 'test_card:/button_ok' }\n",
                   0, "UI -- test card: click reached /button_ok"},
        ScriptCase{"UnknownClip", true,
                   "step { frame = 1, open = 'ui/movies/test_card' }\n"
                   "step { frame = 3, click = 'test_card:/no_button' }\n",
                   GameApp::kExitUIScriptFailed,
                   "UI -- card.lua:2: the movie 'test_card' has no clip '/no_button'"},
        // The program opens its front end's popup menu for a popup step.
        ScriptCase{"Popup", true,
                   "step { frame = 2, popup = 'Menu', items = { 'One', 'Two' } }\n"
                   "step { after = 0, wait = 'ui/movies/front_end/popup_menu', frames = 5 }\n",
                   0, "UI -- popup Menu: 2 items"},
        // The front end runs no match: a world step has no projection to aim through.
        ScriptCase{"WorldStepWithoutAMatch", true, "step { frame = 2, world_click = { 1, 2 } }\n",
                   GameApp::kExitUIScriptFailed,
                   "UI -- card.lua:1: no world projection for the world point (1, 2) (no match "
                   "is running)"},
        ScriptCase{"NotFinished", true,
                   "step { frame = 1, open = 'ui/movies/test_card' }\n"
                   "step { frame = 50, shot = 'late' }\n",
                   GameApp::kExitUIScriptFailed, "UI -- card.lua: stopped with 1 of 2 steps run"},
        ScriptCase{"NeedsDev", false, kCard, GameApp::kExitGlobalInitFailed,
                   "APP -- The switch 'uiscript' needs the switch 'dev'"},
        ScriptCase{"Unreadable", true, "step { frame = 1 }\n", GameApp::kExitGlobalInitFailed,
                   "UI -- card.lua:1: the step has no action"},
        ScriptCase{"Missing", true, nullptr, GameApp::kExitGlobalInitFailed, "UI -- card.lua: "}),
    [](const testing::TestParamInfo<ScriptCase>& info) { return info.param.name; });
}  // namespace
