/*
 * Converts world commands to and from compact binary records: length, command ID, player byte,
 * reserved bytes, receivers, then the custom data kind and its bytes if there are any. Encoding
 * checks the limits first and then appends one record; decoding rebuilds one command and can check
 * its player and receivers against a world. Records may lie end to end in a buffer, and the item
 * decoder walks them by their lengths. Receiver lists and data lengths have short and long forms
 * chosen by the high bits of the first byte, which is why those fields are written big-endian.
 */
#include "game/game/src/gameobj/replay/worldcommandcodec.h"

#include <span>

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"
#include "engine/corvane/player.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/trace.h"

namespace
{
// Shares the player byte with the player offset, which is left with the low seven bits.
constexpr uint8_t kQueuedBit = 0x80;
// A receiver is packed into one word with its type from bit 28 up and its ID below: type 1 with ID
// 5 is 0x10000005.
constexpr uint32_t kTypeShift = 28;

// Encode calls this before it writes, so a refused command leaves the output unchanged.
bool IsEncodable(const WorldCommand& command)
{
    // The wire has one bit for the process type; other process types are for commands made
    // inside a step, which never travel.
    if (command.GetProcessType() > WorldCommand::PT_Queued)
    {
        dbTracef("SIM -- Not encoding command %u: process type %u does not travel",
                 command.GetCommandID(), static_cast<unsigned>(command.GetProcessType()));
        return false;
    }
    // Encode narrows these values to one or two bytes without further tests and relies on the
    // limits here.
    if (command.GetCommandID() > 0xFF ||
        (command.HasPlayer() && !Player::IsValidID(command.GetPlayerID())) ||
        command.GetReceiverCount() > WorldCommandCodec::kMaxReceivers ||
        command.GetCustomData().size() > WorldCommand::kMaxCustomDataSize)
    {
        return false;
    }
    // An ID above the maximum would spill into the type bits of the packed word.
    for (const WorldCommand::Receiver& receiver : command.GetReceivers())
    {
        if (receiver.type > WorldCommandReceiver::kMaxType ||
            receiver.id > WorldCommandReceiver::kMaxID)
        {
            return false;
        }
    }
    return true;
}

WorldCommand::Receiver SplitReceiver(uint32_t value)
{
    return {value >> kTypeShift, value & WorldCommandReceiver::kMaxID};
}

// The top two bits of the first byte choose the form: 00 is a single receiver without a count, 01
// a count of 6 bits, 10 of 14 bits and 11 of 30 bits. Encode writes the first three forms only.
bool ReadReceivers(base::ByteReader& reader, std::vector<WorldCommand::Receiver>& receivers)
{
    uint8_t first = 0;
    if (!reader.ReadU8(first))
    {
        return false;
    }
    // This byte is already the top of the receiver word: 0x10 followed by 00 00 05 gives type 1,
    // ID 5.
    if (first < 0x40)
    {
        uint32_t rest = 0;
        if (!reader.ReadU24BE(rest))
        {
            return false;
        }
        receivers.push_back(SplitReceiver((uint32_t{first} << 24) | rest));
        return true;
    }
    uint32_t count = first & 0x3Fu;
    if (first >= 0xC0)
    {
        // The low 30 bits of four bytes.
        uint32_t rest = 0;
        if (!reader.ReadU24BE(rest))
        {
            return false;
        }
        count = (count << 24) | rest;
    }
    else if (first >= 0x80)
    {
        // The low 14 bits of two bytes.
        uint8_t rest = 0;
        if (!reader.ReadU8(rest))
        {
            return false;
        }
        // Example: the bytes 0x80 0x64 leave 0 from the first byte and give a count of 100.
        count = (count << 8) | rest;
    }
    // Checked before anything is reserved: the count must fit the encoder's limit and the
    // bytes that are left.
    if (!reader.CheckCount(count, WorldCommandCodec::kMaxReceivers, 4))
    {
        return false;
    }
    receivers.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t value = 0;
        // The result needs no test, as CheckCount has made sure that four bytes per receiver
        // remain.
        reader.ReadU32(value);
        // Four bits can hold types beyond kMaxType, and one such receiver refuses the whole list.
        if ((value >> kTypeShift) > WorldCommandReceiver::kMaxType)
        {
            return false;
        }
        receivers.push_back(SplitReceiver(value));
    }
    return true;
}
}  // namespace

