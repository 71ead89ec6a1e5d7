// The UI layer's costs, each beside a reference measured in the same run.
//
// Loading: a HUD-sized description (400 rectangles, 40 texts and 20 pictures in 20 panels,
// generated here) and the test card, when present, read and converted by LoadUIDescription,
// beside luaL_loadbuffer and lua_pcall of the same text in a fresh bare Lua state (no
// libraries). "BM_LoadUI/<name>" and "BM_LoadBareLua/<name>" give the microseconds per load;
// after the run the ratio is printed (goal: at most 3).
//
// Frames: the HUD-sized description played by the runtime, its display list (420 quads of which
// 20 pictures, 40 text runs) built by the view and drawn by the UI renderer (clipping, batching
// by texture, glyph quads, the proxy), beside
// a raw GL loop drawing the same vertex arrays with the same program, one draw per texture.
// On the GL device (OpenGL through EGL on the software rasteriser), skipped naming EGL's error
// without one; every frame ends with glFinish. Microseconds per frame and the ratio are
// printed (goal: at most 1.5), never judged.
//
// Bindings: a busy match (a building with a full production queue selected among 400 mirrored
// units of 100 squads) with the selection panel on a recording movie. "BM_BindingPass" is the
// binding host's activity pass over every binding the game's creators make, beside
// "BM_EmptyBindingPass", the same pass over as many bindings that do nothing; the ratio is
// printed. "BM_UnchangedFrameCalls" runs whole frame steps in which nothing changes and counts
// the movie calls they send after the first frame (goal: 0), printed, never judged.
//
// HUD frames: the selection panel's own movie with every binding the game's creators make, one
// squad of player 1000 selected among 100 squads of four. "BM_HudFrame" is the bindings' frame
// step, the movies' advance and the panel's display list built and drawn on the GL device;
// "BM_HudRawGLFrame" a raw GL loop drawing the vertex arrays of that list, one draw per
// texture. The ratio is printed (goal: at most 1.5), never judged.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
}

#include "benchscene.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/filesystem/filepath.h"
#include "engine/platform/window.h"
#include "engine/prismel/device.h"
#include "engine/prismel/gl/glheaders.h"
#include "engine/prismel/gl/glprogram.h"
#include "engine/prismel/offscreenstart.h"
#include "engine/prismel/shader.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemod/simulation/propertybags/squadloadoutextinfo.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/buildqueuescene.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/commandproxy.h"
#include "game/gamemodui/modinputbinder.h"
#include "game/gamemodui/panels/selectionpanel.h"
#include "game/gamemodui/uigroups.h"
#include "game/gamemodui/uitargetfixture.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sffontglue.h"
#include "game/scaleform/sfmovieloader.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sfrenderer.h"
#include "kits/gfx/gfx.h"
#include "kits/gfx/gfxmoviedata.h"
#include "kits/gfx/runtime/gfxmoviedefimpl.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "ratioreporter.h"
#include "shared/renderanim/renderanimkeys.h"
#include "shared/userinterfaceproxies/renderproxy.h"

