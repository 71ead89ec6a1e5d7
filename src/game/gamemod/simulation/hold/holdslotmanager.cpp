/*
 * Builds a hold's slots from the markers of its art and answers questions about them by walking
 * the list in marker order. The constructor alone fills the list, so slot pointers handed out stay
 * good while the manager lives; occupants, state and timers are kept by the slots themselves. Some
 * searches consider slots in whatever state, others only enabled ones with room, and a caller has
 * to know which kind it uses. The shot-line tests run on the ground plane through the can-shoot
 * map. Ticks, destruction levels and sync tokens are passed on to each slot.
 */
#include "game/gamemod/simulation/hold/holdslotmanager.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "engine/util/fourletterid.h"
#include "game/gamemod/simulation/combat/lineoffire.h"
#include "game/gamemod/simulation/combat/shotlinemap.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/hold/combatslotmanager.h"
#include "game/gamemod/simulation/hold/holdslot.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/holdextinfo.h"
#include "game/gamemod/simulation/propertybags/markerextinfo.h"

namespace
{
// Enabled, with room for another occupant.
bool HasRoom(const HoldSlot& slot)
{
    return slot.IsEnabled() && slot.GetOccupantCount() < slot.GetCapacity();
}

// The can-shoot line between the ground points of the two positions, the ids ignored (sorted
// here); clear without a can-shoot map.
bool IsShotLineClear(const Math::Vector3f& from, const Math::Vector3f& to,
                     std::vector<uint32_t>& ignored)
{
    const ShotLineMap* map = ShotLineMap::Instance();
    if (map == nullptr)
    {
        return true;
    }
    // Reorders the caller's own vector, so a caller that tests several lines has to refill it
    // rather than rely on its order.
    std::sort(ignored.begin(), ignored.end());
    // TestShotLine reports a blocked line, hence the negation. Only x and z go in, so a height
    // difference between the two points has no effect.
    return !TestShotLine(map, {from.x, from.z}, {to.x, to.z}, ignored, nullptr);
}
}  // namespace

HoldSlotManager::HoldSlotManager(Entity& hold) : m_hold(hold)
{
    // A hold without a blueprint or markers keeps an empty list and no entrances; the searches
    // then find nothing.
    const PropertyBagGroup* blueprint = hold.GetBlueprint();
    const MarkerExtInfo* markers = blueprint != nullptr ? QueryMarkerExtInfo(*blueprint) : nullptr;
    if (markers == nullptr)
    {
        return;
    }
    const uint32_t capacity = RoomOf(hold);
    m_slots.reserve(markers->slotMarkers.size());
    for (const SlotMarker& marker : markers->slotMarkers)
    {
        m_slots.push_back(std::make_shared<HoldSlot>(hold, marker, capacity));
        // Counted once here, since the list does not change later; the combat slot count is the
        // list size minus this number.
        m_entrances += marker.entrance ? 1 : 0;
    }
}

HoldSlotManager::~HoldSlotManager() = default;

uint32_t HoldSlotManager::RoomOf(const Entity& hold)
{
    const PropertyBagGroup* blueprint = hold.GetBlueprint();
    const HoldExtInfo* info = blueprint != nullptr ? QueryHoldExtInfo(*blueprint) : nullptr;
    // A negative "num_slots" is raised to 0 before the cast, as -1 would otherwise turn into a
    // room of 4294967295.
    return info != nullptr ? static_cast<uint32_t>(std::max(0, info->numSlots)) : kDefaultRoom;
}

size_t HoldSlotManager::CountCombatSlotsInUse() const
{
    return static_cast<size_t>(std::count_if(m_slots.begin(), m_slots.end(),
                                             [](const std::shared_ptr<HoldSlot>& slot)
                                             { return slot->IsCombatSlot() && !slot->IsEmpty(); }));
}

HoldSlot* HoldSlotManager::FindSlot(int32_t slotID) const
{
    for (const std::shared_ptr<HoldSlot>& slot : m_slots)
    {
        // Compares ids instead of indexing, so a negative or unknown id gives null rather than a
        // read outside the list.
        if (slot->GetSlotID() == slotID)
        {
            return slot.get();
        }
    }
    return nullptr;
}

HoldSlot* HoldSlotManager::FindSlotOf(const Entity& entity) const
{
    for (const std::shared_ptr<HoldSlot>& slot : m_slots)
    {
        if (slot->HasOccupant(entity.GetID()))
        {
            return slot.get();
        }
    }
    return nullptr;
}

HoldSlot* HoldSlotManager::GetSlotAt(size_t index) const
{
    return index < m_slots.size() ? m_slots[index].get() : nullptr;
}

uint32_t HoldSlotManager::GetCapacityInUse() const
{
    const uint32_t limit = RoomOf(m_hold);
    uint32_t inUse = 0;
    for (const std::shared_ptr<HoldSlot>& slot : m_slots)
    {
        if (slot->IsCombatSlot() && slot->IsEnabled())
        {
            inUse += static_cast<uint32_t>(slot->GetOccupantCount());
            // Stops as soon as the limit is passed: with a limit of 2 and three combat slots of
            // one occupant each, the sum runs 1, 2, 3 and 2 is returned. Entrance occupants are
            // not counted.
            if (inUse > limit)
            {
                return limit;
            }
        }
    }
    return inUse;
}

