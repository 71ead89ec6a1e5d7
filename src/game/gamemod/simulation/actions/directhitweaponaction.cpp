/*
 * Makes the owner's weapon fire a set number of rounds at one victim and then restores the weapon.
 * Load reads the settings; Execute checks owner and target, settles on a victim and returns a
 * DirectHitWeaponActionState. The state's first Update starts the firing and registers for the
 * hardpoint's events; OnModEvent marks the end, the next Update returns false, and the destructor
 * undoes the manual fire. The state finds the hardpoint through the owner's ID each time instead
 * of keeping a pointer.
 */
#include "game/gamemod/simulation/actions/directhitweaponaction.h"

#include <algorithm>
#include <string>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "engine/util/fourletterid.h"
#include "game/gamemod/simulation/actions/core/action.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/events/modevents.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/weapon/weapon.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"

namespace
{
// Null when the name is empty or there is no group manager; Load does not treat a null group as a
// failure.
const PropertyBagGroup* ReadGroup(const AttributesInterface& attributes, const char* key)
{
    std::string name;
    prop::GetStringWithDefault(attributes, key, "", DirectHitWeaponAction::kMaxNameLength, name);
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    return !name.empty() && groups != nullptr ? groups->GetGroup(name) : nullptr;
}

Entity* OwnerEntity(const ConstOwnerPointer& owner)
{
    return owner.GetKind() == OwnerPointer::OP_Entity ? owner.GetEntity() : nullptr;
}
}  // namespace

bool DirectHitWeaponAction::Load(AttributesInterface& attributes)
{
    // Dropped first so that a second load without target_info cannot keep the validation of the
    // first.
    validation.reset();
    if (attributes.EnterTable("target_info"))
    {
        validation = LoadTargetValidation(attributes);
        attributes.LeaveTable();
    }
    prop::GetIntWithDefault(attributes, "number_of_shots", 1, 10000, 1, numberOfShots);
    critical = ReadGroup(attributes, "critical");
    damage = ReadGroup(attributes, "damage");
    return validation != nullptr;
}

bool DirectHitWeaponAction::CheckOwner(const ConstOwnerPointer& owner) const
{
    const Entity* entity = OwnerEntity(owner);
    return entity != nullptr && entity->GetSquadID() != Squad::InvalidID;
}

bool DirectHitWeaponAction::CheckTarget(const ConstOwnerPointer& owner, const Target& target) const
{
    const Entity* attacker = OwnerEntity(owner);
    const Target::Kind kind = target.GetKind();
    if (!CheckOwner(owner) || attacker == nullptr || kind == Target::TK_None ||
        kind == Target::TK_Invalid || validation == nullptr)
    {
        return false;
    }
    // A target that yields an entity takes the attack test; a position goes straight to the
    // validation.
    if (kind != Target::TK_Position && target.GetEntity() != nullptr &&
        !IsValidAttackTarget(target.GetEntity(), attacker, false, false, true))
    {
        return false;
    }
    return validation->Check(owner, target);
}

Target ChooseWeaponActionVictim(const TargetValidation* validation, const ConstOwnerPointer& owner,
                                const Target& target, FourLetterID drawTag)
{
    if (target.GetKind() != Target::TK_Squad)
    {
        // Not validated here: Execute has already passed this target through CheckTarget.
        return target;
    }
    const std::vector<uint32_t>& members = target.GetSquad()->GetMemberIDs();
    if (members.empty() || g_World == nullptr || validation == nullptr)
    {
        // Returned before the draw, so these cases take no number from the random stream.
        return Target();
    }
    const size_t count = members.size();
    const float draw = g_World->GetRand(drawTag);
    // With 4 members a draw of 0.6 gives 2.4, so index 2, and the members are tried in the order
    // 2, 3, 0, 1. The min holds a product that reaches 4 at index 3, inside the list.
    const size_t first = std::min(static_cast<size_t>(draw * static_cast<float>(count)), count - 1);
    for (size_t i = 0; i < count; ++i)
    {
        const Entity* member = g_World->GetEntityFromID(members[(first + i) % count]);
        if (member == nullptr)
        {
            // An ID whose entity is gone is skipped, and the search goes on.
            continue;
        }
        Target candidate;
        candidate.SetEntity(*member);
        if (validation->Check(owner, candidate))
        {
            return candidate;
        }
    }
    return Target();
}

