/*
 * Puts a slot item's accessory weapon on one of the owner's hardpoints, fires it at a victim and
 * then gives the hardpoint a weapon back. The action holds the blueprint data and the checks;
 * Execute runs them again and creates a running state that refers back to the action. That state
 * is driven from two sides: Update walks the steps and timers, while hardpoint events reach
 * OnModEvent, which counts shots and can move the step too. It looks up entity and hardpoint by id
 * on every use, since either may vanish between calls. If it ends before S_Done, its destructor
 * normally does the switching back.
 */
#include "game/gamemod/simulation/actions/useaccessoryweaponaction.h"

#include <string>
#include <utility>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/simconversions.h"
#include "engine/corvane/world.h"
#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/actions/artilleryattackactionstate.h"
#include "game/gamemod/simulation/actions/core/action.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/slotitemmodifier.h"
#include "game/gamemod/simulation/actions/directhitweaponaction.h"
#include "game/gamemod/simulation/actions/functional/contextmap.h"
#include "game/gamemod/simulation/actions/useslotitemaction.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/events/modevents.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/savedtarget.h"
#include "game/gamemod/simulation/propertybags/slotitembag.h"
#include "game/gamemod/simulation/states/squadabilitytrigger.h"
#include "game/gamemod/simulation/wargear/slotitemcontainer.h"
#include "game/gamemod/simulation/wargear/slotitemcontainerfinder.h"
#include "game/gamemod/simulation/weapon/weapon.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"

namespace
{

// One running total shared by all states. CountShots adds only newly counted shots, and neither
// SaveState nor GetSyncToken includes it.
uint64_t g_totalShots = 0;

Dictionary::Key Key(const char* name)
{
    return keyedCRCEntry::s_dictionary.GetKey(name);
}

// False when a name is given that names no slot-item blueprint (with the warning). The item's
// bag is not asked for here: the item may load after the action's blueprint, and its bag is
// checked once everything has loaded (PostLoadValidate).
bool ReadItem(const AttributesInterface& attributes, const char* key, const PropertyBagGroup*& item)
{
    std::string name;
    prop::GetStringWithDefault(attributes, key, "", UseAccessoryWeaponAction::kMaxNameLength, name);
    item = nullptr;
    if (name.empty())
    {
        // An empty name is a success with a null item, so the caller decides: Load refuses it for
        // the accessory item but accepts it for the decrement item.
        return true;
    }
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    item = groups != nullptr ? groups->GetGroup(name) : nullptr;
    if (item == nullptr || item->GetType() != SlotItemBag::kGroupType)
    {
        // A group of another type is dropped here, so the caller never holds a pointer to
        // something that is not a slot item.
        item = nullptr;
        dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "Error loading accessory weapon (%s), file may not exist or have "
                              "problems loading",
                              name.c_str());
        return false;
    }
    return true;
}

// Gives null for an owner that is not an entity, so callers cover that case and a missing entity
// with one null check.
Entity* OwnerEntity(const ConstOwnerPointer& owner)
{
    return owner.GetKind() == OwnerPointer::OP_Entity ? owner.GetEntity() : nullptr;
}

// A slot's target still names something to throw at.
bool IsUsableSlot(const Target& target)
{
    const Target::Kind kind = target.GetKind();
    return target.IsSet() && kind != Target::TK_Direction && kind != Target::TK_Player;
}
}  // namespace

bool UseAccessoryWeaponAction::Load(AttributesInterface& attributes)
{
    // Cleared first so that loading again without "target_info" does not keep the earlier
    // validation. With none, CheckTarget refuses every target.
    validation.reset();
    if (attributes.EnterTable("target_info"))
    {
        validation = LoadTargetValidation(attributes);
        // The remaining attributes are read from the outer table, so the entered one must be left
        // first.
        attributes.LeaveTable();
    }
    prop::GetIntWithDefault(attributes, "number_of_shots", 1, 2147483647, 1, numberOfShots);
    float seconds = 0.0f;
    prop::GetFloatWithDefault(attributes, "switch_back_duration", 0.0f, 10000.0f, 0.0f, seconds);
    switchBackTicks = SecondsToTicks()(seconds);
    bool noDecrement = false;
    prop::GetBoolWithDefault(attributes, "no_decrement", false, noDecrement);
    // The attribute is the negative of the field: when it is absent, noDecrement is false and
    // charges are used.
    decrement = !noDecrement;
    // Two failures meet here: a false result was already logged by ReadItem, while a null item
    // with a true result is an empty name.
    if (!ReadItem(attributes, "accessory_weapon_item", accessoryItem) || accessoryItem == nullptr)
    {
        return false;
    }
    // Reset here because the short circuit below skips ReadItem when nothing is decremented. Null
    // is a valid result: GetDecrementItem then falls back to the accessory item.
    decrementItem = nullptr;
    return !decrement || ReadItem(attributes, "decrement_accessory_item", decrementItem);
}

