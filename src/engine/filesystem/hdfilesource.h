#pragma once

// The hard-disk source: a folder on disk as a root of a path alias. Names are looked up as they
// are spelt first; when a part is absent, the folder is searched for it without regard to ASCII
// case (the first match in byte order wins), so data written for a case-blind disk is found on a
// case-sensitive one. Writes create the folders they need and keep the spelling of any part
// that already exists.

#include <string>
#include <vector>

#include "engine/filesystem/filesource.h"

namespace fs
{
class HDFileSource : public FileSource
{
public:
    // `root` is a disk path with '\' or '/' separators; the folder need not exist yet.
    explicit HDFileSource(std::string root);

    // Resolves a disk path ('\' or '/', absolute or from the working folder) part by part as
    // the source resolves its files. False when a part is not found or the path is empty.
    static bool ResolveHostPath(const std::string& path, std::string& resolved);

    // FileSource
    FileType GetFileType(const std::string& relativePath) const override;
    std::shared_ptr<ByteStream> OpenStream(const std::string& relativePath, int32_t mode) override;
    bool IsWritable() const override { return true; }
    bool RemoveFile(const std::string& relativePath) override;
    void ListFiles(const std::string& relativeFolder, bool recursive,
                   std::vector<std::string>& files) const override;
    std::string GetHostPath(const std::string& relativePath, bool forWrite) const override;
    std::string GetHostRoot() const override;

private:
    // The disk path of an existing file or folder; false when some part is missing.
    bool ResolveExisting(const std::string& relativePath, std::string& hostPath,
                         std::string* spelling = nullptr) const;
    // The disk path a write creates: existing parts in their disk spelling, missing ones as
    // given. False when an existing part is in the way (a file where a folder is needed).
    bool ResolveForWrite(const std::string& relativePath, std::string& hostPath) const;
    void ListFolder(const std::string& hostFolder, const std::string& spelling, bool recursive,
                    int depth, std::vector<std::string>& files) const;

    std::vector<std::string> rootParts_;
    bool rootAbsolute_ = false;
};
}  // namespace fs
