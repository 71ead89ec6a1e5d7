// The ability container: each blueprint once, and a clear asked for during an update waits
// for the update's end.
#include <gtest/gtest.h>

#include "game/gamemod/simulation/abilitycontainer.h"

namespace
{
TEST(AbilityContainer, AClearDuringAnUpdateWaitsForItsEnd)
{
    // Only the addresses matter to the container.
    const auto* smoke = reinterpret_cast<const PropertyBagGroup*>(0x10);
    const auto* flare = reinterpret_cast<const PropertyBagGroup*>(0x20);
    AbilityContainer abilities;
    EXPECT_TRUE(abilities.AddAbility(smoke, -3));
    EXPECT_FALSE(abilities.AddAbility(smoke, 0));
    EXPECT_FALSE(abilities.AddAbility(nullptr, 0));
    EXPECT_TRUE(abilities.AddAbility(flare, 7));
    ASSERT_EQ(abilities.GetAbilities().size(), 2u);
    EXPECT_EQ(abilities.GetAbilities()[0].delay, 0);

    abilities.BeginUpdate();
    abilities.Clear(false);
    EXPECT_TRUE(abilities.IsClearDeferred());
    EXPECT_EQ(abilities.GetAbilities().size(), 2u);
    abilities.EndUpdate();
    EXPECT_FALSE(abilities.IsClearDeferred());
    EXPECT_TRUE(abilities.GetAbilities().empty());

    abilities.AddAbility(smoke, 0);
    abilities.Clear(true);
    EXPECT_FALSE(abilities.HasAbility(smoke));
}
}  // namespace
