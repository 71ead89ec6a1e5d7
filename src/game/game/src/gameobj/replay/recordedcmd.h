#pragma once

// The non-simulation events a replay repeats besides the sync commands: a player killed
// outside the command stream and a chat line. Each is written as a payload of a recorded-event
// record (class id, payload bytes) and read back from it. Payload values are little-endian:
//   class 0, kill player: player u32, reason u32;
//   class 1, chat line: sender name (wide string: u32 unit count, the units), sender id u32,
//     kind u32, channel u32, text (wide string);
//   class 2, player won: player u32 (a match ended outside the command stream).
// Readers refuse a string longer than its limit and throw the stream exception on short or
// malformed payloads.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/game/src/gameobj/appchatinterface.h"
#include "game/game/src/gameobj/sync/synchronizationinterface.h"

namespace fs
{
class ByteStreamAdapter;
}

class RecordedCmd
{
public:
    enum ClassId : uint32_t
    {
        kKillPlayer = 0,
        kChat = 1,
        kPlayerWon = 2,
        kPlayerLost = 3,
    };
    // The largest payload of an event; a larger one throws while it is written.
    static constexpr size_t kMaxPayloadSize = 2048;

    virtual ~RecordedCmd() = default;

    virtual uint32_t GetClassId() const = 0;
    virtual void Read(fs::ByteStreamAdapter& in) = 0;
    virtual void Write(fs::ByteStreamAdapter& out) const = 0;

    // The payload `Write` makes; throws the stream exception when it exceeds kMaxPayloadSize.
    std::vector<uint8_t> WritePayload() const;
    // Reads the whole payload; throws the stream exception when it does not hold exactly one
    // event of this class.
    void ReadPayload(const std::vector<uint8_t>& payload);
};

class RecordedKillPlayerCmd : public RecordedCmd
{
public:
    RecordedKillPlayerCmd() = default;
    RecordedKillPlayerCmd(uint32_t player, uint32_t reason) : m_player(player), m_reason(reason) {}

    uint32_t GetClassId() const override { return kKillPlayer; }
    void Read(fs::ByteStreamAdapter& in) override;
    void Write(fs::ByteStreamAdapter& out) const override;

    uint32_t GetPlayer() const { return m_player; }
    // The kind of kill as the session's kill-player operation takes it.
    uint32_t GetReason() const { return m_reason; }

private:
    uint32_t m_player = 0;
    uint32_t m_reason = 0;
};

class RecordedChatCmd : public RecordedCmd
{
public:
    // Limits of the strings of a chat line (in UTF-16 units).
    static constexpr size_t kMaxSenderNameLength = 255;
    static constexpr size_t kMaxTextLength = 511;

    RecordedChatCmd() = default;
    explicit RecordedChatCmd(const ChatLine& line) : m_line(line) {}
    ~RecordedChatCmd() override = default;

    uint32_t GetClassId() const override { return kChat; }
    void Read(fs::ByteStreamAdapter& in) override;
    void Write(fs::ByteStreamAdapter& out) const override;

    const ChatLine& GetLine() const { return m_line; }

private:
    ChatLine m_line;
};

// The end of a player's match decided outside the command stream: won (class 2) or lost
// (class 3); both carry the player id.
class RecordedPlayerOutcomeCmd : public RecordedCmd
{
public:
    void Read(fs::ByteStreamAdapter& in) override;
    void Write(fs::ByteStreamAdapter& out) const override;

    uint32_t GetPlayer() const { return m_player; }

protected:
    RecordedPlayerOutcomeCmd() = default;
    explicit RecordedPlayerOutcomeCmd(uint32_t player) : m_player(player) {}

private:
    uint32_t m_player = 0;
};

class RecordedPlayerWonCmd : public RecordedPlayerOutcomeCmd
{
public:
    RecordedPlayerWonCmd() = default;
    explicit RecordedPlayerWonCmd(uint32_t player) : RecordedPlayerOutcomeCmd(player) {}
    uint32_t GetClassId() const override { return kPlayerWon; }
};

class RecordedPlayerLostCmd : public RecordedPlayerOutcomeCmd
{
public:
    RecordedPlayerLostCmd() = default;
    explicit RecordedPlayerLostCmd(uint32_t player) : RecordedPlayerOutcomeCmd(player) {}
    uint32_t GetClassId() const override { return kPlayerLost; }
};

// What the session does with a recorded event of a replay.
class RecordedCommandTarget
{
public:
    virtual ~RecordedCommandTarget() = default;

    // Kills the player outside the command stream, as the recording session did.
    virtual void KillPlayer(uint32_t player, uint32_t reason) = 0;
    // Adds the line to the match chat as an incoming line.
    virtual void AddChatLine(const ChatLine& line) = 0;
    // Declares the player a winner, as the recording session did.
    virtual void SetPlayerWon(uint32_t player) { static_cast<void>(player); }
    // Declares the player beaten (it is killed), as the recording session did.
    virtual void SetPlayerLost(uint32_t player) { static_cast<void>(player); }
};

// Decodes a recorded event handed out by the playback strategy and hands it to `target`;
// unknown classes are ignored. False (traced "REC -- Error reading RecordedCommand -- %s")
// when the payload does not read.
bool ExecuteRecordedCommand(const RecordedCommandEntry& entry, RecordedCommandTarget& target);
