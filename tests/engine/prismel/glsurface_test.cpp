// Off-screen drawing on the GL device: formats drawn into and read back, depth textures
// sampled with compare mode, the stencil colour passes, wireframe, the samples statistics,
// typed globals uploaded to programs and shared includes. Skipped without an EGL device.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/prismel/device.h"
#include "engine/prismel/gl/glcontext.h"
#include "engine/prismel/gl/glheaders.h"
#include "engine/prismel/gl/glprogram.h"
#include "engine/prismel/rendersurface.h"
#include "engine/prismel/shader.h"
#include "engine/prismel/shaderglobals.h"
#include "engine/prismel/shadermanifest.h"
#include "support/renderdevice.h"
#include "support/tempfolder.h"

namespace
{
using Grab = pm::Device::FrameGrab;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

Dictionary::Key Key(const char* text)
{
    return Dictionary::Instance().GetKey(text);
}

// Programs of a test shader folder: a full-screen triangle at the depth of the global
// "test_depth", coloured by "test_colour"; the compare program reads the shadow map through two
// nested includes; "loop" includes a file that includes it back; "missing" names an absent file.
constexpr const char* kManifest = R"(
shaders = {
    { name = "flat", techniques = { { name = "default", vertex = "full.vert",
      fragment = "flat.frag", cull = "none" } } },
    { name = "compare", techniques = { { name = "default", vertex = "full.vert",
      fragment = "compare.frag", depth_test = false, depth_write = false, cull = "none" } } },
    { name = "loop", techniques = { { name = "default", vertex = "full.vert",
      fragment = "loop.frag", cull = "none" } } },
    { name = "missing", techniques = { { name = "default", vertex = "full.vert",
      fragment = "missing.frag", cull = "none" } } },
    { name = "shared", techniques = { { name = "default", vertex = "full.vert",
      fragment = "shared.frag", depth_test = false, depth_write = false, cull = "none" } } },
    { name = "globals", techniques = { { name = "default", vertex = "full.vert",
      fragment = "globals.frag", depth_test = false, depth_write = false, cull = "none" } } },
}
)";

constexpr const char* kFullVert = R"(#version 450 core
uniform float test_depth;
const vec2 corners[3] = vec2[3](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
void main() { gl_Position = vec4(corners[gl_VertexID], test_depth, 1.0); }
)";
constexpr const char* kFlatFrag = R"(#version 450 core
uniform vec4 test_colour;
layout(location = 0) out vec4 colour;
void main() { colour = test_colour; }
)";
constexpr const char* kCompareFrag = R"(#version 450 core
#include "outer.glsl"
layout(location = 0) out vec4 colour;
void main() { colour = vec4(vec3(Lit(gl_FragCoord.xy / 32.0)), 1.0); }
)";
constexpr const char* kOuter = R"(#include "inner.glsl"
float Lit(vec2 uv) { return texture(ShadowTextureNear, vec3(uv, Reference())); }
)";
constexpr const char* kInner = R"(uniform sampler2DShadow ShadowTextureNear;
uniform float test_reference;
float Reference() { return test_reference; }
)";
constexpr const char* kLoopFrag = R"(#version 450 core
#include "back.glsl"
layout(location = 0) out vec4 colour;
void main() { colour = vec4(1.0); }
)";
constexpr const char* kBack = R"(#include "loop.frag"
)";
constexpr const char* kMissingFrag = R"(#version 450 core
#include "absent.glsl"
layout(location = 0) out vec4 colour;
void main() { colour = vec4(1.0); }
)";

