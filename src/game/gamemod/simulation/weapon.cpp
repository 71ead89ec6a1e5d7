/*
 * Implements the part of a weapon that does not depend on how it fires: blueprint values, target
 * bookkeeping, the sync checksum and the test whether a target can be attacked. The constructor
 * resolves the blueprint bag once, and the getters read it afterwards, giving 0 or false when the
 * weapon has none. TestAttack builds on the range getters and on the virtual CanFireFromFacing, so
 * a derived weapon that overrides the latter changes its result.
 */
#include "game/gamemod/simulation/weapon.h"

#include <cmath>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/propertybags/weaponfamilybag.h"
#include "game/gamemod/simulation/weaponhardpoint.h"

// The entry is copied, but the controller is kept by reference and must outlive the weapon. The
// hardpoint pointer stays null until SetHardPoint is called.
Weapon::Weapon(EntityController& controller, const CombatExtInfo::WeaponEntry& entry,
               const CombatExtInfo::HardpointInfo& hardpoint)
    : m_controller(controller),
      m_entry(entry),
      m_hardpointIndex(hardpoint.index),
      m_weaponBag(entry.weapon != nullptr ? RequireWeaponBag(*entry.weapon) : nullptr),
      m_modifiers(MakeModifierEntries(kModifierCount))
{
    m_animState.owner = &controller.GetEntity();
    m_animState.weapon = m_weaponBag;
}

// The order of the values is part of the checksum, so it must be the same on all machines. Of the
// two targets only the ordered one goes in. The keys are static, so each name is looked up once.
void Weapon::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("Weapon");
    static const Dictionary::Key s_paused = keyedCRCEntry::s_dictionary.GetKey("Paused");
    static const Dictionary::Key s_active = keyedCRCEntry::s_dictionary.GetKey("Active");
    static const Dictionary::Key s_state = keyedCRCEntry::s_dictionary.GetKey("State");
    static const Dictionary::Key s_anim = keyedCRCEntry::s_dictionary.GetKey("AnimState");
    PushCRCSection(block, s_section);
    AddCRCValue(block, s_paused, m_disabled);
    AddCRCValue(block, s_active, m_active);
    AddCRCValue(block, s_state, m_state);
    AddCRCValue(block, s_anim, m_animState.current);
    m_target.GetSyncToken(block);
    PopCRCSection(block);
}

bool Weapon::IsMelee() const
{
    return m_weaponBag != nullptr && m_weaponBag->isMelee;
}

bool Weapon::IsSetupWeapon() const
{
    return m_weaponBag != nullptr && (m_weaponBag->setupTime > 0 || m_weaponBag->teardownTime > 0);
}

bool Weapon::CanAttackGround() const
{
    return m_weaponBag != nullptr && m_weaponBag->attackGround;
}

float Weapon::GetMaxRange() const
{
    return m_weaponBag != nullptr ? m_weaponBag->rangeMax : 0.0f;
}

float Weapon::GetMinRange() const
{
    return m_weaponBag != nullptr ? m_weaponBag->rangeMin : 0.0f;
}

void Weapon::SetActive(bool active)
{
    if (m_active == active)
    {
        return;
    }
    // Stored before the notice, so a hardpoint that reads the flag while handling it sees the new
    // value.
    m_active = active;
    if (m_hardPoint != nullptr)
    {
        m_hardPoint->NotifyWeaponEvent(WeaponHardPoint::WE_SetEnabled);
    }
}

void Weapon::SetTarget(const Target& target, bool locked, bool forced)
{
    m_target = target;
    m_targetLocked = locked;
    m_targetForced = forced;
}

void Weapon::RefreshTargets()
{
    m_target.Refresh();
    m_actualTarget.Refresh();
}

// Only the targets and their flags move over; the state, the active, disabled and stance flags and
// the modifiers stay this weapon's own.
void Weapon::TakeOverFrom(const Weapon& previous)
{
    m_target = previous.m_target;
    m_targetLocked = previous.m_targetLocked;
    m_targetForced = previous.m_targetForced;
    m_actualTarget = previous.m_actualTarget;
}

void Weapon::Update(bool /*switchPending*/) {}

bool Weapon::CanFireFromFacing(const Math::Vector3f& /*position*/) const
{
    return true;
}

int32_t Weapon::GetSetupDuration() const
{
    return m_weaponBag != nullptr ? m_weaponBag->setupTime : 0;
}

int32_t Weapon::GetTeardownDuration() const
{
    return m_weaponBag != nullptr ? m_weaponBag->teardownTime : 0;
}

float Weapon::GetDamageHp() const
{
    return m_weaponBag != nullptr ? m_weaponBag->damageHp : 0.0f;
}

bool Weapon::IgnoresRelationship() const
{
    return m_weaponBag != nullptr && m_weaponBag->familyBag != nullptr &&
           !m_weaponBag->familyBag->checkTargetRelationship;
}

int32_t Weapon::TestAttack(const Target& target) const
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
    // Height is left out: a target 18 away in x and 24 in z is at distance 30, whatever its y.
    // Both limits are inclusive, so a maximum range of 30 still reaches it. Without a blueprint
    // both ranges are 0 and only distance 0 passes.
    const Math::Vector3f at = target.GetPosition();
    const Math::Vector3f& from = m_controller.GetEntity().GetPosition();
    const float dx = at.x - from.x;
    const float dz = at.z - from.z;
    const float distance = std::sqrt(dx * dx + dz * dz);
    if (distance > GetMaxRange() || distance < GetMinRange())
    {
        return AT_OutOfRange;
    }
    return CanFireFromFacing(at) ? AT_CanAttack : AT_OutsideArc;
}
