/*
 * Turns an object's blueprint data and heading into an oriented cover rectangle and rows of cover
 * spots, and keeps those spots in the installed manager in step with the object's state.
 * Simulation events drive the extension: placement, the end of construction, steps, removal, death
 * and loading lead to PlaceSpots, RemoveSpots or UpdateCoverState, which share m_spotsPlaced and
 * m_spotsPosition. IsCoverActive is the common test behind the spots, the point query GivesCoverAt
 * and ObjectCoverFilter, so the three agree on whether an object gives cover. The spot layout and
 * the rectangle both use LocalToWorld and the same box extents, and a spot has to pass the
 * rectangle test before it reaches the manager.
 */
#include "game/gamemod/simulation/cover/objcoverext.h"

#include <algorithm>
#include <cmath>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/entity/entitydynamics.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/chunky.h"
#include "engine/math/intersection2.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/actions/core/areainfo.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/controllers/modgathercollisionattributes.h"
#include "game/gamemod/simulation/cover/coverext.h"
#include "game/gamemod/simulation/cover/coverspotmanager.h"
#include "game/gamemod/simulation/dynamics/buildingfootprint.h"
#include "game/gamemod/simulation/events/modevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/coverinfo.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/lineofsightextinfo.h"
#include "game/gamemod/simulation/propertybags/objcoverextinfo.h"

namespace
{
// The cover tuning's defaults, for a world without the tuning blueprint.
constexpr float kDefaultSearchRadius = 5.0f;
// Growth of the simulation box on each side, so half extents of 2 by 1 become 3.5 by 2.5.
constexpr float kDefaultSpotSize = 1.5f;
// Also replaces a tuning spacing that is zero, negative or NaN, because AddObjectSpots divides by
// the spacing.
constexpr float kDefaultSpotSpacing = 1.0f;
constexpr float kTwoPi = 6.28318531f;

// May be null, so callers test the result and fall back to the defaults above.
const ModTuning::CoverInfo* CoverTuning()
{
    return GetCoverTuningBag();
}

// The entity's heading on the ground as a unit vector (x, z); (0, 1) without one.
Math::Vector2f Heading2D(const Entity& entity)
{
    const Math::Vector3f& h = entity.GetHeading();
    const float length = std::sqrt(h.x * h.x + h.z * h.z);
    // A heading that points straight up or down has length 0 on the ground, and a NaN length fails
    // the first comparison; both take the fixed direction instead of dividing.
    return length > 0.0f && std::isfinite(length) ? Math::Vector2f{h.x / length, h.z / length}
                                                  : Math::Vector2f{0.0f, 1.0f};
}

// The half extents of the entity's simulation box along its local x and z: its blueprint's
// "sim_box", else its pathfinding footprint's.
Math::Vector2f SimBoxHalfExtents(const Entity& entity)
{
    const Math::Vector2f box = BuildingFootprint::GetBlueprintHalfExtents(entity.GetBlueprint());
    // Both extents must be positive: a box that is flat in one direction is passed over for the
    // footprint as a whole, not mixed with it.
    if (box.x > 0.0f && box.y > 0.0f)
    {
        return box;
    }
    return {entity.GetFootprint().extents[0], entity.GetFootprint().extents[1]};
}

// How far from the object's position its spots may lie: the box's half diagonal, the row
// offset and room for rounding.
float SpotReach(const Entity& entity)
{
    const Math::Vector2f box = SimBoxHalfExtents(entity);
    // The largest row offset is 1.0, so 2.0 leaves about 1.0 to spare. For half extents 3 and 4
    // the diagonal is 5 and the reach 7, while the farthest possible spot, at (3, 5), is about
    // 5.83 away. A larger row offset in AddObjectSpots needs a larger margin here, or
    // RemoveObjectSpots could miss spots.
    return std::sqrt(box.x * box.x + box.y * box.y) + 2.0f;
}

// The world position of a point at lateral offset a and forward offset b of the entity, turned
// through the heading's angle with the deterministic sine and cosine.
Math::Vector2f LocalToWorld(const Entity& entity, float a, float b)
{
    const Math::Vector2f h = Heading2D(entity);
    // The heading is (sin, cos) of the angle, so the angle comes from h.y. The clamp keeps a
    // component that rounding pushed past 1 inside the domain of the arc cosine.
    float theta = Numbrel::Acos(std::clamp(h.y, -1.0f, 1.0f));
    // The arc cosine covers only 0 to pi; a heading with negative x lies in the other half of the
    // circle. Heading (-1, 0) gives pi/2 first and 3pi/2 after this step, whose sine is -1 as
    // needed.
    if (h.x < 0.0f)
    {
        theta = kTwoPi - theta;
    }
    const float s = Numbrel::Sin(theta);
    const float c = Numbrel::Cos(theta);
    const Math::Vector2f p = entity.GetPosition2D();
    // With heading (1, 0) the sine is 1 and the cosine 0: a forward offset of 2 moves the point by
    // +2 in x, a lateral offset of 1 by -1 in z. These directions match the axes set in
    // ComputeCoverRectangle and have to stay matched, or spots would be tested against a turned
    // rectangle.
    return {p.x + s * b + c * a, p.y - s * a + c * b};
}
}  // namespace

