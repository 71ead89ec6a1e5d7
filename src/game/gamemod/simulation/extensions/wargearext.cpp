/*
 * Keeps the list of items an entity wears and applies what wearing them brings: hardpoint weapons,
 * modifiers, action lists, attachments and effects. Equipping ends in Add and taking off in
 * RemoveAt; both touch weapons, modifiers and actions only while the entity is alive and spawned,
 * and OnEvent catches up when it is placed or removed. Items enter m_equipped through
 * EquipWargear, which demands a Wargear bag, so other code dereferences BagOf without a test.
 * LoadExt merely stores the saved items; they are put on at SE_GameLoaded. OnTakeHit runs the worn
 * items' lists when the wearer is hit.
 */
#include "game/gamemod/simulation/extensions/wargearext.h"

#include <algorithm>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/chunky.h"
#include "engine/math/matrix.h"
#include "engine/util/scratchvector.h"
#include "game/gamemod/simulation/actions/applymodifiersaction.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/levelinglookups.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/gamemod/simulation/propertybags/wargearextinfo.h"
#include "game/gamemod/simulation/propertybags/wargearitemref.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/weapon/weapon.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"

namespace
{
constexpr uint32_t kActionFlags = 3;
// A saved reference: version, an empty name's length and the new flag.
constexpr uint64_t kMinRefBytes = 9;

// The null result is tested where items come in, in EquipWargear and LoadExt. Code that walks
// m_equipped relies on those tests, so a new way into the list needs one too.
const Wargear* BagOf(const PropertyBagGroup* group)
{
    return group != nullptr ? QueryWargearBag(group) : nullptr;
}

// Resets the flag when the scope ends, however it ends.
class ReentryGuard
{
public:
    // The flag has to be tested before a guard is made: a second guard on the same flag would
    // clear it while the first is still active. The guard holds a reference, so the flag must
    // outlive it.
    explicit ReentryGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    ~ReentryGuard() { m_flag = false; }
    ReentryGuard(const ReentryGuard&) = delete;
    ReentryGuard& operator=(const ReentryGuard&) = delete;

private:
    bool& m_flag;
};

// One pair of counters for the wearers of the whole process, added up until
// ResetWargearTakeHitCounts.
TakeHitCounts g_takeHits;
}  // namespace

WargearExt::WargearExt(EntityController& controller) : EntityExtension(controller, EXTF_None) {}

WargearExt::~WargearExt() = default;

std::unique_ptr<Extension> WargearExt::Make(EntityController& controller,
                                            const EntityExtensionEntry&)
{
    return std::make_unique<WargearExt>(controller);
}

WargearExt* WargearExt::Of(const Entity& entity)
{
    EntityController* controller = entity.GetController();
    return controller != nullptr ? ExtensionCast<WargearExt*>(controller->QI(EXTID_Wargear))
                                 : nullptr;
}

int32_t WargearExt::GetExtensionID() const
{
    return EXTID_Wargear;
}

