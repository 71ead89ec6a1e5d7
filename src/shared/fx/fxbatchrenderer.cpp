/*
 * Effect geometry is gathered in a locked staging pair of vertex and index sets, and a flush
 * copies it to the draw pair and submits it as one draw item. Changing the shader, the technique
 * variant or the primitive kind ends a batch, as does running out of room, and the draw uses the
 * state from before the change, so each setter flushes before it stores its new value. The
 * geometry methods write only while the staging pair is locked; a flush unlocks it and locks it
 * again as long as a shader is set. Mesh effects bypass the staging sets: they end the batch and
 * render their model's material bindings directly.
 */
#include "shared/fx/fxbatchrenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/debug/trace.h"
#include "engine/math/transform.h"
#include "engine/prismel/device.h"
#include "engine/prismel/indexbuffer.h"
#include "engine/prismel/shaderglobals.h"
#include "engine/prismel/vertexbuffer.h"
#include "shared/fx/fxmanager.h"
#include "shared/fx/fxshader.h"
#include "shared/renderanim/materialbinding.h"
#include "shared/renderanim/meshinstancemodelgroup.h"
#include "shared/renderanim/rendermodelinstance.h"

// Must follow the member order of FXVertex, whose bytes are copied unchanged. The six texture
// coordinate elements carry u and v, blend, tile, rect, params and flags. The sizes add up to
// 3+3+1+2+2+2+4+4+3 = 24 four-byte values, the 96 bytes of the struct.
const std::array<pm::VertexElement, 9> kFXVertexElements = {{
    {pm::kElementPosition, pm::kDataFloat3, 0},
    {pm::kElementNormal, pm::kDataFloat3, 0},
    {pm::kElementDiffuse, pm::kDataBytes4, 0},
    {pm::kElementTexCoord0, pm::kDataFloat2, 0},
    {pm::kElementTexCoord0 + 1, pm::kDataFloat2, 0},
    {pm::kElementTexCoord0 + 2, pm::kDataFloat2, 0},
    {pm::kElementTexCoord0 + 3, pm::kDataFloat4, 0},
    {pm::kElementTexCoord0 + 4, pm::kDataFloat4, 0},
    {pm::kElementTexCoord0 + 5, pm::kDataFloat3, 0},
}};

namespace
{
FXBatchRenderer* g_batchRenderer = nullptr;

// The index of a word is its bit number in VariantBit, so the two must keep the same order: "low"
// at index 3 belongs to 1 << 3 = 8.
constexpr const char* kVariantWords[] = {"lit", "nodepth", "uwrap", "low", "med", "high", "ultra"};
constexpr const char* kPackedShaderNames[] = {"fxshader_none", "fxshader_additive",
                                              "fxshader_additive_nofilter", "fxshader_alpha",
                                              "fxshader_alpha_nofilter"};
constexpr const char* kChannelNames[] = {"fx_TriNum", "fx_BatchNum", "fx_ObjectNum"};

// Ignores the staging flag, so draw and staging sets are made alike. Without a device it still
// returns a set that can be locked and filled, which lets batches be built and counted.
std::unique_ptr<pm::VertexBuffer> MakeDeviceVertexSet(
    const std::vector<pm::VertexElement>& elements, int32_t count, bool)
{
    if (pm::Device* device = pm::Device::Instance())
        return device->CreateVertexBuffer(elements, count);
    return pm::VertexBuffer::Create(elements, count);
}

std::unique_ptr<pm::IndexBuffer> MakeIndexSet(int32_t count)
{
    if (pm::Device* device = pm::Device::Instance())
        return device->CreateIndexBuffer(count);
    return pm::IndexBuffer::Create(count);
}

// A zero vector has no direction and comes back as zero instead of being divided by 0. The negated
// test also catches a NaN length, which a plain "length <= 0" would let through. For example (3,
// 0, 4) has length 5 and gives (0.6, 0, 0.8).
Math::Vector3f Normalized(float x, float y, float z)
{
    const float length = std::sqrt(x * x + y * y + z * z);
    if (!(length > 0.0f))
        return {0.0f, 0.0f, 0.0f};
    return {x / length, y / length, z / length};
}

void PublishFloat(const char* name, float value)
{
    pm::ShaderGlobals::Declare(name, pm::ShaderGlobals::kTypeFloat);
    pm::ShaderGlobals::SetFloat(name, value);
}

void PublishVector(const char* name, const Math::Vector3f& value)
{
    const float values[3] = {value.x, value.y, value.z};
    pm::ShaderGlobals::Declare(name, pm::ShaderGlobals::kTypeVector3);
    pm::ShaderGlobals::SetFloats(name, values, 3);
}
// A colour of the effect lighting: its three channels and a 0, as the atmosphere publishes it.
void PublishColour(const char* name, const Math::Vector3f& value)
{
    const float values[4] = {value.x, value.y, value.z, 0.0f};
    pm::ShaderGlobals::Declare(name, pm::ShaderGlobals::kTypeVector4);
    pm::ShaderGlobals::SetFloats(name, values, 4);
}
}  // namespace

