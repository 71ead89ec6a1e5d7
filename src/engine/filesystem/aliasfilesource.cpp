/*
 * Serves the files of one alias from another: each call puts the target alias and a colon before
 * the relative path and hands the result to FilePath, which resolves it as it would any aliased
 * path. Listing also works backwards, cutting the alias off what was found.
 */
#include "engine/filesystem/aliasfilesource.h"

#include <algorithm>

#include "engine/filesystem/filepath.h"

namespace fs
{
AliasFileSource::AliasFileSource(std::string alias) : m_alias(std::move(alias)) {}

std::string AliasFileSource::Target(const std::string& relativePath) const
{
    return m_alias + ":" + relativePath;
}

FileType AliasFileSource::GetFileType(const std::string& relativePath) const
{
    return FilePath::GetFileType(Target(relativePath));
}

std::shared_ptr<ByteStream> AliasFileSource::OpenStream(const std::string& relativePath,
                                                        int32_t mode)
{
    if (mode != ByteStream::ModeRead)
    {
        return nullptr;
    }
    return FilePath::OpenStream(Target(relativePath), mode).GetShared();
}

void AliasFileSource::ListFiles(const std::string& relativeFolder, bool recursive,
                                std::vector<std::string>& files) const
{
    const std::string folder = relativeFolder.empty() ? relativeFolder : relativeFolder + "/";
    const FilePath::FileSet found = FilePath::FindFiles(Target(folder) + "*", recursive);
    for (const std::string& path : found.GetFullPaths())
    {
        // "DATA:Maps\a.txt" is returned as "Maps/a.txt"; a path without a colon is kept whole.
        const size_t colon = path.find(':');
        std::string relative = path.substr(colon == std::string::npos ? 0 : colon + 1);
        std::replace(relative.begin(), relative.end(), '\\', '/');
        files.push_back(std::move(relative));
    }
}

std::string AliasFileSource::GetHostPath(const std::string& relativePath, bool forWrite) const
{
    std::string path = Target(relativePath);
    // The conversion rewrites path in place, so path is returned only after it succeeds.
    if (forWrite || !FilePath::ConvertFromAlias(path, ByteStream::ModeRead))
    {
        return {};
    }
    return path;
}
}  // namespace fs
