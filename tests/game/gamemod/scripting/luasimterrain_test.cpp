// The library "simterrain": the reload of the deformation kinds runs from Lua, does nothing
// before the deformation manager exists and is refused in a multiplayer match.
#include "game/gamemod/scripting/luasimterrain.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/corvane/collision/terraindeformmanager.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/mod/modsetup.h"

namespace
{
// Counts how often a deformation kind is read to show when a reload from Lua really happens. A
// replacement reader raises the counter and builds a tiny valid kind, so no data files are needed.
// The script call succeeds in each situation, and only the counter tells whether it did anything.
TEST(LuaSimTerrain, ReloadRunsOnlyWithAManagerAndNeverInMultiplayer)
{
    int reads = 0;
    TerrainDeformManager::SetKindReader(
        [&reads](const std::string&, TerrainDeformKind& kind)
        {
            ++reads;
            TerrainDeformKind::Definition definition;
            definition.mapWidth = 1;
            definition.mapHeight = 1;
            definition.layers = {{-1.0f}};
            std::string error;
            return TerrainDeformKind::Make(definition, kind, error);
        });
    ModSetup setup;
    ModSetup::SetInstance(&setup);
    LuaSimTerrain library;
    Velloc state("simterrain test", true);
    ASSERT_TRUE(library.Register(state));

    ASSERT_TRUE(state.RunString("simterrain_reloaddeformdata()", false)) << state.GetLastError();
    EXPECT_EQ(reads, 0) << "no manager yet";

    TerrainDeformManager::Create();
    ASSERT_EQ(TerrainDeformManager::i()->RegisterDeformation("pit"),
              TerrainDeformManager::RR_Registered);
    ASSERT_TRUE(state.RunString("simterrain_reloaddeformdata()", false));
    // Registering "pit" and the reload after it read the kind twice in all.
    EXPECT_EQ(reads, 2);
    setup.SetMultiplayer(true);
    // The C++ call reports the refusal by returning false, while the script call below still runs
    // without an error.
    EXPECT_FALSE(LuaSimTerrain::ReloadDeformData());
    ASSERT_TRUE(state.RunString("simterrain_reloaddeformdata()", false));
    EXPECT_EQ(reads, 2) << "refused in a multiplayer match";

    TerrainDeformManager::Destroy();
    // The reader holds a reference to the local counter, so it must be replaced before this
    // function returns.
    TerrainDeformManager::SetKindReader({});
    ModSetup::SetInstance(nullptr);
}
}  // namespace
