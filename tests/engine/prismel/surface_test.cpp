// Off-screen drawing on the null device: targets, render textures and depth surfaces, binding,
// clears, resolves, read-backs, stencil and wireframe state, events, statistics blocks and the
// typed shader globals. The null device keeps records and counts.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/prismel/device.h"
#include "engine/prismel/rendersurface.h"
#include "engine/prismel/shader.h"
#include "engine/prismel/shaderglobals.h"
#include "engine/prismel/shadermanifest.h"
#include "support/renderdevice.h"

namespace
{
// Checks the drawing device's off-screen features against exact call counts, returned values and
// the order of callbacks, with no pixels produced. Every fixture test starts its own null device
// with a 64 by 32 frame, so the counters it compares belong to that test alone. A test body makes
// surfaces, binds or draws with them, then reads the counters back; its local surfaces are
// released before the device stops in TearDown. The read-back hook and the shader globals are
// static and would outlive the device, so TearDown clears both. The last test expands shader
// includes from an in-memory file table and needs no device.
class NullSurfaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string reason;
        // A fatal failure here skips the test body, so the bodies can use Device() without a null
        // check. TearDown still runs in that case.
        ASSERT_TRUE(testsupport::StartTestDevice(false, 64, 32, reason)) << reason;
    }
    void TearDown() override
    {
        // The hook is set through a static call and does not go with the device object. Left in
        // place, it would feed pixels to a later test that expects a read-back to be refused.
        pm::Device::SetReadBackHook(nullptr);
        testsupport::StopTestDevice();
        // Globals declared by one test, such as "test count", would otherwise still be there for
        // the next and change what Declare returns.
        pm::ShaderGlobals::Reset();
    }

    // Dereferences the current instance, so it may be used only between SetUp and the shutdown of
    // the device.
    static pm::Device& Device() { return *pm::Device::Instance(); }

    // Fields not set here keep the defaults of the descriptor, so the tests vary only size and
    // format.
    static pm::RenderTargetDesc Target(int32_t width, int32_t height,
                                       int32_t format = pm::kSurfaceRGBA8)
    {
        pm::RenderTargetDesc desc;
        desc.width = width;
        desc.height = height;
        desc.format = format;
        return desc;
    }

    static pm::RenderTextureDesc TextureDesc(int32_t width, int32_t height, int32_t format)
    {
        pm::RenderTextureDesc desc;
        desc.width = width;
        desc.height = height;
        desc.format = format;
        desc.name = "test target";
        return desc;
    }
};

