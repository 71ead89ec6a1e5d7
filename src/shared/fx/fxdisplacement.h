#pragma once

// Heat haze and the two screen-space passes that run after the scene.
//
// The displacement type makes camera-facing squares whose size, offset, colour and texture
// animation follow curves over the object's life. Its objects are not drawn by the batched
// pass: each frame a visible object puts itself on the displacement manager's list, and the
// manager's pass draws every listed square with the displacement shader of the first one.
//
// The lens-flare queue collects the flares that lens-flare objects queue while they render and
// draws their component quads after the displacement pass. It also owns the occlusion-test
// mesh (a coarse unit sphere) and a lock-free list on which objects of any thread hand over
// objects (their occlusion queries) to be deleted on the render thread at the next pass.
//
// Everything but the deletion list runs on the render thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/vector.h"
#include "engine/util/resource/refbase.h"
#include "shared/fx/fxbatchrenderer.h"
#include "shared/fx/fxshader.h"
#include "shared/fx/fxtype.h"
#include "shared/fx/timevarying.h"

class FXDisplacementObj;
namespace Math
{
class Camera;
}
namespace pm
{
class RenderSurface;
class RenderTexture;
class Texture;
}  // namespace pm

class FXDisplacementType : public FXType
{
public:
    static constexpr const char* kClassName = "FXDisplacementType";

    // 5 s, inherit scale, LOD 7, no shader, curves empty.
    FXDisplacementType(Dictionary::Key name = Dictionary::Key(), uint32_t owner = 0);
    // Drops the shader reference.
    ~FXDisplacementType() override;

    int32_t GetTypeId() const override { return kFXCategoryType; }
    const FXClassInfo* GetClassInfo() const override;
    const Reflect::FieldListTable* GetFieldListTable() const override { return &FieldLists(); }
    // Version 4: every member, then the type part.
    static const Reflect::FieldListTable& FieldLists();

    // Precaches the type with the manager, then attaches the shader.
    void Attach(FXObjectManagerInterface* manager) override;
    void Prepare() override;
    void Release() override;
    int32_t CountTypes() const override { return 1; }

    void LoadFromLua(lua_State* state) override;
    void BuildProperties() override;
    // Empty curves get their defaults; a type without a shader gets the default one.
    void PostLoad() override;
    void AddMemoryStats(FXMemoryStats& stats) const override;

    // The longest possible lifetime.
    float GetDuration() const override { return (m_durationEpsilon + 1.0f) * m_duration; }
    bool IsLooping() const override { return m_loop; }
    // Null when no object pool is published or it refuses a block.
    FXObject* CreateObject(FXObject* parent, int32_t level) override;

    FXDisplacementShader* GetShader() const { return m_shader.Get(); }

    FXPtr<FXDisplacementShader> m_shader;  // "Shader"
    float m_duration = 5.0f;               // "Duration"
    float m_durationEpsilon = 0.0f;        // "DurationEpsilon"
    float m_radiusEpsilon = 0.0f;          // "RadiusEpsilon"
    float m_depthOffset = 0.0f;            // "DepthOffset"
    bool m_inheritScale = true;            // "InheritScale" (kept, not read)
    bool m_loop = false;                   // "Loop"
    bool m_randomTile = false;             // "RandomTile"
    TimeVaryingColour m_colour;            // "Colour"
    TimeVaryingFloat m_radius;             // "Radius": half the square's side
    TimeVaryingVector m_offset;            // "Offset": in the object's axes
    TimeVaryingFloat m_animationRate;      // "AnimationRate": cycles per lifetime
};

class FXDisplacementObj : public FXObject
{
public:
    FXDisplacementObj(FXObject* parent, FXDisplacementType* type);

    // The curves at the current age, then the bounds.
    void Reset() override;
    bool GetSpan(Math::Vector3f& span) const override;
    bool ComputeBounds() override;
    void Update(float dt, bool skip) override;
    // Queues the object on the displacement manager's list (the context is not read).
    void Render(FXRenderContext& context) override;

