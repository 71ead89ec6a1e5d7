#pragma once

// Movie capture: one numbered TGA screenshot per rendered frame ("Screen:moviecap_%02d_%05d.tga"
// with the movie and frame numbers), so that the frames can later be made into a video. A new
// capture takes the first movie number whose first frame is not on disk yet; the name has room
// for two digits, so when movies 0 to kMaxMovie all exist the start is refused (traced). Scripts
// start and stop it with "capturemoviestart" (one boolean) and "capturemoviestop". Main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/velloc/luabinding.h"

class Velloc;

class MovieCapture
{
public:
    static constexpr const char* kNameFormat = "Screen:moviecap_%02d_%05d.tga";
    static constexpr int32_t kMaxMovie = 99;

    // A second start while capturing keeps the running capture (traced); a start with every
    // movie number taken is refused (traced) and leaves the capture stopped.
    void Start(bool option);
    void Stop() { m_capturing = false; }
    // Writes the next frame while capturing; false when nothing was written.
    bool CaptureFrame();

    bool IsCapturing() const { return m_capturing; }
    int32_t GetMovie() const { return m_movie; }
    int32_t GetFrame() const { return m_frame; }
    static std::string FrameName(int32_t movie, int32_t frame);

    // Binds "capturemoviestart" and "capturemoviestop" to this capture in the state; the
    // bindings go with the capture.
    void Bind(Velloc& state);

private:
    bool m_capturing = false;
    int32_t m_frame = 0;
    int32_t m_movie = 0;
    bool m_option = true;
    std::vector<LuaBinding::Obj> m_bindings;
};
