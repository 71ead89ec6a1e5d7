#include "shared/fx/fxmesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "effectbytes.h"
#include "engine/debug/content.h"
#include "engine/util/resource/warehouse.h"
#include "engine/velloc/velloc.h"
#include "fxtestobject.h"
#include "shared/fx/bytestream.h"
#include "shared/fx/fxbatchrenderer.h"
#include "shared/fx/fxlua.h"
#include "shared/fx/fxrandom.h"
#include "shared/fx/fxregistration.h"
#include "shared/renderanim/rendermodel.h"
#include "shared/renderanim/rendermodelinstance.h"
#include "shared/renderanim/rendermodeltypeinfo.h"
#include "support/contentcapture.h"
#include "support/tracecapture.h"

namespace
{
// The cube the tests' meshes name (an aliased path: no effects root is needed).
constexpr const char* kCubeName = "Data:fxmeshtest\\cube";
constexpr float kDegree = 0.017453292f;

Dictionary::Key Key(const char* text)
{
    return Dictionary::Instance().GetKey(text);
}

// The test cube in the warehouse, held for the whole run.
const Inv::RefBase& CubeModel()
{
    static const Inv::RefBase held = []
    {
        Inv::Resource* resource = nullptr;
        Inv::Warehouse& warehouse = Inv::Warehouse::Instance();
        if (!warehouse.FindNamedResource(resource, kCubeName, ra::RenderModelTypeInfo::Instance()))
            resource = warehouse.AddResource(ra::MakeDefaultRenderModel(kCubeName).release(),
                                             ra::RenderModelTypeInfo::Instance());
        return Inv::RefBase(resource);
    }();
    return held;
}

std::string MeshTable(const std::string& entries)
{
    return "effect = {\n    class = \"FXMeshType\",\n" + entries + "}";
}

std::string Float(const char* name, float value)
{
    return std::string("    { name = \"") + name +
           "\", type = \"VARTYPE_FLOAT\", value = " + std::to_string(value) + " },\n";
}

std::string Bool(const char* name, bool value)
{
    return std::string("    { name = \"") + name +
           "\", type = \"VARTYPE_BOOL\", value = " + (value ? "1" : "0") + " },\n";
}

std::string Curve(const char* name, float start, float end)
{
    return std::string("    { name = \"") + name +
           "\", type = \"VARTYPE_ARRAY_TIMEFLOAT\", value = { 0, " + std::to_string(start) +
           ", 1, " + std::to_string(end) + " } },\n";
}

const std::string kCubeMesh = std::string(
    "    { name = \"Mesh\", type = \"VARTYPE_STRING\", "
    "value = \"Data:fxmeshtest\\\\cube\" },\n");

class FXMeshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterFXClasses();
        FXTypeMemory::Publish(&m_types);
        ASSERT_TRUE(CubeModel().IsValid());
        FXBatchRenderer::SetInstance(&m_renderer);
    }
    void TearDown() override
    {
        FXBatchRenderer::SetInstance(nullptr);
        for (FXObject* object : m_objects) delete object;
        m_objects.clear();
        m_held.clear();
        // The models the test made go; the cube stays held.
        Inv::Warehouse::Instance().Flush(ra::RenderModelTypeInfo::Instance());
        FXTypeMemory::Publish(nullptr);
        UnregisterFXClasses();
    }

    FXMeshType* Type(const std::string& lua, bool attach = true)
    {
        auto* type = FXType::Create<FXMeshType>(m_types, Key("mesh"));
        m_held.emplace_back(type);
        Velloc state("mesh test");
        EXPECT_TRUE(EnterFXLuaTable(state, lua.c_str(), "effect"));
        type->LoadFromLua(state.GetState());
        type->PostLoad();
        if (attach)
        {
            type->Attach(nullptr);
            type->Prepare();
        }
        return type;
    }
    FXMeshObj* Make(FXMeshType* type, const Math::Vector3f& at = {0.0f, 0.0f, 0.0f})
    {
        auto* object = static_cast<FXMeshObj*>(type->CreateObject(nullptr, kFXLodHigh));
        EXPECT_NE(object, nullptr);
        if (object == nullptr)
            return nullptr;
        m_objects.push_back(object);
        Math::Matrix43f transform;
        transform.SetRow(3, at);
        object->SetTransform(transform);
        object->Reset();
        return object;
    }
    void Delete(FXMeshObj* object)
    {
        std::erase(m_objects, object);
        delete object;
    }
    // Updates in steps of dt until the object finishes; the seconds it lived.
    static float LifeOf(FXMeshObj& object, float dt)
    {
        float lived = 0.0f;
        for (int step = 0; step < 100000 && !object.m_finished; ++step)
        {
            object.Update(dt, false);
            lived += dt;
        }
        return lived;
    }

    FXPublishedPool m_pool{50};
    FXTypeMemory m_types;
    FXBatchRenderer m_renderer;
    std::vector<FXPtr<FXType>> m_held;
    std::vector<FXObject*> m_objects;
};

