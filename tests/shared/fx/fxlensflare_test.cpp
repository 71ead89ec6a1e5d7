/*
 * Tests lens flare types, the objects they create and the queue those objects submit to, from
 * loading a table to the position on the screen. The fixture registers the classes and publishes a
 * type memory and a queue first, because types and objects work through these globals. Types and
 * components made by its helpers are held by reference and also recorded by name, so that a
 * property can name a component. A test then asks the type directly, or creates an object, drives
 * it with updates and draws, and reads the queue. Such an object is deleted by the test itself,
 * before the local pool goes away.
 */
#include "shared/fx/fxlensflare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/filesystem/ramstream.h"
#include "engine/math/basis.h"
#include "engine/math/camera.h"
#include "engine/velloc/velloc.h"
#include "fxtestobject.h"
#include "shared/fx/bytestream.h"
#include "shared/fx/fxlua.h"
#include "shared/fx/fxregistration.h"
#include "shared/fx/fxrendercontext.h"

namespace
{
// Plain pointers that own nothing: m_held keeps the objects alive, so the map must be emptied no
// later than m_held.
std::map<std::string, FXBase*> g_named;

// Null for an unknown name is a result the loader acts on: the Lua test relies on it to have a
// component slot emptied.
FXNodeObject* FindNamed(const char* name)
{
    const auto found = g_named.find(name);
    return found != g_named.end() ? found->second : nullptr;
}

class FXLensFlareTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterFXClasses();
        FXTypeMemory::Publish(&m_types);
        FXLensFlareQueue::SetInstance(&m_queue);
        g_named.clear();
        SetFXNodeLookup(&FindNamed);
        // The depths expected below fix how this reads: the camera stands at the origin and looks
        // along +z. A light at z = 40 is therefore 40 m deep, one at z = 120 is past the 100 m
        // limit, and one at z = -40 is behind.
        m_camera.SetTransform(Math::Matrix4LookAt({0, 0, 100}, {0, 0, 0}, {0, 1, 0}));
    }
    // Undoes SetUp from the inside out. The lookup and the names go first so that nothing can
    // reach an object about to be released, and the held references go while the queue, the type
    // memory and the class registrations are still in place. Left to the fixture's destructor,
    // m_held would be released after all of these were withdrawn.
    void TearDown() override
    {
        SetFXNodeLookup(nullptr);
        g_named.clear();
        m_held.clear();
        FXLensFlareQueue::SetInstance(nullptr);
        FXTypeMemory::Publish(nullptr);
        UnregisterFXClasses();
    }

    // Creates the type inside m_types and records it by name. A second call with the same name
    // replaces the map entry, while the earlier type stays held until TearDown.
    FXLensFlareType* Flare(const char* name = "flare")
    {
        auto* type = FXType::Create<FXLensFlareType>(m_types, Dictionary::Instance().GetKey(name));
        m_held.emplace_back(type);
        g_named[name] = type;
        return type;
    }
    // The offset is a plain field, so a flare that already holds the component has to run
    // UpdateDerived or PostLoad before its smallest and largest offsets are read.
    FXLensFlareComponent* Spot(const char* name, float offset)
    {
        auto* spot = new FXLensFlareComponent(Dictionary::Instance().GetKey(name));
        spot->m_offset = offset;
        m_held.emplace_back(spot);
        g_named[name] = spot;
        return spot;
    }

    FXTypeMemory m_types;
    FXLensFlareQueue m_queue;
    Math::Camera m_camera;
    std::vector<FXPtr<FXBase>> m_held;
};

