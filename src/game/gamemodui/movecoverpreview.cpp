/*
 * Turns an aimed squad move into ground icons by passing data between a frame side and a world
 * side. Update builds quads from the placements already stored and publishes the aimed move,
 * Compute answers the published move with new placements, and Render draws what Update built, so
 * an icon trails the pointer by at least one Compute. Confirm only drops a flag, which the next
 * Update that runs consumes to freeze the current icons and blink them. The classes at the end
 * answer both sides' questions from the game world and the interface.
 */
#include "game/gamemodui/movecoverpreview.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/base/crc.h"
#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/scopedcontrollogdisabler.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/math/matrix.h"
#include "engine/math/vector2helpers.h"
#include "game/gamemod/simulation/cover/coverext.h"
#include "game/gamemod/simulation/cover/coverqueries.h"
#include "game/gamemod/simulation/cover/objcoverext.h"
#include "game/gamemod/simulation/dynamics/worldbounds.h"
#include "game/gamemod/simulation/extensions/squadformationext.h"
#include "game/gamemod/simulation/formation/formationplacement.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/coverextinfo.h"
#include "game/gamemod/simulation/propertybags/coverinfo.h"
#include "game/gamemod/simulation/queries/squadleaderqueries.h"
#include "game/gamemodui/uianimator.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uiworld.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/simvis/animatorvisual.h"

