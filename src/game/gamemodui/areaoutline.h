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
#include "engine/util/resource/refbase.h"
#include "game/gameengine/ui/areaoutline.h"
#include "game/gamemod/simulation/propertybags/areaoutlineelements.h"

class AreaOutlineArrowBag;
class AreaOutlineCircleBag;
class PropertyBagGroup;

class AreaOutline
{
public:
    explicit AreaOutline(const PropertyBagGroup* group) : m_group(group) {}
    virtual ~AreaOutline() = default;
    AreaOutline(const AreaOutline&) = delete;
    AreaOutline& operator=(const AreaOutline&) = delete;

    // Rebuilds the outline's geometry for this frame; the base has none to rebuild.
    virtual void Update(float /*elapsedSeconds*/) {}
    virtual void Render() = 0;

    // The tuning group it was built from.
    const PropertyBagGroup* GetGroup() const { return m_group; }

private:
    const PropertyBagGroup* m_group;
};

// An arrow on the ground from an origin along a direction, from a group of type 23 (its
// AreaOutlineArrowBag). The direction is taken in the ground plane and only its heading counts:
// a plain arrow is "unit_facing_length" long, laid from the head back to the base. With the arc
// flag set and a blueprint that has shaft-head, secondary-head and shaft-tail elements it shows
// a weapon's firing arc instead: a centre line of the range's length, an edge at the left and at
// the right angle (degrees about the vertical axis: the left angle turns the heading the way
// from +z towards +x, the right one the other way) and nine short rays between each edge and
// the centre line. A direction of no length draws nothing.
class AreaOutlineArrow final : public AreaOutline
{
public:
    // Loads the bag's textures in list order, one vertex list for each; a group without the
    // bag gives an outline with no textures, which draws nothing.
    AreaOutlineArrow(const PropertyBagGroup* group, int32_t arcFlag, float range, float leftAngle,
                     float rightAngle);

    // Lays the arrow's elements afresh at the origin along the direction.
    void Update(float elapsedSeconds) override;
    // Draws each texture's vertex list through the UI render proxy.
    void Render() override;

    int32_t GetArcFlag() const { return m_arcFlag; }
    float GetRange() const { return m_range; }
    float GetLeftAngle() const { return m_leftAngle; }
    float GetRightAngle() const { return m_rightAngle; }

    void SetOrigin(const Math::Vector3f& origin) { m_origin = origin; }
    void SetDirection(const Math::Vector3f& direction) { m_direction = direction; }
    const Math::Vector3f& GetOrigin() const { return m_origin; }
    const Math::Vector3f& GetDirection() const { return m_direction; }

    // The last update's geometry, one list per texture; the storage outlives the count.
    const std::vector<AreaOutlineVertexList>& GetVertexLists() const { return m_vertexLists; }
    const std::vector<Inv::RefBase>& GetTextures() const { return m_textures; }

private:
    // The group's bag, asked for afresh each time; null when the group holds none.
    const AreaOutlineArrowBag* GetBag() const;
    // Lays the elements from `length` along the heading back towards the origin; the length
    // left is written back (0 once an element no longer fits).
    void LayOut(const AreaOutlineElementList& elements, float heading, float& length);
    // The shaft elements, pass after pass, while the length left exceeds `reserve`.
    void LayOutShaft(const AreaOutlineElementList& shaft, float heading, float& length,
                     float reserve);
    void LayOutArc(const AreaOutlineArrowBag& bag, float heading);
    void LayOutPlain(const AreaOutlineArrowBag& bag, float heading);

    int32_t m_arcFlag;
    float m_range;
    float m_leftAngle;
    float m_rightAngle;
    Math::Vector3f m_origin;
    Math::Vector3f m_direction;
    std::vector<AreaOutlineVertexList> m_vertexLists;
    std::vector<Inv::RefBase> m_textures;
};

// A ring of elements on the ground around a centre, from a group of type 22 (its
// AreaOutlineCircleBag): it opens from almost nothing to the target radius, faster and faster,
// fading in on the way when it is large, and turns at the bag's rotation rate. The owner sets
// the centre and the target radius; raising the radius makes it grow on, lowering it only
// changes the spacing of the elements, which stay at the radius reached.
class AreaOutlineCircle final : public AreaOutline
{
public:
    // Loads the bag's textures in list order, one vertex list for each; a group without the
    // bag gives an outline with no textures, which draws nothing.
    explicit AreaOutlineCircle(const PropertyBagGroup* group);

    // Turns and grows the ring by the elapsed time and lays its elements afresh.
    void Update(float elapsedSeconds) override;
    // Draws each texture's vertex list through the UI render proxy.
    void Render() override;

    void SetCentre(const Math::Vector3f& centre) { m_centre = centre; }
    void SetTargetRadius(float radius) { m_targetRadius = radius; }
    const Math::Vector3f& GetCentre() const { return m_centre; }
    float GetTargetRadius() const { return m_targetRadius; }

    // Radians, within [0, 2 pi].
    float GetRotation() const { return m_rotation; }
    float GetCurrentRadius() const { return m_currentRadius; }
    float GetGrowthSpeed() const { return m_growthSpeed; }
    // The last update's geometry, one list per texture; the storage outlives the count.
    const std::vector<AreaOutlineVertexList>& GetVertexLists() const { return m_vertexLists; }
    const std::vector<Inv::RefBase>& GetTextures() const { return m_textures; }

private:
    // The group's bag, asked for afresh each time so that a reloaded blueprint is never read
    // through a stale pointer; null when the group holds none.
    const AreaOutlineCircleBag* GetBag() const;
    // The opacity this frame: 1, or rising with the radius while a large ring opens.
    float GetFadeAlpha() const;
    // Walks the element list round the ring until it is full.
    void LayOutElements(const AreaOutlineCircleBag& bag, float alpha);

    Math::Vector3f m_centre;
    float m_targetRadius = 10.0f;
    std::vector<AreaOutlineVertexList> m_vertexLists;
    std::vector<Inv::RefBase> m_textures;
    float m_rotation = 0.0f;
    float m_currentRadius = 0.000001f;
    float m_growthSpeed = 1.0f;
};

// The live outlines, owned, in creation order.
using AreaOutlineList = std::vector<std::unique_ptr<AreaOutline>>;

// Builds the outline a tuning group describes and appends it to the list: type 22 a circle
// (the flag and the numbers play no part), type 23 an arrow with the flag and the three
// numbers. Any other group and a null group give null and add nothing. The caller keeps the
// pointer to remove the outline later.
AreaOutline* CreateAreaOutline(const PropertyBagGroup* group, AreaOutlineList& list, int32_t flag,
                               float n1, float n2, float n3);
// Deletes the outline when the list holds it, keeping the others' order; an outline not in the
// list (null, or removed already) is left alone.
void DestroyAreaOutline(AreaOutlineList& list, const AreaOutline* outline);
// Deletes every outline still in the list, in creation order, and leaves the list empty; at the
// in-game UI's teardown.
void DestroyAreaOutlineList(AreaOutlineList& list);
