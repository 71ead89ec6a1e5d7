#pragma once

// A probe weapon for the few tests whose scenario needs a weapon the real ones are not: it
// fires only at the target it is given, never at one it finds itself, and stays busy for as
// many ticks as a test holds it. The hardpoint's timed switches hold it busy over several ticks
// (a real weapon switched off is free at its next update); three squad-combat scenarios need
// idle units near enemies that do not open fire (a real weapon fights whatever its own scan
// finds in range). Every other fight test fights with the real weapons.
//
// It hits its target for the blueprint's "damage_hp" and then cools down for the blueprint's
// "cooldown" ticks (busy, so a switch waits), firing only while active, enabled and not asked to
// switch. A squad target is fought through its nearest valid member (the first in member order
// among equals); a target beyond the range "max" is not shot. It fires all around. While the
// factory is installed, every hardpoint makes this weapon.

#include <cmath>
#include <memory>
#include <vector>

#include "combatblueprints.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/weapon/weapon.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"

namespace simtest
{
class TestWeapon final : public Weapon
{
public:
    static constexpr int32_t kCooling = 10;

    using Weapon::Weapon;

    static std::unique_ptr<Weapon> Make(EntityController& controller,
                                        const CombatExtInfo::WeaponEntry& entry,
                                        const CombatExtInfo::HardpointInfo& hardpoint)
    {
        return std::make_unique<TestWeapon>(controller, entry, hardpoint);
    }

    int32_t GetWeaponKind() const override { return WK_Ranged; }
    int32_t CheckTarget(const Target& target) const override
    {
        return CheckTargetFrom(GetController().GetEntity().GetPosition(), target, false, false);
    }
    // Out of range (ground-plane distance outside the range), outside the arc, else can
    // attack; a target that is not a live position, entity or squad is invalid.
    int32_t CheckTargetFrom(const Math::Vector3f& from, const Target& target, bool,
                            bool) const override
    {
        switch (target.GetKind())
        {
            case Target::TK_Position:
                break;
            case Target::TK_Entity:
                if (!target.GetEntity()->IsAliveAndSpawned())
                {
                    return AT_InvalidTarget;
                }
                break;
            case Target::TK_Squad:
                if (target.GetSquad()->GetMemberCount() == 0)
                {
                    return AT_InvalidTarget;
                }
                break;
            default:
                return AT_InvalidTarget;
        }
        const Math::Vector3f at = target.GetPosition();
        const float dx = at.x - from.x;
        const float dz = at.z - from.z;
        const float distance = std::sqrt(dx * dx + dz * dz);
        if (distance > GetMaxRange() || distance < GetMinRange())
        {
            return AT_OutOfRange;
        }
        return IsInFiringArc(at) ? AT_CanAttack : AT_OutsideArc;
    }

    void Update() override
    {
        const bool switchPending = GetHardPoint() != nullptr && GetHardPoint()->IsSwitchPending();
        if (m_coolingLeft > 0)
        {
            if (--m_coolingLeft == 0)
            {
                SetWeaponState(0);
            }
            return;
        }
        if (!GetEnabledFlag() || IsPaused() || switchPending || GetWeaponBag() == nullptr)
        {
            return;
        }
        Entity& shooter = GetController().GetEntity();
        Entity* victim = Resolve(shooter);
        Target actual;
        if (victim != nullptr)
        {
            actual.SetEntity(*victim);
        }
        SetActualTarget(actual);
        if (victim == nullptr)
        {
            return;
        }
        ++shots;
        SetWeaponState(kCooling);
        m_coolingLeft = std::max(GetWeaponBag()->cooldown, 1);
        if (auto* health = dynamic_cast<HealthExt*>(victim->GetController()->QI(EXTID_Health)))
        {
            health->ApplyDamage(GetWeaponBag()->damageHp, 0, &shooter, GetWeaponGroup());
        }
        if (GetHardPoint() != nullptr)
        {
            GetHardPoint()->NotifyWeaponEvent(WeaponHardPoint::WE_Fired);
        }
    }

    // All around.
    bool IsInFiringArc(const Math::Vector3f&) const override { return true; }

    // Keeps it busy (cooling) for that many ticks.
    void HoldBusy(int32_t ticks)
    {
        m_coolingLeft = ticks;
        SetWeaponState(ticks > 0 ? kCooling : 0);
    }

    int shots = 0;

private:
    Entity* Resolve(const Entity& shooter) const
    {
        const Target& target = GetTarget();
        auto inReach = [&](const Entity* entity)
        {
            if (entity == nullptr || !IsValidAttackTarget(entity, &shooter, true, false, false))
            {
                return false;
            }
            return Distance(shooter, *entity) <= GetMaxRange();
        };
        if (target.GetKind() == Target::TK_Entity)
        {
            Entity* entity = target.GetEntity();
            return inReach(entity) ? entity : nullptr;
        }
        if (target.GetKind() != Target::TK_Squad)
        {
            return nullptr;
        }
        Entity* best = nullptr;
        for (uint32_t id : target.GetSquad()->GetMemberIDs())
        {
            Entity* member = g_World->GetEntityFromID(id);
            if (inReach(member) &&
                (best == nullptr || Distance(shooter, *member) < Distance(shooter, *best)))
            {
                best = member;
            }
        }
        return best;
    }
    static float Distance(const Entity& a, const Entity& b)
    {
        const float dx = a.GetPosition().x - b.GetPosition().x;
        const float dz = a.GetPosition().z - b.GetPosition().z;
        return std::sqrt(dx * dx + dz * dz);
    }

    int32_t m_coolingLeft = 0;
};

// Installs the test weapon's factory for its life.
struct TestWeaponFactory
{
    TestWeaponFactory() { SetHardpointWeaponFactory(&TestWeapon::Make); }
    ~TestWeaponFactory() { SetHardpointWeaponFactory(nullptr); }
    TestWeaponFactory(const TestWeaponFactory&) = delete;
    TestWeaponFactory& operator=(const TestWeaponFactory&) = delete;
};

// The test weapon mounted now on a hardpoint, else null.
inline TestWeapon* CurrentTestWeapon(const WeaponHardPoint& hardpoint)
{
    return dynamic_cast<TestWeapon*>(hardpoint.GetCurrentWeapon());
}
}  // namespace simtest
