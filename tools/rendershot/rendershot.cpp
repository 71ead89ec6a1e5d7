// rendershot <scene> <out.png>: draws a named scene on the GL device at 1280 x 720 and writes
// the screenshot as a PNG file. The scenes: "ui", a clear, twelve UI quads with four textures
// through the UI render proxy (four drawn at once, eight batched), a ribbon, and the page of a
// texture pack of four fragments drawn as one quad, with the screenshot stamp; "text", the
// texts, debug drawing, statistics graph and movie frame of textscene.h; "model", the building
// block, the crate and the default model of modelscene.h, lit by a sun, two point lights and an
// ambient light, with rays picked through five of its pixels and rain splash points sampled over
// the block; "anim", the soldier of animscene.h walking, written as three pictures
// render_anim_f00.png, render_anim_f15.png and render_anim_f30.png in the folder of the path
// given (the path itself is not written), its bone matrices checked against its description;
// "occlusion", raiders behind the sample field bunker in their occlusion classes' colours, and
// "teamcolour", raiders recoloured by set_team_colour (occlusionscene.h), each checked at the
// raiders' places.
// Without an EGL device it says so and succeeds, drawing nothing.

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/prismel/device.h"
#include "engine/prismel/offscreenstart.h"
#include "engine/util/resource/warehouse.h"
#include "rendershot/rendershotscene.h"
#include "rendershot/scenes.h"
#include "shared/renderanim/renderanim.h"
#include "shared/renderanim/renderanimkeys.h"
#include "shared/renderanim/screenshot.h"
#include "shared/renderanim/texturepack.h"
#include "shared/userinterfaceproxies/renderproxy.h"

