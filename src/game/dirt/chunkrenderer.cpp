/*
 * Draws the visible terrain chunks of a pass: ground, grass, overlay and water, plus debug views
 * and statistics. RenderPass runs DrawPass, which times DrawGeometry and, in pass 0, DrawGrass;
 * the overlay and debug views follow. Passes 2 and 3 are depth only and skip materials and
 * lighting. RenderWaterPass is a separate entry that also handles occlusion queries. Both use the
 * lighting states that UpdateLightContexts stores on the chunks, so it has to run before a chunk
 * can be drawn with its own lighting, and the destructor gives those states back.
 */
#include "game/dirt/chunkrenderer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/debug/trace.h"
#include "engine/math/matrix.h"
#include "engine/prismel/device.h"
#include "engine/prismel/shaderglobals.h"
#include "engine/util/debugrender.h"
#include "engine/util/dictionary.h"
#include "engine/util/perfblock.h"
#include "engine/util/runtimestruct.h"
#include "game/dirt/chunkmanager.h"
#include "game/dirt/chunkmesh.h"
#include "game/dirt/grass.h"
#include "game/dirt/overlaytexture.h"
#include "game/dirt/rendercomposite.h"
#include "game/dirt/terraindebug.h"
#include "game/dirt/terraingrid.h"
#include "game/dirt/terrainstats.h"
#include "game/dirt/terrainviewtypes.h"
#include "shared/renderanim/renderanimkeys.h"
#include "shared/renderanim/scenelighting.h"

