#pragma once

// The user storage folder: where profiles, settings, saves, replays and logs live.
// It is $XDG_DATA_HOME/AFL2/ (an absolute XDG_DATA_HOME only), else ~/.local/share/AFL2/ with
// the home folder from HOME or, without it, the password database.

#include <string>

namespace Plat::File
{
// Tests: use this folder instead (call before Setup; an empty path removes the override).
void SetUserStorageOverride(const std::string& path);

// Finds and creates (with its parents) the user storage folder; false when it cannot be
// created or no home folder is known. The folder name is the program's own whatever the
// application name.
bool Setup(const char* applicationName);
void Shutdown();

// The user storage folder with a trailing '/', empty before Setup.
std::string GetPathUserStorage();
}  // namespace Plat::File
