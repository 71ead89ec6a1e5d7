#include "game/gamemod/simulation/meleeweapon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/corvane/entity/entitycontroller.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/simulation/simworld.h"

namespace
{
TEST(MeleeWeaponTest, StartsClearedAndLogsItsLabelsInOrder)
{
    simtest::SimWorld sim;
    Entity* entity = sim.Spawn(sim.blueprints.Make("brawler", {}), simtest::kPlayerA, 1.0f, 2.0f);
    CombatExtInfo::HardpointInfo hardpoint;
    hardpoint.index = 2;
    const MeleeWeapon weapon(*entity->GetController(), CombatExtInfo::WeaponEntry{}, hardpoint);

    EXPECT_EQ(weapon.GetHardpointIndex(), 2);
    EXPECT_EQ(weapon.GetWeaponBag(), nullptr);
    EXPECT_EQ(weapon.GetAnimState().owner, entity);
    EXPECT_EQ(weapon.GetModifiers().GetCount(), Weapon::kModifierCount);
    EXPECT_EQ(weapon.meleeTarget.GetKind(), Target::TK_None);
    EXPECT_EQ(weapon.value1, -1);
    EXPECT_EQ(weapon.value3, -1);
    EXPECT_FALSE(weapon.pauseWeaponAfterSwing);

    CRCBlock block;
    weapon.GetSyncToken(block);
    std::vector<std::string> names;
    for (const CRCEntry* e = block.GetEntryList().GetFirst(); e != nullptr; e = e->GetNext())
    {
        if (const auto* keyed = dynamic_cast<const keyedCRCEntry*>(e))
        {
            names.emplace_back(keyed->GetName());
        }
    }
    const std::vector<std::string> melee = {"MeleeWeapon",
                                            "windupTicks",
                                            "winddownTicks",
                                            "cooldownStartTime",
                                            "cooldownEndTime",
                                            "currentBaseCoolDownTicks",
                                            "specialAttackChanceAccumulator",
                                            "Target",
                                            "Kind",
                                            "Mark",
                                            "ObjectID",
                                            "X",
                                            "Y",
                                            "Z",
                                            "pasueWeaponAfterSwing"};
    ASSERT_GE(names.size(), melee.size());
    EXPECT_EQ(names.front(), "WeaponState");
    EXPECT_EQ(std::vector<std::string>(names.end() - static_cast<long>(melee.size()), names.end()),
              melee);
}
}  // namespace
