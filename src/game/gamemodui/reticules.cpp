/*
 * Builds the vertex quads and ribbons of ground markers, draws them through the render proxy, and
 * keeps a looping effect at the rally target of the selected unit. Looks are read from attribute
 * tables into plain info structs, and constructors turn the texture names in them into resource
 * references. Geometry is separate from drawing: a reticule is built on construction and then
 * shifted or rebuilt on request, while a facing marker only goes dirty when changed and is rebuilt
 * by RenderGroundMarkers just before it is drawn. The rally marker compares the target found on
 * each Update with the one it shows, and stops the old effect before it starts another. It reaches
 * the match only through RallyPointSource, which MatchRallyPointSource implements by looking units
 * up by id on each call.
 */
#include "game/gamemodui/reticules.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/terrainactorqueue.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/productionqueueext.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/uigroupconversions.h"
#include "game/gamemodui/uigroups.h"

namespace
{
constexpr float kTwoPi = 6.2831855f;
constexpr float kDegreesToRadians = 0.017453292f;
// Quads float this far above the ground so that they do not fight with it.
constexpr float kGroundLift = 0.25f;
constexpr uint32_t kTerrainQueryFlags =
    CollisionSystem::QT_All | CollisionSystem::QT_Water;  // 7: terrain, walkable tops, water
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// Two triangles with no shared vertices, so list sizes here are the number of quads times six.
constexpr int32_t kVerticesPerQuad = 6;
// Keeps repeat x (count1 + count2) x 6 within an int32 for counts of at most 100.
constexpr int32_t kMaxPatternRepeat = 1000000;
// Names of engine strings (facing-marker textures) are bounded only by this.
constexpr size_t kEngineStringLength = 1023;

// Without a world the ground is taken as height 0, so geometry can still be built when no match is
// loaded.
float GroundHeight(float x, float z)
{
    return g_World != nullptr
               ? g_World->GetCollisionSystem().QueryTerrainHeight(x, z, kTerrainQueryFlags)
               : 0.0f;
}

// A texture name: replaced only when the table gives a non-empty value.
void ReadTextureName(const AttributesInterface& attributes, std::string_view key, std::string& name)
{
    std::string value;
    // The empty default is what marks a missing key: value then stays empty and the name the
    // caller already had survives.
    prop::GetStringWithDefault(attributes, key, "", ReticuleInfo::kTextureNameLength, value);
    if (!value.empty())
    {
        name = std::move(value);
    }
}

// Writes one quad of half-size w x h, rotated by `angle` about the up axis, at (x, z) on the
// ground into six vertices starting at `out`. The rotation turns the quad's x axis towards
// (cos a, -sin a), the direction in which the ring places its elements.
void WriteQuad(RenderProxy::Vertex* out, float x, float z, float w, float h, float angle)
{
    // Each row is the x side, the z side, u and v. The two triangles share the diagonal from (-1,
    // 1) to (1, -1).
    static constexpr float kCorners[kVerticesPerQuad][4] = {
        {-1.0f, -1.0f, 0.0f, 0.0f}, {-1.0f, 1.0f, 0.0f, 1.0f}, {1.0f, -1.0f, 1.0f, 0.0f},
        {1.0f, -1.0f, 1.0f, 0.0f},  {-1.0f, 1.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f},
    };
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // The height is sampled once, at the quad's centre, and given to all six vertices, so each
    // quad lies level even where the ground slopes.
    const float y = GroundHeight(x, z) + kGroundLift;
    for (int32_t i = 0; i < kVerticesPerQuad; ++i)
    {
        const float dx = kCorners[i][0] * w;
        const float dz = kCorners[i][1] * h;
        RenderProxy::Vertex& v = out[i];
        // With an angle of a quarter turn c is 0 and s is 1, so the corner offset (w, 0) lands at
        // (x, z - w): the quad's x axis now points along -z, which matches (cos a, -sin a).
        v.x = x + dx * c + dz * s;
        v.z = z - dx * s + dz * c;
        v.y = y;
        v.colour = kWhite;
        v.u = kCorners[i][2];
        v.v = kCorners[i][3];
    }
}

// Adds the same offset to every vertex without asking for the terrain height again, so the
// vertices keep their heights relative to one another.
void Shift(std::vector<RenderProxy::Vertex>& vertices, const Math::Vector3f& delta)
{
    for (RenderProxy::Vertex& v : vertices)
    {
        v.x += delta.x;
        v.y += delta.y;
        v.z += delta.z;
    }
}

// The closing phases of a reticule in the marker list's terms: strobe repeats, then the tick
// time (phase 3), then the delay time (phase 2).
GroundMarkerDesc ClosingOf(const ReticuleInfo& info)
{
    GroundMarkerDesc desc;
    desc.firstTime = info.remainStrobeTimeOn;
    desc.secondTime = info.remainStrobeTimeOff;
    desc.repeatCount = info.remainStrobeCount;
    desc.thirdTime = info.remainTickTime;
    desc.fourthTime = info.remainDelayTime;
    return desc;
}

void DrawRibbonList(RenderProxy::Data* proxy, const std::vector<RenderProxy::Vertex>& points,
                    float width, const Inv::RefBase& texture)
{
    // A ribbon needs two points to have any length. The upper bound keeps the cast of the count to
    // 32 bits from dropping digits.
    if (points.size() < 2 || points.size() > std::numeric_limits<uint32_t>::max())
    {
        return;
    }
    RenderProxy::DrawRibbon(proxy, points.data(), static_cast<uint32_t>(points.size()), width,
                            texture);
}
}  // namespace