TEST_F(NullSurfaceTest, CreationChecksSizeAndFormat)
{
    // The limit is asked of the device, not written as a number, so max + 1 is the first refused
    // side whatever the device reports.
    const int32_t max = Device().GetMaxTextureSide();
    struct Case
    {
        int32_t width, height, format;
        bool made;
    };
    // The three accepted rows are the colour formats at a valid size. Each refused row breaks one
    // thing, either size or format, so a failure points at the check that went wrong. A depth
    // format is refused as a colour target.
    const Case targets[] = {{16, 8, pm::kSurfaceRGBA8, true},
                            {16, 8, pm::kSurfaceRGBA16F, true},
                            {16, 8, pm::kSurfaceR32F, true},
                            {0, 0, pm::kSurfaceRGBA8, false},
                            {max + 1, 8, pm::kSurfaceRGBA8, false},
                            {16, 8, pm::kSurfaceDepth, false},
                            {16, 8, 99, false},
                            {16, 8, pm::kSurfaceNone, false}};
    for (const Case& c : targets)
    {
        EXPECT_EQ(Device().CreateRenderTarget(Target(c.width, c.height, c.format)) != nullptr,
                  c.made)
            << c.width << " x " << c.height << " format " << c.format;
    }
    // Depth formats are accepted here, unlike in the render target table above, and IsDepth must
    // then report them as depth.
    const Case textures[] = {{32, 32, pm::kSurfaceRGBA8Texture, true},
                             {32, 32, pm::kSurfaceRGBA16FTexture, true},
                             {32, 32, pm::kSurfaceDepth, true},
                             {32, 32, pm::kSurfaceD24S8, true},
                             {32, 32, pm::kSurfaceD16, true},
                             {0, 32, pm::kSurfaceDepth, false},
                             {32, max + 1, pm::kSurfaceRGBA8Texture, false},
                             {32, 32, -1, false}};
    for (const Case& c : textures)
    {
        // The texture is released at the end of each pass, yet the count checked later is still 5,
        // so the counter records creations and not live objects.
        std::unique_ptr<pm::RenderTexture> texture =
            Device().CreateRenderTexture(TextureDesc(c.width, c.height, c.format));
        ASSERT_EQ(texture != nullptr, c.made)
            << c.width << " x " << c.height << " format " << c.format;
        if (texture)
        {
            EXPECT_EQ(texture->GetWidth(), c.width);
            EXPECT_EQ(texture->IsDepth(), c.format == pm::kSurfaceDepth ||
                                              c.format == pm::kSurfaceD24S8 ||
                                              c.format == pm::kSurfaceD16);
            EXPECT_NE(texture->GetTexture(), nullptr);
        }
    }
    EXPECT_NE(Device().CreateDepthStencilSurface(16, 8, pm::kSurfaceD24S8, false), nullptr);
    EXPECT_EQ(Device().CreateDepthStencilSurface(16, 8, pm::kSurfaceRGBA8, false), nullptr);
    EXPECT_EQ(Device().CreateDepthStencilSurface(0, 8, pm::kSurfaceD24S8, false), nullptr);

    // The totals equal the accepted cases: 3 of 8 targets, 5 of 8 textures and 1 of 3 depth
    // surfaces. Refused calls add nothing, and neither do the device's own frame surfaces.
    const pm::SurfaceCallCounts counts = Device().GetSurfaceCallCounts();
    EXPECT_EQ(counts.renderTargetsCreated, 3);
    EXPECT_EQ(counts.renderTexturesCreated, 5);
    EXPECT_EQ(counts.depthStencilsCreated, 1);

    // Colour and depth uses exclude each other: a format in this list may back a render texture
    // but not a depth texture, and the next list is tested the other way round.
    for (int32_t format : {0, 1, 3, 5, 6})
    {
        EXPECT_TRUE(Device().IsSurfaceFormatSupported(format, pm::SurfaceUse::kRenderTexture));
        EXPECT_FALSE(Device().IsSurfaceFormatSupported(format, pm::SurfaceUse::kDepthTexture));
    }
    for (int32_t format : {4, 10, 11})
    {
        EXPECT_TRUE(Device().IsSurfaceFormatSupported(format, pm::SurfaceUse::kDepthTexture));
        EXPECT_TRUE(Device().IsSurfaceFormatSupported(format, pm::SurfaceUse::kDepthStencil));
        EXPECT_FALSE(Device().IsSurfaceFormatSupported(format, pm::SurfaceUse::kRenderTarget));
    }
    EXPECT_FALSE(Device().IsSurfaceFormatSupported(13, pm::SurfaceUse::kRenderTarget));
}

