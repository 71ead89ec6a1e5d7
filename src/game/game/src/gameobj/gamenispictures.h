#pragma once

// Pictures of a playing cinematic at chosen times, from the view the game draws: the cinematic
// camera's view with the fades and texture cards of the screen overlay. The cinematic's
// advance is held so that its playback lands on each time (`LimitAdvance`, given the frame's
// advance before the session steps its cinematics); the frame drawn there is the picture
// (`PrepareFrame` before the frame, `WriteFrame` with its read-back after), written as
// "SCREEN:<cinematic>_<n>.png" (n from 1). So a picture shows the same moment at any frame
// rate, and no event fires twice. A time the playback passed without being held there (a
// cinematic that started before the pictures were asked for) is reached by a seek, which
// fires nothing. The session's glue holds the first frame (`GameNIS::SetHoldFirstFrame`) so
// that a time of 0 is landed on too.
//
// Only the first cinematic that plays is pictured, and only at times within its length; a
// picture whose frame was not drawn for kMaxHeldFrames frames and one whose read-back or write
// failed are left out (traced), so the cinematic never waits for long. Presentation only: nothing
// here reaches the simulation. Main thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/prismel/device.h"

class GameNIS;

class GameNISPictures final
{
public:
    // A playback time within this of a picture's time is at it.
    static constexpr float kReachSeconds = 1.0e-3f;
    // Frames the advance is held at a picture's time before the picture is left out.
    static constexpr uint32_t kMaxHeldFrames = 30;

    // The times in seconds from the cinematic's start; negative and non-finite ones are
    // dropped, the others sorted.
    explicit GameNISPictures(std::vector<float> times);

    // The part of the frame's `advance` the cinematic may take without passing the next
    // picture's time (all of it when no picture is due).
    float LimitAdvance(const GameNIS& nis, float advance);
    // True when the frame about to be drawn is the next picture.
    bool PrepareFrame(GameNIS& nis);
    // Writes the frame that `PrepareFrame` chose (first row at the bottom); false, the picture
    // left out, when none was chosen or the write failed.
    bool WriteFrame(const pm::Device::FrameGrab& grab);

    // "SCREEN:<name>_<n>.png"; "cinematic" stands for a name that is not a plain file name.
    static std::string PicturePath(const std::string& name, size_t n);
    // The cinematic pictured; empty before one played.
    const std::string& GetCinematic() const { return m_name; }
    const std::vector<float>& GetTimes() const { return m_times; }
    // The paths written, in order.
    const std::vector<std::string>& GetWritten() const { return m_written; }

private:
    // The next picture's time for the playing cinematic; false when none is due for it.
    bool NextTime(const GameNIS& nis, float& time) const;
    void LeaveOut(const char* why);

    std::vector<float> m_times;
    size_t m_next = 0;  // the next of m_times
    std::string m_name;
    bool m_chosen = false;      // the frame being drawn is picture m_next
    uint32_t m_heldFrames = 0;  // advances held at the next time, waiting for its frame
    std::vector<std::string> m_written;
};

// Writes a read-back frame (first row at the bottom) as a PNG at an aliased path, through a
// temporary file renamed over the old one; false for an empty or malformed frame, an unknown
// alias or a write error.
bool WriteFrameGrabPNG(const pm::Device::FrameGrab& grab, const std::string& aliasPath);
