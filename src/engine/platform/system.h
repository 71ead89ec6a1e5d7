#pragma once

// Facts about the machine the program runs on. Memory figures are in megabytes (2^20 bytes).

#include <cstdint>
#include <string>

namespace Plat
{
// Processors this process may run on (at least 1).
int GetLogicalProcessorCount();
// Distinct cores among them (at least 1, at most the logical count).
int GetPhysicalProcessorCount();
}  // namespace Plat

namespace Plat::System
{
uint64_t GetPhysicalMemoryTotal();
// Rounded up to a multiple of 16 MB: the installed size, where the system reports a little
// less than it has.
uint64_t GetPhysicalMemoryTotalAligned16();
// The address space a process may use: its address-space limit when one is set, else the
// user half of the 47-bit address space.
uint64_t GetVirtualAddressSpaceTotal();
// Bytes free for an unprivileged user on the file system holding path; -1 when it cannot be
// queried.
int64_t GetFreeDiskSpace(const char* path);

// Windows Media Center and video-memory questions: never the media center here, and the
// address space is not shared with video memory.
bool InWindowsMediaCenter();
void RelaunchWindowsMediaCenter();
bool InWindowsWithGoodVideoMemoryMapping();

// The clipboard's text (UTF-8). Headless there is no system clipboard: the text lives in the
// process, set by the program itself (or a test). Any thread.
void SetClipboardText(const std::string& text);
std::string GetClipboardText();
}  // namespace Plat::System