// Pixel i of the first row shows, in red, the value check i reads.
constexpr const char* kGlobalsFrag = R"(#version 450 core
uniform int test_int;
uniform vec2 test_vec2;
uniform vec3 test_vec3;
uniform mat4 test_matrix;
uniform bool test_flag;
layout(location = 0) out vec4 colour;
void main()
{
    const int i = int(gl_FragCoord.x);
    float v = 0.0;
    if (i == 0) v = float(test_int) / 255.0;
    if (i == 1) v = test_vec2.y;
    if (i == 2) v = test_vec3.z;
    if (i == 3) v = test_matrix[2][1];  // row 2 (the image of z), its y
    if (i == 4) v = test_flag ? 1.0 : 0.0;
    colour = vec4(v, 0.0, 0.0, 1.0);
}
)";

// The shared include of our shader folder: red the shadow term of the point under the pixel
// (x, y across -1 .. 1, depth 0.5, normal up), green the fog term at the distance 2.
constexpr const char* kSharedFrag = R"(#version 450 core
#include "shadowfog.glsl"
layout(location = 0) out vec4 colour;
void main()
{
    const vec3 position = vec3(gl_FragCoord.xy / 16.0 - 1.0, 0.5);
    colour = vec4(afl2ShadowTerm(position, vec3(0.0, 1.0, 0.0)), afl2FogTerm(2.0), 0.0, 1.0);
}
)";

class GLSurfaceTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (pm::Device* device = pm::Device::Instance(); device != nullptr && device->IsGL())
        {
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        }
        testsupport::StopTestDevice();
        pm::ShaderDatabase::Instance().Unload();
        pm::ShaderGlobals::Reset();
    }

    static pm::Device& Device() { return *pm::Device::Instance(); }

    // A 32 x 32 depth texture to draw casters into and sample with compare mode.
    static std::unique_ptr<pm::RenderTexture> MakeShadowMap()
    {
        pm::RenderTextureDesc desc;
        desc.width = 32;
        desc.height = 32;
        desc.format = pm::kSurfaceDepth;
        desc.name = "shadow map";
        return Device().CreateRenderTexture(desc);
    }

    // The test programs in place of the device's shaders; their globals declared.
    void InstallTestShaders()
    {
        m_folder.Write("full.vert", kFullVert);
        m_folder.Write("flat.frag", kFlatFrag);
        m_folder.Write("compare.frag", kCompareFrag);
        m_folder.Write("outer.glsl", kOuter);
        m_folder.Write("inner.glsl", kInner);
        m_folder.Write("loop.frag", kLoopFrag);
        m_folder.Write("back.glsl", kBack);
        m_folder.Write("missing.frag", kMissingFrag);
        m_folder.Write("globals.frag", kGlobalsFrag);
        m_folder.Write("shared.frag", kSharedFrag);
        const char* root = std::getenv("AFL2_SOURCE_DIR");
        ASSERT_NE(root, nullptr);
        std::ifstream include(std::string(root) + "/data/GameAssets/Data/Shaders/shadowfog.glsl");
        std::stringstream text;
        text << include.rdbuf();
        ASSERT_FALSE(text.str().empty());
        m_folder.Write("shadowfog.glsl", text.str());
        pm::ShaderManifest manifest;
        std::string key;
        std::string error;
        ASSERT_TRUE(pm::ShaderManifest::Parse(kManifest, "=surfaces", manifest, key, error))
            << key << ": " << error;
        pm::ShaderDatabase::Instance().Assign(manifest, m_folder.Path());
        ASSERT_TRUE(pm::ShaderGlobals::Declare("test_depth", pm::ShaderGlobals::kTypeFloat));
        ASSERT_TRUE(pm::ShaderGlobals::Declare("test_colour", pm::ShaderGlobals::kTypeVector4));
        ASSERT_TRUE(pm::ShaderGlobals::Declare("test_reference", pm::ShaderGlobals::kTypeFloat));
    }

    // Draws the full-screen triangle with the test shader into what is bound, over the
    // width x height viewport.
    static bool DrawFull(const char* shader, int32_t width, int32_t height)
    {
        const pm::Shader* found = pm::ShaderDatabase::Instance().FindShader(Key(shader));
        if (found == nullptr || !pm::gl::BindTechnique(*found, Key("default"), nullptr, nullptr))
        {
            return false;
        }
        glViewport(0, 0, width, height);
        GLuint array = 0;
        glCreateVertexArrays(1, &array);
        glBindVertexArray(array);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
        glDeleteVertexArrays(1, &array);
        pm::gl::ForgetBindings();
        return true;
    }

    // Two triangles over clip-space x0 .. x1, y0 .. y1 (y up) in the colour.
    static std::vector<pm::ImmediateVertex> Quad(float x0, float y0, float x1, float y1,
                                                 uint32_t colour)
    {
        const pm::ImmediateVertex a{x0, y1, 0.5f, colour, 0, 0};
        const pm::ImmediateVertex b{x1, y1, 0.5f, colour, 1, 0};
        const pm::ImmediateVertex c{x0, y0, 0.5f, colour, 0, 1};
        const pm::ImmediateVertex d{x1, y0, 0.5f, colour, 1, 1};
        return {a, b, c, c, b, d};
    }

    static bool DrawQuad(const std::vector<pm::ImmediateVertex>& quad)
    {
        return Device().DrawImmediate(nullptr, Key("default"), pm::kPrimitiveTriangleList,
                                      quad.data(), static_cast<int32_t>(quad.size()));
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
            if (std::abs(static_cast<int32_t>((a >> shift) & 0xFF) -
                         static_cast<int32_t>((b >> shift) & 0xFF)) > tolerance)
            {
                return false;
            }
        }
        return true;
    }

    testsupport::TempFolder m_folder;
};

