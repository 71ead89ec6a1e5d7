// The game-mod interface holder owns the match's game event system.
#include <gtest/gtest.h>

#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/simulation/events/gameeventsys.h"

namespace
{
TEST(ModGameInterface, OwnsTheMatchEventSystem)
{
    EXPECT_EQ(GameEventSys::Instance(), nullptr);
    ModGameInterface& holder = CreateModGameInterface();
    EXPECT_EQ(ModGameInterface::Instance(), &holder);
    GameEventSys* first = GameEventSys::Instance();
    ASSERT_NE(first, nullptr);
    CreateModGameInterface();  // a new match replaces the old pair
    EXPECT_NE(GameEventSys::Instance(), nullptr);
    DestroyModGameInterface();
    EXPECT_EQ(GameEventSys::Instance(), nullptr);
    EXPECT_EQ(ModGameInterface::Instance(), nullptr);
    DestroyModGameInterface();  // nothing left: nothing happens
}
}  // namespace
