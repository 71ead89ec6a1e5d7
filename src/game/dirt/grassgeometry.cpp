/*
 * Works out which grass cells lie in the camera's view, turns them into textured quads and submits
 * them for drawing. BuildGrassFootprint rasterises the visible ground into row spans of cells;
 * BuildGrassGeometry clips those spans to one chunk, expands its cells into vertices and uploads
 * them; GrassShader::Draw then submits a draw item. CreateGrassBuffers has to succeed first, or
 * BuildGrassGeometry returns false. An upload starts at the beginning of the one vertex buffer, so
 * a chunk must be drawn before the next one is built.
 */
#include "game/dirt/grassgeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/corvane/collision/simterrain.h"
#include "engine/debug/content.h"
#include "engine/prismel/device.h"
#include "engine/prismel/indexbuffer.h"
#include "engine/prismel/shader.h"
#include "engine/prismel/vertexbuffer.h"
#include "engine/util/dictionary.h"
#include "game/dirt/grass.h"
#include "shared/renderanim/scenelighting.h"

namespace Dirt
{
namespace
{
namespace rts = RunTimeStruct;

constexpr int kContentGrass = 12;
constexpr float kNearFootprint = 100.0f;  // world units in front of the camera
// Compared with the cosine between view direction and quad normal: below 0.1 the quad is within
// about 6 degrees of edge-on.
constexpr float kEdgeOnCull = 0.1f;

Dictionary::Key Key(const char* name)
{
    return Dictionary::Instance().GetKey(name);
}

const std::vector<pm::VertexElement>& GrassVertexFormat()
{
    // The copies in GrassBuffers::Upload (three floats, then two) must match these element types.
    static const std::vector<pm::VertexElement> format = {
        {pm::kElementPosition, pm::kDataFloat3, 0},
        {pm::kElementTexCoord0, pm::kDataFloat2, 0},
    };
    return format;
}

// 1 / sqrt(x) by the bit trick and two Newton steps: close enough to aim tufts at the camera,
// and cheap for every tuft of every frame.
float FastInverseSqrt(float x)
{
    // The bits are moved with memcpy because reading a float through an integer pointer breaks the
    // aliasing rules. For x = 4 the first guess is about 0.483, and the two steps bring it to
    // 0.4992 and then 0.5000.
    uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof(bits));
    bits = 0x5F3759DFu - (bits >> 1);
    float y = 0.0f;
    std::memcpy(&y, &bits, sizeof(y));
    const float half = 0.5f * x;
    y = y * (1.5f - half * y * y);
    return y * (1.5f - half * y * y);
}

// One span's columns in walking order.
struct Walk
{
    int32_t first;
    // Inclusive, so a single cell has `first` equal to `last`.
    int32_t last;
    int32_t step;
};
}  // namespace

// Refuses a span once the array is full and leaves the stored ones untouched; the false result
// tells the rasteriser to stop.
bool GrassSpans::Add(int32_t row, int32_t first, int32_t last)
{
    if (count >= kMaxSpans)
    {
        return false;
    }
    spans[count++] = {row, first, last};
    return true;
}

// Each shift halves the distances, rounding down: shift 1 gives 60, 45 and 30, shift 2 gives 30,
// 22 and 15.
GrassDistances GrassDistances::ForShift(int32_t shift)
{
    const int32_t s = std::clamp(shift, 0, 2);
    return {120 >> s, 90 >> s, 60 >> s};
}