void WargearExt::OnEvent(const SimEvent& event)
{
    EntityExtension::OnEvent(event);
    const bool alive = GetEntity().HasEntityFlag(Entity::EF_Alive);
    switch (event.code)
    {
        case SimEvent::SE_Placed:
            // Add holds back weapons, modifiers and equip actions while the entity is outside the
            // world; a living unit gets them here.
            if (alive)
            {
                for (const PropertyBagGroup* group : m_equipped)
                {
                    Give(*BagOf(group));
                }
            }
            break;
        case SimEvent::SE_Removed:
            // The counterpart of placing. The items stay in m_equipped, so a unit placed again
            // gets the same set back.
            if (alive)
            {
                for (const PropertyBagGroup* group : m_equipped)
                {
                    TakeBack(*BagOf(group));
                }
            }
            break;
        case SimEvent::SE_Killed:
            // Each pass removes at least the last entry, so the loop ends. The Wargear belongs to
            // its property bag and not to m_effects, so the reference passed in stays valid while
            // StopEffects shrinks the vector.
            while (!m_effects.empty())
            {
                StopEffects(*m_effects.back().wargear);
            }
            // Death does not go through TakeBack: the items stay listed and their remove actions
            // do not run.
            m_modifiers.clear();  // each applied set is undone as it goes
            break;
        case SimEvent::SE_CreationFinished:
            ReequipDefaults();
            break;
        case SimEvent::SE_GameLoaded:
            // The comparison minds the order: saved [A, B] against worn [B, A] counts as different
            // and takes the full exchange below.
            if (m_hasLoaded && m_loaded == m_equipped)
            {
                // Creation put on just what was worn, and the weapons' own records brought
                // back their state: taking it off and on again would change that state.
                m_loaded.clear();
                m_hasLoaded = false;
            }
            else if (m_hasLoaded)
            {
                // Exactly what was worn: whatever creation put on comes off first.
                while (!m_equipped.empty())
                {
                    RemoveAt(0);
                }
                // Add appends, so the saved order comes back as long as none of these items
                // displaces another.
                for (const PropertyBagGroup* group : m_loaded)
                {
                    EquipWargear(group);
                }
                m_loaded.clear();
                m_hasLoaded = false;
            }
            else
            {
                // No wargear record was loaded, so the defaults fill the slots that are free and
                // leave what is on alone.
                EquipMissingDefaults();
            }
            for (const PropertyBagGroup* group : m_equipped)
            {
                SetAttachments(*group, true);
            }
            RefreshAnimationTemplate();
            break;
        default:
            break;
    }
}

// The worn items alone are written, in list order. Modifiers, effects and the melee visuals flag
// are not part of this chunk.
void WargearExt::SaveExt(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("WGEX", kSaveVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteUInt32(static_cast<uint32_t>(m_equipped.size()));
    for (const PropertyBagGroup* group : m_equipped)
    {
        WargearItemRef ref;
        ref.m_PBG = group;
        ref.Save(out);
    }
    chunky.PopChunk();
}

// The items are gathered in a local list that replaces m_loaded at the very end, so a refused
// chunk leaves it as it was. Nothing is put on yet.
bool WargearExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (!EntityExtension::LoadExt(chunky, version) || version != kSaveVersion)
    {
        return false;
    }
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk("WGEX", kSaveVersion);
    if (header.GetVersion() != kSaveVersion)
    {
        chunky.PopChunk();
        dbTracef("WargearExt: refused a wargear chunk of version %u", header.GetVersion());
        return false;
    }
    const uint32_t count = chunky.ReadCount(kMinRefBytes, "WargearExt items");
    // The limit is tested before the reserve, so a damaged count cannot ask for a huge allocation.
    if (count > kMaxSavedItems)
    {
        chunky.PopChunk();
        dbTracef("WargearExt: refused %u saved items", count);
        return false;
    }
    std::vector<const PropertyBagGroup*> loaded;
    loaded.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        WargearItemRef ref;
        ref.Load(chunky.GetAdapter());
        // An entry that does not lead to wargear is left out instead of failing the load: three
        // saved items with one such entry give two.
        if (BagOf(ref.m_PBG) != nullptr)
        {
            loaded.push_back(ref.m_PBG);
        }
    }
    chunky.PopChunk();
    m_loaded = std::move(loaded);
    // Set for an empty list as well. A unit saved with nothing on thus ends bare, while a unit
    // without a record gets its defaults.
    m_hasLoaded = true;
    return true;
}

std::string WargearExt::GetDebugString() const
{
    std::string text = "Equipped Wargear:\n";
    for (const PropertyBagGroup* group : m_equipped)
    {
        text += group->GetFilename() + "\n";
    }
    return text;
}

