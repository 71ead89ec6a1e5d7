#include "shared/fx/fxmesh.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/pathutil.h"
#include "engine/math/rotation.h"
#include "engine/math/transform.h"
#include "engine/util/resource/warehouse.h"
#include "engine/velloc/velloc.h"
#include "shared/fx/bytestream.h"
#include "shared/fx/fxbatchrenderer.h"
#include "shared/fx/fxcurvefield.h"
#include "shared/fx/fxlua.h"
#include "shared/fx/fxmanager.h"
#include "shared/fx/fxproperties.h"
#include "shared/fx/fxrandom.h"
#include "shared/fx/fxregistration.h"
#include "shared/fx/fxrendercontext.h"
#include "shared/renderanim/lightmanager.h"
#include "shared/renderanim/rendermodel.h"
#include "shared/renderanim/rendermodelinstance.h"
#include "shared/renderanim/rendermodeltypeinfo.h"

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;
// A spin curve value of 1 turns the model 10 degrees an effect second.
constexpr float kSpinDegreesPerUnit = 10.0f;
constexpr float kMinRadius = 0.01f;

struct MeshMeta
{
    FXFloatMetaProperty scale{"Scale", "", 0.0f, 10000.0f};
    FXVectorMetaProperty offset{"Offset", "", -20.0f, 20.0f};
    FXFloatMetaProperty spinX{"SpinX", "Spin around X axis in Degrees", 0.0f, 10.0f};
    FXFloatMetaProperty spinY{"SpinY", "Spin around Y axis in Degrees", 0.0f, 10.0f};
    FXFloatMetaProperty spinZ{"SpinZ", "Spin around Z axis in Degrees", 0.0f, 10.0f};
    FXColourMetaProperty colour{"Colour", ""};
    FXBoolMetaProperty spinRandom{"SpinRandom", "Enable random spin"};
    FXFloatMetaProperty scaleEpsilon{"ScaleEpsilon", "Scale random modifier", 0.0f, 1.0f};
    FXFloatMetaProperty rateEpsilon{"RateEpsilon", "Rate random modifier", 0.0f, 1.0f};
    FXFloatMetaProperty spinEpsilonX{"SpinEpsilonX", "Spin random modifier in X", 0.0f, 1.0f};
    FXFloatMetaProperty spinEpsilonY{"SpinEpsilonY", "Spin random modifier in Y", 0.0f, 1.0f};
    FXFloatMetaProperty spinEpsilonZ{"SpinEpsilonZ", "Spin random modifier in Z", 0.0f, 1.0f};
    FXFloatMetaProperty duration{"Duration", "Effect duration in seconds", 0.01f, 30.0f};
    FXBoolMetaProperty loop{"Loop", "Looping effect"};
    FXBoolMetaProperty useDepthTest{"UseDepthTest", "Set to true to allow depth sorting of mesh"};
    FXBoolMetaProperty enableLighting{"EnableLighting", "Set to true to enable mesh lighting"};
    FXMeshMetaProperty mesh{"Mesh", "Name of the mesh"};
    FXFloatMetaProperty collisionRadius{"CollisionRadius", "Scale collision radius", 0.001f, 2.0f};
    FXEnumMetaProperty lod{"LOD",
                           "Sets the LOD of FX.",
                           {"None", "Low", "Medium", "Low and Medium", "High", "Low and High",
                            "Medium and High", "All"}};
};

const MeshMeta& Meta()
{
    static const MeshMeta meta;
    return meta;
}

const FXTypeFactory<FXMeshType> g_meshFactory;

// "Mesh": "Resource" 1 and the name as an indexed path; a "Resource" 0 carries a "Factory"
// number that names nothing and leaves the name as it is.
void WriteMeshName(fx::ByteStreamAdapterExt& adapter, const void* object)
{
    fx::WriteTaggedUInt8(adapter, "Resource", 1);
    fx::WriteIndexedPath(adapter, static_cast<const FXMeshType*>(object)->m_mesh);
}

