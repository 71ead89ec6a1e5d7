// moviemake: writes a test pattern clip (colour bars and each frame's number as eight blocks,
// docs/formats/testpattern.md) as an AVI file of MPEG-4 video.
//
//   moviemake <out.avi> [width height fps seconds]
//
// The default is 320 x 180 at 30 frames per second for 3 seconds. The file is written beside
// its old copy and renamed over it. Exits 0 on success, 1 on a usage error, 2 when writing
// failed.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "kits/movie/testpattern.h"

namespace
{
int Usage()
{
    std::fprintf(stderr, "usage: moviemake <out.avi> [width height fps seconds]\n");
    return 1;
}

// A whole decimal number in [1, limit].
bool ParseCount(const char* text, long limit, int32_t* value)
{
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || parsed < 1 || parsed > limit)
        return false;
    *value = static_cast<int32_t>(parsed);
    return true;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 6)
        return Usage();
    movie::PatternClip clip;
    int32_t seconds = 3;
    if (argc == 6 &&
        (!ParseCount(argv[2], 4096, &clip.width) || !ParseCount(argv[3], 4096, &clip.height) ||
         !ParseCount(argv[4], 240, &clip.framesPerSecond) || !ParseCount(argv[5], 256, &seconds)))
        return Usage();
    if (static_cast<int64_t>(clip.framesPerSecond) * seconds > 256)
    {
        std::fprintf(stderr, "moviemake: at most 256 frames (fps x seconds)\n");
        return 1;
    }
    clip.frameCount = clip.framesPerSecond * seconds;
    std::string error;
    if (!movie::WriteTestPattern(argv[1], clip, &error))
    {
        std::fprintf(stderr, "moviemake: %s: %s\n", argv[1], error.c_str());
        return 2;
    }
    std::error_code sizeError;
    const auto bytes = std::filesystem::file_size(argv[1], sizeError);
    std::printf("moviemake: %s %d x %d, %d fps, %d frames, %llu bytes\n", argv[1], clip.width,
                clip.height, clip.framesPerSecond, clip.frameCount,
                static_cast<unsigned long long>(sizeError ? 0 : bytes));
    return 0;
}
