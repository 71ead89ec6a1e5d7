/*
 * Draws ground markers as textured ribbons: circles that are cut where they overlap, and the
 * outline of an entity's footprint. SetRing stores a ring for a visual, Update restores the full
 * circles, sorts the rings by x and passes overlapping pairs to CutRings, which turns each overlap
 * into angles for SubtractCut, and Draw sends the remaining arcs to DrawArc. Draw uses the arcs of
 * the last Update, so that has to run first for the cuts to match the positions. The rectangle
 * works out its corners afresh in each Draw. Both reach the ground height and the renderer through
 * one replaceable services object.
 */
#include "game/gamemodui/panels/selectionrings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/collision/simterrain.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/propertybags/uiselectionbag.h"
#include "game/gamemodui/uianimator.h"
#include "game/gamemodui/uientity.h"
#include "game/simvis/visbehaviour.h"

namespace
{
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kThreeHalvesPi = 4.712389f;
// A full turn takes 31 steps, which with the first and the closing vertex makes at most 33, the
// size of DrawArc's buffer.
constexpr float kArcStep = kTwoPi / 31.0f;
constexpr float kInverseTwoPi = 0.15915494f;
constexpr uint32_t kMaxArcVertices = 33;
// Markers float this far above the ground; a ring's points stay within this of its centre's.
constexpr float kGroundLift = 0.2f;
constexpr float kRingHeightRange = 1.0f;
constexpr uint32_t kTerrainQueryFlags =
    CollisionSystem::QT_All | CollisionSystem::QT_Water;  // 7: terrain, walkable tops, water

const SelectionMarkerServices kDefaultServices;
// Not owned: an object installed here has to live until it is replaced, since the markers read
// through this pointer.
const SelectionMarkerServices* g_services = &kDefaultServices;
float g_alphaScale = 1.0f;

// The visual's transform through its UI link; false when it has no link.
bool GetUIVisualTransform(const Visual* visual, Math::Matrix43f& transform, bool& shown)
{
    const UIAnimator* link = UIAnimator::Of(visual);
    if (link == nullptr)
    {
        shown = false;
        return false;
    }
    transform = link->GetTransform(shown);
    return true;
}

// Row 3 holds the translation. In the resulting Vector2f, as in the other ground positions here, y
// carries the world z.
Math::Vector2f GroundCentre(const Math::Matrix43f& transform)
{
    const Math::Vector3f t = transform.Row(3);
    return {t.x, t.z};
}

// The style's colour with its alpha scaled, kept within a byte.
uint32_t ScaledColour(const SelectionVisual& style, float scale)
{
    // Clamped before the cast, because a scale above 1 can leave the byte's range: alpha 200 gives
    // 100 at scale 0.5, but 400 at scale 2, which is held at 255.
    float alpha = std::trunc(static_cast<float>(style.colour.alpha) * scale);
    alpha = std::clamp(alpha, 0.0f, 255.0f);
    Math::Colour colour = style.colour;
    colour.alpha = static_cast<uint8_t>(alpha);
    return colour.Packed();
}

// The ribbon of one arc of the circle (centre, radius) from start to end over the terrain.
void DrawArc(const Math::Vector3f& centre, float radius, const Inv::RefBase& texture,
             uint32_t colour, float start, float end, float width, const Math::Vector2f& offset)
{
    const SelectionMarkerServices& services = GetSelectionMarkerServices();
    // Reference for the height clamp below: with the ground at 10 under the centre, h0 is 10.2 and
    // the points stay between 9.2 and 11.2, even where the rim crosses a cliff.
    const float h0 = services.TerrainHeight(centre.x, centre.z) + kGroundLift;
    RenderProxy::Vertex vertices[kMaxArcVertices];
    uint32_t count = 0;
    const auto add = [&](float angle)
    {
        RenderProxy::Vertex& vertex = vertices[count++];
        vertex.x = centre.x + radius * std::cos(angle);
        vertex.z = centre.z + radius * std::sin(angle);
        vertex.y = std::clamp(services.TerrainHeight(vertex.x, vertex.z) + kGroundLift,
                              h0 - kRingHeightRange, h0 + kRingHeightRange);
        vertex.colour = colour;
        // Follows the absolute angle, one unit per turn, so the pieces of a cut ring show the same
        // parts of the texture as the whole circle would.
        vertex.u = angle * kInverseTwoPi + offset.x;
        vertex.v = offset.y;
    };
    add(start);
    // Leaves one slot free for the closing vertex at `end`. Rounding decides whether the 31st step
    // of a full circle still falls within `end`; the buffer holds either result.
    for (float angle = start + kArcStep; angle <= end && count < kMaxArcVertices - 1;
         angle += kArcStep)
    {
        add(angle);
    }
    add(end);
    // An arc shorter than one step, about 0.2 radians, has just its two end points and is not
    // drawn.
    if (count >= 3)
    {
        services.DrawRibbon(vertices, count, width, texture);
    }
}

// The reciprocal square root of a positive value, by the bit estimate and two refinements.
float FastReciprocalSqrt(float value)
{
    uint32_t bits = 0;
    // Copied bytewise, because reading a float through an integer pointer would break the aliasing
    // rules.
    std::memcpy(&bits, &value, sizeof(bits));
    bits = 0x5F3759DFu - (bits >> 1);
    float y = 0.0f;
    std::memcpy(&y, &bits, sizeof(y));
    // A Newton step towards 1/sqrt(value), whose exact result stays put: for value 4 and y = 0.5
    // the factor is 1.5 - 0.5 * 4 * 0.25 = 1.
    y = y * (1.5f - 0.5f * value * y * y);
    y = y * (1.5f - 0.5f * value * y * y);
    return y;
}

// Six vertices from p + e to q + e, e being half the thickness along the edge.
void BuildEdgeStrip(const Math::Vector2f& p, const Math::Vector2f& q, float u0, float u1,
                    const SelectionVisual& style, std::vector<RenderProxy::Vertex>& out)
{
    const SelectionMarkerServices& services = GetSelectionMarkerServices();
    const float dx = q.x - p.x;
    const float dz = q.y - p.y;
    // The two points must differ, as the estimate needs a positive value. SelectionRectangle::Draw
    // returns on an edge without length before it gets here.
    const float reciprocal = FastReciprocalSqrt(dx * dx + dz * dz);
    const float ex = dx * reciprocal * style.thickness * 0.5f;
    const float ez = dz * reciprocal * style.thickness * 0.5f;
    // Starts half a thickness after p, because the strip before this one runs that far past the
    // shared corner.
    const float sx = p.x + ex;
    const float sz = p.y + ez;
    const uint32_t colour = style.colour.Packed();
    const auto add = [&](float x, float z, float t)
    {
        RenderProxy::Vertex vertex;
        vertex.x = x;
        vertex.z = z;
        vertex.colour = colour;
        vertex.u = u0 + (u1 - u0) * t;
        vertex.v = 0.0f;
        out.push_back(vertex);
    };
    add(sx, sz, 0.0f);
    float t = 0.0f;
    for (int32_t i = 0; i < 5; ++i)
    {
        // Five steps of 0.2 bring t to about 1, so the last vertex lands on q with u1. The
        // vertices between let the strip follow uneven ground.
        t += 0.2f;
        add(sx + (q.x - sx) * t, sz + (q.y - sz) * t, t);
    }
    // Only the last vertex moves on, from q to q + e; its texture coordinate stays as it is.
    out.back().x += ex;
    out.back().z += ez;
    // Heights come last, since the final vertex has just moved. The loop covers the whole vector,
    // so `out` has to arrive empty.
    for (RenderProxy::Vertex& vertex : out)
    {
        vertex.y = services.TerrainHeight(vertex.x, vertex.z) + kGroundLift;
    }
}
}  // namespace

