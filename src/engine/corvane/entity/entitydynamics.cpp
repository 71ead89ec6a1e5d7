/*
 * Supplies the movement behaviour of an entity that stands still: no request is taken up, no path
 * is followed and nothing is saved. Teleports, facing and snapping act directly on the entity,
 * whose SetPosition in turn asks GetOBB for the new footprint. Ground vectors are two-dimensional
 * here, so their y is the world's z.
 */
#include "engine/corvane/entity/entitydynamics.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/simmanager.h"
#include "engine/corvane/world.h"
#include "engine/util/crc/synccheck.h"

EntityDynamics::EntityDynamics(Entity& entity) : m_entity(entity) {}

EntityDynamics::~EntityDynamics() = default;

const MovementData& EntityDynamics::GetMovementData() const
{
    return m_movement;
}

void EntityDynamics::RequestMove(const Target& /*target*/) {}

void EntityDynamics::ResetMovement()
{
    m_movement = MovementData{};
}

void EntityDynamics::RequestTeleport(const Math::Vector2f& position, bool snap)
{
    // The height is kept unless `snap` is set: from (1, 5, 2), a teleport to (10, 20) gives (10,
    // 5, 20).
    Math::Vector3f at = m_entity.GetPosition();
    at.x = position.x;
    at.z = position.y;
    m_entity.SetPosition(at);
    if (snap)
    {
        SnapPosition();
    }
}

void EntityDynamics::RequestEntityFacing(const Math::Vector2f& direction)
{
    const float length = Math::Length(direction);
    // Keeps the heading a unit vector and avoids dividing by zero: (3, 4) has length 5 and becomes
    // (0.6, 0, 0.8).
    if (length > 0.0f)
    {
        m_entity.SetHeading({direction.x / length, 0.0f, direction.y / length});
    }
}

bool EntityDynamics::IsFollowingPath() const
{
    return false;
}

bool EntityDynamics::GetFacingGoal(Math::Vector2f& /*direction*/) const
{
    return false;
}

void EntityDynamics::OnAddWorld() {}

void EntityDynamics::OnRemWorld() {}

void EntityDynamics::OnConstructed() {}

int32_t EntityDynamics::GetMoveResult() const
{
    return MR_Arrived;
}

bool EntityDynamics::IsBlocked() const
{
    return false;
}

void EntityDynamics::SnapPosition()
{
    // Without a world there is no terrain to ask, and the height stays as it is.
    if (g_World == nullptr)
    {
        return;
    }
    Math::Vector3f at = m_entity.GetPosition();
    at.y = g_World->GetCollisionSystem().QueryTerrainHeight(at.x, at.z, CollisionSystem::QT_All);
    m_entity.SetPosition(at);
}

void EntityDynamics::AddPathfinding() {}

void EntityDynamics::RemPathfinding() {}

Math::OBB2f EntityDynamics::GetOBB() const
{
    Math::OBB2f box;
    // Entity::SetPosition stores the new position before it asks for the box, so the centre is
    // already the new one.
    box.centre = m_entity.GetPosition2D();
    return box;
}

bool EntityDynamics::GetPredictedPosition(float seconds, Math::Vector2f& out) const
{
    // The velocity is per tick, hence the conversion: over 8 ticks, (0.5, 0) moves the point 4
    // along x.
    const float ticks = seconds * SimManager::kTickRate;
    out = m_entity.GetPosition2D() + m_movement.velocity * ticks;
    return true;
}

std::vector<uint8_t> EntityDynamics::SaveState() const
{
    return {};
}

bool EntityDynamics::RestoreState(std::span<const uint8_t> bytes)
{
    // Accepts just what the base SaveState produces, an empty record.
    return bytes.empty();
}

void EntityDynamics::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_type = keyedCRCEntry::s_dictionary.GetKey("DynamicsType");
    static const Dictionary::Key s_speed = keyedCRCEntry::s_dictionary.GetKey("Speed");
    static const Dictionary::Key s_vx = keyedCRCEntry::s_dictionary.GetKey("VelocityX");
    static const Dictionary::Key s_vz = keyedCRCEntry::s_dictionary.GetKey("VelocityZ");

    AddCRCValues(block, CRCField{s_type, GetDynamicsType()}, CRCField{s_speed, m_movement.speed},
                 CRCField{s_vx, m_movement.velocity.x}, CRCField{s_vz, m_movement.velocity.y});
}
