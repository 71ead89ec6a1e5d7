#pragma once

// The network layer's file access inside one path alias of the file layer ("cache" for the
// download cache): names are plain file names joined to the alias, so a download never
// lands outside that folder.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/filesystem/bytestreamproxy.h"
#include "shared/network/core/networkmanagerimp.h"

class NetFileAccessor : public Net::FileAccessor
{
public:
    static constexpr size_t kMaxPathLength = 260;

    explicit NetFileAccessor(std::string alias);
    ~NetFileAccessor() override;

    bool Open(const char* name, bool write) override;
    void Close() override;
    bool Delete() override;
    uint32_t ReadAll(std::vector<uint8_t>& buffer, uint32_t length, uint32_t lengthHigh) override;
    bool Write(const void* data, uint32_t length, uint32_t lengthHigh) override;
    bool IsSpaceAvailable(uint32_t neededLow, uint32_t neededHigh) override;
    uint64_t GetPosition() const override;
    bool Seek(SeekOrigin origin, int64_t offset) override;
    // Does nothing: the root is the alias.
    bool SetRoot(const char* name) override;
    std::string GetRoot() const { return {}; }

    // A plain file name: not empty, no "..", no separator and no drive.
    static bool IsPlainFileName(std::string_view name);
    const std::string& GetRealPath() const { return m_realPath; }

private:
    std::string m_aliasedPath;
    std::string m_realPath;
    fs::ByteStreamProxy m_stream;
    std::string m_alias;
};