TEST_F(FXLensFlareTest, DefaultsAndDerivedOffsets)
{
    FXLensFlareType* flare = Flare();
    EXPECT_EQ(flare->GetTypeId(), 1);
    EXPECT_EQ(flare->GetLod(), kFXLodAll);
    EXPECT_EQ(flare->GetDuration(), 5.0f);
    EXPECT_EQ(flare->GetRenderPassMask(), 1u);
    // Without components the smallest offset, 1000, lies above the largest, -1000, so an empty
    // flare shows a reversed range instead of a plausible one such as 0 to 0.
    flare->PostLoad();
    EXPECT_EQ(flare->GetSmallestOffset(), 1000.0f);  // no components
    EXPECT_EQ(flare->GetLargestOffset(), -1000.0f);
    EXPECT_EQ(flare->m_colour.Evaluate(0.5f), 0xFFFFFFFFu);
    EXPECT_EQ(flare->m_distanceScaleCurve.Evaluate(0.0f), 1.0f);
    EXPECT_EQ(flare->m_distanceScaleCurve.Evaluate(1.0f), 0.0f);

    flare->SetComponent(0, Spot("a", 0.5f));
    flare->SetComponent(5, Spot("b", -0.75f));
    flare->SetComponent(7, Spot("c", 1.0f));
    // The components were set after PostLoad, so the derived offsets are worked out again here: of
    // 0.5, -0.75 and 1 the smallest is -0.75 and the largest 1.
    flare->UpdateDerived();
    EXPECT_EQ(flare->GetSmallestOffset(), -0.75f);
    EXPECT_EQ(flare->GetLargestOffset(), 1.0f);
    // 4 is the flare itself plus its three components.
    EXPECT_EQ(flare->CountTypes(), 4);  // components without shaders count themselves
    FXFlareComponentView view;
    EXPECT_FALSE(flare->GetFlareComponent(1, view));  // an empty slot
    // A disabled component still fills its slot: the call succeeds and the view carries the state,
    // so a caller has to check view.enabled itself.
    g_named["b"]->SetEnabled(false);
    ASSERT_TRUE(flare->GetFlareComponent(5, view));
    EXPECT_FALSE(view.enabled);
    EXPECT_EQ(view.position, -0.75f);
    EXPECT_EQ(view.size, 0.1f);
    EXPECT_EQ(view.rotation, 1.0f);
    EXPECT_EQ(view.shader, nullptr);
    flare->BuildProperties();
    EXPECT_EQ(flare->GetPropertyCount(), 22u);
    // Eight references come back though three slots are filled, so a caller must expect empty ones
    // among them.
    std::vector<FXProperty*> references;
    flare->CollectReferences(references);
    EXPECT_EQ(references.size(), 8u);
}

// With the default settings: full size up to 50 m, half at 75, nothing from 100; a distance
// fade only when its start is positive, and none at all past the start without a range.
TEST_F(FXLensFlareTest, DistanceTermsByDepth)
{
    struct Case
    {
        float fadeStart;
        float fadeRange;
        float depth;
        bool drawn;
        float fade;
        float scale;
    };
    // Worked values: at depth 75 the scale is halfway from 50 to 100, and the curve from 1 to 0
    // gives 0.5. With fade start 20 and range 20, depth 30 gives 1 - (30 - 20) / 20 = 0.5, and
    // depth 40 gives 0, which is not drawn. A negative depth, behind the camera, counts as near.
    const Case cases[] = {
        {0.0f, 0.0f, 50.0f, true, 1.0f, 1.0f},   {0.0f, 0.0f, 75.0f, true, 1.0f, 0.5f},
        {0.0f, 0.0f, 100.0f, false, 1.0f, 0.0f}, {0.0f, 0.0f, -20.0f, true, 1.0f, 1.0f},
        {0.0f, 0.0f, 30.0f, true, 1.0f, 1.0f},   {20.0f, 0.0f, 30.0f, false, 1.0f, 1.0f},
        {20.0f, 20.0f, 30.0f, true, 0.5f, 1.0f}, {20.0f, 20.0f, 40.0f, false, 0.0f, 1.0f},
        {20.0f, 20.0f, 10.0f, true, 1.0f, 1.0f},
    };
    FXLensFlareType* flare = Flare();
    flare->PostLoad();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.fadeStart << "/" << c.fadeRange << " at " << c.depth);
        flare->m_distanceFadeStart = c.fadeStart;
        flare->m_distanceFadeRange = c.fadeRange;
        // -1 is no possible result, so a term left unwritten fails the comparison. For a flare
        // that is not drawn the two outputs are not compared.
        float fade = -1.0f;
        float scale = -1.0f;
        EXPECT_EQ(flare->DistanceTerms(c.depth, fade, scale), c.drawn);
        if (c.drawn)
        {
            EXPECT_FLOAT_EQ(fade, c.fade);
            EXPECT_FLOAT_EQ(scale, c.scale);
        }
    }
}

