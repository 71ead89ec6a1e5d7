// Movie decoding through the movie kit, beside FFmpeg's own decoding loop in the same run:
// - the kit: each frame of a test pattern clip in turn gone to, written into the locked pixels
//   of a texture of the null render device (texel type 1, the frame texture's) and unlocked;
// - the reference: avcodec's send and receive alone over the packets of the same file (no
//   conversion, no texture).
// Both start again at the first frame after the last. Clips of 320 x 180 and 1280 x 720 at 30
// frames per second, 90 frames, written by the pattern writer into a temporary folder. The
// frames per second of each and the kit's time as a multiple of the reference's are printed,
// never judged.

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/prismel/device.h"
#include "engine/prismel/offscreenstart.h"
#include "engine/prismel/texture.h"
#include "kits/movie/moviekit.h"
#include "kits/movie/testpattern.h"
#include "ratioreporter.h"

namespace
{
constexpr const char* kAliasSource = "bench-moviedecode";
constexpr int32_t kFramesPerSecond = 30;
constexpr int32_t kFrameCount = 90;

// The temporary folder with one clip per size and the null device, made once.
struct Clips
{
    bool ready = false;
    std::string reason;
    std::filesystem::path folder;
    std::map<int32_t, std::string> byWidth;

    ~Clips()
    {
        std::error_code ignored;
        if (!folder.empty())
        {
            std::filesystem::remove_all(folder, ignored);
        }
    }
};

Clips& TheClips()
{
    static Clips clips;
    static bool started = false;
    if (started)
    {
        return clips;
    }
    started = true;
    std::string pattern = (std::filesystem::temp_directory_path() / "afl2-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
    {
        clips.reason = "no temporary folder";
        return clips;
    }
    clips.folder = pattern;
    for (const auto& [width, height] : {std::pair{320, 180}, std::pair{1280, 720}})
    {
        const std::string path = (clips.folder / ("pattern" + std::to_string(width) + ".avi"));
        const movie::PatternClip clip{width, height, kFramesPerSecond, kFrameCount};
        if (!movie::WriteTestPattern(path, clip, &clips.reason))
        {
            return clips;
        }
        clips.byWidth[width] = path;
    }
    fs::FilePath::AddAlias("DATA", kAliasSource, AFL2_SAMPLE_DATA, 0);
    clips.ready = pm::StartOffscreenDevice(false, 1280, 720, clips.reason);
    return clips;
}

const std::string* ClipFor(benchmark::State& state)
{
    Clips& clips = TheClips();
    if (!clips.ready)
    {
        state.SkipWithError(clips.reason.c_str());
        return nullptr;
    }
    return &clips.byWidth[static_cast<int32_t>(state.range(0))];
}

void SetFrameCounters(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations());  // frames
}

void BM_KitIntoTexture(benchmark::State& state)
{
    const std::string* path = ClipFor(state);
    if (path == nullptr)
    {
        return;
    }
    const uint32_t handle = OpenDivxFile(path->c_str());
    DivxContentInfo info;
    if (handle == 0 || DivxGetContentInfo(handle, &info) != 0)
    {
        state.SkipWithError("the clip does not open");
        return;
    }
    pm::Texture::Format format;
    format.width = info.width;
    format.height = info.height;
    format.texelType = pm::Texture::kTexelColour32Alpha;
    std::unique_ptr<pm::Texture> texture = pm::Device::Instance()->CreateTexture(
        format, "DivX Frame Buffer", pm::Texture::kUsageManaged);
    int32_t frame = 0;
    bool failed = texture == nullptr;
    for (auto _ : state)
    {
        if (failed)
        {
            break;
        }
        // The first moment of the frame: ceil(frame x 1000 / rate) milliseconds.
        const int32_t milliseconds = (frame * 1000 + kFramesPerSecond - 1) / kFramesPerSecond;
        int32_t shown = -1;
        pm::Texture::LockResult lock;
        failed = DivxGotoFrameEx(handle, milliseconds, &shown) != 0 || shown != frame ||
                 !texture->Lock(pm::Texture::Region{}, 1, lock);
        if (!failed)
        {
            failed = DivxSetVideoBuffer(handle, lock.data) != 0 || DivxDoFrame(handle) != 0;
            texture->Unlock();
        }
        frame = (frame + 1) % kFrameCount;
    }
    CloseDivxFile(handle);
    if (failed)
    {
        state.SkipWithError("a frame did not decode");
        return;
    }
    SetFrameCounters(state);
}
BENCHMARK(BM_KitIntoTexture)->Arg(320)->Arg(1280)->Unit(benchmark::kMicrosecond);

// FFmpeg's demuxer and decoder alone on the same file.
struct Reference
{
    AVFormatContext* format = nullptr;
    AVCodecContext* decoder = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;

