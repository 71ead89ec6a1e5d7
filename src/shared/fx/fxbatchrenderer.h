#pragma once

// The batched effect renderer: effect objects write their geometry into it while they render
// (whole primitives, triangle strips, three-vertex ribbons and five-vertex fans), and
// consecutive objects of one shader and technique variant share a batch; with the effect
// texture pack in use the five packable shaders count as one. Geometry goes into a locked
// staging vertex set (2048 vertices, fewer when the device refuses) and a 16-bit staging index
// set (8192); a flush copies them into the draw sets and submits one draw. Without a running
// device the batches, vertices and triangles are counted all the same and nothing is drawn.
// The renderer also publishes the camera basis billboards use, the effect lighting globals and
// the per-frame render counters the effect manager reads. Main thread.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "engine/prismel/devicetypes.h"
#include "engine/util/dictionary.h"
#include "engine/util/runtimestruct.h"
#include "engine/util/statgraph.h"
#include "shared/fx/fxbase.h"

class FXShader;
namespace pm
{
class IndexBuffer;
class VertexBuffer;
}  // namespace pm
namespace ra
{
class RenderModelInstance;
}

// The effect vertex: 96 bytes, 24 four-byte values in nine elements (see kFXVertexElements).
struct FXVertex
{
    Math::Vector3f position{0.0f, 0.0f, 0.0f};
    Math::Vector3f normal{0.0f, 0.0f, 0.0f};
    uint32_t colour = 0;  // 0xAARRGGBB: bytes blue, green, red, alpha in memory
    float u = 0.0f;
    float v = 0.0f;
    float blend[2] = {0.0f, 0.0f};             // the type's or component's two blend values
    float tile[2] = {0.0f, 0.0f};              // the shader's tile grid
    float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // texture rectangle left, top, right, bottom
    // Two values of the writer (a size, an animation position or phase), then the fragment
    // rectangle lookup's two further values.
    float params[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float flags[3] = {0.0f, 0.0f, 0.0f};  // lighting, wrapping, filtering ((0, 0, 1) screen)
};
static_assert(sizeof(FXVertex) == 96, "the effect vertex is 96 bytes");

// The vertex format of FXVertex as the device reads it, in member order.
extern const std::array<pm::VertexElement, 9> kFXVertexElements;

class FXBatchRenderer
{
public:
    static constexpr int32_t kMaxVertices = 2048;
    static constexpr int32_t kMaxIndices = 8192;
    static constexpr int32_t kVariantCount = 128;
    static constexpr float kDefaultDebugOpacity = 0.1f;

    // Technique variant bits; the technique of a bit set is "default" followed by "_" and the
    // word of each set bit from the lowest up ("default_lit_low" for 9).
    enum VariantBit : int32_t
    {
        kVariantLit = 1,
        kVariantNoDepth = 2,
        kVariantUWrap = 4,
        kVariantLow = 8,
        kVariantMed = 16,
        kVariantHigh = 32,
        kVariantUltra = 64,
    };
    // Strip kinds of BeginStrip.
    static constexpr int32_t kStripTriangles = 0;
    static constexpr int32_t kStripLines = 2;

    // Makes a vertex set of the format with `count` vertices (null when refused); `staging`
    // tells the staging set from the draw set. The default asks the running device, or makes
    // a plain set without one.
    using VertexSetMaker = std::function<std::unique_ptr<pm::VertexBuffer>(
        const std::vector<pm::VertexElement>& elements, int32_t count, bool staging)>;

    FXBatchRenderer();
    explicit FXBatchRenderer(const VertexSetMaker& makeVertexSet);
    ~FXBatchRenderer();
    FXBatchRenderer(const FXBatchRenderer&) = delete;
    FXBatchRenderer& operator=(const FXBatchRenderer&) = delete;

    // The process-wide renderer (null unless one was installed); the caller owns it.
    static FXBatchRenderer* Instance();
    static void SetInstance(FXBatchRenderer* renderer);

    // False when its sets could not be made: then it stays off and effects draw nothing.
    bool IsEnabled() const { return m_enabled; }
    int32_t GetMaxVertices() const { return m_maxVertices; }
    int32_t GetMaxIndices() const { return m_maxIndices; }