// Each colour format is drawn into (cleared) and read back; targets through a resolve into a
// texture. Depth formats make complete depth-only bindings. Clear keeps clearing the frame.
TEST_F(GLSurfaceTest, FormatsClearAndReadBack)
{
    AFL2_REQUIRE_GL(16, 16);
    constexpr uint32_t kColour = 0xFF336699u;
    ASSERT_TRUE(Device().BeginScene());
    Device().Clear(pm::kClearColour, kBlack, 1.0f, 0);
    for (int32_t format : {pm::kSurfaceRGBA8Texture, pm::kSurfaceRGBA16FTexture, pm::kSurfaceR32F})
    {
        pm::RenderTextureDesc desc;
        desc.width = 8;
        desc.height = 4;
        desc.format = format;
        desc.name = "colour";
        std::unique_ptr<pm::RenderTexture> texture = Device().CreateRenderTexture(desc);
        ASSERT_NE(texture, nullptr) << format;
        pm::RenderSurface* colour[] = {texture->GetSurface()};
        ASSERT_TRUE(Device().SetRenderTargets(colour, 1, nullptr)) << format;
        Device().ClearTargets(pm::kClearColour, kColour, 1.0f, 0);
        Grab grab;
        ASSERT_TRUE(Device().ReadRenderTexture(*texture, grab)) << format;
        ASSERT_EQ(grab.pixels.size(), 32u);
        // R32F keeps red only (green and blue 0, alpha 1).
        const uint32_t expected = format == pm::kSurfaceR32F ? 0xFF330000u : kColour;
        EXPECT_TRUE(Near(grab.pixels[31], expected, 1)) << format << std::hex << grab.pixels[31];
    }
    for (int32_t format : {pm::kSurfaceRGBA8, pm::kSurfaceRGBA16F})
    {
        pm::RenderTargetDesc desc;
        desc.width = 8;
        desc.height = 4;
        desc.format = format;
        std::unique_ptr<pm::RenderSurface> target = Device().CreateRenderTarget(desc);
        std::unique_ptr<pm::RenderSurface> depth =
            Device().CreateDepthStencilSurface(8, 4, pm::kSurfaceD24S8, false);
        ASSERT_TRUE(target && depth) << format;
        pm::RenderSurface* colour[] = {target.get()};
        ASSERT_TRUE(Device().SetRenderTargets(colour, 1, depth.get()));
        Device().ClearTargets(pm::kClearColour | pm::kClearDepth | pm::kClearStencil, kColour, 1.0f,
                              0);
        pm::RenderTextureDesc copyDesc;
        copyDesc.width = 8;
        copyDesc.height = 4;
        copyDesc.name = "copy";
        std::unique_ptr<pm::RenderTexture> copy = Device().CreateRenderTexture(copyDesc);
        ASSERT_TRUE(Device().ResolveInto(*target, *copy));
        Grab grab;
        ASSERT_TRUE(Device().ReadRenderTexture(*copy, grab));
        EXPECT_TRUE(Near(grab.pixels[0], kColour, 1)) << format << std::hex << grab.pixels[0];
    }
    for (int32_t format : {pm::kSurfaceDepth, pm::kSurfaceD24S8, pm::kSurfaceD16})
    {
        pm::RenderTextureDesc desc;
        desc.width = 32;
        desc.height = 32;
        desc.format = format;
        desc.name = "depth";
        std::unique_ptr<pm::RenderTexture> depth = Device().CreateRenderTexture(desc);
        ASSERT_NE(depth, nullptr) << format;
        EXPECT_TRUE(Device().SetRenderTargets(nullptr, 0, depth->GetSurface())) << format;
        Device().ClearTargets(pm::kClearDepth, 0, 1.0f, 0);
        Grab grab;
        EXPECT_FALSE(Device().ReadRenderTexture(*depth, grab));  // depth is not read back
    }
    // The frame is cleared while a target is bound; then drawn into again.
    Device().Clear(pm::kClearColour, kWhite, 1.0f, 0);
    ASSERT_TRUE(Device().SetRenderTargets(nullptr, 0, nullptr));
    Device().EndScene();
    std::unique_ptr<Grab> frame = Device().GrabScreen();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(At(*frame, 8, 8), kWhite);
}

