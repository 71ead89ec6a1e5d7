#pragma once

// Pictures of a playing cinematic at chosen times, from the view the game draws: the cinematic
// camera's view with the fades and texture cards of the screen overlay. Before a frame is
// drawn, `PrepareFrame` looks whether the session's cinematic has reached the next chosen
// time; when it has, the playback is moved back to that time exactly (a seek fires no event and
// the cinematic plays on from there), so a picture shows the same moment at any frame rate,
// and the frame about to be drawn is that picture. After the frame, `WriteFrame` writes its
// read-back as "SCREEN:<cinematic>_<n>.png" (n from 1). Only the first cinematic that plays is
// pictured; a cinematic that ends before a time leaves that picture and the later ones out.
// Presentation only: nothing here reaches the simulation. Main thread.

#include <cstddef>
#include <string>
#include <vector>

#include "engine/prismel/device.h"

class GameNIS;

class GameNISPictures final
{
public:
    // The times in seconds from the cinematic's start, in increasing order.
    explicit GameNISPictures(std::vector<float> times);

    // True when the frame about to be drawn is the next picture (the playback was moved to its
    // time).
    bool PrepareFrame(GameNIS& nis);
    // Writes the frame that `PrepareFrame` chose; false, nothing written, when none was chosen
    // or the write failed (the picture is then left out).
    bool WriteFrame(const pm::Device::FrameGrab& grab);

    // "SCREEN:<name>_<n>.png".
    static std::string PicturePath(const std::string& name, size_t n);
    // The cinematic pictured; empty before one played.
    const std::string& GetCinematic() const { return m_name; }
    const std::vector<float>& GetTimes() const { return m_times; }
    // The paths written, in order.
    const std::vector<std::string>& GetWritten() const { return m_written; }

private:
    std::vector<float> m_times;
    size_t m_next = 0;  // the next of m_times
    std::string m_name;
    bool m_chosen = false;  // the frame being drawn is picture m_next
    std::vector<std::string> m_written;
};

// Writes a read-back frame (first row at the bottom) as a PNG at an aliased path, through a
// temporary file renamed over the old one; false for an empty or malformed frame, an unknown
// alias or a write error.
bool WriteFrameGrabPNG(const pm::Device::FrameGrab& grab, const std::string& aliasPath);
