// The game-mod interface holder owns the match's game event system, the cinematics' simulation
// side and the interface's mirror of the world.
#include <gtest/gtest.h>

#include <memory>

#include "engine/corvane/player.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/uiworld.h"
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

// An interface's own mirror, counting how it is told of the local player.
struct CountingUIWorld : UIWorldInterface
{
    void SetLocalPlayer(Player* player) override
    {
        ++s_told;
        UIWorldInterface::SetLocalPlayer(player);
    }
    static inline int s_told = 0;
};

TEST(ModGameInterface, TheInterfaceMirrorIsMadeOnceAndTakesTheFirstLocalPlayer)
{
    Player first(Player::Base_PlayerID);
    Player second(Player::Base_PlayerID + 1);
    ModGameInterface& holder = CreateModGameInterface();
    (void)holder.GetNISInterface();  // made with the holder
    EXPECT_EQ(holder.GetUIWorld(), nullptr);
    holder.AttachLocalPlayer(&first);  // no mirror yet: only the holder's player
    EXPECT_EQ(holder.GetLocalPlayer(), &first);

    // Without an installed creator the plain mirror; it takes the player attached next.
    UIWorldInterface* plain = holder.CreateUIWorld();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(holder.CreateUIWorld(), plain) << "made once";
    EXPECT_EQ(plain->GetLocalPlayer(), nullptr);
    holder.AttachLocalPlayer(&second);
    EXPECT_EQ(plain->GetLocalPlayer(), &second);
    holder.AttachLocalPlayer(&first);
    EXPECT_EQ(plain->GetLocalPlayer(), &second) << "only when it has none";
    EXPECT_EQ(holder.GetLocalPlayer(), &first);
    holder.DestroyUIWorld();
    EXPECT_EQ(holder.GetUIWorld(), nullptr);

    // An installed creator's mirror.
    UIWorldInterface::SetCreator([]() -> std::unique_ptr<UIWorldInterface>
                                 { return std::make_unique<CountingUIWorld>(); });
    ASSERT_NE(dynamic_cast<CountingUIWorld*>(holder.CreateUIWorld()), nullptr);
    holder.AttachLocalPlayer(&second);
    holder.AttachLocalPlayer(&first);
    EXPECT_EQ(CountingUIWorld::s_told, 1);
    UIWorldInterface::SetCreator(nullptr);
    DestroyModGameInterface();  // deletes the mirror with the holder
}
}  // namespace
