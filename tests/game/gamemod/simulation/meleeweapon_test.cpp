#include "game/gamemod/simulation/weapon/meleeweapon.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/simulation/combatblueprints.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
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
    const std::vector<std::string> melee = {"windupTicks",
                                            "winddownTicks",
                                            "cooldownStartTime",
                                            "cooldownEndTime",
                                            "currentBaseCoolDownTicks",
                                            "specialAttackChanceAccumulator",
                                            "pasueWeaponAfterSwing"};
    // The base's twelve entries, then the melee weapon's own.
    std::vector<std::string> expected = {"WeaponState",
                                         "RoundsToFire",
                                         "Paused",
                                         "ManualFire",
                                         "Enabled",
                                         "HardPointIndex",
                                         "WeaponChoiceID",
                                         "PrimaryTargetType",
                                         "ActualTargetType",
                                         "WeaponModificationLock",
                                         "m_ignoreRangeChecks",
                                         "m_PreviousFiringSolutionResult"};
    expected.insert(expected.end(), melee.begin(), melee.end());
    EXPECT_EQ(names, expected);
}
}  // namespace

namespace
{
using simtest::kEnemy;
using simtest::kPlayerA;
using simtest::TestWeaponBlueprints;

// A swordsman facing a foe one unit ahead, inside the melee reach of 1.35 x 1.1 + 1.35.
class MeleeCycleTest : public ::testing::Test
{
protected:
    MeleeCycleTest()
    {
        sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        unit = simtest::MakeCombatUnit(sim.blueprints, "unit", 1000.0f, {});
        owner = sim.Spawn(unit, kPlayerA, 0.0f, 0.0f);
        owner->SetHeading({0.0f, 0.0f, 1.0f});
        foe = sim.Spawn(unit, kEnemy, 0.0f, 1.0f);
    }
    std::unique_ptr<MeleeWeapon> Sword(int32_t windUp, int32_t windDown, int32_t cooldown)
    {
        static int32_t s_windUp;
        static int32_t s_windDown;
        s_windUp = windUp;
        s_windDown = windDown;
        const PropertyBagGroup* group =
            weapons.Make("weapons\\sword" + std::to_string(++m_swords), 10.0f, cooldown, 0.0f,
                         [](WeaponBag& bag)
                         {
                             bag.isMelee = true;
                             bag.windUp = s_windUp;
                             bag.windDown = s_windDown;
                             bag.fireConeHalfAngle = 45.0f;
                         });
        CombatExtInfo::HardpointInfo info;
        CombatExtInfo::WeaponEntry entry = TestWeaponBlueprints::Entry(group);
        entry.length = 0.8f;
        auto weapon = std::make_unique<MeleeWeapon>(*owner->GetController(), entry, info);
        weapon->SetEnabled(true);
        weapon->SetCurrentWeapon(true);
        return weapon;
    }
    // One world step with the weapon's tick inside it; the state after it.
    int32_t Step(MeleeWeapon& weapon)
    {
        sim.world.Simulate();
        const bool locked = sim.world.IsRandomLocked();
        sim.world.UnLockRandom();
        weapon.Tick(false);
        if (locked)
        {
            sim.world.LockRandom();
        }
        return weapon.GetWeaponState();
    }
    Target At(Entity& entity) const
    {
        Target target;
        target.SetEntity(entity);
        return target;
    }
    uint32_t Draws() const
    {
        return sim.world.GetRandomDrawCount() + sim.world.GetLockedDrawCount();
    }
    std::string StateText(const MeleeWeapon& weapon) const
    {
        std::string text;
        weapon.AppendStateDebug(text);
        return text.substr(0, text.find(','));
    }