// Duration 0 reads the colour at the end of the curve and never finishes by itself; a looping
// flare finishes once stopped; a flare of 1 s finishes after it.
TEST_F(FXLensFlareTest, UpdateLifetimes)
{
    // Declared first and so destroyed last; the objects below are deleted while it still exists.
    FXPublishedPool pool(8);
    FXLensFlareType* flare = Flare();
    // Black to white, so that the colour tells which point of the curve was read.
    flare->m_colour.SetDefault(0xFF000000u, 0xFFFFFFFFu);
    flare->PostLoad();

    flare->m_duration = 0.0f;
    auto* endless = static_cast<FXLensFlareObj*>(flare->CreateObject(nullptr, kFXLodHigh));
    ASSERT_NE(endless, nullptr);
    // 100 steps of 0.1 s make 10 s, twice the default duration of 5.
    for (int i = 0; i < 100; ++i) endless->Update(0.1f, false);
    EXPECT_FALSE(endless->m_finished);
    EXPECT_EQ(endless->GetColour(), flare->m_colour.Evaluate(0.9999f));
    delete endless;

    flare->m_duration = 1.0f;
    flare->m_loop = true;
    auto* looping = static_cast<FXLensFlareObj*>(flare->CreateObject(nullptr, kFXLodHigh));
    // 2.5 s in all, so the age has wrapped twice and must still be below the duration.
    for (int i = 0; i < 25; ++i) looping->Update(0.1f, false);
    EXPECT_FALSE(looping->m_finished);
    EXPECT_LT(looping->GetAge(), 1.0f);
    // This is a request: the object becomes finished in its next Update.
    looping->MarkStopped();
    looping->Update(0.1f, false);
    EXPECT_TRUE(looping->m_finished);
    delete looping;

    flare->m_loop = false;
    auto* once = static_cast<FXLensFlareObj*>(flare->CreateObject(nullptr, kFXLodHigh));
    // Ten steps come to 1 s only within float rounding. The flare must still run then, and two
    // further steps take it clearly past its end, so the test does not depend on which of the two
    // finishes it.
    for (int i = 0; i < 10; ++i) once->Update(0.1f, false);
    EXPECT_FALSE(once->m_finished);
    once->Update(0.1f, false);
    once->Update(0.1f, false);
    EXPECT_TRUE(once->m_finished);
    delete once;
}