void ReadMeshName(fx::ByteStreamAdapterExt& adapter, void* object, uint32_t)
{
    if (fx::ReadTaggedUInt8(adapter) == 0)
    {
        fx::ReadTaggedUInt32(adapter);
        return;
    }
    static_cast<FXMeshType*>(object)->m_mesh = fx::ReadIndexedPath(adapter);
}

// The curve at t, or its value without keys.
template <class Curve, class Value>
Value At(const Curve& curve, float t, const Value& none)
{
    return curve.GetCount() > 0 ? curve.Evaluate(t) : none;
}

// The axis-aligned box around an oriented one.
void BoxAround(const Math::OBBf& box, Math::Vector3f& minimum, Math::Vector3f& maximum)
{
    Math::Vector3f corners[8];
    box.GetCorners(corners);
    minimum = corners[0];
    maximum = corners[0];
    for (const Math::Vector3f& corner : corners)
    {
        minimum = {std::min(minimum.x, corner.x), std::min(minimum.y, corner.y),
                   std::min(minimum.z, corner.z)};
        maximum = {std::max(maximum.x, corner.x), std::max(maximum.y, corner.y),
                   std::max(maximum.z, corner.z)};
    }
}

Math::Vector3f TransformDirection(const Math::Matrix43f& m, const Math::Vector3f& v)
{
    return m.Row(0) * v.x + m.Row(1) * v.y + m.Row(2) * v.z;
}
}  // namespace

// FXMeshType

FXMeshType::FXMeshType(Dictionary::Key name, uint32_t owner) : FXType(name, owner)
{
    SetLod(kFXLodAll);
}

FXMeshType::~FXMeshType()
{
    StopListening();
    m_model.Release();
}

const FXClassInfo* FXMeshType::GetClassInfo() const
{
    return FindFXClassRecord(kClassName);
}

const Reflect::FieldListTable& FXMeshType::FieldLists()
{
    static const Reflect::FieldListTable table = []
    {
        Reflect::FieldListTable made;
        const FXMeshType prototype;
        auto& list = made.CreateFieldList(4);
        list.Add(
            std::make_unique<Reflect::DataAccessFactoryReg<FXBase>>(kClassName, &g_meshFactory));
        list.AddBasic("Duration", prototype, &FXMeshType::m_duration);
        list.AddBasic("ScaleEpsilon", prototype, &FXMeshType::m_scaleEpsilon);
        list.AddBasic("RateEpsilon", prototype, &FXMeshType::m_rateEpsilon);
        list.AddBasic("SpinEpsilonX", prototype, &FXMeshType::m_spinEpsilonX);
        list.AddBasic("SpinEpsilonY", prototype, &FXMeshType::m_spinEpsilonY);
        list.AddBasic("SpinEpsilonZ", prototype, &FXMeshType::m_spinEpsilonZ);
        list.AddBasic("CollisionRadius", prototype, &FXMeshType::m_collisionRadius);
        list.AddBasic("Loop", prototype, &FXMeshType::m_loop);
        list.AddBasic("SpinRandom", prototype, &FXMeshType::m_spinRandom);
        list.AddBasic("UseDepthTest", prototype, &FXMeshType::m_useDepthTest);
        list.AddBasic("EnableLighting", prototype, &FXMeshType::m_enableLighting);
        list.Add(
            std::make_unique<Reflect::DataAccessWrapped>("Mesh", &WriteMeshName, &ReadMeshName));
        fx::AddCurveField<FXMeshType, TimeVaryingFloat, &FXMeshType::m_scaleCurve>(list, "Scale");
        fx::AddCurveField<FXMeshType, TimeVaryingFloat, &FXMeshType::m_spinX>(list, "SpinX");
        fx::AddCurveField<FXMeshType, TimeVaryingFloat, &FXMeshType::m_spinY>(list, "SpinY");
        fx::AddCurveField<FXMeshType, TimeVaryingFloat, &FXMeshType::m_spinZ>(list, "SpinZ");
        fx::AddCurveField<FXMeshType, TimeVaryingVector, &FXMeshType::m_offset>(list, "Offset");
        fx::AddCurveField<FXMeshType, TimeVaryingColour, &FXMeshType::m_colour>(list, "Colour");
        list.AddBaseList<FXType>("FXType", prototype, FXType::FieldLists());
        return made;
    }();
    return table;
}

