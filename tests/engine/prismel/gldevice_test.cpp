// The render device's GL back end: what it draws, read back from its frame. Every test needs
// an EGL device (AFL2_REQUIRE_GL skips without one), except the one that shows how the device
// list looks when EGL cannot start.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/prismel/device.h"
#include "engine/prismel/gl/glcontext.h"
#include "engine/prismel/gl/glheaders.h"
#include "engine/prismel/occlusionquery.h"
#include "engine/prismel/shader.h"
#include "engine/util/runtimestruct.h"
#include "support/renderdevice.h"
#include "support/tempfolder.h"
#include "support/tracecapture.h"

namespace
{
using Grab = pm::Device::FrameGrab;

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

class GLDeviceTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (pm::Device* device = pm::Device::Instance(); device != nullptr && device->IsGL())
        {
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));  // none left behind
        }
        testsupport::StopTestDevice();
        pm::gl::SetDisplayPlatformForTest(0);
    }

    static pm::Device& Device() { return *pm::Device::Instance(); }

    // A view in pixels of a width x height frame: x to the right, y down from the top left,
    // depth z as given.
    static pm::View PixelView(int32_t width, int32_t height)
    {
        pm::View view;
        float* p = view.projection;
        std::fill(p, p + 16, 0.0f);
        p[0] = 2.0f / static_cast<float>(width);
        p[5] = -2.0f / static_cast<float>(height);
        p[10] = 1.0f;
        p[12] = -1.0f;
        p[13] = 1.0f;
        p[15] = 1.0f;
        return view;
    }

    static Dictionary::Key Key(const char* text) { return Dictionary::Instance().GetKey(text); }

    static pm::ImmediateVertex Vertex(float x, float y, uint32_t colour, float u = 0.0f,
                                      float v = 0.0f)
    {
        return pm::ImmediateVertex{x, y, 0.5f, colour, u, v};
    }

    // Two triangles covering the pixels [x, x + size) x [y, y + size), the texture's first row
    // at the top.
    static std::vector<pm::ImmediateVertex> Quad(float x, float y, float size, uint32_t colour)
    {
        const pm::ImmediateVertex a = Vertex(x, y, colour, 0, 0);
        const pm::ImmediateVertex b = Vertex(x + size, y, colour, 1, 0);
        const pm::ImmediateVertex c = Vertex(x, y + size, colour, 0, 1);
        const pm::ImmediateVertex d = Vertex(x + size, y + size, colour, 1, 1);
        return {a, b, c, c, b, d};
    }

    // Clears to black, draws, and reads the frame back.
    template <class Draw>
    static std::unique_ptr<Grab> Frame(Draw draw, uint32_t clear = kBlack)
    {
        pm::Device& device = Device();
        EXPECT_TRUE(device.BeginScene());
        device.Clear(pm::kClearColour | pm::kClearDepth | pm::kClearStencil, clear, 1.0f, 0);
        draw(device);
        device.EndScene();
        EXPECT_TRUE(device.Present());
        return device.GrabScreen();
    }

    // The pixel at x, y from the top left (the grab's first row is the bottom one).
    static uint32_t At(const Grab& grab, int32_t x, int32_t y)
    {
        return grab.pixels[static_cast<size_t>(grab.height - 1 - y) * grab.width + x];
    }

    static bool Near(uint32_t a, uint32_t b, int32_t tolerance)
    {
        for (int shift = 0; shift < 32; shift += 8)
        {
            const int32_t ca = static_cast<int32_t>((a >> shift) & 0xFF);
            const int32_t cb = static_cast<int32_t>((b >> shift) & 0xFF);
            if (std::abs(ca - cb) > tolerance)
            {
                return false;
            }
        }
        return true;
    }
};

// Without EGL the GL adapter is left out of the list with one trace naming EGL's error, and
// a test asking for GL is skipped with that reason.
TEST_F(GLDeviceTest, WithoutEGLTheAdapterIsLeftOut)
{
    pm::gl::SetDisplayPlatformForTest(0x7FFF);  // no such platform
    testsupport::TraceCapture trace("PRISMEL -- no GL device");
    pm::DeviceOptionList options{{"render", "gl"}};
    ASSERT_TRUE(pm::Device::InspectDevices(options));
    ASSERT_EQ(pm::Device::GetDeviceList().size(), 1u);
    EXPECT_FALSE(pm::Device::GetDeviceList().front().isGL);
    ASSERT_EQ(trace.Count(), 1u);
    EXPECT_NE(trace.Lines().front().find("EGL_"), std::string::npos) << trace.Lines().front();
    EXPECT_NE(pm::Device::GetGLUnavailableReason().find("EGL_"), std::string::npos);
    EXPECT_EQ(options.front(), (std::pair<std::string, std::string>{"render", "gl"}));

    std::string reason;
    EXPECT_FALSE(testsupport::StartTestDevice(true, 64, 64, reason));
    EXPECT_EQ(reason.rfind("no EGL device: EGL_", 0), 0u) << reason;
    EXPECT_EQ(pm::Device::Instance(), nullptr);
    EXPECT_EQ(trace.Count(), 2u);  // one for each inspection

    // Not asked for: no GL adapter, no trace, no reason.
    pm::DeviceOptionList plain;
    ASSERT_TRUE(pm::Device::InspectDevices(plain));
    EXPECT_TRUE(pm::Device::GetGLUnavailableReason().empty());
    EXPECT_EQ(trace.Count(), 2u);
}