HoldSlot* HoldSlotManager::FindFirstFreeSlot() const
{
    for (const std::shared_ptr<HoldSlot>& slot : m_slots)
    {
        if (HasRoom(*slot))
        {
            return slot.get();
        }
    }
    return nullptr;
}

// Neither the enabled state nor the room is looked at, so the slot returned may be disabled or
// full.
HoldSlot* HoldSlotManager::FindNearestSlotWithClearLine(const Entity& entity) const
{
    const Math::Vector3f from = entity.GetPosition();
    HoldSlot* nearest = nullptr;
    float best = 0.0f;
    std::vector<uint32_t> ignored;
    for (const std::shared_ptr<HoldSlot>& slot : m_slots)
    {
        const Math::Vector3f at = slot->GetPosition();
        const float dx = at.x - from.x;
        const float dy = at.y - from.y;
        const float dz = at.z - from.z;
        const float distance = dx * dx + dy * dy + dz * dz;
        // The cheap distance test comes before the shot-line test, so a slot that could not win is
        // not traced. An equal distance is skipped too, which keeps the earlier slot.
        if (nearest != nullptr && distance >= best)
        {
            continue;
        }
        // Rebuilt for each slot, because the occupants differ and the test sorts the list.
        ignored.assign(slot->GetOccupants().begin(), slot->GetOccupants().end());
        ignored.push_back(entity.GetID());
        ignored.push_back(m_hold.GetID());
        if (IsShotLineClear(from, at, ignored))
        {
            // Only a clear slot sets the distance to beat. With squared distances 25 (blocked),
            // 100 (clear) and 64 (clear), the third slot wins; the blocked one does not hide it.
            nearest = slot.get();
            best = distance;
        }
    }
    return nearest;
}

HoldSlot* HoldSlotManager::DrawRandomSlot() const
{
    if (g_World == nullptr)
    {
        return nullptr;
    }
    const float drawn = g_World->GetRandRange(0.0f, static_cast<float>(m_slots.size()),
                                              FourLetterID(kRandomSlotTag));
    // With 4 slots a draw of 2.7 gives index 2, while a draw of exactly 4.0 gives index 4, which
    // GetSlotAt turns into null.
    const auto index = static_cast<size_t>(drawn);
    return GetSlotAt(index);
}

bool HoldSlotManager::AcceptsEntity(const Entity& entity) const
{
    return std::any_of(m_slots.begin(), m_slots.end(),
                       [&](const std::shared_ptr<HoldSlot>& slot)
                       {
                           uint32_t reasons = 0;
                           // Occupancy is asked first, because being in already is one of
                           // CanAccept's reasons to refuse. An occupant therefore passes whatever
                           // the slot's state; the reasons are dropped.
                           return slot->HasOccupant(entity.GetID()) ||
                                  (slot->IsEnabled() && slot->CanAccept(reasons, &entity, false));
                       });
}

bool HoldSlotManager::CanOccupiedSlotHit(const Entity& target) const
{
    return std::any_of(m_slots.begin(), m_slots.end(),
                       [&](const std::shared_ptr<HoldSlot>& slot)
                       {
                           if (!slot->IsCombatSlot() || !slot->IsEnabled())
                           {
                               return false;
                           }
                           // Null when no occupant is still in the world, even if the slot has ids
                           // left; such a slot cannot hit.
                           const Entity* occupant = slot->GetFirstOccupant();
                           return occupant != nullptr &&
                                  HasFiringSolution(*occupant, target, m_hold, *slot);
                       });
}

namespace
{
// Measures on x and z only and ignores state and room, unlike NearestFreeSlot below.
HoldSlot* Nearest(const std::vector<std::shared_ptr<HoldSlot>>& slots,
                  const Math::Vector3f& position, bool entrancesOnly)
{
    HoldSlot* nearest = nullptr;
    float best = 0.0f;
    for (const std::shared_ptr<HoldSlot>& slot : slots)
    {
        if (entrancesOnly && slot->GetType() != HoldSlot::ST_Entrance)
        {
            continue;
        }
        const Math::Vector3f at = slot->GetPosition();
        const float dx = at.x - position.x;
        const float dz = at.z - position.z;
        const float distance = dx * dx + dz * dz;
        // The null test lets the first candidate in, as the starting best of 0 could not be
        // beaten. With distances 9, 4, 4 the second slot wins.
        if (nearest == nullptr || distance < best)
        {
            nearest = slot.get();
            best = distance;
        }
    }
    return nearest;
}
}  // namespace

HoldSlot* HoldSlotManager::FindNearestSlot(const Math::Vector3f& position) const
{
    return Nearest(m_slots, position, false);
}

HoldSlot* HoldSlotManager::FindNearestEntrance(const Math::Vector3f& position) const
{
    return Nearest(m_slots, position, true);
}