namespace Dirt
{
namespace
{
constexpr const char* kQualityVariable = "terrainQuality";

// The debug states the renderer reads.
Dictionary::Key DebugKey(const char* name)
{
    return Dictionary::Instance().GetKey(name);
}
// These keys are looked up while the program's static objects are initialised, so
// Dictionary::Instance() has to work that early.
const Dictionary::Key kNoRenderState = DebugKey("norender");
const Dictionary::Key kNoGrassState = DebugKey("nograss");
const Dictionary::Key kTextureState = DebugKey("texture");
const Dictionary::Key kPerfInfoState = DebugKey("perfinfo");

// The row of debug textures along the bottom of the screen (clip space, y up).
constexpr float kDebugRowBottom = -1.0f;
// Clip space is 2 units high, so the row fills the lowest quarter of the screen.
constexpr float kDebugRowTop = -0.5f;
// Where the material statistics text starts (screen fractions).
constexpr float kPerfInfoX = 0.01f;
constexpr float kPerfInfoY = 0.05f;

// The sphere through the box's corners: a box of 2 by 4 by 4 has half extents (1, 2, 2) and so a
// radius of 3.
Math::Spheref SphereAround(const Math::AABBf& box)
{
    const Math::Vector3f half = (box.maximum - box.minimum) * 0.5f;
    return {box.minimum + half, Math::Length(half)};
}

// Compared exactly, without a tolerance: unchanged bounds run through the same arithmetic and give
// the same values, while the smallest change counts as a new sphere.
bool SameSphere(const Math::Spheref& a, const Math::Spheref& b)
{
    return a.centre.x == b.centre.x && a.centre.y == b.centre.y && a.centre.z == b.centre.z &&
           a.radius == b.radius;
}

// The chunk of a visible entry when it covers one chunk that has a record and a mesh.
TChunk* DrawableChunk(const TerrainPassView::Entry& entry, const TChunkGrid& chunks)
{
    // Nodes that span several chunks are passed over, since a draw needs the one chunk that owns
    // the mesh. Water has its own flag, waterVisible, and does not come through here.
    if (entry.node == nullptr || !entry.visible || !entry.node->IsSingleChunk())
    {
        return nullptr;
    }
    TChunk* chunk = chunks.Get(entry.node->c0, entry.node->r0);
    return chunk != nullptr && chunk->mesh != nullptr ? chunk : nullptr;
}

// The chunk's lighting brought up to date for its box (identity rotation, the box's centre).
void ApplyLightContext(TChunk& chunk, const Math::AABBf& box)
{
    // A chunk that UpdateLightContexts has not reached yet has no state to update; it is still
    // drawn, with null lighting.
    if (chunk.lightContext == nullptr || chunk.lighting == nullptr)
    {
        return;
    }
    Math::Matrix43f transform;
    transform.SetIdentityWithTranslation((box.minimum + box.maximum) * 0.5f);
    UpdateObjectLighting(transform, *chunk.lightContext, *chunk.lighting, box);
}

// A running count of the device. Callers read it before and after their work and use the
// difference.
int32_t DrawItemCount(const pm::Device& device)
{
    return device.GetCallCounts().drawItems;
}

void SetQualityVariable(int32_t quality)
{
    const pm::ShaderGlobals::Vector4 value = {static_cast<float>(quality), 0.0f, 0.0f, 0.0f};
    // The set fails while the variable does not exist, and the add then creates it with the same
    // value. Quality 1 is stored as (1, 0, 0, 0).
    if (!pm::ShaderGlobals::SetVector4(kQualityVariable, value))
    {
        pm::ShaderGlobals::AddVector4(kQualityVariable, value);
    }
}

// The ground shader reads the quality from the mesh's own variables.
void WriteQuality(TerrainChunkMesh& mesh, int32_t quality)
{
    RunTimeStruct::Buffer* buffer =
        mesh.variableBuffers[static_cast<size_t>(TerrainShaderKind::kGeometry)].get();
    if (buffer == nullptr)
    {
        return;
    }
    static const Dictionary::Key key = Dictionary::Instance().GetKey(kQualityVariable);
    // The pointer is null when the buffer's layout has no such int, and the write is then left
    // out. Unlike the global, which is a float vector, this copy is an integer.
    if (void* at = buffer->GetVoidPtr(RunTimeStruct::Ref(key, 1, RunTimeStruct::GetTypeInfo_int())))
    {
        std::memcpy(at, &quality, sizeof(quality));
    }
}
}  // namespace

// Keeps plain pointers to the device, the chunk manager, the composite and the overlay, so they
// have to outlive the renderer. The overlay may be null.
TerrainChunkRenderer::TerrainChunkRenderer(pm::Device& device, RenderChunkManager& chunks,
                                           TT::RenderComposite& composite,
                                           const WaterReflectionInterface& water,
                                           OverlayTexture* overlay)
    : m_device(&device),
      m_chunks(&chunks),
      m_composite(&composite),
      m_overlay(overlay),
      m_water(water)
{
    // The composite now points at a member of this object, which is why the destructor has to take
    // it back.
    m_composite->SetGeometryShader(&m_geometry);
}

TerrainChunkRenderer::~TerrainChunkRenderer()
{
    // Done while m_geometry still exists, so the composite is not left pointing at a destroyed
    // shader.
    m_composite->SetGeometryShader(nullptr);
    // The lighting states go back to the lighting that made them.
    TChunkGrid& grid = m_chunks->GetChunks();
    for (uint32_t row = 0; row < grid.GetRows(); ++row)
    {
        for (uint32_t column = 0; column < grid.GetColumns(); ++column)
        {
            TChunk* chunk = grid.Get(static_cast<int32_t>(column), static_cast<int32_t>(row));
            if (chunk != nullptr && chunk->lightContext != nullptr && chunk->lighting != nullptr)
            {
                // Each state is released through the lighting stored beside it, so those managers
                // and the chunk grid must still be alive here.
                ReleaseLightingState(*chunk->lighting, chunk->lightContext);
                chunk->lightContext = nullptr;
                chunk->lighting = nullptr;
            }
        }
    }
}

// Answers 0 or 1. Detail 3 with capability 1 in pass 0 compares 2 with 1 and gives 1; detail 1
// gives 0, and so does every other pass, because its available quality is 0.
int32_t TerrainChunkRenderer::ComputeQuality(int32_t terrainDetail, int32_t capability,
                                             int32_t pass)
{
    const int32_t available = pass == 0 ? capability : 0;
    const int32_t wanted = terrainDetail - 1;
    if (wanted < 0)
    {
        return 0;
    }
    return std::min(wanted, available) > 0 ? 1 : 0;
}

int32_t TerrainChunkRenderer::RenderPass(int32_t pass, const TerrainViewport& /*viewport*/,
                                         const TerrainLightList& lights)
{
    const int32_t drawn = DrawPass(pass, lights);
    // Depth passes end here, without overlay or debug views.
    if (pass == 2 || pass == 3)
    {
        return drawn;
    }
    // Either the renderer's own setting or the debug switch turns the overlay on. Its draws, like
    // those of the debug views, are not part of the returned count.
    const bool overlayOn = m_overlayEnabled || GetTerrainDebugSwitches().showOverlay;
    if (pass == 0 && overlayOn && m_overlay != nullptr && m_overlay->IsAvailable())
    {
        DrawOverlay(m_chunks->GetPassView(pass), lights);
    }
    RunTextureDebugViews();
    return drawn;
}

int32_t TerrainChunkRenderer::RunTextureDebugViews()
{
    // The dump request has no picture to write here: it is only acknowledged.
    GetTerrainDebugSwitches().dumpRequest = false;
    int32_t drawn = 0;
    if (GetDebugState(kTextureState))
    {
        std::vector<const pm::Texture*> listed;
        std::vector<const pm::Texture*> layers;
        m_composite->GetMaskTextures(listed);
        m_composite->GetLayerTextures(layers);
        listed.insert(listed.end(), layers.begin(), layers.end());
        // Null textures are dropped before the width is worked out, so the row has no gaps.
        listed.erase(std::remove(listed.begin(), listed.end(), nullptr), listed.end());
        // Clip space is 2 units wide: four textures get 0.5 each, and the second runs from -0.5 to
        // 0. An empty list avoids the division by zero.
        const float width = listed.empty() ? 0.0f : 2.0f / static_cast<float>(listed.size());
        // The quads are already in clip space, so they are drawn under a default view, and the
        // view found here is put back after the loop.
        const pm::View previous = m_device->GetView();
        m_device->SetView(pm::View{});
        for (size_t i = 0; i < listed.size(); ++i)
        {
            const float x0 = -1.0f + width * static_cast<float>(i);
            const float x1 = x0 + width;
            const pm::ImmediateVertex topLeft{x0, kDebugRowTop, 0.0f, 0xFFFFFFFFu, 0.0f, 0.0f};
            const pm::ImmediateVertex topRight{x1, kDebugRowTop, 0.0f, 0xFFFFFFFFu, 1.0f, 0.0f};
            const pm::ImmediateVertex bottomLeft{x0,  kDebugRowBottom, 0.0f, 0xFFFFFFFFu, 0.0f,
                                                 1.0f};
            const pm::ImmediateVertex bottomRight{x1,  kDebugRowBottom, 0.0f, 0xFFFFFFFFu, 1.0f,
                                                  1.0f};
            // Two triangles that share the edge from bottom left to top right.
            const pm::ImmediateVertex quad[6] = {topLeft,    topRight, bottomLeft,
                                                 bottomLeft, topRight, bottomRight};
            if (m_device->DrawImmediate(listed[i], ra::keys::kNoDepth, pm::kPrimitiveTriangleList,
                                        quad, 6))
            {
                ++drawn;
            }
        }
        m_device->SetView(previous);
    }
    if (GetDebugState(kPerfInfoState))
    {
        std::string text;
        m_composite->AppendMaterialStats(text);
        DebugRender::Text2D line;
        line.x = kPerfInfoX;
        line.y = kPerfInfoY;
        line.text = text.c_str();
        DebugRender::Draw(line, DebugRender::GlobalFrame);
    }
    return drawn;
}

int32_t TerrainChunkRenderer::DrawPass(int32_t pass, const TerrainLightList& lights)
{
    // Leaves before any timing or statistics, and skips the grass along with the ground.
    if (GetDebugState(kNoRenderState))
    {
        return 0;
    }
    // Both device counters keep running, so the values from before the draw are needed to find
    // this pass's share.
    const int32_t callsBefore = DrawItemCount(*m_device);
    const int32_t trianglesBefore = m_device->GetRenderStats().triangles;
    PerfBlock timer("");
    timer.Start();
    const int32_t drawn = DrawGeometry(pass, lights);
    timer.Stop();
    // Seconds to microseconds: 0.002 s is recorded as 2000.
    const float micros = static_cast<float>(timer.GetSeconds() * 1000000.0);
    AddTerrainStat(pass == 0   ? TerrainStat::kWorldViewTime
                   : pass == 1 ? TerrainStat::kWaterViewTime
                               : TerrainStat::kDepthTime,
                   micros);
    AddTerrainStat(TerrainStat::kGeometryRenderCalls,
                   static_cast<float>(DrawItemCount(*m_device) - callsBefore));
    AddTerrainStat(TerrainStat::kGeometryTriangles,
                   static_cast<float>(m_device->GetRenderStats().triangles - trianglesBefore));
    // Comes after the geometry counters have been read, so grass draws do not enter the geometry
    // statistics. DrawGrass records its own triangles, and its draw count is not added to the
    // returned one.
    if (pass == 0 && !GetDebugState(kNoGrassState))
    {
        PerfBlock grassTimer("");
        grassTimer.Start();
        DrawGrass(m_chunks->GetPassView(pass), lights);
        grassTimer.Stop();
        if (m_grass != nullptr)
        {
            AddTerrainStat(TerrainStat::kGrassTime,
                           static_cast<float>(grassTimer.GetSeconds() * 1000000.0));
        }
    }
    return drawn;
}

int32_t TerrainChunkRenderer::DrawGeometry(int32_t pass, const TerrainLightList& lights)
{
    const TerrainPassView& view = m_chunks->GetPassView(pass);
    if (pass == 2 || pass == 3)
    {
        const TChunkGrid& grid = m_chunks->GetChunks();
        int32_t drawn = 0;
        for (const TerrainPassView::Entry& entry : view.entries)
        {
            TChunk* chunk = DrawableChunk(entry, grid);
            // Depth needs no material or light, so the mesh goes straight to the depth shader and
            // not through the composite. Here the result counts successful draws; the other passes
            // return the number of chunks handed to the composite.
            if (chunk != nullptr && m_depth.Draw(*m_device, *chunk->mesh, nullptr, nullptr))
            {
                ++drawn;
            }
        }
        return drawn;
    }
    const int32_t quality = ComputeQuality(m_terrainDetail, m_device->IsGL() ? 1 : 0, pass);
    // The quality goes into a global variable and into each mesh. It is written again in every
    // such pass because the mesh buffers are shared between passes: a 1 left by pass 0 would
    // otherwise still be there in pass 1, which uses 0.
    SetQualityVariable(quality);
    // Reused from pass to pass: no allocation once warm.
    std::vector<TT::VisibleChunk>& items = m_visible;
    items.clear();
    CollectDrawItems(view, &lights, items);
    for (const TT::VisibleChunk& item : items)
    {
        WriteQuality(*item.mesh, quality);
    }
    m_composite->Render(items, pass == 0, pass == 0);
    return static_cast<int32_t>(items.size());
}

// Appends to the list without clearing it, so the caller has to empty it first. The items hold raw
// chunk and mesh pointers and are meant for use within the same pass.
void TerrainChunkRenderer::CollectDrawItems(const TerrainPassView& view,
                                            const TerrainLightList* lights,
                                            std::vector<TT::VisibleChunk>& items) const
{
    const TChunkGrid& grid = m_chunks->GetChunks();
    // One entry gives at most one item, so the loop does not have to grow the list again.
    items.reserve(items.size() + view.entries.size());
    for (const TerrainPassView::Entry& entry : view.entries)
    {
        TChunk* chunk = DrawableChunk(entry, grid);
        if (chunk == nullptr)
        {
            continue;
        }
        // The state is updated only when it belongs to the lighting of this pass. A chunk tied to
        // another manager is drawn with its state as it was.
        if (lights != nullptr && lights->lighting != nullptr && chunk->lighting == lights->lighting)
        {
            ApplyLightContext(*chunk, chunk->mesh->bounds);
        }
        items.push_back({chunk->column, chunk->row, chunk, chunk->mesh.get()});
        AddTerrainStat(TerrainStat::kChunksVisible, 1.0f);
    }
}

// Both pointers are kept without ownership, and DrawGrass draws nothing while either is null.
void TerrainChunkRenderer::SetGrass(GrassManager* grass, const SimTerrain* ground)
{
    m_grass = grass;
    m_ground = ground;
}

int32_t TerrainChunkRenderer::DrawGrass(const TerrainPassView& view, const TerrainLightList& lights)
{
    if (m_grass == nullptr || m_ground == nullptr || !IsGrassEnabled() || !view.hasCamera)
    {
        return 0;
    }
    GrassBuffers* buffers = m_grass->GetBuffers();
    if (buffers == nullptr)
    {
        return 0;
    }
    const TerrainGrid& grid = m_chunks->GetGrid();
    // Worked out once for the camera; the same spans then serve every chunk in the loop.
    BuildGrassFootprint(view.camera, *m_ground, grid.width, grid.height, m_grassSpans);
    m_grassShader.SetTexture(m_grass->GetPageTexture());
    const float spacing = grid.spacing;
    // Scales by the grid's world size less 1 and moves the origin to the middle: for a width of
    // 128 and a spacing of 2 the factor is 1/255, so -127.5, 0 and 127.5 become 0, 0.5 and 1.
    m_grassShader.SetMatrix({1.0f / (static_cast<float>(grid.width) * spacing - 1.0f), 0, 0, 0,  //
                             0, 1.0f / (static_cast<float>(grid.height) * spacing - 1.0f), 0, 0, 0,
                             0, 1, 0,  //
                             0.5f, 0.5f, 0, 1});
    const GrassView grassView{view.camera.GetPosition()};
    const int32_t trianglesBefore = m_device->GetRenderStats().triangles;
    // Once per pass, ahead of the loop, so the counts run over all of its chunks.
    buffers->ResetFrameCounts();
    const TChunkGrid& chunks = m_chunks->GetChunks();
    int32_t drawn = 0;
    for (const TerrainPassView::Entry& entry : view.entries)
    {
        TChunk* chunk = DrawableChunk(entry, chunks);
        if (chunk == nullptr)
        {
            continue;
        }
        if (lights.lighting != nullptr && chunk->lighting == lights.lighting)
        {
            ApplyLightContext(*chunk, chunk->mesh->bounds);
        }
        // Building and drawing alternate chunk by chunk because one set of buffers serves them
        // all. The && order matters: the index count is read after the build has succeeded.
        if (m_grass->BuildGrassGeometry(grassView, static_cast<uint32_t>(chunk->column),
                                        static_cast<uint32_t>(chunk->row), m_grassSpans) &&
            m_grassShader.Draw(*m_device, buffers->GetIndices(), buffers->GetVertices(),
                               buffers->GetIndexCount(), chunk->lighting, chunk->lightContext,
                               false))
        {
            ++drawn;
        }
    }
    AddTerrainStat(TerrainStat::kGrassTriangles,
                   static_cast<float>(m_device->GetRenderStats().triangles - trianglesBefore));
    return drawn;
}

// Uses m_overlay without a test; RenderPass checks that it exists and is available before calling.
void TerrainChunkRenderer::DrawOverlay(const TerrainPassView& view, const TerrainLightList& lights)
{
    const TChunkGrid& grid = m_chunks->GetChunks();
    for (const TerrainPassView::Entry& entry : view.entries)
    {
        TChunk* chunk = DrawableChunk(entry, grid);
        if (chunk == nullptr)
        {
            continue;
        }
        const pm::Texture* texture = m_overlay->GetTileTexture(chunk->column, chunk->row);
        // A tile without a texture is left out, and the ground below it shows unchanged.
        if (texture == nullptr)
        {
            continue;
        }
        if (lights.lighting != nullptr && chunk->lighting == lights.lighting)
        {
            ApplyLightContext(*chunk, chunk->mesh->bounds);
        }
        const WorldRect rect = ChunkWorldRect(m_chunks->GetGrid(), chunk->column, chunk->row);
        m_overlayShader.SetTexture(texture);
        // Adding the offset and then multiplying by the scale maps the chunk's rectangle to 0..1:
        // for x from 64 to 128, x = 96 gives (96 - 64) / 64 = 0.5.
        m_overlayShader.SetOffsetScale({-rect.minX, -rect.minZ, 1.0f / (rect.maxX - rect.minX),
                                        1.0f / (rect.maxZ - rect.minZ)});
        m_overlayShader.Draw(*m_device, *chunk->mesh, chunk->lighting, chunk->lightContext);
    }
}

int32_t TerrainChunkRenderer::RenderWaterPass(TerrainPassView& view, const Math::Camera& camera,
                                              int32_t pass, const TerrainLightList& lights)
{
    // Compared byte by byte with the camera of the previous call, whichever pass that was. A
    // difference makes QueryVisible answer true, since earlier occlusion results belong to another
    // view.
    const bool changed = std::memcmp(&camera.GetTransform(), &m_lastWaterCamera.GetTransform(),
                                     sizeof(Math::Matrix4f)) != 0 ||
                         std::memcmp(&camera.GetProjection(), &m_lastWaterCamera.GetProjection(),
                                     sizeof(Math::Matrix4f)) != 0;
    m_lastWaterCamera = camera;

    const TChunkGrid& grid = m_chunks->GetChunks();
    const bool depthOnly = pass == 2 || pass == 3;
    int32_t drawn = 0;
    for (const TerrainPassView::Entry& entry : view.entries)
    {
        if (entry.node == nullptr || !entry.waterVisible || !entry.node->IsSingleChunk())
        {
            continue;
        }
        TChunk* chunk = grid.Get(entry.node->c0, entry.node->r0);
        if (chunk == nullptr || chunk->waterMesh == nullptr)
        {
            continue;
        }
        TerrainChunkMesh& mesh = *chunk->waterMesh;
        // A hidden mesh is skipped without starting a new query, so it stays skipped until a
        // changed camera forces it visible again.
        if (!QueryVisible(*m_device, mesh.occlusion, changed))
        {
            AddTerrainStat(TerrainStat::kWaterOcclusionCulled, 1.0f);
            continue;
        }
        AddTerrainStat(TerrainStat::kWaterVisible, 1.0f);
        // The draw below is wrapped in a query whose result is read by QueryVisible in a later
        // call, so this draw does not wait for it.
        const bool querying =
            mesh.occlusion.query != nullptr && m_device->BeginOcclusionQuery(*mesh.occlusion.query);
        bool ok = false;
        if (depthOnly)
        {
            ok = m_depth.Draw(*m_device, mesh, nullptr, nullptr);
        }
        else
        {
            if (lights.lighting != nullptr && chunk->lighting == lights.lighting)
            {
                // Uses the water mesh's box, although the state itself was made for the sphere
                // around the ground mesh.
                ApplyLightContext(*chunk, mesh.bounds);
            }
            ok = m_water.Draw(*m_device, mesh, chunk->lighting, chunk->lightContext);
        }
        if (querying)
        {
            m_device->EndOcclusionQuery(*mesh.occlusion.query);
            // Set only after a query has really begun and ended; otherwise QueryVisible would ask
            // for a result that was never started.
            mesh.occlusion.pending = true;
        }
        drawn += ok ? 1 : 0;
    }
    return drawn;
}

// Gives each chunk with a ground mesh a lighting state from this manager and makes a new one when
// the manager or the mesh's bounding sphere has changed. Calling it again with nothing changed
// leaves the states alone.
void TerrainChunkRenderer::UpdateLightContexts(LightManager* lighting)
{
    if (lighting == nullptr)
    {
        return;
    }
    TChunkGrid& grid = m_chunks->GetChunks();
    const uint32_t columns = grid.GetColumns();
    const uint32_t rows = grid.GetRows();
    // One byte per chunk, row by row: in a grid of 8 columns, row 2, column 3 is byte 19. New
    // bytes start at 0, and existing ones keep their marks from call to call.
    m_missingTraced.resize(static_cast<size_t>(columns) * rows, 0);
    for (uint32_t row = 0; row < rows; ++row)
    {
        for (uint32_t column = 0; column < columns; ++column)
        {
            uint8_t& traced = m_missingTraced[static_cast<size_t>(row) * columns + column];
            TChunk* chunk = grid.Get(static_cast<int32_t>(column), static_cast<int32_t>(row));
            if (chunk == nullptr || chunk->mesh == nullptr)
            {
                // The two cases are separate bits, so each is traced once per chunk. A chunk first
                // missing (1) and later present without a mesh (2) is traced twice and ends with
                // 3.
                const uint8_t kind = chunk == nullptr ? 1 : 2;
                if ((traced & kind) == 0)
                {
                    traced |= kind;
                    if (chunk == nullptr)
                    {
                        dbTracef(
                            "RENDERING -- No chunk to build light context for "
                            "chunk[%i/%i][%i/%i]",
                            static_cast<int32_t>(row), static_cast<int32_t>(rows),
                            static_cast<int32_t>(column), static_cast<int32_t>(columns));
                    }
                    else
                    {
                        chunk->missingTraced = true;
                        dbTracef(
                            "RENDERING -- No mesh to build light context for "
                            "chunk[%i/%i][%i/%i]",
                            static_cast<int32_t>(row), static_cast<int32_t>(rows),
                            static_cast<int32_t>(column), static_cast<int32_t>(columns));
                    }
                }
                continue;
            }
            const Math::Spheref sphere = SphereAround(chunk->mesh->bounds);
            // All three must hold to keep the state. A null state from an earlier attempt fails
            // the first test, so creation is tried again on the next call.
            if (chunk->lightContext != nullptr && chunk->lighting == lighting &&
                SameSphere(sphere, chunk->lightSphere))
            {
                continue;
            }
            LitObject* context = CreateLightingState(*lighting, sphere);
            // The old state goes back to the manager that made it, which may not be the new one,
            // so this has to come before chunk->lighting is overwritten.
            if (chunk->lightContext != nullptr && chunk->lighting != nullptr)
            {
                ReleaseLightingState(*chunk->lighting, chunk->lightContext);
            }
            chunk->lightContext = context;
            chunk->lighting = lighting;
            // Remembered for the comparison above; without it the state would be made anew on
            // every call.
            chunk->lightSphere = sphere;
        }
    }
}
}  // namespace Dirt