// Resolved from the item on every call instead of being kept by Load, since the bag may not be
// there yet at that time. Callers test for null.
const SlotItemBag* UseAccessoryWeaponAction::GetAccessoryBag() const
{
    return FindSlotItemBag(accessoryItem);
}

// Answers the item and use-count queries with the same helpers as UseSlotItemAction, and returns
// false for other query kinds.
bool UseAccessoryWeaponAction::Gather(const ConstOwnerPointer& owner, int32_t queryKind,
                                      const ActionQueryOutput& output, int32_t) const
{
    if (queryKind == AQ_Item)
    {
        return GatherSlotItem(GetDecrementItem(), output);
    }
    return queryKind == AQ_UseCount && GatherSlotItemUses(GetDecrementItem(), owner, output);
}

bool UseAccessoryWeaponAction::PostLoadValidate(const PropertyBagGroup& group)
{
    // The state's constructor reads the ability data through this group to decide whether there
    // are several targets.
    ownerGroup = &group;
    const SlotItemBag* bag = GetAccessoryBag();
    if (bag == nullptr || bag->GetAccessoryWeapon() == nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              group.GetFilename().c_str(),
                              "Error loading accessory weapon (%s), file exists but is not the "
                              "proper type, it needs to be an accessory weapon.",
                              accessoryItem != nullptr ? accessoryItem->GetFilename().c_str() : "");
        return false;
    }
    // The item that pays for the shots matters only when charges are used, so its bag is required
    // only then.
    return !decrement || FindSlotItemBag(GetDecrementItem()) != nullptr;
}

bool UseAccessoryWeaponAction::CheckOwner(const ConstOwnerPointer& owner) const
{
    const Entity* entity = OwnerEntity(owner);
    const SlotItemBag* bag = GetAccessoryBag();
    if (entity == nullptr || !entity->HasEntityFlag(Entity::EF_Alive) || bag == nullptr)
    {
        return false;
    }
    const CombatExt* combat = CombatExt::Of(*entity);
    const WeaponHardPoint* hardpoint =
        combat != nullptr ? combat->FindHardpoint(bag->hardpoint) : nullptr;
    // S_Equip adds the accessory entry and SwitchBack removes it, so this also refuses a second
    // throw from the same hardpoint while the first one still occupies it.
    if (hardpoint == nullptr || hardpoint->HasEntryOfType(CombatExtInfo::kTypeAccessory))
    {
        return false;
    }
    if (!decrement)
    {
        return true;
    }
    const SlotItemContainer* container = FindSlotItemContainer(GetDecrementItem(), owner);
    return container != nullptr && container->IsItemReady(GetDecrementItem());
}

bool UseAccessoryWeaponAction::CheckTarget(const ConstOwnerPointer& owner,
                                           const Target& target) const
{
    const Target::Kind kind = target.GetKind();
    if (!CheckOwner(owner) || kind == Target::TK_None || kind == Target::TK_Invalid ||
        validation == nullptr)
    {
        return false;
    }
    // The attack check needs an entity. For a position, or a target that gives no entity, the
    // validation below decides alone.
    if (kind != Target::TK_Position && target.GetEntity() != nullptr &&
        !IsValidAttackTarget(target.GetEntity(), OwnerEntity(owner), true, false, true))
    {
        return false;
    }
    return validation->Check(owner, target);
}