// A table without "Mesh" names no model: its objects have no instance, take their bounds from
// the unit box and draw nothing; the same type with the cube gets an instance.
TEST_F(FXMeshTest, NoMeshGivesNoModel)
{
    testsupport::TraceCapture traces("FXMesh RenderModel");
    FXMeshType* bare = Type(MeshTable(Float("Duration", 2.0f)));
    EXPECT_EQ(traces.Lines(), (std::vector<std::string>{"FXMesh RenderModel '' is Invalid!"}));
    EXPECT_EQ(bare->m_mesh, "");
    EXPECT_EQ(bare->GetModelPath(), "");
    EXPECT_FALSE(bare->GetModelRef().IsValid());
    EXPECT_EQ(bare->GetModel(), nullptr);
    EXPECT_FALSE(bare->IsListening());
    FXMeshObj* object = Make(bare);
    EXPECT_EQ(object->GetModelInstance(), nullptr);
    EXPECT_EQ(object->GetContext(), nullptr);
    EXPECT_NEAR(object->m_radius, 0.5f * std::sqrt(0.75f), 1e-5f);
    FXRenderContext context;
    object->Render(context);
    EXPECT_EQ(m_renderer.GetMeshesDisplayed(), 0);
    EXPECT_EQ(m_renderer.GetDisplayed(), 0);

    FXMeshType* cube = Type(MeshTable(Float("Duration", 2.0f) + kCubeMesh));
    EXPECT_EQ(cube->GetModelPath(), kCubeName);
    EXPECT_EQ(cube->GetModelRef(), CubeModel());
    EXPECT_TRUE(cube->IsListening());
    FXMeshObj* shown = Make(cube);
    ASSERT_NE(shown->GetModelInstance(), nullptr);
    EXPECT_EQ(&shown->GetModelInstance()->GetContext(), shown->GetContext());
    EXPECT_EQ(shown->GetContext()->GetOwner(), shown->GetModelInstance());
    ASSERT_NE(shown->GetVariables(), nullptr);
    EXPECT_TRUE(shown->GetVariables()->IsSetUp());
}

// With RateEpsilon 0 an object lives exactly Duration; with 1 its clock runs 1 to 2 times as
// fast, so it lives Duration over its rate factor (half of Duration at the fastest).
TEST_F(FXMeshTest, LifetimesFollowTheRateFactor)
{
    struct Case
    {
        float rateEpsilon;
        float dt;
    };
    for (const Case& c : {Case{0.0f, 0.25f}, Case{1.0f, 0.001f}})
    {
        FXMeshType* type =
            Type(MeshTable(Float("Duration", 1.0f) + Float("RateEpsilon", c.rateEpsilon)));
        for (int i = 0; i < 8; ++i)
        {
            FXMeshObj* object = Make(type);
            const float rate = object->GetRateFactor();
            EXPECT_GE(rate, 1.0f);
            EXPECT_LE(rate, 1.0f + c.rateEpsilon);
            const float lived = LifeOf(*object, c.dt);
            if (c.rateEpsilon == 0.0f)
                EXPECT_FLOAT_EQ(lived, 1.0f);
            else
                EXPECT_NEAR(lived, 1.0f / rate, 2.0f * c.dt) << rate;
            Delete(object);
        }
    }
}