namespace
{
// ---------------------------------------------------------------------------------------------
// Loading descriptions

constexpr int kPanels = 20;
constexpr int kRectsPerPanel = 20;
constexpr int kTextsPerPanel = 2;

// 20 panels, each with 20 rectangles, 2 texts and a picture, with the names and functions a
// HUD declares.
const std::string& HudText()
{
    static const std::string text = []
    {
        std::string out = "stage = { width = 1920, height = 1080, rate = 30 }\nclips = {\n";
        std::string names = "names = {\n";
        std::string functions = "functions = {\n";
        for (int p = 0; p < kPanels; ++p)
        {
            const std::string panel = "panel" + std::to_string(p);
            out += "  { name = '" + panel + "', x = " + std::to_string(20 + 90 * p) +
                   ", y = 900, w = 88, h = 160, children = {\n";
            for (int r = 0; r < kRectsPerPanel; ++r)
            {
                out += "    { name = 'r" + std::to_string(r) +
                       "', kind = 'rect', x = " + std::to_string(4 * r) +
                       ", y = " + std::to_string(6 * r) + ", w = 40, h = 6, fill = 0xFF20" +
                       std::to_string(10 + r) + "40, hit = " + (r == 0 ? "true" : "false") +
                       " },\n";
            }
            for (int t = 0; t < kTextsPerPanel; ++t)
            {
                out += "    { name = 't" + std::to_string(t) +
                       "', kind = 'text', x = 2, y = " + std::to_string(120 + 18 * t) +
                       ", w = 84, h = 16, text = { size = 12, align = 'center', color = "
                       "0xFFFFFFFF, initial = 'Label " +
                       std::to_string(t) + "' } },\n";
            }
            out += "    { name = 'icon', kind = 'image', image = 'icons/" + panel +
                   "', w = 32, h = 32, alpha = 0.9 },\n  },\n"
                   "  frames = 10, labels = { open = 1, closed = 10 },\n"
                   "  keyframes = { { frame = 1, alpha = 0 }, { frame = 10, alpha = 1, tween = "
                   "true } },\n"
                   "  actions = { [10] = { { op = 'stop' } } } },\n";
            names += "  " + panel + " = '/" + panel + "',\n";
            functions += "  Receive_Set" + panel + " = { { op = 'setText', target = '/" + panel +
                         "/t0', text = '$1' }, { op = 'setVisible', target = '/" + panel +
                         "/icon', visible = '$2' } },\n";
        }
        return out + "}\n" + names + "}\n" + functions + "}\n";
    }();
    return text;
}

std::string TestCardText()
{
    std::string text;
    if (std::FILE* file = std::fopen(AFL2_SAMPLE_DATA "/UI/movies/test_card.uid", "rb"))
    {
        char buffer[4096];
        size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        {
            text.append(buffer, read);
        }
        std::fclose(file);
    }
    return text;
}

std::string TextFor(int which)
{
    return which == 0 ? HudText() : TestCardText();
}

const char* NameFor(int which)
{
    return which == 0 ? "hud.uid" : "test_card.uid";
}

void BM_LoadUI(benchmark::State& state)
{
    const std::string text = TextFor(static_cast<int>(state.range(0)));
    if (text.empty())
    {
        state.SkipWithError("no test card");
        return;
    }
    size_t clips = 0;
    for (auto _ : state)
    {
        GFxMovieData data;
        std::string error;
        if (!LoadUIDescription(text, NameFor(static_cast<int>(state.range(0))), data, error))
        {
            state.SkipWithError(error.c_str());
            break;
        }
        clips = data.clips.size();
        benchmark::DoNotOptimize(data);
    }
    state.counters["clips"] = static_cast<double>(clips);
}
BENCHMARK(BM_LoadUI)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_LoadBareLua(benchmark::State& state)
{
    const std::string text = TextFor(static_cast<int>(state.range(0)));
    if (text.empty())
    {
        state.SkipWithError("no test card");
        return;
    }
    for (auto _ : state)
    {
        lua_State* lua = luaL_newstate();
        if (luaL_loadbuffer(lua, text.data(), text.size(), "description") != 0 ||
            lua_pcall(lua, 0, 0, 0) != 0)
        {
            state.SkipWithError("the description did not run");
            lua_close(lua);
            break;
        }
        lua_close(lua);
    }
}
BENCHMARK(BM_LoadBareLua)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void PrintLoadRatios(const RatioReporter& reporter)
{
    for (int which = 0; which < 2; ++which)
    {
        const std::string arg = "/" + std::to_string(which);
        if (reporter.Time("BM_LoadUI" + arg) <= 0.0)
        {
            std::printf("ui load %s: not measured\n", NameFor(which));
            continue;
        }
        std::printf("ui load %s: %.1f us read and converted, %.1f us bare Lua; ", NameFor(which),
                    reporter.Time("BM_LoadUI" + arg), reporter.Time("BM_LoadBareLua" + arg));
        reporter.PrintRatio("ratio", "the reader", "BM_LoadUI" + arg, "bare Lua",
                            "BM_LoadBareLua" + arg, 3.0);
    }
}
using Vertex = pm::ImmediateVertex;

// ---------------------------------------------------------------------------------------------
// Frames

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr int32_t kHudQuads = 400;
constexpr int32_t kHudTextRuns = 40;
constexpr int32_t kHudPictures = 20;
constexpr uint32_t kPictureSide = 32;
constexpr const char* kAliasSource = "bench-ui";

// The renderer the HUD's view draws with: the UI renderer, keeping a copy of one display
// list when asked (the raw loop draws the vertex arrays of that list).
class HudRenderer : public GFxRenderer
{
public:
    explicit HudRenderer(SFRenderer* renderer) : m_renderer(GFxPtr<SFRenderer>::Share(renderer)) {}
    void Draw(const GFxDisplayList& list) override
    {
        if (capture)
        {
            captured = list;
            capture = false;
        }
        m_renderer->Draw(list);
    }
    bool capture = false;
    GFxDisplayList captured;

private:
    GFxPtr<SFRenderer> m_renderer;
};

// The pictures of the HUD's panels by name ("img://icons/panel<n>"), 20 of them.
class HudPictures : public GFxImageLoader
{
public:
    explicit HudPictures(const std::vector<GFxPtr<GImageInfo>>& pictures) : m_pictures(pictures) {}
    GImageInfo* LoadImage(const char* url) override
    {
        const std::string_view name(url);
        const size_t digits = name.find_last_not_of("0123456789");
        size_t index = 0;
        for (size_t i = digits + 1; i < name.size(); ++i)
        {
            index = index * 10 + static_cast<size_t>(name[i] - '0');
        }
        if (digits == std::string_view::npos || digits + 1 == name.size() ||
            index >= m_pictures.size())
        {
            return nullptr;
        }
        m_pictures[index]->AddRef();
        return m_pictures[index].Get();
    }

private:
    const std::vector<GFxPtr<GImageInfo>>& m_pictures;
};

struct FrameScene
{
    bool ready = false;
    std::string reason;
    GFxPtr<SFFontGlue> glyphs;
    GFxPtr<SFRenderer> renderer;
    GFxPtr<HudRenderer> hudRenderer;
    std::vector<GFxPtr<GImageInfo>> pictures;
    std::unique_ptr<GFxLoader> loader;  // the states the HUD's view takes
    GFxPtr<GFxMovieView> view;
    // The raw loop's vertex arrays, one per texture in the order first drawn, and its GL
    // objects: vertex buffer and array, and the transform block.
    std::vector<std::pair<const pm::Texture*, std::vector<Vertex>>> arrays;
    std::map<uint32_t, std::unique_ptr<pm::Texture>> rawTextures;  // by picture texture id
    GLuint buffer = 0;
    GLuint array = 0;
    GLuint transform = 0;
};

FrameScene& TheFrameScene()
{
    static FrameScene scene;
    return scene;
}

GImageInfo* MakePicture(int32_t index)
{
    auto* image = GFxNew<GImage>();
    image->format = GImage::ARGB8888;
    image->width = kPictureSide;
    image->height = kPictureSide;
    image->pitch = kPictureSide * 4;
    image->data.resize(size_t{kPictureSide} * image->pitch);
    for (uint32_t i = 0; i < kPictureSide * kPictureSide; ++i)
    {
        uint8_t* texel = &image->data[size_t{i} * 4];
        texel[0] = static_cast<uint8_t>(index * 12);
        texel[1] = static_cast<uint8_t>(i % kPictureSide * 8);
        texel[2] = static_cast<uint8_t>(i / kPictureSide * 8);
        texel[3] = 255;
    }
    return GFxNew<GImageInfo>(image, "hud picture " + std::to_string(index));
}

// The vertex arrays the renderer draws, made once for the raw loop: each quad and glyph as two
// triangles, gathered per texture.
void MakeRawArrays(FrameScene& scene, const GFxDisplayList& list)
{
    pm::Device& device = *pm::Device::Instance();
    const auto arrayOf = [&scene](const pm::Texture* texture) -> std::vector<Vertex>&
    {
        for (auto& entry : scene.arrays)
        {
            if (entry.first == texture)
            {
                return entry.second;
            }
        }
        return scene.arrays.emplace_back(texture, std::vector<Vertex>()).second;
    };
    const auto addQuad = [](std::vector<Vertex>& out, float l, float t, float r, float b, float ul,
                            float vt, float ur, float vb, uint32_t colour)
    {
        out.insert(out.end(), {{l, t, 0, colour, ul, vt},
                               {r, t, 0, colour, ur, vt},
                               {r, b, 0, colour, ur, vb},
                               {l, t, 0, colour, ul, vt},
                               {r, b, 0, colour, ur, vb},
                               {l, b, 0, colour, ul, vb}});
    };
    for (const GFxDisplayQuad& quad : list.quads)
    {
        // Flat fills sample a white texel, as the device's draws without a texture do.
        const GImage* image = quad.image != nullptr ? quad.image->GetImage() : nullptr;
        std::unique_ptr<pm::Texture>& texture =
            scene.rawTextures[image != nullptr ? quad.textureId : 0];
        if (texture == nullptr)
        {
            pm::Texture::Format format;
            format.width = image != nullptr ? static_cast<int32_t>(image->width) : 1;
            format.height = image != nullptr ? static_cast<int32_t>(image->height) : 1;
            format.texelType = pm::Texture::kTexelColour32Alpha;
            texture = device.CreateTexture(format, "raw picture", pm::Texture::kUsageManaged);
            pm::Texture::Region region;
            region.width = format.width;
            region.height = format.height;
            pm::Texture::LockResult lock;
            if (texture != nullptr && texture->Lock(region, 1, lock))
            {
                for (int32_t y = 0; y < format.height; ++y)
                {
                    auto* row = reinterpret_cast<uint32_t*>(lock.data + static_cast<ptrdiff_t>(y) *
                                                                            lock.rowPitch);
                    for (int32_t x = 0; x < format.width; ++x)
                    {
                        const uint8_t* t =
                            image != nullptr
                                ? &image
                                       ->data[static_cast<size_t>(y) * image->pitch + size_t{4} * x]
                                : nullptr;
                        row[x] = t == nullptr ? 0xFFFFFFFFu
                                              : (uint32_t{t[3]} << 24) | (uint32_t{t[0]} << 16) |
                                                    (uint32_t{t[1]} << 8) | t[2];
                    }
                }
                texture->Unlock();
            }
        }
        addQuad(arrayOf(texture.get()), quad.corners[0].x, quad.corners[0].y, quad.corners[2].x,
                quad.corners[2].y, 0, 0, 1, 1, quad.cxform.Apply(quad.colour));
    }
    std::vector<SFFontGlue::GlyphQuad> glyphs;
    for (const GFxGlyphRun& run : list.glyphRuns)
    {
        glyphs.clear();
        scene.glyphs->AppendGlyphQuads(run, glyphs);
        for (const SFFontGlue::GlyphQuad& g : glyphs)
        {
            addQuad(arrayOf(g.page), g.left, g.top, g.right, g.bottom, g.uLeft, g.vTop, g.uRight,
                    g.vBottom, run.colour);
        }
    }
    size_t total = 0;
    for (const auto& entry : scene.arrays)
    {
        total += entry.second.size();
    }
    // The transform the device gives the renderer's draws: the screen view, world identity.
    const float block[32] = {2.0f / kWidth,
                             0,
                             0,
                             0,
                             0,
                             -2.0f / kHeight,
                             0,
                             0,
                             0,
                             0,
                             1,
                             0,
                             -1,
                             1,
                             0,
                             1,
                             1,
                             0,
                             0,
                             0,
                             0,
                             1,
                             0,
                             0,
                             0,
                             0,
                             1,
                             0,
                             0,
                             0,
                             0,
                             1};
    glCreateBuffers(1, &scene.transform);
    glNamedBufferData(scene.transform, sizeof(block), block, GL_STATIC_DRAW);
    glCreateBuffers(1, &scene.buffer);
    glNamedBufferData(scene.buffer, static_cast<GLsizeiptr>(total * sizeof(Vertex)), nullptr,
                      GL_STREAM_DRAW);
    glCreateVertexArrays(1, &scene.array);
    const GLuint a = scene.array;
    glEnableVertexArrayAttrib(a, pm::gl::kAttribPosition);
    glVertexArrayAttribFormat(a, pm::gl::kAttribPosition, 3, GL_FLOAT, GL_FALSE, 0);
    glVertexArrayAttribBinding(a, pm::gl::kAttribPosition, 0);
    glEnableVertexArrayAttrib(a, pm::gl::kAttribColour);
    glVertexArrayAttribFormat(a, pm::gl::kAttribColour, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 12);
    glVertexArrayAttribBinding(a, pm::gl::kAttribColour, 0);
    glEnableVertexArrayAttrib(a, pm::gl::kAttribTexCoord0);
    glVertexArrayAttribFormat(a, pm::gl::kAttribTexCoord0, 2, GL_FLOAT, GL_FALSE, 16);
    glVertexArrayAttribBinding(a, pm::gl::kAttribTexCoord0, 0);
    glVertexArrayVertexBuffer(a, 0, scene.buffer, 0, sizeof(Vertex));
}

void BeginFrame()
{
    pm::Device& device = *pm::Device::Instance();
    device.BeginScene();
    device.Clear(pm::kClearColour | pm::kClearDepth, 0xFF202020u, 1.0f, 0);
}

void EndFrame()
{
    pm::Device::Instance()->EndScene();
    glFinish();
}

bool StartFrameScene(FrameScene& scene)
{
    if (!fs::FilePath::AddAlias("DATA", kAliasSource, AFL2_SAMPLE_DATA, 0))
    {
        scene.reason = "the data folder could not be mounted";
        return false;
    }
    setenv("LP_NUM_THREADS", "2", 0);
    if (!pm::StartOffscreenDevice(true, kWidth, kHeight, scene.reason))
    {
        return false;
    }
    RenderProxy::Init();
    scene.glyphs = GFxPtr<SFFontGlue>(GFxNew<SFFontGlue>());
    scene.renderer = GFxPtr<SFRenderer>(GFxNew<SFRenderer>(scene.glyphs.Get()));
    scene.hudRenderer = GFxPtr<HudRenderer>(GFxNew<HudRenderer>(scene.renderer.Get()));
    for (int32_t i = 0; i < kHudPictures; ++i)
    {
        scene.pictures.emplace_back(MakePicture(i));
    }
    // The HUD's view, with the states of a loader of its own.
    scene.loader = std::make_unique<GFxLoader>();
    scene.loader->SetImageLoader(GFxPtr<HudPictures>(GFxNew<HudPictures>(scene.pictures)).Get());
    scene.loader->SetRenderConfig(
        GFxPtr<GFxRenderConfig>(
            GFxNew<GFxRenderConfig>(scene.hudRenderer.Get(), scene.glyphs.Get()))
            .Get());
    GFxMovieData data;
    if (!LoadUIDescription(HudText(), "hud.uid", data, scene.reason))
    {
        return false;
    }
    GFxPtr<GFxMovieDef> definition(GFxNew<GFxMovieDefImpl>(std::move(data), "hud.uid"));
    scene.view = GFxPtr<GFxMovieView>(definition->CreateInstance(true));
    if (!scene.view)
    {
        scene.reason = "the HUD's view was not made";
        return false;
    }
    GFxViewport viewport;
    viewport.bufferWidth = kWidth;
    viewport.bufferHeight = kHeight;
    viewport.width = kWidth;
    viewport.height = kHeight;
    scene.view->SetViewport(viewport);
    // The panels fade in over their first ten frames and stay.
    for (int frame = 0; frame < 12; ++frame)
    {
        scene.view->Advance(1.0f / 30.0f, 2);
    }
    // One frame first, so that neither path pays for compiling programs, the pictures' first
    // upload or the glyphs' rasterising; its list gives the raw loop its arrays.
    BeginFrame();
    scene.hudRenderer->capture = true;
    scene.view->Display();
    EndFrame();
    const GFxDisplayList& list = scene.hudRenderer->captured;
    if (list.quads.size() < static_cast<size_t>(kHudQuads) ||
        list.glyphRuns.size() < static_cast<size_t>(kHudTextRuns) ||
        scene.renderer->GetLastStats().glyphs == 0)
    {
        scene.reason = "the HUD drew " + std::to_string(list.quads.size()) + " quads and " +
                       std::to_string(list.glyphRuns.size()) + " text runs";
        return false;
    }
    MakeRawArrays(scene, list);
    return true;
}

FrameScene* GLFrameScene(benchmark::State& state)
{
    return StartedScene(state, TheFrameScene(), StartFrameScene);
}

void StopFrameScene()
{
    FrameScene& scene = TheFrameScene();
    if (scene.ready)
    {
        glDeleteBuffers(1, &scene.buffer);
        glDeleteBuffers(1, &scene.transform);
        glDeleteVertexArrays(1, &scene.array);
    }
    scene.rawTextures.clear();
    scene.arrays.clear();
    scene.view.Reset();
    scene.loader.reset();
    scene.pictures.clear();
    scene.hudRenderer.Reset();
    scene.renderer.Reset();
    scene.glyphs.Reset();
    RenderProxy::Shutdown();
    pm::Device::Shutdown();
    fs::FilePath::RemoveAlias("DATA", kAliasSource);
}

// The frame of the UI layer: the HUD's view builds its display list, the renderer draws it.
void BM_UIFrame(benchmark::State& state)
{
    FrameScene* scene = GLFrameScene(state);
    if (scene == nullptr)
    {
        return;
    }
    for (auto _ : state)
    {
        BeginFrame();
        scene->view->Display();
        EndFrame();
    }
    const SFRenderer::DrawStats& stats = scene->renderer->GetLastStats();
    state.counters["quads"] = stats.quads;
    state.counters["glyphs"] = stats.glyphs;
    state.counters["draws"] = stats.batches + stats.offsetDraws;
}
BENCHMARK(BM_UIFrame)->Unit(benchmark::kMicrosecond);

// One frame of the raw loop: the scene's vertex arrays with the "ui" program, one draw per
// texture; false when the program does not bind.
bool DrawRawFrame(FrameScene& scene, pm::SimpleShader& ui)
{
    BeginFrame();
    if (!pm::gl::BindTechnique(*ui.GetShader(), ra::keys::kDefault, nullptr, &ui.GetDataBuffer()))
    {
        EndFrame();
        return false;
    }
    glBindBufferBase(GL_UNIFORM_BUFFER, pm::gl::kTransformBinding, scene.transform);
    glBindVertexArray(scene.array);
    GLintptr offset = 0;
    GLint first = 0;
    for (auto& [texture, vertices] : scene.arrays)
    {
        const auto bytes = static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex));
        glNamedBufferSubData(scene.buffer, offset, bytes, vertices.data());
        // The GL name is made at first use, hence not a const query.
        glBindTextureUnit(0, const_cast<pm::Texture*>(texture)->GetGLName());
        glDrawArrays(GL_TRIANGLES, first, static_cast<GLsizei>(vertices.size()));
        offset += bytes;
        first += static_cast<GLint>(vertices.size());
    }
    glBindVertexArray(0);
    EndFrame();
    return true;
}

