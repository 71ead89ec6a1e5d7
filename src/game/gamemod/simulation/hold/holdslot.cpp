/*
 * Runs one slot of a hold: who occupies it, whether it is enabled, and where it stands and points
 * in the world. Place and direction are worked out on demand from the art's slot marker and the
 * hold's current placement, so they follow a hold that moves. Occupants are kept by id, and
 * changes to them are reported to the slot's observers. Disabling ejects the occupants and starts
 * an effect on the hold; a timer or a destruction level decides how long it lasts. CanAccept is
 * the test to ask before AddEntity, which does not repeat it.
 */
#include "game/gamemod/simulation/hold/holdslot.h"

#include <algorithm>
#include <string>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/debug/trace.h"
#include "engine/math/rotation.h"
#include "engine/math/scalar.h"
#include "engine/math/transform.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/crc/synccheck.h"
#include "engine/util/debugrender.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/controllers/groupsources.h"
#include "game/gamemod/simulation/controllers/spawnhelpers.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/holdableext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/holdableextinfo.h"
#include "game/gamemod/simulation/propertybags/holdextinfo.h"
#include "game/gamemod/simulation/propertybags/markerextinfo.h"
#include "game/gamemod/simulation/propertybags/squadholdableextinfo.h"

namespace
{
constexpr float kPi = 3.14159265358979323846f;

Entity* FindEntity(uint32_t id)
{
    return g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
}

// The marker's rotation in the hold's frame, as rows (X, Y, Z axes).
Math::Matrix33f MarkerRotation(const SlotMarker& marker)
{
    Math::Matrix33f rotation;
    Math::Matrix33FromQuaternion(rotation, marker.orientation);
    return rotation;
}

// A direction of the hold's frame in the world (the placement's axes, no translation).
Math::Vector3f RotateIntoWorld(const Math::Vector3f& v, const Math::Matrix43f& placement)
{
    return {v.x * placement.m[0][0] + v.y * placement.m[1][0] + v.z * placement.m[2][0],
            v.x * placement.m[0][1] + v.y * placement.m[1][1] + v.z * placement.m[2][1],
            v.x * placement.m[0][2] + v.y * placement.m[1][2] + v.z * placement.m[2][2]};
}
// The occupant's "slot_offset"; 0 without the bag (or for a blueprint of another group type).
float SlotOffsetOf(const Entity& occupant)
{
    const PropertyBagGroup* blueprint = occupant.GetBlueprint();
    const HoldableExtInfo* info =
        blueprint != nullptr && blueprint->GetType() == HoldableExtInfo::kGroupType
            ? QueryHoldableExtInfo(*blueprint)
            : nullptr;
    return info != nullptr ? info->slotOffset : 0.0f;
}
}  // namespace

// The marker's index serves as both slot id and combat slot index. An entrance takes as many as
// the whole hold, a combat slot one. The cosine is that of half the field of fire, hence 360 and
// not 180: 90 degrees gives cos(45 degrees), about 0.707, and 0 degrees gives 1.
HoldSlot::HoldSlot(Entity& hold, const SlotMarker& marker, uint32_t holdCapacity)
    : m_slotID(static_cast<int32_t>(marker.index)),
      m_combatSlotIndex(static_cast<int32_t>(marker.index)),
      m_type(marker.entrance ? ST_Entrance : ST_Combat),
      m_disabledOn(marker.destructionLevel),
      m_coneCosine(Numbrel::Cos(static_cast<float>(marker.fieldOfFire) * kPi / 360.0f)),
      m_localPosition(marker.position),
      m_capacity(marker.entrance ? holdCapacity : 1u),
      m_occupants(EntityGroupSource(), kOccupantCapacity),
      m_hold(hold)
{
    // Without an occupant and with offset 0 the facing is not needed, so this gives the bare
    // marker point in the world.
    const Math::Vector3f world = GetPosition(nullptr, 0.0f);
    m_positionValid = GroundDynamicsUtils::IsPointInsideWorld2D({world.x, world.z});
}

HoldSlot::~HoldSlot() = default;