// The frame's surfaces exist with the mode and follow its size; binding a target sizes the
// whole-frame viewport to it, binding nothing returns to the frame.
TEST_F(NullSurfaceTest, FrameSurfacesAndBinding)
{
    pm::RenderSurface* frame = Device().GetFrameSurface();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(Device().GetFrameDepthStencil(), nullptr);
    // The frame takes the size given to StartTestDevice in SetUp, 64 by 32, and its depth surface
    // shares it.
    EXPECT_EQ(frame->GetWidth(), 64);
    EXPECT_EQ(Device().GetFrameDepthStencil()->GetHeight(), 32);
    EXPECT_EQ(Device().GetBoundRenderTarget(), frame);

    std::unique_ptr<pm::RenderSurface> target = Device().CreateRenderTarget(Target(16, 8));
    std::unique_ptr<pm::RenderSurface> depth =
        Device().CreateDepthStencilSurface(16, 8, pm::kSurfaceD24S8, false);
    std::unique_ptr<pm::RenderSurface> otherSize = Device().CreateRenderTarget(Target(8, 8));
    ASSERT_TRUE(target && depth && otherSize);
    // A colour and a depth surface go together when their sizes agree: 16 by 8 with 16 by 8
    // passes, 8 by 8 with 16 by 8 does not. SetRenderTargets refuses the same bad pair further
    // down.
    EXPECT_TRUE(Device().CanUseTogether(*target, depth.get()));
    EXPECT_FALSE(Device().CanUseTogether(*otherSize, depth.get()));

    pm::RenderSurface* colour[] = {target.get()};
    ASSERT_TRUE(Device().SetRenderTargets(colour, 1, depth.get()));
    EXPECT_EQ(Device().GetBoundRenderTarget(), target.get());
    int32_t viewport[4];
    Device().GetViewport(viewport);
    // Elements 2 and 3 hold width and height, which now follow the 16 by 8 target and no longer
    // the 64 by 32 frame.
    EXPECT_EQ(viewport[2], 16);
    EXPECT_EQ(viewport[3], 8);

    // Two colour targets bound together must match in size as well, even with no depth surface.
    pm::RenderSurface* mixed[] = {target.get(), otherSize.get()};
    EXPECT_FALSE(Device().SetRenderTargets(mixed, 2, nullptr));
    pm::RenderSurface* wrongDepth[] = {otherSize.get()};
    EXPECT_FALSE(Device().SetRenderTargets(wrongDepth, 1, depth.get()));
    // The array holds a single pointer, so the refusal has to come from the count of 5 before any
    // entry past the first is read.
    EXPECT_FALSE(Device().SetRenderTargets(colour, 5, nullptr));
    EXPECT_EQ(Device().GetBoundRenderTarget(), target.get());  // refusals change nothing

    // A bound target that goes leaves the frame bound.
    target.reset();
    EXPECT_EQ(Device().GetBoundRenderTarget(), frame);

    // No colour target with a depth surface is a valid binding of its own, and
    // GetBoundRenderTarget then returns null. Only when both are absent does the frame come back.
    ASSERT_TRUE(Device().SetRenderTargets(nullptr, 0, depth.get()));  // depth only
    EXPECT_EQ(Device().GetBoundRenderTarget(), nullptr);
    ASSERT_TRUE(Device().SetRenderTargets(nullptr, 0, nullptr));
    EXPECT_EQ(Device().GetBoundRenderTarget(), frame);
    // Three SetRenderTargets calls succeeded and three were refused. The fourth bind matches the
    // one other change of binding here, the return to the frame when the bound target was
    // released.
    EXPECT_EQ(Device().GetSurfaceCallCounts().targetBinds, 4);

    pm::ModeSettings mode = Device().GetMode();
    mode.width = 40;
    ASSERT_TRUE(Device().SetMode(mode));
    // A mode change resizes the frame surface in place: the pointer taken before SetMode stays
    // valid and reports the new width.
    EXPECT_EQ(Device().GetFrameSurface(), frame);
    EXPECT_EQ(frame->GetWidth(), 40);
}

