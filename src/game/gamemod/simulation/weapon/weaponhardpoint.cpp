/*
 * Runs one weapon mount: it keeps a table of weapon entries, makes and owns the Weapon objects for
 * them on demand, and puts its current one into the list of mounted weapons shared with the owner.
 * SetWeapon switches at once through SelectWeapon or, while the current weapon is busy, records a
 * pending switch that a later Update finishes. SelectWeapon takes the old weapon out before it
 * mounts the new one, so a full switch sends change events after each half. Running code compares
 * blueprints by pointer, a save names them by file name. Save and Load must agree field by field,
 * and Load parses the whole chunk before it changes the hardpoint.
 */
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/debug/content.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/events/modevents.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/weapon/meleeweapon.h"
#include "game/gamemod/simulation/weapon/projectileweapon.h"
#include "game/gamemod/simulation/weapon/rangedweapon.h"
#include "game/gamemod/simulation/weapon/weapon.h"

namespace
{
// The length limit given to the reader for every blueprint name in a save: entries, the pending
// switch and the kept weapons.
constexpr size_t kMaxBlueprintName = 1023;
constexpr int32_t kWeaponGroupType = 9;

// Shared by all hardpoints and read at each CreateHardpointWeapon call, so a change affects
// weapons made afterwards and leaves existing ones as they are. Null selects DefaultWeapon.
HardpointWeaponFactory g_factory = nullptr;

// The order of the tests decides the class: a melee bag that also has a projectile still makes a
// MeleeWeapon, and a blueprint without a weapon bag falls through to RangedWeapon.
std::unique_ptr<Weapon> DefaultWeapon(EntityController& controller,
                                      const CombatExtInfo::WeaponEntry& entry,
                                      const CombatExtInfo::HardpointInfo& hardpoint)
{
    const WeaponBag* bag = entry.weapon != nullptr ? GetWeaponBagOrNull(entry.weapon) : nullptr;
    if (bag != nullptr && bag->isMelee)
    {
        return std::make_unique<MeleeWeapon>(controller, entry, hardpoint);
    }
    if (bag != nullptr && ProjectileWeapon::HasProjectile(*bag))
    {
        // A projectile without projectile data makes no weapon (reported).
        return ProjectileWeapon::CanLaunch(*bag, *entry.weapon)
                   ? std::make_unique<ProjectileWeapon>(controller, entry, hardpoint)
                   : nullptr;
    }
    return std::make_unique<RangedWeapon>(controller, entry, hardpoint);
}

// ReadEntry reads these fields back in exactly this order: type, heading, length, origin, name.
// The blueprint goes out as its file name because a pointer means nothing in another run;
// ResolveWeapon turns the name back into a pointer.
void WriteEntry(fs::ByteStreamAdapter& out, const CombatExtInfo::WeaponEntry& entry)
{
    out.WriteInt32(entry.type);
    out.WriteFloat(entry.heading.x);
    out.WriteFloat(entry.heading.y);
    out.WriteFloat(entry.heading.z);
    out.WriteFloat(entry.length);
    out.WriteFloat(entry.origin.x);
    out.WriteFloat(entry.origin.y);
    out.WriteFloat(entry.origin.z);
    out.WriteString(std::string_view(entry.weapon != nullptr ? entry.weapon->GetFilename() : ""));
}

// The weapon blueprint of that name: one the entity's table or its blueprint names, else one
// of the database; null for another kind of group or an unknown name.
const PropertyBagGroup* ResolveWeapon(const std::string& name,
                                      const std::vector<CombatExtInfo::WeaponEntry>& table,
                                      const Entity& entity)
{
    // The table comes first so that a name it already knows gives the very pointer it holds.
    // FindWeaponEntry compares pointers, so the loaded entry then matches the existing one.
    for (const CombatExtInfo::WeaponEntry& entry : table)
    {
        if (entry.weapon != nullptr && entry.weapon->GetFilename() == name)
        {
            return entry.weapon;
        }
    }
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    if (const CombatExtInfo* info = blueprint != nullptr ? QueryCombatExtInfo(*blueprint) : nullptr)
    {
        for (const CombatExtInfo::HardpointInfo& hardpoint : info->hardpoints)
        {
            for (const CombatExtInfo::WeaponEntry& entry : hardpoint.weapons)
            {
                if (entry.weapon != nullptr && entry.weapon->GetFilename() == name)
                {
                    return entry.weapon;
                }
            }
        }
    }
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* group = groups != nullptr ? groups->GetGroup(name) : nullptr;
    // A group of another type can bear the requested name; it counts as unknown, so it cannot end
    // up in the weapon table.
    return group != nullptr && group->GetType() == kWeaponGroupType ? group : nullptr;
}

// One saved entry; `known` is false when it named a blueprint that is gone (warned).
CombatExtInfo::WeaponEntry ReadEntry(fs::ByteStreamAdapter& in,
                                     const std::vector<CombatExtInfo::WeaponEntry>& table,
                                     const Entity& entity, bool& known)
{
    CombatExtInfo::WeaponEntry entry;
    entry.type = in.ReadInt32();
    entry.heading.x = in.ReadFloat();
    entry.heading.y = in.ReadFloat();
    entry.heading.z = in.ReadFloat();
    entry.length = in.ReadFloat();
    entry.origin.x = in.ReadFloat();
    entry.origin.y = in.ReadFloat();
    entry.origin.z = in.ReadFloat();
    std::string name;
    in.ReadString(name, kMaxBlueprintName);
    // An empty name skips the lookup and leaves the entry unknown, just like a name that no longer
    // resolves. All fields have been read by then, so the caller can drop the entry and go on with
    // the next one.
    entry.weapon = name.empty() ? nullptr : ResolveWeapon(name, table, entity);
    known = entry.weapon != nullptr;
    if (!known)
    {
        const PropertyBagGroup* blueprint = entity.GetBlueprint();
        dbContent::LogMessage(1, 2, blueprint != nullptr ? blueprint->GetFilename().c_str() : "",
                              "Saved hardpoint weapon %s no longer exists", name.c_str());
    }
    return entry;
}
}  // namespace