TEST_F(GLDeviceTest, ClearColoursReadBack)
{
    AFL2_REQUIRE_GL(48, 20);
    EXPECT_TRUE(Device().IsGL());
    EXPECT_FALSE(Device().GetRendererName().empty());
    EXPECT_EQ(pm::Device::GetDeviceList().front().name, Device().GetRendererName());
    for (const uint32_t colour :
         {kBlack, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x80123456u, 0x00FFFFFFu})
    {
        SCOPED_TRACE(colour);
        const std::unique_ptr<Grab> grab = Frame([](pm::Device&) {}, colour);
        ASSERT_NE(grab, nullptr);
        ASSERT_EQ(grab->width, 48);
        ASSERT_EQ(grab->height, 20);
        EXPECT_EQ(grab->pixels, std::vector<uint32_t>(48 * 20, colour));
    }
}

// A texture drawn at its own size lands texel for texel on the pixels its quad projects to,
// first row at the top; without a texture the vertex colour is drawn.
TEST_F(GLDeviceTest, TexturedQuadOnItsProjectedPixels)
{
    AFL2_REQUIRE_GL(64, 48);
    constexpr int32_t kSide = 8;
    pm::Texture::Format format;
    format.width = kSide;
    format.height = kSide;
    std::unique_ptr<pm::Texture> texture =
        Device().CreateTexture(format, "quad", pm::Texture::kUsageManaged);
    ASSERT_NE(texture, nullptr);
    pm::Texture::LockResult lock;
    ASSERT_TRUE(texture->Lock(pm::Texture::Region{}, 1, lock));
    auto texel = [](int32_t x, int32_t y)
    {
        return 0xFF000000u | static_cast<uint32_t>(x * 32) << 16 |
               static_cast<uint32_t>(y * 32) << 8 | 0x40u;
    };
    for (int32_t y = 0; y < kSide; ++y)
    {
        for (int32_t x = 0; x < kSide; ++x)
        {
            const uint32_t value = texel(x, y);
            std::memcpy(lock.data + y * lock.rowPitch + x * 4, &value, 4);
        }
    }
    texture->Unlock();
    Device().SetView(PixelView(64, 48));

    const Dictionary::Key technique = Key("default");
    const std::vector<pm::ImmediateVertex> textured = Quad(20, 12, kSide, kWhite);
    const std::vector<pm::ImmediateVertex> plain = Quad(40, 30, 4, 0xFF00FF00u);
    const std::unique_ptr<Grab> grab = Frame(
        [&](pm::Device& device)
        {
            EXPECT_TRUE(device.DrawImmediate(texture.get(), technique, pm::kPrimitiveTriangleList,
                                             textured.data(), 6));
            EXPECT_TRUE(device.DrawImmediate(nullptr, technique, pm::kPrimitiveTriangleList,
                                             plain.data(), 6));
            EXPECT_FALSE(device.DrawImmediate(nullptr, Key("no such technique"),
                                              pm::kPrimitiveTriangleList, plain.data(), 6));
        });
    ASSERT_NE(grab, nullptr);
    for (int32_t y = 0; y < kSide; ++y)
    {
        for (int32_t x = 0; x < kSide; ++x)
        {
            EXPECT_PRED3(Near, At(*grab, 20 + x, 12 + y), texel(x, y), 1) << x << ", " << y;
        }
    }
    for (const auto& [x, y] : {std::pair{19, 12}, {28, 12}, {20, 11}, {20, 20}})
    {
        EXPECT_EQ(At(*grab, x, y), kBlack) << x << ", " << y;
    }
    EXPECT_EQ(At(*grab, 40, 30), 0xFF00FF00u);
    EXPECT_EQ(At(*grab, 43, 33), 0xFF00FF00u);
    EXPECT_EQ(At(*grab, 44, 33), kBlack);
    EXPECT_EQ(Device().GetCallCounts().immediateDraws, 2);
    EXPECT_EQ(Device().GetCallCounts().refusedDraws, 1);
}