// Texture names keep what the info already held when a key is absent, while each number is read
// with a default given here. Those defaults repeat the initialisers of ReticuleInfo, so a change
// to one has to be made in both places.
void ReadReticuleInfo(ReticuleInfo& info, const AttributesInterface& attributes)
{
    ReadTextureName(attributes, "texture1", info.texture1);
    ReadTextureName(attributes, "texture2", info.texture2);
    ReadTextureName(attributes, "texture1_min_range", info.texture1MinRange);
    ReadTextureName(attributes, "texture2_min_range", info.texture2MinRange);
    ReadTextureName(attributes, "texture1_max_range", info.texture1MaxRange);
    ReadTextureName(attributes, "texture2_max_range", info.texture2MaxRange);
    ReadTextureName(attributes, "directional_texture", info.directionalTexture);
    prop::GetFloatWithDefault(attributes, "radius", 1.0f, info.radius);
    prop::GetFloatWithDefault(attributes, "radius_max", 1.0f, info.radiusMax);
    prop::GetFloatWithDefault(attributes, "width", 0.5f, info.width);
    prop::GetFloatWithDefault(attributes, "height", 0.5f, info.height);
    prop::GetIntWithDefault(attributes, "pattern_repeat", 1, info.patternRepeat);
    // The bound of 100 is the one BuildGeometry tests for. A count of 0 is within the range read
    // here but means that the texture has no elements.
    prop::GetIntWithDefault(attributes, "element_count1", 0, ReticuleInfo::kMaxElementCount, 0,
                            info.elementCount1);
    prop::GetIntWithDefault(attributes, "element_count2", 0, ReticuleInfo::kMaxElementCount, 0,
                            info.elementCount2);
    prop::GetFloatWithDefault(attributes, "rotation_rate", 0.0f, info.rotationRate);
    prop::GetFloatWithDefault(attributes, "remain_strobe_time_on", 0.0f, info.remainStrobeTimeOn);
    prop::GetFloatWithDefault(attributes, "remain_strobe_time_off", 0.0f, info.remainStrobeTimeOff);
    prop::GetIntWithDefault(attributes, "remain_strobe_count", 0, info.remainStrobeCount);
    prop::GetFloatWithDefault(attributes, "remain_strobe_alpha_on", 1.0f, info.remainStrobeAlphaOn);
    prop::GetFloatWithDefault(attributes, "remain_strobe_alpha_off", 0.0f,
                              info.remainStrobeAlphaOff);
    prop::GetFloatWithDefault(attributes, "remain_delay_time", 0.0f, info.remainDelayTime);
    prop::GetFloatWithDefault(attributes, "remain_tick_time", 0.0f, info.remainTickTime);
    prop::GetBoolWithDefault(attributes, "directional", false, info.directional);
    prop::GetFloatWithDefault(attributes, "directional_width", 0.5f, info.directionalWidth);
    prop::GetFloatWithDefault(attributes, "directional_height", 0.5f, info.directionalHeight);
    prop::GetFloatWithDefault(attributes, "directional_offset_left", 0.5f,
                              info.directionalOffsetLeft);
    prop::GetFloatWithDefault(attributes, "directional_offset_left_max", 0.5f,
                              info.directionalOffsetLeftMax);
    prop::GetFloatWithDefault(attributes, "directional_offset_right", 0.5f,
                              info.directionalOffsetRight);
    prop::GetFloatWithDefault(attributes, "directional_offset_right_max", 0.5f,
                              info.directionalOffsetRightMax);
    prop::GetFloatWithDefault(attributes, "directional_offset_forward", 0.5f,
                              info.directionalOffsetForward);
    prop::GetFloatWithDefault(attributes, "directional_offset_forward_max", 0.5f,
                              info.directionalOffsetForwardMax);
}