// Scan-converts a polygon by taking, for each whole row, the leftmost and rightmost crossing of
// its edges. One span per row means the shape is treated as convex: a notch in its side would be
// filled in. Spans are appended, so the caller resets the count, and they come out in ascending
// row order, which the walk in BuildGrassVertices relies on.
void RasteriseGrassPolygon(const Math::Vector2f* points, size_t count, GrassSpans& spans)
{
    if (count < 3)
    {
        return;
    }
    float top = points[0].y;
    float bottom = points[0].y;
    for (size_t i = 1; i < count; ++i)
    {
        top = std::min(top, points[i].y);
        bottom = std::max(bottom, points[i].y);
    }
    // An infinite extent would otherwise be clamped to kLimit below and walked as if those rows
    // were real.
    if (!std::isfinite(top) || !std::isfinite(bottom))
    {
        return;
    }
    // Far outside any grass grid: nothing to draw.
    constexpr float kLimit = 1.0e6f;
    // Rows are sampled at whole numbers, so an extent from 2.3 to 4.8 covers rows 3 and 4.
    const auto firstRow = static_cast<int32_t>(std::ceil(std::max(top, -kLimit)));
    const auto lastRow = static_cast<int32_t>(std::floor(std::min(bottom, kLimit)));
    for (int32_t row = firstRow; row <= lastRow; ++row)
    {
        const auto z = static_cast<float>(row);
        float left = kLimit;
        float right = -kLimit;
        for (size_t i = 0; i < count; ++i)
        {
            const Math::Vector2f& a = points[i];
            const Math::Vector2f& b = points[(i + 1) % count];
            // Skips an edge that lies wholly to one side of the row. An edge that merely touches
            // it still counts, so corners are not lost.
            if ((z < a.y && z < b.y) || (z > a.y && z > b.y))
            {
                continue;
            }
            // The crossing is interpolated along the edge: from (2, 0) to (6, 4), row 1 is met at
            // x = 3. A level edge would divide by zero, so both of its ends are taken instead.
            const float x = a.y == b.y ? a.x : a.x + (b.x - a.x) * (z - a.y) / (b.y - a.y);
            left = std::min({left, x, a.y == b.y ? b.x : x});
            right = std::max({right, x, a.y == b.y ? b.x : x});
        }
        if (left > right)
        {
            continue;
        }
        // Widens the span by half a cell on each side before truncating: crossings at 3.0 and 7.2
        // give columns 2 to 7. The left end is held to column 0; a span that lies wholly below it
        // comes out with last < first and is skipped.
        const int32_t first =
            std::max(0, static_cast<int32_t>(std::clamp(left - 0.5f, -kLimit, kLimit)));
        const auto last = static_cast<int32_t>(std::clamp(right + 0.5f, -kLimit, kLimit));
        if (last >= first && !spans.Add(row, first, last))
        {
            return;  // the rest are dropped
        }
    }
}