namespace
{
using RenderProxy::Vertex;

constexpr const char* kAliasSource = "rendershot";

Vertex At(float x, float z, uint32_t colour, float u, float v)
{
    Vertex vertex;
    vertex.x = x;
    vertex.y = 0.0f;
    vertex.z = z;
    vertex.colour = colour;
    vertex.u = u;
    vertex.v = v;
    return vertex;
}

// Two triangles over a picture rectangle, texture coordinates 0..1 from its top left.
void QuadVertices(const rendershot::Rect& r, uint32_t colour, Vertex out[6])
{
    const auto left = static_cast<float>(r.x);
    const auto top = static_cast<float>(r.y);
    const auto right = static_cast<float>(r.x + r.width);
    const auto bottom = static_cast<float>(r.y + r.height);
    out[0] = At(left, top, colour, 0.0f, 0.0f);
    out[1] = At(right, top, colour, 1.0f, 0.0f);
    out[2] = At(right, bottom, colour, 1.0f, 1.0f);
    out[3] = At(left, top, colour, 0.0f, 0.0f);
    out[4] = At(right, bottom, colour, 1.0f, 1.0f);
    out[5] = At(left, bottom, colour, 0.0f, 1.0f);
}

// Starts the GL device with a windowed mode of the scene's size; the reason when it cannot.
bool StartGLDevice(std::string& reason)
{
    setenv("LP_NUM_THREADS", "2", 0);
    return pm::StartOffscreenDevice(true, rendershot::kWidth, rendershot::kHeight, reason);
}

struct SceneCounts
{
    int32_t textures = 0;
    int32_t quads = 0;
    int32_t ribbons = 0;
    int32_t pages = 0;
};

// The UI quads and the ribbon through the proxy: the first row before the first flush (drawn
// at once), the rest batched.
void DrawProxyPart(SceneCounts& counts)
{
    std::vector<Inv::RefBase> textures;
    for (const char* name : rendershot::kQuadTextures)
    {
        textures.push_back(MakeResourceRef(name));
        counts.textures += RenderProxy::TextureOf(&textures.back()) != nullptr ? 1 : 0;
    }
    const Inv::RefBase ribbonTexture = MakeResourceRef(rendershot::kRibbonTexture);

    RenderProxy::Init();
    RenderProxy::Data* proxy = RenderProxy::Instance();
    for (int32_t i = 0; i < rendershot::kQuadCount; ++i)
    {
        if (i == rendershot::kQuadColumns)
        {
            RenderProxy::Flush(proxy);
        }
        Vertex quad[6];
        QuadVertices(rendershot::QuadRect(i), rendershot::QuadVertexColour(i), quad);
        RenderProxy::DrawTriangles(&textures[static_cast<size_t>(i) % textures.size()], proxy, quad,
                                   6);
        ++counts.quads;
    }
    std::vector<Vertex> line;
    float u = 0.0f;
    for (const auto& point : rendershot::kRibbonPoints)
    {
        line.push_back(At(point[0], point[1], 0xFFFFFFFFu, u, 0.0f));
        u += 4.0f;
    }
    RenderProxy::DrawRibbon(proxy, line.data(), static_cast<uint32_t>(line.size()),
                            rendershot::kRibbonWidth, ribbonTexture);
    counts.ribbons += RenderProxy::TextureOf(&ribbonTexture) != nullptr ? 1 : 0;
    RenderProxy::Flush(proxy);
    RenderProxy::Shutdown();
}

// Packs the four fragments into one page and draws the page; prints each fragment's place.
void DrawPackPage(SceneCounts& counts)
{
    TexturePackPageDesc desc;
    desc.Init({{64, 64, 9, "rendershot_page"}}, false, false, 0, false, false, 0,
              TexturePackPageDesc::kUVExact, "rendershot", nullptr, 0);
    ra::TexturePack pack("rendershot", desc);
    std::vector<int32_t> fragments;
    fragments.reserve(rendershot::kFragmentTextures.size());
    for (const char* name : rendershot::kFragmentTextures)
    {
        fragments.push_back(pack.AcquireFragment(name, 32, 0, true));
    }
    pack.CommitPending();
    pm::Texture* page = nullptr;
    for (size_t i = 0; i < fragments.size(); ++i)
    {
        pm::Texture* texture = nullptr;
        ra::TexturePackUV uv;
        if (!pack.GetFragmentTextureAndUV(fragments[i], texture, uv) || texture == nullptr)
        {
            std::printf("fragment %zu missing\n", i);
            continue;
        }
        page = page == nullptr ? texture : page;
        std::printf("fragment %zu %s %.4f %.4f %.4f %.4f%s\n", i, rendershot::kFragmentTextures[i],
                    static_cast<double>(uv.u), static_cast<double>(uv.v),
                    static_cast<double>(uv.du), static_cast<double>(uv.dv),
                    texture == page ? "" : " (another texture)");
    }
    if (page == nullptr)
    {
        return;
    }
    Vertex quad[6];
    QuadVertices(rendershot::kPageRect, 0xFFFFFFFFu, quad);
    if (pm::Device::Instance()->DrawImmediate(page, ra::keys::kDefault, pm::kPrimitiveTriangleList,
                                              quad, 6))
    {
        ++counts.pages;
    }
}

// The "ui" scene: the picture and its line; the exit code.
int RunUIScene(const std::string& name)
{
    pm::Device& device = *pm::Device::Instance();
    SceneCounts counts;
    bool drawn = device.BeginScene();
    if (drawn)
    {
        device.Clear(pm::kClearColour | pm::kClearDepth, rendershot::kClearColour, 1.0f, 0);
        device.SetView(rendershot::GroundView());
        DrawProxyPart(counts);
        DrawPackPage(counts);
        device.EndScene();
    }
    const bool saved = drawn && TakeScreenshot(name, true, false);
    if (saved)
    {
        std::printf("render: %s %d x %d on %s, %d textures, %d quads, %d ribbon, %d pack page\n",
                    name.c_str(), rendershot::kWidth, rendershot::kHeight,
                    device.GetRendererName().c_str(), counts.textures, counts.quads, counts.ribbons,
                    counts.pages);
    }
    else
    {
        std::fprintf(stderr, "rendershot: the picture was not drawn or not written\n");
    }
    return saved ? 0 : 1;
}

bool MountFolders(const std::string& outFolder)
{
    bool ok = fs::FilePath::AddAlias("DATA", kAliasSource, AFL2_SAMPLE_DATA, 0);
    ok = fs::FilePath::AddAlias("DATA", "rendershot-generated", AFL2_GENERATED_DATA, 1) && ok;
    ok = fs::FilePath::AddAlias("SCREEN", kAliasSource, outFolder, 0) && ok;
    return ok;
}
}  // namespace

