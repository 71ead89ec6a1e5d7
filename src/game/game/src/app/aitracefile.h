#pragma once

// The writer of the computer players' trace "AI-trace.txt" in the log folder: the shell
// installs it as the AI trace handler at start-up and removes it at shut-down. The file is made
// (anew) with the first line of a run, so a run without computer players leaves none. Any
// thread; one lock guards the file.

#include <string>

namespace AITraceFile
{
// Installs the handler writing into `path`.
void Install(const std::string& path);
// Removes the handler and closes the file.
void Uninstall();
}  // namespace AITraceFile
