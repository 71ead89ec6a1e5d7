#pragma once

// The frames of the online service's protocol, written the same way in both directions over a
// TCP stream. A frame is a header and a body, every field little-endian:
//
//   u32 length   the whole frame's size in bytes, header included
//                (kFrameHeaderBytes to kMaxFrameBytes)
//   u16 kind     a FrameKind
//   u32 call id  chosen by the side that sends a call; its answer or error carries the same id;
//                0 in frames that answer nothing (notices, heartbeats)
//   body         length - kFrameHeaderBytes bytes, read by the kind's own reader
//
// docs/formats/afl2online.md describes the layout and the limits.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace SteamKit::Protocol
{
inline constexpr size_t kFrameHeaderBytes = 10;
inline constexpr size_t kMaxFrameBytes = size_t{256} * 1024;
inline constexpr size_t kMaxBodyBytes = kMaxFrameBytes - kFrameHeaderBytes;

// Control kinds sit below 0x100; calls are grouped by the interface they serve, 0x100 apart, so
// that each group can grow without renumbering another.
enum class FrameKind : uint16_t
{
    Hello = 0x0001,      // client -> service: log in as a user
    Answer = 0x0002,     // the complete result of the call with the same id
    Notice = 0x0003,     // service -> client: a pushed event (becomes a callback record)
    Error = 0x0004,      // the call with the same id (0: the frame could not be read) failed
    Heartbeat = 0x0005,  // both ways, once a second; empty body

    // Users and friends
    GetFriends = 0x0100,
    RequestUserInformation = 0x0101,
    SetPresence = 0x0102,

    // Lobbies
    RequestLobbyList = 0x0200,
    CreateLobby = 0x0201,
    JoinLobby = 0x0202,
    LeaveLobby = 0x0203,
    SetLobbyData = 0x0204,
    SetLobbyMemberData = 0x0205,
    SetLobbyOwner = 0x0206,
    SetLobbyMemberLimit = 0x0207,
    SetLobbyType = 0x0208,
    SetLobbyJoinable = 0x0209,
    SendLobbyChatMessage = 0x020A,
    RequestLobbyData = 0x020B,
    InviteUserToLobby = 0x020C,

    // Remote storage
    FileWrite = 0x0300,
    FileRead = 0x0301,
    FileDelete = 0x0302,
    FileList = 0x0303,
    GetQuota = 0x0304,
    FileStat = 0x0305,

    // Peer-to-peer datagrams
    RequestDatagramToken = 0x0400,
    RequestPeerEndpoint = 0x0401,

    // Statistics, achievements and leaderboards
    RequestCurrentStats = 0x0500,
    RequestUserStats = 0x0501,
    StoreStats = 0x0502,
    FindLeaderboard = 0x0503,
    DownloadLeaderboardEntries = 0x0504,
    UploadLeaderboardScore = 0x0505,
    GetNumberOfCurrentPlayers = 0x0506,
};

// Whether `kind` is one of the kinds above; a reader refuses any other.
bool IsKnownFrameKind(uint16_t kind);

// Why a frame was refused; the body of an Error frame is this code (u16).
enum class FrameError : uint16_t
{
    None = 0,
    LengthTooShort = 1,  // the length is under the header's size: the stream is lost
    LengthTooLong = 2,   // the length is over kMaxFrameBytes: the stream is lost
    UnknownKind = 3,     // a well-framed frame of a kind we do not know
    BadBody = 4,         // the kind's reader refused the body (a count, a length, a limit)
    NotLoggedIn = 5,     // a call before the connection's Hello was answered OK
    UnexpectedKind = 6,  // a kind the receiving side does not take (a Notice sent to the
                         // service, a second Hello)
};

// Whether the stream can go on after a frame refused for `error`: only when its length was
// sound, so that the next frame's start is known.
bool KeepsStream(FrameError error);

struct Frame
{
    FrameKind kind = FrameKind::Heartbeat;
    uint32_t callId = 0;
    std::vector<uint8_t> body;
};

// Appends one frame to `out`; false, and nothing appended, when the body is over kMaxBodyBytes
// or the kind is not known.
bool WriteFrame(std::vector<uint8_t>& out, FrameKind kind, uint32_t callId,
                std::span<const uint8_t> body);

// Appends the Error frame that answers the call `callId` with `error`.
void WriteErrorFrame(std::vector<uint8_t>& out, uint32_t callId, FrameError error);
}  // namespace SteamKit::Protocol
