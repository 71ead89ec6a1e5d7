#pragma once

// The campaign trace: printf-style lines of the campaign model ("CAMPAIGNSTATE: ...",
// "CampaignManager - ...") handed to the one installed handler. The shell installs a handler
// that appends to its campaign log; without one the lines go to the program's trace.

#include <cstddef>
#include <functional>

// The longest text handed on; longer texts are cut.
inline constexpr size_t kCampaignTraceMaxLength = 2047;

// Formats the text and hands it to the handler; an empty text, or one that begins with a line
// feed, is dropped.
void CampaignTracef(const char* format, ...) __attribute__((format(printf, 1, 2)));

using CampaignTraceHandler = std::function<void(const char* line)>;
// Installs the handler that receives every campaign trace text; an empty one restores the
// default (the program's trace).
void SetCampaignTraceHandler(CampaignTraceHandler handler);
