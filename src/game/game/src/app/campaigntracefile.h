#pragma once

// The writer of the campaign trace "Campaign-trace.txt" in the log folder: the shell installs it
// as the campaign trace handler at start-up and removes it at shut-down. Lines are appended to
// the file of earlier runs; it is made with the first line, so a run that never opens the
// campaign screens leaves none.

#include <string>

namespace CampaignTraceFile
{
inline constexpr const char* kFileName = "Campaign-trace.txt";

// Installs the handler appending to `path`.
void Install(const std::string& path);
// Removes the handler and closes the file.
void Uninstall();
}  // namespace CampaignTraceFile