const char* HoldSlot::StateText(int32_t state)
{
    return state == SS_Enabled ? "Enabled" : state == SS_Disabled ? "Disabled" : "?";
}

const char* HoldSlot::TypeText(int32_t type)
{
    return type == ST_Combat ? "Combat" : type == ST_Entrance ? "Entrance" : "none";
}

// Null when the hold has no blueprint, the blueprint has no markers or the id is negative; callers
// need a fallback for each of these.
const SlotMarker* HoldSlot::Marker() const
{
    const PropertyBagGroup* blueprint = m_hold.GetBlueprint();
    const MarkerExtInfo* markers = blueprint != nullptr ? QueryMarkerExtInfo(*blueprint) : nullptr;
    return markers != nullptr && m_slotID >= 0
               ? markers->GetSlotMarker(static_cast<uint32_t>(m_slotID))
               : nullptr;
}

// `degrees` is set to 0 without a marker as well, so only the return value tells a missing marker
// from one that gives no field of fire.
bool HoldSlot::GetMarkerFieldOfFire(int32_t& degrees) const
{
    const SlotMarker* marker = Marker();
    degrees = marker != nullptr ? marker->fieldOfFire : 0;
    return marker != nullptr;
}

const HoldExtInfo* HoldSlot::HoldInfo() const
{
    const PropertyBagGroup* blueprint = m_hold.GetBlueprint();
    return blueprint != nullptr ? QueryHoldExtInfo(*blueprint) : nullptr;
}

// The occupant's own slot offset is added to the caller's, and the sum moves the point along the
// ground facing; the height stays the marker's. With offsets 0.2 and 0.3 and a facing of (0, 1), z
// grows by 0.5.
Math::Vector3f HoldSlot::GetPosition(const Entity* occupant, float offset) const
{
    Math::Vector3f world = Math::TransformPoint43(m_localPosition, GetEntityPlacement(m_hold));
    if (occupant != nullptr)
    {
        offset += SlotOffsetOf(*occupant);
    }
    if (offset != 0.0f)
    {
        Math::Vector2f facing;
        GetFacing(facing);
        // The facing is a ground vector: its y is the world's z.
        world.x += offset * facing.x;
        world.z += offset * facing.y;
    }
    return world;
}

// Leaves `direction` untouched when it returns false; callers rely on this and set their default
// beforehand.
bool HoldSlot::GetMarkerDirection(Math::Vector3f& direction) const
{
    const SlotMarker* marker = Marker();
    if (marker == nullptr)
    {
        return false;
    }
    direction = RotateIntoWorld(MarkerRotation(*marker).Row(2), GetEntityPlacement(m_hold));
    return true;
}

// Always yields a unit vector and returns true, so callers may ignore the result.
bool HoldSlot::GetFacing(Math::Vector2f& facing) const
{
    Math::Vector3f direction{0.0f, 0.0f, 0.0f};
    GetMarkerDirection(direction);
    const float lengthSq = direction.x * direction.x + direction.z * direction.z;
    // Covers a direction that is nearly vertical (ground length up to 0.001) and the zero vector
    // left without a marker. Dividing by such a length would give a useless or non-finite facing,
    // so world +X is taken.
    if (lengthSq <= 1e-6f)
    {
        facing = {1.0f, 0.0f};
        if (IsCombatSlot())
        {
            const PropertyBagGroup* blueprint = m_hold.GetBlueprint();
            dbTracef("WARNING - Combat Slot has been set facing up or down id: %d, entity: %s",
                     m_slotID, blueprint != nullptr ? blueprint->GetFilename().c_str() : "");
        }
        return true;
    }
    const float length = Math::SqrtF(lengthSq);
    facing = {direction.x / length, direction.z / length};
    return true;
}

// Unlike GetFacing this keeps the vertical part, and its default without a marker is world +Z.
Math::Vector3f HoldSlot::GetDirection() const
{
    Math::Vector3f direction{0.0f, 0.0f, 1.0f};
    GetMarkerDirection(direction);
    return direction;
}

