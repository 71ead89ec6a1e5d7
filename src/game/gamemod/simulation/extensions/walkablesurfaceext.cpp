/*
 * Registers an entity's walkable model as a surface proxy and keeps that proxy, the pathfinding
 * maps and the units standing on it consistent as the entity is placed, damaged, killed, removed
 * or loaded. Placement creates the proxy, and the stored damage level is applied to it at once, so
 * a level set or loaded earlier isn't lost. A later change of level takes the entity out of the
 * maps, reshapes the surface, puts the entity back and then looks for units whose footing has
 * gone. Those are made to jump, teleported or sent falling, depending on what they are. While
 * m_loading is set, levels are restated without touching maps or units.
 */
#include "game/gamemod/simulation/extensions/walkablesurfaceext.h"

#include <algorithm>
#include <vector>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/entity/entitydynamics.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/content.h"
#include "engine/filesystem/chunky.h"
#include "engine/math/boxes.h"
#include "engine/math/intersection2.h"
#include "engine/math/obb.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/statedead.h"
#include "game/gamemod/simulation/states/stateids.h"

namespace
{
constexpr int kMessageWarning = 1;
constexpr int kContentBlueprint = 2;
constexpr fs::ChunkId kChunkId("WSEX");

const WalkableSurfaceExtInfo* SurfaceInfoOf(const Entity& entity)
{
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    return blueprint != nullptr ? QueryWalkableSurfaceExtInfo(*blueprint) : nullptr;
}

// The box on the ground the surface's parts cover, as a tall box for the collision query.
Math::OBBf BoxAround(const std::vector<Math::OBB2f>& parts, float height)
{
    // The zeros are placeholders: the first corner replaces all four through the first flag.
    // Without it the world origin would be counted in, stretching the box of a distant surface. An
    // empty list gives a box of zero width and depth at the origin.
    float minX = 0.0f;
    float maxX = 0.0f;
    float minZ = 0.0f;
    float maxZ = 0.0f;
    bool first = true;
    for (const Math::OBB2f& part : parts)
    {
        Math::Vector2f corners[4];
        Math::OBB2fCorners(part, corners);
        for (const Math::Vector2f& corner : corners)
        {
            minX = first ? corner.x : std::min(minX, corner.x);
            maxX = first ? corner.x : std::max(maxX, corner.x);
            // The corners are two-dimensional, so their y is the world's z.
            minZ = first ? corner.y : std::min(minZ, corner.y);
            maxZ = first ? corner.y : std::max(maxZ, corner.y);
            first = false;
        }
    }
    constexpr float kReach = 1000.0f;  // every height an entity on or under it may stand at
    Math::OBBf box;
    // Extents are half sizes: corners spanning x from 2 to 10 give a centre of 6 and an extent of
    // 4. The box is aligned to the axes and may cover ground that no part covers, so callers must
    // test the parts themselves.
    box.centre = {(minX + maxX) * 0.5f, height, (minZ + maxZ) * 0.5f};
    box.extents[0] = (maxX - minX) * 0.5f;
    box.extents[1] = kReach;
    box.extents[2] = (maxZ - minZ) * 0.5f;
    return box;
}

bool OverlapsAny(const Math::OBB2f& footprint, const std::vector<Math::OBB2f>& boxes)
{
    return std::any_of(boxes.begin(), boxes.end(),
                       [&](const Math::OBB2f& box) { return Math::OBB2fOverlap(footprint, box); });
}

// Other kinds of dynamics are reported as null, just like an entity with none, so a caller needs a
// single null test to know that the entity can't be moved this way.
EntityDynamics* GroundOrFlightDynamics(const Entity& entity)
{
    EntityController* controller = entity.GetController();
    EntityDynamics* dynamics = controller != nullptr ? controller->GetDynamics() : nullptr;
    if (dynamics == nullptr)
    {
        return nullptr;
    }
    const int32_t type = dynamics->GetDynamicsType();
    return type == EntityDynamics::DT_Ground || type == EntityDynamics::DT_Flight ? dynamics
                                                                                  : nullptr;
}
}  // namespace

WalkableSurfaceExt::WalkableSurfaceExt(EntityController& controller)
    : EntityExtension(controller, EXTF_None)
{
}