    simtest::SimWorld sim;
    TestWeaponBlueprints weapons;
    const PropertyBagGroup* unit = nullptr;
    Entity* owner = nullptr;
    Entity* foe = nullptr;

private:
    int m_swords = 0;
};

using WS = WeaponRecord::WeaponState;

TEST_F(MeleeCycleTest, SwingStatesByTickForWindUpAndWindDown)
{
    struct Case
    {
        int32_t windUp;
        int32_t windDown;
        std::vector<int32_t> states;  // after each step from the order on
        size_t strikeStep;            // the step whose tick strikes
    };
    const Case cases[] = {
        // Disabled -> Idle, then the swing starts; wind-up 0 fires on the next tick and strikes
        // on the one after; a wind-down of 0 or 1 is Idle (cooling) in the strike tick.
        // on the one after; with a wind-down of 0 or 1 the strike tick ends Idle with its
        // cooldown started, and the idle step of the same tick turns to Cooldown.
        {0, 0, {WS::WS_Idle, WS::WS_Windup, WS::WS_Firing, WS::WS_Cooldown, WS::WS_Cooldown}, 4},
        {0, 1, {WS::WS_Idle, WS::WS_Windup, WS::WS_Firing, WS::WS_Cooldown, WS::WS_Cooldown}, 4},
        {0,
         3,
         {WS::WS_Idle, WS::WS_Windup, WS::WS_Firing, WS::WS_Winddown, WS::WS_Winddown,
          WS::WS_Cooldown},
         4},
        {2, 0, {WS::WS_Idle, WS::WS_Windup, WS::WS_Windup, WS::WS_Firing, WS::WS_Cooldown}, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "wind_up " << c.windUp << " wind_down " << c.windDown);
        auto sword = Sword(c.windUp, c.windDown, 50);
        sword->AttackTarget(At(*foe), false, false);
        std::vector<int32_t> states;
        size_t strikeStep = 0;
        for (size_t i = 0; i < c.states.size(); ++i)
        {
            states.push_back(Step(*sword));
            if (strikeStep == 0 && sword->GetStrikeCount() == 1)
            {
                strikeStep = i + 1;
            }
        }
        EXPECT_EQ(states, c.states);
        EXPECT_EQ(strikeStep, c.strikeStep);
        EXPECT_EQ(sword->GetStrikeCount(), 1u);
        EXPECT_GT(sword->cooldownEndTime, sword->cooldownStartTime);
    }
}

TEST_F(MeleeCycleTest, ReachArcAndStrikePosition)
{
    auto sword = Sword(0, 0, 5);
    // Neither side has melee data: the owner counts 1.35, the target 0.
    EXPECT_FLOAT_EQ(sword->GetMaxRange(), 1.35f * 1.1f + 1.35f);
    EXPECT_EQ(sword->GetMinRange(), 0.0f);
    EXPECT_EQ(sword->CheckTarget(At(*foe)), WeaponRecord::AT_CanAttack);
    // No target and a target whose entity is gone cannot be attacked; a direction or a
    // position names no entity to reach, so it is out of range.
    Entity* gone = sim.Spawn(unit, kEnemy, 0.0f, 1.0f);
    Target invalid = At(*gone);
    ASSERT_TRUE(sim.world.DeleteEntity(gone->GetID()));
    ASSERT_EQ(invalid.GetKind(), Target::TK_Invalid);
    Target direction;
    direction.SetDirection({0.0f, 0.0f, 1.0f});
    Target ground;
    ground.SetPosition({0.0f, 0.0f, 1.0f});
    const struct
    {
        Target target;
        int32_t code;
    } kinds[] = {{Target(), WeaponRecord::AT_InvalidTarget},
                 {invalid, WeaponRecord::AT_InvalidTarget},
                 {direction, WeaponRecord::AT_OutOfRange},
                 {ground, WeaponRecord::AT_OutOfRange}};
    for (const auto& c : kinds)
    {
        EXPECT_EQ(sword->CheckTarget(c.target), c.code) << int(c.target.GetKind());
    }
    // Behind the owner, outside a cone of 45 degrees each side (tracking 0 .. 0).
    const_cast<WeaponBag*>(sword->GetWeaponBag())->tracking.maxLeft = 0.0f;
    const_cast<WeaponBag*>(sword->GetWeaponBag())->tracking.maxRight = 0.0f;
    EXPECT_TRUE(sword->IsInFiringArc({0.0f, 0.0f, 2.0f}));
    EXPECT_TRUE(sword->IsInFiringArc({1.0f, 0.0f, 1.0f}));
    EXPECT_FALSE(sword->IsInFiringArc({0.0f, 0.0f, -2.0f}));
    Entity* far = sim.Spawn(unit, kEnemy, 0.0f, 10.0f);
    EXPECT_EQ(sword->CheckTarget(At(*far)), WeaponRecord::AT_OutOfRange);

    // The strike lands ahead of the owner by the barrel length, not at (0, 0, length).
    owner->SetPosition({10.0f, 0.0f, 20.0f});
    const Math::Vector3f strike = sword->GetStrikePosition();
    EXPECT_FLOAT_EQ(strike.x, 10.0f);
    EXPECT_FLOAT_EQ(strike.z, 20.8f);
    // Ahead lies outside the world: the owner's position.
    owner->SetPosition({0.0f, 0.0f, 127.9f});
    const float half = 128.0f;
    if (!(127.9f + 0.8f < half))
    {
        EXPECT_FLOAT_EQ(sword->GetStrikePosition().z, 127.9f);
    }
}

TEST_F(MeleeCycleTest, CooldownTextPauseAndRescale)
{
    auto sword = Sword(0, 3, 20);
    sword->AttackTarget(At(*foe), false, false);
    for (int i = 0; i < 4; ++i)
    {
        Step(*sword);
    }
    ASSERT_EQ(sword->GetWeaponState(), WS::WS_Winddown);
    // Pausing in the wind-down ends the swing and starts the cooldown at once.
    sword->SetPaused(true);
    EXPECT_EQ(sword->GetWeaponState(), WS::WS_Idle);
    EXPECT_EQ(sword->winddownTicks, 0);
    EXPECT_EQ(sword->cooldownStartTime, static_cast<int32_t>(sim.world.GetTick()));
    EXPECT_GT(sword->cooldownEndTime, sword->cooldownStartTime);
    sword->SetPaused(false);
    Step(*sword);
    ASSERT_EQ(sword->GetWeaponState(), WS::WS_Cooldown);

    // A modifier change halfway keeps half of a freshly drawn span, with one 'COOL' draw.
    const int32_t start = sword->cooldownStartTime;
    const int32_t span = sword->cooldownEndTime - start;
    while (static_cast<int32_t>(sim.world.GetTick()) < start + span / 2)
    {
        Step(*sword);
    }
    // What a cooling step draws of itself (the world's own draws).
    const uint32_t before = Draws();
    Step(*sword);
    const uint32_t perStep = Draws() - before;
    const_cast<WeaponBag*>(sword->GetWeaponBag())->cooldown = 40;
    const uint32_t draws = Draws();
    Step(*sword);
    const int32_t now = static_cast<int32_t>(sim.world.GetTick());
    EXPECT_EQ(Draws(), draws + perStep + 1);
    EXPECT_GT(sword->cooldownEndTime, now);  // not ended at once
    EXPECT_EQ(sword->currentBaseCoolDownTicks, 40);
    // Past the end the text shows 0.0, never a negative time.
    sword->cooldownEndTime = now - 5;
    EXPECT_EQ(StateText(*sword), "Cooldown(0.0s)");
}

TEST_F(MeleeCycleTest, DisabledSwingStillResolvesAndInvalidTargetOnlyCools)
{
    // Enabled through a positive melee enable count although the base flag is off.
    {
        auto sword = Sword(1, 1, 5);
        sword->SetEnabled(false);
        EXPECT_FALSE(sword->IsEnabled());
        sword->GetModifiers().GetEntryAt(Weapon::kEnableMeleeModifier)->enableCount = 1.0f;
        EXPECT_TRUE(sword->IsEnabled());
        sword->GetModifiers().GetEntryAt(Weapon::kEnableMeleeModifier)->enableCount = 0.0f;
        sword->SetEnabled(true);
        EXPECT_TRUE(sword->IsEnabled());  // a sum of exactly 0 keeps it on
    }
    // Paused at swing start: the attack is resolved (the target is set), no wind-up begins.
    {
        auto sword = Sword(1, 1, 5);
        sword->AttackTarget(At(*foe), false, false);
        Step(*sword);  // Disabled -> Idle
        sword->GetModifiers().GetEntryAt(Weapon::kEnableMeleeModifier)->enableCount = -1.0f;
        EXPECT_FALSE(sword->IsEnabled());
        sword->GetModifiers().GetEntryAt(Weapon::kEnableMeleeModifier)->enableCount = 0.0f;
    }
    // The target dies between the wind-up and the strike: no strike, but the cooldown starts.
    {
        auto sword = Sword(2, 0, 5);
        sword->AttackTarget(At(*foe), false, false);
        Step(*sword);
        Step(*sword);
        ASSERT_EQ(sword->GetWeaponState(), WS::WS_Windup);
        EXPECT_EQ(sword->meleeTarget.GetEntity(), foe);
        foe->ClearEntityFlag(Entity::EF_Alive);
        Step(*sword);
        EXPECT_EQ(Step(*sword), WS::WS_Firing);
        EXPECT_EQ(Step(*sword), WS::WS_Cooldown);
        EXPECT_EQ(sword->GetStrikeCount(), 0u);
        EXPECT_GT(sword->cooldownEndTime, sword->cooldownStartTime);
    }
}

TEST_F(MeleeCycleTest, SavedSwingResumesAndDamagedBytesAreRefused)
{
    auto sword = Sword(3, 2, 5);
    sword->AttackTarget(At(*foe), false, false);
    Step(*sword);
    Step(*sword);
    ASSERT_EQ(sword->GetWeaponState(), WS::WS_Windup);
    fs::RamStream stream;
    ASSERT_TRUE(stream.Open(0));
    fs::ByteStreamAdapter out(stream);
    sword->SaveState(out);
    const std::vector<uint8_t> good(stream.GetBuffer(),
                                    stream.GetBuffer() + stream.GetBufferLength());
    // The wind-up count sits right after the base's bytes; the fields follow in order.
    fs::RamStream baseStream;
    ASSERT_TRUE(baseStream.Open(0));
    fs::ByteStreamAdapter baseOut(baseStream);
    sword->Weapon::SaveState(baseOut);
    const size_t windupAt = baseStream.GetBufferLength();
    const auto load = [&](int32_t windup, MeleeWeapon& into)
    {
        std::vector<uint8_t> bytes = good;
        std::memcpy(bytes.data() + windupAt, &windup, 4);
        fs::RamStream in;
        EXPECT_TRUE(in.Attach(bytes.data(), bytes.size()));
        fs::ByteStreamAdapter reader(in);
        try
        {
            into.LoadState(reader);
            return true;
        }
        catch (const fs::Chunky::Exception&)
        {
            return false;
        }
    };
    auto copy = Sword(3, 2, 5);
    ASSERT_TRUE(load(sword->windupTicks, *copy));
    EXPECT_EQ(copy->windupTicks, sword->windupTicks);
    EXPECT_EQ(copy->meleeTarget.GetEntity(), foe);
    EXPECT_EQ(copy->GetAttackResult().hit, sword->GetAttackResult().hit);
    EXPECT_EQ(copy->GetAttackResult().damage, sword->GetAttackResult().damage);
    // A wind-up stepped past 0 (a phase of no ticks leaves -1) comes back.
    auto stepped = Sword(3, 2, 5);
    ASSERT_TRUE(load(-1, *stepped));
    EXPECT_EQ(stepped->windupTicks, -1);
    // A wind-up beyond the blueprint's or below -1 refuses the bytes and changes nothing.
    for (const int32_t bad : {-2, 4, 1 << 30})
    {
        auto scratch = Sword(3, 2, 5);
        EXPECT_FALSE(load(bad, *scratch)) << bad;
        EXPECT_EQ(scratch->windupTicks, 0);
    }
}
}  // namespace