    // View and lighting
    // Reads the device's view (identity without a device) for the camera basis.
    void SetupView();
    const Math::Vector3f& GetCameraRight() const { return m_right; }
    const Math::Vector3f& GetCameraUp() const { return m_up; }
    const Math::Vector3f& GetCameraForward() const { return m_forward; }
    const Math::Vector3f& GetCameraPosition() const { return m_cameraPosition; }
    // Rows right, minus forward, up and zero.
    const std::array<Math::Vector3f, 4>& GetCameraBasis() const { return m_basis; }
    // Stores the normalized direction and publishes it as "fxlight_sunDirection".
    void SetSunDirection(const Math::Vector3f& direction);
    const Math::Vector3f& GetSunDirection() const { return m_sunDirection; }
    // "halfTexelSize" = value, "oneMinusHalfTexelSize" = 1 - value (0 without a pack).
    void SetHalfTexel(float value);
    float GetHalfTexel() const { return m_halfTexel; }
    // Published as "fxdebug_opacity".
    void SetDebugOpacity(float opacity);
    float GetDebugOpacity() const { return m_debugOpacity; }
    void SetDebugTechnique(bool on) { m_debugTechnique = on; }
    bool GetDebugTechnique() const { return m_debugTechnique; }

    // Batching
    // A new shader (other than the current one, and not both packable with the pack in use)
    // flushes the batch; a shader locks the staging sets for writing.
    void SetShader(FXShader* shader);
    FXShader* GetShader() const { return m_shader.Get(); }
    // The bit set of the values (1 << value each) when forced or without the pack, else the
    // fidelity's ("low" .. "ultra", 2 for another level); a change flushes.
    void SetVariant(const int32_t* values, int32_t count, bool force);
    // Sets the bit set without a flush (the mesh effect's reflection pass).
    void SetVariantBits(int32_t bits) { m_variant = bits & (kVariantCount - 1); }
    int32_t GetVariant() const { return m_variant; }
    // The technique key of a bit set (of its low seven bits).
    Dictionary::Key GetVariantTechnique(int32_t bits) const;
    // Flushes with a shader set and lets it go; the variant becomes 0, the staging sets are
    // unlocked and the view read again.
    void End();
    int32_t GetEndCount() const { return m_ends; }
    // Draws what the batch holds (nothing and no batch counted without indices); with a
    // shader set the staging sets are locked again for the geometry that follows.
    void Flush();

    // Geometry (only while the staging sets are locked, that is with a shader set)
    // Adds whole triangles: indexCount indices into the block's vertexCount vertices. False
    // for an empty block, a block that can never fit (vertexCount >= the vertex room or
    // indexCount >= the index room), an index outside the block, or while unlocked.
    bool AddPrimitives(int32_t indexCount, const FXVertex* vertices, int32_t vertexCount,
                       const uint16_t* indices);
    // A centre followed by four corners, as four triangles.
    bool AddFan(const FXVertex* vertices);
    // Starts a strip (kStripLines for lines, else triangles), flushing first when the batch
    // cannot take the sizes given or holds the other primitive. Always true.
    bool BeginStrip(int32_t kind, int32_t vertexCount, int32_t indexCount);
    // The next vertex of the strip; a triangle joins it to the two before it with the winding
    // kept along the strip. A strip that outgrows the batch is flushed and continued.
    void AddStripVertex(const FXVertex& vertex);
    // The next three vertices of a ribbon, joined to the previous three by four triangles. A
    // ribbon that outgrows the batch is flushed and continued: the new batch starts with the
    // last triple again.
    void AddRibbonTriple(const FXVertex* vertices);
    bool IsStripActive() const { return m_stripActive; }
    int32_t GetVertexCount() const { return m_vertexCount; }
    int32_t GetIndexCount() const { return m_indexCount; }
    // The draw sets (what the last flush copied; tests).
    const pm::VertexBuffer* GetDrawVertexSet() const { return m_drawVertices.get(); }
    const pm::IndexBuffer* GetDrawIndexSet() const { return m_drawIndices.get(); }

    // Mesh effects
    // Sets the bool variables "useLighting" and "useDepthTest" of every part of the instance's
    // model (the parts of its visible nodes at every detail level it draws at).
    static void SetMeshFlags(ra::RenderModelInstance& instance, bool useLighting,
                             bool useDepthTest);
    // Ends the current batch (the variant stays), then draws the instance's model at the
    // transform with the pose (the bone matrices of the model's layout): "colour" of its first
    // part from the packed colour (0xAARRGGBB, each byte over 255), every part through the
    // technique of the current variant ("default" where its shader lacks that one) with the
    // instance's object lighting. False when the instance has no part to draw.
    bool DrawMesh(const Math::Matrix43f& transform, ra::RenderModelInstance& instance,
                  const RunTimeStruct::Buffer& pose, uint32_t colour);
    // The packed colour as the mesh's "colour": red, green, blue, alpha over 255.
    static Math::Vector4f MeshColour(uint32_t colour);