float SelectionMarkerServices::TerrainHeight(float x, float z) const
{
    return g_World != nullptr
               ? g_World->GetCollisionSystem().QueryTerrainHeight(x, z, kTerrainQueryFlags)
               : 0.0f;
}

bool SelectionMarkerServices::TerrainExtent(Math::AABBf& box) const
{
    if (g_World == nullptr || g_World->GetTerrain() == nullptr)
    {
        // The box is left as it was, and SelectionRectangle::Draw then skips its clamping.
        return false;
    }
    g_World->GetTerrain()->GetBounds(box);
    return true;
}

void SelectionMarkerServices::DrawRibbon(const RenderProxy::Vertex* points, uint32_t count,
                                         float width, const Inv::RefBase& texture) const
{
    RenderProxy::DrawRibbon(RenderProxy::Instance(), points, count, width, texture);
}

void SetSelectionMarkerServices(const SelectionMarkerServices* services)
{
    g_services = services != nullptr ? services : &kDefaultServices;
}

const SelectionMarkerServices& GetSelectionMarkerServices()
{
    return *g_services;
}

void SetSelectionAlphaScale(float scale)
{
    g_alphaScale = scale;
}

float GetSelectionAlphaScale()
{
    return g_alphaScale;
}

// --- SelectionRingSet ---