// Reads the blueprint on each call and keeps nothing. When `info` is null the other fields hold
// their defaults, so a true `isObjectCover` implies a non-null `info`; AddObjectSpots relies on
// that when it reads `data.info` unchecked.
ObjectCoverData GetObjectCoverData(const Entity& entity)
{
    ObjectCoverData data;
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    data.info = blueprint != nullptr ? QueryObjCoverExtInfo(*blueprint) : nullptr;
    if (data.info == nullptr)
    {
        return data;
    }
    data.isObjectCover = data.info->isObjectCover;
    data.coverType = data.info->coverType;
    // Movable means that the blueprint has moving data, whether or not the object is in motion
    // now.
    data.movable = QueryMovingExtInfo(*blueprint) != nullptr;
    const LineOfSightExtInfo* sight = QueryLineOfSightExtInfo(*blueprint);
    data.shotBlocking = sight != nullptr && sight->isShotBlocking;
    return data;
}

Math::OBB2f ComputeCoverRectangle(const ObjectCoverData& data, const Entity& entity)
{
    const Math::Vector2f box = SimBoxHalfExtents(entity);
    const Math::Vector2f h = Heading2D(entity);
    const CoverBox coverBox = data.info != nullptr ? data.info->coverBox : CoverBox{};
    Math::OBB2f rect;
    rect.centre = LocalToWorld(entity, coverBox.offset[0], coverBox.offset[1]);
    // This flag is tested first and wins when both range flags are set; it keeps the centre
    // shifted by the cover box offset.
    if (data.info != nullptr && data.info->useSimboxRangePlusSpots)
    {
        const ModTuning::CoverInfo* tuning = CoverTuning();
        const float grow = tuning != nullptr ? tuning->coverSpotSize : kDefaultSpotSize;
        rect.extents[0] = box.x + grow;
        rect.extents[1] = box.y + grow;
    }
    else if (data.info != nullptr && data.info->useSimboxRange)
    {
        // Drops the shifted centre: the plain box range ignores the cover box offset.
        rect.centre = entity.GetPosition2D();
        rect.extents[0] = box.x;
        rect.extents[1] = box.y;
    }
    else
    {
        rect.extents[0] = coverBox.scale[0];
        rect.extents[1] = coverBox.scale[1];
    }
    // Axis 0 runs across the object and axis 1 along its heading, so extents[0] pairs with the
    // lateral half extent and extents[1] with the forward one.
    rect.axes[0] = {h.y, -h.x};
    rect.axes[1] = {h.x, h.y};
    return rect;
}