// Without a render device no query is made: the flare is submitted every frame at its screen
// position, never seen, its levels at 0. A light on the view axis sits at the centre.
TEST_F(FXLensFlareTest, SubmitsUnseenWithoutADevice)
{
    FXPublishedPool pool(8);
    FXLensFlareType* flare = Flare();
    // With no fade-in time, levels of 0 at the end come from the flare being unseen and not from a
    // fade still under way.
    flare->m_fadeInTime = 0.0f;
    flare->PostLoad();
    auto* object = static_cast<FXLensFlareObj*>(flare->CreateObject(nullptr, kFXLodHigh));
    Math::Matrix43f transform;
    transform.SetRow(3, {0.0f, 0.0f, 40.0f});
    object->SetTransform(transform);
    FXRenderContext context;
    context.camera = &m_camera;
    for (int i = 0; i < 3; ++i)
    {
        object->Update(0.1f, false);
        object->Render(context);
    }
    // The default pass mask is 1, so this fourth draw must add nothing to the three flares already
    // queued.
    context.passBit = kFXRenderPassSecond;
    object->Render(context);  // not its pass
    ASSERT_EQ(m_queue.GetFlares().size(), 3u);
    const FXLensFlareQueue::Flare& last = m_queue.GetFlares().back();
    EXPECT_EQ(last.source, static_cast<const FXFlareSource*>(flare));
    EXPECT_NEAR(last.x, 0.0f, 1e-5f);
    EXPECT_NEAR(last.y, 0.0f, 1e-5f);
    EXPECT_EQ(last.intensityNear, 0.0f);
    EXPECT_EQ(last.intensityFar, 0.0f);
    EXPECT_FLOAT_EQ(last.sizeScale, 1.0f);
    // The expected colour is read at 0.2 / 5 = 0.04 of the curve, the age before the third step of
    // 0.1 s is counted.
    EXPECT_EQ(last.colour, flare->m_colour.Evaluate(0.2f / 5.0f));
    EXPECT_FALSE(object->IsSeen());
    EXPECT_TRUE(object->ComputeBounds());
    EXPECT_EQ(object->m_radius, 5.0f);
    delete object;
    EXPECT_EQ(m_queue.GetPendingDeletions(), 0);  // it had no query to hand over
}

// A light right of the view axis lands right of the centre; one beyond 100 m is not submitted.
TEST_F(FXLensFlareTest, ScreenPositionAndDepthCut)
{
    FXPublishedPool pool(8);
    FXLensFlareType* flare = Flare();
    flare->PostLoad();
    auto* object = static_cast<FXLensFlareObj*>(flare->CreateObject(nullptr, kFXLodHigh));
    // Taken from the camera's own first row, so the test holds whichever way world x points on the
    // screen.
    const Math::Vector3f right = m_camera.GetTransform().Row3(0);
    object->DrawFlare(m_camera, right * 10.0f + Math::Vector3f{0.0f, 0.0f, 40.0f}, 1.0f);
    object->DrawFlare(m_camera, {0.0f, 0.0f, 120.0f}, 1.0f);
    // Behind the camera: full size, divided by the near distance instead of the depth.
    object->DrawFlare(m_camera, right * 10.0f + Math::Vector3f{0.0f, 0.0f, -40.0f}, 1.0f);
    ASSERT_EQ(m_queue.GetFlares().size(), 2u);
    EXPECT_GT(m_queue.GetFlares()[0].x, 0.0f);
    EXPECT_NEAR(m_queue.GetFlares()[0].y, 0.0f, 1e-5f);
    const FXLensFlareQueue::Flare& behind = m_queue.GetFlares()[1];
    EXPECT_FLOAT_EQ(behind.sizeScale, 1.0f);
    const Math::Matrix4f& projection = m_camera.GetProjection();
    // In view space the light is the row vector (10, 0, -40, 1). Its product with the first column
    // of the projection is the undivided x, which is then divided by the near distance, since a
    // negative depth would mirror the position.
    EXPECT_NEAR(behind.x,
                (10.0f * projection.m[0][0] - 40.0f * projection.m[2][0] + projection.m[3][0]) /
                    m_camera.GetNearDistance(),
                1e-2f);
    delete object;
}

