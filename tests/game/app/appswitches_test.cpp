// The switch table holds every switch of the program with its type, and reading one that the
// table lacks stops the program.
#include "game/game/src/app/appswitches.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/debug/fatalhandler.h"
#include "engine/platform/options.h"

namespace
{
using T = AppSwitchType;

struct Expected
{
    const char* name;
    AppSwitchType type;
};

// The program's switch list, as its documentation gives it.
const std::vector<Expected> kProgramSwitches = {
    {"dev", T::kFlag},
    {"sync_high", T::kFlag},
    {"randSeed", T::kInteger},
    {"logs", T::kPath},
    {"configtest", T::kFlag},
    {"filelog", T::kFlag},
    {"loc_stamp", T::kFlag},
    {"modname", T::kText},
    {"multithreading", T::kFlag},
    {"nomultithreading", T::kFlag},
    {"multithreadloading", T::kFlag},
    {"loadtiming", T::kFlag},
    {"loadtiming_mt", T::kFlag},
    {"debugwindow", T::kFlag},
    {"window", T::kFlag},
    {"takefocus", T::kFlag},
    {"norender", T::kFlag},
    {"AutoConfig", T::kFlag},
    {"disablepagefilecheck", T::kFlag},
    {"nosound", T::kFlag},
    {"noReverb", T::kFlag},
    {"noStreamContainers", T::kFlag},
    {"containerDebug", T::kFlag},
    {"forceactive", T::kFlag},
    {"Init", T::kPath},
    {"smoketest", T::kFlag},
    {"perftest", T::kFlag},
    {"exec", T::kPath},
    {"gameendexec", T::kPath},
    {"init", T::kFlag},
    {"fescript", T::kFlag},
    {"silentbugreport", T::kFlag},
    {"veskWarnings", T::kFlag},
    {"vesk", T::kPath},
    {"rulesdebug", T::kFlag},
    {"no_sim_multithreading", T::kFlag},
    {"testRegion", T::kText},
    {"3d_planet_test", T::kFlag},
    {"demo", T::kFlag},
    {"disable_mp_button", T::kFlag},
    {"nochatlobby", T::kFlag},
    {"force_populate_ai", T::kFlag},
    {"flashdebug", T::kFlag},
    {"disable32bitcheck", T::kFlag},
    {"show_steam_ids", T::kFlag},
    {"trainer", T::kFlag},
    {"nomovies", T::kFlag},
    {"+connect_lobby", T::kText},
    {"novoice", T::kFlag},
    {"trace_steam_packets", T::kFlag},
    {"trace_automatch_scoring", T::kFlag},
    {"recover", T::kText},
    {"statsdump", T::kFlag},
    {"LogBuildingCRC", T::kFlag},
    {"force_path_regen", T::kFlag},
    {"noprecache", T::kFlag},
    {"TimePathfinding", T::kFlag},
    {"sectorcheck", T::kFlag},
    {"pf_invalidate_test", T::kFlag},
    {"nodebrief", T::kFlag},
    {"wreckvault", T::kFlag},
    {"show_damage_kickers", T::kFlag},
    {"show_weapon_fire", T::kFlag},
    {"speech", T::kFlag},
    {"nospeech", T::kFlag},
    {"nospeechcache", T::kFlag},
    {"speechseed", T::kInteger},
    {"nolod", T::kFlag},
    {"noreflections", T::kFlag},
    {"nowateroptimizations", T::kFlag},
    {"noShadowNormalBias", T::kFlag},
    {"shadowSize", T::kInteger},
    {"noterrainspecular", T::kFlag},
    {"nodisplacement", T::kFlag},
    {"FXnear", T::kInteger},
    {"FXfar", T::kInteger},
    {"FXRenderLimit", T::kInteger},
    {"FXObjectLimit", T::kInteger},
    {"fxloadimmediate", T::kFlag},
    {"show_havok_errors", T::kFlag},
    {"-nosessionthread", T::kFlag},
    {"-transportlog", T::kFlag},
    // The program's own: the bound on the front-end frames of a headless run and the
    // presentation of a headless match.
    {"frontendframes", T::kInteger},
    {"uiscript", T::kPath},
    {"presentation", T::kPath},
    // The program's own: the render back end ("gl" for OpenGL, else the null device).
    {"render", T::kText},
    // The program's own: the online service's address and the user logging in to it.
    {"onlineservice", T::kText},
    {"onlineuser", T::kText},
    // The program's own: the wave file captured as the player's voice.
    {"voicesource", T::kPath},
};

TEST(AppSwitchesTest, TableHoldsEverySwitchOnceWithItsTypeAndReader)
{
    const auto table = AppSwitches::GetTable();
    EXPECT_EQ(table.size(), kProgramSwitches.size());
    std::set<std::string> names;
    for (const AppSwitch& row : table)
    {
        EXPECT_TRUE(names.insert(row.name).second) << "twice: " << row.name;
        EXPECT_NE(std::string(row.reader), "") << row.name;
    }
    for (const Expected& expected : kProgramSwitches)
    {
        const AppSwitch* row = AppSwitches::Find(expected.name);
        ASSERT_NE(row, nullptr) << expected.name;
        EXPECT_STREQ(row->name, expected.name);
        EXPECT_EQ(row->type, expected.type) << expected.name;
    }
    // Other spellings find the row as the option store would.
    ASSERT_NE(AppSwitches::Find("DEV"), nullptr);
    EXPECT_STREQ(AppSwitches::Find("DEV")->name, "dev");
    EXPECT_EQ(AppSwitches::Find("vsync"), nullptr);  // a settings key, not a switch
    EXPECT_EQ(AppSwitches::Find("commandlag"), nullptr);
}

TEST(AppSwitchesTest, ReadsThroughTheOptionStore)
{
    const char* argv[] = {"afl2",     "-dev",    "-shadowSize",    "2048",
                          "-FXnear",  "12x",     "-randSeed",      "99999999999",
                          "-modname", "Mod Two", "--transportlog", "+connect_lobby",
                          "1234"};
    Plat::Options::SetCommandLine(13, argv);
    EXPECT_TRUE(AppSwitches::Exist("dev"));
    EXPECT_FALSE(AppSwitches::Exist("nosound"));
    EXPECT_STREQ(AppSwitches::Get("modname"), "Mod Two");
    EXPECT_EQ(AppSwitches::Get("logs"), nullptr);
    EXPECT_TRUE(AppSwitches::Exist("-transportlog"));
    EXPECT_STREQ(AppSwitches::Get("+connect_lobby"), "1234");

    int32_t value = 7;
    EXPECT_TRUE(AppSwitches::GetInt("shadowSize", value));
    EXPECT_EQ(value, 2048);
    value = 7;
    EXPECT_FALSE(AppSwitches::GetInt("FXnear", value));    // not a number
    EXPECT_FALSE(AppSwitches::GetInt("randSeed", value));  // out of range
    EXPECT_FALSE(AppSwitches::GetInt("FXfar", value));     // absent
    EXPECT_EQ(value, 7);

    const char* none[] = {"afl2"};
    Plat::Options::SetCommandLine(1, none);
}

TEST(AppSwitchesTest, ReadingASwitchTheTableLacksIsAFatalStop)
{
    dbFatal::ScopedThrowingHandler fatal;
    EXPECT_THROW(AppSwitches::Exist("no_such_switch"), dbFatal::FatalException);
    EXPECT_THROW(AppSwitches::Get(nullptr), dbFatal::FatalException);
}
}  // namespace