SelectionRingSet::SelectionRingSet(const SelectionRingSet& other)
{
    CopyFrom(other);
}

SelectionRingSet& SelectionRingSet::operator=(const SelectionRingSet& other)
{
    // Assigning a set to itself would delete the rings before they could be copied. CopyFrom only
    // appends, so the old rings and the group are emptied first.
    if (this != &other)
    {
        DeleteRings();
        m_visuals.Clear();
        CopyFrom(other);
    }
    return *this;
}

SelectionRingSet::~SelectionRingSet()
{
    DeleteRings();
}

void SelectionRingSet::CopyFrom(const SelectionRingSet& other)
{
    for (const SelectionRing* source : other.m_rings)
    {
        // Each set deletes its own rings, so sharing the pointers would delete them twice. The
        // style is not owned by the ring and may be shared.
        auto* ring = new SelectionRing;
        ring->style = source->style;
        ring->textureOffset = source->textureOffset;
        ring->radius = source->radius;
        ring->texture = source->texture;
        ring->visual.Set(source->visual.Get());
        ring->arcs = source->arcs;
        ring->shown = source->shown;
        m_rings.push_back(ring);
    }
    for (const Visual* visual : other.m_visuals)
    {
        m_visuals.Add(const_cast<Visual*>(visual));
    }
    m_active = other.m_active;
}

void SelectionRingSet::DeleteRings()
{
    for (SelectionRing* ring : m_rings)
    {
        delete ring;
    }
    m_rings.clear();
}

void SelectionRingSet::SetRing(const SelectionVisual* style, const Visual* visual, float radius)
{
    if (style == nullptr || visual == nullptr || style->colour.alpha == 0)
    {
        return;
    }
    for (SelectionRing* ring : m_rings)
    {
        // A visual already in the set is updated in place, so it does not get a second ring.
        if (ring->visual.Get() == visual)
        {
            ring->style = style;
            ring->texture = MakeResourceRef(style->texturePath.c_str());
            ring->radius = radius;
            return;
        }
    }
    auto* ring = new SelectionRing;
    ring->style = style;
    ring->radius = radius;
    ring->visual.Set(visual);
    // Starts as a whole circle, so the ring can be drawn even before the next Update.
    ring->arcs.push_back({0.0f, kTwoPi, true});
    ring->shown = true;
    if (!style->texturePath.empty())
    {
        ring->texture = MakeResourceRef(style->texturePath.c_str());
    }
    m_rings.push_back(ring);
    m_visuals.Add(const_cast<Visual*>(visual));
}

void SelectionRingSet::RemoveRing(const Visual* visual)
{
    // The index advances only when nothing was erased, because erasing shifts the next ring into
    // slot i.
    for (size_t i = 0; i < m_rings.size();)
    {
        if (m_rings[i]->visual.Get() == visual)
        {
            delete m_rings[i];
            m_rings.erase(m_rings.begin() + i);
        }
        else
        {
            ++i;
        }
    }
    m_visuals.Remove(visual);
}

