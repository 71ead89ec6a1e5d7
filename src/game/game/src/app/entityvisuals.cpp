#include "game/game/src/app/entityvisuals.h"

#include <algorithm>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "game/simvis/animatorvisual.h"
#include "game/viz/vizmanager.h"

namespace
{
constexpr const char* kVisualName = "Art:entity";

Math::Matrix43f Placement(const Entity& entity)
{
    // The heading is the box's z axis, tilted with the entity.
    return entity.GetTransform();
}

Math::OBBf BoxOf(const Entity& entity)
{
    Math::OBBf box;
    const Math::Vector3f& size = entity.GetSize();
    const float half[3] = {size.x, size.y, size.z};
    for (int axis = 0; axis < 3; ++axis)
    {
        box.extents[axis] = std::max(half[axis], EntityVisuals::kMinimumHalfExtent);
    }
    return box;
}
}  // namespace

EntityVisuals::~EntityVisuals()
{
    Clear(nullptr);
}

EntityAnimator* EntityVisuals::LiveAnimator(const World& world, uint32_t entityID)
{
    const Entity* entity = world.GetEntityFromID(entityID);
    ModActor* actor = entity != nullptr && entity->HasEntityFlag(Entity::EF_Spawned)
                          ? ModActor::Of(*entity)
                          : nullptr;
    return actor != nullptr ? actor->GetAnimator() : nullptr;
}

void EntityVisuals::Sync(World& world)
{
    m_world = &world;
    // Visuals whose entity went (or whose animator is another now) go first.
    std::vector<uint32_t> gone;
    for (const auto& [id, shown] : m_shown)
    {
        if (LiveAnimator(world, id) != shown.animator)
        {
            gone.push_back(id);
        }
    }
    for (const uint32_t id : gone)
    {
        // The old animator may be freed: it is not touched.
        m_visuals.DestroyObject(m_shown[id].visual);
        m_shown.erase(id);
    }
    world.VisitEntitiesInIdOrder(
        [&](Entity* entity)
        {
            EntityAnimator* animator = LiveAnimator(world, entity->GetID());
            if (animator == nullptr)
            {
                return;
            }
            auto [at, added] = m_shown.try_emplace(entity->GetID());
            if (added)
            {
                at->second.visual = m_visuals.CreateObjectOf<AnimatorVisual>(
                    kVisualName, Placement(*entity), static_cast<int32_t>(entity->GetID()));
                at->second.animator = animator;
            }
            at->second.visual->SetTransform(Placement(*entity));
            at->second.visual->SetBoundingBox(BoxOf(*entity));
        });
}

void EntityVisuals::Clear(World* /*world*/)
{
    for (const auto& [id, shown] : m_shown)
    {
        m_visuals.DestroyObject(shown.visual);
    }
    m_shown.clear();
    m_world = nullptr;
}

EntityAnimator* EntityVisuals::FindEntityAnimator(const AnimatorVisual* visual) const
{
    if (visual == nullptr || m_world == nullptr)
    {
        return nullptr;
    }
    const auto shown = m_shown.find(static_cast<uint32_t>(visual->GetAnimatorKey()));
    if (shown == m_shown.end() || shown->second.visual != visual)
    {
        return nullptr;
    }
    return LiveAnimator(*m_world, shown->first) == shown->second.animator ? shown->second.animator
                                                                          : nullptr;
}

AnimatorVisual* EntityVisuals::FindVisual(uint32_t entityID) const
{
    const auto shown = m_shown.find(entityID);
    return shown != m_shown.end() ? shown->second.visual : nullptr;
}
