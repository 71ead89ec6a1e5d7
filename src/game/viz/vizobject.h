#pragma once

// A viz object: one drawable thing of the world that the visualisation manager keeps a record
// of, culls per view and updates. Objects are made and destroyed by their factory; the manager
// gives each its id (the index of its record, -1 while it has none), which changes when another
// object is removed. Everything the manager tracks per object (view mask, stage switches,
// priority, shown bit) lives in the record; the object keeps only the base data below.

#include <cstdint>

#include "engine/math/frustum.h"
#include "engine/math/matrix.h"
#include "engine/math/scalar.h"
#include "engine/math/shapes.h"
#include "engine/math/vector.h"
#include "engine/util/dictionary.h"

namespace Viz
{
class RenderContext;
class View;

class Object
{
public:
    // The level-of-detail value of an object no world view has seen yet.
    static constexpr float kInitialLOD = 5000.0f;

    Object(int32_t id, bool orphan);
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Called once at registration; objects set their view mask, stages, priority, bounds and
    // visibility here through the manager's record accessors.
    virtual void Initialise() = 0;
    // Deferred activation: true from Manager::FinishLoading, false at the end of the first
    // update pass of an object made outside a load.
    virtual void SetActive(bool atLoadEnd) = 0;
    virtual void Update(float elapsed, bool latent) = 0;
    virtual void UpdateStage1(int32_t pass);
    virtual void UpdateStage2(float elapsed);
    virtual void UpdateStage3();
    virtual void UpdateStage4();
    virtual void Render(View* view, RenderContext* context, Dictionary::Key technique) = 0;
    virtual bool IsVisibleIn(const Math::Frustum& frustum) const = 0;
    virtual bool IntersectsSphere(const Math::Spheref& sphere) const = 0;
    // On a hit, the distance along the ray from its origin.
    virtual bool IntersectRay(const Math::Rayf& ray, float& distance, bool precise) const = 0;
    // Entering and leaving view, when the object asked for view changes.
    virtual void Show();
    virtual void Hide();
    // Just before the factory destroys the object.
    virtual void NotifyObservers();
    virtual const char* GetName() const = 0;
    // 0 to 9: the render list of the view class this object goes into.
    virtual int32_t GetRenderClass(int32_t viewClass) const = 0;
    virtual void SetTransform(const Math::Matrix43f& transform) = 0;
    virtual Math::Matrix43f GetTransform() const = 0;
    // Draws the box and "name : a, b" when object debug drawing is on.
    virtual void DebugDraw(const Math::AABBf& box, float a, float b);
    virtual void SetId(int32_t id);
    // Sort depth = the distance along the direction from the position to the bounds' centre.
    virtual void ComputeSortDepth(const Math::Vector3f& position, const Math::Vector3f& direction);
    // Whether the object is an animator visual: those also go into the views' animator-visual
    // list (render classes 0 to 7).
    virtual bool IsAnimatorVisual() const;

    int32_t GetId() const { return m_id; }
    float GetSortDepth() const { return m_sortDepth; }
    void SetSortDepth(float depth) { m_sortDepth = depth; }
    // A hidden object stays hidden whatever Manager::SetObjectVisible asks.
    bool IsHidden() const { return m_hidden != 0; }
    void SetHidden(bool hidden) { m_hidden = hidden ? 1 : 0; }
    // The object's own bounds (empty at first); the manager's record keeps the culled ones.
    const Math::AABBf& GetBounds() const { return m_bounds; }
    void SetBounds(const Math::AABBf& bounds) { m_bounds = bounds; }
    bool IsOrphan() const { return m_orphan != 0; }
    void SetOrphan(bool orphan) { m_orphan = orphan ? 1 : 0; }
    // Persistent objects are written by the save.
    bool IsPersistent() const { return m_persistent != 0; }
    void SetPersistent(bool persistent) { m_persistent = persistent ? 1 : 0; }
    // A value the manager never reads, for derived kinds.
    float GetUserValue() const { return m_userValue; }
    void SetUserValue(float value) { m_userValue = value; }
    float GetLOD() const { return m_lod; }
    void SetLOD(float lod) { m_lod = lod; }

    // The switch of object debug drawing (off at first).
    static void SetDebugDrawEnabled(bool enabled);
    static bool IsDebugDrawEnabled();

private:
    float m_sortDepth = 0.0f;
    uint8_t m_hidden = 0;
    int32_t m_id;
    Math::AABBf m_bounds{{Math::kMaxFloat, Math::kMaxFloat, Math::kMaxFloat},
                         {-Math::kMaxFloat, -Math::kMaxFloat, -Math::kMaxFloat}};
    uint8_t m_orphan;
    uint8_t m_persistent = 1;
    float m_userValue = 0.0f;
    float m_lod = kInitialLOD;
};
}  // namespace Viz
