#include "kits/steam/online/onlineremotestorage.h"

#include <algorithm>
#include <cstring>

#include "kits/steam/online/onlineclient.h"

namespace SteamKit::Online
{
namespace
{
using Protocol::FileResult;
using Protocol::FrameKind;

// The name as sent; false for none, an empty one or one over the limit.
bool TakeName(const char* name, std::string& out)
{
    if (name == nullptr)
    {
        return false;
    }
    out = name;
    return !out.empty() && out.size() <= Protocol::kMaxFileNameBytes;
}
}  // namespace

template <typename Request, typename Answer>
bool OnlineRemoteStorage::Ask(FrameKind kind, const Request& request, Answer& answer)
{
    std::vector<uint8_t> body;
    if (!m_client.IsLoggedOn() || !Protocol::WriteBody(body, request))
    {
        return false;
    }
    const CallOutcome outcome = m_client.CallAndWait(kind, body);
    if (outcome.kind != CallOutcome::Kind::Answered)
    {
        return false;
    }
    Answer read;
    if (!Protocol::ReadBody(outcome.body, read))
    {
        m_client.RefuseAnswer(0);
        return false;
    }
    answer = std::move(read);
    return true;
}

bool OnlineRemoteStorage::FileWrite(const char* name, const void* data, int32_t size)
{
    Protocol::FileWriteRequest request;
    if (!TakeName(name, request.name) || size < 0 ||
        static_cast<size_t>(size) > Protocol::kMaxFileBytes || (data == nullptr && size > 0))
    {
        return false;
    }
    const auto* bytes = static_cast<const char*>(data);
    const auto total = static_cast<size_t>(size);
    size_t offset = 0;
    do
    {
        const size_t length = std::min(Protocol::kMaxFileChunkBytes, total - offset);
        request.offset = static_cast<uint32_t>(offset);
        request.last = offset + length == total;
        request.bytes.assign(length > 0 ? bytes + offset : "", length);
        Protocol::FileAnswer answer;
        if (!Ask(FrameKind::FileWrite, request, answer) || answer.result != FileResult::OK)
        {
            return false;
        }
        offset += length;
    } while (offset < total);
    return true;
}

int32_t OnlineRemoteStorage::FileRead(const char* name, void* data, int32_t size)
{
    Protocol::FileReadRequest request;
    if (!TakeName(name, request.name) || data == nullptr || size <= 0)
    {
        return 0;
    }
    const size_t wanted = std::min(static_cast<size_t>(size), Protocol::kMaxFileBytes);
    std::string bytes;
    uint32_t total = 0;
    do
    {
        request.offset = static_cast<uint32_t>(bytes.size());
        request.length =
            static_cast<uint32_t>(std::min(Protocol::kMaxFileChunkBytes, wanted - bytes.size()));
        Protocol::FileReadAnswer answer;
        if (!Ask(FrameKind::FileRead, request, answer) || answer.result != FileResult::OK)
        {
            return 0;
        }
        if (answer.size > Protocol::kMaxFileBytes || answer.bytes.size() > request.length ||
            uint64_t{request.offset} + answer.bytes.size() > answer.size ||
            (request.offset > 0 && answer.size != total))
        {
            // Past what was asked, or the file changed between the chunks.
            if (answer.size > Protocol::kMaxFileBytes || answer.bytes.size() > request.length)
            {
                m_client.RefuseAnswer(0);
            }
            return 0;
        }
        total = answer.size;
        if (answer.bytes.empty())
        {
            break;
        }
        bytes += answer.bytes;
    } while (bytes.size() < std::min<size_t>(wanted, total));
    std::memcpy(data, bytes.data(), bytes.size());
    return static_cast<int32_t>(bytes.size());
}

bool OnlineRemoteStorage::FileDelete(const char* name)
{
    Protocol::FileNameRequest request;
    Protocol::FileAnswer answer;
    return TakeName(name, request.name) && Ask(FrameKind::FileDelete, request, answer) &&
           answer.result == FileResult::OK;
}

bool OnlineRemoteStorage::Stat(const char* name, uint32_t& size)
{
    Protocol::FileNameRequest request;
    Protocol::FileStatAnswer answer;
    if (!TakeName(name, request.name) || !Ask(FrameKind::FileStat, request, answer) ||
        answer.result != FileResult::OK)
    {
        return false;
    }
    size = answer.size;
    return true;
}

bool OnlineRemoteStorage::FileExists(const char* name)
{
    uint32_t size = 0;
    return Stat(name, size);
}

int32_t OnlineRemoteStorage::GetFileSize(const char* name)
{
    uint32_t size = 0;
    return Stat(name, size) ? static_cast<int32_t>(std::min<size_t>(size, Protocol::kMaxFileBytes))
                            : 0;
}

int32_t OnlineRemoteStorage::GetFileCount()
{
    m_files.clear();
    Protocol::FileListAnswer answer;
    if (!Ask(FrameKind::FileList, Protocol::FileListRequest{}, answer))
    {
        return 0;
    }
    m_files = std::move(answer.files);
    return static_cast<int32_t>(m_files.size());
}

const char* OnlineRemoteStorage::GetFileNameAndSize(int index, int32_t* size)
{
    if (m_files.empty())
    {
        GetFileCount();
    }
    const bool inRange = index >= 0 && static_cast<size_t>(index) < m_files.size();
    if (size != nullptr)
    {
        *size = inRange ? static_cast<int32_t>(std::min<size_t>(
                              m_files[static_cast<size_t>(index)].size, Protocol::kMaxFileBytes))
                        : 0;
    }
    return inRange ? m_files[static_cast<size_t>(index)].name.c_str() : "";
}

bool OnlineRemoteStorage::GetQuota(uint64_t* totalBytes, uint64_t* availableBytes)
{
    Protocol::GetQuotaAnswer answer;
    const bool answered = Ask(FrameKind::GetQuota, Protocol::GetQuotaRequest{}, answer) &&
                          answer.available <= answer.total;
    if (totalBytes != nullptr)
    {
        *totalBytes = answered ? answer.total : 0;
    }
    if (availableBytes != nullptr)
    {
        *availableBytes = answered ? answer.available : 0;
    }
    return answered;
}
}  // namespace SteamKit::Online