WalkableSurfaceExt::~WalkableSurfaceExt()
{
    // Covers an extension destroyed without an SE_Removed event; after an earlier deletion the
    // call does nothing.
    DeleteSurface();
}

std::unique_ptr<Extension> WalkableSurfaceExt::Make(EntityController& controller,
                                                    const EntityExtensionEntry&)
{
    return std::make_unique<WalkableSurfaceExt>(controller);
}

int32_t WalkableSurfaceExt::GetExtensionID() const
{
    return EXTID_WalkableSurface;
}

WalkableSurfaceExt* WalkableSurfaceExt::Of(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr
               ? ExtensionCast<WalkableSurfaceExt*>(controller->QI(EXTID_WalkableSurface))
               : nullptr;
}

void WalkableSurfaceExt::OnEvent(const SimEvent& event)
{
    EntityExtension::OnEvent(event);
    switch (event.code)
    {
        case SimEvent::SE_Placed:
            CreateSurface();
            break;
        case SimEvent::SE_Removed:
            DeleteSurface();
            break;
        case SimEvent::SE_Killed:
        {
            const PropertyBagGroup* blueprint = GetEntity().GetBlueprint();
            const HealthExtInfo* health =
                blueprint != nullptr ? QueryHealthExtInfo(*blueprint) : nullptr;
            // The proxy goes at death if the health info says the entity is deleted when dead.
            // Otherwise it stays registered, and the pass below checks the units on it against its
            // present damage.
            if (m_surface != nullptr && health != nullptr && health->deleteWhenDead)
            {
                DeleteSurface();
            }
            DropEntitiesOffSurface();
            break;
        }
        case SimEvent::SE_Execute:
            DeleteSurface();
            GetController().SetEnabledExtension(EXTID_WalkableSurface, false);
            break;
        case SimEvent::SE_GameLoaded:
            // From here on SetDamageLevel does its full work again, with map updates and dropped
            // units.
            m_loading = false;
            break;
        default:
            break;
    }
}

void WalkableSurfaceExt::CreateSurface()
{
    // A surface that already exists is kept, so a repeated placement doesn't register a second
    // proxy.
    if (g_World == nullptr || m_surface != nullptr)
    {
        return;
    }
    Entity& entity = GetEntity();
    const WalkableSurfaceExtInfo* info = SurfaceInfoOf(entity);
    WalkableSurfaceSystem& system = g_World->GetCollisionSystem().GetWalkableSurfaces();
    m_surface = info != nullptr ? system.CreateProxy(entity, info->model) : nullptr;
    if (m_surface == nullptr)
    {
        const PropertyBagGroup* blueprint = entity.GetBlueprint();
        dbContent::LogMessage(kMessageWarning, kContentBlueprint,
                              blueprint != nullptr ? blueprint->GetFilename().c_str() : "",
                              "Entity has the walkable_surface_ext but does not have an associated "
                              "walkable mesh (.walkablesurface).");
        return;
    }
    // Remembered so that DeleteSurface can tell whether the current world still owns the proxy. It
    // must be set whenever m_surface is.
    m_system = &system;
    // Has to come before the entity enters the maps again, or they would stamp the surface at the
    // wrong damage level.
    m_surface->SetDamageLevel(m_damageLevel);
    // The maps stamp the surface as the entity enters them; a loaded game's maps hold it.
    if (g_World->IsLoading() || m_loading)
    {
        return;
    }
    // An entity already in the maps entered them before its surface existed. It is taken out first
    // so that CheckPathfinding enters it afresh with the surface present.
    if (g_World->IsInPathfinding(entity))
    {
        g_World->RemoveFromPathfinding(entity);
    }
    g_World->CheckPathfinding(entity);
}

// Can be called repeatedly, since the first call clears both pointers. The pointer comparison
// matters when the world is gone or has been replaced: the proxy is then just forgotten, because
// handing it to another system would delete something that system didn't make.
void WalkableSurfaceExt::DeleteSurface()
{
    if (m_surface == nullptr)
    {
        return;
    }
    // A world torn down before its entities took its surfaces with it.
    if (g_World != nullptr && &g_World->GetCollisionSystem().GetWalkableSurfaces() == m_system)
    {
        m_system->DeleteProxy(m_surface);
    }
    m_surface = nullptr;
    m_system = nullptr;
}