Math::Vector3f HoldSlot::GetMarkerUpAxis() const
{
    const SlotMarker* marker = Marker();
    if (marker == nullptr)
    {
        return {0.0f, 1.0f, 0.0f};
    }
    const Math::Quaternionf& q = marker->orientation;
    const Math::Vector3f up{2.0f * (q.x * q.z + q.w * q.y), 2.0f * (q.y * q.z - q.w * q.x),
                            1.0f - 2.0f * (q.x * q.x + q.y * q.y)};
    return RotateIntoWorld(up, GetEntityPlacement(m_hold));
}

// Measured on the ground, so height differences do not count. With a 90 degree field of fire
// (cosine 0.707) a point 30 degrees off the facing has 0.866 and is inside, one at 60 degrees has
// 0.5 and is not.
bool HoldSlot::IsPointInCone(const Math::Vector3f& point, float holdConeCosine) const
{
    const Math::Vector3f slot = GetPosition(nullptr, 0.0f);
    const float dx = point.x - slot.x;
    const float dz = point.z - slot.z;
    const float lengthSq = dx * dx + dz * dz;
    // A point exactly at the slot has no direction and would divide by zero below.
    if (lengthSq <= 0.0f)
    {
        return false;
    }
    const float length = Math::SqrtF(lengthSq);
    Math::Vector2f facing;
    GetFacing(facing);
    const float dot = facing.x * dx / length + facing.y * dz / length;
    // A slot cosine at or above the limit stands for a marker without a field of fire of its own,
    // and the hold's cone applies.
    const float cosine = m_coneCosine >= kNoFieldOfFireCosine ? holdConeCosine : m_coneCosine;
    // The test against 0 cuts wide cones to the front half: 270 degrees gives a cosine of about
    // -0.707, yet a point behind the slot is still outside.
    return dot >= 0.0f && dot >= cosine;
}

bool HoldSlot::CanAccept(uint32_t& reasons, const Entity* entity, bool keepOccupants) const
{
    // These refusals return before `reasons` is reset, so after a false the caller's own starting
    // value may still be in it.
    if (entity == nullptr || m_state == SS_Disabled || (!keepOccupants && !IsEmpty()))
    {
        return false;
    }
    reasons = 0;
    if (!keepOccupants && m_occupants.GetCount() >= m_capacity && IsCombatSlot())
    {
        reasons |= kRefusedFull;
    }
    const Squad* squad =
        g_World != nullptr ? g_World->GetSquadFromID(entity->GetSquadID()) : nullptr;
    const PropertyBagGroup* squadBlueprint = squad != nullptr ? squad->GetBlueprint() : nullptr;
    // An entity without a squad ends here too, as its squad blueprint is null.
    if (squadBlueprint == nullptr ||
        squadBlueprint->GetType() != SquadHoldableExtInfo::kGroupType ||
        QuerySquadHoldableExtInfo(*squadBlueprint) == nullptr)
    {
        reasons |= kRefusedNotHoldable;
    }
    if (HasOccupant(entity->GetID()))
    {
        reasons |= kRefusedAlreadyIn;
    }
    return reasons == 0;
}

// Does not test the capacity or the state; adding to a disabled slot enables it.
void HoldSlot::AddEntity(Entity& entity)
{
    m_occupants.Add(&entity);
    SetState(SS_Enabled);
    // Counted after the addition, so the first occupant of a combat slot (1 >= 1) already reports
    // it full.
    const bool full = m_occupants.GetCount() >= m_capacity;
    Notify([&](IHoldSlotObserver& observer) { observer.OnEntityAdded(*this, &entity, full); });
}

// Does nothing for an entity that is not in the slot. While EjectAll runs it does nothing at all,
// since that loop reports each removal itself and a callback leading back here would report it
// twice.
void HoldSlot::RemoveEntity(Entity& entity)
{
    if (m_clearing || !m_occupants.Remove(entity.GetID()))
    {
        return;
    }
    // The occupant is already out, so 1 is added back to tell whether the slot was full before:
    // for a combat slot 0 + 1 >= 1.
    const bool wasFull = m_occupants.GetCount() + 1 >= m_capacity;
    Notify([&](IHoldSlotObserver& observer) { observer.OnEntityRemoved(*this, &entity, wasFull); });
}

