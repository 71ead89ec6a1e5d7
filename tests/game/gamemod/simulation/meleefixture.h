#pragma once

// The entity melee tests' small world: an attacker with a melee blade at the origin, melee
// fighters made on demand, the melee and move orders, and a blade whose swing the test sets.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/meleeextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/statemelee.h"
#include "game/gamemod/simulation/states/statemove.h"
#include "game/gamemod/simulation/testweapon.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"

namespace simtest
{
// A melee weapon that accepts a live opponent and never swings by itself: the state it reports
// is the test's.
class SwingWeapon final : public Weapon
{
public:
    using Weapon::Weapon;
    static std::unique_ptr<Weapon> Make(EntityController& controller,
                                        const CombatExtInfo::WeaponEntry& entry,
                                        const CombatExtInfo::HardpointInfo& hardpoint)
    {
        return std::make_unique<SwingWeapon>(controller, entry, hardpoint);
    }
    int32_t GetWeaponKind() const override { return WK_Ranged; }
    int32_t CheckTarget(const Target& target) const override
    {
        return CheckTargetFrom({}, target, false, false);
    }
    int32_t CheckTargetFrom(const Math::Vector3f&, const Target& target, bool, bool) const override
    {
        return target.GetKind() == Target::TK_Entity && target.GetEntity()->IsAliveAndSpawned()
                   ? AT_CanAttack
                   : AT_InvalidTarget;
    }
    bool IsInFiringArc(const Math::Vector3f&) const override { return true; }
    void Update() override {}
    void Swing(int32_t state) { SetWeaponState(state); }
};

struct SwingWeaponFactory
{
    SwingWeaponFactory() { SetHardpointWeaponFactory(&SwingWeapon::Make); }
    ~SwingWeaponFactory() { SetHardpointWeaponFactory(nullptr); }
};

// The attacker is spawned, not yet stepped: a test adds its own entities, then steps.
struct MeleeFixture : ::testing::Test
{
    static void PlainBlade(WeaponBag& bag) { bag.isMelee = true; }
    // `bladeBag` makes the blade's bag a melee weapon's, with what else the test needs.
    explicit MeleeFixture(void (*bladeBag)(WeaponBag&) = &PlainBlade)
    {
        sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        blade = weapons.Make("weapons\\blade", 10.0f, 5, 2.0f, bladeBag);
        attacker = sim.Spawn(Unit("attacker"), kPlayerA, 0.0f, 0.0f);
    }
    // A melee fighter with the blade; `meleeData` false leaves out its melee data.
    const PropertyBagGroup* Unit(const std::string& name, bool meleeData = true,
                                 std::vector<std::string> bags = {"melee_ext", "moving_ext"})
    {
        if (!meleeData)
        {
            bags.erase(std::remove(bags.begin(), bags.end(), "melee_ext"), bags.end());
        }
        const PropertyBagGroup* blueprint = MakeCombatUnit(
            sim.blueprints, name, 100.0f, {{TestWeaponBlueprints::Entry(blade)}}, nullptr, bags);
        sim.blueprints.SetValue(blueprint, "moving_ext", "speed_max", 5.0f);
        sim.blueprints.SetValue(blueprint, "moving_ext", "rotation_rate", 3.0f);
        if (meleeData)
        {
            auto info = std::make_unique<MeleeExtInfo>();
            info->meleeBaseSize = MeleeExtInfo::kSmallBaseSize;
            const_cast<PropertyBagGroup&>(*blueprint).AddBag(MeleeExtInfo::kKey, std::move(info));
        }
        return blueprint;
    }
    // A fighter a sync kill does not kill (team-weapon invincible): it lives through the
    // timeline.
    const PropertyBagGroup* Tough(const std::string& name,
                                  std::vector<std::string> bags = {"melee_ext", "moving_ext"})
    {
        const PropertyBagGroup* blueprint = Unit(name, true, std::move(bags));
        sim.blueprints.SetValue(blueprint, "health_ext", "is_invincible_team_weapon", 1.0f);
        return blueprint;
    }
    static std::unique_ptr<WorldCommand> Order(const Entity& entity, uint32_t id,
                                               uint32_t player = kPlayerA)
    {
        auto command = std::make_unique<WorldCommand>(id, WorldCommand::PT_Immediate, player);
        command->AddReceiver(WorldCommandReceiver::RT_Entity, entity.GetID());
        return command;
    }
    static std::unique_ptr<WorldCommand> MeleeOrder(const Entity& self, const Entity& opponent,
                                                    uint32_t player = kPlayerA)
    {
        auto command = Order(self, CMD_MeleeAttack, player);
        Target target;
        target.SetEntity(opponent);
        EXPECT_TRUE(SetCommandSingleTargetData(*command, target));
        return command;
    }
    void Melee(const Entity& opponent) { sim.world.DoCommand(*MeleeOrder(*attacker, opponent)); }
    // Another state takes the attacker: a move order.
    void Leave()
    {
        auto move = Order(*attacker, CMD_Move);
        Target to;
        to.SetPosition({-5.0f, 0.0f, -5.0f});
        ASSERT_TRUE(PackMoveTarget(*move, InitMoveTarget(to)));
        sim.world.DoCommand(*move);
    }
    void Step(int ticks = 1)
    {
        for (int i = 0; i < ticks; ++i)
        {
            sim.world.Simulate();
        }
    }
    StateMelee* Running() const { return StateMelee::OfRunning(*attacker); }
    int32_t Internal() const { return Running() != nullptr ? Running()->GetCurrentState() : -9; }

    SwingWeaponFactory factory;
    SimWorld sim;
    TestWeaponBlueprints weapons;
    const PropertyBagGroup* blade = nullptr;
    Entity* attacker = nullptr;
};
}  // namespace simtest