namespace
{
using Lock = std::lock_guard<Plat::RecursiveMutex>;

// Capacity reserved for the icon and placement lists, not a limit: a larger squad makes them grow.
constexpr size_t kInPlace = 16;
constexpr size_t kReservedCoverObjects = 8;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
constexpr float kPi = 3.14159265358979323846f;

// Feeds the raw bits of the components, so 0.0 and -0.0 count as different; the cost is one
// needless replacement of the stored query.
void AddVector(const Math::Vector3f& v, CRC& state)
{
    CRC::AddUInt32(&v.x, state);
    CRC::AddUInt32(&v.y, state);
    CRC::AddUInt32(&v.z, state);
}

// Ids enter in list order, so a reordered selection counts as a new query.
void AddIds(const std::vector<uint32_t>& ids, CRC& state)
{
    for (const uint32_t id : ids)
    {
        CRC::AddUInt32(&id, state);
    }
}

float Dot3(const Math::Vector3f& a, const Math::Vector3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Math::Vector3f Add3(const Math::Vector3f& a, const Math::Vector3f& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Math::Vector3f Sub3(const Math::Vector3f& a, const Math::Vector3f& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Math::Vector3f Scale3(const Math::Vector3f& a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}

// Compares exactly, because an undragged facing arrives as a stored zero and not as the result of
// arithmetic.
bool IsZero(const Math::Vector3f& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}
}  // namespace

// Leaves the checksum field itself out, so the result is the same before and after that field is
// filled.
uint32_t ComputeCoverPreviewChecksum(const CoverPreviewQuery& query)
{
    CRC state;
    CRC::AddUInt32(&query.hovered, state);
    AddVector(query.target, state);
    AddVector(query.facing, state);
    AddIds(query.subSelection, state);
    AddIds(query.selected, state);
    return state.crc;
}

MoveCoverPreview::MoveCoverPreview(CoverPreviewScene& scene) : m_scene(scene)
{
    m_current.reserve(kInPlace);
    m_coverObjects.reserve(kReservedCoverObjects);
    m_confirmed.reserve(kInPlace);
    m_placements.reserve(kInPlace);
    // Gives the empty query its real checksum, so first frames without a target compare equal and
    // replace nothing.
    m_query.checksum = ComputeCoverPreviewChecksum(m_query);
}

MoveCoverPreview::~MoveCoverPreview() = default;

// The order matters: the live icons are built first, then a confirm is taken, then the blink is
// aged. A confirm therefore copies icons built in this same call.
void MoveCoverPreview::Update(float elapsed, const CoverPreviewFrame& frame)
{
    // Leaving here also keeps a waiting confirm unconsumed and halts the blink timer; both carry
    // on from there once the preview may run again.
    if (m_enable.load() < 1 || m_scene.IsPointerOverUI())
    {
        return;
    }

    // Stays empty without a target. Compute then ends without placements, which takes the live
    // icons off the ground at the following Update.
    CoverPreviewQuery query;
    if (frame.hasTarget)
    {
        // Clamped before the checksum is taken, so pointer moves beyond the border that clamp to
        // the same point are not a new query.
        query.target = m_scene.ClampPositionToWorld(frame.target);
        query.facing = frame.facing;
        query.hovered = frame.hovered;
        query.subSelection = frame.subSelection;
        query.selected = frame.selected;
    }
    query.checksum = ComputeCoverPreviewChecksum(query);

    m_current.clear();
    m_coverObjects.clear();
    {
        // One lock spans reading the last result and publishing the next question, so Compute gets
        // the query and the blinking flag as a matching pair.
        Lock lock(m_mutex);
        for (const CoverPreviewPlacement& placement : m_placements)
        {
            // A cover type without an icon name makes no quad; that includes type -1, a member
            // standing in no cover.
            if (!m_scene.PreviewIconName(placement.coverType, placement.objectCover).empty())
            {
                m_current.push_back(MakeIcon(placement));
            }
            if (placement.coverObject != 0 && m_scene.HasObjectCover(placement.coverObject))
            {
                // Several members can share one object. It is entered once, with the cover type of
                // the first of them, so a confirm flashes it once.
                const auto known = std::find_if(m_coverObjects.begin(), m_coverObjects.end(),
                                                [&](const std::pair<uint32_t, int32_t>& entry)
                                                { return entry.first == placement.coverObject; });
                if (known == m_coverObjects.end())
                {
                    m_coverObjects.emplace_back(placement.coverObject, placement.coverType);
                }
            }
        }
        if (query.checksum != m_query.checksum)
        {
            m_query = std::move(query);
        }
        // Set before the confirm below is handled, so a blink that starts or ends in this call
        // reaches Compute only after the next Update.
        m_blinking = !m_confirmed.empty();
    }

    // Confirm stores 0, and the exchange reads it and puts 1 back in one step, so a request is
    // taken once and several between two frames count as one.
    if (m_confirm.exchange(1) == 0)
    {
        // Replaces the icons of a blink still running. From here on showOnConfirm decides
        // visibility, so a cover type can show while aiming and not blink, or the reverse.
        m_confirmed = m_current;
        for (CoverPreviewIcon& icon : m_confirmed)
        {
            icon.shown = icon.showOnConfirm;
        }
        for (const auto& [entity, coverType] : m_coverObjects)
        {
            if (m_scene.HasObjectCover(entity))
            {
                m_scene.FlashCoverObject(entity, coverType);
            }
        }
        m_blinkTimer = kCoverPreviewBlinkSeconds;
    }

    if (!m_confirmed.empty())
    {
        const float before = m_blinkTimer;
        m_blinkTimer = before - elapsed;
        // The emptied list, not the timer, is what later calls take as the end of the blink.
        if (m_blinkTimer <= 0.0f)
        {
            m_confirmed.clear();
            m_blinkTimer = 0.0f;
        }
        else
        {
            // The phase uses the time left before this frame's step, so a blink starts at phase 0,
            // fully opaque. A phase lasts a quarter of a second: with 1.7 s left, (2.0 - 1.7) * 4
            // = 1.2 gives phase 1 and alpha 128; with 1.4 s left, 2.4 gives phase 2 and alpha 255.
            const auto phase =
                static_cast<int64_t>(std::floor((kCoverPreviewBlinkSeconds - before) * 4.0f));
            const uint32_t alpha = (phase % 2 == 0) ? 255u : 128u;
            for (CoverPreviewIcon& icon : m_confirmed)
            {
                for (RenderProxy::Vertex& vertex : icon.vertices)
                {
                    // Replaces only the top byte, the alpha, and keeps the other three.
                    vertex.colour = (vertex.colour & 0x00FFFFFFu) | (alpha << 24);
                }
            }
        }
    }
}

// Builds a square two units wide around the placement from its first and third basis rows. At x 10
// and z 20 with the default basis, the corners lie at (9, 19), (9, 21), (11, 19) and (11, 21).
CoverPreviewIcon MoveCoverPreview::MakeIcon(const CoverPreviewPlacement& placement) const
{
    const Math::Vector3f& r0 = placement.transform.rows[0];
    const Math::Vector3f& r2 = placement.transform.rows[2];
    const Math::Vector3f& p = placement.transform.position;
    const std::array<Math::Vector3f, 4> corners{Sub3(Sub3(p, r0), r2), Add3(Sub3(p, r0), r2),
                                                Sub3(Add3(p, r0), r2), Add3(Add3(p, r0), r2)};
    // u runs along the third row and v along the first. For object cover the v = 1 edge is
    // therefore the one nearest the object, because QuarterTurnAt points the first row at it.
    constexpr std::array<std::array<float, 2>, 4> kUV{
        {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}}};
    std::array<RenderProxy::Vertex, 4> quad{};
    for (size_t i = 0; i < corners.size(); ++i)
    {
        quad[i].x = corners[i].x;
        quad[i].z = corners[i].z;
        // Each corner samples the terrain by itself, so the quad follows a slope; the height in
        // the placement is not used.
        quad[i].y = m_scene.TerrainHeight(corners[i].x, corners[i].z) + kCoverPreviewIconLift;
        quad[i].colour = kOpaqueWhite;
        quad[i].u = kUV[i][0];
        quad[i].v = kUV[i][1];
    }
    CoverPreviewIcon icon;
    icon.texture = m_scene.PreviewIconTexture(placement.coverType, placement.objectCover);
    // Two triangles that share the diagonal between corners 1 and 2, listed so that both wind the
    // same way.
    icon.vertices = {quad[0], quad[1], quad[2], quad[3], quad[2], quad[1]};
    icon.shown = placement.shown;
    icon.showOnConfirm = placement.showOnConfirm;
    return icon;
}

// Works on copies taken under the lock and clears the old placements first, so each early return
// leaves an empty preview and not a stale one.
void MoveCoverPreview::Compute(const CoverPreviewWorld& world)
{
    CoverPreviewQuery query;
    bool blinking = false;
    {
        Lock lock(m_mutex);
        query = m_query;
        blinking = m_blinking;
        m_placements.clear();
    }

    // An entity can vanish between the frame that stored its id and this call; one missing id
    // drops the whole preview.
    for (const uint32_t id : query.subSelection)
    {
        if (!world.EntityExists(id))
        {
            return;
        }
    }
    for (const uint32_t id : query.selected)
    {
        if (!world.EntityExists(id))
        {
            return;
        }
    }
    if (!world.LocalPlayerControlsAllEntities(query.selected))
    {
        return;
    }

    // The first entity with a posture names the squad; entities ahead of it are passed over. After
    // that, each further entity must belong to the same squad, whether it has a posture or not, or
    // the preview ends. 0 means not found yet.
    uint32_t squad = 0;
    for (const uint32_t id : query.subSelection)
    {
        if (squad == 0)
        {
            if (world.HasPosture(id))
            {
                squad = world.SquadOf(id);
                if (squad == 0)
                {
                    return;
                }
            }
        }
        else if (world.SquadOf(id) != squad)
        {
            return;
        }
    }
    if (squad == 0)
    {
        return;
    }

    // Frozen during a blink, so the id keeps naming the squad previewed as the blink began, and
    // LayoutPlacements can tell it from a squad aimed afterwards.
    if (!blinking)
    {
        Lock lock(m_mutex);
        m_previewedSquad = squad;
    }

    // A hovered entity that is no longer alive and spawned is treated as none, and a target
    // outside the world is passed as no point.
    const uint32_t hovered =
        (query.hovered != 0 && world.IsAliveAndSpawned(query.hovered)) ? query.hovered : 0;
    const bool inside = world.IsPointInsideWorld(query.target);
    if (world.SquadDefaultCommand(squad, hovered, inside ? &query.target : nullptr) !=
        kCoverPreviewMoveCommand)
    {
        return;
    }

    // Flattened to the ground plane: the second component of these 2D vectors is world z. A zero
    // facing tells LayoutPlacements to choose the direction itself.
    Math::Vector2f facing;
    if (!IsZero(query.facing))
    {
        Math::Vector2NormalizeSafe(Math::Vector2f{query.facing.x, query.facing.z}, facing);
    }
    LayoutPlacements(world, squad, {query.target.x, query.target.z}, facing);
}

// Appends to the list that Compute has just emptied. The final loop, which hides the icons, relies
// on the list holding this squad only.
void MoveCoverPreview::LayoutPlacements(const CoverPreviewWorld& world, uint32_t squad,
                                        const Math::Vector2f& target, const Math::Vector2f& facing)
{
    // Chosen by priority: the dragged facing, else towards the threats, else the way from the
    // squad to the target.
    Math::Vector2f direction;
    const float length = std::sqrt(facing.x * facing.x + facing.y * facing.y);
    if (length > 0.0f)
    {
        direction = {facing.x / length, facing.y / length};
    }
    else if (!world.ThreatDirection(squad, target, direction))
    {
        const Math::Vector2f from = world.SquadPosition(squad);
        Math::Vector2NormalizeSafe(Math::Vector2f{target.x - from.x, target.y - from.y}, direction);
    }

    std::vector<std::pair<uint32_t, Math::Vector2f>> layout;
    if (!world.LayoutSquad(squad, target, direction, layout))
    {
        return;
    }

    bool blinking = false;
    uint32_t previewed = 0;
    {
        Lock lock(m_mutex);
        blinking = m_blinking;
        previewed = m_previewedSquad;
    }
    // Live icons would compete with the blinking ones of the same squad, so they are hidden;
    // another squad's preview shows as usual.
    const bool hideForConfirm = blinking && previewed == squad;

    bool anyInCover = false;
    for (const uint32_t member : world.SquadMembers(squad))
    {
        // A member without a laid-out position gets no placement, for example one that LayoutSquad
        // left out as not alive and spawned.
        const auto placed = std::find_if(layout.begin(), layout.end(),
                                         [&](const std::pair<uint32_t, Math::Vector2f>& entry)
                                         { return entry.first == member; });
        if (placed == layout.end())
        {
            continue;
        }
        const Math::Vector2f at = placed->second;
        const CoverPreviewCover cover = world.CoverAt(at);
        const CoverPreviewTypeFlags flags = world.TypeFlags(cover.type);
        CoverPreviewPlacement placement;
        placement.shown = flags.showPreviewIcon && !hideForConfirm;
        placement.showOnConfirm = flags.showPreviewIconOnConfirm;
        placement.coverType = cover.type;
        placement.objectCover = cover.object;
        placement.coverObject = cover.object ? cover.objectId : 0;
        // Only object cover turns the icon; otherwise the basis stays aligned to the world axes.
        if (cover.object)
        {
            placement.transform.rows = QuarterTurnAt(cover, at);
        }
        // The height stays 0, since MakeIcon reads the terrain under each corner.
        placement.transform.position = {at.x, 0.0f, at.y};
        {
            Lock lock(m_mutex);
            m_placements.push_back(placement);
        }
        if (cover.type >= 0 && world.LeaderSafeInCover(squad, cover.type))
        {
            anyInCover = true;
        }
    }

    // One member in cover that the leader's table rates above 0 keeps the icons of the whole
    // squad. With none the live icons are hidden, but showOnConfirm is untouched, so a confirm can
    // still blink them.
    if (!anyInCover)
    {
        Lock lock(m_mutex);
        for (CoverPreviewPlacement& placement : m_placements)
        {
            placement.shown = false;
        }
    }
}

std::array<Math::Vector3f, 3> MoveCoverPreview::QuarterTurnAt(const CoverPreviewCover& cover,
                                                              const Math::Vector2f& position)
{
    const CoverPreviewTransform& object = cover.objectTransform;
    const Math::Vector3f offset = Sub3({position.x, 0.0f, position.y}, object.position);
    const float x = Dot3(offset, object.rows[0]);
    const float z = Dot3(offset, object.rows[2]);

    // Stays 0 on the -x side, where neither test below holds: from there the object's first row
    // already points at the object.
    float angle = 0.0f;
    if (cover.halfWidth > 0.0f)
    {
        // The rectangle's diagonals, z = x * slope and z = -x * slope in the object's own axes,
        // cut the ground into four sides. With half width 2 and half depth 1 the slope is 0.5. A
        // member at local (3, 0.5) is below 1.5 and above -1.5, so it is on the +x side and gets
        // pi; one at (0.5, 2) is above both 0.25 and -0.25, so it is on the +z side and gets pi /
        // 2.
        const float slope = cover.halfDepth / cover.halfWidth;
        const bool belowRising = z < x * slope;
        const bool aboveFalling = z >= -x * slope;
        if (belowRising && aboveFalling)
        {
            angle = kPi;
        }
        else if (belowRising)
        {
            angle = -kPi / 2.0f;
        }
        else if (aboveFalling)
        {
            angle = kPi / 2.0f;
        }
    }
    else
    {
        // A degenerate object has no sides to tell apart: the member faces it from the front.
        angle = 0.0f;
    }

    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // The rows of a turn about the vertical axis. Multiplied with the object's rows, they make the
    // first row of the result point from the member's side to the object: on the +x side it is the
    // object's first row negated, on the +z side its third row negated.
    const std::array<Math::Vector3f, 3> turn{
        Math::Vector3f{c, 0.0f, -s}, Math::Vector3f{0.0f, 1.0f, 0.0f}, Math::Vector3f{s, 0.0f, c}};
    std::array<Math::Vector3f, 3> out{};
    for (size_t i = 0; i < 3; ++i)
    {
        out[i] = Add3(Add3(Scale3(object.rows[0], turn[i].x), Scale3(object.rows[1], turn[i].y)),
                      Scale3(object.rows[2], turn[i].z));
    }
    return out;
}

void MoveCoverPreview::Render()
{
    if (m_enable.load() < 1 || m_scene.IsPointerOverUI())
    {
        return;
    }
    // Needs no lock, because Compute never touches these two lists. Confirmed icons are drawn
    // after the live ones.
    for (const std::vector<CoverPreviewIcon>* icons : {&m_current, &m_confirmed})
    {
        for (const CoverPreviewIcon& icon : *icons)
        {
            if (icon.shown)
            {
                m_scene.DrawTriangles(icon.texture, icon.vertices.data(),
                                      static_cast<uint32_t>(icon.vertices.size()));
            }
        }
    }
}

// Hands out a copy, since the stored query can be replaced as soon as the lock is released.
CoverPreviewQuery MoveCoverPreview::GetQuery() const
{
    Lock lock(m_mutex);
    return m_query;
}

std::vector<CoverPreviewPlacement> MoveCoverPreview::GetPlacements() const
{
    Lock lock(m_mutex);
    return m_placements;
}

uint32_t MoveCoverPreview::GetPreviewedSquad() const
{
    Lock lock(m_mutex);
    return m_previewedSquad;
}

Inv::RefBase GetCoverPreviewIcon(int32_t coverType, bool objectCover)
{
    const ModTuning::CoverInfo* tuning = GetCoverTuningBag();
    // Type -1, a spot without cover, ends here with an invalid reference.
    if (tuning == nullptr || coverType < 0 ||
        static_cast<size_t>(coverType) >= tuning->coverTypes.size())
    {
        return Inv::RefBase();
    }
    const std::string& name = tuning->GetPreviewIcon(static_cast<uint32_t>(coverType), objectCover);
    return MakeResourceRef(name.c_str());
}

// The game world's answers

namespace
{
constexpr int32_t kThreatWindowTicks = 40;

// Leaves water out, unlike GameCoverPreviewScene::TerrainHeight: cover is looked up on the ground
// itself, while the icons are lifted above standing water.
Math::Vector3f OnGround(const World& world, const Math::Vector2f& position)
{
    return {position.x,
            world.GetCollisionSystem().QueryTerrainHeight(position.x, position.y,
                                                          CollisionSystem::QT_All),
            position.y};
}
}  // namespace

GameCoverPreviewWorld::GameCoverPreviewWorld(const World& world, const Player* localPlayer)
    : m_world(world), m_rules(world, localPlayer)
{
}

// Keeps the invalid id away from the world's lookup; callers take null as no squad.
const Squad* GameCoverPreviewWorld::FindSquad(uint32_t id) const
{
    return id != Squad::InvalidID ? m_world.GetSquadFromID(id) : nullptr;
}

bool GameCoverPreviewWorld::EntityExists(uint32_t entity) const
{
    return m_rules.EntityExists(entity);
}

bool GameCoverPreviewWorld::LocalPlayerControlsAllEntities(std::span<const uint32_t> entities) const
{
    return m_rules.LocalPlayerControlsAllEntities(entities);
}

bool GameCoverPreviewWorld::HasPosture(uint32_t entity) const
{
    const Entity* found = entity != Entity::InvalidID ? m_world.GetEntityFromID(entity) : nullptr;
    return found != nullptr && found->GetBlueprint() != nullptr &&
           QueryPostureExtInfo(*found->GetBlueprint()) != nullptr;
}

// Looks the squad up and does not just pass its id on: an entity whose squad cannot be found
// counts as having none, and Compute then gives up.
uint32_t GameCoverPreviewWorld::SquadOf(uint32_t entity) const
{
    const Entity* found = entity != Entity::InvalidID ? m_world.GetEntityFromID(entity) : nullptr;
    return found != nullptr && FindSquad(found->GetSquadID()) != nullptr ? found->GetSquadID() : 0;
}

bool GameCoverPreviewWorld::IsAliveAndSpawned(uint32_t entity) const
{
    const Entity* found = entity != Entity::InvalidID ? m_world.GetEntityFromID(entity) : nullptr;
    return found != nullptr && found->IsAliveAndSpawned();
}

bool GameCoverPreviewWorld::IsPointInsideWorld(const Math::Vector3f& point) const
{
    return m_rules.IsPointInsideWorld(point);
}

int32_t GameCoverPreviewWorld::SquadDefaultCommand(uint32_t squad, uint32_t hovered,
                                                   const Math::Vector3f* point) const
{
    const uint32_t squads[] = {squad};
    return m_rules.SquadDefaultCommand(squads, hovered, point);
}

bool GameCoverPreviewWorld::ThreatDirection(uint32_t squad, const Math::Vector2f& target,
                                            Math::Vector2f& direction) const
{
    const Squad* found = FindSquad(squad);
    // Has to be a named local: it then lives until the return expression is evaluated and so
    // covers the enemy query.
    const ScopedControlLogDisabler unlogged;
    return found != nullptr && GetDirectionToEnemies(kThreatWindowTicks, *found, direction, target);
}

Math::Vector2f GameCoverPreviewWorld::SquadPosition(uint32_t squad) const
{
    const Squad* found = FindSquad(squad);
    if (found == nullptr)
    {
        return {};
    }
    const Math::Vector3f at = GetSquadPosition(*found);
    return {at.x, at.z};
}

bool GameCoverPreviewWorld::LayoutSquad(uint32_t squad, const Math::Vector2f& target,
                                        const Math::Vector2f& facing,
                                        std::vector<std::pair<uint32_t, Math::Vector2f>>& out) const
{
    // Cleared first, so a caller that gets false also gets an empty list.
    out.clear();
    const Squad* found = FindSquad(squad);
    if (found == nullptr || found->GetBlueprint() == nullptr ||
        QueryOfGroupType<SquadFormationExtInfo>(found->GetBlueprint()) == nullptr)
    {
        return false;
    }
    const SquadFormationExt* extension = SquadFormationExt::OfSquad(found);
    if (extension == nullptr)
    {
        return false;
    }
    const ScopedControlLogDisabler unlogged;
    // The cover under the target point alone picks the formation for the whole squad; the cover of
    // the single members is asked for afterwards, through CoverAt.
    const CoverAtPosition atTarget = GetCoverForPosition(OnGround(m_world, target));
    const int32_t coverType =
        atTarget.IsEmpty() ? CoverQueries::kNoCover : static_cast<int32_t>(atTarget.coverType);
    const FormationBag* formation = extension->GetFormationForCoverType(coverType);
    if (formation == nullptr)
    {
        return false;
    }
    // Members that are not alive and spawned are left out before the layout, so they take no
    // position in the formation.
    std::vector<const Entity*> members;
    for (const uint32_t id : found->GetMemberIDs())
    {
        const Entity* member = m_world.GetEntityFromID(id);
        if (member != nullptr && member->IsAliveAndSpawned())
        {
            members.push_back(member);
        }
    }
    FormationPlacement placement;
    PlaceNewGroupByElements(members, *formation, target, facing, placement);
    out.assign(placement.begin(), placement.end());
    return true;
}

std::vector<uint32_t> GameCoverPreviewWorld::SquadMembers(uint32_t squad) const
{
    return m_rules.SquadMembers(squad);
}

// Starts from the default answer, type -1 and no object, and fills in what the lookup finds. For
// terrain cover the transform and the half sizes stay at their defaults, and LayoutPlacements does
// not read them.
CoverPreviewCover GameCoverPreviewWorld::CoverAt(const Math::Vector2f& position) const
{
    CoverPreviewCover cover;
    const ScopedControlLogDisabler unlogged;
    const CoverAtPosition found = GetCoverForPosition(OnGround(m_world, position));
    if (found.IsEmpty())
    {
        return cover;
    }
    cover.type = static_cast<int32_t>(found.coverType);
    if (found.object != nullptr)
    {
        cover.object = true;
        cover.objectId = found.object->GetID();
        const Math::Matrix43f transform = found.object->GetTransform();
        // Rows 0 to 2 are the basis and row 3 is the position.
        for (int i = 0; i < 3; ++i)
        {
            cover.objectTransform.rows[static_cast<size_t>(i)] = transform.Row(i);
        }
        cover.objectTransform.position = transform.Row(3);
        const Math::OBB2f rectangle =
            ComputeCoverRectangle(GetObjectCoverData(*found.object), *found.object);
        cover.halfWidth = rectangle.extents[0];
        cover.halfDepth = rectangle.extents[1];
    }
    return cover;
}

// A missing leader, blueprint, cover extension or table entry reads as not safe, and so does a
// safety of exactly 0. LayoutPlacements then hides the live icons unless another member's cover
// type passes.
bool GameCoverPreviewWorld::LeaderSafeInCover(uint32_t squad, int32_t coverType) const
{
    const Squad* found = FindSquad(squad);
    const Entity* leader = found != nullptr ? FindLeaderEntityInGroup(*found) : nullptr;
    if (leader == nullptr || leader->GetBlueprint() == nullptr || coverType < 0)
    {
        return false;
    }
    const CoverExtInfo* info = QueryCoverExtInfo(*leader->GetBlueprint());
    if (info == nullptr || CoverExt::Of(*leader) == nullptr ||
        static_cast<size_t>(coverType) >= info->entries.size())
    {
        return false;
    }
    return info->entries[static_cast<size_t>(coverType)].safetyValue > 0.0f;
}

// A type outside the table gives both flags false, so a member in no cover shows nothing, neither
// while aiming nor on a confirm.
CoverPreviewTypeFlags GameCoverPreviewWorld::TypeFlags(int32_t coverType) const
{
    const ModTuning::CoverInfo* tuning = GetCoverTuningBag();
    if (tuning == nullptr || coverType < 0 ||
        static_cast<size_t>(coverType) >= tuning->coverTypes.size())
    {
        return {};
    }
    const CoverTypeInfo& info = tuning->coverTypes[static_cast<size_t>(coverType)];
    return {info.showPreviewIcon, info.showPreviewIconOnConfirm};
}

// The interface's side

GameCoverPreviewScene::GameCoverPreviewScene(const UIWorld& uiWorld, const World* world)
    : m_uiWorld(uiWorld), m_world(world)
{
}

// Without a movie manager there is no UI to be over, so the preview keeps running.
bool GameCoverPreviewScene::IsPointerOverUI() const
{
    const SFMovieManager* manager = SFMovieManager::Instance();
    return manager != nullptr && manager->IsPointerOverUI();
}

Math::Vector3f GameCoverPreviewScene::ClampPositionToWorld(const Math::Vector3f& point) const
{
    // Works on a copy. The leading :: of the call is needed, because the plain name would find
    // this member function and not the free one.
    Math::Vector3f clamped = point;
    ::ClampPositionToWorld(clamped);
    return clamped;
}

float GameCoverPreviewScene::TerrainHeight(float x, float z) const
{
    return m_world != nullptr ? m_world->GetCollisionSystem().QueryTerrainHeight(
                                    x, z, CollisionSystem::QT_All | CollisionSystem::QT_Water)
                              : 0.0f;
}

std::string GameCoverPreviewScene::PreviewIconName(int32_t coverType, bool object) const
{
    // A negative type is caught before the cast, which would turn -1 into 4294967295.
    const ModTuning::CoverInfo* tuning = GetCoverTuningBag();
    return tuning != nullptr && coverType >= 0
               ? tuning->GetPreviewIcon(static_cast<uint32_t>(coverType), object)
               : std::string();
}

Inv::RefBase GameCoverPreviewScene::PreviewIconTexture(int32_t coverType, bool object) const
{
    return GetCoverPreviewIcon(coverType, object);
}

// Asks the interface's mirror and not the simulation, so an object without a UI entity is left out
// of the flash.
bool GameCoverPreviewScene::HasObjectCover(uint32_t entity) const
{
    const UIEntity* found = m_uiWorld.FindUIEntity(entity);
    return found != nullptr && found->GetBlueprint() != nullptr &&
           QueryObjCoverExtInfo(*found->GetBlueprint()) != nullptr;
}

void GameCoverPreviewScene::FlashCoverObject(uint32_t entity, int32_t coverType)
{
    const ModTuning::CoverInfo* tuning = GetCoverTuningBag();
    const UIEntity* found = m_uiWorld.FindUIEntity(entity);
    if (tuning == nullptr || found == nullptr || found->GetAnimator() == nullptr || coverType < 0 ||
        static_cast<size_t>(coverType) >= tuning->coverTypes.size())
    {
        return;
    }
    const dca::Key action =
        tuning->coverTypes[static_cast<size_t>(coverType)].coverObjectFlashAction;
    // The cast gives null for a missing visual as well as for one of another kind, so a single
    // test covers both.
    auto* visual = dynamic_cast<AnimatorVisual*>(found->GetAnimator()->GetVisual());
    if (visual != nullptr && action != dca::Key::INVALID)
    {
        visual->StartAction(action, 0.0f, false, 0, Dictionary::Key(), nullptr);
    }
}

void GameCoverPreviewScene::DrawTriangles(const Inv::RefBase& texture,
                                          const RenderProxy::Vertex* vertices, uint32_t count)
{
    RenderProxy::DrawTriangles(&texture, RenderProxy::Instance(), vertices, count);
}