// The raw loop over a scene's vertex arrays with the "ui" program, one draw per texture.
void RunRawGLFrames(benchmark::State& state, FrameScene& scene)
{
    static pm::SimpleShader ui("ui");
    if (ui.GetShader() == nullptr)
    {
        state.SkipWithError("the \"ui\" program is missing");
        return;
    }
    for (auto _ : state)
    {
        if (!DrawRawFrame(scene, ui))
        {
            state.SkipWithError("the \"ui\" program did not bind");
            break;
        }
    }
    state.counters["draws"] = static_cast<double>(scene.arrays.size());
}

// The raw loop: the same vertex arrays with the "ui" program, one draw per texture.
void BM_RawGLFrame(benchmark::State& state)
{
    if (FrameScene* scene = GLFrameScene(state))
    {
        RunRawGLFrames(state, *scene);
    }
}
BENCHMARK(BM_RawGLFrame)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------------------------
// Bindings

// The busy match: a building with five orders queued and one more on its way, selected; 100
// squads of four around it, mirrored.
struct BindingBench
{
    BindingBench()
    {
        Entity* workshop = scene.Building(scene.workshop, buildqueuetest::kLocal, 0.0f);
        scene.Enqueue(scene.GiveQueue(workshop), ProductionItem::PITEM_Spawn, 5);
        scene.proxy->IssueBuildSquad(*workshop, ProductionItem::PITEM_Spawn, scene.squadBlueprint);
        for (int i = 0; i < 100; ++i)
        {
            scene.MakeSquad(i % 2 == 0 ? buildqueuetest::kLocal : buildqueuetest::kFoe,
                            {scene.trooper, scene.trooper, scene.trooper, scene.trooper},
                            10.0f + 5.0f * static_cast<float>(i));
        }
        scene.Select({workshop->GetID()});
        scene.Frame();
    }
    buildqueuetest::BuildQueueScene scene{true};
};