    // The square's four vertices as the displacement pass draws them: false (nothing written)
    // for a size that is not positive. cameraPosition and the right and up rows are the batch
    // renderer's; the projection is the camera's.
    bool BuildSquare(int32_t fragmentIndex, const Math::Camera& camera,
                     const Math::Vector3f& cameraPosition, const Math::Vector3f& right,
                     const Math::Vector3f& up, std::array<FXVertex, 4>& out) const;

    float GetAge() const { return m_age; }
    float GetLifetime() const { return m_lifetime; }
    float GetRadius() const { return m_radiusNow; }
    float GetSizeFactor() const { return m_sizeFactor; }
    uint32_t GetColour() const { return m_colourNow; }
    const Math::Vector3f& GetOffset() const { return m_offsetNow; }
    float GetAnimationPosition() const { return m_animation; }
    // Null for an object without a type.
    const FXDisplacementType* GetDisplacementType() const
    {
        return dynamic_cast<const FXDisplacementType*>(m_type.Get());
    }
    const FXDisplacementType& Type() const
    {
        return *static_cast<const FXDisplacementType*>(m_type.Get());
    }

private:
    void Evaluate();

    float m_age = 0.0f;
    uint32_t m_colourNow = 0;
    float m_radiusNow = 1.0f;
    Math::Vector3f m_offsetNow{0.0f, 0.0f, 0.0f};
    float m_depthOffset = 0.0f;
    float m_lifetime = 0.0f;
    float m_sizeFactor = 1.0f;
    float m_animation = 0.0f;
};
static_assert(FXObject::FitsPoolBlock<FXDisplacementObj>(), "FXDisplacementObj must fit");

// Draws one listed square into the batch renderer (nothing for a size that is not positive).
void DrawDisplacementObject(const FXDisplacementObj& object, int32_t fragmentIndex,
                            const Math::Camera& camera);

class FXDisplacementManager
{
public:
    static constexpr int32_t kFrameWrap = 301;
    static constexpr const char* kNoiseTexture = "Data:Art\\FX\\heatnoise";
    static constexpr const char* kNoShaderTrace = "There's a displacement FX without a shader.";

    FXDisplacementManager();
    ~FXDisplacementManager();
    FXDisplacementManager(const FXDisplacementManager&) = delete;
    FXDisplacementManager& operator=(const FXDisplacementManager&) = delete;

    // The process-wide manager (null unless one was installed); the caller owns it.
    static FXDisplacementManager* Instance();
    static void SetInstance(FXDisplacementManager* manager);

    // Called by an object's Render during the scene.
    void Queue(FXDisplacementObj* object) { m_queue.push_back(object); }
    const std::vector<FXDisplacementObj*>& GetQueue() const { return m_queue; }

    // The pass: draws the queued squares when the option "nodisplacement" is absent, the
    // effect fidelity is above 1 and something is queued; empties the queue in every case.
    void Display(const Math::Camera& camera);

    // The option as read at the first pass (tests set it before).
    void SetNoDisplacement(bool value) { m_noDisplacement = value ? 1 : 0; }
    // The noise texture given to the shader as "noiseTex": the one set here, else the texture
    // resource kNoiseTexture asked of the warehouse at construction once it has loaded; without
    // either the pass makes its own (kNoiseSide square, smooth value noise in red and green) over
    // a running device. Null until one of them exists.
    void SetNoiseTexture(const pm::Texture* texture) { m_noise = texture; }
    const pm::Texture* GetNoiseTexture() const;
    static constexpr int32_t kNoiseSide = 64;
    // The texels of that noise: 0xAARRGGBB, row after row (the same on every run).
    static std::vector<uint32_t> MakeNoiseTexels();
    // The colour target the pass copies the frame from (null: the device's bound target).
    void SetSource(pm::RenderSurface* source) { m_source = source; }
    // The copy the shader reads as "srcTex": made at the first pass over a running device at
    // the source's size and remade when that changes; null without a device.
    const pm::RenderTexture* GetCopy() const { return m_copy.get(); }

    // The number of the last pass that drew: 1 to 301, then 1 again (0 before any).
    static int32_t GetFrameNumber();
    static void SetFrameNumber(int32_t value);

private:
    // Copies the frame into the copy texture; its texture, or null when none can be made.
    const pm::Texture* CopyFrame();