void SetHardpointWeaponFactory(HardpointWeaponFactory factory)
{
    g_factory = factory;
}

// Gives null for an entry without a blueprint or when the factory makes nothing, so callers must
// test the result. The caller owns the weapon; the hardpoint does not list it until
// FindOrCreateWeapon stores it.
std::unique_ptr<Weapon> CreateHardpointWeapon(const CombatExtInfo::WeaponEntry& entry,
                                              EntityController& controller,
                                              WeaponHardPoint& hardpoint)
{
    if (entry.weapon == nullptr)
    {
        return nullptr;
    }
    // A temporary that carries the hardpoint's geometry and index but leaves its weapon list
    // unfilled. It ends with this call, so a factory or weapon must copy what it wants to keep.
    CombatExtInfo::HardpointInfo mount;
    mount.index = hardpoint.GetIndex();
    mount.defaultHeading = hardpoint.GetDefaultHeading();
    mount.defaultOrigin = hardpoint.GetDefaultOrigin();
    mount.muzzleLength = hardpoint.GetMuzzleLength();
    std::unique_ptr<Weapon> weapon =
        (g_factory != nullptr ? g_factory : &DefaultWeapon)(controller, entry, mount);
    if (weapon != nullptr)
    {
        // The link is set after construction, so a weapon's constructor cannot yet reach the
        // hardpoint through it.
        weapon->SetHardPoint(&hardpoint);
    }
    return weapon;
}

WeaponHardPoint::WeaponHardPoint(const CombatExtInfo::HardpointInfo& info,
                                 EntityController& controller, std::vector<Weapon*>& activeWeapons)
    : m_index(info.index),
      m_weaponTable(info.weapons),
      m_defaultHeading(info.defaultHeading),
      m_defaultOrigin(info.defaultOrigin),
      m_muzzleLength(info.muzzleLength),
      m_activeWeapons(activeWeapons),
      m_controller(controller)
{
    if (!m_weaponTable.empty())
    {
        // The members are initialised by now, which SelectWeapon and CreateHardpointWeapon rely
        // on. If the first entry has no blueprint, the call returns early and the hardpoint starts
        // without a weapon.
        SelectWeapon(m_weaponTable.front().weapon);
    }
}

WeaponHardPoint::~WeaponHardPoint()
{
    // The owner goes with it: the weapons leave its list without change notices, which would
    // reach extensions that are being destroyed too.
    m_currentWeapon = nullptr;
    // The shared list holds raw pointers to weapons owned here. The weapons are destroyed with
    // m_weapons after this body ends, so their pointers have to leave the list now or they would
    // dangle in the owner.
    for (const std::unique_ptr<Weapon>& weapon : m_weapons)
    {
        m_activeWeapons.erase(
            std::remove(m_activeWeapons.begin(), m_activeWeapons.end(), weapon.get()),
            m_activeWeapons.end());
    }
}

bool WeaponHardPoint::HasWeaponEntry(const PropertyBagGroup* weapon) const
{
    return FindWeaponEntry(weapon) != nullptr;
}

// The result points into m_weaponTable and is good only until an entry is added or removed. A null
// argument matches an entry that has no blueprint, if the table holds one.
const WeaponHardPoint::WeaponEntry* WeaponHardPoint::FindWeaponEntry(
    const PropertyBagGroup* weapon) const
{
    for (const WeaponEntry& entry : m_weaponTable)
    {
        if (entry.weapon == weapon)
        {
            return &entry;
        }
    }
    return nullptr;
}

bool WeaponHardPoint::HasEntryOfType(int32_t type) const
{
    return std::any_of(m_weaponTable.begin(), m_weaponTable.end(),
                       [type](const WeaponEntry& entry) { return entry.type == type; });
}

// With several default entries the table order decides. Save and Load both fall back on this entry
// when there is no known current one.
const WeaponHardPoint::WeaponEntry* WeaponHardPoint::FindDefaultEntry() const
{
    for (const WeaponEntry& entry : m_weaponTable)
    {
        if (entry.type == CombatExtInfo::kTypeDefault)
        {
            return &entry;
        }
    }
    return nullptr;
}