// Finds the ground the camera sees and stores it as spans in cells of the whole terrain, replacing
// what `spans` held. If the rays through all four viewport corners hit terrain near enough, their
// hits form the polygon; otherwise, as when the horizon is in view, a fixed triangle in front of
// the camera stands in for it.
void BuildGrassFootprint(const Math::Camera& camera, const SimTerrain& terrain, uint32_t width,
                         uint32_t height, GrassSpans& spans)
{
    spans.count = 0;
    const Math::Vector3f h = camera.GetHeading();
    const Math::Vector3f right = camera.GetTransform().Row3(0);
    const Math::Vector3f forward = camera.GetTransform().Row3(2);
    const Math::Vector3f p = camera.GetPosition();
    const float a = h.z;
    const float b = right.z;
    // Codes the walking order for BuildGrassVertices: 5 and 6 walk the rows from high to low, 4
    // and 5 the columns from high to low. With the heading towards +z the high rows come first, so
    // the rows farthest along the heading are written before the nearer ones.
    spans.direction = a > 0.0f ? (b > 0.0f ? 6 : 5) : (b > 0.0f ? 7 : 4);

    // World x and z to cell coordinates.
    const auto halfX = static_cast<float>((width - 1) >> 1);
    const auto halfZ = static_cast<float>((height - 1) >> 1);
    const auto toCell = [&](float x, float z) {
        return Math::Vector2f{std::trunc(x) + halfX, std::trunc(z) + halfZ};
    };

    // The viewport corners in the order that goes round the quadrilateral.
    static constexpr Math::Vector2f kCorners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    Math::Vector2f quad[4];
    bool allNear = true;
    for (size_t i = 0; i < 4 && allNear; ++i)
    {
        Math::Rayf ray;
        if (!Math::Camera::ScreenToWorldRay(camera.GetViewportRect(), kCorners[i], camera,
                                            camera.GetBaseAspect(), ray))
        {
            allNear = false;
            break;
        }
        const SimTerrainRayResult hit = terrain.IntersectRay(ray.origin, ray.direction, true, 0.0f);
        const Math::Vector3f offset{hit.hit.x - p.x, hit.hit.y - p.y, hit.hit.z - p.z};
        // Distance is measured as depth along the camera's forward axis, not in a straight line to
        // the hit. One corner that misses or lies too deep rejects the whole quadrilateral.
        allNear = hit.surface != 0 && Math::Dot(offset, forward) <= kNearFootprint;
        quad[i] = toCell(hit.hit.x, hit.hit.z);
    }
    if (allNear)
    {
        RasteriseGrassPolygon(quad, 4, spans);
        return;
    }
    // The triangle's tip is ten units behind the camera, so the cells beneath it are included, and
    // its base is 100 units ahead. The factor 1.2 widens the base beyond the field of view: a
    // half-angle tangent of 0.5 gives 60 units to each side.
    const float side = kNearFootprint * 1.2f * camera.GetTanHalfFov();
    const Math::Vector2f triangle[3] = {
        toCell(p.x - 10.0f * h.x, p.z - 10.0f * h.z),
        toCell(p.x + kNearFootprint * h.x + side * right.x,
               p.z + kNearFootprint * h.z + side * right.z),
        toCell(p.x + kNearFootprint * h.x - side * right.x,
               p.z + kNearFootprint * h.z - side * right.z),
    };
    RasteriseGrassPolygon(triangle, 3, spans);
}

// The buffers

int32_t GrassBuffers::DetailShift(int32_t terrainDetail)
{
    // Detail 2 gives shift 0 and detail 1 gives shift 1; other values are treated like 2. Create
    // turns 0 away before it gets here.
    return terrainDetail == 1 || terrainDetail == 2 ? 2 - terrainDetail : 0;
}

uint32_t GrassBuffers::QuadCapacity(int32_t shift)
{
    // Shift 0 gives 32767 >> 2 = 8191 quads, shift 1 gives 4095. At four vertices each, the
    // largest index is 32763, which fits the 16-bit indices written in Create.
    return ((0x8000u >> std::clamp(shift, 0, 2)) - 1) >> 2;
}

// Makes both buffers and fills the index buffer once; after that just the vertices change, because
// each quad uses the same index pattern. Null means either that detail 0 asks for no grass or that
// a buffer could not be made or locked.
std::unique_ptr<GrassBuffers> GrassBuffers::Create(pm::Device& device, int32_t terrainDetail)
{
    if (terrainDetail >= 0 && terrainDetail < 1)
    {
        return nullptr;  // grass is never drawn
    }
    const int32_t shift = DetailShift(terrainDetail);
    const uint32_t quads = QuadCapacity(shift);
    std::unique_ptr<GrassBuffers> buffers(new GrassBuffers);
    buffers->m_vertexCapacity = 4 * quads;
    buffers->m_distances = GrassDistances::ForShift(shift);
    buffers->m_vertices =
        device.CreateVertexBuffer(GrassVertexFormat(), static_cast<int32_t>(4 * quads));
    buffers->m_indices = device.CreateIndexBuffer(static_cast<int32_t>(6 * quads));
    pm::Texture::LockResult lock;
    if (buffers->m_vertices == nullptr || buffers->m_indices == nullptr ||
        !buffers->m_indices->Lock(lock))
    {
        return nullptr;
    }
    auto* indices = reinterpret_cast<uint16_t*>(lock.data);
    for (uint32_t q = 0; q < quads; ++q)
    {
        const auto base = static_cast<uint16_t>(4 * q);
        // Two triangles over the order bottom 0, bottom 1, top 0, top 1 in which
        // BuildGrassVertices writes a quad. Quad 1 gets 4, 5, 6 and 7, 6, 5, so both triangles
        // wind the same way.
        const uint16_t quad[6] = {base,
                                  static_cast<uint16_t>(base + 1),
                                  static_cast<uint16_t>(base + 2),
                                  static_cast<uint16_t>(base + 3),
                                  static_cast<uint16_t>(base + 2),
                                  static_cast<uint16_t>(base + 1)};
        std::memcpy(indices + size_t{6} * q, quad, sizeof(quad));
    }
    buffers->m_indices->Unlock();
    return buffers;
}

