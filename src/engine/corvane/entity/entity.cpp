#include "engine/corvane/entity/entity.h"

#include <algorithm>
#include <cmath>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/collision/gathercollisionattributes.h"
#include "engine/corvane/entity/entityactor.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/entity/entitydynamics.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/entityextinfo.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/util/crc/synccheck.h"

namespace
{
// The half extents an entity of `blueprint` is made with: the blueprint's simulation box
// ("sim_box") along x and z; the height keeps `size`'s, since the box has none.
Math::Vector3f BlueprintSize(const PropertyBagGroup* blueprint, const Math::Vector3f& size)
{
    if (blueprint == nullptr || blueprint->GetType() != EntityExtInfo::kGroupType ||
        !blueprint->IsLoadComplete())
    {
        return size;
    }
    const EntityExtInfo* info = Query<EntityExtInfo>(*blueprint);
    return info != nullptr ? Math::Vector3f{info->simBoxX, size.y, info->simBoxZ} : size;
}
}  // namespace

Entity::Entity(uint32_t id, const PropertyBagGroup* blueprint)
    : m_id(id), m_blueprint(blueprint), m_ownerID(Player::InvalidID)
{
    m_size = BlueprintSize(blueprint, m_size);
}

Entity::~Entity()
{
    // The controller (and its dynamics) go first, while the entity has no actor: they may
    // still read the entity, but tell its visual nothing more.
    std::unique_ptr<EntityActor> actor = std::move(m_actor);
    m_controller.reset();
    actor.reset();
}

uint32_t Entity::GetCollisionAttributes() const
{
    return m_attributeSource != nullptr ? m_attributeSource->GetAttributes(*this)
                                        : m_collisionAttributes;
}

void Entity::SetCollisionAttributeSource(std::unique_ptr<GatherCollisionAttributes> source)
{
    m_attributeSource = std::move(source);
    UpdateCollisionProxy();
}

std::unique_ptr<EntityActor> Entity::ReleaseActor()
{
    return std::move(m_actor);
}

void Entity::SetActor(std::unique_ptr<EntityActor> actor)
{
    m_actor = std::move(actor);
    if (m_actor != nullptr)
    {
        m_actor->UpdateTransform(m_position, m_heading);
    }
}

void Entity::SetPosition(const Math::Vector3f& position)
{
    m_position = position;
    // The footprint follows the entity: searches and melee tests that read it see where it
    // stands, and a loaded world, which builds it afresh, sees the same box.
    UpdatePathfindingFootprint();
}

void Entity::SetTransform(const Math::Matrix43f& transform)
{
    Math::Vector3f heading = transform.Row(2);
    heading.y = 0.0f;
    const float lengthSq = heading.x * heading.x + heading.z * heading.z;
    if (lengthSq > 0.0f)
    {
        const float length = std::sqrt(lengthSq);
        m_heading = {heading.x / length, 0.0f, heading.z / length};
    }
    SetUp(transform.Row(1));
    SetPosition(transform.Row(3));
}

void Entity::SetUp(const Math::Vector3f& up)
{
    const float lengthSq = Math::LengthSq(up);
    if (std::isfinite(lengthSq) && lengthSq > 0.0f && up.y > 0.0f)
    {
        // A unit tilt is kept as it is, so that a saved one comes back to the bit.
        m_up = std::fabs(lengthSq - 1.0f) <= 1e-5f ? up : Math::Normalized(up);
    }
    else
    {
        m_up = {0.0f, 1.0f, 0.0f};
    }
}

Math::Matrix43f Entity::MakeTransform(const Math::Vector3f& position, const Math::Vector3f& heading,
                                      const Math::Vector3f& up)
{
    Math::Vector3f forward{heading.x, 0.0f, heading.z};
    const float forwardSq = Math::LengthSq(forward);
    forward = forwardSq > 0.0f ? Math::Normalized(forward) : Math::Vector3f{0.0f, 0.0f, 1.0f};
    const Math::Vector3f upright{0.0f, 1.0f, 0.0f};
    Math::Matrix43f transform;
    const Math::Vector3f right = Math::Cross(up, forward);
    const float rightSq = Math::LengthSq(right);
    if (!(rightSq > 1e-12f) || (up.x == 0.0f && up.z == 0.0f))
    {
        // Upright: the ground heading and its right as they stand.
        transform.SetRow(0, Math::Cross(upright, forward));
        transform.SetRow(1, upright);
        transform.SetRow(2, forward);
    }
    else
    {
        const Math::Vector3f x = Math::Normalized(right);
        transform.SetRow(0, x);
        transform.SetRow(1, up);
        // Orthogonal to the tilt, over the heading on the ground.
        transform.SetRow(2, Math::Cross(x, up));
    }
    transform.SetRow(3, position);
    return transform;
}

Math::Matrix43f Entity::GetTransform() const
{
    return MakeTransform(m_position, m_heading, m_up);
}

void Entity::SetSize(const Math::Vector3f& size)
{
    m_size = size;
    UpdateCollisionProxy();
}

Math::AABBf Entity::GetBounds() const
{
    return {m_position - m_size, m_position + m_size};
}

void Entity::UpdatePathfindingFootprint()
{
    const EntityDynamics* dynamics =
        m_controller != nullptr ? m_controller->GetDynamics() : nullptr;
    if (dynamics != nullptr)
    {
        m_footprint = dynamics->GetOBB();
    }
    else
    {
        m_footprint.centre = GetPosition2D();
        m_footprint.extents[0] = std::max(m_size.x, kMinFootprintHalfExtent);
        m_footprint.extents[1] = std::max(m_size.z, kMinFootprintHalfExtent);
        m_footprint.axes[0] = {m_heading.z, -m_heading.x};
        m_footprint.axes[1] = {m_heading.x, m_heading.z};
    }
    UpdateCollisionProxy();
}

void Entity::UpdateCollisionProxy()
{
    if (m_collision != nullptr)
    {
        m_collision->Update(*this);
    }
}

void Entity::SetController(std::unique_ptr<EntityController> controller)
{
    m_controller = std::move(controller);
}

void Entity::GetSyncToken(CRCBlock& block) const
{
    static const CRCRun s_run{"Entity",    "ID",        "Flags",     "Owner",    "Squad",
                              "PositionX", "PositionY", "PositionZ", "HeadingX", "HeadingZ"};

    s_run.Add(block, CRCOpen{}, m_id, m_flags, m_ownerID, m_squadID, m_position.x, m_position.y,
              m_position.z, m_heading.x, m_heading.z);
    if (m_controller != nullptr)
    {
        m_controller->GetSyncToken(block);
    }
    PopCRCSection(block);
}