// Works out how many spacings fit along each side, then walks the sides through `row` and hands
// each point to `add`. It does not look for spots laid earlier, so a caller must remove the old
// ones first or hold a guard such as m_spotsPlaced.
size_t AddObjectSpots(CoverSpotManager& manager, const Entity& entity)
{
    const ObjectCoverData data = GetObjectCoverData(entity);
    if (!data.isObjectCover || data.shotBlocking)
    {
        return 0;
    }
    const float offset = data.movable ? 1.0f : 0.1f;
    const Math::OBB2f rect = ComputeCoverRectangle(data, entity);
    const ModTuning::CoverInfo* tuning = CoverTuning();
    const float spacing = tuning != nullptr && tuning->coverSpotSpacing > 0.0f
                              ? tuning->coverSpotSpacing
                              : kDefaultSpotSpacing;
    const Math::Vector2f box = SimBoxHalfExtents(entity);
    const float hx = box.x;
    const float hz = box.y;
    // A box far larger than any object would lay out an unbounded number of spots.
    constexpr float kMaxSpotsPerSide = 1024.0f;
    // The number of whole gaps that fit along the side, one less than the number of spots. With hx
    // 2.3 and spacing 1, floor(4.6) is 4, giving five spots from -2 to 2. The computed value must
    // stay the first argument of std::min: a NaN there is returned unchanged and reaches the test
    // below, while in second place it would be replaced by the cap.
    const float nx = std::min(std::floor(hx * (1.0f / spacing) * 2.0f), kMaxSpotsPerSide);
    const float nz = std::min(std::floor(hz * (1.0f / spacing) * 2.0f), kMaxSpotsPerSide);
    // Written as negated comparisons so that NaN is turned away along with negative counts, before
    // `row` converts the count to an integer.
    if (!(nx >= 0.0f) || !(nz >= 0.0f))
    {
        return 0;
    }
    size_t placed = 0;
    // Counts a spot only when it lies in the cover rectangle and the manager kept it. With the
    // default growth of 1.5 both row offsets, 0.1 and 1.0, fall inside the grown box unless the
    // cover box offset shifts it away.
    const auto add = [&](float a, float b)
    {
        const Math::Vector2f p = LocalToWorld(entity, a, b);
        if (Math::IsPointInOrientedRect(p, rect) &&
            manager.AddObjectSpot(entity.GetID(), p, data.coverType))
        {
            ++placed;
        }
    };
    // Lays count + 1 spots centred on the side. `across` picks which coordinate varies: the
    // lateral one for the rows behind and in front, the forward one for the rows left and right.
    const auto row = [&](float count, float fixed, bool across)
    {
        float along = -(count * spacing * 0.5f);
        for (int32_t k = 0; k <= static_cast<int32_t>(count); ++k, along += spacing)
        {
            across ? add(along, fixed) : add(fixed, along);
        }
    };
    // Lengthwise spots go along the longer sides only. Half extents 3 by 1 get the rows behind and
    // in front, 1 by 3 those left and right, and a square box gets none, since both strict
    // comparisons fail.
    const bool lengthwise = data.info->lengthwiseSpots;
    if (!(lengthwise && !(hx > hz)))
    {
        row(nx, -(hz + offset), true);
        row(nx, hz + offset, true);
    }
    if (lengthwise && !(hz > hx))
    {
        return placed;
    }
    row(nz, -(hx + offset), false);
    row(nz, hx + offset, false);
    return placed;
}

// The countdown starts at the lowest bit of the entity id, which spreads deep cover announcements
// over two steps: object 6 announces on its first step, object 7 on its second.
ObjCoverExt::ObjCoverExt(EntityController& controller)
    : EntityExtension(controller, EXTF_None),
      m_updateCountdown(static_cast<int32_t>(GetEntity().GetID() & 1u))
{
}

// Detaches from the controller so that it keeps no pointer to a destroyed observer.
ObjCoverExt::~ObjCoverExt()
{
    ObserveConstruction(false);
}