std::unique_ptr<Action> UseAccessoryWeaponAction::Execute(const ConstOwnerPointer& owner,
                                                          const Target& target,
                                                          const ActionExecuteContext& context) const
{
    // The full check is repeated here, so a caller need not have asked CheckTarget first. A null
    // result means that nothing was started.
    if (!CheckTarget(owner, target))
    {
        return nullptr;
    }
    const Target victim =
        ChooseWeaponActionVictim(validation.get(), owner, target, FourLetterID("AWFT"));
    const Target::Kind kind = victim.GetKind();
    // Choosing the victim can leave no target, or an entity target whose entity cannot be found;
    // neither starts a throw.
    if (kind == Target::TK_None || (kind == Target::TK_Entity && victim.GetEntity() == nullptr))
    {
        return nullptr;
    }
    // The state keeps a reference to this action, not a copy, so the action must outlive it.
    auto state = std::make_unique<UseAccessoryWeaponActionState>(OwnerAsTarget(owner), victim,
                                                                 *this, context);
    state->SetSavedSource(this);
    return state;
}

std::unique_ptr<Action> UseAccessoryWeaponAction::RestoreRunning(const Target& owner,
                                                                 const Target& target,
                                                                 fs::Chunky& chunky) const
{
    // An empty context is enough here, because ReadState replaces the step, the target slots and
    // the multi-target flag that the constructor set.
    auto state = std::make_unique<UseAccessoryWeaponActionState>(owner, target, *this,
                                                                 ActionExecuteContext());
    return ReadRestoredState(std::move(state), chunky);
}

// The running state

UseAccessoryWeaponActionState::UseAccessoryWeaponActionState(const Target& owner,
                                                             const Target& victim,
                                                             const UseAccessoryWeaponAction& info,
                                                             const ActionExecuteContext& context)
    : ActionState(owner, victim),
      m_info(info),
      m_ownerID(owner.GetObjectID()),
      m_fireTimeout(GetArtilleryFireTimeout()),
      m_switchBackCountdown(info.switchBackTicks)
{
    if (AccessoryWeapon() == nullptr)
    {
        // Without a weapon there is nothing to equip: Update then returns false, and the
        // destructor leaves the hardpoint alone.
        m_step = S_Done;
    }
    const AbilityBag* ability = QueryOfGroupType<AbilityBag>(info.ownerGroup);
    const FunctionalActions::ContextMapPtr& environment = context.GetEnvironment();
    // With a single target the slots stay unset, and TurnToNextTarget finds nothing to turn to.
    if (environment == nullptr || ability == nullptr || ability->numberOfTargets <= 1)
    {
        return;
    }
    Dictionary& dictionary = Dictionary::Instance();
    // Slots are filled by number, and TurnToNextTarget counts only up to the first unusable one,
    // so a gap hides the slots after it.
    for (size_t slot = 0; slot < kTargetSlots; ++slot)
    {
        const std::string name = "_target" + std::to_string(slot);
        FunctionalActions::LookupEnvironmentTarget(dictionary.GetKey(name.c_str()), *environment,
                                                   m_targetSlots[slot]);
    }
    if (ability->proxyCasterRange > 0.0f)
    {
        // Set only for a proxy caster, not for several targets in general. It makes
        // TurnToNextTarget leave slot 0 out of the rotation.
        m_multiTarget = true;
        if (IsUsableSlot(m_targetSlots[1]))
        {
            // This replaces the victim that Execute chose. If slot 1 is not usable, that victim
            // stays.
            MutableTarget() = m_targetSlots[1];
        }
    }
}

UseAccessoryWeaponActionState::~UseAccessoryWeaponActionState()
{
    // True after Abandon or a ReadState that threw. In both cases this object must not touch the
    // hardpoint's weapons.
    if (m_holdsNothing)
    {
        return;
    }
    // Observation ends before the switch, so that events raised by it cannot reach an object that
    // is being destroyed.
    Detach();
    if (m_step != S_Done && GetOwnerEntity() != nullptr)
    {
        SwitchBack();
    }
}

// The order of the writes is the format: ReadState must read the same fields in the same order.
// Owner and victim are not written here; RestoreRunning receives them as arguments.
void UseAccessoryWeaponActionState::SaveState(fs::Chunky& chunky) const
{
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    WriteSavedGroupRef(out, m_oldWeapon);
    out.WriteInt32(m_step);
    out.WriteInt32(m_fired);
    out.WriteBool(m_attached);
    out.WriteInt32(m_fireTimeout);
    out.WriteInt32(m_switchBackCountdown);
    for (const Target& slot : m_targetSlots)
    {
        WriteSavedTarget(out, slot);
    }
    out.WriteBool(m_multiTarget);
}