void HoldSlotManager::TickDisableTimers()
{
    for (const std::shared_ptr<HoldSlot>& slot : m_slots)
    {
        // Must run once per tick: a second call in the same tick would count the timers down twice
        // and enable slots early.
        slot->TickDisableTimer();
    }
}

void HoldSlotManager::OnDestructionLevelChanged(int32_t level)
{
    for (const std::shared_ptr<HoldSlot>& slot : m_slots)
    {
        // A slot that reaches its marker's level ejects its occupants during this loop; the slot
        // list itself is not touched by that.
        slot->OnDestructionLevelChanged(level);
    }
}

void HoldSlotManager::GetSyncToken(CRCBlock& block) const
{
    for (const std::shared_ptr<HoldSlot>& slot : m_slots)
    {
        // Marker order fixes the order of the sections, so changing the order of the list would
        // change the token.
        slot->GetSyncToken(block);
    }
}

namespace
{
// Over the enabled slots with room, the one whose point (`pointOf`) is nearest by `distanceOf`,
// the first of equals; null when none qualifies.
template <typename PointOf, typename DistanceOf>
HoldSlot* NearestFreeSlot(const HoldSlotManager& slots, PointOf pointOf, DistanceOf distanceOf,
                          Math::Vector3f& point)
{
    HoldSlot* nearest = nullptr;
    float best = 0.0f;
    for (const std::shared_ptr<HoldSlot>& candidate : slots.GetSlots())
    {
        if (!HasRoom(*candidate))
        {
            continue;
        }
        const Math::Vector3f at = pointOf(*candidate);
        const float distance = distanceOf(at);
        if (nearest == nullptr || distance < best)
        {
            nearest = candidate.get();
            best = distance;
            // Written only when a candidate takes the lead, so the caller's point stays as it was
            // when no slot qualifies.
            point = at;
        }
    }
    return nearest;
}
}  // namespace

bool FindNearestFreeHoldSlot(const HoldSlotManager& slots, const Math::Vector3f& position,
                             HoldSlot*& slot, Math::Vector3f& approach)
{
    // Measuring from the pushed point favours slots that face the position. For a point 10 away, a
    // slot facing it is measured at 5 (squared 25), one facing away at 15 (squared 225).
    slot = NearestFreeSlot(
        slots,
        [](const HoldSlot& candidate)
        { return candidate.GetPosition(nullptr, HoldSlotManager::kApproachPush); },
        [&](const Math::Vector3f& at)
        {
            const Math::Vector3f d{at.x - position.x, at.y - position.y, at.z - position.z};
            return d.x * d.x + d.y * d.y + d.z * d.z;
        },
        approach);
    return slot != nullptr;
}

HoldSlot* FindFreeHoldSlot(const HoldSlotManager& slots, const Math::Vector3f& position)
{
    // Required by the shared search but not used; only the slot is returned.
    Math::Vector3f at;
    return NearestFreeSlot(
        slots, [](const HoldSlot& candidate) { return candidate.GetPosition(); },
        [&](const Math::Vector3f& point)
        {
            const float dx = point.x - position.x;
            const float dz = point.z - position.z;
            return dx * dx + dz * dz;
        },
        at);
}

namespace
{
// The can-shoot test from the slot's firing position to the target's (clamped inside the world),
// the hold and the target entity ignored; clear without a can-shoot map.
bool IsShotLineClear(const HoldSlot& slot, const Target& target)
{
    // The slot's occupants are not on this list, unlike in FindNearestSlotWithClearLine; only the
    // hold and the target entity are ignored.
    std::vector<uint32_t> ignored{slot.GetHoldEntity().GetID()};
    if (target.GetKind() == Target::TK_Entity && target.GetEntity() != nullptr)
    {
        ignored.push_back(target.GetEntity()->GetID());
    }
    // Clamped in a local copy, so the target keeps its own position.
    Math::Vector3f aim = target.GetPosition();
    GroundDynamicsUtils::ClampPositionInsideWorld(aim);
    return IsShotLineClear(slot.GetPosition(), aim, ignored);
}
}  // namespace

bool HasClearLineOfFireFromSlot(const HoldSlot& slot, const Target& target)
{
    // The order matters: an unset target is turned away before its position is read, and the trace
    // runs last. An empty combat slot qualifies, as occupants are not asked for.
    return target.IsSet() && slot.IsCombatSlot() && slot.IsEnabled() &&
           IsShotLineClear(slot, target);
}

bool CountHoldSlotsWithLineOfFire(const Target& target, size_t casterCount,
                                  const HoldSlotManager& slots)
{
    if (!target.IsSet())
    {
        return false;
    }
    size_t clear = 0;
    for (const std::shared_ptr<HoldSlot>& slot : slots.GetSlots())
    {
        clear += HasClearLineOfFireFromSlot(*slot, target) ? 1 : 0;
    }
    // Says whether there are enough slots, not how many: 3 clear slots satisfy 2 casters but not
    // 4. A count of 0 is satisfied by any set target.
    return clear >= casterCount;
}