// The radius and the offsets start at their lower ends, as if SetRangeValue had been given the
// smallest radius. BuildGeometry runs in the body because it needs the texture references and the
// current radius to be set already.
Reticule::Reticule(const ReticuleInfo& info)
    : GroundMarker(ClosingOf(info)),
      m_info(info),
      m_texture1(MakeResourceRef(info.texture1.c_str())),
      m_texture2(MakeResourceRef(info.texture2.c_str())),
      m_texture1MinRange(MakeResourceRef(info.texture1MinRange.c_str())),
      m_texture2MinRange(MakeResourceRef(info.texture2MinRange.c_str())),
      m_texture1MaxRange(MakeResourceRef(info.texture1MaxRange.c_str())),
      m_texture2MaxRange(MakeResourceRef(info.texture2MaxRange.c_str())),
      m_directionalTexture(MakeResourceRef(info.directionalTexture.c_str())),
      m_currentRadius(info.radius),
      m_offsetLeft(info.directionalOffsetLeft),
      m_offsetRight(info.directionalOffsetRight),
      m_offsetForward(info.directionalOffsetForward)
{
    BuildGeometry();
}

// Lays the quads out on a ring in one of two ways: the first texture alone, or a repeating pattern
// of both. The normal textures decide which, whatever the range mode, because Draw swaps only the
// textures and uses the same vertices. Call it again after SetRangeValue to see the new radius.
void Reticule::BuildGeometry()
{
    m_first.clear();
    m_second.clear();
    m_directional.clear();
    const int32_t repeat = m_info.patternRepeat;
    // Counts outside 0 .. 100 (a caller's own info) build nothing rather than huge rings.
    const auto usable = [](int32_t count)
    { return count > 0 && count <= ReticuleInfo::kMaxElementCount; };
    // The reader leaves pattern_repeat unbounded: a repeat whose ring could not be counted in
    // an int builds nothing.
    if (repeat <= 0 || repeat > kMaxPatternRepeat || !usable(m_info.elementCount1))
    {
        return;
    }
    // The lists were cleared above, so leaving early here or at the checks before it also removes
    // any ring built earlier.
    if (!m_texture1.IsValid())
    {
        return;
    }
    const float cx = m_info.centre.x;
    const float cz = m_info.centre.z;
    const float r = m_currentRadius;
    const float w = m_info.width;
    const float h = m_info.height;
    const int32_t count1 = m_info.elementCount1;
    const int32_t count2 = m_info.elementCount2;

    // The pattern needs both a valid second texture and a usable second count. If either is
    // missing, the first texture fills the ring by itself and the second count plays no part in
    // the spacing.
    if (!(m_texture2.IsValid() && usable(count2)))
    {
        // For example, a repeat of 4 with 3 elements gives 12 quads, 30 degrees apart, and 72
        // vertices.
        const int32_t n = repeat * count1;
        m_first.resize(static_cast<size_t>(n) * kVerticesPerQuad);
        for (int32_t k = 0; k < n; ++k)
        {
            // Element 0 lies on the +x side and the angle grows towards -z: of 12 elements, number
            // 3 is at a quarter turn and sits at (cx, cz - r).
            const float a = static_cast<float>(k) * kTwoPi / static_cast<float>(n);
            // Width and height are passed whole to a function that takes half-sizes, so a width of
            // 0.5 makes a quad one unit across.
            WriteQuad(&m_first[static_cast<size_t>(k) * kVerticesPerQuad], cx + r * std::cos(a),
                      cz - r * std::sin(a), w, h, a);
        }
        return;
    }

    // Each repetition: count2 elements of the second texture, then count1 of the first.
    const int32_t group = count1 + count2;
    // At the limits this is 1000000 x 200 elements, and times six vertices gives 1200000000, still
    // below the int32 maximum of 2147483647.
    const int32_t n = repeat * group;
    // The product inside the cast is worked out in 32 bits, which is why the repeat and the counts
    // have to be checked before this point.
    m_first.resize(static_cast<size_t>(repeat * count1) * kVerticesPerQuad);
    m_second.resize(static_cast<size_t>(repeat * count2) * kVerticesPerQuad);
    for (int32_t i = 0; i < n; ++i)
    {
        // The angle runs down from a full turn, so this ring is filled the opposite way round from
        // the single-texture one: element 3 of 12 is at 270 degrees and sits at (cx, cz + r).
        const float a = kTwoPi - static_cast<float>(i) * kTwoPi / static_cast<float>(n);
        const int32_t within = i % group;
        const int32_t round = i / group;
        // Turns the position on the ring into a slot of one list, each slot being written once.
        // With count1 = 1 and count2 = 2, element 4 is within 1 of round 1 and takes second slot 1
        // + 1 x 2 = 3, while element 5 is within 2 and takes first slot 1 x 1 + 2 - 2 = 1.
        RenderProxy::Vertex* out =
            within < count2
                ? &m_second[static_cast<size_t>(within + round * count2) * kVerticesPerQuad]
                : &m_first[static_cast<size_t>(round * count1 + within - count2) *
                           kVerticesPerQuad];
        WriteQuad(out, cx + r * std::cos(a), cz - r * std::sin(a), w, h, a);
    }
}

