/*
 * Seats the entities of a hold in its combat slots so that they can fire on the current targets.
 * The slots report back through observer callbacks, and these keep the free and occupied lists and
 * the list of unplaced entities current, so code that moves an entity never edits those lists
 * itself. Update sorts the targets by armour type, serves placement requests, moves entities to
 * slots with a firing solution, and then gives leftover entities a free slot. The order of the
 * rating list and of the slot lists decides who gets which slot, so it has to be the same on every
 * machine.
 */
#include "game/gamemod/simulation/hold/combatslotmanager.h"

#include <algorithm>
#include <iterator>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/debug/trace.h"
#include "engine/util/crc/synccheck.h"
#include "engine/util/debugrender.h"
#include "game/gamemod/simulation/combat/lineoffire.h"
#include "game/gamemod/simulation/controllers/groupsources.h"
#include "game/gamemod/simulation/dynamics/terraindebugshapes.h"
#include "game/gamemod/simulation/events/modevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/holdableext.h"
#include "game/gamemod/simulation/extensions/typeext.h"
#include "game/gamemod/simulation/hold/holdslot.h"
#include "game/gamemod/simulation/hold/holdslotmanager.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/holdextinfo.h"
#include "game/gamemod/simulation/propertybags/squadholdableextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/propertybags/weapondamagebag.h"
#include "game/gamemod/simulation/propertybags/weaponfamilybag.h"
#include "game/gamemod/simulation/weapon/weapon.h"

using CSM = CombatHold::CombatSlotManager;

namespace
{
const FourLetterID kAssignDraw("CTHD");

Entity* FindEntity(uint32_t id)
{
    return g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
}

// Falls back to tick 0 without a world, so request ages are still computable.
uint32_t Now()
{
    return g_World != nullptr ? g_World->GetTick() : 0;
}

// Extensions hang on the controller, so an entity without one counts as having no extension at
// all. Callers have to test the result for null.
template <typename Ext>
Ext* ExtOf(const Entity& entity, int32_t id)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr ? ExtensionCast<Ext*>(controller->QI(id)) : nullptr;
}

size_t ArmourTypeCount()
{
    const FamilyManager* families = FamilyManager::Instance();
    return families != nullptr ? families->GetTypeCount(FamilyManager::kTypeArmour) : 0;
}

// A hold without hold info gets 1, the cosine of a zero angle, which is the narrowest cone there
// is.
float HoldConeCosine(const Entity& hold)
{
    const PropertyBagGroup* blueprint = hold.GetBlueprint();
    const HoldExtInfo* info = blueprint != nullptr ? QueryHoldExtInfo(*blueprint) : nullptr;
    return info != nullptr ? info->angleOfFireCosine : 1.0f;
}

// The group type is compared before the query, so a squad whose blueprint is of another type is
// turned down without looking for the info.
bool SquadIsHoldable(const Entity& entity)
{
    const Squad* squad =
        g_World != nullptr ? g_World->GetSquadFromID(entity.GetSquadID()) : nullptr;
    const PropertyBagGroup* blueprint = squad != nullptr ? squad->GetBlueprint() : nullptr;
    return blueprint != nullptr && blueprint->GetType() == SquadHoldableExtInfo::kGroupType &&
           QuerySquadHoldableExtInfo(*blueprint) != nullptr;
}

// Weapons without a bag don't count, so an entity with nothing but melee or unresolved weapons
// gives false and CanReassign leaves it where it is.
bool HasRangedWeapon(const Entity& entity)
{
    const CombatExt* combat = ExtOf<CombatExt>(entity, EXTID_Combat);
    if (combat == nullptr)
    {
        return false;
    }
    const std::vector<Weapon*>& weapons = combat->GetActiveWeapons();
    return std::any_of(weapons.begin(), weapons.end(),
                       [](const Weapon* weapon)
                       {
                           return weapon != nullptr && weapon->GetWeaponBag() != nullptr &&
                                  !weapon->GetWeaponBag()->isMelee;
                       });
}

// Gives -1 when there is no type extension. InfoFor maps that to null and RateEntity then keeps
// its multiplier at 1, so callers can pass it on unchecked.
int32_t ArmourTypeOf(const Entity& entity)
{
    const TypeExt* type = ExtOf<TypeExt>(entity, EXTID_Type);
    return type != nullptr ? static_cast<int32_t>(type->GetArmorType()) : -1;
}
}  // namespace

// Geometry

bool IsInSlotCone(const HoldSlot& slot, const Entity& hold, const Entity& target)
{
    return slot.IsPointInCone(target.GetPosition(), HoldConeCosine(hold));
}

// Ids whose entity no longer exists count as outside the cone. An empty group gives false.
bool AnyInSlotCone(const HoldSlot& slot, const Entity& hold, const std::vector<uint32_t>& group)
{
    return std::any_of(group.begin(), group.end(),
                       [&](uint32_t id)
                       {
                           const Entity* entity = FindEntity(id);
                           return entity != nullptr && IsInSlotCone(slot, hold, *entity);
                       });
}

// When the hold has no hold info, the group is left as it is, including ids of entities that are
// gone. Otherwise those ids are removed along with the targets outside the cone.
void FilterToSlotCone(const HoldSlot& slot, const Entity& hold, std::vector<uint32_t>& group)
{
    const PropertyBagGroup* blueprint = hold.GetBlueprint();
    if (blueprint == nullptr || QueryHoldExtInfo(*blueprint) == nullptr)
    {
        return;
    }
    std::erase_if(group,
                  [&](uint32_t id)
                  {
                      const Entity* entity = FindEntity(id);
                      return entity == nullptr || !IsInSlotCone(slot, hold, *entity);
                  });
}