// A group without a Wargear bag changes nothing. Conflicting items come off before the new one
// goes on, so RemoveWeapons has dealt with their hardpoint entries before AddWeapons makes new
// ones. With [A, B, C] and a conflict on A, C moves to index 0 and is tested next, then B.
void WargearExt::EquipWargear(const PropertyBagGroup* wargear)
{
    const Wargear* bag = BagOf(wargear);
    if (bag == nullptr)
    {
        return;
    }
    const PropertyBagGroup* squadBlueprint = SquadBlueprint();
    for (size_t i = 0; i < m_equipped.size();)
    {
        if (WargearSlotsConflict(squadBlueprint, *bag, *BagOf(m_equipped[i]), false))
        {
            RemoveAt(i);  // the last item moved here: test the index again
        }
        else
        {
            ++i;
        }
    }
    Add(wargear);
}

// Defaults move into the slot that became free. Taking off a default item therefore puts it
// straight back on, unless another worn item conflicts with it.
void WargearExt::UnequipWargear(const PropertyBagGroup* wargear)
{
    RemoveWargear(wargear);
    EquipMissingDefaults();
}

// Unlike UnequipWargear this leaves the slot empty. Items are matched by the address of their
// group, and an item that is not worn changes nothing.
void WargearExt::RemoveWargear(const PropertyBagGroup* wargear)
{
    for (size_t i = 0; i < m_equipped.size();)
    {
        if (m_equipped[i] == wargear)
        {
            RemoveAt(i);
        }
        else
        {
            ++i;
        }
    }
}

// Each default is tested against the list as it stands by then, including defaults added a moment
// before. Of two defaults that conflict with each other the first one listed wins.
void WargearExt::EquipMissingDefaults()
{
    const PropertyBagGroup* squadBlueprint = SquadBlueprint();
    for (const PropertyBagGroup* group : GetDefaultWargear())
    {
        const Wargear* bag = BagOf(group);
        if (bag == nullptr)
        {
            continue;
        }
        const bool conflicts = std::any_of(
            m_equipped.begin(), m_equipped.end(),
            [&](const PropertyBagGroup* worn)
            { return WargearSlotsConflict(squadBlueprint, *bag, *BagOf(worn), false); });
        if (!conflicts)
        {
            EquipWargear(group);
        }
    }
}

// Takes off everything, items given besides the defaults included. Of two conflicting defaults the
// last one listed wins here, since each EquipWargear displaces what is in its way.
void WargearExt::ReequipDefaults()
{
    while (!m_equipped.empty())
    {
        RemoveAt(0);
    }
    for (const PropertyBagGroup* group : GetDefaultWargear())
    {
        EquipWargear(group);
    }
}

void WargearExt::RefreshWargear()
{
    const Entity& entity = GetEntity();
    const WargearExtInfo* info =
        entity.GetBlueprint() != nullptr ? QueryWargearExtInfo(*entity.GetBlueprint()) : nullptr;
    if (info == nullptr)
    {
        return;
    }
    // Every list the blueprint names, whatever level chose it: the defaults of the level left
    // behind come off; what the unit was given besides them stays on.
    for (size_t i = 0; i < m_equipped.size();)
    {
        if (info->IsDefaultWargear(m_equipped[i]))
        {
            RemoveAt(i);
        }
        else
        {
            ++i;
        }
    }
    // EquipWargear and not EquipMissingDefaults: a default of the present level also displaces a
    // given item that conflicts with it.
    for (const PropertyBagGroup* group : GetDefaultWargear())
    {
        EquipWargear(group);
    }
}