void BM_BindingPass(benchmark::State& state)
{
    BindingBench bench;
    for (auto _ : state)
    {
        bench.scene.host.Update(*bench.scene.context);
    }
    state.counters["bindings"] = static_cast<double>(bench.scene.host.GetBindings().size());
}
BENCHMARK(BM_BindingPass)->Unit(benchmark::kMicrosecond);

void BM_EmptyBindingPass(benchmark::State& state)
{
    BindingBench bench;
    BindingHost empty(&bench.scene.binder, &bench.scene.outlines);
    for (size_t i = 0; i < bench.scene.host.GetBindings().size(); ++i)
    {
        empty.AddBinding(new Binding(&empty));
    }
    for (auto _ : state)
    {
        empty.Update(*bench.scene.context);
    }
    state.counters["bindings"] = static_cast<double>(empty.GetBindings().size());
}
BENCHMARK(BM_EmptyBindingPass)->Unit(benchmark::kMicrosecond);

// The movie calls of the frames after the first, per frame; -1 until measured.
double g_unchangedFrameCalls = -1.0;

void BM_UnchangedFrameCalls(benchmark::State& state)
{
    BindingBench bench;
    const GFxJournal& journal = bench.scene.Recording().GetJournal();
    const uint64_t before = journal.TotalRecorded();
    uint64_t frames = 0;
    for (auto _ : state)
    {
        bench.scene.Frame();
        ++frames;
    }
    const double calls =
        frames != 0 ? static_cast<double>(journal.TotalRecorded() - before) / frames : 0.0;
    state.counters["calls_per_frame"] = calls;
    g_unchangedFrameCalls = calls;
}
BENCHMARK(BM_UnchangedFrameCalls)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------------------------
// HUD frames