void UseAccessoryWeaponActionState::ReadState(fs::Chunky& chunky)
{
    // Set before the first read, so an exception from a read or from the range check leaves a
    // state whose destructor does nothing.
    m_holdsNothing = true;
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const PropertyBagGroup* oldWeapon = ReadSavedGroupRef(in);
    const int32_t step = in.ReadInt32();
    const int32_t fired = in.ReadInt32();
    const uint8_t attached = in.ReadUInt8();
    const int32_t fireTimeout = in.ReadInt32();
    const int32_t switchBackCountdown = in.ReadInt32();
    std::array<Target, kTargetSlots> slots;
    for (Target& slot : slots)
    {
        slot = ReadSavedTarget(in, "UseAccessoryWeaponActionState");
    }
    const uint8_t multiTarget = in.ReadUInt8();
    // Both ends are allowed for the counters. With numberOfShots 3, a saved count of 0 to 3 passes
    // and 4 is refused. The flags are read as bytes so that values other than 0 and 1 can be
    // refused.
    if (step < S_Equip || step > S_Done || fired < 0 || fired > m_info.numberOfShots ||
        attached > 1 || switchBackCountdown < 0 || switchBackCountdown > m_info.switchBackTicks ||
        multiTarget > 1)
    {
        throw fs::Chunky::Exception("UseAccessoryWeaponActionState: damaged state");
    }
    // Detach also clears m_attached. The saved flag is not copied into it; Attach below sets it
    // only if a hardpoint is found.
    Detach();
    m_oldWeapon = oldWeapon;
    m_step = step;
    m_fired = fired;
    m_fireTimeout = fireTimeout;
    m_switchBackCountdown = switchBackCountdown;
    m_targetSlots = slots;
    m_multiTarget = multiTarget == 1;
    // From here on the destructor is responsible again for giving the hardpoint its weapon back.
    m_holdsNothing = false;
    if (attached == 1)
    {
        Attach();
    }
}

void UseAccessoryWeaponActionState::Abandon()
{
    // Must happen here, because the flag below makes the destructor return before its own Detach,
    // and the hardpoint would keep a pointer to a dead observer.
    Detach();
    m_holdsNothing = true;
}

// The entity is found by id each time and no pointer is kept, so an entity that is gone shows up
// as null.
Entity* UseAccessoryWeaponActionState::GetOwnerEntity() const
{
    return g_World != nullptr ? g_World->GetEntityFromID(m_ownerID) : nullptr;
}

// Null when the entity, its combat extension, the item's bag or the hardpoint itself is missing.
WeaponHardPoint* UseAccessoryWeaponActionState::GetHardPoint() const
{
    const Entity* entity = GetOwnerEntity();
    const CombatExt* combat = entity != nullptr ? CombatExt::Of(*entity) : nullptr;
    const SlotItemBag* bag = m_info.GetAccessoryBag();
    return combat != nullptr && bag != nullptr ? combat->FindHardpoint(bag->hardpoint) : nullptr;
}

// The returned group identifies the accessory in the hardpoint's table; other methods compare it
// by pointer with the current and pending weapon.
const PropertyBagGroup* UseAccessoryWeaponActionState::AccessoryWeapon() const
{
    const SlotItemBag* bag = m_info.GetAccessoryBag();
    const CombatExtInfo::WeaponEntry* entry = bag != nullptr ? bag->GetAccessoryWeapon() : nullptr;
    return entry != nullptr ? entry->weapon : nullptr;
}