// Clears, resolves and read-backs: counted on null, read through the read-back hook.
TEST_F(NullSurfaceTest, ClearResolveAndReadBack)
{
    std::unique_ptr<pm::RenderSurface> target = Device().CreateRenderTarget(Target(4, 2));
    std::unique_ptr<pm::RenderTexture> copy =
        Device().CreateRenderTexture(TextureDesc(4, 2, pm::kSurfaceRGBA8Texture));
    std::unique_ptr<pm::RenderTexture> small =
        Device().CreateRenderTexture(TextureDesc(2, 2, pm::kSurfaceRGBA8Texture));
    std::unique_ptr<pm::RenderTexture> depth =
        Device().CreateRenderTexture(TextureDesc(4, 2, pm::kSurfaceDepth));
    ASSERT_TRUE(target && copy && small && depth);

    ASSERT_TRUE(Device().BeginScene());
    // Compared as a difference, so clears made before this point do not matter.
    const int32_t clears = Device().GetCallCounts().clears;
    Device().ClearTargets(pm::kClearColour, 0xFF102030u, 1.0f, 0);
    EXPECT_EQ(Device().GetCallCounts().clears, clears + 1);
    EXPECT_EQ(Device().GetLastClear().colour, 0xFF102030u);
    Device().EndScene();
    Device().ClearTargets(pm::kClearColour, 0, 1.0f, 0);  // outside a scene: nothing
    EXPECT_EQ(Device().GetCallCounts().clears, clears + 1);

    EXPECT_TRUE(Device().ResolveInto(*target, *copy));
    // A resolve needs equal sizes, so 4 by 2 into 2 by 2 is refused. The depth texture in the next
    // check has the right size and is refused for its kind. Neither adds to the resolve count.
    EXPECT_FALSE(Device().ResolveInto(*target, *small));
    EXPECT_FALSE(Device().ResolveInto(*target, *depth));
    EXPECT_EQ(Device().GetSurfaceCallCounts().resolves, 1);

    pm::Device::FrameGrab grab;
    EXPECT_FALSE(Device().ReadRenderTexture(*copy, grab));  // no pixels without a hook
    // The hook supplies the whole grab, size and pixels together. It reports 4 by 2, so it must
    // fill 8 pixels, and index 7 read below is the last of them.
    pm::Device::SetReadBackHook(
        [](pm::Device::FrameGrab& out)
        {
            out.width = 4;
            out.height = 2;
            out.pixels.assign(8, 0xFF00FF00u);
            return true;
        });
    ASSERT_TRUE(Device().ReadRenderTexture(*copy, grab));
    EXPECT_EQ(grab.pixels.at(7), 0xFF00FF00u);
    EXPECT_FALSE(Device().ReadRenderTexture(*small, grab));  // the hook's size differs
    // The size agrees with the hook here, so this refusal comes from the texture being a depth
    // one.
    EXPECT_FALSE(Device().ReadRenderTexture(*depth, grab));
}

TEST_F(NullSurfaceTest, StencilWireframeAndPrePassState)
{
    pm::StencilState stencil;
    stencil.enabled = true;
    stencil.compare = 2;
    stencil.reference = 1;
    Device().SetStencilState(stencil);
    EXPECT_EQ(Device().GetSurfaceCallCounts().stencilStates, 1);
    EXPECT_FALSE(Device().IsWireframe());
    Device().SetWireframe(true);
    // Three calls give two changes, on and off. Setting the value already in force is not counted.
    Device().SetWireframe(true);  // no change
    EXPECT_TRUE(Device().IsWireframe());
    Device().SetWireframe(false);
    EXPECT_EQ(Device().GetSurfaceCallCounts().wireframeChanges, 2);
    Device().SetPrePassMode(1);
    Device().SetPrePassMode(0);
}