// The HUD's busy match: 100 squads of four of players 1000 and 1002 around one of player
// 1000's, which is selected (two members of 100 hit points, one of them at 40).
struct HudMatch
{
    HudMatch()
    {
        trooper = sim.blueprints.Make("ebps\\ember_rifleman", {"health_ext", "moving_ext"});
        sim.blueprints.SetValue(trooper, "health_ext", "hitpoints", 100.0f);
        auto health = std::make_unique<HealthExtInfo>();
        health->hitpoints = 100.0f;
        Mutable(trooper)->AddBag(HealthExtInfo::kKey, std::move(health));
        line = sim.blueprints.Make("sbps\\ember_line",
                                   {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext"},
                                   BGT_Squad);
        auto ui = std::make_unique<SquadUIExtInfo>();
        ui->iconName = "vendrake_ember_line";
        ui->textureFolder = "DATA:UI/textures/vendrake/";
        Mutable(line)->AddBag(SquadUIExtInfo::kKey, std::move(ui));
        auto loadout = std::make_unique<SquadLoadoutExtInfo>();
        SquadLoadoutExtInfo::UnitEntry entry;
        entry.max = 4;
        entry.num = 4;
        entry.entityBlueprint = trooper;
        entry.valid = true;
        loadout->unitList.push_back(entry);
        Mutable(line)->AddBag(SquadLoadoutExtInfo::kKey, std::move(loadout));
        sim.blueprints.SetSquadLoadout(line, {{4, 4, trooper}});
    }
    static PropertyBagGroup* Mutable(const PropertyBagGroup* group)
    {
        return const_cast<PropertyBagGroup*>(group);
    }
    Squad* MakeSquad(uint32_t owner, int count, float x)
    {
        Squad* squad = sim.SpawnSquad(line, trooper, owner, count, x, 0.0f);
        if (SquadController* controller = squad->GetController())
        {
            controller->SendEvent(SimEvent(SimEvent::SE_LoadoutRecount));
        }
        std::vector<UIEntity*> members;
        for (const uint32_t id : squad->GetMemberIDs())
        {
            members.push_back(mirror.AddEntity(id, {x, 0.0f, 0.0f}));
        }
        mirror.AddSquad(squad->GetID(), members);
        return squad;
    }
    // One UI frame of the bindings.
    void Frame()
    {
        host.ProcessPending(context);
        host.Update(context);
        host.Advance(1.0f / 30.0f);
    }

    simtest::SimWorld sim;
    const PropertyBagGroup* trooper = nullptr;
    const PropertyBagGroup* line = nullptr;
    ModPlayer local{Player::Base_PlayerID};  // the HUD's side of the world's player 1000
    uitargettest::Mirror mirror;
    buildqueuetest::Submitted submitted;
    CommandProxy proxy{&local, submitted};
    BindingUpdateContext context{&sim.world, &mirror.world, &local, &proxy};
    ModInputBinder binder;
    AreaOutlineList outlines;
    BindingHost host{&binder, &outlines};
};

// The selection panel's own movie, read through the movie loader and drawn by the frame
// scene's UI renderer, with every binding the game's creators make over the busy match; and
// the raw loop's arrays of its display list.
struct HudScene
{
    bool ready = false;
    std::string reason;
    GFxPtr<HudRenderer> renderer;
    std::unique_ptr<HudMatch> match;
    FrameScene raw;
    size_t quads = 0;
    size_t glyphRuns = 0;
};

HudScene& TheHudScene()
{
    static HudScene scene;
    return scene;
}

bool StartHudScene(HudScene& scene)
{
    FrameScene& frame = TheFrameScene();
    if (!frame.ready)
    {
        scene.reason = "the frame scene did not start";
        return false;
    }
    if (!Plat::Window::SetClientSize(kWidth, kHeight))
    {
        scene.reason = "the window size was not taken";
        return false;
    }
    scene.renderer = GFxPtr<HudRenderer>(GFxNew<HudRenderer>(frame.renderer.Get()));
    if (!SFMovieLoader::Create(
            "english", MakeUIDescriptionParser(
                           [](const std::shared_ptr<const GFxMovieData>& data, const char* url)
                           { return GFxNew<GFxMovieDefImpl>(*data, url != nullptr ? url : ""); })))
    {
        scene.reason = "the movie loader was not made";
        return false;
    }
    SFMovieLoader::GetLoader()->SetRenderConfig(
        GFxPtr<GFxRenderConfig>(GFxNew<GFxRenderConfig>(scene.renderer.Get(), frame.glyphs.Get()))
            .Get());
    SFMovieManager::Create();
    auto* panel = new SelectionPanel();
    if (!panel->HasMovieView())
    {
        delete panel;
        scene.reason = "the selection panel's movie did not load";
        return false;
    }
    SFMovieManager::Instance()->AddMovie(panel, 1);
    SFMovieManager::Instance()->ProcessRequestQueue();

    scene.match = std::make_unique<HudMatch>();
    HudMatch& match = *scene.match;
    match.host.CreateBindings();
    match.host.PrecacheBindings();
    Squad* selected = match.MakeSquad(Player::Base_PlayerID, 2, 0.0f);
    if (HealthExt* wounded =
            QueryEntityExt0(match.sim.world.GetEntityFromID(selected->GetMemberIDs()[1])))
    {
        wounded->SetHealth(40.0f);
    }
    for (int i = 0; i < 100; ++i)
    {
        match.MakeSquad(i % 2 == 0 ? Player::Base_PlayerID : Player::Base_PlayerID + 2, 4,
                        10.0f + 5.0f * static_cast<float>(i));
    }
    UIEntityGroupTemp entities;
    UISquadGroupTemp squads;
    UIEntityGroupTemp sub;
    squads.Add(match.mirror.world.FindUISquad(selected->GetID()));
    match.context.Update(entities, squads, sub);
    // Two frames first, so that the pictures load and the clips settle; the last one's list
    // gives the raw loop its arrays.
    for (int i = 0; i < 2; ++i)
    {
        match.Frame();
        SFMovieManager::Instance()->Update(1.0f / 30.0f);
        BeginFrame();
        scene.renderer->capture = i == 1;
        SFMovieManager::Instance()->RenderLayers();
        EndFrame();
    }
    const GFxDisplayList& list = scene.renderer->captured;
    scene.quads = list.quads.size();
    scene.glyphRuns = list.glyphRuns.size();
    if (scene.quads == 0)
    {
        scene.reason = "the selection panel drew nothing";
        return false;
    }
    scene.raw.glyphs = frame.glyphs;
    MakeRawArrays(scene.raw, list);
    return true;
}

void StopHudScene()
{
    HudScene& scene = TheHudScene();
    if (scene.ready)
    {
        glDeleteBuffers(1, &scene.raw.buffer);
        glDeleteBuffers(1, &scene.raw.transform);
        glDeleteVertexArrays(1, &scene.raw.array);
    }
    scene.raw.rawTextures.clear();
    scene.raw.arrays.clear();
    scene.raw.glyphs.Reset();
    if (SFMovieManager::Instance() != nullptr)
    {
        SFMovieManager::Destroy();
        ClearPanelMovieID(SelectionPanel::kPanelSlot);
    }
    scene.match.reset();
    if (SFMovieLoader::GetLoader() != nullptr)
    {
        SFMovieLoader::Destroy();
    }
    scene.renderer.Reset();
}

HudScene* GLHudScene(benchmark::State& state)
{
    if (GLFrameScene(state) == nullptr)
    {
        return nullptr;
    }
    return StartedScene(state, TheHudScene(), StartHudScene);
}

// A HUD frame: the bindings' frame step over the busy match, the movies advanced, the
// selection panel's display list built and drawn.
void BM_HudFrame(benchmark::State& state)
{
    HudScene* scene = GLHudScene(state);
    if (scene == nullptr)
    {
        return;
    }
    for (auto _ : state)
    {
        scene->match->Frame();
        SFMovieManager::Instance()->Update(1.0f / 30.0f);
        BeginFrame();
        SFMovieManager::Instance()->RenderLayers();
        EndFrame();
    }
    const SFRenderer::DrawStats& stats = TheFrameScene().renderer->GetLastStats();
    state.counters["quads"] = stats.quads;
    state.counters["glyphs"] = stats.glyphs;
    state.counters["culled"] = stats.culled;
    state.counters["draws"] = stats.batches + stats.offsetDraws;
    state.counters["bindings"] = static_cast<double>(scene->match->host.GetBindings().size());
}
BENCHMARK(BM_HudFrame)->Unit(benchmark::kMicrosecond);

// The raw loop over the selection panel's quads and glyphs.
void BM_HudRawGLFrame(benchmark::State& state)
{
    if (HudScene* scene = GLHudScene(state))
    {
        RunRawGLFrames(state, scene->raw);
    }
}
BENCHMARK(BM_HudRawGLFrame)->Unit(benchmark::kMicrosecond);

void PrintHudRatios(const RatioReporter& reporter)
{
    if (reporter.Time("BM_HudFrame") <= 0.0)
    {
        std::printf("hud frame: not measured\n");
        return;
    }
    std::printf("hud frame: %.1f us with its bindings built and drawn, %.1f us raw GL; ",
                reporter.Time("BM_HudFrame"), reporter.Time("BM_HudRawGLFrame"));
    reporter.PrintRatio("ratio",
                        "the selection panel with its bindings over a busy match, built and drawn",
                        "BM_HudFrame", "a raw GL loop of its vertex arrays, one draw per texture",
                        "BM_HudRawGLFrame", 1.5);
}

void PrintBindingResults(const RatioReporter& reporter)
{
    reporter.PrintRatio("bindings", "the host's pass over every binding", "BM_BindingPass",
                        "the same pass over as many empty bindings", "BM_EmptyBindingPass");
    if (g_unchangedFrameCalls < 0.0)
    {
        std::printf("unchanged frames: not measured\n");
        return;
    }
    std::printf("unchanged frames: %.2f movie calls a frame after the first (goal: 0)\n",
                g_unchangedFrameCalls);
}

void PrintFrameRatios(const RatioReporter& reporter)
{
    if (reporter.Time("BM_UIFrame") <= 0.0)
    {
        std::printf("ui frame: not measured\n");
        return;
    }
    std::printf("ui frame: %.1f us built and drawn, %.1f us raw GL; ", reporter.Time("BM_UIFrame"),
                reporter.Time("BM_RawGLFrame"));
    reporter.PrintRatio("ratio",
                        "a HUD frame (400 rectangles, 20 pictures, 40 text runs) built and drawn",
                        "BM_UIFrame", "a raw GL loop of its vertex arrays, one draw per texture",
                        "BM_RawGLFrame", 1.5);
}
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintLoadRatios(reporter);
    PrintFrameRatios(reporter);
    PrintBindingResults(reporter);
    PrintHudRatios(reporter);
    StopHudScene();
    StopFrameScene();
    benchmark::Shutdown();
    return 0;
}
