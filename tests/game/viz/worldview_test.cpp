// The world view on the null device: the frame's switches and exposure constants, the clear,
// the lists, the stencil colour passes, the overlays and the shader statistics, in that order.
#include "game/viz/worldview.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/prismel/device.h"
#include "engine/prismel/offscreenstart.h"
#include "engine/prismel/shaderglobals.h"
#include "engine/util/statgraph.h"
#include "game/viz/screenoverlays.h"
#include "game/viz/shaderstats.h"
#include "game/viz/vizobject.h"
#include "game/viz/worldviscontext.h"
#include "shared/fx/fxdisplacement.h"
#include "shared/renderanim/atmospherestate.h"
#include "support/renderdevice.h"

namespace
{
// An object of the lists that notes what the device had done when it was drawn, and draws one
// triangle.
class ProbeObject final : public Viz::Object
{
public:
    ProbeObject() : Viz::Object(-1, true) {}
    // Both counters stay at -1 until Render runs. No device count can equal that, so a probe the
    // view never drew fails the comparisons.
    int32_t clearsSeen = -1;
    int32_t immediateSeen = -1;
    void Initialise() override {}
    void SetActive(bool) override {}
    void Update(float, bool) override {}
    void Render(Viz::View*, Viz::RenderContext*, Dictionary::Key) override
    {
        pm::Device& device = *pm::Device::Instance();
        // The counts are read ahead of the probe's own draw, so its triangle is not in
        // immediateSeen.
        clearsSeen = device.GetCallCounts().clears;
        immediateSeen = device.GetCallCounts().immediateDraws;
        const pm::ImmediateVertex triangle[3] = {{0, 0, 0, 0xFFFFFFFFu, 0, 0},
                                                 {1, 0, 0, 0xFFFFFFFFu, 0, 0},
                                                 {0, 1, 0, 0xFFFFFFFFu, 0, 0}};
        // The triangle takes the immediate path: it raises immediateDraws by one and leaves
        // drawItems to the stencil passes, which lets the statistics test tell the two apart.
        device.DrawImmediate(nullptr, Dictionary::Key(), pm::kPrimitiveTriangleList, triangle, 3);
    }
    bool IsVisibleIn(const Math::Frustum&) const override { return true; }
    bool IntersectsSphere(const Math::Spheref&) const override { return false; }
    bool IntersectRay(const Math::Rayf&, float&, bool) const override { return false; }
    const char* GetName() const override { return "probe"; }
    int32_t GetRenderClass(int32_t) const override { return 4; }
    void SetTransform(const Math::Matrix43f&) override {}
    Math::Matrix43f GetTransform() const override { return Math::Matrix43f::Identity(); }
};

class WorldViewTest : public ::testing::Test
{
protected:
    // A fatal failure here skips the test body, but TearDown still runs. The shader globals
    // outlive a single test, so they are emptied before the view exists; the exposure test relies
    // on names that were never set.
    void SetUp() override
    {
        std::string reason;
        ASSERT_TRUE(testsupport::StartTestDevice(false, 1280, 720, reason)) << reason;
        pm::ShaderGlobals::Reset();
        auto atmosphere = std::make_unique<ra::Atmosphere>();
        // The raw pointer has to be taken before the move, which leaves the local unique_ptr null.
        // Tests change the atmosphere's data through it between frames.
        m_atmosphere = atmosphere.get();
        m_context.SetAtmosphere(std::move(atmosphere));
        // The view asks for its camera through this callback and gets m_camera by reference, so a
        // test can change the viewport after construction and the next frame follows it.
        m_view = std::make_unique<WorldView>(&m_context,
                                             [this]() -> const Math::Camera& { return m_camera; });
    }
    void TearDown() override
    {
        // The view goes first, while the device and the context it was given still exist. The
        // switches after it are static and the statistics a singleton, so a value left on would
        // carry over into the next test.
        m_view.reset();
        WorldView::SetSoftParticles(false);
        WorldView::SetWireframe(false);
        ShaderStats::Instance().Disable();
        testsupport::StopTestDevice();
        pm::ShaderGlobals::Reset();
    }
    static pm::Device& Device() { return *pm::Device::Instance(); }