// Events 3 and 4 come around a mode set (after the mode callbacks of the same kind), 1 at the
// shutdown while the device is still the instance; a removed callback hears nothing.
TEST_F(NullSurfaceTest, EventsInOrder)
{
    // The callbacks hold a reference to this list, and the shutdown event arrives late, so it has
    // to stay alive until the device is gone.
    std::vector<std::string> heard;
    Device().AddModeCallback([&](int32_t kind)
                             { heard.push_back("mode " + std::to_string(kind)); });
    for (int32_t event :
         {pm::kDeviceEventShutdown, pm::kDeviceEventModeBefore, pm::kDeviceEventModeAfter})
    {
        // A successful registration returns an id above 0, and 0 means refused, as the checks for
        // event 2 and for an empty callback show.
        EXPECT_GT(Device().AddEventCallback(event,
                                            [&](int32_t sent)
                                            {
                                                heard.push_back("event " + std::to_string(sent));
                                                if (sent == pm::kDeviceEventShutdown)
                                                {
                                                    EXPECT_NE(pm::Device::Instance(), nullptr);
                                                }
                                            }),
                  0);
    }
    // Registered for an event that is really sent later, so the absence of "removed" in the final
    // list proves the removal worked.
    const int32_t removed = Device().AddEventCallback(pm::kDeviceEventModeAfter,
                                                      [&](int32_t) { heard.push_back("removed"); });
    Device().RemoveEventCallback(removed);
    EXPECT_EQ(Device().AddEventCallback(2, [](int32_t) {}), 0);
    EXPECT_EQ(Device().AddEventCallback(pm::kDeviceEventModeAfter, nullptr), 0);

    pm::ModeSettings mode = Device().GetMode();
    mode.height = 20;
    ASSERT_TRUE(Device().SetMode(mode));
    // One mode change sends two events, before and after. The mode callbacks are not part of this
    // count. It must be read before the shutdown, since Device() needs a live instance.
    EXPECT_EQ(Device().GetSurfaceCallCounts().eventsSent, 2);
    pm::Device::Shutdown();
    // The order follows when things happen, not the registration order, in which shutdown came
    // first. The mode callback hears nothing of the shutdown, so there is no "mode 1".
    EXPECT_EQ(heard,
              (std::vector<std::string>{"mode 3", "event 3", "mode 4", "event 4", "event 1"}));
}

// The null device counts a shader's vertices inside a block, shaders in first-drawn order.
TEST_F(NullSurfaceTest, StatisticsBlockCountsVerticesPerShader)
{
    const pm::Shader* unit = Device().GetShader("afl2_unit");
    ASSERT_NE(unit, nullptr);
    std::unique_ptr<pm::VertexBuffer> vertices =
        Device().CreateVertexBuffer({{pm::kElementPosition, pm::kDataFloat3, 0}}, 6);
    ASSERT_NE(vertices, nullptr);
    pm::DrawItem item;
    item.shader = unit;
    item.technique = Dictionary::Instance().GetKey("default");
    // The item keeps a raw pointer, so the vertex buffer has to outlive the draws that use it.
    item.vertices = vertices.get();
    item.count = 6;
    const pm::ImmediateVertex quad[6] = {};

    const int32_t block = Device().CreateStatisticsBlock();
    // An id that was never handed out is refused and leaves the real block free to be opened.
    EXPECT_FALSE(Device().BeginStatisticsBlock(block + 1));
    ASSERT_TRUE(Device().BeginScene());
    ASSERT_TRUE(Device().BeginStatisticsBlock(block));
    EXPECT_FALSE(Device().BeginStatisticsBlock(block));  // open already
    EXPECT_TRUE(Device().SubmitDrawItem(item));
    // Drawing with no shader given is counted under "ui". It sits between two draws of the unit
    // shader to show that the second one adds to the existing entry and makes no third.
    EXPECT_TRUE(
        Device().DrawImmediate(nullptr, item.technique, pm::kPrimitiveTriangleList, quad, 3));
    EXPECT_TRUE(Device().SubmitDrawItem(item));
    std::vector<pm::ShaderPixelCount> counts;
    ASSERT_TRUE(Device().EndStatisticsBlock(block, counts));
    EXPECT_FALSE(Device().EndStatisticsBlock(block, counts));  // closed
    Device().EndScene();
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts[0].shader, "afl2_unit");
    // On this device the pixels field carries vertices: two draws of 6 give 12 for the unit
    // shader, and the immediate draw gives 3.
    EXPECT_EQ(counts[0].pixels, 12u);
    EXPECT_EQ(counts[1].shader, "ui");
    EXPECT_EQ(counts[1].pixels, 3u);

    // Outside a block nothing is counted; a new run of the block starts from zero.
    ASSERT_TRUE(Device().BeginScene());
    EXPECT_TRUE(Device().SubmitDrawItem(item));
    ASSERT_TRUE(Device().BeginStatisticsBlock(block));
    ASSERT_TRUE(Device().EndStatisticsBlock(block, counts));
    Device().EndScene();
    // The list still held two entries from the first run, so the end of a block replaces its
    // contents and does not append. The draw made before the block opened leaves no trace.
    EXPECT_TRUE(counts.empty());
    // Only the two completed runs count; the refused begin and end calls do not.
    EXPECT_EQ(Device().GetSurfaceCallCounts().statisticsBlocks, 2);
}