const UIAnimator* SelectionRingSet::KeptLink(const SelectionRing& ring)
{
    const Visual* visual = ring.visual.Get();
    const UIAnimator* link = UIAnimator::Of(visual);
    if (link == nullptr)
    {
        return nullptr;
    }
    // The visual is dereferenced only once a link was found for it. A behaviour of another type
    // counts as not visible, so the ring is dropped.
    const auto* behaviour = dynamic_cast<const VisBehaviour*>(visual->GetBehaviour());
    return behaviour != nullptr && behaviour->IsVisible() ? link : nullptr;
}

void SelectionRingSet::DropRing(size_t index)
{
    // Later rings move down by one, so callers look at the same index again. The visual group is
    // not touched here; callers run PruneVisuals once after their loop.
    delete m_rings[index];
    m_rings.erase(m_rings.begin() + index);
}

void SelectionRingSet::FilterRings()
{
    bool dropped = false;
    for (size_t i = 0; i < m_rings.size();)
    {
        if (KeptLink(*m_rings[i]) != nullptr)
        {
            ++i;
            continue;
        }
        DropRing(i);
        dropped = true;
    }
    if (dropped)
    {
        PruneVisuals();
    }
}

void SelectionRingSet::PruneVisuals()
{
    // The group holds only the visuals of the remaining rings: a visual that went away must not
    // stay behind in it as a stale pointer. Members are compared, never read.
    for (size_t i = m_visuals.size(); i-- > 0;)
    {
        const Visual* member = m_visuals[i];
        const bool held =
            std::any_of(m_rings.begin(), m_rings.end(),
                        [&](const SelectionRing* ring) { return ring->visual.Get() == member; });
        if (!held)
        {
            m_visuals.Remove(member);
        }
    }
}

void SelectionRingSet::Update(float elapsedSeconds)
{
    // The ring filter and each kept ring's ground centre, in one pass over the rings.
    struct Entry
    {
        SelectionRing* ring;
        Math::Vector2f centre;
        bool shown;
    };
    // A company's worth of rings stays on the stack.
    ast::smallvector<Entry, 64> entries;
    entries.resize(static_cast<uint32_t>(m_rings.size()), Entry{nullptr, {}, false});
    uint32_t kept = 0;
    bool dropped = false;
    for (size_t i = 0; i < m_rings.size();)
    {
        SelectionRing* ring = m_rings[i];
        const UIAnimator* link = KeptLink(*ring);
        if (link == nullptr)
        {
            DropRing(i);
            dropped = true;
            continue;
        }
        // The whole circle again; a ring that was cut into many arcs keeps their room.
        ring->arcs.resize(1);
        ring->arcs[0] = {0.0f, kTwoPi, true};
        // Undoes the flag an earlier Update cleared while the visual was hidden.
        ring->shown = true;
        bool shown = false;
        const Math::Matrix43f transform = link->GetTransform(shown);
        entries[kept++] = {ring, GroundCentre(transform), shown};
        ++i;
    }
    // Cuts off the unused slots of dropped rings, whose null ring pointers the loops below would
    // follow.
    entries.resize(kept);
    if (dropped)
    {
        PruneVisuals();
    }
    // Stable insertion sort: the rings keep last frame's order, so they are nearly sorted.
    for (size_t i = 1; i < entries.size(); ++i)
    {
        const Entry moving = entries[i];
        size_t j = i;
        for (; j > 0 && moving.centre.x < entries[j - 1].centre.x; --j)
        {
            entries[j] = entries[j - 1];
        }
        entries[j] = moving;
    }
    for (size_t i = 0; i < entries.size(); ++i)
    {
        // Writes the sorted order back for the next Update to start from. The counts match,
        // because each ring without an entry was erased from m_rings.
        m_rings[i] = entries[i].ring;
        const Math::Vector2f& rate = entries[i].ring->style->textureOffsetRate;
        entries[i].ring->textureOffset.x += rate.x * elapsedSeconds;
        entries[i].ring->textureOffset.y += rate.y * elapsedSeconds;
    }
    float largestRadius = 0.0f;
    // The early stop below needs radii of no sign (else the bound is too small) and positions
    // that sort (a position that is not a number leaves the order broken around it).
    bool sweep = true;
    for (const Entry& entry : entries)
    {
        largestRadius = std::max(largestRadius, entry.ring->radius);
        sweep = sweep && entry.ring->radius >= 0.0f && !std::isnan(entry.centre.x);
    }
    for (size_t i = 0; i < entries.size(); ++i)
    {
        Entry& a = entries[i];
        if (!a.shown)
        {
            a.ring->shown = false;
            continue;
        }
        // The rings go by x, so once a later ring stands farther along x than this radius plus
        // the largest radius, no later one can overlap: the remaining distance tests all fail.
        const float reach = a.ring->radius + largestRadius;
        for (size_t j = i + 1; j < entries.size(); ++j)
        {
            const Entry& b = entries[j];
            // With radius 2 here and 5 as the largest, reach is 7: a ring 7 farther along x cannot
            // overlap even at the largest radius, so the scan ends.
            if (sweep && b.centre.x - a.centre.x >= reach)
            {
                break;
            }
            // A hidden ring cuts nothing, so its neighbours stay whole. Its own flag is cleared
            // when its turn as `a` comes.
            if (!b.shown)
            {
                continue;
            }
            const float s = a.ring->radius + b.ring->radius;
            const float dx = a.centre.x - b.centre.x;
            const float dz = a.centre.y - b.centre.y;
            if (dx * dx + dz * dz < s * s)
            {
                CutRings(*a.ring, a.centre, *b.ring, b.centre);
            }
        }
    }
}

