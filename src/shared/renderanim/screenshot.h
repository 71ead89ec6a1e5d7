#pragma once

// Screenshots. The picture comes from the render device's output, which the headless device
// does not have: every request is traced and answered false, and the requests are counted.

#include <cstdint>
#include <string>

// Writes the picture of the last rendered frame under `name`; `flag` is the caller's (1 with
// the UI). False when no picture could be written.
bool TakeScreenshot(const std::string& name, int32_t flag);
// Requests made since the process started.
int32_t GetScreenshotRequestCount();