bool WeaponHardPoint::AddWeaponEntry(const WeaponEntry& entry)
{
    // Entries are unique by blueprint alone: one with the same blueprint but another type or
    // heading is refused, and the existing entry keeps its values.
    if (HasWeaponEntry(entry.weapon))
    {
        return false;
    }
    m_weaponTable.push_back(entry);
    return true;
}

// The Weapon object made for the entry is not destroyed here. If it is neither current nor
// mounted, the purge in the next active Update removes it; the current weapon stays in use until a
// switch takes it out.
bool WeaponHardPoint::RemoveWeaponEntry(const PropertyBagGroup* weapon)
{
    auto at = std::find_if(m_weaponTable.begin(), m_weaponTable.end(),
                           [weapon](const WeaponEntry& entry) { return entry.weapon == weapon; });
    if (at == m_weaponTable.end())
    {
        return false;
    }
    m_weaponTable.erase(at);
    // A switch to a blueprint that has left the table could never happen: the current weapon
    // would stay switched off and the purge would never run.
    if (m_switchPending && m_pendingWeapon == weapon && weapon != nullptr)
    {
        ClearPendingSwitch();
        if (m_currentWeapon != nullptr)
        {
            m_currentWeapon->SetEnabled(true);
        }
    }
    return true;
}

// Looks in the owner's shared list, not in m_weapons: a weapon can be owned here and kept for
// later without being mounted.
bool WeaponHardPoint::IsMounted(const Weapon* weapon) const
{
    return std::find(m_activeWeapons.begin(), m_activeWeapons.end(), weapon) !=
           m_activeWeapons.end();
}

// Leaves the current weapon as it is. Waiting for a switch keeps that weapon switched off, so a
// caller that calls the switch off must also enable it again.
void WeaponHardPoint::ClearPendingSwitch()
{
    m_switchPending = false;
    m_pendingWeapon = nullptr;
    m_pendingSetup = false;
}

// Reusing the existing object is what lets a weapon come back as it stood after a switch away. The
// match is by blueprint, so other values in the entry do not reach a weapon that already exists.
// The returned pointer survives growth of m_weapons, since the vector moves the owning pointers
// and not the weapons.
Weapon* WeaponHardPoint::FindOrCreateWeapon(const WeaponEntry& entry)
{
    for (const std::unique_ptr<Weapon>& weapon : m_weapons)
    {
        if (weapon->GetWeaponGroup() == entry.weapon)
        {
            return weapon.get();
        }
    }
    std::unique_ptr<Weapon> made = CreateHardpointWeapon(entry, m_controller, *this);
    if (made == nullptr)
    {
        return nullptr;
    }
    m_weapons.push_back(std::move(made));
    return m_weapons.back().get();
}

// Works in a fixed order: find or make the new weapon, hand over the target, take the old one out,
// then mount and announce the new one. An unlisted or null blueprint, or a weapon that cannot be
// made, returns before the old weapon is touched.
void WeaponHardPoint::SelectWeapon(const PropertyBagGroup* weaponGroup)
{
    const WeaponEntry* entry = FindWeaponEntry(weaponGroup);
    if (entry == nullptr || weaponGroup == nullptr)
    {
        return;
    }
    // Copied because the found entry lives in m_weaponTable. Creating a weapon and sending change
    // events run other code, and a table change there would invalidate the pointer.
    const WeaponEntry chosen = *entry;
    Weapon* weapon = FindOrCreateWeapon(chosen);
    if (weapon == nullptr)
    {
        return;
    }
    // Update clears the pending switch only after this call, so its setup request is still
    // readable here. Without a pending switch this is false, and SetWeapon requests the setup
    // itself once the selection is done.
    const bool withSetUp = m_switchPending && m_pendingSetup;
    bool oldDisabled = false;
    bool oldWasSetup = false;
    if (Weapon* old = m_currentWeapon; old != nullptr)
    {
        // Both values are read before the old weapon is taken out, as the new one inherits them
        // below. With no old weapon they stay false, so the hardpoint ends up not disabled.
        oldDisabled = old->IsPaused();
        oldWasSetup = old->IsSetupWeapon();
        if (old != weapon)
        {
            weapon->SetTarget(*old);
        }
        // A default weapon goes only when idle, any other goes even in mid-cycle. On a refusal the
        // old weapon stays current and no events are sent; the new weapon stays in m_weapons with
        // the target it was given.
        if (!(old->IsDefaultWeapon() ? ReleaseWeapon() : ClearWeapon()))
        {
            return;
        }
    }
    // Set before the calls on the weapon below, because a report through NotifyWeaponEvent
    // describes m_currentWeapon and should find the new one.
    m_currentWeapon = weapon;
    m_currentEntry = chosen;
    weapon->SetCurrentWeapon(true);
    // A weapon already in the shared list must not be pushed again: ClearWeapon erases a single
    // occurrence, so a second one would stay mounted.
    if (IsMounted(weapon))
    {
        return;
    }
    m_activeWeapons.push_back(weapon);
    weapon->SetEnabled(true);
    m_disabled = oldDisabled;
    weapon->SetPaused(m_disabled);
    // A setup asked for by the pending switch wins. Otherwise a setup weapon that follows another
    // setup weapon is told to tear down; one that follows an ordinary weapon, or none, gets
    // neither request.
    if (weapon->IsSetupWeapon())
    {
        if (withSetUp)
        {
            weapon->RequestSetup();
        }
        else if (oldWasSetup)
        {
            weapon->RequestTeardown();
        }
    }
    // Sent last, so that listeners find the weapon mounted, enabled and with its pause state
    // settled.
    SendChangeEvents();
    UpdateAnimatorAttachment(true);
}