// A depth texture drawn into and sampled with compare mode: shadowed where the caster is nearer
// than the reference, lit elsewhere. The program reaches the map and the reference through
// typed globals declared in two nested includes.
TEST_F(GLSurfaceTest, DepthCompareShadowsWhereTheCasterIs)
{
    AFL2_REQUIRE_GL(32, 32);
    InstallTestShaders();
    std::unique_ptr<pm::RenderTexture> map = MakeShadowMap();
    ASSERT_NE(map, nullptr);

    ASSERT_TRUE(Device().BeginScene());
    ASSERT_TRUE(Device().SetRenderTargets(nullptr, 0, map->GetSurface()));
    Device().ClearTargets(pm::kClearDepth, 0, 1.0f, 0);
    // The caster over the left half at depth 0.25.
    ASSERT_TRUE(pm::ShaderGlobals::SetFloat("test_depth", 0.25f));
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 16, 32);
    ASSERT_TRUE(DrawFull("flat", 32, 32)) << pm::gl::GetLastProgramError();
    glDisable(GL_SCISSOR_TEST);

    ASSERT_TRUE(Device().SetRenderTargets(nullptr, 0, nullptr));
    Device().Clear(pm::kClearColour, 0xFF808080u, 1.0f, 0);
    ASSERT_TRUE(pm::ShaderGlobals::SetTexture("ShadowTextureNear", map->GetTexture()));
    ASSERT_TRUE(pm::ShaderGlobals::SetFloat("test_reference", 0.5f));
    ASSERT_TRUE(DrawFull("compare", 32, 32)) << pm::gl::GetLastProgramError();
    Device().EndScene();
    std::unique_ptr<Grab> grab = Device().GrabScreen();
    ASSERT_NE(grab, nullptr);
    EXPECT_EQ(At(*grab, 4, 16), kBlack);   // behind the caster
    EXPECT_EQ(At(*grab, 28, 16), kWhite);  // open
}

