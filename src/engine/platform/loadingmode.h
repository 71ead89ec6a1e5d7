#pragma once

// Where the program takes its data from: archives and folders (mode 0, the default), archives
// only (mode 1, an installation as shipped) or folders only (mode 2, data worked on in place).
// Set once at start-up, before any data is mounted; read from any thread after that.

namespace Plat
{
constexpr int kLoadingModeArchivesAndFolders = 0;
constexpr int kLoadingModeArchivesOnly = 1;
constexpr int kLoadingModeFoldersOnly = 2;

int GetLoadingMode();
// False (mode kept) for a mode outside 0 to 2.
bool SetLoadingMode(int mode);
}  // namespace Plat
