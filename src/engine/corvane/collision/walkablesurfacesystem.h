#pragma once

// The walkable surfaces of the world's objects (bridges, ramparts, platforms): each object with
// a walkable model has one proxy holding the model's parts placed in the world, flat boxes on
// the ground plane with the height of their top. A part is lost from a damage level on (the
// model says which); the proxy's current parts are those its damage level leaves standing.
// The height queries of the collision system (QT_WalkableSurfaces) answer the highest current
// part under a point. Proxies are kept by entity id, so every walk over them is in id order.
// The parts are placed once, as the proxy is made: a surface follows no move of its object.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/math/shapes.h"
#include "engine/math/vector.h"

class Entity;

class WalkableSurfaceSystem
{
public:
    static constexpr int32_t kIntact = 0;
    static constexpr int32_t kDestroyed = 3;
    // A part that no damage level takes away.
    static constexpr int32_t kNeverLost = 4;
    // A model has no more parts than this (the model reader keeps to it too).
    static constexpr size_t kMaxParts = 64;

    // A part in the object's own frame: x across the object (to its right), z along its
    // heading; the top `height` above the object's position.
    struct ModelPart
    {
        Math::Vector2f offset;
        Math::Vector2f halfExtents;
        float height = 0.0f;
        int32_t lostAtLevel = kDestroyed;  // 1 .. 3, or kNeverLost
    };

    class Proxy
    {
    public:
        uint32_t GetEntityID() const { return m_entityID; }
        int32_t GetDamageLevel() const { return m_damageLevel; }
        // Levels outside 0 .. 3 are clamped.
        void SetDamageLevel(int32_t level);
        // Every part of the model, and the parts the damage level leaves, in model order.
        const std::vector<Math::OBB2f>& GetUndamagedBoxes() const { return m_boxes; }
        const std::vector<Math::OBB2f>& GetCurrentBoxes() const { return m_current; }
        // The height of the highest current part whose box holds the point; false for none.
        bool QueryHeight(float x, float z, float& height) const;

    private:
        friend class WalkableSurfaceSystem;
        Proxy(uint32_t entityID, std::vector<Math::OBB2f> boxes, std::vector<float> tops,
              std::vector<int32_t> lostAt);
        void Refresh();

        uint32_t m_entityID;
        int32_t m_damageLevel = kIntact;
        std::vector<Math::OBB2f> m_boxes;
        std::vector<float> m_tops;  // world heights, by part
        std::vector<int32_t> m_lostAt;
        std::vector<Math::OBB2f> m_current;
        std::vector<float> m_currentTops;
    };

    // A proxy of the entity's model placed at the entity's position and heading, or null when
    // the model is refused: no parts, more than kMaxParts, a part that is not finite or has no
    // area, or the entity has one already.
    Proxy* CreateProxy(const Entity& entity, const std::vector<ModelPart>& model);
    // Nothing for null or a proxy of another system.
    void DeleteProxy(const Proxy* proxy);
    const Proxy* FindProxy(uint32_t entityID) const;
    size_t GetProxyCount() const { return m_proxies.size(); }

    // The highest current part of any proxy under (x, z); false for none.
    bool QueryHeight(float x, float z, float& height) const;

private:
    std::map<uint32_t, std::unique_ptr<Proxy>> m_proxies;  // by entity id
};
