/*
 * Reshapes a path by inserting sine-wave points between its own points, which all stay in place.
 * Manipulate walks the segments and lets AppendWave add points for the long ones; both write to
 * the m_points buffer, which replaces the path's points only at the end, so the path can be read
 * throughout. A segment whose wave is blocked loses just its own inserted points.
 */
#include "game/gamemod/simulation/dynamics/undulatemanipulator.h"

#include <algorithm>
#include <memory>

#include "engine/corvane/world.h"
#include "engine/math/scalar.h"
#include "engine/math/vector2helpers.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/fourletterid.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/simbase/pathfinding/spmdata.h"

namespace
{
constexpr uint32_t kLineFlags = 5;

// The segment between two world points crosses no cell the unit may not enter.
bool LineFree(const Math::Vector2f& a, const Math::Vector2f& b, const SPMData& context)
{
    LineDrawTestAllCells visitor(context.params, kLineFlags, context.entity, nullptr,
                                 context.cells);
    GroundDynamicsUtils::DoWorldLineDraw(a, b, visitor);
    return !visitor.IsDone();
}

// -1 or 1 from the synchronised stream.
float DrawSide()
{
    // Without a world nothing is drawn and the side is -1.
    const uint32_t draw = g_World != nullptr ? g_World->GetRandMax(2, FourLetterID("UNDU")) : 0;
    return draw != 0 ? 1.0f : -1.0f;
}
}  // namespace

// The lower limits keep both inverses finite. Each inverse reads the member before it, so the
// members must stay declared in this order.
UndulateManipulator::UndulateManipulator(float fadeDistance, float waveLength, float amplitude,
                                         float minPathDistance)
    : SimPathManipulator(kAllStyles),
      m_fadeDistance(std::max(fadeDistance, kMinLength)),
      m_inverseFadeDistance(1.0f / m_fadeDistance),
      m_waveLength(std::max(waveLength, kMinLength)),
      m_inverseWaveLength(1.0f / m_waveLength),
      m_amplitude(amplitude),
      m_minPathDistance(minPathDistance)
{
}

std::shared_ptr<UndulateManipulator> UndulateManipulator::FromBlueprint(
    const PropertyBagGroup* blueprint)
{
    const BlueprintAccess& access = BlueprintAccess::Instance();
    constexpr char kBag[] = "undulate_ext";
    return std::make_shared<UndulateManipulator>(
        access.GetValue(blueprint, kBag, "fade_distance", 0.0f),
        access.GetValue(blueprint, kBag, "wave_length", 0.0f),
        access.GetValue(blueprint, kBag, "wave_amplitude", 0.0f),
        access.GetValue(blueprint, kBag, "min_path_distance", 0.0f));
}

bool UndulateManipulator::AppendWave(const SimPathPoint& from, const SimPathPoint& to, float length,
                                     const Math::Vector2f& u, float side, float spacing,
                                     const SPMData& context)
{
    const size_t start = m_points.size();
    // The segment's direction turned a quarter: for u = (0, 1) side 1 gives (-1, 0) and side -1
    // gives (1, 0).
    const Math::Vector2f normal{-side * u.y, side * u.x};
    const float omega = Math::kTwoPi * m_inverseWaveLength;
    // The angle is measured from the +y axis towards +x. Acos covers only half a turn, so a
    // negative x takes the mirrored angle: u = (-1, 0) gives pi / 2, then 3 pi / 2.
    float angle = Numbrel::Acos(u.y);
    if (u.x < 0.0f)
    {
        angle = Math::kTwoPi - angle;
    }
    // These equal u.y and u.x up to rounding; they rotate a local (across, along) vector so that
    // (0, 1) becomes u.
    const float cosA = Numbrel::Cos(angle);
    const float sinA = Numbrel::Sin(angle);
    Math::Vector2f previous = from.position;
    // Starts at 1 and ends short of the length, so neither end point is duplicated: length 10 with
    // spacing 4 gives points at 4 and 8.
    for (int32_t step = 1;; ++step)
    {
        const float d = static_cast<float>(step) * spacing;
        if (!(d < length))
        {
            break;
        }
        const Math::Vector2f base = from.position + u * d;
        const Math::Vector2f offsetPoint = base + normal * (m_amplitude * Numbrel::Sin(d * omega));
        const float tx = -side * m_amplitude * Numbrel::Cos(d * omega);
        const float ty = 1.0f;
        Math::Vector2f tangent;
        Math::Vector2NormalizeSafe({tx * cosA + ty * sinA, -tx * sinA + ty * cosA}, tangent);
        float weight = 1.0f;
        // With a fade distance of 5 on a segment of 20, d = 2 weighs 0.4, d = 10 weighs 1 and d =
        // 19 weighs 0.2. Position and direction share the weight, so the wave leaves and rejoins
        // the straight line gradually.
        if (d < m_fadeDistance)
        {
            weight = d * m_inverseFadeDistance;
        }
        else if (length - d < m_fadeDistance)
        {
            weight = (length - d) * m_inverseFadeDistance;
        }
        SimPathPoint point;
        point.position = offsetPoint * weight + base * (1.0f - weight);
        Math::Vector2NormalizeSafe(tangent * weight + u * (1.0f - weight), point.direction);
        // Marks the point as direct, so a later pass would leave the stretch between two inserted
        // points alone.
        point.flags = kDirectPoint;
        if (!LineFree(point.position, previous, context))
        {
            // Cuts back to the size on entry, which keeps the points of earlier segments.
            m_points.resize(start);
            return false;
        }
        m_points.push_back(point);
        previous = point.position;
    }
    // The loop tests only lines that end at a wave point; the last one, to the segment's end, is
    // tested here.
    if (!LineFree(to.position, previous, context))
    {
        m_points.resize(start);
        return false;
    }
    return true;
}

void UndulateManipulator::Manipulate(SimPath& path, const SPMData& context)
{
    // This return comes before any draw, so a path that is too short uses nothing from the random
    // stream.
    if (path.GetSize() < 2 || PathLength(path) <= m_minPathDistance)
    {
        return;
    }
    // Leaves room for both fades and a fifth of a wave, so the fades cannot overlap: wave length
    // 10 and fade distance 3 require more than 8.
    const float minSegment = m_waveLength * 0.2f + m_fadeDistance * 2.0f;
    const float minSegmentSq = minSegment * minSegment;
    // A top speed of 10 gives a spacing of 0.5; from about 6.8 down the minimum of 0.34 holds.
    const float spacing = std::max(context.maxSpeed * 0.1f * 0.5f, kMinSpacing);
    m_points.clear();
    m_points.push_back(path[0]);
    for (size_t i = 1; i < path.GetSize(); ++i)
    {
        const SimPathPoint& from = path[i - 1];
        const SimPathPoint& to = path[i];
        // Drawn before the segment is judged; inside the branch below, the number of draws would
        // depend on the segments' lengths and flags and shift the results of later draws.
        const float side = DrawSide();
        const Math::Vector2f segment = to.position - from.position;
        const float lengthSq = segment.x * segment.x + segment.y * segment.y;
        const bool direct = (from.flags & kDirectPoint) != 0 && (to.flags & kDirectPoint) != 0;
        if (!direct && lengthSq > minSegmentSq)
        {
            const float length = Numbrel::Sqrt(lengthSq);
            const Math::Vector2f u{segment.x / length, segment.y / length};
            // The result can be ignored: on failure nothing was added, and the end point pushed
            // next makes the segment straight.
            AppendWave(from, to, length, u, side, spacing, context);
        }
        m_points.push_back(to);
    }
    ReplacePoints(path, m_points);
}