void FilterLineOfFire(const HoldSlot& slot, const Entity& hold, std::vector<uint32_t>& group)
{
    std::erase_if(group,
                  [&](uint32_t id)
                  {
                      const Entity* entity = FindEntity(id);
                      return entity == nullptr || !HasLineOfFireFromSlot(*entity, hold, slot);
                  });
}

// Compares squared distances on the x/z plane, so height plays no part and no square root is
// needed. Both limits are exclusive. With a range of 10 to 40, offsets of 18 and 24 give 900,
// which lies between 100 and 1600 and passes; offsets of 30 and 40 give 2500 and fail. With a
// minimum of 0, a target exactly above or below the slot still fails, because 0 < 0 is false.
bool IsInWeaponRangeBand(const Entity& entity, const HoldSlot& slot, const Entity& target)
{
    const CombatExt* combat = ExtOf<CombatExt>(entity, EXTID_Combat);
    if (combat == nullptr)
    {
        return false;
    }
    const Math::Vector3f at = slot.GetPosition(&entity, 0.0f);
    const float dx = target.GetPosition().x - at.x;
    const float dz = target.GetPosition().z - at.z;
    const float d2 = dx * dx + dz * dz;
    const float minimum = combat->GetCurrentWeaponMinRange();
    const float maximum = combat->GetCurrentWeaponMaxRange();
    return minimum * minimum < d2 && d2 < maximum * maximum;
}

// The result of CheckLineOfFire is inverted: false from it means that the shot can be taken. The
// check starts at the slot's position, not at that of the entity sitting there, so a slot can be
// judged before anybody is moved into it.
bool HasLineOfFireFromSlot(const Entity& target, const Entity& hold, const HoldSlot& slot)
{
    Target aim;
    aim.SetEntity(target);
    return !CheckLineOfFire(&hold, slot.GetPosition(), aim, nullptr);
}

bool HasFiringSolution(const Entity& entity, const Entity& target, const Entity& hold,
                       const HoldSlot& slot)
{
    // The order matters for cost: the line of fire is checked last, for targets that have already
    // passed the range and cone tests.
    return IsInWeaponRangeBand(entity, slot, target) && IsInSlotCone(slot, hold, target) &&
           HasLineOfFireFromSlot(target, hold, slot);
}

// Judges the slot the entity sits in now. An entity without a slot gives false.
bool IsTargetInSlotCone(const Entity& entity, const Entity& hold, const Entity& target)
{
    const HoldableExt* holdable = GetHoldableExt(&entity);
    const HoldSlot* slot = holdable != nullptr ? holdable->GetSlot() : nullptr;
    return slot != nullptr && IsInSlotCone(*slot, hold, target);
}

// The manager

CSM::CombatSlotManager(Entity& hold, const EntityGroupObs& unloading, HoldSlotManager& slots,
                       const EntityGroupObs& held)
    : m_hold(hold),
      m_unloading(unloading),
      m_slots(slots),
      m_unplaced(EntityGroupSource(), HoldSlot::kOccupantCapacity),
      m_held(held)
{
    m_free.reserve(kInlineSlots);
    m_occupied.reserve(kInlineSlots);
    for (const std::shared_ptr<HoldSlot>& slot : m_slots.GetSlots())
    {
        // All slots are observed, not just the combat slots. OnEntityAdded and OnEntityRemoved do
        // the filtering, with the same two conditions as the test below, and the two places must
        // stay in step.
        slot->AttachObserver(this);
        if (slot->IsCombatSlot() && slot->IsPositionValid())
        {
            (slot->IsEmpty() ? m_free : m_occupied).push_back(slot.get());
        }
    }
    // The armour type doubles as the index into m_infos, which is what InfoFor relies on. Without
    // a family manager there are no types, so no ratings are made and entities are seated by
    // AssignUnplacedEntities or by request.
    const size_t types = ArmourTypeCount();
    m_infos.resize(types);
    for (size_t i = 0; i < types; ++i)
    {
        m_infos[i].armourType = static_cast<int32_t>(i);
        // A verdict of 0 means that the slot has not been examined yet for this armour type.
        m_infos[i].verdicts.assign(m_slots.GetSlotCount(), 0);
        m_infos[i].slotTargets.resize(m_slots.GetSlotCount());
    }
    // This has to come last: AddHeldEntity makes one rating for each entry in m_infos and may seat
    // the entity at once, which needs the slot lists filled and the observers attached.
    for (uint32_t id : m_held.GetIDs())
    {
        AddHeldEntity(FindEntity(id));
    }
}

CSM::~CombatSlotManager()
{
    for (const std::shared_ptr<HoldSlot>& slot : m_slots.GetSlots())
    {
        slot->DetachObserver(this);
    }
    // StopObserving takes the id out of m_observed even when the entity is gone, so the loop
    // shrinks the list on each turn and ends.
    while (!m_observed.empty())
    {
        StopObserving(m_observed.back());
    }
}

// Attaching twice is prevented by looking the id up in m_observed first. An entity without a
// controller is not recorded, so a later call can still attach to it.
void CSM::Observe(Entity& entity)
{
    EntityController* controller = entity.GetController();
    if (controller == nullptr ||
        std::find(m_observed.begin(), m_observed.end(), entity.GetID()) != m_observed.end())
    {
        return;
    }
    controller->AttachModObserver(this, ModEvent_EntityWeaponChange);
    m_observed.push_back(entity.GetID());
}