// Includes: each file once (a loop stops), a missing one refuses the program with its name.
TEST_F(GLSurfaceTest, IncludesOnceAndMissingRefused)
{
    AFL2_REQUIRE_GL(8, 8);
    InstallTestShaders();
    const pm::Shader* loop = pm::ShaderDatabase::Instance().FindShader(Key("loop"));
    const pm::Shader* missing = pm::ShaderDatabase::Instance().FindShader(Key("missing"));
    ASSERT_TRUE(loop && missing);
    EXPECT_NE(pm::gl::GetProgram(*loop, Key("default")), 0u) << pm::gl::GetLastProgramError();
    EXPECT_EQ(pm::gl::GetProgram(*missing, Key("default")), 0u);
    EXPECT_NE(pm::gl::GetLastProgramError().find("absent.glsl"), std::string::npos)
        << pm::gl::GetLastProgramError();
}

// Units write stencil 1 over the left half; the "self" colour pass then draws there only.
TEST_F(GLSurfaceTest, StencilPassDrawsWhereTheStencilIsSet)
{
    AFL2_REQUIRE_GL(32, 32);
    ASSERT_TRUE(Device().BeginScene());
    Device().Clear(pm::kClearColour | pm::kClearDepth | pm::kClearStencil, kBlack, 1.0f, 0);
    pm::StencilState write;
    write.enabled = true;
    write.compare = 7;
    write.reference = 1;
    write.passOp = 2;  // replace
    Device().SetStencilState(write);
    ASSERT_TRUE(DrawQuad(Quad(-1, -1, 0, 1, kBlack)));
    Device().SetStencilState(pm::StencilState{});

    const pm::Shader* self = Device().GetShader("stencil_colour_self");
    const pm::Shader* enemy = Device().GetShader("stencil_colour_enemy");
    ASSERT_TRUE(self && enemy);
    EXPECT_EQ(self->FindTechnique(Key("default"))->state.stencilEqual, 1);
    pm::VertexElement elements[] = {{pm::kElementPosition, pm::kDataFloat3, 0},
                                    {pm::kElementDiffuse, pm::kDataBytes4, 0},
                                    {pm::kElementTexCoord0, pm::kDataFloat2, 0}};
    std::unique_ptr<pm::VertexBuffer> vertices = Device().CreateVertexBuffer(
        std::vector<pm::VertexElement>(std::begin(elements), std::end(elements)), 6);
    ASSERT_NE(vertices, nullptr);
    const std::vector<pm::ImmediateVertex> quad = Quad(-1, -1, 1, 1, kWhite);
    ASSERT_EQ(vertices->GetStride(), static_cast<int32_t>(sizeof(pm::ImmediateVertex)));
    pm::Texture::LockResult lock;
    ASSERT_TRUE(vertices->LockAll(lock));
    std::memcpy(lock.data, quad.data(), quad.size() * sizeof(pm::ImmediateVertex));
    vertices->Unlock();
    pm::DrawItem item;
    item.technique = Key("default");
    item.vertices = vertices.get();
    item.count = 6;
    item.shader = enemy;  // stencil 3: nowhere
    ASSERT_TRUE(Device().SubmitDrawItem(item));
    item.shader = self;  // stencil 1: the left half
    ASSERT_TRUE(Device().SubmitDrawItem(item));
    Device().EndScene();
    std::unique_ptr<Grab> grab = Device().GrabScreen();
    ASSERT_NE(grab, nullptr);
    EXPECT_EQ(At(*grab, 4, 16), kWhite);
    EXPECT_EQ(At(*grab, 28, 16), kBlack);
}

