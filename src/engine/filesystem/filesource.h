#pragma once

// One root of a path alias: a folder on disk or a mounted archive. FilePath hands every source
// checked relative paths: parts joined by '/', none empty, ".", ".." or holding a separator or
// colon; "" is the root itself. Sources compare names without regard to ASCII case.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/bytestream.h"

namespace fs
{
enum FileType : int32_t
{
    FileTypeNone = 0,
    FileTypeFile = 1,
    FileTypeFolder = 2,
};

class FileSource
{
public:
    FileSource() = default;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    virtual ~FileSource() = default;

    virtual FileType GetFileType(const std::string& relativePath) const = 0;

    // Null when the file does not open in that mode (a read-only source opens nothing to write).
    virtual std::shared_ptr<ByteStream> OpenStream(const std::string& relativePath,
                                                   int32_t mode) = 0;

    virtual bool IsWritable() const = 0;
    virtual bool RemoveFile(const std::string& relativePath) = 0;

    // Appends the files in the folder (and, when recursive, in every folder below it) as relative
    // paths from the root, spelt as the source stores them. Order is the caller's to settle.
    virtual void ListFiles(const std::string& relativeFolder, bool recursive,
                           std::vector<std::string>& files) const = 0;

    // The disk path of a file of this source: an existing one for reading, the one a write would
    // create for writing; "" when the source keeps no files on disk.
    virtual std::string GetHostPath(const std::string& relativePath, bool forWrite) const = 0;
    // The disk folder the source stands for, "" when none.
    virtual std::string GetHostRoot() const = 0;
};
}  // namespace fs
