#include "game/game/src/app/entityvisuals.h"

#include <algorithm>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "game/simvis/animatorvisual.h"
#include "game/viz/vizfactory.h"
#include "game/viz/vizmanager.h"

namespace
{
constexpr const char* kVisualName = "Art:entity";
// The factory's prefix never matches a path: its visuals come through AddObject only.
constexpr const char* kFactoryPrefix = "@@@entityvisuals";

// Destroys the visuals EntityVisuals adds; it makes none by path, and none is saved.
class EntityVisualFactory final : public Viz::Factory
{
public:
    Viz::Object* CreateObject(const char* /*path*/, int32_t /*id*/, int32_t /*flags*/,
                              void* /*userData*/) override
    {
        return nullptr;
    }
    void DestroyObject(Viz::Object* object) override { delete object; }
    fs::ChunkId GetChunkId() const override { return fs::ChunkId("EVIS"); }
    Viz::Object* LoadObject(fs::Chunky& /*chunky*/, int32_t /*id*/) override { return nullptr; }
    void SaveObject(fs::Chunky& /*chunky*/, Viz::Object* /*object*/) override {}
    bool CanSave() const override { return false; }
};

Math::Matrix43f Placement(const Entity& entity)
{
    // The heading is the box's z axis, tilted with the entity.
    return entity.GetTransform();
}

Math::Vector3f HalfExtentsOf(const Entity& entity)
{
    const Math::Vector3f& size = entity.GetSize();
    return {std::max(size.x, EntityVisuals::kMinimumHalfExtent),
            std::max(size.y, EntityVisuals::kMinimumHalfExtent),
            std::max(size.z, EntityVisuals::kMinimumHalfExtent)};
}
}  // namespace

EntityVisuals::EntityVisuals(Viz::Manager& visuals)
    : m_visuals(visuals), m_factory(new EntityVisualFactory)
{
    // The manager owns the factory from now on and outlives the visuals it destroys.
    m_visuals.RegisterFactory(m_factory, kFactoryPrefix);
}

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
                auto* visual = new AnimatorVisual(-1, kVisualName, entity->GetID());
                visual->SetTransform(Placement(*entity));
                visual->SetHalfExtents(HalfExtentsOf(*entity));
                m_visuals.AddObject(visual, m_factory);
                m_visuals.SetObjectVisible(visual, true);
                at->second.visual = visual;
                at->second.animator = animator;
            }
            at->second.visual->SetTransform(Placement(*entity));
            at->second.visual->SetHalfExtents(HalfExtentsOf(*entity));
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
    const auto shown = m_shown.find(visual->GetHandleID());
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