FXBatchRenderer* FXBatchRenderer::Instance()
{
    return g_batchRenderer;
}

// Takes no ownership, and the destructor does not clear this pointer: the owner has to install
// null or another renderer before destroying the installed one.
void FXBatchRenderer::SetInstance(FXBatchRenderer* renderer)
{
    g_batchRenderer = renderer;
}

FXBatchRenderer::FXBatchRenderer()
{
    Construct(&MakeDeviceVertexSet);
}

// An empty function falls back to the default maker, so Construct can call what it gets without a
// check.
FXBatchRenderer::FXBatchRenderer(const VertexSetMaker& makeVertexSet)
{
    Construct(makeVertexSet ? makeVertexSet : VertexSetMaker(&MakeDeviceVertexSet));
}

// The staging sets are unlocked here, while they still exist; the members release them only after
// this body has run.
FXBatchRenderer::~FXBatchRenderer()
{
    UnlockStaging();
    for (StatGraph::Handle& channel : m_channels) StatGraph::ChannelDestroy(channel);
}

// Makes the four sets, then publishes the starting lighting values, the stat channels and the
// technique keys. The second half runs even when the sets were refused, so the shader globals and
// variant keys exist on a disabled renderer too.
void FXBatchRenderer::Construct(const VertexSetMaker& makeVertexSet)
{
    const std::vector<pm::VertexElement> elements(kFXVertexElements.begin(),
                                                  kFXVertexElements.end());
    // The draw set takes what the device accepts, halving from 2048; the staging set must
    // take the same count.
    for (int32_t count = kMaxVertices; count > 0 && m_drawVertices == nullptr; count /= 2)
        m_drawVertices = makeVertexSet(elements, count, false);
    // Flush copies up to a full staging set into the draw set, so a different count would let the
    // copy run past the smaller one.
    if (m_drawVertices != nullptr)
        m_stagingVertices = makeVertexSet(elements, m_drawVertices->GetCount(), true);
    m_drawIndices = MakeIndexSet(kMaxIndices);
    m_stagingIndices = MakeIndexSet(kMaxIndices);
    // The stride test matters because the locked staging memory is written through an FXVertex
    // pointer. With another stride every vertex after the first would land at the wrong offset.
    m_enabled = m_drawVertices != nullptr && m_stagingVertices != nullptr &&
                m_drawIndices != nullptr && m_stagingIndices != nullptr &&
                m_stagingVertices->GetStride() == static_cast<int32_t>(sizeof(FXVertex));
    if (m_enabled)
    {
        m_maxVertices = m_drawVertices->GetCount();
        m_maxIndices = m_drawIndices->GetCount();
        m_drawVertices->SetName("FX batched vertex buffer");
        m_drawIndices->SetName("FX batched index buffer");
        m_stagingVertices->SetName("FX batched temporary vertex buffer");
        m_stagingIndices->SetName("FX batched temporary index buffer");
    }
    else
    {
        dbTracef(
            "RENDERING -- Unable to allocate buffer for the vertex buffer: effects are not "
            "drawn.");
        // With these gone m_enabled stays false and m_maxVertices stays 0: Lock does nothing and
        // AddPrimitives turns down every block.
        m_drawVertices.reset();
        m_stagingVertices.reset();
    }

    SetSunDirection({0.0f, -1.0f, 0.0f});
    PublishColour("fxlight_sunColour", {1.0f, 1.0f, 1.0f});
    PublishColour("fxlight_ambColour", {0.5f, 0.5f, 0.5f});
    PublishFloat("fxlight_multiplier", 1.0f);
    PublishFloat("fxlight_addition", 0.0f);
    SetDebugOpacity(kDefaultDebugOpacity);
    for (size_t i = 0; i < m_channels.size(); ++i)
        m_channels[i] = StatGraph::ChannelCreate(kChannelNames[i]);
    SetHalfTexel(0.0f);

    Dictionary& dictionary = Dictionary::Instance();
    // Builds all 128 technique keys once, so that choosing a technique during a flush is an array
    // lookup. Bits 66 = 2 + 64, for instance, give "default_nodepth_ultra", and 0 gives plain
    // "default".
    for (int32_t bits = 0; bits < kVariantCount; ++bits)
    {
        std::string name = "default";
        for (int32_t bit = 0; bit < 7; ++bit)
        {
            if ((bits & (1 << bit)) != 0)
                name.append("_").append(kVariantWords[bit]);
        }
        m_variantKeys[static_cast<size_t>(bits)] = dictionary.GetKey(name.c_str());
    }
    m_debugKey = dictionary.GetKey("debug");
    SetupView();
}