// Cheaper than a rebuild, as nothing is recomputed or looked up. Heights change only by the
// difference in the centre's y; the terrain is sampled again at the next BuildGeometry.
void Reticule::MoveTo(const Math::Vector3f& position)
{
    // Has to be taken before the stored centre is overwritten below, since it is the distance from
    // the old centre to the new one.
    const Math::Vector3f delta = position - m_info.centre;
    Shift(m_first, delta);
    Shift(m_second, delta);
    Shift(m_directional, delta);
    m_info.centre = position;
}

// Changes only the stored radius and offsets; the vertices stay as they are until BuildGeometry is
// called. With radii 10 and 20, a value of 25 is held at 20, and a value of 15 gives t = 0.5, so a
// left offset going from 1 to 3 becomes 2.
void Reticule::SetRangeValue(float value)
{
    if (value < m_info.radius)
    {
        value = m_info.radius;
    }
    else if (value > m_info.radiusMax)
    {
        value = m_info.radiusMax;
    }
    m_currentRadius = value;
    if (!m_info.directional)
    {
        return;
    }
    const float span = m_info.radiusMax - m_info.radius;
    // When both radii are practically equal there is no range to divide by, and t = 1 picks the
    // offsets of the maximum.
    const float t = std::fabs(span) > 0.0001f ? (m_currentRadius - m_info.radius) / span : 1.0f;
    m_offsetLeft = m_info.directionalOffsetLeft +
                   (m_info.directionalOffsetLeftMax - m_info.directionalOffsetLeft) * t;
    m_offsetRight = m_info.directionalOffsetRight +
                    (m_info.directionalOffsetRightMax - m_info.directionalOffsetRight) * t;
    m_offsetForward = m_info.directionalOffsetForward +
                      (m_info.directionalOffsetForwardMax - m_info.directionalOffsetForward) * t;
}

// The phases are run by the GroundMarker base with the times ClosingOf gave it. The answer is read
// after Expire, because it is about the state the release leaves behind.
bool Reticule::StartRemainPhase()
{
    Expire();
    return IsFinished();
}

void Reticule::Render() const
{
    Draw(RenderProxy::Instance());
}

void Reticule::Draw(RenderProxy::Data* proxy) const
{
    if (proxy == nullptr)
    {
        return;
    }
    // Pointers to the members, so choosing a set of textures makes no copies of the references.
    const Inv::RefBase* first = &m_texture1;
    const Inv::RefBase* second = &m_texture2;
    if (m_rangeMode == kRangeMinimum)
    {
        first = &m_texture1MinRange;
        second = &m_texture2MinRange;
    }
    else if (m_rangeMode == kRangeMaximum)
    {
        first = &m_texture1MaxRange;
        second = &m_texture2MaxRange;
    }
    DrawMarkerTriangles(*first, proxy, m_first);
    DrawMarkerTriangles(*second, proxy, m_second);
    // The directional texture has no minimum or maximum variant and is the same in each range
    // mode.
    DrawMarkerTriangles(m_directionalTexture, proxy, m_directional);
}