// Does at most one step per call and returns true while there is more to do. A false before S_Done
// leaves the switching back to the destructor.
bool UseAccessoryWeaponActionState::Update()
{
    Entity* entity = GetOwnerEntity();
    WeaponHardPoint* hardpoint = GetHardPoint();
    if (entity == nullptr || hardpoint == nullptr)
    {
        return false;
    }
    const ConstOwnerPointer owner(entity);
    const Target::Kind kind = GetTarget().GetKind();
    // Checked ahead of the step, so a target that stops being valid ends the state even during the
    // switch-back delay.
    if (kind == Target::TK_None || kind == Target::TK_Invalid || m_info.validation == nullptr ||
        !m_info.validation->Check(owner, GetTarget()))
    {
        return false;
    }
    // Needs no null check: GetHardPoint returned a hardpoint, which it can only find through this
    // extension.
    CombatExt& combat = *CombatExt::Of(*entity);
    const PropertyBagGroup* accessory = AccessoryWeapon();
    switch (m_step)
    {
        case S_Equip:
            // The entry is added only when it is missing, so the table does not get it twice.
            if (!hardpoint->HasWeaponEntry(accessory))
            {
                hardpoint->AddWeaponEntry(*m_info.GetAccessoryBag()->GetAccessoryWeapon());
            }
            // With a switch pending, no current weapon or the accessory already in hand, nothing
            // is remembered. SwitchBack then takes the first entry of the table.
            if (!hardpoint->IsSwitchPending() && hardpoint->GetCurrentWeapon() != nullptr &&
                hardpoint->GetCurrentEntry().weapon != accessory)
            {
                m_oldWeapon = hardpoint->GetCurrentEntry().weapon;
            }
            combat.SetExecuteEnabled(true);
            hardpoint->SetDisabled(false);
            if (Weapon* current = hardpoint->GetCurrentWeapon())
            {
                current->SetPaused(false);
            }
            if (hardpoint->GetCurrentWeapon() == nullptr ||
                hardpoint->GetCurrentEntry().weapon != accessory)
            {
                // The switch may still be pending after this call, which is why the next step
                // polls the current weapon.
                hardpoint->SetWeapon(accessory, false, false);
            }
            m_step = S_WaitReady;
            return true;
        case S_WaitReady:
        {
            Weapon* current = hardpoint->GetCurrentWeapon();
            // All three must hold, since the old weapon can still be current during the switch.
            // The fire timeout does not run in this step; it starts counting in S_Firing.
            if (current != nullptr && hardpoint->GetCurrentEntry().weapon == accessory &&
                current->IsEnabled())
            {
                current->FireRounds(0);
                m_step = S_Fire;
            }
            return true;
        }
        case S_Fire:
        {
            Weapon* current = hardpoint->GetCurrentWeapon();
            if (m_fired < m_info.numberOfShots && current != nullptr && current->IsEnabled())
            {
                current->FireRounds(static_cast<uint32_t>(m_info.numberOfShots));
                combat.SetForcedWeapon(current);
                combat.SetTarget(GetTarget(), true, true);
                // Observing starts only now. Earlier, the weapon change asked for by S_Equip could
                // arrive as a hardpoint event and send the state straight to the switch-back
                // delay.
                Attach();
                m_step = S_Firing;
            }
            else
            {
                // With no enabled weapon, or no shots left to fire, the throw is given up and the
                // weapon is put back.
                m_step = S_SwitchBackDelay;
            }
            return true;
        }
        case S_Retarget:
            // The step can stay here for many calls, so the target is set only when the locked one
            // differs.
            if (!(combat.GetLockedTarget() == GetTarget()))
            {
                combat.SetTarget(GetTarget(), true, true);
            }
            // Waiting for the next shot is the same as in S_Firing, including the timeout.
            [[fallthrough]];
        case S_Firing:
            // A timeout of 3 lets two calls pass, at 2 and 1, and the third reaches 0 and gives
            // up. OnModEvent restarts it after a shot that is not the last.
            if (--m_fireTimeout > 0)
            {
                return true;
            }
            m_step = S_SwitchBackDelay;
            Detach();
            if (m_fired == 0)
            {
                MarkSquadAbilityTriggered(*entity, true);
            }
            return true;
        case S_SwitchBackDelay:
            // With 4 ticks, four calls count down and the fifth switches; with 0 the first call
            // switches.
            if (m_switchBackCountdown > 0)
            {
                --m_switchBackCountdown;
                return true;
            }
            SwitchBack();
            m_step = S_WaitSwitch;
            return true;
        case S_WaitSwitch:
            // Both conditions are needed: no switch under way and the accessory entry gone from
            // the table.
            if (!hardpoint->IsSwitchPending() && !hardpoint->HasWeaponEntry(accessory))
            {
                m_step = S_Done;
            }
            else if (hardpoint->IsSwitchPending() && hardpoint->GetPendingWeapon() != m_oldWeapon)
            {
                // Something else is pending than the remembered weapon, so the weapon to return to
                // is chosen and asked for again.
                SwitchBack();
            }
            return true;
        default:
            return false;
    }
}