// Takes the id by value because callers pass elements of m_observed, which the erase below would
// otherwise pull from under it.
void CSM::StopObserving(uint32_t entityID)
{
    const auto found = std::find(m_observed.begin(), m_observed.end(), entityID);
    if (found == m_observed.end())
    {
        return;
    }
    m_observed.erase(found);
    // A controller that is gone took its observers with it.
    if (Entity* entity = FindEntity(entityID); entity != nullptr && entity->GetController())
    {
        entity->GetController()->DetachModObserver(this);
    }
}

void CSM::OnModEvent(const ModEvent& event)
{
    // The kind has to be checked before the cast below, as the static_cast itself verifies
    // nothing.
    if (event.kind != ModEvent_EntityWeaponChange)
    {
        return;
    }
    if (const Entity* entity = static_cast<const EntityWeaponChangeEvent&>(event).entity)
    {
        OnEntityWeaponChange(*entity);
    }
}

// Rates an entity by its single strongest active weapon against one armour type; weapons are not
// added up. For example, 20 damage with a multiplier of 1.5 gives 30, and a burst weapon with a
// rate of fire of 0.5 turns that into 30 * 5 = 150. An entity without a combat extension or usable
// weapon keeps kLowestRating, and so sorts to the bottom of the list.
float CSM::RateEntity(const Entity& entity, int32_t armourType)
{
    float best = kLowestRating;
    const CombatExt* combat = ExtOf<CombatExt>(entity, EXTID_Combat);
    if (combat == nullptr)
    {
        return best;
    }
    for (const Weapon* weapon : combat->GetActiveWeapons())
    {
        const WeaponBag* bag = weapon != nullptr ? weapon->GetWeaponBag() : nullptr;
        if (bag == nullptr)
        {
            continue;
        }
        // A family without a resolved damage type has no multipliers: it counts 1.
        const WeaponDamageBag* damage =
            bag->familyBag != nullptr ? bag->familyBag->damageBag : nullptr;
        float multiplier = 1.0f;
        if (damage != nullptr && armourType >= 0 &&
            static_cast<size_t>(armourType) < damage->armourDamageMultipliers.size())
        {
            multiplier = damage->armourDamageMultipliers[static_cast<size_t>(armourType)];
        }
        float value = bag->damageHp * multiplier;
        if (bag->hasBurst)
        {
            value *= bag->rateOfFire * 10.0f;
        }
        if (value > best)
        {
            best = value;
        }
    }
    return best;
}

// Sorts in ascending order. ReassignForTargets takes the strongest entries from the end and finds
// runs of equal rating by comparing neighbours, so it needs the list sorted after any change to a
// rating.
void CSM::SortRatings()
{
    // Equal ratings keep their order, so every machine gets the same list.
    std::stable_sort(m_ratings.begin(), m_ratings.end(),
                     [](const RatingEntry& a, const RatingEntry& b)
                     { return a.rating < b.rating; });
    ++m_sorts;
}

// Can be called again for an entity already in the rating list: no second set of ratings is made.
// A new entity gets one entry per armour type, so two entities and three types give six entries.
void CSM::AddHeldEntity(Entity* entity)
{
    if (entity == nullptr)
    {
        return;
    }
    // The entity is queued before the assignment at the end, which reads m_unplaced and would
    // otherwise pass it over.
    m_unplaced.Add(entity);
    if (std::none_of(m_ratings.begin(), m_ratings.end(),
                     [entity](const RatingEntry& e) { return e.entityID == entity->GetID(); }))
    {
        for (const TargetTypeInfo& info : m_infos)
        {
            m_ratings.push_back(
                {entity->GetID(), info.armourType, RateEntity(*entity, info.armourType)});
        }
        SortRatings();
    }
    Observe(*entity);
    if (!m_deferAssignment)
    {
        AssignUnplacedEntities();
    }
}

void CSM::RemoveHeldEntity(Entity& entity)
{
    // Leaving the slot comes first. If OnEntityRemoved runs while the entity is still in m_held,
    // it puts the entity back into m_unplaced, and the Remove further down takes it out again. In
    // the reverse order it would stay queued for a seat.
    if (HoldableExt* holdable = GetHoldableExt(&entity))
    {
        holdable->ClearSlot();
    }
    const uint32_t id = entity.GetID();
    std::erase_if(m_requests, [id](const PlacementRequest& r) { return r.entityID == id; });
    m_unplaced.Remove(id);
    std::erase_if(m_ratings, [id](const RatingEntry& e) { return e.entityID == id; });
    StopObserving(id);
    // The slot that has just become free can go to another waiting entity straight away, unless
    // assignment is deferred.
    if (!m_deferAssignment)
    {
        AssignUnplacedEntities();
    }
}

void CSM::OnEntityWeaponChange(const Entity& entity)
{
    bool found = false;
    for (RatingEntry& entry : m_ratings)
    {
        if (entry.entityID == entity.GetID())
        {
            entry.rating = RateEntity(entity, entry.armourType);
            found = true;
        }
    }
    // One sort after all entries are updated is enough, and none is needed for an entity that has
    // no ratings.
    if (found)
    {
        SortRatings();
    }
}

