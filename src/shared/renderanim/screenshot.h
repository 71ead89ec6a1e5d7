#pragma once

// Screenshots: the last rendered frame read back from the render device (pm::Device's
// read-back; the headless device has none unless a hook stands in) and written to a TGA or
// JPEG file by extension. Unnamed screenshots are numbered "screen:vantor%05d.jpg", counting
// on from the highest number in the folder (searched once per process). Requests are counted.

#include <cstdint>
#include <string>

// Writes the picture of the last rendered frame under `name` (the next numbered name when it
// is empty); `flag` is the caller's (1 with the UI). False, traced, when nothing was read
// back ("Unable to grab screen-shot from device.") or written ("Unable to save screen-shot
// [%s].").
bool TakeScreenshot(const std::string& name, int32_t flag);
// Requests made since the process started.
int32_t GetScreenshotRequestCount();

// The next numbered screenshot name; each call uses up a number.
std::string GetNextScreenshotName();
// One more than the highest number of "screen:vantor*.jpg" files; 0 when there are none.
int32_t FindNextScreenshotNumber();
// Forgets the number counted so far, so that the folder is searched again (tests).
void ResetScreenshotNumbering();
