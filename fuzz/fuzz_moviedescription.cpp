// Fuzz target: a fuzzed movie description loaded and played through DivXMovie on the null
// device, with the sample data as the data root. Whatever the description holds, a movie that
// loads has a playable video and its subtitles sorted, with finite times and no negative
// duration; playing, seeking, drawing and stopping it keep the clock inside the clip and leave
// the audio library's thread at its normal rate.

#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/filesystem/filepath.h"
#include "engine/murmel/audiodriver.h"
#include "engine/murmel/murmel.h"
#include "engine/prismel/device.h"
#include "engine/prismel/offscreenstart.h"
#include "fuzzcheck.h"
#include "shared/renderanim/divxmovie.h"
#include "shared/renderanim/renderanim.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
using fuzzsupport::Check;

// One description file per process, rewritten for every input and removed at exit; the device,
// the layer and the audio library started once.
struct Run
{
    std::string path = (std::filesystem::temp_directory_path() /
                        ("afl2-fuzz-moviedescription-" + std::to_string(getpid()) + ".lua"))
                           .string();
    Run()
    {
        fs::FilePath::AddAlias("DATA", "fuzz-sample-data", AFL2_SAMPLE_DATA, 0);
        std::string reason;
        Check(pm::StartOffscreenDevice(false, 640, 360, reason));
        Check(ra::Startup("Data:"));
        Check(murmel::AudioDriver::Create()->init(false, 44100, 80, 16, 2, 0, 0));
        Check(murmel::startup(murmel::Setup{}));
    }
    ~Run()
    {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};

const Run& TheRun()
{
    static const Run run;
    return run;
}

void CheckSubtitles(const DivXMovie& movie)
{
    float previous = -INFINITY;
    for (const ra::Movie::Subtitle& subtitle : movie.GetSubtitles())
    {
        Check(std::isfinite(subtitle.start) && std::isfinite(subtitle.duration));
        Check(subtitle.duration >= 0.0f && subtitle.start >= previous);
        previous = subtitle.start;
    }
}

void CheckFrame(const DivXMovie& movie)
{
    Check(movie.GetFrameIndex() >= 0 &&
          static_cast<uint32_t>(movie.GetFrameIndex()) < movie.GetContentInfo().frameCount);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Run& run = TheRun();
    {
        std::ofstream out(run.path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    DivXMovie movie(1, run.path);
    if (!movie.Load())
    {
        Check(movie.GetTexture() == nullptr);
        return 0;
    }
    Check(DivXMovie::IsPlayableContent(movie.GetContentInfo()));
    Check(movie.GetTexture() != nullptr && movie.GetDuration() > 0.0f);
    CheckSubtitles(movie);

    const int32_t normalRate = murmel::threadFPS();
    Check(movie.Play());
    murmel::update(0.5f);
    movie.Update(0.5f);
    CheckFrame(movie);
    movie.Pause();
    movie.Update(0.25f);
    movie.Resume();
    movie.Seek(movie.GetDuration() * 0.5f);
    CheckFrame(movie);
    pm::Device& device = *pm::Device::Instance();
    if (device.BeginScene())
    {
        movie.Render();
        device.EndScene();
    }
    movie.Update(movie.GetDuration());
    CheckFrame(movie);
    Check(movie.IsFinished() && !movie.IsPlaying() && movie.GetSubtitles().empty());
    Check(murmel::threadFPS() == normalRate);
    Check(movie.Play() && movie.Stop());
    Check(murmel::threadFPS() == normalRate);
    return 0;
}