// Requests are dropped once their entity no longer exists, while ratings and observers also go
// when the entity has left the hold.
void CSM::DropGoneEntities()
{
    std::erase_if(m_requests,
                  [](const PlacementRequest& r) { return FindEntity(r.entityID) == nullptr; });
    std::erase_if(m_ratings, [this](const RatingEntry& e)
                  { return FindEntity(e.entityID) == nullptr || !m_held.Has(e.entityID); });
    // The ids are collected first because StopObserving erases from m_observed, which would
    // invalidate an iteration over it.
    std::vector<uint32_t> gone;
    std::copy_if(m_observed.begin(), m_observed.end(), std::back_inserter(gone),
                 [this](uint32_t id) { return FindEntity(id) == nullptr || !m_held.Has(id); });
    for (uint32_t id : gone)
    {
        StopObserving(id);
    }
}

// The first request of an entity stands: a later one is ignored, whatever its target, until the
// earlier one has been removed. The slot id -1 marks a request as not yet served, and the tick is
// kept so that ProcessPlacementRequests can relax its demands with age.
void CSM::AddPlacementRequest(const Target& target, Entity& entity)
{
    if (std::any_of(m_requests.begin(), m_requests.end(),
                    [&entity](const PlacementRequest& r) { return r.entityID == entity.GetID(); }))
    {
        return;
    }
    m_requests.push_back({-1, entity.GetID(), target, Now()});
}

// Requests whose entity is gone can't be matched to a squad and are kept here; DropGoneEntities
// clears them on the next update.
void CSM::RemoveSquadRequests(const Squad& squad)
{
    std::erase_if(m_requests,
                  [&squad](const PlacementRequest& r)
                  {
                      const Entity* entity = FindEntity(r.entityID);
                      return entity != nullptr && entity->GetSquadID() == squad.GetID();
                  });
}

CSM::TargetTypeInfo* CSM::InfoFor(int32_t armourType)
{
    return armourType >= 0 && static_cast<size_t>(armourType) < m_infos.size()
               ? &m_infos[static_cast<size_t>(armourType)]
               : nullptr;
}

void CSM::Update(Entity* targetEntity, const std::vector<uint32_t>& targets)
{
    // A nested call returns at once, as it would clear and refill the target lists that the outer
    // call is working from.
    if (m_busy)
    {
        return;
    }
    m_busy = true;
    DropGoneEntities();
    if (m_slots.HasCombatSlots() && !m_held.IsEmpty())
    {
        // The order sets the precedence. The scan has to come first because the steps after it use
        // its lists. Requests are served before ratings are considered, the particular target
        // comes before the general ones, and entities still without a seat take what is left.
        ScanTargets(targets);
        ProcessPlacementRequests();
        if (targetEntity != nullptr)
        {
            ReassignForTargets(targetEntity);
        }
        ReassignForTargets(nullptr);
        AssignUnplacedEntities();
    }
    m_busy = false;
}

// Rebuilds the target lists by armour type and forgets the verdicts of the last scan. If the last
// scan was given no targets, the lists are already empty and the clearing is skipped.
void CSM::ScanTargets(const std::vector<uint32_t>& targets)
{
    if (m_hadTargets)
    {
        for (TargetTypeInfo& info : m_infos)
        {
            info.targets.clear();
            // Verdicts and slot groups are reset just for the types that HasTargetsInArc has
            // worked on since the last scan. The groups are emptied and not freed, so that their
            // memory is used again.
            if (info.used)
            {
                std::fill(info.verdicts.begin(), info.verdicts.end(), 0);
                for (std::unique_ptr<std::vector<uint32_t>>& group : info.slotTargets)
                {
                    if (group != nullptr)
                    {
                        group->clear();
                    }
                }
                info.used = false;
            }
        }
    }
    // Records that targets were passed in, even if none of them lands in a list below because it
    // is gone or has no known armour type.
    m_hadTargets = !targets.empty();
    for (uint32_t id : targets)
    {
        const Entity* target = FindEntity(id);
        TargetTypeInfo* info = target != nullptr && ExtOf<TypeExt>(*target, EXTID_Type) != nullptr
                                   ? InfoFor(ArmourTypeOf(*target))
                                   : nullptr;
        if (info != nullptr)
        {
            info->targets.push_back(id);
        }
    }
}

// Tells whether a slot can see and hit any target of this armour type. The answer is worked out on
// first use and kept until the next scan: 1 is yes, 2 is no, 0 is undecided. On a yes, the
// matching targets are left in slotTargets for HasReachableTarget.
bool CSM::HasTargetsInArc(TargetTypeInfo& info, HoldSlot& slot)
{
    if (info.targets.empty())
    {
        return false;
    }
    // A negative index turns into a huge number in the cast, so the single upper check below
    // rejects it too.
    const size_t index = static_cast<size_t>(slot.GetCombatSlotIndex());
    if (index >= info.verdicts.size())
    {
        return false;
    }
    if (info.verdicts[index] != 0)
    {
        return info.verdicts[index] == 1;
    }
    // Has to be set before a verdict is stored, or ScanTargets would not reset it and the old
    // answer would outlive its targets.
    info.used = true;
    // Looking for one target in the cone first avoids copying the whole target list for slots that
    // face the wrong way.
    if (!AnyInSlotCone(slot, m_hold, info.targets))
    {
        info.verdicts[index] = 2;
        return false;
    }
    if (info.slotTargets[index] == nullptr)
    {
        info.slotTargets[index] = std::make_unique<std::vector<uint32_t>>();
    }
    std::vector<uint32_t>& group = *info.slotTargets[index];
    group = info.targets;
    FilterToSlotCone(slot, m_hold, group);
    FilterLineOfFire(slot, m_hold, group);
    info.verdicts[index] = group.empty() ? 2 : 1;
    return !group.empty();
}

