/*
 * Supplies the default behaviour of viz objects: stage updates, view changes and observer notices
 * do nothing unless a derived kind overrides them, while sort depth comes from the object's own
 * bounds. One atomic switch is shared by all objects and read at the top of DebugDraw, so it may
 * be flipped on one thread while another draws.
 */
#include "game/viz/vizobject.h"

#include <atomic>
#include <cstdio>

#include "engine/util/debugrender.h"

namespace Viz
{
namespace
{
std::atomic<bool> g_debugDraw{false};
}  // namespace

Object::Object(int32_t id, bool orphan) : m_id(id), m_orphan(orphan ? 1 : 0) {}

Object::~Object() = default;

void Object::UpdateStage1(int32_t /*pass*/) {}
void Object::UpdateStage2(float /*elapsed*/) {}
void Object::UpdateStage3() {}
void Object::UpdateStage4() {}
void Object::Show() {}
void Object::Hide() {}
void Object::NotifyObservers() {}

void Object::DebugDraw(const Math::AABBf& box, float a, float b)
{
    if (!IsDebugDrawEnabled())
    {
        return;
    }
    const Math::Vector3f& lo = box.minimum;
    const Math::Vector3f& hi = box.maximum;
    DebugRender::Cube cube;
    // Corners 0 to 3 go round the low-y face and 4 to 7 round the high-y face in the same order,
    // so corner i + 4 differs from corner i in y only.
    cube.corners[0] = {lo.x, lo.y, lo.z};
    cube.corners[1] = {hi.x, lo.y, lo.z};
    cube.corners[2] = {hi.x, lo.y, hi.z};
    cube.corners[3] = {lo.x, lo.y, hi.z};
    cube.corners[4] = {lo.x, hi.y, lo.z};
    cube.corners[5] = {hi.x, hi.y, lo.z};
    cube.corners[6] = {hi.x, hi.y, hi.z};
    cube.corners[7] = {lo.x, hi.y, hi.z};
    cube.colour = 0x20FF0000u;
    cube.filled = true;
    DebugRender::Draw(cube, DebugRender::GlobalFrame);
    char text[256];
    // The text is cut at 255 characters plus the terminator, so a long name loses the numbers
    // first.
    std::snprintf(text, sizeof(text), "%s : %f, %f", GetName(), static_cast<double>(a),
                  static_cast<double>(b));
    DebugRender::Text3D label;
    label.position = hi;
    label.text = text;
    label.colour = 0xFFFFFFFFu;
    DebugRender::Draw(label, DebugRender::GlobalFrame);
}

void Object::SetId(int32_t id)
{
    m_id = id;
}

void Object::ComputeSortDepth(const Math::Vector3f& position, const Math::Vector3f& direction)
{
    // From the origin along (0, 0, 1), bounds spanning z 4 to 6 give depth 5; a centre behind the
    // position gives a negative depth.
    const Math::Vector3f centre = (m_bounds.minimum + m_bounds.maximum) * 0.5f;
    m_sortDepth = Math::Dot(direction, centre - position);
}

bool Object::IsAnimatorVisual() const
{
    return false;
}

void Object::SetDebugDrawEnabled(bool enabled)
{
    g_debugDraw.store(enabled);
}

bool Object::IsDebugDrawEnabled()
{
    return g_debugDraw.load();
}
}  // namespace Viz