// Events arrive outside Update, so a step set here takes effect on its next call.
void UseAccessoryWeaponActionState::OnModEvent(const ModEvent& event)
{
    switch (event.kind)
    {
        case ModEvent_WeaponHardpointChanged:
        case ModEvent_WeaponManualFireExited:
            // The weapon was changed or manual fire ended, so the remaining shots are dropped. The
            // switch-back delay still runs in full.
            m_step = S_SwitchBackDelay;
            Detach();
            break;
        case ModEvent_WeaponSetEnabled:
        {
            const auto& enabled = static_cast<const WeaponSetEnabledEvent&>(event);
            // Only a disable before the first shot ends the state. Enabling, or a change after a
            // shot, is just traced.
            if (m_fired > 0 || enabled.enabled)
            {
                dbTracef("Accessory Weapon enabled flag toggled:\n");
            }
            else
            {
                m_step = S_Done;
                Detach();
            }
            break;
        }
        case ModEvent_WeaponFired:
            if (CountShots(static_cast<const WeaponFiredEvent&>(event).roundsToFire))
            {
                // CountShots may have set S_Retarget for a further target; after the last shot
                // this assignment replaces it.
                m_step = S_SwitchBackDelay;
                Detach();
                if (Entity* entity = GetOwnerEntity())
                {
                    MarkSquadAbilityTriggered(*entity, true);
                }
            }
            else
            {
                // Restarting the timeout makes it limit the gap between two shots, not the length
                // of the whole volley.
                m_fireTimeout = GetArtilleryFireTimeout();
            }
            break;
        default:
            // Another observed event stops the observing but leaves the step as it is; while
            // firing, the timeout then leads on to the switch-back.
            Detach();
            break;
    }
}

uint64_t UseAccessoryWeaponActionState::GetTotalShots()
{
    return g_totalShots;
}

void UseAccessoryWeaponActionState::ResetTotalShots()
{
    g_totalShots = 0;
}

bool UseAccessoryWeaponActionState::CountShots(int32_t remaining)
{
    // With 3 shots, 1 counted and 1 remaining, this gives max(1, 3 - 1) = 2, so one shot is new. A
    // negative remainder counts as 0. The outer max keeps the count from falling when an event
    // reports more rounds left than before.
    const int32_t counted = std::max(m_fired, m_info.numberOfShots - std::max(remaining, 0));
    if (m_info.decrement)
    {
        const PropertyBagGroup* item = m_info.GetDecrementItem();
        Entity* entity = GetOwnerEntity();
        SlotItemContainer* container =
            entity != nullptr ? FindSlotItemContainer(item, ConstOwnerPointer(entity)) : nullptr;
        // One charge is used for each new shot. The item is looked up again every time, since
        // using a charge may change the container. If it is not found, the shots still count.
        for (int32_t shot = m_fired; container != nullptr && shot < counted; ++shot)
        {
            size_t index = 0;
            if (container->FindItem(item, index) != nullptr)
            {
                container->UseItem(index);
            }
        }
    }
    // Must come before m_fired is updated. The difference is never negative, so the cast cannot
    // wrap.
    g_totalShots += static_cast<uint64_t>(counted - m_fired);
    m_fired = counted;
    if (m_info.numberOfShots > 1)
    {
        // Runs after the update because m_fired selects the next slot.
        TurnToNextTarget();
    }
    return m_fired == m_info.numberOfShots;
}

void UseAccessoryWeaponActionState::TurnToNextTarget()
{
    size_t filled = 0;
    while (filled < kTargetSlots && IsUsableSlot(m_targetSlots[filled]))
    {
        ++filled;
    }
    const size_t first = m_multiTarget ? 1 : 0;
    // A turn needs at least two targets to choose from: two filled slots normally, three when slot
    // 0 is left out.
    if (filled <= 1 + first)
    {
        return;
    }
    // With four filled slots and slot 0 left out, m_fired 1, 2 and 3 give slots 2, 3 and 1.
    // Without a proxy caster, three filled slots give 1, 2 and 0. The check above keeps the
    // divisor at 2 or more.
    const Target& next = m_targetSlots[static_cast<size_t>(m_fired) % (filled - first) + first];
    if (IsUsableSlot(next))
    {
        MutableTarget() = next;
        m_step = S_Retarget;
    }
}