float SelectionRingSet::Polar(float x, float z)
{
    // Dividing by the larger component keeps the quotient within -1 to 1, also near the axes. The
    // direction (3, 4) takes the second branch: atan(-0.75) + pi/2 is about 0.927. The two
    // components must not both be zero.
    if (std::fabs(x) > std::fabs(z))
    {
        const float angle = std::atan(z / x);
        return x <= 0.0f ? angle + kPi : angle;
    }
    const float angle = std::atan(-x / z);
    return z > 0.0f ? angle + kHalfPi : angle + kThreeHalvesPi;
}

void SelectionRingSet::CutRings(SelectionRing& a, const Math::Vector2f& centreA, SelectionRing& b,
                                const Math::Vector2f& centreB)
{
    const float rA = a.radius;
    const float rB = b.radius;
    const float dx = centreB.x - centreA.x;
    const float dz = centreB.y - centreA.y;
    const float d2 = dx * dx + dz * dz;
    const float diff = rA - rB;
    // One circle lies wholly inside the other when the radii differ by more than the distance:
    // radii 5 and 2 at distance 2 give 9 > 4, so b is switched off. It may still cut other rings,
    // which does no harm, as whatever lies inside b also lies inside a.
    if (diff > 0.0f && diff * diff > d2)
    {
        for (SelectionArc& arc : b.arcs)
        {
            arc.enabled = false;
        }
        return;
    }
    if (diff < 0.0f && diff * diff > d2)
    {
        for (SelectionArc& arc : a.arcs)
        {
            arc.enabled = false;
        }
        return;
    }
    // Circles of nearly the same centre and size give no usable direction between them, so both
    // stay whole.
    if (d2 <= 0.001f)
    {
        return;
    }
    const float d = std::sqrt(d2);
    if (static_cast<double>(d) >= static_cast<double>(rA) + static_cast<double>(rB) - 0.001)
    {
        return;
    }
    // x1 is the distance from A's centre to the chord through the two crossing points, h1 half the
    // chord's length. Two radii of 5 at distance 6 give a1 = 36, x1 = 3 and h1 = 4.
    const float a1 = d2 - rB * rB + rA * rA;
    const float h1 = std::sqrt((4.0f * rA * rA * d2 - a1 * a1) / (4.0f * d2));
    const float x1 = a1 / (2.0f * d);
    // A negative square (rounding at tangency) leaves nothing to cut either.
    if (h1 == 0.0f || std::isnan(h1))
    {
        return;
    }
    // The same chord seen from B. Rounding can push this square below zero even when h1 came out
    // positive, so it is held at zero to keep NaN out of the angles.
    const float a2 = d2 - rA * rA + rB * rB;
    const float h2Squared = (4.0f * rB * rB * d2 - a2 * a2) / (4.0f * d2);
    const float h2 = h2Squared > 0.0f ? std::sqrt(h2Squared) : 0.0f;
    const float x2 = a2 / (2.0f * d);

    // phi points from A to B, so A's cut lies around phi and B's around phi - pi. In the example
    // with phi = 0, A's cut runs from 5.356 through angle 0 to 0.927, and B's from 2.214 to 4.069
    // once wrapped.
    const float phi = Polar(dx, dz);
    float angles[4] = {phi + Polar(x1, -h1), phi + Polar(x1, h1), (phi - kPi) + Polar(x2, -h2),
                       (phi - kPi) + Polar(x2, h2)};
    for (float& angle : angles)
    {
        // One turn is enough: with Polar's range the sums lie between -3 pi/2 and 7 pi/2.
        if (angle > kTwoPi)
        {
            angle -= kTwoPi;
        }
        else if (angle < 0.0f)
        {
            angle += kTwoPi;
        }
    }
    SubtractCut(a, angles[0], angles[1]);
    SubtractCut(b, angles[2], angles[3]);
}

