// The ability container's initial recharges: one entry per blueprint, read as counting, done,
// none or absent; and a container cleared with nothing in it stays usable.
#include <gtest/gtest.h>

#include "game/gamemod/simulation/abilities/abilitycontainer.h"

namespace
{
TEST(AbilityContainer, InitialRechargesKeepOneEntryPerBlueprint)
{
    // Only the addresses matter to the initial recharges.
    const auto* smoke = reinterpret_cast<const PropertyBagGroup*>(0x10);
    const auto* flare = reinterpret_cast<const PropertyBagGroup*>(0x20);
    const auto* volley = reinterpret_cast<const PropertyBagGroup*>(0x30);
    const auto* absent = reinterpret_cast<const PropertyBagGroup*>(0x40);
    AbilityContainer abilities;
    EXPECT_TRUE(abilities.AddInitialRecharge(smoke, 7));
    EXPECT_FALSE(abilities.AddInitialRecharge(smoke, 0));
    EXPECT_FALSE(abilities.AddInitialRecharge(nullptr, 3));
    EXPECT_TRUE(abilities.AddInitialRecharge(flare, 0));
    EXPECT_TRUE(abilities.AddInitialRecharge(volley, -1));
    struct Case
    {
        const PropertyBagGroup* blueprint;
        int32_t state;
    };
    const Case cases[] = {{smoke, AbilityContainer::kInitialCounting},
                          {flare, AbilityContainer::kInitialDone},
                          {volley, AbilityContainer::kInitialNone},
                          {absent, AbilityContainer::kInitialNoEntry}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(abilities.GetInitialRechargeState(c.blueprint), c.state);
    }
    EXPECT_EQ(abilities.GetInitialRecharges().size(), 3u);
    EXPECT_FLOAT_EQ(abilities.GetInitialRechargeProgress(absent), 0.0f);

    abilities.Clear(true);  // deletes abilities only
    EXPECT_EQ(abilities.GetInitialRecharges().size(), 3u);
    EXPECT_EQ(abilities.GetAbilityStatus(smoke), AbilityContainer::kReady);
    EXPECT_EQ(abilities.FindAbility(smoke), nullptr);
}
}  // namespace
