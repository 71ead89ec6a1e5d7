#pragma once

// The account service over Steam: the user's files live in the Steam user's remote storage.
// The immediate operations answer at once; the title-data jobs read or write one file in one
// step and end with a UserTitleDataEvent (type 19 read, 18 write) delivered at once through
// the listener registry.
//
// File names: every operation keys a file by its lower-cased UTF-8 name (A to Z folded, as
// the service folds them), so "Profile.dat" and "profile.dat" are one file whatever the
// operation. A name that is empty, holds a zero character, does not convert to UTF-8 or
// takes more than kMaxFileNameBytes bytes reaches no file: every operation fails (the read
// job with result 2). Main thread.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/core/asyncjob.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/steam/steamasyncjob.h"

namespace Net
{
class SteamAccountService : public AccountService
{
public:
    static constexpr size_t kMaxFileNameBytes = 260;
    // The largest file the read job reads, and the write job writes.
    static constexpr uint32_t kMaxTitleDataSize = 65536;

    // Remote storage (steamaccountservicefiles.cpp).
    uint32_t ReadUserFile(const std::u16string& name, void* buffer, uint32_t size) override;
    OwnedJob GetUserTitleDataAsync(const std::u16string& name) override;
    void WriteUserFile(const std::u16string& name, const void* data, uint32_t size,
                       bool& success) override;
    OwnedJob SetUserTitleDataAsync(const std::u16string& name, const void* data,
                                   uint32_t size) override;
    uint32_t GetUserFileSize(const std::u16string& name) override;
    uint64_t GetAvailableStorage() override;
    uint32_t GetUserFileCount() override;
    // False for an index past the last file.
    bool GetUserFileName(uint32_t index, std::u16string& out) override;
    bool DeleteUserFile(const std::u16string& name) override;
    // A SteamVerifyStringAsync job.
    OwnedJob VerifyStringAsync(const std::u16string& text) override;
    // ISteamUtils' clock; 0 without a Steam client.
    uint32_t GetServerTime() override;

    // The name a file is stored under (see above); false when the name reaches no file.
    static bool ToStorageName(const std::u16string& name, std::string& out);
};

// Runs the chat's word filter over the text in its one step and posts a VerifyStringEvent with
// the text as given and whether the filter masked any word (no chat object: nothing masked).
class SteamVerifyStringAsync : public AsyncJob
{
public:
    explicit SteamVerifyStringAsync(std::u16string text);

    JobState Process() override;

private:
    std::u16string m_text;
};

// Reads the named file whole and posts its bytes (result 0), result 1 when it does not exist,
// or result 2 when it cannot be read (no remote storage, a bad name, over kMaxTitleDataSize
// bytes, a short read).
class SteamGetUserTitleData : public AsyncJob
{
public:
    explicit SteamGetUserTitleData(std::u16string fileName);

    JobState Process() override;

private:
    // Posts the event with the result and, for result 0, the bytes read.
    void Complete(int32_t result);

    std::u16string m_fileName;
    std::vector<uint8_t> m_data;
};

// Writes the named file from its own copy of the bytes in its one step and posts whether the
// storage kept them. A job still pending when it is destroyed writes first (WaitUntilDone).
class SteamSetUserTitleData : public SteamAsyncJob
{
public:
    static constexpr uint32_t kTimeoutMilliseconds = 1000;

    SteamSetUserTitleData(std::u16string fileName, const void* data, uint32_t size);

    JobState Process() override;

private:
    std::u16string m_fileName;
    std::vector<uint8_t> m_data;
};
}  // namespace Net