// Depends on HasTargetsInArc having run for this type and slot since the last scan, as that fills
// the group read here. The group holds for whoever sits in the slot; what this adds is the weapon
// range of the given entity.
bool CSM::HasReachableTarget(const TargetTypeInfo& info, const Entity& entity,
                             const HoldSlot& slot) const
{
    const size_t index = static_cast<size_t>(slot.GetCombatSlotIndex());
    const CombatExt* combat = ExtOf<CombatExt>(entity, EXTID_Combat);
    if (index >= info.slotTargets.size() || info.slotTargets[index] == nullptr ||
        combat == nullptr || combat->GetCurrentWeapon() == nullptr)
    {
        return false;
    }
    for (uint32_t id : *info.slotTargets[index])
    {
        const Entity* target = FindEntity(id);
        if (target != nullptr && HasFiringSolution(entity, *target, m_hold, slot))
        {
            return true;
        }
    }
    return false;
}

// With a target entity, the slot has to give a firing solution on exactly that one. Without it,
// any scanned target of the entry's armour type will do. A null slot gives false, so callers can
// pass the slot of an entity that isn't seated.
bool CSM::IsSlotGoodFor(const RatingEntry& entry, Entity* targetEntity, HoldSlot* slot)
{
    const Entity* entity = FindEntity(entry.entityID);
    if (slot == nullptr || entity == nullptr || !slot->IsCombatSlot() || !slot->IsPositionValid())
    {
        return false;
    }
    if (targetEntity != nullptr)
    {
        return HasFiringSolution(*entity, *targetEntity, m_hold, *slot);
    }
    TargetTypeInfo* info = InfoFor(entry.armourType);
    // HasTargetsInArc has to stand before HasReachableTarget, since it fills the group the latter
    // reads.
    return info != nullptr && !info->targets.empty() && HasTargetsInArc(*info, *slot) &&
           HasReachableTarget(*info, *entity, *slot);
}

// An entity whose tick count since placement is still 0 stays put, which keeps the passes of one
// update from shuffling it about. A true result also guarantees a holdable extension, and
// ReassignForTargets uses that without checking again.
bool CSM::CanReassign(const Entity& entity) const
{
    const HoldableExt* holdable = GetHoldableExt(&entity);
    return holdable != nullptr && holdable->GetTicksSincePlaced() > 0 &&
           !m_unloading.Has(entity.GetID()) && HasRangedWeapon(entity);
}

// Returns the first slot in list order that will do, not the best one, so the order of the list
// affects the outcome.
HoldSlot* CSM::FindBetterSlot(const RatingEntry& entry, Entity* targetEntity,
                              const std::vector<HoldSlot*>& slots)
{
    Entity* entity = FindEntity(entry.entityID);
    const HoldableExt* holdable = GetHoldableExt(entity);
    const HoldSlot* current = holdable != nullptr ? holdable->GetSlot() : nullptr;
    for (size_t i = 0; i < slots.size(); ++i)
    {
        HoldSlot* slot = slots[i];
        if (slot == current)
        {
            continue;
        }
        if (const Entity* occupant = slot->GetFirstOccupant())
        {
            // An occupant gives way just to a strictly higher rating. Against a priority of 30, a
            // rating of 30 is turned away and 45 gets through. Equal ratings therefore can't keep
            // pushing each other out. An occupant placed too recently, or without a holdable
            // extension, keeps its slot.
            const HoldableExt* other = GetHoldableExt(occupant);
            if (other == nullptr || other->GetTicksSincePlaced() <= 0 ||
                !(other->GetPriority() < entry.rating))
            {
                continue;
            }
        }
        if (entity == nullptr || !slot->IsEnabled() || slot->HasOccupant(entity->GetID()) ||
            !SquadIsHoldable(*entity))
        {
            continue;
        }
        if (IsSlotGoodFor(entry, targetEntity, slot))
        {
            return slot;
        }
    }
    return nullptr;
}

// Empties the slot before the newcomer moves in. If the entity already sits there, nobody is
// evicted and the call just passes on the new rating and request flag.
void CSM::MoveToSlot(Entity& entity, float rating, HoldSlot& slot, bool request)
{
    Entity* occupant = slot.GetFirstOccupant();
    if (occupant != nullptr && occupant != &entity)
    {
        if (HoldableExt* evicted = GetHoldableExt(occupant))
        {
            evicted->SetSlot(nullptr, 0.0f, false);
        }
        else
        {
            // An occupant without a holdable extension can't give up its slot by itself, so the
            // slot has to remove it.
            slot.RemoveEntity(*occupant);
        }
    }
    if (HoldableExt* holdable = GetHoldableExt(&entity))
    {
        holdable->SetSlot(&slot, rating, request);
    }
}