// Ids that no longer find an entity are passed over, so the answer may be null although the group
// still lists ids.
Entity* HoldSlot::GetFirstOccupant() const
{
    for (uint32_t id : m_occupants.GetIDs())
    {
        if (Entity* entity = FindEntity(id))
        {
            return entity;
        }
    }
    return nullptr;
}

bool HoldSlot::SharesEntityWith(const std::vector<uint32_t>& group) const
{
    return std::any_of(group.begin(), group.end(), [this](uint32_t id) { return HasOccupant(id); });
}

// Stands each occupant upright at its place, turned to the slot's ground facing. Entrance slots
// leave their occupants where they are.
void HoldSlot::PlaceOccupants() const
{
    if (!IsCombatSlot())
    {
        return;
    }
    Math::Vector2f facing;
    GetFacing(facing);
    for (uint32_t id : m_occupants.GetIDs())
    {
        Entity* occupant = FindEntity(id);
        if (occupant == nullptr)
        {
            continue;
        }
        const Math::Vector3f forward{facing.x, 0.0f, facing.y};
        const Math::Vector3f up{0.0f, 1.0f, 0.0f};
        Math::Matrix43f transform;
        // Up x forward, in this order, gives the right-hand axis: (0, 1, 0) x (0, 0, 1) = (1, 0,
        // 0). Swapped operands would mirror the transform.
        transform.SetRow(0, Math::Cross(up, forward));
        transform.SetRow(1, up);
        transform.SetRow(2, forward);
        // Asked per occupant, because the slot offset comes from the occupant's blueprint.
        transform.SetRow(3, GetPosition(occupant, 0.0f));
        occupant->SetTransform(transform);
    }
}

// The group stays filled until everyone has been told and is cleared at the end; `m_clearing`
// covers the whole run, the last notification included.
void HoldSlot::EjectAll()
{
    m_clearing = true;
    // A copy, so that the loop does not depend on the group while callbacks run.
    const std::vector<uint32_t> occupants = m_occupants.GetIDs();
    for (uint32_t id : occupants)
    {
        Entity* occupant = FindEntity(id);
        if (occupant == nullptr)
        {
            continue;
        }
        if (HoldableExt* holdable = GetHoldableExt(occupant))
        {
            holdable->OnSlotEjected(*this);
        }
        const bool full = m_occupants.GetCount() >= m_capacity;
        Notify([&](IHoldSlotObserver& observer)
               { observer.OnEntityRemoved(*this, occupant, full); });
    }
    m_occupants.Clear();
    // Sent once the group is empty, so observers that look at the slot now find no occupants.
    Notify([&](IHoldSlotObserver& observer) { observer.OnSlotCleared(*this); });
    m_clearing = false;
}

// Asking for the current state is a no-op, which keeps the effect from being started again and the
// occupants from being ejected twice.
void HoldSlot::SetState(SlotState state)
{
    if (state == m_state)
    {
        return;
    }
    // Set before the ejection, so code called from it already sees the slot disabled and CanAccept
    // refuses it.
    m_state = state;
    if (state == SS_Disabled)
    {
        EjectAll();
        StartDisabledEffect();
    }
    else
    {
        StopDisabledEffect();
    }
}

void HoldSlot::Disable()
{
    if (m_state != SS_Disabled)
    {
        SetState(SS_Disabled);
    }
}

// Reaching the marker's level disables the slot for good: the timer becomes -1, and neither a
// lower level nor the timer enables it again. With a marker level of 2, going to 2 and back to 1
// leaves it disabled. A marker level of 0 or less never does this.
void HoldSlot::OnDestructionLevelChanged(int32_t level)
{
    if (m_disabledOn > 0 && level >= m_disabledOn)
    {
        if (m_disableTimer >= 0)
        {
            m_disableTimer = -1;
            Disable();
        }
    }
    else if (m_disableTimer >= 0 && m_state == SS_Disabled)
    {
        // Below the level, a slot that was disabled only for a time is enabled at once, without
        // waiting for its timer.
        SetState(SS_Enabled);
    }
}