// View and lighting

void FXBatchRenderer::SetupView()
{
    static constexpr std::array<float, 16> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0,
                                                        0, 0, 1, 0, 0, 0, 0, 1};
    m_view = kIdentity;
    m_projection = kIdentity;
    if (const pm::Device* device = pm::Device::Instance())
    {
        std::copy_n(device->GetViewMatrix(), 16, m_view.begin());
        std::copy_n(device->GetProjectionMatrix(), 16, m_projection.begin());
    }
    // The view matrix is stored row by row with its translation in row 3, so the camera axes in
    // world space are the columns of the upper 3x3 part.
    const auto at = [this](int row, int column) { return m_view[row * 4 + column]; };
    m_right = Normalized(at(0, 0), at(1, 0), at(2, 0));
    m_up = Normalized(at(0, 1), at(1, 1), at(2, 1));
    m_forward = Normalized(at(0, 2), at(1, 2), at(2, 2));
    // Undoes the view translation with the transposed rotation, which equals its inverse only
    // while the view has no scale. With an identity rotation and translation (0, 0, 10), rowDot(2)
    // is 10 and the camera stands at z = -10.
    const auto rowDot = [&at](int row)
    { return at(3, 0) * at(row, 0) + at(3, 1) * at(row, 1) + at(3, 2) * at(row, 2); };
    m_cameraPosition = {-rowDot(0), -rowDot(1), -rowDot(2)};
    // Taken from the view columns as they are, unlike m_right, m_up and m_forward, which are
    // normalized.
    m_basis[0] = {at(0, 0), at(1, 0), at(2, 0)};
    m_basis[1] = {-at(0, 2), -at(1, 2), -at(2, 2)};
    m_basis[2] = {at(0, 1), at(1, 1), at(2, 1)};
    m_basis[3] = {0.0f, 0.0f, 0.0f};
}

// A zero direction is stored and published as zero, since Normalized leaves it so.
void FXBatchRenderer::SetSunDirection(const Math::Vector3f& direction)
{
    m_sunDirection = Normalized(direction.x, direction.y, direction.z);
    PublishVector("fxlight_sunDirection", m_sunDirection);
}

void FXBatchRenderer::SetHalfTexel(float value)
{
    m_halfTexel = value;
    PublishFloat("halfTexelSize", value);
    PublishFloat("oneMinusHalfTexelSize", 1.0f - value);
}

void FXBatchRenderer::SetDebugOpacity(float opacity)
{
    m_debugOpacity = opacity;
    PublishFloat("fxdebug_opacity", opacity);
}

// Batching

bool FXBatchRenderer::UsesTexturePack() const
{
    const FXManager* manager = FXManager::Instance();
    return manager != nullptr && manager->UsesTexturePack();
}

bool FXBatchRenderer::IsPackedShader(const FXShader* shader)
{
    if (shader == nullptr)
        return false;
    // The keys are looked up on the first call with a shader and kept, so later calls compare keys
    // rather than strings.
    static const std::array<Dictionary::Key, 5> keys = []
    {
        std::array<Dictionary::Key, 5> made{};
        for (size_t i = 0; i < made.size(); ++i)
            made[i] = Dictionary::Instance().GetKey(kPackedShaderNames[i]);
        return made;
    }();
    return std::find(keys.begin(), keys.end(), shader->GetNameKey()) != keys.end();
}

FXShader* FXBatchRenderer::CreateDefaultShader(int32_t blendMode, uint32_t owner)
{
    return FXShader::CreateDefault(blendMode, owner);
}