// Moves entities to slots from which they can fire, strongest ratings first. Pass 1 keeps a
// current slot that is good enough or else looks among the free ones; pass 2 tries to displace
// weaker occupants. With a target entity, slots are judged against that one alone.
void CSM::ReassignForTargets(Entity* targetEntity)
{
    if (!m_hadTargets)
    {
        return;
    }
    int32_t wanted = -1;
    if (targetEntity != nullptr)
    {
        if (targetEntity->GetController() == nullptr ||
            ExtOf<TypeExt>(*targetEntity, EXTID_Type) == nullptr)
        {
            return;
        }
        wanted = ArmourTypeOf(*targetEntity);
    }
    // Runs of equal rating from the top down; each pass walks from the end of the list back to
    // the run's first entry, so higher runs are tried again with every lower one.
    size_t runStart = m_ratings.size();
    // With ratings 10, 20, 20 and 40, the first run starts at index 3 and visits just that entry.
    // The next starts at 1 and visits 3, 2, 1; the last starts at 0 and visits 3, 2, 1, 0. Each
    // run does both passes before the next one begins.
    while (runStart > 0)
    {
        const float rating = m_ratings[runStart - 1].rating;
        while (runStart > 0 && m_ratings[runStart - 1].rating == rating)
        {
            --runStart;
        }
        for (int pass = 1; pass <= 2; ++pass)
        {
            for (size_t i = m_ratings.size(); i-- > runStart;)
            {
                // Moving entities sets off callbacks, so the index is checked again at each step
                // and the entry below is copied, not referenced. A change to m_ratings during a
                // move then can't leave this loop body with a bad entry.
                if (i >= m_ratings.size())
                {
                    continue;
                }
                const RatingEntry entry = m_ratings[i];
                Entity* entity = FindEntity(entry.entityID);
                if (entity == nullptr || !CanReassign(*entity))
                {
                    continue;
                }
                TargetTypeInfo* info = InfoFor(entry.armourType);
                const bool hasTargets = info != nullptr && !info->targets.empty();
                if (pass == 1)
                {
                    // For a given target, entries rated against another armour type say nothing
                    // about it and are skipped. Without one, types with no scanned targets are
                    // skipped.
                    if (targetEntity != nullptr ? entry.armourType != wanted : !hasTargets)
                    {
                        continue;
                    }
                    // CanReassign has made sure of the extension. The slot may still be null,
                    // which IsSlotGoodFor answers with false, so it isn't dereferenced below.
                    HoldSlot* current = GetHoldableExt(entity)->GetSlot();
                    if (IsSlotGoodFor(entry, targetEntity, current))
                    {
                        MoveToSlot(*entity, entry.rating, *current, false);
                    }
                    else if (HoldSlot* better = FindBetterSlot(entry, targetEntity, m_free))
                    {
                        MoveToSlot(*entity, entry.rating, *better, false);
                    }
                }
                else if (hasTargets)
                {
                    if (HoldSlot* better = FindBetterSlot(entry, targetEntity, m_occupied))
                    {
                        MoveToSlot(*entity, entry.rating, *better, false);
                    }
                }
            }
        }
    }
}

// Finds a slot for a placement request. Unlike FindBetterSlot it compares no ratings: an occupant
// has to yield if it has a holdable extension and wasn't placed just now. When relaxed, the target
// is ignored altogether, so even a request without a target entity can be served; otherwise such a
// request finds nothing.
HoldSlot* CSM::FindRequestSlot(const Entity& entity, const Target& target,
                               const std::vector<HoldSlot*>& slots, bool relaxed) const
{
    const Entity* aim = target.GetEntity();
    for (HoldSlot* slot : slots)
    {
        if (!slot->IsEnabled() || !SquadIsHoldable(entity))
        {
            continue;
        }
        if (!relaxed &&
            (aim == nullptr || !IsInWeaponRangeBand(entity, *slot, *aim) ||
             !IsInSlotCone(*slot, m_hold, *aim) || !HasLineOfFireFromSlot(*aim, m_hold, *slot)))
        {
            continue;
        }
        const Entity* occupant = slot->GetFirstOccupant();
        const HoldableExt* other = occupant != nullptr ? GetHoldableExt(occupant) : nullptr;
        if (occupant == nullptr || occupant == &entity ||
            (other != nullptr && other->GetTicksSincePlaced() > 0))
        {
            return slot;
        }
    }
    return nullptr;
}

void CSM::ProcessPlacementRequests()
{
    // Requests served earlier claim their slots again before new ones are looked at. This undoes a
    // reassignment that has since moved the entity elsewhere or seated another one in its place.
    for (const PlacementRequest& request : m_requests)
    {
        Entity* entity = FindEntity(request.entityID);
        HoldSlot* slot =
            request.assignedSlot >= 0 ? m_slots.FindSlot(request.assignedSlot) : nullptr;
        if (entity != nullptr && slot != nullptr)
        {
            MoveToSlot(*entity, 0.0f, *slot, true);
        }
    }
    const uint32_t now = Now();
    for (PlacementRequest& request : m_requests)
    {
        Entity* entity = FindEntity(request.entityID);
        if (entity == nullptr || request.assignedSlot >= 0)
        {
            continue;
        }
        // The age has to exceed the limit; at exactly the limit the strict tests still apply.
        // Unsigned subtraction gives the right age even if the tick counter wraps: from 0xFFFFFFF0
        // to 0x10 is 32.
        const bool relaxed = now - request.requestTime > kRelaxedRequestAge;
        // Free slots are tried first, so that nobody is displaced while an empty slot would serve.
        HoldSlot* slot = FindRequestSlot(*entity, request.target, m_free, relaxed);
        if (slot == nullptr)
        {
            slot = FindRequestSlot(*entity, request.target, m_occupied, relaxed);
        }
        if (slot != nullptr)
        {
            dbTracef("Assigning squad-request to slot %d", slot->GetSlotID());
            MoveToSlot(*entity, 0.0f, *slot, true);
            // The request stays in the list with its slot id, which makes the loop above hold the
            // slot for it on later updates.
            request.assignedSlot = slot->GetSlotID();
        }
    }
}