std::unique_ptr<Action> DirectHitWeaponAction::Execute(const ConstOwnerPointer& owner,
                                                       const Target& target,
                                                       const ActionExecuteContext&) const
{
    if (!CheckTarget(owner, target))
    {
        return nullptr;
    }
    const Target victim =
        ChooseWeaponActionVictim(validation.get(), owner, target, FourLetterID("DHFT"));
    // A squad can pass CheckTarget and still have no member that passes the validation by itself.
    if (victim.GetKind() == Target::TK_None)
    {
        return nullptr;
    }
    return std::make_unique<DirectHitWeaponActionState>(OwnerAsTarget(owner), victim, *this);
}

void DirectHitWeaponAction::CollectDependencies(IPBGDependencyCollector& collector) const
{
    if (critical != nullptr)
    {
        collector.AddGroup(critical);
    }
    if (damage != nullptr)
    {
        collector.AddGroup(damage);
    }
}

// Keeps a reference to the settings, so the DirectHitWeaponAction must outlive this state. The
// owner's ID is stored for the lookups in GetHardPoint.
DirectHitWeaponActionState::DirectHitWeaponActionState(const Target& owner, const Target& victim,
                                                       const DirectHitWeaponAction& info)
    : ActionState(owner, victim), m_info(info), m_ownerID(owner.GetObjectID())
{
}

DirectHitWeaponActionState::~DirectHitWeaponActionState()
{
    WeaponHardPoint* hardpoint = GetHardPoint();
    if (hardpoint == nullptr)
    {
        return;  // the owner or its weapons went first
    }
    if (m_attached)
    {
        Detach();
    }
    // Once it has fired, the weapon is given back as it was: a weapon that spent its rounds
    // would otherwise hold fire for good.
    Weapon* weapon = hardpoint->GetCurrentWeapon();
    // In P_Start no rounds were ordered yet, so the weapon is left alone.
    if (weapon == nullptr || m_phase == P_Start)
    {
        return;
    }
    if (m_wasHoldingFire)
    {
        weapon->FireRounds(0);
    }
    else
    {
        weapon->ExitManualFire();
    }
}

WeaponHardPoint* DirectHitWeaponActionState::GetHardPoint() const
{
    const Entity* entity = g_World != nullptr ? g_World->GetEntityFromID(m_ownerID) : nullptr;
    const CombatExt* combat = entity != nullptr ? CombatExt::Of(*entity) : nullptr;
    return combat != nullptr ? combat->FindHardpoint(0) : nullptr;
}

bool DirectHitWeaponActionState::Update()
{
    const Target::Kind ownerKind = GetOwner().GetKind();
    WeaponHardPoint* hardpoint = GetHardPoint();
    Weapon* weapon = hardpoint != nullptr ? hardpoint->GetCurrentWeapon() : nullptr;
    // The weapon is looked up on each update, so losing the owner, its combat extension or the
    // weapon ends the action in any phase.
    if (ownerKind == Target::TK_None || ownerKind == Target::TK_Invalid || weapon == nullptr)
    {
        return false;
    }
    switch (m_phase)
    {
        case P_Start:
        {
            // Not tested for null: the hardpoint above was found through the owner's CombatExt.
            CombatExt* combat = CombatExt::Of(*GetOwner().GetEntity());
            combat->SetExecuteEnabled(true);
            combat->SetTarget(GetTarget(), false, false);
            // Must be read before FireRounds changes the weapon's state, because the destructor
            // picks how to restore the weapon from it.
            m_wasHoldingFire = weapon->IsHoldingFire();
            weapon->FireRounds(static_cast<uint32_t>(m_info.numberOfShots));
            hardpoint->AttachModObserver(this, kObservedEvents);
            m_attached = true;
            m_phase = P_Firing;
            return true;
        }
        case P_Firing:
            return true;
        default:
            return false;
    }
}

void DirectHitWeaponActionState::OnModEvent(const ModEvent& event)
{
    // The kind is tested before the cast, since other events are not a WeaponFiredEvent. For 3
    // shots, a roundsToFire of 2 or 1 leaves the action running and 0 ends it.
    const bool lastRound = event.kind == ModEvent_WeaponFired &&
                           static_cast<const WeaponFiredEvent&>(event).roundsToFire == 0;
    if (lastRound || event.kind == ModEvent_WeaponManualFireExited ||
        event.kind == ModEvent_WeaponHardpointChanged)
    {
        m_phase = P_Done;
        Detach();
    }
}

void DirectHitWeaponActionState::Detach()
{
    // The hardpoint may already be gone; the flag is cleared either way, so the destructor does
    // not detach a second time.
    if (WeaponHardPoint* hardpoint = GetHardPoint())
    {
        hardpoint->DetachModObserver(this);
    }
    m_attached = false;
}