// While the pack is in use, going from one packable shader to another keeps the batch open and
// also keeps m_shader: the first shader of the run is the one that draws it, and GetShader still
// returns that one.
void FXBatchRenderer::SetShader(FXShader* shader)
{
    if (shader == m_shader.Get() ||
        (UsesTexturePack() && IsPackedShader(shader) && IsPackedShader(m_shader.Get())))
    {
        // Setting null when no shader is set draws nothing but still refreshes the camera basis.
        if (shader == nullptr)
            SetupView();
        return;
    }
    // Flush reads m_shader for the draw, so it has to come before the assignment; the other way
    // round the old geometry would be drawn with the new shader.
    Flush();
    m_shader = shader;
    SetupView();
    if (shader != nullptr)
        Lock();
}

// Values {0, 3} give 1 | 8 = 9. Values outside 0 to 6 are skipped, repeated ones change nothing,
// and a null list gives 0. With the pack in use and no force, the list is ignored and the fidelity
// decides.
void FXBatchRenderer::SetVariant(const int32_t* values, int32_t count, bool force)
{
    int32_t bits = 0;
    if (force || !UsesTexturePack())
    {
        for (int32_t i = 0; values != nullptr && i < count; ++i)
        {
            if (values[i] >= 0 && values[i] < 7)
                bits |= 1 << values[i];
        }
    }
    else
    {
        // The manager cannot be null here: UsesTexturePack returned true, which it does only with
        // a manager present.
        switch (FXManager::Instance()->GetFidelity())
        {
            case 0:
                bits = kVariantLow;
                break;
            case 1:
                bits = kVariantMed;
                break;
            case 2:
                bits = kVariantHigh;
                break;
            case 3:
                bits = kVariantUltra;
                break;
            default:
                bits = kVariantNoDepth;
                break;
        }
    }
    if (bits == m_variant)
        return;
    // The pending geometry belongs to the old variant, and Flush picks the technique from
    // m_variant, so the new bits are stored afterwards.
    Flush();
    m_variant = bits;
    if (m_shader)
        Lock();
}

Dictionary::Key FXBatchRenderer::GetVariantTechnique(int32_t bits) const
{
    // The mask keeps the index inside the table of 128 keys: 130 becomes 2.
    return m_variantKeys[static_cast<size_t>(bits & (kVariantCount - 1))];
}

// The order counts: the flush needs the shader and variant still in place. It also locks the
// staging sets again because a shader is set, so the unlock comes last. The end count goes up even
// when there was no shader.
void FXBatchRenderer::End()
{
    ++m_ends;
    if (m_shader)
    {
        Flush();
        m_shader = nullptr;
    }
    SetupView();
    m_variant = 0;
    m_stripActive = false;
    UnlockStaging();
}

// Does nothing when already locked, so callers may ask again after a Flush that has locked by
// itself. It can also fail silently; whoever writes next has to test m_locked.
void FXBatchRenderer::Lock()
{
    if (m_locked || !m_enabled)
        return;
    pm::Texture::LockResult vertices;
    if (!m_stagingVertices->LockAll(vertices))
        return;
    pm::Texture::LockResult indices;
    if (!m_stagingIndices->Lock(indices))
    {
        // Either both staging sets are locked or neither is, which lets the single m_locked flag
        // stand for both.
        m_stagingVertices->Unlock();
        return;
    }
    m_vertexWrite = reinterpret_cast<FXVertex*>(vertices.data);
    m_indexWrite = reinterpret_cast<uint16_t*>(indices.data);
    m_locked = true;
}

void FXBatchRenderer::UnlockStaging()
{
    if (!m_locked)
        return;
    m_stagingVertices->Unlock();
    m_stagingIndices->Unlock();
    m_vertexWrite = nullptr;
    m_indexWrite = nullptr;
    m_locked = false;
}