// Typed globals: declared once, set and read back by their type only; the shared include's
// variables exist once a device runs and again after a reset.
TEST_F(NullSurfaceTest, TypedGlobals)
{
    EXPECT_TRUE(pm::ShaderGlobals::SetBool("g_bShadowsEnabled", true));
    bool on = false;
    EXPECT_TRUE(pm::ShaderGlobals::Get("g_bShadowsEnabled", pm::ShaderGlobals::kTypeBool, &on));
    EXPECT_TRUE(on);
    EXPECT_FALSE(pm::ShaderGlobals::SetFloat("g_bShadowsEnabled", 1.0f));  // another type
    EXPECT_FALSE(pm::ShaderGlobals::SetFloat("never declared", 1.0f));

    const float fog[2] = {0.25f, 0.5f};
    EXPECT_TRUE(pm::ShaderGlobals::SetFloats("fogConstant", fog, 2));
    // The number of floats has to fit the declared type, so 3 values for a two-part vector are
    // refused, not cut short.
    EXPECT_FALSE(pm::ShaderGlobals::SetFloats("fogConstant", fog, 3));
    float read[2] = {};
    EXPECT_TRUE(pm::ShaderGlobals::Get("fogConstant", pm::ShaderGlobals::kTypeVector2, read));
    EXPECT_EQ(read[1], 0.5f);
    // The buffer has room for two floats only, so the type must be checked before anything is
    // written to it.
    EXPECT_FALSE(pm::ShaderGlobals::Get("fogConstant", pm::ShaderGlobals::kTypeVector3, read));

    // Sixteen different values make a transposed, shifted or partial copy show up in the byte
    // comparison.
    float matrix[16];
    for (int i = 0; i < 16; ++i)
    {
        matrix[i] = static_cast<float>(i);
    }
    EXPECT_TRUE(pm::ShaderGlobals::SetMatrix("ShadowVPMatrixNear", matrix));
    float back[16] = {};
    EXPECT_TRUE(pm::ShaderGlobals::Get("ShadowVPMatrixNear", pm::ShaderGlobals::kTypeMatrix, back));
    EXPECT_EQ(std::memcmp(matrix, back, sizeof(matrix)), 0);

    EXPECT_TRUE(pm::ShaderGlobals::Declare("test count", pm::ShaderGlobals::kTypeInt));
    // Declaring the same name with the same type again is accepted, so independent users may each
    // declare it. A different type is refused and the first declaration stands, as SetInt shows
    // afterwards.
    EXPECT_TRUE(pm::ShaderGlobals::Declare("test count", pm::ShaderGlobals::kTypeInt));
    EXPECT_FALSE(pm::ShaderGlobals::Declare("test count", pm::ShaderGlobals::kTypeFloat));
    EXPECT_FALSE(pm::ShaderGlobals::Declare("test bad", 2));
    EXPECT_TRUE(pm::ShaderGlobals::SetInt("test count", -3));
    int32_t count = 0;
    EXPECT_TRUE(pm::ShaderGlobals::Get("test count", pm::ShaderGlobals::kTypeInt, &count));
    EXPECT_EQ(count, -3);

    // The older kinds are entries of the same table: a texture is type 9, a Vector4 type 5.
    EXPECT_TRUE(pm::ShaderGlobals::AddVector4("test colour", {1, 2, 3, 4}));
    // Names are shared across the kinds, so a name taken by a vector cannot become a texture. The
    // vector keeps its value, which the read below confirms.
    EXPECT_FALSE(pm::ShaderGlobals::AddTexture("test colour", nullptr));
    float colour[4] = {};
    EXPECT_TRUE(pm::ShaderGlobals::Get("test colour", pm::ShaderGlobals::kTypeVector4, colour));
    EXPECT_EQ(colour[3], 4.0f);
    // Null is an accepted value for a texture global.
    EXPECT_TRUE(pm::ShaderGlobals::SetTexture("ShadowTextureNear", nullptr));

    pm::ShaderGlobals::Reset();
    // Reset drops names declared at run time, so this one is unknown again, while the shared
    // include's variables come back with zero values.
    EXPECT_FALSE(pm::ShaderGlobals::SetInt("test count", 1));
    // The variable on is still true from the first read, so the false below must have been written
    // by this call.
    EXPECT_TRUE(pm::ShaderGlobals::Get("g_bShadowsEnabled", pm::ShaderGlobals::kTypeBool, &on));
    EXPECT_FALSE(on);  // declared afresh: zero
}

