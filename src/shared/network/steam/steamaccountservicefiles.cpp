// The Steam account service's remote storage: the immediate file operations and the two
// title-data jobs.

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

#include "engine/base/stringhelpers.h"
#include "engine/debug/trace.h"
#include "kits/steam/steamremotestorage.h"
#include "kits/steam/steamutils.h"
#include "shared/network/core/accountevents.h"
#include "shared/network/core/listener.h"
#include "shared/network/steam/steamaccountservice.h"

namespace Net
{
namespace
{
// The Steam calls take signed 32-bit sizes and indices, so unsigned values are clamped to or
// checked against this bound before the cast; 2147483648 would otherwise turn negative.
constexpr uint32_t kMaxInt32 = static_cast<uint32_t>(std::numeric_limits<int32_t>::max());

// The storage name and the remote storage, when both are there.
ISteamRemoteStorage* StorageFor(const std::u16string& name, std::string& storageName)
{
    // The name is converted first, so a refused name leaves storageName empty and the storage is
    // not asked for. Callers test one pointer to cover both failures.
    if (!SteamAccountService::ToStorageName(name, storageName))
    {
        return nullptr;
    }
    return SteamRemoteStorage();
}
}  // namespace

// Builds the key under which a game file is kept in Steam's storage. The result is moved to out
// after the last check, so a false return leaves out empty.
bool SteamAccountService::ToStorageName(const std::u16string& name, std::string& out)
{
    out.clear();
    std::string utf8;
    // An embedded zero is refused because the Steam calls get c_str(): "a", zero, "b" would reach
    // them as "a", which is another file. The length limit counts UTF-8 bytes, not characters, so
    // an accented letter such as "é" uses up two.
    if (name.empty() || name.find(u'\0') != std::u16string::npos || !ast::WideToUtf8(name, utf8) ||
        utf8.size() > kMaxFileNameBytes)
    {
        return false;
    }
    // Lowers ASCII letters, so "Save.DAT" and "save.dat" name one file. The bytes of multi-byte
    // UTF-8 characters lie outside A to Z and stay as they are.
    for (char& c : utf8)
    {
        if (c >= 'A' && c <= 'Z')
        {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    out = std::move(utf8);
    return true;
}

// Returns the number of bytes read. A refused name, a missing file, an empty file and a failed
// read all answer 0, so the result alone does not tell them apart.
uint32_t SteamAccountService::ReadUserFile(const std::u16string& name, void* buffer, uint32_t size)
{
    std::string file;
    ISteamRemoteStorage* storage = StorageFor(name, file);
    if (storage == nullptr || (buffer == nullptr && size != 0) ||
        !storage->FileExists(file.c_str()))
    {
        return 0;
    }
    // A larger buffer is filled up to 2147483647 bytes at most. The same bound is applied to the
    // answer, so the caller is never told of more bytes than its buffer holds.
    const uint32_t room = std::min(size, kMaxInt32);
    const int32_t read = storage->FileRead(file.c_str(), buffer, static_cast<int32_t>(room));
    return read > 0 ? std::min(static_cast<uint32_t>(read), room) : 0;
}

void SteamAccountService::WriteUserFile(const std::u16string& name, const void* data, uint32_t size,
                                        bool& success)
{
    success = false;
    std::string file;
    ISteamRemoteStorage* storage = StorageFor(name, file);
    // An oversized write is refused, not shortened as in ReadUserFile, since a shortened one would
    // store a cut file and report success. Null data passes when the size is 0.
    if (storage == nullptr || size > kMaxInt32 || (data == nullptr && size != 0))
    {
        return;
    }
    success = storage->FileWrite(file.c_str(), data, static_cast<int32_t>(size));
}

uint32_t SteamAccountService::GetUserFileSize(const std::u16string& name)
{
    std::string file;
    ISteamRemoteStorage* storage = StorageFor(name, file);
    if (storage == nullptr || !storage->FileExists(file.c_str()))
    {
        return 0;
    }
    const int32_t size = storage->GetFileSize(file.c_str());
    // A negative answer would become a huge unsigned size, so it is reported as 0.
    return size > 0 ? static_cast<uint32_t>(size) : 0;
}

uint64_t SteamAccountService::GetAvailableStorage()
{
    ISteamRemoteStorage* storage = SteamRemoteStorage();
    uint64_t total = 0;
    uint64_t available = 0;
    if (storage == nullptr || !storage->GetQuota(&total, &available))
    {
        return 0;
    }
    return available;
}

uint32_t SteamAccountService::GetUserFileCount()
{
    ISteamRemoteStorage* storage = SteamRemoteStorage();
    const int32_t count = storage != nullptr ? storage->GetFileCount() : 0;
    return count > 0 ? static_cast<uint32_t>(count) : 0;
}

// Walks the storage by position: callers pass 0 up to GetUserFileCount() - 1. The names come back
// in their stored form, lower case if they were written through WriteUserFile.
bool SteamAccountService::GetUserFileName(uint32_t index, std::u16string& out)
{
    out.clear();
    ISteamRemoteStorage* storage = SteamRemoteStorage();
    if (storage == nullptr || index > kMaxInt32)
    {
        return false;
    }
    int32_t size = 0;
    // The call wants a place for the size, which is not used here.
    const char* name = storage->GetFileNameAndSize(static_cast<int>(index), &size);
    // An index past the last file answers "": no file, not a file without a name.
    if (name == nullptr || name[0] == '\0')
    {
        return false;
    }
    return ast::Utf8ToWide(name, out);
}

bool SteamAccountService::DeleteUserFile(const std::u16string& name)
{
    std::string file;
    ISteamRemoteStorage* storage = StorageFor(name, file);
    return storage != nullptr && storage->FileDelete(file.c_str());
}

uint32_t SteamAccountService::GetServerTime()
{
    ISteamUtils* utils = SteamUtils();
    // Seconds since 1970 by Steam's clock; 0 means that SteamUtils is not there.
    return utils != nullptr ? utils->GetServerRealTime() : 0;
}

OwnedJob SteamAccountService::GetUserTitleDataAsync(const std::u16string& name)
{
    return std::make_unique<SteamGetUserTitleData>(name);
}

OwnedJob SteamAccountService::SetUserTitleDataAsync(const std::u16string& name, const void* data,
                                                    uint32_t size)
{
    // The job's constructor copies the bytes, so the caller may release its buffer as soon as this
    // returns.
    return std::make_unique<SteamSetUserTitleData>(name, data, size);
}

// ---------------------------------------------------------------------------------------------

SteamGetUserTitleData::SteamGetUserTitleData(std::u16string fileName)
    : AsyncJob("SteamGetUserTitleData"), m_fileName(std::move(fileName))
{
}

// Finishes in a single call: each path raises one event through Complete(). A missing file has its
// own result, so a listener can tell "nothing saved yet" from a storage failure.
JobState SteamGetUserTitleData::Process()
{
    std::string file;
    ISteamRemoteStorage* storage = StorageFor(m_fileName, file);
    if (storage == nullptr)
    {
        Complete(UserTitleDataEvent::kResultFailed);
        return kJobFinished;
    }
    if (!storage->FileExists(file.c_str()))
    {
        dbTracef("SteamGetUserTitleData::Process: file does not exist (%s)", file.c_str());
        Complete(UserTitleDataEvent::kResultMissing);
        return kJobFinished;
    }
    const int32_t size = storage->GetFileSize(file.c_str());
    // The cast lets one comparison refuse negative sizes too: -1 becomes 4294967295.
    if (static_cast<uint32_t>(size) > SteamAccountService::kMaxTitleDataSize)
    {
        dbTracef("SteamGetUserTitleData::Process: file size is invalid (%d)", size);
        Complete(UserTitleDataEvent::kResultFailed);
        return kJobFinished;
    }
    m_data.assign(static_cast<size_t>(size), 0);
    const int32_t read = storage->FileRead(file.c_str(), m_data.data(), size);
    // A short read counts as a failure. An empty file reads 0 of 0 bytes and succeeds with no
    // data.
    if (read < size)
    {
        dbTracef("SteamGetUserTitleData::Process: file read failed (%d/%d)", read, size);
        Complete(UserTitleDataEvent::kResultFailed);
        return kJobFinished;
    }
    Complete(UserTitleDataEvent::kResultSuccess);
    return kJobFinished;
}

void SteamGetUserTitleData::Complete(int32_t result)
{
    // Bytes of a partial read are dropped here, so a failed event carries no data.
    if (result != UserTitleDataEvent::kResultSuccess)
    {
        m_data.clear();
    }
    dbTracef("SteamGetUserTitleData::OnComplete: result=%d, length=%d", result,
             static_cast<int32_t>(m_data.size()));
    GetUserTitleDataEvent event(m_fileName);
    event.result = result;
    event.succeeded = result == UserTitleDataEvent::kResultSuccess ? 1 : 0;
    event.data = m_data;
    ListenerRegistry::Instance().DispatchEvent(event);
}

// ---------------------------------------------------------------------------------------------

SteamSetUserTitleData::SteamSetUserTitleData(std::u16string fileName, const void* data,
                                             uint32_t size)
    : SteamAsyncJob("SteamSetUserTitleData", kTimeoutMilliseconds), m_fileName(std::move(fileName))
{
    if (data != nullptr && size != 0)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        m_data.assign(bytes, bytes + size);
    }
}

JobState SteamSetUserTitleData::Process()
{
    if (IsFinished())
    {
        return kJobFinished;
    }
    // Set before the write and the event, so a further Process() call returns above without
    // writing or raising the event again.
    SetFinished();
    bool written = false;
    std::string file;
    ISteamRemoteStorage* storage = StorageFor(m_fileName, file);
    // Data above the limit skips the write and leaves written false, so it ends in the same failed
    // event as a missing storage or a refused name.
    if (storage != nullptr && m_data.size() <= SteamAccountService::kMaxTitleDataSize)
    {
        written =
            storage->FileWrite(file.c_str(), m_data.data(), static_cast<int32_t>(m_data.size()));
        if (!written)
        {
            dbTracef(
                "SteamSetUserTitleData - ISteamRemoteStorage::FileWrite() failed. fileName[%s], "
                "size[%d]",
                file.c_str(), static_cast<int32_t>(m_data.size()));
        }
    }
    SetUserTitleDataEvent event(m_fileName);
    event.succeeded = written ? 1 : 0;
    event.result = written ? UserTitleDataEvent::kResultSuccess : UserTitleDataEvent::kResultFailed;
    ListenerRegistry::Instance().DispatchEvent(event);
    return kJobFinished;
}
}  // namespace Net