// More immediate vertices in a frame than their stream holds, one textured quad per pixel with
// a vertex set of another program and draw state in between, then all of them in one draw
// larger than the stream: every pixel shows its own quad's colour times the texture.
TEST_F(GLDeviceTest, ImmediateDrawsPastTheEndOfTheirStream)
{
    constexpr int32_t kWidth = 128;
    constexpr int32_t kRows = 96;  // 12,288 quads, 73,728 vertices
    AFL2_REQUIRE_GL(kWidth, kRows + 4);
    Device().SetView(PixelView(kWidth, kRows + 4));
    auto colourOf = [](int32_t x, int32_t y)
    { return 0xFF000000u | static_cast<uint32_t>(x) << 16 | static_cast<uint32_t>(y) << 8; };
    std::vector<pm::ImmediateVertex> quads;
    for (int32_t y = 0; y < kRows; ++y)
    {
        for (int32_t x = 0; x < kWidth; ++x)
        {
            // Blue in the vertex only: the yellow texture takes it out.
            const std::vector<pm::ImmediateVertex> quad = Quad(x, y, 1, colourOf(x, y) | 0x5Au);
            quads.insert(quads.end(), quad.begin(), quad.end());
        }
    }
    pm::Texture::Format format;
    format.width = format.height = 1;
    std::unique_ptr<pm::Texture> yellow =
        Device().CreateTexture(format, "yellow", pm::Texture::kUsageManaged);
    ASSERT_NE(yellow, nullptr);
    pm::Texture::LockResult lock;
    ASSERT_TRUE(yellow->Lock(pm::Texture::Region{}, 1, lock));
    const uint32_t texel = 0xFFFFFF00u;
    std::memcpy(lock.data, &texel, 4);
    yellow->Unlock();

    // A band below the quads, both windings round (its technique culls, tests and writes depth).
    std::unique_ptr<pm::VertexBuffer> band = Device().CreateVertexBuffer(
        {{pm::kElementPosition, pm::kDataFloat3, 0}, {pm::kElementDiffuse, pm::kDataBytes4, 0}},
        12);
    ASSERT_NE(band, nullptr);
    ASSERT_TRUE(band->LockAll(lock));
    const float corners[12][2] = {{0, kRows},     {kWidth, kRows},     {0, kRows + 4},
                                  {0, kRows + 4}, {kWidth, kRows},     {kWidth, kRows + 4},
                                  {0, kRows},     {0, kRows + 4},      {kWidth, kRows},
                                  {0, kRows + 4}, {kWidth, kRows + 4}, {kWidth, kRows}};
    for (int32_t i = 0; i < 12; ++i)
    {
        const float position[3] = {corners[i][0], corners[i][1], 0.5f};
        const uint32_t colour = 0xFF00FFFFu;
        std::memcpy(lock.data + i * lock.rowPitch, position, sizeof(position));
        std::memcpy(lock.data + i * lock.rowPitch + 12, &colour, 4);
    }
    band->Unlock();
    pm::DrawItem item;
    item.shader = Device().GetShader("rendersimple_notex");
    ASSERT_NE(item.shader, nullptr);
    item.technique = Key("default");
    item.vertices = band.get();
    item.count = 12;

    const auto quadCount = static_cast<int32_t>(quads.size() / 6);
    for (const bool oneDraw : {false, true})
    {
        SCOPED_TRACE(oneDraw ? "one draw" : "a draw per quad");
        const std::unique_ptr<Grab> grab = Frame(
            [&](pm::Device& device)
            {
                if (oneDraw)
                {
                    EXPECT_TRUE(device.SubmitDrawItem(item));
                    EXPECT_TRUE(device.DrawImmediate(yellow.get(), Key("default"),
                                                     pm::kPrimitiveTriangleList, quads.data(),
                                                     static_cast<int32_t>(quads.size())));
                    return;
                }
                for (int32_t i = 0; i < quadCount; ++i)
                {
                    ASSERT_TRUE(device.DrawImmediate(yellow.get(), Key("default"),
                                                     pm::kPrimitiveTriangleList,
                                                     quads.data() + 6 * i, 6));
                    if (i == quadCount / 2)
                    {
                        ASSERT_TRUE(device.SubmitDrawItem(item));
                    }
                }
            });
        ASSERT_NE(grab, nullptr);
        int32_t wrong = 0;
        for (int32_t y = 0; y < kRows; ++y)
        {
            for (int32_t x = 0; x < kWidth; ++x)
            {
                wrong += At(*grab, x, y) != colourOf(x, y) ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(At(*grab, 0, kRows), 0xFF00FFFFu);
        EXPECT_EQ(At(*grab, kWidth - 1, kRows + 3), 0xFF00FFFFu);
    }
}

// Each primitive code draws its own shape: lit pixels white, the rest black.
TEST_F(GLDeviceTest, FourPrimitiveCodes)
{
    AFL2_REQUIRE_GL(64, 64);
    Device().SetView(PixelView(64, 64));
    using P = std::pair<int32_t, int32_t>;
    const struct
    {
        const char* name;
        int32_t code;
        std::vector<pm::ImmediateVertex> vertices;
        std::vector<P> lit;
        std::vector<P> unlit;
    } cases[] = {
        {"points",
         pm::kPrimitivePointList,
         {Vertex(10.5f, 5.5f, kWhite), Vertex(50.5f, 60.5f, kWhite)},
         {{10, 5}, {50, 60}},
         {{11, 5}, {10, 6}, {30, 30}}},
        {"line list",
         pm::kPrimitiveLineList,
         {Vertex(2, 20.5f, kWhite), Vertex(30, 20.5f, kWhite), Vertex(40.5f, 2, kWhite),
          Vertex(40.5f, 12, kWhite)},
         {{5, 20}, {29, 20}, {40, 5}},
         {{5, 22}, {31, 20}, {40, 14}, {20, 12}}},
        {"line strip",
         pm::kPrimitiveLineStrip,
         {Vertex(40.5f, 2, kWhite), Vertex(40.5f, 30.5f, kWhite), Vertex(60, 30.5f, kWhite)},
         {{40, 10}, {40, 28}, {50, 30}},
         {{50, 10}, {30, 30}, {62, 30}}},
        {"triangle list",
         pm::kPrimitiveTriangleList,
         {Vertex(2, 40, kWhite), Vertex(30, 40, kWhite), Vertex(2, 62, kWhite)},
         {{5, 43}, {3, 60}, {25, 41}},
         {{28, 60}, {1, 41}, {40, 50}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<Grab> grab = Frame(
            [&](pm::Device& device)
            {
                EXPECT_TRUE(device.DrawImmediate(nullptr, Key("default"), c.code, c.vertices.data(),
                                                 static_cast<int32_t>(c.vertices.size())));
            });
        ASSERT_NE(grab, nullptr);
        for (const P& p : c.lit)
        {
            EXPECT_EQ(At(*grab, p.first, p.second), kWhite) << p.first << ", " << p.second;
        }
        for (const P& p : c.unlit)
        {
            EXPECT_EQ(At(*grab, p.first, p.second), kBlack) << p.first << ", " << p.second;
        }
    }
}

// A draw item draws an indexed vertex set with the shader's technique, placed by the world
// transform; a set changed after its first draw is drawn as changed.
TEST_F(GLDeviceTest, DrawItemsOfVertexAndIndexSets)
{
    AFL2_REQUIRE_GL(32, 32);
    Device().SetView(PixelView(32, 32));
    const pm::Shader* shader = Device().GetShader("rendersimple_notex");
    ASSERT_NE(shader, nullptr);
    std::unique_ptr<pm::VertexBuffer> vertices = Device().CreateVertexBuffer(
        {{pm::kElementPosition, pm::kDataFloat3, 0}, {pm::kElementDiffuse, pm::kDataBytes4, 0}}, 4);
    std::unique_ptr<pm::IndexBuffer> indices = Device().CreateIndexBuffer(12);
    ASSERT_TRUE(vertices && indices);
    auto fill = [&](uint32_t colour)
    {
        pm::Texture::LockResult lock;
        ASSERT_TRUE(vertices->LockAll(lock));
        const float corners[4][3] = {{4, 4, 0.5f}, {12, 4, 0.5f}, {4, 12, 0.5f}, {12, 12, 0.5f}};
        for (int32_t i = 0; i < 4; ++i)
        {
            std::memcpy(lock.data + i * lock.rowPitch, corners[i], sizeof(corners[i]));
            std::memcpy(lock.data + i * lock.rowPitch + 12, &colour, 4);
        }
        vertices->Unlock();
    };
    fill(0xFFFF0000u);
    pm::Texture::LockResult lock;
    ASSERT_TRUE(indices->Lock(lock));
    // Both windings, so the quad shows whichever side the technique culls.
    const uint16_t quad[12] = {0, 1, 2, 2, 1, 3, 0, 2, 1, 2, 3, 1};
    std::memcpy(lock.data, quad, sizeof(quad));
    indices->Unlock();

    pm::DrawItem item;
    item.shader = shader;
    item.technique = Key("default");
    item.vertices = vertices.get();
    item.indices = indices.get();
    item.count = 12;
    float moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 16, 0, 0, 1};  // 16 to the right
    std::unique_ptr<Grab> grab = Frame(
        [&](pm::Device& device)
        {
            EXPECT_TRUE(device.SubmitDrawItem(item));
            device.PushWorldTransform(moved);
            EXPECT_TRUE(device.SubmitDrawItem(item));
            device.PopWorldTransform();
        });
    ASSERT_NE(grab, nullptr);
    EXPECT_EQ(At(*grab, 4, 4), 0xFFFF0000u);
    EXPECT_EQ(At(*grab, 11, 11), 0xFFFF0000u);
    EXPECT_EQ(At(*grab, 20, 4), 0xFFFF0000u);
    EXPECT_EQ(At(*grab, 27, 11), 0xFFFF0000u);
    EXPECT_EQ(At(*grab, 14, 8), kBlack);
    EXPECT_EQ(At(*grab, 28, 8), kBlack);

    fill(0xFF0000FFu);
    grab = Frame([&](pm::Device& device) { EXPECT_TRUE(device.SubmitDrawItem(item)); });
    ASSERT_NE(grab, nullptr);
    EXPECT_EQ(At(*grab, 8, 8), 0xFF0000FFu);
    EXPECT_EQ(At(*grab, 24, 8), kBlack);
}

// A draw item's object blocks reach the programs that declare them, each laid out by its own
// buffer: "Palette" moves the vertices and "Lighting" colours them. The shaders are the test's
// own, in a data folder of its own.
TEST_F(GLDeviceTest, DrawItemObjectBlocks)
{
    testsupport::TempFolder data;
    data.Write("Shaders/shaders.lua", R"(shaders = {
    { name = "objectblocks", techniques = {
        { name = "default", vertex = "objectblocks.vert", fragment = "objectblocks.frag",
          cull = "none" } } } })");
    data.Write("Shaders/objectblocks.vert", R"(#version 450 core
layout(std140, binding = 0) uniform Transform { mat4 worldViewProj; mat4 world; };
layout(std140, binding = 3) uniform Palette { vec4 offset; };
layout(std140, binding = 4) uniform Lighting { vec4 colour; };
layout(location = 0) in vec3 position;
layout(location = 0) out vec4 vertexColour;
void main()
{
    gl_Position = worldViewProj * vec4(position + offset.xyz, 1.0);
    vertexColour = colour;
}
)");
    data.Write("Shaders/objectblocks.frag", R"(#version 450 core
layout(location = 0) in vec4 vertexColour;
layout(location = 0) out vec4 fragmentColour;
void main() { fragmentColour = vertexColour; }
)");
    struct DataAlias
    {
        explicit DataAlias(const std::string& path)
        {
            pm::ShaderDatabase::Instance().Unload();
            EXPECT_TRUE(fs::FilePath::AddAlias("DATA", "objectblocks-test", path, 0));
        }
        ~DataAlias()
        {
            // Later tests load the data folder's manifest again.
            pm::ShaderDatabase::Instance().Unload();
            fs::FilePath::RemoveAlias("DATA", "objectblocks-test");
        }
    } alias(data.Path());
    AFL2_REQUIRE_GL(32, 32);
    Device().SetView(PixelView(32, 32));
    const pm::Shader* shader = Device().GetShader("objectblocks");
    ASSERT_NE(shader, nullptr);
    std::unique_ptr<pm::VertexBuffer> vertices =
        Device().CreateVertexBuffer({{pm::kElementPosition, pm::kDataFloat3, 0}}, 3);
    ASSERT_NE(vertices, nullptr);
    pm::Texture::LockResult lock;
    ASSERT_TRUE(vertices->LockAll(lock));
    const float corners[3][3] = {{0, 0, 0.5f}, {12, 0, 0.5f}, {0, 12, 0.5f}};
    std::memcpy(lock.data, corners, sizeof(corners));
    vertices->Unlock();

    auto block = [](const char* member, const Math::Vector4f& value)
    {
        RunTimeStruct::Layout layout;
        EXPECT_TRUE(layout.AddMember(Key(member), RunTimeStruct::GetTypeInfo_Math_Vector4f(), 1));
        layout.Finish();
        RunTimeStruct::Buffer buffer;
        buffer.Setup(layout);
        std::memcpy(buffer.GetData(), &value, sizeof value);
        return buffer;
    };
    const RunTimeStruct::Buffer palette = block("offset", {16.0f, 0.0f, 0.0f, 0.0f});
    const RunTimeStruct::Buffer lighting = block("colour", {0.0f, 1.0f, 0.0f, 1.0f});
    pm::DrawItem item;
    item.shader = shader;
    item.technique = Key("default");
    item.vertices = vertices.get();
    item.count = 3;
    item.paletteBlock = &palette;
    item.lightingBlock = &lighting;
    std::unique_ptr<Grab> grab =
        Frame([&](pm::Device& device) { EXPECT_TRUE(device.SubmitDrawItem(item)); });
    ASSERT_NE(grab, nullptr);
    EXPECT_EQ(At(*grab, 19, 2), 0xFF00FF00u);
    EXPECT_EQ(At(*grab, 3, 2), kBlack);
}

// Sets made, filled and dropped on a loader thread: drawn on the context thread from their CPU
// copies, their GL names deleted at the next frame there.
TEST_F(GLDeviceTest, SetsOfALoaderThread)
{
    AFL2_REQUIRE_GL(16, 16);
    Device().SetView(PixelView(16, 16));
    const pm::Shader* shader = Device().GetShader("rendersimple_notex");
    ASSERT_NE(shader, nullptr);
    std::unique_ptr<pm::VertexBuffer> vertices;
    std::thread loader(
        [&]
        {
            EXPECT_FALSE(pm::gl::IsContextThread());
            vertices = Device().CreateVertexBuffer({{pm::kElementPosition, pm::kDataFloat3, 0},
                                                    {pm::kElementDiffuse, pm::kDataBytes4, 0}},
                                                   12);
            pm::Texture::LockResult lock;
            ASSERT_TRUE(vertices && vertices->LockAll(lock));
            // The quad both ways round, so it shows whichever side the technique culls.
            const float corners[12][2] = {{0, 0}, {8, 0}, {0, 8}, {0, 8}, {8, 0}, {8, 8},
                                          {0, 0}, {0, 8}, {8, 0}, {0, 8}, {8, 8}, {8, 0}};
            for (int32_t i = 0; i < 12; ++i)
            {
                const float position[3] = {corners[i][0], corners[i][1], 0.5f};
                const uint32_t colour = 0xFF00FF00u;
                std::memcpy(lock.data + i * lock.rowPitch, position, sizeof(position));
                std::memcpy(lock.data + i * lock.rowPitch + 12, &colour, 4);
            }
            vertices->Unlock();
            EXPECT_EQ(vertices->GetGLName(), 0u);  // no GL off the context thread
        });
    loader.join();
    ASSERT_NE(vertices, nullptr);

    pm::DrawItem item;
    item.shader = shader;
    item.technique = Key("default");
    item.vertices = vertices.get();
    item.count = 12;
    std::unique_ptr<Grab> grab =
        Frame([&](pm::Device& device) { EXPECT_TRUE(device.SubmitDrawItem(item)); });
    ASSERT_NE(grab, nullptr);
    EXPECT_EQ(At(*grab, 4, 4), 0xFF00FF00u);
    EXPECT_EQ(At(*grab, 12, 12), kBlack);
    const GLuint name = vertices->GetGLName();
    ASSERT_NE(name, 0u);
    EXPECT_TRUE(glIsBuffer(name));
    std::thread dropper([&] { vertices.reset(); });
    dropper.join();
    EXPECT_TRUE(glIsBuffer(name));  // not yet: deleted on the context thread
    grab = Frame([](pm::Device&) {});
    EXPECT_FALSE(glIsBuffer(name));
}

// A set that outlives its device is drawn by the next one: its GL name is made afresh under the
// new context, not taken for one of that context's names.
TEST_F(GLDeviceTest, SetsOutliveTheirContext)
{
    AFL2_REQUIRE_GL(16, 16);
    std::unique_ptr<pm::VertexBuffer> vertices = Device().CreateVertexBuffer(
        {{pm::kElementPosition, pm::kDataFloat3, 0}, {pm::kElementDiffuse, pm::kDataBytes4, 0}}, 6);
    ASSERT_NE(vertices, nullptr);
    pm::Texture::LockResult lock;
    ASSERT_TRUE(vertices->LockAll(lock));
    const float corners[6][2] = {{0, 0}, {16, 0}, {0, 16}, {0, 16}, {16, 0}, {16, 16}};
    for (int32_t i = 0; i < 6; ++i)
    {
        const float position[3] = {corners[i][0], corners[i][1], 0.5f};
        const uint32_t colour = 0xFFFFFF00u;
        std::memcpy(lock.data + i * lock.rowPitch, position, sizeof(position));
        std::memcpy(lock.data + i * lock.rowPitch + 12, &colour, 4);
    }
    vertices->Unlock();
    for (int32_t run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run);
        if (run == 1)
        {
            std::string reason;
            ASSERT_TRUE(testsupport::StartTestDevice(true, 16, 16, reason)) << reason;
            // A buffer of the new context that the old name would hit.
            GLuint other = 0;
            glCreateBuffers(1, &other);
            glDeleteBuffers(1, &other);
        }
        Device().SetView(PixelView(16, 16));
        pm::DrawItem item;
        item.shader = Device().GetShader("ui");
        ASSERT_NE(item.shader, nullptr);
        item.technique = Key("default");
        item.vertices = vertices.get();
        item.count = 6;
        const std::unique_ptr<Grab> grab =
            Frame([&](pm::Device& device) { EXPECT_TRUE(device.SubmitDrawItem(item)); });
        ASSERT_NE(grab, nullptr);
        EXPECT_EQ(At(*grab, 8, 8), 0xFFFFFF00u);
    }
}

// Without the "ui" shader the immediate draws are refused, traced once.
TEST_F(GLDeviceTest, ImmediateDrawsWithoutTheirShader)
{
    testsupport::TempFolder empty;
    ASSERT_TRUE(fs::FilePath::AddAlias("DATA", "empty", empty.Path(), 100));
    pm::ShaderDatabase::Instance().Unload();
    testsupport::TraceCapture trace("no \"ui\" shader");
    std::string reason;
    const bool started = testsupport::StartTestDevice(true, 8, 8, reason);
    if (started)
    {
        ASSERT_TRUE(Device().BeginScene());
        const std::vector<pm::ImmediateVertex> quad = Quad(0, 0, 8, kWhite);
        for (int32_t i = 0; i < 2; ++i)
        {
            EXPECT_FALSE(Device().DrawImmediate(nullptr, Key("default"), pm::kPrimitiveTriangleList,
                                                quad.data(), 6));
        }
        Device().EndScene();
        EXPECT_EQ(trace.Count(), 1u);
        EXPECT_EQ(Device().GetCallCounts().refusedDraws, 2);
        testsupport::StopTestDevice();
    }
    fs::FilePath::RemoveAlias("DATA", "empty");
    pm::ShaderDatabase::Instance().Unload();  // the next test reads the real shaders
    if (!started)
    {
        GTEST_SKIP() << reason;
    }
}

// A mode change calls kinds 3 and 4 once each and makes the frame at the new size.
TEST_F(GLDeviceTest, ModeChangeRemakesTheFrame)
{
    AFL2_REQUIRE_GL(40, 30);
    std::vector<int32_t> kinds;
    Device().AddModeCallback([&](int32_t kind) { kinds.push_back(kind); });
    pm::ModeSettings mode = Device().GetMode();
    mode.width = 24;
    mode.height = 10;
    ASSERT_TRUE(Device().SetMode(mode));
    EXPECT_EQ(kinds, (std::vector<int32_t>{pm::kModeChangeBefore, pm::kModeChangeAfter}));
    const std::unique_ptr<Grab> grab = Frame([](pm::Device&) {}, 0xFF336699u);
    ASSERT_NE(grab, nullptr);
    EXPECT_EQ(grab->width, 24);
    EXPECT_EQ(grab->height, 10);
    EXPECT_EQ(grab->pixels, std::vector<uint32_t>(240, 0xFF336699u));
    mode.width = pm::Device::kMaxFrameSide + 1;
    EXPECT_FALSE(Device().SetMode(mode));
    EXPECT_EQ(kinds.size(), 2u);
}
}  // namespace

