/*
 * Chooses the user storage folder, creates it on disk and hands out its path. Setup takes the
 * override if one is set, otherwise a folder derived from the environment or the password
 * database, and publishes it only after the directory is known to exist. An override therefore
 * takes effect at the next Setup, and Shutdown clears the published path but keeps the override.
 */
#include "engine/platform/file.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "engine/debug/trace.h"

namespace Plat::File
{
namespace
{
constexpr const char* kStorageFolderName = "AFL2";

std::mutex g_mutex;  // guards the two paths below
std::string g_override;
std::string g_userStorage;

// An empty path would become "/", the file system root, so callers rule out empty input first.
std::string WithTrailingSlash(std::string path)
{
    if (path.empty() || path.back() != '/')
    {
        path += '/';
    }
    return path;
}

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0')
    {
        return home;
    }
    // sysconf gives -1 when the system names no limit, hence the fallback size.
    long bufferSize = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(bufferSize > 0 ? static_cast<size_t>(bufferSize) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives result 0 with found left null, so both are tested. pw_dir
    // points into buffer, and the returned string copies it before buffer is destroyed.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr)
    {
        return found->pw_dir;
    }
    return std::string();
}

// Empty when no folder can be named.
std::string DefaultUserStorage()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // A relative or empty value falls through to the home folder; "/data" gives "/data/AFL2/".
    if (dataHome != nullptr && dataHome[0] == '/')
    {
        return WithTrailingSlash(dataHome) + kStorageFolderName + "/";
    }
    const std::string home = HomeFolder();
    if (home.empty())
    {
        return std::string();
    }
    return WithTrailingSlash(home) + ".local/share/" + kStorageFolderName + "/";
}
}  // namespace

void SetUserStorageOverride(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_override = path.empty() ? std::string() : WithTrailingSlash(path);
}

bool Setup(const char* /*applicationName*/)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Cleared first, so a failed Setup leaves no path from an earlier one.
    g_userStorage.clear();

    const std::string folder = g_override.empty() ? DefaultUserStorage() : g_override;
    if (folder.empty())
    {
        dbTracef("PLAT -- no home folder for the user storage");
        return false;
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder, error))
    {
        dbTracef("PLAT -- cannot create the user storage folder '%s': %s", folder.c_str(),
                 error ? error.message().c_str() : "not a folder");
        return false;
    }
    g_userStorage = folder;
    return true;
}

void Shutdown()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_userStorage.clear();
}

std::string GetPathUserStorage()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_userStorage;
}
}  // namespace Plat::File