    // One frame of the view inside a scene.
    void Frame(Viz::ViewRenderLists& lists)
    {
        // ASSERT leaves only this helper when the scene does not begin. The calling test carries
        // on, and its later expectations then look at a frame that was not drawn.
        ASSERT_TRUE(Device().BeginScene());
        m_view->BeginRender();
        m_view->Render(lists);
        m_view->EndRender();
        Device().EndScene();
    }
    std::array<float, 4> Vector(const char* name)
    {
        pm::ShaderGlobals::Vector4 value{};
        // EXPECT rather than ASSERT, because gtest's fatal assertions cannot be used in a function
        // that returns a value. A missing name is reported with the name itself.
        EXPECT_TRUE(pm::ShaderGlobals::GetVector4(name, value)) << name;
        return value;
    }

    Math::Camera m_camera;
    // Declared ahead of m_view, since members are destroyed in reverse order and the view was
    // given this object's address.
    WorldVisContext m_context;
    ra::Atmosphere* m_atmosphere = nullptr;  // owned by the context
    std::unique_ptr<WorldView> m_view;
};
}  // namespace

TEST_F(WorldViewTest, ViewClassCullingAndCamera)
{
    EXPECT_EQ(m_view->GetViewClass(), Viz::kWorldView);
    EXPECT_EQ(&m_view->GetCamera(), &m_camera);
    EXPECT_TRUE(m_view->IsAggressiveCulling());
    EXPECT_EQ(m_view->GetSizeCullFactor(), 0.002f);
    EXPECT_EQ(m_view->GetSizeCullMinDistance(), 150.0f);
    m_view->SetAggressiveCulling(false);
    EXPECT_EQ(m_view->GetSizeCullFactor(), 0.0f);
    EXPECT_EQ(m_view->GetSizeCullMinDistance(), 0.0f);
    EXPECT_EQ(&m_view->GetFrustum(), &m_camera.GetFrustum());
    m_view->UseFixedFrustum(true);
    // The addresses are compared, not the planes: with the fixed frustum on, the view hands out an
    // object other than the camera's.
    EXPECT_NE(&m_view->GetFrustum(), &m_camera.GetFrustum());
    EXPECT_TRUE(m_view->EnsureDepthPrePassTarget()) << "soft particles are off";
    // Each view keeps its statistics channel "wv_obj" while it lives.
    const size_t channels = StatGraph::GetChannelCount();
    {
        // The fixture's own view is already in the count, so this one adds exactly one channel,
        // which goes again when the scope closes.
        WorldView other(&m_context, [this]() -> const Math::Camera& { return m_camera; });
        EXPECT_EQ(StatGraph::GetChannelCount(), channels + 1);
    }
    EXPECT_EQ(StatGraph::GetChannelCount(), channels);
}