void SelectionRingSet::SubtractCut(SelectionRing& ring, float start, float end)
{
    // A cut through angle 0 is its part up to `end` and its part from `start` to the full
    // turn; the wrapped angles keep `start` within one turn, so one split suffices.
    if (start > end)
    {
        // A cut from 5.5 to 0.8 in a whole circle first removes 0 to 0.8, then 5.5 to the full
        // turn, and leaves 0.8 to 5.5.
        SubtractCut(ring, 0.0f, end);
        end = kTwoPi;
    }
    bool split = false;
    SelectionArc noted;
    // The new arc is appended only after the loop, since growing the list could move the arcs
    // while `arc` refers to one.
    const size_t count = ring.arcs.size();
    for (size_t i = 0; i < count; ++i)
    {
        SelectionArc& arc = ring.arcs[i];
        if (start >= arc.start && arc.end >= end)
        {
            // The cut lies within this arc, which keeps the front while the noted piece takes the
            // rest: cutting 1 to 2 out of 0 to 6 leaves 0 to 1 and 2 to 6. The flag is copied so
            // that a switched-off ring stays off. Either piece may be empty, and Draw skips those.
            noted = {end, arc.end, arc.enabled};
            arc.end = start;
            split = true;
        }
        else if (arc.start >= start && end >= arc.end)
        {
            arc.enabled = false;
        }
        else if (start > arc.start && arc.end > start)
        {
            // Here the cut covers only the arc's tail; in the last case it covers only its head.
            arc.end = start;
        }
        else if (end > arc.start && arc.end > end)
        {
            arc.start = end;
        }
    }
    if (split)
    {
        ring.arcs.push_back(noted);
    }
}

void SelectionRingSet::Draw()
{
    // A visual may have gone or been hidden since the last Update, so the rings are filtered again
    // before use.
    FilterRings();
    const float alphaScale = GetSelectionAlphaScale();
    for (const SelectionRing* ring : m_rings)
    {
        if (ring->visual.Get() == nullptr || !ring->shown)
        {
            continue;
        }
        Math::Matrix43f transform;
        bool shown = false;
        // Read afresh, so the ring sits where its visual is now, while the arcs still stem from
        // the positions at the last Update.
        if (!GetUIVisualTransform(ring->visual.Get(), transform, shown) || !shown)
        {
            continue;
        }
        const uint32_t colour = ScaledColour(*ring->style, alphaScale);
        for (const SelectionArc& arc : ring->arcs)
        {
            if (arc.enabled && arc.end > arc.start)
            {
                DrawArc(transform.Row(3), ring->radius, ring->texture, colour, arc.start, arc.end,
                        ring->style->thickness, ring->textureOffset);
            }
        }
    }
}