void WalkableSurfaceExt::SetDamageLevel(int32_t level)
{
    // Before placement there is no proxy to change, so the level is kept for CreateSurface. It is
    // clamped here because no proxy can do it: with a range of 0 to 3, a 5 is stored as 3 and a -1
    // as 0.
    if (m_surface == nullptr)
    {
        m_damageLevel =
            std::clamp(level, WalkableSurfaceSystem::kIntact, WalkableSurfaceSystem::kDestroyed);
        return;
    }
    if (m_loading)
    {
        // The health extension restates the saved state: the maps were saved with it.
        m_damageLevel =
            std::clamp(level, WalkableSurfaceSystem::kIntact, WalkableSurfaceSystem::kDestroyed);
        m_surface->SetDamageLevel(m_damageLevel);
        return;
    }
    Entity& entity = GetEntity();
    const bool inPathfinding = g_World != nullptr && g_World->IsInPathfinding(entity);
    // The entity leaves the maps while the surface still has the shape it was stamped with, and
    // returns once the new level is in place. Changing the level first would mix the two shapes.
    // An entity outside the maps is not entered by a change of damage.
    if (inPathfinding)
    {
        g_World->RemoveFromPathfinding(entity);
    }
    m_surface->SetDamageLevel(level);
    // Read back from the proxy instead of copying the argument, so the member, which is also what
    // gets saved, agrees with the level the surface really took.
    m_damageLevel = m_surface->GetDamageLevel();
    if (inPathfinding)
    {
        g_World->CheckPathfinding(entity);
    }
    // Must follow the new level, because the pass compares the undamaged boxes with the ones that
    // remain now.
    DropEntitiesOffSurface();
}

void WalkableSurfaceExt::DropEntitiesOffSurface()
{
    // At the intact level no part has been lost, so the query is skipped. The world check here
    // also covers DropEntity, which uses g_World without testing it.
    if (m_damageLevel == WalkableSurfaceSystem::kIntact || m_surface == nullptr ||
        g_World == nullptr)
    {
        return;
    }
    // The lists are copied: dropping an entity may change the surface's owner.
    const std::vector<Math::OBB2f> undamaged = m_surface->GetUndamagedBoxes();
    const std::vector<Math::OBB2f> current = m_surface->GetCurrentBoxes();
    const Entity& self = GetEntity();
    CollisionSystem::ScratchHits hits;
    // The search area is built from the undamaged parts, since units to be dropped stand where
    // parts used to be; the current boxes would miss them.
    g_World->GetCollisionSystem().QueryEntities(BoxAround(undamaged, self.GetPosition().y),
                                                CollisionSystem::kAllAttributes, *hits, &self);
    std::vector<uint32_t> dropped;
    for (const CollisionSystem::Hit& hit : *hits)
    {
        const Entity* found = g_World->GetEntityFromID(hit.id);
        if (found == nullptr)
        {
            continue;
        }
        const Math::OBB2f& footprint = found->GetFootprint();
        // A footprint must touch the original surface and none of what is left. If parts A and B
        // existed and B is gone, a unit over B alone is dropped, while one straddling A and B
        // stays because A still carries it.
        if (!OverlapsAny(footprint, undamaged) || OverlapsAny(footprint, current))
        {
            continue;
        }
        const EntityController* controller = found->GetController();
        const bool hasHealth = controller != nullptr && controller->QI(EXTID_Health) != nullptr;
        const bool dead = controller != nullptr && controller->IsStateActive(ESID_Dead) != nullptr;
        // Entities with neither health nor an active dead state are left where they are, such as
        // plain scenery caught by the wide query.
        if (hasHealth || dead)
        {
            dropped.push_back(hit.id);
        }
    }
    // Dropping issues orders that may change who stands where: the entities found above go,
    // in query order, each while it still exists.
    for (const uint32_t id : dropped)
    {
        // Looked up again by identifier, because handling an earlier entity may have removed this
        // one; a pointer kept from the first loop could dangle.
        if (Entity* entity = g_World->GetEntityFromID(id))
        {
            DropEntity(*entity);
        }
    }
}

