/*
 * Sets up the user's folders on disk and mounts each under an alias of the file system. Setup
 * resolves a path, prepares the folder and then adds the alias, one table entry at a time; any
 * failure takes back all aliases recorded so far, so it ends with the full set or none. The
 * recorded map serves both Remove and GetFolder, under one lock.
 */
#include "game/game/src/app/userfolders.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

#include "engine/base/asciicase.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/platform/file.h"
#include "game/game/src/app/appswitches.h"

namespace
{
constexpr const char* kSourceName = "hd";
constexpr int32_t kUserFolderPriority = 100;
constexpr int32_t kMoviesPriority = 200;
constexpr const char* kDefaultLogFolder = "Logfiles\\";
constexpr const char* kMoviesFolder = "GameAssets\\Data\\Movies";

struct UserFolder
{
    const char* alias;
    const char* folder;  // null: the logs folder
};

// In the order they are set up; "SCREEN" takes its folder from the switches.
constexpr UserFolder kUserFolders[] = {
    {"LOG", nullptr},           {"SCREEN", "Screenshots\\"},    {"SETTINGS", "Settings\\"},
    {"PLAYBACK", "Playback\\"}, {"STATS", "Settings\\Stats\\"}, {"CACHE", "Cache\\"},
    {"SAVE", "Saved Games\\"},  {"BADGES", "Badges\\"},
};

std::mutex g_mutex;                          // guards g_added
std::map<std::string, std::string> g_added;  // lower-case alias -> disk folder

// Gives the form in which folders are mounted: "Settings\Stats\" becomes "Settings/Stats/", and a
// missing final slash is added.
std::string DiskFolder(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty() || path.back() != '/')
    {
        path += '/';
    }
    return path;
}

// Empty when the folder is there and writable, else why not.
std::string PrepareFolder(const std::string& folder)
{
    std::error_code error;
    // An existing folder is no error here, so repeated starts pass.
    std::filesystem::create_directories(folder, error);
    if (error)
    {
        return error.message();
    }
    if (!std::filesystem::is_directory(folder, error))
    {
        return "not a folder";
    }
    // Creating files in a directory takes both write and search permission, hence the two flags.
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
    {
        return "not writable";
    }
    return std::string();
}

bool AddAlias(const char* alias, const std::string& folder, int32_t priority)
{
    if (!fs::FilePath::AddAlias(alias, kSourceName, folder, priority))
    {
        dbTracef("Unable to mount alias (%s, %s)!", alias, folder.c_str());
        return false;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    // Recorded only after the mount succeeded, so Remove undoes just what was added. The
    // lower-case key lets GetFolder accept an alias in any case.
    g_added[base::ToLowerAscii(alias)] = folder;
    return true;
}
}  // namespace

std::string ResolveUserPath(std::string_view folder)
{
    const size_t colon = folder.find(':');
    // Looks at the first character after a drive prefix, if there is one. "C:\Logs" is examined at
    // index 2 and is rooted, "Logfiles\" at index 0 and is not. An empty folder is not rooted and
    // gives the user storage path itself.
    const size_t examined = colon == std::string_view::npos ? 0 : colon + 1;
    const bool rooted =
        examined < folder.size() && (folder[examined] == '\\' || folder[examined] == '/');
    if (rooted)
    {
        return std::string(folder);
    }
    // Joined without a separator, so the storage path has to end with its own.
    return Plat::File::GetPathUserStorage() + std::string(folder);
}

bool UserFolders::Setup()
{
    const char* logsOption = AppSwitches::Get("logs");
    // A missing or empty "logs" switch both fall back to the default folder.
    const std::string logs = DiskFolder(ResolveUserPath(
        logsOption != nullptr && *logsOption != '\0' ? logsOption : kDefaultLogFolder));
    const bool configTest = AppSwitches::Exist("configtest");
    for (const UserFolder& entry : kUserFolders)
    {
        // With "configtest" the screenshots go to the logs folder as well. The null folder is
        // tested here, so it does not reach ResolveUserPath, whose string view must not be built
        // from null.
        const bool logsFolder =
            entry.folder == nullptr || (configTest && std::string_view(entry.alias) == "SCREEN");
        const std::string folder = logsFolder ? logs : DiskFolder(ResolveUserPath(entry.folder));
        const std::string problem = PrepareFolder(folder);
        if (!problem.empty())
        {
            dbTracef("GAME -- Cannot use the folder '%s': %s", folder.c_str(), problem.c_str());
            dbTracef("Unable to mount alias (%s, %s)!", entry.alias, folder.c_str());
            // AddAlias has released the lock by the time it returns, so Remove can take the
            // non-recursive mutex here.
            Remove();
            return false;
        }
        if (!AddAlias(entry.alias, folder, kUserFolderPriority))
        {
            Remove();
            return false;
        }
    }
    // This path is not resolved against the user storage and the folder is neither created nor
    // checked, unlike those of the table.
    if (!AddAlias("MOVIES", DiskFolder(kMoviesFolder), kMoviesPriority))
    {
        Remove();
        return false;
    }
    return true;
}

void UserFolders::Remove()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const auto& [alias, folder] : g_added)
    {
        fs::FilePath::RemoveAlias(alias, kSourceName);
    }
    g_added.clear();
}

std::string UserFolders::GetFolder(std::string_view alias)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto found = g_added.find(base::ToLowerAscii(alias));
    // An empty string means the alias is not mounted, since a recorded folder has at least its
    // final slash.
    return found == g_added.end() ? std::string() : found->second;
}
