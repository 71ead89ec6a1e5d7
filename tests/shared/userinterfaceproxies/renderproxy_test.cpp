#include "shared/userinterfaceproxies/renderproxy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/prismel/device.h"
#include "engine/util/resource/warehouse.h"
#include "shared/renderanim/imagefile.h"
#include "shared/renderanim/renderanim.h"
#include "shared/userinterfaceproxies/textureinvtypeinfo.h"
#include "support/contentcapture.h"
#include "support/renderdevice.h"
#include "support/tempfolder.h"
#include "support/tracecapture.h"

namespace
{
using RenderProxy::Vertex;

Vertex Point(float x, float y, float z, uint32_t colour = 0xFFFFFFFFu, float u = 0.0f)
{
    Vertex p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.colour = colour;
    p.u = u;
    p.v = 7.0f;  // ignored by the ribbon builder
    return p;
}

struct RibbonCountCase
{
    const char* name;
    std::vector<Vertex> points;
    bool built;
    size_t vertices;
};

TEST(RenderProxyRibbonTest, VertexCounts)
{
    const std::vector<RibbonCountCase> cases = {
        {"no points", {}, false, 0},
        {"one point", {Point(0, 0, 0)}, false, 0},
        {"two points", {Point(0, 0, 0), Point(1, 0, 0)}, true, 6},
        {"five points",
         {Point(0, 0, 0), Point(1, 0, 0), Point(1, 0, 1), Point(2, 0, 3), Point(2, 5, 4)},
         true,
         24},
        // the first two share x and z (not y): nothing, whatever follows
        {"first segment flat", {Point(1, 0, 1), Point(1, 3, 1), Point(4, 0, 1)}, false, 0},
        // a zero-length segment later adds one empty triangle in place of two
        {"later zero length",
         {Point(0, 0, 0), Point(1, 0, 0), Point(1, 0, 0), Point(2, 0, 0)},
         true,
         6 + 3 + 6},
    };
    for (const RibbonCountCase& c : cases)
    {
        std::vector<Vertex> out(2);  // appended to, never replaced
        EXPECT_EQ(RenderProxy::BuildRibbon(c.points.data(), static_cast<uint32_t>(c.points.size()),
                                           2.0f, out),
                  c.built)
            << c.name;
        EXPECT_EQ(out.size(), 2 + c.vertices) << c.name;
    }
}

// A straight ribbon along x of width 2: the plus side at z + 1 (v 0), the minus side at
// z - 1 (v 1), heights and u from the points, the far minus corner coloured like the near end.
TEST(RenderProxyRibbonTest, CornersColoursAndCoordinates)
{
    const Vertex points[] = {Point(0, 2, 5, 0xFF0000FFu, 0.25f),
                             Point(3, 4, 5, 0xFF00FF00u, 0.75f)};
    std::vector<Vertex> out;
    ASSERT_TRUE(RenderProxy::BuildRibbon(points, 2, 2.0f, out));
    ASSERT_EQ(out.size(), 6u);
    struct Expected
    {
        float x, y, z;
        uint32_t colour;
        float u, v;
    };
    const Expected expected[] = {
        {0, 2, 4, 0xFF0000FFu, 0.25f, 1}, {0, 2, 6, 0xFF0000FFu, 0.25f, 0},
        {3, 4, 4, 0xFF0000FFu, 0.75f, 1}, {3, 4, 4, 0xFF0000FFu, 0.75f, 1},
        {0, 2, 6, 0xFF0000FFu, 0.25f, 0}, {3, 4, 6, 0xFF00FF00u, 0.75f, 0},
    };
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_NEAR(out[i].x, expected[i].x, 1e-5f) << i;
        EXPECT_EQ(out[i].y, expected[i].y) << i;
        EXPECT_NEAR(out[i].z, expected[i].z, 1e-5f) << i;
        EXPECT_EQ(out[i].colour, expected[i].colour) << i;
        EXPECT_EQ(out[i].u, expected[i].u) << i;
        EXPECT_EQ(out[i].v, expected[i].v) << i;
    }
}

