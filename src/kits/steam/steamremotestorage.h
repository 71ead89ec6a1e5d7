#pragma once

// The Steam client's remote storage: the local user's files kept by the online service. Every
// call waits for the service's answer (the kit's client bounds the wait). Names are UTF-8;
// the service keys a file by its lower-cased name, so "Profile.dat" and "profile.dat" are one
// file. Null while no Steam client runs; offline (no service) every call fails: no file, a
// quota of 0.

#include <cstdint>

class ISteamRemoteStorage
{
public:
    virtual ~ISteamRemoteStorage() = default;

    virtual bool FileWrite(const char* name, const void* data, int32_t size) = 0;
    // The bytes read (at most `size`); 0 when the file is missing or empty.
    virtual int32_t FileRead(const char* name, void* data, int32_t size) = 0;
    virtual bool FileDelete(const char* name) = 0;
    virtual bool FileExists(const char* name) = 0;
    virtual int32_t GetFileSize(const char* name) = 0;
    virtual int32_t GetFileCount() = 0;
    // The name of the index-th file (in the service's order) and its size; "" out of range.
    virtual const char* GetFileNameAndSize(int index, int32_t* size) = 0;
    virtual bool GetQuota(uint64_t* totalBytes, uint64_t* availableBytes) = 0;
};

ISteamRemoteStorage* SteamRemoteStorage();

namespace SteamKit
{
// Tests: answer with this interface (not owned); null removes it again.
void SetRemoteStorageForTesting(ISteamRemoteStorage* storage);
}  // namespace SteamKit