// Include lines are replaced by their files, nested, each file once (so a loop ends); a missing
// file, a path, a malformed line or nesting beyond the limit refuse the source.
TEST(ShaderIncludeTest, ExpandsNestedOnceAndRefusesBadIncludes)
{
    // The two .glsl files include each other, and b.glsl also includes the root source. There is
    // no entry for main.frag, so reading it would fail; the expansion succeeds only because the
    // root counts as already included.
    const std::map<std::string, std::string> files = {
        {"a.glsl", "A1\n#include \"b.glsl\"\nA2\n"},
        {"b.glsl", "B\n#include \"a.glsl\"\n#include \"main.frag\"\n"},
        {"d1", "#include \"d2\"\n"},
        {"d2", "#include \"d3\"\n"},
        {"d3", "#include \"d4\"\n"},
        {"d4", "#include \"d5\"\n"},
        {"d5", "deep\n"},
    };
    const pm::ShaderManifest::SourceReader read =
        [&](const std::string& name, std::string& text, std::string& error)
    {
        const auto found = files.find(name);
        if (found == files.end())
        {
            error = "no such file";
            return false;
        }
        text = found->second;
        return true;
    };
    std::string out;
    std::string error;
    ASSERT_TRUE(pm::ShaderManifest::ExpandIncludes(
        "main.frag", "#version 450\n  #include \"a.glsl\"  \n#include \"b.glsl\"\nend", read, out,
        error))
        << error;
    // An included file's text takes the place of the whole line, with its line end, and a repeated
    // include leaves an empty line. The two blanks after B are the repeats of a.glsl and main.frag
    // inside b.glsl; the one after A2 is the second include of b.glsl. Spaces around an include
    // line are accepted.
    EXPECT_EQ(out, "#version 450\nA1\nB\n\n\nA2\n\nend");

    struct Case
    {
        const char* source;
        const char* error;
    };
    // Each row pairs a source with a part of the message it must give. The d1 row reaches d5 as
    // the fifth nested file, one beyond the limit, while every file in that chain exists, so only
    // the depth can refuse it.
    const Case refused[] = {
        {"#include \"absent.glsl\"\n", "absent.glsl"},
        {"#include \"../a.glsl\"\n", "not a plain file name"},
        {"#include \"DATA:a.glsl\"\n", "not a plain file name"},
        {"#include a.glsl\n", "malformed"},
        {"#include \"a.glsl\" trailing\n", "malformed"},
        {"#include \"d1\"\n", "nested deeper"},
    };
    for (const Case& c : refused)
    {
        // A marker value shows that a refused expansion leaves the output untouched, even when
        // some files were already read.
        out = "kept";
        EXPECT_FALSE(pm::ShaderManifest::ExpandIncludes("main.frag", c.source, read, out, error))
            << c.source;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.source << ": " << error;
        EXPECT_EQ(out, "kept");
    }
    // Four deep is allowed.
    EXPECT_TRUE(
        pm::ShaderManifest::ExpandIncludes("main.frag", "#include \"d2\"\n", read, out, error))
        << error;
    EXPECT_EQ(out, "deep\n");
}
}  // namespace
