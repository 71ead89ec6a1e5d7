/*
 * Maps relative paths onto a disk folder, matching names without regard to case where the exact
 * spelling is absent. The lookups go through WalkParts, which descends one part at a time with
 * FindPart. ResolveExisting demands that every part is found and serves reading, listing and
 * removal; ResolveForWrite accepts missing parts and appends them as given. Nothing found is
 * cached, so each call sees the disk as it is then.
 */
#include "engine/filesystem/hdfilesource.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "engine/filesystem/filestream.h"
#include "engine/filesystem/pathutil.h"

namespace fs
{
namespace
{
namespace stdfs = std::filesystem;

// Folders below this depth are not listed (recursive listings never follow folder links, so
// only a very deep tree reaches it).
constexpr int kMaxListDepth = 64;

// Empty and "." parts are dropped, while ".." is kept: "/Data//./ui" gives "Data" and "ui" with
// absolute set to true.
std::vector<std::string> SplitParts(std::string_view path, bool* absolute)
{
    if (absolute != nullptr)
    {
        *absolute = !path.empty() && IsSeparator(path.front());
    }
    std::vector<std::string> parts;
    ForEachPathPart(path,
                    [&parts](std::string_view part)
                    {
                        parts.emplace_back(part);
                        return true;
                    });
    return parts;
}

// Disk path of `part` in `folder`.
std::string JoinHost(const std::string& folder, const std::string& part)
{
    // folder must not be empty, which holds because walks start at "/" or ".". The test keeps the
    // root from giving "//part".
    if (folder.back() == '/')
    {
        return folder + part;
    }
    return folder + '/' + part;
}

std::string JoinRelative(const std::string& folder, const std::string& name)
{
    return folder.empty() ? name : folder + '/' + name;
}

bool Exists(const std::string& path)
{
    std::error_code error;
    // symlink_status does not follow links, so a link whose target is gone still counts as present
    // under its name.
    const stdfs::file_type type = stdfs::symlink_status(path, error).type();
    return type != stdfs::file_type::not_found && type != stdfs::file_type::none;
}

stdfs::file_type TypeOf(const std::string& path)
{
    std::error_code error;
    // Unlike Exists this follows links, so a link to a folder reads as a directory.
    return stdfs::status(path, error).type();
}

// Finds `part` in `folder` as spelt, else without regard to case (smallest spelling in byte
// order, so the choice does not depend on the order of the listing).
bool FindPart(const std::string& folder, const std::string& part, std::string& spelling)
{
    // Directory listings leave out "..", so it is taken as spelt. An exact match ends the search
    // before any listing: with "Logo.dds" and "logo.dds" on disk each is found by its own
    // spelling, while "LOGO.DDS" gets "Logo.dds", as 'L' sorts before 'l'.
    if (part == ".." || Exists(JoinHost(folder, part)))
    {
        spelling = part;
        return true;
    }
    std::error_code error;
    stdfs::directory_iterator it(folder, error);
    if (error)
    {
        return false;
    }
    bool found = false;
    for (; it != stdfs::directory_iterator(); it.increment(error))
    {
        if (error)
        {
            break;
        }
        std::string name = it->path().filename().string();
        if (EqualsNoCase(name, part) && (!found || name < spelling))
        {
            spelling = std::move(name);
            found = true;
        }
    }
    return found;
}

// Walks `parts` down from the folder `path` ("/" or "." at the start), which grows by each part
// found; returns how many were found.
size_t WalkParts(std::string& path, const std::vector<std::string>& parts,
                 std::vector<std::string>* spelling)
{
    // After an early stop, path names the deepest folder reached and found is the index of the
    // first missing part. ResolveForWrite and GetHostRoot rely on both to append the rest.
    size_t found = 0;
    for (const std::string& part : parts)
    {
        std::string spelt;
        if (!FindPart(path, part, spelt))
        {
            break;
        }
        path = JoinHost(path, spelt);
        if (spelling != nullptr)
        {
            spelling->push_back(std::move(spelt));
        }
        ++found;
    }
    return found;
}
}  // namespace

HDFileSource::HDFileSource(std::string root)
{
    // Only the text is split here. The root is looked up on disk at each call, so a folder created
    // later is found.
    rootParts_ = SplitParts(root, &rootAbsolute_);
}

bool HDFileSource::ResolveHostPath(const std::string& path, std::string& resolved)
{
    // Without this test an empty path would have no parts to miss and would resolve to the working
    // folder.
    if (path.empty())
    {
        return false;
    }
    bool absolute = false;
    const std::vector<std::string> parts = SplitParts(path, &absolute);
    std::string walked = absolute ? "/" : ".";
    if (WalkParts(walked, parts, nullptr) != parts.size())
    {
        return false;
    }
    // Assigned only on success, so a failed call leaves the caller's string alone. Relative
    // results start with "./".
    resolved = std::move(walked);
    return true;
}

bool HDFileSource::ResolveExisting(const std::string& relativePath, std::string& hostPath,
                                   std::string* spelling) const
{
    // Root and relative path are walked apart so that spelling receives only the parts below the
    // root. An empty relativePath gives the root itself and an empty spelling.
    std::string path = rootAbsolute_ ? "/" : ".";
    if (WalkParts(path, rootParts_, nullptr) != rootParts_.size())
    {
        return false;
    }
    const std::vector<std::string> parts = SplitParts(relativePath, nullptr);
    std::vector<std::string> spelt;
    if (WalkParts(path, parts, &spelt) != parts.size())
    {
        return false;
    }
    if (spelling != nullptr)
    {
        spelling->clear();
        for (const std::string& part : spelt)
        {
            *spelling = JoinRelative(*spelling, part);
        }
    }
    hostPath = std::move(path);
    return true;
}

bool HDFileSource::ResolveForWrite(const std::string& relativePath, std::string& hostPath) const
{
    std::string path = rootAbsolute_ ? "/" : ".";
    const size_t rootFound = WalkParts(path, rootParts_, nullptr);
    const std::vector<std::string> parts = SplitParts(relativePath, nullptr);
    size_t found = 0;
    // The relative parts may be looked up only once the whole root was found, or they would be
    // sought in one of its parents. With root "Game/Saves", only "game" on disk and "a/b.txt" to
    // write, the root loop gives "./game/Saves" and the next one "./game/Saves/a/b.txt".
    if (rootFound == rootParts_.size())
    {
        found = WalkParts(path, parts, nullptr);
    }
    else
    {
        for (size_t i = rootFound; i < rootParts_.size(); ++i)
        {
            path = JoinHost(path, rootParts_[i]);
        }
    }
    for (size_t i = found; i < parts.size(); ++i)
    {
        path = JoinHost(path, parts[i]);
    }
    // An empty relative path means the root, which cannot be written as a file.
    if (parts.empty())
    {
        return false;
    }
    // Something other than a file already there is in the way.
    const stdfs::file_type type = TypeOf(path);
    if (type != stdfs::file_type::not_found && type != stdfs::file_type::regular)
    {
        return false;
    }
    hostPath = std::move(path);
    return true;
}

FileType HDFileSource::GetFileType(const std::string& relativePath) const
{
    std::string hostPath;
    if (!ResolveExisting(relativePath, hostPath))
    {
        return FileTypeNone;
    }
    // Links count as what they point to; devices, pipes and sockets are reported as nothing.
    switch (TypeOf(hostPath))
    {
        case stdfs::file_type::regular:
            return FileTypeFile;
        case stdfs::file_type::directory:
            return FileTypeFolder;
        default:
            return FileTypeNone;
    }
}

std::shared_ptr<ByteStream> HDFileSource::OpenStream(const std::string& relativePath, int32_t mode)
{
    std::string hostPath;
    if (mode == ByteStream::ModeWrite)
    {
        if (!ResolveForWrite(relativePath, hostPath))
        {
            return nullptr;
        }
        // The folder must exist before FileStream::Open, which creates its temporary file there.
        // Missing levels, the root's included, are created together.
        const stdfs::path folder = stdfs::path(hostPath).parent_path();
        std::error_code error;
        if (!folder.empty() && !stdfs::is_directory(folder, error))
        {
            stdfs::create_directories(folder, error);
            if (error)
            {
                return nullptr;
            }
        }
    }
    else if (!ResolveExisting(relativePath, hostPath))
    {
        return nullptr;
    }
    return FileStream::Open(hostPath, mode);
}

bool HDFileSource::RemoveFile(const std::string& relativePath)
{
    std::string hostPath;
    if (!ResolveExisting(relativePath, hostPath) || TypeOf(hostPath) != stdfs::file_type::regular)
    {
        return false;
    }
    std::error_code error;
    // For a link to a file, TypeOf looks at the file, but remove deletes the link and leaves its
    // target.
    return stdfs::remove(hostPath, error) && !error;
}

void HDFileSource::ListFiles(const std::string& relativeFolder, bool recursive,
                             std::vector<std::string>& files) const
{
    std::string hostPath;
    std::string spelling;
    // spelling takes the folder's name from the disk, so a request for "MAPS" lists
    // "maps/a.scenario" when that is how it is stored.
    if (!ResolveExisting(relativeFolder, hostPath, &spelling) ||
        TypeOf(hostPath) != stdfs::file_type::directory)
    {
        return;
    }
    ListFolder(hostPath, spelling, recursive, 0, files);
}

void HDFileSource::ListFolder(const std::string& hostFolder, const std::string& spelling,
                              bool recursive, int depth, std::vector<std::string>& files) const
{
    std::error_code error;
    stdfs::directory_iterator it(hostFolder, error);
    // An unreadable folder adds no files; if it is a subfolder, the listing goes on with the next
    // entry of its parent.
    if (error)
    {
        return;
    }
    for (; it != stdfs::directory_iterator(); it.increment(error))
    {
        if (error)
        {
            break;
        }
        const std::string name = it->path().filename().string();
        // Such names cannot be spelt in an aliased path.
        if (name.find_first_of("\\:") != std::string::npos)
        {
            continue;
        }
        std::error_code statusError;
        // status follows links, so a link to a file is listed. A link to a folder looks like a
        // directory too, hence the is_symlink test, without which a link to a parent would be
        // entered repeatedly.
        const stdfs::file_type type = it->status(statusError).type();
        if (type == stdfs::file_type::regular)
        {
            files.push_back(JoinRelative(spelling, name));
        }
        else if (type == stdfs::file_type::directory && recursive && depth < kMaxListDepth &&
                 !it->is_symlink(statusError))
        {
            // The starting folder has depth 0, so files up to 64 levels below it are listed.
            ListFolder(JoinHost(hostFolder, name), JoinRelative(spelling, name), true, depth + 1,
                       files);
        }
    }
}

std::string HDFileSource::GetHostPath(const std::string& relativePath, bool forWrite) const
{
    std::string hostPath;
    const bool resolved = forWrite ? ResolveForWrite(relativePath, hostPath)
                                   : ResolveExisting(relativePath, hostPath);
    return resolved ? hostPath : std::string();
}

std::string HDFileSource::GetHostRoot() const
{
    std::string path = rootAbsolute_ ? "/" : ".";
    const size_t found = WalkParts(path, rootParts_, nullptr);
    // Missing parts are added as given, so a root that is not on disk yet still has a path.
    for (size_t i = found; i < rootParts_.size(); ++i)
    {
        path = JoinHost(path, rootParts_[i]);
    }
    return path;
}
}  // namespace fs