// Moves the cursor of the caller's attributes into the sub-table and back. EnterTable and
// LeaveTable must stay paired, so an early return added between them would leave the caller
// reading from the wrong table.
void ReadFacingMarkerInfo(FacingMarkerInfo& info, std::string_view tableName,
                          AttributesInterface& attributes)
{
    attributes.EnterTable(tableName);  // an absent table reads as empty: every default
    prop::GetStringWithDefault(attributes, "line_texture", "", kEngineStringLength,
                               info.lineTexture);
    prop::GetFloatWithDefault(attributes, "line_thickness", 0.5f, info.lineThickness);
    prop::GetFloatWithDefault(attributes, "line_uvscale", 0.05f, info.lineUVScale);
    prop::GetFloatWithDefault(attributes, "line_offset", 0.0f, info.lineOffset);
    prop::GetStringWithDefault(attributes, "arrow_texture", "", kEngineStringLength,
                               info.arrowTexture);
    prop::GetFloatWithDefault(attributes, "arrow_width", 1.0f, info.arrowWidth);
    prop::GetFloatWithDefault(attributes, "arrow_height", 1.0f, info.arrowHeight);
    prop::GetStringWithDefault(attributes, "dot_texture", "", kEngineStringLength, info.dotTexture);
    prop::GetFloatWithDefault(attributes, "dot_width", 1.0f, info.dotWidth);
    prop::GetFloatWithDefault(attributes, "dot_height", 1.0f, info.dotHeight);
    // The table holds degrees and the info holds radians. The default of 10 degrees becomes about
    // 0.1745, the same value the struct starts with.
    float degrees = 10.0f;
    prop::GetFloatWithDefault(attributes, "dot_angle", 10.0f, degrees);
    info.dotAngle = degrees * kDegreesToRadians;
    prop::GetFloatWithDefault(attributes, "dot_spacing", 0.1f, info.dotSpacing);
    prop::GetStringWithDefault(attributes, "centre_texture", "", kEngineStringLength,
                               info.centreTexture);
    // Sizes of 0 mean no centre quad: BuildGeometry makes one only when both are above zero.
    prop::GetFloatWithDefault(attributes, "centre_width", 0.0f, info.centreWidth);
    prop::GetFloatWithDefault(attributes, "centre_height", 0.0f, info.centreHeight);
    attributes.LeaveTable();
}

// Builds no geometry. The dirty flag starts out true, so the first BuildGeometry does the work
// even if no point or angle is ever set.
FacingMarker::FacingMarker(int32_t id, const FacingMarkerInfo& info)
    : m_id(id),
      m_info(info),
      m_lineTexture(MakeResourceRef(info.lineTexture.c_str())),
      m_arrowTexture(MakeResourceRef(info.arrowTexture.c_str())),
      m_dotTexture(MakeResourceRef(info.dotTexture.c_str())),
      m_centreTexture(MakeResourceRef(info.centreTexture.c_str()))
{
}

// Takes the end point first, then the start. The comparison is exact, so setting the same points
// each frame costs no rebuild and no terrain queries.
void FacingMarker::SetEndPoints(const Math::Vector3f& end, const Math::Vector3f& start)
{
    if (end == m_end && start == m_start)
    {
        return;
    }
    m_end = end;
    m_start = start;
    m_dirty = true;
}

// Both angles are measured from the start-to-end direction. Giving the same value twice makes the
// marker straight, whatever that value is.
void FacingMarker::SetAngles(float first, float second)
{
    if (first == m_firstAngle && second == m_secondAngle)
    {
        return;
    }
    m_firstAngle = first;
    m_secondAngle = second;
    m_dirty = true;
}