// A continuing segment starts from the previous far corners (no gap, no mitre); after a
// zero-length segment the next one restarts from its own corners, heights and u values.
TEST(RenderProxyRibbonTest, JointsAndRestart)
{
    const Vertex bend[] = {Point(0, 0, 0, 1, 0), Point(2, 1, 0, 2, 1), Point(2, 3, 2, 3, 2)};
    std::vector<Vertex> out;
    ASSERT_TRUE(RenderProxy::BuildRibbon(bend, 3, 2.0f, out));
    ASSERT_EQ(out.size(), 12u);
    // first segment along x: far corners at (2, z -1) and (2, z +1)
    EXPECT_NEAR(out[6].x, out[2].x, 1e-6f);
    EXPECT_NEAR(out[6].z, out[2].z, 1e-6f);
    EXPECT_EQ(out[6].y, 1.0f);
    EXPECT_EQ(out[6].colour, 2u);
    EXPECT_NEAR(out[7].z, out[5].z, 1e-6f);
    // second segment along z: its far corners are offset in x, at the height of the end
    EXPECT_NEAR(out[8].x, 3.0f, 1e-5f);
    EXPECT_NEAR(out[8].z, 2.0f, 1e-5f);
    EXPECT_EQ(out[8].y, 3.0f);
    EXPECT_EQ(out[8].colour, 2u);
    EXPECT_EQ(out[8].u, 2.0f);
    EXPECT_NEAR(out[11].x, 1.0f, 1e-5f);
    EXPECT_EQ(out[11].colour, 3u);

    const Vertex broken[] = {Point(0, 0, 0, 1, 0), Point(2, 0, 0, 2, 1), Point(2, 9, 0, 3, 2),
                             Point(2, 5, 4, 4, 3)};
    out.clear();
    ASSERT_TRUE(RenderProxy::BuildRibbon(broken, 4, 2.0f, out));
    ASSERT_EQ(out.size(), 15u);
    for (size_t i = 6; i < 9; ++i)
    {
        EXPECT_EQ(out[i].x, out[5].x);
        EXPECT_EQ(out[i].z, out[5].z);
        EXPECT_EQ(out[i].colour, out[5].colour);
    }
    // the restart: near corners at the third point (height 9), offset in x, colour and u its own
    EXPECT_NEAR(out[9].x, 3.0f, 1e-5f);
    EXPECT_NEAR(out[9].z, 0.0f, 1e-5f);
    EXPECT_EQ(out[9].y, 9.0f);
    EXPECT_EQ(out[9].colour, 3u);
    EXPECT_EQ(out[9].u, 2.0f);
    EXPECT_NEAR(out[10].x, 1.0f, 1e-5f);
    EXPECT_EQ(out[14].y, 5.0f);
    EXPECT_EQ(out[14].colour, 4u);
    EXPECT_EQ(out[14].u, 3.0f);
}

// The proxy on the null device, which counts the immediate draws and their vertices.
class RenderProxyDrawTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string reason;
        ASSERT_TRUE(testsupport::StartTestDevice(false, 64, 64, reason)) << reason;
        ASSERT_TRUE(pm::Device::Instance()->BeginScene());
        RenderProxy::Init();
        m_state = RenderProxy::Instance();
        m_a = AddTexture("renderproxy-test/a");
        m_b = AddTexture("renderproxy-test/b");
    }
    void TearDown() override
    {
        RenderProxy::Shutdown();
        m_a.Release();
        m_b.Release();
        Inv::Warehouse::Instance().Flush(RenderProxy::GetTextureTypeInfo());
        if (pm::Device::Instance() != nullptr)
        {
            pm::Device::Instance()->EndScene();
        }
        testsupport::StopTestDevice();
    }
    // A UI texture resource with an 8 x 8 device texture, held by the warehouse.
    static Inv::RefBase AddTexture(const char* name)
    {
        pm::Texture::Format format;
        format.width = 8;
        format.height = 8;
        auto* resource = new RenderProxy::RPTexture();
        resource->SetName(name);
        resource->SetTexture(pm::Device::Instance()->CreateTexture(format, name, 1));
        return Inv::RefBase(
            Inv::Warehouse::Instance().AddResource(resource, RenderProxy::GetTextureTypeInfo()));
    }
    // Draws and vertices since the last call.
    std::pair<int32_t, int32_t> Drawn()
    {
        const pm::DeviceCallCounts counts = pm::Device::Instance()->GetCallCounts();
        const std::pair<int32_t, int32_t> drawn{counts.immediateDraws - m_draws,
                                                counts.immediateVertices - m_vertices};
        m_draws = counts.immediateDraws;
        m_vertices = counts.immediateVertices;
        return drawn;
    }
    void Quad(const Inv::RefBase* texture)
    {
        const Vertex quad[6] = {Point(0, 0, 0), Point(1, 0, 0), Point(1, 1, 0),
                                Point(0, 0, 0), Point(1, 1, 0), Point(0, 1, 0)};
        RenderProxy::DrawTriangles(texture, m_state, quad, 6);
    }
    void Ribbon(const Inv::RefBase& texture)
    {
        const Vertex line[3] = {Point(0, 0, 0), Point(1, 0, 0), Point(1, 0, 1)};
        RenderProxy::DrawRibbon(m_state, line, 3, 0.5f, texture);
    }

    RenderProxy::Data* m_state = nullptr;
    Inv::RefBase m_a;
    Inv::RefBase m_b;
    int32_t m_draws = 0;
    int32_t m_vertices = 0;
};

