// The application's phase lists and their registration table.
#include "game/game/src/app/init/appinitlists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Checks the table that spreads the start-up steps over the phase lists. RegisterSteps fills the
// lists from an empty Context, and the tests then read back names, order and weights without
// loading the steps that need a device. Loading itself is tried on the empty profile list and the
// mod list, one step at a time and then to the end.
struct ExpectedList
{
    AppInitLists::Phase phase;
    const char* name;
    std::vector<std::string> steps;
};

// The order of the names matters: they are compared as whole vectors, so a step that moves within
// its phase fails the test.
const std::vector<ExpectedList> kExpected = {
    {AppInitLists::kGlobalInit,
     "GlobalInit",
     {"Core Systems", "MOD & Filesystem", "Init Tessar", "Render Window", "Scene", "Load Scheduler",
      "FileLogger", "Resource Tags", "Unique Check", "Parental Control", "App Lua",
      "Profile Manager", "System Config", "Vantor Online Data", "NetworkGlobal"}},
    {AppInitLists::kLoadDevicesInit,
     "LoadDevicesInit",
     {"System Tests", "Load/Save Config Settings", "Command DB", "Graphics", "Network", "Havok",
      "Render Anim", "Inventory", "UI System", "Debug Render", "Fonts", "Cursor", "Special FX",
      "Statgraph", "Debug Console", "Movie Manager", "Sound", "Camera Settings", "SimVis"}},
    {AppInitLists::kModLoadInit, "ModLoadInit", {"World Manager", "Cursors", "TeamColour Manager"}},
    {AppInitLists::kFrontEndInit, "FrontEndInit", {"Profile Reset"}},
    {AppInitLists::kProfileInit, "ProfileInit", {}},
};

TEST(AppInitListsTest, RegistersTheStepTableIntoTheFiveLists)
{
    // The expected lists hold 15 + 19 + 3 + 1 + 0 = 38 names, so a table row registered into no
    // list would show as a difference between this size and those lists.
    EXPECT_EQ(AppInitLists::GetStepTable().size(), 38u);
    AppInitLists lists;
    lists.RegisterSteps(AppInitLists::Context{});
    for (const ExpectedList& expected : kExpected)
    {
        InitList::Manager& list = lists.Get(expected.phase);
        EXPECT_EQ(list.GetName(), expected.name);
        std::vector<std::string> names;
        for (size_t i = 0; i < list.GetEntryCount(); ++i)
        {
            names.push_back(list.GetEntryName(i));
            EXPECT_FLOAT_EQ(list.GetEntryWeight(i), 1.0f) << list.GetEntryName(i);
        }
        EXPECT_EQ(names, expected.steps) << expected.name;
    }
}

// The empty lists load at once; a list whose steps need the process (a render device, a mod)
// stops at its first step that cannot run and unloads what it loaded.
TEST(AppInitListsTest, ProfileListIsEmptyAndModListNeedsNothingOfTheProcess)
{
    AppInitLists lists;
    lists.RegisterSteps(AppInitLists::Context{});
    EXPECT_TRUE(lists.Get(AppInitLists::kProfileInit).LoadAll());
    InitList::Manager& mod = lists.Get(AppInitLists::kModLoadInit);
    // One Load call runs one step and answers Pending while others remain. With three steps of
    // weight 1 the progress is then 1/3, and LoadAll goes on from there.
    EXPECT_EQ(mod.Load(), InitList::Pending);
    EXPECT_TRUE(lists.IsAnyLoading());
    EXPECT_FLOAT_EQ(mod.LoadProgress(), 1.0f / 3.0f);
    EXPECT_TRUE(mod.LoadAll());
    EXPECT_FALSE(lists.IsAnyLoading());
    mod.Unload();
    lists.Get(AppInitLists::kProfileInit).Unload();
}
}  // namespace
