// Fuzz target: the frame reader the online service and the Steam kit's client both cut their
// TCP streams with. The input's first byte gives how many of the next bytes are read sizes
// (none: the stream arrives in one read); the rest is the stream, fed in reads of those sizes in
// turn. Every frame given re-encodes to exactly the bytes it was read from, a refused length
// takes nothing more, and the reads' sizes never change what the stream yields. Every body is
// also read by the reader of its kind (an Answer by every answer reader, a Notice by the one its
// type names), and a body read back writes exactly the bytes it was read from.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kits/steam/protocol/calls.h"
#include "kits/steam/protocol/frame.h"
#include "kits/steam/protocol/framereader.h"

namespace
{
using namespace SteamKit::Protocol;

struct Event
{
    FrameStatus status;
    FrameError error;
    uint32_t callId;
    uint64_t consumed;
    bool operator==(const Event&) const = default;
};

void Check(bool condition)
{
    if (!condition)
    {
        __builtin_trap();
    }
}

// Reads `body` as a T; when it is read, it must write the same bytes again.
template <typename T>
void ReadAs(std::span<const uint8_t> body)
{
    T read{};
    if (!ReadBody(body, read))
    {
        return;
    }
    std::vector<uint8_t> written;
    Check(WriteBody(written, read));
    Check(std::equal(written.begin(), written.end(), body.begin(), body.end()));
}

void ReadNotice(std::span<const uint8_t> body)
{
    const std::optional<NoticeType> type = ReadNoticeType(body);
    if (!type)
    {
        return;
    }
    switch (*type)
    {
        case NoticeType::LobbyDataChanged:
            return ReadAs<LobbyDataChangedNotice>(body);
        case NoticeType::LobbyMembershipChanged:
            return ReadAs<LobbyMembershipChangedNotice>(body);
        case NoticeType::LobbyChatMessage:
            return ReadAs<LobbyChatMessageNotice>(body);
        case NoticeType::LobbyOwnerChanged:
            return ReadAs<LobbyOwnerChangedNotice>(body);
        case NoticeType::PersonaChanged:
            return ReadAs<PersonaChangedNotice>(body);
        case NoticeType::FriendshipRequest:
            return ReadAs<FriendshipRequestNotice>(body);
        case NoticeType::LoggedInElsewhere:
            return ReadAs<LoggedInElsewhereNotice>(body);
        case NoticeType::LobbyKicked:
            return ReadAs<LobbyKickedNotice>(body);
        case NoticeType::LobbyInvite:
            return ReadAs<LobbyInviteNotice>(body);
    }
}

// The answer of a call carries no kind: the caller knows it from the call id.
void ReadAnswer(std::span<const uint8_t> body)
{
    ReadAs<HelloAnswer>(body);
    ReadAs<GetFriendsAnswer>(body);
    ReadAs<RequestUserInformationAnswer>(body);
    ReadAs<ResultAnswer>(body);
    ReadAs<RequestLobbyListAnswer>(body);
    ReadAs<LobbyAnswer>(body);
    ReadAs<JoinLobbyAnswer>(body);
    ReadAs<RequestLobbyDataAnswer>(body);
    ReadAs<FileAnswer>(body);
    ReadAs<FileReadAnswer>(body);
    ReadAs<FileStatAnswer>(body);
    ReadAs<FileListAnswer>(body);
    ReadAs<GetQuotaAnswer>(body);
    ReadAs<RequestDatagramTokenAnswer>(body);
    ReadAs<RequestPeerEndpointAnswer>(body);
    ReadAs<UserStatsAnswer>(body);
    ReadAs<FindLeaderboardAnswer>(body);
    ReadAs<DownloadEntriesAnswer>(body);
    ReadAs<UploadScoreAnswer>(body);
}

void ReadFrameBody(const Frame& frame)
{
    const std::span<const uint8_t> body(frame.body);
    switch (frame.kind)
    {
        case FrameKind::Hello:
            return ReadAs<HelloRequest>(body);
        case FrameKind::Answer:
            return ReadAnswer(body);
        case FrameKind::Notice:
            return ReadNotice(body);
        case FrameKind::Error:
        case FrameKind::Heartbeat:
            return;
        case FrameKind::GetFriends:
            return ReadAs<GetFriendsRequest>(body);
        case FrameKind::RequestUserInformation:
            return ReadAs<RequestUserInformationRequest>(body);
        case FrameKind::SetPresence:
            return ReadAs<SetPresenceRequest>(body);
        case FrameKind::RequestLobbyList:
            return ReadAs<RequestLobbyListRequest>(body);
        case FrameKind::CreateLobby:
            return ReadAs<CreateLobbyRequest>(body);
        case FrameKind::JoinLobby:
        case FrameKind::LeaveLobby:
        case FrameKind::RequestLobbyData:
            return ReadAs<LobbyRequest>(body);
        case FrameKind::SetLobbyData:
        case FrameKind::SetLobbyMemberData:
            return ReadAs<SetLobbyDataRequest>(body);
        case FrameKind::SetLobbyOwner:
        case FrameKind::InviteUserToLobby:
            return ReadAs<LobbyUserRequest>(body);
        case FrameKind::SetLobbyMemberLimit:
            return ReadAs<SetLobbyMemberLimitRequest>(body);
        case FrameKind::SetLobbyType:
            return ReadAs<SetLobbyTypeRequest>(body);
        case FrameKind::SetLobbyJoinable:
            return ReadAs<SetLobbyJoinableRequest>(body);
        case FrameKind::SendLobbyChatMessage:
            return ReadAs<SendLobbyChatMessageRequest>(body);
        case FrameKind::FileWrite:
            return ReadAs<FileWriteRequest>(body);
        case FrameKind::FileRead:
            return ReadAs<FileReadRequest>(body);
        case FrameKind::FileDelete:
        case FrameKind::FileStat:
            return ReadAs<FileNameRequest>(body);
        case FrameKind::FileList:
            return ReadAs<FileListRequest>(body);
        case FrameKind::GetQuota:
            return ReadAs<GetQuotaRequest>(body);
        case FrameKind::RequestDatagramToken:
            return ReadAs<RequestDatagramTokenRequest>(body);
        case FrameKind::RequestPeerEndpoint:
            return ReadAs<RequestPeerEndpointRequest>(body);
        case FrameKind::RequestCurrentStats:
            return ReadAs<RequestCurrentStatsRequest>(body);
        case FrameKind::RequestUserStats:
            return ReadAs<RequestUserStatsRequest>(body);
        case FrameKind::StoreStats:
            return ReadAs<StoreStatsRequest>(body);
        case FrameKind::FindLeaderboard:
            return ReadAs<FindLeaderboardRequest>(body);
        case FrameKind::DownloadLeaderboardEntries:
            return ReadAs<DownloadEntriesRequest>(body);
        case FrameKind::UploadLeaderboardScore:
            return ReadAs<UploadScoreRequest>(body);
        case FrameKind::GetNumberOfCurrentPlayers:
            return ReadAs<NumberOfCurrentPlayersRequest>(body);
    }
}

// Takes every frame the reader has, checking each against the stream.
void Drain(FrameReader& reader, std::span<const uint8_t> stream, std::vector<Event>& events)
{
    Frame frame;
    for (;;)
    {
        const uint64_t before = reader.GetConsumedBytes();
        const FrameStatus status = reader.Next(frame);
        if (status == FrameStatus::NeedMore)
        {
            return;
        }
        const uint64_t after = reader.GetConsumedBytes();
        if (status == FrameStatus::Frame)
        {
            std::vector<uint8_t> encoded;
            Check(WriteFrame(encoded, frame.kind, frame.callId, frame.body));
            Check(after - before == encoded.size() && after <= stream.size());
            Check(std::equal(encoded.begin(), encoded.end(),
                             stream.begin() + static_cast<ptrdiff_t>(before)));
            events.push_back({status, FrameError::None, frame.callId, after});
            ReadFrameBody(frame);
            continue;
        }
        events.push_back({status, reader.GetError(), reader.GetRefusedCallId(), after});
        if (reader.IsStreamLost())
        {
            Check(after == before && reader.Next(frame) == FrameStatus::Refused);
            Check(reader.GetConsumedBytes() == after);
            return;
        }
        Check(reader.GetError() == FrameError::UnknownKind && after > before);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    const size_t splits = std::min<size_t>(data[0] % 8, size - 1);
    const std::span<const uint8_t> sizes(data + 1, splits);
    const std::span<const uint8_t> stream(data + 1 + splits, size - 1 - splits);

    std::vector<Event> whole;
    FrameReader once;
    once.Append(stream);
    Drain(once, stream, whole);

    std::vector<Event> pieces;
    FrameReader reader;
    size_t at = 0;
    for (size_t turn = 0; at < stream.size() && !reader.IsStreamLost(); ++turn)
    {
        const size_t count =
            sizes.empty() ? stream.size()
                          : std::min<size_t>(sizes[turn % sizes.size()] + 1u, stream.size() - at);
        reader.Append(stream.subspan(at, count));
        at += count;
        Drain(reader, stream, pieces);
    }
    Check(pieces == whole);
    Check(reader.GetConsumedBytes() == once.GetConsumedBytes());
    return 0;
}