TEST_F(FXLensFlareTest, LuaTableNamesComponents)
{
    // The named objects must be in g_named before the table is loaded, because its strings are
    // resolved through FindNamed. "Fx1" to "FX4" stand for slots 0 to 3, with the case of the
    // letters ignored.
    Spot("glow", 1.0f);
    Spot("halo", -0.5f);
    Flare("other_flare");
    const char* text = R"(flare = {
        { name = "Fx1", type = "VARTYPE_STRING", value = "glow" },
        { name = "Fx2", type = "VARTYPE_STRING", value = "other_flare" },
        { name = "FX3", type = "VARTYPE_STRING", value = "halo" },
        { name = "FX4", type = "VARTYPE_STRING", value = "nowhere" },
        { name = "Duration", type = "VARTYPE_FLOAT", value = 0 },
        { name = "FadeInTime", type = "VARTYPE_FLOAT", value = 0.25 },
        { name = "DistanceFadeStart", type = "VARTYPE_FLOAT", value = 300 },
        { name = "OcclusionRadius", type = "VARTYPE_FLOAT", value = 2 },
        { name = "LOD", type = "VARTYPE_INT", value = 4 },
    })";
    Velloc state;
    ASSERT_TRUE(EnterFXLuaTable(state, text, "flare"));
    FXLensFlareType* flare = Flare();
    FXLensFlareComponent* kept = Spot("kept", 0.0f);
    // Filled beforehand to tell two outcomes apart: a name that finds the wrong kind of object
    // leaves the slot alone, a name that finds nothing clears it.
    flare->SetComponent(1, kept);
    flare->SetComponent(3, kept);
    flare->LoadFromLua(state.GetState());
    flare->PostLoad();
    EXPECT_EQ(flare->GetComponent(0), g_named["glow"]);
    EXPECT_EQ(flare->GetComponent(1), kept);  // not a component: refused
    EXPECT_EQ(flare->GetComponent(2), g_named["halo"]);
    EXPECT_EQ(flare->GetComponent(3), nullptr);  // nothing of that name: emptied
    EXPECT_EQ(flare->m_duration, 0.0f);
    EXPECT_EQ(flare->m_fadeInTime, 0.25f);
    EXPECT_EQ(flare->m_distanceFadeStart, 300.0f);
    EXPECT_EQ(flare->m_occlusionRadius, 2.0f);
    EXPECT_EQ(flare->GetLod(), 4);
    // Slots 0 to 2 now hold offsets 1, 0 and -0.5, and PostLoad derived the range from them.
    EXPECT_EQ(flare->GetSmallestOffset(), -0.5f);
    EXPECT_EQ(flare->GetLargestOffset(), 1.0f);
}

TEST_F(FXLensFlareTest, BinaryFormKeepsTheFields)
{
    FXLensFlareType* flare = Flare("sun");
    // 0 differs from the default of 5, so a duration that was not stored would show in the copy.
    flare->m_duration = 0.0f;
    flare->m_fadeOutTimeOpposite = 0.5f;
    flare->m_distanceScaleRange = 80.0f;
    flare->SetComponent(2, Spot("glow", -1.0f));
    flare->PostLoad();
    fs::RamStream out;
    ASSERT_TRUE(out.Open(4096));
    std::string error;
    ASSERT_TRUE(fx::WriteBinaryEffect(out, flare, &error)) << error;
    // Attached to the buffer of out, which therefore has to stay open while in is read.
    fs::RamStream in;
    ASSERT_TRUE(in.Attach(out.GetBuffer(), out.GetBufferLength()));
    FXPtr<FXBase> read = fx::ReadBinaryEffect(in, "sun");
    // A plain pointer into what read holds; it is valid as long as read is.
    auto* copy = dynamic_cast<FXLensFlareType*>(read.Get());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->GetName(), "sun");
    EXPECT_EQ(copy->m_duration, 0.0f);
    EXPECT_EQ(copy->m_fadeOutTimeOpposite, 0.5f);
    EXPECT_EQ(copy->m_distanceScaleRange, 80.0f);
    // The reference comes back as the component already registered under that name, not as a
    // second copy of it.
    EXPECT_EQ(copy->GetComponent(2), g_named["glow"]);
    EXPECT_EQ(copy->GetComponent(0), nullptr);
    EXPECT_EQ(copy->m_distanceScaleCurve.Evaluate(1.0f), 0.0f);
}
}  // namespace