// --- SelectionRectangle ---

void SelectionRectangle::Assign(const SelectionVisual* style, const Visual* visual)
{
    m_visual.Set(visual);
    // A null style is stored as well and makes Draw return at once.
    m_style = style;
    if (style != nullptr && !style->texturePath.empty())
    {
        m_texture = MakeResourceRef(style->texturePath.c_str());
    }
}

void SelectionRectangle::Draw()
{
    const UIAnimator* link = UIAnimator::Of(m_visual.Get());
    if (m_style == nullptr || link == nullptr || link->GetEntity() == nullptr)
    {
        return;
    }
    const SelectionVisual& style = *m_style;
    // Copied anew on each call, so the scaling below does not build up from frame to frame.
    m_footprint = link->GetEntity()->GetState().bounds2D;
    m_footprint.extents[0] *= style.scale;
    m_footprint.extents[1] *= style.scale;

    const Math::Vector2f c = m_footprint.centre;
    const Math::Vector2f a{m_footprint.axes[0].x * m_footprint.extents[0],
                           m_footprint.axes[0].y * m_footprint.extents[0]};
    const Math::Vector2f b{m_footprint.axes[1].x * m_footprint.extents[1],
                           m_footprint.axes[1].y * m_footprint.extents[1]};
    // The corners go round the outline, so neighbours in the array share an edge. Centre (10, 20),
    // axes along x and z and extents 3 and 2 give (7, 22), (7, 18), (13, 18) and (13, 22).
    m_corners[0] = {c.x - a.x + b.x, c.y - a.y + b.y};
    m_corners[1] = {c.x - a.x - b.x, c.y - a.y - b.y};
    m_corners[2] = {c.x + a.x - b.x, c.y + a.y - b.y};
    m_corners[3] = {c.x + a.x + b.x, c.y + a.y + b.y};

    const SelectionMarkerServices& services = GetSelectionMarkerServices();
    Math::AABBf extent;
    if (services.TerrainExtent(extent))
    {
        const float t = style.thickness;
        // A corner's y is held against the extent's z. The thickness serves as a margin: for an
        // extent from 0 to 100 and thickness 1, a corner at 103 moves to 99.
        for (Math::Vector2f& corner : m_corners)
        {
            // Clamped from below first, so an extent narrower than the ribbon cannot invert.
            corner.x = std::max(std::min(corner.x, extent.maximum.x - t), extent.minimum.x + t);
            corner.y = std::max(std::min(corner.y, extent.maximum.z - t), extent.minimum.z + t);
        }
    }

    float lengths[4];
    for (int32_t i = 0; i < 4; ++i)
    {
        const Math::Vector2f& p = m_corners[i];
        const Math::Vector2f& q = m_corners[(i + 1) % 4];
        const float dx = q.x - p.x;
        const float dz = q.y - p.y;
        // One texture unit per ten units of ground, whatever the footprint's size; the example's
        // sides of 4 and 6 give 0.4 and 0.6.
        lengths[i] = 0.1f * std::sqrt(dx * dx + dz * dz);
        // Negated so that NaN is caught along with zero, for instance when the clamping has pushed
        // two corners together.
        if (!(lengths[i] > 0.0f))
        {
            return;
        }
    }

    // Shared by every rectangle, made on first use.
    static std::vector<RenderProxy::Vertex> edges[4];
    float u = 0.0f;
    for (int32_t i = 0; i < 4; ++i)
    {
        std::vector<RenderProxy::Vertex>& edge = edges[i];
        edge.reserve(8);
        edge.clear();
        BuildEdgeStrip(m_corners[i], m_corners[(i + 1) % 4], u, u + lengths[i], style, edge);
        // Each edge continues the texture where the last one ended, in the example 0 to 0.4, 0.4
        // to 1.0, 1.0 to 1.4 and 1.4 to 2.0.
        u += lengths[i];
    }
    for (const std::vector<RenderProxy::Vertex>& edge : edges)
    {
        services.DrawRibbon(edge.data(), static_cast<uint32_t>(edge.size()), style.thickness,
                            m_texture);
    }
}