GrassBuffers::~GrassBuffers() = default;

void GrassBuffers::Upload(const GrassVertex* vertices, uint32_t count)
{
    count = std::min(count, m_vertexCapacity);
    // Cleared before the early return, so an empty or failed upload leaves a count of 0 rather
    // than that of the previous chunk.
    m_vertexCount = 0;
    pm::Texture::LockResult lock;
    if (count == 0 || !m_vertices->LockAll(lock))
    {
        return;
    }
    // Offsets and stride come from the buffer, since its layout need not match GrassVertex in
    // memory. The copies below do need x, y, z and u, v to be adjacent floats there.
    const int32_t position = m_vertices->GetElementOffset(pm::kElementPosition, 0);
    const int32_t uv = m_vertices->GetElementOffset(pm::kElementTexCoord0, 0);
    for (uint32_t i = 0; i < count; ++i)
    {
        uint8_t* at = lock.data + static_cast<size_t>(i) * static_cast<size_t>(lock.rowPitch);
        std::memcpy(at + position, &vertices[i].x, 3 * sizeof(float));
        std::memcpy(at + uv, &vertices[i].u, 2 * sizeof(float));
    }
    m_vertices->Unlock();
    m_vertexCount = count;
    // Keeps the highest count seen; nothing here lowers it again.
    m_frameMaxVertices = std::max(m_frameMaxVertices, count);
}

// The shader

bool GrassShader::Draw(pm::Device& device, const pm::IndexBuffer& indices,
                       const pm::VertexBuffer& vertices, uint32_t indexCount,
                       LightManager* lighting, const LitObject* lightContext, bool depthOnly)
{
    // The keys are looked up on the first call and then kept for the life of the process.
    static const Dictionary::Key name = Key("terraingrass");
    static const Dictionary::Key diffuse = Key("diffuseTexture");
    static const Dictionary::Key matrix = Key("normalMapUVMatrix");
    static const Dictionary::Key normal = Key("default");
    static const Dictionary::Key depth = Key("depthonly");
    if (m_shader == nullptr)
    {
        // Fetched on first use. While the lookup fails m_shader stays null, so the next Draw tries
        // again. The variable block is laid out once, together with the shader.
        m_shader = device.GetShader(name);
        if (m_shader == nullptr)
        {
            return false;
        }
        m_shader->GetVariables().SetupBuffer(pm::Shader::kPerMaterial, m_variables);
    }
    // A null result means the block has no such variable, and the value is then skipped instead of
    // written.
    if (void* at = m_variables.GetVoidPtr(rts::Ref(diffuse, 1, rts::GetTypeInfo_pm_Texture())))
    {
        std::memcpy(at, &m_texture, sizeof(const pm::Texture*));  // the member holds one pointer
    }
    if (void* at = m_variables.GetVoidPtr(rts::Ref(matrix, 1, rts::GetTypeInfo_Math_Matrix4f())))
    {
        std::memcpy(at, m_matrix.data(), sizeof(m_matrix));
    }
    pm::DrawItem item;
    item.shader = m_shader;
    item.technique = depthOnly ? depth : normal;
    item.vertices = &vertices;
    item.indices = &indices;
    item.primitiveCode = pm::kPrimitiveTriangleList;
    item.count = static_cast<int32_t>(indexCount);
    item.materialBlock = &m_variables;
    // Lighting is optional: unless both pointers are given, the item is submitted without a
    // lighting block being set.
    if (lighting != nullptr && lightContext != nullptr)
    {
        // The block's layout is taken from the first lighting manager passed in and reused after
        // that; the values are refreshed on each lit draw.
        if (!m_lights.IsSetUp())
        {
            m_lights.Setup(SharedLightLayout(*lighting));
        }
        ApplyLightToShaderBuffer(*lighting, *lightContext, m_lights);
        item.lightingBlock = &m_lights;
    }
    return device.SubmitDrawItem(item);
}

