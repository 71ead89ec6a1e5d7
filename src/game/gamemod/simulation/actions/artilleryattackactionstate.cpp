/*
 * Runs one artillery attack as a small state machine driven from two sides. Update calls Fire once
 * and then counts a timeout down, while events from the observed hardpoint reach OnModEvent and
 * either restart that timeout or end the attack through Finish. Both paths meet in the phase,
 * which the next Update turns into its result. Detach must run while the hardpoint index still
 * names the observed hardpoint, and the destructor hands the weapon back unless the state was
 * abandoned or a restore failed.
 */
#include "game/gamemod/simulation/actions/artilleryattackactionstate.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/entity/entitydynamics.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/actions/artilleryattackaction.h"
#include "game/gamemod/simulation/events/modevents.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/savedtarget.h"
#include "game/gamemod/simulation/states/squadabilitytrigger.h"
#include "game/gamemod/simulation/weapon/weapon.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"

namespace
{
Dictionary::Key Key(const char* name)
{
    return keyedCRCEntry::s_dictionary.GetKey(name);
}
}  // namespace

int32_t GetArtilleryFireTimeout()
{
    const ModTuning::CombatInfo* tuning = GetCombatInfo();
    return tuning != nullptr ? tuning->accessoryWeaponFireTimeout : 100;
}

// The position is copied here once, so the attack stays on that point even if the target moves
// later. The action is held by reference and must outlive this state, because Fire reads its salvo
// count.
ArtilleryAttackActionState::ArtilleryAttackActionState(const Target& owner, const Target& target,
                                                       const ArtilleryAttackAction& info,
                                                       int32_t hardpointIndex)
    : ActionState(owner, target),
      m_targetPosition(target.GetPosition()),
      m_info(info),
      m_ownerID(owner.GetObjectID()),
      m_hardpointIndex(hardpointIndex),
      m_fireTimeout(GetArtilleryFireTimeout())
{
}

ArtilleryAttackActionState::~ArtilleryAttackActionState()
{
    WeaponHardPoint* hardpoint = m_holdsNothing ? nullptr : GetHardPoint();
    if (hardpoint == nullptr)
    {
        return;  // the owner or its weapons went first, or a restore was refused
    }
    // Observation ends before the weapon gets its last orders, so events raised by those orders
    // cannot reach this object while it is being destroyed.
    if (m_attached)
    {
        Detach();
    }
    // Searched again on the hardpoint as it stands now, since the weapon Fire used is not stored.
    Weapon* weapon = FindArtilleryWeaponOn(*hardpoint);
    if (weapon == nullptr)
    {
        return;
    }
    // The empty target takes the place of the aim point set in Fire.
    weapon->AttackTarget(Target(), false, false);
    if (m_weaponWasInManualFire)
    {
        weapon->FireRounds(0);
    }
    else
    {
        weapon->ExitManualFire();
    }
}

// The order and widths here must match ReadState field for field. The action itself is not
// written, so a restored state must be constructed with it.
void ArtilleryAttackActionState::SaveState(fs::Chunky& chunky) const
{
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    WriteSavedPoint(out, m_targetPosition);
    out.WriteBool(m_hasFired);
    out.WriteInt32(m_phase);
    out.WriteInt32(m_hardpointIndex);
    out.WriteBool(m_attached);
    out.WriteBool(m_weaponWasInManualFire);
    out.WriteInt32(m_fireTimeout);
}

void ArtilleryAttackActionState::ReadState(fs::Chunky& chunky)
{
    // Set before the first read: if a read or the check below throws, the destructor returns early
    // and sends no orders to a weapon this state never took.
    m_holdsNothing = true;
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const Math::Vector3f targetPosition = ReadSavedPoint(in);
    // Flags are read as raw bytes so that values other than 0 and 1 can be refused below.
    const uint8_t hasFired = in.ReadUInt8();
    const int32_t phase = in.ReadInt32();
    const int32_t hardpointIndex = in.ReadInt32();
    const uint8_t attached = in.ReadUInt8();
    const uint8_t wasInManualFire = in.ReadUInt8();
    const int32_t fireTimeout = in.ReadInt32();
    // Only a firing state observes its hardpoint.
    if (!IsFinitePoint(targetPosition) || hasFired > 1 || phase < P_NotFired ||
        phase > P_Finished || hardpointIndex < 0 || attached > 1 || wasInManualFire > 1 ||
        (attached == 1 && phase != P_Firing))
    {
        throw fs::Chunky::Exception("ArtilleryAttackActionState: damaged state");
    }
    // Must come before the members are overwritten, because Detach finds the old hardpoint through
    // the old index.
    if (m_attached)
    {
        Detach();
    }
    m_targetPosition = targetPosition;
    m_hasFired = hasFired == 1;
    m_phase = phase;
    m_hardpointIndex = hardpointIndex;
    m_weaponWasInManualFire = wasInManualFire == 1;
    m_fireTimeout = fireTimeout;
    // The lookup uses the index assigned just above, together with the owner id given to the
    // constructor.
    WeaponHardPoint* hardpoint = attached == 1 ? GetHardPoint() : nullptr;
    if (hardpoint != nullptr)
    {
        hardpoint->AttachModObserver(this, kObservedEvents);
    }
    // If the saved state was attached but the hardpoint is not found, the phase stays P_Firing
    // without an observer, and the timeout in Update ends it.
    m_attached = hardpoint != nullptr;
    m_holdsNothing = false;
}

void ArtilleryAttackActionState::Abandon()
{
    if (m_attached)
    {
        Detach();
    }
    m_holdsNothing = true;
}

Entity* ArtilleryAttackActionState::GetOwnerEntity() const
{
    return g_World != nullptr ? g_World->GetEntityFromID(m_ownerID) : nullptr;
}

