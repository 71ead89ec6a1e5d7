#pragma once

// One order of the simulation: command id, process type, issuing player, receivers, custom
// data (a type byte and up to kMaxCustomDataSize bytes), four reserved bytes and a trusted
// flag. Players and receivers are held by id, never by pointer, so a command can be built and
// queued on another thread than the one that steps the world; the world resolves them when it
// executes the command.
//
// A command is copied on its way (the world's step list, the receiver's current command, the
// state that runs it): up to kInlineReceivers receivers and kInlineCustomDataSize bytes of
// custom data live inside the object, so copying a usual command takes no heap memory.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/base/smallvector.h"
#include "engine/corvane/command/customdatakind.h"
#include "engine/corvane/worldcommandreceiver.h"
#include "engine/util/recycledblocks.h"

class WorldCommand
{
public:
    // Immediate orders replace what the receivers do; queued ones are appended to it.
    enum ProcessType : uint8_t
    {
        PT_Immediate = 0,
        PT_Queued = 1,
    };

    struct Receiver
    {
        uint32_t type = 0;  // WorldCommandReceiver::Type
        uint32_t id = 0;
        friend bool operator==(const Receiver& a, const Receiver& b) = default;
    };

    // "No custom data" on the wire and in memory. Kind 0 also means none: it is read as
    // kNoCustomData and never stored or written.
    static constexpr uint8_t kNoCustomData = CustomDataKindByte(CustomDataKind::NoCustomData);
    static constexpr uint8_t kNoneKind = 0;
    static constexpr size_t kMaxCustomDataSize = 32767;
    using Reserved = std::array<uint8_t, 4>;

    // Held inside the command up to these counts (the members of the largest squads, a move
    // target record).
    static constexpr uint32_t kInlineReceivers = 8;
    static constexpr uint32_t kInlineCustomDataSize = 64;
    using ReceiverList = ast::smallvector<Receiver, kInlineReceivers>;
    using CustomDataBytes = ast::smallvector<uint8_t, kInlineCustomDataSize>;

    // playerId: Player::InvalidID for a command without player.
    WorldCommand(uint32_t commandId, ProcessType processType, uint32_t playerId);
    // Made and dropped with every order and every state that keeps one: its blocks are
    // recycled.
    AFL2_RECYCLED_ALLOCATION

    // Identity
    uint32_t GetCommandID() const { return m_commandId; }
    ProcessType GetProcessType() const { return m_processType; }
    uint32_t GetPlayerID() const { return m_playerId; }
    void SetPlayerID(uint32_t playerId) { m_playerId = playerId; }
    bool HasPlayer() const;

    // Receivers, in the order added.
    void AddReceiver(uint32_t type, uint32_t id);
    void AddReceiver(const WorldCommandReceiver& receiver);
    const ReceiverList& GetReceivers() const { return m_receivers; }
    size_t GetReceiverCount() const { return m_receivers.size(); }
    void SetReceivers(std::span<const Receiver> receivers);

    // Custom data. False (and nothing changed) when length exceeds kMaxCustomDataSize, when
    // data is null with a non-zero length, or when type is kNoCustomData or kNoneKind with
    // bytes; either of them with no bytes removes the custom data.
    bool SetCustomDataRaw(uint8_t type, const void* data, size_t length);
    bool HasCustomData() const { return m_customDataType != kNoCustomData; }
    uint8_t GetCustomDataType() const { return m_customDataType; }
    CustomDataKind GetCustomDataKind() const
    {
        return static_cast<CustomDataKind>(m_customDataType);
    }
    const CustomDataBytes& GetCustomData() const { return m_customData; }

    const Reserved& GetReserved() const { return m_reserved; }
    void SetReserved(const Reserved& reserved) { m_reserved = reserved; }

    // Commands made inside this simulation are trusted; commands decoded from other machines
    // or a replay are not.
    bool IsTrusted() const { return m_trusted; }
    void SetTrusted(bool trusted) { m_trusted = trusted; }

    // Every field but the trusted flag.
    bool IsSameCommand(const WorldCommand& other) const;

private:
    uint32_t m_commandId;
    ProcessType m_processType;
    uint32_t m_playerId;
    ReceiverList m_receivers;
    uint8_t m_customDataType = kNoCustomData;
    CustomDataBytes m_customData;
    Reserved m_reserved{};
    bool m_trusted = true;
};
