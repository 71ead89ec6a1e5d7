#pragma once

// A source whose files are those of another alias: mounted under "Attrib", the source for
// "DATA" makes "Attrib:Simulation\Attrib\x.attr" the file "DATA:Simulation\Attrib\x.attr",
// from whichever of DATA's archives and folders has it. It reads only; the other alias must not
// lead back to this one.

#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/filesource.h"

namespace fs
{
class AliasFileSource final : public FileSource
{
public:
    // `alias` without the colon ("DATA").
    explicit AliasFileSource(std::string alias);

    FileType GetFileType(const std::string& relativePath) const override;
    std::shared_ptr<ByteStream> OpenStream(const std::string& relativePath, int32_t mode) override;
    bool IsWritable() const override { return false; }
    bool RemoveFile(const std::string&) override { return false; }
    void ListFiles(const std::string& relativeFolder, bool recursive,
                   std::vector<std::string>& files) const override;
    std::string GetHostPath(const std::string& relativePath, bool forWrite) const override;
    std::string GetHostRoot() const override { return {}; }

private:
    std::string Target(const std::string& relativePath) const;

    std::string m_alias;
};
}  // namespace fs