// Tries three outcomes in order: a jump order for living units that can jump, a teleport for those
// that are invincible to team weapons or can fall unconscious, and a fall for those already dead.
// The first matching case ends the call even if no passable point is found, so a jumper without a
// squad is neither teleported nor dropped.
void WalkableSurfaceExt::DropEntity(Entity& entity)
{
    if (SurfaceInfoOf(GetEntity()) == nullptr)
    {
        return;
    }
    EntityDynamics* dynamics = GroundOrFlightDynamics(entity);
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    EntityController* controller = entity.GetController();
    const HealthExt* health =
        controller != nullptr ? ExtensionCast<HealthExt*>(controller->QI(EXTID_Health)) : nullptr;
    const bool aliveAndSpawned =
        entity.HasEntityFlag(Entity::EF_Alive) && entity.HasEntityFlag(Entity::EF_Spawned);
    const bool dying = health != nullptr && health->IsKillInProgress();
    Squad* squad = g_World->GetSquadFromID(entity.GetSquadID());
    // The search starts at the squad's position when there is one, so members of a squad look for
    // ground near the group and not each near its own spot. The result is false when no point was
    // found, and callers must then leave the point unused.
    const auto nearestPassable = [&](Math::Vector2f& point)
    {
        const Math::Vector3f from =
            squad != nullptr ? GetSquadPosition(*squad) : entity.GetPosition();
        return GroundDynamicsUtils::FindNearestPassablePointForEntity(entity, {from.x, from.z},
                                                                      point);
    };
    if (blueprint != nullptr && QueryJumpExtInfo(*blueprint) != nullptr && aliveAndSpawned &&
        !dying && dynamics != nullptr)
    {
        Math::Vector2f point;
        if (squad != nullptr && nearestPassable(point))
        {
            // The order goes to the whole squad, not just to this entity, so several members
            // losing their footing can each issue one.
            WorldCommand jump(SCMD_Jump, WorldCommand::PT_Immediate, entity.GetOwnerID());
            jump.AddReceiver(WorldCommandReceiver::RT_Squad, squad->GetID());
            Target target;
            // The search works on the ground plane, so point.y is the world's z; the height is
            // taken from the entity.
            target.SetPosition({point.x, entity.GetPosition().y, point.y});
            if (SetCommandSingleTargetData(jump, target))
            {
                g_World->DoCommand(jump);
            }
        }
        return;
    }
    const HealthExtInfo* healthInfo =
        blueprint != nullptr ? QueryHealthExtInfo(*blueprint) : nullptr;
    // These units are put straight onto passable ground, which needs ground or flight dynamics;
    // without them the entity stays put.
    if (IsEntityInvincibleToTeamWeapons(&entity) ||
        (healthInfo != nullptr && healthInfo->unconsciousEnabled))
    {
        Math::Vector2f point;
        if (dynamics != nullptr && nearestPassable(point))
        {
            GroundDynamicsUtils::TeleportEntityTo(point, entity);
        }
        return;
    }
    // Only a body falls: a living entity that can neither jump nor be put down is left.
    if (auto* dead = controller != nullptr
                         ? ExtensionCast<StateDead*>(controller->IsStateActive(ESID_Dead))
                         : nullptr)
    {
        dead->MarkFalling();
        g_World->DoCommand(*StateDead::MakeFallingCommand(entity));
    }
}

void WalkableSurfaceExt::SaveExt(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk(kChunkId, kSaveVersion);
    chunky.GetAdapter().WriteInt32(m_damageLevel);
    chunky.PopChunk();
}

bool WalkableSurfaceExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (version != kSaveVersion)
    {
        return false;
    }
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk(kChunkId, kSaveVersion);
    // The size is checked before the read, so a chunk shorter than the four bytes of the level is
    // refused. Both this path and the normal one pop the chunk, leaving the stream at the same
    // nesting as before.
    if (header.GetVersion() != kSaveVersion || header.GetSize() < sizeof(int32_t))
    {
        chunky.PopChunk();
        return false;
    }
    const int32_t level = chunky.GetAdapter().ReadInt32();
    chunky.PopChunk();
    if (level < WalkableSurfaceSystem::kIntact || level > WalkableSurfaceSystem::kDestroyed)
    {
        return false;
    }
    // Nothing is stored until the level has passed the range check, so refused data leaves the
    // level and the loading flag as they were. Setting m_loading here makes CreateSurface skip the
    // maps and SetDamageLevel merely restate the level until SE_GameLoaded arrives.
    m_damageLevel = level;
    m_loading = true;
    if (m_surface != nullptr)
    {
        m_surface->SetDamageLevel(level);
    }
    return true;
}