std::string FXMeshType::GetModelPath() const
{
    if (m_mesh.empty())
        return {};
    return fs::HasAlias(m_mesh) ? m_mesh : std::string(FXManager::GetRoot()) + m_mesh;
}

ra::RenderModel* FXMeshType::GetModel() const
{
    return dynamic_cast<ra::RenderModel*>(m_model.GetResourceData());
}

void FXMeshType::SetModel(const Inv::RefBase& model)
{
    if (model == m_model)
        return;
    m_model = model;
    m_layoutReported = false;
}

void FXMeshType::FetchModel()
{
    const std::string path = GetModelPath();
    Inv::Resource* resource = path.empty() ? nullptr
                                           : Inv::Warehouse::Instance().GetResource(
                                                 path.c_str(), ra::RenderModelTypeInfo::Instance(),
                                                 Inv::Warehouse::kGetImmediate);
    const bool listening = m_listening;
    if (listening && Inv::RefBase(resource) != m_model)
        StopListening();
    SetModel(Inv::RefBase(resource));
    if (ra::RenderModel* model = GetModel(); model != nullptr && !model->IsLayoutBuilt())
        ra::BuildRenderModelPoseLayout(*model);
}

void FXMeshType::Listen()
{
    ra::RenderModel* model = GetModel();
    if (m_listening || model == nullptr)
        return;
    model->AddReloadListener(fastdelegate::MakeDelegate(this, &FXMeshType::OnModelReload));
    m_listening = true;
}

void FXMeshType::StopListening()
{
    if (!m_listening)
        return;
    if (ra::RenderModel* model = GetModel())
        model->RemoveReloadListener(fastdelegate::MakeDelegate(this, &FXMeshType::OnModelReload));
    m_listening = false;
}

void FXMeshType::OnModelReload(const Inv::RefBase& newModel)
{
    StopListening();
    SetModel(newModel);
    Listen();
}

void FXMeshType::Attach(FXObjectManagerInterface* manager)
{
    if (manager != nullptr)
        manager->PrecacheType(this);
    FetchModel();
}

void FXMeshType::Prepare()
{
    SetNeedsPrepare(false);
    FetchModel();
    const std::string path = GetModelPath();
    if (!m_model.IsValid())
    {
        dbTracef("FXMesh RenderModel '%s' is Invalid!", path.c_str());
        return;
    }
    const ra::RenderModel* model = GetModel();
    if (model == nullptr)
    {
        dbTracef("FXMesh RenderModel '%s' doesn't have any data.", path.c_str());
        return;
    }
    if (model->GetMainMeshGroup() == nullptr)
    {
        dbTracef("FXMesh RenderModel '%s' doesn't have a mesh.", path.c_str());
        return;
    }
    Listen();
}

void FXMeshType::Release()
{
    if (GetLiveObjectCount() > 0)
        return;
    StopListening();
    SetModel(Inv::RefBase());
    SetNeedsPrepare(true);
}

bool FXMeshType::TakeInvalidLayoutReport() const
{
    if (m_layoutReported)
        return false;
    m_layoutReported = true;
    return true;
}

