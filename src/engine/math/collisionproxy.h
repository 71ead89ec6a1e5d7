#pragma once

// A collision proxy: the bounds of one object in a spatial index, with the object it stands
// for (the user pointer, which queries return) and a category mask that queries match.

#include <cstdint>

#include "engine/math/shapes.h"
#include "engine/math/vector.h"

namespace MathCollision
{
// The box a new proxy starts with, and the first bounds of a new visual object: it is not
// centred on the origin (centre (0, 0.5, 1), half extents (1, 1.5, 2)).
inline constexpr Math::AABBf DefaultBoundingBox{{-1.0f, -1.0f, -1.0f}, {1.0f, 2.0f, 3.0f}};

class Proxy
{
public:
    // The ground footprint of the box.
    struct Footprint
    {
        float minX = 0.0f;
        float minZ = 0.0f;
        float maxX = 0.0f;
        float maxZ = 0.0f;
    };

    // The box starts as DefaultBoundingBox, with its footprint, centre and radius.
    explicit Proxy(void* user);
    virtual ~Proxy() = default;
    Proxy(const Proxy&) = delete;
    Proxy& operator=(const Proxy&) = delete;

    // Stores the box, its footprint, its centre and the radius of its bounding sphere (half the
    // diagonal).
    virtual void SetBounds(const Math::AABBf& box);

    void* GetUser() const { return m_user; }
    const Math::AABBf& GetBox() const { return m_box; }
    const Footprint& GetFootprint() const { return m_footprint; }
    const Math::Vector3f& GetCentre() const { return m_centre; }
    float GetRadius() const { return m_radius; }
    // The box has finite corners and its minimum is at most its maximum in every axis.
    bool HasExtent() const;

    // All bits set when made; a query finds the proxy only when its mask shares a bit.
    uint32_t GetCategoryMask() const { return m_categoryMask; }
    void SetCategoryMask(uint32_t mask) { m_categoryMask = mask; }
    // Two values that the proxy only carries for its owner (all bits set, and 0, when made).
    uint32_t GetUserFlags() const { return m_userFlags; }
    void SetUserFlags(uint32_t flags) { m_userFlags = flags; }
    uint32_t GetUserValue() const { return m_userValue; }
    void SetUserValue(uint32_t value) { m_userValue = value; }

private:
    void* m_user;
    Math::AABBf m_box;
    Footprint m_footprint;
    Math::Vector3f m_centre;
    float m_radius = 0.0f;
    uint32_t m_categoryMask = 0xFFFFFFFFu;
    uint32_t m_userFlags = 0xFFFFFFFFu;
    uint32_t m_userValue = 0;
};
}  // namespace MathCollision