TEST_F(RenderProxyDrawTest, ImmediateUntilTheFirstFlushThenBatched)
{
    using Counts = std::pair<int32_t, int32_t>;
    ASSERT_NE(m_state, nullptr);
    ASSERT_NE(RenderProxy::TextureOf(&m_a), nullptr);
    // before the first flush every request reaches the device at once
    Quad(&m_a);
    Quad(&m_a);
    EXPECT_EQ(Drawn(), Counts(2, 12));
    Ribbon(m_a);
    EXPECT_EQ(Drawn(), Counts(1, 12));
    const Vertex flat[2] = {Point(1, 0, 1), Point(1, 2, 1)};
    RenderProxy::DrawRibbon(m_state, flat, 2, 1.0f, m_a);
    EXPECT_EQ(Drawn(), Counts(0, 0));
    EXPECT_EQ(m_state->batchKind, RenderProxy::kBatchImmediate);

    // a flush with nothing pending draws nothing but ends immediate drawing
    RenderProxy::Flush(m_state);
    EXPECT_EQ(Drawn(), Counts(0, 0));
    EXPECT_EQ(m_state->batchKind, RenderProxy::kBatchIdle);

    // same texture, triangles and ribbon alike: one draw at the flush
    Quad(&m_a);
    Ribbon(m_a);
    Quad(&m_a);
    EXPECT_EQ(Drawn(), Counts(0, 0));
    EXPECT_EQ(m_state->batchKind, RenderProxy::kBatchPending);
    EXPECT_EQ(m_state->batchTexture, RenderProxy::TextureOf(&m_a));
    RenderProxy::Flush(m_state);
    EXPECT_EQ(Drawn(), Counts(1, 24));

    // another texture draws the pending batch at once
    Quad(&m_a);
    Quad(&m_b);
    EXPECT_EQ(Drawn(), Counts(1, 6));
    Quad(nullptr);  // untextured is a texture change too
    EXPECT_EQ(Drawn(), Counts(1, 6));
    EXPECT_EQ(m_state->batchTexture, nullptr);
    RenderProxy::Flush(m_state);
    EXPECT_EQ(Drawn(), Counts(1, 6));
    RenderProxy::Flush(m_state);
    EXPECT_EQ(Drawn(), Counts(0, 0));
    EXPECT_TRUE(m_state->vertices.empty());
    EXPECT_GE(m_state->vertices.capacity(), 24u);
}

// Invalid, empty and untextured references draw with no texture; a null state draws nothing;
// a count that is not whole triangles draws only the whole ones.
TEST_F(RenderProxyDrawTest, RequestsWithoutTextureOrState)
{
    const Inv::RefBase empty = MakeResourceRef("");
    EXPECT_FALSE(empty.IsValid());
    EXPECT_EQ(RenderProxy::TextureOf(&empty), nullptr);
    EXPECT_EQ(RenderProxy::TextureOf(nullptr), nullptr);
    Quad(&empty);
    EXPECT_EQ(Drawn(), std::make_pair(1, 6));

    const Vertex loose[4] = {Point(0, 0, 0), Point(1, 0, 0), Point(1, 1, 0), Point(0, 1, 0)};
    RenderProxy::DrawTriangles(&m_a, m_state, loose, 4);
    EXPECT_EQ(Drawn(), std::make_pair(1, 3));
    RenderProxy::DrawTriangles(&m_a, m_state, loose, 2);
    RenderProxy::DrawTriangles(&m_a, nullptr, loose, 3);
    RenderProxy::DrawRibbon(nullptr, loose, 4, 1.0f, m_a);
    RenderProxy::Flush(nullptr);
    EXPECT_EQ(Drawn(), std::make_pair(0, 0));
    EXPECT_EQ(pm::Device::Instance()->GetCallCounts().refusedDraws, 0);
}