WeaponHardPoint* ArtilleryAttackActionState::GetHardPoint() const
{
    const Entity* entity = GetOwnerEntity();
    const CombatExt* combat = entity != nullptr ? CombatExt::Of(*entity) : nullptr;
    return combat != nullptr ? combat->FindHardpoint(m_hardpointIndex) : nullptr;
}

bool ArtilleryAttackActionState::Update()
{
    Entity* entity = GetOwnerEntity();
    if (entity == nullptr)
    {
        return false;
    }
    switch (m_phase)
    {
        case P_NotFired:
            return Fire();
        case P_Firing:
            // With a timeout of 100 and no shots, 99 updates bring it down to 1 and the next one
            // finishes. That update still returns true; the one after it sees P_Finished and
            // returns false.
            if (--m_fireTimeout < 1)
            {
                if (m_attached)
                {
                    Detach();
                }
                m_phase = P_Finished;
                if (!m_hasFired)
                {
                    MarkSquadAbilityTriggered(*entity, true);
                }
            }
            return true;
        case P_Finished:
            return false;
        default:
            return true;
    }
}

bool ArtilleryAttackActionState::Fire()
{
    Entity* entity = GetOwnerEntity();
    CombatExt* combat = entity != nullptr ? CombatExt::Of(*entity) : nullptr;
    WeaponHardPoint* hardpoint = GetHardPoint();
    Weapon* weapon = hardpoint != nullptr ? FindArtilleryWeaponOn(*hardpoint) : nullptr;
    // Failing here leaves the phase at P_NotFired and returns false from Update, with nothing
    // ordered or observed yet.
    if (combat == nullptr || weapon == nullptr)
    {
        return false;
    }
    const Math::Vector3f offset = m_targetPosition - entity->GetPosition();
    // An owner standing exactly on the target point has no direction to turn to, so its facing is
    // left alone.
    if (Math::LengthSq(offset) > 0.0f)
    {
        if (EntityDynamics* dynamics = entity->GetController()->GetDynamics())
        {
            dynamics->RequestEntityFacing({offset.x, offset.z});
        }
    }
    // Must be read before the orders below, which put the weapon in manual fire; the destructor
    // uses it to choose which mode to leave behind.
    m_weaponWasInManualFire = weapon->IsManualFire();
    combat->SetExecuteEnabled(true);
    Target aim;
    aim.SetPosition(m_targetPosition);
    weapon->AttackTarget(aim, true, false);
    weapon->FireRounds(static_cast<uint32_t>(m_info.salvoCount));
    // Attached after the orders, so events they raise at once are not taken for the progress of
    // this attack. The flag must follow each attach, since it decides whether Detach is called
    // later.
    hardpoint->AttachModObserver(this, kObservedEvents);
    m_attached = true;
    m_phase = P_Firing;
    if (GameEventSys* events = GameEventSys::Instance())
    {
        const Player* player =
            g_World != nullptr ? g_World->GetPlayerFromID(entity->GetOwnerID()) : nullptr;
        events->SendEvent(PositionGameEvent(GameEventSys::GE_ArtilleryFired, player,
                                            entity->GetID(), m_targetPosition));
    }
    return true;
}

void ArtilleryAttackActionState::OnModEvent(const ModEvent& event)
{
    switch (event.kind)
    {
        case ModEvent_WeaponFired:
            m_hasFired = true;
            // Rounds still to fire give the weapon a full new timeout for the next shot; 0 marks
            // the last shot and ends the attack without waiting.
            if (static_cast<const WeaponFiredEvent&>(event).roundsToFire != 0)
            {
                m_fireTimeout = GetArtilleryFireTimeout();
            }
            else
            {
                Finish();
            }
            break;
        case ModEvent_WeaponManualFireExited:
        case ModEvent_WeaponHardpointChanged:
            Finish();
            break;
        case ModEvent_WeaponSetEnabled:
            // Being enabled again changes nothing; just the disabling event ends the attack.
            if (!static_cast<const WeaponSetEnabledEvent&>(event).enabled)
            {
                Finish();
            }
            break;
        default:
            break;
    }
}

// Reached from OnModEvent, so the observer leaves the hardpoint during its own notification. The
// phase is set first, and the next Update reports the end.
void ArtilleryAttackActionState::Finish()
{
    m_phase = P_Finished;
    Detach();
}

void ArtilleryAttackActionState::Detach()
{
    if (WeaponHardPoint* hardpoint = GetHardPoint())
    {
        hardpoint->DetachModObserver(this);
    }
    // Cleared even when the hardpoint is gone, so that later paths do not try to detach again.
    m_attached = false;
}

void ArtilleryAttackActionState::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section = Key("ArtilleryAttackActionState");
    static const Dictionary::Key s_x = Key("TargetPos x");
    static const Dictionary::Key s_y = Key("TargetPos y");
    static const Dictionary::Key s_z = Key("TargetPos z");
    static const Dictionary::Key s_fired = Key("Has Fired");
    static const Dictionary::Key s_state = Key("State");
    static const Dictionary::Key s_attached = Key("AttachedToHardPoint");
    static const Dictionary::Key s_timeout = Key("FireTimeoutTicks");
    PushCRCSection(block, s_section);
    GetTarget().GetSyncToken(block);
    GetOwner().GetSyncToken(block);
    AddCRCValues(block, CRCField{s_x, m_targetPosition.x}, CRCField{s_y, m_targetPosition.y},
                 CRCField{s_z, m_targetPosition.z}, CRCField{s_fired, m_hasFired},
                 CRCField{s_state, m_phase}, CRCField{s_attached, m_attached},
                 CRCField{s_timeout, m_fireTimeout});
    PopCRCSection(block);
}
