#pragma once

// Screenshots: the current frame grabbed from the render device, optionally stamped with the
// overlay picture "DATA:art/plug.tga" in its top-right corner, optionally halved, and written
// to a file whose extension chooses the format (TGA, JPEG, PNG). Unnamed screenshots are
// numbered "screen:vantor%05d.jpg", counting on from the highest number in the folder
// (searched once per process). Requests are counted.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "shared/renderanim/image.h"

// The process-wide screenshot service: an RGBA32 image showing the overlay picture (empty when
// "DATA:art/plug.tga" is missing or no RGBA32 picture) and the next screenshot number.
class ScreenshotManager : public Image_RGBA32
{
public:
    // Created on first use: loads the overlay; the number is -1 until the folder is searched.
    static ScreenshotManager& Instance();
    // Destroys the manager, so that the next use loads the overlay and searches the folder
    // again (tests).
    static void DestroyInstance();

    // Grabs the frame, stamps the overlay when asked and there is one, halves it when asked
    // and writes it under `name` (the next numbered name when empty). False, traced, when
    // nothing was grabbed ("Unable to grab screen-shot from device.") or written ("Unable to
    // save screen-shot [%s]."); a number used is not given back.
    bool TakeScreenshot(const std::string& name, bool overlay, bool halve);
    // The next numbered name; each call uses up a number.
    std::string NextScreenshotName();
    bool HasOverlay() const { return !m_overlayPixels.empty(); }

private:
    ScreenshotManager();

    std::vector<uint8_t> m_overlayPixels;  // owns the pixels the image shows
    int32_t m_nextNumber = -1;
    std::mutex m_numberMutex;  // guards m_nextNumber (the movie capture may run beside the UI)
};

// Takes a screenshot with the manager (created when there is none). `overlay` stamps the
// overlay picture, `halve` writes the picture at half size.
bool TakeScreenshot(const std::string& name, bool overlay, bool halve);
// Requests made since the process started.
int32_t GetScreenshotRequestCount();
// The next numbered screenshot name; each call uses up a number.
std::string GetNextScreenshotName();
// One more than the highest number of "screen:vantor*.jpg" files; 0 when there are none.
int32_t FindNextScreenshotNumber();
// Forgets the number counted so far and the overlay loaded, so that both are found again
// (tests).
void ResetScreenshotNumbering();

// Makes an RGBA32 image show `pixels` (width x height, not owned): frees the buffer it owns.
void AttachPixels(Image_RGBA32& image, Math::Colour* pixels, uint32_t width, uint32_t height);
// Blends `overlay` into a picture of 0xAARRGGBB pixels, first row at the top: right-aligned
// (from column 0 when the overlay is wider), from the top row, cut at the picture's edges; the
// picture's alpha is kept.
void StampOverlay(const Image_RGBA32& overlay, uint32_t* pixels, uint32_t width, uint32_t height);