void FacingMarker::BuildGeometry()
{
    if (!m_dirty)
    {
        return;
    }
    // Cleared before the length check, so a marker whose points coincide is left empty and not
    // tried again until a point or an angle changes.
    m_dirty = false;
    m_firstLine.clear();
    m_secondLine.clear();
    m_dots.clear();
    m_arrow.clear();
    m_centre.clear();
    const float dx = m_end.x - m_start.x;
    const float dz = m_end.z - m_start.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    // Written as a negated comparison so that a NaN length is rejected too; the second test
    // rejects an infinite one.
    if (!(length > 0.0001f) || !std::isfinite(length))
    {
        return;
    }
    // The heading of the start-to-end direction in the quads' angle convention.
    const float heading = std::atan2(-dz, dx);
    // Appends the two points of a ribbon that leaves the start point at the given angle and runs
    // to the distance stop.
    const auto lineTo = [this](Vertices& line, float angle, float stop)
    {
        // An offset longer than the line would make the ribbon run backwards. With an offset of 3
        // and a stop of 2, both points end up at distance 2 instead.
        const float from = std::min(m_info.lineOffset, stop);
        for (const float distance : {from, stop})
        {
            RenderProxy::Vertex point;
            point.x = m_start.x + distance * std::cos(angle);
            point.z = m_start.z - distance * std::sin(angle);
            point.y = GroundHeight(point.x, point.z) + kGroundLift;
            point.colour = kWhite;
            // Tied to the distance, so the texture keeps its scale as the line grows: at a scale
            // of 0.05, u reaches 1 after 20 units.
            point.u = distance * m_info.lineUVScale;
            line.push_back(point);
        }
    };
    // Render makes the same comparison to decide whether to draw the second edge and the dots, so
    // the two tests have to stay in step.
    const bool arc = m_firstAngle != m_secondAngle;
    if (!arc)
    {
        // The line ends at the foot of the arrow.
        lineTo(m_firstLine, heading, std::max(0.0f, length - m_info.arrowHeight));
    }
    else
    {
        lineTo(m_firstLine, heading + m_firstAngle, length);
        lineTo(m_secondLine, heading + m_secondAngle, length);
        const float step = std::fabs(m_info.dotAngle);
        // Signed: the dots go from the first angle towards the second, whichever of them is
        // larger.
        const float sweep = m_secondAngle - m_firstAngle;
        // At most one dot per degree of a full turn keeps a tiny dot angle bounded.
        const int32_t dots =
            step > 0.0001f ? std::min(360, static_cast<int32_t>(std::fabs(sweep) / step)) : 0;
        // One more than the number of steps, because a dot also sits on the first edge. A sweep of
        // 1.0 with a step of 0.3 gives 3 steps and 4 dots; a step too small to use gives just the
        // first dot.
        m_dots.resize(static_cast<size_t>(dots + 1) * kVerticesPerQuad);
        for (int32_t i = 0; i <= dots; ++i)
        {
            // The sign of the sweep is put on the step. From 0.4 to -0.6 with a step of 0.3, the
            // dots are at 0.4, 0.1, -0.2 and -0.5 from the heading.
            const float angle = heading + m_firstAngle + std::copysign(step * i, sweep);
            WriteQuad(&m_dots[static_cast<size_t>(i) * kVerticesPerQuad],
                      m_start.x + length * std::cos(angle), m_start.z - length * std::sin(angle),
                      0.5f * m_info.dotWidth, 0.5f * m_info.dotHeight, angle);
        }
    }
    if (m_info.arrowWidth > 0.0f && m_info.arrowHeight > 0.0f)
    {
        // The arrow's head touches the end point.
        const float middle = length - 0.5f * m_info.arrowHeight;
        // The quad's x axis lies along the heading, so the arrow's height is passed as the first
        // half-size and its width as the second. With a length of 10 and a height of 2, the middle
        // is at 9 and the arrow covers 8 to 10, starting where the straight line stops.
        m_arrow.resize(kVerticesPerQuad);
        WriteQuad(m_arrow.data(), m_start.x + middle * std::cos(heading),
                  m_start.z - middle * std::sin(heading), 0.5f * m_info.arrowHeight,
                  0.5f * m_info.arrowWidth, heading);
    }
    if (m_info.centreWidth > 0.0f && m_info.centreHeight > 0.0f)
    {
        m_centre.resize(kVerticesPerQuad);
        WriteQuad(m_centre.data(), m_start.x, m_start.z, 0.5f * m_info.centreWidth,
                  0.5f * m_info.centreHeight, heading);
    }
}

// Draws the lists as they stand and never rebuilds them, so BuildGeometry has to run first after a
// change, as RenderGroundMarkers does.
void FacingMarker::Render(RenderProxy::Data* proxy) const
{
    if (proxy == nullptr)
    {
        return;
    }
    DrawRibbonList(proxy, m_firstLine, m_info.lineThickness, m_lineTexture);
    if (m_firstAngle != m_secondAngle)
    {
        // An arc: its second edge and the dots along it.
        DrawRibbonList(proxy, m_secondLine, m_info.lineThickness, m_lineTexture);
        DrawMarkerTriangles(m_dotTexture, proxy, m_dots);
    }
    DrawMarkerTriangles(m_arrowTexture, proxy, m_arrow);
    DrawMarkerTriangles(m_centreTexture, proxy, m_centre);
}

// Draws the vertices exactly as they were put in the struct; a hidden mark keeps its lists and can
// be shown again without refilling them.
void GroundRibbonMark::Render(RenderProxy::Data* proxy) const
{
    if (proxy == nullptr || !visible)
    {
        return;
    }
    DrawRibbonList(proxy, ribbon, width, ribbonTexture);
    DrawMarkerTriangles(triangleTexture, proxy, triangles);
}

FacingMarker* FacingMarkerList::Add(const FacingMarkerInfo& info)
{
    // The counter is not lowered by Remove, so an id does not come back for a later marker. The
    // returned pointer stays good while the vector grows, since the vector moves only the owning
    // pointers, and ends with Remove or the list.
    m_markers.push_back(std::make_unique<FacingMarker>(m_created++, info));
    return m_markers.back().get();
}