void WargearExt::EquipDefaultsFiltered(bool exclusive, bool melee)
{
    while (!m_equipped.empty())
    {
        RemoveAt(0);
    }
    const PropertyBagGroup* squadBlueprint = SquadBlueprint();
    for (const PropertyBagGroup* group : GetDefaultWargear())
    {
        const Wargear* bag = BagOf(group);
        if (bag == nullptr)
        {
            continue;
        }
        // The filter concerns weapons; other kinds pass it. With exclusive false, weapons that are
        // not exclusive pass and the melee argument has no effect. With exclusive true and melee
        // true, just the exclusive melee weapons pass.
        if (bag->kind == kWargearWeapon && (bag->IsExclusive(squadBlueprint) != exclusive ||
                                            (exclusive && bag->IsMeleeWeapon() != melee)))
        {
            continue;
        }
        EquipWargear(group);
    }
}

// Changes how melee items look and nothing else: their weapons, modifiers and place in m_equipped
// stay.
void WargearExt::SetShowMeleeVisuals(bool show)
{
    // A repeated call with true would otherwise start a second set of effects for each worn melee
    // item.
    if (show == m_showMeleeVisuals)
    {
        return;
    }
    m_showMeleeVisuals = show;
    for (const PropertyBagGroup* group : m_equipped)
    {
        const Wargear& bag = *BagOf(group);
        if (!bag.IsMeleeWeapon())
        {
            continue;
        }
        SetAttachments(*group, show);
        if (show)
        {
            StartEffects(bag);
        }
        else
        {
            StopEffects(bag);
        }
    }
}

bool WargearExt::IsWearing(const PropertyBagGroup* wargear) const
{
    return std::find(m_equipped.begin(), m_equipped.end(), wargear) != m_equipped.end();
}

int32_t WargearExt::GetTotalDefence() const
{
    int32_t total = 0;
    for (const PropertyBagGroup* group : m_equipped)
    {
        if (const Wargear* bag = BagOf(group))
        {
            total += bag->defence;
        }
    }
    return total;
}

float WargearExt::GetDefence() const
{
    return static_cast<float>(GetTotalDefence());
}

// Looks the list up anew on each call, because it depends on the squad and the present level. The
// result is a copy, so callers may equip and remove items while walking it. It is empty when the
// blueprint has no wargear info.
std::vector<const PropertyBagGroup*> WargearExt::GetDefaultWargear() const
{
    std::vector<const PropertyBagGroup*> defaults;
    const Entity& entity = GetEntity();
    const WargearExtInfo* info =
        entity.GetBlueprint() != nullptr ? QueryWargearExtInfo(*entity.GetBlueprint()) : nullptr;
    if (info == nullptr)
    {
        return defaults;
    }
    const int32_t level = static_cast<int32_t>(GetLevel(&entity));
    const Squad* squad = GetEntitySquad(entity);
    const size_t count = info->GetDefaultWargearCountForSquad(squad, level);
    for (size_t i = 0; i < count; ++i)
    {
        // Null entries are dropped here, but a group without a Wargear bag can still pass;
        // EquipWargear ignores such a group.
        if (const PropertyBagGroup* group = info->GetDefaultWargearForSquad(squad, i, level))
        {
            defaults.push_back(group);
        }
    }
    return defaults;
}