// A negative count disables without an end.
void HoldSlot::DisableFor(int32_t ticks)
{
    // A running time can be extended but not shortened: with 30 ticks left a request for 20 is
    // ignored and one for 50 is taken. A slot disabled for good keeps that.
    if (m_disableTimer < 0 || (ticks >= 0 && ticks < m_disableTimer))
    {
        return;
    }
    m_disableTimer = ticks < 0 ? -1 : ticks;
    Disable();
}

// Counts down for combat slots only. The enabling falls on the call after the one that reaches 0:
// DisableFor(2) goes 2, 1, 0 and the third call enables. A timer of -1 matches neither branch.
void HoldSlot::TickDisableTimer()
{
    if (!IsCombatSlot() || m_state != SS_Disabled)
    {
        return;
    }
    if (m_disableTimer == 0)
    {
        SetState(SS_Enabled);
    }
    else if (m_disableTimer > 0)
    {
        --m_disableTimer;
    }
}

void HoldSlot::StartDisabledEffect()
{
    const HoldExtInfo* info = HoldInfo();
    const SlotMarker* marker = Marker();
    // Returning here leaves the handle alone; while it is 0, StopDisabledEffect has nothing to
    // stop.
    if (info == nullptr || marker == nullptr || info->disableSlotEffect == dca::Key::INVALID)
    {
        return;
    }
    // Handles number the slot's effects per hold entity: one running effect per slot at most.
    m_effectHandle = 0x48530000u + static_cast<uint32_t>(m_slotID & 0xFFFF);
    AnimatorDispatch::Instance().StartHandledAction(
        m_hold.GetID(), m_effectHandle, info->disableSlotEffect, info->disableSlotEffect,
        m_hold.GetOwnerID(), 1, 0.0f, 0.0f, nullptr);
}

// A started effect's handle is at least 0x48530000 (slot 3 has 0x48530003), so 0 is free to mean
// that none runs.
void HoldSlot::StopDisabledEffect()
{
    if (m_effectHandle != 0)
    {
        AnimatorDispatch::Instance().StopHandledAction(m_hold.GetID(), m_effectHandle);
        m_effectHandle = 0;
    }
}

// Puts the saved values in directly. Going through SetState would eject the occupants just
// restored, and AddEntity would enable the slot and notify observers; only the effect has to
// follow the state.
void HoldSlot::RestoreSaved(SlotState state, int32_t disableTimer,
                            const std::vector<Entity*>& occupants)
{
    m_occupants.Clear();
    for (Entity* occupant : occupants)
    {
        m_occupants.Add(occupant);
    }
    m_disableTimer = disableTimer;
    if (state != m_state)
    {
        m_state = state;
        if (state == SS_Disabled)
        {
            StartDisabledEffect();
        }
        else
        {
            StopDisabledEffect();
        }
    }
}

// Writes the slot's values into a section named after its id, which keeps the equal field names of
// different slots apart.
void HoldSlot::GetSyncToken(CRCBlock& block) const
{
    static const auto key = [](const char* name)
    { return keyedCRCEntry::s_dictionary.GetKey(name); };
    // The field keys are looked up once, on the first call; the section's key depends on the slot
    // and is looked up each time.
    static const Dictionary::Key s_type = key("Type");
    static const Dictionary::Key s_state = key("State");
    static const Dictionary::Key s_combatOn = key("CombatON");
    static const Dictionary::Key s_disabledOn = key("Disabled On");
    static const Dictionary::Key s_posX = key("PosX");
    static const Dictionary::Key s_posZ = key("PosZ");
    static const Dictionary::Key s_posY = key("PosY");
    static const Dictionary::Key s_unitMax = key("UnitMax");
    static const Dictionary::Key s_ents = key("Ents");
    static const Dictionary::Key s_ticks = key("Ticks Disabled");
    PushCRCSection(block, key(std::to_string(m_slotID).c_str()));
    AddCRCValues(block, CRCField{s_type, static_cast<uint32_t>(m_type)},
                 CRCField{s_state, static_cast<uint32_t>(m_state)},
                 CRCField{s_combatOn, m_positionValid}, CRCField{s_disabledOn, m_disabledOn},
                 CRCField{s_posX, m_localPosition.x}, CRCField{s_posZ, m_localPosition.z},
                 CRCField{s_posY, m_localPosition.y}, CRCField{s_unitMax, m_capacity});
    AddCRCValues(block, CRCField{s_ents, static_cast<uint32_t>(m_occupants.GetCount())},
                 CRCField{s_ticks, m_disableTimer});
    PopCRCSection(block);
}

