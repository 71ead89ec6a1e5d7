// The render device's presentation paths, each beside its reference in the same run:
// - 10,000 textured quads through the UI render proxy, drawn at once (one device draw each) and
//   batched (one draw), beside a raw GL loop of the same triangles with the same program, one
//   draw per quad and one draw for all;
// - a 1024 x 1024 picture made a texture with its mip chain by the texture builder (the chain
//   computed, copied into the device texture and uploaded), beside glTexImage2D of the levels;
// - PNG decoding through our reader beside libpng's simplified API;
// - JPEG writing through our image file writer beside libjpeg-turbo's own compressor.
// The GL parts run on the GL device (OpenGL through EGL on the software rasteriser) and are
// skipped, naming EGL's error, without one. Every frame ends with glFinish, so the times hold
// the rasterising. Times are printed, never judged.

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "benchscene.h"
#include "engine/filesystem/filepath.h"
#include "engine/prismel/device.h"
#include "engine/prismel/gl/glheaders.h"
#include "engine/prismel/gl/glprogram.h"
#include "engine/prismel/offscreenstart.h"
#include "engine/prismel/pngfile.h"
#include "engine/prismel/shader.h"
#include "engine/util/resource/warehouse.h"
#include "ratioreporter.h"
#include "shared/renderanim/image.h"
#include "shared/renderanim/imagefile.h"
#include "shared/renderanim/renderanim.h"
#include "shared/renderanim/renderanimkeys.h"
#include "shared/renderanim/texturebuilder.h"
#include "shared/userinterfaceproxies/renderproxy.h"