std::unique_ptr<Extension> ObjCoverExt::Make(EntityController& controller,
                                             const EntityExtensionEntry&)
{
    return std::make_unique<ObjCoverExt>(controller);
}

ObjCoverExt* ObjCoverExt::Of(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr ? ExtensionCast<ObjCoverExt*>(controller->QI(EXTID_ObjCover))
                                 : nullptr;
}

int32_t ObjCoverExt::GetExtensionID() const
{
    return EXTID_ObjCover;
}

// Evaluated afresh from the dynamics, the enable count and the requirement flag, with no stored
// result. A move result of 0 counts as moving, and it is consulted only for movable objects. Being
// alive is not part of the test.
bool ObjCoverExt::IsCoverActive() const
{
    const Entity& entity = GetEntity();
    const EntityDynamics* dynamics =
        entity.GetController() != nullptr ? entity.GetController()->GetDynamics() : nullptr;
    if (GetObjectCoverData(entity).movable && dynamics != nullptr && dynamics->GetMoveResult() == 0)
    {
        return false;
    }
    // The count starts at 1, so one disabling action brings it to 0 and ends the cover. Two
    // overlapping actions bring it to -1, and both must stop before the cover returns.
    return m_enableCount > 0 && m_coverEnabled;
}

bool ObjCoverExt::IsLiveObjectCover() const
{
    return GetEntity().HasEntityFlag(Entity::EF_Alive) &&
           GetObjectCoverData(GetEntity()).isObjectCover;
}

// Does nothing when the spots are already placed, so repeated calls add no duplicates. Without a
// manager the flag stays false and a later call can still place them.
void ObjCoverExt::PlaceSpots()
{
    CoverSpotManager* manager = CoverSpotManager::Installed();
    if (m_spotsPlaced || manager == nullptr)
    {
        return;
    }
    AddObjectSpots(*manager, GetEntity());
    GetEntity().UpdateCollisionProxy();
    // Remembered because a movable object may be elsewhere when its spots are removed. The flag
    // below is set even if no spot was accepted: it records that the layout ran, not that spots
    // exist.
    m_spotsPosition = GetEntity().GetPosition2D();
    m_spotsPlaced = true;
}

void ObjCoverExt::RemoveSpots()
{
    CoverSpotManager* manager = CoverSpotManager::Installed();
    if (!m_spotsPlaced)
    {
        return;
    }
    if (manager != nullptr)
    {
        // Uses the position stored at placement, not the current one, since the manager looks for
        // the spots around the place where they were added.
        manager->RemoveObjectSpots(m_spotsPosition, SpotReach(GetEntity()), GetEntity().GetID());
    }
    GetEntity().UpdateCollisionProxy();
    // Cleared even when no manager is installed, so the next PlaceSpots starts anew.
    m_spotsPlaced = false;
}

// Can be called at any time and as often as wanted: PlaceSpots and RemoveSpots return early when
// there is nothing to change. The animator state, by contrast, is set on each call, changed or
// not.
void ObjCoverExt::UpdateCoverState()
{
    const bool active = IsCoverActive();
    const ObjectCoverData data = GetObjectCoverData(GetEntity());
    if (data.info != nullptr && data.info->stateMachineName.IsValid())
    {
        AnimatorDispatch::Instance().SetState(
            GetEntity().GetID(), data.info->stateMachineName,
            active ? data.info->coverEnabledState : data.info->coverDisabledState, 0.0f);
    }
    if (active)
    {
        PlaceSpots();
    }
    else
    {
        RemoveSpots();
    }
}

void ObjCoverExt::ChangeEnableCount(int32_t delta)
{
    m_enableCount += delta;
    UpdateCoverState();
}