// The factors and start angles come from FXRandom in their order: size, rate, the three spins,
// then a start angle for each axis whose spin curve is not 0 at time 0 (an axis at 0 starts at
// 0). A curve value of 1 turns the model 10 degrees an effect second.
TEST_F(FXMeshTest, SpinStartAnglesAndSpeed)
{
    struct Case
    {
        float spinYAtStart;
        bool randomStart;
    };
    for (const Case& c : {Case{0.0f, false}, Case{1.0f, true}})
    {
        FXMeshType* type =
            Type(MeshTable(Float("Duration", 4.0f) + Float("ScaleEpsilon", 0.5f) +
                           Float("SpinEpsilonY", 0.25f) + Curve("SpinY", c.spinYAtStart, 1.0f)));
        Random replay = FXRandom();
        FXMeshObj* object = Make(type);
        const float size = replay.GetUnitInclusive() * 0.5f + 1.0f;
        replay.GetUnitInclusive();
        replay.GetUnitInclusive();
        const float spinY = replay.GetUnitInclusive() * 0.25f + 1.0f;
        replay.GetUnitInclusive();
        const float startY = c.randomStart ? replay.GetUnitInclusive() * 360.0f * kDegree : 0.0f;
        EXPECT_FLOAT_EQ(object->GetSizeFactor(), size);
        EXPECT_FLOAT_EQ(object->GetSpinFactors().y, spinY);
        EXPECT_FLOAT_EQ(object->GetSpinAngles().x, 0.0f);
        EXPECT_FLOAT_EQ(object->GetSpinAngles().y, startY);
        EXPECT_FLOAT_EQ(object->GetSpinAngles().z, 0.0f);
        EXPECT_EQ(FXRandom().GetIndex(), replay.GetIndex());
        if (c.randomStart)
        {
            // A constant curve of 1: 10 degrees a second times the spin factor.
            object->Update(0.5f, false);
            EXPECT_NEAR(object->GetSpinAngles().y - startY, 5.0f * kDegree * spinY, 1e-5f);
        }
    }
}

// SpinRandom turns about half of the objects the other way on each axis.
TEST_F(FXMeshTest, SpinRandomNegatesAboutHalf)
{
    FXMeshType* type = Type(MeshTable(Bool("SpinRandom", true)), false);
    int negative = 0;
    constexpr int kObjects = 40;
    for (int i = 0; i < kObjects; ++i)
    {
        FXMeshObj* object = Make(type);
        const Math::Vector3f& factors = object->GetSpinFactors();
        for (float factor : {factors.x, factors.y, factors.z})
        {
            EXPECT_FLOAT_EQ(std::fabs(factor), 1.0f);
            negative += factor < 0.0f ? 1 : 0;
        }
        Delete(object);
    }
    EXPECT_GT(negative, kObjects * 3 / 4);
    EXPECT_LT(negative, kObjects * 9 / 4);
}