// Having no current weapon counts as success. The weapon object itself stays in m_weapons, where a
// later switch back finds it.
bool WeaponHardPoint::ClearWeapon()
{
    Weapon* weapon = m_currentWeapon;
    if (weapon == nullptr)
    {
        return true;
    }
    // Has to come before m_currentWeapon is reset, since it reads the attachment's name from that
    // weapon's bag.
    UpdateAnimatorAttachment(false);
    auto at = std::find(m_activeWeapons.begin(), m_activeWeapons.end(), weapon);
    if (at == m_activeWeapons.end())
    {
        return false;
    }
    m_activeWeapons.erase(at);
    weapon->SetCurrentWeapon(false);
    m_currentWeapon = nullptr;
    // The list and the pointer are already updated, so listeners see a hardpoint without a weapon.
    // In a switch from A to B they are called once here and once more when B is mounted.
    SendChangeEvents();
    return true;
}

// With no current weapon the test is skipped and ClearWeapon reports success. A weapon that is not
// a default one gives false even when idle.
bool WeaponHardPoint::ReleaseWeapon()
{
    if (m_currentWeapon != nullptr &&
        (!m_currentWeapon->IsDefaultWeapon() || !m_currentWeapon->IsIdle()))
    {
        return false;
    }
    return ClearWeapon();
}

// Needs a current weapon and a pending blueprint that the table still lists. A pending request for
// no weapon gives false and keeps waiting, unless the table has an entry without a blueprint.
bool WeaponHardPoint::CancelPendingSwitch()
{
    if (!m_switchPending || m_currentWeapon == nullptr || !HasWeaponEntry(m_pendingWeapon))
    {
        return false;
    }
    m_currentWeapon->SetEnabled(true);
    ClearPendingSwitch();
    return true;
}

// True means the request was accepted, not that the switch is done: with a busy current weapon it
// is only recorded, and IsSwitchPending tells the two apart.
bool WeaponHardPoint::SetWeapon(const PropertyBagGroup* weapon, bool tearDownOld, bool setUpNew)
{
    if (weapon == nullptr)
    {
        if (m_currentWeapon != nullptr && !m_currentWeapon->IsIdle())
        {
            // A pending switch whose weapon is null stands for a switch to no weapon; Update
            // clears the hardpoint once the current weapon is idle.
            m_switchPending = true;
            m_pendingWeapon = nullptr;
            m_pendingSetup = false;
            m_currentWeapon->SetEnabled(false);
        }
        else
        {
            ClearWeapon();
        }
        return true;
    }
    if (!HasWeaponEntry(weapon))
    {
        return false;
    }
    if (m_currentWeapon != nullptr)
    {
        if (tearDownOld && m_currentWeapon->IsSetupWeapon())
        {
            m_currentWeapon->RequestTeardown();
        }
        // The weapon is switched off before the idle test so that it can run down. SelectWeapon
        // switches the chosen one on, even when that is the same weapon.
        m_currentWeapon->SetEnabled(false);
        if (tearDownOld)
        {
            // Runs a tick at once so that the teardown request can take effect within this call.
            // It may also finish an earlier pending switch, which is why m_currentWeapon is tested
            // again below. On an inactive hardpoint it does nothing.
            Update();
        }
    }
    if (m_currentWeapon != nullptr && !m_currentWeapon->IsIdle())
    {
        const int32_t state = m_currentWeapon->GetWeaponState();
        m_switchPending = true;
        m_pendingWeapon = weapon;
        // The new weapon is also set up if the old setup weapon is in a state from 4 to 11
        // inclusive: 4 and 11 count, 3 and 12 do not. The state is read now because it will have
        // moved on by the time the switch happens.
        m_pendingSetup =
            setUpNew || (m_currentWeapon->IsSetupWeapon() && state >= 4 && state <= 11);
        return true;
    }
    SelectWeapon(weapon);
    if (setUpNew && m_currentWeapon != nullptr && m_currentWeapon->IsSetupWeapon())
    {
        m_currentWeapon->RequestSetup();
    }
    return true;
}