void FXMeshType::LoadFromLua(lua_State* state)
{
    Velloc* owner = state != nullptr ? Velloc::FindOwner(state) : nullptr;
    if (owner == nullptr)
        return;
    FXVellocLuaReader reader(*owner);
    const MeshMeta& meta = Meta();
    ReadTimeVarying(reader, meta.scale, m_scaleCurve);
    ReadTimeVarying(reader, meta.offset, m_offset);
    ReadTimeVarying(reader, meta.spinX, m_spinX);
    ReadTimeVarying(reader, meta.spinY, m_spinY);
    ReadTimeVarying(reader, meta.spinZ, m_spinZ);
    ReadTimeVarying(reader, meta.colour, m_colour);
    LoadValue(reader, meta.spinRandom, m_spinRandom);
    LoadValue(reader, meta.scaleEpsilon, m_scaleEpsilon);
    LoadValue(reader, meta.rateEpsilon, m_rateEpsilon);
    LoadValue(reader, meta.spinEpsilonX, m_spinEpsilonX);
    LoadValue(reader, meta.spinEpsilonY, m_spinEpsilonY);
    LoadValue(reader, meta.spinEpsilonZ, m_spinEpsilonZ);
    LoadValue(reader, meta.duration, m_duration);
    LoadValue(reader, meta.loop, m_loop);
    LoadValue(reader, meta.useDepthTest, m_useDepthTest);
    LoadValue(reader, meta.enableLighting, m_enableLighting);
    // The name is always assigned: a table without it names no model.
    std::string mesh;
    LoadValue(reader, meta.mesh, mesh);
    m_mesh = std::move(mesh);
    LoadValue(reader, meta.collisionRadius, m_collisionRadius);
    char lod = static_cast<char>(GetLod());
    if (LoadValue(reader, meta.lod, lod))
        SetLod(static_cast<uint8_t>(lod));
}

void FXMeshType::BuildProperties()
{
    ClearProperties();
    const MeshMeta& meta = Meta();
    const auto add = [this](auto property) { AddProperty(std::move(property)); };
    using Float = FXMappedProperty<float>;
    using Bool = FXMappedProperty<bool>;
    using Curve = FXMappedProperty<TimeVaryingFloat>;
    add(std::make_unique<Curve>(&meta.scale, &m_scaleCurve));
    add(std::make_unique<FXMappedProperty<TimeVaryingVector>>(&meta.offset, &m_offset));
    add(std::make_unique<Curve>(&meta.spinX, &m_spinX));
    add(std::make_unique<Curve>(&meta.spinY, &m_spinY));
    add(std::make_unique<Curve>(&meta.spinZ, &m_spinZ));
    add(std::make_unique<FXMappedProperty<TimeVaryingColour>>(&meta.colour, &m_colour));
    add(std::make_unique<Bool>(&meta.spinRandom, &m_spinRandom));
    add(std::make_unique<Float>(&meta.scaleEpsilon, &m_scaleEpsilon));
    add(std::make_unique<Float>(&meta.rateEpsilon, &m_rateEpsilon));
    add(std::make_unique<Float>(&meta.spinEpsilonX, &m_spinEpsilonX));
    add(std::make_unique<Float>(&meta.spinEpsilonY, &m_spinEpsilonY));
    add(std::make_unique<Float>(&meta.spinEpsilonZ, &m_spinEpsilonZ));
    add(std::make_unique<Float>(&meta.duration, &m_duration));
    add(std::make_unique<Bool>(&meta.loop, &m_loop));
    add(std::make_unique<Bool>(&meta.useDepthTest, &m_useDepthTest));
    add(std::make_unique<Bool>(&meta.enableLighting, &m_enableLighting));
    add(std::make_unique<FXMappedProperty<std::string>>(&meta.mesh, &m_mesh));
    add(std::make_unique<Float>(&meta.collisionRadius, &m_collisionRadius));
    add(std::make_unique<FXMappedProperty<char>>(&meta.lod, GetLodMember()));
}