// An occlusion query over a square in front of the camera passes; over one behind a nearer
// full-frame square it does not. The answer is taken when GL has it, never waited for. The
// texture side limit is GL's within the texture limit.
TEST_F(GLDeviceTest, OcclusionQueriesAndMaxTextureSide)
{
    AFL2_REQUIRE_GL(32, 32);
    const int32_t maxSide = Device().GetMaxTextureSide();
    EXPECT_GT(maxSide, 0);
    EXPECT_LE(maxSide, pm::Texture::kMaxSide);

    Device().SetView(PixelView(32, 32));
    const pm::Shader* shader = Device().GetShader("rendersimple_notex");
    ASSERT_NE(shader, nullptr);
    // Three squares (12 vertices): the full frame at depth 0.5, a small one at 0.2 (in front)
    // and a small one at 0.8 (behind it); each drawn in both windings.
    std::unique_ptr<pm::VertexBuffer> vertices = Device().CreateVertexBuffer(
        {{pm::kElementPosition, pm::kDataFloat3, 0}, {pm::kElementDiffuse, pm::kDataBytes4, 0}},
        12);
    std::unique_ptr<pm::IndexBuffer> indices = Device().CreateIndexBuffer(36);
    ASSERT_TRUE(vertices && indices);
    pm::Texture::LockResult lock;
    ASSERT_TRUE(vertices->LockAll(lock));
    const float squares[3][3] = {{0, 32, 0.5f}, {8, 16, 0.2f}, {8, 16, 0.8f}};  // x0, x1, z
    for (int32_t s = 0; s < 3; ++s)
    {
        const float x0 = squares[s][0];
        const float x1 = squares[s][1];
        const float corners[4][3] = {{x0, x0, squares[s][2]},
                                     {x1, x0, squares[s][2]},
                                     {x0, x1, squares[s][2]},
                                     {x1, x1, squares[s][2]}};
        for (int32_t i = 0; i < 4; ++i)
        {
            const uint32_t colour = 0xFF00FF00u;
            uint8_t* vertex = lock.data + (s * 4 + i) * lock.rowPitch;
            std::memcpy(vertex, corners[i], sizeof(corners[i]));
            std::memcpy(vertex + 12, &colour, 4);
        }
    }
    vertices->Unlock();
    ASSERT_TRUE(indices->Lock(lock));
    uint16_t quadIndices[36];
    const uint16_t quad[12] = {0, 1, 2, 2, 1, 3, 0, 2, 1, 2, 3, 1};
    for (int32_t s = 0; s < 3; ++s)
    {
        for (int32_t i = 0; i < 12; ++i)
        {
            quadIndices[s * 12 + i] = static_cast<uint16_t>(quad[i] + s * 4);
        }
    }
    std::memcpy(lock.data, quadIndices, sizeof(quadIndices));
    indices->Unlock();
    auto square = [&](int32_t s)
    {
        pm::DrawItem item;
        item.shader = shader;
        item.technique = Key("default");
        item.vertices = vertices.get();
        item.indices = indices.get();
        item.first = s * 12;
        item.count = 12;
        return item;
    };

    std::unique_ptr<pm::OcclusionQuery> inFront = Device().CreateOcclusionQuery();
    std::unique_ptr<pm::OcclusionQuery> behind = Device().CreateOcclusionQuery();
    ASSERT_TRUE(inFront && behind);
    const std::unique_ptr<Grab> grab = Frame(
        [&](pm::Device& device)
        {
            EXPECT_TRUE(device.SubmitDrawItem(square(0)));
            ASSERT_TRUE(device.BeginOcclusionQuery(*inFront));
            EXPECT_FALSE(device.BeginOcclusionQuery(*behind));  // one at a time
            EXPECT_TRUE(device.SubmitDrawItem(square(1)));
            device.EndOcclusionQuery(*inFront);
            ASSERT_TRUE(device.BeginOcclusionQuery(*behind));
            EXPECT_TRUE(device.SubmitDrawItem(square(2)));
            device.EndOcclusionQuery(*behind);
        });
    ASSERT_NE(grab, nullptr);
    const std::pair<pm::OcclusionQuery*, bool> expected[] = {{inFront.get(), true},
                                                             {behind.get(), false}};
    // Asked again until GL has the answer (the device never waits for it).
    auto answer = [&](pm::OcclusionQuery& query, bool& passed)
    {
        for (int32_t attempt = 0; attempt < 100; ++attempt)
        {
            if (Device().GetOcclusionQueryResult(query, passed))
            {
                return true;
            }
            glFinish();
        }
        return false;
    };
    for (const auto& [query, visible] : expected)
    {
        SCOPED_TRACE(visible);
        bool passed = !visible;
        ASSERT_TRUE(answer(*query, passed));
        EXPECT_EQ(passed, visible);
        EXPECT_FALSE(query->IsPending());
    }

    // Under the next context the query is made afresh (its old name is gone with its context).
    std::string reason;
    ASSERT_TRUE(testsupport::StartTestDevice(true, 32, 32, reason)) << reason;
    Device().SetView(PixelView(32, 32));
    shader = Device().GetShader("rendersimple_notex");
    ASSERT_NE(shader, nullptr);
    Frame(
        [&](pm::Device& device)
        {
            ASSERT_TRUE(device.BeginOcclusionQuery(*behind));
            EXPECT_TRUE(device.SubmitDrawItem(square(2)));
            device.EndOcclusionQuery(*behind);
        });
    bool passed = false;
    EXPECT_TRUE(answer(*behind, passed));
    EXPECT_TRUE(passed);  // nothing in front of it this time
}