// Asked once, when creation finishes, to decide whether the extension needs the per-step event.
// New work under SE_Execute must be reflected here, or objects without the present conditions
// would not enable it.
bool ObjCoverExt::NeedsExecution() const
{
    const ObjectCoverData data = GetObjectCoverData(GetEntity());
    return data.movable ||
           (data.info != nullptr && (data.info->hasRequirements || data.info->deepCover));
}

void ObjCoverExt::CheckRequirements()
{
    const ObjectCoverData data = GetObjectCoverData(GetEntity());
    if (data.info == nullptr)
    {
        return;
    }
    // Only the list that leads out of the current state is checked. After a switch the next check
    // reads the other list, so if both lists are met at once the cover alternates from check to
    // check.
    const PrerequisiteList& list =
        m_coverEnabled ? data.info->coverDisableRequirements : data.info->coverEnableRequirements;
    if (!CheckPrerequisiteListForOwner(list, GetEntity().GetBlueprint(),
                                       ConstOwnerPointer(&GetEntity()), Prerequisite::kReasonAll))
    {
        return;
    }
    m_coverEnabled = !m_coverEnabled;
    UpdateCoverState();
}

// The countdown gives a rhythm of two steps: at 0 the object announces itself, the value becomes 2
// and drops to 1, the next step takes it to 0, and the step after that announces again.
void ObjCoverExt::AnnounceDeepCover()
{
    if (m_updateCountdown <= 0)
    {
        const ObjectCoverData data = GetObjectCoverData(GetEntity());
        if (data.info == nullptr)
        {
            return;
        }
        // The filter accepts nobody while the cover is inactive, so no separate test is needed
        // here.
        const ObjectCoverFilter filter(GetEntity());
        AreaInfo area;
        area.kind = AreaInfo::AK_Circle;
        // The circle limits the search by the forward scale of the cover box; the filter then
        // narrows the entities found to the oriented cover rectangle.
        area.outerRadius = data.info->coverBox.scale[1];
        EntityGroupTemp inside;
        CollectEntitiesInArea(filter, inside, area, GetEntity().GetPosition(),
                              GetEntity().GetHeading());
        for (Entity* soldier : inside)
        {
            if (CoverExt* cover = CoverExt::Of(*soldier))
            {
                cover->AddNearbyCoverObject(GetEntity().GetID());
            }
        }
        m_updateCountdown = 2;
    }
    --m_updateCountdown;
}

// The flag keeps attaching and detaching paired, so a repeated request is harmless and callers
// need not know the current state.
void ObjCoverExt::ObserveConstruction(bool observe)
{
    if (observe == m_observingConstruction)
    {
        return;
    }
    if (observe)
    {
        GetController().AttachModObserver(this, ModEvent_StructureNotify);
    }
    else
    {
        GetController().DetachModObserver(this);
    }
    m_observingConstruction = observe;
}

void ObjCoverExt::OnModEvent(const ModEvent& event)
{
    const auto* notice = dynamic_cast<const StructureNotifyEvent*>(&event);
    if (notice == nullptr || notice->notifyCode != 0)
    {
        return;
    }
    // The wait ends with the first matching notice. The spots are then laid, and UpdateCoverState
    // takes them away again at once if the cover is not active.
    ObserveConstruction(false);
    PlaceSpots();
    UpdateCoverState();
}