void FacingMarkerList::Remove(FacingMarker* marker)
{
    const auto it = std::find_if(m_markers.begin(), m_markers.end(),
                                 [marker](const auto& owned) { return owned.get() == marker; });
    if (marker != nullptr && it != m_markers.end())
    {
        // Destroys the marker, so the caller's pointer is dead afterwards. The others keep their
        // order, which is also the order of drawing.
        m_markers.erase(it);
    }
}

// The list takes ownership and has no way to remove a mark, so the returned pointer lasts as long
// as the list.
GroundRibbonMark* FacingMarkerList::AddMark(std::unique_ptr<GroundRibbonMark> mark)
{
    if (mark == nullptr)
    {
        return nullptr;
    }
    m_marks.push_back(std::move(mark));
    return m_marks.back().get();
}

void RenderGroundMarkers(FacingMarkerList& list)
{
    RenderGroundMarkers(list, RenderProxy::Instance());
}

void RenderGroundMarkers(FacingMarkerList& list, RenderProxy::Data* proxy)
{
    // Leaving before the loop means no geometry is built without a proxy, and changed markers stay
    // dirty until there is one.
    if (proxy == nullptr)
    {
        return;
    }
    for (const auto& marker : list.GetMarkers())
    {
        marker->BuildGeometry();
        marker->Render(proxy);
    }
    for (const auto& mark : list.GetMarks())
    {
        mark->Render(proxy);
    }
}

// Takes a snapshot, so the marker can later compare what it shows with the current target without
// holding on to the Target itself.
RallyTarget RallyTarget::From(const Target& target)
{
    RallyTarget out;
    out.kind = static_cast<int32_t>(target.GetKind());
    out.id = target.GetObjectID();
    out.position = target.GetKeptPosition();
    return out;
}

bool operator==(const RallyTarget& a, const RallyTarget& b)
{
    if (a.kind != b.kind)
    {
        return false;
    }
    // These kinds are matched by id alone. A unit that walks about therefore remains the same
    // target, and its effect is not restarted with every change of position.
    const bool object =
        a.kind == Target::TK_Entity || a.kind == Target::TK_Squad || a.kind == Target::TK_Player;
    return object ? a.id == b.id : a.position == b.position;
}

RallyPointMarker::RallyPointMarker(RallyPointSource* source, TerrainActorQueue* terrainActions,
                                   dca::Key positionEffect, dca::Key unitEffect)
    : m_source(source),
      m_terrainActions(terrainActions),
      m_positionKey(positionEffect),
      m_unitKey(unitEffect)
{
}

// Ends the looping effect with the marker. Stop still calls the source and the terrain queue, so
// both have to outlive this object.
RallyPointMarker::~RallyPointMarker()
{
    Stop();
}

void RallyPointMarker::Update()
{
    uint32_t producer = 0;
    RallyTarget candidate;
    bool found = m_source != nullptr && m_source->FindRallyCandidate(producer, candidate);
    // No target, or a producer rallying onto itself, shows nothing.
    if (found &&
        (!candidate.IsSet() || (candidate.kind == Target::TK_Entity && candidate.id == producer)))
    {
        found = false;
    }
    // Only the target is compared, not the producer: selecting another building with the same
    // rally target leaves the running effect and the stored producer as they are.
    if (found && candidate == m_target)
    {
        // The same target: start again only when the effect could not be started before (a
        // squad without members, for one).
        if (m_producer != 0 && m_source->EntityExists(m_producer) && m_target.IsSet() &&
            !m_effectTarget.IsSet())
        {
            // Copies are needed because Stop clears both members and Start takes the target by
            // reference; handing it m_target would pass on an empty target.
            const uint32_t shownProducer = m_producer;
            const RallyTarget shownTarget = m_target;
            Stop();
            Start(shownProducer, shownTarget);
        }
        return;
    }
    // The old effect has to end first, because Start writes over the handles needed to stop it.
    if (m_target.IsSet())
    {
        Stop();
    }
    if (found)
    {
        Start(producer, candidate);
    }
}