void WeaponHardPoint::Update()
{
    if (!m_active)
    {
        return;
    }
    if (m_currentWeapon != nullptr)
    {
        // Every tick, so a target read back from a save says what the running one says.
        m_currentWeapon->RefreshTargets();
        // The weapon is told whether a switch is waiting for it.
        m_currentWeapon->Tick(m_switchPending);
    }
    if (m_switchPending)
    {
        // Tested after the tick, so a weapon that becomes idle in this tick is switched in this
        // tick.
        const bool ready = m_currentWeapon == nullptr || m_currentWeapon->IsIdle();
        if (m_pendingWeapon == nullptr)
        {
            if (ready)
            {
                ClearWeapon();
                ClearPendingSwitch();
            }
        }
        else if (!HasWeaponEntry(m_pendingWeapon))
        {
            // Its entry went without RemoveWeaponEntry (a load replaced the table): call it off.
            ClearPendingSwitch();
            if (m_currentWeapon != nullptr)
            {
                m_currentWeapon->SetEnabled(true);
            }
        }
        else if (ready)
        {
            const PropertyBagGroup* pending = m_pendingWeapon;
            // The pending switch must still be set during this call, because SelectWeapon takes
            // the setup request from it. Clearing it first would lose the setup.
            SelectWeapon(pending);
            ClearPendingSwitch();
        }
    }
    // Comes last so that a weapon just switched away from is covered. If A's entry was removed
    // while A was current, A stays until the switch to B, and the same Update then destroys it.
    PurgeUnlistedWeapons();
}

// All three tests are needed: dropping a current or mounted weapon would leave a dangling pointer
// in m_currentWeapon or in the owner's list, and a listed one is kept with its state for a switch
// back.
void WeaponHardPoint::PurgeUnlistedWeapons()
{
    m_weapons.erase(std::remove_if(m_weapons.begin(), m_weapons.end(),
                                   [this](const std::unique_ptr<Weapon>& weapon)
                                   {
                                       return weapon.get() != m_currentWeapon &&
                                              !IsMounted(weapon.get()) &&
                                              !HasWeaponEntry(weapon->GetWeaponGroup());
                                   }),
                    m_weapons.end());
}

// Kept weapons are not paused here. A weapon selected later takes over the pause state of the one
// it replaces.
void WeaponHardPoint::SetDisabled(bool disabled)
{
    m_disabled = disabled;
    if (m_currentWeapon != nullptr)
    {
        m_currentWeapon->SetPaused(disabled);
    }
}

void WeaponHardPoint::SendChangeEvents()
{
    m_controller.SendModEvent(EntityWeaponChangeEvent(&m_controller.GetEntity()));
    // The flag covers the hardpoint's own observers only; during the controller's event above,
    // this function has not set it.
    m_notifying = true;
    NotifyModObservers(WeaponHardpointChangedEvent(this));
    m_notifying = false;
}

void WeaponHardPoint::NotifyWeaponEvent(int32_t kind)
{
    // An observer may cause another weapon event while it is being notified. Only the outermost
    // call resets the flag, so IsNotifying stays true until that one has finished.
    const bool outer = !m_notifying;
    m_notifying = true;
    switch (kind)
    {
        case WE_Fired:
            NotifyModObservers(
                WeaponFiredEvent(m_currentWeapon != nullptr
                                     ? static_cast<int32_t>(m_currentWeapon->GetRoundsToFire())
                                     : 0,
                                 m_currentWeapon));
            break;
        case WE_ManualFireExited:
            NotifyModObservers(ModEvent(ModEvent_WeaponManualFireExited));
            break;
        case WE_SetEnabled:
            // Reports the enabled state of the current weapon, whichever weapon raised the event,
            // and false while there is none.
            NotifyModObservers(WeaponSetEnabledEvent(
                m_currentWeapon != nullptr && m_currentWeapon->IsEnabled(), this));
            break;
        default:
            break;
    }
    if (outer)
    {
        m_notifying = false;
    }
}

void WeaponHardPoint::UpdateAnimatorAttachment(bool show) const
{
    const WeaponBag* bag = m_currentWeapon != nullptr ? m_currentWeapon->GetWeaponBag() : nullptr;
    if (bag == nullptr || bag->weaponAnimator == dca::Key::INVALID)
    {
        return;
    }
    // Looked up on the first call that gets this far and kept for all hardpoints.
    static const dca::Key s_attachmentAction = dca::GetKey("system\\animator_attachment");
    AnimatorDispatch& animator = AnimatorDispatch::Instance();
    const uint32_t id = m_controller.GetEntity().GetID();
    // The variables belong to the entity's id and are set before the event fires, so the
    // attachment action finds this weapon's values.
    animator.SetTextVariable(id, "enable", show ? "true" : "");
    animator.SetTextVariable(id, "attachment_name", dca::GetString(bag->weaponAnimator));
    animator.FireEvent(id, dca::GetString(s_attachmentAction));
}

