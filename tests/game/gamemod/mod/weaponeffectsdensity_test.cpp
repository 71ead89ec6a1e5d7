// The machine's "EffectsDensity" setting reaches the weapons only through the game's weapon
// effects: it thins what presentation is handed and changes nothing the simulation computes.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/corvane/command/singletargetdata.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/mod/modweaponeffects.h"
#include "game/gamemod/mod/weaponhit.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/combatblueprints.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/simworld.h"

namespace
{
using simtest::TestWeaponBlueprints;

constexpr int kTicks = 120;

// Gunners firing 5 shots a tick at each other, 20 m apart, with the game's weapon effects
// installed after the setting was applied (the weapons read it when they are made). The
// checksum of every tick, and the hit effects handed to presentation.
std::vector<uint32_t> PlayFightAtDensity(int32_t setting, uint64_t* hitEffects)
{
    WeaponHit::ApplyEffectsDensitySetting(setting);
    ModWeaponEffects effects;
    WeaponEffects::Install(&effects);
    std::vector<uint32_t> stream;
    {
        simtest::SimWorld sim;
        TestWeaponBlueprints weapons;
        sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        const PropertyBagGroup* gun =
            weapons.Make("weapons\\fast_gun", 0.5f, 4, 40.0f,
                         [](WeaponBag& bag)
                         {
                             bag.hasBurst = true;
                             bag.burstTimeMin = 4;
                             bag.burstTimeMax = 8;
                             bag.rateOfFire = 5.0f;
                             bag.tracking.restHorizontal = 0.0f;
                             bag.rangeDistances = {0.0f, 0.0f, 0.0f, 1000.0f};
                             bag.damageHpRangeModifier = {1.0f, 1.0f, 1.0f, 1.0f};
                         });
        const PropertyBagGroup* gunner = simtest::MakeCombatUnit(
            sim.blueprints, "gunner", 400.0f, {{TestWeaponBlueprints::Entry(gun)}});
        const PropertyBagGroup* squadBlueprint = sim.SquadBlueprint("squad");
        Squad* ours =
            sim.SpawnSquad(squadBlueprint, gunner, simtest::kPlayerA, 3, 0.0f, 0.0f, 2.0f);
        Squad* theirs =
            sim.SpawnSquad(squadBlueprint, gunner, simtest::kEnemy, 3, 0.0f, 20.0f, 2.0f);
        for (const auto& [attackers, target] : {std::pair{ours, theirs}, std::pair{theirs, ours}})
        {
            Target squadTarget;
            squadTarget.SetSquad(*target);
            for (uint32_t id : attackers->GetMemberIDs())
            {
                Entity* member = sim.world.GetEntityFromID(id);
                member->SetHeading(attackers == ours ? Math::Vector3f{0.0f, 0.0f, 1.0f}
                                                     : Math::Vector3f{0.0f, 0.0f, -1.0f});
                member->GetController()->RefreshStateProcessingRequired();
                std::unique_ptr<WorldCommand> order = WorldDoCommandEntity(
                    CMD_Attack, false, sim.world.GetPlayerFromID(member->GetOwnerID()), *member);
                SingleTargetData(squadTarget).Write(*order);
                sim.world.DoCommand(*order);
            }
        }
        for (int tick = 0; tick < kTicks; ++tick)
        {
            sim.world.Simulate();
            CRCBlock block;
            sim.world.GetSyncToken(block);
            stream.push_back(block.GetCRCValue());
        }
    }
    WeaponEffects::Install(nullptr);
    AnimatorDispatch::Instance().Clear();
    WeaponHit::SetEffectDetailLevel(2);
    *hitEffects = effects.GetHitEffectCount();
    return stream;
}

TEST(WeaponEffectsDensity, SettingsZeroAndThreeGiveOneChecksumStream)
{
    uint64_t thinned = 0;
    uint64_t all = 0;
    const std::vector<uint32_t> low = PlayFightAtDensity(0, &thinned);
    EXPECT_EQ(PlayFightAtDensity(3, &all), low);
    EXPECT_GT(all, 0u) << "the gunners hit";
    // Level 0 shows one hit effect in ten of each gun (the first of each weapon's count).
    EXPECT_LT(thinned * 5, all);
    EXPECT_GT(thinned, 0u);
}
}  // namespace