// Wireframe draws the triangles' edges only; the statistics block counts each shader's
// samples (a quad of known size), in the order first drawn.
TEST_F(GLSurfaceTest, WireframeAndStatistics)
{
    AFL2_REQUIRE_GL(32, 32);
    ASSERT_TRUE(Device().BeginScene());
    Device().Clear(pm::kClearColour | pm::kClearDepth, kBlack, 1.0f, 0);
    Device().SetWireframe(true);
    ASSERT_TRUE(DrawQuad(Quad(-1, -1, 1, 1, kWhite)));
    Device().SetWireframe(false);
    Device().EndScene();
    std::unique_ptr<Grab> grab = Device().GrabScreen();
    ASSERT_NE(grab, nullptr);
    EXPECT_EQ(At(*grab, 20, 6), kBlack);  // inside a triangle, off its edges
    EXPECT_EQ(Device().GetSurfaceCallCounts().wireframeChanges, 2);

    const int32_t block = Device().CreateStatisticsBlock();
    ASSERT_TRUE(Device().BeginScene());
    Device().Clear(pm::kClearColour | pm::kClearDepth, kBlack, 1.0f, 0);
    ASSERT_TRUE(DrawQuad(Quad(-1, -1, 1, 1, kWhite)));  // outside the block
    ASSERT_TRUE(Device().BeginStatisticsBlock(block));
    ASSERT_TRUE(DrawQuad(Quad(-1, -1, -0.5f, -0.5f, kWhite)));  // 8 x 8 pixels
    ASSERT_TRUE(DrawQuad(Quad(0, 0, 0.25f, 0.25f, kWhite)));    // 4 x 4
    std::vector<pm::ShaderPixelCount> counts;
    ASSERT_TRUE(Device().EndStatisticsBlock(block, counts));
    Device().EndScene();
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0].shader, "ui");
    EXPECT_EQ(counts[0].pixels, 80u);
}

// Every type of global reaches the program by its name; matrices row-major as the device's.
TEST_F(GLSurfaceTest, TypedGlobalsReachThePrograms)
{
    AFL2_REQUIRE_GL(8, 2);
    InstallTestShaders();
    using Globals = pm::ShaderGlobals;
    ASSERT_TRUE(Globals::Declare("test_int", Globals::kTypeInt));
    ASSERT_TRUE(Globals::Declare("test_vec2", Globals::kTypeVector2));
    ASSERT_TRUE(Globals::Declare("test_vec3", Globals::kTypeVector3));
    ASSERT_TRUE(Globals::Declare("test_matrix", Globals::kTypeMatrix));
    ASSERT_TRUE(Globals::Declare("test_flag", Globals::kTypeBool));
    const float vec2[2] = {0.9f, 0.4f};
    const float vec3[3] = {0.9f, 0.9f, 0.6f};
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    matrix[2 * 4 + 1] = 0.2f;  // row 2, column 1
    matrix[1 * 4 + 2] = 0.8f;  // what a transposed upload would read
    ASSERT_TRUE(Globals::SetInt("test_int", 77));
    ASSERT_TRUE(Globals::SetFloats("test_vec2", vec2, 2));
    ASSERT_TRUE(Globals::SetFloats("test_vec3", vec3, 3));
    ASSERT_TRUE(Globals::SetMatrix("test_matrix", matrix));
    ASSERT_TRUE(Globals::SetBool("test_flag", true));

    ASSERT_TRUE(Device().BeginScene());
    Device().Clear(pm::kClearColour, kBlack, 1.0f, 0);
    ASSERT_TRUE(DrawFull("globals", 8, 2)) << pm::gl::GetLastProgramError();
    Device().EndScene();
    std::unique_ptr<Grab> grab = Device().GrabScreen();
    ASSERT_NE(grab, nullptr);
    const int expected[] = {77, 102, 153, 51, 255};
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        EXPECT_NEAR(static_cast<int>((grab->pixels[i] >> 16) & 0xFFu), expected[i], 1)
            << "check " << i;
    }

    // A changed value is uploaded at the next bind.
    ASSERT_TRUE(Globals::SetBool("test_flag", false));
    ASSERT_TRUE(Device().BeginScene());
    ASSERT_TRUE(DrawFull("globals", 8, 2));
    Device().EndScene();
    grab = Device().GrabScreen();
    ASSERT_NE(grab, nullptr);
    EXPECT_EQ((grab->pixels[4] >> 16) & 0xFFu, 0u);
}