// The manager's drawing

bool GrassManager::CreateGrassBuffers()
{
    // Dropped first, so that without a device or after a failed creation the manager holds no
    // buffers and BuildGrassGeometry returns false.
    m_buffers.reset();
    if (pm::Device* device = pm::Device::Instance())
    {
        m_buffers = GrassBuffers::Create(*device, GetGrassTerrainDetail());
    }
    return m_buffers != nullptr;
}

bool GrassManager::BuildGrassGeometry(const GrassView& view, uint32_t column, uint32_t row,
                                      const GrassSpans& spans)
{
    const GrassCellGrid* grid = GetCells(column, row);
    if (m_buffers == nullptr || grid == nullptr || m_firstPage == nullptr)
    {
        return false;
    }
    // The grid's `seed` acts here as a cap on the chunk's vertices; a value of 0 means that
    // nothing is built.
    const uint32_t limit = std::min(m_buffers->GetVertexCapacity(), grid->seed);
    if (limit == 0)
    {
        return false;
    }
    const pm::Texture::Format& page = m_firstPage->GetFormat();
    const float aspect =
        page.height > 0 ? static_cast<float>(page.width) / static_cast<float>(page.height) : 1.0f;
    // Clearing keeps the allocation, so later chunks can reuse the memory.
    m_vertices.clear();
    const uint32_t written = BuildGrassVertices(view, column, row, spans, m_buffers->GetDistances(),
                                                aspect, limit, m_vertices);
    m_buffers->Upload(m_vertices.data(), written);
    return written > 0;
}