void WargearExt::OnTakeHit(bool melee, Entity* attacker)
{
    // An action in these lists may hit the wearer again. The flag makes that inner call return at
    // once, so the lists cannot set themselves off without end.
    if (m_inTakeHit || m_equipped.empty())
    {
        return;
    }
    const ReentryGuard guard(m_inTakeHit);
    Entity& entity = GetEntity();
    const ConstOwnerPointer owner(&entity);
    Target self;
    self.SetEntity(entity);
    Target other;
    // A dead or despawned attacker is no target, but the wearer's own lists still run.
    const bool hasAttacker = attacker != nullptr && attacker->IsAliveAndSpawned();
    if (hasAttacker)
    {
        other.SetEntity(*attacker);
    }
    // The lists may equip or remove items: walk a copy (lent: every hit on a wearer makes one).
    ScratchVector<const PropertyBagGroup*> worn;
    worn.Get().assign(m_equipped.begin(), m_equipped.end());
    // An item that an earlier list takes off still runs its own lists for this hit, and one put on
    // meanwhile waits for the next hit.
    for (const PropertyBagGroup* group : worn)
    {
        const Wargear& bag = *BagOf(group);
        const ActionList& onSelf = melee ? bag.onTakeHitMeleeActions : bag.onTakeHitRangeActions;
        const ActionList& onAttacker =
            melee ? bag.onTakeHitMeleeAttackerActions : bag.onTakeHitRangeAttackerActions;
        // Counts items with something to run, not hits: one melee hit on a wearer of three items,
        // two of them with melee lists, adds 2. An item with just an attacker list does not count
        // when there is no valid attacker.
        if (!onSelf.empty() || (hasAttacker && !onAttacker.empty()))
        {
            ++(melee ? g_takeHits.melee : g_takeHits.ranged);
        }
        ExecuteActionList(DefaultActionExecuteContext(), onSelf, owner, self, kActionFlags);
        if (hasAttacker)
        {
            ExecuteActionList(DefaultActionExecuteContext(), onAttacker, owner, other,
                              kActionFlags);
        }
    }
}

// Slots, weapons and animation templates are looked up per squad blueprint. Null means the entity
// has no squad, or a squad without a blueprint.
const PropertyBagGroup* WargearExt::SquadBlueprint() const
{
    const Squad* squad = GetEntitySquad(GetEntity());
    return squad != nullptr ? squad->GetBlueprint() : nullptr;
}

bool WargearExt::IsInWorld() const
{
    return GetEntity().IsAliveAndSpawned();
}

// Expects a group with a Wargear bag and no conflict left in the list; EquipWargear sees to both.
void WargearExt::Add(const PropertyBagGroup* group)
{
    const Wargear& bag = *BagOf(group);
    if (IsInWorld())
    {
        Give(bag);
    }
    if (ShowsVisuals(bag))
    {
        SetAttachments(*group, true);
    }
    StartEffects(bag);
    // Listed after Give, so IsWearing is still false for this item while its equip actions run.
    // The template is computed from m_equipped and has to come after this.
    m_equipped.push_back(group);
    RefreshAnimationTemplate();
}

// Undoes Add for one item. The remove actions run while the item is still listed, so IsWearing is
// still true for them.
void WargearExt::RemoveAt(size_t index)
{
    const Wargear& bag = *BagOf(m_equipped[index]);
    if (ShowsVisuals(bag))
    {
        SetAttachments(*m_equipped[index], false);
    }
    StopEffects(bag);
    if (IsInWorld())
    {
        TakeBack(bag);
    }
    // The last item fills the gap, so the order is not kept: removing index 1 from [A, B, C, D]
    // gives [A, D, C]. Loops that remove while walking must test the same index again.
    m_equipped[index] = m_equipped.back();
    m_equipped.pop_back();
    RefreshAnimationTemplate();
}

void WargearExt::Give(const Wargear& wargear)
{
    AddWeapons(wargear);
    ApplyOwnerModifiers(wargear);
    RunActions(wargear, true);
}

// The reverse order of Give, so both the equip and the remove actions run while the item's weapons
// and modifiers are in place.
void WargearExt::TakeBack(const Wargear& wargear)
{
    RunActions(wargear, false);
    RemoveOwnerModifiers(wargear);
    RemoveWeapons(wargear);
}