TEST_F(WorldViewTest, ExposureGlobalsOnlyWithoutPostProcessing)
{
    Viz::ViewRenderLists lists;
    // The frame with post-processing has to come first: once a frame without it has set the
    // exposure names, they could no longer be expected to be missing.
    m_view->SetPostProcess(true);
    Frame(lists);
    EXPECT_EQ(pm::ShaderGlobals::Find("exposureEnabled"), nullptr);
    EXPECT_EQ(pm::ShaderGlobals::Find("exposure_control"), nullptr);
    EXPECT_EQ(pm::ShaderGlobals::Find("desaturation"), nullptr);
    bool on = false;
    ASSERT_TRUE(pm::ShaderGlobals::Get("postProcessEnabled", pm::ShaderGlobals::kTypeBool, &on));
    EXPECT_TRUE(on);

    m_view->SetPostProcess(false);
    m_atmosphere->GetData().exposure.low = 0.25f;
    m_atmosphere->GetData().exposure.high = 0.75f;
    m_atmosphere->GetData().environmentMap.desaturation = 0.5f;
    Frame(lists);
    ASSERT_TRUE(pm::ShaderGlobals::Get("exposureEnabled", pm::ShaderGlobals::kTypeBool, &on));
    EXPECT_TRUE(on);
    const std::array<float, 4> control = Vector("exposure_control");
    // The scale is 1 / (0.75 - 0.25) = 2 and the offset -0.25 * 2 = -0.5, so low maps to 0 and
    // high to 1.
    EXPECT_FLOAT_EQ(control[0], 2.0f);
    EXPECT_FLOAT_EQ(control[3], -0.5f);
    const std::array<float, 4> desaturation = Vector("desaturation");
    // The first component is the red luma weight times the amount, 0.299 * 0.5 = 0.1495; the last
    // holds the amount itself.
    EXPECT_FLOAT_EQ(desaturation[0], 0.299f * 0.5f);
    EXPECT_FLOAT_EQ(desaturation[3], 0.5f);

    // Equal exposures: the scale of 1 / 0.001.
    m_atmosphere->GetData().exposure.high = 0.25f;
    Frame(lists);
    EXPECT_FLOAT_EQ(Vector("exposure_control")[0], 1000.0f);
    // The offset follows the limited scale: -0.25 * 1000 = -250.
    EXPECT_FLOAT_EQ(Vector("exposure_control")[3], -250.0f);
}

TEST_F(WorldViewTest, ClearListsStencilOverlaysThenStatistics)
{
    ProbeObject probe;
    Viz::ViewRenderLists lists;
    lists.classes[4].push_back(&probe);
    // Gives the overlays something to draw: this fade is the second immediate draw counted below.
    m_context.GetScreenOverlays()->SetFadeColourSlot(0xFF000000u, 0.0f, 1);
    ShaderStats::Instance().Enable();

    const pm::DeviceCallCounts before = Device().GetCallCounts();
    Frame(lists);
    const pm::DeviceCallCounts after = Device().GetCallCounts();
    // The clear came before the lists, and nothing immediate before the probe.
    EXPECT_EQ(probe.clearsSeen, before.clears + 1);
    EXPECT_EQ(Device().GetLastClear().colour, WorldView::kClearColour);
    // An unchanged count also shows that the fade is drawn after the lists.
    EXPECT_EQ(probe.immediateSeen, before.immediateDraws);
    // The probe and one fade immediate, the three stencil passes through their programs.
    EXPECT_EQ(after.immediateDraws - before.immediateDraws, 2);
    EXPECT_EQ(after.drawItems - before.drawItems, 3);
    // Two immediates and three draw items make five. Only the probe counts as a visual.
    EXPECT_EQ(m_view->GetLastDrawCalls(), 5);
    EXPECT_EQ(m_view->GetLastVisualsDrawn(), 1);
    // The statistics block closed last, over every draw of the view.
    ASSERT_FALSE(ShaderStats::Instance().GetRecords().empty());
    uint32_t pixels = 0;
    for (const ShaderStats::Record& record : ShaderStats::Instance().GetRecords())
    {
        pixels += record.pixels;
    }
    // The bound is 3 for the triangle plus three passes of 6, so 21. It is a lower bound because
    // the fade may add to the sum.
    EXPECT_GE(pixels, 3u + 3u * 6u) << "the probe's and the stencil passes' vertices";
}