// Seats waiting entities without regard to targets. For each one it draws a random first slot and
// goes round the free list until a slot accepts it.
void CSM::AssignUnplacedEntities()
{
    // Works on a copy, because seating an entity makes OnEntityAdded take it out of m_unplaced
    // during the loop.
    const std::vector<uint32_t> unplaced = m_unplaced.GetIDs();
    if (m_free.empty() || unplaced.empty())
    {
        return;
    }
    for (uint32_t id : unplaced)
    {
        Entity* entity = FindEntity(id);
        HoldableExt* holdable = GetHoldableExt(entity);
        // These tests come before the random draw, so an entity that can't be seated uses up no
        // random number. Moving them would shift the results of later draws.
        if (entity == nullptr || m_unloading.Has(id) || holdable == nullptr)
        {
            continue;
        }
        // The count is read anew for each entity as seating shrinks m_free. It can't be 0 here,
        // which the modulo below depends on: the list is tested at the start and again after each
        // entity.
        const uint32_t count = static_cast<uint32_t>(m_free.size());
        uint32_t start = g_World != nullptr ? g_World->GetRandMax(count, kAssignDraw) : 0;
        // A draw outside the list falls back to the first slot. With 4 free slots and a draw of 3,
        // the slots are tried in the order 3, 0, 1, 2.
        start = start >= count ? 0 : start;
        for (uint32_t step = 0; step < count; ++step)
        {
            HoldSlot* slot = m_free[(start + step) % count];
            uint32_t reasons = 0;
            if (slot->CanAccept(reasons, entity, false))
            {
                holdable->SetSlot(slot, 0.0f, false);
                // The loop has to stop here, since SetSlot can change m_free through OnEntityAdded
                // and count would no longer match its size.
                break;
            }
        }
        if (m_free.empty())
        {
            break;
        }
    }
}

// Slots are stored by id, as pointers mean nothing after loading. The lists keep their order,
// because the searches take the first slot that fits.
CSM::SavedSeats CSM::GetSavedSeats() const
{
    SavedSeats seats;
    for (const HoldSlot* slot : m_free)
    {
        seats.freeSlots.push_back(slot->GetSlotID());
    }
    for (const HoldSlot* slot : m_occupied)
    {
        seats.occupiedSlots.push_back(slot->GetSlotID());
    }
    seats.unplaced = m_unplaced.GetIDs();
    seats.ratings = m_ratings;
    seats.requests = m_requests;
    return seats;
}

// Rebuilds the lists from saved data in their saved order. Ids that no longer match a slot or an
// entity are dropped, and so are unplaced entities and ratings of entities not in the hold.
void CSM::RestoreSeats(const SavedSeats& seats)
{
    // Turns ids into slots and skips unknown, unsuitable and repeated ones. It also skips slots
    // already in m_free or m_occupied, which is why both are cleared first. An id saved in both
    // lists ends up in m_free, as that is filled first.
    const auto slotsOf = [this](const std::vector<int32_t>& ids)
    {
        std::vector<HoldSlot*> slots;
        for (int32_t id : ids)
        {
            HoldSlot* slot = m_slots.FindSlot(id);
            if (slot != nullptr && slot->IsCombatSlot() && slot->IsPositionValid() &&
                std::find(m_free.begin(), m_free.end(), slot) == m_free.end() &&
                std::find(m_occupied.begin(), m_occupied.end(), slot) == m_occupied.end() &&
                std::find(slots.begin(), slots.end(), slot) == slots.end())
            {
                slots.push_back(slot);
            }
        }
        return slots;
    };
    m_free.clear();
    m_occupied.clear();
    m_free = slotsOf(seats.freeSlots);
    m_occupied = slotsOf(seats.occupiedSlots);
    // Combat slots that the saved lists don't mention are added at the end by their present state,
    // so none is lost to the manager.
    for (const std::shared_ptr<HoldSlot>& slot : m_slots.GetSlots())
    {
        if (slot->IsCombatSlot() && slot->IsPositionValid() &&
            std::find(m_free.begin(), m_free.end(), slot.get()) == m_free.end() &&
            std::find(m_occupied.begin(), m_occupied.end(), slot.get()) == m_occupied.end())
        {
            (slot->IsEmpty() ? m_free : m_occupied).push_back(slot.get());
        }
    }
    m_unplaced.Clear();
    for (uint32_t id : seats.unplaced)
    {
        if (Entity* entity = FindEntity(id);
            entity != nullptr && m_held.Has(id) && !m_unplaced.Has(id))
        {
            m_unplaced.Add(entity);
        }
    }
    m_ratings.clear();
    // The saved order is taken over without sorting, which also preserves the order among equal
    // ratings.
    for (const RatingEntry& entry : seats.ratings)
    {
        if (m_held.Has(entry.entityID) && FindEntity(entry.entityID) != nullptr)
        {
            m_ratings.push_back(entry);
        }
    }
    m_requests.clear();
    for (const PlacementRequest& request : seats.requests)
    {
        if (FindEntity(request.entityID) != nullptr)
        {
            m_requests.push_back(request);
        }
    }
}

// Slot callback that moves a combat slot to the occupied list and takes the entity off the waiting
// list. A slot that is already listed as occupied isn't added twice.
void CSM::OnEntityAdded(HoldSlot& slot, Entity* entity, bool)
{
    if (slot.IsCombatSlot() && slot.IsPositionValid())
    {
        std::erase(m_free, &slot);
        if (std::find(m_occupied.begin(), m_occupied.end(), &slot) == m_occupied.end())
        {
            m_occupied.push_back(&slot);
        }
        if (entity != nullptr)
        {
            m_unplaced.Remove(entity->GetID());
        }
    }
}