    std::vector<FXDisplacementObj*> m_queue;
    const pm::Texture* m_noise = nullptr;
    Inv::RefBase m_noiseResource;
    std::unique_ptr<pm::Texture> m_ownNoise;
    pm::RenderSurface* m_source = nullptr;
    std::unique_ptr<pm::RenderTexture> m_copy;
    int32_t m_noDisplacement = -1;
};

// What the flare pass reads of one lens-flare component.
struct FXFlareComponentView
{
    FXShader* shader = nullptr;
    bool enabled = true;
    float position = 1.0f;  // along the flare line: 1 on the flare, 0 the centre, -1 mirrored
    float size = 1.0f;
    float rotation = 0.0f;  // factor of the flare line's angle
    float blend[2] = {0.0f, 0.0f};
};

// The components of a lens flare as the queue draws them (implemented by the lens-flare type).
class FXFlareSource
{
public:
    static constexpr int32_t kSlots = 8;
    virtual ~FXFlareSource() = default;
    // False for an empty slot.
    virtual bool GetFlareComponent(int32_t slot, FXFlareComponentView& out) const = 0;
};

class FXLensFlareQueue
{
public:
    struct Flare
    {
        const FXFlareSource* source = nullptr;
        float x = 0.0f;
        float y = 0.0f;
        float intensityNear = 1.0f;
        float intensityFar = 1.0f;
        float sizeScale = 1.0f;
        uint32_t colour = 0xFFFFFFFFu;  // 0xAARRGGBB
    };
    // The occlusion mesh's vertex: position, colour 0xFFFFFFFF and texture (0, 0).
    struct MeshVertex
    {
        Math::Vector3f position;
        uint32_t colour = 0xFFFFFFFFu;
        float u = 0.0f;
        float v = 0.0f;
    };
    static_assert(sizeof(MeshVertex) == 24, "the occlusion mesh vertex is 24 bytes");

    // Builds the occlusion mesh.
    FXLensFlareQueue();
    // Deletes what is still on the deletion list.
    ~FXLensFlareQueue();
    FXLensFlareQueue(const FXLensFlareQueue&) = delete;
    FXLensFlareQueue& operator=(const FXLensFlareQueue&) = delete;

    static FXLensFlareQueue* Instance();
    static void SetInstance(FXLensFlareQueue* queue);

    void QueueFlare(const Math::Vector2f& screen, float intensityNear, const FXFlareSource* source,
                    float intensityFar, float sizeScale, uint32_t colour);
    const std::vector<Flare>& GetFlares() const { return m_flares; }

    // The pass: drains the deletion list, draws the queued flares, clears them.
    void Render(const Math::Camera& camera);

    // The quads of one flare as the pass draws them, four vertices per drawn component; the
    // shader of each quad goes to `shaders`. Nothing for a view extent that is not positive. A
    // component at no intensity is not drawn; one blended by alpha fades by its alpha, one that
    // adds by its colour.
    static void BuildFlare(const Flare& flare, const Math::Camera& camera,
                           std::vector<FXVertex>& vertices, std::vector<FXShader*>& shaders);

    // Any thread: the object is deleted at the next pass (null is ignored).
    template <class T>
    void QueueDeletion(std::unique_ptr<T> object)
    {
        if (object)
            Push(std::make_unique<Holder<T>>(std::move(object)));
    }
    // Render thread: deletes everything on the list.
    void DrainDeletions();
    int32_t GetPendingDeletions() const { return m_pending.load(std::memory_order_acquire); }

    const std::vector<MeshVertex>& GetOcclusionMesh() const { return m_mesh; }

private:
    struct Item
    {
        virtual ~Item() = default;
        Item* next = nullptr;
    };
    template <class T>
    struct Holder : Item
    {
        explicit Holder(std::unique_ptr<T> held) : object(std::move(held)) {}
        std::unique_ptr<T> object;
    };
    void Push(std::unique_ptr<Item> item);

    std::vector<Flare> m_flares;
    std::vector<MeshVertex> m_mesh;
    std::atomic<int32_t> m_pending{0};
    std::atomic<Item*> m_head{nullptr};
};