namespace rendershot
{
// Looking down on the ground: x to the columns, z down the rows, the height to the depth.
pm::View GroundView()
{
    pm::View view;
    const float swapYZ[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    const float ortho[16] = {2.0f / rendershot::kWidth,
                             0,
                             0,
                             0,
                             0,
                             -2.0f / rendershot::kHeight,
                             0,
                             0,
                             0,
                             0,
                             0.001f,
                             0,
                             -1,
                             1,
                             0.5f,
                             1};
    std::memcpy(view.view, swapYZ, sizeof(swapYZ));
    std::memcpy(view.projection, ortho, sizeof(ortho));
    return view;
}

// The view and projection of a scene camera (row vectors, depth 0 near to 1 far).
pm::View CameraView(const SceneCamera& camera)
{
    const CameraFrame frame = camera.Frame();
    const Math::Vector3f& r = frame.right;
    const Math::Vector3f& u = frame.up;
    const Math::Vector3f& f = frame.forward;
    const Math::Vector3f& eye = camera.eye;
    const float view[16] = {r.x,
                            u.x,
                            f.x,
                            0,
                            r.y,
                            u.y,
                            f.y,
                            0,
                            r.z,
                            u.z,
                            f.z,
                            0,
                            -Math::Dot(eye, r),
                            -Math::Dot(eye, u),
                            -Math::Dot(eye, f),
                            1};
    const float nearDepth = camera.nearDepth;
    const float depthScale = camera.farDepth / (camera.farDepth - nearDepth);
    const float projection[16] = {
        camera.ScaleX(),         0, 0, 0, 0, camera.ScaleY(), 0, 0, 0, 0, depthScale, 1, 0, 0,
        -nearDepth * depthScale, 0};
    pm::View out;
    std::copy(std::begin(view), std::end(view), out.view);
    std::copy(std::begin(projection), std::end(projection), out.projection);
    return out;
}
}  // namespace rendershot

int main(int argc, char** argv)
{
    const bool ui = argc == 3 && std::strcmp(argv[1], "ui") == 0;
    const bool text = argc == 3 && std::strcmp(argv[1], "text") == 0;
    const bool model = argc == 3 && std::strcmp(argv[1], "model") == 0;
    const bool anim = argc == 3 && std::strcmp(argv[1], "anim") == 0;
    const bool occlusion = argc == 3 && std::strcmp(argv[1], "occlusion") == 0;
    const bool teamColour = argc == 3 && std::strcmp(argv[1], "teamcolour") == 0;
    if (!ui && !text && !model && !anim && !occlusion && !teamColour)
    {
        std::fprintf(stderr,
                     "usage: rendershot ui|text|model|anim|occlusion|teamcolour <out.png>\n");
        return 2;
    }
    const std::filesystem::path out = std::filesystem::absolute(argv[2]);
    if (!MountFolders(out.parent_path().string()))
    {
        std::fprintf(stderr, "rendershot: the data or output folder cannot be mounted\n");
        return 1;
    }
    std::string reason;
    if (!StartGLDevice(reason))
    {
        // The reason names the missing EGL device.
        std::printf("%s: skipped (%s)\n",
                    ui     ? "render"
                    : anim ? "animation"
                           : argv[1],
                    reason.c_str());
        pm::Device::Shutdown();
        return 0;
    }
    if (!ra::Startup("Data:"))
    {
        std::fprintf(stderr, "rendershot: the render-animation module did not start\n");
        pm::Device::Shutdown();
        return 1;
    }
    const std::string name = "SCREEN:" + out.filename().string();
    const int result = ui           ? RunUIScene(name)
                       : text       ? rendershot::RunTextScene(name)
                       : model      ? rendershot::RunModelScene(name)
                       : occlusion  ? rendershot::RunOcclusionScene(name)
                       : teamColour ? rendershot::RunTeamColourScene(name)
                                    : rendershot::RunAnimScene();
    Inv::Warehouse::Instance().Flush();
    ra::Shutdown();
    pm::Device::Shutdown();
    return result;
}
