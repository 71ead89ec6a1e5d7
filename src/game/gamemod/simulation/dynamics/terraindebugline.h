#pragma once

// A debug line that follows the terrain from a start to an end on the ground: points 0.1 above
// the terrain every 0.5 units, with the runs of equal height kept only by their ends. Built on
// the first draw; drawn segment by segment through the caller's line sink (the debug frame).

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/math/vector.h"

class TerrainDebugLine
{
public:
    static constexpr float kStep = 0.5f;
    static constexpr float kLift = 0.1f;

    using HeightQuery = std::function<float(float x, float z)>;
    using LineSink =
        std::function<void(const Math::Vector3f& a, const Math::Vector3f& b, uint32_t colour)>;

    void Set(const Math::Vector2f& start, const Math::Vector2f& end, uint32_t colour);
    // The terrain's height (the collision system, flags 3) without a query of the caller's.
    void Build(const HeightQuery& height = {});
    void Draw(const LineSink& sink, const HeightQuery& height = {});

    const std::vector<Math::Vector3f>& GetPoints() const { return m_points; }
    bool IsBuilt() const { return m_built; }

private:
    std::vector<Math::Vector3f> m_points;
    Math::Vector2f m_start{3.4028235e38f, 3.4028235e38f};
    Math::Vector2f m_end{3.4028235e38f, 3.4028235e38f};
    uint32_t m_colour = 0;
    bool m_built = false;
};