TEST(RenderProxyStateTest, InitAndShutdown)
{
    EXPECT_EQ(RenderProxy::Instance(), nullptr);
    RenderProxy::Init();
    RenderProxy::Data* state = RenderProxy::Instance();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->batchKind, RenderProxy::kBatchImmediate);
    EXPECT_EQ(state->batchTexture, nullptr);
    RenderProxy::Init();
    EXPECT_EQ(RenderProxy::Instance(), state);
    RenderProxy::Shutdown();
    EXPECT_EQ(RenderProxy::Instance(), nullptr);
}

// UI textures by name under the data root "Data:" (a folder of this test mounted there).
class RenderProxyTextureTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string reason;
        ASSERT_TRUE(testsupport::StartTestDevice(false, 64, 64, reason)) << reason;
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", "renderproxy-test", m_data.Path(), 100));
        ASSERT_TRUE(ra::Startup("Data:"));
        Image_RGBA32 picture;
        picture.Allocate(4, 2, true);
        std::filesystem::create_directories(m_data.File("art/ui"));
        ASSERT_TRUE(SaveTGAImage(picture, m_data.File("art/ui/rp_probe.tga").c_str()));
    }
    void TearDown() override
    {
        Inv::Warehouse::Instance().Flush(RenderProxy::GetTextureTypeInfo());
        ra::Shutdown();
        fs::FilePath::RemoveAlias("DATA", "renderproxy-test");
        testsupport::StopTestDevice();
    }
    static int32_t WidthOf(const Inv::RefBase& reference)
    {
        const pm::Texture* texture = RenderProxy::TextureOf(&reference);
        return texture != nullptr ? texture->GetFormat().width : -1;
    }

    testsupport::TempFolder m_data;
};

TEST_F(RenderProxyTextureTest, LoadsByNameUnderTheDataRoot)
{
    struct Case
    {
        const char* name;
        bool valid;
        int32_t width;  // -1: no device texture
        size_t contentMessages;
    };
    const Case cases[] = {
        {"", false, -1, 0},
        {"art/ui/rp_probe.tga", true, 4, 0},
        {"Data:art/ui/rp_probe.tga", true, 4, 0},  // the data root named already
        {"art/ui/rp_probe", true, 4, 0},           // ".dds" tried (and missed) before ".tga"
        {"art/ui/rp_absent.tga", true, -1, 1},     // a resource without texture, reported once
        {"../art/ui/rp_probe.tga", true, -1, 1},   // refused: it climbs out of the root
        {"SCREEN:rp_probe.tga", true, -1, 1},      // refused: another alias
    };
    for (const Case& c : cases)
    {
        testsupport::ContentCapture content;
        const Inv::RefBase reference = MakeResourceRef(c.name);
        EXPECT_EQ(reference.IsValid(), c.valid) << c.name;
        EXPECT_EQ(WidthOf(reference), c.width) << c.name;
        EXPECT_EQ(content.Count(), c.contentMessages) << c.name;
    }
    // a second request shares the resource; the full name carries the data root
    const Inv::RefBase first = MakeResourceRef("art/ui/rp_probe.tga");
    const Inv::RefBase again = MakeResourceRef("art/ui/rp_probe.tga");
    EXPECT_TRUE(first == again);
    ASSERT_NE(first.GetResourceData(), nullptr);
    EXPECT_STREQ(first.GetResourceData()->GetName(), "Data:art/ui/rp_probe.tga");
}

// The kind's fixed answers, and reloading keeps the resource as it is.
TEST(RenderProxyTextureTypeTest, KindAnswersAndReload)
{
    Inv::ResourceTypeInfo& kind = RenderProxy::GetTextureTypeInfo();
    EXPECT_EQ(kind.GetTypeId(), 14u);
    EXPECT_FALSE(kind.QueryTypeFlag());
    EXPECT_FALSE(kind.CanDeferLoading());
    EXPECT_EQ(kind.GetDefaultResource("x"), nullptr);
    RenderProxy::RPTexture texture;
    texture.SetName("Data:art/ui/kept.tga");
    testsupport::TraceCapture trace("texture pack handles reloading");
    EXPECT_EQ(kind.ReloadResource(&texture), &texture);
    EXPECT_EQ(trace.Count(), 1u);
}
}  // namespace