void FXMeshType::PostLoad()
{
    if (m_scaleCurve.GetCount() == 0)
        m_scaleCurve.SetDefault(0.0f, 5.0f);
    if (m_offset.GetCount() == 0)
        m_offset.SetDefault({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    for (TimeVaryingFloat* spin : {&m_spinX, &m_spinY, &m_spinZ})
    {
        if (spin->GetCount() == 0)
            spin->SetDefault(0.0f, 0.0f);
    }
    if (m_colour.GetCount() == 0)
        m_colour.SetDefault(0xFFFFFFFFu, 0x00FFFFFFu);
}

void FXMeshType::AddMemoryStats(FXMemoryStats& stats) const
{
    // The type part's bytes are in the class size below: FXType's own count would add them
    // twice.
    FXBase::AddMemoryStats(stats);  // NOLINT(bugprone-parent-virtual-call)
    const size_t eightByteKeys = m_scaleCurve.GetCount() + m_spinX.GetCount() + m_spinY.GetCount() +
                                 m_spinZ.GetCount() + m_colour.GetCount();
    stats.bytes += sizeof(FXMeshType) - sizeof(FXBase) + m_mesh.size() + 1 + 8 * eightByteKeys +
                   16 * m_offset.GetCount();
}

uint32_t FXMeshType::GetRenderPassMask() const
{
    return kBaseRenderPasses | (m_enableLighting ? static_cast<uint32_t>(kFXRenderPassSecond) : 0u);
}

FXObject* FXMeshType::CreateObject(FXObject* parent, int32_t)
{
    FXMemory* pool = FXMemory::GetPublished();
    if (pool == nullptr)
        return nullptr;
    return FXObject::Create<FXMeshObj>(*pool, parent, this);
}

// FXMeshDCAContext

float FXMeshDCAContext::GetRadius() const
{
    return Math::Length(m_object->m_boundsMax - m_object->m_boundsMin) * 0.5f;
}

bool FXMeshDCAContext::GetMarkerTransform(int32_t marker, Math::Matrix43f& out)
{
    Math::Matrix43f local = Math::Matrix43f::Identity();
    if (ra::RenderModelInstance* instance = GetOwner())
        instance->GetMarkerTransform(marker, local, nullptr);
    out = Math::Matrix43Multiply(m_object->m_transform, local);
    return true;
}

// FXMeshObj

struct FXMeshObj::ModelParts
{
    std::unique_ptr<FXMeshDCAContext> context;
    std::unique_ptr<ra::RenderModelInstance> instance;
    RunTimeStruct::Buffer variables;
};

FXMeshObj::FXMeshObj(FXObject* parent, FXMeshType* type) : FXObject(parent, type)
{
    Random& random = FXRandom();
    m_sizeFactor = random.GetUnitInclusive() * type->m_scaleEpsilon + 1.0f;
    m_rateFactor = random.GetUnitInclusive() * type->m_rateEpsilon + 1.0f;
    m_spinFactors.x = random.GetUnitInclusive() * type->m_spinEpsilonX + 1.0f;
    m_spinFactors.y = random.GetUnitInclusive() * type->m_spinEpsilonY + 1.0f;
    m_spinFactors.z = random.GetUnitInclusive() * type->m_spinEpsilonZ + 1.0f;
    if (type->m_spinRandom)
    {
        for (float* factor : {&m_spinFactors.x, &m_spinFactors.y, &m_spinFactors.z})
        {
            if (random.GetUnitInclusive() > 0.5f)
                *factor = -*factor;
        }
    }
    // An axis that spins from the start starts at a random angle.
    const TimeVaryingFloat* spins[3] = {&type->m_spinX, &type->m_spinY, &type->m_spinZ};
    float* angles[3] = {&m_spinAngles.x, &m_spinAngles.y, &m_spinAngles.z};
    for (int axis = 0; axis < 3; ++axis)
    {
        if (At(*spins[axis], 0.0f, 0.0f) != 0.0f)
            *angles[axis] += random.GetUnitInclusive() * 360.0f * kDegreesToRadians;
    }

    ra::RenderModel* model = type->GetModel();
    if (model == nullptr)
        return;
    m_parts = std::make_unique<ModelParts>();
    m_parts->context = std::make_unique<FXMeshDCAContext>(*this);
    m_parts->instance =
        std::make_unique<ra::RenderModelInstance>(type->GetModelRef(), m_parts->context.get());
    m_parts->instance->Start(true, false);
    // The model's defaults: its bones' rest transforms (nothing before its layout is built).
    if (model->IsLayoutBuilt())
        m_parts->variables = model->GetParameterBlock();
    FXBatchRenderer::SetMeshFlags(*m_parts->instance, type->m_enableLighting, type->m_useDepthTest);
}

FXMeshObj::~FXMeshObj()
{
    if (m_parts != nullptr)
    {
        m_parts->variables = RunTimeStruct::Buffer();
        m_parts->instance.reset();
        m_parts->context.reset();
        m_parts.reset();
    }
}

ra::RenderModelInstance* FXMeshObj::GetModelInstance() const
{
    return m_parts != nullptr ? m_parts->instance.get() : nullptr;
}

FXMeshDCAContext* FXMeshObj::GetContext() const
{
    return m_parts != nullptr ? m_parts->context.get() : nullptr;
}

const RunTimeStruct::Buffer* FXMeshObj::GetVariables() const
{
    return m_parts != nullptr ? &m_parts->variables : nullptr;
}

bool FXMeshObj::GetSpan(Math::Vector3f& out) const
{
    out = m_offset;
    return true;
}

void FXMeshObj::Evaluate(bool limit)
{
    const FXMeshType& type = Type();
    float t = type.m_duration > 0.0f ? m_age / type.m_duration : 1.0f;
    if (limit)
        t = std::min(t, 1.0f);
    m_offset = At(type.m_offset, t, Math::Vector3f{0.0f, 0.0f, 0.0f});
    m_currentScale = At(type.m_scaleCurve, t, 1.0f) * m_sizeFactor;
    m_colour = At(type.m_colour, t, 0xFFFFFFFFu);
}

void FXMeshObj::AdvanceInstance(float seconds)
{
    if (m_parts == nullptr)
        return;
    m_parts->context->SetInUpdate(true);
    m_parts->instance->Update(seconds, false);
    m_parts->context->SetInUpdate(false);
}

void FXMeshObj::Reset()
{
    Evaluate(false);
    AdvanceInstance(0.0f);
    ComputeBounds();
}

void FXMeshObj::Update(float dt, bool)
{
    if (m_finished)
        return;
    const FXMeshType& type = Type();
    if (m_stopped && type.m_loop)
    {
        m_finished = true;
        return;
    }
    const float d = m_rateFactor * dt;
    m_age += d;
    // Only a positive duration wraps: a looping mesh of duration 0 ends here.
    if (type.m_loop && type.m_duration > 0.0f)
        m_age = std::fmod(m_age, type.m_duration);
    if (!(m_age < type.m_duration))
    {
        m_finished = true;
        return;
    }
    const float t = std::min(m_age / type.m_duration, 1.0f);
    const TimeVaryingFloat* spins[3] = {&type.m_spinX, &type.m_spinY, &type.m_spinZ};
    float* angles[3] = {&m_spinAngles.x, &m_spinAngles.y, &m_spinAngles.z};
    const float factors[3] = {m_spinFactors.x, m_spinFactors.y, m_spinFactors.z};
    for (int axis = 0; axis < 3; ++axis)
    {
        *angles[axis] += factors[axis] *
                         (At(*spins[axis], t, 0.0f) * kSpinDegreesPerUnit * kDegreesToRadians) * d;
    }
    Evaluate(true);
    AdvanceInstance(d);
}

bool FXMeshObj::ComputeWorldMatrix(Math::Matrix43f& out) const
{
    const float s = m_currentScale * m_scale;
    if (!(s > 0.0f))
    {
        for (auto& row : out.m) row[0] = row[1] = row[2] = 0.0f;
        return false;
    }
    Math::Matrix43f world;
    world.SetRow(0, {s, 0.0f, 0.0f});
    world.SetRow(1, {0.0f, s, 0.0f});
    world.SetRow(2, {0.0f, 0.0f, s});
    if (m_spinAngles.x != 0.0f)
        Math::Matrix43RotateX(world, m_spinAngles.x);
    if (m_spinAngles.y != 0.0f)
        Math::Matrix43RotateY(world, m_spinAngles.y);
    if (m_spinAngles.z != 0.0f)
        Math::Matrix43RotateZ(world, m_spinAngles.z);
    world = Math::Matrix43Multiply(m_transform, world);
    world.SetRow(3, world.Row(3) + TransformDirection(world, m_offset * m_length));
    out = world;
    return true;
}

bool FXMeshObj::ComputeBounds()
{
    Math::OBBf box;
    if (m_parts != nullptr)
    {
        box = m_parts->instance->GetBounds().GetOBB();
    }
    else
    {
        box.centre = {0.5f, 0.5f, 0.5f};
        box.extents[0] = box.extents[1] = box.extents[2] = 0.5f;
    }
    Math::Matrix43f world;
    const bool sized = ComputeWorldMatrix(world);
    const Math::Vector3f half{box.extents[0], box.extents[1], box.extents[2]};
    Math::OBBf placed = box;
    placed.centre = TransformDirection(world, box.centre) + world.Row(3);
    for (int axis = 0; axis < 3; ++axis)
        placed.axes[axis] = TransformDirection(world, box.axes[axis]);
    BoxAround(placed, m_boundsMin, m_boundsMax);
    m_radius = std::max(Math::Length(half) * 0.5f, kMinRadius);
    return sized;
}

void FXMeshObj::Render(FXRenderContext& context)
{
    const FXMeshType& type = Type();
    if (!type.IsEnabled() || !m_visible ||
        (type.GetRenderPassMask() & static_cast<uint32_t>(context.passBit)) == 0)
        return;
    FXBatchRenderer* renderer = FXBatchRenderer::Instance();
    if (m_parts == nullptr || renderer == nullptr)
        return;
    ra::RenderModelInstance& instance = *m_parts->instance;
    LightManager* lights = LightManager::Instance();
    if (LitObject* lit = instance.GetLighting(); lit != nullptr && lights != nullptr)
        UpdateObjectLighting(m_transform, *lit, *lights, {m_boundsMin, m_boundsMax});

    if ((context.passBit & kFXRenderPassSecond) != 0)
    {
        renderer->SetVariantBits(0);
    }
    else
    {
        int32_t values[2] = {};
        int32_t count = 0;
        if (!type.m_useDepthTest)
            values[count++] = 1;  // "nodepth"
        if (type.m_enableLighting)
            values[count++] = 0;  // "lit"
        renderer->SetVariant(values, count, true);
    }

    Math::Matrix43f world;
    ComputeWorldMatrix(world);
    ra::RenderModel* model = instance.GetModel();
    if (model == nullptr || !model->IsLayoutBuilt())
    {
        // A model without its parameter layout cannot be posed: it is not drawn.
        if (type.TakeInvalidLayoutReport())
        {
            const char* name = instance.GetModelRef().GetName();
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Data, name,
                                  "FXMesh RenderModel '%s' has no valid pose layout: not drawn.",
                                  name != nullptr ? name : "");
        }
        return;
    }
    instance.ComputePose();
    if (!m_parts->variables.IsSetUp())
        m_parts->variables.Setup(model->GetParameterLayout());
    instance.WriteBoneMatrices(model->GetParameterLayout(), m_parts->variables);
    renderer->DrawMesh(world, instance, m_parts->variables, m_colour);
    renderer->AddDisplayed();
    renderer->AddMeshDisplayed();
}
