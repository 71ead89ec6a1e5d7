#include "kits/steam/protocol/frame.h"

#include "engine/base/bytewriter.h"

namespace SteamKit::Protocol
{
bool IsKnownFrameKind(uint16_t kind)
{
    switch (static_cast<FrameKind>(kind))
    {
        case FrameKind::Hello:
        case FrameKind::Answer:
        case FrameKind::Notice:
        case FrameKind::Error:
        case FrameKind::Heartbeat:
        case FrameKind::GetFriends:
        case FrameKind::RequestUserInformation:
        case FrameKind::SetPresence:
        case FrameKind::RequestLobbyList:
        case FrameKind::CreateLobby:
        case FrameKind::JoinLobby:
        case FrameKind::LeaveLobby:
        case FrameKind::SetLobbyData:
        case FrameKind::SetLobbyMemberData:
        case FrameKind::SetLobbyOwner:
        case FrameKind::SetLobbyMemberLimit:
        case FrameKind::SetLobbyType:
        case FrameKind::SetLobbyJoinable:
        case FrameKind::SendLobbyChatMessage:
        case FrameKind::RequestLobbyData:
        case FrameKind::InviteUserToLobby:
        case FrameKind::FileWrite:
        case FrameKind::FileRead:
        case FrameKind::FileDelete:
        case FrameKind::FileList:
        case FrameKind::GetQuota:
        case FrameKind::FileStat:
        case FrameKind::RequestDatagramToken:
        case FrameKind::RequestPeerEndpoint:
        case FrameKind::RequestCurrentStats:
        case FrameKind::RequestUserStats:
        case FrameKind::StoreStats:
        case FrameKind::FindLeaderboard:
        case FrameKind::DownloadLeaderboardEntries:
        case FrameKind::UploadLeaderboardScore:
        case FrameKind::GetNumberOfCurrentPlayers:
            return true;
    }
    return false;
}

bool KeepsStream(FrameError error)
{
    return error != FrameError::LengthTooShort && error != FrameError::LengthTooLong;
}

bool WriteFrame(std::vector<uint8_t>& out, FrameKind kind, uint32_t callId,
                std::span<const uint8_t> body)
{
    if (body.size() > kMaxBodyBytes || !IsKnownFrameKind(static_cast<uint16_t>(kind)))
    {
        return false;
    }
    base::ByteWriter writer(out);
    writer.WriteU32(static_cast<uint32_t>(kFrameHeaderBytes + body.size()));
    writer.WriteU16(static_cast<uint16_t>(kind));
    writer.WriteU32(callId);
    writer.WriteBytes(body);
    return true;
}

void WriteErrorFrame(std::vector<uint8_t>& out, uint32_t callId, FrameError error)
{
    std::vector<uint8_t> body;
    base::ByteWriter(body).WriteU16(static_cast<uint16_t>(error));
    WriteFrame(out, FrameKind::Error, callId, body);
}
}  // namespace SteamKit::Protocol
