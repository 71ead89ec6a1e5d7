#pragma once

// The mesh effect: an animated render model shown as part of an effect, spun, scaled, moved and
// coloured by curves over the object's life. The type names the model ("Mesh": an aliased path,
// or a path under the effects root), fetches it from the resource warehouse when attached and
// follows reloads of the model file; each object owns an instance of the model, driven by the
// effect's clock through an animation context of its own (FXMeshDCAContext), so the model's
// behaviours and events see the object's world markers and radius. Objects draw the model
// through the batch renderer with the scene's object lighting.
//
// The type lives in the type pool, its object in a block of the object pool (the instance, its
// context and its variable buffer on the heap). Main thread; the reload listener is called under
// the render-model lock.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "engine/util/resource/refbase.h"
#include "engine/util/runtimestruct.h"
#include "shared/fx/fxtype.h"
#include "shared/fx/timevarying.h"
#include "shared/renderanim/radcacontext.h"

namespace ra
{
class RenderModel;
class RenderModelInstance;
}  // namespace ra

class FXMeshObj;

class FXMeshType : public FXType
{
public:
    static constexpr const char* kClassName = "FXMeshType";
    // The passes every mesh draws in; lit meshes add the second pass.
    static constexpr uint32_t kBaseRenderPasses = 5;

    // 5 s, not looping, unlit, depth test off, LOD 7, curves empty, no model.
    FXMeshType(Dictionary::Key name = Dictionary::Key(), uint32_t owner = 0);
    // Stops listening to the model and lets it go.
    ~FXMeshType() override;

    int32_t GetTypeId() const override { return kFXCategoryType; }
    const FXClassInfo* GetClassInfo() const override;
    const Reflect::FieldListTable* GetFieldListTable() const override { return &FieldLists(); }
    // Version 4: the mesh's members ("Mesh" as a resource reference by indexed path), then the
    // type part.
    static const Reflect::FieldListTable& FieldLists();

    // Hands the type to the manager, then fetches the model.
    void Attach(FXObjectManagerInterface* manager) override;
    // Fetches the model again, traces what it lacks, and listens to its reloads.
    void Prepare() override;
    // Only without live objects: stops listening, lets the model go, needs preparing again.
    void Release() override;
    int32_t CountTypes() const override { return 1; }

    void LoadFromLua(lua_State* state) override;
    void BuildProperties() override;
    // Empty curves: scale 0 to 5, offset and spins zero, colour opaque white to clear white.
    void PostLoad() override;
    void AddMemoryStats(FXMemoryStats& stats) const override;

    float GetDuration() const override { return m_duration; }
    bool IsLooping() const override { return m_loop; }
    uint32_t GetRenderPassMask() const override;
    // Null when no object pool is published or it refuses a block.
    FXObject* CreateObject(FXObject* parent, int32_t level) override;

    // The render model
    // The warehouse name of the model: Mesh when it has an alias, else the effects root and
    // Mesh; empty without a Mesh.
    std::string GetModelPath() const;
    const Inv::RefBase& GetModelRef() const { return m_model; }
    // The model's data, or null (no Mesh, not loaded, or not a render model).
    ra::RenderModel* GetModel() const;
    bool IsListening() const { return m_listening; }
    // True the first time it is asked for the model held now: the caller reports the model's
    // invalid pose layout once.
    bool TakeInvalidLayoutReport() const;

    float m_duration = 5.0f;         // "Duration"
    float m_scaleEpsilon = 0.0f;     // "ScaleEpsilon"
    float m_rateEpsilon = 0.0f;      // "RateEpsilon"
    float m_spinEpsilonX = 0.0f;     // "SpinEpsilonX"
    float m_spinEpsilonY = 0.0f;     // "SpinEpsilonY"
    float m_spinEpsilonZ = 0.0f;     // "SpinEpsilonZ"
    float m_collisionRadius = 1.0f;  // "CollisionRadius": kept, not used by the object
    bool m_spinRandom = false;       // "SpinRandom"
    bool m_useDepthTest = false;     // "UseDepthTest"
    bool m_loop = false;             // "Loop"
    bool m_enableLighting = false;   // "EnableLighting"
    TimeVaryingFloat m_scaleCurve;   // "Scale"
    TimeVaryingVector m_offset;      // "Offset": in the object's axes, times its length
    TimeVaryingFloat m_spinX;        // "SpinX": tens of degrees a second
    TimeVaryingFloat m_spinY;        // "SpinY"
    TimeVaryingFloat m_spinZ;        // "SpinZ"
    TimeVaryingColour m_colour;      // "Colour"
    std::string m_mesh;              // "Mesh"

private:
    // Fetches the model named by Mesh (none for an empty Mesh); lays out the parameters of a
    // model that was not post-loaded.
    void FetchModel();
    void SetModel(const Inv::RefBase& model);
    void Listen();
    void StopListening();
    // The reload listener: moves to the new model.
    void OnModelReload(const Inv::RefBase& newModel);