// Expects that nothing is running. Producer and target are stored before anything can fail, so
// Update knows the target next time; m_effectTarget is set only once there is something to attach
// an effect to, and while it is unset Update keeps trying.
void RallyPointMarker::Start(uint32_t producer, const RallyTarget& target)
{
    m_producer = producer;
    m_target = target;
    uint32_t entity = 0;
    switch (target.kind)
    {
        case Target::TK_Position:
        {
            if (!m_positionKey.IsValid())
            {
                return;
            }
            // Set even when there is no terrain queue, so that case counts as handled and is not
            // tried again on each Update.
            m_effectTarget = target;
            if (m_terrainActions != nullptr)
            {
                Math::Matrix43f transform;
                transform.SetIdentityWithTranslation(target.position);
                m_positionEffect = m_terrainActions->PostStartAction(m_positionKey, transform, 0,
                                                                     false, nullptr, 0.0f);
            }
            return;
        }
        case Target::TK_Entity:
            entity = target.id;
            break;
        case Target::TK_Squad:
            entity = m_source != nullptr ? m_source->FirstSquadMember(target.id) : 0;
            break;
        // Other kinds, a player for instance, are remembered as the target but get no effect.
        default:
            return;
    }
    if (entity == 0 || !m_unitKey.IsValid() || m_source == nullptr)
    {
        return;
    }
    // Stored as an entity for a squad target too. The unit's id is kept for Stop, because the
    // squad's first member may be a different one by then. A start that returns 0 is not retried,
    // since the effect target is now set.
    m_effectTarget = {Target::TK_Entity, entity, {}};
    m_effectEntity = entity;
    m_entityEffect = m_source->StartEntityEffect(entity, m_unitKey);
}

// May be called when nothing runs, as each handle is checked against 0 and cleared after use. The
// entity id is cleared only after the source has used it to find the unit.
void RallyPointMarker::Stop()
{
    if (m_positionEffect != 0 && m_terrainActions != nullptr)
    {
        m_terrainActions->PostStopAction(m_positionEffect);
    }
    m_positionEffect = 0;
    if (m_entityEffect != 0 && m_source != nullptr)
    {
        m_source->StopEntityEffect(m_effectEntity, m_entityEffect);
    }
    m_entityEffect = 0;
    m_effectEntity = 0;
    m_producer = 0;
    m_target = {};
    m_effectTarget = {};
}

// Writes the two outputs only when it returns true, after each check has passed.
bool MatchRallyPointSource::FindRallyCandidate(uint32_t& producer, RallyTarget& target) const
{
    // Exactly one unit selected: the context's selected entity is then that unit (when it is
    // alive and in no squad).
    if (m_context == nullptr || m_selection == nullptr || m_selection->size() != 1)
    {
        return false;
    }
    const Entity* entity = m_context->GetSelectedEntity();
    const ModPlayer* player = m_context->GetLocalPlayer();
    if (entity == nullptr || !entity->IsAliveAndSpawned() || player == nullptr ||
        !player->CanControlEntity(entity, false))
    {
        return false;
    }
    const EntityController* controller = entity->GetController();
    const auto* queue =
        controller != nullptr
            ? ExtensionCast<const ProductionQueueExt*>(controller->QI(EXTID_ProductionQueue))
            : nullptr;
    if (queue == nullptr)
    {
        return false;
    }
    producer = entity->GetID();
    // The target is not checked here and may be unset; Update is what turns an unset target into
    // nothing to show.
    target = RallyTarget::From(queue->GetRallyTarget());
    return true;
}

bool MatchRallyPointSource::EntityExists(uint32_t entity) const
{
    return m_context != nullptr && GetLiveEntityById(entity, m_context->GetWorld()) != nullptr;
}

uint32_t MatchRallyPointSource::FirstSquadMember(uint32_t squad) const
{
    const Squad* found =
        m_context != nullptr ? GetSquadById(squad, m_context->GetWorld()) : nullptr;
    // The count is tested first because front() needs at least one member.
    return found != nullptr && found->GetMemberCount() > 0 ? found->GetMemberIDs().front()
                                                           : Entity::InvalidID;
}

// Returns 0 when the context, the living entity or its actor is missing, which the marker reads as
// no effect to stop. The unit is looked up by id each time, so no pointer to it is held between
// frames.
uint32_t MatchRallyPointSource::StartEntityEffect(uint32_t entity, dca::Key effect)
{
    const Entity* found =
        m_context != nullptr ? GetLiveEntityById(entity, m_context->GetWorld()) : nullptr;
    ModActor* actor = found != nullptr ? ModActor::Of(*found) : nullptr;
    return actor != nullptr ? actor->StartAction(effect, 1, 0.0f) : 0;
}

void MatchRallyPointSource::StopEntityEffect(uint32_t entity, uint32_t handle)
{
    // The entity may have died since: its actor went with it and the effect with the actor.
    const Entity* found =
        m_context != nullptr ? GetLiveEntityById(entity, m_context->GetWorld()) : nullptr;
    if (ModActor* actor = found != nullptr ? ModActor::Of(*found) : nullptr)
    {
        actor->StopAction(handle);
    }
}