namespace
{
using RenderProxy::Vertex;

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr int32_t kQuadColumns = 100;
constexpr int32_t kQuadRows = 100;  // 10,000 quads of 12 x 7 pixels
constexpr int32_t kQuadCount = kQuadColumns * kQuadRows;
constexpr uint32_t kPictureSide = 1024;
constexpr const char* kQuadTexture = "art/ui/quad_red.tga";
constexpr const char* kAliasSource = "bench-renderdevice";

// The GL device, the module, the texture and the quads, started once for every GL benchmark.
struct Scene
{
    bool ready = false;
    std::string reason;
    Inv::RefBase texture;
    std::vector<Vertex> quads;
    // The raw loop's own objects: vertex buffer and array, and the transform block.
    GLuint buffer = 0;
    GLuint array = 0;
    GLuint transform = 0;
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

// Pixels: x to the right, y down, over the whole frame; row-vector matrices.
pm::View PixelView()
{
    pm::View view;
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float pixels[16] = {
        2.0f / kWidth, 0, 0, 0, 0, -2.0f / kHeight, 0, 0, 0, 0, 0.001f, 0, -1, 1, 0, 1};
    std::memcpy(view.view, identity, sizeof(identity));
    std::memcpy(view.projection, pixels, sizeof(pixels));
    view.viewport[0] = 0;
    view.viewport[1] = 0;
    view.viewport[2] = kWidth;
    view.viewport[3] = kHeight;
    return view;
}

std::vector<Vertex> MakeQuads()
{
    std::vector<Vertex> quads;
    quads.reserve(static_cast<size_t>(kQuadCount) * 6);
    const auto at = [](float x, float y, float u, float v)
    {
        Vertex vertex;
        vertex.x = x;
        vertex.y = y;
        vertex.z = 0.0f;
        vertex.colour = 0xFFFFFFFFu;
        vertex.u = u;
        vertex.v = v;
        return vertex;
    };
    for (int32_t row = 0; row < kQuadRows; ++row)
    {
        for (int32_t column = 0; column < kQuadColumns; ++column)
        {
            const auto left = static_cast<float>(40 + column * 12);
            const auto top = static_cast<float>(10 + row * 7);
            const float right = left + 11.0f;
            const float bottom = top + 6.0f;
            quads.push_back(at(left, top, 0, 0));
            quads.push_back(at(right, top, 1, 0));
            quads.push_back(at(right, bottom, 1, 1));
            quads.push_back(at(left, top, 0, 0));
            quads.push_back(at(right, bottom, 1, 1));
            quads.push_back(at(left, bottom, 0, 1));
        }
    }
    return quads;
}

bool StartDevice(std::string& reason)
{
    setenv("LP_NUM_THREADS", "2", 0);
    return pm::StartOffscreenDevice(true, kWidth, kHeight, reason);
}

// The same transform the device gives its draws: world (identity) x view x projection.
void MakeRawObjects(Scene& scene)
{
    const pm::View view = PixelView();
    float block[32];
    std::memcpy(block, view.projection, sizeof(view.projection));
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(block + 16, identity, sizeof(identity));
    glCreateBuffers(1, &scene.transform);
    glNamedBufferData(scene.transform, sizeof(block), block, GL_STATIC_DRAW);
    glCreateBuffers(1, &scene.buffer);
    glNamedBufferData(scene.buffer, static_cast<GLsizeiptr>(scene.quads.size() * sizeof(Vertex)),
                      nullptr, GL_STREAM_DRAW);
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

void BeginFrame();
void EndFrame();

// One frame through the proxy first, so that no benchmark pays for compiling the program or
// for the texture's first upload.
void WarmUp(Scene& scene)
{
    BeginFrame();
    RenderProxy::Init();
    RenderProxy::DrawTriangles(&scene.texture, RenderProxy::Instance(), scene.quads.data(), 6);
    RenderProxy::Shutdown();
    EndFrame();
}

bool StartScene(Scene& scene)
{
    const bool mounted =
        fs::FilePath::AddAlias("DATA", kAliasSource, AFL2_SAMPLE_DATA, 0) &&
        fs::FilePath::AddAlias("DATA", "bench-renderdevice-generated", AFL2_GENERATED_DATA, 1);
    if (!mounted)
    {
        scene.reason = "the data folders could not be mounted";
    }
    else if (StartDevice(scene.reason))
    {
        if (!ra::Startup("Data:"))
        {
            scene.reason = "the render-animation module did not start";
        }
        else
        {
            scene.texture = MakeResourceRef(kQuadTexture);
            scene.quads = MakeQuads();
            scene.ready = RenderProxy::TextureOf(&scene.texture) != nullptr;
            scene.reason = scene.ready ? "" : std::string(kQuadTexture) + " did not load";
            if (scene.ready)
            {
                MakeRawObjects(scene);
                WarmUp(scene);
            }
        }
    }
    return scene.ready;
}

Scene* GLScene(benchmark::State& state)
{
    return StartedScene(state, TheScene(), StartScene);
}

void StopScene()
{
    Scene& scene = TheScene();
    if (scene.ready)
    {
        glDeleteBuffers(1, &scene.buffer);
        glDeleteBuffers(1, &scene.transform);
        glDeleteVertexArrays(1, &scene.array);
    }
    scene.texture = Inv::RefBase();
    Inv::Warehouse::Instance().Flush();
    ra::Shutdown();
    pm::Device::Shutdown();
    fs::FilePath::RemoveAlias("DATA", kAliasSource);
    fs::FilePath::RemoveAlias("DATA", "bench-renderdevice-generated");
}

void BeginFrame()
{
    pm::Device& device = *pm::Device::Instance();
    device.BeginScene();
    device.Clear(pm::kClearColour | pm::kClearDepth, 0xFF202020u, 1.0f, 0);
    device.SetView(PixelView());
}

void EndFrame()
{
    pm::Device::Instance()->EndScene();
    glFinish();
}

void SetQuadCounters(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * kQuadCount);
}

// Before its first flush the proxy draws every request at once.
void BM_ProxyImmediate(benchmark::State& state)
{
    Scene* scene = GLScene(state);
    if (scene == nullptr)
    {
        return;
    }
    for (auto _ : state)
    {
        BeginFrame();
        RenderProxy::Init();
        RenderProxy::Data* proxy = RenderProxy::Instance();
        for (int32_t i = 0; i < kQuadCount; ++i)
        {
            RenderProxy::DrawTriangles(&scene->texture, proxy, scene->quads.data() + 6 * i, 6);
        }
        RenderProxy::Shutdown();
        EndFrame();
    }
    SetQuadCounters(state);
}
BENCHMARK(BM_ProxyImmediate)->Unit(benchmark::kMillisecond);

// After a flush it gathers the requests of one texture into one draw.
void BM_ProxyBatched(benchmark::State& state)
{
    Scene* scene = GLScene(state);
    if (scene == nullptr)
    {
        return;
    }
    for (auto _ : state)
    {
        BeginFrame();
        RenderProxy::Init();
        RenderProxy::Data* proxy = RenderProxy::Instance();
        RenderProxy::Flush(proxy);
        for (int32_t i = 0; i < kQuadCount; ++i)
        {
            RenderProxy::DrawTriangles(&scene->texture, proxy, scene->quads.data() + 6 * i, 6);
        }
        RenderProxy::Flush(proxy);
        RenderProxy::Shutdown();
        EndFrame();
    }
    SetQuadCounters(state);
}
BENCHMARK(BM_ProxyBatched)->Unit(benchmark::kMillisecond);

// The "ui" program, its state and the quad texture, bound as the device binds them.
bool BindRaw(Scene& scene)
{
    static pm::SimpleShader ui("ui");
    static const Dictionary::Key kTexture = Dictionary::Instance().GetKey("tex0");
    if (ui.GetShader() == nullptr ||
        !pm::SimpleShader::SetVariable(kTexture, ui, RenderProxy::TextureOf(&scene.texture)) ||
        !pm::gl::BindTechnique(*ui.GetShader(), ra::keys::kDefault, nullptr, &ui.GetDataBuffer()))
    {
        return false;
    }
    glBindBufferBase(GL_UNIFORM_BUFFER, pm::gl::kTransformBinding, scene.transform);
    glBindVertexArray(scene.array);
    return true;
}

// The raw loop of the immediate draws: each quad's vertices sent and drawn on their own.
void BM_RawGLPerQuad(benchmark::State& state)
{
    Scene* scene = GLScene(state);
    if (scene == nullptr)
    {
        return;
    }
    for (auto _ : state)
    {
        BeginFrame();
        if (!BindRaw(*scene))
        {
            state.SkipWithError("the \"ui\" program did not bind");
            break;
        }
        glNamedBufferData(scene->buffer,
                          static_cast<GLsizeiptr>(scene->quads.size() * sizeof(Vertex)), nullptr,
                          GL_STREAM_DRAW);
        for (int32_t i = 0; i < kQuadCount; ++i)
        {
            glNamedBufferSubData(scene->buffer, static_cast<GLintptr>(6 * i * sizeof(Vertex)),
                                 6 * sizeof(Vertex), scene->quads.data() + 6 * i);
            glDrawArrays(GL_TRIANGLES, 6 * i, 6);
        }
        glBindVertexArray(0);
        EndFrame();
    }
    SetQuadCounters(state);
}
BENCHMARK(BM_RawGLPerQuad)->Unit(benchmark::kMillisecond);

// The raw loop of the batched draw: every vertex sent once, one draw.
void BM_RawGLOneDraw(benchmark::State& state)
{
    Scene* scene = GLScene(state);
    if (scene == nullptr)
    {
        return;
    }
    for (auto _ : state)
    {
        BeginFrame();
        if (!BindRaw(*scene))
        {
            state.SkipWithError("the \"ui\" program did not bind");
            break;
        }
        glNamedBufferData(scene->buffer,
                          static_cast<GLsizeiptr>(scene->quads.size() * sizeof(Vertex)),
                          scene->quads.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(scene->quads.size()));
        glBindVertexArray(0);
        EndFrame();
    }
    SetQuadCounters(state);
}
BENCHMARK(BM_RawGLOneDraw)->Unit(benchmark::kMillisecond);

// A picture with some structure, so that the PNG and JPEG coders have work of a real kind.
const Image_RGBA32& Picture()
{
    static const std::unique_ptr<Image_RGBA32> picture = []
    {
        auto image = std::make_unique<Image_RGBA32>();
        image->Allocate(kPictureSide, kPictureSide, true);
        std::mt19937 random(7);
        for (uint32_t y = 0; y < kPictureSide; ++y)
        {
            for (uint32_t x = 0; x < kPictureSide; ++x)
            {
                const auto noise = static_cast<uint8_t>(random() & 15);
                image->GetPixels()[size_t{y} * kPictureSide + x] = {
                    static_cast<uint8_t>(x / 4 + noise), static_cast<uint8_t>(y / 4 + noise),
                    static_cast<uint8_t>(((x / 64 + y / 64) % 2) * 160 + noise), 255};
            }
        }
        return image;
    }();
    return *picture;
}

void SetPictureCounters(benchmark::State& state)
{
    state.SetBytesProcessed(state.iterations() * int64_t{kPictureSide} * kPictureSide * 4);
}

// The texture builder: the chain computed from the picture, each level copied into the device
// texture, and the texture uploaded at its first use.
void BM_Image2Texture(benchmark::State& state)
{
    if (GLScene(state) == nullptr)
    {
        return;
    }
    Image_RGBA32 working;
    for (auto _ : state)
    {
        state.PauseTiming();
        working.Allocate(kPictureSide, kPictureSide, true);
        working.Blt(Picture(), 0, 0, 0, 0, 0, 0);
        state.ResumeTiming();
        std::unique_ptr<pm::Texture> texture = ra::TextureBuilder::Image2Texture(
            working, pm::Texture::kTexelColour32Alpha, false, pm::Texture::kUsageManaged);
        if (texture == nullptr || texture->GetGLName() == 0)
        {
            state.SkipWithError("the texture builder made no GL texture");
            break;
        }
        glFinish();
        texture.reset();
    }
    SetPictureCounters(state);
}
BENCHMARK(BM_Image2Texture)->Unit(benchmark::kMillisecond);

// The reference: the same levels, computed beforehand, handed to glTexImage2D one by one.
void BM_TexImagePerLevel(benchmark::State& state)
{
    if (GLScene(state) == nullptr)
    {
        return;
    }
    std::vector<std::unique_ptr<Image_RGBA32>> levels;
    levels.push_back(std::make_unique<Image_RGBA32>());
    levels.back()->Allocate(kPictureSide, kPictureSide, true);
    levels.back()->Blt(Picture(), 0, 0, 0, 0, 0, 0);
    while (levels.back()->GetWidth() > 1)
    {
        const Image_RGBA32& above = *levels.back();
        auto next = std::make_unique<Image_RGBA32>();
        next->Allocate(above.GetWidth() / 2, above.GetHeight() / 2, true);
        templateGenerateMipMip(*next, above);
        levels.push_back(std::move(next));
    }
    for (auto _ : state)
    {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        for (size_t level = 0; level < levels.size(); ++level)
        {
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA8,
                         static_cast<GLsizei>(levels[level]->GetWidth()),
                         static_cast<GLsizei>(levels[level]->GetHeight()), 0, GL_BGRA,
                         GL_UNSIGNED_INT_8_8_8_8_REV, levels[level]->GetData());
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        glFinish();
        glDeleteTextures(1, &name);
    }
    SetPictureCounters(state);
}
BENCHMARK(BM_TexImagePerLevel)->Unit(benchmark::kMillisecond);

const std::vector<uint8_t>& PictureAsPNG()
{
    static const std::vector<uint8_t> bytes = []
    {
        const Image_RGBA32& picture = Picture();
        std::vector<uint32_t> pixels(size_t{kPictureSide} * kPictureSide);
        for (size_t i = 0; i < pixels.size(); ++i)
        {
            pixels[i] = picture.GetPixels()[i].Packed();
        }
        return pm::EncodePNG(pixels.data(), kPictureSide, kPictureSide);
    }();
    return bytes;
}

void BM_ReadPNG(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = PictureAsPNG();
    for (auto _ : state)
    {
        const std::optional<pm::PNGImage> image = pm::ReadPNG(bytes.data(), bytes.size());
        if (!image)
        {
            state.SkipWithError("the PNG reader refused its own picture");
            break;
        }
        benchmark::DoNotOptimize(image->pixels.data());
    }
    SetPictureCounters(state);
}
BENCHMARK(BM_ReadPNG)->Unit(benchmark::kMillisecond);

// libpng's simplified reader into the same pixel layout (B, G, R, A bytes).
void BM_LibpngRead(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = PictureAsPNG();
    std::vector<uint32_t> pixels(size_t{kPictureSide} * kPictureSide);
    for (auto _ : state)
    {
        png_image image;
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0)
        {
            state.SkipWithError("libpng refused the picture");
            break;
        }
        image.format = PNG_FORMAT_BGRA;
        if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0)
        {
            state.SkipWithError("libpng did not finish the picture");
            break;
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    SetPictureCounters(state);
}
BENCHMARK(BM_LibpngRead)->Unit(benchmark::kMillisecond);

std::string JpegPath(const char* name)
{
    return (std::filesystem::temp_directory_path() /
            (std::string("afl2_bench_") + std::to_string(::getpid()) + "_" + name))
        .string();
}

// Our writer: the picture to three channels, compressed (quality 100, 4:2:0) and written
// beside the old file, flushed to the disk and renamed over it.
void BM_SaveJPEGImage(benchmark::State& state)
{
    const std::string path = JpegPath("ours.jpg");
    for (auto _ : state)
    {
        if (!SaveJPEGImage(path.c_str(), Picture()))
        {
            state.SkipWithError("the JPEG writer failed");
            break;
        }
    }
    std::filesystem::remove(path);
    SetPictureCounters(state);
}
BENCHMARK(BM_SaveJPEGImage)->Unit(benchmark::kMillisecond);

// libjpeg-turbo from the pixels as they are (its BGRX input), the same quality and
// subsampling, into memory, then one plain write of the file.
void BM_LibjpegTurboWrite(benchmark::State& state)
{
    const std::string path = JpegPath("turbo.jpg");
    const Image_RGBA32& picture = Picture();
    for (auto _ : state)
    {
        jpeg_compress_struct info;
        jpeg_error_mgr errors;
        info.err = jpeg_std_error(&errors);
        jpeg_create_compress(&info);
        unsigned char* out = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&info, &out, &size);
        info.image_width = kPictureSide;
        info.image_height = kPictureSide;
        info.input_components = 4;
        info.in_color_space = JCS_EXT_BGRX;
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, 100, TRUE);
        jpeg_start_compress(&info, TRUE);
        while (info.next_scanline < info.image_height)
        {
            JSAMPROW row = const_cast<JSAMPROW>(picture.GetData() +
                                                size_t{info.next_scanline} * kPictureSide * 4);
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        if (FILE* file = std::fopen(path.c_str(), "wb"))
        {
            std::fwrite(out, 1, size, file);
            std::fclose(file);
        }
        std::free(out);
    }
    std::filesystem::remove(path);
    SetPictureCounters(state);
}
BENCHMARK(BM_LibjpegTurboWrite)->Unit(benchmark::kMillisecond);

void PrintRatios(const RatioReporter& reporter)
{
    const auto print = [&reporter](const char* what, const char* ours, const char* reference,
                                   const char* referenceName)
    { reporter.PrintRatio("renderdevice", what, ours, reference, referenceName); };
    print("10,000 quads drawn at once through the proxy", "BM_ProxyImmediate",
          "one raw GL draw each", "BM_RawGLPerQuad");
    print("10,000 quads batched through the proxy", "BM_ProxyBatched", "one raw GL draw",
          "BM_RawGLOneDraw");
    print("a 1024 x 1024 texture with mips from the texture builder", "BM_Image2Texture",
          "glTexImage2D of ready levels", "BM_TexImagePerLevel");
    print("PNG decoding", "BM_ReadPNG", "libpng", "BM_LibpngRead");
    print("JPEG writing", "BM_SaveJPEGImage", "libjpeg-turbo", "BM_LibjpegTurboWrite");
}
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter);
    StopScene();
    benchmark::Shutdown();
    return 0;
}