// Each data chunk is closed before the next one opens, and the last PopChunk closes the folder.
// Any change to the order or to a field needs the same change in Load and a look at the version
// constants.
void WeaponHardPoint::Save(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk("WPHP", kFolderVersion);
    // An accessory in hand is saved like any other entry: the running action that lent it is
    // saved too, and takes it back when it ends.
    const size_t listed = m_weaponTable.size();
    const WeaponEntry* current = &m_currentEntry;
    if (m_currentEntry.weapon == nullptr)
    {
        // May still be null, when the table has no default entry; the flag written below then
        // tells Load that no entry follows.
        current = FindDefaultEntry();
    }
    chunky.WriteDataChunk("WPHP", kSaveVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteInt32(static_cast<int32_t>(listed));
    out.WriteBool(m_disabled);
    out.WriteBool(current != nullptr);
    if (current != nullptr)
    {
        WriteEntry(out, *current);
    }
    chunky.PopChunk();
    chunky.WriteDataChunk("CWPW", kSaveVersion);
    for (const WeaponEntry& entry : m_weaponTable)
    {
        WriteEntry(chunky.GetAdapter(), entry);
    }
    chunky.PopChunk();
    // The current weapon's own state, when it is the one the save names as current.
    chunky.WriteDataChunk("WPST", kStateVersion);
    // The state is read back into a weapon made for the saved entry, so it is written only when
    // both have the same blueprint. After ClearWeapon there is no current weapon, and the flag is
    // false.
    const bool withState = m_currentWeapon != nullptr && current != nullptr &&
                           current->weapon == m_currentWeapon->GetWeaponGroup();
    chunky.GetAdapter().WriteBool(withState);
    if (withState)
    {
        m_currentWeapon->SaveState(chunky.GetAdapter());
    }
    chunky.PopChunk();
    // The switch under way, and the weapons kept for a switch back (the one a thrown accessory
    // took over from comes back as it stood), in the order the hardpoint holds them.
    chunky.WriteDataChunk("WPOW", kOtherWeaponsVersion);
    fs::ByteStreamAdapter& more = chunky.GetAdapter();
    more.WriteBool(m_switchPending);
    more.WriteString(std::string_view(
        m_switchPending && m_pendingWeapon != nullptr ? m_pendingWeapon->GetFilename() : ""));
    more.WriteBool(m_switchPending && m_pendingSetup);
    more.WriteUInt32(static_cast<uint32_t>(m_weapons.size()));
    for (const std::unique_ptr<Weapon>& weapon : m_weapons)
    {
        const PropertyBagGroup* group = weapon->GetWeaponGroup();
        more.WriteString(std::string_view(group != nullptr ? group->GetFilename() : ""));
        // The current weapon's state is in "WPST".
        fs::RamStream state;
        // The state is collected in memory because its length is written ahead of its bytes. The
        // current weapon writes nothing here and so gets length 0, but it keeps its place in the
        // order.
        state.Open(256);
        if (weapon.get() != m_currentWeapon)
        {
            fs::ByteStreamAdapter stateOut(state);
            weapon->SaveState(stateOut);
        }
        more.WriteUInt32(static_cast<uint32_t>(state.GetBufferLength()));
        more.WriteBytes(state.GetBuffer(), state.GetBufferLength());
    }
    chunky.PopChunk();
    chunky.PopChunk();
}

namespace
{
// Reads a weapon's saved state from bytes; damaged bytes throw the chunk reader's exception.
void ReadWeaponState(Weapon& weapon, const uint8_t* data, size_t size)
{
    fs::RamStream stream;
    stream.Attach(data, size);
    fs::ByteStreamAdapter in(stream);
    weapon.LoadState(in);
}
}  // namespace

// Works in three stages: parse all chunks into local variables, try the weapon states on scratch
// weapons, then apply. A version refusal or a damaged chunk ends the call in the first two stages,
// with the hardpoint's table, weapons and flags unchanged.
bool WeaponHardPoint::Load(fs::Chunky& chunky)
{
    const Entity& entity = m_controller.GetEntity();
    // A chunk of another version is refused whole (left as it was entered).
    auto refuse = [&chunky](size_t depth)
    {
        while (chunky.GetDepth() > depth)
        {
            chunky.PopChunk();
        }
        return false;
    };
    // Taken before the folder is opened, so refuse closes whatever was opened since. Entered at
    // depth 1 and refused at depth 3, it pops twice.
    const size_t depth = chunky.GetDepth();
    const uint32_t folderVersion = chunky.ReadFolderChunk("WPHP", kFolderVersion).GetVersion();
    if ((folderVersion != kSaveVersion && folderVersion != kFolderVersion) ||
        chunky.ReadDataChunk("WPHP", kSaveVersion).GetVersion() != kSaveVersion)
    {
        return refuse(depth);
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const int32_t count = in.ReadInt32();
    // Checked before the loop below trusts it. The sign test comes first because a negative count
    // would turn into a huge unsigned number.
    if (count < 0 || static_cast<uint32_t>(count) > kMaxSavedEntries)
    {
        throw fs::Chunky::Exception("WPHP: entry count out of range");
    }
    const bool disabled = in.ReadBool();
    const bool hasCurrent = in.ReadBool();
    bool currentKnown = false;
    WeaponEntry current;
    if (hasCurrent)
    {
        current = ReadEntry(in, m_weaponTable, entity, currentKnown);
    }
    chunky.PopChunk();
    if (chunky.ReadDataChunk("CWPW", kSaveVersion).GetVersion() != kSaveVersion)
    {
        return refuse(depth);
    }
    std::vector<WeaponEntry> listed;
    for (int32_t i = 0; i < count; ++i)
    {
        bool known = false;
        // An entry whose blueprint is gone is still read in full, which keeps the stream aligned
        // for the next one; it is just not collected.
        WeaponEntry entry = ReadEntry(chunky.GetAdapter(), m_weaponTable, entity, known);
        if (known)
        {
            listed.push_back(entry);
        }
    }
    chunky.PopChunk();
    // The weapon's state: absent in saves from before it was kept.
    std::vector<uint8_t> state;
    fs::Chunky::ChunkHeader header;
    // Peeking leaves the chunk unread, so a save without this one goes on with whatever follows.
    if (chunky.PeekNextChunk(header) && header.GetId() == fs::ChunkId("WPST"))
    {
        if (chunky.ReadDataChunk("WPST", kStateVersion).GetVersion() != kStateVersion)
        {
            return refuse(depth);
        }
        const uint32_t size = header.GetSize();
        // The size comes from the file, so it is limited before memory is taken for it.
        if (size > kMaxStateBytes)
        {
            throw fs::Chunky::Exception("WPST: weapon state too long");
        }
        state.resize(size);
        chunky.GetAdapter().ReadBytes(state.data(), state.size());
        chunky.PopChunk();
    }
    // The switch under way and the other weapons' states: saves of version 2000 have neither.
    struct KeptWeapon
    {
        const PropertyBagGroup* weapon = nullptr;  // null: a blueprint that is gone
        std::vector<uint8_t> state;                // empty for the current weapon
    };
    bool switchPending = false;
    const PropertyBagGroup* pendingWeapon = nullptr;
    // Starts true because a switch to no weapon has no name to resolve. Only a name that fails to
    // resolve makes it false.
    bool pendingKnown = true;
    bool pendingSetup = false;
    std::vector<KeptWeapon> kept;
    if (folderVersion == kFolderVersion)
    {
        if (chunky.ReadDataChunk("WPOW", kOtherWeaponsVersion).GetVersion() != kOtherWeaponsVersion)
        {
            return refuse(depth);
        }
        fs::ByteStreamAdapter& more = chunky.GetAdapter();
        switchPending = more.ReadBool();
        std::string name;
        more.ReadString(name, kMaxBlueprintName);
        if (!name.empty())
        {
            pendingWeapon = ResolveWeapon(name, m_weaponTable, entity);
            pendingKnown = pendingWeapon != nullptr;
        }
        pendingSetup = more.ReadBool();
        // Each kept weapon is at least its name's length and its state's size.
        const uint32_t weapons = chunky.ReadCount(8, "WPOW weapons");
        // With no switch under way there can be no target name and no setup request; a chunk that
        // claims otherwise is rejected as damaged.
        if (weapons > kMaxSavedEntries || (!switchPending && (!name.empty() || pendingSetup)))
        {
            throw fs::Chunky::Exception("WPOW: damaged switch or weapon count");
        }
        for (uint32_t i = 0; i < weapons; ++i)
        {
            KeptWeapon weapon;
            more.ReadString(name, kMaxBlueprintName);
            weapon.weapon = name.empty() ? nullptr : ResolveWeapon(name, m_weaponTable, entity);
            const uint32_t size = chunky.ReadCount(1, "WPOW weapon state");
            if (size > kMaxStateBytes)
            {
                throw fs::Chunky::Exception("WPOW: weapon state too long");
            }
            weapon.state.resize(size);
            more.ReadBytes(weapon.state.data(), weapon.state.size());
            kept.push_back(std::move(weapon));
        }
        chunky.PopChunk();
    }
    chunky.PopChunk();

    // Every saved weapon state is read on a scratch weapon first, so damaged bytes throw before
    // anything here changes. A kept weapon takes the entry the loaded table will hold for it.
    const auto entryFor = [&](const PropertyBagGroup* weapon) -> const WeaponEntry*
    {
        if (currentKnown && current.weapon == weapon)
        {
            return &current;
        }
        for (const WeaponEntry& entry : listed)
        {
            if (entry.weapon == weapon)
            {
                return &entry;
            }
        }
        return FindWeaponEntry(weapon);
    };
    const auto tryOnScratch = [this](const WeaponEntry& entry, const uint8_t* data, size_t size)
    {
        std::unique_ptr<Weapon> scratch = CreateHardpointWeapon(entry, m_controller, *this);
        if (scratch != nullptr)
        {
            // Creation linked the scratch weapon to this hardpoint. The link is cut before loading
            // so that the weapon cannot report through it to this hardpoint's observers.
            scratch->SetHardPoint(nullptr);
            ReadWeaponState(*scratch, data, size);
        }
    };
    // The first byte is the flag Save wrote ahead of the weapon's data. A chunk of 41 bytes
    // therefore hands 40 to the weapon, starting at offset 1.
    const bool withState = !state.empty() && state[0] != 0 && currentKnown;
    if (withState)
    {
        tryOnScratch(current, state.data() + 1, state.size() - 1);
    }
    for (const KeptWeapon& weapon : kept)
    {
        const WeaponEntry* entry = weapon.weapon != nullptr ? entryFor(weapon.weapon) : nullptr;
        if (entry != nullptr && !weapon.state.empty())
        {
            tryOnScratch(*entry, weapon.state.data(), weapon.state.size());
        }
    }

    if (currentKnown)
    {
        // AddWeaponEntry refuses a blueprint that is already listed. Entries present before the
        // load keep their own values, and the current entry is not doubled when the saved list
        // repeats it.
        AddWeaponEntry(current);
    }
    for (const WeaponEntry& entry : listed)
    {
        AddWeaponEntry(entry);
    }
    // The saved current weapon comes back; without one the first default weapon.
    const PropertyBagGroup* wanted = currentKnown ? current.weapon : nullptr;
    if (wanted == nullptr)
    {
        const WeaponEntry* fallback = FindDefaultEntry();
        wanted = fallback != nullptr ? fallback->weapon : nullptr;
    }
    const PropertyBagGroup* present =
        m_currentWeapon != nullptr ? m_currentWeapon->GetWeaponGroup() : nullptr;
    // When the wanted weapon is already current the selection is skipped, and with it the
    // unmounting and the change events.
    if (wanted != nullptr && wanted != present)
    {
        SelectWeapon(wanted);
    }
    // Has to follow SelectWeapon, which overwrites m_disabled with the pause state of the weapon
    // it replaced.
    SetDisabled(disabled);
    m_restoredWeaponState = false;
    // The selection may have been refused, by a busy default weapon for instance, so the state is
    // applied only if the current weapon really has the saved blueprint.
    if (withState && m_currentWeapon != nullptr &&
        m_currentWeapon->GetWeaponGroup() == current.weapon)
    {
        ReadWeaponState(*m_currentWeapon, state.data() + 1, state.size() - 1);
        m_restoredWeaponState = true;
    }
    // The kept weapons come back with their states, in their saved order before any other.
    std::vector<const Weapon*> order;
    for (const KeptWeapon& weapon : kept)
    {
        const WeaponEntry* entry =
            weapon.weapon != nullptr ? FindWeaponEntry(weapon.weapon) : nullptr;
        Weapon* made = entry != nullptr ? FindOrCreateWeapon(*entry) : nullptr;
        if (made == nullptr)
        {
            continue;
        }
        // The current weapon got its state from "WPST" above. It still joins the order below, so
        // its saved place is kept.
        if (made != m_currentWeapon && !weapon.state.empty())
        {
            ReadWeaponState(*made, weapon.state.data(), weapon.state.size());
        }
        order.push_back(made);
    }
    // A weapon the save does not mention ranks behind all saved ones, and the stable sort keeps
    // such weapons in their present order. If the save lists B, A and the hardpoint holds A, C, B,
    // the ranks are 1, 2, 0 and the result is B, A, C.
    const auto rank = [&order](const std::unique_ptr<Weapon>& weapon)
    {
        return static_cast<size_t>(std::find(order.begin(), order.end(), weapon.get()) -
                                   order.begin());
    };
    std::stable_sort(m_weapons.begin(), m_weapons.end(),
                     [&rank](const std::unique_ptr<Weapon>& a, const std::unique_ptr<Weapon>& b)
                     { return rank(a) < rank(b); });
    // A switch to a blueprint that is gone is called off: the current weapon is live again.
    if (folderVersion == kFolderVersion)
    {
        // The saved switch replaces any that was pending before the load. A folder of version 2000
        // says nothing about a switch, so this block is skipped for it.
        ClearPendingSwitch();
        if (switchPending && pendingKnown &&
            (pendingWeapon == nullptr || HasWeaponEntry(pendingWeapon)))
        {
            m_switchPending = true;
            m_pendingWeapon = pendingWeapon;
            m_pendingSetup = pendingSetup;
        }
        else if (switchPending && m_currentWeapon != nullptr)
        {
            m_currentWeapon->SetEnabled(true);
        }
    }
    return true;
}

// For index 2 with "rifle" current and "pistol" kept, this appends "[ 2. rifle (active) ", a line
// break, "pistol" and another line break. The current weapon comes first, wherever it stands in
// m_weapons.
void WeaponHardPoint::AppendDebugString(std::string& text) const
{
    if (m_weapons.empty())
    {
        return;
    }
    text += "[ " + std::to_string(m_index) + ". ";
    if (m_currentWeapon != nullptr && m_currentWeapon->GetWeaponGroup() != nullptr)
    {
        text += m_currentWeapon->GetWeaponGroup()->GetFilename() + " (active) \n";
    }
    for (const std::unique_ptr<Weapon>& weapon : m_weapons)
    {
        if (weapon.get() != m_currentWeapon && weapon->GetWeaponGroup() != nullptr)
        {
            text += weapon->GetWeaponGroup()->GetFilename() + "\n";
        }
    }
}