void FXBatchRenderer::Flush()
{
    // Vertices without indices form no primitive, so they are dropped. Resetting the count makes
    // the next geometry start at vertex 0.
    if (m_indexCount == 0)
    {
        m_vertexCount = 0;
        if (m_shader)
            Lock();
        return;
    }
    // Counted before any lock or device test, so the numbers do not depend on whether the draw
    // goes through.
    ++m_batches;
    m_triangles += m_indexCount / 3;
    m_vertices += m_vertexCount;
    // Writing has to be over before the staging bytes are read below. This also clears both write
    // pointers, so they must not be held across a flush.
    UnlockStaging();

    pm::Texture::LockResult indices;
    pm::Texture::LockResult vertices;
    if (m_drawIndices->Lock(indices))
    {
        const bool copied = m_drawVertices->LockAll(vertices);
        if (copied)
        {
            std::memcpy(vertices.data, m_stagingVertices->GetBytes().data(),
                        static_cast<size_t>(m_vertexCount) * sizeof(FXVertex));
            m_drawVertices->Unlock();
        }
        std::memcpy(indices.data, m_stagingIndices->GetBytes().data(),
                    static_cast<size_t>(m_indexCount) * sizeof(uint16_t));
        m_drawIndices->Unlock();

        pm::Device* device = pm::Device::Instance();
        const pm::Shader* renderShader = m_shader ? m_shader->GetRenderShader() : nullptr;
        // A draw needs copied vertices, a running device and a render shader. If one is missing
        // the batch is still emptied below.
        if (copied && device != nullptr && renderShader != nullptr)
        {
            // The draw item points at this copy, so it is a member and stays valid after the
            // function returns, until a later draw replaces it.
            m_parameters = m_shader->GetVariableBuffer();
            pm::DrawItem item;
            item.shader = renderShader;
            item.technique = m_debugTechnique ? m_debugKey : GetVariantTechnique(m_variant);
            item.vertices = m_drawVertices.get();
            item.indices = m_drawIndices.get();
            item.primitiveCode = m_primitive;
            item.count = m_indexCount;
            item.instanceBlock = m_parameters.IsSetUp() ? &m_parameters : nullptr;
            // Effect geometry is written in world space.
            static constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            // The identity is pushed for this one draw, and the pop must stay paired with it so
            // that the caller's transform is back afterwards.
            device->PushWorldTransform(kIdentity);
            device->SubmitDrawItem(item);
            device->PopWorldTransform();
        }
    }
    m_vertexCount = 0;
    m_indexCount = 0;
    // While a shader is set the batch goes on with it.
    if (m_shader)
        Lock();
}

// Mesh effects

namespace
{
// A mesh effect's model draws at its finest level of detail.
constexpr int32_t kMeshLevel = 0;
// SetMeshFlags covers levels 0 to 4, while DrawMesh draws level 0 only.
constexpr int32_t kMeshLevels = 5;
constexpr float kByteToUnit = 0.003921569f;
}  // namespace

void FXBatchRenderer::SetMeshFlags(ra::RenderModelInstance& instance, bool useLighting,
                                   bool useDepthTest)
{
    static const RunTimeStruct::Ref lighting(Dictionary::Instance().GetKey("useLighting"), 1,
                                             RunTimeStruct::GetTypeInfo_bool());
    static const RunTimeStruct::Ref depthTest(Dictionary::Instance().GetKey("useDepthTest"), 1,
                                              RunTimeStruct::GetTypeInfo_bool());
    std::vector<ra::MaterialBindingList*> lists;
    // The same vector is handed to each level. A list met more than once just receives the same
    // two values again.
    for (int32_t level = 0; level < kMeshLevels; ++level)
    {
        ra::CollectBindingLists(instance, level, lists);
        for (ra::MaterialBindingList* list : lists)
        {
            list->SetBool(lighting, useLighting);
            list->SetBool(depthTest, useDepthTest);
        }
    }
}

// The shifts pick the bytes in the order red, green, blue, alpha: 0x80FF4000 gives about (1.0,
// 0.251, 0.0, 0.502).
Math::Vector4f FXBatchRenderer::MeshColour(uint32_t colour)
{
    const auto channel = [colour](int shift)
    { return static_cast<float>((colour >> shift) & 0xFFu) * kByteToUnit; };
    return {channel(16), channel(8), channel(0), channel(24)};
}