void ObjCoverExt::OnEvent(const SimEvent& event)
{
    EntityExtension::OnEvent(event);
    Entity& entity = GetEntity();
    switch (event.code)
    {
        case SimEvent::SE_Placed:
            // Movable objects are left out here: their spots follow from UpdateCoverState in the
            // per-step event.
            if (entity.HasEntityFlag(Entity::EF_Alive) && !GetObjectCoverData(entity).movable)
            {
                if (!IsEntityUnderConstruction(entity))
                {
                    PlaceSpots();
                    UpdateCoverState();
                }
                else
                {
                    ObserveConstruction(true);
                }
            }
            break;
        case SimEvent::SE_Removed:
            // An object can be removed before its construction ends, so the wait is ended here
            // too.
            ObserveConstruction(false);
            RemoveSpots();
            break;
        case SimEvent::SE_Killed:
            RemoveSpots();
            break;
        case SimEvent::SE_Execute:
        {
            const ObjectCoverData data = GetObjectCoverData(entity);
            if (data.info == nullptr)
            {
                break;
            }
            // Comes before the other two steps because it can flip m_coverEnabled, which both read
            // through IsCoverActive. An object under construction keeps its present setting.
            if (data.info->hasRequirements && !IsEntityUnderConstruction(entity))
            {
                CheckRequirements();
            }
            if (data.movable)
            {
                UpdateCoverState();
            }
            if (data.info->deepCover)
            {
                AnnounceDeepCover();
            }
            break;
        }
        case SimEvent::SE_CreationFinished:
            if (NeedsExecution())
            {
                GetController().EnableExtensionExecute(EXTID_ObjCover);
            }
            break;
        case SimEvent::SE_GameLoaded:
            // The world's spots are not saved: lay out what the saved state had placed.
            if (m_spotsPlaced)
            {
                if (CoverSpotManager* manager = CoverSpotManager::Installed())
                {
                    // Calls the manager directly because the loaded m_spotsPlaced is already true
                    // and PlaceSpots would return early. Removing first keeps the spots from
                    // doubling if the manager still holds some for this object.
                    manager->RemoveObjectSpots(m_spotsPosition, SpotReach(entity), entity.GetID());
                    AddObjectSpots(*manager, entity);
                }
            }
            // Nor is the wait for the end of construction: an object still being built waits
            // again.
            else if (entity.IsAliveAndSpawned() && !GetObjectCoverData(entity).movable &&
                     IsEntityUnderConstruction(entity))
            {
                ObserveConstruction(true);
            }
            break;
        default:
            break;
    }
}

void ObjCoverExt::GetSyncToken(CRCBlock& block) const
{
    // The keys are static, so each name is looked up once and reused by later calls.
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("Type: ObjCoverExt");
    static const Dictionary::Key s_placed = keyedCRCEntry::s_dictionary.GetKey("CoverSpotsPlaced");
    static const Dictionary::Key s_x = keyedCRCEntry::s_dictionary.GetKey("PosSpotsAdded.x");
    static const Dictionary::Key s_z = keyedCRCEntry::s_dictionary.GetKey("PosSpotsAdded.z");
    static const Dictionary::Key s_ticks = keyedCRCEntry::s_dictionary.GetKey("TicksSinceCreation");
    static const Dictionary::Key s_tick =
        keyedCRCEntry::s_dictionary.GetKey("UpdateActiveCoverTick");
    EntityExtension::GetSyncToken(block);
    PushCRCSection(block, s_section);
    AddCRCValues(block, CRCField{s_placed, m_spotsPlaced}, CRCField{s_x, m_spotsPosition.x},
                 CRCField{s_z, m_spotsPosition.y}, CRCField{s_ticks, m_ticksSinceCreation},
                 CRCField{s_tick, m_updateCountdown});
    PopCRCSection(block);
}

// The order of the writes is the format: LoadExt reads the same fields in the same order. A new
// field belongs at the end, with a higher chunk version and a default for older data.
void ObjCoverExt::SaveExt(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("OCVX", 2);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteBool(m_spotsPlaced);
    out.WriteFloat(m_spotsPosition.x);
    out.WriteFloat(m_spotsPosition.y);
    out.WriteUInt32(m_ticksSinceCreation);
    out.WriteInt32(m_updateCountdown);
    out.WriteInt32(m_enableCount);
    out.WriteBool(m_coverEnabled);
    chunky.PopChunk();
}