// The effects' screen-space passes run over the finished scene: the queued heat haze and lens
// flares are taken, whatever they draw.
TEST_F(WorldViewTest, TheEffectsScreenPassesTakeTheirQueues)
{
    FXDisplacementManager haze;
    FXDisplacementManager::SetInstance(&haze);
    haze.SetNoDisplacement(true);
    FXLensFlareQueue flares;
    FXLensFlareQueue::SetInstance(&flares);
    haze.Queue(nullptr);
    flares.QueueFlare({0.5f, 0.5f}, 1.0f, nullptr, 1.0f, 1.0f, 0xFFFFFFFFu);
    Viz::ViewRenderLists lists;
    Frame(lists);
    EXPECT_TRUE(haze.GetQueue().empty());
    EXPECT_TRUE(flares.GetFlares().empty());
    // Both queues are locals of this test, so the static instance pointers are cleared before they
    // go out of scope.
    FXLensFlareQueue::SetInstance(nullptr);
    FXDisplacementManager::SetInstance(nullptr);
}

TEST_F(WorldViewTest, ZeroSizedViewportSkipsTheStencilPasses)
{
    Viz::ViewRenderLists lists;
    // A sliver less than a pixel wide.
    ASSERT_TRUE(m_camera.SetViewportRect({0.0f, 0.0001f, 0.0f, 1.0f}));
    const pm::DeviceCallCounts before = Device().GetCallCounts();
    Frame(lists);
    EXPECT_EQ(Device().GetCallCounts().drawItems - before.drawItems, 0);
    EXPECT_EQ(m_view->GetLastDrawCalls(), 0);
    // The whole viewport again: the three passes.
    ASSERT_TRUE(m_camera.SetViewportRect({0.0f, 1.0f, 0.0f, 1.0f}));
    Frame(lists);
    // The counts in before date from ahead of both frames. The first added nothing, so all three
    // draws belong to the second.
    EXPECT_EQ(Device().GetCallCounts().drawItems - before.drawItems, 3);
}

TEST_F(WorldViewTest, WireframeIsOnlyForTheViewsOwnDrawing)
{
    Viz::ViewRenderLists lists;
    WorldView::SetWireframe(true);
    // The frame is written out instead of calling Frame, because the device state has to be read
    // between its steps.
    ASSERT_TRUE(Device().BeginScene());
    m_view->BeginRender();
    EXPECT_TRUE(Device().IsWireframe());
    m_view->Render(lists);
    m_view->EndRender();
    EXPECT_FALSE(Device().IsWireframe()) << "restored at the end";
    Device().EndScene();
    WorldView::SetWireframe(false);
}

TEST_F(WorldViewTest, SoftParticlesRunADepthPrePassIntoTheirTexture)
{
    WorldView::SetSoftParticles(true);
    ASSERT_TRUE(WorldView::GetSoftParticles()) << "the null device limits nothing";
    // Wireframe is on only so that the check after Render can show that the pre-pass puts it back.
    WorldView::SetWireframe(true);
    Viz::ViewRenderLists lists;
    const pm::SurfaceCallCounts before = Device().GetSurfaceCallCounts();
    ASSERT_TRUE(Device().BeginScene());
    m_view->BeginRender();
    m_view->Render(lists);
    EXPECT_TRUE(Device().IsWireframe()) << "the pre-pass gives the wireframe back";
    m_view->EndRender();
    Device().EndScene();
    EXPECT_EQ(Device().GetSurfaceCallCounts().renderTexturesCreated,
              before.renderTexturesCreated + 1);
    const pm::Texture* depth = nullptr;
    ASSERT_TRUE(pm::ShaderGlobals::GetTexture("sceneDepthTex", depth));
    EXPECT_NE(depth, nullptr);
    bool on = false;
    ASSERT_TRUE(pm::ShaderGlobals::Get("softParticlesEnabled", pm::ShaderGlobals::kTypeBool, &on));
    EXPECT_TRUE(on);

    // Off again: the next frame lets the texture go.
    WorldView::SetWireframe(false);
    WorldView::SetSoftParticles(false);
    Frame(lists);
    // The name stays registered after the texture is gone: the lookup still succeeds and yields
    // null.
    ASSERT_TRUE(pm::ShaderGlobals::GetTexture("sceneDepthTex", depth));
    EXPECT_EQ(depth, nullptr);
    EXPECT_TRUE(m_view->EnsureDepthPrePassTarget());
}