bool WorldCommandCodec::Encode(const WorldCommand& command, std::vector<uint8_t>& out)
{
    if (!IsEncodable(command))
    {
        return false;
    }
    base::ByteWriter record(out);
    // The output may already hold earlier records, so the length is measured from this position
    // and not from 0.
    const size_t start = record.GetPosition();
    record.WriteU16(0);  // the length, patched below
    record.WriteU8(static_cast<uint8_t>(command.GetCommandID()));
    uint8_t playerByte = kNoPlayer;
    if (command.HasPlayer())
    {
        playerByte = static_cast<uint8_t>(command.GetPlayerID() - Player::Base_PlayerID);
    }
    // Also applies to a command without a player; the decoder strips this bit before it compares
    // with kNoPlayer.
    if (command.GetProcessType() == WorldCommand::PT_Queued)
    {
        playerByte |= kQueuedBit;
    }
    record.WriteU8(playerByte);
    record.WriteBytes(command.GetReserved());

    const WorldCommand::ReceiverList& receivers = command.GetReceivers();
    if (receivers.size() == 1)
    {
        // Big-endian puts the type into the first byte, where the decoder looks for the form; a
        // type below 4 keeps that byte under 0x40.
        record.WriteU32BE((receivers[0].type << kTypeShift) | receivers[0].id);
    }
    else
    {
        const auto count = static_cast<uint32_t>(receivers.size());
        if (count <= 63)
        {
            // Covers the empty list as well: no receivers give 0x40, three give 0x43.
            record.WriteU8(static_cast<uint8_t>(0x40 + count));
        }
        else
        {
            // kMaxReceivers keeps the count below 16,384.
            record.WriteU16BE(static_cast<uint16_t>(0x8000 + count));
        }
        for (const WorldCommand::Receiver& receiver : receivers)
        {
            // The count has already settled the form, so these words use the plain byte order that
            // ReadReceivers expects in a list.
            record.WriteU32((receiver.type << kTypeShift) | receiver.id);
        }
    }

    record.WriteU8(command.GetCustomDataType());
    if (command.HasCustomData())
    {
        const WorldCommand::CustomDataBytes& data = command.GetCustomData();
        if (data.size() < 128)
        {
            record.WriteU8(static_cast<uint8_t>(data.size()));
        }
        else
        {
            // The top bit marks the two-byte form: 300 bytes are written as 0x81 0x2C, and the
            // decoder computes (1 << 8) | 0x2C.
            record.WriteU16BE(static_cast<uint16_t>(0x8000 | data.size()));
        }
        record.WriteBytes(data);
    }

    // The limits above keep the record within its 16-bit length.
    record.PatchU16(start, static_cast<uint16_t>(record.GetPosition() - start));
    return true;
}

// Returns null for a malformed record and sets recordLength only on success. Without a world, the
// player and receivers are kept as they were read.
std::unique_ptr<WorldCommand> WorldCommandCodec::DecodeRecord(const uint8_t* data, size_t size,
                                                              size_t& recordLength, World* world)
{
    if (data == nullptr)
    {
        return nullptr;
    }
    base::ByteReader item({data, size});
    uint16_t length = 0;
    std::span<const uint8_t> body;
    // The length counts its own two bytes, so the body is two shorter. Bytes after it belong to
    // the next record and are left alone.
    if (!item.ReadU16(length) || length < kMinRecordSize || !item.Take(length - 2, body))
    {
        return nullptr;
    }
    base::ByteReader reader(body);
    uint8_t commandId = 0;
    uint8_t playerByte = 0;
    WorldCommand::Reserved reserved{};
    // The results of these fixed reads are not tested: if the body ran out here, ReadReceivers
    // would find no first byte and fail.
    reader.ReadU8(commandId);
    reader.ReadU8(playerByte);
    for (uint8_t& byte : reserved)
    {
        reader.ReadU8(byte);
    }
    std::vector<WorldCommand::Receiver> receivers;
    uint8_t customType = 0;
    if (!ReadReceivers(reader, receivers) || !reader.ReadU8(customType))
    {
        return nullptr;
    }
    std::span<const uint8_t> customData;
    if (customType != WorldCommand::kNoCustomData)
    {
        uint8_t first = 0;
        if (!reader.ReadU8(first))
        {
            return nullptr;
        }
        size_t customLength = first;
        if (first >= 0x80)
        {
            uint8_t second = 0;
            if (!reader.ReadU8(second))
            {
                return nullptr;
            }
            customLength = (size_t{first & 0x7Fu} << 8) | second;
        }
        if (!reader.Take(customLength, customData))
        {
            return nullptr;
        }
    }
    // The record ends exactly where its length says.
    if (!reader.IsAtEnd())
    {
        return nullptr;
    }

    // Example: 0x83 is player offset 3 with the queued bit set.
    const uint8_t playerOffset = playerByte & 0x7F;
    uint32_t playerId =
        playerOffset == kNoPlayer ? Player::InvalidID : Player::Base_PlayerID + playerOffset;
    // A player the world does not know is replaced by InvalidID; the record itself still decodes,
    // so the records after it remain reachable.
    if (world != nullptr && playerId != Player::InvalidID &&
        world->GetPlayerFromID(playerId) == nullptr)
    {
        playerId = Player::InvalidID;
    }
    const auto processType =
        (playerByte & kQueuedBit) != 0 ? WorldCommand::PT_Queued : WorldCommand::PT_Immediate;
    auto command = std::make_unique<WorldCommand>(commandId, processType, playerId);
    if (world != nullptr)
    {
        // Receivers missing from the world are dropped one by one, which can leave the command
        // with an empty list.
        std::erase_if(receivers, [world](const WorldCommand::Receiver& receiver)
                      { return world->GetReceiverFromID(receiver.type, receiver.id) == nullptr; });
    }
    command->SetReceivers(receivers);
    // Kind 0 with bytes is no record.
    if (!command->SetCustomDataRaw(customType, customData.data(), customData.size()))
    {
        return nullptr;
    }
    command->SetReserved(reserved);
    // Set for each decoded command, whether or not a world was given to check it.
    command->SetTrusted(false);
    recordLength = length;
    return command;
}

// All or nothing: one bad record discards the commands decoded before it. An empty buffer succeeds
// with no commands.
bool WorldCommandCodec::DecodeItem(const std::vector<uint8_t>& bytes,
                                   std::vector<std::unique_ptr<WorldCommand>>& commands,
                                   World* world)
{
    commands.clear();
    size_t offset = 0;
    while (offset < bytes.size())
    {
        size_t length = 0;
        std::unique_ptr<WorldCommand> command =
            DecodeRecord(bytes.data() + offset, bytes.size() - offset, length, world);
        if (command == nullptr)
        {
            commands.clear();
            return false;
        }
        commands.push_back(std::move(command));
        // The length is at least kMinRecordSize, so the offset moves on with each record, and
        // DecodeRecord has made sure it stays within the buffer.
        offset += length;
    }
    return true;
}