// Walks the spans over one chunk and expands each filled cell: cell, blade entries of its type,
// tufts of each entry, quads of each tuft. It does not touch the device. When the limit is reached
// the walk ends, and cells not yet visited get no tufts.
uint32_t GrassManager::BuildGrassVertices(const GrassView& view, uint32_t column, uint32_t row,
                                          const GrassSpans& spans, const GrassDistances& distances,
                                          float pageAspect, uint32_t limit,
                                          std::vector<GrassVertex>& out) const
{
    const GrassCellGrid* grid = GetCells(column, row);
    if (grid == nullptr || limit == 0)
    {
        return 0;
    }
    // Vertices the caller already had in `out` are left alone and do not count towards `limit`.
    const size_t start = out.size();
    const auto n = static_cast<int32_t>(GetCellsPerChunkSide());
    const int32_t column0 = static_cast<int32_t>(column) * n;
    const int32_t row0 = static_cast<int32_t>(row) * n;
    const auto spacing = static_cast<int32_t>(m_grid.spacing);
    const int32_t halfX = static_cast<int32_t>(m_grid.width >> 1) * spacing;
    const int32_t halfZ = static_cast<int32_t>(m_grid.height >> 1) * spacing;
    const Math::Vector3f& camera = view.cameraPosition;
    constexpr float kCellLimit = 1.0e6f;
    // The clamp keeps the cast to int32_t defined for a camera very far away.
    const auto cameraColumn = static_cast<int32_t>(
        std::clamp(camera.x + static_cast<float>(halfX), -kCellLimit, kCellLimit));
    const auto cameraRow = static_cast<int32_t>(
        std::clamp(camera.z + static_cast<float>(halfZ), -kCellLimit, kCellLimit));

    const bool backwards = spans.direction == 5 || spans.direction == 6;
    const bool descending = spans.direction == 4 || spans.direction == 5;
    const uint32_t count = std::min(spans.count, GrassSpans::kMaxSpans);
    for (uint32_t s = 0; s < count; ++s)
    {
        // The spans are stored by ascending row, so reading them from the end walks the rows
        // downwards.
        const GrassSpans::Span& span = spans.spans[backwards ? count - 1 - s : s];
        if (span.row < row0 || span.row >= row0 + n)
        {
            continue;
        }
        // Clips to the chunk's columns: with n = 16, chunk column 2 owns 32 to 47, so a span of 40
        // to 60 is cut to 40 to 47.
        const int32_t first = std::max(span.first, column0);
        const int32_t last = std::min(span.last, column0 + n - 1);
        if (first > last)
        {
            continue;
        }
        const Walk walk = descending ? Walk{last, first, -1} : Walk{first, last, 1};
        // Has no loop condition because the end test depends on the direction; the exit is the
        // test against walk.last at the bottom. The check that first <= last is what guarantees
        // that it is reached.
        for (int32_t c = walk.first;; c += walk.step)
        {
            const auto cellX = static_cast<uint32_t>(c - column0);
            const auto cellZ = static_cast<uint32_t>(span.row - row0);
            // Guards At() against a grid smaller than the chunk's cells.
            if (cellX < grid->width && cellZ < grid->height)
            {
                const GrassCell& cell = grid->At(cellX, cellZ);
                // Distance in cells, rows plus columns, which avoids a square root: 3 rows and 4
                // columns away counts as 7.
                const int32_t v = std::abs(span.row - cameraRow) + std::abs(c - cameraColumn);
                if (v <= distances.far && cell.type != 0 && cell.density != 0)
                {
                    // Shifts the detail thresholds per cell, so neighbours need not lose a quad at
                    // the same distance. With near at 60, middle at 90 and masked bits of 20, the
                    // jitter is 4: three quads up to 64, two up to 94, then one. The far cutoff is
                    // not shifted.
                    const int32_t jitter = (cell.flags & GrassCell::kJitterMask) - 16;
                    const uint32_t quads = v <= distances.near + jitter     ? 3
                                           : v <= distances.middle + jitter ? 2
                                                                            : 1;
                    // Cell type 0 means no grass, so stored types count from 1 and the table index
                    // is one less.
                    const GrassType* type = GetTypeForCell(cell.type - 1u);
                    if (type == nullptr)
                    {
                        if (FirstReport(0, cell.type))
                        {
                            dbContent::LogMessage(0, kContentGrass, "Grass Type",
                                                  "Type '%d' does not exist in the types table!",
                                                  static_cast<int>(cell.type - 1));
                        }
                    }
                    else
                    {
                        const float cellXWorld = static_cast<float>(c - halfX);
                        const float cellZWorld = static_cast<float>(span.row - halfZ);
                        const uint32_t texture = (cell.flags & GrassCell::kBurntFlag) != 0 ? 2 : 0;
                        const float density = static_cast<float>(cell.density) / 255.0f;
                        for (uint32_t e = 0; e < type->bladeCount; ++e)
                        {
                            const GrassBlade* blade = type->blade[e];
                            if (blade == nullptr)
                            {
                                // The type is wrapped as in GetTypeForCell, so cell values that
                                // reach the same type share one report; adding 1 keeps clear of
                                // kind 0.
                                if (FirstReport(1 + (cell.type - 1u) % kMaxGrassTypes, e))
                                {
                                    dbContent::LogMessage(
                                        1, kContentGrass, type->name.c_str(),
                                        "Type references missing blade type '%d'!",
                                        static_cast<int>(e));
                                }
                                continue;
                            }
                            const float w = blade->width[texture];
                            const float h = blade->height[texture];
                            // Also protects the division below.
                            if (h == 0.0f)
                            {
                                continue;
                            }
                            // Width over height of the blade's image in pixels. A rectangle of
                            // 0.25 by 0.125 on a page of 1024 by 2048 is 256 by 256, and 0.25 /
                            // 0.125 * 0.5 is indeed 1.
                            const float a = w / h * pageAspect;
                            const float u = blade->u[texture];
                            const float tv = blade->v[texture];
                            for (uint32_t i = 0; i < type->tufts[e]; ++i)
                            {
                                // Stepping the variant with `i` gives successive tufts of a cell
                                // different shapes, wrapping at kGrassVariants.
                                const GrassTuftShapes::Variant& variant =
                                    m_shapes
                                        .shapes[type->mesh[e]][(cell.variant + i) % kGrassVariants];
                                const float size = type->height[e][i] * blade->scale * density;
                                // Tested for the tuft's full quad count before culling, so a tuft
                                // is not left half written. With 92 of 100 vertices used, three
                                // quads would need 12 and the walk ends.
                                if (out.size() - start + size_t{4} * quads > limit)
                                {
                                    return static_cast<uint32_t>(out.size() - start);
                                }
                                const Math::Vector3f& o = variant.offset;
                                Math::Vector3f toTuft{cellXWorld + o.x - camera.x,
                                                      cell.height + o.y - camera.y,
                                                      cellZWorld + o.z - camera.z};
                                const float lengthSq = Math::Dot(toTuft, toTuft);
                                if (lengthSq > 0.0f)
                                {
                                    toTuft = toTuft * FastInverseSqrt(lengthSq);
                                }
                                for (uint32_t q = 0; q < quads; ++q)
                                {
                                    const GrassTuftShapes::Quad& quad = variant.quads[q];
                                    // The absolute value keeps quads seen from behind. If the
                                    // camera sits exactly on the tuft the vector is zero, and the
                                    // quads are skipped as well.
                                    if (std::fabs(Math::Dot(toTuft, quad.normal)) < kEdgeOnCull)
                                    {
                                        continue;
                                    }
                                    GrassVertex bottom[2];
                                    for (size_t b = 0; b < 2; ++b)
                                    {
                                        const Math::Vector3f& base = quad.vertex[b];
                                        const float x = cellXWorld + size * (o.x + base.x);
                                        const float z = cellZWorld + size * (o.z + base.z);
                                        // The base follows the ground: with slopeX 0.5, a corner
                                        // 0.4 to the side of the cell's point is raised by 0.2.
                                        const float y = cell.height + size * (o.y + base.y) +
                                                        cell.slopeX * (x - cellXWorld) +
                                                        cell.slopeZ * (z - cellZWorld);
                                        bottom[b] = {x, y, z, b == 0 ? u : u + w, tv + h};
                                    }
                                    // Derives the height from the image's proportions: size 2 with
                                    // an aspect of 0.5 rises 4 along quad.up. A zero-width image
                                    // has no aspect, so it gets no height.
                                    const float rise = a != 0.0f ? size / a : 0.0f;
                                    GrassVertex top[2];
                                    for (size_t b = 0; b < 2; ++b)
                                    {
                                        // Built from the finished bottom corners, so the top edge
                                        // keeps the slope of the ground. It uses tv while the
                                        // bottom uses tv + h, as v grows downwards in the image.
                                        top[b] = {bottom[b].x + quad.up.x * rise,
                                                  bottom[b].y + quad.up.y * rise,
                                                  bottom[b].z + quad.up.z * rise, bottom[b].u, tv};
                                    }
                                    out.insert(out.end(), {bottom[0], bottom[1], top[0], top[1]});
                                }
                            }
                        }
                    }
                }
            }
            // Compared before stepping, so the last cell is handled and the same test serves both
            // directions.
            if (c == walk.last)
            {
                break;
            }
        }
    }
    return static_cast<uint32_t>(out.size() - start);
}
}  // namespace Dirt