void WargearExt::AddWeapons(const Wargear& wargear)
{
    CombatExt* combat = CombatExt::Of(GetEntity());
    if (combat == nullptr)
    {
        return;
    }
    const PropertyBagGroup* squadBlueprint = SquadBlueprint();
    const int32_t slot = wargear.GetSlot(squadBlueprint);
    const std::vector<const PropertyBagGroup*>& weapons = wargear.GetWeapons(squadBlueprint);
    // The position in the list chooses the hardpoint, and a null weapon still takes up its
    // position: slot 2 with weapons [X, null, Z] serves hardpoints 2 and 4. A hardpoint the entity
    // lacks is skipped.
    for (size_t i = 0; i < weapons.size(); ++i)
    {
        const PropertyBagGroup* weapon = weapons[i];
        WeaponHardPoint* hardpoint =
            weapon != nullptr ? combat->FindHardpoint(slot + static_cast<int32_t>(i)) : nullptr;
        if (hardpoint == nullptr)
        {
            continue;
        }
        // Avoids a second entry when the weapon is already on offer at this hardpoint.
        if (!hardpoint->HasWeaponEntry(weapon))
        {
            WeaponHardPoint::WeaponEntry entry;
            entry.origin = hardpoint->GetDefaultOrigin();
            entry.heading = hardpoint->GetDefaultHeading();
            entry.length = hardpoint->GetMuzzleLength();
            entry.type = CombatExtInfo::kTypeDefault;
            entry.weapon = weapon;
            hardpoint->AddWeaponEntry(entry);
        }
        // While an accessory weapon is offered, the item's weapon only waits as a choice. A
        // weapon already current stays as it is (a loaded game equips its defaults again over
        // the weapons it saved).
        const Weapon* current = hardpoint->GetCurrentWeapon();
        if (!hardpoint->HasEntryOfType(CombatExtInfo::kTypeAccessory) &&
            (current == nullptr || current->GetWeaponGroup() != weapon))
        {
            hardpoint->SetWeapon(weapon, false, false);
        }
    }
}

// Walks the same slots as AddWeapons, so the squad blueprint must give the same slot and weapons
// as it did then. A hardpoint without an entry for the weapon is left alone.
void WargearExt::RemoveWeapons(const Wargear& wargear)
{
    CombatExt* combat = CombatExt::Of(GetEntity());
    if (combat == nullptr)
    {
        return;
    }
    const PropertyBagGroup* squadBlueprint = SquadBlueprint();
    const int32_t slot = wargear.GetSlot(squadBlueprint);
    const std::vector<const PropertyBagGroup*>& weapons = wargear.GetWeapons(squadBlueprint);
    for (size_t i = 0; i < weapons.size(); ++i)
    {
        const PropertyBagGroup* weapon = weapons[i];
        WeaponHardPoint* hardpoint =
            weapon != nullptr ? combat->FindHardpoint(slot + static_cast<int32_t>(i)) : nullptr;
        if (hardpoint == nullptr || !hardpoint->HasWeaponEntry(weapon))
        {
            continue;
        }
        const Weapon* current = hardpoint->GetCurrentWeapon();
        const bool isCurrent = current != nullptr && hardpoint->GetCurrentEntry().weapon == weapon;
        // A weapon that has been chosen but not yet switched to counts as well; otherwise the
        // pending switch would still bring it up after its entry is gone.
        if (isCurrent || (hardpoint->IsSwitchPending() && hardpoint->GetPendingWeapon() == weapon))
        {
            hardpoint->SetWeapon(nullptr, false, false);  // waits while the weapon is busy
        }
        // AddWeapons enters the weapon as kTypeDefault, so its entry has to go before
        // FindDefaultEntry looks for a fallback, or the search could return the very weapon being
        // removed.
        hardpoint->RemoveWeaponEntry(weapon);
        // The mount takes up its own default weapon again once the item's is gone (after the
        // busy one's shot, when it is busy).
        const bool bare =
            hardpoint->GetCurrentWeapon() == nullptr ||
            !hardpoint->HasWeaponEntry(hardpoint->GetCurrentEntry().weapon) ||
            (hardpoint->IsSwitchPending() && hardpoint->GetPendingWeapon() == nullptr);
        const WeaponHardPoint::WeaponEntry* fallback = hardpoint->FindDefaultEntry();
        if (bare && fallback != nullptr)
        {
            hardpoint->SetWeapon(fallback->weapon, false, false);
        }
    }
}