// The batch is ended before the model is looked at, so it is gone even when the result is false.
// Afterwards no shader is set, and the caller must call SetShader before it adds batched geometry
// again.
bool FXBatchRenderer::DrawMesh(const Math::Matrix43f& transform, ra::RenderModelInstance& instance,
                               const RunTimeStruct::Buffer& pose, uint32_t colour)
{
    static const RunTimeStruct::Ref colourRef(Dictionary::Instance().GetKey("colour"), 1,
                                              RunTimeStruct::GetTypeInfo_Math_Vector4f());
    static const Dictionary::Key defaultTechnique = Dictionary::Instance().GetKey("default");
    // The batch ends as End ends it, but the variant stays: it names the model's technique.
    if (m_shader)
    {
        // Drawing the pending geometry first keeps the order in which the effects were given.
        Flush();
        m_shader = nullptr;
    }
    SetupView();
    m_stripActive = false;
    UnlockStaging();

    std::vector<ra::MaterialBindingList*> lists;
    ra::CollectBindingLists(instance, kMeshLevel, lists);
    bool coloured = false;
    for (ra::MaterialBindingList* list : lists)
    {
        // Only the first binding of the first list that has any receives the colour. The flag
        // doubles as the test for an empty model: if it stays false, every list was empty and
        // there is nothing to render.
        if (!coloured && list->GetCount() > 0)
        {
            list->Get(0).SetVector4(colourRef, MeshColour(colour));
            coloured = true;
        }
    }
    if (!coloured)
        return false;
    const Dictionary::Key technique = GetVariantTechnique(m_variant);
    const Math::Matrix4f world = Math::Matrix4FromMatrix43(transform);
    const LitObject* lit = instance.GetLighting();
    for (ra::MaterialBindingList* list : lists)
    {
        for (const auto& binding : list->GetBindings())
        {
            const ra::Material* material = binding->GetMaterial();
            const pm::Shader* shader = material != nullptr ? material->GetShader() : nullptr;
            // Decided for each binding, because parts of one model may use different shaders. A
            // part without a material or shader gets "default" as well.
            const bool has = shader != nullptr && shader->FindTechnique(technique) != nullptr;
            binding->SetTechnique(has ? technique : defaultTechnique);
            binding->Render(lit, pose, world, nullptr, nullptr);
        }
    }
    return true;
}

// Geometry

void FXBatchRenderer::WriteVertices(const FXVertex* vertices, int32_t count)
{
    std::memcpy(m_vertexWrite + m_vertexCount, vertices,
                static_cast<size_t>(count) * sizeof(FXVertex));
    m_vertexCount += count;
}

// Indices count from the start of the block and are shifted to its place in the batch: with 100
// vertices already held, index 2 is stored as 102. The sum stays below m_maxVertices, at most
// 2048, and so fits 16 bits.
bool FXBatchRenderer::AddPrimitives(int32_t indexCount, const FXVertex* vertices,
                                    int32_t vertexCount, const uint16_t* indices)
{
    if (indexCount < 1 || vertexCount < 1 || vertices == nullptr || indices == nullptr ||
        vertexCount >= m_maxVertices || indexCount >= m_maxIndices)
        return false;
    // Room is tested for the whole block, so a block is never split over two batches. With 2040 of
    // 2048 vertices used, 5 more fit but 10 more cause a flush.
    if (m_vertexCount + vertexCount > m_maxVertices || m_indexCount + indexCount > m_maxIndices ||
        m_primitive != pm::kPrimitiveTriangleList)
    {
        Flush();
        Lock();
    }
    if (!m_locked)
        return false;
    // Set after the flush above, which still has to draw the old batch with its own primitive.
    m_primitive = pm::kPrimitiveTriangleList;
    // Written first and kept only when every index lies inside the block.
    for (int32_t i = 0; i < indexCount; ++i)
    {
        // Neither count has moved yet, so the indices written so far are not part of the batch and
        // the next block overwrites them.
        if (indices[i] >= vertexCount)
            return false;
        m_indexWrite[m_indexCount + i] = static_cast<uint16_t>(indices[i] + m_vertexCount);
    }
    m_indexCount += indexCount;
    WriteVertices(vertices, vertexCount);
    return true;
}

bool FXBatchRenderer::AddFan(const FXVertex* vertices)
{
    // The corners are laid out in two rows, 1 2 above 3 4, not around the edge. The triangles
    // follow the ring 1, 3, 4, 2 about centre 0, which gives all four the same winding.
    static constexpr uint16_t kFanIndices[12] = {0, 1, 3, 0, 2, 1, 0, 4, 2, 0, 3, 4};
    return AddPrimitives(12, vertices, 5, kFanIndices);
}

bool FXBatchRenderer::BeginStrip(int32_t kind, int32_t vertexCount, int32_t indexCount)
{
    const int32_t primitive =
        kind == kStripLines ? pm::kPrimitiveLineList : pm::kPrimitiveTriangleList;
    // The sizes are only an estimate used to avoid breaking a strip early; nothing is reserved,
    // and the add methods check the room again.
    if (m_vertexCount + vertexCount > m_maxVertices || m_indexCount + indexCount > m_maxIndices ||
        m_primitive != primitive)
    {
        Flush();
        Lock();
    }
    m_primitive = primitive;
    m_stripActive = true;
    m_stripCount = 0;
    return true;
}