// Reads everything into locals, closes the chunk and checks the values before touching a member,
// so rejected data leaves this class's fields as they were.
bool ObjCoverExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (!EntityExtension::LoadExt(chunky, version))
    {
        return false;
    }
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk("OCVX", 2);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const bool placed = in.ReadBool();
    const float x = in.ReadFloat();
    const float z = in.ReadFloat();
    const uint32_t ticks = in.ReadUInt32();
    const int32_t countdown = in.ReadInt32();
    const int32_t enableCount = in.ReadInt32();
    // Version 1 data ends before this flag, so reading it there would run past the fields; the
    // cover counts as enabled instead.
    const bool coverEnabled = header.GetVersion() >= 2 ? in.ReadBool() : true;
    chunky.PopChunk();
    // An object that has not placed spots saves the largest float as its position, which is finite
    // and passes; infinities and NaN are refused. The countdown bounds enclose the values 0 to 2
    // that AnnounceDeepCover works with.
    if (header.GetVersion() < 1 || header.GetVersion() > 2 || !std::isfinite(x) ||
        !std::isfinite(z) || countdown < -1 || countdown > 2)
    {
        return false;
    }
    m_spotsPlaced = placed;
    m_spotsPosition = {x, z};
    m_ticksSinceCreation = ticks;
    m_updateCountdown = countdown;
    m_enableCount = enableCount;
    m_coverEnabled = coverEnabled;
    return true;
}

// Needs the extension as well as the blueprint data, because the active state lives in the
// extension. The rectangle is computed last, after the cheaper reasons to refuse.
bool GivesCoverAt(const Math::Vector2f& point, const Entity* entity)
{
    if (entity == nullptr)
    {
        return false;
    }
    const ObjectCoverData data = GetObjectCoverData(*entity);
    const ObjCoverExt* ext = ObjCoverExt::Of(*entity);
    if (!data.isObjectCover || ext == nullptr || !ext->IsCoverActive())
    {
        return false;
    }
    return Math::IsPointInOrientedRect(point, ComputeCoverRectangle(data, *entity));
}

void GatherCoverObjectsAt(const Math::Vector2f& point, std::vector<const Entity*>& out)
{
    const ModTuning::CoverInfo* tuning = CoverTuning();
    if (g_World == nullptr)
    {
        return;
    }
    // The radius only selects candidates; GivesCoverAt decides. An object that the query does not
    // return is not considered, even if its rectangle would reach the point.
    const float radius = tuning != nullptr ? tuning->coverSearchRadius : kDefaultSearchRadius;
    std::vector<CollisionSystem::Hit> hits;
    g_World->GetCollisionSystem().QueryEntities(
        Math::Circlef{point, radius}, ModGatherCollisionAttributes::CA_ObjCover, hits, nullptr);
    // Makes room for the case that every hit gives cover; entries already in `out` stay in front.
    out.reserve(out.size() + hits.size());
    for (const CollisionSystem::Hit& hit : hits)
    {
        if (GivesCoverAt(point, hit.entity))
        {
            out.push_back(hit.entity);
        }
    }
}

// Takes a snapshot: the active state and the rectangle are settled here, once, so that Accept
// costs little per entity. If the object moves or its cover changes, a new filter is needed.
ObjectCoverFilter::ObjectCoverFilter(const Entity& object)
{
    const ObjectCoverData data = GetObjectCoverData(object);
    const ObjCoverExt* ext = ObjCoverExt::Of(object);
    if (data.isObjectCover && ext != nullptr && ext->IsCoverActive())
    {
        m_object = &object;
        m_rect = ComputeCoverRectangle(data, object);
    }
}

bool ObjectCoverFilter::Accept(const Entity* entity) const
{
    // A null m_object marks an object without active cover and must be tested before m_rect, which
    // is not filled in that case.
    return m_object != nullptr && entity != nullptr && entity->IsAliveAndSpawned() &&
           CoverExt::Of(*entity) != nullptr &&
           Math::IsPointInOrientedRect(entity->GetPosition2D(), m_rect);
}

uint32_t ObjectCoverFilter::GetQueryMask() const
{
    return ModGatherCollisionAttributes::CA_Health;
}