    ~Reference()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
        avformat_close_input(&format);
    }

    bool Open(const std::string& path)
    {
        if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(format, nullptr) < 0)
        {
            return false;
        }
        const AVCodec* codec = nullptr;
        stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        if (stream < 0 || codec == nullptr)
        {
            return false;
        }
        decoder = avcodec_alloc_context3(codec);
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        if (decoder == nullptr || packet == nullptr || frame == nullptr ||
            avcodec_parameters_to_context(decoder, format->streams[stream]->codecpar) < 0)
        {
            return false;
        }
        decoder->thread_count = 1;
        return avcodec_open2(decoder, codec, nullptr) >= 0;
    }

    // The next frame, from the first again after the last.
    bool NextFrame()
    {
        for (int rewinds = 0; rewinds < 2;)
        {
            const int status = avcodec_receive_frame(decoder, frame);
            if (status == 0)
            {
                return true;
            }
            if (status == AVERROR_EOF)
            {
                ++rewinds;
                if (av_seek_frame(format, stream, 0, AVSEEK_FLAG_BACKWARD) < 0)
                {
                    return false;
                }
                avcodec_flush_buffers(decoder);
                continue;
            }
            if (status != AVERROR(EAGAIN))
            {
                return false;
            }
            if (av_read_frame(format, packet) < 0)
            {
                avcodec_send_packet(decoder, nullptr);
                continue;
            }
            if (packet->stream_index == stream)
            {
                avcodec_send_packet(decoder, packet);
            }
            av_packet_unref(packet);
        }
        return false;
    }
};

void BM_AvcodecSendReceive(benchmark::State& state)
{
    const std::string* path = ClipFor(state);
    if (path == nullptr)
    {
        return;
    }
    av_log_set_level(AV_LOG_QUIET);
    Reference reference;
    if (!reference.Open(*path))
    {
        state.SkipWithError("the clip does not open");
        return;
    }
    bool failed = false;
    for (auto _ : state)
    {
        if (!reference.NextFrame())
        {
            failed = true;
            break;
        }
        benchmark::DoNotOptimize(reference.frame->data[0]);
    }
    if (failed)
    {
        state.SkipWithError("a frame did not decode");
        return;
    }
    SetFrameCounters(state);
}
BENCHMARK(BM_AvcodecSendReceive)->Arg(320)->Arg(1280)->Unit(benchmark::kMicrosecond);

void PrintRatios(const RatioReporter& reporter)
{
    for (const char* size : {"320", "1280"})
    {
        const double ours = reporter.Time(std::string("BM_KitIntoTexture/") + size);
        const double reference = reporter.Time(std::string("BM_AvcodecSendReceive/") + size);
        if (ours <= 0.0 || reference <= 0.0)
        {
            std::printf("moviedecode: %s wide: not measured\n", size);
            continue;
        }
        // Adjusted times are in the benchmarks' unit, microseconds per frame.
        std::printf(
            "moviedecode: %s wide: the kit into a texture %.0f frames/s, avcodec "
            "alone %.0f frames/s: %.2f times as long\n",
            size, 1.0e6 / ours, 1.0e6 / reference, ours / reference);
    }
}
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter);
    pm::Device::Shutdown();
    fs::FilePath::RemoveAlias("DATA", kAliasSource);
    benchmark::Shutdown();
    return 0;
}
