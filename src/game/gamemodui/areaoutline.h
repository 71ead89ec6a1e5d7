#pragma once

// The outlines the in-game UI lays on the ground to mark an area or a direction (rings and
// arrows), built from tuning blueprints: a group of type 22 describes a circle, one of type 23
// an arrow. The in-game UI keeps the live outlines in one list, in creation order, updates
// them once per frame and draws them; HUD code creates and removes them through the two
// functions below. Main thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/vector.h"

class PropertyBagGroup;

class AreaOutline
{
public:
    explicit AreaOutline(const PropertyBagGroup* group) : m_group(group) {}
    virtual ~AreaOutline() = default;
    AreaOutline(const AreaOutline&) = delete;
    AreaOutline& operator=(const AreaOutline&) = delete;

    // Rebuilds the outline's geometry for this frame.
    virtual void Update(float elapsedSeconds) = 0;
    virtual void Render() = 0;

    // The tuning group it was built from.
    const PropertyBagGroup* GetGroup() const { return m_group; }

private:
    const PropertyBagGroup* m_group;
};

// An arrow on the ground from an origin along a direction (not normalised: its length is the
// arrow's); with the arc flag set it also shows a weapon's reach (range, left and right angle).
class AreaOutlineArrow final : public AreaOutline
{
public:
    AreaOutlineArrow(const PropertyBagGroup* group, int32_t arcFlag, float range, float leftAngle,
                     float rightAngle)
        : AreaOutline(group),
          m_arcFlag(arcFlag),
          m_range(range),
          m_leftAngle(leftAngle),
          m_rightAngle(rightAngle)
    {
    }

    // The arrow's geometry is laid by the render side; nothing to rebuild here yet.
    void Update(float /*elapsedSeconds*/) override {}
    void Render() override {}

    int32_t GetArcFlag() const { return m_arcFlag; }
    float GetRange() const { return m_range; }
    float GetLeftAngle() const { return m_leftAngle; }
    float GetRightAngle() const { return m_rightAngle; }

    void SetOrigin(const Math::Vector3f& origin) { m_origin = origin; }
    void SetDirection(const Math::Vector3f& direction) { m_direction = direction; }
    const Math::Vector3f& GetOrigin() const { return m_origin; }
    const Math::Vector3f& GetDirection() const { return m_direction; }

private:
    int32_t m_arcFlag;
    float m_range;
    float m_leftAngle;
    float m_rightAngle;
    Math::Vector3f m_origin;
    Math::Vector3f m_direction;
};

// The live outlines, owned, in creation order.
using AreaOutlineList = std::vector<std::unique_ptr<AreaOutline>>;

// Builds the outline a tuning group describes and appends it to the list: type 23 an arrow
// with the flag and the three numbers. Any other group (the circle of type 22 included, which
// is not built yet) and a null group give null and add nothing.
AreaOutline* CreateAreaOutline(const PropertyBagGroup* group, AreaOutlineList& list, int32_t flag,
                               float n1, float n2, float n3);
// Deletes the outline when the list holds it, keeping the others' order; an outline not in the
// list (null, or removed already) is left alone.
void DestroyAreaOutline(AreaOutlineList& list, const AreaOutline* outline);
