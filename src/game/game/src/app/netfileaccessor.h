#pragma once

// The network layer's file access inside one path alias of the file layer ("cache" for the
// download cache): names are plain file names joined to the alias, so a download never
// lands outside that folder.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/filesystem/bytestreamproxy.h"

// One open file at a time. Lengths come as two 32-bit halves; every operation on a closed
// accessor answers false or 0.
class NetFileAccessor
{
public:
    static constexpr size_t kMaxPathLength = 260;

    // Seek origins (not the C library's values).
    enum class SeekOrigin : int32_t
    {
        Start = 0,
        End = 1,      // the offset counts back from the end
        Current = 2,  // the offset counts forward from the current position
    };

    explicit NetFileAccessor(std::string alias);
    ~NetFileAccessor();
    NetFileAccessor(const NetFileAccessor&) = delete;
    NetFileAccessor& operator=(const NetFileAccessor&) = delete;

    bool Open(const char* name, bool write);
    void Close();
    bool Delete();
    uint32_t ReadAll(std::vector<uint8_t>& buffer, uint32_t length, uint32_t lengthHigh);
    bool Write(const void* data, uint32_t length, uint32_t lengthHigh);
    bool IsSpaceAvailable(uint32_t neededLow, uint32_t neededHigh);
    uint64_t GetPosition() const;
    bool Seek(SeekOrigin origin, int64_t offset);
    // Does nothing: the root is the alias.
    bool SetRoot(const char* name);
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