// Leaves m_stripCount alone, so the alternating winding of a strip carries on across the break.
// The caller finds the kept vertices at 0 to keep - 1 of the new batch.
void FXBatchRenderer::ContinueStrip(int32_t keep)
{
    // Limited to the vertices the batch really holds and to the three that fit in the local array.
    keep = std::min({keep, m_vertexCount, 3});
    FXVertex saved[3];
    // Saved before the flush, which unlocks the staging set and lets the new batch write over
    // these vertices.
    if (keep > 0)
        std::memcpy(saved, m_vertexWrite + (m_vertexCount - keep),
                    static_cast<size_t>(keep) * sizeof(FXVertex));
    const int32_t primitive = m_primitive;
    m_stripActive = false;
    Flush();
    Lock();
    m_stripActive = true;
    m_primitive = primitive;
    if (m_locked && keep > 0)
        WriteVertices(saved, keep);
}

void FXBatchRenderer::AddStripVertex(const FXVertex& vertex)
{
    if (!m_locked)
        return;
    const bool lines = m_primitive == pm::kPrimitiveLineList;
    const int32_t joins = lines ? 1 : 2;  // vertices before this one a primitive uses
    const int32_t indices = lines ? 2 : 3;
    // Tested before any index is written, so that a primitive and its vertices end up in the same
    // batch. After the break, n below is 2 for triangles and 1 for lines.
    if (m_stripCount >= joins &&
        (m_vertexCount + 1 > m_maxVertices || m_indexCount + indices > m_maxIndices))
    {
        ContinueStrip(joins);
        if (!m_locked)
            return;
    }
    if (m_stripCount >= joins)
    {
        // The new vertex is written last, so the current count is the index it is going to have.
        const int32_t n = m_vertexCount;
        if (lines)
        {
            WriteIndex(n - 1);
            WriteIndex(n);
        }
        else if ((m_stripCount & 1) != 0)
        {
            // Every second triangle swaps its first two vertices; without that, neighbours would
            // face opposite ways. Vertices 0 to 3 give (0, 1, 2) and then (2, 1, 3).
            WriteIndex(n - 1);
            WriteIndex(n - 2);
            WriteIndex(n);
        }
        else
        {
            WriteIndex(n - 2);
            WriteIndex(n - 1);
            WriteIndex(n);
        }
    }
    else if (m_vertexCount + 1 > m_maxVertices)
    {
        Flush();
        Lock();
        if (!m_locked)
            return;
    }
    ++m_stripCount;
    WriteVertices(&vertex, 1);
}

void FXBatchRenderer::AddRibbonTriple(const FXVertex* vertices)
{
    if (!m_locked)
        return;
    const bool triangles = m_primitive == pm::kPrimitiveTriangleList;
    // Asks for the most a triple can add, 12 indices and 3 vertices, even for the first one, which
    // writes no indices.
    if (m_indexCount + 12 > m_maxIndices || m_vertexCount + 3 > m_maxVertices)
    {
        // The last triple starts the new batch; the triangles join onto it there.
        ContinueStrip(m_stripCount >= 1 ? 3 : 0);
        if (!m_locked)
            return;
    }
    if (triangles && m_stripCount >= 1)
    {
        // a is the start of the previous triple and b the place of the new one. For the second
        // triple a = 0 and b = 3, giving (0, 1, 3), (3, 1, 4), (1, 2, 4) and (4, 2, 5): two quads
        // that share the middle edge 1-4.
        const int32_t a = m_vertexCount - 3;
        const int32_t b = m_vertexCount;
        const int32_t joined[12] = {a,     a + 1, b,     b,     a + 1, b + 1,
                                    a + 1, a + 2, b + 1, b + 1, a + 2, b + 2};
        for (int32_t index : joined) WriteIndex(index);
    }
    ++m_stripCount;
    WriteVertices(vertices, 3);
}

// Counters

void FXBatchRenderer::BeginFrame()
{
    m_displayedLastFrame = m_displayed;
    m_displayed = 0;
    m_meshes = 0;
    m_batches = 0;
    m_triangles = 0;
    m_vertices = 0;
}