// The passes: 5, and 7 with EnableLighting. The variant a draw leaves: 0 in a pass holding 2;
// elsewhere "nodepth" without the depth test and "lit" with lighting, forced past the pack.
TEST_F(FXMeshTest, PassMaskAndVariantBits)
{
    struct Case
    {
        bool depthTest;
        bool lighting;
        int32_t pass;
        uint32_t mask;
        int32_t variant;
        const char* technique;
    };
    const Case cases[] = {
        {false, true, kFXRenderPassMain, 7, 3, "default_lit_nodepth"},
        {true, true, kFXRenderPassMain, 7, 1, "default_lit"},
        {false, false, kFXRenderPassMain, 5, 2, "default_nodepth"},
        {true, false, kFXRenderPassThird, 5, 0, "default"},
        {false, true, kFXRenderPassSecond, 7, 0, "default"},
    };
    for (const Case& c : cases)
    {
        FXMeshType* type =
            Type(MeshTable(Bool("UseDepthTest", c.depthTest) + Bool("EnableLighting", c.lighting) +
                           Curve("Scale", 1.0f, 1.0f) + kCubeMesh));
        EXPECT_EQ(type->GetRenderPassMask(), c.mask);
        FXMeshObj* object = Make(type);
        m_renderer.SetVariantBits(FXBatchRenderer::kVariantUltra);
        m_renderer.BeginFrame();
        FXRenderContext context;
        context.passBit = c.pass;
        object->Render(context);
        EXPECT_EQ(m_renderer.GetVariant(), c.variant) << c.depthTest << c.lighting << c.pass;
        EXPECT_EQ(m_renderer.GetVariantTechnique(m_renderer.GetVariant()), Key(c.technique));
        EXPECT_EQ(m_renderer.GetMeshesDisplayed(), 1);
        EXPECT_EQ(m_renderer.GetDisplayed(), 1);
    }
}

// An unlit mesh is not drawn in the second pass at all.
TEST_F(FXMeshTest, UnlitMeshSkipsTheSecondPass)
{
    FXMeshType* type = Type(MeshTable(kCubeMesh));
    FXMeshObj* object = Make(type);
    m_renderer.BeginFrame();
    FXRenderContext context;
    context.passBit = kFXRenderPassSecond;
    object->Render(context);
    EXPECT_EQ(m_renderer.GetMeshesDisplayed(), 0);
}

// Drawing a mesh ends the batch before it (drawn, the shader let go) but keeps the variant that
// names the model's technique; the packed colour becomes red, green, blue, alpha over 255.
TEST_F(FXMeshTest, DrawMeshEndsTheBatchAndKeepsTheVariant)
{
    FXMeshType* type = Type(MeshTable(Curve("Scale", 1.0f, 1.0f) + kCubeMesh));
    FXMeshObj* object = Make(type);
    FXPtr<FXShader> shader = new FXShader(Key("fxshader_alpha"));
    m_renderer.SetShader(shader.Get());
    FXVertex quad[4];
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_TRUE(m_renderer.AddPrimitives(6, quad, 4, indices));
    m_renderer.SetVariantBits(FXBatchRenderer::kVariantLit | FXBatchRenderer::kVariantNoDepth);
    Math::Matrix43f world;
    ASSERT_TRUE(object->ComputeWorldMatrix(world));
    EXPECT_TRUE(m_renderer.DrawMesh(world, *object->GetModelInstance(), *object->GetVariables(),
                                    0xFFFFFFFFu));
    EXPECT_EQ(m_renderer.GetBatches(), 1);
    EXPECT_EQ(m_renderer.GetShader(), nullptr);
    EXPECT_EQ(m_renderer.GetIndexCount(), 0);
    EXPECT_EQ(m_renderer.GetVariant(), 3);

    struct Case
    {
        uint32_t packed;
        Math::Vector4f colour;
    };
    const float half = 128.0f * 0.003921569f;
    for (const Case& c :
         {Case{0xFFFFFFFFu, {1.0f, 1.0f, 1.0f, 1.0f}}, Case{0x80FF0000u, {1.0f, 0.0f, 0.0f, half}},
          Case{0x0000FF80u, {0.0f, 1.0f, half, 0.0f}}})
    {
        const Math::Vector4f got = FXBatchRenderer::MeshColour(c.packed);
        EXPECT_NEAR(got.x, c.colour.x, 1e-6f) << c.packed;
        EXPECT_NEAR(got.y, c.colour.y, 1e-6f) << c.packed;
        EXPECT_NEAR(got.z, c.colour.z, 1e-6f) << c.packed;
        EXPECT_NEAR(got.w, c.colour.w, 1e-6f) << c.packed;
    }
}

