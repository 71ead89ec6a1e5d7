/*
 * Turns one segment into six coloured, textured vertices at the end of a list, placing it along
 * its own axis first and then rotating and moving it into the world.
 */
#include "game/gameengine/ui/areaoutline.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr size_t kGrowth = 192;
constexpr float kLift = 0.25f;
}  // namespace

void AppendAreaOutlineSegment(AreaOutlineVertexList& list, const AreaOutlineSegmentShape& shape,
                              int32_t anchor, float offset, const Math::Vector3f& position,
                              float angle, float opacity, const OutlineTerrainHeight& height)
{
    // Both members are public, so a count beyond the storage is pulled back before it is used as
    // an index.
    list.count = std::min(list.count, list.vertices.size());
    if (list.vertices.size() < list.count + 6)
    {
        list.vertices.resize(list.count + kGrowth);
    }
    const float share = std::min(opacity * opacity, 1.0f);
    // The comparison also turns a NaN into 0 before the cast. Opacity 0.5 gives 0.25 and so alpha
    // 63.
    const uint32_t alpha = static_cast<uint32_t>(255.0f * (share > 0.0f ? share : 0.0f));
    const uint32_t colour = alpha << 24 | 0x00FFFFFFu;

    const float w = shape.width / 2.0f;
    const float l = shape.length;
    // With length 4 and offset 10 the segment starts at 10, at 8 when centred and at 6 when it
    // ends there.
    const float along = anchor == AreaOutlineAnchor_Centre ? offset - l / 2.0f
                        : anchor == AreaOutlineAnchor_End  ? offset - l
                                                           : offset;
    struct Corner
    {
        float x, z, u, v;
    };
    const Corner local[4] = {
        {-w, l, 0.0f, 0.0f}, {w, l, 1.0f, 0.0f}, {-w, 0.0f, 0.0f, 1.0f}, {w, 0.0f, 1.0f, 1.0f}};
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    AreaOutlineVertex corners[4];
    float top = -HUGE_VALF;
    for (int i = 0; i < 4; ++i)
    {
        const float x = local[i].x;
        const float z = local[i].z + along;
        AreaOutlineVertex& vertex = corners[i];
        vertex.x = x * c + z * s + position.x;
        vertex.z = -x * s + z * c + position.z;
        vertex.colour = colour;
        vertex.u = local[i].u;
        vertex.v = local[i].v;
        top = std::max(top, (height ? height(vertex.x, vertex.z) : 0.0f) + kLift);
    }
    for (AreaOutlineVertex& vertex : corners)
    {
        // All corners take the highest one's height, so the quad is level.
        vertex.y = top;
    }
    for (const int i : {0, 1, 2, 3, 2, 1})
    {
        list.vertices[list.count++] = corners[i];
    }
}