std::string HoldSlot::GetDebugText() const
{
    return "SlotId(" + std::to_string(m_slotID) + ") State(" + StateText(m_state) + ") Type(" +
           TypeText(m_type) + ") ECount(" + std::to_string(m_occupants.GetCount()) + " / " +
           std::to_string(m_capacity) + ")";
}

void HoldSlot::DebugRender(std::string_view renderName, float scale) const
{
    constexpr uint32_t kYellow = 0xFFFFFF00u;
    constexpr uint32_t kRed = 0xFFFF0000u;
    constexpr uint32_t kBlack = 0xFF000000u;
    constexpr uint32_t kWhite = 0xFFFFFFFFu;
    constexpr int32_t kCircleCorners = 16;
    constexpr int32_t kArcSteps = 8;
    const Math::Vector3f at = GetPosition(nullptr, 0.0f);
    const uint32_t textColour = !IsEnabled() ? kBlack : IsEmpty() ? kYellow : kRed;
    // The temporary string lives until the end of this statement, so its pointer must not be kept
    // beyond the call.
    DebugRender::Draw(DebugRender::Text3D{at, GetDebugText().c_str(), textColour}, renderName);

    const uint32_t colour = IsCombatSlot() ? kWhite : kRed;
    const Math::Vector3f centre{at.x, at.y + 0.1f, at.z};
    const auto line = [&](const Math::Vector3f& from, const Math::Vector3f& to) {
        DebugRender::Draw(DebugRender::Line{from, to, colour}, renderName);
    };
    // Along the ground direction turned by `angle` radians from the facing.
    Math::Vector2f facing;
    GetFacing(facing);
    const auto reach = [&](float angle, float length)
    {
        // Turns the facing by the angle on the ground plane: angle 0 gives the facing itself, and
        // the height stays that of the centre.
        const float c = Numbrel::Cos(angle);
        const float s = Numbrel::Sin(angle);
        return Math::Vector3f{centre.x + length * (facing.x * c - facing.y * s), centre.y,
                              centre.z + length * (facing.x * s + facing.y * c)};
    };
    const float radius = 0.1f * scale;
    const float length = 10.0f * scale;
    for (int32_t k = 0; k < kCircleCorners; ++k)
    {
        // 16 corners make steps of 22.5 degrees; the last side ends at the full turn and closes
        // the circle.
        const float step = 2.0f * kPi / static_cast<float>(kCircleCorners);
        line(reach(step * static_cast<float>(k), radius),
             reach(step * static_cast<float>(k + 1), radius));
    }
    line(centre, reach(0.0f, length));
    if (!IsCombatSlot())
    {
        return;
    }
    const SlotMarker* marker = Marker();
    const HoldExtInfo* hold = HoldInfo();
    float degrees = marker != nullptr ? static_cast<float>(marker->fieldOfFire) : 0.0f;
    // A marker without a field of fire is drawn with the hold's angle.
    if (degrees == 0.0f && hold != nullptr)
    {
        degrees = hold->angleOfFire;
    }
    // Half the angle in radians, as in the constructor: 90 degrees gives 45 to each side.
    const float half = degrees * kPi / 360.0f;
    line(centre, reach(-half, length));
    line(centre, reach(half, length));
    for (int32_t k = 0; k < kArcSteps; ++k)
    {
        // Eight chords run from -half to +half; for 90 degrees each spans 11.25, the first from
        // -45 to -33.75.
        const float from = -half + 2.0f * half * static_cast<float>(k) / kArcSteps;
        const float to = -half + 2.0f * half * static_cast<float>(k + 1) / kArcSteps;
        line(reach(from, length), reach(to, length));
    }
}