// Can run more than once for one throw, as S_WaitSwitch may repeat it, so each part tests the
// present state of the hardpoint first.
void UseAccessoryWeaponActionState::SwitchBack()
{
    Entity* entity = GetOwnerEntity();
    CombatExt* combat = entity != nullptr ? CombatExt::Of(*entity) : nullptr;
    WeaponHardPoint* hardpoint = GetHardPoint();
    const PropertyBagGroup* accessory = AccessoryWeapon();
    // Without these there is nothing to restore, so only a trace is left.
    if (combat == nullptr || hardpoint == nullptr)
    {
        dbTracef("Thrower: %s", entity != nullptr && entity->GetBlueprint() != nullptr
                                    ? entity->GetBlueprint()->GetFilename().c_str()
                                    : "");
        dbTracef("Accessory weapon: %s",
                 accessory != nullptr ? accessory->GetFilename().c_str() : "");
        dbTracef("Old weapon: %s",
                 m_oldWeapon != nullptr ? m_oldWeapon->GetFilename().c_str() : "");
        return;
    }
    combat->ClearForcedTarget();
    combat->SetForcedWeapon(nullptr);
    if (hardpoint->IsSwitchPending() && hardpoint->GetPendingWeapon() == accessory)
    {
        // Cancelled before the entry goes, so that no switch is left leading to a weapon the table
        // no longer has.
        hardpoint->CancelPendingSwitch();
    }
    if (Weapon* current = hardpoint->GetCurrentWeapon();
        current != nullptr && hardpoint->GetCurrentEntry().weapon == accessory)
    {
        current->ExitManualFire();
    }
    // Removed before the next weapon is chosen; otherwise the fallback to the first entry could
    // pick the accessory again.
    hardpoint->RemoveWeaponEntry(accessory);
    // The old weapon may have left the table during the throw, so it is not enough that it was
    // remembered.
    if (m_oldWeapon != nullptr && hardpoint->HasWeaponEntry(m_oldWeapon))
    {
        hardpoint->SetWeapon(m_oldWeapon, false, false);
    }
    else if (!hardpoint->GetWeaponTable().empty())
    {
        m_oldWeapon = nullptr;
        hardpoint->SetWeapon(hardpoint->GetWeaponTable().front().weapon, false, false);
    }
    else
    {
        hardpoint->SetWeapon(nullptr, false, false);
    }
}

void UseAccessoryWeaponActionState::Attach()
{
    // The flag makes repeated calls harmless: the hardpoint gets this observer once.
    if (!m_attached)
    {
        if (WeaponHardPoint* hardpoint = GetHardPoint())
        {
            hardpoint->AttachModObserver(this, kObservedEvents);
            m_attached = true;
        }
    }
}

void UseAccessoryWeaponActionState::Detach()
{
    if (m_attached)
    {
        if (WeaponHardPoint* hardpoint = GetHardPoint())
        {
            hardpoint->DetachModObserver(this);
        }
        // Cleared even when the hardpoint is gone, since there is then nothing left to detach
        // from.
        m_attached = false;
    }
}

void UseAccessoryWeaponActionState::GetSyncToken(CRCBlock& block) const
{
    // The keys are static, so the dictionary is asked for them only on the first call.
    static const Dictionary::Key s_section = Key("UseAccessoryWeaponActionState");
    static const Dictionary::Key s_old = Key("OldWeaponPBG");
    static const Dictionary::Key s_state = Key("State");
    static const Dictionary::Key s_fired = Key("Weapon Fired");
    static const Dictionary::Key s_attached = Key("AttachedToHardPoint");
    static const Dictionary::Key s_timeout = Key("FireTimeoutTicks");
    PushCRCSection(block, s_section);
    GetTarget().GetSyncToken(block);
    GetOwner().GetSyncToken(block);
    // The weapon goes in by its id, with 0 for none, because a pointer value would differ between
    // machines that are in step.
    AddCRCValues(block, CRCField{s_old, m_oldWeapon != nullptr ? m_oldWeapon->GetID() : 0u},
                 CRCField{s_state, m_step}, CRCField{s_fired, m_fired},
                 CRCField{s_attached, m_attached}, CRCField{s_timeout, m_fireTimeout});
    PopCRCSection(block);
}