void WargearExt::ApplyOwnerModifiers(const Wargear& wargear)
{
    if (wargear.ownerModifiers.empty())
    {
        return;
    }
    // Keeps at most one applied set per item, so giving an item twice does not stack its
    // modifiers.
    RemoveOwnerModifiers(wargear);
    ApplyModifiersAction apply;
    apply.modifiers = wargear.ownerModifiers;
    apply.duration = 0;
    apply.permanent = false;
    Target self;
    self.SetEntity(GetEntity());
    std::unique_ptr<Action> applied =
        apply.Execute(ConstOwnerPointer(&GetEntity()), self, DefaultActionExecuteContext());
    // The applied action is kept because stopping it is how the modifiers come off again. With a
    // null result there is nothing to store, and RemoveOwnerModifiers later finds nothing to do.
    if (applied != nullptr)
    {
        m_modifiers.push_back({&wargear, std::move(applied)});
    }
}

// Finds the set by the address of the bag. Does nothing when the item has none, so it can be
// called ahead of applying.
void WargearExt::RemoveOwnerModifiers(const Wargear& wargear)
{
    for (size_t i = 0; i < m_modifiers.size(); ++i)
    {
        if (m_modifiers[i].wargear == &wargear)
        {
            m_modifiers[i].applied->Stop();
            m_modifiers.erase(m_modifiers.begin() + static_cast<std::ptrdiff_t>(i));
            // Returning at once is enough, as an item has at most one set, and it avoids walking
            // on after the erase has shifted the entries.
            return;
        }
    }
}

// The entity's list acts for the entity and the squad's list for the squad. The squad is looked up
// after the entity's list has run, and without one the second part is skipped.
void WargearExt::RunActions(const Wargear& wargear, bool equip)
{
    Entity& entity = GetEntity();
    Target self;
    self.SetEntity(entity);
    ExecuteActionList(DefaultActionExecuteContext(),
                      equip ? wargear.onEquipEntityActions : wargear.onRemoveEntityActions,
                      ConstOwnerPointer(&entity), self, kActionFlags);
    if (const Squad* squad = GetEntitySquad(entity))
    {
        Target squadTarget;
        squadTarget.SetSquad(*squad);
        ExecuteActionList(DefaultActionExecuteContext(),
                          equip ? wargear.onEquipSquadActions : wargear.onRemoveSquadActions,
                          ConstOwnerPointer(squad), squadTarget, kActionFlags);
    }
}

// Melee items show their attachments only while m_showMeleeVisuals is set; other items show theirs
// regardless.
bool WargearExt::ShowsVisuals(const Wargear& wargear) const
{
    return m_showMeleeVisuals || !wargear.IsMeleeWeapon();
}

// Items and squad blueprints are named to the animator by file name. Without a squad blueprint an
// empty name is passed.
void WargearExt::SetAttachments(const PropertyBagGroup& wargear, bool on) const
{
    const Entity& entity = GetEntity();
    const PropertyBagGroup* squadBlueprint = SquadBlueprint();
    AnimatorDispatch::Instance().SetWargearAttachments(
        entity.GetID(), entity.GetOwnerID(), wargear.GetFilename(),
        squadBlueprint != nullptr ? std::string_view(squadBlueprint->GetFilename())
                                  : std::string_view(),
        on);
}

void WargearExt::StartEffects(const Wargear& wargear)
{
    const Entity& entity = GetEntity();
    for (dca::Key key : wargear.fxActions)
    {
        if (key == dca::Key::INVALID)
        {
            continue;
        }
        // Numbered on the actor, so that taking the item off stops exactly its own actions.
        const uint32_t handle = m_nextEffectHandle++;
        // When the counter overflows to 0 it starts again at kEffectHandleBase, so 0 is not given
        // out after a wrap.
        if (m_nextEffectHandle == 0)
        {
            m_nextEffectHandle = kEffectHandleBase;
        }
        AnimatorDispatch::Instance().StartHandledAction(
            entity.GetID(), handle, key, key, entity.GetOwnerID(), 1, 0.0f, 0.0f, nullptr);
        // The record ties the handle to the item; StopEffects needs it to find what to stop.
        m_effects.push_back({&wargear, key, handle});
    }
}