    Inv::RefBase m_model;
    bool m_listening = false;
    mutable bool m_layoutReported = false;  // for the model held now
};

// The animation context of one mesh object: what the model's behaviours, actions and events
// see. Its radius and markers are the object's, in the world.
class FXMeshDCAContext : public ra::DCAContext
{
public:
    explicit FXMeshDCAContext(FXMeshObj& object) : m_object(&object) {}

    // Half the diagonal of the object's bounding box.
    float GetRadius() const override;
    // The instance's marker transform, then the object's transform (without its spin, scale
    // and offset); always true.
    bool GetMarkerTransform(int32_t marker, Math::Matrix43f& out) override;

    FXMeshObj& GetObject() const { return *m_object; }
    // Set only while the object advances its instance.
    bool IsInUpdate() const { return m_inUpdate; }
    void SetInUpdate(bool inUpdate) { m_inUpdate = inUpdate; }

private:
    FXMeshObj* m_object;
    bool m_inUpdate = false;
};

class FXMeshObj : public FXObject
{
public:
    // Draws its size, rate and spin factors (and the spin directions and start angles) from
    // FXRandom; with a model, makes its context and instance, starts it and sets its flags.
    FXMeshObj(FXObject* parent, FXMeshType* type);
    // The variable buffer, the instance, then the context.
    ~FXMeshObj() override;

    void Reset() override;
    // The current offset.
    bool GetSpan(Math::Vector3f& out) const override;
    // The model's box (the unit box without a model) through the world matrix; false (and the
    // point (0, 0, 0)) when the size is zero or less.
    bool ComputeBounds() override;
    void Update(float dt, bool subStep) override;
    void Render(FXRenderContext& context) override;

    // Scale (current scale times the object's), the spins about X, Y and Z, the object's
    // transform, then the offset along its axes times its length. All zeros and false when the
    // size is zero or less.
    bool ComputeWorldMatrix(Math::Matrix43f& out) const;

    float GetAge() const { return m_age; }
    const Math::Vector3f& GetSpinAngles() const { return m_spinAngles; }
    float GetCurrentScale() const { return m_currentScale; }
    const Math::Vector3f& GetOffset() const { return m_offset; }
    float GetSizeFactor() const { return m_sizeFactor; }
    float GetRateFactor() const { return m_rateFactor; }
    const Math::Vector3f& GetSpinFactors() const { return m_spinFactors; }
    uint32_t GetColour() const { return m_colour; }
    // Null without a model.
    ra::RenderModelInstance* GetModelInstance() const;
    FXMeshDCAContext* GetContext() const;
    const RunTimeStruct::Buffer* GetVariables() const;

private:
    // What the object owns of its model, on the heap; destroyed buffer first, context last.
    struct ModelParts;

    const FXMeshType& Type() const { return *static_cast<const FXMeshType*>(m_type.Get()); }
    // Offset, current scale and colour at the age over Duration (limited to 1 when asked).
    void Evaluate(bool limit);
    // Advances the instance's animation by the effect seconds, events on.
    void AdvanceInstance(float seconds);

    std::unique_ptr<ModelParts> m_parts;
    float m_age = 0.0f;
    Math::Vector3f m_spinAngles{0.0f, 0.0f, 0.0f};
    float m_currentScale = 1.0f;
    Math::Vector3f m_offset{0.0f, 0.0f, 0.0f};
    float m_sizeFactor = 1.0f;
    float m_rateFactor = 1.0f;
    Math::Vector3f m_spinFactors{1.0f, 1.0f, 1.0f};
    uint32_t m_colour = 0xFFFFFFFFu;
};
static_assert(FXObject::FitsPoolBlock<FXMeshObj>(), "FXMeshObj must fit the pool block");
