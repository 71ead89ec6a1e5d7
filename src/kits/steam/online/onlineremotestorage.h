#pragma once

// ISteamRemoteStorage of the online client (steamremotestorage.h). Every call is sent and
// waited for (at most OnlineClient::kSyncCallTimeoutMs each, pumping the connection but
// delivering no callback); a file travels in chunks of Protocol::kMaxFileChunkBytes, each one
// call. Not logged on, every call fails as the offline client's. A name is 1 to
// Protocol::kMaxFileNameBytes bytes; a file at most 1 MiB.

#include <cstdint>
#include <string>
#include <vector>

#include "kits/steam/protocol/calls.h"
#include "kits/steam/steamremotestorage.h"

namespace SteamKit::Online
{
class OnlineClient;

class OnlineRemoteStorage : public ISteamRemoteStorage
{
public:
    explicit OnlineRemoteStorage(OnlineClient& client) : m_client(client) {}

    bool FileWrite(const char* name, const void* data, int32_t size) override;
    int32_t FileRead(const char* name, void* data, int32_t size) override;
    bool FileDelete(const char* name) override;
    bool FileExists(const char* name) override;
    int32_t GetFileSize(const char* name) override;
    int32_t GetFileCount() override;
    const char* GetFileNameAndSize(int index, int32_t* size) override;
    bool GetQuota(uint64_t* totalBytes, uint64_t* availableBytes) override;

private:
    // Sends `request` as a call of `kind` and reads its answer; false when the call failed or
    // the answer's reader refused it.
    template <typename Request, typename Answer>
    bool Ask(Protocol::FrameKind kind, const Request& request, Answer& answer);
    // The file's size; false when it is missing or the call failed.
    bool Stat(const char* name, uint32_t& size);

    OnlineClient& m_client;
    std::vector<Protocol::FileListEntry> m_files;  // the last list (GetFileCount)
};
}  // namespace SteamKit::Online
