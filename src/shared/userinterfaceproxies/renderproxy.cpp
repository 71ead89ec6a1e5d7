/*
 * Turns triangle lists and ribbons into vertices in one shared list and sends them to the render
 * device. DrawTriangles and DrawRibbon resolve the texture first, then either refill the list and
 * draw it at once or let BeginTextureBatch settle the batch before they append. Flush draws what
 * has gathered and empties the list. BuildRibbon needs no state: it computes the ribbon's corners
 * into whatever list it is given.
 */
#include "shared/userinterfaceproxies/renderproxy.h"

#include <bit>
#include <cmath>
#include <limits>

#include "engine/prismel/device.h"
#include "engine/util/resource/warehouse.h"
#include "shared/renderanim/renderanimkeys.h"
#include "shared/userinterfaceproxies/textureinvtypeinfo.h"

namespace RenderProxy
{
namespace
{
std::unique_ptr<Data> g_state;

// A quarter turn about the vertical axis, its angle held in single precision: cos is not
// quite 0, so the side vector is (-d.z, d.x) up to rounding.
constexpr float kQuarterTurnCos = -4.37113883e-08f;
constexpr float kQuarterTurnSin = 1.0f;

// The device takes a signed 32-bit count, so a longer list is dropped whole rather than passed on
// with a wrapped count.
void DrawNow(const pm::Texture* texture, const Vertex* first, size_t count)
{
    pm::Device* device = pm::Device::Instance();
    if (device == nullptr || count == 0 ||
        count > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    {
        return;
    }
    device->DrawImmediate(texture, ra::keys::kDefault, pm::kPrimitiveTriangleList, first,
                          static_cast<int32_t>(count));
}

// A segment's side vector in the ground plane, scaled to half the ribbon's width.
struct Segment
{
    float sideX = 0.0f;
    float sideZ = 0.0f;
};

// Expects a direction of unit length. For direction (1, 0) and half width 2 the result is about
// (0, 2), so the plus side of a ribbon running along x lies towards greater z.
Segment SideOf(float dirX, float dirZ, float halfWidth)
{
    const float sx = dirX * kQuarterTurnCos - dirZ * kQuarterTurnSin;
    const float sz = dirX * kQuarterTurnSin + dirZ * kQuarterTurnCos;
    return {sx * halfWidth, sz * halfWidth};
}

// The reciprocal square root by the bit trick and two Newton steps.
float FastReciprocalSqrt(float value)
{
    // For 4 the bit trick gives about 0.4831, the first step 0.4992 and the second 0.499998,
    // against an exact 0.5. The value must be positive.
    float y = std::bit_cast<float>(0x5F3759DFu - (std::bit_cast<uint32_t>(value) >> 1));
    y = y * (1.5f - 0.5f * value * y * y);
    y = y * (1.5f - 0.5f * value * y * y);
    return y;
}

Vertex Corner(const Vertex& point, const Segment& side, float sign, uint32_t colour, float u,
              float v)
{
    Vertex corner;
    corner.x = point.x + sign * side.sideX;
    corner.y = point.y;
    corner.z = point.z + sign * side.sideZ;
    corner.colour = colour;
    corner.u = u;
    corner.v = v;
    return corner;
}

// Appends the two triangles of a segment that starts a strip.
void AppendOpening(const Vertex& near, const Vertex& far, const Segment& side,
                   std::vector<Vertex>& out)
{
    // Across the ribbon v runs from 1 on the minus side to 0 on the plus side. The order of the
    // six vertices matters: BuildRibbon finds the far corners again as the fourth from the end and
    // the last.
    const Vertex minusNear = Corner(near, side, -1.0f, near.colour, near.u, 1.0f);
    const Vertex plusNear = Corner(near, side, 1.0f, near.colour, near.u, 0.0f);
    const Vertex minusFar = Corner(far, side, -1.0f, near.colour, far.u, 1.0f);
    const Vertex plusFar = Corner(far, side, 1.0f, far.colour, far.u, 0.0f);
    out.insert(out.end(), {minusNear, plusNear, minusFar, minusFar, plusNear, plusFar});
}
}  // namespace

Data* Instance()
{
    return g_state.get();
}

void Init()
{
    if (g_state == nullptr)
    {
        g_state = std::make_unique<Data>();
    }
}

void Shutdown()
{
    // Vertices still pending are dropped undrawn, and pointers handed out by Instance dangle from
    // here on.
    g_state.reset();
}

const pm::Texture* TextureOf(const Inv::RefBase* texture)
{
    if (texture == nullptr || !texture->IsValid())
    {
        return nullptr;
    }
    // A resource of another type fails the cast and also ends as an untextured draw.
    const auto* resource = dynamic_cast<const RPTexture*>(texture->GetResourceData());
    return resource != nullptr ? resource->GetTexture() : nullptr;
}

void DrawTriangles(const Inv::RefBase* texture, Data* state, const Vertex* vertices, uint32_t count)
{
    // Only whole triangles: a stray vertex would shift every later triangle of a batch.
    count -= count % 3;
    // Tested after the rounding, so a request of one or two vertices ends here too.
    if (state == nullptr || vertices == nullptr || count == 0)
    {
        return;
    }
    const pm::Texture* deviceTexture = TextureOf(texture);
    if (state->batchKind == kBatchImmediate)
    {
        state->vertices.clear();
    }
    else
    {
        // Must come before the insert: a change of texture flushes and clears the list, which
        // would take the new vertices with it. The source vertices must not lie in the state's own
        // list, since inserting may move it.
        BeginTextureBatch(state, deviceTexture);
    }
    state->vertices.insert(state->vertices.end(), vertices, vertices + count);
    if (state->batchKind == kBatchImmediate)
    {
        DrawNow(deviceTexture, state->vertices.data(), state->vertices.size());
    }
}

void DrawRibbon(Data* state, const Vertex* points, uint32_t count, float width,
                const Inv::RefBase& texture)
{
    if (state == nullptr || points == nullptr)
    {
        return;
    }
    const pm::Texture* deviceTexture = TextureOf(&texture);
    if (state->batchKind == kBatchImmediate)
    {
        state->vertices.clear();
        if (BuildRibbon(points, count, width, state->vertices))
        {
            DrawNow(deviceTexture, state->vertices.data(), state->vertices.size());
        }
        return;
    }
    // The batch is opened even if the ribbon then yields nothing; Flush tolerates a pending batch
    // without vertices.
    BeginTextureBatch(state, deviceTexture);
    BuildRibbon(points, count, width, state->vertices);
}

void Flush(Data* state)
{
    if (state == nullptr)
    {
        return;
    }
    if (state->batchKind == kBatchPending && !state->vertices.empty())
    {
        DrawNow(state->batchTexture, state->vertices.data(), state->vertices.size());
    }
    // Set whatever the kind was before, which is how the first Flush ends immediate drawing. The
    // clear then also removes the vertices left over from the last immediate draw, so they cannot
    // slip into the first batch.
    state->batchKind = kBatchIdle;
    state->vertices.clear();
    state->batchTexture = nullptr;
}

void BeginTextureBatch(Data* state, const pm::Texture* texture)
{
    if (state == nullptr)
    {
        return;
    }
    if (state->batchKind == kBatchPending)
    {
        if (state->batchTexture == texture)
        {
            return;
        }
        Flush(state);
    }
    state->batchKind = kBatchPending;
    // The bare pointer is kept until the batch is drawn, so the texture must live until then.
    state->batchTexture = texture;
}

bool BuildRibbon(const Vertex* points, uint32_t count, float width, std::vector<Vertex>& out)
{
    if (points == nullptr || count < 2)
    {
        return false;
    }
    const Vertex& p0 = points[0];
    const Vertex& p1 = points[1];
    // Height is ignored: two points straight above each other have no ground direction, and the
    // reciprocal square root below would get 0.
    if (p1.x == p0.x && p1.z == p0.z)
    {
        return false;
    }
    // An upper bound, as a segment of no length adds three vertices instead of six. Four points
    // reserve room for 18.
    out.reserve(out.size() + size_t{6} * (count - 1));
    const float halfWidth = width * 0.5f;

    const float dx = p1.x - p0.x;
    const float dz = p1.z - p0.z;
    const float scale = FastReciprocalSqrt(dx * dx + dz * dz);
    AppendOpening(p0, p1, SideOf(dx * scale, dz * scale, halfWidth), out);
    // The far corners are remembered as copies, since later inserts may reallocate the list. The
    // fourth vertex from the end is the minus far corner, both here and after a continued segment.
    Vertex lastMinusFar = out[out.size() - 4];
    Vertex lastPlusFar = out.back();

    bool restart = false;
    for (uint32_t i = 1; i + 1 < count; ++i)
    {
        const Vertex& near = points[i];
        const Vertex& far = points[i + 1];
        if (far.x == near.x && far.z == near.z)
        {
            // The repeated vertex gives a triangle without area, which shows nothing but keeps the
            // list a multiple of three.
            const Vertex last = out.back();
            out.insert(out.end(), {last, last, last});
            restart = true;
            continue;
        }
        const float sx = far.x - near.x;
        const float sz = far.z - near.z;
        const float inverse = 1.0f / std::sqrt(sx * sx + sz * sz);
        float dirX = sx * inverse;
        float dirZ = sz * inverse;
        if (std::fabs(dirX) < 1e-15f)
        {
            dirX = 0.0f;
        }
        if (std::fabs(dirZ) < 1e-15f)
        {
            dirZ = 0.0f;
        }
        const Segment side = SideOf(dirX, dirZ, halfWidth);
        if (restart)
        {
            AppendOpening(near, far, side, out);
            restart = false;
        }
        else
        {
            // A continued segment takes its near edge from the previous far corners instead of
            // computing its own, so the ribbon has no gap or overlap at a bend. The far edge alone
            // follows the new direction.
            Vertex first = lastMinusFar;
            first.colour = near.colour;
            first.u = near.u;
            first.v = 1.0f;
            Vertex second = lastPlusFar;
            second.v = 0.0f;
            Vertex third = first;
            third.x = far.x - side.sideX;
            third.y = far.y;
            third.z = far.z - side.sideZ;
            third.u = far.u;
            const Vertex plusFar = Corner(far, side, 1.0f, far.colour, far.u, 0.0f);
            out.insert(out.end(), {first, second, third, third, second, plusFar});
        }
        lastMinusFar = out[out.size() - 4];
        lastPlusFar = out.back();
    }
    return true;
}
}  // namespace RenderProxy

Inv::RefBase MakeResourceRef(const char* name)
{
    // Returns before the warehouse is reached, so it is never asked for a nameless resource.
    if (name == nullptr || *name == '\0')
    {
        return Inv::RefBase();
    }
    Inv::RefBase reference;
    reference.SetResource(Inv::Warehouse::Instance().GetResource(
        name, RenderProxy::GetTextureTypeInfo(), Inv::Warehouse::kGetDeferred));
    return reference;
}