// Release drops the model only once no object of the type lives; Prepare takes it again.
TEST_F(FXMeshTest, ReleaseWithLiveObjectsChangesNothing)
{
    FXMeshType* type = Type(MeshTable(kCubeMesh));
    FXMeshObj* object = Make(type);
    EXPECT_EQ(type->GetLiveObjectCount(), 1);
    type->Release();
    EXPECT_EQ(type->GetModelRef(), CubeModel());
    EXPECT_TRUE(type->IsListening());
    EXPECT_FALSE(type->NeedsPrepare());

    Delete(object);
    type->Release();
    EXPECT_FALSE(type->GetModelRef().IsValid());
    EXPECT_FALSE(type->IsListening());
    EXPECT_TRUE(type->NeedsPrepare());
    type->Prepare();
    EXPECT_EQ(type->GetModelRef(), CubeModel());
    EXPECT_TRUE(type->IsListening());
}

// Without Scale keys and with ScaleEpsilon 0 the object grows from 0 to 5 over its life; at
// size 0 its bounds are the point at the origin and ComputeBounds reports false.
TEST_F(FXMeshTest, DefaultScaleGrowsFromZeroToFive)
{
    FXMeshType* type = Type(MeshTable(Float("Duration", 2.0f) + kCubeMesh));
    FXMeshObj* object = Make(type, {4.0f, 5.0f, 6.0f});
    EXPECT_FLOAT_EQ(object->GetCurrentScale(), 0.0f);
    EXPECT_FALSE(object->ComputeBounds());
    EXPECT_EQ(object->m_boundsMin, (Math::Vector3f{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(object->m_boundsMax, (Math::Vector3f{0.0f, 0.0f, 0.0f}));
    object->Update(1.0f, false);
    EXPECT_FLOAT_EQ(object->GetCurrentScale(), 2.5f);
    EXPECT_TRUE(object->ComputeBounds());
    // The cube of half-extent 0.5 at scale 2.5 around the object's position.
    EXPECT_NEAR(object->m_boundsMin.x, 4.0f - 1.25f, 1e-4f);
    EXPECT_NEAR(object->m_boundsMax.y, 5.0f + 1.25f, 1e-4f);
    EXPECT_NEAR(object->m_radius, 0.5f * std::sqrt(0.75f), 1e-5f);
    object->Update(0.999f, false);
    EXPECT_NEAR(object->GetCurrentScale(), 5.0f, 0.01f);
    EXPECT_EQ(object->GetColour() >> 24, 0u);  // the default colour fades out
}

// The world matrix: scale, the spins in X, Y, Z order, the object's transform, then the offset
// along the placed axes times the object's length.
TEST_F(FXMeshTest, WorldMatrixPlacesTheOffsetAlongTheAxes)
{
    FXMeshType* type =
        Type(MeshTable(Curve("Scale", 2.0f, 2.0f) +
                       "    { name = \"Offset\", type = \"VARTYPE_ARRAY_TIMEVECTOR3\", value = { "
                       "entry_00 = { 0, 1, 0, 0 }, entry_01 = { 1, 1, 0, 0 } } },\n"),
             false);
    FXMeshObj* object = Make(type);
    Math::Matrix43f transform;
    transform.SetRow(0, {0.0f, 0.0f, -1.0f});  // turned a quarter about Y
    transform.SetRow(2, {1.0f, 0.0f, 0.0f});
    transform.SetRow(3, {10.0f, 0.0f, 0.0f});
    object->SetTransform(transform);
    object->SetLength(3.0f);
    object->Reset();
    Math::Matrix43f world;
    ASSERT_TRUE(object->ComputeWorldMatrix(world));
    EXPECT_NEAR(world.m[0][2], -2.0f, 1e-5f);
    EXPECT_NEAR(world.m[3][0], 10.0f, 1e-5f);
    EXPECT_NEAR(world.m[3][2], -6.0f, 1e-5f);  // 1 x 3 along the scaled x axis row
    Math::Vector3f span;
    EXPECT_TRUE(object->GetSpan(span));
    EXPECT_EQ(span, (Math::Vector3f{1.0f, 0.0f, 0.0f}));
}

// The animation context answers with the object's world values: markers through the object's
// transform, the radius half the diagonal of the object's box.
TEST_F(FXMeshTest, ContextGivesWorldMarkersAndRadius)
{
    FXMeshType* type = Type(MeshTable(Curve("Scale", 2.0f, 2.0f) + kCubeMesh));
    FXMeshObj* object = Make(type, {1.0f, 2.0f, 3.0f});
    FXMeshDCAContext* context = object->GetContext();
    ASSERT_NE(context, nullptr);
    EXPECT_FALSE(context->IsInUpdate());
    Math::Matrix43f marker;
    EXPECT_TRUE(context->GetMarkerTransform(0, marker));
    EXPECT_EQ(marker.Row(3), (Math::Vector3f{1.0f, 2.0f, 3.0f}));
    EXPECT_NEAR(context->GetRadius(), std::sqrt(3.0f), 1e-4f);  // a cube of side 2
}

// Looping: the age wraps at Duration, a stop request ends the object at its next update, and a
// looping type of duration 0 (only an editing limit keeps it above 0.01) ends at once.
TEST_F(FXMeshTest, LoopWrapsAndStopEnds)
{
    FXMeshType* type = Type(MeshTable(Float("Duration", 1.0f) + Bool("Loop", true)), false);
    FXMeshObj* object = Make(type);
    object->Update(0.75f, false);
    object->Update(0.5f, false);
    EXPECT_FALSE(object->m_finished);
    EXPECT_NEAR(object->GetAge(), 0.25f, 1e-5f);
    object->MarkStopped();
    object->Update(0.1f, false);
    EXPECT_TRUE(object->m_finished);

    FXMeshType* zero = Type(MeshTable(Float("Duration", 0.0f) + Bool("Loop", true)), false);
    FXMeshObj* instant = Make(zero);
    instant->Update(0.1f, false);
    EXPECT_TRUE(instant->m_finished);
}

// A model whose parameter layout was never built (here handed over by a reload) is not
// drawn: one content message names it, however many of its objects try, and nothing stops.
TEST_F(FXMeshTest, ModelWithoutPoseLayoutDrawsNothingOnce)
{
    FXMeshType* type = Type(MeshTable(Curve("Scale", 1.0f, 1.0f) + kCubeMesh));
    ASSERT_TRUE(type->IsListening());
    auto bare = std::make_unique<ra::RenderModel>();
    bare->SetName("fxmeshtest\\bare");
    ASSERT_FALSE(bare->IsLayoutBuilt());
    const Inv::RefBase reloaded(Inv::Warehouse::Instance().AddHiddenResource(
        bare.release(), ra::RenderModelTypeInfo::Instance()));
    type->GetModel()->NotifyReloadListeners(reloaded);
    EXPECT_EQ(type->GetModelRef(), reloaded);
    EXPECT_TRUE(type->IsListening());
    EXPECT_EQ(
        static_cast<ra::RenderModel*>(CubeModel().GetResourceData())->GetReloadListenerCount(), 0u);

    const size_t errors = dbContent::GetErrorCount();
    testsupport::ContentCapture messages;
    FXRenderContext context;
    for (int i = 0; i < 2; ++i)
    {
        FXMeshObj* object = Make(type);
        ASSERT_NE(object->GetModelInstance(), nullptr);
        object->Render(context);
        object->Render(context);
    }
    EXPECT_EQ(dbContent::GetErrorCount(), errors + 1);
    ASSERT_EQ(messages.Lines().size(), 1u);
    EXPECT_NE(messages.Lines()[0].find("'fxmeshtest\\bare'"), std::string::npos)
        << messages.Lines()[0];
    EXPECT_EQ(m_renderer.GetMeshesDisplayed(), 0);
    for (FXObject* object : m_objects) delete object;
    m_objects.clear();
    type->Release();
}

// A model in the warehouse that was never post-loaded gets its parameter layout when the type
// fetches it, so its objects are posed and drawn.
TEST_F(FXMeshTest, AttachLaysOutAModelThatWasNotPostLoaded)
{
    auto unposed = std::make_unique<ra::RenderModel>();
    unposed->SetName("Data:fxmeshtest\\unposed");
    ra::RenderModel* model = unposed.get();
    const Inv::RefBase held(Inv::Warehouse::Instance().AddResource(
        unposed.release(), ra::RenderModelTypeInfo::Instance()));
    ASSERT_TRUE(held.IsValid());
    ASSERT_FALSE(model->IsLayoutBuilt());
    FXMeshType* type =
        Type(MeshTable(std::string("    { name = \"Mesh\", type = \"VARTYPE_STRING\", "
                                   "value = \"Data:fxmeshtest\\\\unposed\" },\n")));
    EXPECT_EQ(type->GetModelRef(), held);
    EXPECT_TRUE(model->IsLayoutBuilt());
    EXPECT_TRUE(model->GetParameterBlock().IsSetUp());
    FXMeshObj* object = Make(type);
    ASSERT_NE(object->GetVariables(), nullptr);
    EXPECT_TRUE(object->GetVariables()->IsSetUp());
}

// The binary form keeps every field, "Mesh" among them, and reads back to the same bytes.
TEST_F(FXMeshTest, BinaryFormKeepsTheFields)
{
    FXMeshType* type =
        Type(MeshTable(Float("Duration", 3.0f) + Float("RateEpsilon", 0.5f) +
                       Float("CollisionRadius", 0.25f) + Bool("Loop", true) +
                       Bool("EnableLighting", true) + Curve("SpinZ", 2.0f, 4.0f) + kCubeMesh),
             false);
    const std::vector<uint8_t> first = fxtest::WriteEffectFile(type);
    FXPtr<FXBase> read = fxtest::ReadEffectFile(first, "mesh test");
    auto* copy = dynamic_cast<FXMeshType*>(read.Get());
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->m_duration, 3.0f);
    EXPECT_FLOAT_EQ(copy->m_rateEpsilon, 0.5f);
    EXPECT_FLOAT_EQ(copy->m_collisionRadius, 0.25f);
    EXPECT_TRUE(copy->m_loop);
    EXPECT_TRUE(copy->m_enableLighting);
    EXPECT_FALSE(copy->m_useDepthTest);
    EXPECT_EQ(copy->m_mesh, "Data:fxmeshtest\\cube");
    EXPECT_FLOAT_EQ(copy->m_spinZ.Evaluate(0.5f), 3.0f);
    EXPECT_EQ(copy->GetLod(), kFXLodAll);
    EXPECT_EQ(fxtest::WriteEffectFile(copy), first);
}

// The nineteen editor properties in their order.
TEST_F(FXMeshTest, PropertiesInTheirOrder)
{
    FXMeshType* type = Type(MeshTable(""), false);
    type->BuildProperties();
    const char* names[] = {
        "Scale",          "Offset",       "SpinX",           "SpinY",       "SpinZ",
        "Colour",         "SpinRandom",   "ScaleEpsilon",    "RateEpsilon", "SpinEpsilonX",
        "SpinEpsilonY",   "SpinEpsilonZ", "Duration",        "Loop",        "UseDepthTest",
        "EnableLighting", "Mesh",         "CollisionRadius", "LOD"};
    ASSERT_EQ(type->GetPropertyCount(), std::size(names));
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(type->GetProperty(i)->GetMetaProperty()->GetNameKey(), Key(names[i])) << i;
    FXVarValue value;
    value.SetString("art\\debris");
    EXPECT_TRUE(type->GetProperty(16)->SetValue(value));
    EXPECT_EQ(type->m_mesh, "art\\debris");
}
}  // namespace