    // Shader helpers
    // False for null; true for "fxshader_none", "fxshader_additive",
    // "fxshader_additive_nofilter", "fxshader_alpha" and "fxshader_alpha_nofilter".
    static bool IsPackedShader(const FXShader* shader);
    // The default shader of the blend mode (FXShader::CreateDefault).
    static FXShader* CreateDefaultShader(int32_t blendMode, uint32_t owner);

    // Counters of this frame; BeginFrame moves the displayed count to the last frame's and
    // zeroes the others.
    void BeginFrame();
    void AddDisplayed() { ++m_displayed; }
    void AddMeshDisplayed() { ++m_meshes; }
    void AddBatch(int32_t triangles)
    {
        ++m_batches;
        m_triangles += triangles;
    }
    int32_t GetDisplayed() const { return m_displayed; }
    int32_t GetDisplayedLastFrame() const { return m_displayedLastFrame; }
    int32_t GetMeshesDisplayed() const { return m_meshes; }
    int32_t GetBatches() const { return m_batches; }
    int32_t GetTriangles() const { return m_triangles; }
    // Vertices flushed this frame (zeroed with the others).
    int32_t GetVertices() const { return m_vertices; }

private:
    void Construct(const VertexSetMaker& makeVertexSet);
    void Lock();
    void UnlockStaging();
    // Copies vertices into the staging set (room checked by the caller).
    void WriteVertices(const FXVertex* vertices, int32_t count);
    void WriteIndex(int32_t index) { m_indexWrite[m_indexCount++] = static_cast<uint16_t>(index); }
    // Flushes in the middle of a strip or ribbon and carries its last `keep` vertices over.
    void ContinueStrip(int32_t keep);
    bool UsesTexturePack() const;

    // State of the batch
    bool m_enabled = false;
    bool m_locked = false;
    bool m_stripActive = false;
    FXPtr<FXShader> m_shader;
    int32_t m_stripCount = 0;
    int32_t m_variant = 0;
    int32_t m_primitive = pm::kPrimitiveTriangleList;
    int32_t m_vertexCount = 0;
    int32_t m_indexCount = 0;
    int32_t m_maxVertices = 0;
    int32_t m_maxIndices = 0;
    FXVertex* m_vertexWrite = nullptr;  // into the locked staging vertex set
    uint16_t* m_indexWrite = nullptr;   // into the locked staging index set

    // Device sets and the draw's parameter copy
    std::unique_ptr<pm::VertexBuffer> m_drawVertices;
    std::unique_ptr<pm::IndexBuffer> m_drawIndices;
    std::unique_ptr<pm::VertexBuffer> m_stagingVertices;
    std::unique_ptr<pm::IndexBuffer> m_stagingIndices;
    RunTimeStruct::Buffer m_parameters;

    // View and lighting
    std::array<float, 16> m_view{};
    std::array<float, 16> m_projection{};
    Math::Vector3f m_right{1.0f, 0.0f, 0.0f};
    Math::Vector3f m_up{0.0f, 1.0f, 0.0f};
    Math::Vector3f m_forward{0.0f, 0.0f, 1.0f};
    std::array<Math::Vector3f, 4> m_basis{};
    Math::Vector3f m_cameraPosition{0.0f, 0.0f, 0.0f};
    Math::Vector3f m_sunDirection{0.0f, -1.0f, 0.0f};
    float m_halfTexel = 0.0f;
    float m_debugOpacity = kDefaultDebugOpacity;
    bool m_debugTechnique = false;
    std::array<Dictionary::Key, kVariantCount> m_variantKeys{};
    Dictionary::Key m_debugKey;
    std::array<StatGraph::Handle, 3> m_channels{};

    // Counters
    int32_t m_displayed = 0;
    int32_t m_displayedLastFrame = 0;
    int32_t m_meshes = 0;
    int32_t m_batches = 0;
    int32_t m_triangles = 0;
    int32_t m_vertices = 0;
    int32_t m_ends = 0;
};