// The shared include: with shadows off and fog (0, 0) both terms are 1; with shadows on the map
// shadows the left half down to "g_shadow_intensity", the light a shadow leaves; the fog thins
// the surface by exp(-density * beyond).
TEST_F(GLSurfaceTest, SharedIncludeShadowAndFogTerms)
{
    AFL2_REQUIRE_GL(32, 32);
    InstallTestShaders();
    std::unique_ptr<pm::RenderTexture> map = MakeShadowMap();
    ASSERT_NE(map, nullptr);
    // The map's texture space from the frame's (-1 .. 1): u = x / 2 + 1/2, v = 1/2 - y / 2.
    const float toMap[16] = {0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0, 1};
    ASSERT_TRUE(pm::ShaderGlobals::SetMatrix("ShadowVPMatrix", toMap));
    ASSERT_TRUE(pm::ShaderGlobals::SetTexture("ShadowTextureNear", map->GetTexture()));

    // Draws the terms over the frame: {shadow left, shadow right, fog} as 0 .. 255.
    const auto terms = [&]()
    {
        EXPECT_TRUE(Device().BeginScene());
        EXPECT_TRUE(Device().SetRenderTargets(nullptr, 0, map->GetSurface()));
        Device().ClearTargets(pm::kClearDepth, 0, 1.0f, 0);
        EXPECT_TRUE(pm::ShaderGlobals::SetFloat("test_depth", 0.25f));
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 16, 32);
        EXPECT_TRUE(DrawFull("flat", 32, 32));
        glDisable(GL_SCISSOR_TEST);
        EXPECT_TRUE(Device().SetRenderTargets(nullptr, 0, nullptr));
        EXPECT_TRUE(DrawFull("shared", 32, 32)) << pm::gl::GetLastProgramError();
        Device().EndScene();
        std::unique_ptr<Grab> grab = Device().GrabScreen();
        std::vector<int> values = {-1, -1, -1};
        if (grab)
        {
            values = {static_cast<int>((At(*grab, 4, 16) >> 16) & 0xFF),
                      static_cast<int>((At(*grab, 28, 16) >> 16) & 0xFF),
                      static_cast<int>((At(*grab, 28, 16) >> 8) & 0xFF)};
        }
        return values;
    };
    EXPECT_EQ(terms(), (std::vector<int>{255, 255, 255}));  // the defaults change nothing

    ASSERT_TRUE(pm::ShaderGlobals::SetBool("g_bShadowsEnabled", true));
    ASSERT_TRUE(pm::ShaderGlobals::SetFloat("g_shadow_intensity", 0.0f));
    EXPECT_EQ(terms(), (std::vector<int>{0, 255, 255}));
    ASSERT_TRUE(pm::ShaderGlobals::SetFloat("g_shadow_intensity", 1.0f));
    EXPECT_EQ(terms(), (std::vector<int>{255, 255, 255}));  // shadows of intensity 0
    ASSERT_TRUE(pm::ShaderGlobals::SetFloat("g_shadow_intensity", 0.5f));
    // Linear fog from 1 to 5 units: (1 / 4, -1 / 4) leaves three quarters at 2 units.
    const float fog[2] = {0.25f, -0.25f};
    ASSERT_TRUE(pm::ShaderGlobals::SetFloats("fogConstant", fog, 2));
    const std::vector<int> half = terms();
    EXPECT_NEAR(half[0], 128, 1);
    EXPECT_EQ(half[1], 255);
    EXPECT_NEAR(half[2], 191, 1);
    ASSERT_TRUE(pm::ShaderGlobals::SetBool("g_bShadowsEnabled", false));
    EXPECT_EQ(terms()[0], 255);
}
}  // namespace