void CSM::OnEntityRemoved(HoldSlot& slot, Entity* entity, bool)
{
    if (slot.IsCombatSlot() && slot.IsPositionValid())
    {
        if (std::find(m_free.begin(), m_free.end(), &slot) == m_free.end())
        {
            m_free.push_back(&slot);
        }
        std::erase(m_occupied, &slot);
        // An entity that is still in the hold goes back to waiting for a slot. One that has left
        // it must not be queued again.
        if (entity != nullptr && m_held.Has(entity->GetID()))
        {
            m_unplaced.Add(entity);
        }
    }
}

void CSM::OnSlotCleared(HoldSlot&) {}

// Writes the manager's state into the sync check. Requests are written in list order, so machines
// that hold the same requests in a different order produce different data.
void CSM::GetSyncToken(CRCBlock& block, int32_t detail) const
{
    // The keys are static, so the names are looked up in the dictionary once, on the first call.
    static const auto key = [](const char* name)
    { return keyedCRCEntry::s_dictionary.GetKey(name); };
    static const Dictionary::Key s_section = key("CombatSlotManager");
    static const Dictionary::Key s_hold = key("m_pEntityHold");
    static const Dictionary::Key s_free = key("NUM CombatSlots Free");
    static const Dictionary::Key s_occupied = key("NUM CombatSlots Occupied");
    static const Dictionary::Key s_held = key("NUM Entities Held");
    static const Dictionary::Key s_had = key("Had Targets Last Scan");
    static const Dictionary::Key s_heldList = key("m_cEntitiesHeld");
    static const Dictionary::Key s_id = key("ID");
    static const Dictionary::Key s_requests = key("m_placementRequests");
    static const Dictionary::Key s_entity = key("EntityID");
    static const Dictionary::Key s_time = key("RequestTime");
    static const Dictionary::Key s_slot = key("AssignedSlot");
    PushCRCSection(block, s_section);
    // Detail 0 writes the summary, detail 1 adds the held entities and the requests. Any other
    // value leaves just an empty section.
    if (detail == 0 || detail == 1)
    {
        AddCRCValues(block, CRCField{s_hold, static_cast<uint32_t>(m_hold.GetID())},
                     CRCField{s_free, static_cast<uint32_t>(m_free.size())},
                     CRCField{s_occupied, static_cast<uint32_t>(m_occupied.size())},
                     CRCField{s_held, static_cast<uint32_t>(m_held.GetCount())},
                     CRCField{s_had, m_hadTargets});
    }
    if (detail == 1)
    {
        PushCRCSection(block, s_heldList);
        for (uint32_t id : m_held.GetIDs())
        {
            AddCRCValue(block, s_id, static_cast<uint32_t>(id));
        }
        PopCRCSection(block);
        PushCRCSection(block, s_requests);
        for (const PlacementRequest& request : m_requests)
        {
            // A request whose entity is gone is not written; the next update drops it.
            if (FindEntity(request.entityID) == nullptr)
            {
                continue;
            }
            AddCRCValue(block, s_entity, static_cast<uint32_t>(request.entityID));
            request.target.GetSyncToken(block);
            // A request that has no slot yet is written as 0xFFFFFFFF, the unsigned form of -1.
            AddCRCValues(block, CRCField{s_time, request.requestTime},
                         CRCField{s_slot, static_cast<uint32_t>(request.assignedSlot)});
        }
        PopCRCSection(block);
    }
    PopCRCSection(block);
}

// Draws a circle around each unplaced entity and a flat triangle at each free slot, pointing the
// way its marker faces. Occupied slots are not drawn.
void CombatHold::CombatSlotManager::DebugRender(std::string_view renderName) const
{
    constexpr Math::Colour kYellow{0, 255, 255, 255};
    constexpr uint32_t kBlue = 0xFF0000FFu;
    for (uint32_t id : m_unplaced.GetIDs())
    {
        if (const Entity* entity = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr)
        {
            TerrainDebugDraw::DebugDrawTerrainCircle(16, entity->GetPosition(), 1.0f, kYellow,
                                                     TerrainDebugDraw::kTerrainLine);
        }
    }
    for (const HoldSlot* slot : m_free)
    {
        Math::Vector3f forward;
        if (!slot->GetMarkerDirection(forward))
        {
            continue;
        }
        const Math::Vector3f at = slot->GetPosition(nullptr, 0.0f);
        // The marker's third axis lies along its forward axis for a marker turned about one
        // axis only; the world's up then gives the triangle its base.
        Math::Vector3f side = Math::Cross(slot->GetMarkerUpAxis(), forward);
        // The cross product of parallel axes is close to zero and would squash the triangle into a
        // line, so its squared length is tested.
        if (Math::Dot(side, side) < 1e-6f)
        {
            side = Math::Cross(Math::Vector3f{0.0f, 1.0f, 0.0f}, forward);
        }
        const auto line = [&](const Math::Vector3f& from, const Math::Vector3f& to) {
            DebugRender::Draw(DebugRender::Line{from, to, kBlue}, renderName);
        };
        // For a slot at the origin facing (0, 0, 1) with a side of (1, 0, 0), the tip is at (0, 0,
        // 1) and the base runs from (1, 0, 0) to (-1, 0, 0).
        line(at + forward, at + side);
        line(at + forward, at - side);
        line(at + side, at - side);
    }
}
