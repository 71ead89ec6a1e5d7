/*
 * Checks that the free-for-all query answers from the game type held by the installed ModSetup,
 * and that it answers false when none is installed.
 */
#include "game/game/src/app/gameinfo/gameinfoqueries.h"

#include <gtest/gtest.h>

#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/gamemod/mod/modsetup.h"

namespace
{
TEST(GameInfoQueries, FreeForAllFromTheModSetupsGameType)
{
    ModSetup* const previous = ModSetup::Instance();
    ModSetup::SetInstance(nullptr);
    EXPECT_FALSE(IsFreeForAllGame());

    ModSetup setup;
    ModSetup::SetInstance(&setup);
    const struct
    {
        uint32_t type;
        bool freeForAll;
    } cases[] = {
        {GT_SINGLEPLAYER_FFA_SOLO, true},
        {GT_MULTIPLAYER_FFA_SOLO, true},
        {GT_SINGLEPLAYER_FFA_TEAM, true},
        {GT_MULTIPLAYER_FFA_TEAM, true},
        {GT_MULTIPLAYER_SKIRMISH, false},
        {GT_SINGLEPLAYER_BASTION, false},
        {GT_PLAYBACK, false},
        {0, false},
    };
    for (const auto& c : cases)
    {
        setup.SetGameType(static_cast<int32_t>(c.type));
        EXPECT_EQ(IsFreeForAllGame(), c.freeForAll) << c.type;
    }
    // Has to run before setup goes out of scope. The EXPECT checks above do not return early, so a
    // failed case still gets here.
    ModSetup::SetInstance(previous);
}
}  // namespace