void WargearExt::StopEffects(const Wargear& wargear)
{
    const uint32_t id = GetEntity().GetID();
    for (size_t i = 0; i < m_effects.size();)
    {
        if (m_effects[i].wargear == &wargear)
        {
            AnimatorDispatch::Instance().StopHandledAction(id, m_effects[i].handle);
            // The last entry moves into the gap, so the index stays put and that entry is tested
            // next. Order has no meaning in m_effects.
            m_effects[i] = m_effects.back();
            m_effects.pop_back();
        }
        else
        {
            ++i;
        }
    }
}

// Has to be called after each change of m_equipped, since the name is computed from the whole
// list.
void WargearExt::RefreshAnimationTemplate() const
{
    std::vector<const Wargear*> worn;
    worn.reserve(m_equipped.size());
    for (const PropertyBagGroup* group : m_equipped)
    {
        worn.push_back(BagOf(group));
    }
    const std::string name = ComputeWargearAnimationTemplate(worn, SquadBlueprint());
    // When no worn item has a template nothing is sent, and the animator keeps the last name it
    // got.
    if (!name.empty())
    {
        AnimatorDispatch::Instance().SetTextVariable(GetEntity().GetID(), "animation_template",
                                                     name);
    }
}

// Joins the items' template names with "_", melee names in front and the others behind. "rifle",
// then a melee "sword", then "pack" gives "rifle", "sword_rifle" and "sword_rifle_pack". The order
// of the list matters: two melee items "a" and "b" give "b_a". Null items and those without a
// template are skipped.
std::string ComputeWargearAnimationTemplate(const std::vector<const Wargear*>& wargear,
                                            const PropertyBagGroup* squadBlueprint)
{
    constexpr size_t kMaxName = 511;
    std::string name;
    for (const Wargear* item : wargear)
    {
        const dca::Key key =
            item != nullptr ? item->GetAnimationTemplate(squadBlueprint) : dca::Key::INVALID;
        if (key == dca::Key::INVALID)
        {
            continue;
        }
        const std::string text = dca::GetString(key);
        if (name.empty())
        {
            name = text;
        }
        else if (item->IsMeleeWeapon())
        {
            // The separator goes in first and the text in front of it, so "rifle" becomes "_rifle"
            // and then "sword_rifle".
            name.insert(0, "_").insert(0, text);
        }
        else
        {
            name.append("_").append(text);
        }
        // Cut after each item, so the tail is lost first: a melee name put in front later still
        // gets in and pushes out the end.
        if (name.size() > kMaxName)
        {
            name.resize(kMaxName);
        }
    }
    return name;
}

// Null entities, those without the extension and those wearing nothing are left out. Three
// entities wearing 2, 0 and 3 items give 2 wearers and 5 items. An entity listed twice counts
// twice.
WornWargearTotals CountWornWargear(const std::vector<Entity*>& entities)
{
    WornWargearTotals totals;
    for (const Entity* entity : entities)
    {
        const WargearExt* worn = entity != nullptr ? WargearExt::Of(*entity) : nullptr;
        if (worn != nullptr && !worn->GetEquipped().empty())
        {
            ++totals.wearers;
            totals.items += worn->GetEquipped().size();
        }
    }
    return totals;
}

// A reference to the live counters: later hits and a reset show through it, so copy the value to
// compare two moments.
const TakeHitCounts& GetWargearTakeHitCounts()
{
    return g_takeHits;
}

void ResetWargearTakeHitCounts()
{
    g_takeHits = {};
}
