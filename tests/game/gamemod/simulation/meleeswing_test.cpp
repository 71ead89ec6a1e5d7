// A real melee weapon's swing hands its special attack to the running melee state: with the
// attacker's special-attack chance at its top the carried chance rises by 25 a swing, so the
// fourth swing at the latest starts the blade's special attack, which the melee state runs for
// its duration while the melee queries call the attacker busy. Two runs draw alike.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/combatblueprints.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/meleeextinfo.h"
#include "game/gamemod/simulation/propertybags/movingextinfo.h"
#include "game/gamemod/simulation/propertybags/postureextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/statemelee.h"
#include "game/gamemod/simulation/weapon/meleeweapon.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"
#include "game/gamemod/simulation/weapon/weaponservices.h"

namespace
{
using simtest::TestWeaponBlueprints;

// What one fight left behind, copied out because the world that produced it is gone once Fight
// returns. The defaults describe a fight in which no special began.
struct SwingRun
{
    int swingsBeforeSpecial = 0;  // strikes resolved before the special began
    int specialTicks = 0;         // ticks the special ran
    bool busyWhileSpecial = false;
    uint32_t draws = 0;
    float carried = 0.0f;  // the weapon's carried chance at the end
};

// Builds its own world, lets one fighter attack another and watches tick by tick until a special
// has run out or 80 ticks have passed. It returns a value, so it can't use the ASSERT macros; its
// checks are EXPECTs and the code after them must cope with a failure.
SwingRun Fight()
{
    simtest::SimWorld sim;
    sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
    TestWeaponBlueprints weapons;
    // Damage 1 and a cooldown of 2, so swings follow each other quickly and hurt little.
    const PropertyBagGroup* blade = weapons.Make("weapons\\blade", 1.0f, 2, 2.0f,
                                                 [](WeaponBag& bag)
                                                 {
                                                     bag.isMelee = true;
                                                     bag.windUp = 1;
                                                     bag.windDown = 1;
                                                     // 180 degrees to each side is the full circle, so
                                                     // facing can't keep a swing from starting.
                                                     bag.fireConeHalfAngle = 180.0f;
                                                     WeaponBag::SpecialAttack lunge;
                                                     lunge.name = dca::GetKey("lunge");
                                                     lunge.chance = 1.0f;
                                                     lunge.duration = 3;
                                                     bag.specialAttacks = {lunge};
                                                 });
    // 1000 health against a blade of 1 damage keeps the victim standing, so the attack order
    // doesn't lose its target before a special begins.
    const PropertyBagGroup* fighter = simtest::MakeCombatUnit(
        sim.blueprints, "fighter", 1000.0f, {{TestWeaponBlueprints::Entry(blade)}}, nullptr,
        {"melee_ext", "moving_ext"});
    sim.blueprints.SetValue(fighter, "moving_ext", "speed_max", 5.0f);
    sim.blueprints.SetValue(fighter, "moving_ext", "rotation_rate", 3.0f);
    auto melee = std::make_unique<MeleeExtInfo>();
    melee->meleeBaseSize = MeleeExtInfo::kSmallBaseSize;
    // The blueprint is handed out as const; the cast lets the test add its own bags. Both squads
    // spawn from this one blueprint, so attacker and victim are built alike.
    auto& group = const_cast<PropertyBagGroup&>(*fighter);
    group.AddBag(MeleeExtInfo::kKey, std::move(melee));
    // A squad with a member that stands in postures and walks can be struck specially.
    group.AddBag(PostureExtInfo::kKey, std::make_unique<PostureExtInfo>());
    group.AddBag(MovingExtInfo::kKey, std::make_unique<MovingExtInfo>());
    const PropertyBagGroup* squadBlueprint = sim.SquadBlueprint("band");
    Squad* ours = sim.SpawnSquad(squadBlueprint, fighter, simtest::kPlayerA, 1, 0.0f, 0.0f);
    Squad* theirs = sim.SpawnSquad(squadBlueprint, fighter, simtest::kEnemy, 1, 1.5f, 0.0f);
    Entity* attacker = sim.world.GetEntityFromID(ours->GetMemberIDs().front());
    Entity* victim = sim.world.GetEntityFromID(theirs->GetMemberIDs().front());
    // The victim stands 1.5 units away along +x, so this turns the attacker straight towards it.
    attacker->SetHeading({1.0f, 0.0f, 0.0f});
    CombatExt::Of(*attacker)->SetSpecialAttackChanceOverride(1.0f);
    sim.world.Simulate();

    auto order = std::make_unique<WorldCommand>(CMD_MeleeAttack, WorldCommand::PT_Immediate,
                                                simtest::kPlayerA);
    order->AddReceiver(WorldCommandReceiver::RT_Entity, attacker->GetID());
    Target target;
    target.SetEntity(*victim);
    EXPECT_TRUE(SetCommandSingleTargetData(*order, target));
    sim.world.DoCommand(*order);

    SwingRun run;
    // The cast gives null if the hardpoint holds some other kind of weapon. The check below
    // doesn't stop the function, which is why each later use of the pointer tests it again.
    const auto* sword = dynamic_cast<const MeleeWeapon*>(
        CombatExt::Of(*attacker)->GetPrimaryHardpoint()->GetCurrentWeapon());
    EXPECT_NE(sword, nullptr) << "the hardpoint mounts a real melee weapon";
    // Ends after the first special that was seen, since specialTicks is then above 0. The limit of
    // 80 keeps a fight without a special from looping forever.
    for (int tick = 0; tick < 80 && run.specialTicks == 0; ++tick)
    {
        sim.world.Simulate();
        const StateMelee* state = StateMelee::OfRunning(*attacker);
        if (state != nullptr && state->GetCurrentState() == StateMelee::STATE_SPECIAL)
        {
            // Read on the first tick that shows the special, so the count includes the swing that
            // started it. The -1 marks a missing melee weapon.
            run.swingsBeforeSpecial =
                sword != nullptr ? static_cast<int>(sword->GetStrikeCount()) : -1;
            run.busyWhileSpecial = IsEntityInMeleeSpecialAttack(*attacker);
            // Counts the ticks after which the special is still the current state: a duration of 3
            // gives 3. The cap of 20 turns a special that never ends into a wrong count instead of
            // a hang.
            while (state != nullptr && state->GetCurrentState() == StateMelee::STATE_SPECIAL &&
                   run.specialTicks < 20)
            {
                ++run.specialTicks;
                sim.world.Simulate();
                // Fetched again after each tick, because the melee state may have stopped running
                // and the old pointer must not be used then.
                state = StateMelee::OfRunning(*attacker);
            }
        }
    }
    run.draws = sim.world.GetRandomDrawCount();
    // Four swings leave 25 x 4 - 100 = 0, while a special won on the third leaves 75 - 100 = -25,
    // so a negative value is valid here.
    run.carried = sword != nullptr ? sword->specialAttackChanceAccumulator : 0.0f;
    return run;
}

TEST(MeleeSwing, TheSwingStartsTheSpecialAttackWhichRunsForItsDuration)
{
    const SwingRun first = Fight();
    // Must come first and be fatal: with no special the default of 0 swings would pass the limit
    // of 4 below.
    ASSERT_GT(first.specialTicks, 0) << "a special attack began";
    EXPECT_LE(first.swingsBeforeSpecial, 4) << "25 carried per swing";
    EXPECT_EQ(first.specialTicks, 3) << "its duration";
    EXPECT_TRUE(first.busyWhileSpecial);
    // The roll that started it took 100 off what had been carried.
    EXPECT_FLOAT_EQ(first.carried, 25.0f * static_cast<float>(first.swingsBeforeSpecial) - 100.0f);
    // The same fight in a new world. Equal draw counts show that both runs asked for equally many
    // random numbers; the numbers themselves are not compared.
    const SwingRun second = Fight();
    EXPECT_EQ(second.swingsBeforeSpecial, first.swingsBeforeSpecial);
    EXPECT_EQ(second.draws, first.draws);
}
}  // namespace
